#pragma once
// Routines that the file formats, the start-up and the update check share:
// language tags and Windows language identifiers, the Windows code page that
// can hold a character, Mac Roman bytes, a character's advance width, a
// unique identifier, the user's name, the value of a command-line switch,
// elevation, the restart after a configuration change, and the number of a
// version text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace vlx {

// ------------------------------------------------------- languages

// The number of tags in the language tag table.
inline constexpr int32_t kLanguageTagCount = 175;
// The tag table ("af-ZA" .. "zu-ZA", a script as a third part: "az-AZ-Cyrl")
// and the Windows language identifier of each.
std::string_view LanguageTagAt(int32_t index);
uint16_t LanguageIdAt(int32_t index);

// The Windows language identifier of a tag: a tag that begins with a digit
// is a decimal identifier (0 when it is not a number that fits 16 bits); a
// tag of the table gives its identifier; a tag "xx-…" not in the table gives
// the primary language of "xx" with its default sublanguage; else 0.
uint16_t LanguageIdOfTag(std::string_view tag);
// The tag of an identifier from the table; its decimal digits when the table
// does not hold it.
std::string TagOfLanguageId(uint16_t languageId);

// ------------------------------------------------------- code pages

// n such that Windows code page 1249 + n holds the character: 1 Central
// European, 2 Cyrillic, 3 Western, 4 Greek, 5 Turkish, 6 Hebrew, 7 Arabic,
// 8 Baltic; 0 for none.
int32_t CodePageGroupOf(char16_t c);

// Copies count bytes: bytes below 0x80 as they are, the others as the
// Windows-1252 byte of the same or the nearest character.
void MacRomanToAnsi(const uint8_t* source, uint8_t* destination, int32_t count);

// ------------------------------------------------------- text and ids

// The advance width (A + B + C) of the character in the font selected into
// dc; 0 on failure.
int32_t CharAdvanceWidth(HDC dc, char16_t c);

// A new random (version 4) identifier as upper-case hexadecimal text in
// groups 8-4-4-4-12; the current time as "yyyy-mm-ddThh:mm:ssZ" when no
// randomness is to be had.
std::string NewGuidText();

// The login name of the user running the program; empty when unknown.
std::u16string UserName();

// The value given with a command-line switch (kSwitch… of
// foundation/command_line.h) when the switch was given, else defaultValue.
std::u16string SwitchValue(int32_t switchNumber, std::string_view defaultValue);

// ------------------------------------------------------- restart

// Always true: a user's processes have no raised rights to ask for.
bool IsElevated();
// Starts the program again with its current arguments; false when it could
// not be started.
bool RelaunchElevated();

// Asks whether to restart for a configuration change (unless
// RestartWithoutAsking is set) and, while other instances run, asks to close
// them; true, with the restart prepared, when the program may restart.
bool RequestRestart();
// Stores the program file and its current arguments as the restart request.
void PrepareRestart();
// Stores the program file with other arguments as the restart request; the
// program gets them as they are, one argument each, without a shell.
void PrepareRestart(std::vector<std::u16string> arguments);
// At shutdown: starts the requested restart, if any. True when one was
// started.
bool RunPendingRestart();
// Set by the main window's option to restart without asking.
extern bool RestartWithoutAsking;

struct TRestartRequest {
    std::u16string ProgramFile;  // empty: no restart
    std::vector<std::u16string> Arguments;
};
extern TRestartRequest RestartRequest;

// ------------------------------------------------------- versions

// The version text split at "." with each part's number weighted by
// 10,000,000, 100,000, 1,000 and 1 (a part that is not a number counts 0):
// "4.4.6.1" gives 40,406,001.
int32_t VersionNumber(std::string_view version);

}  // namespace vlx
