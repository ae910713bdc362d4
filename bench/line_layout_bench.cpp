// Line layout: forming the lines of 10,000 mixed paragraphs (several fonts
// and sizes, bold and italic runs, tabs, justification, indents, automatic
// hyphenation on), reported as lines per second; and re-forming one
// paragraph after a one-character change, as typing does.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/tab_tables.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"

namespace {

using namespace vlx;

// The constructor of TMixedDocument makes exactly this many paragraphs, and the forming benchmark
// indexes paragraphs by the same bound, so both must keep using it.
constexpr int32_t kParagraphs = 10000;
constexpr int32_t kWidth = 9360;  // 6.5 inches of text, in twips

const char16_t* const kWords[] = {
        u"the",
        u"of",
        u"and",
        u"a",
        u"to",
        u"in",
        u"is",
        u"you",
        u"that",
        u"it",
        u"he",
        u"was",
        u"for",
        u"on",
        u"are",
        u"as",
        u"with",
        u"his",
        u"they",
        u"at",
        u"be",
        u"this",
        u"have",
        u"from",
        u"word",
        u"paragraph",
        u"line",
        u"document",
        u"processor",
        u"layout",
        u"measurement",
        u"justified",
        u"typesetting",
        u"international",
        u"responsibility",
        u"characteristics",
        u"representative",
        u"unquestionably",
        u"hyphenation",
        u"consideration",
        u"development",
        u"environment",
        u"organization",
        u"understanding",
        u"communication",
        u"extraordinary",
        u"circumstances",
        u"nevertheless",
        u"approximately",
        u"comprehensive",
};

// A document of mixed paragraphs, built once; runs resolved.
class TMixedDocument {
public:
    // Everything Fill reads from the object, the faces and the tab table, has to be set before the
    // loop that calls it.
    TMixedDocument() {
        Doc.HyphOptions.Auto = 1;
        TFontManager& fonts = FontManager();
        for (const char16_t* name : {u"Liberation Sans", u"Liberation Serif", u"DejaVu Sans", u"Carlito"})
            Faces.push_back(int32_t(fonts.FindRegFont(name, 0)->Handle));
        // The last stop, at 9000, lies within the text width of 9360.
        TTabTable tabs;
        AddTabStop(tabs, 1440, kTabLeft, 0);
        AddTabStop(tabs, 4320, kTabCentre, 0);
        AddTabStop(tabs, 7200, kTabDecimal, 1);
        AddTabStop(tabs, 9000, kTabRight, 2);
        SortTabStops(tabs);
        TabTable = TabManager().FindOrAddTable(tabs);

        // A fixed seed, and plain remainders instead of library distributions, give the same text
        // on each run, so timings can be compared.
        std::mt19937 random(24);
        // A new document already holds paragraph 0, so AddPar is called only from i = 1 on and the
        // total stays at kParagraphs.
        TPar* par = Doc.Par(0);
        for (int32_t i = 0; i < kParagraphs; ++i) {
            if (i > 0) par = Doc.AddPar(kStoryMain);
            Fill(*par, i, random);
            par->ResolveRuns();
        }
        // As a document that was read: each paragraph knows its index.
        Doc.RenumberParsFrom(0);
    }

