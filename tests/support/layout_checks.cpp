#include "tests/support/layout_checks.h"

#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"

namespace vlx {

namespace {

const char* KindName(const TBox& box) {
    if (box.Kind == kKindPage) return "page";
    if (box.Flags & kBoxRegion) return "region";
    if (box.Flags & kBoxColumn) return "column";
    if (box.Flags & kBoxDropCap) return "drop cap";
    if (box.Flags & kBoxRowEnd) return "row end";
    if (box.Flags & kBoxCell) return "cell";
    if (box.Flags & kBoxTable) return "table";
    if (box.Flags & kBoxText) return "text";
    if (box.Flags & kBoxStory) return "story";
    return "box";
}

std::string RectText(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

int32_t ParIndexOf(const TLine& line) { return line.Par ? line.Par->Index() : -1; }

void DumpBox(const TBox& box, int32_t depth, std::string& out) {
    const std::string indent(size_t(depth) * 2, ' ');
    out += indent + KindName(box) + " flags " + std::to_string(box.Flags) + " story " + std::to_string(box.Story) +
           " column " + std::to_string(box.Column) + " index " + std::to_string(box.Index) + " bounds " +
           RectText(box.Bounds) + " insets " + RectText(box.Insets) + " content " + std::to_string(box.ContentHeight) +
           "\n";
    for (int32_t i = 0; i < box.Lines.Count; ++i) {
        const TLine* line = box.LineAt(i);
        if (!line) continue;
        out += indent + "  line par " + std::to_string(ParIndexOf(*line)) + " first " + std::to_string(line->First) +
               " count " + std::to_string(line->Count) + " top " + std::to_string(line->Top) + " height " +
               std::to_string(line->Height) + "\n";
    }
    for (int32_t i = 0; i < box.ChildCount(); ++i) DumpBox(*box.Child(i), depth + 1, out);
}

}  // namespace

std::string DumpBoxTree(const TBox& root) {
    std::string out;
    DumpBox(root, 0, out);
    return out;
}

std::string FirstDifference(std::string_view a, std::string_view b) {
    int32_t number = 1;
    while (!a.empty() || !b.empty()) {
        const size_t ea = a.find('\n');
        const size_t eb = b.find('\n');
        const std::string_view la = a.substr(0, ea);
        const std::string_view lb = b.substr(0, eb);
        if (la != lb || a.empty() != b.empty())
            return "line " + std::to_string(number) + " differs:\n  " + (a.empty() ? "(end)" : std::string(la)) +
                   "\n  " + (b.empty() ? "(end)" : std::string(lb));
        a = ea == std::string_view::npos ? std::string_view() : a.substr(ea + 1);
        b = eb == std::string_view::npos ? std::string_view() : b.substr(eb + 1);
        ++number;
    }
    return {};
}

}  // namespace vlx
