#include "ui/shell/paragraph_commands.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "document/collapsed_headings.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/formatting.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/selection_formats.h"
#include "document/undo_steps.h"
#include "editing/list_commands.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "ui/dialogs/format_dialogs.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

uint32_t CommandProgressFlags = 0;
int32_t CurrentGalleryIndex[3] = {0, 0, 0};

namespace {

// Help topics of the paragraph dialog.
constexpr int32_t kHelpParagraphFormat = 9000;
constexpr int32_t kHelpBrushParagraphFormat = 9100;
// The tabs command with an undefined position runs on the caret paragraph.
constexpr int32_t kCmdTabs = 209100;

// The commands of the block 9000-11999 that this handler knows.
constexpr std::pair<int32_t, int32_t> kParagraphBlockCommands[] = {
        {9000, 9002}, {9020, 9020}, {9040, 9040}, {9060, 9060}, {9080, 9083}, {9100, 9100}, {9120, 9120},
        {9140, 9140}, {9160, 9160}, {9170, 9170}, {9180, 9180}, {9200, 9200}, {9220, 9220}, {9235, 9235},
        {9240, 9240}, {9243, 9243}, {9246, 9246}, {9250, 9251}, {9255, 9256}, {9260, 9260}, {9270, 9274},
        {9280, 9280}, {9285, 9285}, {9300, 9302}, {9310, 9310}, {9315, 9315}, {9320, 9322}, {9330, 9335},
        {9340, 9343}, {9350, 9351}, {9370, 9373}, {9380, 9381}, {9500, 9508}, {9520, 9521}, {9530, 9532},
        {9535, 9536}, {9560, 9565}, {9600, 9601}, {9609, 9610}, {9615, 9615}, {9620, 9620}, {9625, 9625}};

bool IsParagraphBlockCommand(int32_t id) {
    for (const auto& [first, last] : kParagraphBlockCommands)
        if (id >= first && id <= last) return true;
    return false;
}

// TDoc::Perform code 8: (step, kind).
bool StepOfCommand(int32_t id, int32_t& step, int32_t& kind) {
    switch (id) {
        case 9100: step = kIndentStep, kind = kStepLeftIndent; return true;
        case 9120: step = -kIndentStep, kind = kStepLeftIndent; return true;
        case 9140: step = kIndentStep, kind = kStepFirstLineOutdent; return true;
        case 9160: step = -kIndentStep, kind = kStepFirstLineOutdent; return true;
        case 9250: step = 0, kind = kStepLessSpaceBefore; return true;
        case 9251: step = 0, kind = kStepMoreSpaceBefore; return true;
        case 9255: step = 0, kind = kStepLessSpaceAfter; return true;
        case 9256: step = 0, kind = kStepMoreSpaceAfter; return true;
        case 9340:
        case 9342: step = 0, kind = kStepPromoteListItem; return true;
        case 9341:
        case 9343: step = 0, kind = kStepDemoteListItem; return true;
        default: return false;
    }
}

// The attributes of a copied paragraph format that belong to its document
// or its place (style, list, level, outline, table, collapse) are left out.
TParFormat PortableParFormat(TParFormat f) {
    for (int32_t n : {kParStyle, kParOutlineLevel, kParList, kParListLevel, kParInTable, kParCollapsed})
        SetParAttr(f, n, kUndefined32);
    return f;
}

int32_t CaretParIndex(const TDoc& doc) {
    if (doc.Pars.Count == 0) return -1;
    return std::clamp(doc.Caret.Par, 0, doc.Pars.Count - 1);
}

// The list of the caret paragraph; none when it has none (or a handle that
// is not one of the document's lists).
TAutoList* CaretList(const TDoc& doc) {
    const int32_t i = CaretParIndex(doc);
    if (i < 0) return nullptr;
    const int32_t handle = doc.Par(i)->Format.List;
    if (handle == 0 || handle == kUndefined32) return nullptr;
    TAutoList* list = HandleTo<TAutoList>(THandle(handle));
    return list && doc.AutoLists.Contains(list) ? list : nullptr;
}

int32_t CaretListLevel(const TDoc& doc) {
    const int32_t i = CaretParIndex(doc);
    return i < 0 ? 0 : doc.Par(i)->Format.ListLevel;
}

bool SeveralParagraphs(const TDoc& doc) {
    if (!doc.HasSelection()) return false;
    const TCompoundFragment& f = *doc.Selection;
    return f.Count() > 1 || f.GetRange(0)->Start.Par != f.GetRange(0)->End.Par;
}

// The selection (the caret paragraph without one) holds a heading.
bool SelectionHoldsHeading(const TDoc& doc) {
    auto heading = [&](int32_t i) {
        const int8_t level = doc.Par(i)->Format.OutlineLevel;
        return level >= 0 && level <= 8;
    };
    if (!doc.HasSelection()) return CaretParIndex(doc) >= 0 && heading(CaretParIndex(doc));
    for (const TDocRange& r : doc.Selection->Ranges())
        for (int32_t i = std::max(r.Start.Par, 0); i <= r.End.Par && i < doc.Pars.Count; ++i)
            if (heading(i)) return true;
    return false;
}

// The document's list equal to the template, or a new copy of it added to
// the document's lists.
TAutoList& ListForTemplate(TDoc& doc, const TAutoList& templ) {
    for (int32_t k = 0; k < doc.AutoLists.Count; ++k) {
        TAutoList* list = doc.AutoLists.Item(k);
        if (list->SameAs(templ, 0)) return *list;
    }
    std::unique_ptr<TAutoList> copy = CreateAutoList();
    copy->AssignForDoc(templ, doc);
    return *doc.AutoLists.Add(std::move(copy));
}

// The name of a command as the user reads it: without its accelerator
// marks and ellipsis.
std::string PlainCommandName(int32_t id) {
    std::string plain;
    for (char c : GetCommandName(id, kNameNoFallback))
        if (c != '&') plain += c;
    while (!plain.empty() && (plain.back() == '.' || plain.back() == ' ')) plain.pop_back();
    return plain;
}

// One run of a paragraph formatting command: the working records and
// whether the command changed the result.
struct TParRun {
    TDoc& Doc;
    bool Brush;
    TParFormat Current;
    TParFormat Result;
    bool Changed = false;
    // Data of code 1: a selection of the command's own (none: the
    // document's).
    const TCompoundFragment* Target = nullptr;

