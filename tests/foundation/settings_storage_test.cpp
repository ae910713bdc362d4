/*
 * Covers reading and writing INI text through TIniFile and the recent-file lists kept in the
 * settings. Reader tests parse text from memory, while writer tests use files in a test folder and
 * compare the exact bytes. A section has to be chosen with SetSection before its keys are read or
 * written. The list tests change global settings, which their fixture resets afterwards.
 */
#include "foundation/settings_storage.h"

#include "foundation/exception.h"
#include "foundation/settings.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

std::unique_ptr<TIniFile> Reader(std::string_view text) { return TIniFile::FromBytes(text); }

TEST(IniReader, LinesSectionsAndKeys) {
    // Short lines are skipped, a repeated section is merged, nothing is
    // trimmed, a line without "=" is dropped, a header without its closing
    // bracket loses its last letter, CR, LF, CR LF and LF CR all end lines.
    auto ini =
            Reader("k=lost\r\n[General]\r\nA=1\nwidth = 7 \r\nnoequals\n\r=empty name\nB=\r\n[Other]\r\nC=3\n"
                   "[General]\nD=4\n[Broken\nE=5\n[general]\nF=6\nG=\n");
    ini->SetSection("General");
    // The blanks belong to the key and to the value, so asking for "width" without its blank would
    // not find this line.
    EXPECT_EQ(ini->ReadRawString("width "), " 7 ");
    EXPECT_EQ(ini->ReadInt("D"), 4);  // merged
    // The LF CR pair ends the "noequals" line, so the next one begins with "=" and its key is
    // empty.
    EXPECT_EQ(ini->ReadRawString(""), "empty name");
    EXPECT_EQ(ini->ReadStringW("B", u"default"), u"default");  // "B=" has two characters: skipped
    EXPECT_EQ(ini->ReadStringW("A", u"x"), u"1");
    EXPECT_EQ(ini->ReadRawString("noequals"), "");
    EXPECT_EQ(ini->ReadRawString("k"), "");  // before the first section
    EXPECT_EQ(ini->ReadRawString("F"), "");  // the section names are case-sensitive
    // The header "[Broken" has no bracket to drop, so its last letter goes and the section is
    // called "Broke".
    ini->SetSection("Broke");
    EXPECT_EQ(ini->ReadInt("E"), 5);
    ini->SetSection("general");
    EXPECT_EQ(ini->ReadStringW("GG", u"missing"), u"missing");
    EXPECT_EQ(ini->ReadStringW("F", u"missing"), u"6");
    ini->SetSection("Missing");
    EXPECT_EQ(ini->ReadIntDef("A", 9), 9);
}

// "Key=" is long enough to escape the rule that skips short lines, so the key exists with an empty
// value and the default is not used.
TEST(IniReader, EmptyValueIsNotMissing) {
    auto ini = Reader("[S]\nKey=\nKy=x\n");
    ini->SetSection("S");
    EXPECT_EQ(ini->ReadStringW("Key", u"default"), u"");
    EXPECT_EQ(ini->ReadStringW("Nokey", u"default"), u"default");
}

// The arguments are lowest, highest and default. A number out of range is clamped, 5 to 10 and 900
// to 500, but text that is no int32_t, such as 12x or 99999999999, gives the default. A value
// equal to the default is accepted even outside the range: 1000 stays 1000 although the highest is
// 500.
TEST(IniReader, IntegersClampOrFallBack) {
    auto ini = Reader("[S]\nbad=12x\nlow=5\nhigh=900\nsame=1000\nneg=-7\nplus=+12\nhuge=99999999999\nempty=\n");
    ini->SetSection("S");
    const struct {
        const char* Key;
        int32_t Expected;
    } cases[] = {{"bad", 100}, {"low", 10},   {"high", 500},  {"same", 1000}, {"neg", 10},
                 {"plus", 12}, {"huge", 100}, {"empty", 100}, {"none", 100}};
    for (const auto& c : cases)
        EXPECT_EQ(ini->ReadInteger(c.Key, 10, 500, c.Key == std::string("same") ? 1000 : 100), c.Expected) << c.Key;
    EXPECT_TRUE(ini->ReadBool("plus", false));
}

