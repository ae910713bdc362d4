#include "tests/support/layout_documents.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"

namespace vlx {

namespace {

const char* const kWords[] = {"the",    "of",      "layout", "a",         "box",  "page",       "column",
                              "table",  "cell",    "row",    "paragraph", "line", "footnote",   "keep",
                              "widow",  "orphan",  "and",    "with",      "into", "pagination", "word",
                              "height", "spacing", "break",  "text",      "to",   "in",         "it"};

// A 1 x 1 PNG as RTF picture data: the picture of the shapes written here.
constexpr const char* kPixelPngHex =
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478da63706838000002840181186a"
        "74870000000049454e44ae426082";

// The shape property group "{\sp{\sn name}{\sv value}}".
std::string ShapeProp(const char* name, const std::string& value) {
    return std::string("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}";
}
std::string ShapeProp(const char* name, int64_t value) { return ShapeProp(name, std::to_string(value)); }

// A picture of the given shown size in twips.
std::string PixelPicture(int64_t width, int64_t height) {
    return "{\\pict\\pngblip\\picwgoal" + std::to_string(width) + "\\pichgoal" + std::to_string(height) + " " +
           kPixelPngHex + "}";
}

// "\shpleft.." to "\shpbottom..": a shape's rectangle relative to its anchor.
std::string ShapeRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return "\\shpleft" + std::to_string(left) + "\\shptop" + std::to_string(top) + "\\shpright" +
           std::to_string(right) + "\\shpbottom" + std::to_string(bottom);
}

// A wrap polygon property ("8;count;(x,y)...").
std::string WrapPolygonProp(const std::vector<std::pair<int64_t, int64_t>>& points) {
    std::string text = "8;" + std::to_string(points.size());
    for (const auto& [x, y] : points) text += ";(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return ShapeProp("pWrapPolygonVertices", text);
}

class TWriter {
public:
    TWriter(const TChoices& next, bool hostile, bool shapes) : Next(next), Hostile(hostile), Shapes(shapes) {}

    // A value in 0 .. n - 1.
    int32_t Pick(int32_t n) { return n <= 1 ? 0 : int32_t(Next() % uint32_t(n)); }
    bool OneIn(int32_t n) { return Pick(n) == 0; }

    void Words(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            Out += kWords[Pick(int32_t(std::size(kWords)))];
            Out += ' ';
        }
    }

    void PageSetup() {
        if (Hostile && OneIn(3)) {
            // 180 twips of text each way.
            Out += "\\paperw1440\\paperh1440\\margl630\\margr630\\margt630\\margb630";
        } else {
            Out += "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440";
        }
        Columns();
    }

    void Columns() {
        const int32_t columns = OneIn(4) ? 2 + Pick(Hostile ? 8 : 2) : 1;
        if (columns > 1) Out += "\\cols" + std::to_string(columns) + "\\colsx360";
    }

    void ParagraphProps() {
        Out += "\\pard\\plain";
        if (OneIn(8)) Out += "\\keepn";
        if (OneIn(8)) Out += "\\keep";
        if (OneIn(24)) Out += "\\pagebb";
        Out += OneIn(2) ? "\\widctlpar" : "\\nowidctlpar";
        if (OneIn(3)) Out += "\\sb" + std::to_string(Pick(4) * 120);
        if (OneIn(3)) Out += "\\sa" + std::to_string(Pick(4) * 120);
        if (OneIn(4)) Out += "\\fs" + std::to_string(16 + Pick(5) * 8);
        Out += ' ';
    }

    void Paragraph() {
        ParagraphProps();
        Words(3 + Pick(OneIn(4) ? 250 : 60));
        Out += "\\par\n";
    }

    void NoteParagraph() {
        ParagraphProps();
        Words(2 + Pick(20));
        const int32_t noteWords = Hostile && OneIn(3) ? 400 + Pick(1500) : 3 + Pick(60);
        Out += "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} ";
        Words(noteWords);
        Out += "}";
        Words(Pick(20));
        Out += "\\par\n";
    }

    void Break() {
        ParagraphProps();
        Words(1 + Pick(10));
        Out += OneIn(2) ? "\\page " : "\\column ";
        Words(1 + Pick(10));
        Out += "\\par\n";
    }

