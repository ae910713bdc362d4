#pragma once
// The Word binary writer: a document, or a range of it, as a Word 97 file.
// The compound file is built in memory ("WordDocument", "1Table", "Data"
// when needed, and the two summary property sets) and handed to the save's
// output, so a save to a file goes through the save procedure's replacement
// file like every other format's.

#include <cstdint>

namespace vlx {

class DocWriterOutput;

// 0 written, 2 failed (the reason in the document's FailureReason).
uint8_t WriteWordBinary(DocWriterOutput& out);

// The Word palette index (0..16) nearest to a colour: the smallest sum of
// the red, green and blue differences, ties to the lower index; automatic
// gives 0.
int32_t NearestWordIco(int32_t color);

}  // namespace vlx
