// Numbers and ordinals spelled out in English, German, Spanish and French,
// for every value from 0 to 2^31-1.

#include <string>
#include <string_view>

#include "foundation/format.h"
#include "foundation/number_format.h"

namespace vlx {

namespace {

// Compared with the low 10 bits of the language; any other value takes the English words.
constexpr uint32_t kLangGerman = 7;
constexpr uint32_t kLangSpanish = 10;
constexpr uint32_t kLangFrench = 12;

constexpr int32_t kThousand = 1000;
constexpr int32_t kMillion = 1000000;
// Still fits in 32 bits. The largest n is 2147483647, so the count of billions is at most 2.
constexpr int32_t kBillion = 1000000000;

// Both views point at string literals, which live as long as the program, so the tables own
// nothing.
struct TWordPair {
    std::string_view From, To;
};

// Appends a piece, with one space before it when the text is not empty.
void Join(std::string& text, std::string_view piece) {
    // Because an empty text gets no space, callers can add the parts of a number one after another
    // without tracking which came first.
    if (!text.empty()) text += ' ';
    text += piece;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // The length is compared first; otherwise the subtraction would wrap and substr would throw
    // for a text shorter than the ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Every word of the tables starts with an ASCII letter, so changing the case
// of the first byte is exact.
void UpperFirst(std::string& text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
}

void LowerFirst(std::string& text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
}

// ---------------------------------------------------------------- English

constexpr std::string_view kEnglishUnits[20] = {
        "zero", "one",    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",    "nine",
        "ten",  "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// The first two entries are placeholders: numbers below 20 come from kEnglishUnits.
constexpr std::string_view kEnglishTens[10] = {"",      "",      "twenty",  "thirty", "forty",
                                               "fifty", "sixty", "seventy", "eighty", "ninety"};
// Last words whose ordinal is no plain "th" added.
constexpr TWordPair kEnglishOrdinals[] = {{"one", "first"},          {"two", "second"},       {"three", "third"},
                                          {"five", "fifth"},         {"eight", "eighth"},     {"nine", "ninth"},
                                          {"twelve", "twelfth"},     {"twenty", "twentieth"}, {"thirty", "thirtieth"},
                                          {"forty", "fortieth"},     {"fifty", "fiftieth"},   {"sixty", "sixtieth"},
                                          {"seventy", "seventieth"}, {"eighty", "eightieth"}, {"ninety", "ninetieth"}};

std::string EnglishBelow1000(int32_t k) {
    // Expects 0 to 999; a larger k would index past the units table. 342 gives "three hundred
    // forty-two".
    std::string text;
    if (k >= 100) {
        text = kEnglishUnits[k / 100];
        text += " hundred";
        k %= 100;
        // An exact hundred ends here, or 300 would go on to read "three hundred zero".
        if (k == 0) return text;
    }
    std::string below;
    if (k >= 20) {
        below = kEnglishTens[k / 10];
        if (k % 10 > 0) {
            below += '-';
            below += kEnglishUnits[k % 10];
        }
    } else {
        below = kEnglishUnits[k];
    }
    Join(text, below);
    return text;
}

std::string EnglishWords(int32_t n) {
    // Zero needs its own case, since the code below leaves out every part that is 0 and would
    // return an empty text.
    if (n == 0) return std::string(kEnglishUnits[0]);
    struct TScale {
        int32_t Value;
        std::string_view Name;
    };
    // The order must be descending: each step leaves n below its scale, which keeps the next count
    // under 1000, as EnglishBelow1000 needs. 1234567 skips the billions, takes 1 million, then 234
    // thousand, and leaves 567.
    static constexpr TScale kScales[] = {{kBillion, " billion"}, {kMillion, " million"}, {kThousand, " thousand"}};
    std::string text;
    for (const TScale& scale : kScales) {
        if (n < scale.Value) continue;
        Join(text, EnglishBelow1000(n / scale.Value) + std::string(scale.Name));
        n %= scale.Value;
    }
    // A remainder of 0 is left unsaid, so 1000000 is just "one million".
    if (n > 0) Join(text, EnglishBelow1000(n));
    return text;
}

// The last word (after the last space or hyphen) becomes its ordinal.
std::string EnglishOrdinalWords(int32_t n) {
    std::string text = EnglishWords(n);
    // For 21 the text is "twenty-one": the cut falls on the hyphen, the last word is "one", and
    // replacing it gives "twenty-first". A single word has no cut and is replaced from the start.
    const size_t cut = text.find_last_of(" -");
    const size_t start = cut == std::string::npos ? 0 : cut + 1;
    // A view into `text`, so it is no longer valid once `text` changes. The replacement below
    // returns at once for that reason.
    const std::string_view last = std::string_view(text).substr(start);
    for (const TWordPair& pair : kEnglishOrdinals) {
        if (last == pair.From) {
            text.replace(start, std::string::npos, pair.To);
            return text;
        }
    }
    // Covers the regular words: "fourth", "thirteenth", "one hundredth", and "zeroth" for 0.
    text += "th";
    return text;
}

// ----------------------------------------------------------------- German
// Numbers below a million are one word; "Million" and "Milliarde" are nouns
// and stand apart. "eins" is "ein" in front of "und", "hundert", "tausend".

constexpr std::string_view kGermanUnits[20] = {
        "null",     "eins",     "zwei",     "drei",    "vier",         "f\xC3\xBCnf", "sechs",    "sieben",
        "acht",     "neun",     "zehn",     "elf",     "zw\xC3\xB6lf", "dreizehn",    "vierzehn", "f\xC3\xBCnfzehn",
        "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
// The first two entries are placeholders: numbers below 20 come from kGermanUnits.
constexpr std::string_view kGermanTens[10] = {
        "", "", "zwanzig", "drei\xC3\x9Fig", "vierzig", "f\xC3\xBCnfzig", "sechzig", "siebzig", "achtzig", "neunzig"};
// Endings of the cardinal and their ordinal forms, tried in this order; any
// other ending takes "te".
constexpr TWordPair kGermanOrdinalEndings[] = {{"eins", "erste"}, {"drei", "dritte"},        {"acht", "achte"},
                                               {"ig", "igste"},   {"hundert", "hundertste"}, {"tausend", "tausendste"}};
// The space is part of each ending, so removing the noun also removes the gap and the ordinal
// becomes one word with its count.
constexpr TWordPair kGermanOrdinalNouns[] = {{" Milliarden", "milliardste"},
                                             {" Milliarde", "milliardste"},
                                             {" Millionen", "millionste"},
                                             {" Million", "millionste"}};

std::string GermanUnit(int32_t k, bool joined) {
    // Only 1 has a joined form; k must be below 20.
    return k == 1 && joined ? std::string("ein") : std::string(kGermanUnits[k]);
}

// `joined`: a word follows, so a final 1 is "ein".
std::string GermanBelow100(int32_t k, bool joined) {
    if (k < 20) return GermanUnit(k, joined);
    std::string text;
    if (k % 10 != 0) {
        // The unit comes before the tens and "und" follows it, so 1 is "ein" here whatever the
        // caller passed: 21 is "einundzwanzig" and never depends on `joined`.
        text = GermanUnit(k % 10, true);
        text += "und";
    }
    text += kGermanTens[k / 10];
    return text;
}

// `bareHundred`: 100 to 199 read "hundert..." rather than "einhundert...".
std::string GermanBelow1000(int32_t k, bool bareHundred, bool joined) {
    std::string text;
    const int32_t h = k / 100;
    if (h > 0) {
        // 2 to 9 hundreds name their count in every case; a single hundred does so unless
        // `bareHundred` is set.
        if (h > 1 || !bareHundred) text = GermanUnit(h, true);
        text += "hundert";
    }
    // `joined` concerns just the end of the number, so it goes to this last part: 101 ends in
    // "eins" when nothing follows and in "ein" before "tausend".
    if (k % 100 != 0) text += GermanBelow100(k % 100, joined);
    return text;
}

// The count in front of "Millionen" or "Milliarden" (2 and more): a final
// "ein" agrees with the feminine noun.
std::string GermanCount(int32_t k) {
    std::string text = GermanBelow1000(k, false, true);
    // Tests the last two digits because 21 ends in "zwanzig" and needs no ending: 201 gives
    // "zweihunderteine", 21 stays "einundzwanzig".
    if (k % 100 == 1) text += 'e';
    return text;
}

std::string GermanWords(int32_t n) {
    if (n == 0) return std::string(kGermanUnits[0]);
    std::string text;
    // The four parts are groups of three digits: 2147483647 splits into 2, 147, 483 and 647. Each
    // one is below 1000, as the helpers expect.
    const int32_t billions = n / kBillion;
    const int32_t millions = n / kMillion % 1000;
    const int32_t thousands = n / kThousand % 1000;
    const int32_t rest = n % 1000;
    // A count of 1 is spelled out here with its singular noun, which is why GermanCount handles 2
    // and more.
    if (billions > 0) Join(text, billions == 1 ? "eine Milliarde" : GermanCount(billions) + " Milliarden");
    if (millions > 0) Join(text, millions == 1 ? "eine Million" : GermanCount(millions) + " Millionen");
    // Collects thousands and rest without a space, since they form one word, and is then joined to
    // the nouns with a single space: 1001001 gives "eine Million eintausendeins".
    std::string word;
    if (thousands > 0) word = GermanBelow1000(thousands, false, true) + "tausend";
    // The test looks at the whole n, not at the rest: 150 is "hundertfünfzig", but 1150 is
    // "eintausendeinhundertfünfzig".
    if (rest > 0) word += GermanBelow1000(rest, n < 200, false);
    if (!word.empty()) Join(text, word);
    return text;
}

std::string GermanOrdinalWords(int32_t n) {
    std::string text = GermanWords(n);
    LowerFirst(text);
    // "eine Million" gives "einmillionste", "zwei Milliarden" "zweimilliardste".
    for (const TWordPair& pair : kGermanOrdinalNouns) {
        // Matches when the number ends in a noun, that is, when nothing below a million follows.
        // These nouns are tried before the other endings because their ordinals also change the
        // count in front.
        if (!EndsWith(text, pair.From)) continue;
        text.resize(text.size() - pair.From.size());
        // Undoes the feminine "e" of the count, so 201 million ends in "zweihunderteinmillionste".
        if (EndsWith(text, "eine")) text.pop_back();
        text += pair.To;
        return text;
    }
    // Comparing endings rather than whole words is enough, since the last part is often glued on:
    // 101 is "hunderteins" and becomes "hunderterste", 20 is "zwanzig" and becomes "zwanzigste".
    for (const TWordPair& pair : kGermanOrdinalEndings) {
        if (!EndsWith(text, pair.From)) continue;
        text.resize(text.size() - pair.From.size());
        text += pair.To;
        return text;
    }
    // Takes the rest, such as "vierte" and "zwölfte".
    text += "te";
    return text;
}

// ---------------------------------------------------------------- Spanish
// "uno" and "veintiuno" shorten to "un" and "veintiún" in front of "mil",
// "millón" and "millones"; 100 is "cien", 101 to 199 "ciento ...".

constexpr std::string_view kSpanishUnits[30] = {"cero",
                                                "uno",
                                                "dos",
                                                "tres",
                                                "cuatro",
                                                "cinco",
                                                "seis",
                                                "siete",
                                                "ocho",
                                                "nueve",
                                                "diez",
                                                "once",
                                                "doce",
                                                "trece",
                                                "catorce",
                                                "quince",
                                                "diecis\xC3\xA9is",
                                                "diecisiete",
                                                "dieciocho",
                                                "diecinueve",
                                                "veinte",
                                                "veintiuno",
                                                "veintid\xC3\xB3s",
                                                "veintitr\xC3\xA9s",
                                                "veinticuatro",
                                                "veinticinco",
                                                "veintis\xC3\xA9is",
                                                "veintisiete",
                                                "veintiocho",
                                                "veintinueve"};
// The first three entries are placeholders: numbers below 30 are single words in kSpanishUnits.
constexpr std::string_view kSpanishTens[10] = {"",          "",        "",        "treinta", "cuarenta",
                                               "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
// Entry 1 serves 101 to 199; SpanishBelow1000 handles an exact 100 itself.
constexpr std::string_view kSpanishHundreds[10] = {
        "",           "ciento",      "doscientos",  "trescientos", "cuatrocientos",
        "quinientos", "seiscientos", "setecientos", "ochocientos", "novecientos"};
constexpr std::string_view kSpanishOrdinalUnits[10] = {"",       "primero", "segundo",        "tercero", "cuarto",
                                                       "quinto", "sexto",   "s\xC3\xA9ptimo", "octavo",  "noveno"};
// Indexed by the number minus 10, so entry 0 is the tenth and entry 9 the nineteenth.
constexpr std::string_view kSpanishOrdinalTeens[10] = {
        "d\xC3\xA9"
        "cimo",
        "und\xC3\xA9"
        "cimo",
        "duod\xC3\xA9"
        "cimo",
        "decimotercero",
        "decimocuarto",
        "decimoquinto",
        "decimosexto",
        "decimos\xC3\xA9ptimo",
        "decimoctavo",
        "decimonoveno"};
// The first two entries are placeholders: units and teens have tables of their own.
constexpr std::string_view kSpanishOrdinalTens[10] = {"",
                                                      "",
                                                      "vig\xC3\xA9simo",
                                                      "trig\xC3\xA9simo",
                                                      "cuadrag\xC3\xA9simo",
                                                      "quincuag\xC3\xA9simo",
                                                      "sexag\xC3\xA9simo",
                                                      "septuag\xC3\xA9simo",
                                                      "octog\xC3\xA9simo",
                                                      "nonag\xC3\xA9simo"};
// Entry 0 is empty on purpose: below 100 the ordinal starts as an empty text, and Join then adds
// no space before the first word.
constexpr std::string_view kSpanishOrdinalHundreds[10] = {"",
                                                          "cent\xC3\xA9simo",
                                                          "ducent\xC3\xA9simo",
                                                          "tricent\xC3\xA9simo",
                                                          "cuadringent\xC3\xA9simo",
                                                          "quingent\xC3\xA9simo",
                                                          "sexcent\xC3\xA9simo",
                                                          "septingent\xC3\xA9simo",
                                                          "octingent\xC3\xA9simo",
                                                          "noningent\xC3\xA9simo"};
// Accented vowels of the cardinal words and their plain forms.
constexpr TWordPair kSpanishAccents[] = {
        {"\xC3\xA1", "a"}, {"\xC3\xA9", "e"}, {"\xC3\xAD", "i"}, {"\xC3\xB3", "o"}, {"\xC3\xBA", "u"}};

// `shortOne`: a noun follows, so a final 1 is "un" ("veintiún", "treinta y un").
std::string SpanishBelow100(int32_t k, bool shortOne) {
    // Up to 29 the words are irregular and come whole from the table, so the short forms of 1 and
    // 21 have to be picked out by hand.
    if (k < 30) {
        if (shortOne && k == 1) return "un";
        if (shortOne && k == 21) return "veinti\xC3\xBAn";
        return std::string(kSpanishUnits[k]);
    }
    std::string text(kSpanishTens[k / 10]);
    if (k % 10 != 0) {
        // From 31 on, tens and units are separate words around "y". SpanishMultiplier searches for
        // exactly this " y ", so the two must stay in step.
        text += " y ";
        text += shortOne && k % 10 == 1 ? std::string_view("un") : kSpanishUnits[k % 10];
    }
    return text;
}

std::string SpanishBelow1000(int32_t k, bool shortOne) {
    std::string text;
    // Exactly 100 is "cien", also as a count, so 100000 is "cien mil"; 101 takes "ciento" from the
    // table.
    if (k >= 100) text = k == 100 ? std::string("cien") : std::string(kSpanishHundreds[k / 100]);
    if (k % 100 != 0) Join(text, SpanishBelow100(k % 100, shortOne));
    return text;
}

std::string SpanishBelowMillion(int32_t k, bool shortOne) {
    std::string text;
    const int32_t thousands = k / kThousand;
    // One thousand is plain "mil" with no count. Other counts stand in front of "mil" and take the
    // short form whatever `shortOne` says: 21000 is "veintiún mil".
    if (thousands > 0) text = thousands == 1 ? std::string("mil") : SpanishBelow1000(thousands, true) + " mil";
    // `shortOne` applies here because this part ends the number and may itself stand in front of
    // "millones".
    if (k % kThousand != 0) Join(text, SpanishBelow1000(k % kThousand, shortOne));
    return text;
}

// A thousand million is "mil millones": the count of millions runs to 2147.
std::string SpanishWords(int32_t n) {
    if (n == 0) return std::string(kSpanishUnits[0]);
    std::string text;
    // Not reduced modulo 1000, so the count can exceed 999; that is why SpanishBelowMillion spells
    // it: 2147 million begins "dos mil ciento cuarenta y siete".
    const int32_t millions = n / kMillion;
    if (millions > 0)
        text = millions == 1 ? std::string("un mill\xC3\xB3n") : SpanishBelowMillion(millions, true) + " millones";
    // Nothing follows this part, so a final 1 keeps its full form: 2000001 is "dos millones uno".
    if (n % kMillion != 0) Join(text, SpanishBelowMillion(n % kMillion, false));
    return text;
}

std::string SpanishOrdinalBelow1000(int32_t k) {
    // Hundreds, tens and units each become an ordinal of their own: 342 gives "tricentésimo
    // cuadragésimo segundo".
    std::string text(kSpanishOrdinalHundreds[k / 100]);
    const int32_t r = k % 100;
    // An exact hundred is complete. The unit and tens tables have no word for 0, and joining their
    // empty entry would leave a trailing space.
    if (r == 0) return text;
    if (r < 10) {
        Join(text, kSpanishOrdinalUnits[r]);
    } else if (r < 20) {
        Join(text, kSpanishOrdinalTeens[r - 10]);
    } else {
        Join(text, kSpanishOrdinalTens[r / 10]);
        if (r % 10 != 0) Join(text, kSpanishOrdinalUnits[r % 10]);
    }
    return text;
}

// The count in front of "milésimo" and "millonésimo" is written as one word
// with it, without accents and with "y" as "i": "dosmilésimo",
// "veintiunmilésimo", "treintaicincomilésimo".
std::string SpanishMultiplier(int32_t k) {
    // A count of 1 is not written: 1000 is just "milésimo" and 1000000 just "millonésimo".
    if (k == 1) return {};
    // Starts from the cardinal with its short "un", then copies it byte by byte while dropping
    // spaces and accents: 21 goes from "veintiún" to "veintiun".
    const std::string words = SpanishBelowMillion(k, true);
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // Must come before the test for a single space, which would drop the spaces and leave the
        // "y". compare stops at the end of the text, so the last bytes need no check of their own.
        if (words.compare(i, 3, " y ") == 0) {
            text += 'i';
            // Two more bytes here and one from the loop step pass the whole " y ".
            i += 2;
            continue;
        }
        if (words[i] == ' ') continue;
        bool replaced = false;
        for (const TWordPair& accent : kSpanishAccents) {
            // An accented vowel is two bytes in UTF-8, so it is matched as a pair and i skips the
            // second byte; copying byte by byte would keep the accent.
            if (words.compare(i, accent.From.size(), accent.From) == 0) {
                text += accent.To;
                i += accent.From.size() - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) text += words[i];
    }
    return text;
}

std::string SpanishOrdinalWords(int32_t n) {
    // 0 has no ordinal in these tables, so it returns the cardinal "cero".
    if (n == 0) return std::string(kSpanishUnits[0]);
    std::string text;
    const int32_t millions = n / kMillion;
    const int32_t thousands = n / kThousand % 1000;
    // Each scale word is an ordinal glued to its count, and the parts are separated by spaces:
    // 2021005 gives "dosmillonésimo veintiunmilésimo quinto". The count of millions may run to
    // 2147, which SpanishMultiplier accepts.
    if (millions > 0) Join(text, SpanishMultiplier(millions) + "millon\xC3\xA9simo");
    if (thousands > 0) Join(text, SpanishMultiplier(thousands) + "mil\xC3\xA9simo");
    if (n % kThousand != 0) Join(text, SpanishOrdinalBelow1000(n % kThousand));
    return text;
}

// ----------------------------------------------------------------- French
// "vingt" and "cent" take an "s" when multiplied and ending the number, also
// in front of "millions" and "milliards", but not in front of "mille".

constexpr std::string_view kFrenchUnits[20] = {
        "z\xC3\xA9ro", "un",   "deux",  "trois",  "quatre",   "cinq",   "six",   "sept",     "huit",     "neuf",
        "dix",         "onze", "douze", "treize", "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
// Ends at fifty, because 60 to 99 are built on "soixante" and "quatre-vingt" in FrenchBelow100.
constexpr std::string_view kFrenchTens[6] = {"", "", "vingt", "trente", "quarante", "cinquante"};
// The endings that carry a plural "s" in the cardinal. Words like "trois" are left out since their
// "s" belongs to the word and stays in "troisième".
constexpr std::string_view kFrenchPlurals[] = {"vingts", "cents", "millions", "milliards"};

std::string FrenchBelow100(int32_t k, bool plural) {
    // `plural` says whether a final "vingt" may take its "s"; it affects 80 and no other value
    // here.
    if (k < 20) return std::string(kFrenchUnits[k]);
    std::string text;
    if (k < 60) {
        text = kFrenchTens[k / 10];
        k %= 10;
    } else if (k < 80) {
        text = "soixante";
        // Leaves 0 to 19, so the seventies continue with the teens: 75 leaves 15 and gives
        // "soixante-quinze".
        k -= 60;
    } else if (k == 80) {
        return plural ? "quatre-vingts" : "quatre-vingt";
    } else {
        // Counts on from 80 up to 19 with a hyphen throughout, so 81 and 91 take no "et":
        // "quatre-vingt-un", "quatre-vingt-onze".
        return "quatre-vingt-" + std::string(kFrenchUnits[k - 80]);
    }
    if (k > 0) {
        // 11 can be left over from 71 alone, since below 60 the remainder is at most 9: "vingt et
        // un", "soixante et onze", but "vingt-deux".
        text += k == 1 || k == 11 ? " et " : "-";
        text += kFrenchUnits[k];
    }
    return text;
}

std::string FrenchBelow1000(int32_t k, bool plural) {
    std::string text;
    const int32_t h = k / 100;
    if (h > 0) {
        // A single hundred is "cent" without "un".
        text = h == 1 ? std::string("cent") : std::string(kFrenchUnits[h]) + " cent";
        // The "s" needs a count above 1 and nothing after it: 200 is "deux cents", 201 is "deux
        // cent un".
        if (h > 1 && k % 100 == 0 && plural) text += 's';
    }
    // The flag is passed on because this part now ends the number: 280 is "deux cent
    // quatre-vingts".
    if (k % 100 != 0) Join(text, FrenchBelow100(k % 100, plural));
    return text;
}

std::string FrenchWords(int32_t n) {
    if (n == 0) return std::string(kFrenchUnits[0]);
    std::string text;
    const int32_t billions = n / kBillion;
    const int32_t millions = n / kMillion % 1000;
    const int32_t thousands = n / kThousand % 1000;
    const int32_t rest = n % 1000;
    if (billions > 0) Join(text, billions == 1 ? "un milliard" : FrenchBelow1000(billions, true) + " milliards");
    if (millions > 0) Join(text, millions == 1 ? "un million" : FrenchBelow1000(millions, true) + " millions");
    // False because "mille" follows: 80000 is "quatre-vingt mille" and 200000 "deux cent mille".
    // One thousand is "mille" with no count.
    if (thousands > 0) Join(text, thousands == 1 ? "mille" : FrenchBelow1000(thousands, false) + " mille");
    if (rest > 0) Join(text, FrenchBelow1000(rest, true));
    return text;
}

std::string FrenchOrdinalWords(int32_t n) {
    if (n == 0) return std::string(kFrenchUnits[0]);
    // Applies to 1 alone; larger numbers ending in 1 follow the general rule, as in "vingt et
    // unième".
    if (n == 1) return "premier";
    std::string text = FrenchWords(n);
    // The millionth is "millionième", not "un millionième" (a fraction).
    for (const std::string_view noun : {std::string_view("million"), std::string_view("milliard")}) {
        const std::string one = "un " + std::string(noun);
        // Removes the three bytes of "un " from a final single million or milliard. The space in
        // the second test makes sure that "un" is a whole word. "vingt et un millions" doesn't
        // match, as its noun is plural.
        if (text == one || EndsWith(text, " " + one)) text.erase(text.size() - one.size(), 3);
    }
    // An ordinal takes no plural "s": "quatre-vingtième", "deux cent millionième".
    for (const std::string_view plural : kFrenchPlurals) {
        if (!EndsWith(text, plural)) continue;
        // One "s" goes from the last word, and at most one ending can match. For 200 million this
        // leaves "deux cents million"; the next loop takes the "s" of the count.
        text.pop_back();
        break;
    }
    for (const std::string_view noun : {std::string_view(" million"), std::string_view(" milliard")}) {
        if (!EndsWith(text, noun)) continue;
        // A view into `text`, not used again after the erase. The erase drops the last character
        // of the count, so "deux cents million" becomes "deux cent million".
        const std::string_view count = std::string_view(text).substr(0, text.size() - noun.size());
        if (EndsWith(count, "vingts") || EndsWith(count, "cents")) text.erase(count.size() - 1, 1);
    }
    // Fits the last letter to the ending "ième": "quatre" loses its "e", "neuf" becomes "neuv" and
    // "cinq" becomes "cinqu". The text can't be empty here, since 0 and 1 have already returned.
    switch (text.back()) {
        case 'e': text.pop_back(); break;
        case 'f': text.back() = 'v'; break;
        case 'q': text += 'u'; break;
        default: break;
    }
    text += "i\xC3\xA8me";
    return text;
}

}  // namespace

std::string NumberToWords(int32_t n, uint32_t language) {
    // Must come before the switch: the helpers use parts of n as table indexes and expect it to be
    // 0 or more.
    if (n < 0) return IntToStr(n);
    std::string text;
    // The mask drops the sublanguage, so 0x0C0C selects French just as 12 does.
    switch (language & 0x3FF) {
        case kLangGerman: text = GermanWords(n); break;
        case kLangSpanish: text = SpanishWords(n); break;
        case kLangFrench: text = FrenchWords(n); break;
        default: text = EnglishWords(n); break;
    }
    // The language routines return their text starting in lower case, since they also use it as a
    // part of longer words, and the capital is set once here.
    UpperFirst(text);
    return text;
}

std::string NumberToOrdinalWords(int32_t n, uint32_t language) {
    // Negative numbers give plain digits with no ordinal suffix, as in NumberToWords.
    if (n < 0) return IntToStr(n);
    std::string text;
    switch (language & 0x3FF) {
        case kLangGerman: text = GermanOrdinalWords(n); break;
        case kLangSpanish: text = SpanishOrdinalWords(n); break;
        case kLangFrench: text = FrenchOrdinalWords(n); break;
        default: text = EnglishOrdinalWords(n); break;
    }
    // Done after the ordinal is built, because the ordinal routines compare and replace lower-case
    // words.
    UpperFirst(text);
    return text;
}

}  // namespace vlx
