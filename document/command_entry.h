#pragma once
// The document command codes of TDoc::Perform and its error for codes that
// this document model does not serve yet.

#include <cstdint>

#include "foundation/exception.h"

namespace vlx {

enum TDocCommand : uint8_t {
    kCmdInsertTextAtCaret = 12,  // Data content stream (TMemory*), Value paragraph breaks, Arg flags
    kCmdTypeText = 13,           // Data UTF-16 text (TMemory*), Value flags
    kCmdDeleteText =
            16,  // Data selection (TCompoundFragment*) or none, Value start (TDocPos*), Flags, Arg end (TDocPos*)
    kCmdReplaceText = 17,            // Data start (TDocPos*), Value end (TDocPos*), Flags, Arg UTF-16 text (TMemory*)
    kCmdSortParagraphs = 21,         // Data first paragraph, Value last, Arg 1 descending
    kCmdChangeDefaultLanguage = 24,  // Data language
    kCmdChangeSectionBreak = 43,     // Data paragraph ending in a section break, Value break kind
    kCmdHyphenationOptions = 49,     // Data options (THyphOptions*)
    kCmdDocumentProperties = 79,     // Data properties (TDocProps*)
    kCmdSetNoteSeparator = 82,       // Data separator flags
    kCmdStartOvertypeMultiSelection = 83,
    // Data shapes (std::vector<TShape*>*), Value mode (TFormatShapesMode),
    // Arg the new properties (std::vector<TShapeProps>*) or the move
    // (TShapeOrderMove)
    kCmdFormatShapes = 85,
    kLastDocCommand = 87,
};

class ECommandNotAvailable final : public Exception {
public:
    explicit ECommandNotAvailable(int32_t code);
};

// Whether TDoc::Perform serves the code.
bool CommandAvailable(uint8_t code);

}  // namespace vlx
