// Page settings of sections, redefining a style from the formatting at the
// caret, heading levels and locking ranges.

#include "editing/style_commands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/formatting.h"
#include "document/insert_delete.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/style_operations.h"
#include "document/undo_steps.h"
#include "editing/list_commands.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

// ---- page settings ----

bool Given(int32_t v) { return v != kUndefined32; }
// Byte fields carry an undefined mark of their own, kUndefined8, so Given, which compares with the
// 32-bit mark, cannot stand in for this test.
bool GivenByte(const TPageParams& p, int32_t offset) { return p.ByteAt(offset) != uint8_t(kUndefined8); }

// Lays the defined values of the request over a section's page record.
void ApplyPageRequest(TPageParams& p, const TPageParams& request) {
    // One direction: the extent and the two margins across it.
    auto across = [&](int32_t extent, int32_t low, int32_t high) {
        // A complete set replaces the old one as it stands. Limiting the new margins by stored
        // ones would bend a request that is consistent in itself; ClampPageParams at the end still
        // bounds the result.
        if (Given(request[extent]) && Given(request[low]) && Given(request[high])) {
            p[extent] = request[extent];
            p[low] = request[low];
            p[high] = request[high];
            return;
        }
        // The extent goes first because the margin limits in the next two lines read it from p,
        // not from the request.
        if (Given(request[extent])) p[extent] = request[extent];
        // The margin may grow until kMinTextExtent is left between it and the opposite one. With
        // an extent of 12000 and an opposite margin of 1500 the limit is 10500 less
        // kMinTextExtent. If the limit is negative, the outer max makes the margin 0.
        if (Given(request[low])) p[low] = std::max(0, std::min(request[low], p[extent] - p[high] - kMinTextExtent));
        // This reads the low margin as the line above may have left it. When both margins come
        // without an extent, the low one is fitted against the stored high one and then the high
        // one against the new low one.
        if (Given(request[high])) p[high] = std::max(0, std::min(request[high], p[extent] - p[low] - kMinTextExtent));
    };
    across(kPageWidth, kMarginLeft, kMarginRight);
    across(kPageHeight, kMarginTop, kMarginBottom);
    // Header and footer distances may take up to 40 percent of the page height, so a height of
    // 15840 allows 6336. The product is formed in 64 bits so that it cannot overflow, and a
    // negative height counts as 0, which keeps the bounds of the clamp in order.
    const int32_t distanceLimit = int32_t(int64_t(std::max(p[kPageHeight], 0)) * 40 / 100);
    for (const int32_t n : {kHeaderDistance, kFooterDistance})
        if (Given(request[n])) p[n] = std::clamp(request[n], 0, distanceLimit);
    for (const int32_t offset : {kMirrorMarginsByte, kOddEvenHeadersByte, kTitlePageByte, kSuppressEndnotesByte})
        if (GivenByte(request, offset)) p.SetByteAt(offset, request.ByteAt(offset));
    for (const int32_t n : {kLineNumberStep, kLineNumberDistance, kLineNumberStart, kLineNumberRestart})
        if (Given(request[n])) p[n] = request[n];
    // Orientation 0 means at least as tall as wide, 1 at least as wide as tall. The sides are
    // swapped when they contradict it and the request did not give both of them: 12240 by 15840
    // with orientation 1 becomes 15840 by 12240. A request with both sides keeps them as given.
    // The margins are not turned with the page.
    if (GivenByte(request, kPageOrientationByte)) {
        const uint8_t orientation = request.ByteAt(kPageOrientationByte);
        p.SetByteAt(kPageOrientationByte, orientation);
        if ((!Given(request[kPageWidth]) || !Given(request[kPageHeight])) &&
            ((orientation == 0 && p[kPageHeight] < p[kPageWidth]) ||
             (orientation == 1 && p[kPageWidth] < p[kPageHeight])))
            std::swap(p[kPageWidth], p[kPageHeight]);
    }
    // Whatever the request held, the record stays a page that can be laid
    // out (values inside the limits are left as they are).
    ClampPageParams(p);
    // The text width is derived, so it is worked out last, after the swap and the clamp have
    // settled its three terms: 12240 less 1800 less 1800 gives 8640.
    p[kTextWidth] = p[kPageWidth] - p[kMarginLeft] - p[kMarginRight];
}