    TParRun(TDoc& doc, int32_t id)
        : Doc(doc),
          Brush(PointerTools.Mode == kMouseToolFormatBrush && TCommandManager::IsBrushFormatCommand(id)),
          Current(Brush ? BrushParRecord().Format : doc.CurParFormat),
          Result(Brush ? BrushParRecord().Format : UndefinedParFormat()) {}

    int32_t Get(int32_t attr) const { return GetParAttr(Current, attr); }
    void Set(int32_t attr, int32_t value) {
        SetParAttr(Result, attr, value);
        Changed = true;
    }
    // A value chosen again in brush mode undefines it.
    void Choose(int32_t attr, int32_t value) { Set(attr, Brush && Get(attr) == value ? kUndefined32 : value); }
    // The pagination flags: mixed becomes 1, else inverted; in brush mode a
    // value switched off becomes undefined.
    void Flip(int32_t attr) {
        const int32_t current = Get(attr);
        const int32_t value = current == kUndefined32 ? 1 : current == 0 ? 1 : 0;
        Set(attr, Brush && value == 0 ? kUndefined32 : value);
    }

    void Apply() {
        if (!Changed) return;
        if (Brush) {
            SetBrushParFormat(Result, BrushParRecord().Text);
            return;
        }
        ExcludeEqualParAttrs(Result, Current);
        if (IsParFormatEmpty(Result)) return;
        Doc.Perform(kCmdFormatParagraph, reinterpret_cast<intptr_t>(Target), 0, 0, reinterpret_cast<intptr_t>(&Result),
                    0);
    }
};

// The paragraphs of the caret's story whose list is the handle, from the
// paragraph first on, as whole-paragraph ranges.
void ParsOfListInStory(TDoc& doc, int32_t handle, int32_t first, TCompoundFragment& pars) {
    const TDocRange story = CurrentStoryRange(doc);
    const int32_t last = std::min(story.End.Par, doc.Pars.Count - 1);
    int32_t previous = -2;
    for (int32_t i = std::max(first, std::max(story.Start.Par, 0)); i <= last; ++i) {
        if (doc.Par(i)->Format.List != handle) continue;
        // Neighbouring paragraphs make one range.
        if (previous == i - 1)
            pars.GetRange(pars.Count() - 1)->End = ParRange(doc, i).End;
        else
            pars.Add(ParRange(doc, i));
        previous = i;
    }
}

// 9350 and 9351: the list goes to the selection when it spans several
// paragraphs, else to every paragraph of the story that uses the caret's
// list (from the caret on, or from the story's start).
void SetListOfCaretList(TDoc& doc, int32_t id, const TAutoList& caretList, const TAutoList& list) {
    TParRun run(doc, id);
    run.Current = doc.CurParFormat;
    TPooledFragment pars(AcquireFragment());
    if (!SeveralParagraphs(doc)) {
        const TDocRange story = CurrentStoryRange(doc);
        ParsOfListInStory(doc, int32_t(caretList.Handle), id == 9350 ? CaretParIndex(doc) : story.Start.Par, *pars);
        if (pars->Count() == 0) return;
        run.Target = pars.get();
        // The paragraphs' own format is not the selection's: nothing is
        // left out as equal.
        run.Current = UndefinedParFormat();
    }
    run.Set(kParList, int32_t(list.Handle));
    run.Apply();
}

void StartNewList(TDoc& doc) {
    TAutoList* list = CaretList(doc);
    if (!list) return;
    std::unique_ptr<TAutoList> copy = CreateAutoList();
    copy->AssignForDoc(*list, doc);
    TAutoList& added = *doc.AutoLists.Add(std::move(copy));
    SetListOfCaretList(doc, 9350, *list, added);
}

void ResumePreviousList(TDoc& doc) {
    TAutoList* list = CaretList(doc);
    if (!list) return;
    const TDocRange story = CurrentStoryRange(doc);
    const int32_t handle = int32_t(list->Handle);
    for (int32_t i = CaretParIndex(doc) - 1; i >= std::max(story.Start.Par, 0); --i) {
        const int32_t other = doc.Par(i)->Format.List;
        if (other == 0 || other == handle || other == kUndefined32) continue;
        TAutoList* earlier = HandleTo<TAutoList>(THandle(other));
        if (!earlier || !doc.AutoLists.Contains(earlier) || !earlier->SameAs(*list, kCompareStylesOnly)) continue;
        SetListOfCaretList(doc, 9351, *list, *earlier);
        return;
    }
    // No earlier compatible list: nothing to resume.
}

// 9320-9322: Bullets, Numbering and Outline list toggle a list of the
// gallery's template of their kind.
void ToggleList(TDoc& doc, int32_t kind) {
    if (!CheckListNotStyleControlled(doc)) return;
    const TAutoList* templ = CurrentGalleryTemplate(kind);
    if (!templ) {
        doc.PerformCmd(kCmdRemoveListFormat);
        return;
    }
    if (!(CommandProgressFlags & kProgressApplyListNoToggle)) {
        const TParFormat& current = doc.CurParFormat;
        bool remove = current.List == kUndefined32;
        if (!remove && current.List != 0) {
            const TAutoList* list = CaretList(doc);
            const int32_t level = GetParAttr(current, kParListLevel);
            if (list) {
                if (kind == 0)
                    remove = level == kUndefined32 || list->IsBulletLevel(level);
                else if (kind == 1)
                    remove = level != kUndefined32 && list->IsNumberedLevel(level);
                else
                    remove = list->SingleLevel == 0;
            }
        }
        if (remove) {
            doc.PerformCmd(kCmdRemoveListFormat);
            return;
        }
    }
    TAutoList& list = ListForTemplate(doc, *templ);
    doc.PerformCmdData(kCmdApplyList, reinterpret_cast<intptr_t>(&list));
    if (kind == 0) PlayEventSound(kSoundBullets);
}

// 9562-9565: every paragraph of the story that uses the caret's list (and
// for 9564, 9565 its level) becomes one multiple selection.
void SelectList(TDoc& doc, int32_t id) {
    TAutoList* list = CaretList(doc);
    if (!list) return;
    const int32_t handle = int32_t(list->Handle);
    const bool byLevel = id >= 9564;
    const int32_t level = list->EffectiveLevel(CaretListLevel(doc));
    auto qualifies = [&](int32_t i) {
        const TParFormat& f = doc.Par(i)->Format;
        return f.List == handle && (!byLevel || list->EffectiveLevel(f.ListLevel) == level);
    };
    const TDocRange story = CurrentStoryRange(doc);
    const int32_t last = std::min(story.End.Par, doc.Pars.Count - 1);
    TPooledFragment selection(AcquireFragment());
    for (int32_t i = std::max(story.Start.Par, 0); i <= last; ++i) {
        if (!qualifies(i)) continue;
        TDocRange range = ParRange(doc, i);
        // A cell's mark is taken only with the whole cell.
        if (IsTablePar(doc, i) && !IsRowEndPar(doc, i) && CellLastPar(doc, i) == i) {
            bool whole = true;
            for (int32_t j = CellFirstPar(doc, i); j < i && whole; ++j) whole = qualifies(j);
            if (!whole) range.End.Offset = std::max(range.Start.Offset, range.End.Offset - 1);
        }
        selection->Add(range);
    }
    if (selection->Count() == 0) return;
    doc.NormalizeSelection(*selection);
    doc.Selection->Assign(*selection);
    // A list item under a collapsed heading comes into view with the rest.
    ExpandToReveal(doc, *doc.Selection);
    doc.SelectionChanged();
    doc.Repaint();
}

// 9530, 9531: a chooser edits the caret's level on a copy of the list.
void ChooseBullet(TDoc& doc, int32_t id) {
    const TBulletChooser& chooser = id == 9530 ? BulletSymbolChooserHook : BulletPictureChooserHook;
    if (!chooser) {
        ShowCommandNotAvailable(id);
        return;
    }
    TAutoList* list = CaretList(doc);
    if (!list) return;
    std::unique_ptr<TAutoList> copy = CloneAutoList(*list);
    const int32_t level = CaretListLevel(doc);
    if (!chooser(doc, copy->Levels[copy->EffectiveLevel(level)])) return;
    if (ListCoversSelection(doc, *list, list->SingleLevel ? kUndefined32 : level)) {
        doc.Perform(kCmdFormatAutoList, reinterpret_cast<intptr_t>(list), 0, 0,
                    reinterpret_cast<intptr_t>(copy.release()), 0);
    } else {
        TAutoList& added = *doc.AutoLists.Add(std::move(copy));
        doc.PerformCmdData(kCmdApplyList, reinterpret_cast<intptr_t>(&added));
    }
}

// The label size of each level whose own size is open, taken from the
// paragraphs numbered at that level when they all start in one size, so
// that the dialog shows the labels as the document does; undefined where
// nothing was put in.
using TLevelSizes = std::array<int32_t, kListLevelCount>;
TLevelSizes GatherLevelSizes(TDoc& doc, TAutoList& copy, const TAutoList& list) {
    TLevelSizes sizes;
    sizes.fill(kUndefined32);
    std::array<bool, kListLevelCount> disagree{};
    const int32_t handle = int32_t(list.Handle);
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        const TParFormat& f = doc.Par(i)->Format;
        if (f.List != handle) continue;
        const size_t level = size_t(list.EffectiveLevel(f.ListLevel));
        if (disagree[level]) continue;
        TCharFormat format;
        doc.CharFormatInPar(i, 0, format);
        if (sizes[level] == kUndefined32)
            sizes[level] = format[kCharSize];
        else if (sizes[level] != format[kCharSize])
            disagree[level] = true;
    }
    for (size_t level = 0; level < sizes.size(); ++level) {
        int32_t& own = copy.Levels[level].LabelCharFormat[kCharSize];
        if (disagree[level] || own != kUndefined32) sizes[level] = kUndefined32;
        if (sizes[level] != kUndefined32) own = sizes[level];
    }
    return sizes;
}

