#pragma once
// Making and removing drop caps, and taking them out of the way of typing.
// Keeping them sound across edits is the model's (TDoc::ValidateDropCaps).

#include <cstdint>
#include <string>

namespace vlx {

class TDoc;
class TField;
class TList;
struct TDocPos;
struct TDropCapRequest;

// Each works inside the open operation (TDoc::Perform opens it) and only
// adds steps to it.
//
// Command 86: without a request, removes the drop caps of the
// per-selection field cache; with one, makes or re-makes the drop caps of
// the given fields' paragraphs, else of the first paragraph of each
// selected range, else of the caret's paragraph. A font name, when given,
// becomes the letters' face.
void SetDropCaps(TDoc& doc, const TList* fields, const TDropCapRequest* request, const std::u16string* fontName);
// Makes the drop cap of paragraph i (re-making one it has): nothing for a
// paragraph outside the main text, in a table, or whose first character
// is a blank or control character. The letters get the size at which they
// span the record's lines and the offset that puts their top on the first
// line.
void MakeDropCap(TDoc& doc, int32_t i, const TDropCapRequest& request, const std::u16string* fontName);
// Removes the drop-cap field; the letters take the format of the text
// after them.
void RemoveDropCap(TDoc& doc, TField* field);
void RemoveSelectedDropCaps(TDoc& doc);

// Around typing: when pos lies inside the letters of its paragraph's drop
// cap, the drop cap is taken out and remembered (TEditingState);
// RestoreDropCap puts it back over as many letters (when the paragraph
// still holds more than that), then forgets it.
void SuspendDropCap(TDoc& doc, const TDocPos& pos);
void RestoreDropCap(TDoc& doc);

}  // namespace vlx
