#include "tests/support/layout_documents.h"

#include <algorithm>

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

class TWriter {
public:
    TWriter(const TChoices& next, bool hostile) : Next(next), Hostile(hostile) {}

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
        for (int32_t b = 0; b < blocks; ++b) {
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
    std::string Out;
};

}  // namespace

std::string MixedDocumentRtf(const TChoices& next, int32_t blocks, bool hostile) {
    TWriter writer(next, hostile);
    return writer.Document(blocks);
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
