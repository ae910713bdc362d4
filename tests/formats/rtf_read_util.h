#pragma once
// Reads RTF from memory into a document the way opening does: the reader on
// a read state, then the stories appended after the main text and the
// fields listed for removal taken out.

#include <cstdint>
#include <memory>
#include <string_view>

#include "document/document.h"
#include "document/field.h"
#include "formats/read_state.h"

namespace vlx {

inline void AppendReadStories(TDoc& doc, TDocReadState& state) {
    doc.StoryParCounts[kStoryMain] = doc.Pars.Count;
    TList* stories[] = {&state.FootnotePars, &state.EndnotePars, &state.HeaderFooterPars};
    for (int32_t s = 0; s < 3; ++s) {
        for (int32_t i = 0; i < stories[s]->Count; ++i) doc.Pars.Add(stories[s]->Items[i]);
        doc.StoryParCounts[s + 1] = stories[s]->Count;
        stories[s]->Clear();
    }
    for (int32_t i = state.FieldsToRemove.Count - 1; i >= 0; --i)
        doc.RemoveField(state.FieldsToRemove.ItemAs<TField>(i));
    state.FieldsToRemove.Clear();
    doc.SectionsChanged();
}

// Nonzero when the reader succeeded.
inline int32_t ReadRtfText(TDoc& doc, std::string_view rtf) {
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = 0;
    options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
    options.Size = int32_t(rtf.size());
    TDocReadState state(doc, options);
    state.Par = doc.Par(0);
    LoadMemoryBlock(state, options.Data, options.Size);
    const int32_t result = ReadRtf(state);
    AppendReadStories(doc, state);
    return result;
}

}  // namespace vlx
