// Opening documents from files: detection, the format question, the
// paragraph count, failures with their messages, and the corpus of real
// documents.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/detect.h"
#include "formats/encrypt/encrypt.h"
#include "formats/office/zip.h"
#include "formats/open.h"
#include "formats/password_prompt.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Records the messages shown and answers each with a preset button.
class TMessages {
public:
    explicit TMessages(int32_t answer = kResultNo) : Answer(answer) {
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Shown.emplace_back(text);
            return Answer;
        };
    }
    ~TMessages() { MessageBoxHook = nullptr; }
    std::vector<std::string> Shown;
    int32_t Answer;
};

class TTempDir {
public:
    TTempDir() {
        Path = fs::temp_directory_path() / ("vlx_open_test_" + std::to_string(::getpid()));
        fs::create_directories(Path);
    }
    ~TTempDir() { fs::remove_all(Path); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path p = Path / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path Path;
};

std::unique_ptr<TDoc> OpenPath(const std::string& path, int32_t format, int32_t* result = nullptr,
                               TDocOpeningOptions* out = nullptr) {
    auto doc = CreateHiddenDoc();
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.Format = format;
    options.FileName = Utf8ToUtf16(path);
    const int32_t r = doc->Open(options);
    if (result) *result = r;
    if (out) *out = options;
    return doc;
}

// The format detection names for a file.
int32_t DetectPath(const std::string& path) {
    auto doc = CreateHiddenDoc();
    TDocOpeningOptions options;
    options.FileName = Utf8ToUtf16(path);
    TDocReadState state(*doc, options);
    state.File = OpenDocumentFile(*doc, state, options.FileName);
    if (state.File == INVALID_HANDLE_VALUE) return -2;
    DWORD high = 0;
    state.FileSize = GetFileSize(state.File, &high);
    state.Detecting = true;
    FillReadBuffer(state);
    const int32_t format = DetectFileFormat(state);
    state.Package.reset();
    if (!state.PackageFolder.empty()) fs::remove_all(Utf16ToUtf8(state.PackageFolder));
    CloseHandle(state.File);
    return format;
}

TEST(OpenDocument, ReadsAnRtfFileAndNamesTheDocument) {
    TTempDir dir;
    TMessages messages;
    const std::string path = dir.Write("a.rtf", R"({\rtf1\ansi A\par B\par})");
    int32_t result = 0;
    TDocOpeningOptions options;
    auto doc = OpenPath(path, kFormatDetect, &result, &options);
    EXPECT_NE(result, 0);
    EXPECT_EQ(options.Format, kFormatRtf);
    EXPECT_EQ(options.ParCount, 2);
    EXPECT_EQ(doc->FileName, Utf8ToUtf16(path));
    EXPECT_EQ(doc->Format, kFormatRtf);
    EXPECT_GT(doc->StoredFileSize, 0);
    EXPECT_GT(doc->Props.CreationTime, 0);
    EXPECT_TRUE(doc->FileHandle.IsOpen());
    EXPECT_TRUE(messages.Shown.empty());
}

TEST(OpenDocument, DetectionTests) {
    TTempDir dir;
    std::string write(128 * 3, '\0');
    write[0] = char(0x31), write[1] = char(0xBE), write[4] = char(0x00), write[5] = char(0xAB), write[96] = 1;
    std::string write1000 = write;
    write1000.resize(1000);
    std::string cod = "987D Ttcad" + std::string(49, 'x');
    struct TCase {
        std::string Name, Bytes;
        int32_t Expected;
    } cases[] = {
            {"short.rtf", "{\\rtf", kFormatTxt},
            {"six.rtf", "{\\rtf1", kFormatRtf},
            {"write.wri", write, kFormatWri},
            {"write1000.wri", write1000, kFormatTxt},
            {"cod.cod", cod, kFormatCod},
            {"cod58.cod", cod.substr(0, 58), kFormatTxt},
            {"zip.zip", std::string("PK\3\4", 4) + std::string(100, 'z'), kFormatTxt},
            {"text.txt", "hello", kFormatTxt},
    };
    for (const TCase& c : cases) EXPECT_EQ(DetectPath(dir.Write(c.Name, c.Bytes)), c.Expected) << c.Name;
}

TEST(OpenDocument, FileFailingItsFormatAsksToDetect) {
    TTempDir dir;
    const std::string path = dir.Write("x.doc", R"({\rtf1\ansi Text\par})");
    {
        TMessages messages(kResultNo);
        int32_t result = -1;
        OpenPath(path, kFormatDocx, &result);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(messages.Shown.size(), 1u);  // no error message after No
        EXPECT_EQ(messages.Shown[0],
                  "File \"" + path +
                          "\" is not a valid file in format \"MS Word DOCX\". Attempt to detect real "
                          "format of the file?");
    }
    {
        TMessages messages(kResultYes);
        int32_t result = 0;
        TDocOpeningOptions options;
        OpenPath(path, kFormatDocx, &result, &options);
        EXPECT_NE(result, 0);
        EXPECT_EQ(options.Format, kFormatRtf);
    }
    {
        TMessages messages(kResultYes);
        auto doc = CreateHiddenDoc();
        doc->OpenOptions.NoFormatQuestion = 1;
        TDocOpeningOptions options;
        options.Format = kFormatDocx;
        options.FileName = Utf8ToUtf16(path);
        EXPECT_EQ(doc->Open(options), 0);
        EXPECT_EQ(options.Format, kFormatUnknown);
        EXPECT_TRUE(messages.Shown.empty()) << messages.Shown[0];
    }
}

TEST(OpenDocument, Failures) {
    TTempDir dir;
    {
        TMessages messages(kResultCancel);
        int32_t result = -1;
        const std::string missing = (dir.Path / "missing.rtf").string();
        OpenPath(missing, kFormatDetect, &result);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_EQ(messages.Shown[0], "Cannot open file \"" + missing + "\".\rNo such file or directory.");
    }
    {
        // A format whose reader is not there yet, and an enciphered
        // document without a password.
        TMessages messages;
        int32_t result = -1;
        const std::string zip = dir.Write("zip.odt", std::string("PK\3\4", 4));
        const std::string cod = dir.Write("c.cod", "987D Ttcad" + std::string(60, 'x'));
        auto doc = OpenPath(dir.Write("w.doc", std::string(reinterpret_cast<const char*>(kCompoundFileSignature), 8) +
                                                       std::string(1024, '\0')),
                            kFormatDetect, &result);
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(doc->FileHandle.IsOpen());
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_NE(messages.Shown[0].find("Error opening document"), std::string::npos);
        messages.Shown.clear();
        OpenPath(cod, kFormatDetect, &result);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(messages.Shown.empty());  // a refused password ends without a message
        (void)zip;
    }
}

// Each failure keeps its message and adds why; the document keeps the
// reason for callers that show no messages.
TEST(OpenDocument, ErrorsSayWhy) {
    TTempDir dir;
    fs::create_directories(dir.Path / "folder.rtf");
    const std::string locked = dir.Write("locked.rtf", R"({\rtf1 x})");
    fs::permissions(locked, fs::perms::none);
    const std::string deep = dir.Write("deep.rtf", "{\\rtf1 " + std::string(3000, '{') + std::string(3000, '}') + "}");
    const std::string doc = dir.Write(
            "w.doc", std::string(reinterpret_cast<const char*>(kCompoundFileSignature), 8) + std::string(1024, '\0'));
    const std::string docx = (dir.Path / "w.docx").string();
    {
        TZipFile zip;
        ASSERT_TRUE(zip.CreateArchive(Utf8ToUtf16(docx)));
        const std::string types =
                "<Types><Override PartName=\"/word/document.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
        ASSERT_TRUE(
                zip.AddData(u"[Content_Types].xml", {reinterpret_cast<const uint8_t*>(types.data()), types.size()}));
        ASSERT_TRUE(zip.Finish());
    }
    struct TCase {
        std::string Path;
        const char* Message;
        std::string Reason;
    };
    const TCase cases[] = {
            {(dir.Path / "missing.rtf").string(), "Cannot open file", "No such file or directory."},
            {(dir.Path / "folder.rtf").string(), "Cannot open file", "Is a directory."},
            {locked, "Cannot open file", "Permission denied."},
            {deep, "Error opening document", "The document's groups are nested too deeply."},
            {doc, "Error opening document", "Reading documents in the \"MS Word DOC\" format is not available yet."},
            {docx, "Error opening document", "Reading documents in the \"MS Word DOCX\" format is not available yet."},
    };
    for (const TCase& c : cases) {
        if (c.Path == locked && geteuid() == 0) continue;  // the superuser reads anything
        TMessages messages(kResultCancel);
        int32_t result = -1;
        auto opened = OpenPath(c.Path, kFormatDetect, &result);
        EXPECT_EQ(result, 0) << c.Path;
        ASSERT_EQ(messages.Shown.size(), 1u) << c.Path;
        EXPECT_EQ(messages.Shown[0], std::string(c.Message) + " \"" + c.Path + "\".\r" + c.Reason);
        EXPECT_EQ(opened->FailureReason, c.Reason) << c.Path;
    }
}

// A reader that fails part way must not leave paragraphs, rows and sections
// that later code walks: the document is a new empty one again.
TEST(OpenDocument, AFailedReaderLeavesANewEmptyDocument) {
    const std::string rtf =
            "{\\rtf1 {\\info{\\title Half}}before\\par\\trowd\\cellx1000 a\\cell\\row "
            "{\\footnote note}\\sect after\\par " +
            std::string(3000, '{') + "deep" + std::string(3000, '}') + "}";
    for (const uint8_t source : {kSourceMemory, kSourceFile}) {
        TTempDir dir;
        TMessages messages;
        const std::string path = dir.Write("half.rtf", rtf);
        auto doc = CreateHiddenDoc();
        const int32_t depth = doc->StateDepth();
        TDocOpeningOptions options;
        options.Source = source;
        options.Format = kFormatRtf;
        options.FileName = Utf8ToUtf16(path);
        options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
        options.Size = int32_t(rtf.size());
        EXPECT_EQ(doc->Open(options), 0);
        EXPECT_EQ(doc->FailureReason, "The document's groups are nested too deeply.");
        ASSERT_EQ(doc->Pars.Count, 1);
        EXPECT_EQ(doc->StoryParCounts[kStoryMain], 1);
        EXPECT_EQ(doc->StoryParCounts[kStoryFootnotes] + doc->StoryParCounts[kStoryEndnotes] +
                          doc->StoryParCounts[kStoryHeaderFooter],
                  0);
        EXPECT_EQ(doc->Par(0)->Length, 0);
        EXPECT_EQ(doc->Sections.Count, 1);
        EXPECT_EQ(doc->TableRows.Count, 0);
        EXPECT_EQ(doc->Fields.Count, 0);
        EXPECT_TRUE(doc->Props.Title.empty());
        EXPECT_EQ(doc->StateDepth(), depth);
        // Later code walks it as any document.
        for (int32_t i = 0; i < doc->Pars.Count; ++i) {
            const TPlainText plain(*doc->Par(i));
            (void)plain;
        }
        EXPECT_FALSE(DumpDocument(*doc, kDumpNoTimes).empty());
        doc->InitNewDocument();
        EXPECT_EQ(DumpParText(*doc->Par(0)), "{size 20}{par}");  // as a new document
    }
}

TEST(OpenDocument, ReadOnlyRequest) {
    TTempDir dir;
    TMessages messages;
    const std::string path = dir.Write("r.rtf", R"({\rtf1 x})");
    auto doc = CreateHiddenDoc();
    doc->OpenOptions.ReadOnlyRequested = 1;
    TDocOpeningOptions options;
    options.FileName = Utf8ToUtf16(path);
    EXPECT_NE(doc->Open(options), 0);
    EXPECT_TRUE(doc->State(kStateReadOnly));
    EXPECT_TRUE(doc->OpenedReadOnlyAsked);
    EXPECT_FALSE(doc->FileHandle.IsOpen());  // a read-only document keeps no handle
}

// ---- the corpus ----

const char* CorpusDir() { return VLX_CORPUS; }

std::vector<fs::path> CorpusFiles(const std::string& folder) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(CorpusDir()) / folder;
    if (!fs::exists(dir)) return files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(OpenCorpus, EveryRtfFileOpens) {
    const auto files = CorpusFiles("rtf");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const fs::path& f : files) {
        TMessages messages;
        int32_t result = 0;
        TDocOpeningOptions options;
        auto doc = OpenPath(f.string(), kFormatDetect, &result, &options);
        EXPECT_NE(result, 0) << f;
        EXPECT_EQ(options.Format, kFormatRtf) << f;
        EXPECT_TRUE(messages.Shown.empty()) << f << ": " << (messages.Shown.empty() ? "" : messages.Shown[0]);
        EXPECT_GE(doc->Pars.Count, 1);
    }
}

