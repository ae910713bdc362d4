// The code-page statistics tables of the plain-text reader.
//
// Each table gives, for every byte from the code page's start byte to 255,
// how typical that byte is as a letter of the languages written in the code
// page. The weights are derived here, once, from letter frequencies:
//
// 1. For every language of a code page, the relative frequency (percent of
//    all letters in running text) of each of its letters, accented letters
//    counted apart from their base letters.
// 2. The languages of a code page count equally: their frequencies are
//    averaged. A letter's lower-case form takes 95 % of its share and its
//    capital 5 % (the usual share of capitals in running text).
// 3. Each letter is converted to its byte in the code page; letters the page
//    cannot hold, and bytes below the start byte, are left out.
// 4. Each table is scaled to unit length (the square root of the sum of the
//    squared weights is 1). The reader's score, the sum of the weights of a
//    text's bytes divided by their count, is then the text's letter
//    distribution projected onto the code page's: it is highest for the code
//    page whose languages the text's bytes resemble most, and a code page
//    whose languages spread over many letters is not put at a disadvantage
//    against one whose letters are few.
// 5. All tables share one factor that brings the largest weight of any table
//    to 255; weights are rounded to whole numbers.

#include "formats/text/text_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <span>

#include "platform/locale/codepages.h"

namespace vlx {

namespace {

// One row of a language table. Rows may stand in any order, since BuildWeightTables adds each one
// to the bytes of its two forms. Languages that share a code page are summed without rescaling, so
// all tables have to use the same percent scale; a table written in fractions would hardly count
// beside the others.
struct TLetterFrequency {
    // A single UTF-16 unit, converted to a byte separately for each code page that lists the
    // language. The same letter can therefore land on different bytes, or on none, depending on
    // the page.
    char16_t Letter;   // lower case
    // Spelled out because case pairs depend on the language: the Turkish table pairs the dotless
    // U+0131 with I, and i with U+0130. A letter without a capital, such as the German U+00DF or
    // those of the Hebrew and Arabic tables, gives its whole percentage to its one byte.
    char16_t Capital;  // 0 when the letter has none
    // The share of both forms together. The English e with 12.70 becomes 12.065 for the small
    // letter and 0.635 for the capital, before the page's languages are combined.
    float Percent;
};

// Letter frequencies in running text, percent of all letters.
// Latin letters: the capital is the ASCII or Latin-1 capital, given
// explicitly for the letters of other blocks.

// clang-format off
constexpr TLetterFrequency kEnglish[] = {
    {u'a', u'A', 8.17f}, {u'b', u'B', 1.49f}, {u'c', u'C', 2.78f}, {u'd', u'D', 4.25f}, {u'e', u'E', 12.70f},
    {u'f', u'F', 2.23f}, {u'g', u'G', 2.02f}, {u'h', u'H', 6.09f}, {u'i', u'I', 6.97f}, {u'j', u'J', 0.15f},
    {u'k', u'K', 0.77f}, {u'l', u'L', 4.03f}, {u'm', u'M', 2.41f}, {u'n', u'N', 6.75f}, {u'o', u'O', 7.51f},
    {u'p', u'P', 1.93f}, {u'q', u'Q', 0.10f}, {u'r', u'R', 5.99f}, {u's', u'S', 6.33f}, {u't', u'T', 9.06f},
    {u'u', u'U', 2.76f}, {u'v', u'V', 0.98f}, {u'w', u'W', 2.36f}, {u'x', u'X', 0.15f}, {u'y', u'Y', 1.97f},
    {u'z', u'Z', 0.07f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kFrench[] = {
    {u'a', u'A', 7.64f}, {u'b', u'B', 0.90f}, {u'c', u'C', 3.26f}, {u'd', u'D', 3.67f}, {u'e', u'E', 14.72f},
    {u'f', u'F', 1.07f}, {u'g', u'G', 0.87f}, {u'h', u'H', 0.74f}, {u'i', u'I', 7.53f}, {u'j', u'J', 0.61f},
    {u'k', u'K', 0.07f}, {u'l', u'L', 5.46f}, {u'm', u'M', 2.97f}, {u'n', u'N', 7.10f}, {u'o', u'O', 5.80f},
    {u'p', u'P', 2.52f}, {u'q', u'Q', 1.36f}, {u'r', u'R', 6.69f}, {u's', u'S', 7.95f}, {u't', u'T', 7.24f},
    {u'u', u'U', 6.31f}, {u'v', u'V', 1.84f}, {u'w', u'W', 0.05f}, {u'x', u'X', 0.43f}, {u'y', u'Y', 0.13f},
    {u'z', u'Z', 0.33f}, {u'\u00E0', u'\u00C0', 0.49f}, {u'\u00E2', u'\u00C2', 0.05f}, {u'\u0153', u'\u0152', 0.02f},
    {u'\u00E7', u'\u00C7', 0.09f}, {u'\u00E8', u'\u00C8', 0.27f}, {u'\u00E9', u'\u00C9', 1.50f},
    {u'\u00EA', u'\u00CA', 0.22f}, {u'\u00EE', u'\u00CE', 0.05f}, {u'\u00F4', u'\u00D4', 0.02f},
    {u'\u00F9', u'\u00D9', 0.06f}, {u'\u00FB', u'\u00DB', 0.06f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kGerman[] = {
    {u'a', u'A', 6.52f}, {u'b', u'B', 1.89f}, {u'c', u'C', 2.73f}, {u'd', u'D', 5.08f}, {u'e', u'E', 16.40f},
    {u'f', u'F', 1.66f}, {u'g', u'G', 3.01f}, {u'h', u'H', 4.58f}, {u'i', u'I', 6.55f}, {u'j', u'J', 0.27f},
    {u'k', u'K', 1.42f}, {u'l', u'L', 3.44f}, {u'm', u'M', 2.53f}, {u'n', u'N', 9.78f}, {u'o', u'O', 2.59f},
    {u'p', u'P', 0.67f}, {u'q', u'Q', 0.02f}, {u'r', u'R', 7.00f}, {u's', u'S', 7.27f}, {u't', u'T', 6.15f},
    {u'u', u'U', 4.17f}, {u'v', u'V', 0.85f}, {u'w', u'W', 1.92f}, {u'x', u'X', 0.03f}, {u'y', u'Y', 0.04f},
    {u'z', u'Z', 1.13f}, {u'\u00E4', u'\u00C4', 0.58f}, {u'\u00F6', u'\u00D6', 0.44f}, {u'\u00FC', u'\u00DC', 1.00f},
    {u'\u00DF', 0, 0.31f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kSpanish[] = {
    {u'a', u'A', 11.53f}, {u'b', u'B', 2.22f}, {u'c', u'C', 4.02f}, {u'd', u'D', 5.01f}, {u'e', u'E', 12.18f},
    {u'f', u'F', 0.69f}, {u'g', u'G', 1.77f}, {u'h', u'H', 0.70f}, {u'i', u'I', 6.25f}, {u'j', u'J', 0.49f},
    {u'k', u'K', 0.01f}, {u'l', u'L', 4.97f}, {u'm', u'M', 3.16f}, {u'n', u'N', 6.71f}, {u'o', u'O', 8.68f},
    {u'p', u'P', 2.51f}, {u'q', u'Q', 0.88f}, {u'r', u'R', 6.87f}, {u's', u'S', 7.98f}, {u't', u'T', 4.63f},
    {u'u', u'U', 2.93f}, {u'v', u'V', 1.14f}, {u'w', u'W', 0.02f}, {u'x', u'X', 0.22f}, {u'y', u'Y', 1.01f},
    {u'z', u'Z', 0.47f}, {u'\u00E1', u'\u00C1', 0.50f}, {u'\u00E9', u'\u00C9', 0.43f}, {u'\u00ED', u'\u00CD', 0.73f},
    {u'\u00F1', u'\u00D1', 0.31f}, {u'\u00F3', u'\u00D3', 0.83f}, {u'\u00FA', u'\u00DA', 0.17f},
    {u'\u00FC', u'\u00DC', 0.01f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kPortuguese[] = {
    {u'a', u'A', 14.63f}, {u'b', u'B', 1.04f}, {u'c', u'C', 3.88f}, {u'd', u'D', 4.99f}, {u'e', u'E', 12.57f},
    {u'f', u'F', 1.02f}, {u'g', u'G', 1.30f}, {u'h', u'H', 0.78f}, {u'i', u'I', 6.19f}, {u'j', u'J', 0.40f},
    {u'k', u'K', 0.02f}, {u'l', u'L', 2.78f}, {u'm', u'M', 4.74f}, {u'n', u'N', 4.45f}, {u'o', u'O', 9.74f},
    {u'p', u'P', 2.52f}, {u'q', u'Q', 1.20f}, {u'r', u'R', 6.53f}, {u's', u'S', 6.81f}, {u't', u'T', 4.34f},
    {u'u', u'U', 3.64f}, {u'v', u'V', 1.58f}, {u'w', u'W', 0.04f}, {u'x', u'X', 0.25f}, {u'y', u'Y', 0.01f},
    {u'z', u'Z', 0.47f}, {u'\u00E0', u'\u00C0', 0.07f}, {u'\u00E2', u'\u00C2', 0.56f}, {u'\u00E1', u'\u00C1', 0.12f},
    {u'\u00E3', u'\u00C3', 0.73f}, {u'\u00E7', u'\u00C7', 0.53f}, {u'\u00E9', u'\u00C9', 0.34f},
    {u'\u00EA', u'\u00CA', 0.45f}, {u'\u00ED', u'\u00CD', 0.13f}, {u'\u00F3', u'\u00D3', 0.30f},
    {u'\u00F4', u'\u00D4', 0.64f}, {u'\u00F5', u'\u00D5', 0.04f}, {u'\u00FA', u'\u00DA', 0.21f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kItalian[] = {
    {u'a', u'A', 11.75f}, {u'b', u'B', 0.93f}, {u'c', u'C', 4.50f}, {u'd', u'D', 3.74f}, {u'e', u'E', 11.79f},
    {u'f', u'F', 1.15f}, {u'g', u'G', 1.64f}, {u'h', u'H', 0.64f}, {u'i', u'I', 10.14f}, {u'l', u'L', 6.51f},
    {u'm', u'M', 2.51f}, {u'n', u'N', 6.88f}, {u'o', u'O', 9.83f}, {u'p', u'P', 3.06f}, {u'q', u'Q', 0.51f},
    {u'r', u'R', 6.37f}, {u's', u'S', 4.98f}, {u't', u'T', 5.62f}, {u'u', u'U', 3.01f}, {u'v', u'V', 2.10f},
    {u'z', u'Z', 1.18f}, {u'\u00E0', u'\u00C0', 0.64f}, {u'\u00E8', u'\u00C8', 0.26f}, {u'\u00EC', u'\u00CC', 0.03f},
    {u'\u00F2', u'\u00D2', 0.01f}, {u'\u00F9', u'\u00D9', 0.17f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kDutch[] = {
    {u'a', u'A', 7.49f}, {u'b', u'B', 1.58f}, {u'c', u'C', 1.24f}, {u'd', u'D', 5.93f}, {u'e', u'E', 18.91f},
    {u'f', u'F', 0.81f}, {u'g', u'G', 3.40f}, {u'h', u'H', 2.38f}, {u'i', u'I', 6.50f}, {u'j', u'J', 1.46f},
    {u'k', u'K', 2.25f}, {u'l', u'L', 3.57f}, {u'm', u'M', 2.21f}, {u'n', u'N', 10.03f}, {u'o', u'O', 6.06f},
    {u'p', u'P', 1.57f}, {u'r', u'R', 6.41f}, {u's', u'S', 3.73f}, {u't', u'T', 6.80f}, {u'u', u'U', 1.99f},
    {u'v', u'V', 2.85f}, {u'w', u'W', 1.52f}, {u'x', u'X', 0.04f}, {u'y', u'Y', 0.04f}, {u'z', u'Z', 1.39f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kSwedish[] = {
    {u'a', u'A', 9.38f}, {u'b', u'B', 1.54f}, {u'c', u'C', 1.49f}, {u'd', u'D', 4.70f}, {u'e', u'E', 10.15f},
    {u'f', u'F', 2.03f}, {u'g', u'G', 2.86f}, {u'h', u'H', 2.09f}, {u'i', u'I', 5.82f}, {u'j', u'J', 0.61f},
    {u'k', u'K', 3.14f}, {u'l', u'L', 5.28f}, {u'm', u'M', 3.47f}, {u'n', u'N', 8.54f}, {u'o', u'O', 4.48f},
    {u'p', u'P', 1.84f}, {u'r', u'R', 8.43f}, {u's', u'S', 6.59f}, {u't', u'T', 7.69f}, {u'u', u'U', 1.92f},
    {u'v', u'V', 2.42f}, {u'w', u'W', 0.14f}, {u'x', u'X', 0.16f}, {u'y', u'Y', 0.71f}, {u'z', u'Z', 0.07f},
    {u'\u00E5', u'\u00C5', 1.34f}, {u'\u00E4', u'\u00C4', 1.80f}, {u'\u00F6', u'\u00D6', 1.31f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kTurkish[] = {
    {u'a', u'A', 11.92f}, {u'b', u'B', 2.84f}, {u'c', u'C', 0.96f}, {u'\u00E7', u'\u00C7', 1.16f},
    {u'd', u'D', 4.71f}, {u'e', u'E', 8.91f}, {u'f', u'F', 0.46f}, {u'g', u'G', 1.25f}, {u'\u011F', u'\u011E', 1.13f},
    {u'h', u'H', 1.21f}, {u'\u0131', u'I', 5.11f}, {u'i', u'\u0130', 8.60f}, {u'j', u'J', 0.03f},
    {u'k', u'K', 4.68f}, {u'l', u'L', 5.92f}, {u'm', u'M', 3.75f}, {u'n', u'N', 7.49f}, {u'o', u'O', 2.48f},
    {u'\u00F6', u'\u00D6', 0.78f}, {u'p', u'P', 0.89f}, {u'r', u'R', 6.72f}, {u's', u'S', 3.01f},
    {u'\u015F', u'\u015E', 1.78f}, {u't', u'T', 3.31f}, {u'u', u'U', 3.24f}, {u'\u00FC', u'\u00DC', 1.85f},
    {u'v', u'V', 0.96f}, {u'y', u'Y', 3.34f}, {u'z', u'Z', 1.50f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kPolish[] = {
    {u'a', u'A', 8.91f}, {u'\u0105', u'\u0104', 0.99f}, {u'b', u'B', 1.47f}, {u'c', u'C', 3.96f},
    {u'\u0107', u'\u0106', 0.40f}, {u'd', u'D', 3.25f}, {u'e', u'E', 7.66f}, {u'\u0119', u'\u0118', 1.11f},
    {u'f', u'F', 0.30f}, {u'g', u'G', 1.42f}, {u'h', u'H', 1.08f}, {u'i', u'I', 8.21f}, {u'j', u'J', 2.28f},
    {u'k', u'K', 3.51f}, {u'l', u'L', 2.10f}, {u'\u0142', u'\u0141', 1.82f}, {u'm', u'M', 2.80f},
    {u'n', u'N', 5.52f}, {u'\u0144', u'\u0143', 0.20f}, {u'o', u'O', 7.75f}, {u'\u00F3', u'\u00D3', 0.85f},
    {u'p', u'P', 3.13f}, {u'r', u'R', 4.69f}, {u's', u'S', 4.32f}, {u'\u015B', u'\u015A', 0.66f},
    {u't', u'T', 3.98f}, {u'u', u'U', 2.50f}, {u'w', u'W', 4.65f}, {u'y', u'Y', 3.76f}, {u'z', u'Z', 5.64f},
    {u'\u017A', u'\u0179', 0.06f}, {u'\u017C', u'\u017B', 0.83f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kCzech[] = {
    {u'a', u'A', 8.42f}, {u'\u00E1', u'\u00C1', 2.22f}, {u'b', u'B', 0.82f}, {u'c', u'C', 0.74f},
    {u'\u010D', u'\u010C', 0.46f}, {u'd', u'D', 3.48f}, {u'\u010F', u'\u010E', 0.02f}, {u'e', u'E', 7.56f},
    {u'\u00E9', u'\u00C9', 0.63f}, {u'\u011B', u'\u011A', 1.22f}, {u'f', u'F', 0.08f}, {u'g', u'G', 0.09f},
    {u'h', u'H', 1.36f}, {u'i', u'I', 6.07f}, {u'\u00ED', u'\u00CD', 1.64f}, {u'j', u'J', 1.43f},
    {u'k', u'K', 2.89f}, {u'l', u'L', 3.80f}, {u'm', u'M', 2.45f}, {u'n', u'N', 6.47f}, {u'\u0148', u'\u0147', 0.01f},
    {u'o', u'O', 6.70f}, {u'p', u'P', 1.91f}, {u'r', u'R', 4.80f}, {u'\u0159', u'\u0158', 0.38f},
    {u's', u'S', 5.21f}, {u'\u0161', u'\u0160', 0.69f}, {u't', u'T', 5.73f}, {u'\u0165', u'\u0164', 0.01f},
    {u'u', u'U', 2.16f}, {u'\u00FA', u'\u00DA', 0.05f}, {u'\u016F', u'\u016E', 0.20f}, {u'v', u'V', 5.34f},
    {u'y', u'Y', 1.04f}, {u'\u00FD', u'\u00DD', 1.00f}, {u'z', u'Z', 1.50f}, {u'\u017E', u'\u017D', 0.72f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kSlovak[] = {
    {u'a', u'A', 9.00f}, {u'\u00E1', u'\u00C1', 2.00f}, {u'\u00E4', u'\u00C4', 0.10f}, {u'b', u'B', 1.60f},
    {u'c', u'C', 2.50f}, {u'\u010D', u'\u010C', 1.00f}, {u'd', u'D', 3.50f}, {u'\u010F', u'\u010E', 0.10f},
    {u'e', u'E', 8.00f}, {u'\u00E9', u'\u00C9', 0.60f}, {u'f', u'F', 0.20f}, {u'g', u'G', 0.20f},
    {u'h', u'H', 2.00f}, {u'i', u'I', 5.50f}, {u'\u00ED', u'\u00CD', 1.50f}, {u'j', u'J', 2.00f},
    {u'k', u'K', 3.50f}, {u'l', u'L', 3.50f}, {u'\u013E', u'\u013D', 0.40f}, {u'm', u'M', 3.00f},
    {u'n', u'N', 5.50f}, {u'\u0148', u'\u0147', 0.10f}, {u'o', u'O', 8.50f}, {u'\u00F4', u'\u00D4', 0.20f},
    {u'p', u'P', 2.80f}, {u'r', u'R', 4.50f}, {u's', u'S', 4.50f}, {u'\u0161', u'\u0160', 0.80f},
    {u't', u'T', 4.80f}, {u'\u0165', u'\u0164', 0.30f}, {u'u', u'U', 2.50f}, {u'\u00FA', u'\u00DA', 0.60f},
    {u'v', u'V', 4.00f}, {u'y', u'Y', 1.50f}, {u'\u00FD', u'\u00DD', 1.00f}, {u'z', u'Z', 2.00f},
    {u'\u017E', u'\u017D', 0.80f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kHungarian[] = {
    {u'a', u'A', 8.90f}, {u'\u00E1', u'\u00C1', 3.40f}, {u'b', u'B', 1.90f}, {u'c', u'C', 0.90f},
    {u'd', u'D', 2.00f}, {u'e', u'E', 10.00f}, {u'\u00E9', u'\u00C9', 3.30f}, {u'f', u'F', 0.90f},
    {u'g', u'G', 3.00f}, {u'h', u'H', 1.30f}, {u'i', u'I', 4.20f}, {u'\u00ED', u'\u00CD', 0.70f},
    {u'j', u'J', 1.10f}, {u'k', u'K', 4.50f}, {u'l', u'L', 5.60f}, {u'm', u'M', 3.10f}, {u'n', u'N', 5.50f},
    {u'o', u'O', 4.20f}, {u'\u00F3', u'\u00D3', 0.90f}, {u'\u00F6', u'\u00D6', 1.00f}, {u'\u0151', u'\u0150', 0.80f},
    {u'p', u'P', 1.00f}, {u'r', u'R', 4.80f}, {u's', u'S', 5.80f}, {u't', u'T', 7.20f}, {u'u', u'U', 1.10f},
    {u'\u00FA', u'\u00DA', 0.30f}, {u'\u00FC', u'\u00DC', 0.50f}, {u'\u0171', u'\u0170', 0.30f},
    {u'v', u'V', 1.90f}, {u'y', u'Y', 2.00f}, {u'z', u'Z', 4.30f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kCroatian[] = {
    {u'a', u'A', 11.50f}, {u'b', u'B', 1.50f}, {u'c', u'C', 1.10f}, {u'\u010D', u'\u010C', 1.10f},
    {u'\u0107', u'\u0106', 0.80f}, {u'd', u'D', 3.70f}, {u'\u0111', u'\u0110', 0.20f}, {u'e', u'E', 8.40f},
    {u'f', u'F', 0.30f}, {u'g', u'G', 1.80f}, {u'h', u'H', 0.80f}, {u'i', u'I', 9.80f}, {u'j', u'J', 5.10f},
    {u'k', u'K', 3.60f}, {u'l', u'L', 3.00f}, {u'm', u'M', 3.50f}, {u'n', u'N', 6.60f}, {u'o', u'O', 9.20f},
    {u'p', u'P', 3.00f}, {u'r', u'R', 5.40f}, {u's', u'S', 5.00f}, {u'\u0161', u'\u0160', 0.90f},
    {u't', u'T', 4.30f}, {u'u', u'U', 4.70f}, {u'v', u'V', 3.50f}, {u'z', u'Z', 1.90f}, {u'\u017E', u'\u017D', 0.70f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kRomanian[] = {
    {u'a', u'A', 10.00f}, {u'\u0103', u'\u0102', 4.40f}, {u'\u00E2', u'\u00C2', 0.60f}, {u'b', u'B', 1.00f},
    {u'c', u'C', 4.60f}, {u'd', u'D', 3.40f}, {u'e', u'E', 11.50f}, {u'f', u'F', 1.30f}, {u'g', u'G', 1.00f},
    {u'h', u'H', 0.40f}, {u'i', u'I', 8.90f}, {u'\u00EE', u'\u00CE', 1.60f}, {u'j', u'J', 0.20f},
    {u'l', u'L', 4.50f}, {u'm', u'M', 3.10f}, {u'n', u'N', 6.20f}, {u'o', u'O', 4.60f}, {u'p', u'P', 3.00f},
    {u'r', u'R', 7.00f}, {u's', u'S', 4.30f}, {u'\u015F', u'\u015E', 1.50f}, {u't', u'T', 6.20f},
    {u'\u0163', u'\u0162', 1.00f}, {u'u', u'U', 5.60f}, {u'v', u'V', 1.10f}, {u'x', u'X', 0.10f}, {u'z', u'Z', 0.70f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kRussian[] = {
    {u'о', u'О', 10.97f}, {u'е', u'Е', 8.45f}, {u'а', u'А', 8.01f}, {u'и', u'И', 7.35f}, {u'н', u'Н', 6.70f},
    {u'т', u'Т', 6.26f}, {u'с', u'С', 5.47f}, {u'р', u'Р', 4.73f}, {u'в', u'В', 4.54f}, {u'л', u'Л', 4.40f},
    {u'к', u'К', 3.49f}, {u'м', u'М', 3.21f}, {u'д', u'Д', 2.98f}, {u'п', u'П', 2.81f}, {u'у', u'У', 2.62f},
    {u'я', u'Я', 2.01f}, {u'ы', 0, 1.90f}, {u'ь', 0, 1.74f}, {u'г', u'Г', 1.70f}, {u'з', u'З', 1.65f},
    {u'б', u'Б', 1.59f}, {u'ч', u'Ч', 1.44f}, {u'й', u'Й', 1.21f}, {u'х', u'Х', 0.97f}, {u'ж', u'Ж', 0.94f},
    {u'ш', u'Ш', 0.73f}, {u'ю', u'Ю', 0.64f}, {u'ц', u'Ц', 0.48f}, {u'щ', u'Щ', 0.36f}, {u'э', u'Э', 0.32f},
    {u'ф', u'Ф', 0.26f}, {u'ъ', 0, 0.04f}, {u'ё', u'Ё', 0.04f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kUkrainian[] = {
    {u'о', u'О', 9.28f}, {u'а', u'А', 8.30f}, {u'н', u'Н', 6.50f}, {u'і', u'І', 5.90f}, {u'и', u'И', 6.10f},
    {u'в', u'В', 5.40f}, {u'т', u'Т', 4.90f}, {u'е', u'Е', 4.70f}, {u'р', u'Р', 4.80f}, {u'с', u'С', 4.00f},
    {u'к', u'К', 3.60f}, {u'л', u'Л', 3.50f}, {u'у', u'У', 3.40f}, {u'д', u'Д', 3.20f}, {u'м', u'М', 3.00f},
    {u'п', u'П', 2.90f}, {u'я', u'Я', 2.20f}, {u'з', u'З', 2.10f}, {u'ь', 0, 1.70f}, {u'г', u'Г', 1.60f},
    {u'б', u'Б', 1.60f}, {u'ч', u'Ч', 1.50f}, {u'х', u'Х', 1.20f}, {u'й', u'Й', 1.20f}, {u'ж', u'Ж', 0.80f},
    {u'ц', u'Ц', 0.90f}, {u'ю', u'Ю', 0.80f}, {u'ї', u'Ї', 0.70f}, {u'є', u'Є', 0.40f}, {u'ш', u'Ш', 0.80f},
    {u'щ', u'Щ', 0.40f}, {u'ф', u'Ф', 0.20f}, {u'ґ', u'Ґ', 0.01f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kBulgarian[] = {
    {u'а', u'А', 9.50f}, {u'о', u'О', 8.60f}, {u'е', u'Е', 8.00f}, {u'и', u'И', 7.50f}, {u'н', u'Н', 6.10f},
    {u'т', u'Т', 6.00f}, {u'р', u'Р', 4.80f}, {u'с', u'С', 4.30f}, {u'в', u'В', 4.00f}, {u'л', u'Л', 3.50f},
    {u'к', u'К', 3.40f}, {u'д', u'Д', 3.20f}, {u'п', u'П', 2.90f}, {u'м', u'М', 2.60f}, {u'з', u'З', 1.80f},
    {u'ъ', u'Ъ', 2.30f}, {u'я', u'Я', 2.00f}, {u'у', u'У', 1.50f}, {u'б', u'Б', 1.30f}, {u'г', u'Г', 1.60f},
    {u'ч', u'Ч', 1.20f}, {u'ж', u'Ж', 0.60f}, {u'й', u'Й', 0.50f}, {u'ш', u'Ш', 0.50f}, {u'щ', u'Щ', 0.50f},
    {u'х', u'Х', 0.60f}, {u'ц', u'Ц', 0.70f}, {u'ю', u'Ю', 0.20f}, {u'ф', u'Ф', 0.20f}, {u'ь', 0, 0.02f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kSerbian[] = {
    {u'а', u'А', 11.00f}, {u'и', u'И', 9.50f}, {u'о', u'О', 9.00f}, {u'е', u'Е', 8.50f}, {u'н', u'Н', 6.50f},
    {u'т', u'Т', 4.50f}, {u'р', u'Р', 5.00f}, {u'с', u'С', 5.00f}, {u'ј', u'Ј', 4.50f}, {u'у', u'У', 4.00f},
    {u'д', u'Д', 3.50f}, {u'к', u'К', 3.50f}, {u'в', u'В', 3.50f}, {u'л', u'Л', 3.00f}, {u'м', u'М', 3.50f},
    {u'п', u'П', 3.00f}, {u'з', u'З', 1.80f}, {u'г', u'Г', 1.60f}, {u'б', u'Б', 1.50f}, {u'ч', u'Ч', 1.00f},
    {u'ћ', u'Ћ', 0.80f}, {u'ш', u'Ш', 0.80f}, {u'ц', u'Ц', 0.80f}, {u'ж', u'Ж', 0.60f}, {u'х', u'Х', 0.60f},
    {u'њ', u'Њ', 0.60f}, {u'љ', u'Љ', 0.50f}, {u'ђ', u'Ђ', 0.10f}, {u'џ', u'Џ', 0.10f}, {u'ф', u'Ф', 0.30f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kGreek[] = {
    {u'α', u'Α', 10.20f}, {u'ά', u'Ά', 1.80f}, {u'ο', u'Ο', 8.30f}, {u'ό', u'Ό', 1.80f}, {u'ι', u'Ι', 6.30f},
    {u'ί', u'Ί', 2.00f}, {u'ε', u'Ε', 6.30f}, {u'έ', u'Έ', 1.50f}, {u'τ', u'Τ', 8.00f}, {u'σ', u'Σ', 4.00f},
    {u'ς', 0, 3.80f}, {u'ν', u'Ν', 6.60f}, {u'η', u'Η', 3.40f}, {u'ή', u'Ή', 1.20f}, {u'ρ', u'Ρ', 4.60f},
    {u'π', u'Π', 4.20f}, {u'κ', u'Κ', 4.00f}, {u'υ', u'Υ', 3.10f}, {u'ύ', u'Ύ', 0.90f}, {u'μ', u'Μ', 3.30f},
    {u'λ', u'Λ', 2.80f}, {u'ω', u'Ω', 0.80f}, {u'ώ', u'Ώ', 0.60f}, {u'γ', u'Γ', 1.80f}, {u'δ', u'Δ', 1.70f},
    {u'θ', u'Θ', 1.20f}, {u'χ', u'Χ', 1.20f}, {u'φ', u'Φ', 0.80f}, {u'β', u'Β', 0.70f}, {u'ξ', u'Ξ', 0.40f},
    {u'ζ', u'Ζ', 0.40f}, {u'ψ', u'Ψ', 0.10f}, {u'ϊ', u'Ϊ', 0.05f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kHebrew[] = {
    {u'י', 0, 11.10f}, {u'ו', 0, 10.50f}, {u'ה', 0, 8.70f}, {u'ל', 0, 7.40f}, {u'א', 0, 6.30f},
    {u'ר', 0, 5.60f}, {u'ת', 0, 5.30f}, {u'ב', 0, 4.70f}, {u'מ', 0, 4.90f}, {u'ם', 0, 2.60f},
    {u'ש', 0, 4.20f}, {u'נ', 0, 3.00f}, {u'ן', 0, 1.30f}, {u'ד', 0, 2.50f}, {u'ע', 0, 3.10f},
    {u'כ', 0, 2.70f}, {u'ך', 0, 0.50f}, {u'ח', 0, 2.30f}, {u'ק', 0, 1.90f}, {u'פ', 0, 1.60f},
    {u'ף', 0, 0.20f}, {u'ס', 0, 1.10f}, {u'ט', 0, 1.20f}, {u'צ', 0, 1.00f}, {u'ץ', 0, 0.20f},
    {u'ג', 0, 1.20f}, {u'ז', 0, 0.90f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kArabic[] = {
    {u'ا', 0, 12.50f}, {u'ل', 0, 11.50f}, {u'ي', 0, 6.50f}, {u'م', 0, 5.80f}, {u'و', 0, 5.50f},
    {u'ن', 0, 5.40f}, {u'ه', 0, 3.50f}, {u'ر', 0, 4.50f}, {u'ب', 0, 3.90f}, {u'ت', 0, 4.00f},
    {u'ة', 0, 3.00f}, {u'ع', 0, 3.20f}, {u'ف', 0, 2.70f}, {u'د', 0, 3.10f}, {u'ق', 0, 2.20f},
    {u'ك', 0, 2.00f}, {u'س', 0, 2.50f}, {u'ح', 0, 1.90f}, {u'ج', 0, 1.40f}, {u'أ', 0, 2.50f},
    {u'إ', 0, 1.00f}, {u'ى', 0, 1.30f}, {u'ش', 0, 1.00f}, {u'ص', 0, 1.00f}, {u'خ', 0, 0.80f},
    {u'ط', 0, 0.80f}, {u'ذ', 0, 0.80f}, {u'ث', 0, 0.60f}, {u'ز', 0, 0.50f}, {u'ض', 0, 0.60f},
    {u'غ', 0, 0.40f}, {u'ظ', 0, 0.20f}, {u'ء', 0, 0.40f}, {u'ئ', 0, 0.40f}, {u'ؤ', 0, 0.20f}, {u'آ', 0, 0.20f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kLithuanian[] = {
    {u'i', u'I', 14.40f}, {u'a', u'A', 11.90f}, {u's', u'S', 7.90f}, {u'o', u'O', 5.60f}, {u'r', u'R', 5.50f},
    {u'e', u'E', 5.80f}, {u't', u'T', 5.50f}, {u'n', u'N', 5.00f}, {u'u', u'U', 4.40f}, {u'k', u'K', 4.00f},
    {u'm', u'M', 3.50f}, {u'l', u'L', 3.10f}, {u'p', u'P', 2.70f}, {u'v', u'V', 2.40f}, {u'j', u'J', 2.30f},
    {u'd', u'D', 2.60f}, {u'\u0117', u'\u0116', 1.70f}, {u'g', u'G', 1.60f}, {u'y', u'Y', 1.40f},
    {u'b', u'B', 1.30f}, {u'\u0173', u'\u0172', 1.20f}, {u'\u0161', u'\u0160', 1.20f},
    {u'\u017E', u'\u017D', 0.80f}, {u'c', u'C', 0.40f}, {u'\u010D', u'\u010C', 0.40f},
    {u'\u012F', u'\u012E', 0.60f}, {u'\u0105', u'\u0104', 0.70f}, {u'\u016B', u'\u016A', 0.50f},
    {u'\u0119', u'\u0118', 0.20f}, {u'z', u'Z', 0.30f}, {u'f', u'F', 0.20f}, {u'h', u'H', 0.05f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kLatvian[] = {
    {u'a', u'A', 11.70f}, {u'i', u'I', 8.50f}, {u's', u'S', 7.50f}, {u'e', u'E', 6.00f}, {u't', u'T', 5.70f},
    {u'r', u'R', 5.40f}, {u'u', u'U', 4.80f}, {u'n', u'N', 4.60f}, {u'\u0101', u'\u0100', 4.00f},
    {u'k', u'K', 3.90f}, {u'l', u'L', 3.50f}, {u'o', u'O', 3.30f}, {u'm', u'M', 3.30f}, {u'p', u'P', 2.90f},
    {u'v', u'V', 2.50f}, {u'd', u'D', 2.90f}, {u'j', u'J', 2.00f}, {u'\u012B', u'\u012A', 1.80f},
    {u'\u0113', u'\u0112', 1.60f}, {u'z', u'Z', 1.90f}, {u'b', u'B', 1.50f}, {u'\u0161', u'\u0160', 1.30f},
    {u'g', u'G', 1.20f}, {u'c', u'C', 1.10f}, {u'\u016B', u'\u016A', 0.50f}, {u'\u0146', u'\u0145', 0.40f},
    {u'\u013C', u'\u013B', 0.40f}, {u'\u017E', u'\u017D', 0.60f}, {u'\u010D', u'\u010C', 0.30f},
    {u'\u0137', u'\u0136', 0.20f}, {u'\u0123', u'\u0122', 0.10f}, {u'f', u'F', 0.30f}, {u'h', u'H', 0.20f},
};
// clang-format on
// clang-format off
constexpr TLetterFrequency kEstonian[] = {
    {u'a', u'A', 12.20f}, {u'e', u'E', 11.00f}, {u'i', u'I', 9.70f}, {u's', u'S', 8.30f}, {u't', u'T', 6.80f},
    {u'l', u'L', 5.80f}, {u'u', u'U', 5.10f}, {u'n', u'N', 5.20f}, {u'k', u'K', 4.60f}, {u'o', u'O', 4.20f},
    {u'd', u'D', 3.80f}, {u'm', u'M', 3.50f}, {u'r', u'R', 2.90f}, {u'v', u'V', 2.20f}, {u'g', u'G', 1.90f},
    {u'j', u'J', 1.90f}, {u'h', u'H', 1.80f}, {u'p', u'P', 1.80f}, {u'\u00E4', u'\u00C4', 1.20f},
    {u'\u00F5', u'\u00D5', 0.90f}, {u'b', u'B', 0.80f}, {u'\u00FC', u'\u00DC', 0.70f}, {u'\u00F6', u'\u00D6', 0.50f},
    {u'f', u'F', 0.10f}, {u'\u0161', u'\u0160', 0.02f}, {u'\u017E', u'\u017D', 0.01f},
};
// clang-format on

using TLanguageTable = std::span<const TLetterFrequency>;

// One candidate page with the languages that shape its weights. The position of a row is its
// meaning: row t serves encoding 4 + t, and CodePageStatistics finds tables by that position
// without looking at CodePage. Moving or inserting a row would therefore attach weights to the
// wrong encoding.
struct TCodePageLanguages {
    // The page through which ByteOf turns letters into bytes; it must be the page that the reader
    // decodes with for the same row, 1250 + t, or the weights would describe other characters than
    // those shown.
    uint32_t CodePage;
    // Weights below this byte are cleared, and the reader's score adds nothing for such bytes.
    // Rows starting at 0x41 let the ASCII letters take part, which suits pages of Latin-script
    // languages; the Cyrillic, Greek, Hebrew and Arabic rows start above ASCII, so Latin letters
    // in a text bring them no points.
    uint8_t StartByte;
    // Eight slots, as many as the row of 1252 fills. Rows with fewer languages leave empty spans
    // at the end, which the builder skips. A ninth language for a page needs a larger array. The
    // spans only refer to the constant tables above and copy nothing.
    std::array<TLanguageTable, 8> Languages;
};

// The candidates of encodings 4 to 11 with the languages written in each.
// clang-format off
const TCodePageLanguages kCodePages[kCodePageCandidateCount] = {
    {1250, 0x41, {kPolish, kCzech, kSlovak, kHungarian, kCroatian, kRomanian}},
    {1251, 0x81, {kRussian, kUkrainian, kBulgarian, kSerbian}},
    {1252, 0x41, {kEnglish, kFrench, kGerman, kSpanish, kPortuguese, kItalian, kDutch, kSwedish}},
    {1253, 0xA2, {kGreek}},
    {1254, 0x41, {kTurkish}},
    {1255, 0xE0, {kHebrew}},
    {1256, 0xC1, {kArabic}},
    {1257, 0x41, {kLithuanian, kLatvian, kEstonian}},
};
// clang-format on

constexpr double kCapitalShare = 0.05;

// The byte of ch in the code page, or -1 when the page cannot hold it.
int32_t ByteOf(char16_t ch, uint32_t codePage) {
    char byte = 0;
    // Needed because the conversion still reports one byte written when it had to put the page's
    // default character in place of the letter; only this flag tells the two cases apart.
    BOOL usedDefault = FALSE;
    // Without the no-best-fit flag Windows may replace a letter that the page lacks by a similar
    // one, for example an accented letter by its base letter. Its frequency would then be added to
    // a byte that does not stand for it.
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &ch, 1, &byte, 1, nullptr, &usedDefault);
    // The caller skips a form that gives -1, so its share is lost and not handed to other letters.
    if (n != 1 || usedDefault) return -1;
    // The cast matters where char is signed: byte 0xE9 would otherwise come back as -23, and the
    // caller, which tests for values of at least 0, would treat a letter that the page holds as
    // missing.
    return uint8_t(byte);
}

// Wraps the eight tables in one object, so that the builder can return them by value and a single
// static can hold them. A plain array could not be returned from a function.
struct TWeightTables {
    TCodePageStatistics Tables[kCodePageCandidateCount];
};

// Works in two passes. The first gathers the letter shares of each page, scales the page to unit
// length and notes the largest weight seen on any page. The second turns the results into bytes
// with one factor for all pages. The passes cannot be merged, because the factor is known only
// after the last page has been scaled.
TWeightTables BuildWeightTables() {
    // The braces set all sums to zero, which the additions below rely on. Double values keep the
    // small shares exact enough until the single rounding at the end.
    std::array<std::array<double, 256>, kCodePageCandidateCount> raw{};
    // The maximum over all pages, deliberately not reset for each page. It ends above zero, since
    // the pages hold letters of their own languages, so the division in the second pass is
    // defined.
    double largest = 0;
    for (int32_t t = 0; t < kCodePageCandidateCount; ++t) {
        const TCodePageLanguages& page = kCodePages[t];
        // Counts filled slots only: four for the Cyrillic page, one for the Greek page.
        int32_t languageCount = 0;
        for (const TLanguageTable& language : page.Languages) {
            // An unused slot must not raise the count, or the average would be taken over
            // languages that do not exist.
            if (language.empty()) continue;
            ++languageCount;
            for (const TLetterFrequency& letter : language) {
                // The two forms are looked up independently, because a page may hold one of them
                // and lack the other.
                const int32_t lower = ByteOf(letter.Letter, page.CodePage);
                // The test for 0 comes first because the null character converts to byte 0 without
                // an error. A letter without a capital would otherwise seem to have one, and would
                // lose a twentieth of its weight to that byte.
                const int32_t upper = letter.Capital ? ByteOf(letter.Capital, page.CodePage) : -1;
                // The small letter gives up the capital's share only when the page holds the
                // capital. The French U+00E9 with 1.50 puts 1.425 on byte 0xE9 and 0.075 on 0xC9
                // in page 1252; without a usable capital the small form keeps the full 1.50.
                const double share = upper >= 0 ? 1.0 - kCapitalShare : 1.0;
                // Added and not assigned, because languages of one page share bytes. For the
                // letter a on page 1250 the six tables give 8.91, 8.42, 9.00, 8.90, 11.50 and
                // 10.00, together 56.73; 95 percent of that is about 53.89, and the average over
                // six languages about 8.98.
                if (lower >= 0) raw[t][lower] += letter.Percent * share;
                if (upper >= 0) raw[t][upper] += letter.Percent * kCapitalShare;
            }
        }
        double sumSquares = 0;
        for (int32_t b = 0; b < 256; ++b) {
            // Clearing has to come before the squares are summed. A weight that the score never
            // uses would otherwise add to the length and shrink the remaining weights of the page.
            if (b < page.StartByte) raw[t][b] = 0;
            // Dividing by the count gives the average over the languages, and the lower bound of 1
            // avoids a division by zero for a row without any. A factor common to the whole page
            // cancels out in the scaling that follows, so the final weights depend on the
            // proportions between letters and not on how many languages were added.
            raw[t][b] /= std::max(languageCount, 1);
            sumSquares += raw[t][b] * raw[t][b];
        }
        // The length of the page's weights taken as a vector. With just two weights, 3 and 4, it
        // would be 5, and they would become 0.6 and 0.8, whose squares add up to 1.
        const double length = std::sqrt(sumSquares);
        for (int32_t b = 0; b < 256; ++b) {
            // A page without any weight has length 0 and keeps its zeros; dividing would turn them
            // into values that are not numbers and spoil the later rounding.
            if (length > 0) raw[t][b] /= length;
            // Taken after the division, so that it compares weights of different pages on the same
            // scale.
            largest = std::max(largest, raw[t][b]);
        }
    }
    TWeightTables tables;
    for (int32_t t = 0; t < kCodePageCandidateCount; ++t) {
        TCodePageStatistics& table = tables.Tables[t];
        table.CodePage = kCodePages[t].CodePage;
        // The reader reads the start byte from the finished table, so it has to travel with the
        // weights that were cleared according to it.
        table.StartByte = kCodePages[t].StartByte;
        // The factor is shared because the reader compares scores across pages; bringing each
        // table to 255 by itself would undo the unit length and favour some pages. If the largest
        // weight were 0.5, a weight of 0.2 would become 0.2 * 255 / 0.5 = 102. Results below one
        // half round to 0. The upper limit keeps the value inside a byte, where 256 would wrap to
        // 0.
        for (int32_t b = 0; b < 256; ++b)
            table.Weights[b] = uint8_t(std::lround(std::min(255.0, raw[t][b] * 255.0 / largest)));
    }
    return tables;
}

}  // namespace

// The tables are built by the first call and kept until the program ends, so the returned
// reference stays usable and later calls cost only an index. C++ runs the initialisation of a
// local static once even when several threads arrive together. The building uses nothing but the
// constant tables and the system's code pages, so no earlier setup call is needed.
const TCodePageStatistics& CodePageStatistics(int32_t encoding) {
    static const TWeightTables tables = BuildWeightTables();
    // Encoding 6 gives index 2, the table of 1252. Codes outside 4..11 do not fail but get the
    // nearest end: 0 gives the table of 1250 and 99 that of 1257. A caller that must tell such
    // codes apart has to test them itself.
    const int32_t i = std::clamp(encoding - kFirstCodePageEncoding, 0, kCodePageCandidateCount - 1);
    return tables.Tables[i];
}

}  // namespace vlx
