// The DOCX reader's tables: w:tbl, w:tr and w:tc into the model's table
// form (cell paragraphs ending in cell-end codes, each row closed by a
// paragraph holding its row record), with the grid, spans, vertical merges
// and table styles with their conditional formatting. Only the outermost
// table is built; the text of nested tables joins the enclosing cell.

#include <algorithm>
#include <charconv>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/table_geometry.h"
#include "formats/office/docx/docx_reader_state.h"

namespace vlx {

namespace {

// The most grid columns read, and the widest edge a row may reach (twips).
constexpr size_t kMaxGridColumns = 4096;
// Edges add up many widths, so they get eight times the 31680 limit on one width: 253440 twips,
// which still fits the int32_t that ClampEdge returns.
constexpr int64_t kMaxEdge = 31680 * 8;
// Used by GridWidth for a column the grid lacks and by ReadTable for a w:gridCol whose width does
// not parse.
constexpr int32_t kMissingColumnWidth = 180;
// Bounds the recursion through w:basedOn. Cycles end earlier, at the check for styles already
// applied; this limit is for long chains without a repeat.
constexpr int32_t kMaxStyleChain = 64;

// Writes value on success alone, so a caller's default or inherited number survives a missing or
// malformed attribute. The whole text must be a number: "12pt" fails, as does the empty string.
bool IntAttr(const TXML& node, std::string_view name, int32_t& value) {
    const char16_t* text = node.FindAttr(name);
    if (!text) return false;
    std::string digits;
    for (; *text; ++text) {
        if (*text > 0x7F) return false;
        digits.push_back(char(*text));
    }
    const char* first = digits.data();
    const char* last = first + digits.size();
    // std::from_chars accepts a minus sign but not a plus, so a leading plus is skipped here.
    if (first != last && *first == '+') ++first;
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || first == last) return false;
    // Parsing in 64 bits lets a number too large for int32_t saturate here; one that overflows
    // int64_t has already failed above.
    value = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    return true;
}

// Accepts any column number, so callers can step past the end of the grid without a check of their
// own.
int32_t GridWidth(const TDocxReadState& s, int64_t column) {
    const auto& grid = s.TableGrid;
    return column >= 0 && size_t(column) < grid.size() ? grid[size_t(column)] : kMissingColumnWidth;
}

int32_t ClampEdge(int64_t edge) { return int32_t(std::clamp<int64_t>(edge, -kMaxEdge, kMaxEdge)); }

// The escape of the paragraph's last position when it is a paragraph end
// (or the given code): its byte offset, -1 otherwise.
int32_t LastEndOffset(const TPar& par, uint8_t code) {
    // Walks backwards item by item. Escapes that are not position codes are stepped over, while a
    // plain character or a different position code ends the search, so an end code in the middle
    // of the text is never reported.
    const TMemory& t = *par.Text;
    for (int32_t end = t.Size; end > 0;) {
        const int32_t size = ItemSizeBefore(t, end);
        end -= size;
        if (size != kEscapeSize) return -1;
        const uint8_t c = EscapeCode(t.Data + end);
        if (!IsPositionCode(c)) continue;
        // kEscSpecialChar covers several characters, so for it the low byte of the value must also
        // be kCharParEnd.
        if (c == code && (code != kEscSpecialChar || (EscapeValue(t.Data + end) & 0xFF) == kCharParEnd)) return end;
        return -1;
    }
    return -1;
}

// Overwrites the escape in place with one of the same size, so no other offset in the text moves.
// When the paragraph does not end in the expected code it is left unchanged and false is returned.
bool ReplaceLastEnd(TPar& par, uint8_t from, uint8_t to, int32_t value) {
    const int32_t at = LastEndOffset(par, from);
    if (at < 0) return false;
    WriteEscape(par.Text->Data + at, to, value);
    return true;
}

// A width in twips; an indent (least -31680) may reach left of the margin.
void ReadWidth(const TXML& element, int32_t& target, int32_t least = 0) {
    // A missing element, a missing type or a type other than dxa and nil leaves target as it was.
    // The readers below rely on this: they run over the same record from the most general source
    // to the most specific, and each overrides just what it states.
    if (element.IsNull()) return;
    const char16_t* type = element.FindAttr("w:type");
    if (!type) return;
    const std::u16string_view t(type);
    int32_t v;
    if (t == u"dxa" && IntAttr(element, "w:w", v))
        target = std::clamp(v, least, 31680);
    else if (t == u"nil")
        target = 0;
}

// The order is left, top, right, bottom, the same as for the first four borders of cells and rows.
void ReadMargins(const TXML& mar, int32_t* margins) {
    ReadWidth(*mar.ChildEither("w:left", "w:start"), margins[0]);
    ReadWidth(*mar.Child("w:top"), margins[1]);
    ReadWidth(*mar.ChildEither("w:right", "w:end"), margins[2]);
    ReadWidth(*mar.Child("w:bottom"), margins[3]);
}

// An absent border element must not touch the border a style has already set.
void ReadBorderIf(const TXML& element, TBorder& border) {
    if (!element.IsNull()) ReadDocxBorder(element, border);
}

// Called several times for one row, first with styles and last with the row's own properties, so
// each setting is written when its element is present and otherwise kept.
void ReadTrPr(TDocxReadState& s, const TXML& trPr, TTableRow& row) {
    if (trPr.IsNull()) return;
    int32_t v = 0;
    if (const TXML* h = trPr.Child("w:trHeight"); !h->IsNull()) {
        if (!IntAttr(*h, "w:val", v)) v = 0;
        v = std::clamp(v, 0, 31680);
        // The sign carries the rule: a value of 400 is stored as -400 when exact and as 400
        // otherwise. The clamp to 0 and above comes first so that a negative input cannot pass for
        // an exact height.
        row.HeightRule = h->WAttrIs("hRule", "exact") ? -v : v;
    }
    if (const TXML* c = trPr.Child("w:cantSplit"); !c->IsNull()) row.NoBreak = uint8_t(DocxOnOff(*c, false));
    if (const TXML* c = trPr.Child("w:tblHeader"); !c->IsNull()) row.HeaderRow = uint8_t(DocxOnOff(*c, false));
    // Kept in the reader state and not in the row, because ReadRow needs it after all sources are
    // read, to find the left edge and the first cell's grid column.
    if (const TXML* c = trPr.Child("w:gridBefore"); !c->IsNull()) {
        if (!IntAttr(*c, "w:val", v)) v = 0;
        s.GridBefore = std::clamp<int32_t>(v, 0, int32_t(kMaxGridColumns));
    }
}

// Overlays one source of cell properties on the record, in the same way as ReadTrPr does for rows.
void ReadTcPr(const TXML& tcPr, TTableCell& cell) {
    if (tcPr.IsNull()) return;
    if (const TXML* m = tcPr.Child("w:tcMar"); !m->IsNull()) ReadMargins(*m, cell.Margins);
    if (!tcPr.Child("vlx:tcRelativeWidth")->IsNull()) cell.RelativeWidth = 1;
    // The element's presence marks the cell as part of a vertical merge; "restart" makes it the
    // first cell, and a missing or different value makes it a continuation.
    if (const TXML* m = tcPr.Child("w:vMerge"); !m->IsNull()) {
        cell.Merged = 1;
        cell.MergeFirst = m->WAttrIs("val", "restart") ? 1 : 0;
    }
    if (const TXML* a = tcPr.Child("w:vAlign"); !a->IsNull()) {
        if (a->WAttrIs("val", "center")) cell.VerticalAlignment = 1;
        if (a->WAttrIs("val", "bottom")) cell.VerticalAlignment = 2;
    }
    if (const TXML* b = tcPr.Child("w:tcBorders"); !b->IsNull()) {
        ReadBorderIf(*b->ChildEither("w:left", "w:start"), cell.Borders[0]);
        ReadBorderIf(*b->Child("w:top"), cell.Borders[1]);
        ReadBorderIf(*b->ChildEither("w:right", "w:end"), cell.Borders[2]);
        ReadBorderIf(*b->Child("w:bottom"), cell.Borders[3]);
    }
    if (const TXML* shd = tcPr.Child("w:shd"); !shd->IsNull())
        if (int32_t color = 0; DocxShadingColor(*shd, color)) cell.Shading = color;
    // The span drives a loop in ReadCell, so it is held between 1 and the grid limit: 0 or a
    // negative number becomes 1, and a huge one cannot make the loop run on.
    int32_t span;
    if (const TXML* g = tcPr.Child("w:gridSpan"); !g->IsNull() && IntAttr(*g, "w:val", span))
        cell.Span = std::clamp<int32_t>(span, 1, int32_t(kMaxGridColumns));
}

// Declared ahead because the two functions call each other: table properties can name a style, and
// a style holds table properties.
void ReadTblPr(TDocxReadState& s, const TXML& tblPr, TTableRow& row);

// A table style and, first, the styles it is based on; a style already
// applied ends the chain, so a cycle of bases ends too.
void ApplyTableStyle(TDocxReadState& s, std::u16string_view id, TTableRow& row, int32_t depth) {
    if (id.empty() || depth > kMaxStyleChain) return;
    const TXML* styles = s.StylesPart;
    const TXML* style = nullptr;
    for (int32_t i = 0; i < styles->ChildCount(); ++i) {
        const TXML* c = styles->ChildAt(i);
        const char16_t* styleId = c->FindAttr("w:styleId");
        if (c->Name == "w:style" && styleId && std::u16string_view(styleId) == id) {
            style = c;
            break;
        }
    }
    // An unknown style is ignored. One already in the list, such as the default table style named
    // again by the table, is not applied twice.
    if (!style || std::find(s.TableStyles.begin(), s.TableStyles.end(), style) != s.TableStyles.end()) return;
    // Marked as applied before its bases are, so that a base naming it
    // again stops there.
    s.TableStyles.push_back(style);
    // The position stays valid through the recursion, since deeper calls remove and append entries
    // behind it alone. For C based on B based on A the list grows to C, B, A, then becomes C, A, B
    // and finally A, B, C.
    const size_t at = s.TableStyles.size() - 1;
    if (const char16_t* base = style->Child("w:basedOn")->FindAttr("w:val")) ApplyTableStyle(s, base, row, depth + 1);
    // The style itself follows its bases in the applied order.
    s.TableStyles.erase(s.TableStyles.begin() + ptrdiff_t(at));
    s.TableStyles.push_back(style);
    // Read after the bases, so the style's own settings replace inherited ones.
    ReadTblPr(s, *style->Child("w:tblPr"), row);
    ReadTrPr(s, *style->Child("w:trPr"), row);
}

void ReadTblPr(TDocxReadState& s, const TXML& tblPr, TTableRow& row) {
    if (tblPr.IsNull()) return;
    // The named style goes first; the direct properties that follow then override it.
    if (const char16_t* id = tblPr.Child("w:tblStyle")->FindAttr("w:val")) ApplyTableStyle(s, id, row, 0);
    if (const TXML* b = tblPr.Child("w:tblBorders"); !b->IsNull()) {
        // Borders 0 to 3 are the outer sides and 4 and 5 the inner horizontal and vertical lines.
        ReadBorderIf(*b->ChildEither("w:left", "w:start"), row.Borders[0]);
        ReadBorderIf(*b->Child("w:top"), row.Borders[1]);
        ReadBorderIf(*b->ChildEither("w:right", "w:end"), row.Borders[2]);
        ReadBorderIf(*b->Child("w:bottom"), row.Borders[3]);
        ReadBorderIf(*b->Child("w:insideH"), row.Borders[4]);
        ReadBorderIf(*b->Child("w:insideV"), row.Borders[5]);
    }
    if (const TXML* m = tblPr.Child("w:tblCellMar"); !m->IsNull()) ReadMargins(*m, row.DefaultMargins);
    const char16_t* jc = tblPr.Child("w:jc")->FindAttr("w:val");
    // The horizontal position of a floating table takes precedence over w:jc.
    if (const char16_t* x = tblPr.Child("w:tblpPr")->FindAttr("w:tblpXSpec")) jc = x;
    if (jc) {
        const std::u16string_view j(jc);
        if (j == u"center") row.Alignment = 1;
        if (j == u"right" || j == u"end") row.Alignment = 2;
        if (j == u"left" || j == u"start") row.Alignment = 0;
    }
    // The indent counts for left alignment alone, and the test uses the alignment after styles and
    // this element have been merged. It goes into the reader state, where ReadRow picks it up for
    // the left edge.
    if (row.Alignment == 0) ReadWidth(*tblPr.Child("w:tblInd"), s.TableIndent, -31680);
    // A width with a type replaces the inherited one: a percentage is kept within its range, while
    // other types and unreadable numbers give 0.
    if (const TXML* w = tblPr.Child("w:tblW"); !w->IsNull() && w->FindAttr("w:type")) {
        int32_t v = 0;
        row.TableWidth =
                w->WAttrIs("type", "pct") && IntAttr(*w, "w:w", v) ? std::clamp(v, 0, kMaxRelativeTableWidth) : 0;
    }
    if (const TXML* shd = tblPr.Child("w:shd"); !shd->IsNull())
        if (int32_t color = 0; DocxShadingColor(*shd, color)) row.BackgroundColor = color;
}

// The table state a table saves on entry and restores on exit.
struct TSavedTable {
    std::vector<const TXML*> Styles;
    std::vector<int32_t> Grid;
    int64_t GridIndex;
    int32_t GridBefore;
    int32_t Indent;
    std::unique_ptr<TTableRow> Template;
    // Not owned: it points to a row that ReadRow holds while reading it.
    TTableRow* Row;
};

// Sets up the state that rows and cells depend on: the grid, the applied styles and a template row
// with the merged table properties. Reading the children then leads back through
// ReadDocxTableElement to ReadRow, which copies the template for each row.
void ReadTable(TDocxReadState& s, const TXML& tbl) {
    ++s.TableDepth;
    if (s.TableDepth > 1) {
        // A nested table's text joins the enclosing cell.
        ReadDocxChildren(s, tbl);
        --s.TableDepth;
        return;
    }
    TSavedTable saved{std::move(s.TableStyles),
                      std::move(s.TableGrid),
                      s.GridIndex,
                      s.GridBefore,
                      s.TableIndent,
                      std::move(s.TableTemplate),
                      s.CurrentRow};
    // A moved-from vector has unspecified contents, so both are emptied explicitly.
    s.TableStyles.clear();
    s.TableGrid.clear();
    s.GridIndex = 0;
    s.GridBefore = 0;
    s.TableIndent = 0;
    s.CurrentRow = nullptr;
    const TXML* grid = tbl.Child("w:tblGrid");
    for (int32_t i = 0; i < grid->ChildCount() && s.TableGrid.size() < kMaxGridColumns; ++i) {
        const TXML* col = grid->ChildAt(i);
        // A column without a width attribute is dropped, which shifts the later ones down; a
        // column whose width is present but unreadable keeps its place at 180 twips.
        if (col->Name != "w:gridCol" || !col->FindAttr("w:w")) continue;
        int32_t w = 0;
        if (!IntAttr(*col, "w:w", w)) w = kMissingColumnWidth;
        s.TableGrid.push_back(std::clamp(w, 0, 31680));
    }
    s.TableTemplate = std::make_unique<TTableRow>();
    TTableRow& tmpl = *s.TableTemplate;
    InitTableRow(tmpl);
    // The starting borders, in effect until a style or the table replaces them.
    for (TBorder& b : tmpl.Borders) {
        b.Width = 10;
        b.Color = kAutoColor;
    }
    // The search through the styles part is done once and its result kept, even when nothing was
    // found. Scanning from the end makes the last style marked as default win.
    if (!s.DefaultTableStyleLooked) {
        s.DefaultTableStyleLooked = true;
        const TXML* styles = s.StylesPart;
        for (int32_t i = styles->ChildCount() - 1; i >= 0; --i) {
            const TXML* c = styles->ChildAt(i);
            if (c->Name == "w:style" && c->WAttrIs("type", "table") && c->WAttrIs("default", "1")) {
                s.DefaultTableStyle = c;
                break;
            }
        }
    }
    if (s.DefaultTableStyle) {
        // The default style enters the list before the table's own, so it ranks lowest when
        // conditional styles are collected.
        s.TableStyles.push_back(s.DefaultTableStyle);
        ReadTblPr(s, *s.DefaultTableStyle->Child("w:tblPr"), tmpl);
    }
    ReadTblPr(s, *tbl.Child("w:tblPr"), tmpl);
    try {
        ReadDocxChildren(s, tbl);
    } catch (...) {
        // The depth must drop on this path too, or a later table would be taken for a nested one.
        --s.TableDepth;
        throw;
    }
    s.TableStyles = std::move(saved.Styles);
    s.TableGrid = std::move(saved.Grid);
    s.GridIndex = saved.GridIndex;
    s.GridBefore = saved.GridBefore;
    s.TableIndent = saved.Indent;
    s.TableTemplate = std::move(saved.Template);
    s.CurrentRow = saved.Row;
    --s.TableDepth;
}

// Builds one row: template, exceptions, styles, own properties, then the cells, and finally the
// closing paragraph with the row code.
void ReadRow(TDocxReadState& s, const TXML& tr) {
    // A row outside the outermost table, or inside a row still open, contributes just its content.
    if (s.TableDepth != 1 || s.CurrentRow || !s.TableTemplate) {
        ReadDocxChildren(s, tr);
        return;
    }
    // The row's conditional flags are added for its cells to inherit and must be undone before the
    // next row.
    const std::string cnf = s.CnfStyle;
    auto owned = std::make_unique<TTableRow>();
    TTableRow& row = *owned;
    // The template supplies the table-wide settings; the cell count restarts at 0 because ReadCell
    // appends by it.
    CopyRowRecord(row, *s.TableTemplate);
    row.CellCount = 0;
    // The row's property exceptions may name a style and so lengthen the list; it is cut back to
    // this size after the row.
    const size_t styleCount = s.TableStyles.size();
    s.GridBefore = 0;
    ReadTblPr(s, *tr.Child("w:tblPrEx"), row);
    const TXML* trPr = tr.Child("w:trPr");
    AccumulateDocxCnfStyle(s, *trPr);
    const std::vector<const TXML*> conditional = CollectDocxConditionalStyles(s);
    // The collected list runs from conditional parts to whole styles, so reading it backwards
    // applies the whole styles first, bases before derived ones, then the conditional parts. The
    // row's own properties come last and win.
    for (auto it = conditional.rbegin(); it != conditional.rend(); ++it) ReadTrPr(s, *(*it)->Child("w:trPr"), row);
    ReadTrPr(s, *trPr, row);
    // The row starts at the indent and the grid columns it leaves out.
    int64_t left = s.TableIndent;
    // With an indent of 100 and two skipped columns of 500 and 600 twips the row starts at 1200,
    // and its first cell takes its width from the third column.
    for (int32_t i = 0; i < s.GridBefore; ++i) left += GridWidth(s, i);
    row.LeftEdge = ClampEdge(left);
    s.GridIndex = s.GridBefore;
    // Opens the row for ReadCell. The pointer refers to a local object, so it is cleared on the
    // normal and the exception path alike.
    s.CurrentRow = &row;
    s.LastCellPar = nullptr;
    try {
        ReadDocxChildren(s, tr);
    } catch (...) {
        s.CurrentRow = nullptr;
        throw;
    }
    s.CurrentRow = nullptr;
    s.TableStyles.resize(std::min(styleCount, s.TableStyles.size()));
    s.CnfStyle = cnf;
    // A row without cells leaves no record and no closing paragraph.
    if (row.CellCount == 0) return;
    // The paragraph now open becomes the row's closing one. Its code carries the row's handle,
    // which ties it to the record handed over to the document just below; a new paragraph is then
    // started for what follows.
    TPar* par = s.Read.Par;
    SetDefaultParFormat(par->Format);
    par->Format.InTable = 1;
    par->AppendCode(kEscRowEnd, int32_t(row.Handle));
    s.Doc.TableRows.Add(std::move(owned));
    s.Read.TablesRead = true;
    NextDocxParagraph(s);
}

// Works out the cell's properties and right edge first, then reads its content, and adds the cell
// to the row once the content has produced at least one paragraph.
void ReadCell(TDocxReadState& s, const TXML& tc) {
    TTableRow* row = s.CurrentRow;
    if (s.TableDepth != 1 || !row || s.InCell) {
        ReadDocxChildren(s, tc);
        return;
    }
    const std::string cnf = s.CnfStyle;
    TTableCell cell;
    InitCellRecord(cell);
    const TXML* tcPr = tc.Child("w:tcPr");
    AccumulateDocxCnfStyle(s, *tcPr);
    const std::vector<const TXML*> conditional = CollectDocxConditionalStyles(s);
    for (auto it = conditional.rbegin(); it != conditional.rend(); ++it) ReadTcPr(*(*it)->Child("w:tcPr"), cell);
    ReadTcPr(*tcPr, cell);
    // The right edge: the grid columns the cell spans (180 twips for each
    // column the grid lacks).
    const int32_t count = CellCountOf(*row);
    // A cell stores just its right edge; its left edge is that of the previous cell, or of the row
    // for the first one.
    int64_t edge = count > 0 ? row->Cells[count - 1].RightEdge : row->LeftEdge;
    // Without a grid every column would get the fallback width, so the table is given a relative
    // width instead.
    if (s.TableGrid.empty()) row->TableWidth = 5000;
    // From an edge of 1200, a cell spanning two columns of 700 and 800 twips ends at 2700. The
    // grid index moves on by the span, also past the end of the grid.
    for (int32_t i = 0; i < cell.Span; ++i) edge += GridWidth(s, s.GridIndex++);
    cell.RightEdge = ClampEdge(edge);
    const int32_t before = s.Read.ParList->Count;
    // While set, a w:tc met inside this cell is read as plain content.
    s.InCell = true;
    try {
        ReadDocxChildren(s, tc);
    } catch (...) {
        s.InCell = false;
        throw;
    }
    s.InCell = false;
    s.CnfStyle = cnf;
    if (s.Read.ParList->Count == before) return;  // no paragraph: no cell
    // The last paragraph in the list is the open one that further text goes into, so the cell's
    // final paragraph is the one before it.
    TPar* last = s.Read.ParList->Item(s.Read.ParList->Count - 2);
    if (row->CellCount < kMaxRowCells) {
        // The cell is recorded only if its end code could be written, which keeps the row's cell
        // count equal to the cell ends in the text.
        if (!ReplaceLastEnd(*last, kEscSpecialChar, kEscCellEnd, 0)) return;
        row->Cells[row->CellCount++] = cell;
        s.LastCellPar = last;
        return;
    }
    // A row holds no more cells: the paragraphs of further cells join the
    // last cell, which now reaches as far as they do.
    if (!s.LastCellPar || !ReplaceLastEnd(*last, kEscSpecialChar, kEscCellEnd, 0)) return;
    // The former last paragraph gets its ordinary end back, so the merged cell has a single cell
    // end. This follows the successful change above; in the other order a failure would leave the
    // cell with none.
    ReplaceLastEnd(*s.LastCellPar, kEscCellEnd, kEscSpecialChar, kCharParEnd);
    s.LastCellPar = last;
    row->Cells[kMaxRowCells - 1].RightEdge = cell.RightEdge;
}

}  // namespace

