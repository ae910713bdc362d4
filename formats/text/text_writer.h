#pragma once
// The plain-text writer: a range of a document as text in one of the twelve
// encodings with one of the four line-end styles (formats/text/
// text_encodings.h), through the writer output context. TDoc::Save calls it
// for format 6 and above.
//
// Paragraph ends, section ends, column and line breaks become line ends; a
// cell end a tab, or a line end when its row ends there; a page break a form
// feed; list paragraphs written to a file get their label ("* " for
// bullets). A range that ends with its last paragraph mark is written
// without a final line end.

#include <cstdint>
#include <string>

#include "formats/save.h"

namespace vlx {

class TPar;

// The label that list paragraph par shows in front of its text in a text
// file: "* " for a bullet level, otherwise its label text, with one blank
// for the tab or blank that follows the number when the paragraph has text.
// Empty outside a list. Stale list labels are renumbered first (once: the
// numbering clears the stale mark).
std::u16string PlainListLabel(TPar& par);

// Writes the part offsets start..end of paragraph i (the list label first
// when the whole paragraph goes to a file).
void WritePlainTextPar(DocWriterOutput& out, int32_t i, int32_t start, int32_t end);

}  // namespace vlx
