#pragma once
// The document command codes of TDoc::Perform and its error for codes that
// this document model does not serve yet.

#include <cstdint>

#include "foundation/exception.h"

namespace vlx {

enum TDocCommand : uint8_t {
    kCmdInsertTextAtCaret = 12,  // Data content stream (TMemory*), Value paragraph breaks, Arg flags
    kCmdDeleteText = 16,  // Data selection (none), Value start (TDocPos*), Flags, Arg end (TDocPos*)
    kCmdChangeDefaultLanguage = 24,  // Data language
    kLastDocCommand = 87,
};

class ECommandNotAvailable final : public Exception {
public:
    explicit ECommandNotAvailable(int32_t code);
};

// Whether TDoc::Perform serves the code.
bool CommandAvailable(uint8_t code);

}  // namespace vlx
