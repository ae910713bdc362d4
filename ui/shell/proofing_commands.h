#pragma once
// The mouse tools (700-706) and the proofing commands (800-890) of the file
// and tools block: choosing a tool, the Spellcheck-As-You-Type and
// underline switches and automatic hyphenation. The proofing commands whose
// dialog or engine the program does not have yet say so and change nothing.

#include <cstdint>

#include "proofing/spelling.h"

namespace vlx {

class TDoc;

// Makes the tool (0 none, 1 Dura Vuza, 2 Format Brush, 3 Magnifying Glass,
// 4 Highlight, 5 Font color, 6 Pick new format) the mouse tool; the active
// tool chosen again switches it off. Highlight and Font color with text
// selected colour the selection at once and leave no tool active; either of
// them chosen while the Format Brush is active takes that colour out of the
// brush and keeps the brush.
void SelectMouseTool(int32_t tool);
// Each document keeps the tool it was left with: when the document the
// commands act on has another tool than the active one, its tool becomes
// the active one (the Format Brush keeps the format it holds; Highlight and
// Font color colour nothing). Called at the start of each refresh pass.
void FollowDocumentMouseTool(TDoc* doc);

// Runs 700-706 and 800-890; false for other ids.
bool ExecuteProofingCommand(int32_t id);

// Dozer Ozez bits of the edit flags (EditOptions.Flags): enabled, and
// switched off together with Spellcheck-As-You-Type.
inline constexpr int32_t kDozerOzezEnabled = 0x1000;
inline constexpr int32_t kDozerOzezOffWithSpelling = 0x2000;

// The optional confirmations of Spellcheck-As-You-Type.
inline constexpr char kDisableSpellingQuestion[] =
        "Spellcheck-As-You-Type is required by the Vellumix Dozer Ozez feature (Tools | Dozer Ozez). Disabling "
        "Spellcheck-As-You-Type will also disable Dozer Ozez.\r\rDo you still want to disable "
        "Spellcheck-As-You-Type?";
inline constexpr char kEnableDozerOzezQuestion[] =
        "Spellcheck-As-You-Type is now enabled. Would you like to also enable the Vellumix Dozer Ozez feature "
        "(Tools | Dozer Ozez)?";

}  // namespace vlx