// ---- heading levels ----

// The style's own outline level; 9 (body text) when it sets none.
int32_t StyleOutlineLevel(const TStyle& style) {
    return IsParAttrUndefined(style.ParFormat, kParOutlineLevel) ? 9 : style.ParFormat.OutlineLevel;
}

// Apart from the level the format stays undefined, so the paragraphs' other attributes are not
// part of the change.
void SetOutlineLevel(TDoc& doc, const TDocRange& range, int32_t level) {
    TParFormat format = UndefinedParFormat();
    SetParAttr(format, kParOutlineLevel, level);
    doc.FormatParagraphs(nullptr, &range, format);
}

// ---- locked ranges ----

// The range a selected range locks: one story, its end before the
// paragraph mark of its paragraph; false when nothing is left.
bool LockableRange(const TDoc& doc, const TDocRange& selected, TDocRange& range) {
    range = selected;
    // The ends may come in reverse order; they are put in document order before anything else is
    // judged by Start and End.
    if (CompareDocPos(range.End, range.Start) < 0) std::swap(range.Start, range.End);
    // Both positions are checked before StoryOfPar uses them. An offset equal to the paragraph's
    // length is still accepted here and is pulled back below.
    for (TDocPos* p : {&range.Start, &range.End})
        if (p->Par < 0 || p->Par >= doc.Pars.Count || p->Offset < 0 || p->Offset > doc.Par(p->Par)->Length)
            throw EEditRefused("A position lies outside the document");
    if (doc.StoryOfPar(range.Start.Par) != doc.StoryOfPar(range.End.Par))
        throw EEditRefused("The range crosses from one story into another");
    for (TDocPos* p : {&range.Start, &range.End}) {
        // The mark is the last character, at Length - 1. In a paragraph of length 6 an offset of 6
        // becomes 5, so the range stops in front of the mark.
        p->Offset = std::min(p->Offset, doc.Par(p->Par)->Length - 1);
        p->Line = 0;
        p->Page = 0;
    }
    // A range that held nothing but a paragraph mark has collapsed by now: 5 to 6 in a paragraph
    // of length 6 became 5 to 5, and there is nothing to lock.
    return CompareDocPos(range.Start, range.End) < 0;
}

}  // namespace

// Works out the new page record of each touched section on a copy and puts them all into one
// operation, so that a single undo step covers them. The document's records stay as they are until
// that operation runs.
void FormatPage(TDoc& doc, const TPageParams& request, const TDocRange* range) {
    TPooledFragment ranges = WorkingRanges(doc, nullptr, range);
    std::unique_ptr<TList> sections(doc.SectionsInSelection(*ranges));
    auto step = std::make_unique<TChangePageParamsOperation>(doc);
    bool changed = false;
    for (int32_t i = 0; i < sections->Count; ++i) {
        const TSection& section = *sections->ItemAs<TSection>(i);
        TPageParams params = section.PageParams;
        ApplyPageRequest(params, request);
        // The step receives unchanged sections as well; this flag only decides whether it runs at
        // all. When no record differs, the step is dropped and no undo step arises.
        changed = changed || std::memcmp(&params, &section.PageParams, sizeof params) != 0;
        step->Add(section, params);
    }
    if (!changed) return;
    TSubOperation::Do(std::move(step));
    doc.CurrentPostActions().Caret = doc.Caret;
}

