// Safe Copies of open documents: written for changed documents only, kept
// private, deleted by a save and by closing, enciphered like their
// document, and offered at the next start only when they are regular files
// of the user; a copy that does not read is kept.

#include "ui/docwindow/safe_copies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/state_flags.h"
#include "formats/encrypt/encrypt.h"
#include "formats/password_prompt.h"
#include "formats/save.h"
#include "foundation/command_line.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "tests/document/undo_test_util.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/save_commands.h"

namespace vlx::test {
namespace {

namespace fs = std::filesystem;

class SafeCopiesTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("");
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            messages.emplace_back(text);
            return answer;
        };
        RemoveCopies();
    }
    void TearDown() override {
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        UninstallDocDispatcher();
        MessageBoxHook = nullptr;
        HomeFolderSetting.clear();
        ResetDataFolders();
        RemoveCopies();
        TKernelFolderTest::TearDown();
    }
    // The ".vsc" entries of the temporary folder.
    static std::vector<fs::path> Copies() {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& e : fs::directory_iterator(Utf16ToUtf8(GetTempFolder()), error))
            if (e.path().extension() == ".vsc") found.push_back(e.path());
        return found;
    }
    static void RemoveCopies() {
        std::error_code error;
        for (const fs::path& p : Copies()) fs::remove_all(p, error);
    }
    TDoc* Open(std::string_view name, std::string_view content) {
        Put(name, content);
        if (!DocDispatcher()->OpenFile(Path(name))) return nullptr;
        return DocDispatcher()->Documents().back();
    }
    void Type(TDoc& doc, std::u16string_view text) {
        TStream s;
        s.Text(std::u16string(text));
        DoInOperation(doc, MakeInsert(doc, 0, 0, s));
    }
    static std::string Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> messages;
    int32_t answer = kResultYes;
};

