// The RTF writer's body: sections, headers and footers, paragraphs with
// their runs, fields, bookmarks and notes.

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/rtf/rtf_reader_objects.h"
#include "formats/rtf/rtf_writer.h"
#include "formats/rtf/rtf_writer_state.h"
#include "formats/save.h"
#include "foundation/format.h"
#include "foundation/tab_tables.h"
#include "foundation/value_scope.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// How deep notes and header or footer texts may nest inside one another in
// a damaged model before the writer stops following them.
constexpr int32_t kMaxNesting = 4;

// Field types for which WriteFieldStart may put a language word inside the instruction group, when
// the field's first character has a language other than the current one.
bool IsDateField(uint8_t type) { return type == 21 || type == 22 || type == 23 || type == 31 || type == 32; }

// The item at byte offset at, without raising: size 0 at a damaged item.
struct TItem {
    // Bytes to step to the next item: 2 for a character, kEscapeSize for an escape. The loops in
    // this file test for 0 before they advance, because adding 0 would keep them at the same place
    // for good.
    int32_t Size = 0;
    bool IsChar = false;
    char16_t Char = 0;
    // Code and Value are filled only for an escape and stay 0 for a character, so callers test
    // IsChar before they look at Code.
    uint8_t Code = 0;
    int32_t Value = 0;
};

// Reads one 16-bit unit and sorts it: above 1 it is a character, 0 opens an escape, and 1 is
// neither and gives size 0. The offset is checked against the end of the text only, so it must not
// be negative.
TItem ItemAt(const TMemory& t, int32_t at) {
    TItem item;
    if (at + 2 > t.Size) return item;
    const uint16_t unit = ReadUnit(t.Data + at);
    if (unit > 1) {
        item.Size = 2;
        item.IsChar = true;
        item.Char = char16_t(unit);
        return item;
    }
    // An escape whose kEscapeSize bytes would run past the end of the text also comes back with
    // size 0, so a cut-off escape ends the walk instead of being read beyond the buffer.
    if (unit != 0 || at + kEscapeSize > t.Size) return item;
    item.Size = kEscapeSize;
    item.Code = EscapeCode(t.Data + at);
    item.Value = EscapeValue(t.Data + at);
    return item;
}

// The field's end stands in the paragraph's text after byte offset from.
bool FieldEndsInPar(const TPar& par, int32_t from, const TField* f) {
    const TMemory& t = *par.Text;
    for (int32_t at = from;;) {
        const TItem e = ItemAt(t, at);
        if (e.Size == 0) return false;
        // The end is matched by handle, so the ends of other fields nested in the result are
        // passed over.
        if (!e.IsChar && e.Code == kEscFieldEnd && e.Value == int32_t(f->Handle)) return true;
        at += e.Size;
    }
}

// The section whose paragraphs hold main-text paragraph i.
TSection* MainSectionOf(TDoc& doc, int32_t i) {
    for (int32_t k = 0; k < doc.Sections.Count; ++k) {
        TSection* s = doc.Sections.Item(k);
        if (i >= s->FirstPar && i <= s->LastPar) return s;
    }
    // A paragraph that lies in no section's bounds is counted to the last section.
    return doc.LastSection();
}

}  // namespace

// -------------------------------------------------------------- sections

bool TRtfWriter::TextBlockEmpty(TField* block) {
    // The block is read without a null test, so callers check the pointer first. A block of two or
    // more paragraphs counts as not empty whatever they hold; one whose single paragraph index
    // lies outside the document counts as empty.
    const TDocRange& r = block->Range;
    if (r.Start.Par != r.End.Par) return false;
    const TPar* par = r.Start.Par >= 0 && r.Start.Par < Doc.Pars.Count ? Doc.Par(r.Start.Par) : nullptr;
    return !par || IsEmptyTextBlockPar(*par, block);
}

// Writes one header or footer as a group of its own in the middle of other output. The tracked
// formats, the charset and the floor of open fields are saved and put back, because the closing
// brace returns the reader to its state before the group and the writer's record must agree with
// that.
void TRtfWriter::WriteTextBlock(TField* block, TRtfWord w, bool firstSection) {
    if (!block || BlockDepth >= kMaxNesting) return;
    if (firstSection && TextBlockEmpty(block)) return;
    // The block's range is cut to the header and footer story, so a damaged range can't pull
    // paragraphs of another story into the group. If nothing is left, no group is opened.
    const int32_t first = std::max(block->Range.Start.Par, Doc.StoryFirstPar(kStoryHeaderFooter));
    const int32_t last =
            std::min(block->Range.End.Par, std::min(Doc.Pars.Count - 1, Doc.StoryLastPar(kStoryHeaderFooter)));
    if (first > last) return;
    const TCharFormat savedChar = CurChar;
    const TParFormat savedPar = CurPar;
    const int32_t savedCharset = CurCharset;
    const size_t openFields = OpenFields.size();
    const size_t outerFloor = OpenFieldsFloor;
    // WriteFieldEnd refuses fields at or below the floor. With two fields open outside, the floor
    // is 2: the third and later entries may end in this group, the first two may not.
    OpenFieldsFloor = openFields;
    ++BlockDepth;
    Group(w);
    ResetState();
    for (int32_t i = first; i <= last; ++i) WriteRtfPar(i, 0, -1);
    while (OpenFields.size() > openFields) WriteFieldEnd(OpenFields.back(), last);
    // The floor goes back only after the fields opened inside have been closed; they are the ones
    // above it.
    OpenFieldsFloor = outerFloor;
    Close();
    --BlockDepth;
    CurChar = savedChar;
    CurPar = savedPar;
    CurCharset = savedCharset;
}