// Takes the formats at the caret, strips what the base style already supplies, settles the list
// indents, and writes the rest into the sheet held by a TFormatStyleListInfo, which
// FormatStyleList then installs. A negative index ends the call quietly, while an index beyond the
// sheet is refused.
void UpdateStyle(TDoc& doc, int32_t style, bool takeFormats) {
    if (style == -1) style = GetParAttr(doc.CurParFormat, kParStyle);
    if (style < 0) return;
    if (!doc.Styles.ValidIndex(style)) throw EEditRefused("The style does not exist");
    const TStyle& s = *doc.Styles.Style(style);
    TParFormat par = doc.CurParFormat;
    TCharFormat chars = doc.CurCharFormat;

    // Only what differs from the base style stays.
    TCharFormat baseChars = DefaultCharFormat();
    // Both base formats start from the program's defaults, so a style without a valid base is
    // compared with those. A style that names itself as its base is treated the same way.
    TParFormat basePar = DefaultParFormat();
    if (doc.Styles.ValidIndex(s.BaseStyle) && s.BaseStyle != style)
        ResolveStyleFormats(*doc.Styles.Style(s.BaseStyle), &baseChars, &basePar, 0);
    // An attribute equal to the base becomes undefined, so the style goes on following its base
    // there when the base changes later.
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (chars[n] == baseChars[n]) chars[n] = kUndefined32;
    auto same = [&](int32_t n) { return GetParAttr(par, n) == GetParAttr(basePar, n); };
    // The two indents, and likewise line spacing and its rule, are kept or cleared as pairs. If
    // the left indent is 720 in both formats but the first indent is -360 against 0, both indents
    // stay in the style.
    const bool sameIndents = same(kParFirstIndent) && same(kParLeftIndent);
    const bool sameSpacing = same(kParLineSpacing) && same(kParLineRule);
    for (int32_t n = 0; n < kParAttrCount; ++n) {
        const bool pair = n == kParFirstIndent || n == kParLeftIndent;
        const bool spacing = n == kParLineSpacing || n == kParLineRule;
        if (pair ? sameIndents : spacing ? sameSpacing : same(n)) ClearParAttr(par, n);
    }
    // This comes after the clearing loop, so a heading keeps its level explicitly even when the
    // base has the same one. kStyleHeading1 itself gives level 0, the built-in id two above it
    // gives 2.
    if (IsHeadingStyle(s)) SetParAttr(par, kParOutlineLevel, s.BuiltIn - kStyleHeading1);
    SetParAttr(par, kParStyle, style);

    auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
    // The list is read from the caret's format and not from par, where the loop above has cleared
    // it if the base style uses the same list.
    const int32_t listHandle = GetParAttr(doc.CurParFormat, kParList);
    TAutoList* list =
            listHandle != kUndefined32 && listHandle != 0 ? HandleTo<TAutoList>(THandle(listHandle)) : nullptr;
    if (list && doc.AutoLists.Contains(list)) {
        const int32_t rawLevel = GetParAttr(doc.CurParFormat, kParListLevel);
        const int32_t level = list->EffectiveLevel(rawLevel == kUndefined32 ? 0 : rawLevel);
        // Indents cleared as equal to the base get their values back, since the comparison with
        // the list level and the copy into it need real numbers.
        for (const int32_t n : {kParFirstIndent, kParLeftIndent})
            if (IsParAttrUndefined(par, n)) SetParAttr(par, n, GetParAttr(basePar, n));
        const TParFormat& levelFormat = list->Levels[level].LabelParFormat;
        const bool sameAsLevel = GetParAttr(levelFormat, kParFirstIndent) == GetParAttr(par, kParFirstIndent) &&
                                 GetParAttr(levelFormat, kParLeftIndent) == GetParAttr(par, kParLeftIndent);
        // Paragraphs of other styles that use the list themselves keep its
        // indents: the style then gets a list of its own.
        bool shared = false;
        // Looks for a paragraph that names this list in its own format under another style which
        // does not itself carry a list. A paragraph whose style index is invalid counts too. One
        // hit is enough and ends the search.
        for (int32_t i = 0; i < doc.Pars.Count && !shared; ++i) {
            const TParFormat& f = doc.Par(i)->Format;
            shared = f.List == listHandle && f.Style != style &&
                     !(doc.Styles.ValidIndex(f.Style) && StyleHasList(*doc.Styles.Style(f.Style)));
        }
        // If the level's indents already agree and nobody shares the list, it stays untouched.
        // Otherwise a clone takes the style's two indents at this level, and its other levels stay
        // as cloned.
        if (!sameAsLevel || shared) {
            std::unique_ptr<TAutoList> copy = CloneAutoList(*list);
            TParFormat& lf = copy->Levels[level].LabelParFormat;
            CopyParAttr(lf, kParFirstIndent, par);
            CopyParAttr(lf, kParLeftIndent, par);
            if (shared) {
                // The handle is read before the clone is moved into the operation. Running that
                // operation here puts the new list into the document before the changed style that
                // names it is installed.
                SetParAttr(par, kParList, int32_t(copy->Handle));
                TSubOperation::Do(std::make_unique<TAddAutoListOperation>(doc, std::move(copy)));
            } else {
                // With no outside users the existing list is changed in place, so the paragraphs
                // and styles that name it keep their reference.
                FormatAutoList(doc, *list, std::move(copy));
            }
        }
    }
    // Language, table membership and the collapsed state are taken out so that the caret
    // paragraph's values do not spread to other text through the style.
    chars[kCharLanguage] = kUndefined32;
    ClearParAttr(par, kParInTable);
    ClearParAttr(par, kParCollapsed);

    TStyle& edited = *info->Styles->Style(style);
    edited.ParFormat = par;
    edited.CharFormat = chars;
    info->MarkChanged(style);
    info->Flags = takeFormats ? kStyleListTakeNewFormats : kStyleListKeepFormatting;
    FormatStyleList(doc, nullptr, nullptr, std::move(info));
}

