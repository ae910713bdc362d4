#pragma once
// Picture shapes made from picture files, and the text area at the caret
// that pasted pictures are fitted into.

#include <cstdint>
#include <string_view>

#include "platform/types.h"

namespace vlx {

class TDoc;
class TShape;

// A new picture shape made from the file, added to the document but not
// anchored in text, or null. type: the picture type code of files (0 BMP,
// 1 EMF, 2 WMF, 3 JPEG, 4 GIF, 5 PNG, 6 SVG; 7 and 8 detect). flags: 1
// report no error, 2 keep only the data file, 4 leave shape property 120
// alone, 8 use the file itself as the data file.
TShape* CreateShapeFromFile(TDoc& doc, std::u16string_view fileName, int32_t type, int32_t flags);
// Width (cx) and height (cy) in twips of the area available at the caret.
SIZE CaretTextArea(TDoc& doc);

}  // namespace vlx