// Writes a section's settings, page sizes only where they differ from the reference. The first
// section uses the document-wide words and later ones the section words. Section breaks in WalkPar
// pass RangeSection as reference, the section whose sizes Body writes as document-wide words,
// since \sectd takes the reader back to those.
void TRtfWriter::WriteSectionProps(TSection* s, bool first, const TSection* reference) {
    // Stands in as reference when the caller gives none, as Body does for the first section.
    TSection defaults(&Doc);
    defaults.SetDefaults();
    const TSection& r = reference ? *reference : defaults;
    const TPageParams &p = s->PageParams, &rp = r.PageParams;
    static constexpr int32_t kParams[6] = {kPageWidth,   kPageHeight, kMarginLeft,
                                           kMarginRight, kMarginTop,  kMarginBottom};
    static constexpr TRtfWord kDocWords[6] = {TRtfWord::Paperw, TRtfWord::Paperh, TRtfWord::Margl,
                                              TRtfWord::Margr,  TRtfWord::Margt,  TRtfWord::Margb};
    static constexpr TRtfWord kSectWords[6] = {TRtfWord::Pgwsxn,   TRtfWord::Pghsxn,   TRtfWord::Marglsxn,
                                               TRtfWord::Margrsxn, TRtfWord::Margtsxn, TRtfWord::Margbsxn};
    for (int32_t k = 0; k < 6; ++k)
        if (p[kParams[k]] != rp[kParams[k]]) Value(first ? kDocWords[k] : kSectWords[k], p[kParams[k]]);
    if (p.ByteAt(kPageOrientationByte) == 1) Word(TRtfWord::Lndscpsxn);
    if (first) {
        if (p.ByteAt(kMirrorMarginsByte)) Word(TRtfWord::Margmirror);
        if (p.ByteAt(kOddEvenHeadersByte)) Word(TRtfWord::Facingp);
    }
    // 720 is the distance RTF assumes when the word is missing, so only another value is written.
    // The comparison is with that number, not with the reference section.
    if (p[kHeaderDistance] != 720) Value(TRtfWord::Headery, p[kHeaderDistance]);
    if (p[kFooterDistance] != 720) Value(TRtfWord::Footery, p[kFooterDistance]);
    if (p.ByteAt(kTitlePageByte)) Word(TRtfWord::Titlepg);
    // A clear mark places the endnotes at the end of this section; the
    // reader takes a section without the word as one that suppresses them.
    if (p.ByteAt(kSuppressEndnotesByte) == 0) Word(TRtfWord::Endnhere);
    // A later section names its number format even when it equals the reference's, because the
    // \sectd in front of it has reset the reader's value.
    if (s->PageNumberFormat != r.PageNumberFormat || !first) {
        static constexpr TRtfWord kPgn[5] = {TRtfWord::Pgndec, TRtfWord::Pgnlcltr, TRtfWord::Pgnucltr,
                                             TRtfWord::Pgnlcrm, TRtfWord::Pgnucrm};
        // The table has five entries; a format of 5 or more writes no word instead of reading past
        // it.
        if (s->PageNumberFormat < 5) Word(kPgn[s->PageNumberFormat]);
    }
    // A negative start means that numbering runs on from the section before. Zero is a real start:
    // it restarts the numbering at 0.
    if (s->PageNumberStart < 0) {
        Word(TRtfWord::Pgncont);
    } else {
        Word(TRtfWord::Pgnrestart);
        Value(TRtfWord::Pgnstarts, s->PageNumberStart);
    }
    const TSectionFormat& f = s->Format;
    // The gap is kept with one column too: files of other programs give it
    // for every section, and it applies again when columns are added.
    if (f.ColumnGap != 720 && (f.ColumnCount <= 1 || f.ColumnCount > kMaxColumns)) Value(TRtfWord::Colsx, f.ColumnGap);
    if (f.ColumnCount > 1 && f.ColumnCount <= kMaxColumns) {
        Value(TRtfWord::Cols, f.ColumnCount);
        if (f.ColumnGap != 720) Value(TRtfWord::Colsx, f.ColumnGap);
        // Unequal columns are listed one by one, numbered from 1. With three columns, columns 1
        // and 2 get a width and a gap, and column 3 gets a width only, as no gap follows it.
        if (!f.EqualColumns) {
            for (int32_t c = 0; c < f.ColumnCount; ++c) {
                Value(TRtfWord::Colno, c + 1);
                Value(TRtfWord::Colw, f.Columns[c].Width);
                if (c + 1 < f.ColumnCount) Value(TRtfWord::Colsr, f.Columns[c].GapAfter);
            }
        }
        if (f.ColumnLine) Word(TRtfWord::Linebetcol);
    }
    // True for the first section that comes through here, and again if that same section is
    // written once more. Only there may an empty header or footer be dropped: in a later section
    // the reader would take a missing one over from the section before, so the empty group has to
    // go out.
    const bool firstWritten = FirstSectionWritten < 0 || FirstSectionWritten == s->Number;
    if (FirstSectionWritten < 0) FirstSectionWritten = s->Number;
    // Headers and footers: one text for all pages when there is no
    // left-page text, else right and left; then the first page. The groups
    // go out in the order of their texts in the header and footer story, so
    // that reading them back rebuilds that story in the same order.
    struct TSlotGroup {
        // Null when the section has no such text; WriteTextBlock then writes nothing for the
        // entry.
        TField* Block;
        TRtfWord Word;
    };
    // Each of the two kinds adds two or three entries, so count ends between 4 and 6.
    TSlotGroup groups[kHeaderFooterSlots];
    int32_t count = 0;
    for (int32_t kind = 0; kind < 2; ++kind) {
        TField* odd = s->HeaderFooter[kind == 0 ? kHeaderOdd : kFooterOdd];
        TField* even = s->HeaderFooter[kind == 0 ? kHeaderEven : kFooterEven];
        TField* firstPage = s->HeaderFooter[kind == 0 ? kHeaderFirst : kFooterFirst];
        if (!even || (firstWritten && TextBlockEmpty(even))) {
            groups[count++] = {odd, kind == 0 ? TRtfWord::Header : TRtfWord::Footer};
        } else {
            groups[count++] = {odd, kind == 0 ? TRtfWord::Headerr : TRtfWord::Footerr};
            groups[count++] = {even, kind == 0 ? TRtfWord::Headerl : TRtfWord::Footerl};
        }
        groups[count++] = {firstPage, kind == 0 ? TRtfWord::Headerf : TRtfWord::Footerf};
    }
    // Entries without a block get -1 and sort to the front, where they produce no output. The
    // stable sort keeps entries with equal starts in the order in which they were added.
    const auto startPar = [](const TSlotGroup& g) { return g.Block ? g.Block->Range.Start.Par : -1; };
    std::stable_sort(groups, groups + count,
                     [&](const TSlotGroup& a, const TSlotGroup& b) { return startPar(a) < startPar(b); });
    for (int32_t k = 0; k < count; ++k) WriteTextBlock(groups[k].Block, groups[k].Word, firstWritten);
    NoteSettingsWords(false, true, &s->FootnoteSettings);
    NoteSettingsWords(true, true, &s->EndnoteSettings);
    // The other line number words go out only with a step above 0. A distance of 0 and a start of
    // 1 or less are left out.
    if (p[kLineNumberStep] > 0) {
        Value(TRtfWord::Linemod, p[kLineNumberStep]);
        if (p[kLineNumberDistance] != 0) Value(TRtfWord::Linex, p[kLineNumberDistance]);
        if (p[kLineNumberStart] > 1) Value(TRtfWord::Linestarts, p[kLineNumberStart]);
        if (p[kLineNumberRestart] == 1)
            Word(TRtfWord::Linerestart);
        else if (p[kLineNumberRestart] == 2)
            Word(TRtfWord::Linecont);
    }
    // The section's end lies in the range: its settings belong to the text.
    if (s->LastPar < Range.End.Par || (s->LastPar == Range.End.Par && Range.End.Offset >= Doc.Par(s->LastPar)->Length))
        Word(TRtfWord::Sectfullsaved);
}

