// The built-in templates, written where missing and read from the
// resources when their files are gone, and the file-name and format helpers.

#include "ui/docwindow/templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/document.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "graphics/style_sheets.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

namespace fs = std::filesystem;

// Checks how the built-in templates get from the program's resources into the Templates folder and
// into documents, and how template names, dialog choices and format numbers are handled. Each
// fixture test has its own home folder and starts without template files, so a test that needs
// them calls EnsureBuiltInTemplateFiles first. Loading prefers a file and falls back to the
// resource. Message boxes go to a hook that records the text and returns a prepared answer. The
// format and filter tests at the end need none of this and run without the fixture.
class TTemplatesTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("");
        // The reset comes after the new setting, so that the data folders are worked out from the
        // test's own root.
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            messages.emplace_back(text);
            return answer;
        };
    }
    void TearDown() override {
        // The hooks are global and their lambdas refer to this fixture or to a test's local
        // variables, so neither may stay set once the test is over.
        MessageBoxHook = nullptr;
        AskTemplateFileName = nullptr;
        GlobalDynamicOptions.DefDocTemplates = TDefDocTemplates{};
        // One test adds "-dss", which would keep later tests from getting their template files.
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    std::string Resource(int32_t index) const {
        const std::span<const uint8_t> text = BuiltInTemplateText(index);
        return std::string(text.begin(), text.end());
    }
    std::vector<std::string> messages;
    // What the message box hook returns; a test sets it before the call that asks.
    int32_t answer = kResultOK;
};

TEST_F(TTemplatesTest, ResourcesAreSmallRtfWithTheirStyles) {
    for (int32_t index : {kTemplateNormal, kTemplatePlain}) {
        const std::string text = Resource(index);
        ASSERT_TRUE(text.starts_with("{\\rtf1")) << index;
        EXPECT_LT(text.size(), 4096u);
    }
    // An index without a template gives an empty text.
    EXPECT_TRUE(BuiltInTemplateText(2).empty());
    for (const char16_t* name : {u"Normal.rtf", u"Plain.rtf"}) {
        auto doc = CreateHiddenDoc();
        // No template file has been written at this point, so the text can only come from the
        // resource. The document still takes the path that the file would have.
        ASSERT_TRUE(LoadBuiltInTemplate(GetTemplatesFolder() + name, *doc));
        EXPECT_EQ(doc->FileName, GetTemplatesFolder() + name);
        EXPECT_GE(doc->Styles.IndexOfName(u"Normal"), 0);
        // "heading 1" is in Normal and not in Plain. Later tests use this difference to tell which
        // of the two was loaded.
        EXPECT_EQ(doc->Styles.IndexOfName(u"heading 1") >= 0, name[0] == u'N') << Utf16ToUtf8(name);
    }
    auto doc = CreateHiddenDoc();
    EXPECT_FALSE(LoadBuiltInTemplate(GetTemplatesFolder() + u"Other.rtf", *doc));
}

// A deleted "Normal.rtf" is written again at the next start; with "dss" it
// is not, and a new document still gets the template from the resource.
TEST_F(TTemplatesTest, MissingTemplateFilesAreWrittenUnlessSettingsAreNotSaved) {
    EnsureBuiltInTemplateFiles();
    const fs::path folder = Root / "Templates";
    EXPECT_EQ(Get("Templates/Normal.rtf"), Resource(kTemplateNormal));
    EXPECT_EQ(Get("Templates/Plain.rtf"), Resource(kTemplatePlain));
    // This third file gets the same text as Normal.rtf.
    EXPECT_EQ(Get("Templates/Rodovi Doze.rtf"), Resource(kTemplateNormal));
    // A user's own file is never replaced; no temporary file is left.
    Put("Templates/Plain.rtf", "{\\rtf1 mine\\par}");
    fs::remove(folder / "Normal.rtf");
    EnsureBuiltInTemplateFiles();
    EXPECT_EQ(Get("Templates/Normal.rtf"), Resource(kTemplateNormal));
    EXPECT_EQ(Get("Templates/Plain.rtf"), "{\\rtf1 mine\\par}");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);

    fs::remove(folder / "Normal.rtf");
    SetCommandLine(std::vector<std::u16string>{u"vellumix", u"-dss"});
    EnsureBuiltInTemplateFiles();
    EXPECT_FALSE(fs::exists(folder / "Normal.rtf"));
    // An empty name asks for the default template. Its file is gone and was not written again, so
    // "heading 1" must come from the resource. A missing built-in file is not reported, which is
    // why no message is expected.
    TTemplateDoc normal = LoadTemplateDocument(u"");
    ASSERT_NE(normal.Doc, nullptr);
    EXPECT_GE(normal.Doc->Styles.IndexOfName(u"heading 1"), 0);
    EXPECT_TRUE(messages.empty());
}

