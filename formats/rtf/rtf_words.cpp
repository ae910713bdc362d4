/*
 * Splits RTF control words into tokens, turns their letters into TRtfWord values and converts hex
 * text to bytes and back. A token only points into the input: ScanControlWord measures it,
 * LookupControlWord names it, and ParamValue, HasParam and ToggleValue read its number from the
 * same bytes on demand, so the input must outlive the token. A TRtfWord is the word's position in
 * RtfControlWordTable, and the look-up index and the destination set are both built from that at
 * compile time. The scanners take no end pointer and rely on a byte in the buffer that stops them.
 */
#include "formats/rtf/rtf_words.h"

#include <algorithm>
#include <cstring>

namespace vlx {

namespace {

// The comparison is strict, so a word listed twice fails the check as well as one out of order.
// MakeIndex depends on this: only in byte order do the words sharing two letters stand next to
// each other.
constexpr bool TableIsSorted() {
    for (int32_t i = 1; i < kRtfWordCount; ++i)
        if (!(RtfControlWordTable[i - 1] < RtfControlWordTable[i])) return false;
    return true;
}
static_assert(TableIsSorted(), "the control-word list must be in byte order");

constexpr std::array<TRtfWord, kRtfDestinationCount> MakeDestinations() {
    // The list must hold exactly kRtfDestinationCount entries. One too many does not compile, but
    // one too few leaves a zero element, which would make the table's first word a destination.
    std::array<TRtfWord, kRtfDestinationCount> words = {
            TRtfWord::Aftncn,
            TRtfWord::Aftnsep,
            TRtfWord::Aftnsepc,
            TRtfWord::Annotation,
            TRtfWord::Atnauthor,
            TRtfWord::Atnicn,
            TRtfWord::Atnid,
            TRtfWord::Atnref,
            TRtfWord::Atntime,
            TRtfWord::Atrfend,
            TRtfWord::Atrfstart,
            TRtfWord::Author,
            TRtfWord::Autosavedorigfmt,
            TRtfWord::Autosavedorigname,
            TRtfWord::Bkmkend,
            TRtfWord::Bkmkstart,
            TRtfWord::Buptim,
            TRtfWord::Category,
            TRtfWord::Colortbl,
            TRtfWord::Comment,
            TRtfWord::Company,
            TRtfWord::Creatim,
            TRtfWord::Datafield,
            TRtfWord::Do,
            TRtfWord::Doccomm,
            TRtfWord::Dptxbxtext,
            TRtfWord::Falt,
            TRtfWord::Field,
            TRtfWord::File,
            TRtfWord::Filetbl,
            TRtfWord::Fldinst,
            TRtfWord::Fldrslt,
            TRtfWord::Fnetwork,
            TRtfWord::Fontemb,
            TRtfWord::Fontfile,
            TRtfWord::Fonttbl,
            TRtfWord::Footer,
            TRtfWord::Footerf,
            TRtfWord::Footerl,
            TRtfWord::Footerr,
            TRtfWord::Footnote,
            TRtfWord::Ftncn,
            TRtfWord::Ftnsep,
            TRtfWord::Ftnsepc,
            TRtfWord::Generator,
            TRtfWord::Header,
            TRtfWord::Headerf,
            TRtfWord::Headerl,
            TRtfWord::Headerr,
            TRtfWord::Info,
            TRtfWord::Jpegdata,
            TRtfWord::Keywords,
            TRtfWord::Levelnumbers,
            TRtfWord::Leveltext,
            TRtfWord::Lfolevel,
            TRtfWord::List,
            TRtfWord::Listlevel,
            TRtfWord::Listoverride,
            TRtfWord::Listoverridetable,
            TRtfWord::Listpicture,
            TRtfWord::Listtable,
            TRtfWord::Listtext,
            TRtfWord::Manager,
            TRtfWord::Nextfile,
            TRtfWord::Nonshppict,
            TRtfWord::Objalias,
            TRtfWord::Objclass,
            TRtfWord::Objdata,
            TRtfWord::Object,
            TRtfWord::Objname,
            TRtfWord::Objsect,
            TRtfWord::Objtime,
            TRtfWord::Operator,
            TRtfWord::Picprop,
            TRtfWord::Pict,
            TRtfWord::Pn,
            TRtfWord::Pnseclvl,
            TRtfWord::Pntext,
            TRtfWord::Pntxta,
            TRtfWord::Pntxtb,
            TRtfWord::Printim,
            TRtfWord::Private1,
            TRtfWord::Result,
            TRtfWord::Revtbl,
            TRtfWord::Revtim,
            TRtfWord::Rxe,
            TRtfWord::Shp,
            TRtfWord::Shpinst,
            TRtfWord::Shppict,
            TRtfWord::Shprslt,
            TRtfWord::Shptxt,
            TRtfWord::Sn,
            TRtfWord::Sp,
            TRtfWord::Stylesheet,
            TRtfWord::Subject,
            TRtfWord::Sv,
            TRtfWord::Svgdata,
            TRtfWord::Tc,
            TRtfWord::Template,
            TRtfWord::Title,
            TRtfWord::Txe,
            TRtfWord::Ud,
            TRtfWord::Upr,
            TRtfWord::Xe,
    };
    // The list above is alphabetical for the reader's sake; IsRtfDestinationWord searches by enum
    // value, so that is the order put in place here.
    std::sort(words.begin(), words.end());
    return words;
}
constexpr std::array<TRtfWord, kRtfDestinationCount> kDestinations = MakeDestinations();

// Look-up indexes: the one-letter words, and per two-letter prefix the
// two-letter word and the range of the longer words that begin with it.
struct TWordIndex {
    // Entries are table indexes, with -1 for no word. Being 16 bits wide, they limit the table to
    // 32768 words.
    std::array<int16_t, 26> Single{};
    struct TPrefix {
        int16_t Exact = -1;
        int16_t First = -1;
        int16_t Last = -1;
    };
    std::array<TPrefix, 26 * 26> Pairs{};
};

constexpr TWordIndex MakeIndex() {
    TWordIndex index;
    for (auto& s : index.Single) s = -1;
    for (int32_t i = 0; i < kRtfWordCount; ++i) {
        const std::string_view w = RtfControlWordTable[i];
        if (w.size() == 1) {
            index.Single[w[0] - 'a'] = int16_t(i);
            continue;
        }
        // Two letters make one slot: "par" gives 15 * 26 + 0 = 390. Table words must therefore
        // begin with lower-case letters.
        TWordIndex::TPrefix& prefix = index.Pairs[(w[0] - 'a') * 26 + (w[1] - 'a')];
        if (w.size() == 2) {
            prefix.Exact = int16_t(i);
        } else {
            // Last moves with every longer word while First keeps the earliest, so after the loop
            // they enclose the whole run for the prefix.
            prefix.Last = int16_t(i);
            if (prefix.First < 0) prefix.First = int16_t(i);
        }
    }
    return index;
}
constexpr TWordIndex kIndex = MakeIndex();

// Looks up the lower-case letters of a word.
TRtfWord LookupLetters(const uint8_t* letters, int32_t length) {
    if (length <= 0) return TRtfWord::None;
    // The letters must already be 'a' to 'z', as both callers get them from kRtfLetters; anything
    // else would index outside the arrays.
    const int32_t a = letters[0] - 'a';
    // A missing word is stored as -1 and cast unchanged, here and for two letters, so
    // TRtfWord::None has to be -1.
    if (length == 1) return TRtfWord(kIndex.Single[a]);
    const TWordIndex::TPrefix& prefix = kIndex.Pairs[a * 26 + (letters[1] - 'a')];
    if (length == 2) return TRtfWord(prefix.Exact);
    if (prefix.First < 0) return TRtfWord::None;
    for (int32_t i = prefix.First; i <= prefix.Last; ++i) {
        const std::string_view w = RtfControlWordTable[i];
        // The prefix slot has already matched the first two letters, so the comparison starts at
        // the third.
        if (int32_t(w.size()) == length && std::memcmp(w.data() + 2, letters + 2, size_t(length - 2)) == 0)
            return TRtfWord(i);
    }
    return TRtfWord::None;
}

// The longest word in the table; longer ones are unknown without looking.
constexpr int32_t kLongestWord = [] {
    size_t n = 0;
    for (const std::string_view w : RtfControlWordTable) n = std::max(n, w.size());
    return int32_t(n);
}();

// The zero bytes end a scan of the word and keep a look a few bytes past it inside the array.
const uint8_t kParText[] = "par\0\0\0";
const uint8_t kRowText[] = "row\0\0\0";
const uint8_t kCellText[] = "cell\0\0\0";

}  // namespace

std::span<const TRtfWord> RtfDestinationSet() { return kDestinations; }

bool IsRtfDestinationWord(TRtfWord word) {
    return std::binary_search(kDestinations.begin(), kDestinations.end(), word);
}

bool IsStarredGroup(const uint8_t* p) { return p[0] == '{' && p[1] == '\\' && p[2] == '*'; }

bool IsControlWordStart(const uint8_t* p) { return p[0] == '\\' && kRtfLetters[p[1]] != 0; }

// Expects p just after the backslash. Length covers the word, its number and one delimiting space,
// but not the backslash: "fs24 x" gives WordLength 2 and Length 5.
TRtfToken ScanControlWord(const uint8_t* p) {
    TRtfToken token;
    token.Start = p;
    const uint8_t* q = p;
    while (kRtfLetters[*q] != 0) ++q;
    token.WordLength = int32_t(q - p);
    // The space that ends a word belongs to it and is not text; a second space stays in the input
    // as text.
    if (*q == ' ') {
        token.Length = token.WordLength + 1;
        return token;
    }
    if (*q == '-') ++q;
    while (*q >= '0' && *q <= '9') ++q;
    if (*q == ' ') ++q;
    token.Length = int32_t(q - p);
    return token;
}

TRtfWord LookupControlWord(const TRtfToken& token) {
    const int32_t length = token.WordLength;
    if (length <= 0 || length > kLongestWord) return TRtfWord::None;
    // The length test above guards this buffer, so kLongestWord must not grow beyond 64.
    uint8_t letters[64];
    for (int32_t i = 0; i < length; ++i) letters[i] = kRtfLetters[token.Start[i]];
    return LookupLetters(letters, length);
}

TRtfWord LookupControlWord(std::string_view text) {
    const int32_t length = int32_t(text.size());
    if (length <= 0 || length > kLongestWord) return TRtfWord::None;
    uint8_t letters[64];
    for (int32_t i = 0; i < length; ++i) {
        letters[i] = kRtfLetters[uint8_t(text[size_t(i)])];
        // Unlike a scanned token, this text may hold anything, so a digit or sign makes the whole
        // word unknown: "b1" is not found as "b".
        if (letters[i] == 0) return TRtfWord::None;
    }
    return LookupLetters(letters, length);
}

// Reads the digits from the right, after dropping the delimiting space: "li-12 " adds 2 * 1 and 1
// * 10, then meets the "-" and gives -12. Without digits the result is 0, so only HasParam tells a
// missing number from a zero.
int32_t ParamValue(const TRtfToken& token) {
    const uint8_t* end = token.Start + token.Length;
    const uint8_t* first = token.Start + token.WordLength;
    if (end > first && end[-1] == ' ') --end;
    // Unsigned arithmetic lets an overlong number wrap without undefined behaviour: 4294967297
    // becomes 1.
    uint32_t value = 0;
    uint32_t power = 1;
    const uint8_t* q = end;
    while (q > first && q[-1] >= '0' && q[-1] <= '9') {
        --q;
        value += uint32_t(*q - '0') * power;
        power *= 10;
    }
    if (q > first && q[-1] == '-') value = 0u - value;
    return int32_t(value);
}

// The delimiting space is no parameter: "b " leaves nothing after the word, while "b0" leaves one
// byte.
bool HasParam(const TRtfToken& token) {
    int32_t rest = token.Length - token.WordLength;
    if (rest > 0 && token.Start[token.Length - 1] == ' ') --rest;
    return rest > 0;
}

// A bare "\b" switches on and "\b0" switches off.
int32_t ToggleValue(const TRtfToken& token) { return HasParam(token) ? ParamValue(token) : 1; }

// The length ends with the word, so the token has no parameter and its toggle value is 1. It
// refers to static bytes and stays valid after the input is gone; the row and cell tokens work the
// same way.
const TRtfToken& RtfParToken() {
    static const TRtfToken token{kParText, 3, 3};
    return token;
}

const TRtfToken& RtfRowToken() {
    static const TRtfToken token{kRowText, 3, 3};
    return token;
}

const TRtfToken& RtfCellToken() {
    static const TRtfToken token{kCellText, 4, 4};
    return token;
}

// Only looks ahead, leaving the caller's pointer at the brace. None covers a group that starts
// with text, an unknown word and a known word that is no destination.
TRtfWord LookupRtfDestination(const uint8_t* p) {
    if (p[0] != '{') return TRtfWord::None;
    const uint8_t* q = p + 1;
    if (q[0] == '\\' && q[1] == '*') q += 2;
    // Line breaks may stand between "\*" and the word.
    while (*q == '\r' || *q == '\n') ++q;
    if (!IsControlWordStart(q)) return TRtfWord::None;
    const TRtfWord word = LookupControlWord(ScanControlWord(q + 1));
    return IsRtfDestinationWord(word) ? word : TRtfWord::None;
}

// Decodes in place: each four-byte escape yields one byte, so writing never overtakes reading. The
// caller has to step over 4 * count input bytes: "\'e4\'41" leaves E4 41 at p and returns 2.
int32_t DecodeHexEscapes(uint8_t* p, int64_t room) {
    int32_t count = 0;
    const uint8_t* in = p;
    while (room >= 4 && in[0] == '\\' && in[1] == '\'') {
        const uint8_t hi = kRtfHexDigits[in[2]];
        const uint8_t lo = kRtfHexDigits[in[3]];
        // Table values above 15 mark bytes that are not hex digits. The faulty escape is not
        // counted and its bytes are still intact.
        if (hi > 15 || lo > 15) break;
        p[count++] = uint8_t(hi << 4 | lo);
        in += 4;
        room -= 4;
    }
    return count;
}

// Stops at the first byte that is not a hex digit, a line break or "}" included, or when the
// output is full. A caller whose data has line breaks must skip them and call again.
int32_t DecodeHexData(const uint8_t*& p, uint8_t* output, int32_t max) {
    int32_t count = 0;
    const uint8_t* q = p;
    while (count < max) {
        const uint8_t hi = kRtfHexDigits[q[0]];
        if (hi > 15) break;
        const uint8_t lo = kRtfHexDigits[q[1]];
        if (lo > 15) break;
        output[count++] = uint8_t(hi << 4 | lo);
        q += 2;
    }
    // Only whole pairs are consumed; after "4a5}" p stands at the "5", with one byte written.
    p = q;
    return count;
}

// Writes two lower-case digits for each byte and no terminating zero, so output needs room for 2 *
// count characters; 0x3F becomes "3f".
void EncodeHex(const uint8_t* bytes, int32_t count, char* output) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int32_t i = 0; i < count; ++i) {
        *output++ = kDigits[bytes[i] >> 4];
        *output++ = kDigits[bytes[i] & 15];
    }
}

std::string EncodeHex(std::span<const uint8_t> bytes) {
    std::string out(bytes.size() * 2, '\0');
    EncodeHex(bytes.data(), int32_t(bytes.size()), out.data());
    return out;
}

}  // namespace vlx