// -------------------------------------------------------------------- body

void TRtfWriter::ResetState() {
    Word(TRtfWord::Pard);
    Word(TRtfWord::Plain);
    // The record has to match what \pard and \plain leave in the reader, because later format
    // words are written as differences from it.
    CurChar = DefaultCharFormat();
    CurPar = DefaultParFormat();
    CurCharset = kRtfWesternIndex;
    // Font and size are written outright: the reader's own defaults after \plain need not be this
    // program's, and WriteCharDiff would see no difference, since CurChar already holds these
    // values.
    WriteCharAttr(kCharFont, CurChar[kCharFont]);
    WriteCharAttr(kCharSize, CurChar[kCharSize]);
}

// Writes the range from front to back: first section settings and note separators unless soNoInfo
// is set, then a reset to the default format, then the paragraphs, and last the ends of fields
// still open. The section index is rebuilt before MainSectionOf looks up the range's section.
void TRtfWriter::Body() {
    Doc.RebuildSectionIndex();
    if (Doc.Pars.Count == 0) return;
    Range.Start.Par = std::clamp(Range.Start.Par, 0, Doc.Pars.Count - 1);
    // The end is clamped against the start that was just clamped, so it can't come before it. Only
    // paragraph indexes are corrected here; WriteRtfPar clamps the offsets.
    Range.End.Par = std::clamp(Range.End.Par, Range.Start.Par, Doc.Pars.Count - 1);
    const bool inMain = Doc.StoryOfPar(Range.Start.Par) == kStoryMain;
    if (inMain) RangeSection = MainSectionOf(Doc, Range.Start.Par);
    if (!(Flags & soNoInfo)) {
        if (inMain && RangeSection &&
            (RangeSection->LastPar < Range.End.Par ||
             (RangeSection->LastPar == Range.End.Par && Range.End.Offset >= Doc.Par(Range.End.Par)->Length)))
            WriteSectionProps(RangeSection, true, nullptr);
        Value(TRtfWord::Fet, Out.HasEndnotes ? 1 : 0);
        if (Out.HasFootnotes || Out.HasEndnotes || Doc.NoteSeparator != 3) {
            static constexpr TRtfWord kGroups[4] = {TRtfWord::Ftnsep, TRtfWord::Ftnsepc, TRtfWord::Aftnsep,
                                                    TRtfWord::Aftnsepc};
            // Odd k are the continuation separators. NoteSeparator holds bit 1 for the separator
            // and bit 2 for the continuation one. With a value of 1, groups 0 and 2 hold the
            // separator character and groups 1 and 3 only an empty paragraph, which tells the
            // reader that there is none.
            for (int32_t k = 0; k < 4; ++k) {
                StarGroup(kGroups[k]);
                Word(TRtfWord::Pard);
                Word(TRtfWord::Plain);
                const bool continuation = k & 1;
                if (Doc.NoteSeparator & (continuation ? 2 : 1))
                    Word(continuation ? TRtfWord::Chftnsepc : TRtfWord::Chftnsep);
                Word(TRtfWord::Par);
                Close();
            }
        }
    }
    ResetState();
    LineBreak();
    const TDocPos &s = Range.Start, &e = Range.End;
    if (s.Par == e.Par) {
        WriteRtfPar(s.Par, s.Offset, e.Offset);
    } else {
        // The first paragraph runs from the start offset to its end, those between are written
        // whole, and the last one stops at the end offset. Only the ones between are counted for
        // progress.
        WriteRtfPar(s.Par, s.Offset, -1);
        for (int32_t i = s.Par + 1; i < e.Par; ++i) {
            WriteRtfPar(i, 0, -1);
            ++Out.ParCount;
            Out.ReportProgress();
        }
        WriteRtfPar(e.Par, 0, e.Offset);
    }
    while (!OpenFields.empty()) WriteFieldEnd(OpenFields.back(), e.Par);
    // A file that stops inside a paragraph still needs an end for it. With a length of 10 and an
    // end offset of 4 the word is added; with an offset of 10 the paragraph's own end has already
    // been written.
    if (ToFile && e.Offset < Doc.Par(e.Par)->Length) Word(TRtfWord::Par);
}

// ------------------------------------------------------------ paragraphs

