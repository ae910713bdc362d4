#pragma once
// The find window's part in highlighting the other instances of the
// selected text: the document's idle pass hands it paragraph after
// paragraph.
//
// A stand-in until the find window exists (see docs/pending.md): the search
// is literal, whole words only and case-sensitive.

#include <cstdint>

namespace vlx {

class TDoc;

// Adds the instances of the document's searched text in paragraph par to
// the instances found (ViewPreviewState).
void HighlightParagraph(TDoc& doc, int32_t par);

// Goes on with the document's search for instances over at most budget
// paragraphs; when the search ends (InstancesPar -2) with more than
// one instance, the document repaints to show them. True while it goes on.
bool SearchInstancesStep(TDoc& doc, int32_t budget);

}  // namespace vlx
