// Inserting a loaded document: what the target must own moves over from the
// hidden source document (styles, list definitions, sections, shapes, note
// texts, header and footer texts), and the source's main text becomes a
// content stream for the caller to insert.

#include "editing/insert_document.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "document/text_support.h"
#include "document/undo_steps.h"
#include "editing/editing_state.h"
#include "editing/note_operations.h"
#include "editing/paste.h"
#include "editing/section_operations.h"
#include "editing/shape_operations.h"
#include "editing/style_commands.h"
#include "foundation/handles.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

// The work of one insertion: the source's objects that the written streams
// name, and the style and list mapping into the target.
class TInsertion {
public:
    TInsertion(TDoc& target, TDoc& source) : Target(target), Source(source) {
        for (int32_t i = 0; i < target.AutoLists.Count; ++i) TargetLists.insert(target.AutoLists.Item(i));
        for (int32_t i = 0; i < source.AutoLists.Count; ++i) SourceLists.insert(source.AutoLists.Item(i));
    }

    TDoc& Target;
    TDoc& Source;
    std::unordered_set<const TAutoList*> TargetLists;
    std::unordered_set<const TAutoList*> SourceLists;
    // Source style index -> target style index (-1 unmapped).
    std::vector<int32_t> StyleMap;
    std::vector<uint8_t> StyleUsed;
    // Objects named by the written streams.
    std::unordered_set<THandle> Fields;
    std::unordered_set<THandle> Rows;
    std::unordered_set<THandle> Sections;
    std::unordered_set<THandle> Shapes;

    void MarkUsedStyles(int32_t first, int32_t last) {
        for (int32_t p = first; p <= last; ++p) {
            const TPar& par = *Source.Par(p);
            MarkStyle(par.Format.Style);
            const TMemory& t = *par.Text;
            for (int32_t at = 0; at < t.Size;) {
                const int32_t size = ItemSizeAt(t, at);
                if (size == kEscapeSize && EscapeCode(t.Data + at) == kCharStyle) MarkStyle(EscapeValue(t.Data + at));
                at += size;
            }
        }
    }

    // Imports the used source styles that the target lacks (a same-named
    // target style wins) and maps every used source style to its target
    // counterpart.
    void ImportStyles() {
        const TStyleList& from = Source.Styles;
        std::unordered_map<std::u16string, int32_t> names;
        for (int32_t i = 0; i < Target.Styles.Count; ++i) names.emplace(Target.Styles.Style(i)->Name, i);
        TImportStylesInfo import(&from);
        for (int32_t i = 0; i < from.Count; ++i)
            if (StyleUsed[size_t(i)] && !names.contains(from.Style(i)->Name)) import.Queue.Add(i);
        if (import.Queue.Count == 0) {
            for (int32_t i = 0; i < from.Count; ++i) {
                const auto found = names.find(from.Style(i)->Name);
                StyleMap[size_t(i)] = found != names.end() ? found->second : -1;
            }
            return;
        }
        auto info = std::make_unique<TFormatStyleListInfo>(Target.Styles);
        const int32_t before = info->Styles->Count;
        info->Styles->ImportStyles(import, nullptr, false);
        for (int32_t i = before; i < info->Styles->Count; ++i) info->OldIndex.push_back(-1);
        names.clear();
        for (int32_t i = 0; i < info->Styles->Count; ++i) names.emplace(info->Styles->Style(i)->Name, i);
        for (int32_t i = 0; i < from.Count; ++i) {
            const auto found = names.find(from.Style(i)->Name);
            StyleMap[size_t(i)] = found != names.end() ? found->second : -1;
        }
        // The list definitions that the new styles refer to come along.
        for (int32_t i = before; i < info->Styles->Count; ++i) {
            TStyle& style = *info->Styles->Style(i);
            const int32_t list = style.ParFormat.List;
            if (list == 0 || list == kUndefined32) continue;
            if (!TakeList(list)) style.ParFormat.List = 0;
        }
        FormatStyleList(Target, nullptr, nullptr, std::move(info));
    }

