/*
 * Checks where words may be hyphenated, from single hand-written patterns up to the installed
 * pattern files of many languages. TLangHyphData takes the pattern lines, minimums and exception
 * words of one language and returns break positions as offsets into the word; THyphManager hands
 * out one such object per normalised language. TScanReference, a slow plain scan, gives the
 * independent answer for a whole word list. The manager, the notification hook and the settings
 * are shared by the process, so tests that change them reset them when done.
 */
#include "document/layout/hyphenation.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/config_manager.h"
#include "foundation/notifications.h"
#include "foundation/settings.h"
#include "foundation/settings_storage.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "proofing/spelling.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

// Inserts from the last position backwards, so the earlier offsets stay valid. With positions 3
// and 6 in "Mississippi" the hyphen at 6 goes in first and the one at 3 still lands after "Mis".
std::u16string Hyphenated(TLangHyphData& data, std::u16string_view word) {
    std::vector<int32_t> positions;
    data.Hyphenate(word, positions);
    std::u16string text(word);
    for (size_t i = positions.size(); i-- > 0;) text.insert(size_t(positions[i]), u"-");
    return text;
}

void Load(TLangHyphData& data, std::initializer_list<std::u16string_view> lines) {
    TStringList list;
    for (const std::u16string_view line : lines) list.AddW(line);
    data.LoadPatterns(list);
}

// The converted pattern file of a language, found as the program finds it.
std::u16string PatternFile(int32_t language) {
    return SpellcheckManager().HyphenationFile(TSpellcheckManager::NormalizeLanguage(language));
}

bool Exists(const std::u16string& path) {
    return !path.empty() && std::ifstream(Utf16ToUtf8(path), std::ios::binary).good();
}

// In "nation" these give 1 before the first n, 2 between n and a, 1 before t and 2 between t and
// i. Odd values permit a break, but the one at 0 falls below the left minimum of 2, which leaves
// na-tion.
constexpr std::u16string_view kNation[] = {u"1na", u"n2at", u"1tio", u"2io"};

TEST(Hyphenation, PatternsGiveTheOddGapsWithinTheMinimums) {
    struct TCase {
        const char* name;
        std::vector<std::u16string_view> lines;
        std::u16string_view word, expected;
    };
    // The digits of all matching patterns meet at a gap and the largest counts: a1t with a2t gives
    // 2, which is even, so no break, while a2t with a3t, or a23t alone, gives 3. The minimums cut
    // afterwards: with RIGHTHYPHENMIN 5 the point at 2 in "nation" leaves only 4 letters and is
    // dropped.
    const std::vector<TCase> cases = {
            {"odd gaps only", {kNation[0], kNation[1], kNation[2], kNation[3]}, u"nation", u"na-tion"},
            {"three letters", {kNation[0], kNation[1], kNation[2], kNation[3]}, u"nat", u"nat"},
            {"upper case", {kNation[0], kNation[1], kNation[2], kNation[3]}, u"NATION", u"NA-TION"},
            {"start anchor at the start", {u".ab1"}, u"abxab", u"ab-xab"},
            {"start anchor elsewhere", {u".ab1"}, u"xabab", u"xabab"},
            {"end anchor at the end", {u"1ab."}, u"xxab", u"xx-ab"},
            {"end anchor elsewhere", {u"1ab."}, u"abxx", u"abxx"},
            {"both anchors", {u".ab1cd."}, u"abcd", u"ab-cd"},
            {"wildcard", {u"n?1t"}, u"nation", u"na-tion"},
            {"cut at slash", {u"a1t/i1o"}, u"nation", u"na-tion"},
            {"left minimum",
             {u"LEFTHYPHENMIN 3", kNation[0], kNation[1], kNation[2], kNation[3]},
             u"nation",
             u"nation"},
            {"right minimum", {u"x", u"RIGHTHYPHENMIN 5", u"1tio"}, u"nation", u"nation"},
            // Only the first two lines are examined.
            {"minimum on line 3", {u"% a", u"% b", u"LEFTHYPHENMIN 3", u"1tio"}, u"nation", u"na-tion"},
            {"malformed minimum", {u"LEFTHYPHENMIN x", u"1tio"}, u"nation", u"na-tion"},
            {"comments", {u"#1tio", u"%1tio", u"", u"5"}, u"nation", u"nation"},
            {"larger digit wins", {u"a1t", u"a2t"}, u"nation", u"nation"},
            {"duplicates merge", {u"a2t", u"a3t"}, u"nation", u"na-tion"},
            {"digits side by side", {u"a23t"}, u"nation", u"na-tion"},
    };
    for (const TCase& c : cases) {
        TLangHyphData data(1033);
        TStringList list;
        for (const std::u16string_view line : c.lines) list.AddW(line);
        data.LoadPatterns(list);
        EXPECT_EQ(Utf16ToUtf8(Hyphenated(data, c.word)), Utf16ToUtf8(c.expected)) << c.name;
    }
}

