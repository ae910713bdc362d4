/*
 * Checks how the texts of a language pack replace the built-in English ones and how the files of a
 * pack are served. The first tests hand raw bytes to ApplyPackTexts and read the result through
 * Txt. The later ones write zip files below the test's own home folder, set UiLang or the command
 * line, call LoadUiLanguage and then look at SavedUiLang, the texts and the files that
 * GetLangPackFile finds. Texts, language, command line and home folder are shared by the whole
 * process, so the fixtures put them back after each test.
 */
#include "foundation/language_packs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "formats/office/lang_pack_archive.h"
#include "formats/office/zip/zip.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

// Expected wherever a pack gives no usable entry, so these must equal the built-in texts character
// for character.
const char* const kOpenEnglish = "Cannot open file \"%s\".";
const char* const kReadEnglish = "Error reading file \"%s\".";
const char* const kWriteEnglish = "Error writing file \"%s\".";

// The span only points into the string. A temporary made in a call lives until the full expression
// ends, which is long enough for the calls below.
std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// ------------------------------------------------------- "General.txt"

class GeneralText : public testing::Test {
protected:
    // Applied texts outlive the test body; without this the next test would start with replaced
    // texts.
    void TearDown() override { CloseLanguagePack(); }
};

// A blank line ends an entry, a plain line break does not: "100\tEins\n101\tZwei" is one entry
// whose text is "Eins101\tZwei", and id 101 stays English. Blank lines between an id and its text
// are skipped. A line that should start with an id but does not, like "abc", stops the reading, so
// the entry for 101 behind it is never seen.
TEST_F(GeneralText, EntriesReplaceTheTextsTheyName) {
    // Ids 100, 101 and 102 are the three file messages.
    const struct {
        const char* Name;
        // 65636 is 65536 + 100, so an id cut to 16 bits would hit id 100 and show up in the Open
        // column.
        std::string Text;
        const char* Open;  // the text of id 100 afterwards
        const char* Read;  // of id 101
    } cases[] = {
            {"one entry", "101\tDatei", kOpenEnglish, "Datei"},
            {"consecutive lines join", "100\tEins\n101\tZwei", "Eins101\tZwei", kReadEnglish},
            {"CR LF and LF CR are one break", "100\tEins\r\nZwei\n\rDrei\r\n\r\n101\tVier", "EinsZweiDrei", "Vier"},
            {"text on the following line", "100\n\tEins\n\n101 ; note\n; comment\n\nZwei", "Eins", "Zwei"},
            {"comments and blank lines", "; header\n\n  ; indented comment\n\n100\tEins ; kept\n", "Eins ; kept",
             kReadEnglish},
            {"byte-order mark",
             "\xEF\xBB\xBF"
             "100\tEins",
             "Eins", kReadEnglish},
            {"unknown ids are read and dropped", "5\tfoo\nbar\n\n100\tEins\n\n7777\tx", "Eins", kReadEnglish},
            {"an id beyond 16 bits is unknown", "65636\tWrapped\n\n99999999999999999999999\tLong\n\n101\tZwei",
             kOpenEnglish, "Zwei"},
            {"a line without an id ends the texts", "100\tEins\n\nabc\n\n101\tZwei", "Eins", kReadEnglish},
            {"an id without text at the end", "100\tEins\n\n101", "Eins", kReadEnglish},
            {"a later entry wins", "100\tEins\n\n100\tZwei", "Zwei", kReadEnglish},
            {"text that is not UTF-8 keeps English", "100\tgr\xFC\xDF\n\n101\tgr\xC3\xBC\xC3\x9F", kOpenEnglish,
             "gr\xC3\xBC\xC3\x9F"},
            {"empty file", "", kOpenEnglish, kReadEnglish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each call starts from English again, not from the previous case: the first case sets id
        // 101, the second expects it in English with no closing in between.
        ApplyPackTexts(Bytes(c.Text));
        EXPECT_STREQ(Txt(TText::CannotOpenFile), c.Open);
        EXPECT_STREQ(Txt(TText::ErrorReadingFile), c.Read);
        // No case names id 102, so a change here means that a text went to the wrong id.
        EXPECT_STREQ(Txt(TText::ErrorWritingFile), kWriteEnglish);
    }
}

// A known name in brackets becomes a single character, and "[[]" is the way to write a bracket:
// "[[]x[;]y" gives "[x;y". Names that are unknown, empty, too long, not closed or that contain a
// space stay as they were written.
TEST_F(GeneralText, TagsBecomeTheirCodes) {
    const struct {
        std::string Text;
        // Some literals are split after a hex escape, since the escape would otherwise take a
        // following "f" as one more hex digit.
        std::string Expected;
    } cases[] = {
            {"[b]fett[B]",
             "\x0C"
             "fett\x0C"},
            {"[unknown] stays", "[unknown] stays"},
            {"[[]x[;]y[br]z[]", "[x;y\rz[]"},
            {"[tab][checked][acmdprm][a]", "\t\t:\x01"},
            {"[collapseexpandstub]", "\x0B"},                    // 18 characters: a tag
            {"[collapseexpandstubs]", "[collapseexpandstubs]"},  // 19: not a tag
            {"[b", "[b"},
            {"[b c]", "[b c]"},
            {"[textcolor]", "\x0E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // One entry goes in and 1 comes back, also where the tag stays plain text.
        EXPECT_EQ(ApplyPackTexts(Bytes("100\t" + c.Text)), 1);
        EXPECT_EQ(std::string(Txt(TText::CannotOpenFile)), c.Expected);
    }
}

// No pack file is open here; closing still has to take back both replaced texts.
TEST_F(GeneralText, ClosingRestoresEnglish) {
    ApplyPackTexts(Bytes("100\tEins\n\n101\tZwei"));
    EXPECT_STREQ(Txt(TText::ErrorReadingFile), "Zwei");
    CloseLanguagePack();
    EXPECT_STREQ(Txt(TText::CannotOpenFile), kOpenEnglish);
    EXPECT_STREQ(Txt(TText::ErrorReadingFile), kReadEnglish);
}

TEST(LanguageCode, OnlyPlainTagsNamePacks) {
    for (const char* good : {"de", "fr", "pt-BR", "zh-Hant", "fil", "EN"})
        EXPECT_TRUE(IsValidLanguageCode(good)) << good;
    // The code becomes part of a file name in the Lang folder, so dots, slashes, digits,
    // underscores and spaces are refused, as is a part that is too short or too long.
    for (const char* bad : {"", "d", "deutsch", "de-", "-de", "de-DE-x", "de_DE", "../x", "de/..", "de-1", "de.zip",
                            "de DE", "pt-BRASIL", "d\xC3\xA9"}) {
        EXPECT_FALSE(IsValidLanguageCode(bad)) << bad;
        // A refused code gives an empty path, so no file name is ever built from it.
        EXPECT_EQ(LangPackPath(bad), u"") << bad;
    }
}

// ------------------------------------------------------- packs

class LanguagePacks : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        std::filesystem::create_directories(Root / "home" / "Lang");
        HomeFolderSetting = Path("home");
        ResetDataFolders();
        // The home setting must be in place before the reset. If the folder were still another
        // one, the test would write its packs there, so it stops here.
        ASSERT_EQ(GetDataFolder(kHomeFolder), Path("home") + u"/");
        // Needed for each test, because one test below sets LangPackArchiveOpener to null and does
        // not put it back.
        InstallLangPackReader();
        UiLang.clear();
        SetCommandLine({u"vellumix"});
    }
    // Runs even when an ASSERT ended SetUp early. The pack is closed first, while the home folder
    // it came from is still set.
    void TearDown() override {
        CloseLanguagePack();
        UiLang.clear();
        SavedUiLang.clear();
        GeneralOptions.FlagsDOff = 0;
        SetCommandLine({});
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }

    // Writes the pack "Lang/<code>.zip" with the entries; stored entries
    // keep their bytes as they are in the file.
    void WritePack(std::string_view code, const std::map<std::u16string, std::string>& entries, bool stored = false) {
        TZipFile zip;
        // A failed ASSERT only leaves this helper; the test body goes on and fails at a later
        // check.
        ASSERT_TRUE(zip.CreateArchive(LangPackPath(code)));
        zip.Stored = stored;
        for (const auto& [name, data] : entries) ASSERT_TRUE(zip.AddData(name, Bytes(data)));
        ASSERT_TRUE(zip.Finish());
    }
    // Of the three files in Buttons only "120.png" is named after a command number. The dialog
    // name is stored with a backslash, so that lookups with either separator can be tried on it.
    std::map<std::u16string, std::string> GermanPack() const {
        return {{u"General.txt",
                 "; German\n\n100\tDatei \"%s\" kann nicht ge\xC3\xB6"
                 "ffnet werden.\n"},
                {u"Version.txt", "42"},
                {u"Dialogs\\Options.txt", "object Options"},
                {u"Buttons/120.png", "picture 120"},
                {u"Buttons/readme.txt", "no command"},
                {u"Buttons/\uFF5A\uFF5A\uFF5A\uFF5A\uFF5A\uFF5A\uFF5A\uFF5A\uFF5A.png", "wide letters, no command"}};
    }
    // Binary mode keeps line breaks as they are. A file that cannot be opened reads as an empty
    // string, which then fails the comparison.
    static std::string Read(const std::u16string& path) {
        std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(LanguagePacks, APackRepointsCellsAndServesItsFiles) {
    WritePack("de", GermanPack());
    UiLang = "de";
    LoadUiLanguage();
    EXPECT_EQ(SavedUiLang, "de");
    EXPECT_EQ(LangPackVersion, 42);
    EXPECT_FALSE(IsFrench);
    EXPECT_STREQ(Txt(TText::CannotOpenFile),
                 "Datei \"%s\" kann nicht ge\xC3\xB6"
                 "ffnet werden.");
    // The pack has no entry for id 101, so this text stays English beside the German one.
    EXPECT_STREQ(Txt(TText::ErrorReadingFile), kReadEnglish);

    std::u16string path;
    ASSERT_TRUE(GetLangPackFile(u"Dialogs\\Options.txt", path));
    EXPECT_EQ(Read(path), "object Options");
    EXPECT_TRUE(GetLangPackFile(u"dialogs/options.txt", path));  // names are found without case
    // "Dialogs/../Version.txt" would lead to an entry that exists, yet a name with ".." is refused
    // as such.
    for (const char16_t* missing :
         {u"Dialogs/None.txt", u"../Lang/de.zip", u"/etc/passwd", u"Dialogs/../Version.txt", u""})
        EXPECT_FALSE(GetLangPackFile(missing, path)) << Utf16ToUtf8(missing);
    // A failed lookup empties the path, so no caller goes on with the file of an earlier one.
    EXPECT_TRUE(path.empty());

    std::map<int32_t, std::string> buttons;
    // The map alone would hide a second call with the same id; the returned count of 1 rules that
    // out.
    EXPECT_EQ(LoadPackButtonImages([&](int32_t id, std::u16string_view file) {
                  buttons[id] = Read(std::u16string(file));
                  return true;
              }),
              1);
    EXPECT_EQ(buttons, (std::map<int32_t, std::string>{{120, "picture 120"}}));

    // Switching back to English.
    UiLang = "en";
    LoadUiLanguage();
    // English is written back as an empty code, just like a pack that cannot be opened.
    EXPECT_EQ(SavedUiLang, "");
    EXPECT_STREQ(Txt(TText::CannotOpenFile), kOpenEnglish);
    UiLang = "de";
    LoadUiLanguage();
    EXPECT_EQ(SavedUiLang, "de");

    // Closing takes the texts and the extracted files away.
    ASSERT_TRUE(GetLangPackFile(u"Version.txt", path));
    CloseLanguagePack();
    EXPECT_STREQ(Txt(TText::CannotOpenFile), kOpenEnglish);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Utf16ToUtf8(path)).parent_path()));
    EXPECT_FALSE(GetLangPackFile(u"Version.txt", path));
}