// Merges flags with OR, so a cell keeps those of its row: "100000000000" and "001000000000" give
// "101000000000". Callers save the string beforehand and restore it afterwards.
void AccumulateDocxCnfStyle(TDocxReadState& s, const TXML& element) {
    const char16_t* val = element.Child("w:cnfStyle")->FindAttr("w:val");
    if (!val) return;
    std::string bits;
    // The cut at 12 keeps every flag position within the table of type names in
    // CollectDocxConditionalStyles. A character other than '1' counts as off.
    for (const char16_t* p = val; *p && bits.size() < 12; ++p) bits.push_back(*p == u'1' ? '1' : '0');
    if (s.CnfStyle.empty()) {
        s.CnfStyle = bits;
        return;
    }
    for (size_t i = 0; i < std::min(bits.size(), s.CnfStyle.size()); ++i)
        if (bits[i] == '1') s.CnfStyle[i] = '1';
}

std::vector<const TXML*> CollectDocxConditionalStyles(const TDocxReadState& s) {
    std::vector<const TXML*> list;
    if (s.TableStyles.empty()) return list;
    // The order is that of the flag positions, so a flag's index picks its name directly.
    static constexpr const char* kTypes[12] = {"firstRow",  "lastRow",   "firstCol",  "lastCol",
                                               "band1Vert", "band2Vert", "band1Horz", "band2Horz",
                                               "nwCell",    "neCell",    "swCell",    "seCell"};
    if (!s.CnfStyle.empty())
        for (const TXML* style : s.TableStyles)
            for (int32_t i = 0; i < style->ChildCount(); ++i) {
                const TXML* c = style->ChildAt(i);
                if (c->Name != "w:tblStylePr") continue;
                for (size_t t = 0; t < s.CnfStyle.size(); ++t)
                    if (s.CnfStyle[t] == '1' && c->WAttrIs("type", kTypes[t])) list.push_back(c);
            }
    // Whole styles follow the conditional parts, the most derived first. Callers read the list
    // backwards and depend on this order.
    for (auto it = s.TableStyles.rbegin(); it != s.TableStyles.rend(); ++it) list.push_back(*it);
    return list;
}

// Returns false for an element that is not part of a table, leaving it to the caller.
bool ReadDocxTableElement(TDocxReadState& s, const TXML& element) {
    switch (DocxElementCode(element.Name)) {
        case TDocxTag::Tbl:
            // Where tables cannot be, the table's text is read as paragraphs.
            if (s.Doc.OpenOptions.NoTables || s.Doc.State(kStateNoTables) || s.InParagraph) {
                // The depth is not raised here, so outside a table the rows and cells below also
                // fall through to plain reading.
                ReadDocxChildren(s, element);
                return true;
            }
            ReadTable(s, element);
            return true;
        case TDocxTag::Tr: ReadRow(s, element); return true;
        case TDocxTag::Tc: ReadCell(s, element); return true;
        default: return false;
    }
}

}  // namespace vlx