// A size put in for the dialog and left as it was stays open again.
void DropGatheredSizes(TAutoList& edited, const TLevelSizes& sizes) {
    for (size_t level = 0; level < sizes.size(); ++level) {
        int32_t& own = edited.Levels[level].LabelCharFormat[kCharSize];
        if (sizes[level] != kUndefined32 && own == sizes[level]) own = kUndefined32;
    }
}

// 9315: the List dialog on a copy of the caret's list.
void ListDialog(TDoc& doc) {
    if (!ListFormatDialogHook) {
        ShowCommandNotAvailable(9315);
        return;
    }
    TAutoList* list = CaretList(doc);
    std::unique_ptr<TAutoList> edited = list ? CloneAutoList(*list) : nullptr;
    const TAutoList* copy = edited.get();
    TLevelSizes sizes;
    sizes.fill(kUndefined32);
    if (list) sizes = GatherLevelSizes(doc, *edited, *list);
    if (!ListFormatDialogHook(doc, "List", edited, CaretListLevel(doc))) return;
    if (edited) DropGatheredSizes(*edited, sizes);
    if (!edited) {
        if (list) doc.PerformCmd(kCmdRemoveListFormat);
        return;
    }
    if (list && edited.get() == copy) {
        // The caret's own list, edited.
        if (!edited->SameAs(*list, 0))
            doc.Perform(kCmdFormatAutoList, reinterpret_cast<intptr_t>(list), 0, 0,
                        reinterpret_cast<intptr_t>(edited.release()), 0);
        return;
    }
    TAutoList& chosen = ListForTemplate(doc, *edited);
    doc.PerformCmdData(kCmdApplyList, reinterpret_cast<intptr_t>(&chosen));
}

