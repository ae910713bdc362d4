#pragma once
// Hand-filled lines for the alignment, measuring and wrap tests: a
// paragraph from a short text in which '~' stands for a nonbreaking space,
// '\t' for a tab and '\n' for a line break, and lines whose positions are
// set directly instead of being filled from fonts.

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/list.h"

namespace vlx::test {

// Appends text to the paragraph and, with end, the paragraph mark.
inline void AppendLineText(TPar& par, std::u16string_view text, bool end = true) {
    for (const char16_t c : text) {
        if (c == u'~')
            par.AppendSpecialChar(kCharNonBreakingSpace);
        else if (c == u'\t')
            par.AppendSpecialChar(kCharTab);
        else if (c == u'\n')
            par.AppendSpecialChar(kCharLineBreak);
        else
            par.AppendText(std::u16string_view(&c, 1));
    }
    if (end) par.AppendSpecialChar(kCharParEnd);
}

// A line of the paragraph's list holding count positions from first, each
// width layout units wide from start.
inline TLine& AddHandLine(TPar& par, int32_t first, int32_t count, int32_t width, int32_t start = 0) {
    TLine* line = par.AcquireLine();
    EnsureList(par.Lines);
    line->Index = par.Lines->Count;
    line->Row = line->Index;
    par.Lines->Add(line);
    line->First = first;
    line->Count = count;
    line->StreamOffset = par.OffsetOfPos(first);
    line->StreamLength = par.OffsetOfPos(first + count) - line->StreamOffset;
    if (first + count >= par.Length) line->StreamLength = par.Text->Size - line->StreamOffset;
    line->Positions.resize(size_t(count) + 1);
    for (int32_t i = 0; i <= count; ++i) line->Positions[size_t(i)] = start + i * width;
    return *line;
}

// The width of each position of the line.
inline std::vector<int32_t> Widths(const TLine& line) {
    std::vector<int32_t> w;
    for (int32_t i = 0; i < line.Count; ++i) w.push_back(line.Positions[size_t(i + 1)] - line.Positions[size_t(i)]);
    return w;
}

}  // namespace vlx::test
