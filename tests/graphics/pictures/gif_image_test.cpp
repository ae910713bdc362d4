#include "graphics/pictures/gif_image.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/exception.h"
#include "tests/graphics/pictures/picture_test_util.h"

namespace vlx {
namespace {

using namespace testing_pictures;

// LZW codes packed LSB first into sub-blocks, after the minimum code size.
std::vector<uint8_t> PackCodes(int minCodeSize, const std::vector<std::pair<int, int>>& codes) {
    std::vector<uint8_t> bytes;
    uint64_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc |= uint64_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits) bytes.push_back(uint8_t(acc));
    std::vector<uint8_t> out{uint8_t(minCodeSize)};
    for (size_t i = 0; i < bytes.size(); i += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
}

// A GIF file with one frame: global table of 2^bits grey entries (or the
// table given), optional graphic control extension.
std::vector<uint8_t> MakeGif(int width, int height, int bits, const std::vector<uint8_t>& lzw, bool interlaced = false,
                             int transparentIndex = -1, std::vector<uint8_t> table = {}) {
    TBytes b;
    b.Text("GIF89a").LE16(uint32_t(width)).LE16(uint32_t(height)).U8(0x80 | uint32_t(bits - 1)).U8(0).U8(0);
    if (table.empty())
        for (int i = 0; i < (1 << bits); ++i) b.U8(uint32_t(i * 255 / ((1 << bits) - 1))).U8(0).U8(0);
    else
        b.Raw(table);
    if (transparentIndex >= 0) b.Text("!").U8(0xF9).U8(4).U8(1).LE16(0).U8(uint32_t(transparentIndex)).U8(0);
    b.Text(",").LE16(0).LE16(0).LE16(uint32_t(width)).LE16(uint32_t(height)).U8(interlaced ? 0x40 : 0);
    b.Raw(lzw);
    b.Text(";");
    return b.Data;
}

std::unique_ptr<TGIFImage> Load(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    Fill(stream, bytes);
    auto gif = std::make_unique<TGIFImage>();
    gif->LoadFromStream(stream);
    return gif;
}

// Literal codes only: every code after the first adds a table entry, so
// the code width follows the decoder's table.
std::vector<uint8_t> LiteralCodes(int minCodeSize, const std::vector<int>& pixels, bool withEnd = true) {
    std::vector<std::pair<int, int>> codes;
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1, next = clear + 2;
    codes.push_back({clear, width});
    bool first = true;
    for (int p : pixels) {
        codes.push_back({p, width});
        if (first) {
            first = false;
            continue;
        }
        if (next < 4096) {
            ++next;
            if (next == (1 << width) && width < 12) ++width;
        }
    }
    if (withEnd) codes.push_back({clear + 1, width});
    return PackCodes(minCodeSize, codes);
}

TEST(GifReading, TransparentIndexBecomesWhite) {
    // 4 x 1 with indexes 0..3 of a 4-entry red ramp; index 3 transparent.
    auto gif = Load(MakeGif(4, 1, 2, LiteralCodes(2, {0, 1, 2, 3}), false, 3));
    ASSERT_EQ(gif->GetWidth(), 4);
    TBitmap* bitmap = gif->CurrentBitmap();
    EXPECT_EQ(Pixel(bitmap, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(bitmap, 2, 0), RGB(170, 0, 0));
    EXPECT_EQ(Pixel(bitmap, 3, 0), RGB(255, 255, 255));
}

TEST(GifReading, InterlacedRowsFillInPassOrder) {
    // Ten rows of one pixel each; the n-th row sent holds the value n.
    std::vector<int> sent;
    for (int i = 0; i < 10; ++i) sent.push_back(i);
    auto gif = Load(MakeGif(1, 10, 4, LiteralCodes(4, sent), true));
    TBitmap* bitmap = gif->CurrentBitmap();
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int n = 0; n < 10; ++n) EXPECT_EQ(GetRValue(Pixel(bitmap, 0, order[n])), n * 17) << n;
}

TEST(LzwDecoding, CodeEqualToTheNextFreeCode) {
    // 1, then code 6 (not yet in the table: "1 1"), then 6 again ("1 1").
    const auto data = PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {6, 3}, {5, 3}});
    std::vector<uint8_t> out(8, 0xEE);
    LzwDecode(data, 5, 1, 8, false, out.data(), 2);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 5), (std::vector<uint8_t>{1, 1, 1, 1, 1}));
}

TEST(LzwDecoding, FullTableKeepsTwelveBitCodes) {
    std::vector<int> pixels;
    for (int i = 0; i < 5000; ++i) pixels.push_back((i * 7 + i / 13) & 0xFF);
    const auto data = LiteralCodes(8, pixels);
    std::vector<uint8_t> out(5000, 0);
    LzwDecode(data, 5000, 1, 8, false, out.data(), 8);
    int wrong = 0;
    for (int i = 0; i < 5000; ++i) wrong += out[size_t(i)] != pixels[size_t(i)];
    EXPECT_EQ(wrong, 0);
}

TEST(LzwDecoding, CorruptDataStopsWithinTheBuffer) {
    std::vector<uint8_t> out(64, 0);
    LzwDecode({12, 3, 0xFF, 0xFF, 0xFF, 0}, 8, 8, 8, false, out.data(), 8);  // code size out of range
    LzwDecode({2, 2, 0xFF, 0xFF, 0}, 8, 8, 8, true, out.data(), 2);          // codes far beyond the table
    LzwDecode({8}, 8, 8, 8, false, out.data(), 8);                           // no sub-blocks
    SUCCEED();
}

