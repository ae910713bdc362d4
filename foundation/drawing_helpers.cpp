#include "foundation/drawing_helpers.h"

namespace vlx {}  // namespace vlx
