// Every RTF document of the corpus that holds shapes opens and is laid out
// to its end, every floating shape on a page, and is saved as RTF; opened
// again, it holds the same shapes, of the same kind, size and wrapping, at
// the same anchors.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// What a shape must keep through saving and opening again.
struct TShapeFacts {
    int32_t AnchorPar = -1;
    int32_t AnchorOffset = 0;
    bool Floating = false;
    bool Rule = false;
    uint8_t Layer = 0;
    int32_t WrapType = 0;
    int32_t WrapSide = 0;
    int32_t ZOrder = 0;
    int32_t NaturalWidth = 0;
    int32_t NaturalHeight = 0;
    int32_t ScaleX = 0;
    int32_t ScaleY = 0;
    TRect Bounds;
    std::vector<TWrapPoint> WrapPolygon;
    std::vector<std::pair<int32_t, int32_t>> Pairs;

    auto Key() const { return std::tie(AnchorPar, AnchorOffset, Layer, ZOrder); }
    bool operator==(const TShapeFacts&) const = default;
};

void PrintTo(const TShapeFacts& f, std::ostream* os) {
    *os << "anchor (" << f.AnchorPar << ", " << f.AnchorOffset << ")" << (f.Floating ? " floating" : " in line")
        << (f.Rule ? " rule" : "") << " layer " << int(f.Layer) << " wrap " << f.WrapType << "/" << f.WrapSide << " z "
        << f.ZOrder << " natural " << f.NaturalWidth << "x" << f.NaturalHeight << " scale " << f.ScaleX << "/"
        << f.ScaleY << " bounds (" << f.Bounds.Left << ", " << f.Bounds.Top << ", " << f.Bounds.Right << ", "
        << f.Bounds.Bottom << ") polygon " << f.WrapPolygon.size() << " properties " << f.Pairs.size();
}

// The shapes in anchor order (the document laid out, so that every
// anchor is resolved).
std::vector<TShapeFacts> FactsOf(const TDoc& doc) {
    std::vector<TShapeFacts> facts;
    for (const TShape* s : doc.Shapes) {
        TShapeFacts f;
        if (s->AnchorPar) f.AnchorPar = s->AnchorPar->Index();
        f.AnchorOffset = s->AnchorOffset;
        f.Floating = s->AnchorField != nullptr;
        f.Rule = s->IsHorizontalRule();
        f.Layer = s->Layer;
        f.WrapType = s->Props.WrapType;
        f.WrapSide = s->Props.WrapSide;
        f.ZOrder = s->Props.ZOrder;
        f.NaturalWidth = s->Props.NaturalWidth;
        f.NaturalHeight = s->Props.NaturalHeight;
        f.ScaleX = s->Props.ScaleX;
        f.ScaleY = s->Props.ScaleY;
        f.Bounds = s->Props.Bounds;
        f.WrapPolygon = s->Props.WrapPolygon;
        f.Pairs = s->Props.Pairs();
        facts.push_back(std::move(f));
    }
    std::stable_sort(facts.begin(), facts.end(), [](const auto& a, const auto& b) { return a.Key() < b.Key(); });
    return facts;
}

// The corpus's RTF documents that name a shape or a picture.
std::vector<fs::path> DocumentsWithShapes() {
    std::vector<fs::path> paths;
    const fs::path folder = fs::path(VLX_CORPUS) / "rtf";
    if (!fs::is_directory(folder)) return paths;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".rtf") continue;
        const std::string bytes = ReadFileBytes(entry.path().string());
        if (bytes.find("\\shp") != std::string::npos || bytes.find("\\pict") != std::string::npos)
            paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(RtfShapesCorpus, ShapesSurviveLayoutSavingAndOpeningAgain) {
    const std::vector<fs::path> paths = DocumentsWithShapes();
    if (paths.empty()) GTEST_SKIP() << "no corpus";
    const TFixedSaveClock clock;
    int32_t documents = 0, floating = 0;
    for (const fs::path& path : paths) {
        SCOPED_TRACE(path.filename().string());
        TDoc doc(false);
        ASSERT_NE(ReadRtfText(doc, ReadFileBytes(path.string())), 0);
        if (doc.Shapes.Count == 0) continue;
        ++documents;
        doc.PaginateToEnd();
        EXPECT_TRUE(doc.PaginationComplete);
        for (const TShape* s : doc.Shapes) {
            if (!s->AnchorField) continue;
            EXPECT_NE(s->Page, nullptr) << "a floating shape without a page";
        }
        const std::vector<TShapeFacts> before = FactsOf(doc);
        for (const TShapeFacts& f : before) floating += f.Floating;

        TDoc again(false);
        ASSERT_NE(ReadRtfText(again, SavedRtf(doc)), 0);
        again.PaginateToEnd();
        EXPECT_EQ(FactsOf(again), before);
    }
    EXPECT_GE(documents, 7);
    EXPECT_GE(floating, 2);
}

}  // namespace
}  // namespace vlx
