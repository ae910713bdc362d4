#pragma once
// The hyphenation engine: Liang-style letter patterns read from a pattern
// file per language, and the user's exception words per language, kept in
// the settings (section "Hyphenation", key = the decimal language id, one
// hyphenated word per line).
//
// Pattern file: plain text read by the string-list loader (UTF-8 with a
// byte-order mark), one pattern per line. Only the first two lines may set
// "LEFTHYPHENMIN" or "RIGHTHYPHENMIN" (the keyword, one separator, an
// integer); empty lines and lines starting with "#" or "%" are comments;
// everything from "/" on is dropped. A pattern is letters with digits
// between them; "." at its start or end anchors it to the word's start or
// end, and "?" matches any one character.
//
// Patterns are kept in a trie of their keys (the patterns without digits),
// so a word is matched in time that depends on the word, not on the number
// of patterns; the points are those of matching every pattern at every
// place of the word.
//
// THyphManager holds the data of every language asked for so far; it is
// process-wide and used on the UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

// The manual hyphenation session: the line it works on and what layout
// found at the end of that line (TDoc::HyphenSession).
struct THyphenSessionWord {
    // The word that could be split there (positions in the paragraph;
    // Start -1 none) and its points, each the position of the letter after
    // which it may break.
    int32_t Start = -1;
    int32_t End = -1;
    std::vector<int32_t> Points;
};
struct THyphenSession {
    int32_t Par = -1;  // -1 none
    int32_t Line = -1;
    THyphenSessionWord Word;
};

class TStrings;
struct TKeptSection;

class TLangHyphData final {
public:
    explicit TLangHyphData(int32_t language) : Language(language) {}
    TLangHyphData(const TLangHyphData&) = delete;
    TLangHyphData& operator=(const TLangHyphData&) = delete;
    ~TLangHyphData();

    // The normalised language id.
    int32_t Language;
    // Fewest letters before and after a hyphen, within 1..kMaxWordLength.
    int32_t LeftMin = 2, RightMin = 2;

    // Patterns or exception words exist, so Hyphenate can find points.
    bool HasPatterns() const { return !Nodes.empty() || !ExceptionKeys.empty(); }

    // The break positions of the word (number of letters before each
    // allowed hyphen, ascending) into positions, which is cleared first.
    // Words longer than kMaxWordLength get none. Allocates nothing once its
    // buffers have grown to the longest word seen (and positions has room).
    void Hyphenate(std::u16string_view word, std::vector<int32_t>& positions);

    // Replaces the patterns with those of the lines (a pattern file's
    // lines as the string-list loader gives them), the minimums with theirs.
    void LoadPatterns(const TStrings& lines);
    // LoadPatterns from the file; a missing, unreadable or oversized file
    // gives no patterns and false.
    bool LoadPatternFile(std::u16string_view fileName);

    // The exception words with their hyphens ("com-bi-na-tion"), in the order
    // of their keys (the words without hyphens, lower-cased).
    const std::vector<std::u16string>& ExceptionWords() const { return Exceptions; }
    // Replaces the exception words; empty words are left out.
    void SetExceptions(const std::vector<std::u16string>& words);

    // The words of more letters are never hyphenated.
    static constexpr int32_t kMaxWordLength = 48;
    // A key longer than this can never match a word that is offered.
    static constexpr int32_t kMaxKeyLength = kMaxWordLength + 2;
    // Pattern files above this size are not read.
    static constexpr int64_t kMaxPatternFileSize = int64_t(2) << 20;

private:
    // A trie node: its children in Edges (sorted by character), the child
    // of the wildcard "?", and the digits of the pattern whose key ends here.
    struct TNode {
        int32_t FirstEdge = 0;
        int32_t EdgeCount = 0;
        int32_t Wildcard = -1;
        int32_t FirstDigit = 0;
        uint8_t DigitCount = 0;
        uint8_t Kind = 0;  // TKeyKind
    };
    struct TEdge {
        char16_t Char;
        int32_t Child;
    };
    // A digit of a pattern: the value for the gap after Offset key
    // characters.
    struct TDigit {
        uint8_t Offset;
        uint8_t Value;
    };

    int32_t Child(const TNode& node, char16_t c) const;
    void MatchAt(int32_t start);
    void ExceptionPositions(std::u16string_view hyphenated, std::vector<int32_t>& positions) const;

    std::vector<TNode> Nodes;  // Nodes[0] is the root when there are patterns
    std::vector<TEdge> Edges;
    std::vector<TDigit> Digits;
    std::vector<std::u16string> ExceptionKeys;
    std::vector<std::u16string> Exceptions;

    // Buffers of Hyphenate: the lower-cased word between full stops, one
    // value per gap, and the walk through the trie.
    std::u16string Word;
    std::vector<uint8_t> Values;
    std::vector<std::pair<int32_t, int32_t>> Walk;
};

class THyphManager final {
public:
    static THyphManager& Instance();

    // The data of the normalised language, created on first use; never
    // fails (a language without a pattern file has only its exceptions).
    TLangHyphData& ForLanguage(int32_t language);

    // Writes the exception words of every language loaded in this run into
    // the kept section "Hyphenation" of the settings; the lists of
    // languages not loaded stay as they were read. The configuration
    // manager's save calls it through its hook.
    void SaveExceptions(TKeptSection& section);

    // Drops every language's data (for tests: the next ForLanguage reads
    // the pattern file and the settings again).
    void Clear() { Items.clear(); }

private:
    THyphManager() = default;
    std::vector<std::unique_ptr<TLangHyphData>> Items;
};

// Installs THyphManager::SaveExceptions as the configuration manager's hook.
void InstallHyphenation();

}  // namespace vlx
