/*
 * Tests language tags, character tables, version numbers, GUIDs, font widths, command line
 * switches and the restart of the program. The language table is held against ICU, while most
 * others use tables of inputs and expected results. The restart tests replace the launcher, the
 * message box and the search for other instances with hooks, so nothing is started or shown. A
 * restart has two stages: RequestRestart asks and records, and RunPendingRestart later launches.
 * The command line and the hooks are global, so the tests that set them put them back.
 */
#include "foundation/system_routines.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <set>

#include "foundation/command_line.h"
#include "foundation/message_boxes.h"
#include "foundation/single_instance.h"
#include "foundation/unicode.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/shell_open.h"

namespace vlx {
namespace {

// The tag as an ICU locale: "az-AZ-Cyrl" is az_Cyrl_AZ.
std::string IcuLocale(std::string_view tag) {
    // For "az-AZ-Cyrl" the dashes are at 2 and 5, giving "az", then "_Cyrl", then "_AZ". With one
    // dash, the length computed from npos is cut by substr to the rest of the tag.
    const size_t first = tag.find('-');
    const size_t second = tag.find('-', first + 1);
    std::string locale(tag.substr(0, first));
    if (second != std::string_view::npos) locale += "_" + std::string(tag.substr(second + 1));
    return locale + "_" + std::string(tag.substr(first + 1, second - first - 1));
}

// Drops subtags that ICU can infer, so that two spellings of one locale, with and without its
// usual script, compare equal. A failure gives "?".
std::string Minimized(const std::string& locale) {
    char out[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_minimizeSubtags(locale.c_str(), out, sizeof out, &status);
    return U_SUCCESS(status) ? out : "?";
}

TEST(LanguageTags, EveryTagOfTheTableAgreesWithIcu) {
    std::string previous;
    for (int32_t i = 0; i < kLanguageTagCount; ++i) {
        const std::string tag(LanguageTagAt(i));
        const uint16_t id = LanguageIdAt(i);
        SCOPED_TRACE(tag);
        EXPECT_LT(previous, tag);  // sorted, no duplicates
        previous = tag;
        // The tag must give exactly this id in ICU. The way back is compared in minimized form,
        // because ICU may name the locale differently.
        EXPECT_EQ(uloc_getLCID(IcuLocale(tag).c_str()), id);
        char locale[ULOC_FULLNAME_CAPACITY] = {};
        UErrorCode status = U_ZERO_ERROR;
        uloc_getLocaleForLCID(id, locale, sizeof locale, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(Minimized(locale), Minimized(IcuLocale(tag)));
        // Both directions must agree for each row, so no two tags of the table can share an id.
        EXPECT_EQ(LanguageIdOfTag(tag), id);
        EXPECT_EQ(TagOfLanguageId(id), tag);
    }
    EXPECT_EQ(LanguageTagAt(0), "af-ZA");
    EXPECT_EQ(LanguageTagAt(kLanguageTagCount - 1), "zu-ZA");
    // The index just past the end gives an empty tag.
    EXPECT_EQ(LanguageTagAt(kLanguageTagCount), "");
}

TEST(LanguageTags, TagsOutsideTheTable) {
    // An unknown region falls back to an entry of its language, so "en-XX" gives 1033, but a bare
    // "en" gives 0. Decimal text is taken as the id itself up to 65535; 65536 and "10x" give 0.
    const struct {
        const char* Tag;
        uint16_t Id;
    } cases[] = {
            {"en-US", 1033},  {"en-XX", 1033}, {"de-XX", 1031}, {"sh-XX", 1050},  {"en", 0},     {"1036", 1036},
            {"65535", 65535}, {"65536", 0},    {"10x", 0},      {"xx-YY", 0},     {"ger-DE", 0}, {"", 0},
            {"e-US", 0},      {"af-ZA", 1078}, {"am-ET", 1118}, {"ar-AE", 14337},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageIdOfTag(c.Tag), c.Id) << c.Tag;
    EXPECT_EQ(TagOfLanguageId(1031), "de-DE");
    // An id without a tag becomes its decimal text, a form LanguageIdOfTag also reads.
    EXPECT_EQ(TagOfLanguageId(9999), "9999");
    EXPECT_EQ(TagOfLanguageId(0), "0");
}

TEST(CodePageGroups, GroupOfACharacter) {
    // Many rows sit at the edges of ranges: 0x05D0 has a group and 0x05EB, just past the Hebrew
    // letters, has none. The two cases of a letter may differ, as 0x0110 and 0x0111 do.
    const struct {
        char16_t C;
        int32_t Group;
    } cases[] = {
            {u'A', 3},   {0x00FF, 3}, {0x0416, 2}, {0x4E00, 0}, {0x0100, 8}, {0x0101, 8}, {0x0102, 1},
            {0x0110, 3}, {0x0111, 1}, {0x011E, 5}, {0x0131, 5}, {0x0152, 3}, {0x0160, 3}, {0x0173, 8},
            {0x0174, 0}, {0x017C, 1}, {0x017D, 3}, {0x0386, 4}, {0x0387, 0}, {0x03A9, 4}, {0x03CF, 0},
            {0x040D, 0}, {0x0450, 0}, {0x0491, 2}, {0x05D0, 6}, {0x05EB, 0}, {0x0627, 7}, {0x06D2, 7},
            {0x06D3, 0}, {0x2018, 3}, {0x201A, 0}, {0x201E, 3}, {0x20AC, 3}, {0xFFFF, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePageGroupOf(c.C), c.Group) << std::hex << int(c.C);
}

TEST(MacRoman, BytesBecomeWindowsBytes) {
    // Bytes below 0x80 stay as they are; those above change to the same letter in the Windows code
    // page, as 0x80, Ä, becomes 0xC4.
    const uint8_t source[] = {'A', 0x7F, 0x80, 0x81, 0x82, 0x83, 0x87, 0xA7, 0xAE, 0xBF};
    const uint8_t expected[] = {'A', 0x7F, 0xC4, 0xC5, 0xC7, 0xC9, 0xE1, 0xDF, 0xC6, 0xF8};
    uint8_t out[std::size(source)] = {};
    MacRomanToAnsi(source, out, int32_t(std::size(source)));
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
}

TEST(Versions, PartsAreWeighted) {
    const struct {
        const char* Text;
        int32_t Number;
    } cases[] = {
            {"4.4.6.1", 40406001}, {"5.0", 50000000},       {"5", 50000000},
            {"x.1", 100000},       {"1.2.3.4.5", 10203009}, {"", 0},
            {"0.0.0.17", 17},      {"300", INT32_MAX},      {"99999999999.1", 100000},
    };
    for (const auto& c : cases) EXPECT_EQ(VersionNumber(c.Text), c.Number) << c.Text;
}

TEST(Identifiers, GuidsAreRandomVersion4) {
    // Groups of 8-4-4-4-12 upper-case hexadecimal digits; the version digit
    // is 4 and the variant digit 8, 9, A or B.
    const std::string_view form = "xxxxxxxx-xxxx-4xxx-Vxxx-xxxxxxxxxxxx";
    std::set<std::string> seen;
    for (int i = 0; i < 32; ++i) {
        const std::string guid = NewGuidText();
        ASSERT_EQ(guid.size(), form.size()) << guid;
        for (size_t k = 0; k < form.size(); ++k) {
            const char c = guid[k];
            const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
            // In the form, x stands for any hexadecimal digit and V for the variant digit; the
            // dashes and the 4 must match literally.
            const bool ok = form[k] == 'x'   ? hex
                            : form[k] == 'V' ? c == '8' || c == '9' || c == 'A' || c == 'B'
                                             : c == form[k];
            EXPECT_TRUE(ok) << guid << " at " << k;
        }
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 32u);
}

TEST(SystemRoutines, UserAndElevation) {
    const std::u16string user = UserName();
    EXPECT_FALSE(user.empty());
    EXPECT_EQ(user.find(u'/'), std::u16string::npos);
    EXPECT_TRUE(IsElevated());
}

TEST(SystemRoutines, AdvanceWidthComesFromTheSelectedFont) {
    HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks for the size of the characters themselves, here 40 pixels, without
    // the internal leading.
    HFONT font = CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    const int32_t m = CharAdvanceWidth(dc, u'M');
    const int32_t i = CharAdvanceWidth(dc, u'i');
    EXPECT_GT(i, 0);
    EXPECT_GT(m, i);
    EXPECT_LT(m, 80);
    // The font has to be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    // Without a device context the width is 0.
    EXPECT_EQ(CharAdvanceWidth(nullptr, u'M'), 0);
}

TEST(SystemRoutines, SwitchValues) {
    // "-p" comes last and has no value after it, so the default is used, converted from UTF-8. An
    // absent switch and the unknown number 99 give their defaults too.
    SetCommandLine({u"vellumix", u"-SFN", u"/tmp/other.ini", u"-p"});
    EXPECT_EQ(SwitchValue(kSwitchSettingsFile, "Vellumix.ini"), u"/tmp/other.ini");
    EXPECT_EQ(SwitchValue(kSwitchUiLanguagePack, "en"), u"en");
    EXPECT_EQ(SwitchValue(kSwitchPrint, "d\xC3\xA9"), u"d\u00e9");
    EXPECT_EQ(SwitchValue(99, "x"), u"x");
    SetCommandLine({});
}

// ------------------------------------------------------- restart

class Restart : public testing::Test {
protected:
    void SetUp() override {
        // Records the arguments instead of starting a process, and keeps the former launcher for
        // TearDown.
        previousLauncher = platform::SetProgramLauncher([this](const std::vector<std::string>& arguments, bool wait) {
            EXPECT_FALSE(wait);
            Started.push_back(arguments);
            return DWORD(ERROR_SUCCESS);
        });
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t buttons) {
            EXPECT_EQ(buttons, kButtonsOKCancel);
            Asked.emplace_back(text);
            // Once the prepared answers are used up, the box answers Cancel, so a loop of
            // questions ends instead of running forever.
            const int32_t answer = Answers.empty() ? kResultCancel : Answers.front();
            if (!Answers.empty()) Answers.erase(Answers.begin());
            return answer;
        };
        // Reports another instance as many times as the count says: 2 gives true, true, then
        // false.
        OtherInstanceHook = [this] { return OtherInstances > 0 && OtherInstances--; };
        SetCommandLine({u"vellumix", u"my file.rtf", u"-dss", u"-uilp", u"de", u"-x"});
    }
    void TearDown() override {
        platform::SetProgramLauncher(previousLauncher);
        MessageBoxHook = nullptr;
        OtherInstanceHook = nullptr;
        RestartWithoutAsking = false;
        // A request left pending would carry over into the next test.
        RestartRequest = {};
        SetCommandLine({});
    }

    std::vector<std::vector<std::string>> Started;
    std::vector<std::string> Asked;
    std::vector<int32_t> Answers;
    int32_t OtherInstances = 0;

private:
    platform::TProgramLauncher previousLauncher;
};

TEST_F(Restart, AConfirmedRestartStartsTheProgramWithItsArguments) {
    Answers = {kResultOK};
    ASSERT_TRUE(RequestRestart());
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "Vellumix needs to be restarted in order for the configuration changes to take effect.");
    EXPECT_TRUE(Started.empty());  // only at shutdown
    ASSERT_TRUE(RunPendingRestart());
    ASSERT_EQ(Started.size(), 1u);
    ASSERT_FALSE(Started[0].empty());
    EXPECT_EQ(Started[0][0].front(), '/');
    // The first argument is the program's absolute path. The file name with its space stays one
    // argument, "-uilp" keeps its value, and "-x" is not passed on.
    EXPECT_EQ(std::vector<std::string>(Started[0].begin() + 1, Started[0].end()),
              (std::vector<std::string>{"my file.rtf", "-dss", "-uilp", "de"}));
    // Running the request uses it up, so a second call starts nothing.
    EXPECT_FALSE(RunPendingRestart());  // once
}

TEST_F(Restart, OtherInstancesAreAskedToCloseUntilCancelled) {
    // The first question confirms the restart, and a further one follows each time another
    // instance is found. With 2 others that makes 1 + 2 = 3 questions. RestartWithoutAsking skips
    // only the first, so one other instance still leads to one question.
    const struct {
        const char* Name;
        std::vector<int32_t> Answers;
        int32_t OtherInstances;
        bool WithoutAsking;
        bool Restarts;
        size_t Questions;
    } cases[] = {
            {"cancelled at once", {kResultCancel}, 0, false, false, 1},
            {"closed after two requests", {kResultOK, kResultOK, kResultOK}, 2, false, true, 3},
            {"cancelled while others run", {kResultOK, kResultOK, kResultCancel}, 5, false, false, 3},
            {"without asking", {}, 0, true, true, 0},
            {"without asking, others closed", {kResultOK}, 1, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Asked.clear();
        Answers = c.Answers;
        OtherInstances = c.OtherInstances;
        RestartWithoutAsking = c.WithoutAsking;
        // Clears the request of the case before, or its program file would make a cancelled case
        // look accepted.
        RestartRequest = {};
        EXPECT_EQ(RequestRestart(), c.Restarts);
        EXPECT_EQ(Asked.size(), c.Questions);
        if (c.Questions > 1) {
            EXPECT_EQ(Asked.back(), "Please close other running instances of Vellumix.");
        }
        EXPECT_EQ(RestartRequest.ProgramFile.empty(), !c.Restarts);
    }
    // RunPendingRestart is not called here, so even the accepted requests have launched nothing.
    EXPECT_TRUE(Started.empty());
}

}  // namespace
}  // namespace vlx