// Corpus files whose folder names a format they do not have.
const std::map<std::string, const char*> kOtherFormat = {
        {"formatcorpus__NEWSSLID.DOC", "Word 2: no compound file"},
        {"libwps__various_word20.doc", "Word 2: no compound file"},
        {"tika__testStarOffice-6.0-writer.sxw", "StarOffice Writer: another mimetype"},
        {"formatcorpus__testWindowsWrite.wri", "Word for DOS: no text end at byte 96"},
        {"poi__MSWriteOld.wri", "Word for DOS: no text end at byte 96"},
        {"tika__testMSWriteFile.wri", "Word for DOS: no text end at byte 96"},
};

TEST(OpenCorpus, DetectionNamesEveryFormat) {
    if (CorpusFiles("rtf").empty()) GTEST_SKIP() << "no corpus";
    const std::map<std::string, int32_t> folders = {
            {"rtf", kFormatRtf}, {"doc", kFormatDoc}, {"docx", kFormatDocx},
            {"odt", kFormatOdt}, {"wri", kFormatWri}, {"cfhtml", kFormatTxt},
    };
    for (const auto& [folder, expected] : folders) {
        for (const fs::path& f : CorpusFiles(folder)) {
            // Files that are not what their folder says fail their format's
            // test and are read as plain text.
            const auto other = kOtherFormat.find(f.filename().string());
            EXPECT_EQ(DetectPath(f.string()), other != kOtherFormat.end() ? kFormatTxt : expected) << f;
        }
    }
}

