// Section, table and border words of the RTF reader that work on the
// model's records alone.

#include "formats/rtf/rtf_reader_objects.h"

#include <algorithm>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"

namespace vlx {

namespace {

using W = TRtfWord;

// Upper limit for cell right edges, cell and row padding, and the row's left edge and height. The
// last two can be negative, so they also use it negated as their lower limit.
constexpr int32_t kMaxCellEdge = 31680;

// The lower limit is applied last, so lo wins if hi is ever smaller than lo.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }

// Shared by footnotes and endnotes: the caller picks the settings record and the word picks only
// the number. Whatever has no case of its own gets 9, so a new format word added to the caller's
// lists also needs a case here.
void SetNoteFormat(TNoteSettings& n, W word) {
    switch (word) {
        case W::Ftnnar:
        case W::Sftnnar:
        case W::Aftnnar:
        case W::Saftnnar: n.NumberFormat = 0; break;
        case W::Ftnnruc:
        case W::Sftnnruc:
        case W::Aftnnruc:
        case W::Saftnnruc: n.NumberFormat = 1; break;
        case W::Ftnnrlc:
        case W::Sftnnrlc:
        case W::Aftnnrlc:
        case W::Saftnnrlc: n.NumberFormat = 2; break;
        case W::Ftnnauc:
        case W::Sftnnauc:
        case W::Aftnnauc:
        case W::Saftnnauc: n.NumberFormat = 3; break;
        case W::Ftnnalc:
        case W::Sftnnalc:
        case W::Aftnnalc:
        case W::Saftnnalc: n.NumberFormat = 4; break;
        default: n.NumberFormat = 9; break;  // the chicago symbols
    }
}

}  // namespace

// Changes the last section of the document, apart from the few words that belong to the first or
// the previous section. False means the word is not handled here. True means it was taken, even if
// it had no effect.
bool ApplySectionWord(TDoc& doc, TRtfSectionState& state, TRtfWord word, int32_t param, int32_t toggle) {
    TSection& s = *doc.LastSection();
    TPageParams& p = s.PageParams;
    TSectionFormat& f = s.Format;
    switch (word) {
        case W::Paperw:
        case W::Pgwsxn: p[kPageWidth] = param; break;
        case W::Paperh:
        case W::Pghsxn: p[kPageHeight] = param; break;
        case W::Landscape:
        case W::Lndscpsxn: p.SetByteAt(kPageOrientationByte, 1); break;
        case W::Margl:
        case W::Marglsxn: p[kMarginLeft] = param; break;
        case W::Margr:
        case W::Margrsxn: p[kMarginRight] = param; break;
        case W::Margt:
        case W::Margtsxn: p[kMarginTop] = param; break;
        case W::Margb:
        case W::Margbsxn: p[kMarginBottom] = param; break;
        case W::Headery: p[kHeaderDistance] = param; break;
        case W::Footery: p[kFooterDistance] = param; break;
        // Stored in the first section whichever section is being read, because FinishReadSections
        // later copies the first section's value over all the others. A value set on the current
        // section would be lost there.
        case W::Margmirror: doc.FirstSection()->PageParams.SetByteAt(kMirrorMarginsByte, 1); break;
        case W::Facingp: doc.FirstSection()->PageParams.SetByteAt(kOddEvenHeadersByte, 1); break;
        case W::Titlepg: p.SetByteAt(kTitlePageByte, 1); break;
        // Lifts the suppression that ResetSectionFormat switches on, so it has to come after the
        // reset of the same section.
        case W::Endnhere: p.SetByteAt(kSuppressEndnotesByte, 0); break;
        // At least one column is kept, since FinishReadSections uses the count minus one as an
        // index into Columns.
        case W::Cols: f.ColumnCount = Clamp(param, 1, kMaxColumns); break;
        case W::Colsx: f.ColumnGap = std::max(param, 0); break;
        // The file counts columns from 1 and the state from 0. The limit is the count known at
        // this moment, so the column count word has to come first: with 3 columns, number 2 gives
        // index 1 and number 7 gives index 2.
        case W::Colno: state.ColumnNumber = Clamp(param, 1, f.ColumnCount) - 1; break;
        // Width and gap go to the column chosen by the last column number word. The index is
        // limited again here to the size of the array, and giving either value makes the section's
        // columns unequal.
        case W::Colw:
            f.Columns[Clamp(state.ColumnNumber, 0, kMaxColumns - 1)].Width = std::max(param, 0);
            f.EqualColumns = 0;
            break;
        case W::Colsr:
            f.Columns[Clamp(state.ColumnNumber, 0, kMaxColumns - 1)].GapAfter = std::max(param, 0);
            f.EqualColumns = 0;
            break;
        case W::Linebetcol: f.ColumnLine = 1; break;
        // A value out of range is replaced by a fixed one, not moved to the nearest limit: a step
        // of 150 becomes 0, not 100. The distance below works the same way, and a bad start number
        // becomes 1.
        case W::Linemod: p[kLineNumberStep] = param >= 0 && param <= 100 ? param : 0; break;
        case W::Linex: p[kLineNumberDistance] = param >= 0 && param <= 31680 ? param : 0; break;
        case W::Linestarts: p[kLineNumberStart] = param >= 1 && param <= 32767 ? param : 1; break;
        case W::Linerestart: p[kLineNumberRestart] = 1; break;
        case W::Linecont: p[kLineNumberRestart] = 2; break;
        case W::Lineppage: p[kLineNumberRestart] = 0; break;
        case W::Pgnstarts: s.PageNumberStart = param; break;
        case W::Pgnrestart: s.PageNumberStart = 1; break;
        case W::Pgncont: s.PageNumberStart = -1; break;
        case W::Pgndec: s.PageNumberFormat = 0; break;
        case W::Pgnlcltr: s.PageNumberFormat = 1; break;
        case W::Pgnucltr: s.PageNumberFormat = 2; break;
        case W::Pgnlcrm: s.PageNumberFormat = 3; break;
        case W::Pgnucrm: s.PageNumberFormat = 4; break;
        // The section being read is the last one, so the break before it is stored in the record
        // at Count - 2. While there is only one section the word is accepted and changes nothing.
        case W::Sbknone:
        case W::Sbkpage:
        case W::Sbkeven:
        case W::Sbkodd:
            // The kind of the break that ends the previous section.
            if (doc.Sections.Count >= 2)
                doc.Sections.Item(doc.Sections.Count - 2)->Format.BreakKind = word == W::Sbknone   ? 0
                                                                              : word == W::Sbkpage ? 1
                                                                              : word == W::Sbkeven ? 2
                                                                                                   : 3;
            break;
        case W::Ftnbj:
        case W::Sftnbj: s.FootnoteSettings.Position = 1; break;
        case W::Ftntj:
        case W::Sftntj: s.FootnoteSettings.Position = 2; break;
        case W::Ftnnar:
        case W::Ftnnruc:
        case W::Ftnnrlc:
        case W::Ftnnauc:
        case W::Ftnnalc:
        case W::Ftnnchi:
        case W::Sftnnar:
        case W::Sftnnruc:
        case W::Sftnnrlc:
        case W::Sftnnauc:
        case W::Sftnnalc:
        case W::Sftnnchi: SetNoteFormat(s.FootnoteSettings, word); break;
        case W::Ftnrstcont:
        case W::Sftnrstcont: s.FootnoteSettings.Restart = 0; break;
        case W::Ftnrestart:
        case W::Sftnrestart: s.FootnoteSettings.Restart = 1; break;
        case W::Ftnrstpg:
        case W::Sftnrstpg: s.FootnoteSettings.Restart = 2; break;
        case W::Ftnstart:
        case W::Sftnstart: s.FootnoteSettings.Start = Clamp(param, 1, 16383); break;
        case W::Aendnotes: s.EndnoteSettings.Position = 0; break;
        case W::Aenddoc: s.EndnoteSettings.Position = 3; break;
        case W::Aftnnar:
        case W::Aftnnruc:
        case W::Aftnnrlc:
        case W::Aftnnauc:
        case W::Aftnnalc:
        case W::Aftnnchi:
        case W::Saftnnar:
        case W::Saftnnruc:
        case W::Saftnnrlc:
        case W::Saftnnauc:
        case W::Saftnnalc:
        case W::Saftnnchi: SetNoteFormat(s.EndnoteSettings, word); break;
        case W::Aftnrstcont:
        case W::Saftnrstcont: s.EndnoteSettings.Restart = 0; break;
        case W::Aftnrestart:
        case W::Saftnrestart: s.EndnoteSettings.Restart = 1; break;
        case W::Aftnstart:
        case W::Saftnstart: s.EndnoteSettings.Start = Clamp(param, 1, 16383); break;
        default: return false;
    }
    (void)toggle;
    return true;
}

// Puts the last section back to defaults but carries some values across: both sets of note
// settings and the two document-wide flags are saved before SetDefaults and written back after it.
void ResetSectionFormat(TDoc& doc) {
    TSection& s = *doc.LastSection();
    const TSection& first = *doc.FirstSection();
    const TNoteSettings footnotes = s.FootnoteSettings, endnotes = s.EndnoteSettings;
    const uint8_t mirror = s.PageParams.ByteAt(kMirrorMarginsByte);
    const uint8_t facing = s.PageParams.ByteAt(kOddEvenHeadersByte);
    s.SetDefaults();
    s.FootnoteSettings = footnotes;
    s.EndnoteSettings = endnotes;
    TPageParams& p = s.PageParams;
    p.SetByteAt(kMirrorMarginsByte, mirror);
    p.SetByteAt(kOddEvenHeadersByte, facing);
    // As in the first section, endnotes are placed at the end of a section
    // only when its words say so (\endnhere).
    p.SetByteAt(kSuppressEndnotesByte, 1);
    // A later section starts with the page size and margins of the first section, not with the
    // built-in defaults. Words that follow can still change them.
    for (const int32_t v : {kPageWidth, kPageHeight, kMarginLeft, kMarginRight, kMarginTop, kMarginBottom})
        p[v] = first.PageParams[v];
}

// True when the paragraph holds no text beyond its end mark and no field marker except those of
// block. With a null block, any field marker makes the result false.
bool IsEmptyTextBlockPar(const TPar& par, const TField* block) {
    if (par.Length > 1 || (par.Length == 1 && par.LastChar() != kCharParEnd)) return false;
    const TMemory& t = *par.Text;
    // The text is read in units of two bytes. A zero unit starts an escape of kEscapeSize bytes,
    // which has to be skipped whole, or its contents would be read as characters and further
    // escapes.
    for (int32_t at = 0; at + 2 <= t.Size;) {
        if (ReadUnit(t.Data + at) != 0) {
            at += 2;
            continue;
        }
        // An escape cut off by the end of the text is not decoded, as that would read past the
        // buffer. The scan ends and the paragraph still counts as empty.
        if (at + kEscapeSize > t.Size) break;
        if (IsFieldMarkerCode(EscapeCode(t.Data + at)) &&
            (!block || EscapeValue(t.Data + at) != int32_t(block->Handle)))
            return false;
        at += kEscapeSize;
    }
    return true;
}

// Run once all sections are read: it settles values that depend on each other or on the first
// section, which the single words cannot do while the file is still being read.
void FinishReadSections(TDoc& doc) {
    // Mirror margins and facing pages are document words: every section
    // takes the first section's values.
    const uint8_t mirror = doc.Sections.Count > 0 ? doc.FirstSection()->PageParams.ByteAt(kMirrorMarginsByte) : 0;
    const uint8_t facing = doc.Sections.Count > 0 ? doc.FirstSection()->PageParams.ByteAt(kOddEvenHeadersByte) : 0;
    for (int32_t i = 0; i < doc.Sections.Count; ++i) {
        TSection& s = *doc.Sections.Item(i);
        TPageParams& p = s.PageParams;
        p.SetByteAt(kMirrorMarginsByte, mirror);
        p.SetByteAt(kOddEvenHeadersByte, facing);
        // Negative margins count as none.
        for (const int32_t v : {kMarginLeft, kMarginRight, kMarginTop, kMarginBottom}) p[v] = std::max(p[v], 0);
        // Runs before the text width is worked out, so that the width agrees with the final page
        // size and margins.
        ClampPageParams(p);
        // For example, a page 12240 wide with side margins of 1800 each leaves 8640 for text.
        p[kTextWidth] = p[kPageWidth] - p[kMarginLeft] - p[kMarginRight];
        TSectionFormat& f = s.Format;
        // Comes before the next step, which indexes Columns with this count.
        f.ColumnCount = Clamp(f.ColumnCount, 1, kMaxColumns);
        // No space follows the last of unequal columns.
        if (!f.EqualColumns) f.Columns[f.ColumnCount - 1].GapAfter = 0;
        f.ColumnGap = std::max(f.ColumnGap, 0);
    }
    // Called once after the loop, when every section has its final values.
    doc.SectionsChanged();
}

// ---- tables ----

TRtfTableState::TRtfTableState(TDoc& doc, TBorderSet& pendingBorders) : Doc(doc), PendingBorders(pendingBorders) {
    // NewRow sets up the row only, so the pending cell needs its own first initialisation. After
    // that AddRowCell renews it each time a cell is completed.
    InitCellRecord(Cell);
    NewRow();
}

// Chooses the border that the following style, width, colour and spacing words describe. The
// border itself is not touched yet; the four bits say which of its values may still be set, each
// of them once.
void TRtfTableState::Arm(TRtfArmedRecord record, int32_t side) {
    ArmedRecord = record;
    ArmedSide = uint8_t(side);
    ArmedFields = kArmStyle | kArmWidth | kArmColour | kArmSpacing;
}

void TRtfTableState::Disarm() {
    ArmedRecord = TRtfArmedRecord::None;
    ArmedFields = 0;
}

// Looked up anew at each use instead of being kept as a pointer, so a row border is always found
// in the current Row. Null means that no border is armed.
TBorder* TRtfTableState::ArmedBorder() {
    switch (ArmedRecord) {
        case TRtfArmedRecord::Paragraph: return &PendingBorders.Sides[ArmedSide];
        case TRtfArmedRecord::Cell: return &Cell.Borders[ArmedSide];
        case TRtfArmedRecord::Row: return &Row->Borders[ArmedSide];
        case TRtfArmedRecord::None: break;
    }
    return nullptr;
}

// Takes ownership of the new row; a previous row not yet given to the document is destroyed here.
// Row is a plain pointer to the same record and has to be fetched before the move empties the
// argument. An armed row border is dropped, or later words would change the new row; armed cell
// and paragraph borders stay.
void TRtfTableState::SetRow(std::unique_ptr<TTableRow> row) {
    Row = row.get();
    OwnedRow = std::move(row);
    if (ArmedRecord == TRtfArmedRecord::Row) Disarm();
}

// Hands ownership to the document's row list. Row is left as it is, and the test makes the call do
// nothing when no row is owned.
void TRtfTableState::GiveRowToDocument() {
    if (OwnedRow) Doc.TableRows.Add(std::move(OwnedRow));
}

void TRtfTableState::NewRow() {
    auto row = std::make_unique<TTableRow>();
    InitTableRow(*row);
    SetRow(std::move(row));
}

// Borders start unset (style 0; InitCellRecord, InitTableRow): a cell border
// the file does not give takes the row's border on its side once the table
// is read, and a row border the file does not give becomes no border.

int32_t BorderStyleOfWord(TRtfWord word) {
    switch (word) {
        case W::Brdrs: return 1;
        case W::Brdrth: return 2;
        case W::Brdrdb: return 3;
        case W::Brdrhair: return 5;
        case W::Brdrdot: return 6;
        case W::Brdrdash: return 7;
        case W::Brdrdashd: return 8;
        case W::Brdrdashdd: return 9;
        case W::Brdrtriple: return 10;
        case W::Brdrtnthsg: return 11;
        case W::Brdrthtnsg: return 12;
        case W::Brdrtnthtnsg: return 13;
        case W::Brdrtnthmg: return 14;
        case W::Brdrthtnmg: return 15;
        case W::Brdrtnthtnmg: return 16;
        case W::Brdrtnthlg: return 17;
        case W::Brdrthtnlg: return 18;
        case W::Brdrtnthtnlg: return 19;
        case W::Brdrwavy: return 20;
        case W::Brdrwavydb: return 21;
        case W::Brdrdashsm: return 22;
        case W::Brdrdashdotstr: return 23;
        case W::Brdremboss: return 24;
        case W::Brdrengrave: return 25;
        case W::Brdroutset: return 26;
        case W::Brdrinset: return 27;
        // An explicit "none" has its own value, distinct from the 0 of an unset border, so that a
        // cell can refuse a border instead of taking the row's.
        case W::Brdrnone: return kNoBorderStyle;
        default: return -1;
    }
}

// Sets one value of the armed border. The word is first matched to one of the four field bits, and
// false is returned only if it matches none.
bool ApplyBorderValueWord(TRtfTableState& state, TRtfWord word, int32_t param, int32_t colour) {
    uint8_t field;
    const int32_t style = BorderStyleOfWord(word);
    if (style >= 0)
        field = kArmStyle;
    else if (word == W::Brdrw)
        field = kArmWidth;
    else if (word == W::Brdrcf)
        field = kArmColour;
    else if (word == W::Brsp)
        field = kArmSpacing;
    else
        return false;
    TBorder* armed = state.ArmedBorder();
    // With nothing armed, or with this value already set, the word is still reported as handled,
    // so it is dropped here and not offered elsewhere.
    if (!armed || !(state.ArmedFields & field)) return true;
    // Clearing the bit makes the first value win: after a left cell border is armed, a width of 15
    // followed by a width of 30 leaves 15, while its style and colour can still be set.
    state.ArmedFields &= uint8_t(~field);
    TBorder& b = *armed;
    switch (field) {
        case kArmStyle: b.Style = style; break;
        case kArmWidth: b.Width = param; break;
        case kArmColour: b.Color = colour; break;
        default: b.Spacing = param; break;
    }
    return true;
}

// Row words change the current row at once. Cell words change only the pending cell, which joins
// the row when AddRowCell gets its right edge, so a cell's properties must come before that edge.
// The border words here only arm a side; ApplyBorderValueWord fills it in.
bool ApplyTableWord(TRtfTableState& state, TRtfWord word, int32_t param, int32_t colour) {
    TTableRow& row = *state.Row;
    TTableCell& cell = state.Cell;
    using A = TRtfArmedRecord;
    const auto padding = [](int32_t v) { return Clamp(v, 0, kMaxCellEdge); };
    switch (word) {
        case W::Clbrdrl: state.Arm(A::Cell, kBorderLeft); break;
        case W::Clbrdrt: state.Arm(A::Cell, kBorderTop); break;
        case W::Clbrdrr: state.Arm(A::Cell, kBorderRight); break;
        case W::Clbrdrb: state.Arm(A::Cell, kBorderBottom); break;
        case W::Trbrdrl: state.Arm(A::Row, 0); break;
        case W::Trbrdrt: state.Arm(A::Row, 1); break;
        case W::Trbrdrr: state.Arm(A::Row, 2); break;
        case W::Trbrdrb: state.Arm(A::Row, 3); break;
        case W::Trbrdrh: state.Arm(A::Row, 4); break;
        case W::Trbrdrv: state.Arm(A::Row, 5); break;
        case W::Clcbpat: cell.Shading = colour; break;
        case W::Clcfpat: cell.PatternColor = colour; break;
        case W::Clshdng:
            // A percentage out of range is ignored and the earlier value stays. The limit of 10000
            // means hundredths of a percent.
            if (param >= 0 && param <= 10000) cell.ShadingPercent = param;
            break;
        case W::Clpadl: cell.Margins[kBorderLeft] = padding(param); break;
        case W::Clpadt: cell.Margins[kBorderTop] = padding(param); break;
        case W::Clpadr: cell.Margins[kBorderRight] = padding(param); break;
        case W::Clpadb: cell.Margins[kBorderBottom] = padding(param); break;
        case W::Clvertalt: cell.VerticalAlignment = 0; break;
        case W::Clvertalc: cell.VerticalAlignment = 1; break;
        case W::Clvertalb: cell.VerticalAlignment = 2; break;
        // The first cell of a vertical merge carries both flags and the cells below it only
        // Merged, so Merged alone finds every cell of the group.
        case W::Clvmgf: cell.MergeFirst = cell.Merged = 1; break;
        case W::Clvmrg: cell.Merged = 1; break;
        case W::Clrltvwdth: cell.RelativeWidth = 1; break;
        case W::Trcbpat: row.BackgroundColor = colour; break;
        case W::Trcfpat: row.PatternColor = colour; break;
        case W::Trshdng:
            if (param >= 0 && param <= 10000) row.ShadingPercent = param;
            break;
        case W::Trql: row.Alignment = 0; break;
        case W::Trqc: row.Alignment = 1; break;
        case W::Trqr: row.Alignment = 2; break;
        case W::Trleft: row.LeftEdge = Clamp(param, -kMaxCellEdge, kMaxCellEdge); break;
        case W::Trrh: row.HeightRule = Clamp(param, -kMaxCellEdge, kMaxCellEdge); break;
        // Sets both sides at once. A later left or right padding word replaces its own side only.
        case W::Trgaph: row.DefaultMargins[kBorderLeft] = row.DefaultMargins[kBorderRight] = padding(param); break;
        case W::Trpaddl: row.DefaultMargins[kBorderLeft] = padding(param); break;
        case W::Trpaddt: row.DefaultMargins[kBorderTop] = padding(param); break;
        case W::Trpaddr: row.DefaultMargins[kBorderRight] = padding(param); break;
        case W::Trpaddb: row.DefaultMargins[kBorderBottom] = padding(param); break;
        case W::Trftswidth: row.WidthType = param; break;
        // Depends on the width type read before it. Only type 2 keeps the number: unlimited in
        // PreferredWidth, limited in TableWidth. Any other type sets PreferredWidth to 0 and
        // leaves TableWidth alone.
        case W::Trwwidth:
            row.PreferredWidth = row.WidthType == 2 ? param : 0;
            if (row.WidthType == 2) row.TableWidth = Clamp(param, 0, kMaxRelativeTableWidth);
            break;
        case W::Trhdr: row.HeaderRow = 1; break;
        case W::Trkeep: row.NoBreak = 1; break;
        default: return false;
    }
    return true;
}

// Completes the pending cell with its right edge and appends a copy to the row. Disarming comes
// first, because the pending record is about to be reused and a late border word would otherwise
// end up in the next cell.
void AddRowCell(TRtfTableState& state, int32_t rightEdge) {
    state.Disarm();
    TTableRow& row = *state.Row;
    // Cells beyond the capacity of the row's array are dropped.
    if (row.CellCount >= kMaxRowCells) return;
    TTableCell& cell = state.Cell;
    cell.RightEdge = std::min(rightEdge, kMaxCellEdge);
    row.Cells[row.CellCount++] = cell;
    // The row holds its own copy by now, so resetting the record affects only the next cell.
    InitCellRecord(cell);
}

// Adds default cells until the row has as many as marks asks for, or is full. A row that already
// has enough is unchanged.
void AddMissingRowCells(TTableRow& row, int32_t marks) {
    while (row.CellCount < marks && row.CellCount < kMaxRowCells) {
        TTableCell cell;
        InitCellRecord(cell);
        // A new cell starts where the previous one ends, or at the row's left edge if the row is
        // empty or the previous edge was never set.
        int32_t before = row.CellCount > 0 ? row.Cells[row.CellCount - 1].RightEdge : row.LeftEdge;
        if (before == kUndefined32) before = row.LeftEdge;
        // Each added cell is 720 wide until the limit is met: after an edge at 1440 come 2160 and
        // 2880, while after 31500 comes 31680. The sum is made in 64 bits so that a very large
        // edge cannot overflow before it is limited.
        cell.RightEdge = int32_t(std::min<int64_t>(int64_t(before) + 720, kMaxCellEdge));
        row.Cells[row.CellCount++] = cell;
    }
}

}  // namespace vlx
