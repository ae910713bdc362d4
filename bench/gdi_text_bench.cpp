// Speed of text measuring: GetTextExtentExPointW over a megabyte of text
// (half a million UTF-16 units) in one font and size, with the fitting count
// and the advance array, as line breaking asks for them; and TextOutW of a
// line of text into a page-sized DIB.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// Measures and draws text through a memory DC. The long text is built once from a dozen words,
// some with accented or Cyrillic letters, and goes to GetTextExtentExPointW in a single call with
// TMeasuringDC's large font; the other benchmark draws one short line into a DIB of its own. Fonts
// and bitmaps are selected out of their DC before they are deleted.
std::u16string MegabyteOfText() {
    const std::u16string words[] = {u"the ",        u"layout ",    u"measures ",
                                    u"every ",      u"line ",      u"of ",
                                    u"text, ",      u"caf\u00e9 ", u"\u0416\u0438\u0437\u043d\u044c ",
                                    u"na\u00efve ", u"\u2014 ",    u"quickly. "};
    std::u16string text;
    // Stepping by 7 through 12 words reaches all of them before repeating, as 7 and 12 share no
    // factor: 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5.
    size_t i = 0;
    while (text.size() < (size_t(1) << 19)) text += words[(i++ * 7) % std::size(words)];
    // The loop stops only after passing the goal, so the end of the last word is cut to leave
    // exactly 524,288 units, or 1,048,576 bytes.
    text.resize(size_t(1) << 19);
    return text;
}

struct TMeasuringDC {
    TMeasuringDC() {
        DC = CreateCompatibleDC(nullptr);
        // Layout measures with fonts sixteen times their screen size.
        Font = CreateFontW(-16 * 16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Times New Roman");
        SelectObject(DC, Font);
    }
    ~TMeasuringDC() {
        SelectObject(DC, GetStockObject(SYSTEM_FONT));
        DeleteObject(Font);
        DeleteDC(DC);
    }
    HDC DC;
    HFONT Font;
};

void BM_TextExtentExPointMegabyte(benchmark::State& state) {
    const std::u16string text = MegabyteOfText();
    TMeasuringDC m;
    // One entry per UTF-16 unit, the most the call can write; each receives the width of the text
    // up to and including that unit.
    std::vector<INT> dx(text.size());
    for (auto _ : state) {
        INT fit = 0;
        SIZE size{};
        // The limit of 1,073,741,824 is out of reach: even at a full 256-pixel em per unit the
        // text would be 134,217,728 wide. So the whole text is measured.
        GetTextExtentExPointW(m.DC, text.data(), int(text.size()), 1 << 30, &fit, dx.data(), &size);
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(dx.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_TextExtentExPointMegabyte)->Unit(benchmark::kMillisecond);

void BM_TextOutLine(benchmark::State& state) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 1600;
    info.bmiHeader.biHeight = -200;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    SelectObject(dc, font);
    // Only the glyphs are painted, with no background box behind them.
    SetBkMode(dc, TRANSPARENT);
    const std::u16string line = u"Line breaking and pagination measure text with the same advances painting uses.";
    for (auto _ : state) TextOutW(dc, 10, 50, line.data(), int(line.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(line.size()));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
BENCHMARK(BM_TextOutLine)->Unit(benchmark::kMicrosecond);

}  // namespace