// 9000: the paragraph dialog; its result is applied.
bool ParagraphDialog(TParRun& run) {
    if (!ParagraphDialogHook) return false;
    TParFormat format = run.Current;
    const int32_t mode = run.Brush ? 3 : SelectionHoldsHeading(run.Doc) ? 2 : 0;
    if (ParagraphDialogHook(format, mode, run.Brush ? kHelpBrushParagraphFormat : kHelpParagraphFormat)) {
        // The dialog sets formats only: the style, list, table and collapse
        // stay, and references to tables that do not exist are dropped.
        for (int32_t n : {kParStyle, kParList, kParListLevel, kParInTable, kParCollapsed})
            SetParAttr(format, n, kUndefined32);
        const int32_t borders = GetParAttr(format, kParBorders);
        if (borders != kUndefined32 && (borders < 0 || borders >= BorderSetCount()))
            SetParAttr(format, kParBorders, kUndefined32);
        const int32_t tabs = GetParAttr(format, kParTabTable);
        if (tabs != kUndefined32 && (tabs < 0 || tabs >= TabManager().Count()))
            SetParAttr(format, kParTabTable, kUndefined32);
        run.Result = format;
        run.Changed = true;
    }
    return true;
}

bool BordersDialog(TParRun& run) {
    if (!BordersDialogHook) return false;
    int16_t borders = run.Current.Borders;
    int32_t shading = run.Current.Shading;
    if (BordersDialogHook(borders, shading, run.Brush)) {
        if (borders != int16_t(kUndefined16) && (borders < 0 || borders >= BorderSetCount())) return true;
        run.Set(kParBorders, borders);
        run.Set(kParShading, shading);
    }
    return true;
}

