#include "editing/editing_state.h"

#include <memory>

#include "document/field.h"

namespace vlx {

// Takes every entry of the field out of the link history (the field is
// being freed), moving the current entry back by one for each removed
// entry at or before it.
void TEditingState::FieldForgotten(const TField& field) {
    for (int32_t i = int32_t(LinkHistory.size()) - 1; i >= 0; --i) {
        if (LinkHistory[size_t(i)] != field.Handle) continue;
        LinkHistory.erase(LinkHistory.begin() + i);
        if (i <= LinkHistoryIndex) --LinkHistoryIndex;
    }
}

TEditingState& EditingState(TDoc& doc) {
    if (!doc.Extension) doc.Extension = std::make_unique<TEditingState>();
    return static_cast<TEditingState&>(*doc.Extension);
}

const TEditingState& EditingState(const TDoc& doc) {
    static const TEditingState none;
    return doc.Extension ? static_cast<const TEditingState&>(*doc.Extension) : none;
}

}  // namespace vlx
