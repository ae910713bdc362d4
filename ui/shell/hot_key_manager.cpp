/*
 * Keeps the user's key assignments on top of a built-in table and turns key messages into
 * commands, symbols, fonts, colours or styles. A key is one int32: modifier bits in the low byte,
 * the first virtual key in the next byte, an optional second stroke in the third. Key messages
 * reach HandleKey, which joins two strokes in PendingKey, and DispatchKey then looks the key up
 * and acts on it. WMSysKeyDown, WMSysKeyUp and WMSysChar share LookedUp, CollectingCode and
 * CodeDigits, so they depend on arriving in the order Windows sends them. LoadSettings and
 * SaveSettings move the assignments to and from the configuration.
 */
#include "ui/shell/hot_key_manager.h"

#include <algorithm>
#include <charconv>

#include "document/document.h"
#include "formats/encrypt/encrypt.h"
#include "foundation/config_manager.h"
#include "foundation/format.h"
#include "foundation/hot_key_text.h"
#include "foundation/message_boxes.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/resources.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/framework/control_drag.h"
#include "ui/framework/menus.h"
#include "ui/framework/window_procs.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"

namespace vlx {

namespace {

// The optional message of unavailable hot-key commands.
constexpr uint8_t kUnavailableMessageId = 43;
// A user record with more keys than this is damaged.
constexpr int32_t kMaxKeysPerCommand = 64;
// More user records than this are damaged.
constexpr size_t kMaxRecords = 4096;

// Assembles the value byte by byte, low byte first, so p needs no alignment. The caller must have
// checked that four bytes remain.
int32_t ReadInt32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The inverse of ReadInt32: 642 (0x282) is appended as the bytes 82 02 00 00.
void AppendInt32(std::vector<uint8_t>& out, int32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// Requires a first-stroke virtual key, an empty top byte and no modifier bits beyond the low
// three. A second stroke in bits 16 to 23 is optional and not checked.
bool ValidKey(int32_t key) { return key != 0 && (key & 0xFF000000) == 0 && (key & 0xFF00) != 0 && (key & 0xF8) == 0; }

// The fields are views into line, so the text must outlive them. The result has at least one
// field, and a trailing TAB gives an empty last one, which lets callers test the exact field
// count.
std::vector<std::u16string_view> SplitTabs(std::u16string_view line) {
    std::vector<std::u16string_view> fields;
    for (;;) {
        const size_t tab = line.find(u'\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::u16string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

// CR and LF each end a line, so CR LF yields an empty line in between, which is dropped. Text that
// is not valid UTF-8 gives no lines at all.
std::vector<std::u16string> SplitLines(std::string_view text) {
    std::vector<std::u16string> lines;
    if (!IsValidUtf8(text)) return lines;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (!line.empty()) lines.push_back(Utf8ToUtf16(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string JoinLines(const std::vector<std::u16string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty()) text += "\r\n";
        text += Utf16ToUtf8(line);
    }
    return text;
}

// A parameter line "value TAB key": its key, 0 when damaged.
int32_t ParamLineKey(std::u16string_view line, std::u16string_view& value) {
    // The value is returned as a view into line and is set only when the result is a parsed key. A
    // stored key of 0 looks the same as a damaged line to the callers.
    const auto fields = SplitTabs(line);
    int64_t key = 0;
    if (fields.size() != 2 || fields[0].empty() || !ParseHotKeyLineNumber(fields[1], key)) return 0;
    value = fields[0];
    return int32_t(key);
}

// Font points into the parsed line, so it becomes invalid when that entry of SymbolHotKeys is
// changed or erased.
struct TSymbolLine {
    std::u16string_view Font;
    int32_t Character = 0;
    int32_t Key = 0;
};
// A symbol line "font TAB code TAB key"; false when damaged.
bool ParseSymbolLine(std::u16string_view line, TSymbolLine& symbol) {
    const auto fields = SplitTabs(line);
    int64_t character = 0;
    int64_t key = 0;
    if (fields.size() != 3 || fields[0].empty() || !ParseHotKeyLineNumber(fields[1], character) ||
        !ParseHotKeyLineNumber(fields[2], key))
        return false;
    // The character must fit one UTF-16 unit and must not be a control code below 32.
    if (character < 32 || character > 0xFFFF) return false;
    symbol = {fields[0], int32_t(character), int32_t(key)};
    return true;
}

// Must hold before DocDispatcher()->Active is dereferenced. A DocumentActive callback that is not
// set counts as no active document.
bool ActiveDocumentMayReact(const THotKeyEnvironment& environment) {
    return environment.DocumentActive && environment.DocumentActive() && DocDispatcher() && DocDispatcher()->Active;
}

// The high bit of GetKeyState tells whether the key is down; the low bit is the toggle state,
// which NumLock needs instead.
bool KeyIsDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

// Accepts a whole decimal int32 and nothing around it. Eleven characters are enough for the
// longest one, "-2147483648". Use value only after a true result: "99999999999" parses into it and
// then fails the range test.
bool ParseHotKeyLineNumber(std::u16string_view text, int64_t& value) {
    if (text.empty() || text.size() > 11) return false;
    std::string digits;
    for (char16_t c : text) {
        if (c > 0x7F) return false;
        digits += char(c);
    }
    const char* end = digits.data() + digits.size();
    const auto r = std::from_chars(digits.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && value >= INT32_MIN && value <= INT32_MAX;
}

// ---- creation

THotKeyManager::THotKeyManager() {
    // The resource holds two equal halves of int32 values: the keys, then the commands, paired by
    // position. In a 16-byte resource half is 8, so the key at byte 4 belongs to the command at
    // byte 12. Without the resource both tables stay empty.
    const HRSRC resource = FindResourceW(nullptr, u"HOTKEYTABLE", u"HOTKEYS");
    const auto* data = resource ? static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource))) : nullptr;
    const size_t half = resource ? SizeofResource(nullptr, resource) / 2 : 0;
    if (data && half % 4 == 0) {
        for (size_t at = 0; at < half; at += 4) {
            DefaultKeys.push_back(ReadInt32(data + at));
            DefaultCommands.push_back(ReadInt32(data + half + at));
        }
    }
}

THotKeyManager& HotKeyManager() {
    static THotKeyManager* manager = [] {
        // Nothing called in this initialiser may ask for HotKeyManager() again, because
        // re-entering the initialisation of a static is undefined. The hook does so only when it
        // is called later.
        static THotKeyManager made;
        SetFrameworkHotKeys(&made);
        HotKeyTextHook = [](int32_t value) { return HotKeyManager().KeyToText(value); };
        return &made;
    }();
    return *manager;
}

// ---- lookup

const THotKeyManager::TRecord* THotKeyManager::FindRecord(int32_t command) const {
    for (const TRecord& record : overrides)
        if (record.Command == command) return &record;
    return nullptr;
}

// The user's records are searched first, so a key given to another command hides its default
// owner. Returns -1 when no command has the key.
int32_t THotKeyManager::FindCommand(int32_t key) const {
    if (key == 0) return -1;
    for (const TRecord& record : overrides)
        if (std::find(record.Keys.begin(), record.Keys.end(), key) != record.Keys.end()) return record.Command;
    const auto at = std::find(DefaultKeys.begin(), DefaultKeys.end(), key);
    if (at == DefaultKeys.end()) return -1;
    const int32_t command = DefaultCommands[size_t(at - DefaultKeys.begin())];
    // A default key counts only while its command still has it: a user record replaces the whole
    // default list, so a key missing from that record is dead.
    const std::vector<int32_t> keys = GetKeys(command);
    return std::find(keys.begin(), keys.end(), key) != keys.end() ? command : -1;
}

// A record with no keys is still a record. It means that the user removed them all, and the
// defaults must not come back.
std::vector<int32_t> THotKeyManager::GetKeys(int32_t command) const {
    if (const TRecord* record = FindRecord(command)) return record->Keys;
    return GetDefaultKeys(command);
}

std::vector<int32_t> THotKeyManager::GetDefaultKeys(int32_t command) const {
    std::vector<int32_t> keys;
    // The binary search needs DefaultCommands in ascending order, which also puts all keys of one
    // command side by side.
    const auto first = std::lower_bound(DefaultCommands.begin(), DefaultCommands.end(), command);
    for (auto it = first; it != DefaultCommands.end() && *it == command; ++it)
        keys.push_back(DefaultKeys[size_t(it - DefaultCommands.begin())]);
    return keys;
}

bool THotKeyManager::IsPrefixKey(int32_t key) const {
    if (key == 0) return false;
    // The first three entries of the default table are the prefix keys by position, whatever the
    // user assigned, so reordering the resource would change which keys wait for a second stroke.
    for (size_t i = 0; i < 3 && i < DefaultKeys.size(); ++i)
        if (DefaultKeys[i] == key) return true;
    return false;
}

// ---- the user's keys

void THotKeyManager::SetKeys(int32_t command, const std::vector<int32_t>& keys) {
    // The old record goes first to keep one record per command, which SetOverridesValue insists on
    // when the stored value is read back. The new record goes to the front, so FindCommand finds
    // it first if two records share a key.
    ResetCommand(command);
    overrides.insert(overrides.begin(), TRecord{command, keys});
}

// Appends the key, so the command's first key, the one MenuCaption shows, stays the same. The key
// is not taken from another owner here; the caller has to do that.
void THotKeyManager::AddKey(int32_t command, int32_t key) {
    std::vector<int32_t> keys = GetKeys(command);
    keys.push_back(key);
    SetKeys(command, keys);
}

// Stores a record even when the key was not found or was the last one. The remaining defaults are
// copied into that record, and from then on it stands for the command.
void THotKeyManager::RemoveKey(int32_t command, int32_t key) {
    std::vector<int32_t> keys = GetKeys(command);
    if (const auto at = std::find(keys.begin(), keys.end(), key); at != keys.end()) keys.erase(at);
    SetKeys(command, keys);
}

// Without its record the command falls back to the default table.
void THotKeyManager::ResetCommand(int32_t command) {
    std::erase_if(overrides, [command](const TRecord& r) { return r.Command == command; });
}

bool THotKeyManager::SetOverridesValue(const std::vector<uint8_t>& value) {
    // Clearing first means that a damaged value leaves no user keys rather than the previous ones.
    // New records are collected separately and taken over only when the whole value is good.
    overrides.clear();
    // Nothing stored behaves as no user keys.
    if (value.empty()) return true;
    std::vector<TRecord> records;
    const size_t size = value.size();
    // A non-empty multiple of four is at least 4 bytes, so reading the last int32 stays inside the
    // value.
    if (size % 4 != 0 || ReadInt32(value.data() + size - 4) != 0) return false;
    const size_t end = size - 4;  // the terminator
    size_t at = 0;
    while (at < end) {
        // A record is read only when its header and all its keys remain.
        if (end - at < 8) return false;
        const int32_t command = ReadInt32(value.data() + at);
        const int32_t count = ReadInt32(value.data() + at + 4);
        // The subtraction cannot wrap, because at least 8 bytes are known to remain. Example: one
        // command with two keys takes 8 + 8 + 4 = 20 bytes, so end is 16, 8 bytes remain after the
        // header, and two keys need exactly 8.
        if (count < 0 || count > kMaxKeysPerCommand || end - at - 8 < size_t(count) * 4) return false;
        TRecord record{command, {}};
        for (int32_t i = 0; i < count; ++i) {
            const int32_t key = ReadInt32(value.data() + at + 8 + size_t(i) * 4);
            if (!ValidKey(key)) return false;
            record.Keys.push_back(key);
        }
        at += 8 + size_t(count) * 4;
        const bool seen = std::any_of(records.begin(), records.end(),
                                      [command](const TRecord& r) { return r.Command == command; });
        if (seen || records.size() >= kMaxRecords) return false;
        records.push_back(std::move(record));
    }
    overrides = std::move(records);
    return true;
}

std::vector<uint8_t> THotKeyManager::OverridesValue() const {
    std::vector<uint8_t> value;
    for (const TRecord& record : overrides) {
        AppendInt32(value, record.Command);
        AppendInt32(value, int32_t(record.Keys.size()));
        for (int32_t key : record.Keys) AppendInt32(value, key);
    }
    // The terminator is written even without records, so an empty set is stored as four zero
    // bytes, which SetOverridesValue reads back as no user keys.
    AppendInt32(value, 0);
    return value;
}

// ---- parameterised and symbol keys

int32_t THotKeyManager::FindParamHotKey(int32_t kind, std::u16string_view value, int32_t& index) const {
    index = -1;
    if (kind < 0 || kind > 3) return 0;
    const auto& lines = ComplexCmdHotKeys[size_t(kind)];
    int64_t number = 0;
    // Sizes and colours are compared as numbers, so "024" finds a line stored as "24"; font names
    // must match exactly.
    const bool numeric = kind != kParamFont && ParseHotKeyLineNumber(value, number);
    // The search runs from the end, so the line added last wins over older ones for the same
    // value.
    for (size_t i = lines.size(); i-- > 0;) {
        std::u16string_view lineValue;
        const int32_t key = ParamLineKey(lines[i], lineValue);
        if (key == 0) continue;
        int64_t lineNumber = 0;
        const bool match = kind == kParamFont
                                   ? lineValue == value
                                   : numeric && ParseHotKeyLineNumber(lineValue, lineNumber) && lineNumber == number;
        if (match) {
            index = int32_t(i);
            return key;
        }
    }
    return 0;
}

// Returns the line's index within its kind, or -1 with kind and value untouched. A lower kind wins
// over a higher one, and within a kind the later line wins.
int32_t THotKeyManager::FindParamCommand(int32_t key, int32_t& kind, std::u16string& value) const {
    if (key == 0) return -1;
    for (int32_t k = 0; k < 4; ++k) {
        const auto& lines = ComplexCmdHotKeys[size_t(k)];
        for (size_t i = lines.size(); i-- > 0;) {
            std::u16string_view lineValue;
            int64_t number = 0;
            if (ParamLineKey(lines[i], lineValue) != key) continue;
            // A size or colour line whose value is not a number is passed over, so callers can
            // rely on parsing the value they get.
            if (k != kParamFont && !ParseHotKeyLineNumber(lineValue, number)) continue;
            kind = k;
            value = std::u16string(lineValue);
            return int32_t(i);
        }
    }
    return -1;
}

// Adds a line without removing an older one for the same value or key. The lookups search
// backwards, so the new line takes precedence.
void THotKeyManager::AddParamHotKey(int32_t kind, std::u16string_view value, int32_t key) {
    if (kind < 0 || kind > 3) return;
    ComplexCmdHotKeys[size_t(kind)].push_back(std::u16string(value) + u'\t' + Utf8ToUtf16(std::to_string(key)));
}

int32_t THotKeyManager::FindSymbolHotKey(int32_t character, std::u16string_view font, int32_t& index) const {
    index = -1;
    for (size_t i = SymbolHotKeys.size(); i-- > 0;) {
        TSymbolLine line;
        if (ParseSymbolLine(SymbolHotKeys[i], line) && line.Font == font && line.Character == character) {
            index = int32_t(i);
            return line.Key;
        }
    }
    return 0;
}

int32_t THotKeyManager::FindSymbolByKey(int32_t key, int32_t& character, std::u16string& font) const {
    if (key == 0) return -1;
    for (size_t i = SymbolHotKeys.size(); i-- > 0;) {
        TSymbolLine line;
        if (ParseSymbolLine(SymbolHotKeys[i], line) && line.Key == key) {
            character = line.Character;
            font = std::u16string(line.Font);
            return int32_t(i);
        }
    }
    return -1;
}

// Appends to list without clearing it. A single stroke offers at most 84 function keys, 104
// letters and 10 digits, 198 in all; each prefix key adds up to 48 more.
void THotKeyManager::ListFreeKeys(std::vector<int32_t>& list, bool withTwoStroke) const {
    const int32_t sets[] = {0,
                            kHotKeyModCtrl,
                            kHotKeyModShift,
                            kHotKeyModCtrl | kHotKeyModShift,
                            kHotKeyModCtrl | kHotKeyModAlt,
                            kHotKeyModAlt | kHotKeyModShift,
                            kHotKeyModCtrl | kHotKeyModAlt | kHotKeyModShift};
    auto consider = [&](int32_t key) {
        int32_t kind = 0;
        int32_t character = 0;
        std::u16string text;
        if (IsReservedHotKey(key) || FindCommand(key) >= 0 || FindParamCommand(key, kind, text) >= 0 ||
            FindSymbolByKey(key, character, text) >= 0)
            return;
        list.push_back(key);
    };
    auto candidates = [&](int32_t mods, int32_t prefix) {
        const bool twoStroke = prefix != 0;
        // Letters are offered with Ctrl, Ctrl+Shift, Alt+Shift and Ctrl+Alt+Shift, but not with
        // Ctrl+Alt, which Windows also reports for AltGr.
        const bool letters = twoStroke || mods == kHotKeyModCtrl || mods == (kHotKeyModCtrl | kHotKeyModShift) ||
                             mods == (kHotKeyModAlt | kHotKeyModShift) ||
                             mods == (kHotKeyModCtrl | kHotKeyModAlt | kHotKeyModShift);
        const bool digits = twoStroke || mods == kHotKeyModCtrl;
        // A second stroke has no modifiers of its own, so the prefix supplies the low 16 bits:
        // prefix 0x4B04 with 'C' (0x43) makes 0x434B04.
        auto make = [&](int32_t vk) { return twoStroke ? prefix | (vk & 0xFF) << 16 : MakeHotKey(mods, vk); };
        if (letters)
            for (int32_t vk = 'A'; vk <= 'Z'; ++vk) consider(make(vk));
        if (digits)
            for (int32_t vk = '0'; vk <= '9'; ++vk) consider(make(vk));
        for (int32_t vk = VK_F1; vk <= VK_F12; ++vk) consider(make(vk));
    };
    for (int32_t mods : sets) candidates(mods, 0);
    if (withTwoStroke)
        for (size_t i = 0; i < 3 && i < DefaultKeys.size(); ++i) candidates(0, DefaultKeys[i]);
}

bool IsReservedHotKey(int32_t key) {
    const int32_t mods = key & 0xFF;
    const int32_t first = key >> 8 & 0xFF;
    // Without Alt, Esc and the range from Page Up to the Down arrow stay reserved as a first
    // stroke, even with Ctrl or Shift.
    if ((mods & kHotKeyModAlt) == 0 && (first == VK_ESCAPE || (first >= VK_PRIOR && first <= VK_DOWN))) return true;
    int32_t folded = key;
    // A two-stroke key is tested as its second stroke with the first stroke's modifiers: 0x734B02
    // folds to 0x7302 and is refused.
    if (const int32_t second = key >> 16 & 0xFF; second != 0) folded = mods | second << 8;
    return folded == 0x7302 || folded == 0x2002 || folded == 0x7304 || folded == 0x7504 || folded == 0x7901;
}

// ---- settings

void THotKeyManager::LoadSettings() {
    const THotKeySettings& settings = ConfigMan().HotKeys;
    // The result is not needed: a damaged value has already left the overrides empty, so the
    // default keys apply. The lines below are not checked here; the lookups skip damaged ones.
    SetOverridesValue(settings.Overrides);
    for (size_t i = 0; i < 4; ++i) ComplexCmdHotKeys[i] = SplitLines(settings.ComplexCmdHotKeys[i]);
    SymbolHotKeys = SplitLines(settings.SymbolHotKeys);
}

void THotKeyManager::SaveSettings() const {
    THotKeySettings& settings = ConfigMan().HotKeys;
    settings.Overrides = OverridesValue();
    for (size_t i = 0; i < 4; ++i) settings.ComplexCmdHotKeys[i] = JoinLines(ComplexCmdHotKeys[i]);
    settings.SymbolHotKeys = JoinLines(SymbolHotKeys);
}

// ---- dispatch

bool THotKeyManager::CanRunHotKeyCommand(int32_t command) {
    // Tells WMSysChar that this key press has already reached a command, enabled or not, so that
    // it is not handled a second time.
    LookedUp = true;
    if (CommandManager().IsCommandEnabled(command)) return true;
    switch (command) {
        // These commands refuse silently; for the others the reason is kept in UnavailableMessage,
        // which DispatchKey shows at its end.
        case 140:
        case 180:
        case 220:
        case 3840:
        case 3860:
        case 4225:
        case 4226: return false;
        default: break;
    }
    const std::string reason = GetDisabledReasonText();
    const std::string name = GetCommandName(command, kNameNoFallback);
    UnavailableMessage = name.empty() ? Format(Txt(TText::CommandUnavailable), {reason})
                                      : Format(Txt(TText::NamedCommandUnavailable), {name, reason});
    return false;
}

int32_t THotKeyManager::HandleKey(uint8_t shift, uint16_t virtualKey) {
    // A modifier pressed by itself leaves PendingKey alone, so releasing and pressing Ctrl between
    // two strokes does not lose the prefix.
    if (virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU) return 0;
    // Keys typed with AltGr are never hot keys.
    if (KeyIsDown(VK_RMENU)) return 0;
    const int32_t mods = shift & (kHotKeyModShift | kHotKeyModAlt | kHotKeyModCtrl);
    // The keypad 5 arrives as VK_CLEAR when NumLock is off. Mapping it to VK_NUMPAD0 + 5 makes one
    // hot key work in both NumLock states, except with Alt alone.
    if (virtualKey == VK_CLEAR && mods != kHotKeyModAlt) virtualKey = (VK_NUMPAD0 + 5);
    // PendingKey still holds the previous press only if that was a prefix key. With 0x4B04
    // pending, virtual key 0x43 makes 0x434B04, which is not a prefix itself, so it is cleared
    // after the dispatch.
    if (IsPrefixKey(PendingKey))
        PendingKey |= (virtualKey & 0xFF) << 16;  // the second stroke's modifiers are ignored
    else
        PendingKey = MakeHotKey(mods, virtualKey);
    const int32_t result = DispatchKey(PendingKey);
    if (!IsPrefixKey(PendingKey)) PendingKey = 0;
    return result;
}

// Returns 1 when the key was used and 0 when it should go on to normal handling. The first match
// wins, in this order: hint help, quick marks, commands, then, with an active document, styles,
// symbols and parameterised values.
int32_t THotKeyManager::DispatchKey(int32_t key) {
    if (key == 0) return 0;
    UnavailableMessage.clear();
    int32_t result = 0;
    const int32_t mods = key & 0xFF;
    const int32_t first = key >> 8 & 0xFF;
    const int32_t second = key >> 16 & 0xFF;
    const int32_t topic = Environment.HintHelpTopic ? Environment.HintHelpTopic() : 0;
    if (topic != 0 && key == MakeHotKey(0, VK_F1)) {
        if (Environment.OpenHelpTopic) Environment.OpenHelpTopic(topic);
        return 1;
    }
    // When GoToQuickMark returns false, Ctrl with a digit continues to the ordinary lookup.
    if (mods == kHotKeyModCtrl && second == 0 && first >= '0' && first <= '9' && Environment.GoToQuickMark &&
        Environment.GoToQuickMark(first - '0'))
        return 1;

    Dispatching = true;
    // The destructor resets the flag on each way out, including an exception thrown by a command.
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{Dispatching};
    if (const int32_t command = FindCommand(key); command >= 0) {
        // Command 0 and unavailable commands still use up the key, so it neither reaches the
        // document lookup nor gets typed.
        if (command != 0 && CanRunHotKeyCommand(command)) ExecuteCommand(command);
        result = 1;
    }
    if (result == 0 && ActiveDocumentMayReact(Environment)) {
        TDoc& doc = *DocDispatcher()->Active;
        result = 1;
        int32_t style = -1;
        // With several styles on one key, the one with the highest index is applied.
        for (int32_t i = doc.Styles.Count; i-- > 0;)
            if (doc.Styles.Style(i)->HotKey == key) {
                style = i;
                break;
            }
        int32_t kind = 0;
        std::u16string value;
        bool symbolFound = false;
        if (style >= 0) {
            if (CanRunHotKeyCommand(kCmdStyle)) doc.PerformCmdValue(9, style, 1);
        } else {
            // Symbol keys; damaged lines are dropped on the way.
            for (size_t i = SymbolHotKeys.size(); i-- > 0;) {
                TSymbolLine line;
                if (!ParseSymbolLine(SymbolHotKeys[i], line)) {
                    SymbolHotKeys.erase(SymbolHotKeys.begin() + std::ptrdiff_t(i));
                    continue;
                }
                if (line.Key != key) continue;
                symbolFound = true;
                if (CanRunHotKeyCommand(3580)) {
                    // The command receives the address of this copy, so it may use the string only
                    // during the call. The copy also stays intact if the command changes
                    // SymbolHotKeys.
                    const std::u16string font(line.Font);
                    doc.PerformCmdArgs(46, line.Character, reinterpret_cast<intptr_t>(&font), 0);
                }
                break;
            }
            if (!symbolFound && FindParamCommand(key, kind, value) >= 0) {
                int64_t number = 0;
                // Only the colour branch uses number, and FindParamCommand has already made sure
                // that a colour value parses. For a font name the failure does not matter.
                ParseHotKeyLineNumber(value, number);
                if (kind == kParamFont) {
                    if (CanRunHotKeyCommand(kCmdFont)) {
                        const TTextParam param{value};
                        ExecuteCommandWithParam(kCmdFont, &param);
                    }
                } else if (kind == kParamFontSize) {
                    if (CanRunHotKeyCommand(kCmdFontSize)) {
                        const TTextParam param{value};
                        ExecuteCommandWithParam(kCmdFontSize, &param);
                    }
                } else {
                    // ExecuteCommand passes only a command number, so the colour has to be made
                    // current before the command runs.
                    if (Environment.SetCurrentColour) Environment.SetCurrentColour(kind, int32_t(number));
                    const bool font = kind == kParamFontColour;
                    const int32_t tool = Environment.MouseTool ? Environment.MouseTool() : 0;
                    const int32_t apply = font ? 12520 : 12500;
                    // When the matching mouse tool (5 for font colour, 4 for highlight) is already
                    // chosen, the colour is applied to the selection, and without a selection
                    // nothing runs. Otherwise command 705 or 704 is run.
                    if (tool == (font ? 5 : 4)) {
                        if (doc.HasSelection() && CanRunHotKeyCommand(apply)) ExecuteCommand(apply);
                    } else if (const int32_t command = font ? 705 : 704; CanRunHotKeyCommand(command)) {
                        ExecuteCommand(command);
                    }
                }
            } else if (!symbolFound) {
                result = 0;  // the format palette's keys come with the palette
            }
        }
        // Counts as user action even when nothing matched, but not when a command took the key
        // above.
        LastUserActionTime = int64_t(GetTickCount64());
    }
    if (result == 0 && second != 0) result = 1;  // an unknown two-stroke key does nothing
    if (Environment.CloseOverflowWindows) Environment.CloseOverflowWindows();
    if (!UnavailableMessage.empty()) {
        // The text is moved out and cleared before it is shown, so a key handled while the message
        // is open starts with an empty one.
        const std::string message = std::move(UnavailableMessage);
        UnavailableMessage.clear();
        ShowOptionalMsgFmt("%s", Utf8ToUtf16(message), kMsgInformation, kUnavailableMessageId);
    }
    return result;
}

// ---- key messages

void THotKeyManager::CNKeyDown(TMessage& message) {
    const uint16_t key = MessageKey(message);
    EncryptionManager().AddEntropy(uint8_t(key));
    // Tested before HandleKey, so leaving full screen takes precedence over whatever Esc is
    // assigned to.
    if (key == VK_ESCAPE && Environment.FullScreen && Environment.FullScreen()) {
        ExecuteCommand(7000);
        message.Result = 1;
        return;
    }
    message.Result = HandleKey(ShiftStateFromKeyData(message.LParam), key);
}

void THotKeyManager::WMSysKeyDown(TMessage& message) {
    const uint16_t key = MessageKey(message);
    EncryptionManager().AddEntropy(uint8_t(key));
    // Starts a new key press; CanRunHotKeyCommand sets the flag again if the key leads to a
    // command.
    LookedUp = false;
    message.Result = 0;
    const uint8_t shift = ShiftStateFromKeyData(message.LParam);
    const bool altOnly = (shift & kHotKeyModAlt) && !(shift & kHotKeyModShift);
    const bool numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
    const bool navigation = key == VK_CLEAR || key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME ||
                            key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN || key == VK_INSERT;
    const bool keypadDigit = key >= VK_NUMPAD0 && key <= VK_NUMPAD9;
    AltNumpad = altOnly && ((!numLock && navigation) || (numLock && keypadDigit));
    const bool documentActive = ActiveDocumentMayReact(Environment);
    // Alt+X belongs to character code entry unless the user or the default table gives it to a
    // command. When this returns with Result 0, WMSysChar can still look the key up.
    if (key == 'X') {
        CollectingCode = false;
        if (!documentActive || !altOnly) return;
        if (FindCommand(MakeHotKey(kHotKeyModAlt, 'X')) < 0) {
            // Set by hand because no command was checked; otherwise WMSysChar would pass the same
            // press to HandleKey.
            LookedUp = true;
            if (Environment.EnterCharCode) Environment.EnterCharCode("X");
            message.Result = 1;
        } else {
            message.Result = HandleKey(shift, key);
        }
        return;
    }
    if (documentActive && altOnly && numLock && keypadDigit) {
        // The first digit starts a new code. Holding Alt and typing 2, 2, 8 on the keypad collects
        // "228", which WMSysKeyUp hands over when Alt is released.
        if (!CollectingCode) CodeDigits.clear();
        CollectingCode = true;
        // Enough for any code; more digits are not kept.
        if (CodeDigits.size() < 10) CodeDigits += char('0' + (key - VK_NUMPAD0));
        message.Result = 1;
        return;
    }
    // Another key while Alt is held abandons the code, so releasing Alt then enters nothing.
    CollectingCode = false;
    // VK_SHIFT, VK_CONTROL and VK_MENU are consecutive codes, so this leaves out exactly the three
    // modifiers.
    if (key < VK_SHIFT || key > VK_MENU) message.Result = HandleKey(shift, key);
}

void THotKeyManager::WMSysKeyUp(TMessage& message) {
    const uint16_t key = MessageKey(message);
    message.Result = 0;
    if (key == VK_MENU) {
        if (CollectingCode) {
            CollectingCode = false;
            // The state is reset before the callback runs, so code entry can begin again inside
            // it. A moved-from string has no specified content, hence the explicit clear.
            const std::string digits = std::move(CodeDigits);
            CodeDigits.clear();
            if (Environment.EnterCharCode) Environment.EnterCharCode(digits);
        }
        CollectingCode = false;
    } else if (CollectingCode) {
        // The release of a digit key is consumed as well while a code is being collected.
        message.Result = 1;
    }
}

void THotKeyManager::WMSysChar(TMessage& message) {
    const uint16_t code = MessageKey(message);
    EncryptionManager().AddEntropy(uint8_t(code));
    message.Result = 0;
    // The second chance for an Alt key: it is used only when WMSysKeyDown did not reach a command
    // or Alt+X.
    if (LookedUp) return;
    uint16_t vk = code;
    // Digits and capital letters equal their virtual-key codes, but small letters do not: 'x' is
    // 120 while its key is 88. The keyboard layout translates codes above 96, and -1 means that no
    // key types the character.
    if (code > 96) {
        const SHORT scan = VkKeyScanExW(char16_t(code), GetKeyboardLayout(0));
        if (scan == -1) return;
        vk = uint16_t(scan & 0xFF);
    }
    message.Result = HandleKey(ShiftStateFromKeyData(message.LParam), vk);
}

// ---- program-wide hot keys

void THotKeyManager::RegisterGlobalHotKeys(const std::vector<int32_t>& ids) {
    // The old registrations go first, since the ids or their keys may have changed.
    UnregisterGlobalHotKeys();
    for (int32_t id : ids) {
        const std::vector<int32_t> keys = GetKeys(id);
        if (keys.empty()) continue;
        // Only the command's first key is registered, and only its first stroke, because
        // RegisterHotKey has no notion of a second one.
        const int32_t key = keys.front();
        UINT modifiers = 0;
        if (key & kHotKeyModShift) modifiers |= MOD_SHIFT;
        if (key & kHotKeyModAlt) modifiers |= MOD_ALT;
        if (key & kHotKeyModCtrl) modifiers |= MOD_CONTROL;
        // The command number doubles as the hot-key id, so HotKeyMessage can run it directly. It
        // must therefore differ from kEscHotKeyId.
        RegisterHotKey(MainWindow, id, modifiers, UINT(key >> 8 & 0xFF));  // a failure is not reported
        RegisteredIds.push_back(id);
    }
}

void THotKeyManager::UnregisterGlobalHotKeys() {
    for (size_t i = RegisteredIds.size(); i-- > 0;) UnregisterHotKey(MainWindow, RegisteredIds[i]);
    RegisteredIds.clear();
}

// Esc goes to the first that applies: a long operation, a control drag, a window with the mouse
// capture, then ordinary Esc handling.
void THotKeyManager::HotKeyMessage(int32_t id) {
    if (id != kEscHotKeyId) {
        ExecuteCommand(id);
        return;
    }
    if (LongOperationRunning) {
        // GetActiveWindow is null when no window of this thread is active. Esc then belongs to
        // another program, so the operation goes on and the hot key stays registered.
        if (GetActiveWindow()) {
            LongOperationStopped = true;
            UnregisterEscHotKey();
        }
        return;
    }
    // Tested before the general capture case because a drag also holds the capture and must end
    // through CancelDrag.
    if (const HWND capture = GetCapture(); IsDragCaptureWindow(capture)) {
        // A control is being dragged: the drag ends without a drop.
        CancelDrag();
        UnregisterEscHotKey();
        return;
    }
    if (const HWND capture = GetCapture()) {
        if (EscCancelsCapture) EscCancelsCapture(capture);
        SendMessageW(capture, WM_CANCELMODE, 0, 0);
        UnregisterEscHotKey();
        return;
    }
    // Must come before the simulated key press: while the hot key is registered, Windows would
    // turn that Esc into another hot-key message instead of delivering it.
    UnregisterEscHotKey();
    keybd_event(BYTE(VK_ESCAPE), 0, 0, 0);
    keybd_event(BYTE(VK_ESCAPE), 0, KEYEVENTF_KEYUP, 0);
}

void THotKeyManager::RegisterEscHotKey() {
    // The flag lets callers repeat the call without registering twice, and lets
    // UnregisterEscHotKey ignore a call without a registration. While registered, Esc is taken
    // from all programs.
    if (escRegistered) return;
    RegisterHotKey(MainWindow, kEscHotKeyId, 0, VK_ESCAPE);
    escRegistered = true;
}

void THotKeyManager::UnregisterEscHotKey() {
    if (!escRegistered) return;
    UnregisterHotKey(MainWindow, kEscHotKeyId);
    escRegistered = false;
}

// ---- texts

std::string THotKeyManager::KeyToText(int32_t key) const {
    if (key == 0) return {};
    const std::string text = ShortCutToText(ShortCut(uint16_t(key >> 8 & 0xFF), TShiftState(key & 0x07)));
    const int32_t second = key >> 16 & 0xFF;
    if (second == 0) return text;
    // The second stroke is written without modifiers: 0x434B04 gives the text of key 0x4B with
    // modifier bits 4, a comma, and the text of key 0x43 alone.
    return Format("%s, %s", {text, ShortCutToText(ShortCut(uint16_t(second), 0))});
}

std::string THotKeyManager::MenuCaption(int32_t command, std::string_view caption) const {
    const std::vector<int32_t> keys = GetKeys(command);
    if (keys.empty()) return std::string(caption);
    // Windows menus set the text after a TAB apart as the shortcut. Only the first key is shown,
    // so the order of a command's keys matters.
    return std::string(caption) + '\t' + KeyToText(keys.front());
}

std::string CaptionWithHotKey(std::string_view caption, int32_t key) {
    // Without a key the caption is returned unchanged, and without a caption the key's text stands
    // alone, so the format text is used only when both parts exist.
    if (key == 0) return std::string(caption);
    const std::string text = HotKeyManager().KeyToText(key);
    if (caption.empty()) return text;
    return Format(Txt(TText::CaptionWithHotKey), {std::string(caption), text});
}

}  // namespace vlx