TEST_F(LanguagePacks, ThePackOfTheSwitchIsTakenOnceAndFrenchIsNoticed) {
    WritePack("fr", {{u"General.txt", "101\tErreur"}});
    SetCommandLine({u"vellumix", u"-uilp", u"fr"});
    // The extra bit 1 shows that loading clears the fetch flag alone and leaves the other bits.
    GeneralOptions.FlagsDOff = kFlagsDOffFetchLangPack | 1;
    LoadUiLanguage();
    EXPECT_EQ(UiLang, "fr");
    EXPECT_TRUE(IsFrench);
    // This pack has no "Version.txt", which counts as version 0.
    EXPECT_EQ(LangPackVersion, 0);
    EXPECT_STREQ(Txt(TText::ErrorReadingFile), "Erreur");
    EXPECT_FALSE(CommandLineSwitches().Has(kSwitchUiLanguagePack));
    EXPECT_EQ(GeneralOptions.FlagsDOff, 1);
    EXPECT_TRUE(std::filesystem::exists(Root / "home" / "Lang" / "fr.zip"));
}

TEST_F(LanguagePacks, WhatCannotBeUsedLeavesEnglish) {
    std::string notZip(4096, 'x');
    Put("home/Lang/xx.zip", notZip);
    WritePack("st", {{u"General.txt", "100\tBESCHAEDIGT"}}, true);
    // Damage the stored text: its CRC no longer matches.
    std::string damaged = Get("home/Lang/st.zip");
    // Three bytes replace three bytes, so sizes and offsets in the zip stay right and only the
    // checksum fails. The search works because the entry is stored; in compressed data the word
    // would not be found.
    damaged.replace(damaged.find("BESCHAEDIGT"), 3, "XXX");
    Put("home/Lang/st.zip", damaged);
    // C0 AF is an overlong form and ED A0 80 an encoded surrogate, neither allowed in UTF-8, so
    // both ids keep English.
    WritePack("nu", {{u"General.txt", "100\t\xC0\xAF\xFF\n\n101\t\xED\xA0\x80"}});
    WritePack("em", {{u"Other.txt", "x"}});
    // Lies one folder above Lang, just where "../evil" would lead if it were used as a code.
    Put("home/evil.zip", "");
    WritePack("de", GermanPack());

    const struct {
        const char* Code;
        const char* Saved;  // the code written back
    } cases[] = {
            {"none", ""},     // no file
            {"xx", ""},       // not a zip file
            {"st", "st"},     // the pack opens, its text entry is damaged
            {"nu", "nu"},     // texts that are not UTF-8
            {"em", "em"},     // no "General.txt"
            {"en", ""},       // English has no pack
            {"../evil", ""},  // not a language code
            {"de/../de", ""},
    };
    // A code is written back once its pack opens, even if none of its texts can be used; a pack
    // that does not open leaves it empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        UiLang = c.Code;
        LoadUiLanguage();
        EXPECT_EQ(SavedUiLang, c.Saved);
        EXPECT_STREQ(Txt(TText::CannotOpenFile), kOpenEnglish);
        EXPECT_STREQ(Txt(TText::ErrorReadingFile), kReadEnglish);
    }
    // A code from the command line is checked the same way.
    SetCommandLine({u"vellumix", u"-uilp", u"../evil"});
    UiLang = "de";
    LoadUiLanguage();
    EXPECT_EQ(SavedUiLang, "");
    EXPECT_STREQ(Txt(TText::CannotOpenFile), kOpenEnglish);
}