    // Makes the list with that handle the target's: true when it already
    // is or when it moved over from the source.
    bool TakeList(int32_t handle, bool pending = false) {
        TAutoList* list = HandleTo<TAutoList>(THandle(handle));
        if (!list) return false;
        if (TargetLists.contains(list)) return true;
        if (!SourceLists.contains(list)) return false;
        const int32_t i = Source.AutoLists.IndexOf(list);
        if (i < 0) return false;
        std::unique_ptr<TAutoList> owned = Source.AutoLists.Extract(i);
        SourceLists.erase(list);
        TargetLists.insert(list);
        // Picture bullets are shapes of the source: they move too.
        for (TListLevel& level : owned->Levels)
            if (level.PictureBullet) TakeShape(level.PictureBullet, false);
        TSubOperation::Do(std::make_unique<TAddAutoListOperation>(Target, std::move(owned)));
        if (pending) EditingState(Target).PendingLists.push_back(list->Handle);
        return true;
    }

    void TakeShape(TShape* shape, bool floating) {
        if (!shape || shape->Doc != &Source) return;
        const int32_t i = Source.Shapes.IndexOf(shape);
        if (i < 0) return;
        std::unique_ptr<TShape> owned = Source.Shapes.Extract(i);
        owned->Doc = &Target;
        if (floating) PlaceNewShape(Target, *owned);
        Target.AddShape(std::move(owned));
    }

    // The paragraph's format for the target: its style mapped, its list
    // the style's or a list moved over.
    TParFormat MapParFormat(const TParFormat& in) {
        TParFormat f = in;
        const int32_t style = f.Style;
        if (style >= 0 && style < int32_t(StyleMap.size()) && StyleMap[size_t(style)] >= 0) {
            f.Style = int16_t(StyleMap[size_t(style)]);
            const TStyle* mapped = Target.Styles.Style(f.Style);
            if (mapped && mapped->ParFormat.List != 0 && mapped->ParFormat.List != kUndefined32) {
                f.List = mapped->ParFormat.List;
                return f;
            }
        } else if (!Target.Styles.ValidIndex(style)) {
            f.Style = 0;
        }
        if (f.List != 0 && f.List != kUndefined32 && !TakeList(f.List, true)) f.List = 0;
        return f;
    }

    // Appends the paragraph's bytes (up to `end`), with the character style
    // codes mapped, and notes the objects they name.
    void AppendText(TMemory& out, const TPar& par, int32_t end) {
        const TMemory& t = *par.Text;
        int32_t copied = 0;
        for (int32_t at = 0; at < end;) {
            const int32_t size = ItemSizeAt(t, at);
            if (size == kEscapeSize) {
                const uint8_t code = EscapeCode(t.Data + at);
                const int32_t value = EscapeValue(t.Data + at);
                switch (code) {
                    case kCharStyle:
                        if (value >= 0 && value < int32_t(StyleMap.size())) {
                            out.Append(t.Data + copied, at - copied);
                            AppendCodeEscape(out, kCharStyle, StyleMap[size_t(value)]);
                            copied = at + size;
                        }
                        break;
                    case kEscFieldStart: Fields.insert(THandle(value)); break;
                    case kEscRowEnd: Rows.insert(THandle(value)); break;
                    case kEscSectionBreak: Sections.insert(THandle(value)); break;
                    case kEscObject: Shapes.insert(THandle(value)); break;
                    default: break;
                }
            }
            at += size;
        }
        out.Append(t.Data + copied, end - copied);
    }

    // Paragraphs first..last, each with its break and a format record
    // where the format differs from the one written before.
    int32_t WritePars(TMemory& out, int32_t first, int32_t last, TParFormat& written) {
        int32_t breaks = 0;
        for (int32_t p = first; p <= last; ++p) {
            const TPar& par = *Source.Par(p);
            AppendText(out, par, par.Text->Size);
            const TParFormat f = MapParFormat(par.Format);
            const bool same = std::memcmp(&f, &written, sizeof f) == 0;
            AppendStreamBreak(out, same ? nullptr : &f);
            if (!same) written = f;
            ++breaks;
        }
        return breaks;
    }

