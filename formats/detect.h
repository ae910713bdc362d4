#pragma once
// Format detection: each document format has one test on the first buffer
// of the read state and the file's size; DetectFileFormat runs them in a
// fixed order and takes the first that passes, else plain text. The zip
// test opens the file as a package once and leaves it in the read state for
// the reader that follows.

#include <cstdint>

#include "formats/read_state.h"

namespace vlx {

// The order of the tests: RTF, DOCX, enciphered, DOC, ODT, Windows Write.
inline constexpr int32_t kDetectionOrder[] = {0, 2, 4, 1, 3, 5};
// The compound-file signature of DOC files.
inline constexpr uint8_t kCompoundFileSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr uint32_t kZipLocalSignature = 0x04034B50;
// The bytes of the Word FIB that the Word test copies.
inline constexpr size_t kWordFibSize = 1536;

// Runs the test of one format code; codes outside 0..5 always pass.
bool DetectFormat(TDocReadState& state, int32_t format);
// The first format of the detection order whose test passes, else 6.
int32_t DetectFileFormat(TDocReadState& state);

}  // namespace vlx