// The first paragraph's style and level decide the route for the whole range. Tried in order are a
// built-in heading, a sibling in a numbered family of styles, and last the plain outline level,
// which leaves the style alone.
void SetHeadingLevel(TDoc& doc, int32_t first, int32_t last, int32_t level) {
    if (first < 0 || last >= doc.Pars.Count || first > last) throw EEditRefused("A position lies outside the document");
    if (level < 0 || level > 9) throw EEditRefused("The outline level is not known");
    if (doc.StoryOfPar(first) != doc.StoryOfPar(last))
        throw EEditRefused("The range crosses from one story into another");
    TDocRange range;
    MakeDocRange(first, 0, last, doc.Par(last)->Length - 1, range);
    const TStyle* style = doc.StyleAt(doc.Par(first)->Format.Style);

    if (level == 9) {
        if (style && StyleOutlineLevel(*style) != 9) {
            const int32_t normal = EnsureBuiltInStyle(doc, kStyleNormal);
            if (normal >= 0) ApplyStyle(doc, nullptr, &range, nullptr, nullptr, true, normal);
        }
        // Tested after the style change, because the first paragraph may still carry a level of
        // its own that Normal did not replace, or its old style may have set none.
        if (doc.Par(first)->Format.OutlineLevel != 9) SetOutlineLevel(doc, range, 9);
        return;
    }

    if (style && IsHeadingStyle(*style)) {
        // The heading of that level, from the template without its list,
        // else from the program's definitions.
        const int32_t builtIn = kStyleHeading1 + level;
        int32_t heading = doc.Styles.IndexOfBuiltIn(builtIn);
        if (heading < 0)
            if (const TStyleList* templateStyles = DefaultTemplateStyles(doc))
                heading = ImportBuiltInStyle(doc, *templateStyles, builtIn, true);
        if (heading < 0) heading = ImportBuiltInStyle(doc, StyleManager().DefaultSheet(), builtIn, false);
        if (heading >= 0) {
            ApplyStyle(doc, nullptr, &range, nullptr, nullptr, true, heading);
            return;
        }
    } else if (style) {
        // A family of user styles numbered by level ("Chapter 1", "Chapter
        // 2" ...): the member for the new level when it has that level.
        const int32_t own = doc.Par(first)->Format.OutlineLevel;
        const std::u16string& name = style->Name;
        // The last character must be the digit of the paragraph's current level. "Chapter 2" at
        // level 1 qualifies, and a request for level 3 looks for "Chapter 4". Levels 0 to 8 map to
        // the digits 1 to 9, so replacing one character is enough.
        if (own >= 0 && own < 9 && !name.empty() && name.back() == char16_t(u'1' + own)) {
            std::u16string sibling = name;
            sibling.back() = char16_t(u'1' + level);
            const int32_t at = doc.Styles.IndexOfName(sibling);
            // A matching name is not sufficient: the sibling must itself set the wanted level, or
            // the outline would not change as asked.
            if (at >= 0 && StyleOutlineLevel(*doc.Styles.Style(at)) == level) {
                ApplyStyle(doc, nullptr, &range, nullptr, nullptr, true, at);
                return;
            }
        }
    }
    // Reached when the first paragraph has no known style, when no heading could be imported, or
    // when no fitting sibling exists.
    SetOutlineLevel(doc, range, level);
}

