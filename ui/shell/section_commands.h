#pragma once
// The section commands of the block 15000-17999: break kinds, merging
// neighbouring sections, the sections panel's commands.

#include <cstdint>

namespace vlx {

class TCommandManager;
class TDoc;

// Runs one of the section commands; false for other ids.
bool RunSectionCommand(TCommandManager& manager, TDoc& doc, int32_t id);

// The section highlighted in the sections panel of the control board (its
// current section), by index; -1 none. Only the document the panel shows
// has one.
int32_t SectionsPanelCurrent(const TDoc& doc);
void SetSectionsPanelCurrent(const TDoc* doc, int32_t section);

// The event sound of "Delete section".
inline constexpr int32_t kSoundDeleteSection = 2300;

}  // namespace vlx
