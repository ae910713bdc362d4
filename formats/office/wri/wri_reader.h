#pragma once
// Windows Write documents (read only): the text, fonts, character and
// paragraph formats and metafile pictures. Running heads and feet are left
// out. The reader also takes the older DOS layout that Write descends from:
// the same text and property pages, but no font table, no pictures and text
// in code page 437; its header has 0 where Write keeps the page count.
//
// The file is addressed in 128-byte pages. Every length, offset and count
// it holds is checked before use; a file that breaks them ends the read with
// the reason.

#include <cstdint>
#include <span>

namespace vlx {

struct TDocReadState;

// The most pages a Write file addresses (its page numbers are 16-bit).
inline constexpr int64_t kWriteMaxPages = 0xFFFF;
inline constexpr int32_t kWritePageSize = 128;

// The two layouts a Write header may have.
enum class TWriteLayout : uint8_t { None, Write, Dos };

// The layout of a file whose first bytes are head (at least the first
// page) and whose size is size: the identifier 0xBE31 or 0xBE32 with the
// tool word 0xAB00, a size that is a multiple of 128, a page count at byte
// 96 that is 0 (the DOS layout) or at most the file's pages, and the end of
// the text and the first paragraph page inside the file after the
// character pages. None when the bytes are no Write header.
TWriteLayout WriteLayoutOf(std::span<const uint8_t> head, int64_t size);

// Reads the whole input as a Write document into the document being opened;
// nonzero on success. A damaged file ends with 0 and the state's Failure
// saying why.
int32_t ReadWindowsWrite(TDocReadState& state);

}  // namespace vlx