bool StyleSheet(TDoc& doc, int32_t style) {
    if (!StyleSheetDialogHook) return false;
    std::unique_ptr<TFormatStyleListInfo> info = StyleSheetDialogHook(doc, style);
    if (info) doc.PerformCmdData(kCmdFormatStyleList, reinterpret_cast<intptr_t>(info.release()));
    return true;
}

}  // namespace

TParFormat& ParFormatClipboard() {
    static TParFormat format = UndefinedParFormat();
    return format;
}

const TAutoList* CurrentGalleryTemplate(int32_t kind) {
    if (kind < 0 || kind > 2) return nullptr;
    LoadListGallery(false);
    const auto gallery = ListGallery(kind);
    const int32_t index = CurrentGalleryIndex[kind];
    if (index < 0 || size_t(index) >= gallery.size()) return nullptr;
    return gallery[size_t(index)].get();
}

bool CheckListNotStyleControlled(TDoc& doc, int32_t id) {
    const int32_t i = CaretParIndex(doc);
    if (i < 0) return true;
    const int32_t index = doc.Par(i)->Format.Style;
    const TStyle* style = doc.StyleAt(index);
    if (!style || !StyleHasList(*style)) return true;
    const std::string name = Utf16ToUtf8(style->Name);
    const std::string text = Format(kStyleControlledListMessage, {PlainCommandName(id), name});
    if (ShowMsg(text, kMsgConfirmation, kButtonsYesNo) == kResultYes && !StyleSheet(doc, index))
        ShowCommandNotAvailable(9300);
    return false;
}

