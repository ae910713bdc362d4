// Keyboard layouts from XKB keymaps: virtual keys, scan codes, characters
// and key names, and the Windows-named functions that answer from them.

#include "platform/user/keyboard_layout.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "platform/kernel/errors.h"
#include "platform/locale/codepages.h"
#include "platform/locale/locale_internal.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// ---- the physical keys: Linux input code (XKB keycode - 8), scan code set
// 1 (0x100 for the extended ones) and the virtual key of the US layout.
struct TPhysicalKey {
    // Stored without the XKB offset; AddPhysicalKeys adds kXkbKeycodeOffset, so the Esc row with
    // Evdev 1 becomes keycode 9.
    uint8_t Evdev;
    // The low byte is the scan code itself and kExt marks the extended keys, so the main Enter is
    // 0x1C and the keypad Enter 0x11C. The index therefore tells apart keys that share a scan
    // code.
    uint16_t ScanIndex;
    uint8_t Vk;
    // 0 means that Num Lock makes no difference to the key; the code tests this field for non-zero
    // to recognise the keys with two meanings.
    uint8_t VkNumLockOff;  // numeric pad keys without Num Lock
};

constexpr uint16_t kExt = 0x100;

// The order matters twice. AddPhysicalKeys copies the rows into Keys one for one, and
// AssignTypingVks then reads row i as the origin of key i. IndexKeys also lets the first row with
// a virtual key win, so VK_RETURN finds the main Enter (0x1C), listed before the keypad one
// (0x11C).
constexpr TPhysicalKey kPhysicalKeys[] = {
        {1, 0x01, VK_ESCAPE, 0},
        {2, 0x02, '1', 0},
        {3, 0x03, '2', 0},
        {4, 0x04, '3', 0},
        {5, 0x05, '4', 0},
        {6, 0x06, '5', 0},
        {7, 0x07, '6', 0},
        {8, 0x08, '7', 0},
        {9, 0x09, '8', 0},
        {10, 0x0A, '9', 0},
        {11, 0x0B, '0', 0},
        {12, 0x0C, VK_OEM_MINUS, 0},
        {13, 0x0D, VK_OEM_PLUS, 0},
        {14, 0x0E, VK_BACK, 0},
        {15, 0x0F, VK_TAB, 0},
        {16, 0x10, 'Q', 0},
        {17, 0x11, 'W', 0},
        {18, 0x12, 'E', 0},
        {19, 0x13, 'R', 0},
        {20, 0x14, 'T', 0},
        {21, 0x15, 'Y', 0},
        {22, 0x16, 'U', 0},
        {23, 0x17, 'I', 0},
        {24, 0x18, 'O', 0},
        {25, 0x19, 'P', 0},
        {26, 0x1A, VK_OEM_4, 0},
        {27, 0x1B, VK_OEM_6, 0},
        {28, 0x1C, VK_RETURN, 0},
        {29, 0x1D, VK_LCONTROL, 0},
        {30, 0x1E, 'A', 0},
        {31, 0x1F, 'S', 0},
        {32, 0x20, 'D', 0},
        {33, 0x21, 'F', 0},
        {34, 0x22, 'G', 0},
        {35, 0x23, 'H', 0},
        {36, 0x24, 'J', 0},
        {37, 0x25, 'K', 0},
        {38, 0x26, 'L', 0},
        {39, 0x27, VK_OEM_1, 0},
        {40, 0x28, VK_OEM_7, 0},
        {41, 0x29, VK_OEM_3, 0},
        {42, 0x2A, VK_LSHIFT, 0},
        {43, 0x2B, VK_OEM_5, 0},
        {44, 0x2C, 'Z', 0},
        {45, 0x2D, 'X', 0},
        {46, 0x2E, 'C', 0},
        {47, 0x2F, 'V', 0},
        {48, 0x30, 'B', 0},
        {49, 0x31, 'N', 0},
        {50, 0x32, 'M', 0},
        {51, 0x33, VK_OEM_COMMA, 0},
        {52, 0x34, VK_OEM_PERIOD, 0},
        {53, 0x35, VK_OEM_2, 0},
        {54, 0x36, VK_RSHIFT, 0},
        {55, 0x37, VK_MULTIPLY, 0},
        {56, 0x38, VK_LMENU, 0},
        {57, 0x39, VK_SPACE, 0},
        {58, 0x3A, VK_CAPITAL, 0},
        {59, 0x3B, VK_F1, 0},
        {60, 0x3C, VK_F1 + 1, 0},
        {61, 0x3D, VK_F1 + 2, 0},
        {62, 0x3E, VK_F1 + 3, 0},
        {63, 0x3F, VK_F1 + 4, 0},
        {64, 0x40, VK_F1 + 5, 0},
        {65, 0x41, VK_F1 + 6, 0},
        {66, 0x42, VK_F1 + 7, 0},
        {67, 0x43, VK_F1 + 8, 0},
        {68, 0x44, VK_F10, 0},
        {69, kExt | 0x45, VK_NUMLOCK, 0},
        {70, 0x46, VK_SCROLL, 0},
        {71, 0x47, VK_NUMPAD0 + 7, VK_HOME},
        {72, 0x48, VK_NUMPAD0 + 8, VK_UP},
        {73, 0x49, VK_NUMPAD0 + 9, VK_PRIOR},
        {74, 0x4A, VK_SUBTRACT, 0},
        {75, 0x4B, VK_NUMPAD0 + 4, VK_LEFT},
        {76, 0x4C, VK_NUMPAD0 + 5, VK_CLEAR},
        {77, 0x4D, VK_NUMPAD0 + 6, VK_RIGHT},
        {78, 0x4E, VK_ADD, 0},
        {79, 0x4F, VK_NUMPAD0 + 1, VK_END},
        {80, 0x50, VK_NUMPAD0 + 2, VK_DOWN},
        {81, 0x51, VK_NUMPAD0 + 3, VK_NEXT},
        {82, 0x52, VK_NUMPAD0, VK_INSERT},
        {83, 0x53, VK_DECIMAL, VK_DELETE},
        {86, 0x56, VK_OEM_102, 0},
        {87, 0x57, VK_F11, 0},
        {88, 0x58, VK_F12, 0},
        {96, kExt | 0x1C, VK_RETURN, 0},
        {97, kExt | 0x1D, VK_RCONTROL, 0},
        {98, kExt | 0x35, VK_DIVIDE, 0},
        {99, kExt | 0x37, VK_SNAPSHOT, 0},
        {100, kExt | 0x38, VK_RMENU, 0},
        {102, kExt | 0x47, VK_HOME, 0},
        {103, kExt | 0x48, VK_UP, 0},
        {104, kExt | 0x49, VK_PRIOR, 0},
        {105, kExt | 0x4B, VK_LEFT, 0},
        {106, kExt | 0x4D, VK_RIGHT, 0},
        {107, kExt | 0x4F, VK_END, 0},
        {108, kExt | 0x50, VK_DOWN, 0},
        {109, kExt | 0x51, VK_NEXT, 0},
        {110, kExt | 0x52, VK_INSERT, 0},
        {111, kExt | 0x53, VK_DELETE, 0},
        {113, kExt | 0x20, VK_VOLUME_MUTE, 0},
        {114, kExt | 0x2E, VK_VOLUME_DOWN, 0},
        {115, kExt | 0x30, VK_VOLUME_UP, 0},
        {119, 0x45, VK_PAUSE, 0},
        {125, kExt | 0x5B, VK_LWIN, 0},
        {126, kExt | 0x5C, VK_RWIN, 0},
        {127, kExt | 0x5D, VK_APPS, 0},
        {163, kExt | 0x19, VK_MEDIA_NEXT_TRACK, 0},
        {164, kExt | 0x22, VK_MEDIA_PLAY_PAUSE, 0},
        {165, kExt | 0x10, VK_MEDIA_PREV_TRACK, 0},
        {166, kExt | 0x24, VK_MEDIA_STOP, 0},
        {183, 0x64, VK_F13, 0},
        {184, 0x65, VK_F13 + 1, 0},
        {185, 0x66, VK_F13 + 2, 0},
        {186, 0x67, VK_F13 + 3, 0},
        {187, 0x68, VK_F13 + 4, 0},
        {188, 0x69, VK_F13 + 5, 0},
        {189, 0x6A, VK_F13 + 6, 0},
        {190, 0x6B, VK_F13 + 7, 0},
        {191, 0x6C, VK_F13 + 8, 0},
        {192, 0x6D, VK_F13 + 9, 0},
        {193, 0x6E, VK_F13 + 10, 0},
        {194, 0x76, VK_F24, 0},
};