TEST(Hyphenation, AnExceptionWordOverridesEveryPattern) {
    TLangHyphData data(1033);
    Load(data, {u"b1l", u"1ta"});
    EXPECT_EQ(Hyphenated(data, u"Table"), u"Tab-le");
    data.SetExceptions({u"ta-ble", u"-com--bi-na-tion-", u"Ab-C"});
    EXPECT_EQ(Hyphenated(data, u"Table"), u"Ta-ble");
    // An exception covers the whole word only, so "stable" still goes by the patterns although it
    // contains "table".
    EXPECT_EQ(Hyphenated(data, u"stable"), u"stab-le");
    // Hyphens at the ends and doubled hyphens of a damaged list give nothing.
    EXPECT_EQ(Hyphenated(data, u"combination"), u"com-bi-na-tion");
    // Keys compare without regard to case; exceptions ignore the minimums.
    EXPECT_EQ(Hyphenated(data, u"abc"), u"ab-c");
    // The list comes back spelled as it was given, stray hyphens and capitals included, but
    // ordered by the bare words: abc, combination, table.
    EXPECT_EQ(data.ExceptionWords(), (std::vector<std::u16string>{u"Ab-C", u"-com--bi-na-tion-", u"ta-ble"}));
}

TEST(Hyphenation, WordsOfMoreThan48LettersGetNoPoints) {
    TLangHyphData data(1033);
    Load(data, {u"a1b"});
    std::u16string word;
    // Makes 48 letters, the longest length that is still hyphenated. a1b matches 24 times, at 1, 3
    // and so on up to 47; the point at 1 falls to the left minimum and the one at 47 to the right,
    // as only one letter would follow.
    for (int i = 0; i < 24; ++i) word += u"ab";
    std::vector<int32_t> positions;
    data.Hyphenate(word, positions);
    EXPECT_EQ(positions.size(), 22u);  // every a-b gap but the first and the last
    // The 49th letter takes the word past the limit. The vector still holds 22 positions from the
    // call before, so the empty result also shows that Hyphenate clears its output.
    data.Hyphenate(word + u"a", positions);
    EXPECT_TRUE(positions.empty());
    // The limit comes before the exceptions: an entry for the very same 49 letters gives no point
    // either.
    data.SetExceptions({word + u"-a"});
    data.Hyphenate(word + u"a", positions);
    EXPECT_TRUE(positions.empty());
}

