#pragma once
// The stepped and whole-document formatting operations: character values,
// indents, spacing and list levels by steps, tab settings, the Format Brush
// and shrinking the document by a page.

#include <cstdint>
#include <memory>

namespace vlx {

class TCompoundFragment;
class TDoc;
class TField;
class TInsDelFieldOperation;
struct TDocRange;

// Steps the font size (1), character spacing (19) or vertical offset (20)
// of the selection (StepCharValue of document/formatting.h), run by run
// where the value is mixed.
void StepCharAttribute(TDoc& doc, const TCompoundFragment* selection, int32_t step, int32_t attr);
// Steps indents, paragraph spacing or list levels (TParagraphStepMode,
// document/formatting.h); step in twips for the indents.
void StepParagraphProperty(TDoc& doc, const TCompoundFragment* selection, const TDocRange* range, int32_t step,
                           int32_t mode);
// The document takes the default tab stop and the selection's paragraphs
// (the caret paragraph without one) the tab-set index.
void FormatTabs(TDoc& doc, int32_t defaultTabStop, int32_t tabSet);
// Applies the Format Brush to the selection (the caret paragraph without
// one).
void ApplyFormatBrush(TDoc& doc);
// Lowers the size of the main text by half points until the page count
// drops; false, with nothing changed, when it cannot.
bool ShrinkPageCount(TDoc& doc);
// A step that inserts (present 0) or removes (present 1) the field's
// markers, not yet applied.
std::unique_ptr<TInsDelFieldOperation> NewInsDelFieldOperation(TDoc& doc, TField& field, uint8_t present);

}  // namespace vlx