    // The whole-paragraph ranges of the fields of a class (note texts of
    // one kind through their marks, or header and footer blocks; of these
    // only the ones in `only` when given), in field-list order, each
    // paragraph once.
    std::vector<std::pair<int32_t, int32_t>> BlockRanges(uint8_t fieldClass, uint8_t noteKind,
                                                         const std::unordered_set<const TField*>* only = nullptr) {
        std::vector<std::pair<int32_t, int32_t>> ranges;
        std::vector<uint8_t> taken(size_t(Source.Pars.Count), 0);
        for (int32_t i = 0; i < Source.Fields.Count; ++i) {
            const TField* f = Source.Fields.Item(i);
            const TField* block = f;
            if (fieldClass == kFieldNoteText) {
                if (f->Class != kFieldNoteMark || !f->Linked || f->Linked->Class != kFieldNoteText ||
                    f->Linked->NoteKind != noteKind)
                    continue;
                block = f->Linked;
            } else if (f->Class != fieldClass || (only && !only->contains(f))) {
                continue;
            }
            const TDocRange& r = Source.FieldRange(*block);
            const uint8_t story = noteKind == 1                  ? kStoryEndnotes
                                  : fieldClass == kFieldNoteText ? kStoryFootnotes
                                                                 : kStoryHeaderFooter;
            if (r.Start.Par < 0 || r.End.Par >= Source.Pars.Count || r.End.Par < r.Start.Par) continue;
            if (Source.StoryOfPar(r.Start.Par) != story || Source.StoryOfPar(r.End.Par) != story) continue;
            int32_t last = r.End.Par;
            // An end marker standing alone at the start of a paragraph
            // belongs to the paragraph before it.
            if (last > r.Start.Par && r.End.Offset == 0) --last;
            bool clash = false;
            for (int32_t p = r.Start.Par; p <= last; ++p) clash = clash || taken[size_t(p)];
            if (clash) continue;
            for (int32_t p = r.Start.Par; p <= last; ++p) taken[size_t(p)] = 1;
            ranges.emplace_back(r.Start.Par, last);
        }
        return ranges;
    }

    // Inserts a stream of whole paragraphs at the start of a story of the
    // target (through the main text's last paragraph when the story has
    // none yet), keeping the caret and the typing format.
    void InsertIntoStory(const TMemory& stream, int32_t breaks, uint8_t story) {
        if (breaks == 0) return;
        const TDocPos caret = Target.Caret;
        const TCharFormat typing = Target.TypingFormat;
        {
            TStateFlag blockInsert(Target, kStateStoryBlockInsert);
            TStateFlag noSort(Target, kStateNoNoteSort);
            if (Target.StoryParCounts[story] > 0) {
                Target.InsertContent(stream, TDocPos{Target.StoryFirstPar(story), 0, 0, 0}, 0, story, breaks);
            } else {
                const int32_t host = Target.StoryLastPar(kStoryMain);
                Target.InsertContent(stream, TDocPos{host, 0, 0, 0}, 0, kStoryMain, breaks);
                auto move = std::make_unique<TMoveParsOperation>(Target);
                move->From = host;
                move->Count = breaks;
                move->To = Target.StoryFirstPar(story);
                move->CrossStory = 1;
                move->FromStory = kStoryMain;
                move->ToStory = story;
                TSubOperation::Do(std::move(move));
            }
        }
        Target.Caret = caret;
        Target.CurrentPostActions().Caret = caret;
        Target.TypingFormat = typing;
    }