TEST_F(SafeCopiesTest, AChangedDocumentGetsAPrivateCopyThatASaveDeletes) {
    TDoc* doc = Open("draft.rtf", "{\\rtf1\\ansi Draft\\par}");
    ASSERT_NE(doc, nullptr);
    SafeguardOpenDocuments();
    EXPECT_TRUE(Copies().empty());  // unmodified

    Type(*doc, u"Typed ");
    SafeguardOpenDocuments();
    const std::vector<fs::path> copies = Copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Utf8ToUtf16(copies[0].string()), SafeCopyFileOf(*doc));
    struct stat info {};
    ASSERT_EQ(lstat(copies[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = Bytes(copies[0]);
    EXPECT_NE(text.find("Typed Draft"), std::string::npos);
    // The copy names the document it stands for; the document keeps its
    // own name and file.
    EXPECT_NE(text.find("draft.rtf"), std::string::npos);
    EXPECT_EQ(doc->FileName, Path("draft.rtf"));
    EXPECT_EQ(Get("draft.rtf"), "{\\rtf1\\ansi Draft\\par}");
    EXPECT_TRUE(doc->Modified);

    // Nothing changed since: the copy is not written again.
    const auto written = fs::last_write_time(copies[0]);
    fs::last_write_time(copies[0], written - std::chrono::hours(1));
    SafeguardOpenDocuments();
    EXPECT_EQ(fs::last_write_time(copies[0]), written - std::chrono::hours(1));

    CommandManager().PushCommandTarget(doc);
    EXPECT_EQ(SaveCommand(*doc), kSaveCommandDone);
    CommandManager().PopCommandTarget();
    EXPECT_TRUE(Copies().empty());
    EXPECT_TRUE(SafeCopyFileOf(*doc).empty());
}

TEST_F(SafeCopiesTest, ClosingADocumentDeletesItsCopy) {
    TDoc* doc = Open("a.txt", "Text\n");
    ASSERT_NE(doc, nullptr);
    Type(*doc, u"More ");
    SafeguardOpenDocuments();
    ASSERT_EQ(Copies().size(), 1u);
    DocDispatcher()->CloseDocument(doc, true);
    EXPECT_TRUE(Copies().empty());
}

TEST_F(SafeCopiesTest, AnEncipheredDocumentsCopyIsEnciphered) {
    TDoc* doc = Open("secret.rtf", "{\\rtf1\\ansi Secret words\\par}");
    ASSERT_NE(doc, nullptr);
    doc->Format = kFormatCod;
    doc->Password = EncryptionManager().EncipherSessionText("s3cret");
    Type(*doc, u"Hidden ");
    SafeguardOpenDocuments();
    const std::vector<fs::path> copies = Copies();
    ASSERT_EQ(copies.size(), 1u);
    const std::string bytes = Bytes(copies[0]);
    EXPECT_TRUE(IsCodHeader({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, int64_t(bytes.size())));
    EXPECT_EQ(bytes.find("Hidden"), std::string::npos);
    EXPECT_EQ(bytes.find("{\\rtf"), std::string::npos);
}

// What the next start finds in the temporary folder.
TEST_F(SafeCopiesTest, OnlyRegularFilesAreOfferedAndACopyThatDoesNotReadIsKept) {
    const fs::path folder = Utf16ToUtf8(GetTempFolder());
    Put("target.rtf", "{\\rtf1 Not a copy\\par}");
    fs::create_symlink(Native("target.rtf"), folder / "~Vlm900001.vsc");
    fs::create_directory(folder / "~Vlm900002.vsc");
    // An enciphered copy whose password is not given: it does not read.
    {
        TDoc* secret = Open("secret.rtf", "{\\rtf1\\ansi Secret\\par}");
        ASSERT_NE(secret, nullptr);
        secret->Format = kFormatCod;
        secret->Password = EncryptionManager().EncipherSessionText("s3cret");
        Type(*secret, u"Hidden ");
        SafeguardOpenDocuments();
        fs::copy_file(Utf16ToUtf8(SafeCopyFileOf(*secret)), folder / "~Vlm900003.vsc");
        DocDispatcher()->CloseAllDocuments();
    }
    SetPasswordDialogAnswer(std::nullopt);
    {
        std::ofstream good(folder / "~Vlm900004.vsc", std::ios::binary);
        good << "{\\rtf1\\ansi{\\info{\\*\\autosavedorigname " << Native("restored.rtf") << "}}Restored words\\par}";
    }
    ASSERT_TRUE(DocDispatcher()->FindSafeCopies());
    ASSERT_EQ(DocDispatcher()->SafeCopies.size(), 2u);
    EXPECT_TRUE(DocDispatcher()->SafeCopies[0].ends_with(u"~Vlm900003.vsc"));
    EXPECT_TRUE(DocDispatcher()->SafeCopies[1].ends_with(u"~Vlm900004.vsc"));

    answer = kResultYes;
    DocDispatcher()->OpenStartupDocuments();
    // The unreadable copy stays, with a message; the good one is open and
    // stays the restored document's copy until it is saved or closed.
    EXPECT_TRUE(fs::exists(folder / "~Vlm900003.vsc"));
    bool restored = false;
    bool kept = false;
    for (const std::string& m : messages)
        kept = kept || m.find("could not be restored. It is kept") != std::string::npos;
    EXPECT_TRUE(kept);
    for (TDoc* doc : DocDispatcher()->Documents())
        if (doc->FileName == Path("restored.rtf")) {
            restored = true;
            EXPECT_TRUE(doc->Modified);
            EXPECT_TRUE(SafeCopyFileOf(*doc).ends_with(u"~Vlm900004.vsc"));
        }
    EXPECT_TRUE(restored);
    EXPECT_TRUE(fs::exists(folder / "~Vlm900004.vsc"));
    DocDispatcher()->CloseAllDocuments();
    EXPECT_FALSE(fs::exists(folder / "~Vlm900004.vsc"));
    // Links and folders were never touched.
    EXPECT_TRUE(fs::is_symlink(folder / "~Vlm900001.vsc"));
    EXPECT_TRUE(fs::is_directory(folder / "~Vlm900002.vsc"));
    EXPECT_EQ(Get("target.rtf"), "{\\rtf1 Not a copy\\par}");
}

// Copies that the program did not write whole: cut short, of another
// format, or huge. None is restored; each is kept with a message, and the
// document they name keeps its file.
TEST_F(SafeCopiesTest, CopiesCutShortOfAnotherFormatOrHugeAreKeptWithAMessage) {
    const fs::path folder = Utf16ToUtf8(GetTempFolder());
    Put("victim.rtf", "{\\rtf1 Original\\par}");
    const std::string head = "{\\rtf1\\ansi{\\info{\\*\\autosavedorigname " + Native("victim.rtf") + "}}Copied words";
    struct TCase {
        const char* Name;
        std::string Bytes;
    } cases[] = {
            {"~Vlm900011.vsc", head + "\\par"},  // cut short
            {"~Vlm900012.vsc", "Plain text that is no Safe Copy\n"},
            {"~Vlm900013.vsc", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
    };
    for (const TCase& c : cases) std::ofstream(folder / c.Name, std::ios::binary) << c.Bytes;
    {
        // Larger than any copy the program reads back, without taking the
        // room (a sparse file).
        std::ofstream huge(folder / "~Vlm900014.vsc", std::ios::binary);
        huge << head;
        huge.seekp(std::streamoff(kMaxSafeCopyBytes));
        huge << "\\par}";
    }
    ASSERT_TRUE(DocDispatcher()->FindSafeCopies());
    ASSERT_EQ(DocDispatcher()->SafeCopies.size(), 4u);

    answer = kResultYes;
    DocDispatcher()->OpenStartupDocuments();
    for (const char* name : {"~Vlm900011.vsc", "~Vlm900012.vsc", "~Vlm900013.vsc", "~Vlm900014.vsc"}) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
        const bool said = std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.find(name) != std::string::npos &&
                   m.find("could not be restored. It is kept") != std::string::npos;
        });
        EXPECT_TRUE(said) << name;
    }
    for (TDoc* doc : DocDispatcher()->Documents()) EXPECT_NE(doc->FileName, Path("victim.rtf"));
    EXPECT_EQ(Get("victim.rtf"), "{\\rtf1 Original\\par}");
    RemoveCopies();
}

}  // namespace
}  // namespace vlx::test
