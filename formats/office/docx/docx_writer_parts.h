#pragma once
// The routines the DOCX writer's files share: the styles, numbering and
// formatting properties (docx_writer_styles.cpp), the body
// (docx_writer_body.cpp) and pictures (docx_writer_pictures.cpp), called
// by the package level (docx_writer.cpp).

#include <cstdint>
#include <string>

#include "graphics/format_records.h"

namespace vlx {

class TShape;
class TXML;
struct TDocxWriteState;
struct TNoteSettings;

// A drop cap's frame written with its paragraph's properties.
struct TDocxDropCapProps {
    uint8_t Kind = 0;  // 1 drop, 2 in the margin
    int32_t Lines = 0;
    int32_t Distance = 0;
};

// The styles, the numbering and the body of the range, with the parts they
// need (headers, footers, notes, pictures).
void WriteDocxContent(TDocxWriteState& s);

// ---- styles, numbering and properties
// The id of a style index; empty for none.
const std::string& DocxStyleId(const TDocxWriteState& s, int32_t index);
// Appends w:pPr with the defined attributes of f (nothing when none is
// defined and there is no drop cap); styleForTabs is the style whose tab
// stops the paragraph's own are written against (-1 none).
TXML* WriteDocxParProps(const TParFormat& f, TXML& parent, TDocxWriteState& s, const TDocxDropCapProps* dropCap,
                        int32_t styleForTabs);
// Appends w:rPr when any attribute of f is defined.
void WriteDocxRunProps(const TCharFormat& f, TXML& parent);
void WriteDocxBorder(const TBorder& border, TXML& element, TDocxWriteState& s);
// The children of w:footnotePr or w:endnotePr for a note format.
void WriteDocxNotePr(const TNoteSettings& format, TXML& element, bool endnotes);
void PrepareDocxStyles(TDocxWriteState& s);
void WriteDocxNumbering(TDocxWriteState& s);
void WriteDocxStyles(TDocxWriteState& s);

// ---- pictures
// A picture as VML (picture bullets); false when its data cannot be read.
bool WriteDocxVmlPicture(TShape& picture, TXML& parent, TDocxWriteState& s);
// An in-line picture or floating shape into the run; nothing when its data
// cannot be read.
void WriteDocxShape(TShape& shape, TXML& run, TDocxWriteState& s);

}  // namespace vlx