    TDoc Doc;

private:
    void Fill(TPar& par, int32_t i, std::mt19937& random) {
        constexpr int32_t kSizes[] = {20, 22, 24, 24, 28, 36};
        // The test for 3 comes first and wins where both hold: i = 15 satisfies 15 % 3 == 0 and 15
        // % 7 == 1 and gets 3, while i = 1 gets 1 and i = 2 gets 0.
        par.Format.Alignment = int8_t(i % 3 == 0 ? 3 : i % 7 == 1 ? 1 : 0);
        // The negative first indent is given only where the next line sets a left indent of 720,
        // so the two add up to 360 and not to less than zero.
        par.Format.FirstIndent = int16_t(i % 5 == 0 ? -360 : i % 5 == 1 ? 360 : 0);
        par.Format.LeftIndent = int16_t(i % 5 == 0 ? 720 : 0);
        par.Format.RightIndent = int16_t(i % 4 == 0 ? 360 : 0);
        // These are i = 9, 19, 29 and so on: odd, with i % 5 == 4, so none of the indents above
        // applies and the tab stops are met at full width.
        const bool tabbed = i % 10 == 9;
        if (tabbed) par.Format.TabTable = int16_t(TabTable);
        // With four faces and six sizes the pairing of face and size repeats every 12 paragraphs.
        par.AppendCode(kCharFont, Faces[size_t(i) % Faces.size()]);
        par.AppendCode(kCharSize, kSizes[size_t(i) % std::size(kSizes)]);
        // From 20 to 119 words.
        const int32_t words = 20 + int32_t(random() % 100);
        for (int32_t w = 0; w < words; ++w) {
            // This holds at w = 0 too, so a tabbed paragraph begins with a tab and a number; the
            // point in 12.50 gives the decimal stop something to align on.
            if (tabbed && w % 6 == 0) {
                par.AppendSpecialChar(kCharTab);
                par.AppendText(u"12.50");
            }
            if (random() % 17 == 0) par.AppendCode(kCharBold, 1);
            if (random() % 23 == 0) par.AppendCode(kCharItalic, 1);
            par.AppendText(kWords[random() % std::size(kWords)]);
            // Bold and italic stay on across words until this one-in-five draw ends both, so runs
            // vary in length. The codes are appended even when neither is on.
            if (random() % 5 == 0) {
                par.AppendCode(kCharBold, 0);
                par.AppendCode(kCharItalic, 0);
            }
            par.AppendText(w % 12 == 11 ? u". " : u" ");
        }
        par.AppendSpecialChar(kCharParEnd);
    }

    std::vector<int32_t> Faces;
    int32_t TabTable = 0;
};

// Built at the first call and never deleted, so repeated runs of a benchmark do not pay for it
// again. Both benchmarks share it, and a letter changed by the second stays changed.
TMixedDocument& Mixed() {
    static TMixedDocument* document = new TMixedDocument;
    return *document;
}

void BM_FormLinesOfMixedParagraphs(benchmark::State& state) {
    TDoc& doc = Mixed().Doc;
    int64_t lines = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kParagraphs; ++i) {
            TPar& par = *doc.Par(i);
            par.FormatLines(0, kWidth, nullptr);
            lines += par.LineCount();
        }
    }
    // The rate divides the lines of all passes by the elapsed time; the counter below divides them
    // by the passes.
    state.counters["lines_per_second"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.counters["lines_per_pass"] = double(lines) / double(state.iterations());
}
BENCHMARK(BM_FormLinesOfMixedParagraphs)->Unit(benchmark::kMillisecond);

// One character of a long paragraph changes (a letter in its middle
// alternates between two), then the paragraph's lines are formed again.
void BM_ReformOneParagraphAfterAnEdit(benchmark::State& state) {
    TDoc& doc = Mixed().Doc;
    // The longest of the first hundred paragraphs.
    int32_t longest = 0;
    for (int32_t i = 1; i < 100; ++i)
        if (doc.Par(i)->Length > doc.Par(longest)->Length) longest = i;
    TPar& par = *doc.Par(longest);
    // Lines are formed once before timing, so that the loop measures forming them again.
    par.FormatLines(0, kWidth, nullptr);
    TMemory& text = *par.Text;
    // A letter past the middle of the text, found item by item.
    int32_t at = 0;
    // Items differ in size, so an offset picked directly could land inside a formatting code.
    // Stepping from the start keeps to item boundaries; a two-byte item from 'a' upwards rules out
    // spaces, digits and full stops.
    while (at < text.Size) {
        const int32_t size = ItemSizeAt(text, at);
        if (at > text.Size / 2 && size == 2 && ReadUnit(text.Data + at) >= u'a') break;
        at += size;
    }
    if (at >= text.Size) {
        state.SkipWithError("no letter to change");
        return;
    }
    int64_t lines = 0;
    for (auto _ : state) {
        // An 'e' becomes m, then w, then m again. Each replacement has the same size, so the text
        // keeps its length and the offset stays valid for all iterations.
        const uint16_t unit = ReadUnit(text.Data + at);
        WriteUnit(text.Data + at, unit == u'm' ? u'w' : u'm');
        // The unit was written straight into the buffer, not through the paragraph, so text cached
        // from before the change has to be dropped before the lines are formed.
        ClearParTextCache();
        par.FormatLines(0, kWidth, nullptr);
        lines += par.LineCount();
    }
    state.counters["lines"] = double(lines) / double(state.iterations());
    state.counters["paragraph_length"] = par.Length;
}
BENCHMARK(BM_ReformOneParagraphAfterAnEdit)->Unit(benchmark::kMicrosecond);

}  // namespace