constexpr uint32_t kXkbKeycodeOffset = 8;
// Evdev 100 plus 8 gives keycode 108, the key that MasksOf probes to learn whether the layout has
// AltGr.
constexpr uint32_t kRightAltKeycode = 100 + kXkbKeycodeOffset;
constexpr uint32_t kNumLockKeycode = 69 + kXkbKeycodeOffset;

bool IsLetterVk(int vk) { return vk >= 'A' && vk <= 'Z'; }
// The range 0xBA to 0xE2 runs from VK_OEM_1 to VK_OEM_102. Keys that fail this test keep the
// virtual key of the table in every layout; those that pass may be renamed by AssignTypingVks.
bool IsTypingVk(int vk) { return (vk >= '0' && vk <= '9') || IsLetterVk(vk) || (vk >= 0xBA && vk <= 0xE2); }
// Matches on the scan index because the virtual key is not enough: both Enter keys are VK_RETURN.
// The extended navigation block (0x147 to 0x153) lies outside the first range, so the grey Home
// key is not taken for keypad 7.
bool IsKeypadScan(uint16_t scanIndex) {
    return (scanIndex >= 0x47 && scanIndex <= 0x53) || scanIndex == 0x37 || scanIndex == (kExt | 0x35) ||
           scanIndex == (kExt | 0x1C);
}

// The virtual keys of the OEM keys where a Windows layout departs from the
// US positions; letters follow the character a key types, digits their row.
struct TVkOverride {
    uint16_t ScanIndex;
    uint8_t Vk;
};
// Consulted by VkOfTypingKey only after the letter and digit rules, so a key that types an ASCII
// letter never reaches this table. Also used for Austria.
constexpr TVkOverride kGermanOem[] = {
        {0x29, VK_OEM_5},     {0x0C, VK_OEM_4},      {0x0D, VK_OEM_6},     {0x1A, VK_OEM_1},
        {0x1B, VK_OEM_PLUS},  {0x27, VK_OEM_3},      {0x28, VK_OEM_7},     {0x2B, VK_OEM_2},
        {0x33, VK_OEM_COMMA}, {0x34, VK_OEM_PERIOD}, {0x35, VK_OEM_MINUS}, {0x56, VK_OEM_102},
};
// Scan 0x27 has no row because that key types m in the French layout and gets its virtual key from
// the letter. The key at 0x32, which is M in the US table, is listed as the comma key instead.
constexpr TVkOverride kFrenchOem[] = {
        {0x29, VK_OEM_7},      {0x0C, VK_OEM_4}, {0x0D, VK_OEM_PLUS}, {0x1A, VK_OEM_6},
        {0x1B, VK_OEM_1},      {0x28, VK_OEM_3}, {0x2B, VK_OEM_5},    {0x32, VK_OEM_COMMA},
        {0x33, VK_OEM_PERIOD}, {0x34, VK_OEM_2}, {0x35, VK_OEM_8},    {0x56, VK_OEM_102},
};

// Languages of XKB layout names (mostly country codes).
struct TLayoutLanguage {
    std::string_view Name;
    LANGID Language;
};
constexpr TLayoutLanguage kLayoutLanguages[] = {
        {"us", 0x0409},  {"gb", 0x0809}, {"ie", 0x1809},    {"au", 0x0C09}, {"de", 0x0407}, {"at", 0x0C07},
        {"ch", 0x0807},  {"fr", 0x040C}, {"be", 0x080C},    {"ca", 0x0C0C}, {"ru", 0x0419}, {"ua", 0x0422},
        {"by", 0x0423},  {"es", 0x0C0A}, {"latam", 0x080A}, {"it", 0x0410}, {"pt", 0x0816}, {"br", 0x0416},
        {"nl", 0x0413},  {"se", 0x041D}, {"no", 0x0414},    {"dk", 0x0406}, {"fi", 0x040B}, {"is", 0x040F},
        {"pl", 0x0415},  {"cz", 0x0405}, {"sk", 0x041B},    {"hu", 0x040E}, {"si", 0x0424}, {"hr", 0x041A},
        {"rs", 0x241A},  {"ro", 0x0418}, {"bg", 0x0402},    {"gr", 0x0408}, {"tr", 0x041F}, {"il", 0x040D},
        {"ara", 0x0401}, {"ir", 0x0429}, {"ee", 0x0425},    {"lv", 0x0426}, {"lt", 0x0427}, {"jp", 0x0411},
        {"kr", 0x0412},  {"cn", 0x0804}, {"tw", 0x0404},    {"th", 0x041E}, {"vn", 0x042A}, {"in", 0x0439},
};

// Expects the base name without its variant, since the comparison is exact. A name not in the
// table counts as US English, which then also decides the layout's code pages, handle and key-name
// language.
LANGID LanguageOfLayoutName(std::string_view name) {
    for (const auto& l : kLayoutLanguages)
        if (l.Name == name) return l.Language;
    return 0x0409;
}

// Dead keys: their spacing character and the combining mark they add.
struct TDeadKeysym {
    xkb_keysym_t Sym;
    char32_t Spacing;
    char32_t Combining;
};
// Spacing is what the key shows when the accent stands alone, Combining is what KeyChars hands to
// Unicode composition. A dead keysym without a row here types nothing, because FillChars leaves
// its cell unset.
constexpr TDeadKeysym kDeadKeysyms[] = {
        {XKB_KEY_dead_grave, U'`', 0x0300},       {XKB_KEY_dead_acute, 0x00B4, 0x0301},
        {XKB_KEY_dead_circumflex, U'^', 0x0302},  {XKB_KEY_dead_tilde, U'~', 0x0303},
        {XKB_KEY_dead_macron, 0x00AF, 0x0304},    {XKB_KEY_dead_breve, 0x02D8, 0x0306},
        {XKB_KEY_dead_abovedot, 0x02D9, 0x0307},  {XKB_KEY_dead_diaeresis, 0x00A8, 0x0308},
        {XKB_KEY_dead_abovering, 0x02DA, 0x030A}, {XKB_KEY_dead_doubleacute, 0x02DD, 0x030B},
        {XKB_KEY_dead_caron, 0x02C7, 0x030C},     {XKB_KEY_dead_cedilla, 0x00B8, 0x0327},
        {XKB_KEY_dead_ogonek, 0x02DB, 0x0328},
};

// ---- building a layout from its keymap

