#pragma once
// Texts the RTF reader makes of field instructions, index entries and shape
// property values.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/layout/shape.h"

namespace vlx {

// Trims the instruction and removes every character below 32 except tab;
// looks the keyword (the text up to the first space) up in the field type
// table and, when it is known, writes it in the table's spelling and
// translates the number-format switch words of other languages. Returns the
// field type, or -1 when the instruction makes no field.
int32_t NormaliseFieldInstruction(std::u16string& instr);

// The instruction of an index entry: XE "entry" and the switches that are
// present, every argument escaped.
struct TRtfIndexEntry {
    std::u16string Entry;
    std::u16string Reading;        // \yxe
    std::u16string RangeBookmark;  // \rxe
    std::u16string CrossRef;       // \txe
    bool Bold = false;             // \bxe
    bool Italic = false;           // \ixe
};
std::u16string BuildIndexEntryInstruction(const TRtfIndexEntry& entry);

// A shape property value as a number: optional spaces, an optional minus
// sign and at least one digit, nothing else; false otherwise.
bool ParseShapePropNumber(std::string_view text, int32_t& value);

// Every "(x,y)" pair of numbers in the text; a pair with a missing number
// is dropped.
std::vector<TWrapPoint> ParseWrapPolygon(std::string_view text);

}  // namespace vlx