    void SectionBreak() {
        ParagraphProps();
        Words(1 + Pick(10));
        Out += "\\sect\\sectd";
        if (OneIn(2)) Out += "\\sbknone";
        Columns();
        Out += '\n';
    }

    // ---- shapes

    // A length or offset in twips: ordinary ones, and in hostile documents
    // now and then none, a negative one or one beyond any page.
    int64_t Extent(int64_t base, int32_t spread) {
        if (Hostile) {
            switch (Pick(12)) {
                case 0: return 0;
                case 1: return -1 - Pick(20000);
                case 2: return INT32_MAX - Pick(3);
                case 3: return INT32_MIN + Pick(3);
                case 4: return 30000 + Pick(100000);
                default: break;
            }
        }
        return base + Pick(spread);
    }

    // A positioning or wrap value in 0 .. n - 1, or out of range now and then.
    int32_t Choice(int32_t n) { return Hostile && OneIn(12) ? Pick(2) ? -1 - Pick(3) : n + Pick(1000) : Pick(n); }

    // A floating shape anchored where it is written: a picture or a
    // horizontal rule with its rectangle, wrap kind and side, drawing order,
    // positions and relations, wrap distances, now and then a wrap polygon.
    void FloatingShape(bool cheap) {
        const int64_t left = Extent(-1000, 8000), top = Extent(-2000, 6000);
        const int64_t width = Extent(100, 4000), height = Extent(100, 4000);
        const auto sum = [](int64_t a, int64_t b) { return std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX); };
        Out += "{\\shp{\\*\\shpinst" + ShapeRect(left, top, sum(left, width), sum(top, height));
        Out += "\\shpwr" + std::to_string(1 + Choice(5));
        Out += "\\shpwrk" + std::to_string(Choice(4));
        Out += "\\shpz" + std::to_string(Hostile && OneIn(8) ? int64_t(INT32_MAX) - Pick(2) : Pick(40));
        if (!OneIn(6)) Out += ShapeProp("shapeType", 75);
        if (OneIn(2)) Out += ShapeProp("posh", Choice(6));
        if (OneIn(2)) Out += ShapeProp("posrelh", Choice(8));
        if (OneIn(2)) Out += ShapeProp("posv", Choice(6));
        if (OneIn(2)) Out += ShapeProp("posrelv", Choice(8));
        for (const char* distance : {"dxWrapDistLeft", "dyWrapDistTop", "dxWrapDistRight", "dyWrapDistBottom"})
            if (OneIn(4)) Out += ShapeProp(distance, Extent(0, 400) * 635);
        if (OneIn(6)) Out += ShapeProp("fBehindDocument", 1);
        if (OneIn(6)) Out += ShapeProp("fLayoutInCell", Pick(2));
        if (OneIn(3)) {
            // Mostly inside the shape's square; in hostile documents also
            // fewer than three points or points far outside.
            std::vector<std::pair<int64_t, int64_t>> points(size_t(Hostile && OneIn(3) ? Pick(3) : 3 + Pick(10)));
            for (auto& [x, y] : points) {
                const bool far = Hostile && OneIn(4);
                x = far ? int64_t(Pick(2) ? INT32_MAX : INT32_MIN) / (1 + Pick(4)) : Pick(21601);
                y = far ? int64_t(Pick(2) ? INT32_MAX : INT32_MIN) / (1 + Pick(4)) : Pick(21601);
            }
            if (!points.empty() && OneIn(2)) points.push_back(points.front());
            Out += WrapPolygonProp(points);
        }
        if (cheap || OneIn(6)) {
            Out += ShapeProp("fHorizRule", 1);
            if (OneIn(2)) Out += ShapeProp("pctHR", Choice(101));
        } else {
            Out += ShapeProp("pib", PixelPicture(Extent(15, 3000), Extent(15, 3000)));
        }
        Out += "}}";
    }

