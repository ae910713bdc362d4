// Converting between text and tables. Both directions change end marks in
// place (paragraph mark and end-of-cell mark) and insert or delete only the
// paragraphs the structure needs, so that the text and its formats stay
// where they are: text to a table adds the missing cells and each row's end
// paragraph; a table to text deletes the row ends and, with a character
// separator, joins each row's cells into one paragraph.

#include "editing/table_convert.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/insert_delete.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/text_support.h"
#include "editing/paragraph_commands.h"
#include "editing/section_operations.h"
#include "editing/table_insert.h"
#include "editing/typing.h"
#include "foundation/list.h"
#include "foundation/tab_tables.h"
#include "graphics/format_attributes.h"
#include "graphics/format_records.h"

namespace vlx {

uint16_t TableTextSeparator = 9;

namespace {

constexpr uint16_t kSeparatorParagraphs = 2;
constexpr uint16_t kSeparatorTabs = 9;
constexpr uint8_t kMarkParagraph = 2;
constexpr uint8_t kMarkCellEnd = 4;

// A separator is paragraph marks, tabs, commas or a character of at least
// 32 that stands alone (no surrogate half).
bool ValidSeparator(uint16_t s) {
    return s == kSeparatorParagraphs || s == kSeparatorTabs || (s >= 32 && (s < 0xD800 || s > 0xDFFF));
}

bool IsSeparator(char16_t u, uint16_t separator) { return separator == u'-' ? IsDashChar(u) : u == separator; }

std::span<const uint8_t> UnitBytes(const char16_t& u) { return {reinterpret_cast<const uint8_t*>(&u), 2}; }

// Inserts a paragraph break at pos.
void InsertParBreak(TDoc& doc, const TDocPos& pos) {
    static const char16_t kReturn = u'\r';
    doc.InsertText(UnitBytes(kReturn), TDocPos{pos.Par, pos.Offset, 0, 0}, 0);
}

// The character format in force in front of position pos of paragraph par.
TCharFormat FormatAtPos(const TDoc& doc, int32_t par, int32_t pos) {
    const TMemory& text = *doc.Par(par)->Text;
    TCharFormat format;
    CharFormatAtOffset(text, PosBoundary(text, pos), format);
    return format;
}

// Escapes that turn format `from` into `to`.
void AppendFormatChange(TMemory& stream, const TCharFormat& from, const TCharFormat& to) {
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (from[n] != to[n]) AppendCodeEscape(stream, uint8_t(n), to[n]);
}

// The format of a row's end paragraph: the default paragraph format in a
// table.
TParFormat RowEndParFormat() {
    TParFormat format = DefaultParFormat();
    SetParAttr(format, kParInTable, 1);
    return format;
}

// The record of a new row of `columns` cells made from a template row: a
// copy of its block without vertical merges; another cell count spreads
// the template's width evenly, added cells copying its last cell.
std::unique_ptr<TTableRow> RowFromTemplate(const TTableRow& model, int32_t columns) {
    auto row = std::make_unique<TTableRow>();
    CopyRowRecord(*row, model);
    row->Range = TDocRange{};
    row->RowIndex = 0;
    const int32_t n = CellCountOf(model);
    if (n != columns && n > 0) {
        row->CellCount = columns;
        const int32_t lastEdge = model.Cells[n - 1].RightEdge;
        const int64_t width = int64_t(lastEdge) - model.LeftEdge;
        for (int32_t k = 0; k < columns; ++k) {
            if (k >= n) row->Cells[k] = model.Cells[n - 1];
            if (lastEdge == kUndefined32) {
                row->Cells[k].RightEdge = kUndefined32;
                continue;
            }
            const int64_t p = width * (k + 1);
            const int64_t q = p >= 0 ? (p + columns / 2) / columns : -((-p + columns / 2) / columns);
            row->Cells[k].RightEdge = int32_t(std::clamp<int64_t>(model.LeftEdge + q, -kMaxPageSize, kMaxPageSize));
        }
        // Slots beyond the new count hold nothing.
        for (int32_t k = columns; k < n; ++k) row->Cells[k] = TTableCell{};
    }
    row->CellCount = columns;
    for (int32_t k = 0; k < columns; ++k) row->Cells[k].MergeFirst = row->Cells[k].Merged = 0;
    return row;
}

// The plain-text offsets of the separators of paragraph par (its end mark
// left out).
std::vector<int32_t> SeparatorOffsets(TDoc& doc, int32_t par, uint16_t separator) {
    TPar& p = *doc.Par(par);
    TPlainText plain(p);
    std::vector<int32_t> at;
    for (int32_t i = 0; i + 1 < p.Length; ++i)
        if (IsSeparator(plain.Text[i], separator)) at.push_back(i);
    return at;
}

// Turns the column and page breaks of paragraph par into line breaks.
void BreaksToLineBreaks(TDoc& doc, int32_t par) {
    std::vector<int32_t> breaks;
    {
        TPar& p = *doc.Par(par);
        TPlainText plain(p);
        for (int32_t i = 0; i + 1 < p.Length; ++i)
            if (plain.Text[i] == kCharColumnBreak || plain.Text[i] == kCharPageBreak) breaks.push_back(i);
    }
    for (const int32_t i : breaks) SetMarkKind(doc, par, i, kCharLineBreak);
}

// Removes the section break ending paragraph par, which does not end its
// story: the section after it takes the formatting of the section that the
// break ended, and the paragraph gets an ordinary paragraph mark.
void RemoveSectionBreak(TDoc& doc, int32_t par) {
    TSection* ended = doc.Par(par)->SectionBreak();
    if (!ended) return;
    const int32_t index = doc.Sections.IndexOf(ended);
    if (index >= 0 && index + 1 < doc.Sections.Count) AssignSectionFormat(doc, *doc.Sections.Item(index + 1), *ended);
}

// Inserts the row's missing cells and its end paragraph behind paragraph
// rowLast: each new cell takes the character format at the end of rowLast
// and its paragraph format; the row end carries the record.
void AppendRowEnd(TDoc& doc, int32_t rowLast, int32_t missing, std::unique_ptr<TTableRow> row) {
    const int32_t at = rowLast + 1;
    const TPar& last = *doc.Par(rowLast);
    const TCharFormat cellFormat = FormatAtPos(doc, rowLast, last.Length - 1);
    TParFormat cellPar = last.Format;
    SetParAttr(cellPar, kParInTable, 1);
    const TParFormat rowEndPar = RowEndParFormat();
    TMemory stream;
    AppendFormatChange(stream, FormatAtPos(doc, at, 0), cellFormat);
    for (int32_t k = 0; k < missing; ++k) {
        AppendCodeEscape(stream, kEscCellEnd, 0);
        AppendStreamBreak(stream, &cellPar);
    }
    AppendFormatChange(stream, cellFormat, DefaultCharFormat());
    AppendCodeEscape(stream, kEscRowEnd, int32_t(row->Handle));
    AppendStreamBreak(stream, &rowEndPar);
    TIncomingObjects incoming(doc);
    incoming.Add(std::move(row));
    vlx::InsertContent(doc, stream, TDocPos{at, 0, 0, 0}, 0, uint8_t(doc.StoryOfPar(at)), missing + 1);
    incoming.Keep();
}

}  // namespace

// ---- text to a table ----

void TextToTable(TDoc& doc, int32_t columns, int32_t rows, uint16_t separator) {
    if (columns < 1 || columns > kMaxRowCells)
        throw EEditRefused("This operation would exceed the maximum number of columns in a table row.");
    if (rows < 1) throw EEditRefused("A table has at least one row");
    if (!ValidSeparator(separator)) throw EEditRefused("The separator is not known");

    // The text: from the start of the first range to the end of the last;
    // the caret's paragraph without a selection.
    TDocPos start = doc.Caret;
    TDocPos end = doc.Caret;
    if (doc.HasSelection()) {
        start = doc.Selection->GetRange(0)->Start;
        end = doc.Selection->GetRange(0)->End;
        for (const TDocRange& r : doc.Selection->Ranges()) {
            if (CompareDocPos(r.Start, start) < 0) start = r.Start;
            if (CompareDocPos(r.End, end) > 0) end = r.End;
        }
    } else {
        start.Offset = 0;
        doc.CheckPos(end);
        end.Offset = doc.Par(end.Par)->Length - 1;
    }
    doc.CheckPos(start);
    doc.CheckPos(end);
    // An end behind a paragraph mark ends the text with that paragraph.
    if (end.Offset == 0 && end.Par > start.Par) {
        --end.Par;
        end.Offset = doc.Par(end.Par)->Length - 1;
    }
    end.Offset = std::min(end.Offset, doc.Par(end.Par)->Length - 1);
    const int32_t story = doc.StoryOfPar(start.Par);
    if (doc.StoryOfPar(end.Par) != story) throw EEditRefused("The range crosses from one story into another");
    for (int32_t p = start.Par; p <= end.Par; ++p)
        if (IsTablePar(doc, p)) throw EEditRefused("Text in a table cannot become a table");
    doc.RefuseLockedEdit(start, end);

    TStateFlag language(doc, kStateLanguageUnchanged);
    int32_t first = start.Par;
    int32_t tableLast = first;
    {
        TStateFlag noNormalize(doc, kStateNoTableNormalize);

        // The table stands on paragraphs of its own, and an ordinary paragraph
        // follows it in its story.
        const int32_t endLength = doc.Par(end.Par)->Length;
        if (end.Offset < endLength - 1)
            InsertParBreak(doc, end);
        else if (end.Par == doc.StoryLastPar(story))
            InsertParBreak(doc, TDocPos{end.Par, endLength - 1, 0, 0});
        int32_t last = end.Par;
        if (start.Offset > 0) {
            InsertParBreak(doc, start);
            ++first;
            ++last;
        }

        // No section break or page and column break stays in the text.
        for (int32_t p = last; p >= first; --p) {
            BreaksToLineBreaks(doc, p);
            if (doc.Par(p)->SectionBreak()) RemoveSectionBreak(doc, p);
        }

        // The rows copy the table directly above or below the text.
        const TTableRow* model = nullptr;
        if (first > doc.StoryFirstPar(story) && IsTablePar(doc, first - 1))
            model = TableRowOf(doc, first - 1);
        else if (last + 1 < doc.Pars.Count && IsTablePar(doc, last + 1))
            model = TableRowOf(doc, last + 1);

        // The row count stays within the text.
        const int32_t textPars = last - first + 1;
        const int32_t available = separator == kSeparatorParagraphs ? (textPars + columns - 1) / columns : textPars;
        rows = std::min(rows, available);

        int32_t cur = first;
        for (int32_t r = 0; r < rows && cur <= last; ++r) {
            int32_t rowLast;
            int32_t missing;
            if (separator == kSeparatorParagraphs) {
                const int32_t k = std::min(columns, last - cur + 1);
                rowLast = cur + k - 1;
                missing = columns - k;
            } else {
                std::vector<int32_t> at = SeparatorOffsets(doc, cur, separator);
                const int32_t count = std::min<int32_t>(int32_t(at.size()), columns - 1);
                at.resize(size_t(count));
                // From the last, so that the earlier offsets stay where they are.
                static const char16_t kReturn = u'\r';
                for (auto it = at.rbegin(); it != at.rend(); ++it)
                    ReplaceWithText(doc, TDocPos{cur, *it, 0, 0}, TDocPos{cur, *it + 1, 0, 0}, 0, UnitBytes(kReturn));
                rowLast = cur + count;
                last += count;
                missing = columns - 1 - count;
                if (separator == kSeparatorTabs) {
                    int32_t tabs = 0;
                    {
                        TPar& p = *doc.Par(rowLast);
                        TPlainText plain(p);
                        while (tabs + 1 < p.Length && plain.Text[tabs] == u'\t') ++tabs;
                    }
                    if (tabs > 0) vlx::DeleteRange(doc, TDocPos{rowLast, 0, 0, 0}, 0, TDocPos{rowLast, tabs, 0, 0});
                }
            }
            for (int32_t p = cur; p <= rowLast; ++p) SetMarkKind(doc, p, doc.Par(p)->Length - 1, kMarkCellEnd);

            std::unique_ptr<TTableRow> row = model && CellCountOf(*model) > 0 ? RowFromTemplate(*model, columns)
                                                                              : NewTableRow(doc, r, rows, columns);
            AppendRowEnd(doc, rowLast, missing, std::move(row));
            const int32_t rowEnd = rowLast + missing + 1;
            last += missing + 1;

            TParFormat format = UndefinedParFormat();
            SetParAttr(format, kParKeepWithNext, 0);
            SetParAttr(format, kParKeepTogether, 0);
            SetParAttr(format, kParPageBreakBefore, 0);
            SetParAttr(format, kParInTable, 1);
            TDocRange cells;
            MakeDocRange(cur, 0, rowEnd - 1, doc.Par(rowEnd - 1)->Length, cells);
            doc.FormatParagraphs(nullptr, &cells, format);
            cur = rowEnd + 1;
        }
        tableLast = cur - 1;
        doc.ClearTableCaches();

        // Drop caps cannot stand in a table.
        for (int32_t p = tableLast; p >= first; --p) doc.ValidateDropCaps(p);
    }
    // Rows joined to a table above or below share its grid.
    doc.NormalizeTable(first);

    const int32_t tableFirst = TableFirstPar(doc, first);
    const int32_t tableEnd = TableLastPar(doc, first);
    TPostActions& post = doc.CurrentPostActions();
    MakeDocPos(tableFirst, 0, doc.Caret);
    post.Caret = doc.Caret;
    post.Selection->SetRange(tableFirst, 0, tableEnd, 1);
}

// ---- a table to text ----

void TableToText(TDoc& doc, uint16_t separator) {
    if (!ValidSeparator(separator)) throw EEditRefused("The separator is not known");
    const TDocPos anchor = doc.HasSelection() ? doc.Selection->GetRange(0)->Start : doc.Caret;
    doc.CheckPos(anchor);
    if (!IsTablePar(doc, anchor.Par)) throw EEditRefused("The selection is not in a table");

    // The rows: the selected whole rows, or all rows of the table.
    std::vector<int32_t> starts;
    if (doc.HasSelection() && TableSelectionKind(doc) == 2) {
        for (const TTableRow* row : SelectedRows(doc)) starts.push_back(row->Range.Start.Par);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    } else {
        const int32_t tableFirst = TableFirstPar(doc, anchor.Par);
        const int32_t tableLast = TableLastPar(doc, anchor.Par);
        for (int32_t p = tableFirst; p <= tableLast;) {
            starts.push_back(p);
            const int32_t rowEnd = RowEndPar(doc, p);
            if (rowEnd < p) break;
            p = rowEnd + 1;
        }
    }
    if (starts.empty()) return;
    // Every row end deleted needs a paragraph after it in its story.
    for (const int32_t s : starts) {
        const int32_t rowEnd = RowEndPar(doc, s);
        if (!IsRowEndPar(doc, rowEnd) || rowEnd >= doc.StoryLastPar(doc.StoryOfPar(rowEnd)))
            throw EEditRefused("The table is not closed by a paragraph");
    }
    doc.RefuseLockedEdit(TDocPos{starts.front(), 0, 0, 0}, TDocPos{RowEndPar(doc, starts.back()), 1, 0, 0});

    const int32_t lastRowEnd = RowEndPar(doc, starts.back());
    int32_t removed = 0;
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        const int32_t rowFirst = *it;
        int32_t afterRow;
        {
            TStateFlag noNormalize(doc, kStateNoTableNormalize);
            const int32_t rowEnd = RowEndPar(doc, rowFirst);
            const TTableRow* row = TableRowOf(doc, rowFirst);
            std::vector<int32_t> cellLasts;
            for (int32_t p = rowFirst; p < rowEnd; ++p)
                if (doc.Par(p)->LastChar() == kPlainCellEnd) cellLasts.push_back(p);

            // The paragraphs leave the table; tabs stand where the cells
            // ended.
            TParFormat format = UndefinedParFormat();
            SetParAttr(format, kParInTable, 0);
            if (separator == kSeparatorTabs && row) {
                TTabTable stops;
                for (int32_t c = 0; c < CellCountOf(*row); ++c) {
                    const int32_t edge = row->Cells[c].RightEdge;
                    if (edge != kUndefined32 && edge >= kMinTabPosition && edge <= kMaxTabPosition)
                        AddTabStop(stops, edge, kTabLeft, 0);
                }
                if (stops.Count > 0) SetParAttr(format, kParTabTable, TabManager().FindOrAddTable(stops));
            }
            {
                TStateFlag formatting(doc, kStateTableToText);
                TDocRange range;
                MakeDocRange(rowFirst, 0, rowEnd - 1, doc.Par(rowEnd - 1)->Length, range);
                if (rowEnd > rowFirst) doc.FormatParagraphs(nullptr, &range, format);
            }
            vlx::DeleteRange(doc, TDocPos{rowEnd, 0, 0, 0}, 0, TDocPos{rowEnd + 1, 0, 0, 0});
            int32_t joined = 0;
            for (size_t k = cellLasts.size(); k-- > 0;) {
                const int32_t p = cellLasts[k];
                const int32_t mark = doc.Par(p)->Length - 1;
                if (separator == kSeparatorParagraphs || k + 1 == cellLasts.size()) {
                    SetMarkKind(doc, p, mark, kMarkParagraph);
                } else {
                    const char16_t unit = char16_t(separator);
                    ReplaceWithText(doc, TDocPos{p, mark, 0, 0}, TDocPos{p, mark + 1, 0, 0}, 0, UnitBytes(unit));
                    ++joined;
                }
            }
            removed += 1 + joined;
            afterRow = rowEnd - joined;
        }
        doc.ClearTableCaches();
        if (afterRow < doc.Pars.Count && IsTablePar(doc, afterRow)) doc.NormalizeTable(afterRow);
    }
    // The rows left above the converted text form a table of their own.
    const int32_t first = starts.front();
    doc.ClearTableCaches();
    if (first > 0 && IsTablePar(doc, first - 1) && doc.StoryOfPar(first - 1) == doc.StoryOfPar(first))
        doc.NormalizeTable(first - 1);

    const int32_t textLast = lastRowEnd - removed;
    TPostActions& post = doc.CurrentPostActions();
    MakeDocPos(first, 0, doc.Caret);
    post.Caret = doc.Caret;
    post.Selection->SetRange(first, 0, textLast, doc.Par(textLast)->Length);
    post.Selection->Normalize();
}

}  // namespace vlx