TEST(Hyphenation, AbsurdMinimumsStayInsideTheWord) {
    const std::u16string huge(1'000'000, u'a');
    struct TCase {
        std::u16string left, right;
        int32_t leftMin, rightMin;
    };
    // Values below 1 become 1 and values above kMaxWordLength become that length. The twenty-digit
    // number, text without digits and a missing number keep the default of 2. A tab separates
    // keyword and number as well as a space.
    const std::vector<TCase> cases = {
            {u"LEFTHYPHENMIN 0", u"RIGHTHYPHENMIN -7", 1, 1},
            {u"LEFTHYPHENMIN -2147483648", u"RIGHTHYPHENMIN 2147483647", 1, TLangHyphData::kMaxWordLength},
            {u"LEFTHYPHENMIN 99999999999999999999", u"RIGHTHYPHENMIN 1", 2, 1},
            {u"LEFTHYPHENMIN " + huge, u"RIGHTHYPHENMIN 1000", 2, TLangHyphData::kMaxWordLength},
            {u"LEFTHYPHENMIN", u"RIGHTHYPHENMIN\t3", 2, 3},
    };
    for (const TCase& c : cases) {
        TLangHyphData data(1033);
        // 1a1 and 1b1 put an odd digit into every gap of a word made of a and b, so up to 48
        // letters only the minimums hold points back.
        Load(data, {c.left, c.right, u"1a1", u"1b1"});
        EXPECT_EQ(data.LeftMin, c.leftMin) << Utf16ToUtf8(c.left.substr(0, 40));
        EXPECT_EQ(data.RightMin, c.rightMin) << Utf16ToUtf8(c.right.substr(0, 40));
        std::u16string word;
        std::vector<int32_t> positions;
        // The step raises length before it appends, so word has exactly length letters in the
        // body. The run starts with the empty word and goes on past the limit of 48.
        for (int32_t length = 0; length <= 60; ++length, word += u"ab"[length % 2]) {
            data.Hyphenate(word, positions);
            for (const int32_t p : positions) {
                EXPECT_GE(p, std::max(1, data.LeftMin));
                EXPECT_LE(p, length - std::max(1, data.RightMin));
            }
        }
    }
}