TEST(OpenCorpus, OtherFormatsGiveTheOpeningError) {
    for (const char* folder : {"doc", "docx", "odt"}) {
        const auto files = CorpusFiles(folder);
        if (files.empty()) GTEST_SKIP() << "no corpus";
        TMessages messages;
        int32_t result = -1;
        OpenPath(files.front().string(), kFormatDetect, &result);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_EQ(messages.Shown[0].substr(0, messages.Shown[0].find('\r')),
                  "Error opening document \"" + files.front().string() + "\".");
        EXPECT_NE(messages.Shown[0].find("format is not available yet."), std::string::npos) << messages.Shown[0];
    }
}

}  // namespace
}  // namespace vlx

namespace vlx {
namespace {

// An enciphered document as the writer makes it.
std::string EncipheredRtf(std::string_view rtf, std::string_view password) {
    TEncryptionManager& em = EncryptionManager();
    uint8_t header[kCodHeaderSize];
    em.MakeHeader(std::span<uint8_t, kCodHeaderSize>(header, kCodHeaderSize), password, false);
    std::vector<uint8_t> body(rtf.begin(), rtf.end());
    const TCodKey check = em.CheckValue(body);
    body.insert(body.end(), check.begin(), check.end());
    em.Encipher(body);
    return std::string(reinterpret_cast<const char*>(header), kCodHeaderSize) +
           std::string(reinterpret_cast<const char*>(body.data()), body.size());
}

TEST(OpenEnciphered, RightAndWrongPasswords) {
    TTempDir dir;
    const std::string path = dir.Write("e.cod", EncipheredRtf(R"({\rtf1\ansi Secret text\par})", "p\xc3\xa4ss"));
    {
        TMessages messages;
        SetPasswordDialogAnswer(u"p\u00e4ss");
        int32_t result = 0;
        TDocOpeningOptions options;
        auto doc = OpenPath(path, kFormatDetect, &result, &options);
        SetPasswordDialogAnswer(std::nullopt);
        EXPECT_NE(result, 0);
        EXPECT_EQ(options.Format, kFormatCod);
        EXPECT_EQ(DumpParText(*doc->Par(0)), "Secret text{par}");
        EXPECT_FALSE(doc->Password.empty());
        EXPECT_EQ(doc->Password.find("p\xc3\xa4ss"), std::string::npos);  // kept enciphered
        EXPECT_TRUE(messages.Shown.empty());
    }
    {
        TMessages messages(kResultNo);
        SetPasswordDialogAnswer(u"wrong");
        RememberedPasswords = {};
        int32_t result = -1;
        auto doc = OpenPath(path, kFormatDetect, &result);
        SetPasswordDialogAnswer(std::nullopt);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_EQ(messages.Shown[0],
                  "Incorrect password. Would you like to try opening this encrypted document with another password?");
        EXPECT_EQ(doc->Pars.Count, 1);
    }
}

}  // namespace
}  // namespace vlx
