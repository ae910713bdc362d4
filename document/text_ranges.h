#pragma once
// Words, sentences, links and file names at a position, and the plain text
// of ranges. Everything works on one paragraph's plain text (TPar::
// GetPlainText): format escapes dropped, every special character or object
// one code unit with its document code, the end mark last. Characters in a
// symbol-charset font always separate words. Each function takes the
// document it reads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/position.h"

namespace vlx {

class TCompoundFragment;
class TDoc;

// The paragraph before par that is not hidden, not before first; the one
// after par that is not hidden, not after last.
int32_t PrevVisiblePar(const TDoc& doc, int32_t par, int32_t first);
int32_t NextVisiblePar(const TDoc& doc, int32_t par, int32_t last);

// Flags of RangeText, TextBetween and RangeTextMulti.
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

// ---- words, sentences and the text of ranges (text_ranges.cpp) ----
TDocPos PrevWordStart(const TDoc& doc, const TDocPos& pos);
TDocPos NextWordStart(const TDoc& doc, const TDocPos& pos);
TDocSpan WordAt(const TDoc& doc, const TDocPos& pos);
// WordAt looking at most limit units to each side of pos: a word or
// address that reaches further comes back with a length above limit.
// Line breaking asks for the word at every line's end, so that a
// paragraph without a space is not walked once per line.
TDocSpan WordAtWithin(const TDoc& doc, const TDocPos& pos, int32_t limit);
TDocSpan LinkTextAt(const TDoc& doc, const TDocPos& pos);
TDocSpan FileNameAt(const TDoc& doc, const TDocPos& pos);
// The address, e-mail address or file name around the position; length
// 0 when there is none.
TDocSpan LinkOrFileAt(const TDoc& doc, const TDocPos& pos);
// LinkOrFileAt within the bound of WordAtWithin; a run of address
// characters longer than limit counts as an address.
TDocSpan LinkOrFileAtWithin(const TDoc& doc, const TDocPos& pos, int32_t limit);
TDocSpan WordOrLinkAt(const TDoc& doc, const TDocPos& pos);
bool IsListLabelWord(const TDoc& doc, const TDocSpan& span);
bool IsSentenceStart(const TDoc& doc, const TDocPos& pos);
// The sentence around the position.
TDocRange SentenceAt(const TDoc& doc, const TDocPos& at);
std::u16string RangeText(const TDoc& doc, const TDocSpan& span, uint32_t flags);
TDocSpan RangeToSpan(const TDoc& doc, const TDocRange& range);
std::u16string TextBetween(const TDoc& doc, const TDocRange& range, uint32_t flags);
// The part of paragraph i that the range covers: 0 and the paragraph's
// length where the range goes on.
void RangeInPar(const TDoc& doc, const TDocRange& range, int32_t i, int32_t& start, int32_t& end);
std::u16string RangeTextMulti(const TDoc& doc, const TDocRange& range, uint32_t flags);
std::u16string ParDisplayText(TDoc& doc, int32_t i);
bool IsWholeWordRange(const TDoc& doc, const TDocRange& range);
bool IsWholeWordFragment(const TDoc& doc, const TCompoundFragment& fragment);
bool RangeHasControlChar(const TDoc& doc, const TDocRange& range);

}  // namespace vlx
