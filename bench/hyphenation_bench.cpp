// Hyphenation with the English patterns that come with the program: the
// words of a whole English word list through the trie of the pattern keys,
// against the plain scan of every key at every place of the word that the
// trie replaces; and loading the pattern file. The allocations counter
// shows that hyphenating allocates nothing once the buffers have grown.

#include <benchmark/benchmark.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "document/layout/hyphenation.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "proofing/spelling.h"

namespace {

using namespace vlx;

// Times TLangHyphData over a word list, a brute-force scan of the same pattern file, and the load
// of that file alone. One helper gives the pattern path and one cached list the words, so the
// first two runs share their input, and both stop with an error when either is missing. The scan
// takes at most 1,000 words, so compare the two by words per second, not by time per iteration.
std::u16string EnglishPatternFile() { return SpellcheckManager().HyphenationFile(0x0409); }

// The list is read once, on the first call; a file that cannot be opened gives an empty list,
// which callers must test for.
const std::vector<std::u16string>& Words() {
    static const std::vector<std::u16string> words = [] {
        std::vector<std::u16string> list;
        std::ifstream in("/usr/share/dict/american-english-small");
        for (std::string line; std::getline(in, line);) {
            const std::u16string word = Utf8ToUtf16(line);
            if (!word.empty() && word.size() <= size_t(TLangHyphData::kMaxWordLength)) list.push_back(word);
        }
        return list;
    }();
    return words;
}

void BM_HyphenateEnglishWords(benchmark::State& state) {
    TLangHyphData data(0x0409);
    if (!data.LoadPatternFile(EnglishPatternFile()) || Words().empty()) {
        state.SkipWithError("the English patterns or the word list are missing");
        return;
    }
    std::vector<int32_t> positions;
    positions.reserve(TLangHyphData::kMaxWordLength);
    for (const std::u16string& word : Words()) data.Hyphenate(word, positions);  // warm up
    // Taken after the warm-up pass, so that the growth of the buffers there stays out of the
    // reported difference.
    const int64_t before = vlx::bench::CountedAllocations();
    int64_t points = 0;
    for (auto _ : state) {
        vlx::bench::SetCountingAllocations(true);
        for (const std::u16string& word : Words()) {
            data.Hyphenate(word, positions);
            points += int64_t(positions.size());
        }
        vlx::bench::SetCountingAllocations(false);
    }
    benchmark::DoNotOptimize(points);
    const int64_t words = state.iterations() * int64_t(Words().size());
    state.SetItemsProcessed(words);
    state.counters["allocations"] = benchmark::Counter(double(vlx::bench::CountedAllocations() - before));
}
BENCHMARK(BM_HyphenateEnglishWords)->Unit(benchmark::kMillisecond);

// The plain scan: every key compared at every place where it may stand.
struct TScan {
    std::vector<std::u16string> Patterns, Keys;
    int32_t Left = 2, Right = 2;

    // A digit in a pattern rates the gap before the letter that follows it, and an odd rating
    // allows a break. For "abcde", w is ".abcde."; pattern "b1c" has key "bc", which matches at s
    // = 2, so its digit (k = 1) sets v[3] = 1 and m = 2 is reported: "ab-cde".
    void Points(std::u16string_view word, std::vector<int32_t>& points) const {
        points.clear();
        const int32_t length = int32_t(word.size());
        if (length < Left + Right) return;
        std::u16string w = u".";
        // Lowered unit by unit, so w stays exactly two longer than the word and its indexes still
        // map back.
        for (const char16_t c : word) w += char16_t(u_tolower(c));
        w += u".";
        // One more than w, for a digit that follows a key's last character at the very end.
        std::vector<int32_t> v(w.size() + 1, 0);
        for (size_t p = 0; p < Keys.size(); ++p) {
            const std::u16string& key = Keys[p];
            // Skipping longer keys also keeps the unsigned subtraction below from wrapping.
            if (key.empty() || key.size() > w.size()) continue;
            const size_t last = w.size() - key.size();
            size_t from = 1, to = last;
            if (key.front() == u'.')
                from = to = 0;
            else if (key.back() == u'.')
                from = to = last;
            for (size_t s = from; s <= to; ++s) {
                bool match = true;
                for (size_t k = 0; k < key.size() && match; ++k) match = key[k] == u'?' || key[k] == w[s + k];
                if (!match) continue;
                size_t k = 0;
                for (const char16_t c : Patterns[p]) {
                    if (c >= u'0' && c <= u'9')
                        v[s + k] = std::max(v[s + k], int32_t(c - u'0'));
                    else
                        ++k;
                }
            }
        }
        for (int32_t m = Left; m <= length - Right; ++m)
            if (v[size_t(m) + 1] % 2) points.push_back(m);
    }
};

void BM_ScanEnglishWords(benchmark::State& state) {
    TStringList lines;
    lines.LoadFromFile(EnglishPatternFile());
    TScan scan;
    scan.Right = 3;
    // The first two lines of the file are not taken as patterns.
    for (int32_t i = 2; i < lines.GetCount(); ++i) {
        std::u16string line = lines.GetW(i), key;
        for (const char16_t c : line)
            if (c < u'0' || c > u'9') key += c;
        scan.Patterns.push_back(line);
        scan.Keys.push_back(key);
    }
    if (scan.Keys.empty() || Words().empty()) {
        state.SkipWithError("the English patterns or the word list are missing");
        return;
    }
    // A thousand words are enough to show the rate.
    const size_t count = std::min<size_t>(Words().size(), 1000);
    std::vector<int32_t> points;
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i) scan.Points(Words()[i * (Words().size() / count)], points);
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}
BENCHMARK(BM_ScanEnglishWords)->Unit(benchmark::kMillisecond);

void BM_LoadEnglishPatterns(benchmark::State& state) {
    const std::u16string file = EnglishPatternFile();
    for (auto _ : state) {
        // A new object for each pass, so that no load finds patterns left by the one before.
        TLangHyphData data(0x0409);
        benchmark::DoNotOptimize(data.LoadPatternFile(file));
    }
}
BENCHMARK(BM_LoadEnglishPatterns)->Unit(benchmark::kMillisecond);

}  // namespace