void TRtfWriter::WriteListLabel(TPar& par) {
    TPar* label = par.Label();
    if (!label) return;
    const TCharFormat savedChar = CurChar;
    const TParFormat savedPar = CurPar;
    const int32_t savedCharset = CurCharset;
    // Keeps WriteParStart and WriteRtfPar from writing row definitions, nested labels or drop caps
    // by way of the flag, which returns to its old value when the function is left.
    const TValueScope inListText(InListText, true);
    Group(TRtfWord::Listtext);
    ResetState();
    const TMemory& t = *label->Text;
    // The label's characters, without its end mark.
    int32_t end = t.Size;
    // Stopping in front of the end mark keeps a paragraph end out of the label's group, where it
    // would split the paragraph that the label belongs to.
    if (label->Length > 0) end = label->OffsetOfPos(label->Length - 1);
    // The index -1 can't equal the last paragraph of the range, so the row-closing step for cell
    // ends in WalkPar does not apply to a label.
    WalkPar(*label, -1, 0, end, end);
    Close();
    CurChar = savedChar;
    CurPar = savedPar;
    CurCharset = savedCharset;
}

// Writes what stands in front of a paragraph's text, in this order: row definition, list label,
// paragraph format. A range that starts in the middle of a row gets the definition at its first
// paragraph, so its cells still belong to a defined row.
void TRtfWriter::WriteParStart(TPar& par, int32_t i, int32_t start) {
    // A row definition in front of the first paragraph of a row.
    if (Out.WriteTables && !InListText && par.Format.InTable == 1 &&
        (i == Range.Start.Par || i == RowFirstPar(Doc, i)) && TableRowOf(Doc, i))
        WriteRowDefinition(i, Range);
    if (start == 0 && par.HasListLabel()) WriteListLabel(par);

    // The changes below are made to a copy, so the paragraph in the document keeps its own tab
    // table and table flag.
    TParFormat format = par.Format;
    // A hanging list paragraph gets a list tab at its left indent.
    if (format.List != 0 && format.FirstIndent < 0 && format.LeftIndent > 0) {
        // With a left indent of 720 and a first indent of -360, the text after the label has to
        // land at 720. If the paragraph's table has no stop there, a new table is built from the
        // old stops plus that one; without a table it holds that one alone.
        const TTabTable* table = TabManager().Table(format.TabTable);
        if (!table || !HasTabStopAt(*table, format.LeftIndent)) {
            TTabTable stops;
            if (table)
                for (int32_t k = 0; k < table->Count; ++k) stops.Add(intptr_t(table->Stop(k)));
            stops.Add(intptr_t(PackTabStop(format.LeftIndent, 6, 0)));
            // The new stop was appended behind the others, so the list is put in order before the
            // manager looks for an equal table.
            SortTabStops(stops);
            format.TabTable = int16_t(TabManager().FindOrAddTable(stops));
        }
    }
    if (!Out.WriteTables) format.InTable = 0;
    WriteParFormat(format);
}

// Writes characters start to end of paragraph i; a negative end means up to the paragraph's end.
// It writes the paragraph's format, works out the character format at the start, and leaves the
// text itself to WalkPar. WriteNote sets markersAtEnd for a note's last paragraph.
void TRtfWriter::WriteRtfPar(int32_t i, int32_t start, int32_t end, bool markersAtEnd) {
    if (i < 0 || i >= Doc.Pars.Count) return;
    TPar& par = *Doc.Par(i);
    const TMemory& t = *par.Text;
    const int32_t length = par.Length;
    if (end < 0 || end > length) end = length;
    // The end is limited first and the start then against it. With a length of 10, an end of 99
    // becomes 10 and a start of 12 becomes 10 as well, which gives an empty stretch.
    start = std::clamp(start, 0, end);

    // A drop cap's letters go out as a paragraph of their own in front of
    // the rest of the paragraph, in place of the paragraph's own format.
    TField* dropCap = nullptr;
    if (start == 0 && !(Flags & soTextOnly) && (par.Flags & kParHasDropCap) && !InListText)
        dropCap = Doc.FieldIndex().DropCapOfPar(i);
    if (dropCap) {
        WriteDropCapPar(par, *dropCap);
    } else {
        WriteParStart(par, i, start);
    }
    // The character state at the start.
    TCharFormat f = DefaultCharFormat();
    int32_t at = 0;
    // Positions count characters and offsets count bytes, with the escapes included, so a position
    // has to be converted before it is compared with at.
    const int32_t startByte = start > 0 ? par.OffsetOfPos(start) : 0;
    if (start > 0) {
        // Bookmarks that start where the written text starts and end within
        // it go along whole: copied or moved text keeps them.
        std::vector<TField*> bookmarksAtStart;
        // Reads the skipped part without writing it, only to collect the attribute values in force
        // where the written text starts.
        for (; at < startByte;) {
            const TItem item = ItemAt(t, at);
            if (item.Size == 0) return;
            if (item.IsChar || IsPositionCode(item.Code)) {
                // A character after the bookmark's start means that the bookmark began before the
                // written text. With a start of 5, one that opens directly in front of character 5
                // is kept, while one that opens at 3 is dropped when character 3 is read.
                bookmarksAtStart.clear();
            } else if (IsAttributeCode(item.Code)) {
                f[item.Code] = item.Value;
            } else if (item.Code == kEscFieldStart && i == Range.Start.Par && !(Flags & soTextOnly)) {
                TField* field = HandleTo<TField>(THandle(item.Value));
                if (field && field->Class == kFieldBookmark &&
                    CompareDocPos(Doc.FieldRange(*field).End, Range.End) <= 0)
                    bookmarksAtStart.push_back(field);
            }
            at += item.Size;
        }
        WriteCharDiff(f);
        for (TField* field : bookmarksAtStart) WriteFieldStart(field, par, startByte, f);
    } else {
        const bool whole = end == length;
        // The format before the attribute escapes that adjoin the current
        // item: escapes next to a field start, on either side of it, hold
        // the format of the field's first character and go inside the
        // field's group. (A paragraph keeps one such escape in front of a
        // leading field start, so which side they stand on says nothing.)
        TCharFormat beforeRun = f;
        // Takes the escapes in front of the first character. Attributes are only collected at
        // first and are written once a field start or the end of the loop needs them, so a value
        // that is replaced at once leaves no words behind.
        for (;;) {
            const TItem item = ItemAt(t, at);
            if (item.Size == 0 || item.IsChar || IsPositionCode(item.Code)) break;
            if (IsAttributeCode(item.Code)) {
                f[item.Code] = item.Value;
                at += item.Size;
                continue;
            }
            if (!(Flags & soTextOnly)) {
                TField* field = HandleTo<TField>(THandle(item.Value));
                if (field && item.Code == kEscFieldStart) {
                    if (field->Class == kFieldInstruction) {
                        // For a bold escape followed by a field start, beforeRun is still plain
                        // and f is bold: plain is written outside the field's group, and bold goes
                        // along as the carried format to be written inside it.
                        WriteCharDiff(beforeRun);
                        WriteFieldStart(field, par, at + item.Size, beforeRun, &f);
                    } else if (field->Class != kFieldShapeAnchor || whole) {
                        WriteCharDiff(f);
                        WriteFieldStart(field, par, at + item.Size, f);
                    }
                } else if (field) {
                    WriteFieldEnd(field, i);
                }
            }
            at += item.Size;
            // Reached only after a marker. The attributes read so far are settled by then, and
            // those that follow belong to the next item.
            beforeRun = f;
        }
    }
    // WalkPar starts behind the escapes read here, so what they set has to be written now or it
    // would be lost.
    WriteCharDiff(f);

    // The end, extended over field ends that follow it (over every marker
    // in front of a note text's end mark, which its group's end stands for).
    int32_t endByte = end >= length ? t.Size : (end > 0 ? par.OffsetAfterPos(end - 1) : 0);
    // Without this step a field that closes directly behind the last written character would be
    // left for the forced close at the end of the range.
    if (end < length) {
        for (;;) {
            const TItem item = ItemAt(t, endByte);
            if (item.Size == 0 || item.IsChar) break;
            if (item.Code != kEscFieldEnd &&
                !(markersAtEnd && (IsFieldMarkerCode(item.Code) || IsAttributeCode(item.Code))))
                break;
            endByte += item.Size;
        }
    }
    // Set before WalkPar, which reads it to decide whether a floating shape's anchor is written.
    WholePar = start == 0 && end == length;
    WalkPar(par, i, at, endByte, end);
    LineBreak();
}