bool RunParagraphCommand(TDoc* doc, int32_t id) {
    if (!IsParagraphBlockCommand(id)) return false;
    if (!doc) return true;
    // The list gallery's own ids have no action here.
    if ((id >= 9500 && id <= 9508) || id == 9520 || id == 9521) return true;
    TParRun run(*doc, id);
    bool shown = true;  // false: the command's dialog or panel is not there
    int32_t step = 0;
    int32_t kind = 0;
    if (StepOfCommand(id, step, kind)) {
        doc->Perform(kCmdStepParagraphAttr, step, 0, 0, kind, 0);
    } else if (id >= 9080 && id <= 9083) {
        run.Choose(kParAlignment, id - 9080);
        run.Apply();
        PlayEventSound(kSoundAlignLeft + id - 9080);
        return true;
    } else if (id >= 9270 && id <= 9274) {
        static constexpr int32_t kFlags[] = {kParKeepWithNext, kParKeepTogether, kParPageBreakBefore, kParWidowControl,
                                             kParContextualSpacing};
        run.Flip(kFlags[id - 9270]);
    } else {
        TAutoList* list = CaretList(*doc);
        switch (id) {
            case 9000: shown = ParagraphDialog(run); break;
            case 9020:
                ParFormatClipboard() = PortableParFormat(run.Current);
                CommandManager().Environment.ParFormatCopied = true;
                break;
            case 9040:
                if (CommandManager().Environment.ParFormatCopied) {
                    run.Result = PortableParFormat(ParFormatClipboard());
                    run.Changed = true;
                }
                break;
            case 9060: shown = CommandDropDownHook && CommandDropDownHook(kCmdStyle); break;
            case 9235: shown = CommandDropDownHook && CommandDropDownHook(id); break;
            case 9170: run.Set(kParFirstIndent, run.Get(kParFirstIndent) <= 0 ? 720 : 0); break;
            case 9180: run.Choose(kParLineSpacing, 240), run.Choose(kParLineRule, 1); break;
            case 9200: run.Choose(kParLineSpacing, 360), run.Choose(kParLineRule, 1); break;
            case 9220: run.Choose(kParLineSpacing, 480), run.Choose(kParLineRule, 1); break;
            case 9240: run.Set(kParSpaceBefore, run.Get(kParSpaceBefore) == 240 ? 0 : 240); break;
            case 9243: run.Set(kParSpaceAfter, run.Get(kParSpaceAfter) == 240 ? 0 : 240); break;
            case 9246: {
                const int32_t value = run.Get(kParSpaceBefore) == 240 && run.Get(kParSpaceAfter) == 240 ? 0 : 240;
                run.Set(kParSpaceBefore, value);
                run.Set(kParSpaceAfter, value);
                break;
            }
            case 9260: doc->Perform(kCmdResetFormat, 0, 0, 0, 0, 0); break;
            case 9280: {
                const TValueParam tabs{kUndefined32};
                ExecuteCommandWithParam(kCmdTabs, &tabs);
                break;
            }
            case 9285: shown = BordersDialog(run); break;
            case 9300: shown = StyleSheet(*doc, -1); break;
            case 9310: doc->Perform(kCmdUpdateStyle, -1, 0, 0, 0, 0); break;
            case 9315: ListDialog(*doc); break;
            case 9320:
            case 9321:
            case 9322: ToggleList(*doc, id - 9320); break;
            case 9350: StartNewList(*doc); break;
            case 9351: ResumePreviousList(*doc); break;
            case 9370:
            case 9371:
            case 9372:
            case 9373:
                if (CheckListNotStyleControlled(*doc, id))
                    doc->PerformCmdData(kCmdChangeListLabelSize, id == 9371 || id == 9373 ? 1 : -1);
                break;
            case 9380:
            case 9381:
                if (list) doc->PerformCmdData(kCmdConvertListToText, reinterpret_cast<intptr_t>(list));
                break;
            case 9530:
            case 9531:
                if (CheckListNotStyleControlled(*doc, id)) ChooseBullet(*doc, id);
                break;
            case 9535:
            case 9536:
                if (CheckListNotStyleControlled(*doc, id)) doc->PerformCmd(kCmdRemoveListFormat);
                break;
            case 9560:
            case 9561:
                if (CheckListNotStyleControlled(*doc, id)) ListDialog(*doc);
                break;
            case 9562:
            case 9563:
            case 9564:
            case 9565: SelectList(*doc, id); break;
            default:
                // The find dialog's conditions, the lists and styles panels
                // and the bullet picture's copy.
                shown = false;
                break;
        }
    }
    if (!shown) {
        ShowCommandNotAvailable(id);
        return true;
    }
    run.Apply();
    return true;
}

void InstallParagraphCommands() {
    static bool installed = false;
    TBlockHandler* paragraph = TCommandManager::HandlerOf(9000);
    if (!paragraph || installed) return;
    installed = true;
    TBlockHandler previous = *paragraph;
    *paragraph = [previous](TCommandManager& manager, int32_t id) {
        if (RunParagraphCommand(manager.CommandTargetDocument(), id)) {
            RequestUiRefresh();
            return;
        }
        if (previous) previous(manager, id);
    };
}

}  // namespace vlx
