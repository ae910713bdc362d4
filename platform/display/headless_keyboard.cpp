// The headless display's keyboard and input method: tests press keys by
// XKB name, type texts through the active layout and feed compositions.

#include <unicode/unorm2.h>

#include <vector>

#include "platform/display/headless.h"
#include "platform/user/input.h"
#include "platform/user/keyboard_layout.h"
#include "platform/user/user_api.h"

namespace vlx::platform::headless {

namespace {

using user::ActiveLayout;
using user::TLayoutKey;

uint32_t KeycodeOfChordName(std::string_view name) {
    if (name == "Shift") name = "LFSH";
    if (name == "Ctrl") name = "LCTL";
    if (name == "Alt") name = "LALT";
    if (name == "AltGr") name = "RALT";
    return user::KeycodeOfName(name);
}

void Stroke(const std::vector<uint32_t>& keys) {
    for (uint32_t k : keys) KeyCode(k, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) KeyCode(*it, false);
}

// The keys that type one character: its modifiers (VkKeyScan's shift
// bits) and its key; empty when the layout has no key for it.
std::vector<uint32_t> KeysOf(char16_t c) {
    const SHORT scan = VkKeyScanW(c);
    if (scan == -1) return {};
    const TLayoutKey* key = ActiveLayout().ByVk(scan & 0xFF);
    if (!key) return {};
    const int shifts = (scan >> 8) & 0xFF;
    std::vector<uint32_t> keys;
    if (shifts & 1) keys.push_back(KeycodeOfChordName("Shift"));
    if ((shifts & 6) == 6 && ActiveLayout().HasAltGr) {
        keys.push_back(KeycodeOfChordName("AltGr"));
    } else {
        if (shifts & 2) keys.push_back(KeycodeOfChordName("Ctrl"));
        if (shifts & 4) keys.push_back(KeycodeOfChordName("Alt"));
    }
    keys.push_back(key->Keycode);
    for (uint32_t k : keys)
        if (k == 0) return {};
    return keys;
}

// The dead key (with its modifiers) that puts a combining mark on the next letter.
std::vector<uint32_t> DeadKeysOf(char32_t combining) {
    for (const TLayoutKey& key : ActiveLayout().Keys) {
        for (unsigned cell : {0u, 1u, 4u, 5u}) {
            if (key.Dead[cell] != combining) continue;
            std::vector<uint32_t> keys;
            if (cell & 1) keys.push_back(KeycodeOfChordName("Shift"));
            if (cell & 4) keys.push_back(KeycodeOfChordName("AltGr"));
            keys.push_back(key.Keycode);
            return keys;
        }
    }
    return {};
}

}  // namespace

bool KeyCode(uint32_t keycode, bool down) {
    const bool known = user::InjectKeycode(keycode, down);
    PumpUntilIdle();
    return known;
}

bool Press(std::string_view chord) {
    std::vector<uint32_t> keys;
    for (;;) {
        const size_t plus = chord.find('+');
        const uint32_t keycode = KeycodeOfChordName(chord.substr(0, plus));
        if (keycode == 0) return false;
        keys.push_back(keycode);
        if (plus == std::string_view::npos) break;
        chord.remove_prefix(plus + 1);
    }
    Stroke(keys);
    return true;
}

bool Type(std::u16string_view text) {
    for (char16_t c : text) {
        if (auto keys = KeysOf(c); !keys.empty()) {
            Stroke(keys);
            continue;
        }
        // An accented letter: the dead key of its accent, then the letter.
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
        UChar parts[4];
        const int32_t n = U_SUCCESS(status) ? unorm2_getDecomposition(nfd, c, parts, 4, &status) : 0;
        if (!U_SUCCESS(status) || n != 2) return false;
        auto dead = DeadKeysOf(parts[1]);
        auto letter = KeysOf(parts[0]);
        if (dead.empty() || letter.empty()) return false;
        Stroke(dead);
        Stroke(letter);
    }
    return true;
}

void Compose(std::u16string_view text, int cursor) {
    user::InjectComposition(text, cursor);
    PumpUntilIdle();
}

void CommitComposition(std::u16string_view text) {
    user::InjectCompositionCommit(text);
    PumpUntilIdle();
}

void CancelComposition() {
    user::InjectCompositionCancel();
    PumpUntilIdle();
}

}  // namespace vlx::platform::headless
