#pragma once
// Option records of the settings, loaded from and saved to the settings file.
//
// For now only a few option words exist, with their defaults;
// loading and saving come with the configuration manager.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

// Section "General".
struct TGeneralOptions {
    int32_t Flags = 0x250139F0;
    int32_t FlagsDOn = 0x7FFFFFFF;  // options that are on by default
    // Options that are off by default; bit 0x1: apostrophes separate words.
    int32_t FlagsDOff = 0;
    // The user's measurement unit: 0 cm, 1 inches, 2 points, 3 picas, 4 mm.
    uint8_t Measurements = 1;
};

// Section "LoadSave".
struct TLoadSaveOptions {
    int32_t Flags = 0x5AB3;
};

// Section "Edit".
struct TEditOptions {
    int32_t Flags = 0x2095BF;
    // "ColH": collapsible headings 0 enabled and saved to document files,
    // 1 enabled but not saved, 2 disabled.
    uint8_t CollapsibleHeadings = 0;
};

extern TGeneralOptions GeneralOptions;
extern TLoadSaveOptions LoadSaveOptions;
extern TEditOptions EditOptions;

// Edit Flags: typed characters are undone and redone word by word; the
// history is kept when the document is saved.
inline constexpr int32_t kEditGroupUndo = 0x2;
inline constexpr int32_t kEditUndoAfterSave = 0x4;

// FlagsDOff: delete files without the recycle bin.
inline constexpr int32_t kFlagsDOffNoRecycleBin = 0x8000;
// LoadSave Flags: open linked documents and pictures in the program.
inline constexpr int32_t kLoadSaveOpenLinkedInProgram = 0x100;

// The saving options of section "LoadSave" whose flag bits the configuration
// manager assigns: "Save compact &RTF documents" (compact RTF without
// formatting white space and with native pictures), "Save b&inary graphic
// data to RTF documents" (pictures as "\bin" data in compact RTF) and the
// option that keeps the caret position in saved documents.
struct TSaveOptions {
    bool CompactRtf = false;
    bool BinaryPictures = false;
    bool KeepCaretPosition = true;
};
extern TSaveOptions SaveOptions;

// The recent-documents list "RecentDocs": a path goes to the top, an older
// entry of the same path is removed.
void AddRecentDocument(std::u16string_view path);
const std::vector<std::u16string>& RecentDocuments();

// The interface option that shows whole paths in menus.
bool ShowFullPathsInMenus();

}  // namespace vlx
