/*
 * Appends a known reason to a message after a carriage return and throws argument-free exceptions.
 */
#include "foundation/exception.h"

namespace vlx {

std::string WithReason(std::string message, std::string_view reason) {
    if (reason.empty()) return message;
    message += '\r';
    message += reason;
    return message;
}

void Abort() { throw EAbort(); }

void OutOfMemoryError() { throw EOutOfMemory(); }

}  // namespace vlx
