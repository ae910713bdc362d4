#pragma once
// Language packs. A pack is a zip file per language, "Lang/<code>.zip" in the
// home folder, that replaces the built-in English texts of the text cells
// (foundation/ui_texts.h) and carries translated forms, menus, message texts,
// word lists, the format palette and toolbar pictures, which other units
// fetch by name through GetLangPackFile. English ("en") is built in and has
// no pack.
//
// The language is the setting "UI_Lang" (or the command-line switch "uilp");
// the configuration manager calls LoadUiLanguage once, right after it has read
// that setting, before any window exists. A change takes effect at the next
// start.
//
// Reading the zip file is the formats layer's work: it installs
// LangPackArchiveOpener at start-up (InstallLangPackReader,
// formats/office/lang_pack_archive.h). Until then no pack can be opened and
// the program stays in English.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace vlx {

class TStringList;

// ------------------------------------------------------- the archive

// The entries of an open pack, as the zip reader lists them.
class TLangPackArchive {
public:
    virtual ~TLangPackArchive() = default;
    // Every entry as the folder prefix + its path ("/" separators), sorted,
    // looked up without regard to case.
    virtual const TStringList& Entries() const = 0;
    // Extracts an entry (a full path of Entries, either separator) to that
    // path, once; true when the file is there.
    virtual bool Extract(std::u16string_view path) = 0;
};

// Lists the zip file open as file (kept open by the caller while the
// archive lives) with prefix, a folder ending in "/"; nullptr when the file
// is no archive the reader can use.
using TLangPackArchiveOpener =
        std::function<std::unique_ptr<TLangPackArchive>(HANDLE file, std::u16string_view prefix)>;
extern TLangPackArchiveOpener LangPackArchiveOpener;

// ------------------------------------------------------- pack state

// The language code of the loaded pack, empty for English; the configuration
// manager reads the setting "UI_Lang" into it.
extern std::string UiLang;
// The code the settings write back as "UI_Lang": empty when no pack could be
// used.
extern std::string SavedUiLang;
// The folder "Lang/Test" exists in the home folder: every pack file comes
// from it, and no pack is opened.
extern bool LangPackTestMode;
// The number in the pack's "Version.txt"; 0 without one.
extern int32_t LangPackVersion;
// The loaded language is French.
extern bool IsFrench;

// General-off flag (GeneralOptions.FlagsDOff): fetch the pack anew at the
// next start (set by the options dialog when the user chose a language).
inline constexpr int32_t kFlagsDOffFetchLangPack = 0x20000;

// True for a language code that may name a pack: two or three ASCII letters,
// optionally followed by one "-" and a region or script of two to four ASCII
// letters ("de", "pt-BR", "zh-Hant"). Nothing else reaches a file name or an
// address.
bool IsValidLanguageCode(std::string_view code);

// "Lang/<code>.zip" in the home folder; empty for a code that
// IsValidLanguageCode refuses.
std::u16string LangPackPath(std::string_view code);

// Chooses, opens and applies the pack of UiLang (or of the switch "uilp"),
// then sets SavedUiLang; clears the switch "uilp" and the general-off flag
// kFlagsDOffFetchLangPack. A pack that is missing or cannot be read leaves
// the built-in English texts and an empty SavedUiLang.
void LoadUiLanguage();

// The file name of a pack file (name inside the pack, "\" or "/"): in test
// mode "Lang/Test/" + name in the home folder when that file exists;
// otherwise the pack's entry, extracted on first use into the pack's
// temporary folder. False (path left empty) without a pack or such a file.
bool GetLangPackFile(std::u16string_view name, std::u16string& path);

// At exit: deletes the pack's temporary folder, closes the pack, and points
// every text cell back at its built-in English text.
void CloseLanguagePack();

// ------------------------------------------------------- texts

// Parses the text of "General.txt" and re-points the text cells it names.
// Returns the number of cells re-pointed. The texts are kept until the next
// call or CloseLanguagePack.
//
// "General.txt" is UTF-8 (a byte-order mark is skipped): entries of a
// decimal text id, blanks and the text, which may begin on the next line and
// goes on over the following lines (joined with nothing between them) until
// an empty line, a comment line (";" first) or the end. Tags in brackets
// become control codes ("[b]" 12, "[br]" 13, "[tab]" 9, ...; "[[]" and "[;]"
// stand for "[" and ";"); an unknown tag stays as written. A line that does
// not begin with an id ends the texts. Ids the program does not know (those
// beyond 16 bits too) and texts that are not UTF-8 are skipped: their cells
// keep the built-in text.
int32_t ApplyPackTexts(std::span<const uint8_t> generalText);

// The pack's toolbar pictures: every entry "Buttons/<command id>.<ext>",
// extracted, with its command id; replace loads the picture at path into the
// toolbar strip and returns false when it cannot. Returns the number of
// pictures replaced.
int32_t LoadPackButtonImages(const std::function<bool(int32_t commandId, std::u16string_view path)>& replace);

}  // namespace vlx