// The plain-text template names a missing file: the message names it and
// the built-in Normal template is used. A file that is no template falls
// back the same way.
TEST_F(TTemplatesTest, MissingOrBrokenCustomTemplateFallsBackToNormal) {
    // Slot 4 is the one read for plain text. ODT, for which no name is set here, gets Normal.rtf.
    GlobalDynamicOptions.DefDocTemplates.Templates[4] = u"Gone.txt";
    EXPECT_EQ(GetDefaultTemplateName(kFormatTxt), u"Gone.txt");
    EXPECT_EQ(GetDefaultTemplateName(kFormatOdt), u"Normal.rtf");
    TTemplateDoc doc = LoadTemplateDocument(GetDefaultTemplateName(kFormatTxt));
    ASSERT_NE(doc.Doc, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot open file \"" + Native("Templates/Gone.txt") + "\".");
    EXPECT_GE(doc.Doc->Styles.IndexOfName(u"heading 1"), 0);
    // The document takes the name of the template really used and not that of the missing file.
    EXPECT_EQ(doc.Doc->FileName, GetTemplatesFolder() + u"Normal.rtf");

    fs::create_directories(Root / "Templates");
    // The file exists and starts with the ZIP signature, but no archive follows. It therefore
    // fails while being read, unlike the missing file above.
    Put("Templates/Broken.docx", "PK\x03\x04 not a package");
    messages.clear();
    TTemplateDoc broken = LoadTemplateDocument(u"Broken.docx");
    ASSERT_NE(broken.Doc, nullptr);
    EXPECT_GE(broken.Doc->Styles.IndexOfName(u"Normal"), 0);
}

// An unwritable Templates folder: nothing is written, new documents still
// come from the resources.
TEST_F(TTemplatesTest, UnwritableTemplatesFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    fs::create_directories(Root / "Templates");
    fs::permissions(Root / "Templates", fs::perms::owner_read | fs::perms::owner_exec);
    EnsureBuiltInTemplateFiles();
    EXPECT_FALSE(fs::exists(Root / "Templates" / "Normal.rtf"));
    TTemplateDoc doc = LoadTemplateDocument(u"Plain.rtf");
    ASSERT_NE(doc.Doc, nullptr);
    // The absence of "heading 1" shows that Plain itself was loaded. The Normal fallback would
    // also have given a document.
    EXPECT_LT(doc.Doc->Styles.IndexOfName(u"heading 1"), 0);
    EXPECT_TRUE(messages.empty());
}