TEST_F(LanguagePacks, TheTestFolderServesEveryFileAndNoPackOpens) {
    WritePack("de", GermanPack());
    std::filesystem::create_directories(Root / "home" / "Lang" / "Test" / "Dialogs");
    Put("home/Lang/Test/General.txt", "101\tTest");
    Put("home/Lang/Test/Dialogs/Options.txt", "test form");
    UiLang = "de";
    LoadUiLanguage();
    EXPECT_TRUE(LangPackTestMode);
    EXPECT_EQ(SavedUiLang, "");
    // The German pack would change this text, so English proves that the zip file was left alone.
    EXPECT_STREQ(Txt(TText::CannotOpenFile), kOpenEnglish);
    EXPECT_STREQ(Txt(TText::ErrorReadingFile), "Test");
    std::u16string path;
    ASSERT_TRUE(GetLangPackFile(u"Dialogs\\Options.txt", path));
    // The path is that of the file in the Test folder itself, not of an extracted copy.
    EXPECT_EQ(path, Path("home/Lang/Test/Dialogs/Options.txt"));
    // "Version.txt" exists only in the zip file, and "../de.zip" exists but lies outside the Test
    // folder; both are refused.
    EXPECT_FALSE(GetLangPackFile(u"Version.txt", path));
    EXPECT_FALSE(GetLangPackFile(u"../de.zip", path));
}

TEST_F(LanguagePacks, WithoutTheZipReaderThePackStaysClosed) {
    WritePack("de", GermanPack());
    // Without an opener even a good pack counts as one that cannot be opened, and the code is
    // emptied.
    LangPackArchiveOpener = nullptr;
    UiLang = "de";
    LoadUiLanguage();
    EXPECT_EQ(SavedUiLang, "");
    EXPECT_STREQ(Txt(TText::CannotOpenFile), kOpenEnglish);
}

}  // namespace
}  // namespace vlx::test
