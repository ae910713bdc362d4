#pragma once
// The OpenDocument text reader: an ODT package into an empty document,
// entered from TDoc::Open with the package the detection listed. The
// program reads the format and never writes it.

#include <cstdint>

namespace vlx {

struct TDocReadState;

// Nonzero when the package's content was read; 0 with the state's Failure
// saying why otherwise (a damaged or encrypted package, no content part).
int32_t ReadOdt(TDocReadState& state);

}  // namespace vlx