// Names compare as canonical paths, exactly: a case difference is another
// file, a link or a "..", the same one.
TEST_F(TTemplatesTest, TemplateNamesCompareAsCanonicalPaths) {
    EnsureBuiltInTemplateFiles();
    const std::u16string folder = GetTemplatesFolder();
    // Gives the folder a second path, which a comparison of the bare strings would take for
    // another place.
    fs::create_directory_symlink(Root / "Templates", Root / "link");
    struct TCase {
        std::u16string Path;
        bool BuiltIn, Inside;
    };
    // Being inside the folder does not make a file a built-in template: "normal.rtf" and
    // "Sub/Normal.rtf" are inside only. "TemplatesX" begins with the folder's name, so a plain
    // prefix comparison would wrongly count it as inside.
    const TCase cases[] = {
            {folder + u"Normal.rtf", true, true},
            {folder + u"Plain.rtf", true, true},
            {folder + u"normal.rtf", false, true},
            {folder + u"Sub/Normal.rtf", false, true},
            {folder + u"../Templates/Plain.rtf", true, true},
            {Path("link/Normal.rtf"), true, true},
            {Path("Normal.rtf"), false, false},
            {Path("TemplatesX/Normal.rtf"), false, false},
            {u"", false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsBuiltInTemplateName(c.Path), c.BuiltIn) << Utf16ToUtf8(c.Path);
        EXPECT_EQ(IsInTemplatesFolder(c.Path), c.Inside) << Utf16ToUtf8(c.Path);
    }
    EXPECT_EQ(TemplateRelativeName(folder + u"Sub/Letter.rtf"), u"Sub/Letter.rtf");
    // A path outside the folder comes back whole.
    EXPECT_EQ(TemplateRelativeName(Path("Letter.rtf")), Path("Letter.rtf"));
    EXPECT_TRUE(SameFileName(Path("link/Plain.rtf"), folder + u"Plain.rtf"));
    EXPECT_FALSE(SameFileName(folder + u"PLAIN.rtf", folder + u"Plain.rtf"));

    Put("Templates/Letter.DOCX", "x");
    Put("Templates/notes.odt", "x");
    fs::create_directories(Root / "Templates" / "Sub");
    Put("Templates/Sub/Deep.rtf", "x");
    // The extension counts in capitals too, ".odt" files are left out, and the subfolder is not
    // searched. The expected order is by name, not by time of creation.
    const std::vector<std::u16string> list = ListTemplateFiles();
    const std::vector<std::u16string> expected = {folder + u"Letter.DOCX", folder + u"Normal.rtf",
                                                  folder + u"Plain.rtf", folder + u"Rodovi Doze.rtf"};
    EXPECT_EQ(list, expected);
}

// The template dialog: the current template preselected when its file
// exists, else the dialog starts in the Templates folder; a file outside
// the folder is refused with a message and the dialog opens again; a file
// in a subfolder comes back relative to the folder.
TEST_F(TTemplatesTest, AChosenTemplateMustLieInTheTemplatesFolder) {
    EnsureBuiltInTemplateFiles();
    fs::create_directories(Root / "Templates" / "Sub");
    Put("Templates/Sub/Letter.rtf", "{\\rtf1 x\\par}");
    Put("Elsewhere.rtf", "{\\rtf1 x\\par}");
    const std::u16string folder = GetTemplatesFolder();
    struct TCase {
        const char* Name;
        std::u16string Current;
        std::vector<std::u16string> Answers;  // the files chosen in turn; "" cancels
        std::u16string Preselected;           // what the first dialog shows
        bool Result;
        std::u16string Chosen;
        size_t Messages;
    };
    const TCase cases[] = {
            {"cancelled", u"Normal.rtf", {u""}, folder + u"Normal.rtf", false, u"Normal.rtf", 0},
            {"a subfolder's file",
             u"Normal.rtf",
             {folder + u"Sub/Letter.rtf"},
             folder + u"Normal.rtf",
             true,
             u"Sub/Letter.rtf",
             0},
            {"outside, then inside",
             u"Gone.rtf",
             {Path("Elsewhere.rtf"), folder + u"Plain.rtf"},
             u"",
             true,
             u"Plain.rtf",
             1},
            {"outside, then cancelled", u"", {Path("Elsewhere.rtf"), u""}, u"", false, u"", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        size_t asked = 0;
        // No case expects a question mark, so a dialog that never opened would show up as a
        // mismatch.
        std::u16string firstShown = u"?";
        // Stands in for the file dialog. fileName comes in as the preselected file and goes out as
        // the chosen one; false means cancelled and leaves it unchanged.
        AskTemplateFileName = [&](std::u16string& fileName, std::u16string_view start) {
            if (asked == 0) firstShown = fileName;
            EXPECT_EQ(start, folder);
            // After the last prepared answer the dialog cancels, so a caller that keeps asking
            // comes to an end and the count of calls below reveals it.
            const std::u16string answer = asked < c.Answers.size() ? c.Answers[asked] : u"";
            ++asked;
            if (answer.empty()) return false;
            fileName = answer;
            return true;
        };
        std::u16string name = c.Current;
        // A cancel must leave the name as passed in, even after a refused choice: the last case
        // asks twice, shows one message and keeps the empty name.
        EXPECT_EQ(ChooseTemplateFile(name), c.Result);
        EXPECT_EQ(name, c.Chosen);
        EXPECT_EQ(firstShown, c.Preselected);
        EXPECT_EQ(asked, c.Answers.size());
        ASSERT_EQ(messages.size(), c.Messages);
        if (c.Messages)
            EXPECT_EQ(messages[0],
                      "Document templates should be stored under this folder (or any of its "
                      "subfolders):\r\r" +
                              Utf16ToUtf8(folder));
    }
}

// A change made the default: No leaves the template alone; Yes applies it
// to the default template's file and saves it there.
TEST_F(TTemplatesTest, AChangeAppliedToTheDefaultTemplateIsSavedInItsFile) {
    EnsureBuiltInTemplateFiles();
    const std::string before = Get("Templates/Normal.rtf");
    int32_t changes = 0;
    // Stands for the change a caller wants to make. It receives the template's own document and
    // counts its calls: none after No, one after Yes.
    const auto change = [&](TDoc& doc) {
        ++changes;
        EXPECT_EQ(doc.FileName, GetTemplatesFolder() + u"Normal.rtf");
        doc.Props.Title = u"Letterhead";
        doc.SetModified(true);
    };
    answer = kResultNo;
    EXPECT_FALSE(ApplyToDefaultTemplate(u"Make this the default page setup?", change));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Make this the default page setup?\r\rThis change will affect all new documents created "
              "from the \"Normal.rtf\" template.");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Get("Templates/Normal.rtf"), before);

    answer = kResultYes;
    EXPECT_TRUE(ApplyToDefaultTemplate(u"Make this the default page setup?", change));
    EXPECT_EQ(changes, 1);
    // Finding the title in the file shows that the change was written to disk and not only made in
    // memory.
    EXPECT_NE(Get("Templates/Normal.rtf").find("Letterhead"), std::string::npos);
}