    // The source's objects that the streams named become the target's: the
    // sections and rows through incoming, until the insertions link them.
    void MoveObjects(TIncomingObjects& incoming) {
        for (int32_t i = Source.Sections.Count - 1; i >= 0; --i) {
            TSection* s = Source.Sections.Item(i);
            if (!Sections.contains(s->Handle)) continue;
            const int32_t k = Source.SectionLookup.IndexOf(s);
            if (k >= 0) Source.SectionLookup.Delete(k);
            incoming.Add(Source.Sections.Extract(i));
        }
        Source.SectionsChanged();
        for (int32_t i = Source.TableRows.Count - 1; i >= 0; --i)
            if (Rows.contains(Source.TableRows.Item(i)->Handle)) incoming.Add(Source.TableRows.Extract(i));
        // Shapes: in-line pictures, and floating shapes through their
        // anchors.
        std::vector<TShape*> shapes;
        for (int32_t i = 0; i < Source.Shapes.Count; ++i) {
            TShape* s = Source.Shapes.Item(i);
            if (Shapes.contains(s->Handle) || (s->AnchorField && Fields.contains(s->AnchorField->Handle)))
                shapes.push_back(s);
        }
        for (TShape* s : shapes) TakeShape(s, s->AnchorField != nullptr);
        // The fields go with the text; the source forgets them.
        Source.AdoptedFields.MoveTo(Target.AdoptedFields, [&](THandle h) { return Fields.contains(h); });
        Source.Fields.Clear();
        Source.StateFlags[kStateFieldIndexStale] = 1;
    }

private:
    void MarkStyle(int32_t style) {
        if (style >= 0 && style < int32_t(StyleUsed.size())) StyleUsed[size_t(style)] = 1;
    }
};

}  // namespace

namespace {

// The paragraph's last position is a mark that ends it.
bool EndsWithMark(const TPar& par) {
    if (par.Length <= 0) return false;
    const char16_t c = par.LastChar();
    return c == kCharParEnd || c == kPlainRowEnd || c == kPlainCellEnd || c == kPlainSectionBreak;
}

}  // namespace

namespace {

// The target is empty (one empty paragraph in its main text), or its one
// selected range covers the whole main text.
bool ReceivesWholeText(TDoc& doc) {
    const int32_t count = doc.StoryParCounts[kStoryMain];
    if (count <= 0) return false;
    if (count == 1 && doc.ParLength(0) <= 1) return true;
    if (!doc.HasSelection() || doc.Selection->Count() != 1) return false;
    const TDocRange range = *doc.Selection->GetRange(0);
    const TDocRange main = MainTextRange(doc);
    return CompareDocPos(range.Start, main.Start) <= 0 &&
           CompareDocPos(range.End, TDocPos{count - 1, doc.ParLength(count - 1) - 1, 0, 0}) >= 0;
}

// The target's first section takes the section format, page settings,
// header and footer references and note settings of a section of the
// inserted document, and the document its note reference formats.
void TakeSectionSettings(TDoc& doc, const TSection& from, const TCharFormat (&noteFormats)[2]) {
    TSection* first = doc.SectionOfPar(0);
    if (!first) return;
    TDocRange range;
    MakeDocRange(0, 0, 0, 0, range);
    ApplySectionFormat(doc, &range, from.Format);
    FormatPage(doc, from.PageParams, &range);
    TField* refs[kHeaderFooterSlots];
    std::copy(std::begin(from.HeaderFooter), std::end(from.HeaderFooter), std::begin(refs));
    SetSectionHeaderRefs(doc, *first, refs);
    const int32_t last = std::max(first->LastPar, 0);
    FormatNotes(doc, 0, last, from.FootnoteSettings, from.EndnoteSettings, noteFormats);
}

}  // namespace

int32_t ParBreaksRead(const TDoc& doc) {
    const int32_t count = doc.StoryParCounts[kStoryMain];
    if (count <= 0) return 0;
    return EndsWithMark(*doc.Par(count - 1)) ? count : count - 1;
}

