#pragma once
// A document built paragraph by paragraph for the caret, selection, format,
// word and statistics tests: plain paragraphs in any story, tables of one
// paragraph per cell with their row records, and fields around text.

#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "tests/document/paragraph_test_util.h"
#include "tests/document/position_test_support.h"

namespace vlx::test {

class TCaretDoc {
public:
    TCaretDoc() { ClearStories(Doc); }

    // A paragraph of the story: the items, then an end mark.
    TPar& Add(const std::vector<TItem>& items, int32_t story = kStoryMain) {
        TPar* par = Doc.AddPar(story);
        Fill(*par, items);
        par->AppendSpecialChar(kCharParEnd);
        return *par;
    }
    TPar& Text(std::u16string_view text, int32_t story = kStoryMain) { return Add({Txt(std::u16string(text))}, story); }

    // rows x cells cells of one paragraph each ("r0c0" ...), every row closed
    // by its end paragraph; the cells are width twips wide. Returns the first
    // paragraph's index.
    int32_t Table(int32_t rows, int32_t cells, int32_t width = 1440, int32_t story = kStoryMain) {
        const int32_t first = Doc.StoryFirstPar(story) + Doc.StoryParCounts[story];
        for (int32_t r = 0; r < rows; ++r) {
            TTableRow* row = Doc.TableRows.Add(std::make_unique<TTableRow>());
            row->CellCount = cells;
            for (int32_t c = 0; c < cells; ++c) row->Cells[c].RightEdge = (c + 1) * width;
            for (int32_t c = 0; c < cells; ++c) {
                TPar* par = Doc.AddPar(story);
                Fill(*par,
                     {Txt(u"r" + std::u16string(1, char16_t(u'0' + r)) + u"c" + std::u16string(1, char16_t(u'0' + c))),
                      Esc(kEscCellEnd, 0)});
                par->Format.InTable = 1;
            }
            TPar* end = Doc.AddPar(story);
            Fill(*end, {Esc(kEscRowEnd, row->Handle)});
            end->Format.InTable = 1;
        }
        return first;
    }
    TTableRow& Row(int32_t i) { return *Doc.TableRows.Item(i); }

    // A field the document holds (the test frees it).
    TField& Field(uint8_t fieldClass, uint8_t type = 0) {
        Fields.push_back(std::make_unique<TField>(fieldClass, type));
        Doc.Fields.Add(Fields.back().get());
        return *Fields.back();
    }
    static TItem Start(const TField& f) { return Esc(kEscFieldStart, f.Handle); }
    static TItem End(const TField& f) { return Esc(kEscFieldEnd, f.Handle); }

    std::vector<std::unique_ptr<TField>> Fields;  // outlive the paragraphs
    TDoc Doc;
};

inline std::vector<TDocRange> RangesOf(const TCompoundFragment& f) { return {f.Ranges().begin(), f.Ranges().end()}; }

}  // namespace vlx::test

namespace vlx {
inline bool operator==(const TDocRange& a, const TDocRange& b) { return SameRange(a, b); }
inline bool operator==(const TDocPos& a, const TDocPos& b) { return SameDocPos(a, b); }
}  // namespace vlx