TEST(Hyphenation, OverlongPatternLinesAreDropped) {
    std::u16string letters(2'000'000, u'n'), digits(2'000'000, u'7');
    std::u16string mixed;
    for (int i = 0; i < 500'000; ++i) mixed += u"n1";
    // A key as long as the longest word with its two full stops still
    // counts; one character more never could.
    const std::u16string longest(TLangHyphData::kMaxWordLength, u'x');
    // The key of fits is 50 long, a full stop, 48 letters and a full stop, so it matches only the
    // 48-letter word and breaks it after 46. The x in front makes the key of beyond 51 long.
    const std::u16string fits = u"." + longest.substr(0, 46) + u"1xx.", beyond = u"x" + fits;
    TLangHyphData data(1033);
    Load(data, {letters, digits, mixed, u"a" + digits, fits, beyond, kNation[0], kNation[1], kNation[2], kNation[3]});
    EXPECT_EQ(Hyphenated(data, u"nation"), u"na-tion");
    EXPECT_EQ(Hyphenated(data, longest), longest.substr(0, 46) + u"-xx");
}

TEST(Hyphenation, AMissingOrOversizedFileGivesNoPatterns) {
    TLangHyphData data(1033);
    EXPECT_FALSE(data.LoadPatternFile(u"/nonexistent/hyph_xx.hyph"));
    EXPECT_FALSE(data.HasPatterns());
    const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/big.hyph";
    {
        // The block closes the file before it is read. With the 4 bytes of the first line on top
        // of kMaxPatternFileSize it is just over the limit, and the valid pattern 1na must not be
        // taken from it either.
        std::ofstream out(path, std::ios::binary);
        out << "1na\n";
        out << std::string(size_t(TLangHyphData::kMaxPatternFileSize), 'x');
    }
    EXPECT_FALSE(data.LoadPatternFile(Utf8ToUtf16(path)));
    EXPECT_FALSE(data.HasPatterns());
    std::remove(path.c_str());
}

// The matching of the patterns as a plain scan: every key is compared at
// every place where it may stand, the pattern file read line by line.
class TScanReference {
public:
    explicit TScanReference(const TStrings& lines) {
        for (int32_t i = 0; i < lines.GetCount(); ++i) {
            std::u16string line = lines.GetW(i);
            for (auto [keyword, target] : {std::pair{std::u16string_view(u"LEFTHYPHENMIN"), &Left},
                                           std::pair{std::u16string_view(u"RIGHTHYPHENMIN"), &Right}}) {
                // The keyword, one separator and a number are expected: std::stoi throws when
                // there is no number, so the scan needs a well-formed pattern file. The line is
                // then emptied but still stored, with an empty key that Scan skips.
                if (i < 2 && line.starts_with(keyword)) {
                    *target = std::stoi(Utf16ToUtf8(line.substr(keyword.size() + 1)));
                    line.clear();
                }
            }
            if (!line.empty() && (line[0] == u'#' || line[0] == u'%')) line.clear();
            line = line.substr(0, line.find(u'/'));
            std::u16string key;
            for (const char16_t c : line)
                if (c < u'0' || c > u'9') key += c;
            Patterns.push_back(line);
            Keys.push_back(key);
        }
        // Views hold bare pointers into Keys and Patterns, so they are built only after both
        // vectors have stopped growing; growth could move the characters of short strings. A copy
        // of the object would still point into the original.
        for (size_t p = 0; p < Keys.size(); ++p)
            Views.push_back({Keys[p].data(), Keys[p].size(), Patterns[p].data(), Patterns[p].size()});
    }

    std::vector<int32_t> Points(std::u16string_view word) const {
        std::vector<int32_t> points;
        const int32_t length = int32_t(word.size());
        if (length < Left + Right) return points;
        // The full stops let anchored keys match at the ends of the word and shift the letters by
        // one: gap m lies before w[m + 1]. In ".nation." the t is w[3], so 1tio marks v[3], which
        // is read back as point 2.
        std::u16string w = u".";
        for (const char16_t c : word) w += char16_t(u_tolower(c));
        w += u".";
        std::vector<int32_t> v(w.size() + 1, 0);
        for (const TView& view : Views) Scan(view, w.data(), w.size(), v.data());
        for (int32_t m = Left; m <= length - Right; ++m)
            if (v[size_t(m) + 1] % 2) points.push_back(m);
        return points;
    }

private:
    // Uninstrumented and on plain pointers: the scan compares every key at
    // every place of every word of a whole list, which the sanitizers would
    // make slow.
    struct TView {
        const char16_t* Key;
        size_t Size;
        const char16_t* Pattern;
        size_t PatternSize;
    };
    __attribute__((no_sanitize("address", "undefined"))) static void Scan(const TView& view, const char16_t* w,
                                                                          size_t wordSize, int32_t* v) {
        const char16_t* key = view.Key;
        const size_t size = view.Size;
        // An empty key has no first or last character to look at, and a key longer than the word
        // would make the unsigned difference below wrap round.
        if (size == 0 || size > wordSize) return;
        const size_t last = wordSize - size;
        // A key without an anchor starts at the first letter, not at the full stop, which a
        // leading ? would match. An anchored key has one place only; with both anchors the start
        // decides, and the closing full stop must still meet that of the word.
        size_t from = 1, to = last;
        if (key[0] == u'.')
            from = to = 0;
        else if (key[size - 1] == u'.')
            from = to = last;
        for (size_t s = from; s <= to; ++s) {
            bool match = true;
            for (size_t k = 0; k < size && match; ++k) match = key[k] == u'?' || key[k] == w[s + k];
            if (!match) continue;
            // k counts the letters passed, so a digit belongs to the gap before key[k]. A digit at
            // the end of a pattern has k equal to size and may land one past the last character of
            // w, which is why v has one entry more.
            size_t k = 0;
            for (size_t i = 0; i < view.PatternSize; ++i) {
                const char16_t c = view.Pattern[i];
                if (c >= u'0' && c <= u'9')
                    v[s + k] = std::max(v[s + k], int32_t(c - u'0'));
                else
                    ++k;
            }
        }
    }

    int32_t Left = 2, Right = 2;
    std::vector<std::u16string> Patterns, Keys;
    std::vector<TView> Views;
};

TEST(Hyphenation, TheTrieFindsThePointsOfTheScanOnAWholeWordList) {
    const std::u16string file = PatternFile(0x0409);
    ASSERT_TRUE(Exists(file)) << "the English patterns are missing: run scripts/install-deps.sh and build";
    std::ifstream list("/usr/share/dict/american-english-small");
    ASSERT_TRUE(list.good()) << "the word list is missing: run scripts/install-deps.sh";

    TStringList lines;
    lines.LoadFromFile(file);
    const TScanReference scan(lines);
    TLangHyphData data(0x0409);
    ASSERT_TRUE(data.LoadPatternFile(file));

    int32_t words = 0, hyphenated = 0;
    std::vector<int32_t> positions;
    for (std::string line; std::getline(list, line);) {
        const std::u16string word = Utf8ToUtf16(line);
        // Longer words are left out since the scan knows no length limit, while Hyphenate returns
        // nothing for them.
        if (word.empty() || word.size() > size_t(TLangHyphData::kMaxWordLength)) continue;
        data.Hyphenate(word, positions);
        ASSERT_EQ(positions, scan.Points(word)) << line;
        ++words;
        hyphenated += !positions.empty();
    }
    // Guards against a comparison that passes because the list was short or neither side found a
    // point.
    EXPECT_GT(words, 40'000);
    EXPECT_GT(hyphenated, words / 2);
}

TEST(Hyphenation, TheConvertedEnglishAndGermanPatternsHyphenate) {
    struct TCase {
        int32_t language;
        std::u16string_view word, expected;
    };
    const std::vector<TCase> cases = {
            {0x0409, u"hyphenation", u"hy-phen-ation"},  {0x0409, u"computer", u"com-puter"},
            {0x0409, u"Mississippi", u"Mis-sis-sippi"},  // three letters after the last hyphen
            {0x0809, u"hyphenation", u"hy-phen-a-tion"}, {0x0407, u"Übersetzung", u"Über-set-zung"},
            {0x0407, u"Mädchen", u"Mäd-chen"},           {0x0407, u"Schönheit", u"Schön-heit"},
            {0x0C07, u"Straßenbahn", u"Stra-ßen-bahn"},  // Austrian German uses the German patterns
    };
    THyphManager& manager = THyphManager::Instance();
    manager.Clear();
    for (const TCase& c : cases) {
        ASSERT_TRUE(Exists(PatternFile(c.language))) << "run scripts/install-deps.sh and build";
        TLangHyphData& data = manager.ForLanguage(c.language);
        EXPECT_TRUE(data.HasPatterns());
        EXPECT_EQ(Utf16ToUtf8(Hyphenated(data, c.word)), Utf16ToUtf8(c.expected));
    }
    // The default is 2, so 3 shows that the minimum was read from the file; it is also what rules
    // out a break before the last two letters of "Mississippi".
    EXPECT_EQ(manager.ForLanguage(0x0409).RightMin, 3);
    EXPECT_EQ(&manager.ForLanguage(0x0C09), &manager.ForLanguage(0x0809));  // Australian English spells British
    EXPECT_NE(&manager.ForLanguage(0x0409), &manager.ForLanguage(0x0809));
    manager.Clear();
}

TEST(Hyphenation, ALanguageWithoutItsOwnPatternsTakesThoseOfItsPrimaryLanguage) {
    // The low ten bits name the primary language: 0x0C07 and 0x0407 both have 7 there. English has
    // two sets of patterns, so these bits alone do not decide: 0x1009 goes to 0x0409 but 0x1409 to
    // 0x0809. The result 0 means that no language fits, as for 0x10000 and -1, which lie outside
    // 16 bits.
    const std::pair<int32_t, int32_t> cases[] = {
            {0x0C07, 0x0407}, {0x040A, 0x0C0A}, {0x080A, 0x0C0A}, {0x0C0C, 0x040C}, {0x0445, 0x0845},
            {0x0814, 0x0814}, {0x0816, 0x0816}, {0x081A, 0x081A}, {0x141A, 0x041A}, {0x1409, 0x0809},
            {0x1009, 0x0409}, {0x0411, 0},      {0x0400, 0},      {0x10000, 0},     {-1, 0},
    };
    for (const auto& [language, normalised] : cases)
        EXPECT_EQ(TSpellcheckManager::NormalizeLanguage(language), normalised) << std::hex << language;
}

// Every language whose patterns the distribution packages hyphenates a word
// of its own; the points are those its patterns give (checked against the
// pattern files by hand).
TEST(Hyphenation, EveryPackagedLanguageHyphenates) {
    struct TCase {
        int32_t language;
        std::u16string_view word, expected;
    };
    // Several rows share a word but not its points: biblioteca is bi-blio-te-ca under 0x0C0A and
    // bi-bli-o-te-ca under 0x0416, so a mix-up of these two pattern files would fail.
    const std::vector<TCase> cases = {
            {0x0436, u"wiskundige", u"wis-kun-di-ge"},    {0x044D, u"অসমীয়াভাষা", u"অস-মী-য়া-ভা-ষা"},
            {0x0423, u"беларуская", u"бе-ла-ру-с-кая"},   {0x0402, u"българския", u"бъл-гар-с-кия"},
            {0x0845, u"বাংলাদেশের", u"বাং-লা-দে-শের"},    {0x0403, u"universitat", u"u-ni-ver-si-tat"},
            {0x0405, u"republika", u"re-pub-li-ka"},      {0x0406, u"computeren", u"com-pu-te-ren"},
            {0x0408, u"ελληνικά", u"ελ-λη-νι-κά"},        {0x0C0A, u"biblioteca", u"bi-blio-te-ca"},
            {0x0425, u"raamatukogu", u"raa-ma-tu-ko-gu"}, {0x040C, u"bibliothèque", u"bi-blio-thèque"},
            {0x0456, u"biblioteca", u"bi-blio-te-ca"},    {0x0447, u"ગુજરાતીભાષા", u"ગુ-જ-રા-તી-ભા-ષા"},
            {0x0439, u"हिन्दुस्तान", u"हि-न्दु-स्तान"},         {0x041A, u"knjižnica", u"knjiž-ni-ca"},
            {0x040E, u"könyvtárban", u"könyv-tár-ban"},   {0x0421, u"perpustakaan", u"per-pus-ta-ka-an"},
            {0x040F, u"bókasafnið", u"bóka-safn-ið"},     {0x0410, u"biblioteca", u"bi-blio-te-ca"},
            {0x044B, u"ಕನ್ನಡಭಾಷೆ", u"ಕನ್ನ-ಡ-ಭಾ-ಷೆ"},          {0x0427, u"biblioteka", u"bi-b-lio-te-ka"},
            {0x0426, u"bibliotēka", u"bib-lio-tē-ka"},    {0x044C, u"മലയാളഭാഷ", u"മല-യാ-ള-ഭാഷ"},
            {0x0450, u"монголчууд", u"мон-гол-чууд"},     {0x044E, u"महाराष्ट्रातील", u"महा-रा-ष्ट्रा-तील"},
            {0x0414, u"biblioteket", u"bi-blio-te-ket"},  {0x0814, u"biblioteket", u"bi-blio-te-ket"},
            {0x0413, u"bibliotheek", u"bi-bli-o-theek"},  {0x0448, u"ଓଡ଼ିଆଭାଷା", u"ଓଡ଼ି-ଆ-ଭା-ଷା"},
            {0x0446, u"ਪੰਜਾਬੀਭਾਸ਼ਾ", u"ਪੰਜਾ-ਬੀ-ਭਾ-ਸ਼ਾ"},      {0x0415, u"biblioteka", u"bi-blio-te-ka"},
            {0x0416, u"biblioteca", u"bi-bli-o-te-ca"},   {0x0816, u"biblioteca", u"bi-bli-o-te-ca"},
            {0x0418, u"bibliotecă", u"bi-bli-o-te-că"},   {0x0419, u"библиотека", u"биб-лио-те-ка"},
            {0x041B, u"knižnica", u"kniž-ni-ca"},         {0x0424, u"knjižnica", u"knji-žni-ca"},
            {0x241A, u"biblioteka", u"bi-bli-o-te-ka"},   {0x281A, u"библиотека", u"би-бли-о-те-ка"},
            {0x041D, u"biblioteket", u"bib-li-o-te-ket"}, {0x0449, u"தமிழ்நாடு", u"தமிழ்-நா-டு"},
            {0x044A, u"తెలుగుభాష", u"తె-లు-గు-భాష"},          {0x041E, u"ภาษาไทยของเรา", u"ภา-ษา-ไทยของ-เรา"},
            {0x0422, u"бібліотека", u"бі-б-ліо-те-ка"},   {0x0435, u"umfundisi", u"umfu-ndi-si"},
    };
    THyphManager& manager = THyphManager::Instance();
    manager.Clear();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(Exists(PatternFile(c.language))) << "run scripts/install-deps.sh and build";
        TLangHyphData& data = manager.ForLanguage(c.language);
        EXPECT_TRUE(data.HasPatterns());
        EXPECT_EQ(Utf16ToUtf8(Hyphenated(data, c.word)), Utf16ToUtf8(c.expected));
    }
    manager.Clear();
}

TEST(Hyphenation, AnUnsupportedLanguageIsReportedOnceAndHasNoPatterns) {
    std::vector<std::string> posted;
    // The lambda holds a reference to posted, so the hook has to be reset before the test returns;
    // a failing ASSERT in between would skip that.
    NotificationHook = [&](int32_t kind, std::string_view text) {
        EXPECT_EQ(kind, kNotifyHyphenation);
        posted.emplace_back(text);
    };
    // A message already raised earlier in the process would not be posted again, and the count
    // below would be 0.
    ResetRaisedNotifications();
    THyphManager& manager = THyphManager::Instance();
    manager.Clear();
    EXPECT_FALSE(manager.ForLanguage(0x0400).HasPatterns());  // no language: nothing to report
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(manager.ForLanguage(0x0411).HasPatterns());  // Japanese and Korean: no patterns
    EXPECT_FALSE(manager.ForLanguage(0x0412).HasPatterns());
    // Two unsupported languages were asked for, yet one message is posted: the report is not
    // repeated for each language.
    EXPECT_EQ(posted.size(), 1u);
    const std::string first = posted.empty() ? std::string() : posted[0];
    EXPECT_TRUE(first.starts_with("The hyphenation module currently doesn't support the \"")) << first;
    NotificationHook = nullptr;
    ResetRaisedNotifications();
    manager.Clear();
}

class HyphenationSettings : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        ResetSettingsToDefaults();
        THyphManager::Instance().Clear();
        InstallHyphenation();
    }
    void TearDown() override {
        SaveHyphenationExceptions = nullptr;
        THyphManager::Instance().Clear();
        SetSettingsStore(nullptr);
        ResetSettingsToDefaults();
        TKernelFolderTest::TearDown();
    }
    // Saving comes first, while the manager still holds the edited words. Then both the manager
    // and ConfigMan().Hyphenation are emptied, so that what Load brings back can only come from
    // the file.
    void SaveAndReload() {
        ConfigMan().Save(GlobalDynamicOptions, Path("settings.ini"));
        THyphManager::Instance().Clear();
        ConfigMan().Hyphenation = {};
        SetSettingsStore(std::make_unique<TIniFile>(Path("settings.ini"), false));
        ConfigMan().Load();
    }
};