// Picks the shortest form the reader can turn back into the same character: plain ASCII, a special
// word, a byte of the current charset, or a Unicode escape. It may change the charset, and with it
// the font number, on the way.
void TRtfWriter::WriteTextChar(char16_t c) {
    if (InSymbolResult) return;
    if (c < 128) {
        TextChar8(uint8_t(c));
        return;
    }
    // The reader turns these characters into special characters whatever
    // way they are written; writing them as such keeps a second save equal
    // to the first.
    if (c == 0xA0) {
        WriteSpecialChar(kCharNonBreakingSpace);
        return;
    }
    if (c == 0x2011) {
        WriteSpecialChar(kCharNonBreakingHyphen);
        return;
    }
    const int32_t font = CurChar[kCharFont];
    if (!IsSymbolFont(font)) {
        const int32_t index = ScriptIndexOf(c);
        uint8_t probe = 0;
        // Index 0 asks for no change. A western character that the current charset can encode as
        // well stays there, which spares a font change in the middle of a run.
        if (index != 0 && index != CurCharset && !(index == kRtfWesternIndex && RtfEncodeChar(c, CurCharset, probe))) {
            // The font's number depends on CurCharset, so it is read before and after the change.
            // The word goes out only if the two numbers differ and the font is registered.
            const int32_t before = FontNumber(font);
            CurCharset = index;
            const int32_t after = FontNumber(font);
            if (after != before && RegFontOf(THandle(font))) Value(TRtfWord::F, after);
        }
    }
    uint8_t byte = 0;
    // A symbol font's characters are encoded with index 0 whatever charset is current. A character
    // with no byte in the charset goes out as a Unicode escape.
    if (!RtfEncodeChar(c, IsSymbolFont(font) ? 0 : CurCharset, byte)) {
        Unicode(c);
    } else if (Compact) {
        TextChar8(byte);
    } else {
        Hex(byte);
    }
}

void TRtfWriter::WriteSpecialChar(int32_t kind) {
    switch (kind) {
        case kCharParEnd:
            // A backslash in front of a carriage return means the same to an RTF reader as \par
            // and is shorter.
            if (Compact)
                Raw("\\\r");
            else
                Word(TRtfWord::Par);
            break;
        case kCharColumnBreak: Word(TRtfWord::Column); break;
        case kCharLineBreak: Word(TRtfWord::Line); break;
        case kCharPageBreak: Word(TRtfWord::Page); break;
        case kCharTab: Word(TRtfWord::Tab); break;
        case kCharNonBreakingSpace: Raw("\\~"); break;
        case kCharNonBreakingHyphen: Raw("\\_"); break;
        case kCharOptionalHyphen: Raw("\\-"); break;
        case kCharNoteNumber: Word(TRtfWord::Chftn); break;
        default: break;
    }
}