// With fields it removes their markers, without them it inserts a new locked field around each
// range of the selection. Both ways check their whole input before the first change, so a refusal
// leaves the document as it was.
void LockSelection(TDoc& doc, const TList* fields) {
    doc.RebuildFieldIndex();
    TPostActions& post = doc.CurrentPostActions();
    if (fields) {
        // Every field is checked before the first one goes.
        for (int32_t k = 0; k < fields->Count; ++k) {
            const TField* f = fields->Get<TField*>(k);
            if (!f || f->Class != kFieldLocked || doc.Fields.IndexOf(const_cast<TField*>(f)) < 0 ||
                doc.Fields.IndexOf(const_cast<TField*>(f)) >= doc.FieldIndex().IndexedCount)
                throw EEditRefused("The range to unlock is not a locked range of the document");
        }
        // Removal runs from the end of the list. The field's range is read before its step is
        // built, since the step needs both positions and the field is gone once it has run. State
        // 1 stands for removal, 0 further down for insertion.
        for (int32_t k = fields->Count - 1; k >= 0; --k) {
            TField* f = fields->Get<TField*>(k);
            if (doc.Fields.IndexOf(f) < 0) continue;  // listed twice
            const TDocRange range = doc.FieldRange(*f);
            auto step = std::make_unique<TInsDelFieldOperation>(doc, f->Handle);
            step->State = 1;
            step->StartPos = range.Start;
            step->EndPos = range.End;
            TSubOperation::Do(std::move(step));
        }
        if (post.Selection) post.Selection->Assign(*doc.Selection);
        post.Caret = doc.Caret;
        post.Caret.Line = 0;
        return;
    }

    // Normalising works on a clone, so the document's own selection is not rearranged.
    TPooledFragment selection(CloneFragment(*doc.Selection));
    selection->Normalize();
    std::vector<TDocRange> ranges;
    for (const TDocRange& selected : selection->Ranges()) {
        TDocRange range;
        if (LockableRange(doc, selected, range)) ranges.push_back(range);
    }
    // Going from the last range to the first keeps the positions of the earlier ranges valid,
    // because inserted markers shift only what follows them.
    for (size_t k = ranges.size(); k-- > 0;) {
        const TDocRange& range = ranges[k];
        // The markers just inserted made the index stale: it is brought up
        // to date before the walk over its locked fields, not during it.
        doc.RebuildFieldIndex();
        bool locked = false;
        // Only a locked field with exactly the same range counts as already locked. A range that
        // merely overlaps one gets a field of its own.
        for (int32_t i = 0; i < doc.FieldIndex().LockedFields.Count && !locked; ++i)
            locked = SameRange(doc.FieldRange(*doc.FieldIndex().LockedFields.Get<TField*>(i)), range);
        if (locked) continue;
        // The document takes the field over first, because the operation refers to it by handle.
        TField* field = doc.AdoptField(CreateFieldOfClass(kFieldLocked));
        auto step = std::make_unique<TInsDelFieldOperation>(doc, field->Handle);
        step->State = 0;
        step->StartPos = range.Start;
        step->StartBefore = 0;
        step->EndPos = range.End;
        step->EndBefore = TInsDelFieldOperation::kBehindAll;
        TSubOperation::Do(std::move(step));
    }
    const TDocPos first = selection->GetRange(0)->Start;
    post.Caret = PosInFragmentInclusive(doc.Caret, *selection) ? doc.Caret : first;
    post.Caret.Line = 0;
    if (post.Selection) post.Selection->Clear();
}

