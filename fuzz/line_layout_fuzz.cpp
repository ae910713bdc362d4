// Line layout of a paragraph built from outside data: text, special
// characters and tabs, attribute escapes (sizes from 0 to 1,638 points among
// them), a tab table of up to hundreds of stops and indents, formatted at
// widths from negative to very wide. Whatever the bytes, formatting ends,
// every line holds at least one position, the lines cover the paragraph in
// order, and nothing crashes.
//
// The input is a list of operations: a byte selects one and the bytes after
// it give its values; the first bytes give the paragraph format and the
// widths.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/tab_tables.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"

namespace {

using namespace vlx;

class TReader {
public:
    TReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}
    bool Done() const { return At >= Size; }
    uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    int32_t Int16() { return int16_t(uint16_t(Byte()) | uint16_t(Byte()) << 8); }
    int32_t Int32() { return int32_t(uint32_t(Int16() & 0xFFFF) | uint32_t(Int16() & 0xFFFF) << 16); }

private:
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
};

// Widths the paragraph is formatted at, besides one from the input (twips).
constexpr int32_t kWidths[] = {0, -500, 1, 9000, 1 << 22};
// Character sizes that the input picks from (half-points): the smallest and
// the largest the model allows among everyday ones.
constexpr int32_t kSizes[] = {0, 1, 2, 7, 20, 24, 72, 400, 3276};
constexpr char16_t kFaces[][20] = {u"Liberation Sans", u"Liberation Serif", u"DejaVu Sans", u"No Such Face"};
// Text that exercises breaking: spaces of several kinds, hyphens, CJK, a
// combining mark, a surrogate pair and a long word.
constexpr char16_t kTexts[][24] = {
        u"word ",
        u"hyphen-ated ",
        u"a\u00A0b ",
        u"\u4E00\u4E8C\u4E09",
        u"\u0301e\u0301 ",
        u"\U0001F600 ",
        u"Donaudampfschifffahrt",
        u"\u2014\u2013- ",
        u"x",
};

void Check(const TPar& par) {
    const int32_t count = par.LineCount();
    if (count < 1) std::abort();
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TLine& line = *par.LineAt(i);
        if (line.Count < 1 || line.First != next) std::abort();
        next = line.First + line.Count;
    }
    if (next != par.Length) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TDoc* doc = [] {
        MaxTabStops = 1000;
        return new TDoc;
    }();
    TReader in(data, size);
    TPar par(doc);
    par.Format = DefaultParFormat();
    par.Format.FirstIndent = int16_t(in.Int16());
    par.Format.LeftIndent = int16_t(in.Int16());
    par.Format.RightIndent = int16_t(in.Int16());
    par.Format.Alignment = int8_t(in.Byte() & 3);
    par.Format.LineRule = int16_t(in.Byte() & 1);
    par.Format.LineSpacing = int16_t(in.Int16());
    par.Format.NoHyphenation = int8_t(in.Byte() & 1);
    const int32_t fuzzedWidth = in.Int32();

    // The tab table: a count, then each stop's position step and kind.
    TTabTable tabs;
    const int32_t stops = in.Byte() * 2;
    for (int32_t i = 0, x = 0; i < stops && !in.Done(); ++i) {
        x += in.Byte() * 7 + 1;
        const uint8_t kind = in.Byte();
        AddTabStop(tabs, x, kind & 7, kind >> 4);
    }
    SortTabStops(tabs);
    par.Format.TabTable = int16_t(TabManager().FindOrAddTable(tabs));

    // The text, capped so that one input stays quick.
    int32_t units = 0;
    while (!in.Done() && units < 4000) {
        const uint8_t op = in.Byte();
        switch (op % 8) {
            case 0:
            case 1: {
                const std::u16string_view text = kTexts[in.Byte() % std::size(kTexts)];
                par.AppendText(text);
                units += int32_t(text.size());
                break;
            }
            case 2: {
                // A repeated character: a long word or a run of spaces.
                const char16_t c = char16_t(std::max<int32_t>(0x20, in.Int16() & 0xFFFF));
                const int32_t n = in.Byte() + 1;
                if (c >= 0xD800 && c < 0xE000) break;
                par.AppendText(std::u16string(size_t(n), c));
                units += n;
                break;
            }
            case 3: {
                constexpr TSpecialChar kKinds[] = {kCharTab,
                                                   kCharTab,
                                                   kCharLineBreak,
                                                   kCharColumnBreak,
                                                   kCharPageBreak,
                                                   kCharNonBreakingSpace,
                                                   kCharNonBreakingHyphen,
                                                   kCharOptionalHyphen};
                par.AppendSpecialChar(kKinds[in.Byte() % std::size(kKinds)]);
                ++units;
                break;
            }
            case 4: par.AppendCode(kCharSize, kSizes[in.Byte() % std::size(kSizes)]); break;
            case 5: {
                const char16_t* face = kFaces[in.Byte() % std::size(kFaces)];
                par.AppendCode(kCharFont, int32_t(FontManager().FindRegFont(face, 0)->Handle));
                break;
            }
            case 6: {
                // Any other attribute with any value.
                const uint8_t code = in.Byte() % kCharAttrCount;
                if (code == kCharFont || code == kCharStyle) break;
                par.AppendCode(code, in.Int32());
                break;
            }
            default: par.AppendCode(in.Byte() & 1 ? kCharBold : kCharItalic, in.Byte() & 1); break;
        }
    }
    par.AppendSpecialChar(kCharParEnd);
    par.ResolveRuns();

    for (const int32_t width : kWidths) {
        par.FormatLines(0, width, nullptr);
        Check(par);
    }
    par.FormatLines(0, fuzzedWidth, nullptr);
    Check(par);
    return 0;
}
