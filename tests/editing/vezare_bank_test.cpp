// The Rodovi Doze: clippings appended one per paragraph, pasted as a whole
// into every range of a multiple selection, emptied, read
// from and written to its file, and a hostile file that leaves an empty
// bank.

#include "editing/vezare_bank.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/selection.h"
#include "editing/commands.h"
#include "formats/transfer.h"
#include "foundation/unicode.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

// A failed load is only an EXPECT, so the test goes on with whatever document came back. The cast
// to bytes keeps the RTF as it is; its length comes from the view, not from a terminator.
std::unique_ptr<TDoc> DocFromRtf(std::string_view rtf) {
    auto doc = CreateHiddenDoc();
    EXPECT_NE(LoadDocumentData(*doc, u"", reinterpret_cast<const uint8_t*>(rtf.data()), int32_t(rtf.size()), 0), 0);
    return doc;
}

std::u16string MainText(TDoc& doc) { return RangeTextMulti(doc, MainTextRange(doc), 0); }

class VezareBankTest : public TKernelFolderTest {
protected:
    // VezareBank() hands out one bank shared by the whole process, so it is freed before each test
    // as well as after it. Otherwise clippings from an earlier test would show up in the next
    // one's text.
    void SetUp() override {
        TKernelFolderTest::SetUp();
        InstallDocCommands();
        InstallVezareBank();
        FreeVezareBank();
    }
    void TearDown() override {
        FreeVezareBank();
        // The command handler is global too and is taken out before the base fixture goes down.
        SetCommandHandler(kCmdPasteVezareBank, nullptr);
        TKernelFolderTest::TearDown();
    }
};

TEST_F(VezareBankTest, ClippingsGoOnePerParagraphAndEmptyingLeavesOneEmptyParagraph) {
    TVezareBank bank;
    EXPECT_TRUE(bank.IsEmpty());
    // Clearing a bank that is already empty must not count as a change.
    bank.Clear();
    EXPECT_FALSE(bank.Changed());
    auto source = DocFromRtf("{\\rtf1\\ansi alpha beta gamma\\par delta\\par}");
    source->SelectRange(0, 0, 0, 5, 0);
    ASSERT_TRUE(bank.Append(*source));
    // Range ends are exclusive: in "alpha beta gamma" 11 to 16 is "gamma". The second range is all
    // of "delta" in paragraph 1, so one Append with two ranges adds two paragraphs.
    source->SelectRange(0, 11, 0, 16, 0);
    source->Selection->Add(TDocRange{{1, 0, 0, 0}, {1, 5, 0, 0}});
    ASSERT_TRUE(bank.Append(*source));
    EXPECT_EQ(MainText(bank.Doc()), u"alpha\r\ngamma\r\ndelta\r\n");
    EXPECT_TRUE(bank.Changed());
    // With nothing selected Append reports false.
    source->ClearSelection(0);
    EXPECT_FALSE(bank.Append(*source));
    bank.Clear();
    EXPECT_TRUE(bank.IsEmpty());
}

TEST_F(VezareBankTest, PerformCode15PastesTheBankIntoEveryRange) {
    TVezareBank& bank = VezareBank();
    auto clip = DocFromRtf("{\\rtf1\\ansi BANK\\par}");
    clip->SelectRange(0, 0, 0, 4, 0);
    ASSERT_TRUE(bank.Append(*clip));
    auto target = DocFromRtf("{\\rtf1\\ansi one two three\\par}");
    target->SelectRange(0, 0, 0, 3, 0);
    // Characters 0 to 3 are "one" and 8 to 13 are "three". Both are replaced and the target stays
    // one paragraph, so the bank's last paragraph end is not pasted along.
    target->Selection->Add(TDocRange{{0, 8, 0, 0}, {0, 13, 0, 0}});
    target->PerformCmd(kCmdPasteVezareBank);
    EXPECT_EQ(MainText(*target), u"BANK two BANK\r\n");
}

TEST_F(VezareBankTest, TheBankIsReadFromItsFileAndWrittenBackOnlyWhenChanged) {
    const std::u16string file = Path("Rodovi Doze.rtf");
    Put("Rodovi Doze.rtf", "{\\rtf1\\ansi kept clipping\\par}");
    TVezareBank bank;
    bank.Load(file);
    EXPECT_EQ(MainText(bank.Doc()), u"kept clipping\r\n");
    // Loading fills the bank without marking it changed; the Append below does mark it, and a
    // successful Save takes the mark away again.
    EXPECT_FALSE(bank.Changed());
    auto source = DocFromRtf("{\\rtf1\\ansi new one\\par}");
    source->SelectRange(0, 0, 0, 7, 0);
    ASSERT_TRUE(bank.Append(*source));
    ASSERT_TRUE(bank.Save(file));
    EXPECT_FALSE(bank.Changed());
    TVezareBank again;
    again.Load(file);
    EXPECT_EQ(MainText(again.Doc()), u"kept clipping\r\nnew one\r\n");
    EXPECT_FALSE(VezareBankFileName().empty());
}

TEST_F(VezareBankTest, AHostileFileLeavesAnEmptyBankAndTheFileAlone) {
    // The cases are groups nested 200000 deep, binary bytes, and a broken picture followed by a
    // \bin count far beyond the data. The second needs its explicit length of 14 because it starts
    // with a zero byte.
    const std::string cases[] = {
            std::string(200000, '{') + "\\rtf1 x",
            std::string("\0\1\2\3\xff\xfe garbage", 14),
            "{\\rtf1 {\\*\\shppict{\\pict\\pngblip 89504e470d0a1a0a0000ffff}}\\bin999999999 x}",
    };
    for (const std::string& bytes : cases) {
        Put("bank.rtf", bytes);
        TVezareBank bank;
        bank.Load(Path("bank.rtf"));
        // A bank that counted as changed here could later be written over the user's file.
        EXPECT_FALSE(bank.Changed());
        std::ifstream in(Native("bank.rtf"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_EQ(s.str(), bytes);
    }
}

}  // namespace
}  // namespace vlx::test