// Writes the items from byte at up to endByte. Attribute escapes become format words or, where a
// later run of escapes undoes them, a brace group around the text: bold on, "cd", bold off becomes
// one group holding the bold word and "cd". Markers and breaks go to their own writers.
void TRtfWriter::WalkPar(TPar& par, int32_t i, int32_t at, int32_t endByte, int32_t /*endPos*/) {
    const TMemory& t = *par.Text;
    bool runStart = true;  // after text, an object or the paragraph start
    bool inGroup = false;
    // Byte offsets of the escapes that undo the open group: where they begin and where the item
    // after them stands. They have a meaning only while inGroup is true.
    int32_t groupCloseAt = -1, groupCloseEnd = -1;
    TCharFormat groupChar{};
    int32_t groupCharset = 0;
    const bool textOnly = (Flags & soTextOnly) != 0;

    while (at < endByte) {
        const TItem item = ItemAt(t, at);
        if (item.Size == 0) break;
        if (item.IsChar) {
            WriteTextChar(item.Char);
            runStart = true;
            at += 2;
            continue;
        }
        const uint8_t code = item.Code;
        if (IsAttributeCode(code)) {
            // The closing brace has already undone the run for the reader, so the tracked state
            // goes back and the undoing escapes are skipped instead of written.
            if (inGroup && at == groupCloseAt) {
                Close();
                CurChar = groupChar;
                CurCharset = groupCharset;
                inGroup = false;
                at = groupCloseEnd;
                runStart = false;
                continue;
            }
            if (runStart && !inGroup) {
                // Look ahead: does the next run of escapes undo this one?
                TCharFormat changed = CurChar;
                int32_t seqEnd = at;
                for (;;) {
                    const TItem e = ItemAt(t, seqEnd);
                    if (e.Size == 0 || e.IsChar || !IsAttributeCode(e.Code)) break;
                    changed[e.Code] = e.Value;
                    seqEnd += e.Size;
                }
                bool anyChange = false;
                // Escapes that set values already in force are no reason to open a group.
                for (int32_t n = 0; n < kCharAttrCount; ++n) anyChange |= changed[n] != CurChar[n];
                int32_t scan = seqEnd;
                bool text = false, ok = anyChange;
                // Moves over text, objects and special characters up to the next attribute escape.
                // A field marker, section break, cell end or paragraph end on the way rules the
                // group out, as does reaching the end of the written part.
                while (ok) {
                    const TItem e = ItemAt(t, scan);
                    if (e.Size == 0 || scan >= endByte) {
                        ok = false;
                    } else if (e.IsChar) {
                        text = true;
                        scan += 2;
                    } else if (IsAttributeCode(e.Code)) {
                        break;
                    } else if ((e.Code == kEscSpecialChar && (e.Value & 0xFF) != kCharParEnd) || e.Code == kEscObject) {
                        text = true;
                        scan += e.Size;
                    } else {
                        ok = false;
                    }
                }
                if (ok && text) {
                    TCharFormat back = changed;
                    int32_t closeEnd = scan;
                    bool touchesOther = false;
                    for (;;) {
                        const TItem e = ItemAt(t, closeEnd);
                        if (e.Size == 0 || e.IsChar || !IsAttributeCode(e.Code) || closeEnd >= endByte) break;
                        // The undoing run may only touch attributes that this run changed. If bold
                        // is on and the next escapes turn bold off and italic on, italic was
                        // unchanged here, so no group is opened and both runs are written as plain
                        // words.
                        if (changed[e.Code] == CurChar[e.Code]) touchesOther = true;
                        back[e.Code] = e.Value;
                        closeEnd += e.Size;
                    }
                    if (!touchesOther && SameCharFormat(back, CurChar)) {
                        Open();
                        groupChar = CurChar;
                        groupCharset = CurCharset;
                        WriteCharDiff(changed);
                        inGroup = true;
                        groupCloseAt = scan;
                        groupCloseEnd = closeEnd;
                        // The opening escapes are already covered by the difference just written,
                        // so the walk goes on at the text behind them.
                        at = seqEnd;
                        runStart = false;
                        continue;
                    }
                }
            }
            // An undefined value stands for no usable setting, so it neither writes a word nor
            // changes the record.
            if (item.Value != CurChar[code] && item.Value != kUndefined32) {
                CurChar[code] = item.Value;
                WriteCharAttr(code, item.Value);
            }
            runStart = false;
            at += item.Size;
            continue;
        }
        switch (code) {
            case kEscSpecialChar: WriteSpecialChar(item.Value & 0xFF); break;
            case kEscSectionBreak: {
                TSection* ended = HandleTo<TSection>(THandle(item.Value));
                Word(TRtfWord::Sect);
                Word(TRtfWord::Sectd);
                const int32_t k = ended ? Doc.Sections.IndexOf(ended) : -1;
                // The escape names the section that ends here, but the settings after \sect belong
                // to the text that follows, so they are taken from the next section in the list.
                TSection* next = k >= 0 && k + 1 < Doc.Sections.Count ? Doc.Sections.Item(k + 1) : nullptr;
                if (next) WriteSectionProps(next, false, RangeSection);
                if (ended) {
                    // The kind of break is kept with the section that ends. Kinds other than 0, 2
                    // and 3 get no word, which RTF reads as a break to a new page.
                    const uint8_t kind = ended->Format.BreakByte();
                    if (kind == 0)
                        Word(TRtfWord::Sbknone);
                    else if (kind == 2)
                        Word(TRtfWord::Sbkeven);
                    else if (kind == 3)
                        Word(TRtfWord::Sbkodd);
                }
                break;
            }
            case kEscCellEnd:
                Word(TRtfWord::Cell);
                // The range may stop in a cell before the row's own end is reached. The row is
                // then closed here, so the reader isn't left inside it, unless the caller asked to
                // keep it open.
                if (i == Range.End.Par && !(Flags & soKeepRowOpen)) {
                    Word(TRtfWord::Row);
                    Word(TRtfWord::Pard);
                    if (!(Flags & soNoParAfterRow) && !SaveMarks.ClipboardCopy) Word(TRtfWord::Par);
                }
                break;
            case kEscRowEnd: Word(TRtfWord::Row); break;
            case kEscObject:
                if (TShape* shape = HandleTo<TShape>(THandle(item.Value))) WritePicture(shape, true, false);
                break;
            case kEscFieldStart:
            case kEscFieldEnd: {
                if (textOnly) break;
                TField* field = HandleTo<TField>(THandle(item.Value));
                if (!field) break;
                if (code == kEscFieldStart) {
                    // A floating shape goes with its paragraph written whole.
                    if (field->Class == kFieldShapeAnchor && !WholePar) break;
                    if (inGroup) {
                        // A field inside a run group cannot close with it.
                        Close();
                        CurChar = groupChar;
                        CurCharset = groupCharset;
                        inGroup = false;
                    }
                    // A copy, because WriteFieldStart takes the format by reference and changes
                    // CurChar as it works.
                    TCharFormat here = CurChar;
                    WriteFieldStart(field, par, at + item.Size, here);
                } else {
                    if (inGroup) {
                        Close();
                        CurChar = groupChar;
                        CurCharset = groupCharset;
                        inGroup = false;
                    }
                    WriteFieldEnd(field, i);
                }
                break;
            }
            default: break;
        }
        runStart = true;
        at += item.Size;
    }
    if (inGroup) {
        Close();
        CurChar = groupChar;
        CurCharset = groupCharset;
    }
    // A note follows its whole mark, at the mark's end; a part written that
    // stops inside the mark still carries the note.
    WritePendingNote();
}

