#pragma once
// The toolbar settings of one toolbar layout: which bars are hidden, each
// bar's own command list, widths and row counts, icon size, spacing, icon
// lightness, hint mode, category labels and combo-box previews. The
// modern layout has 32 bars; the classic layout carries one long toolbar
// in bar 7. Each layout is stored as one binary value ("Toolbars",
// "ToolbarsClassic"): records of a little-endian 16-bit tag, a 16-bit data
// length and the data.
//
// The built-in command lists of the bars and the size rules the bars are
// built with live here too.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vlx {

inline constexpr int32_t kCommandBarCount = 32;
inline constexpr int32_t kClassicBar = 7;
inline constexpr int32_t kHelpBar = 30;
inline constexpr int32_t kDocumentBarBar = 31;
inline constexpr int32_t kFirstContextBar = 10;
inline constexpr int32_t kLastContextBar = 29;

// The items of a command list besides command ids.
inline constexpr int32_t kBarListEnd = 0;
inline constexpr int32_t kBarEmptyCell = -1;
inline constexpr int32_t kBarNewRow = -2;

// The bar's name as its category label shows it ("\r" splits two lines).
std::string_view CommandBarName(int32_t barId);
// The built-in list of a bar (the classic one for bar 7 when classic).
std::span<const int32_t> DefaultBarList(int32_t barId, bool classic);

// The stored code of a bar and back (-1 for an unknown code or id).
int32_t BarCodeOf(int32_t barId);
int32_t BarIdOfCode(int32_t code);

class TToolbarSettings {
public:
    explicit TToolbarSettings(uint8_t layout);

    uint8_t Layout = 0;  // 0 modern, 1 classic
    uint8_t Changed = 0;
    uint8_t ShowContextBarsWhileCustomizing = 0;
    uint8_t IconLightness = 1;  // 0..4
    uint8_t Rows = 3;           // 1..5
    uint8_t Compact = 1;
    uint8_t IconSizeIndex = 1;  // 0..2: 20, 24, 28 pixels
    uint8_t CategoryLabels = 1;
    std::vector<int32_t> HiddenBars;
    uint8_t HintMode = 1;  // 0 off, 1 after 500 ms, 2 after 3000 ms
    uint8_t ComboPreviews = 1;
    std::array<int32_t, kCommandBarCount> BarWidths{};
    std::array<int32_t, kCommandBarCount> SideRows{};
    std::array<std::optional<std::vector<int32_t>>, kCommandBarCount> CustomLists;
    int32_t SideWidth = 0;
    std::vector<uint8_t> ComboWidths;  // 12-byte records: bar code, command id, width

    void ResetToDefaults();
    void Assign(const TToolbarSettings& source) { *this = source; }

    // Applies the records of a stored value (the defaults stay where a
    // record is missing or unsound). Changed = the value is not empty.
    void LoadFromBytes(std::span<const uint8_t> value);
    // The stored value (written only when Changed is set).
    std::vector<uint8_t> SaveToBytes() const;
    // The settings value "Toolbars" or "ToolbarsClassic" (hexadecimal text).
    void Load(std::string_view hexText);
    void Save(std::string& hexText) const;

    // The command list a bar is built from: the user's, else the default.
    std::span<const int32_t> BarList(int32_t barId) const;
    bool IsHidden(int32_t barId) const;

    // Widths and rows at the current metrics (scaled pixels).
    int32_t BarWidth(int32_t barId) const;
    int32_t MinBarWidth(int32_t barId) const;
    int32_t DefaultBarWidth(int32_t barId) const;
    int32_t SideBarWidth() const;
    int32_t SideBarRows(int32_t barId) const;
    // The user's width of a combo box, limited to at least twice the
    // scroll-bar width and at most a quarter of the monitor; else the
    // combo table's width; 0 for an id that is no combo box.
    int32_t StoredComboWidth(int32_t barId, int32_t commandId) const;
    void SetComboWidth(int32_t barId, int32_t commandId, int32_t width);

private:
    int32_t SizeColumn() const;
};

// The two settings objects (made on first use, with the defaults).
TToolbarSettings& ModernToolbarSettings();
TToolbarSettings& ClassicToolbarSettings();
// Whether the classic toolbar layout is chosen.
bool ClassicToolbarsChosen();
TToolbarSettings& ActiveToolbarSettings();

// The five combo boxes of the bars.
bool IsBarComboId(int32_t id);
// The table width of a combo box at an icon size index and spacing, at
// 96 dpi; 0 for another id.
int32_t ComboTableWidth(int32_t id, int32_t iconSizeIndex, bool compact);
// Commands with an arrow part that opens a drop-down menu.
bool IsDropDownCommand(int32_t id);
// Commands whose button opens the shared drop-down menu itself.
bool IsMenuButtonCommand(int32_t id);

}  // namespace vlx
