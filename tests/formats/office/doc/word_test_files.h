#pragma once
// Word files for tests that need one the reader refuses.

#include <string>

namespace vlx {

// Writes a Word 97 file to path whose main stream holds a bare header and
// that has no table stream: it passes the Word test, and reading it fails
// with "The Word document is damaged: a stream is missing." False when the
// file could not be written.
bool WriteWordFileWithoutTableStream(const std::string& path);

}  // namespace vlx