struct TXkbContextDeleter {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct TXkbKeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct TXkbStateDeleter {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using TXkbState = std::unique_ptr<xkb_state, TXkbStateDeleter>;

// A keymap's modifier masks: Shift, Caps Lock, Num Lock and AltGr (the
// modifier the right Alt key sets on layouts where it is the level-three
// shift; 0 where it is a plain Alt).
struct TMasks {
    xkb_mod_mask_t Shift = 0;
    xkb_mod_mask_t Caps = 0;
    xkb_mod_mask_t Num = 0;
    xkb_mod_mask_t AltGr = 0;
};

// Shift and Caps are looked up by name, while AltGr and Num Lock are found by pressing the keys in
// a scratch state and reading which modifiers appear. This works whatever modifier the keymap
// binds to them. If the scratch state cannot be created, only Shift and Caps are filled in.
TMasks MasksOf(xkb_keymap* keymap) {
    TMasks m;
    auto bit = [&](const char* name) {
        // The invalid index has to be caught before the shift, since shifting a 32-bit value by
        // that much is undefined. A modifier that the keymap lacks becomes an empty mask.
        const xkb_mod_index_t i = xkb_keymap_mod_get_index(keymap, name);
        return i == XKB_MOD_INVALID ? 0u : 1u << i;
    };
    m.Shift = bit(XKB_MOD_NAME_SHIFT);
    m.Caps = bit(XKB_MOD_NAME_CAPS);
    TXkbState probe(xkb_state_new(keymap));
    if (!probe) return m;
    // Only a right Alt key that produces the level-three shift counts as AltGr. Otherwise the mask
    // stays 0, which makes HasAltGr false and leaves the AltGr cells of every key unfilled.
    if (xkb_state_key_get_one_sym(probe.get(), kRightAltKeycode) == XKB_KEY_ISO_Level3_Shift) {
        xkb_state_update_key(probe.get(), kRightAltKeycode, XKB_KEY_DOWN);
        m.AltGr = xkb_state_serialize_mods(probe.get(), XKB_STATE_MODS_DEPRESSED);
        // Released again so that the Num Lock probe below starts with no modifier held.
        xkb_state_update_key(probe.get(), kRightAltKeycode, XKB_KEY_UP);
    }
    // A lock modifier stays set after the key is released, so a full press and release leaves it
    // in the locked mask, where it is read next.
    xkb_state_update_key(probe.get(), kNumLockKeycode, XKB_KEY_DOWN);
    xkb_state_update_key(probe.get(), kNumLockKeycode, XKB_KEY_UP);
    m.Num = xkb_state_serialize_mods(probe.get(), XKB_STATE_MODS_LOCKED);
    // Falls back to the modifier's usual name when the key press locked nothing.
    if (m.Num == 0) m.Num = bit(XKB_MOD_NAME_NUM);
    return m;
}

// The characters of one key under every combination of Shift, Caps Lock
// and AltGr.
void FillChars(xkb_state* state, const TMasks& masks, bool keypad, TLayoutKey& key) {
    for (unsigned i = 0; i < 8; ++i) {
        if ((i & 4) && masks.AltGr == 0) continue;
        const xkb_mod_mask_t depressed = ((i & 1) ? masks.Shift : 0) | ((i & 4) ? masks.AltGr : 0);
        // Keypad keys are read with Num Lock on so that their cells hold digits. KeyInputOfKeycode
        // deals with Num Lock being off by choosing another virtual key, not another character.
        const xkb_mod_mask_t locked = ((i & 2) ? masks.Caps : 0) | (keypad ? masks.Num : 0);
        // Sets the whole modifier state from scratch on each pass, so nothing carries over from
        // the previous cell or from the previous key that shared this state object.
        xkb_state_update_mask(state, depressed, 0, locked, 0, 0, 0);
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, key.Keycode);
        // The range covers the dead keysyms. They are handled apart because they have no character
        // of their own to ask XKB for; both the accent's spacing form and its combining mark come
        // from the table.
        if (sym >= XKB_KEY_dead_grave && sym <= 0xFE8F) {
            for (const auto& d : kDeadKeysyms) {
                if (d.Sym != sym) continue;
                key.Chars[i] = d.Spacing;
                key.Dead[i] = d.Combining;
            }
            continue;
        }
        const char32_t c = xkb_state_key_get_utf32(state, key.Keycode);
        // Delete types nothing; the control characters a key types are
        // those of Backspace, Tab, Enter and Esc.
        if (c >= 0x20 ? c != 0x7F : (c == 0x08 || c == 0x09 || c == 0x0D || c == 0x1B)) key.Chars[i] = c;
    }
}

// The layout's virtual key for a key of the typing block, and how firmly
// the key holds it: the letter it types (3), the digit of its row (2), a
// Windows layout's own OEM key (1), else the US key at its place (0).
std::pair<uint8_t, int> VkOfTypingKey(std::string_view base, const TPhysicalKey& p, const TLayoutKey& key) {
    // A dead key counts as typing no letter, so it is named by its place or by the layout's table.
    const char32_t c = key.Dead[0] ? 0 : key.Chars[0];
    if (c < 0x80 && c >= 'a' && c <= 'z') return {uint8_t(c - 'a' + 'A'), 3};
    if (c < 0x80 && c >= 'A' && c <= 'Z') return {uint8_t(c), 3};
    // The digit row keeps its digit keys whatever it types, so a French key that gives & without
    // Shift is still '1'.
    if (p.ScanIndex >= 0x02 && p.ScanIndex <= 0x0B) return {p.Vk, 2};
    auto table = [&](const auto& overrides) -> uint8_t {
        for (const auto& o : overrides)
            if (o.ScanIndex == p.ScanIndex) return o.Vk;
        return 0;
    };
    uint8_t vk = 0;
    // The base name is compared, so variants such as de(nodeadkeys) use the same table.
    if (base == "de" || base == "at") vk = table(kGermanOem);
    if (base == "fr") vk = table(kFrenchOem);
    return vk ? std::pair<uint8_t, int>{vk, 1} : std::pair<uint8_t, int>{p.Vk, 0};
}

// Gives every typing key a virtual key of its own: where two keys claim
// one, the firmer claim keeps it and the other key takes a free OEM key.
void AssignTypingVks(std::string_view base, TKeyboardLayout& layout) {
    constexpr uint8_t kOemPool[] = {VK_OEM_1, VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD,
                                    VK_OEM_2, VK_OEM_3,    VK_OEM_4,     VK_OEM_5,     VK_OEM_6,
                                    VK_OEM_7, VK_OEM_8,    VK_OEM_102};
    // -1 marks keys outside the typing block; the second pass skips them, so they are never
    // renamed.
    std::vector<int> strength(layout.Keys.size(), -1);
    std::array<int, 256> holder;
    holder.fill(-1);
    for (size_t i = 0; i < layout.Keys.size(); ++i) {
        TLayoutKey& key = layout.Keys[i];
        if (!IsTypingVk(key.Vk)) continue;
        std::tie(key.Vk, strength[i]) = VkOfTypingKey(base, kPhysicalKeys[i], key);
        int& h = holder[key.Vk];
        // The strict comparison lets the earlier key keep the virtual key when both claims are
        // equally strong.
        if (h < 0 || strength[size_t(h)] < strength[i]) h = int(i);
    }
    for (size_t i = 0; i < layout.Keys.size(); ++i) {
        TLayoutKey& key = layout.Keys[i];
        if (strength[i] < 0 || holder[key.Vk] == int(i)) continue;
        for (uint8_t vk : kOemPool) {
            // Only a virtual key that nobody claimed in the first pass or took earlier in this one
            // may be handed out, so moving a loser creates no new conflict.
            if (holder[vk] >= 0) continue;
            key.Vk = vk;
            holder[vk] = int(i);
            break;
        }
    }
}

// Builds the tables behind the ByVk, ByScan and ByKeycode lookups, with -1 for no key. It must run
// after the virtual keys are final, since AssignTypingVks changes Vk without touching these
// tables.
void IndexKeys(TKeyboardLayout& layout) {
    layout.KeyOfVk.fill(-1);
    layout.KeyOfVkNumLockOff.fill(-1);
    layout.KeyOfScan.fill(-1);
    layout.KeyOfKeycode.fill(-1);
    for (size_t i = 0; i < layout.Keys.size(); ++i) {
        const TLayoutKey& k = layout.Keys[i];
        const auto index = int16_t(i);
        if (layout.KeyOfVk[k.Vk] < 0) layout.KeyOfVk[k.Vk] = index;
        // Kept in a table apart from KeyOfVk, so VK_HOME finds the extended Home key there and
        // keypad 7 here. KeyOfAnyVk tries the two in that order.
        if (k.VkNumLockOff && layout.KeyOfVkNumLockOff[k.VkNumLockOff] < 0)
            layout.KeyOfVkNumLockOff[k.VkNumLockOff] = index;
        layout.KeyOfScan[k.ScanIndex] = index;
        if (k.Keycode < layout.KeyOfKeycode.size()) layout.KeyOfKeycode[k.Keycode] = index;
    }
    // The generic modifier keys stand for their left keys.
    layout.KeyOfVk[VK_SHIFT] = layout.KeyOfVk[VK_LSHIFT];
    layout.KeyOfVk[VK_CONTROL] = layout.KeyOfVk[VK_LCONTROL];
    layout.KeyOfVk[VK_MENU] = layout.KeyOfVk[VK_LMENU];
}

// A layout without a keymap: the US virtual keys and no characters.
void AddPhysicalKeys(TKeyboardLayout& layout) {
    for (const auto& p : kPhysicalKeys) {
        TLayoutKey key;
        key.Keycode = p.Evdev + kXkbKeycodeOffset;
        key.ScanIndex = p.ScanIndex;
        key.Vk = p.Vk;
        key.VkNumLockOff = p.VkNumLockOff;
        layout.Keys.push_back(key);
    }
}

// Turns one list entry such as "de(nodeadkeys)" into a finished layout. The brackets are at 2 and
// 13, so the base is "de" and the variant the 10 characters between them. A missing closing
// bracket makes the rest of the entry the variant. Returns null for an unacceptable name or a
// keymap that does not compile, and LoadLayouts then leaves the entry out.
std::unique_ptr<TKeyboardLayout> BuildLayout(xkb_context* context, std::string_view entry) {
    std::string name(entry);
    std::string base = name;
    std::string variant;
    if (const size_t open = name.find('('); open != std::string::npos) {
        base = name.substr(0, open);
        const size_t close = name.find(')', open);
        variant = name.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    // Names are plain words: nothing that reaches files outside the XKB data.
    auto plain = [](const std::string& word, size_t max) {
        // An empty word passes, which is right for the variant, since most entries have none; the
        // base is tested for emptiness separately. Slashes, dots and spaces are refused.
        return word.size() <= max && std::all_of(word.begin(), word.end(), [](char c) {
                   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-';
               });
    };
    if (base.empty() || !plain(base, 32) || !plain(variant, 64)) return nullptr;
    // The structure only points into base and variant, so both strings must stay alive until the
    // keymap has been compiled.
    const xkb_rule_names names{"evdev", "pc105", base.c_str(), variant.c_str(), nullptr};
    std::unique_ptr<xkb_keymap, TXkbKeymapDeleter> keymap(
            xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return nullptr;
    TXkbState state(xkb_state_new(keymap.get()));
    if (!state) return nullptr;
    const TMasks masks = MasksOf(keymap.get());

    auto layout = std::make_unique<TKeyboardLayout>();
    // The full entry with its variant is kept as the name, and LayoutByName must be given exactly
    // that text.
    layout->Name = name;
    layout->Language = LanguageOfLayoutName(base);
    layout->HasAltGr = masks.AltGr != 0;
    // The order of the steps counts: the keys must exist before their characters are read,
    // AssignTypingVks needs those characters to recognise letters, and IndexKeys needs the final
    // virtual keys.
    AddPhysicalKeys(*layout);
    for (size_t i = 0; i < layout->Keys.size(); ++i) {
        TLayoutKey& key = layout->Keys[i];
        FillChars(state.get(), masks, IsKeypadScan(key.ScanIndex), key);
        if (const char* xkbName = xkb_keymap_key_get_name(keymap.get(), key.Keycode)) {
            // Copies at most one character less than the array holds, leaving room for the
            // terminator that KeycodeOfName relies on when it reads the name as a C string.
            const size_t n = std::min(std::strlen(xkbName), key.XkbName.size() - 1);
            std::copy_n(xkbName, n, key.XkbName.begin());
        }
    }
    AssignTypingVks(base, *layout);
    IndexKeys(*layout);
    return layout;
}

// ---- the program's layouts

struct TLayouts {
    // Guards List, Retired and Loaded. Active may be read without it.
    std::mutex Lock;
    std::vector<std::unique_ptr<TKeyboardLayout>> List;
    // Replaced lists stay alive: another thread may still read them.
    std::vector<std::unique_ptr<TKeyboardLayout>> Retired;
    // Points into List and is replaced only with Lock held. It is atomic so that ActiveLayout can
    // follow it on each key without locking; the layout it points to is complete before the
    // pointer is stored.
    std::atomic<const TKeyboardLayout*> Active{nullptr};
    bool Loaded = false;
};

TLayouts& Layouts() {
    static TLayouts layouts;
    return layouts;
}

// The caller must hold Lock. Replaces the whole list and makes its first layout active. Each
// layout copies what it needs out of its keymap, so the XKB context can go away when this function
// returns.
void LoadLayouts(TLayouts& all, std::string_view list) {
    for (auto& l : all.List) all.Retired.push_back(std::move(l));
    all.List.clear();
    // The flag keeps XKB's own environment variables for default names out of the result, so only
    // the given list decides.
    std::unique_ptr<xkb_context, TXkbContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    // A layout XKB cannot compile is left out quietly.
    if (context) xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    constexpr size_t kMaxLayouts = 32;
    size_t start = 0;
    // The bound is inclusive because the last entry sets start to one past the size, which ends
    // the loop. For "us, de" start goes 0, 3, 7 with a size of 6, and the blank before "de" is
    // trimmed. Without a context the loop is skipped and the fallback below applies.
    while (context && start <= list.size() && all.List.size() < kMaxLayouts) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view entry = list.substr(start, comma - start);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        start = comma + 1;
        if (entry.empty()) continue;
        if (auto layout = BuildLayout(context.get(), entry)) all.List.push_back(std::move(layout));
    }
    // Guarantees at least one layout, even without usable XKB data. The front() below and the
    // modulo by the list size in ActivateKeyboardLayout depend on it.
    if (all.List.empty()) {
        auto bare = std::make_unique<TKeyboardLayout>();
        bare->Name = "us";
        AddPhysicalKeys(*bare);
        IndexKeys(*bare);
        all.List.push_back(std::move(bare));
    }
    // Handles: the language twice for the first layout of a language, a
    // layout number in the high word for further ones.
    int extra = 0;
    for (size_t i = 0; i < all.List.size(); ++i) {
        TKeyboardLayout& l = *all.List[i];
        bool first = true;
        for (size_t j = 0; j < i; ++j) first = first && all.List[j]->Language != l.Language;
        // For "us,de,de(neo)" the handles become 0x04090409, 0x04070407 and 0xF0010407. The
        // counter runs across all languages, so handles within one list differ. The low word is
        // the language in each case.
        const uintptr_t high = first ? l.Language : uintptr_t(0xF000 + ++extra);
        l.Handle = reinterpret_cast<HKL>((high << 16) | l.Language);
    }
    // Comes after the handles are set, because other threads may read the layout without the lock
    // as soon as this pointer is visible.
    all.Active = all.List.front().get();
    all.Loaded = true;
}

// A non-null Active proves that a list has been loaded, so the common path takes no lock. Loaded
// is tested again under the lock, since another thread may have finished loading while this one
// waited.
TLayouts& LoadedLayouts() {
    TLayouts& all = Layouts();
    if (all.Active.load(std::memory_order_acquire)) return all;
    std::lock_guard lock(all.Lock);
    if (!all.Loaded) {
        const char* setting = std::getenv("VLX_KEYBOARD_LAYOUTS");
        // An unset and an empty variable both give the plain US layout.
        LoadLayouts(all, setting && *setting ? setting : "us");
    }
    return all;
}

// ---- dead keys pending on this thread

struct TPendingDead {
    // 0 means that no accent is waiting; KeyChars tests this field and not Combining.
    char32_t Spacing = 0;
    char32_t Combining = 0;
};
thread_local TPendingDead tPending;

// Writes one UTF-16 unit, or a surrogate pair for characters above U+FFFF, and returns the number
// written; out needs room for two. U+1F600 minus 0x10000 is 0xF600, whose upper part 0x3D gives
// 0xD83D and whose lower ten bits 0x200 give 0xDE00.
int PutChar(char32_t c, char16_t* out) {
    if (c >= 0x10000) {
        out[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
        out[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        return 2;
    }
    out[0] = char16_t(c);
    return 1;
}

// The control character of Ctrl with a key: letters by their virtual key
// (so that every layout's Ctrl+C is 3), the characters @ to _ by what the
// key types, and Enter, Backspace, Space and Break.
char32_t ControlChar(const TLayoutKey& key, int vk, bool shift) {
    // 'C' is 0x43 and '@' is 0x40, which gives 3.
    if (IsLetterVk(vk)) return char32_t(vk - '@');
    switch (vk) {
        case VK_RETURN: return shift ? 0 : 0x0A;
        case VK_BACK: return 0x7F;
        case VK_SPACE: return 0x20;
        case VK_CANCEL: return 0x03;
        case VK_ESCAPE: return 0x1B;
        default: break;
    }
    const unsigned i = shift ? 1 : 0;
    if (key.Dead[i]) return 0;
    const char32_t c = key.Chars[i];
    // Ctrl with a key that types [ gives 0x5B minus 0x40, which is 0x1B.
    return c > U'@' && c <= U'_' ? c - U'@' : 0;
}

}  // namespace

// Works on a caller's 256-byte key array in the Windows form: the top bit says that a key is down,
// the lowest bit that a toggle key is on. Null counts as no modifiers.
TKeyMods ModsOfKeyState(const BYTE* keyState) {
    TKeyMods m;
    if (!keyState) return m;
    m.Shift = (keyState[VK_SHIFT] & 0x80) != 0;
    m.Ctrl = (keyState[VK_CONTROL] & 0x80) != 0;
    m.Alt = (keyState[VK_MENU] & 0x80) != 0;
    m.Caps = (keyState[VK_CAPITAL] & 0x01) != 0;
    return m;
}

// The same answer as ModsOfKeyState, but taken from GetKeyState, whose result is negative while
// the key is down and has its lowest bit set while a toggle is on.
TKeyMods CurrentKeyMods() {
    TKeyMods m;
    m.Shift = GetKeyState(VK_SHIFT) < 0;
    m.Ctrl = GetKeyState(VK_CONTROL) < 0;
    m.Alt = GetKeyState(VK_MENU) < 0;
    m.Caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    return m;
}

// Also marks the layouts as loaded, so a call before the first use keeps the environment variable
// from being read. The first entry becomes active without a WM_INPUTLANGCHANGE message; only
// ActivateKeyboardLayout sends one.
void UseKeyboardLayouts(std::string_view list) {
    TLayouts& all = Layouts();
    std::lock_guard lock(all.Lock);
    LoadLayouts(all, list);
}

// The reference stays usable after another thread switches or reloads the layouts, because
// replaced layouts are moved to Retired and not destroyed.
const TKeyboardLayout& ActiveLayout() { return *LoadedLayouts().Active.load(std::memory_order_acquire); }

// A null handle means the active layout, which is how the functions without a layout argument
// reach it. A handle that is not in the current list gives null, and callers must check for that.
const TKeyboardLayout* LayoutOf(HKL layout) {
    TLayouts& all = LoadedLayouts();
    if (!layout) return all.Active.load(std::memory_order_acquire);
    std::lock_guard lock(all.Lock);
    for (const auto& l : all.List)
        if (l->Handle == layout) return l.get();
    return nullptr;
}

HKL LayoutByName(std::string_view name) {
    TLayouts& all = LoadedLayouts();
    std::lock_guard lock(all.Lock);
    for (const auto& l : all.List)
        if (l->Name == name) return l->Handle;
    return nullptr;
}

uint32_t KeycodeOfName(std::string_view name) {
    // Without this test an empty name would match a key whose XkbName was left empty.
    if (name.empty()) return 0;
    for (const TLayoutKey& key : ActiveLayout().Keys)
        if (name == key.XkbName.data()) return key.Keycode;
    return 0;
}

// Translates an XKB keycode into the form in which Windows reports a key. Returns false and leaves
// input alone when the layout has no such key. Keycode 79 (Evdev 71) gives VK_NUMPAD7 with Num
// Lock and VK_HOME without it, both with scan code 0x47 and not extended.
bool KeyInputOfKeycode(uint32_t keycode, bool down, TKeyInput& input) {
    const TLayoutKey* key = ActiveLayout().ByKeycode(keycode);
    if (!key) return false;
    int vk = key->Vk;
    // The numeric pad types digits with Num Lock; without it, or with
    // Shift, its keys move the caret.
    if (key->VkNumLockOff && (!(GetKeyState(VK_NUMLOCK) & 1) || GetKeyState(VK_SHIFT) < 0)) vk = key->VkNumLockOff;
    // The side is dropped from the virtual key but can still be told from the rest: right Shift
    // has its own scan code 0x36, while right Ctrl and right Alt are marked as extended.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) vk = VK_SHIFT;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) vk = VK_CONTROL;
    if (vk == VK_LMENU || vk == VK_RMENU) vk = VK_MENU;
    input.Vk = vk;
    input.Scan = key->ScanIndex & 0xFF;
    input.Extended = (key->ScanIndex & kExt) != 0;
    input.Down = down;
    return true;
}

bool InjectKeycode(uint32_t keycode, bool down) {
    TKeyInput input;
    if (!KeyInputOfKeycode(keycode, down, input)) return false;
    // AltGr is Ctrl+Alt: the right Alt key of such a layout holds the left
    // Ctrl key down with it (scan code 0x21D, as Windows reports it).
    const bool altGr = input.Vk == VK_MENU && input.Extended && ActiveLayout().HasAltGr;
    TKeyInput ctrl{VK_CONTROL, 0x21D, down, false};
    // Ctrl goes down before Alt and comes up after it, so Ctrl is already held when the Alt key is
    // processed, in both directions.
    if (altGr && down) InjectKey(ctrl);
    InjectKey(input);
    if (altGr && !down) InjectKey(ctrl);
    return true;
}

// Returns the number of UTF-16 units written, 0 when nothing is typed, or -1 when a dead key was
// pressed and now waits, with its accent in out[0]. The buffer needs four units, since an accent
// and a character that do not combine are both written and each may take two. With keepState the
// result is the same but the pending accent is left as it was.
int KeyChars(const TKeyboardLayout& layout, int vk, TKeyMods mods, char16_t* out, bool keepState) {
    const TLayoutKey* key = layout.ByVk(vk & 0xFF);
    if (!key || !out) return 0;
    const bool altGr = mods.Ctrl && mods.Alt;
    char32_t c = 0;
    char32_t combining = 0;
    if (mods.Ctrl && !mods.Alt) {
        c = ControlChar(*key, vk & 0xFF, mods.Shift);
    } else {
        // Without AltGr, Ctrl+Alt is only a shortcut prefix and types nothing.
        if (altGr && !layout.HasAltGr) return 0;
        // Uses the same bits as FillChars: Shift with Caps Lock reads cell 3, AltGr alone cell 4.
        const unsigned cell = (mods.Shift ? 1 : 0) | (mods.Caps ? 2 : 0) | (altGr ? 4 : 0);
        c = key->Chars[cell];
        combining = key->Dead[cell];
    }
    // Leaves before the pending accent is touched, so pressing Shift or an arrow key between a
    // dead key and its letter does not lose the accent.
    if (c == 0) return 0;
    // A copy, because tPending is cleared below before the accent has been written.
    TPendingDead pending = tPending;
    if (combining) {
        if (!pending.Spacing) {
            if (!keepState) tPending = {c, combining};
            out[0] = char16_t(c);
            return -1;
        }
        // A dead key after a dead key: both accents, uncombined.
        if (!keepState) tPending = {};
        const int n = PutChar(pending.Spacing, out);
        return n + PutChar(c, out + n);
    }
    if (!pending.Spacing) return PutChar(c, out);
    if (!keepState) tPending = {};
    // Space after a dead key types the accent by itself, with no space behind it.
    if (c == U' ') return PutChar(pending.Spacing, out);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    // An acute accent followed by e composes U+0065 and U+0301 into U+00E9. The result is negative
    // when the pair has no composed form, as for an acute with x, and both characters are then
    // written one after the other.
    const UChar32 composed = U_SUCCESS(status) ? unorm2_composePair(nfc, UChar32(c), UChar32(pending.Combining)) : -1;
    if (composed > 0) return PutChar(char32_t(composed), out);
    const int n = PutChar(pending.Spacing, out);
    return n + PutChar(c, out + n);
}

// Affects only the calling thread, as the pending accent is kept per thread.
void ClearDeadKey() { tPending = {}; }

UINT LayoutAnsiCodePage(const TKeyboardLayout& layout) {
    const UINT cp = platform::CodePagesOfLanguage(layout.Language).Ansi;
    // The values 0 to 2 are the Windows placeholders CP_ACP, CP_OEMCP and CP_MACCP and not real
    // code pages, so a language that yields one of them gets 1252 instead.
    return cp > 2 ? cp : 1252;
}

UINT LayoutOemCodePage(const TKeyboardLayout& layout) {
    const UINT cp = platform::CodePagesOfLanguage(layout.Language).Oem;
    return cp > 2 ? cp : 437;
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

namespace {

// ---- key names, in the layout's language

struct TKeyName {
    uint16_t ScanIndex;
    std::u16string_view Name;
};

// Lists only keys whose name is not simply what they type; KeyNameOf derives letters, digits and
// function keys from the layout. 0x54 and the extended 0x46 have no row in kPhysicalKeys, so these
// tables are the only source of their names.
constexpr TKeyName kEnglishNames[] = {
        {0x01, u"Esc"},
        {0x0E, u"Backspace"},
        {0x0F, u"Tab"},
        {0x1C, u"Enter"},
        {0x1D, u"Ctrl"},
        {0x2A, u"Shift"},
        {0x36, u"Right Shift"},
        {0x37, u"Num *"},
        {0x38, u"Alt"},
        {0x39, u"Space"},
        {0x3A, u"Caps Lock"},
        {0x45, u"Pause"},
        {0x46, u"Scroll Lock"},
        {0x47, u"Num 7"},
        {0x48, u"Num 8"},
        {0x49, u"Num 9"},
        {0x4A, u"Num -"},
        {0x4B, u"Num 4"},
        {0x4C, u"Num 5"},
        {0x4D, u"Num 6"},
        {0x4E, u"Num +"},
        {0x4F, u"Num 1"},
        {0x50, u"Num 2"},
        {0x51, u"Num 3"},
        {0x52, u"Num 0"},
        {0x53, u"Num Del"},
        {0x54, u"Sys Req"},
        {kExt | 0x1C, u"Num Enter"},
        {kExt | 0x1D, u"Right Ctrl"},
        {kExt | 0x35, u"Num /"},
        {kExt | 0x37, u"Prnt Scrn"},
        {kExt | 0x38, u"Right Alt"},
        {kExt | 0x45, u"Num Lock"},
        {kExt | 0x46, u"Break"},
        {kExt | 0x47, u"Home"},
        {kExt | 0x48, u"Up"},
        {kExt | 0x49, u"Page Up"},
        {kExt | 0x4B, u"Left"},
        {kExt | 0x4D, u"Right"},
        {kExt | 0x4F, u"End"},
        {kExt | 0x50, u"Down"},
        {kExt | 0x51, u"Page Down"},
        {kExt | 0x52, u"Insert"},
        {kExt | 0x53, u"Delete"},
        {kExt | 0x5B, u"Left Windows"},
        {kExt | 0x5C, u"Right Windows"},
        {kExt | 0x5D, u"Application"},
};

// Covers the same scan indexes as the English table. KeyNameOf does not fall back from this table
// to the English one, so a key added there needs a row here and in the French table too.
constexpr TKeyName kGermanNames[] = {
        {0x01, u"ESC"},
        {0x0E, u"R\u00DCCK"},
        {0x0F, u"TABULATOR"},
        {0x1C, u"EINGABE"},
        {0x1D, u"STRG"},
        {0x2A, u"UMSCHALT"},
        {0x36, u"UMSCHALT RECHTS"},
        {0x37, u"* (ZEHNERTASTATUR)"},
        {0x38, u"ALT"},
        {0x39, u"LEER"},
        {0x3A, u"FESTSTELL"},
        {0x45, u"PAUSE"},
        {0x46, u"ROLLEN-FESTSTELL"},
        {0x47, u"7 (ZEHNERTASTATUR)"},
        {0x48, u"8 (ZEHNERTASTATUR)"},
        {0x49, u"9 (ZEHNERTASTATUR)"},
        {0x4A, u"- (ZEHNERTASTATUR)"},
        {0x4B, u"4 (ZEHNERTASTATUR)"},
        {0x4C, u"5 (ZEHNERTASTATUR)"},
        {0x4D, u"6 (ZEHNERTASTATUR)"},
        {0x4E, u"+ (ZEHNERTASTATUR)"},
        {0x4F, u"1 (ZEHNERTASTATUR)"},
        {0x50, u"2 (ZEHNERTASTATUR)"},
        {0x51, u"3 (ZEHNERTASTATUR)"},
        {0x52, u"0 (ZEHNERTASTATUR)"},
        {0x53, u"KOMMA (ZEHNERTASTATUR)"},
        {0x54, u"S-ABF"},
        {kExt | 0x1C, u"EINGABE (ZEHNERTASTATUR)"},
        {kExt | 0x1D, u"STRG-RECHTS"},
        {kExt | 0x35, u"/ (ZEHNERTASTATUR)"},
        {kExt | 0x37, u"DRUCK"},
        {kExt | 0x38, u"ALT GR"},
        {kExt | 0x45, u"NUM-FESTSTELL"},
        {kExt | 0x46, u"UNTBR"},
        {kExt | 0x47, u"POS1"},
        {kExt | 0x48, u"NACH-OBEN"},
        {kExt | 0x49, u"BILD-AUF"},
        {kExt | 0x4B, u"NACH-LINKS"},
        {kExt | 0x4D, u"NACH-RECHTS"},
        {kExt | 0x4F, u"ENDE"},
        {kExt | 0x50, u"NACH-UNTEN"},
        {kExt | 0x51, u"BILD-AB"},
        {kExt | 0x52, u"EINFG"},
        {kExt | 0x53, u"ENTF"},
        {kExt | 0x5B, u"LINKE WINDOWS"},
        {kExt | 0x5C, u"RECHTE WINDOWS"},
        {kExt | 0x5D, u"ANWENDUNG"},
};

constexpr TKeyName kFrenchNames[] = {
        {0x01, u"ECHAP"},
        {0x0E, u"RET.ARR"},
        {0x0F, u"TABULATION"},
        {0x1C, u"ENTREE"},
        {0x1D, u"CTRL"},
        {0x2A, u"MAJ"},
        {0x36, u"MAJ DROITE"},
        {0x37, u"* (PAVE NUM.)"},
        {0x38, u"ALT"},
        {0x39, u"ESPACE"},
        {0x3A, u"VERR.MAJ"},
        {0x45, u"PAUSE"},
        {0x46, u"ARRET DEFIL"},
        {0x47, u"7 (PAVE NUM.)"},
        {0x48, u"8 (PAVE NUM.)"},
        {0x49, u"9 (PAVE NUM.)"},
        {0x4A, u"- (PAVE NUM.)"},
        {0x4B, u"4 (PAVE NUM.)"},
        {0x4C, u"5 (PAVE NUM.)"},
        {0x4D, u"6 (PAVE NUM.)"},
        {0x4E, u"+ (PAVE NUM.)"},
        {0x4F, u"1 (PAVE NUM.)"},
        {0x50, u"2 (PAVE NUM.)"},
        {0x51, u"3 (PAVE NUM.)"},
        {0x52, u"0 (PAVE NUM.)"},
        {0x53, u". (PAVE NUM.)"},
        {0x54, u"SYST"},
        {kExt | 0x1C, u"ENTREE (PAVE NUM.)"},
        {kExt | 0x1D, u"CTRL DROITE"},
        {kExt | 0x35, u"/ (PAVE NUM.)"},
        {kExt | 0x37, u"IMPR.ECRAN"},
        {kExt | 0x38, u"ALT GR"},
        {kExt | 0x45, u"VERR.NUM"},
        {kExt | 0x46, u"ATTN"},
        {kExt | 0x47, u"ORIGINE"},
        {kExt | 0x48, u"HAUT"},
        {kExt | 0x49, u"PG.PREC"},
        {kExt | 0x4B, u"GAUCHE"},
        {kExt | 0x4D, u"DROITE"},
        {kExt | 0x4F, u"FIN"},
        {kExt | 0x50, u"BAS"},
        {kExt | 0x51, u"PG.SUIV"},
        {kExt | 0x52, u"INSER"},
        {kExt | 0x53, u"SUPPR"},
        {kExt | 0x5B, u"WINDOWS GAUCHE"},
        {kExt | 0x5C, u"WINDOWS DROITE"},
        {kExt | 0x5D, u"APPLICATION"},
};

// Names of dead keys by their spacing character.
struct TDeadName {
    char32_t Spacing;
    std::u16string_view English, German, French;
};
// Has a row for every spacing character in kDeadKeysyms. A dead key without one would be named by
// its accent character.
constexpr TDeadName kDeadNames[] = {
        {U'`', u"GRAVE", u"GRAVIS", u"GRAVE"},
        {0x00B4, u"ACUTE", u"AKUT", u"AIGU"},
        {U'^', u"CIRCUMFLEX", u"ZIRKUMFLEX", u"CIRCONFLEXE"},
        {U'~', u"TILDE", u"TILDE", u"TILDE"},
        {0x00A8, u"DIAERESIS", u"TREMA", u"TREMA"},
        {0x00B8, u"CEDILLA", u"CEDILLE", u"CEDILLE"},
        {0x02C7, u"CARON", u"HATSCHEK", u"CARON"},
        {0x02D8, u"BREVE", u"BREVIS", u"BREVE"},
        {0x02DA, u"RING", u"KRINGEL", u"ROND EN CHEF"},
        {0x00AF, u"MACRON", u"MAKRON", u"MACRON"},
        {0x02DD, u"DOUBLE ACUTE", u"DOPPELAKUT", u"DOUBLE AIGU"},
        {0x02DB, u"OGONEK", u"OGONEK", u"OGONEK"},
        {0x02D9, u"DOT ABOVE", u"PUNKT OBEN", u"POINT EN CHEF"},
};

enum class TNameLanguage { English, German, French };

TNameLanguage NameLanguageOf(const TKeyboardLayout& layout) {
    // The low ten bits are the primary language, so the region does not matter: Austrian 0x0C07
    // gives 0x07 and Belgian 0x080C gives 0x0C.
    switch (layout.Language & 0x3FF) {
        case 0x07: return TNameLanguage::German;
        case 0x0C: return TNameLanguage::French;
        default: return TNameLanguage::English;
    }
}

// Looks in the fixed table of the layout's language first, then names function keys by number and
// other keys by the character they type in upper case. The result is empty for a key that the
// layout lacks or that types nothing visible.
std::u16string KeyNameOf(const TKeyboardLayout& layout, uint16_t scanIndex) {
    const TNameLanguage language = NameLanguageOf(layout);
    auto find = [scanIndex](const auto& table) -> std::u16string_view {
        for (const auto& n : table)
            if (n.ScanIndex == scanIndex) return n.Name;
        return {};
    };
    std::u16string_view special = language == TNameLanguage::German   ? find(kGermanNames)
                                  : language == TNameLanguage::French ? find(kFrenchNames)
                                                                      : find(kEnglishNames);
    if (!special.empty()) return std::u16string(special);
    const TLayoutKey* key = layout.ByScan(scanIndex);
    if (!key) return {};
    if (key->Vk >= VK_F1 && key->Vk <= VK_F24) {
        const int n = key->Vk - VK_F1 + 1;
        std::u16string name = u"F";
        // The tens digit is written only from F10 on: VK_F10 gives n = 10 and so '1' and '0',
        // while F9 gets a single digit.
        if (n >= 10) name += char16_t(u'0' + n / 10);
        name += char16_t(u'0' + n % 10);
        return name;
    }
    const char32_t c = key->Chars[0];
    if (c <= 0x20) return {};
    if (key->Dead[0]) {
        for (const auto& d : kDeadNames) {
            if (d.Spacing != c) continue;
            return std::u16string(language == TNameLanguage::German   ? d.German
                                  : language == TNameLanguage::French ? d.French
                                                                      : d.English);
        }
    }
    char16_t out[2];
    const int n = PutChar(char32_t(u_toupper(UChar32(c))), out);
    return std::u16string(out, size_t(n));
}

// Characters in the layout's ANSI code page; 0 when the page lacks one of them.
int ToAnsi(const TKeyboardLayout& layout, const char16_t* wide, int count, char* bytes, int size) {
    BOOL defaulted = FALSE;
    // Best-fit mapping is switched off so that a character missing from the page is reported
    // through defaulted instead of turning into a similar-looking one.
    const int n = WideCharToMultiByte(LayoutAnsiCodePage(layout), WC_NO_BEST_FIT_CHARS, wide, count, bytes, size,
                                      nullptr, &defaulted);
    return defaulted ? 0 : std::max(n, 0);
}

// The key of a virtual key, or of the navigation key a numeric pad key stands for.
const TLayoutKey* KeyOfAnyVk(const TKeyboardLayout& layout, UINT vk) {
    if (vk > 0xFF) return nullptr;
    if (const TLayoutKey* key = layout.ByVk(int(vk))) return key;
    const int16_t i = layout.KeyOfVkNumLockOff[vk];
    return i < 0 ? nullptr : &layout.Keys[size_t(i)];
}

UINT VkOfScanIndex(const TKeyboardLayout& layout, int scanIndex, bool distinguishSides) {
    const TLayoutKey* key = layout.ByScan(scanIndex);
    if (!key) return 0;
    // Keypad keys answer with their navigation meaning whatever the state of Num Lock, so scan
    // 0x47 gives VK_HOME and not VK_NUMPAD7.
    int vk = key->VkNumLockOff ? key->VkNumLockOff : key->Vk;
    if (!distinguishSides) {
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) vk = VK_SHIFT;
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) vk = VK_CONTROL;
        if (vk == VK_LMENU || vk == VK_RMENU) vk = VK_MENU;
    }
    return UINT(vk);
}

// Shared by the wide and ANSI entry points; ansi affects only the mapping to a character. Returns
// 0 when there is no translation, and sets an error only for an unknown mapType.
UINT MapVirtualKeyIn(const TKeyboardLayout& layout, UINT code, UINT mapType, bool ansi) {
    switch (mapType) {
        case MAPVK_VK_TO_VSC:
        case MAPVK_VK_TO_VSC_EX: {
            const TLayoutKey* key = KeyOfAnyVk(layout, code);
            if (!key) return 0;
            const UINT scan = key->ScanIndex & 0xFF;
            // The right Ctrl key has index 0x11D, so the extended form answers 0xE01D and the
            // plain form just 0x1D.
            if (mapType == MAPVK_VK_TO_VSC_EX && (key->ScanIndex & kExt)) return 0xE000 | scan;
            return scan;
        }
        case MAPVK_VSC_TO_VK:
        case MAPVK_VSC_TO_VK_EX: {
            // A prefix byte of E0 or E1 selects the extended key: 0xE01D becomes index 0x11D and
            // gives VK_RCONTROL when sides are told apart, VK_CONTROL otherwise. Any other high
            // byte is rejected on the next line.
            const bool extended = (code & 0xFF00) == 0xE000 || (code & 0xFF00) == 0xE100;
            if (code > 0xFF && !extended) return 0;
            const int scan = int(code & 0xFF);
            const bool ex = mapType == MAPVK_VSC_TO_VK_EX;
            if (extended) return VkOfScanIndex(layout, kExt | scan, ex);
            // Scan codes shared by a numeric pad key and its extended twin
            // answer the key without the extended flag.
            return VkOfScanIndex(layout, scan, ex);
        }
        case MAPVK_VK_TO_CHAR: {
            const TLayoutKey* key = code <= 0xFF ? layout.ByVk(int(code)) : nullptr;
            if (!key || !key->Chars[0]) return 0;
            char32_t c = key->Chars[0];
            // The unshifted character is reported in upper case, but only for ASCII letters; an ä
            // stays as it is.
            if (c < 0x80 && c >= 'a' && c <= 'z') c -= 0x20;
            UINT value = UINT(c);
            if (ansi) {
                char16_t wide[2];
                const int n = PutChar(c, wide);
                char bytes[4] = {};
                // The answer has room for one character byte, so a character that takes two bytes
                // in the code page counts as not translatable.
                value = ToAnsi(layout, wide, n, bytes, 4) == 1 ? UINT(uint8_t(bytes[0])) : 0;
                if (value == 0) return 0;
            } else if (c >= 0x10000) {
                return 0;
            }
            // The top bit marks a dead key. One that types ^ gives 0x8000005E.
            return key->Dead[0] ? (value | 0x80000000u) : value;
        }
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

}  // namespace

// The thread argument is ignored, since one active layout serves all threads.
HKL GetKeyboardLayout(DWORD) { return ActiveLayout().Handle; }

int GetKeyboardLayoutList(int count, HKL* list) {
    TLayouts& all = LoadedLayouts();
    std::lock_guard lock(all.Lock);
    const int n = int(all.List.size());
    // A call without room for handles asks how many there are; otherwise the result is the number
    // actually copied.
    if (count <= 0 || !list) return n;
    const int m = std::min(count, n);
    for (int i = 0; i < m; ++i) list[i] = all.List[size_t(i)]->Handle;
    return m;
}

// Accepts a handle, HKL_NEXT or HKL_PREV and returns the handle of the layout active before, or
// null with an error when the handle is not in the list.
HKL ActivateKeyboardLayout(HKL layout, UINT) {
    TLayouts& all = LoadedLayouts();
    const TKeyboardLayout* previous = nullptr;
    const TKeyboardLayout* chosen = nullptr;
    {
        // Held only for the choice. The message below runs window code that may call back into
        // layout functions taking this same non-recursive mutex, so it must be sent after the lock
        // is released.
        std::lock_guard lock(all.Lock);
        previous = all.Active.load();
        const size_t n = all.List.size();
        size_t at = 0;
        while (at < n && all.List[at].get() != previous) ++at;
        if (layout == HKL_NEXT) {
            chosen = all.List[(at + 1) % n].get();
        } else if (layout == HKL_PREV) {
            // Adding n first keeps the unsigned index from dropping below zero: with three layouts
            // and at = 0 this gives 2, the last one.
            chosen = all.List[(at + n - 1) % n].get();
        } else {
            for (const auto& l : all.List)
                if (l->Handle == layout) chosen = l.get();
        }
        if (!chosen) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        all.Active.store(chosen, std::memory_order_release);
    }
    // An accent begun in the old layout must not combine with a letter typed in the new one.
    ClearDeadKey();
    if (chosen != previous) {
        // Prefers the window with the keyboard focus and falls back to the active one. With
        // neither, the layout still changes but no message is sent.
        HWND focus = FocusWindow();
        if (!focus) focus = GetActiveWindow();
        // wParam: the character set of the new layout's code page.
        CHARSETINFO charset{};
        // With TCI_SRCCODEPAGE the function expects the code page number itself in the pointer
        // argument, hence the cast of an integer that is never dereferenced.
        const auto codePage = reinterpret_cast<DWORD*>(uintptr_t(LayoutAnsiCodePage(*chosen)));
        const WPARAM set = TranslateCharsetInfo(codePage, &charset, TCI_SRCCODEPAGE) ? charset.ciCharset : 0;
        if (focus) SendMessageW(focus, WM_INPUTLANGCHANGE, set, reinterpret_cast<LPARAM>(chosen->Handle));
    }
    return previous->Handle;
}

UINT MapVirtualKeyW(UINT code, UINT mapType) { return MapVirtualKeyIn(ActiveLayout(), code, mapType, false); }

UINT MapVirtualKeyExW(UINT code, UINT mapType, HKL layout) {
    const TKeyboardLayout* l = LayoutOf(layout);
    return l ? MapVirtualKeyIn(*l, code, mapType, false) : 0;
}

UINT MapVirtualKeyExA(UINT code, UINT mapType, HKL layout) {
    const TKeyboardLayout* l = LayoutOf(layout);
    return l ? MapVirtualKeyIn(*l, code, mapType, true) : 0;
}

SHORT VkKeyScanW(WCHAR ch) { return VkKeyScanExW(ch, nullptr); }

// The result has the virtual key in the low byte and the modifiers in the high byte: 1 for Shift,
// 2 for Ctrl, 4 for Alt. On a layout that types @ with AltGr+Q the match is in cell 4, giving
// 0x0651. -1 means that no key types the character.
SHORT VkKeyScanExW(WCHAR ch, HKL layout) {
    const TKeyboardLayout* l = LayoutOf(layout);
    if (!l || ch == 0) return -1;
    // Without modifiers first, then Shift, then AltGr (Ctrl+Alt), then
    // Shift with AltGr; control characters by Ctrl.
    constexpr unsigned kCells[] = {0, 1, 4, 5};
    constexpr SHORT kShiftBits[] = {0, 1, 6, 7};
    // The cells form the outer loop so that any key giving the character with fewer modifiers is
    // preferred over an earlier key that needs more. Keypad keys are passed over, so '1' answers
    // with the digit row.
    for (size_t c = 0; c < 4; ++c) {
        for (const TLayoutKey& key : l->Keys) {
            if (key.Chars[kCells[c]] != char32_t(ch) || IsKeypadScan(key.ScanIndex)) continue;
            return SHORT((kShiftBits[c] << 8) | key.Vk);
        }
    }
    for (const TLayoutKey& key : l->Keys) {
        if (IsKeypadScan(key.ScanIndex)) continue;
        for (int shift = 0; shift < 2; ++shift) {
            // Character 3 is found at the C key as 0x0243. Enter, Tab, Backspace and Esc never
            // come this far when they type their own character, because the search above has
            // already matched their plain cell.
            if (ControlChar(key, key.Vk, shift != 0) == char32_t(ch)) return SHORT(((shift ? 3 : 2) << 8) | key.Vk);
        }
    }
    // Characters of the numeric pad last (its digits and operators).
    for (const TLayoutKey& key : l->Keys)
        if (IsKeypadScan(key.ScanIndex) && key.Chars[0] == char32_t(ch)) return SHORT(key.Vk);
    return -1;
}

int ToUnicodeEx(UINT vk, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int size, UINT flags, HKL layout) {
    const TKeyboardLayout* l = LayoutOf(layout);
    if (!l || !keyState || vk > 0xFF) return 0;
    if (scanCode & 0x8000) return 0;  // a key release types nothing
    // Four units is the most that KeyChars writes: two characters of two units each.
    char16_t out[4];
    // Bit 2 of flags asks for a look without side effects, so a pending accent survives the call.
    const int n = KeyChars(*l, int(vk), ModsOfKeyState(keyState), out, (flags & 0x4) != 0);
    // Without a usable buffer the caller still learns the outcome, and the dead-key state has been
    // updated as usual unless bit 2 was set.
    if (n == 0 || !buffer || size <= 0) return n;
    const int count = n < 0 ? 1 : n;
    const int copied = std::min(count, size);
    std::copy_n(out, copied, buffer);
    // The terminator is a courtesy when there is room. With a full buffer the text is not
    // terminated, so callers must go by the returned count.
    if (copied < size) buffer[copied] = 0;
    return n < 0 ? -1 : copied;
}

int ToUnicode(UINT vk, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int size, UINT flags) {
    return ToUnicodeEx(vk, scanCode, keyState, buffer, size, flags, nullptr);
}

// Gets the characters from ToUnicodeEx and converts them to the layout's code page. An acute
// accent and an x that do not combine become 0xB4 and 0x78 in page 1252, stored together as 0x78B4
// with a result of 2.
int ToAsciiEx(UINT vk, UINT scanCode, const BYTE* keyState, WORD* chars, UINT flags, HKL layout) {
    const TKeyboardLayout* l = LayoutOf(layout);
    if (!l) return 0;
    char16_t wide[4];
    const int n = ToUnicodeEx(vk, scanCode, keyState, wide, 4, flags, layout);
    if (n == 0) return 0;
    const int count = n < 0 ? 1 : std::min(n, 2);
    char bytes[8] = {};
    const int m = ToAnsi(*l, wide, count, bytes, sizeof bytes);
    if (m <= 0) return 0;  // a character the layout's code page lacks
    const int written = std::min(m, 2);
    if (chars) {
        // Two bytes share the word of one character, as Windows writes them.
        chars[0] = WORD(uint8_t(bytes[0]) | (written > 1 ? uint8_t(bytes[1]) << 8 : 0));
    }
    return n < 0 ? -1 : written;
}

int ToAscii(UINT vk, UINT scanCode, const BYTE* keyState, WORD* chars, UINT flags) {
    return ToAsciiEx(vk, scanCode, keyState, chars, flags, nullptr);
}

// Decodes the lParam of a key message: bits 16 to 23 hold the scan code and bit 24 the extended
// flag. 0x001D0000 is the left Ctrl key, and with bit 24 added it is the right one. Returns the
// length without the terminator.
int GetKeyNameTextW(LONG keyData, LPWSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    const TKeyboardLayout& layout = ActiveLayout();
    int scanIndex = (keyData >> 16) & 0xFF;
    if (keyData & (1 << 24)) scanIndex |= kExt;
    // "Don't care" (bit 25): the left and right Ctrl, Shift and Alt keys share the left key's name.
    if ((keyData & (1 << 25)) && (scanIndex == 0x36 || scanIndex == (kExt | 0x1D) || scanIndex == (kExt | 0x38)))
        scanIndex = scanIndex == 0x36 ? 0x2A : scanIndex & 0xFF;
    const std::u16string name = KeyNameOf(layout, uint16_t(scanIndex));
    // A long name is cut to leave room for the terminator.
    const int n = std::min(int(name.size()), size - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR) {
    if (vk == 0) return;
    const TLayoutKey* key = KeyOfAnyVk(ActiveLayout(), vk);
    TKeyInput input;
    input.Vk = vk;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) input.Vk = VK_SHIFT;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) input.Vk = VK_CONTROL;
    if (vk == VK_LMENU || vk == VK_RMENU) input.Vk = VK_MENU;
    // A scan code from the caller wins; otherwise it is looked up in the active layout, and a
    // virtual key that no key carries is sent with 0.
    input.Scan = scan != 0 ? scan : key ? key->ScanIndex & 0xFF : 0;
    // The right Ctrl and Alt keys are extended keys whatever the flags say.
    input.Extended = (flags & KEYEVENTF_EXTENDEDKEY) != 0 || vk == VK_RCONTROL || vk == VK_RMENU;
    input.Down = (flags & KEYEVENTF_KEYUP) == 0;
    InjectKey(input);
}
