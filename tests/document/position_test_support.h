#pragma once
// Shared helpers of the position and selection tests: short constructors and
// printers that show positions as (par,offset).

#include <ostream>

#include "document/position.h"

namespace vlx {

inline void PrintTo(const TDocPos& p, std::ostream* os) { *os << '(' << p.Par << ',' << p.Offset << ')'; }
inline void PrintTo(const TDocRange& r, std::ostream* os) {
    PrintTo(r.Start, os);
    *os << "..";
    PrintTo(r.End, os);
}

namespace testing_support {

inline TDocPos P(int32_t par, int32_t offset) {
    TDocPos p;
    MakeDocPos(par, offset, p);
    return p;
}

inline TDocRange R(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset) {
    TDocRange r;
    MakeDocRange(startPar, startOffset, endPar, endOffset, r);
    return r;
}

}  // namespace testing_support
}  // namespace vlx