TEST(IniReader, PackedBytesFallBackPerByte) {
    // The file holds the packed value as a decimal number; its lowest byte, 02, is byte 0.
    auto ini = Reader("[S]\nP=" + std::to_string(0x09FF0302) + "\n");
    ini->SetSection("S");
    uint8_t b[4] = {};
    // byte 0 in 0..3 (2 kept), byte 1 in 0..2 (3 -> default 1), byte 2 in
    // 0..10 (255 -> default 4), byte 3 in 0..9 (9 kept).
    ini->ReadPackedBytes("P", &b[0], &b[1], &b[2], &b[3], 0, 0x090A0203, 0x00040100);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 4);
    EXPECT_EQ(b[3], 9);
}

TEST(IniReader, BinaryValues) {
    auto ini = Reader("[S]\nH=00ff7Fa0\nOdd=123456789012345\nStop=01zz03\n");
    ini->SetSection("S");
    EXPECT_EQ(ini->ReadBinary("H"), (std::vector<uint8_t>{0, 0xFF, 0x7F, 0xA0}));
    // Reading stops at the first pair that is not hex, but the size still follows the text: six
    // characters give three bytes, the rest zero.
    EXPECT_EQ(ini->ReadBinary("Stop"), (std::vector<uint8_t>{1, 0, 0}));
    EXPECT_TRUE(ini->ReadBinary("None").empty());
    uint8_t buffer[8] = {};
    const uint8_t defaults[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Eight bytes need 16 characters. With 15 the whole buffer takes the defaults, not a mixture
    // of both.
    ini->ReadBinaryInto("Odd", buffer, defaults);  // 15 characters for 8 bytes
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), std::vector<uint8_t>(defaults, defaults + 8));
}

// The literals are split before the "e" because a hex escape takes as many hex digits as follow
// it, and "e" is one.
TEST(IniReader, EncodingsAndDamage) {
    // A byte-order mark, a Western file, binary garbage and an overlong line.
    auto bom =
            Reader("\xEF\xBB\xBF[S]\nName=Gr\xC3\xBC\xC3\x9F"
                   "e\n");
    bom->SetSection("S");
    EXPECT_EQ(bom->ReadStringW("Name"), u"Grüße");
    // The bytes FC and DF do not form valid UTF-8 here, so the text is read as Western 8-bit text
    // instead.
    auto western =
            Reader("[S]\nName=Gr\xFC\xDF"
                   "e\n");
    western->SetSection("S");
    EXPECT_EQ(western->ReadStringW("Name"), u"Grüße");
    std::string garbage(4096, '\0');
    // Computed rather than random, so every run parses the same bytes.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) >> 3);
    // The line break before "[S]" ends the garbage, so the header starts a line of its own. The
    // number of 300000 digits overflows and gives the default, and the line after it must still be
    // read.
    auto damaged = Reader(garbage + "\n[S]\nN=" + std::string(300000, '9') + "\nM=5\n");
    damaged->SetSection("S");
    EXPECT_EQ(damaged->ReadIntDef("N", 1), 1);
    EXPECT_EQ(damaged->ReadInt("M"), 5);
}

class IniWriterTest : public TKernelFolderTest {};

// A header with no keys is dropped when the next section is set, so B disappears, while D stays
// because nothing follows it. The value ending in "]" must not be taken for such a header.
TEST_F(IniWriterTest, SectionsWithoutKeysLeaveNoTrace) {
    TIniFile ini(Path("out.ini"), true);
    ini.SetSection("A");
    ini.WriteInteger("k", -5);
    ini.WriteString("v", "ends with ]");
    ini.SetSection("B");
    ini.SetSection("C");
    ini.WriteBool("b", true);
    ini.SetSection("D");
    EXPECT_EQ(ini.FileText(), "[A]\r\nk=-5\r\nv=ends with ]\r\n\r\n[C]\r\nb=1\r\n\r\n[D]");
    ini.Commit();
    EXPECT_EQ(Get("out.ini"), ini.FileText());
}

TEST_F(IniWriterTest, ByteOrderMarkOnlyForNonAscii) {
    for (const auto& [value, bom] : {std::pair{u"plain", false}, std::pair{u"Grüße", true}}) {
        {
            TIniFile ini(Path("t.ini"), true);
            ini.SetSection("S");
            ini.WriteStringW("Name", value);
        }
        // Nothing called Commit, so the file was written when the writer went out of scope at the
        // end of the block.
        const std::string text = Get("t.ini");
        EXPECT_EQ(text.starts_with("\xEF\xBB\xBF"), bom);
        TIniFile back(Path("t.ini"), false);
        back.SetSection("S");
        EXPECT_EQ(back.ReadStringW("Name"), value);
    }
}

