// Stand-in of the plain-text reader until it is built: it reads nothing and
// fails, so that opening reports the document as unreadable.

#include "formats/read_state.h"

namespace vlx {

int32_t ReadPlainText(TDocReadState&) { return 0; }

}  // namespace vlx
