/*
 * Calls the four format record getters for their side effect and drops the results.
 */
#include "document/engine_startup.h"

#include "graphics/format_records.h"

namespace vlx {

void InitDocumentEngine() {
    (void)DefaultCharFormat();
    (void)UndefinedCharFormat();
    (void)DefaultParFormat();
    (void)UndefinedParFormat();
}

void DoneDocumentEngine() {}

}  // namespace vlx