TEST(GifReading, TruncatedAndOddFiles) {
    // Ends right after the logical screen descriptor: empty, no error.
    TBytes screenOnly;
    screenOnly.Text("GIF89a").LE16(4).LE16(4).U8(0).U8(0).U8(0);
    EXPECT_TRUE(Load(screenOnly.Data)->GetEmpty());
    // A stray byte where a block should be ends reading with the frame read.
    auto stray = MakeGif(2, 1, 2, LiteralCodes(2, {1, 2}));
    stray.back() = 'x';
    stray.push_back(0x42);
    EXPECT_EQ(Load(stray)->FrameCount(), 1);
    // An unknown extension label ends reading; frames before it stay.
    auto unknown = MakeGif(2, 1, 2, LiteralCodes(2, {1, 2}));
    unknown.back() = '!';
    unknown.push_back(0x77);
    unknown.push_back(0);
    EXPECT_EQ(Load(unknown)->FrameCount(), 1);
    // Not a GIF: nothing.
    EXPECT_TRUE(Load({'G', 'I', 'X', '8', '9', 'a', 0, 0})->GetEmpty());
    // Data cut inside the frame's sub-blocks: the rows decoded stay.
    auto cut = MakeGif(4, 4, 2, LiteralCodes(2, std::vector<int>(16, 1)));
    cut.resize(cut.size() - 4);
    auto partial = Load(cut);
    ASSERT_EQ(partial->FrameCount(), 1);
    EXPECT_EQ(GetRValue(Pixel(partial->CurrentBitmap(), 0, 0)), 85);
    // A frame without any colour table cannot be decoded.
    TBytes noTable;
    noTable.Text("GIF89a").LE16(2).LE16(1).U8(0).U8(0).U8(0).Text(",").LE16(0).LE16(0).LE16(2).LE16(1).U8(0);
    noTable.Raw(LiteralCodes(2, {1, 2})).Text(";");
    EXPECT_THROW(Load(noTable.Data), EAbort);
}

TEST(GifWriting, OneBitFramesUseMinimumCodeSizeTwo) {
    TBitmap mono;
    mono.SetPixelFormat(pf1bit);
    mono.SetSize(10, 3);
    mono.GetCanvas()->FillRectWithColor(RGB(255, 255, 255), RECT{0, 0, 10, 3});
    mono.GetCanvas()->FillRectWithColor(RGB(0, 0, 0), RECT{2, 0, 5, 2});
    TGIFImage gif;
    gif.Assign(&mono);
    TMemoryStream stream;
    gif.SaveToStream(stream);
    EXPECT_EQ(gif.Frame(0)->Item->LzwData[0], 2);
    const auto bytes = Contents(stream);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
    auto back = Load(bytes);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(Pixel(back->CurrentBitmap(), x, y), Pixel(&mono, x, y));
}

TEST(GifWriting, FewColoursGiveASmallTableAndRoundTrip) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(40, 30);
    const COLORREF colours[5] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255), RGB(10, 20, 30), RGB(250, 250, 0)};
    for (int i = 0; i < 5; ++i)
        picture.GetCanvas()->FillRectWithColor(int32_t(colours[i]), RECT{i * 8, 0, i * 8 + 8, 30});
    TGIFImage gif;
    gif.Assign(&picture);
    TMemoryStream stream;
    gif.SaveToStream(stream);
    EXPECT_EQ(gif.Data->Table.Count, 8);
    auto back = Load(Contents(stream));
    ASSERT_EQ(back->GetWidth(), 40);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Pixel(back->CurrentBitmap(), i * 8 + 3, 10), colours[i]);
}

TEST(GifWriting, ManyColoursAndLongRunsRoundTrip) {
    // 8-bit pixels with long runs and noise: table clears and width changes.
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(300, 200);
    for (int y = 0; y < 200; ++y) {
        uint8_t* row = picture.GetScanLine(y);
        for (int x = 0; x < 300; ++x) {
            const int v = (y < 100) ? ((x * 31 + y * 17) % 200) : 40;
            row[x * 3] = uint8_t(v);
            row[x * 3 + 1] = uint8_t(v);
            row[x * 3 + 2] = uint8_t(v);
        }
    }
    TGIFImage gif;
    gif.Assign(&picture);
    TMemoryStream stream;
    gif.SaveToStream(stream);
    auto back = Load(Contents(stream));
    TBitmap* decoded = back->CurrentBitmap();
    TGIFImage again;
    again.Assign(&picture);
    again.EncodeFrames();
    // The encoded frame decodes to exactly the quantized pixels.
    TMemoryStream bmp;
    again.Frame(0)->DecodeToBmp(bmp);
    bmp.SetPosition(0);
    TBitmap direct;
    direct.LoadFromStream(bmp);
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 300; x += 11) EXPECT_EQ(Pixel(decoded, x, y), Pixel(&direct, x, y));
    EXPECT_EQ(Pixel(decoded, 5, 150), RGB(40, 40, 40));
}

TEST(GifReading, CorpusPictures) {
    for (const char* name : {"corpus_poi_drawing.gif", "corpus_odfpy_labels.gif"}) {
        SCOPED_TRACE(name);
        auto gif = Load(ReadFile(std::string(VLX_TEST_DATA) + "/pictures/" + name));
        EXPECT_GT(gif->GetWidth(), 0);
        EXPECT_GT(gif->GetHeight(), 0);
        TBitmap target;
        target.SetPixelFormat(pf24bit);
        target.SetSize(gif->GetWidth(), gif->GetHeight());
        target.GetCanvas()->StretchDraw(RECT{0, 0, gif->GetWidth(), gif->GetHeight()}, gif.get());
    }
}

}  // namespace
}  // namespace vlx
