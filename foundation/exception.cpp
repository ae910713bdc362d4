#include "foundation/exception.h"

namespace vlx {

void Abort() { throw EAbort(); }

void OutOfMemoryError() { throw EOutOfMemory(); }

}  // namespace vlx
