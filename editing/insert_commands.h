#pragma once
// The insert commands' requests: page numbering of sections, envelopes, and
// the manual hyphenation pass with the answers of its dialog.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/position.h"

namespace vlx {

class TDoc;
class TStyleList;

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

}  // namespace vlx
