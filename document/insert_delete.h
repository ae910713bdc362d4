#pragma once
// Insertion and deletion: the two primitives through which all text enters
// and leaves a document, and plain text turned into a content stream. Each
// records a TInsDelOperation in the open operation; bad positions, ranges
// across stories and deletions that would cut a table row apart are
// refused with EEditRefused before anything changes.

#include <cstdint>
#include <span>

#include "document/position.h"
#include "foundation/exception.h"
#include "foundation/memory.h"

namespace vlx {

class TDoc;

class EEditRefused final : public Exception {
public:
    using Exception::Exception;
};

// Flags of InsertContent.
enum TInsertFlags : uint8_t {
    kInsertFormatAppended = 0x01,  // the stream already ends with the format behind the position
    kInsertSelect = 0x02,          // select the inserted content afterwards
    kInsertKeepObjects = 0x04,     // do not link or unlink embedded objects
    kInsertSmartSpaces = 0x40,
};

// Flags of DeleteRange.
enum TDeleteFlags : int32_t {
    kDeleteKeepObjects = 0x4,
    kDeleteKeepLastFormat = 0x8,  // the joined paragraph keeps the last one's format
    kDeleteNoParMark = 0x200,     // never extend the range over a paragraph mark
};

// Options of InsertText that only the program's own callers give.
enum TInsertTextOptions : uint8_t {
    // A page break, the code unit 0 and one break-kind byte make a section
    // break. Text from outside never carries this option.
    kTextSectionMarkers = 0x01,
};

// Inserts a content stream at pos of the given story; parBreaks is the
// number of breaks in the stream. Returns the position behind the content.
TDocPos InsertContent(TDoc& doc, const TMemory& content, const TDocPos& pos, uint8_t flags, uint8_t story,
                      int32_t parBreaks);

// Deletes start..end (one story). Returns whether something was deleted.
bool DeleteRange(TDoc& doc, const TDocPos& start, int32_t flags, const TDocPos& end);

// Turns UTF-16 text held as bytes into a stream (CR, LF and CR LF end
// paragraphs; control characters of a special kind become those; other
// control characters are dropped) and inserts it at pos.
TDocPos InsertText(TDoc& doc, std::span<const uint8_t> text, const TDocPos& pos, uint8_t flags,
                   uint8_t options = 0);

}  // namespace vlx
