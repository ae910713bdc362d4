#pragma once
// Inserting a loaded document: what the target must own moves over from the
// hidden source document, and the source's main text becomes a content
// stream for the caller to insert.

#include <cstdint>

namespace vlx {

class TDoc;
class TIncomingObjects;
class TMemory;

// Moves what the target doc must own (styles, lists, sections, shapes,
// notes, headers and footers) from the loaded source into it inside the
// open operation, and fills out with the content stream of the source's
// main text for the caller to insert. parBreaks: the paragraph breaks that
// were read. The source is consumed; the sections and table rows that the
// streams name go to incoming (made for doc), which the caller keeps once
// out went in.
void PrepareInsertion(TDoc& doc, TDoc& source, int32_t parBreaks, TMemory& out, TIncomingObjects& incoming);

}  // namespace vlx