// ---- applying a style, installing a changed style sheet ----

void ApplyStyle(TDoc& doc, const TCompoundFragment* selection, const TDocRange* range, const TParFormat* parFormat,
                const TCharFormat* charFormat, bool withFormats, int32_t style) {
    if (!doc.Styles.ValidIndex(style)) throw EEditRefused("The style does not exist");
    TPooledFragment ranges = WorkingRanges(doc, selection, range);
    // Without formats the paragraphs receive just the style index, plus the outline level for a
    // heading. With them ApplyStyleFormats does the work, and null overrides leave the style's own
    // formats in force.
    if (!withFormats) {
        TParFormat f = UndefinedParFormat();
        SetParAttr(f, kParStyle, style);
        // A paragraph of a heading style is a heading of its level in the
        // outline, as reading a file makes it.
        const TStyle& s = *doc.Styles.Style(style);
        if (IsHeadingStyle(s)) SetParAttr(f, kParOutlineLevel, s.BuiltIn - kStyleHeading1);
        doc.FormatParagraphs(ranges.get(), nullptr, f);
        return;
    }
    ApplyStyleFormats(doc, *ranges, parFormat, charFormat, style);
}

// The order matters: the index and ranges are checked first, then the lists are changed, then the
// sheet that may refer to them is installed, and last the style is applied, which by then resolves
// against the new sheet. An empty sheet counts as none, so a call may also just apply a style.
void FormatStyleList(TDoc& doc, const TCompoundFragment* selection, const TDocRange* range,
                     std::unique_ptr<TFormatStyleListInfo> info) {
    if (!info) return;
    const bool newSheet = info->Styles && info->Styles->Count > 0;
    // Read now because info is moved into the operation further down. The index is checked against
    // the sheet that will be in force when it is applied, the new one if there is one.
    const int32_t apply = info->ApplyStyle;
    if (apply >= 0 && !(newSheet ? info->Styles->ValidIndex(apply) : doc.Styles.ValidIndex(apply)))
        throw EEditRefused("The style does not exist");
    if (apply >= 0) WorkingRanges(doc, selection, range);  // refuses bad ranges before any change

    // Definitions are matched to the document's lists by position. With 3 lists and 5 definitions,
    // the first three are compared and the last two are added as new lists.
    const int32_t lists = std::min(int32_t(info->Lists.size()), doc.AutoLists.Count);
    for (int32_t k = 0; k < lists; ++k) {
        std::unique_ptr<TAutoList>& definition = info->Lists[size_t(k)];
        // A null definition or one equal to the list at its place is passed over, so unchanged
        // lists leave no step. For the others release hands the definition over through the
        // command's integer argument.
        if (definition && !doc.AutoLists.Item(k)->SameAs(*definition, 0))
            RunCommandInOperation(doc, kCmdFormatAutoList, reinterpret_cast<intptr_t>(doc.AutoLists.Item(k)), 0,
                                  reinterpret_cast<intptr_t>(definition.release()), 0);
    }
    // Definitions beyond the document's lists are new lists (a style given
    // a list of its own).
    for (size_t k = size_t(lists); k < info->Lists.size(); ++k)
        if (info->Lists[k]) TSubOperation::Do(std::make_unique<TAddAutoListOperation>(doc, std::move(info->Lists[k])));
    info->Lists.clear();
    // A sheet made elsewhere may carry links that leave it or go round.
    if (newSheet) info->Styles->RepairLinks();
    if (newSheet) TSubOperation::Do(std::make_unique<TFormatStyleListOperation>(doc, std::move(info)));
    if (apply >= 0) ApplyStyle(doc, selection, range, nullptr, nullptr, true, apply);
    doc.StoreSelectionInPostActions();
    if (!doc.PendingTypingFormat) doc.StateFlags[kStateKeepCharFormat] = 0;
}