    // A picture or a horizontal rule in the line.
    void InlineShape() {
        if (OneIn(3)) {
            Out += "{\\pict{\\*\\picprop" + ShapeProp("fHorizRule", 1);
            if (OneIn(2)) Out += ShapeProp("pctHR", Choice(101));
            if (OneIn(2)) Out += ShapeProp("dxHeightHR", Extent(10, 200));
            if (OneIn(2)) Out += ShapeProp("dxWidthHR", Extent(100, 9000));
            Out += "}}";
            return;
        }
        Out += PixelPicture(Extent(15, 5000), Extent(15, 5000));
    }

    // A paragraph anchoring floating shapes, a few or, in hostile
    // documents a thousand; some in hidden text, which never gets
    // a line.
    void ShapeParagraph() {
        ParagraphProps();
        Words(Pick(30));
        // One crowd a document at most; and when the choices run out (all
        // zero), none.
        const bool crowd = Hostile && !Crowded && Pick(30) == 29;
        Crowded = Crowded || crowd;
        const int32_t shapes = crowd ? 1000 : 1 + Pick(Hostile ? 12 : 3);
        for (int32_t i = 0; i < shapes; ++i) {
            const bool hidden = !crowd && OneIn(12);
            if (hidden) Out += "{\\v ";
            // A crowd is mostly rules, which need no picture file.
            FloatingShape(crowd && i % 50 != 0);
            if (hidden) Out += "}";
            if (!crowd) Words(Pick(12));
        }
        if (OneIn(3)) InlineShape();
        Words(Pick(40));
        Out += "\\par\n";
    }

    // A header or footer with a floating shape.
    void HeaderFooterShapes() {
        for (const char* story : {"\\header", "\\footer"}) {
            if (Pick(3) != 2) continue;
            Out += std::string("{") + story + "\\pard\\plain ";
            Words(1 + Pick(6));
            FloatingShape(false);
            Words(Pick(6));
            Out += "\\par}\n";
        }
    }

    void Table() {
        const int32_t rows = 1 + Pick(Hostile ? 12 : 6);
        const int32_t cells = Hostile && OneIn(4) ? 63 : 1 + Pick(5);
        // A cell as wide as the page's text width shared out, or far wider.
        const int32_t cellWidth = Hostile && OneIn(3) ? 3000 + Pick(4000) : std::max(200, 9000 / cells);
        const bool header = OneIn(3);
        // A damaged table: its last row is never closed, its last cell
        // perhaps not either.
        const bool unclosed = Hostile && OneIn(8);
        std::string merges(size_t(cells), 0);
        for (int32_t r = 0; r < rows; ++r) {
            Out += "\\trowd\\trgaph108";
            if (header && r == 0) Out += "\\trhdr";
            if (OneIn(4)) Out += "\\trkeep";
            if (OneIn(6)) Out += "\\trrh" + std::to_string((OneIn(2) ? -1 : 1) * (200 + Pick(800)));
            for (int32_t c = 0; c < cells; ++c) {
                // A vertical merge runs down from a first cell while the
                // choices say so.
                if (merges[size_t(c)] && r > 0 && OneIn(2)) {
                    Out += "\\clvmrg";
                } else if (r + 1 < rows && OneIn(8)) {
                    Out += "\\clvmgf";
                    merges[size_t(c)] = 1;
                } else {
                    merges[size_t(c)] = 0;
                }
                if (OneIn(4)) Out += "\\clbrdrt\\brdrs\\brdrw" + std::to_string(10 + Pick(60));
                Out += "\\cellx" + std::to_string((c + 1) * cellWidth);
            }
            Out += '\n';
            for (int32_t c = 0; c < cells; ++c) {
                Out += "\\pard\\plain\\intbl ";
                // Wide rows hold little; now and then a cell taller than a page.
                if (cells > 8)
                    Words(Pick(4));
                else
                    Words(Hostile && OneIn(20) ? 1500 : Pick(30));
                if (Shapes && OneIn(10)) FloatingShape(false);
                if (OneIn(6)) {
                    Out += "\\par ";
                    Words(Pick(20));
                }
                const bool last = unclosed && r + 1 == rows && c + 1 == cells;
                Out += last && OneIn(2) ? "\\par " : "\\cell ";
            }
            Out += unclosed && r + 1 == rows ? "\n" : "\\row\n";
        }
    }

