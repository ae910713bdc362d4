#pragma once
// The insert commands' requests: page numbering of sections, envelopes, and
// the manual hyphenation pass with the answers of its dialog.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/position.h"

namespace vlx {

class TDoc;
class TStyleList;
struct THyphOptions;

// Page numbering of a section: the number style (0 decimal, 1 lower-case
// letters, 2 upper-case letters, 3 lower-case roman, 4 upper-case roman)
// and the starting number (-1 continues from the previous section).
struct TPageNumbering {
    uint8_t NumberStyle = 0;
    int32_t Start = -1;
};
inline constexpr uint8_t kMaxPageNumberStyle = 4;

// The range whose page-number fields follow a change of page numbering:
// from the start of the first to the text end of the last section of the
// selection (or of the caret); the whole main text while a header or
// footer is edited.
TDocRange PageNumberingRange(TDoc& doc);

// The built-in indexes of the envelope styles.
inline constexpr int32_t kStyleEnvelopeAddress = 36;
inline constexpr int32_t kStyleEnvelopeReturn = 37;

// The style sheet the envelope styles are imported from: for now the
// program's own definitions of "Envelope Address" and "Envelope Return" on
// the default sheet.
const TStyleList& EnvelopeStyleDocument();

// Gives the selected sections (or the caret's) the page numbering, as one
// step; false when every section had it already.
bool SetPageNumbering(TDoc& doc, const TPageNumbering& numbering);
// Adds an envelope as a section of its own at the caret (a new section
// unless the caret is in the empty first paragraph of a section that may be
// reused): the envelope's page size, landscape, no margins, the envelope
// styles, and the return address (may be empty) and the delivery address at
// their places.
void InsertEnvelope(TDoc& doc, std::u16string_view address, std::u16string_view returnAddress, bool reuse);
// Applies the options as their own command, then offers each word that
// could be split at a line end of the selected ranges (or the caret's story)
// to the manual hyphenation dialog: the word loses its optional hyphens and
// gets one at the point chosen, each change an operation of its own.
// Paragraphs marked "Do not hyphenate" are skipped and counted in the
// closing message. False when the user cancelled.
bool HyphenateManually(TDoc& doc, const THyphOptions& options);

}  // namespace vlx