TEST_F(HyphenationSettings, ExceptionWordsRoundTripThroughTheSettings) {
    // The keys are the language numbers in decimal: 1033 is 0x0409, 1049 is 0x0419 and 1031 is
    // 0x0407. Two bars separate the words of one list.
    Put("settings.ini", "[Hyphenation]\n1033=ta-ble||com-bi-na-tion\n1049=при-мер\n1031=Ta-fel\n");
    SetSettingsStore(std::make_unique<TIniFile>(Path("settings.ini"), false));
    ConfigMan().Load();

    THyphManager& manager = THyphManager::Instance();
    TLangHyphData& english = manager.ForLanguage(0x0409);
    EXPECT_EQ(english.ExceptionWords(), (std::vector<std::u16string>{u"com-bi-na-tion", u"ta-ble"}));
    EXPECT_EQ(Hyphenated(english, u"Table"), u"Ta-ble");
    // English gets a changed list and German an empty one, while 0x0419 is not asked for until
    // after the reload; asking for it here would lose the case of a language that is not loaded.
    english.SetExceptions({u"Grö-ße", u"ta-ble"});
    manager.ForLanguage(0x0407).SetExceptions({});

    SaveAndReload();
    const std::string text = Get("settings.ini");
    EXPECT_NE(text.find("1033=Grö-ße||ta-ble"), std::string::npos) << text;
    EXPECT_NE(text.find("1049=при-мер"), std::string::npos) << text;  // not loaded: kept as read
    EXPECT_EQ(text.find("1031="), std::string::npos) << text;         // emptied: removed
    EXPECT_EQ(Hyphenated(manager.ForLanguage(0x0409), u"Größe"), u"Grö-ße");
    EXPECT_EQ(Hyphenated(manager.ForLanguage(0x0419), u"пример"), u"при-мер");
}

}  // namespace
}  // namespace vlx::test
