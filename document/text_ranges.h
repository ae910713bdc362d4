#pragma once
// Words, sentences, links and file names at a position, and the plain text
// of ranges. Everything works on one paragraph's plain text (TPar::
// GetPlainText): format escapes dropped, every special character or object
// one code unit with its document code, the end mark last. Characters in a
// symbol-charset font always separate words. The members are TDoc's
// (document.h, block "caret, selection and the text at hand").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

// Flags of TDoc::RangeText, TextBetween and RangeTextMulti.
enum TRangeTextFlags : uint32_t {
    kTextSpecialsAsSpaces = 0x01,  // special characters become spaces
    kTextCaretNotation = 0x02,     // "^p", "^t" and so on, as find patterns write them
    kTextKeepNbsp = 0x04,          // keep non-breaking spaces
    kTextKeepHyphens = 0x08,       // keep non-breaking and optional hyphens
    kTextSpecialNames = 0x10,      // "<tab character>" and so on
    kTextOptHyphenAsSpace = 0x20,  // optional hyphens as spaces
    kTextSymbolsAsStars = 0x40,    // characters in a symbol font as '*'
};

// The text names a file: it begins with a drive ("C:") or a server and
// share ("\\"), or its extension is one of RecognizedFileExtensions.
bool LooksLikeFileName(std::u16string_view text);

// The extensions that count as file names, lower case, without the dot:
// the AutoCorrect option "FileExts".
std::vector<std::u16string>& RecognizedFileExtensions();

// Whether a token ending in '.' is an abbreviation of the language, from
// the AutoCorrect rules of that language. Until those exist a short English
// list answers for English and nothing for other languages.
bool IsKnownAbbreviation(std::u16string_view token, int32_t language);

}  // namespace vlx
