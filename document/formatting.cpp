// Character and paragraph formatting of the document: the operations behind
// every font and paragraph command. Each adds its steps to the open
// operation.

#include <memory>

#include "document/document.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/format_attributes.h"

namespace vlx {

namespace {

// The ranges an operation works on: a copy of the range when one is given,
// else of the selection (the document's when none is given), sorted with
// overlapping ranges merged.
TPooledFragment WorkingRanges(const TDoc& doc, const TCompoundFragment* selection, const TDocRange* range) {
    const TCompoundFragment& source = selection ? *selection : *doc.Selection;
    TPooledFragment ranges(FragmentFromRangeOrClone(source, range));
    ranges->Normalize();
    return ranges;
}

}  // namespace

void TDoc::FormatFont(const TCompoundFragment* selection, const TDocRange* range, const TCharFormat& format,
                      int32_t /*flags*/) {
    TPooledFragment ranges = WorkingRanges(*this, selection, range);
    const int32_t index = FindOrAddCharFormat(format);
    for (const TDocRange& r : ranges->Ranges()) {
        if (SameDocPos(r.Start, r.End)) continue;
        auto step = std::make_unique<TFormatFontOperation>(*this);
        step->StartPar = r.Start.Par;
        step->StartOffset = r.Start.Offset;
        step->EndPar = r.End.Par;
        step->EndOffset = r.End.Offset;
        step->AppliedFormat = index;
        TSubOperation::Do(std::move(step));
    }
}

void TDoc::FormatParagraphs(const TCompoundFragment* selection, const TDocRange* range, const TParFormat& format) {
    TPooledFragment ranges = WorkingRanges(*this, selection, range);
    for (const TDocRange& r : ranges->Ranges()) {
        auto step = std::make_unique<TFormatParsOperation>(*this);
        for (int32_t p = r.Start.Par; p <= r.End.Par && p < Pars.Count; ++p) step->AddPar(p, format);
        if (!step->Empty()) TSubOperation::Do(std::move(step));
    }
}

}  // namespace vlx