// ---------------------------------------------------------------- fields

void TRtfWriter::WriteFieldStart(TField* f, TPar& par, int32_t after, const TCharFormat& format,
                                 const TCharFormat* carried) {
    // A case that leaves with return keeps the field out of OpenFields. WriteFieldEnd then finds
    // no entry for it and writes nothing, so a start and its end are either both written or both
    // left out.
    switch (f->Class) {
        case kFieldInstruction: {
            WriteCharDiff(format);
            // Taken before the outer brace opens: this is the state the reader returns to when
            // WriteFieldEnd closes the groups.
            SavedStates.push_back({CurChar, CurCharset, CurPar});
            Open();
            // The format of the field's first character.
            TCharFormat next = carried ? *carried : CurChar;
            const TMemory& t = *par.Text;
            for (int32_t at = after;;) {
                const TItem e = ItemAt(t, at);
                if (e.Size == 0 || e.IsChar || !IsAttributeCode(e.Code)) break;
                next[e.Code] = e.Value;
                at += e.Size;
            }
            WriteCharDiff(next, 1, kCharAttrCount - 1);
            Group(TRtfWord::Field);
            StarGroup(TRtfWord::Fldinst);
            Open();
            // The font is named here and once more in the result group, because the reader forgets
            // it when the instruction group closes. CurChar takes it over only with the second
            // one.
            if (RegFontOf(THandle(next[kCharFont]))) Value(TRtfWord::F, FontNumber(next[kCharFont]));
            if (IsDateField(f->Type) && next[kCharLanguage] != CurChar[kCharLanguage] &&
                next[kCharLanguage] != kUndefined32)
                Value(TRtfWord::Lang, next[kCharLanguage]);
            Raw("  ");
            Text16(f->Text);
            // Ends the inner brace and the instruction group. The outer brace and the field group
            // stay open, and the result adds two more, which makes the four that WriteFieldEnd
            // closes.
            Raw(" }}");
            Group(TRtfWord::Fldrslt);
            Open();
            if (RegFontOf(THandle(next[kCharFont]))) Value(TRtfWord::F, FontNumber(next[kCharFont]));
            CurChar[kCharFont] = next[kCharFont];
            // The reader makes a symbol's result from its instruction, so
            // the result's text is left out; a result that holds paragraph
            // ends is not a symbol's, and is written as it stands.
            if (f->Type == kFieldTypeSymbol) InSymbolResult = FieldEndsInPar(par, after, f);
            break;
        }
        case kFieldBookmark:
            if (f->IsHiddenBookmark()) return;
            DestinationProperty(TRtfWord::Bkmkstart, f->Text);
            break;
        case kFieldNoteMark: {
            // The note's text is put off until the mark ends or the paragraph's walk is over, so
            // that it follows the characters of its mark.
            PendingNote = f;
            const bool endnote = f->Linked && f->Linked->NoteKind == 1;
            // Two style numbers just above StyleCount are used for note marks. If StyleCount is
            // 12, a footnote's mark gets 13 and an endnote's 14, and the field's end goes back to
            // 12.
            Value(TRtfWord::Cs, StyleCount + (endnote ? 2 : 1));
            break;
        }
        case kFieldNoteNumber:
            if (!InNoteStory) return;
            Value(TRtfWord::Cs, StyleCount + (f->NoteKind == 1 || (f->Linked && f->Linked->NoteKind == 1) ? 2 : 1));
            break;
        case kFieldShapeAnchor:
            if (TShape* shape = dynamic_cast<TShape*>(f->Object)) WriteShape(shape, par.Index());
            break;
        default: return;
    }
    OpenFields.push_back(f);
}

// Writes the format words of the paragraph that holds only the drop cap's letters and leaves the
// rest of the paragraph to WriteFieldEnd. Without data of its own the cap is taken as kind 1 over
// three lines, with no distance and a height of 0.
void TRtfWriter::WriteDropCapPar(TPar& par, TField& cap) {
    const auto* data = dynamic_cast<const TDropCapData*>(cap.Object);
    const uint8_t kind = data ? data->Kind : 1;
    const int32_t lines = data ? data->Lines : 3;
    const int32_t distance = data ? data->Distance : 0;
    const int32_t height = data ? data->Height : 0;
    Word(TRtfWord::Pard);
    Value(TRtfWord::Sl, height);
    Value(TRtfWord::Slmult, 0);
    Value(TRtfWord::Li, par.Format.LeftIndent);
    if (par.Format.PageBreakBefore == 1) Word(TRtfWord::Pagebb);
    // Keeps the letters on the same page as the text they belong to.
    Word(TRtfWord::Keepn);
    Phrase("\\pvpara");
    Value(TRtfWord::Dropcapli, lines);
    Value(TRtfWord::Dropcapt, kind);
    if (kind == 2) Phrase("\\phpg");
    if (distance > 0) {
        Value(TRtfWord::Dxfrtext, distance);
        Phrase(Format("\\dfrmtxtx%d\\dfrmtxty0", {distance}));
    }
    // What the reader holds after these words.
    TParFormat written = DefaultParFormat();
    written.LineSpacing = int16_t(height);
    written.LineRule = 0;
    written.LeftIndent = par.Format.LeftIndent;
    written.PageBreakBefore = par.Format.PageBreakBefore == 1 ? 1 : 0;
    written.KeepWithNext = 1;
    // The words above went out directly and not through WriteParFormat, so the record is set by
    // hand for later differences to come out right.
    CurPar = written;
    OpenDropCap = &cap;
    DropCapRest = par.Format;
    // The page break has been written in front of the letters; a second one would part them from
    // their text.
    DropCapRest.PageBreakBefore = 0;
    if (!Out.WriteTables) DropCapRest.InTable = 0;
}

