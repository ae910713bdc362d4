// The document previewer: a file rendered into a bitmap at 100 % (the
// bitmap at least the monitor's size, bounded by the painting layer) or
// fitted to the bitmap's width, a second open closing the first, a failed
// open drawing nothing, and the status message kept.

#include "ui/docwindow/doc_previewer.h"

#include <filesystem>
#include <fstream>

#include "graphics/pictures/bitmaps.h"
#include "tests/ui/docwindow/doc_window_test_support.h"

namespace vlx::testing {
namespace {

namespace fs = std::filesystem;

class DocPreviewerTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        folder = fs::temp_directory_path() / ("vlx-previewer-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        SaveStatusMessageHook = [this] { ++saved; };
        RestoreStatusMessageHook = [this] { ++restored; };
    }
    void TearDown() override {
        SaveStatusMessageHook = nullptr;
        RestoreStatusMessageHook = nullptr;
        std::error_code error;
        fs::remove_all(folder, error);
        DocWindowTest::TearDown();
    }
    std::u16string Write(const std::string& name, const std::string& content) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.u16string();
    }
    // Pixels that are not white in the bitmap (every fourth each way).
    static int32_t Inked(TBitmap& bitmap) {
        int32_t inked = 0;
        TCanvas* canvas = bitmap.GetCanvas();
        for (int32_t y = 0; y < bitmap.GetHeight(); y += 4)
            for (int32_t x = 0; x < bitmap.GetWidth(); x += 4)
                if ((canvas->GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++inked;
        return inked;
    }
    fs::path folder;
    int32_t saved = 0, restored = 0;
};

TEST_F(DocPreviewerTest, RendersAtFullSizeOrFittedAndKeepsTheStatusMessage) {
    TDocPreviewer previewer;
    ASSERT_TRUE(previewer.Open(Write("a.rtf", ParagraphsRtf(20)), 7));
    EXPECT_EQ(previewer.OpenCount, 1);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(restored, 1);
    TBitmap bitmap;
    bitmap.SetSize(50, 40);
    previewer.Render(bitmap, false);
    EXPECT_GE(bitmap.GetWidth(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(bitmap.GetHeight(), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_LE(bitmap.GetWidth(), MaxPreviewSide());
    EXPECT_EQ(previewer.Doc->Zoom, 100);
    EXPECT_GT(Inked(bitmap), 0);

    TBitmap thumb;
    thumb.SetSize(200, 150);
    previewer.Render(thumb, true);
    EXPECT_EQ(thumb.GetWidth(), 200);
    EXPECT_EQ(thumb.GetHeight(), 150);
    EXPECT_GE(previewer.Doc->Zoom, 10);
    EXPECT_LT(previewer.Doc->Zoom, 100);
    // Narrower than the 40 pixels left aside: the zoom stays in range.
    thumb.SetSize(4, 4);
    previewer.Render(thumb, true);
    EXPECT_EQ(thumb.GetWidth(), 4);
    EXPECT_GE(previewer.Doc->Zoom, 10);
    EXPECT_LE(previewer.Doc->Zoom, 500);
}

TEST_F(DocPreviewerTest, AHugePageIsBoundedByThePaintingLayer) {
    TDocPreviewer previewer;
    // 22 inches square: far beyond the monitor, still within the limit.
    ASSERT_TRUE(previewer.Open(Write("big.rtf", "{\\rtf1\\paperw31680\\paperh31680 Big\\par}"), 7));
    TBitmap bitmap;
    previewer.Render(bitmap, false);
    EXPECT_GT(bitmap.GetWidth(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(bitmap.GetWidth(), MaxPreviewSide());
    EXPECT_LE(int64_t(MaxPreviewSide()) * MaxPreviewSide() * 4, int64_t(1) << 30);
}

TEST_F(DocPreviewerTest, ASecondOpenClosesTheFirstAndAFailedOpenHoldsNothing) {
    TDocPreviewer previewer;
    ASSERT_TRUE(previewer.Open(Write("a.rtf", ParagraphsRtf(2)), 7));
    ASSERT_TRUE(previewer.Open(Write("b.rtf", ParagraphsRtf(3, "Other")), 7));
    EXPECT_NE(previewer.Doc.get(), nullptr);
    EXPECT_EQ(previewer.OpenCount, 1);
    EXPECT_EQ(saved, 2);
    EXPECT_FALSE(previewer.Open((folder / "missing.rtf").u16string(), 7));
    EXPECT_EQ(previewer.OpenCount, 0);
    EXPECT_EQ(previewer.Doc, nullptr);
    EXPECT_EQ(saved, restored);
    // Nothing held: rendering draws nothing and keeps the bitmap.
    TBitmap bitmap;
    bitmap.SetSize(30, 20);
    previewer.Render(bitmap, false);
    EXPECT_EQ(bitmap.GetWidth(), 30);
}

}  // namespace
}  // namespace vlx::testing