void PrepareInsertion(TDoc& doc, TDoc& source, int32_t parBreaks, TMemory& out, TIncomingObjects& incoming) {
    out.SetSize(0);
    const int32_t mainCount = source.StoryParCounts[kStoryMain];
    if (mainCount <= 0 || &source == &doc) return;
    const int32_t n = std::clamp(parBreaks, 0, mainCount);
    // What paragraph n adds without a break: its positions before its mark.
    int32_t tail = 0;
    if (n < mainCount) {
        const TPar& par = *source.Par(n);
        tail = EndsWithMark(par) ? par.Length - 1 : par.Length;
    }
    if (n == 0 && tail == 0) return;
    doc.BeginGuardedEdit();
    struct TEnd {
        TDoc& Doc;
        ~TEnd() { Doc.EndGuardedEdit(); }
    } end{doc};
    source.RebuildFieldIndex();

    TInsertion work(doc, source);
    work.StyleMap.assign(size_t(source.Styles.Count), -1);
    work.StyleUsed.assign(size_t(source.Styles.Count), 0);
    const auto footnotes = work.BlockRanges(kFieldNoteText, 0);
    const auto endnotes = work.BlockRanges(kFieldNoteText, 1);
    // The settings of the source's last section, when the content held its
    // end and replaces the target's whole main text.
    TSection* settings = source.SectionOfPar(mainCount - 1);
    if (!settings || !settings->FullySaved || doc.HeaderFooterMode() || !ReceivesWholeText(doc)) settings = nullptr;
    // The header and footer texts that go along are those of the sections
    // that go along: the ones whose breaks the content holds, and the last
    // one when its settings go too. The others' would belong to no section.
    std::unordered_set<const TField*> sectionBlocks;
    auto takeBlocksOf = [&](const TSection* s) {
        if (s)
            for (const TField* f : s->HeaderFooter)
                if (f) sectionBlocks.insert(f);
    };
    for (int32_t p = 0; p < n; ++p) takeBlocksOf(source.Par(p)->SectionBreak());
    takeBlocksOf(settings);
    const auto headers = work.BlockRanges(kFieldHeaderFooter, 0, &sectionBlocks);
    work.MarkUsedStyles(0, std::min(n, mainCount - 1));
    for (const auto* ranges : {&footnotes, &endnotes, &headers})
        for (const auto& [first, last] : *ranges) work.MarkUsedStyles(first, last);
    work.ImportStyles();
    EditingState(doc).PendingLists.clear();

    // The main text: the default character format first, the paragraphs
    // 0..n-1 with their breaks, then paragraph n without its mark.
    AppendCharFormatCodes(out, DefaultCharFormat(), nullptr);
    TParFormat written = UndefinedParFormat();
    work.WritePars(out, 0, n - 1, written);
    if (n < mainCount) {
        const TPar& lastPar = *source.Par(n);
        // The end markers standing where the text stops go along: a field
        // that ends there (a symbol, a link) must not lose its end.
        const TMemory& text = *lastPar.Text;
        int32_t cut = PosBoundary(text, tail);
        for (int32_t at = cut; at < text.Size && ItemSizeAt(text, at) == kEscapeSize; at += kEscapeSize)
            if (EscapeCode(text.Data + at) == kEscFieldEnd) cut = at + kEscapeSize;
        work.AppendText(out, lastPar, cut);
    }

    // Notes and header or footer texts go to the starts of their stories.
    TMemory notes[2];
    TMemory blocks;
    int32_t noteBreaks[2] = {0, 0};
    int32_t blockBreaks = 0;
    for (int32_t kind = 0; kind < 2; ++kind) {
        TParFormat w = UndefinedParFormat();
        AppendCharFormatCodes(notes[kind], DefaultCharFormat(), nullptr);
        for (const auto& [first, last] : kind == 0 ? footnotes : endnotes)
            noteBreaks[kind] += work.WritePars(notes[kind], first, last, w);
    }
    {
        TParFormat w = UndefinedParFormat();
        AppendCharFormatCodes(blocks, DefaultCharFormat(), nullptr);
        for (const auto& [first, last] : headers) blockBreaks += work.WritePars(blocks, first, last, w);
    }
    work.MoveObjects(incoming);
    work.InsertIntoStory(notes[0], noteBreaks[0], kStoryFootnotes);
    work.InsertIntoStory(notes[1], noteBreaks[1], kStoryEndnotes);
    work.InsertIntoStory(blocks, blockBreaks, kStoryHeaderFooter);
    if (settings) TakeSectionSettings(doc, *settings, source.NoteFormats);
}

}  // namespace vlx