// ---- built-in styles ----

const TStyleList* DefaultTemplateStyles(const TDoc& /*doc*/) { return nullptr; }

// Imports one style by queuing its index, then installs the extended sheet through
// FormatStyleList. The index is looked up anew in the edited sheet and again in the document,
// since the source's index does not apply there.
int32_t ImportBuiltInStyle(TDoc& doc, const TStyleList& source, int32_t builtIn, bool dropList) {
    const int32_t from = source.IndexOfBuiltIn(builtIn);
    if (from < 0) return -1;
    auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
    TImportStylesInfo import(&source);
    import.Queue.Add(from);
    info->Styles->ImportStyles(import, nullptr, false);
    const int32_t at = info->Styles->IndexOfBuiltIn(builtIn);
    if (at < 0) return -1;
    // A list value of 0 means no list. It differs from undefined, which would let a list of the
    // base style show through.
    if (dropList) SetParAttr(info->Styles->Style(at)->ParFormat, kParList, 0);
    FormatStyleList(doc, nullptr, nullptr, std::move(info));
    return doc.Styles.IndexOfBuiltIn(builtIn);
}

int32_t EnsureBuiltInStyle(TDoc& doc, int32_t builtIn) {
    const int32_t at = doc.Styles.IndexOfBuiltIn(builtIn);
    if (at >= 0) return at;
    if (const TStyleList* templateStyles = DefaultTemplateStyles(doc)) {
        const int32_t imported = ImportBuiltInStyle(doc, *templateStyles, builtIn, false);
        if (imported >= 0) return imported;
    }
    return ImportBuiltInStyle(doc, StyleManager().DefaultSheet(), builtIn, false);
}

// ---- back to the style's formats ----

void ResetToStyleFormat(TDoc& doc, const TCompoundFragment* selection, const TDocRange* range, int32_t which) {
    TPooledFragment ranges = FormattingRanges(doc, selection, range);
    struct TGroup {
        TDocRange Range;
        int32_t Style;
    };
    // The groups are collected and their ranges checked before any formatting starts, so a bad
    // range is refused with nothing changed and the walk does not read styles while they are being
    // altered.
    std::vector<TGroup> groups;
    for (const TDocRange& r : ranges->Ranges()) {
        doc.CheckRange(r, false);
        for (int32_t p = r.Start.Par; p <= r.End.Par;) {
            const int32_t style = doc.Par(p)->Format.Style;
            int32_t last = p;
            while (last < r.End.Par && doc.Par(last + 1)->Format.Style == style) ++last;
            TDocRange g;
            // A group is a run of neighbouring paragraphs with one style. For a range from
            // paragraph 3 offset 4 to paragraph 6 offset 2, with one style on 3 and 4 and another
            // on 5 and 6, the groups are 3:4 to the end of 4, and 5:0 to 6:2.
            MakeDocRange(p, p == r.Start.Par ? r.Start.Offset : 0, last,
                         last == r.End.Par ? r.End.Offset : doc.ParLength(last), g);
            groups.push_back({g, style});
            p = last + 1;
        }
    }
    for (const TGroup& g : groups) {
        const TStyle* style = doc.StyleAt(g.Style);
        // A style index the document does not know has no formats to go back to, so such
        // paragraphs stay as they are.
        if (!style) continue;
        TCharFormat c;
        TParFormat pf;
        ResolveStyleFormats(*style, &c, &pf, kResolveListIndents);
        if (which != 0) {
            doc.FormatFont(nullptr, &g.Range, c);
        } else {
            // The style decides the formatting, never the membership of a
            // table.
            ClearParAttr(pf, kParInTable);
            doc.FormatParagraphs(nullptr, &g.Range, pf);
        }
    }
}

}  // namespace vlx