// Closes field f and whatever instruction or other non-bookmark fields were opened inside it. A
// field that isn't in OpenFields, or lies at or below OpenFieldsFloor, is passed over without
// output.
void TRtfWriter::WriteFieldEnd(TField* f, int32_t /*parIndex*/) {
    if (f && f == OpenDropCap) {
        // The letters' paragraph ends; the rest takes the paragraph's format.
        OpenDropCap = nullptr;
        Word(TRtfWord::Par);
        Word(TRtfWord::Pard);
        // \pard has cleared the letters' format in the reader, so the rest of the paragraph is
        // written as a difference from the defaults.
        CurPar = DefaultParFormat();
        WriteParFormat(DropCapRest);
        return;
    }
    // Searched from the back, so the distance to rend is the field's position counted from 1. With
    // a floor of 2, positions 1 and 2 are refused and 3 is accepted.
    const auto it = std::find(OpenFields.rbegin(), OpenFields.rend(), f);
    // A field opened outside the note or header being written does not end
    // inside its group.
    if (it == OpenFields.rend() || size_t(OpenFields.rend() - it) <= OpenFieldsFloor) return;
    if (f->Class == kFieldBookmark) {
        // A bookmark is a marker, not a group: its end is written where it
        // stands, inside the results of fields opened after it.
        OpenFields.erase(std::prev(it.base()));
    } else {
        // Groups opened inside this one and still open end first; bookmarks
        // opened inside it stay open and end where they stand.
        for (;;) {
            const auto inner = std::find_if(OpenFields.rbegin(), OpenFields.rend(),
                                            [f](const TField* g) { return g == f || g->Class != kFieldBookmark; });
            if (*inner == f) break;
            // The call removes the inner field from OpenFields, which brings this loop closer to
            // f. The inner field lies above f and so also above the floor.
            WriteFieldEnd(*inner, -1);
        }
        OpenFields.erase(std::find(OpenFields.begin(), OpenFields.end(), f));
    }
    switch (f->Class) {
        case kFieldInstruction: {
            // A field inside a symbol's result does not end the symbol's.
            if (f->Type == kFieldTypeSymbol) InSymbolResult = false;
            // Closes the four braces still open since WriteFieldStart: inner result, result group,
            // field group and outer brace.
            Raw("}}}}");
            if (SavedStates.empty()) break;
            const TSavedState saved = SavedStates.back();
            SavedStates.pop_back();
            // The braces return the reader to the state before the field, while the text goes on
            // in the format reached inside it. The record is set back first, and the difference to
            // that format is then written. The same is done for the paragraph format below.
            const TCharFormat current = CurChar;
            CurChar = saved.Char;
            CurCharset = saved.Charset;
            WriteCharDiff(current);
            const TParFormat currentPar = CurPar;
            CurPar = saved.Par;
            WriteParFormat(currentPar);
            break;
        }
        case kFieldBookmark: DestinationProperty(TRtfWord::Bkmkend, f->Text); break;
        case kFieldNoteMark:
            // The note goes out while the mark's style is still in force, and the style is set
            // back after it.
            WritePendingNote();
            Value(TRtfWord::Cs, StyleCount);
            break;
        case kFieldNoteNumber:
            if (InNoteStory) Value(TRtfWord::Cs, StyleCount);
            break;
        default: break;
    }
}

// ----------------------------------------------------------------- notes

void TRtfWriter::WritePendingNote() {
    if (!PendingNote) return;
    TField* mark = PendingNote;
    // Cleared before the note is written: its paragraphs run through WalkPar, which ends by
    // calling this method again and would otherwise write the same note inside itself.
    PendingNote = nullptr;
    WriteNote(mark);
}

// Writes a note's text as a group at its mark. Like WriteTextBlock it cuts the range to the note's
// story, saves and restores the tracked state, and raises the floor of open fields. A mark without
// a linked note text, or one nested kMaxNesting deep, writes nothing.
void TRtfWriter::WriteNote(TField* mark) {
    TField* note = mark->Linked;
    if (!note || note->Class != kFieldNoteText || NoteDepth >= kMaxNesting) return;
    const int32_t story = note->NoteKind == 1 ? kStoryEndnotes : kStoryFootnotes;
    const int32_t first = std::max(note->Range.Start.Par, Doc.StoryFirstPar(story));
    const int32_t last = std::min(note->Range.End.Par, std::min(Doc.Pars.Count - 1, Doc.StoryLastPar(story)));
    if (first > last) return;
    const TCharFormat savedChar = CurChar;
    const TParFormat savedPar = CurPar;
    const int32_t savedCharset = CurCharset;
    const size_t openFields = OpenFields.size();
    const size_t outerFloor = OpenFieldsFloor;
    OpenFieldsFloor = openFields;
    ++NoteDepth;
    Group(TRtfWord::Footnote);
    if (note->NoteKind == 1) Word(TRtfWord::Ftnalt);
    ResetState();
    // Lets the note number field inside the text write its style; outside a note WriteFieldStart
    // skips that field. The old value returns when the function is left.
    const TValueScope inNote(InNoteStory, true);
    for (int32_t i = first; i <= last; ++i) {
        TPar* par = Doc.Par(i);
        // The last paragraph stops in front of its end mark: with a length of 6 it is written up
        // to 5. The limit at 0 matters for a length of 0, where -1 would mean the whole paragraph.
        WriteRtfPar(i, 0, i == last ? std::max(par->Length - 1, 0) : -1, i == last);
    }
    while (OpenFields.size() > openFields) WriteFieldEnd(OpenFields.back(), last);
    OpenFieldsFloor = outerFloor;
    Close();
    --NoteDepth;
    CurChar = savedChar;
    CurPar = savedPar;
    CurCharset = savedCharset;
}

}  // namespace vlx