    std::string Document(int32_t blocks) {
        Out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}";
        PageSetup();
        Out += '\n';
        if (Shapes) HeaderFooterShapes();
        for (int32_t b = 0; b < blocks; ++b) {
            if (Shapes && Pick(3) == 2) {
                ShapeParagraph();
                continue;
            }
            const int32_t kind = Pick(20);
            if (kind < 11)
                Paragraph();
            else if (kind < 14)
                NoteParagraph();
            else if (kind < 17)
                Table();
            else if (kind < 19)
                Break();
            else
                SectionBreak();
        }
        Out += "\\pard\\plain end\\par}";
        return std::move(Out);
    }

private:
    const TChoices& Next;
    bool Hostile;
    bool Shapes;
    bool Crowded = false;  // a paragraph anchors a crowd of shapes
    std::string Out;
};

}  // namespace

std::string MixedDocumentRtf(const TChoices& next, int32_t blocks, bool hostile, bool shapes) {
    TWriter writer(next, hostile, shapes);
    return writer.Document(blocks);
}

std::string FloatingShapePagesRtf(int32_t pages, int32_t wrapType) {
    std::string out =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
            "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    // An octagon inside the shape's square.
    const std::vector<std::pair<int64_t, int64_t>> octagon = {
            {6300, 0}, {15300, 0}, {21600, 6300}, {21600, 15300}, {15300, 21600}, {6300, 21600}, {0, 15300}, {0, 6300}};
    for (int32_t page = 0; page < pages; ++page) {
        for (int32_t par = 0; par < 5; ++par) {
            out += "\\pard\\plain\\fs24 ";
            if (par == 0 && wrapType != 0) {
                // Left, middle and right of the column, 2 by 1.5 inches.
                const int32_t left = (page % 3) * 3240;
                out += "{\\shp{\\*\\shpinst" + ShapeRect(left, 240, left + 2880, 240 + 2160) + "\\shpwr" +
                       std::to_string(wrapType) + "\\shpwrk0\\shpz" + std::to_string(page) + ShapeProp("shapeType", 75);
                if (wrapType == 4 || wrapType == 5) out += WrapPolygonProp(octagon);
                out += ShapeProp("pib", PixelPicture(2880, 2160)) + "}}";
            }
            for (int32_t w = 0; w < 90; ++w) {
                out += kWords[size_t(page * 7 + par * 13 + w) % std::size(kWords)];
                out += ' ';
            }
            out += par == 4 && page + 1 < pages ? "\\page\\par\n" : "\\par\n";
        }
    }
    out += "}";
    return out;
}

std::string FixedLineRtf(const std::string& body, int32_t textHeight, const std::string& extra) {
    const int32_t margin = 720;
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh" +
           std::to_string(textHeight + 2 * margin) + "\\margl1440\\margr1440\\margt" + std::to_string(margin) +
           "\\margb" + std::to_string(margin) + extra + "\\pard\\plain\\sl-240\\slmult0\\sa0\\sb0 " + body + "}";
}

std::string FixedLinePars(int32_t n, const std::string& props, const std::string& word) {
    std::string body;
    for (int32_t i = 0; i < n; ++i) body += "\\pard\\sl-240\\slmult0" + props + " " + word + "\\par ";
    return body;
}

std::string RepeatedWords(int32_t n) {
    std::string text;
    for (int32_t i = 0; i < n; ++i) text += "word ";
    return text;
}

namespace {

int32_t PageIndexOfLine(const TLine* line) {
    const TPage* page = PageOfLine(line);
    return page ? page->Index : -1;
}

}  // namespace

int32_t FirstPageOf(const TDoc& doc, int32_t i) {
    const TPar& par = *doc.Par(i);
    return par.LineCount() > 0 ? PageIndexOfLine(par.LineAt(0)) : -1;
}

int32_t LastPageOf(const TDoc& doc, int32_t i) {
    const TPar& par = *doc.Par(i);
    return par.LineCount() > 0 ? PageIndexOfLine(par.LineAt(par.LineCount() - 1)) : -1;
}

}  // namespace vlx