TEST(TemplateFormats, FilterIndexesAndNames) {
    // ODT (3) and WRI (5) are not savable.
    const int32_t formats[] = {0, 1, 2, 4, 6};
    // Filter indexes start at 1 and skip the two formats, so the numberings drift apart: index 4
    // is format 4, and index 5 is format 6.
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(FormatFromSaveFilterIndex(i + 1), formats[i]);
        EXPECT_EQ(SaveFilterIndexOfFormat(formats[i]), i + 1);
    }
    // 0 and 6 are the nearest indexes outside 1 to 5. The smallest 32-bit integer is the answer
    // for no format.
    EXPECT_EQ(FormatFromSaveFilterIndex(0), int32_t(0x80000000u));
    EXPECT_EQ(FormatFromSaveFilterIndex(6), int32_t(0x80000000u));
    EXPECT_EQ(FormatFromName("DOCX"), 2);
    EXPECT_EQ(FormatFromName("TXT"), 6);
    // Format names must match in case, while the project extension is also accepted in capitals.
    // Only the end of the path counts for it, so a folder called "a.vdpr" does not make its
    // content a project.
    EXPECT_EQ(FormatFromName("docx"), int32_t(0x80000000u));
    EXPECT_EQ(FormatFromName(""), int32_t(0x80000000u));
    EXPECT_TRUE(IsProjectFileName(u"/a/b.VDPR"));
    EXPECT_FALSE(IsProjectFileName(u"/a.vdpr/b"));
    EXPECT_EQ(FormatExtension(2), u".docx");
    // An unknown format number gets the RTF extension and not an empty one.
    EXPECT_EQ(FormatExtension(99), u".rtf");
}

// The filter is a row of descriptions and patterns separated by bars. The first argument adds SVG,
// the second the two closing entries. With both set, the pattern for all picture types has to
// include "*.svg" as well.
TEST(TemplateFormats, ThePictureFilterNamesEachTypeAndEndsAsAsked) {
    const std::string plain = BuildPictureFilter(false, false);
    EXPECT_EQ(plain,
              "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|"
              "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF images (*.gif)|*.gif|PNG images (*.png)|*.png");
    EXPECT_EQ(BuildPictureFilter(true, false), plain + "|SVG images (*.svg)|*.svg");
    EXPECT_EQ(BuildPictureFilter(true, true),
              plain + "|SVG images (*.svg)|*.svg|All Picture Types|*.bmp;*.emf;*.wmf;*.jpg;*.jpeg;*.gif;*.png;*.svg|"
                      "All Files (*.*)|*.*");
}

}  // namespace
}  // namespace vlx::test