// A folder in place of the file and a missing parent folder both make Commit throw. The two
// objects are destroyed after that failure, so their destructor must not let an exception out.
TEST_F(IniWriterTest, FailedWriteKeepsTheOldFileAndIsReported) {
    Put("keep.ini", "[S]\nold=1\n");
    std::filesystem::create_directories(Root / "dir.ini");
    TIniFile bad(Path("dir.ini"), true);
    bad.SetSection("S");
    bad.WriteInteger("new", 2);
    EXPECT_THROW(bad.Commit(), Exception);
    TIniFile missingFolder(Path("no/such/folder.ini"), true);
    EXPECT_THROW(missingFolder.Commit(), Exception);
    EXPECT_EQ(Get("keep.ini"), "[S]\nold=1\n");
}

TEST_F(IniWriterTest, HelpersWriteOnlyChangedValues) {
    TIniFile ini(Path("h.ini"), true);
    ini.SetSection("S");
    // The last argument is the value to compare with: 3 against 3 writes nothing, 4 against 3
    // writes the key.
    ini.WriteIntIfChanged("same", 3, 3);
    ini.WriteIntIfChanged("changed", 4, 3);
    ini.WriteIntIfNonZero("zero", 0);
    const uint8_t a = 1, b = 2;
    // The bytes 1 and 2 give 1 + 2 * 256 = 513. The fourth byte is given but ignored, as it comes
    // after the absent one.
    ini.WritePackedBytes("packed", &a, &b, nullptr, &a, 0);  // stops at the first absent byte
    ini.WriteStringWIfChanged("text", u"x", u"x");
    ini.WriteStringIfNotEmpty("empty", "");
    const uint8_t bytes[] = {0x0A, 0xBC};
    ini.WriteBinary("hex", bytes);
    EXPECT_EQ(ini.FileText(), "[S]\r\nchanged=4\r\npacked=513\r\nhex=0abc");
}

class FileListTest : public TKernelFolderTest {
protected:
    // The settings store and GeneralOptions are global, so they are reset here before the base
    // class tears down, or the next test would start with them.
    void TearDown() override {
        SetSettingsStore(nullptr);
        GeneralOptions.FlagsDOff = 0;
        TKernelFolderTest::TearDown();
    }
};

// Entry 3 is missing, so loading ends after two and entry 4 is not reached. Without a Locked key
// the list counts as unlocked.
TEST_F(FileListTest, LoadStopsAtTheFirstGap) {
    SetSettingsStore(Reader("[RecentDocs]\n1=/a.rtf\n2=/b.rtf\n4=/d.rtf\n[DocPaths]\n1=/x/\nLocked=1\n"));
    TFileList files(TFileList::kFiles), folders(TFileList::kFolders);
    files.Load("RecentDocs");
    folders.Load("DocPaths");
    EXPECT_EQ(files.Count, 2);
    EXPECT_EQ(files.Locked, 0);
    EXPECT_EQ(folders.Locked, 1);
}

TEST_F(FileListTest, AddRecentMovesToTopAndTrims) {
    TFileList list(TFileList::kFiles);
    // Each path goes in at the top, so the order is now /a, /b, /c.
    for (const char16_t* p : {u"/c", u"/b", u"/a"}) list.AddRecent(p);
    list.AddRecent(u"/C");  // the same path in another case
    EXPECT_EQ(list.Count, 3);
    // The old "/c" was removed and the new spelling went to the top, giving /C, /a, /b.
    EXPECT_EQ(list.GetW(0), u"/C");
    EXPECT_EQ(list.GetW(1), u"/a");
    // While the list is locked, AddRecent changes nothing.
    list.Locked = 1;
    list.AddRecent(u"/z");
    EXPECT_EQ(list.Count, 3);
    list.Locked = 0;
    // The result tells whether anything was dropped: three entries are cut to two, then there is
    // nothing left to cut.
    EXPECT_TRUE(list.Trim(2));
    EXPECT_FALSE(list.Trim(2));
}

TEST_F(FileListTest, PurgeDropsMissingFilesWhenAsked) {
    Put("here.rtf", "x");
    TFileList list(TFileList::kFiles);
    list.AddW(Path("here.rtf"));
    list.AddW(Path("gone.rtf"));
    // Two entries are within the limit of five, and a missing file alone is no reason to drop one
    // until the flag is set.
    EXPECT_FALSE(list.Trim(5));
    GeneralOptions.FlagsDOff = kFlagsDOffDropMissingRecent;
    EXPECT_TRUE(list.Trim(5));
    EXPECT_EQ(list.Count, 1);
}

}  // namespace
}  // namespace vlx::test
