// The documents of the file dialogs' preview: corpus RTF files in each
// mode paint something, a plain-text file's properties list only its
// creation, and truncated or hostile files and a zero width give no
// preview or a bounded one.

#include "ui/shell/file_preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/paragraph.h"
#include "foundation/unicode.h"
#include "platform/gdi/gdi_api.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"

namespace vlx::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(VLX_CORPUS) / "rtf";

// The distinct colours of the preview painted into w x h pixels.
size_t PaintedColours(TPreviewDocument& preview, int w, int h, int offset = 0) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    preview.Paint(dc, -16, -offset, RECT{0, 0, w, h});
    std::set<COLORREF> colours;
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3) colours.insert(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return colours.size();
}

std::vector<std::u16string> Lines(TDoc& doc) {
    std::vector<std::u16string> lines;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPlainText text(*doc.Par(i));
        lines.emplace_back(text.Text);
    }
    return lines;
}

class FilePreview : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vlx-filepreview-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        delete app;
        fs::remove_all(folder);
    }
    TPreviewRequest Request(const fs::path& file, uint8_t mode, int width = 400) {
        TPreviewRequest r;
        r.FileName = Utf8ToUtf16(file.string());
        r.FilterIndex = 1;  // "Rich Text Format" in the program's open filters
        r.Mode = mode;
        r.Width = width;
        r.Height = 500;
        return r;
    }
    TApp* app = new TApp();
    fs::path folder;
};

TEST_F(FilePreview, CorpusRtfFilesPreviewInEachMode) {
    ASSERT_TRUE(fs::exists(kCorpus)) << "the corpus link is missing";
    for (const char* name : {"formatcorpus__lorem-ipsum.rtf", "pandoc__table_nested.rtf", "pandoc__footnote.rtf"}) {
        for (uint8_t mode : {kPreviewReadable, kPreviewPageLayout, kPreviewProperties}) {
            SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
            auto preview = OpenFilePreview(Request(kCorpus / name, mode));
            ASSERT_NE(preview, nullptr);
            EXPECT_GT(preview->Height(), 0);
            EXPECT_GT(PaintedColours(*preview, 400, 500), 2u);
        }
    }
    // Readable: one column as wide as the view (here as wide as the page);
    // the text goes on below.
    auto readable = OpenFilePreview(Request(kCorpus / "formatcorpus__lorem-ipsum.rtf", kPreviewReadable, 840));
    ASSERT_NE(readable, nullptr);
    EXPECT_LE(readable->Width(), 840);
    EXPECT_GT(readable->Height(), 500);
    EXPECT_GT(PaintedColours(*readable, 840, 500, 600), 2u);
    // Off: nothing is opened.
    EXPECT_EQ(OpenFilePreview(Request(kCorpus / "pandoc__footnote.rtf", kPreviewOff)), nullptr);
}

// The readable preview shows a page wider than the view smaller, so that
// its lines hold what they hold on paper; a narrow page keeps 100 %, and of
// two sections the wider page sets the zoom.
TEST_F(FilePreview, AReadablePreviewShrinksPagesWiderThanTheView) {
    const int32_t dpi = ScreenPixelsPerInch();
    struct TCase {
        const char* Name;
        const char* Rtf;
        int32_t PageTwips;  // the widest page
    } cases[] = {
            {"narrow", "{\\rtf1\\paperw2880 One two three.\\par}", 2880},
            {"wide", "{\\rtf1\\paperw24480 One two three.\\par}", 24480},
            {"mixed", "{\\rtf1\\paperw12240 One.\\sect\\sectd\\pgwsxn20160 Two.\\par}", 20160},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(folder / "page.rtf") << c.Rtf;
        auto preview = OpenFilePreview(Request(folder / "page.rtf", kPreviewReadable));
        ASSERT_NE(preview, nullptr);
        const int32_t view = 400 - 20;
        const int32_t expected = std::clamp(view * 100 / (c.PageTwips * dpi / 1440), 10, 100);
        TDoc& doc = *PreviewedDocument(*preview);
        EXPECT_NEAR(doc.Zoom, expected, 1);
        // The continuous page still fills the view.
        EXPECT_NEAR(doc.PageAt(0)->DeviceBounds.Width(), view, 3);
    }
}

TEST_F(FilePreview, APlainTextFilesPropertiesListOnlyItsCreation) {
    std::ofstream(folder / "notes.txt") << "Just text.\n";
    TPreviewRequest request = Request(folder / "notes.txt", kPreviewProperties);
    request.FilterIndex = 99;  // no format of its own: detected
    auto preview = OpenFilePreview(request);
    ASSERT_NE(preview, nullptr);
    const std::vector<std::u16string> lines = Lines(*PreviewedDocument(*preview));
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 12), u"Created on:\t");
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].empty()) << Utf16ToUtf8(lines[i]);
    // An RTF file lists the eight labels first, an empty one as "(None)".
    auto rtf = OpenFilePreview(Request(kCorpus / "formatcorpus__lorem-ipsum.rtf", kPreviewProperties));
    ASSERT_NE(rtf, nullptr);
    const std::vector<std::u16string> labels = Lines(*PreviewedDocument(*rtf));
    ASSERT_GE(labels.size(), 9u);
    EXPECT_EQ(labels[0].substr(0, 7), u"Title:\t");
    EXPECT_EQ(labels[7].substr(0, 9), u"Comment:\t");
    EXPECT_EQ(labels[8].substr(0, 12), u"Created on:\t");
}

TEST_F(FilePreview, TruncatedAndHostileFilesAndNoWidthAreBounded) {
    std::ifstream in(kCorpus / "pandoc__table_nested.rtf", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 100u);
    std::ofstream(folder / "half.rtf", std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::ofstream(folder / "deep.rtf", std::ios::binary) << "{\\rtf1 " << std::string(100000, '{') << "x";
    std::ofstream(folder / "junk.rtf", std::ios::binary) << std::string(5000, '\xFF');
    for (const char* name : {"half.rtf", "deep.rtf", "junk.rtf"}) {
        for (uint8_t mode : {kPreviewReadable, kPreviewPageLayout, kPreviewProperties}) {
            auto preview = OpenFilePreview(Request(folder / name, mode));
            if (preview) PaintedColours(*preview, 200, 200);
        }
    }
    for (int width : {0, -50, 1}) {
        auto preview = OpenFilePreview(Request(kCorpus / "pandoc__footnote.rtf", kPreviewReadable, width));
        ASSERT_NE(preview, nullptr) << width;
        EXPECT_GT(preview->Height(), 0);
    }
}

}  // namespace
}  // namespace vlx::testing
