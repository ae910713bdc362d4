#pragma once
// The DOCX reader: a DOCX or DOTX package (WordprocessingML) into an empty
// document, entered from TDoc::Open with the package the detection listed.

#include <cstdint>

namespace vlx {

struct TDocReadState;

// Nonzero when the main document part was found and read; 0 with the
// state's Failure saying why otherwise.
int32_t ReadDocx(TDocReadState& state);

}  // namespace vlx
