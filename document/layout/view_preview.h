#pragma once
// View state of a document that is not part of its text and is never
// undone: the preview of a location that side panels show while the
// pointer rests on an item, the search for other instances of the selected
// text, and the origin of the current find sequence. (The range the
// spotlight keeps bright is TDoc::SpotlightRect.) The state of each
// document is kept here, beside the document, until its destructor lets it
// go.

#include <cstdint>
#include <string>

#include "document/position.h"
#include "document/selection.h"
#include "foundation/geometry.h"

namespace vlx {

class TDoc;

struct TViewPreviewState {
    // The location preview: 0 none, 1 requested, 2..6 shown (its step count).
    uint8_t PreviewState = 0;
    TPooledFragment PreviewFragment{AcquireFragment()};
    TDocPos SavedCaret;
    TPooledFragment SavedSelection{AcquireFragment()};
    TPoint SavedScroll;
    bool SavedSymbols = false;  // formatting marks were shown
    bool WantsSymbols = false;  // the preview shows them
    uint32_t StepTime = 0;      // tick count of the last request or step
    bool PreviewShown = false;  // the preview changed the view
    // The search for instances: -1 idle, -2 finished, else the paragraph
    // the search goes on with, up to InstancesLastPar.
    int32_t InstancesPar = -1;
    int32_t InstancesLastPar = -1;
    std::u16string InstancesText;
    uint32_t InstancesStartTick = 0;
    int32_t InstancesCounter = 0;
    TPooledFragment Instances{AcquireFragment()};
    // The find origin; its start paragraph kNoSearchOrigin while not set.
    TDocRange SearchOrigin;
};
inline constexpr int32_t kNoSearchOrigin = INT32_MIN;

TViewPreviewState& ViewPreviewState(const TDoc& doc);
void ForgetViewPreviewState(const TDoc& doc);

// Asks for a preview of the ranges (moved out of collapsed blocks to their
// headings); the view is saved when no preview was active.
void PreviewLocation(TDoc& doc, const TCompoundFragment& ranges, bool showSymbols);
// One timer step of the preview; the main window calls it every 501 ms
// while a preview is requested or shown.
void AdvanceLocationPreview(TDoc& doc);
// Ends the preview and restores the view (kept inside the document).
void EndLocationPreview(TDoc& doc);
// Ends the preview and keeps its location; with dropSelection the caret
// stays at its start without a selection.
void KeepLocationPreview(TDoc& doc, bool dropSelection);

// Starts the search for other instances of the selected text when one
// range of whole words in one paragraph, at most 1024 characters with a
// letter or digit, is selected (instance highlighting on, spotlight off).
void StartSelectionInstances(TDoc& doc);
// The instances are painted as highlights: while the search runs, and
// after it finished with more than one.
bool InstancesHighlighted(const TDoc& doc);
// The instances found become the selection; the search stops.
void SelectAllInstances(TDoc& doc);
void StopSelectionInstances(TDoc& doc);

void ClearSearchOrigin(TDoc& doc);
// Sets the origin to the caret when it is not set.
void RecordSearchOrigin(TDoc& doc);

}  // namespace vlx
