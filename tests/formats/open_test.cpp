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
#include "formats/office/zip/zip.h"
#include "formats/open.h"
#include "formats/password_prompt.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/ole/storage.h"
#include "tests/formats/office/doc/word_test_files.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Records the messages shown and answers each with a preset button.
class TMessages {
public:
    // The hook captures this object's address, so it must stay where it was made while documents
    // are opened. The hook is one global slot, so only one recorder works at a time: a second one
    // takes over the slot, and its end leaves no hook at all.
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

// A folder of its own for one test, deleted with all its contents at the end of the scope. The
// process id in its name keeps test programs that run side by side apart. Within one process the
// path is the same each time, so two live objects would share the folder and the first to go would
// delete it for both.
class TTempDir {
public:
    TTempDir() {
        Path = fs::temp_directory_path() / ("vlx_open_test_" + std::to_string(::getpid()));
        fs::create_directories(Path);
    }
    ~TTempDir() { fs::remove_all(Path); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path p = Path / name;
        // The stream is a temporary that is closed at the end of this statement, so the bytes are
        // written out before the path is returned. Binary mode matters because the tests depend on
        // exact sizes and bytes.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path Path;
};

// Opens a file through the same options a caller would fill in. Open writes its findings back into
// the options, such as the detected format and the paragraph count, so they are copied out after
// the call. The document is returned even when opening failed, so that tests can inspect what is
// left of it.
std::unique_ptr<TDoc> OpenPath(const std::string& path, int32_t format, int32_t* result = nullptr,
                               TDocOpeningOptions* out = nullptr) {
    auto doc = CreateHiddenDoc();
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.Format = format;
    options.FileName = Utf8ToUtf16(path);
    const int32_t r = Open(*doc, options);
    if (result) *result = r;
    if (out) *out = options;
    return doc;
}

// The format detection names for a file.
int32_t DetectPath(const std::string& path) {
    // Runs the steps of detection by hand, without reading the document, and so has to do its own
    // setting up and clearing away. It returns -2 when the file cannot be opened.
    auto doc = CreateHiddenDoc();
    TDocOpeningOptions options;
    options.FileName = Utf8ToUtf16(path);
    TDocReadState state(*doc, options);
    state.File = OpenDocumentFile(*doc, state, options.FileName);
    if (state.File == INVALID_HANDLE_VALUE) return -2;
    DWORD high = 0;
    // The size and the detecting flag go into the state before the first buffer fill, and the
    // buffer is filled before the detector looks at it. Only the low half of the size is used,
    // which is ample for test files.
    state.FileSize = GetFileSize(state.File, &high);
    state.Detecting = true;
    FillReadBuffer(state);
    const int32_t format = DetectFileFormat(state);
    // The package is let go before the folder it names is deleted. The path stays usable because
    // it is a separate member of the state, and an empty one means there is nothing to remove.
    state.Package.reset();
    if (!state.PackageFolder.empty()) fs::remove_all(Utf16ToUtf8(state.PackageFolder));
    CloseHandle(state.File);
    return format;
}

TEST(OpenDocument, ReadsAnRtfFileAndNamesTheDocument) {
    TTempDir dir;
    TMessages messages;
    // Two \par words make two paragraphs: the last one ends B and does not start an empty third,
    // hence the count of 2 below.
    const std::string path = dir.Write("a.rtf", R"({\rtf1\ansi A\par B\par})");
    int32_t result = 0;
    TDocOpeningOptions options;
    auto doc = OpenPath(path, kFormatDetect, &result, &options);
    EXPECT_NE(result, 0);
    // The caller asked for detection, and Open has replaced that request with the format it found.
    EXPECT_EQ(options.Format, kFormatRtf);
    EXPECT_EQ(options.ParCount, 2);
    EXPECT_EQ(doc->FileName, Utf8ToUtf16(path));
    EXPECT_EQ(doc->Format, kFormatRtf);
    EXPECT_GT(doc->StoredFileSize, 0);
    EXPECT_GT(doc->Props.CreationTime, 0);
    // A document opened for editing holds on to its file; ReadOnlyRequest below checks the
    // opposite case.
    EXPECT_TRUE(doc->FileHandle.IsOpen());
    EXPECT_TRUE(messages.Shown.empty());
}

// A compound file holding one stream of the given name and bytes.
std::string CompoundFile(const char16_t* stream, const std::string& bytes) {
    // Builds the compound file in memory and returns its bytes, so that the caller can write them
    // under whatever name a case needs. If the storage cannot be created, the result is an empty
    // string.
    ILockBytes* memory = nullptr;
    CreateILockBytesInMemory(&memory);
    IStorage* storage = nullptr;
    std::string file;
    if (StgCreateDocfileOnILockBytes(memory, 0x1012, 0, &storage) == S_OK) {
        IStream* s = nullptr;
        if (storage->CreateStream(reinterpret_cast<LPCWSTR>(stream), 0x1012, 0, 0, &s) == S_OK) {
            ULONG written = 0;
            (void)s->Write(bytes.data(), ULONG(bytes.size()), &written);
            s->Release();
        }
        // The storage is committed and released before the bytes are fetched, so that the
        // directory and the stream are complete in the memory block.
        storage->Commit(0);
        storage->Release();
        const uint8_t* data = nullptr;
        size_t size = 0;
        // The pointer received here refers to memory owned by the lock bytes object, so the bytes
        // are copied into the string before that object is released.
        if (GetLockBytesMemory(memory, &data, &size)) file.assign(reinterpret_cast<const char*>(data), size);
    }
    memory->Release();
    return file;
}

// The start of a Word main stream: its identifier and version.
std::string WordHeader(uint16_t ident, uint16_t version) {
    std::string fib(1536, '\0');
    // Both numbers are stored low byte first: 0xA5EC with version 193 gives the bytes EC A5 C1 00.
    // The rest of the stream stays zero.
    fib[0] = char(ident & 0xFF), fib[1] = char(ident >> 8), fib[2] = char(version & 0xFF), fib[3] = char(version >> 8);
    return fib;
}

TEST(OpenDocument, DetectionTests) {
    TTempDir dir;
    // Four pages: the header, the text up to byte 130, a character page and
    // a paragraph page.
    std::string write(128 * 4, '\0');
    write[0] = char(0x31), write[1] = char(0xBE), write[4] = char(0x00), write[5] = char(0xAB);
    // The header fills the first 128-byte page, so text ending at byte 130 is two bytes long and
    // lies in the second page. The count of 4 at byte 96 agrees with the file's 512 bytes, and the
    // variants below each upset one such relation.
    write[14] = char(130), write[18] = 3, write[96] = 4;
    std::string write1000 = write;
    // Zeros lengthen the file from 512 to 1000 bytes, which is not a whole number of 128-byte
    // pages: seven take 896 and eight take 1024. The header is unchanged, yet plain text is
    // expected.
    write1000.resize(1000);
    std::string writeDos = write;  // the older DOS layout: no page count
    writeDos[96] = 0;
    std::string writePages = write;  // more pages than the file has
    writePages[96] = 5;
    std::string writeTextEnd = write;  // the text runs past the paragraph pages
    // The two bytes make 0x0280, so the text would end at byte 640, beyond the 512 bytes of the
    // file.
    writeTextEnd[14] = char(0x80), writeTextEnd[15] = 2;
    // Ten bytes of signature and 49 of filler make 59. The case cut to 58 bytes must be taken for
    // plain text, so the pair pins down the shortest accepted length.
    std::string cod = "987D Ttcad" + std::string(49, 'x');
    struct TCase {
        std::string Name, Bytes;
        int32_t Expected;
    } cases[] = {
            {"short.rtf", "{\\rtf", kFormatTxt},
            {"six.rtf", "{\\rtf1", kFormatRtf},
            {"write.wri", write, kFormatWri},
            {"write1000.wri", write1000, kFormatTxt},
            {"writedos.wri", writeDos, kFormatWri},
            {"writepages.wri", writePages, kFormatTxt},
            {"writetextend.wri", writeTextEnd, kFormatTxt},
            {"cod.cod", cod, kFormatCod},
            {"cod58.cod", cod.substr(0, 58), kFormatTxt},
            {"zip.zip", std::string("PK\3\4", 4) + std::string(100, 'z'), kFormatTxt},
            {"text.txt", "hello", kFormatTxt},
            // The Word test takes a compound file whose "WordDocument"
            // stream starts as a Word 6/95 or Word 97 main stream, and no
            // other compound file.
            {"word97.doc", CompoundFile(u"WordDocument", WordHeader(0xA5EC, 193)), kFormatDoc},
            {"word6.doc", CompoundFile(u"WordDocument", WordHeader(0xA5DC, 101)), kFormatDoc},
            {"book.doc", CompoundFile(u"Workbook", WordHeader(0xA5EC, 193)), kFormatTxt},
            {"otherident.doc", CompoundFile(u"WordDocument", WordHeader(0x1234, 193)), kFormatTxt},
            {"oldversion.doc", CompoundFile(u"WordDocument", WordHeader(0xA5DC, 45)), kFormatTxt},
            {"shortstream.doc", CompoundFile(u"WordDocument", WordHeader(0xA5EC, 193).substr(0, 3)), kFormatTxt},
    };
    // The file names do not settle the answer: short.rtf holds only five bytes of an RTF opening
    // and is expected as plain text, while six.rtf, one byte longer, is RTF. In the same way, a
    // ZIP signature without a real package is not enough.
    for (const TCase& c : cases) EXPECT_EQ(DetectPath(dir.Write(c.Name, c.Bytes)), c.Expected) << c.Name;
}

TEST(OpenDocument, FileFailingItsFormatAsksToDetect) {
    TTempDir dir;
    // The content is RTF, the name says Word and the callers below ask for DOCX, so the requested
    // format is sure to fail while detection can still succeed.
    const std::string path = dir.Write("x.doc", R"({\rtf1\ansi Text\par})");
    {
        TMessages messages(kResultNo);
        // The result starts at a value the test does not expect, so the 0 below must have been
        // written by Open.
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
        // The same file and request as above, but Yes lets detection run, and the options come
        // back with the real format instead of the requested one.
        TMessages messages(kResultYes);
        int32_t result = 0;
        TDocOpeningOptions options;
        OpenPath(path, kFormatDocx, &result, &options);
        EXPECT_NE(result, 0);
        EXPECT_EQ(options.Format, kFormatRtf);
    }
    {
        // The preset answer is Yes on purpose: if the question were asked after all, the file
        // would open as RTF and the checks below would fail.
        TMessages messages(kResultYes);
        auto doc = CreateHiddenDoc();
        doc->OpenOptions.NoFormatQuestion = 1;
        TDocOpeningOptions options;
        options.Format = kFormatDocx;
        options.FileName = Utf8ToUtf16(path);
        EXPECT_EQ(Open(*doc, options), 0);
        EXPECT_EQ(options.Format, kFormatUnknown);
        // The streamed text is evaluated only when the check fails, that is, when there is a first
        // message to show.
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
        // A carriage return separates the sentence naming the file from the reason.
        EXPECT_EQ(messages.Shown[0], "Cannot open file \"" + missing + "\".\rNo such file or directory.");
    }
    {
        // A format whose reader is not there yet, and an enciphered
        // document without a password.
        TMessages messages;
        int32_t result = -1;
        const std::string zip = dir.Write("zip.odt", std::string("PK\3\4", 4));
        const std::string cod = dir.Write("c.cod", "987D Ttcad" + std::string(60, 'x'));
        // A file that starts as a compound file but holds none fails the
        // Word test and is read as plain text.
        auto doc = OpenPath(dir.Write("w.doc", std::string(reinterpret_cast<const char*>(kCompoundFileSignature), 8) +
                                                       std::string(1024, '\0')),
                            kFormatDetect, &result);
        // The eight signature bytes are genuine but only zeros follow, so this shows that the
        // signature alone does not make a file a Word document, and that falling back to text
        // brings up no message.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(doc->Format, kFormatTxt);
        EXPECT_TRUE(messages.Shown.empty());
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
    // The braces balance, so the depth of 3000 groups is the only thing wrong with this file, not
    // a missing end.
    const std::string deep = dir.Write("deep.rtf", "{\\rtf1 " + std::string(3000, '{') + std::string(3000, '}') + "}");
    // A Word file whose table stream is missing.
    const std::string doc = (dir.Path / "w.doc").string();
    ASSERT_TRUE(WriteWordFileWithoutTableStream(doc));
    const std::string docx = (dir.Path / "w.docx").string();
    {
        // The archive is finished and its object destroyed at the end of this block, before the
        // loop opens the file.
        TZipFile zip;
        ASSERT_TRUE(zip.CreateArchive(Utf8ToUtf16(docx)));
        // The content types promise a main part at /word/document.xml, but no such entry is added.
        // The file therefore gets past detection as DOCX and fails in the reader.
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
    // The first three cases fail before any content is read and say that the file cannot be
    // opened. The other three are recognised first and fail while being read, which gives the
    // other message.
    const TCase cases[] = {
            {(dir.Path / "missing.rtf").string(), "Cannot open file", "No such file or directory."},
            {(dir.Path / "folder.rtf").string(), "Cannot open file", "Is a directory."},
            {locked, "Cannot open file", "Permission denied."},
            {deep, "Error opening document", "The document's groups are nested too deeply."},
            {doc, "Error opening document", "The Word document is damaged: a stream is missing."},
            {docx, "Error opening document", "The package holds no document part."},
    };
    for (const TCase& c : cases) {
        if (c.Path == locked && geteuid() == 0) continue;  // the superuser reads anything
        TMessages messages(kResultCancel);
        int32_t result = -1;
        auto opened = OpenPath(c.Path, kFormatDetect, &result);
        EXPECT_EQ(result, 0) << c.Path;
        // An ASSERT, because the next check reads the first message and must not run on an empty
        // list.
        ASSERT_EQ(messages.Shown.size(), 1u) << c.Path;
        EXPECT_EQ(messages.Shown[0], std::string(c.Message) + " \"" + c.Path + "\".\r" + c.Reason);
        EXPECT_EQ(opened->FailureReason, c.Reason) << c.Path;
    }
}

// A reader that fails part way must not leave paragraphs, rows and sections
// that later code walks: the document is a new empty one again.
TEST(OpenDocument, AFailedReaderLeavesANewEmptyDocument) {
    // The title, a paragraph, a table row, a footnote and a second section all come before the
    // deep groups. Each has already been met when the reader gives up, so the checks below prove
    // that it was taken out again.
    const std::string rtf =
            "{\\rtf1 {\\info{\\title Half}}before\\par\\trowd\\cellx1000 a\\cell\\row "
            "{\\footnote note}\\sect after\\par " +
            std::string(3000, '{') + "deep" + std::string(3000, '}') + "}";
    // Both sources must leave the same result. The options carry the block and the path together,
    // and Source decides which one is used.
    for (const uint8_t source : {kSourceMemory, kSourceFile}) {
        TTempDir dir;
        TMessages messages;
        const std::string path = dir.Write("half.rtf", rtf);
        auto doc = CreateHiddenDoc();
        // Taken before opening, so that the check below shows that every state the reader entered
        // was left again, even though it stopped inside nested groups.
        const int32_t depth = doc->StateDepth();
        TDocOpeningOptions options;
        options.Source = source;
        options.Format = kFormatRtf;
        options.FileName = Utf8ToUtf16(path);
        options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
        options.Size = int32_t(rtf.size());
        EXPECT_EQ(Open(*doc, options), 0);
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
        // The document must also be fit for starting afresh after the failure, not merely for
        // being read.
        doc->InitNewDocument();
        EXPECT_EQ(DumpParText(*doc->Par(0)), "{size 20}{par}");  // as a new document
    }
}

// RTF from memory: the options name the block and nothing else; the block
// is read as RTF, with no file, no name and no message.
TEST(OpenFromMemory, ReadsAnRtfBlock) {
    const std::string rtf = R"({\rtf1\ansi A\par {\b B}\par})";
    TDocOpeningOptions options;
    // The name and the count are set to odd values beforehand to show that the initialiser leaves
    // them alone. Open later replaces the 7 with the real count of 2.
    options.FileName = u"kept.rtf";
    options.ParCount = 7;
    InitOpenRtfFromMemory(options, reinterpret_cast<const uint8_t*>(rtf.data()), int32_t(rtf.size()));
    EXPECT_EQ(options.Source, kSourceMemory);
    EXPECT_EQ(options.Format, kFormatRtf);
    EXPECT_EQ(options.Size, int32_t(rtf.size()));
    // The options hold the caller's own pointer and not a copy, so the block has to live until
    // Open has returned.
    EXPECT_EQ(options.Data, reinterpret_cast<const uint8_t*>(rtf.data()));
    EXPECT_EQ(options.FileName, u"kept.rtf");
    EXPECT_EQ(options.ParCount, 7);

    TMessages messages;
    auto doc = CreateHiddenDoc();
    EXPECT_NE(Open(*doc, options), 0);
    EXPECT_EQ(options.ParCount, 2);
    ASSERT_EQ(doc->StoryParCounts[kStoryMain], 2);
    for (const int32_t i : {0, 1}) {
        const TPlainText plain(*doc->Par(i));
        // The paragraph's length counts its closing mark, so "A" has length 2. Taking exactly that
        // many characters also checks that the bold formatting adds nothing to the plain text.
        EXPECT_EQ(std::u16string(plain.Text, size_t(doc->Par(i)->Length)), i == 0 ? u"A\x02" : u"B\x02");
    }
    // The name given in the options is not passed on to the document, because a block in memory
    // has no file behind it.
    EXPECT_TRUE(doc->FileName.empty());
    EXPECT_FALSE(doc->FileHandle.IsOpen());
    EXPECT_TRUE(messages.Shown.empty());
}

// A block that is not RTF, or no block at all, is refused without a message
// and leaves the new document as it was.
TEST(OpenFromMemory, RefusesWhatIsNotRtf) {
    // The signature has to stand at the very start, complete and without gaps, so an RTF opening
    // after other bytes is refused. The string that starts with a null byte needs its length
    // spelled out, since building it from the bare literal would give an empty string.
    const std::string notRtf[] = {"",
                                  "{\\rtf",
                                  "hello world",
                                  "{ rtf1 x}",
                                  "\\rtf1 {x}",
                                  std::string("\0\1{\\rtf1 x}", 10),
                                  "PK\3\4{\\rtf1}"};
    for (const std::string& bytes : notRtf) {
        TMessages messages;
        auto doc = CreateHiddenDoc();
        TDocOpeningOptions options;
        InitOpenRtfFromMemory(options, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
        EXPECT_EQ(Open(*doc, options), 0) << bytes;
        EXPECT_EQ(options.Format, kFormatUnknown) << bytes;
        // Refusal is silent on screen, but a caller can still learn the reason from the document.
        EXPECT_FALSE(doc->FailureReason.empty()) << bytes;
        EXPECT_TRUE(messages.Shown.empty()) << bytes;
        ASSERT_EQ(doc->Pars.Count, 1);
        EXPECT_EQ(doc->Par(0)->Length, 0);
    }
    // For the two cases with this address only one byte really exists, so the refusal has to come
    // from the size alone. INT32_MAX also leaves no room for adding anything to the size in 32
    // bits.
    const uint8_t byte = '{';
    const struct {
        const uint8_t* Data;
        int32_t Size;
    } blocks[] = {{nullptr, 20}, {&byte, -1}, {&byte, INT32_MAX}};
    for (const auto& b : blocks) {
        auto doc = CreateHiddenDoc();
        TDocOpeningOptions options;
        InitOpenRtfFromMemory(options, b.Data, b.Size);
        EXPECT_EQ(Open(*doc, options), 0) << b.Size;
        EXPECT_EQ(doc->Pars.Count, 1);
    }
}

// Every prefix of a block, each in an allocation of exactly its size, ends
// in the middle of some token: a control word, its number, a \bin count or
// its data, a hex escape, a \u fallback, picture data. Reading never goes
// past the block and its padding (the sanitizer build reports any byte
// beyond), and each prefix either opens or fails cleanly.
TEST(OpenFromMemory, CutBlocksNeverReadPastTheirEnd) {
    // The six bytes after \bin6 are 01 02 7D 03 04 05, so the first closing brace is data and must
    // not end the group; the one after 06 does. The last \bin count has twenty digits and does not
    // fit a signed 64-bit number.
    const std::string rtf =
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
            "{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s1\\sbasedon0 Heading;}}"
            "\\pard\\plain\\f0\\fs24 caf\\'e9 \\u8364?\\uc2\\u960\\'3f\\'3f x\\par"
            "{\\*\\unknowndestination skipped}{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"
            "{\\pict\\pngblip\\picw1\\pich1 89504e47}{\\pict\\wmetafile8\\bin6 \x01\x02}\x03\x04\x05\x06}"
            "\\trowd\\cellx1000\\pard\\intbl cell\\cell\\row\\pard{\\object\\objdata 0102}"
            "\\binary\\bin12345678901234567890 end}";
    for (size_t n = 0; n <= rtf.size(); ++n) {
        // A vector of its own for each prefix puts the end of the allocation right after the last
        // byte. A slice of the whole string would hide an overrun, because the following bytes
        // would be valid memory.
        const std::vector<uint8_t> block(rtf.begin(), rtf.begin() + std::ptrdiff_t(n));
        auto doc = CreateHiddenDoc();
        TDocOpeningOptions options;
        InitOpenRtfFromMemory(options, block.data(), int32_t(block.size()));
        const int32_t result = Open(*doc, options);
        // Fewer than six bytes cannot hold the opening {\rtf1, so these must fail. For longer
        // prefixes either outcome is accepted.
        if (n < 6) {
            EXPECT_EQ(result, 0) << n;
        }
        // The paragraphs are walked after success and failure alike, so a document left half built
        // would show up here.
        for (int32_t i = 0; i < doc->Pars.Count; ++i) {
            const TPlainText plain(*doc->Par(i));
            (void)plain;
        }
    }
}

TEST(OpenDocument, ReadOnlyRequest) {
    TTempDir dir;
    TMessages messages;
    const std::string path = dir.Write("r.rtf", R"({\rtf1 x})");
    auto doc = CreateHiddenDoc();
    // The wish is set on the document before opening and not in the options, which have no part in
    // it here.
    doc->OpenOptions.ReadOnlyRequested = 1;
    TDocOpeningOptions options;
    options.FileName = Utf8ToUtf16(path);
    EXPECT_NE(Open(*doc, options), 0);
    EXPECT_TRUE(doc->State(kStateReadOnly));
    EXPECT_TRUE(doc->OpenedReadOnlyAsked);
    EXPECT_FALSE(doc->FileHandle.IsOpen());  // a read-only document keeps no handle
}

// ---- the corpus ----

const char* CorpusDir() { return VLX_CORPUS; }

std::vector<fs::path> CorpusFiles(const std::string& folder) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(CorpusDir()) / folder;
    // A missing folder gives an empty list and not an error, which lets the corpus tests skip
    // themselves on machines without the files.
    if (!fs::exists(dir)) return files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the order of reported failures the same from
    // run to run.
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
};

TEST(OpenCorpus, DetectionNamesEveryFormat) {
    // The RTF folder stands for the whole corpus here. If another folder is absent, its loop below
    // simply has no files to check.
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
            // Exceptions are looked up by bare file name, whatever folder the file is in, so a
            // name listed there changes the expectation everywhere.
            EXPECT_EQ(DetectPath(f.string()), other != kOtherFormat.end() ? kFormatTxt : expected) << f;
        }
    }
}

TEST(OpenCorpus, AnEncryptedOdtGivesTheOpeningErrorWithItsReason) {
    const fs::path file = fs::path(CorpusDir()) / "odt" / "tika__testODTEncrypted.odt";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
    TMessages messages;
    int32_t result = -1;
    OpenPath(file.string(), kFormatDetect, &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(messages.Shown.size(), 1u);
    // Only the part before the carriage return is compared in full; the reason after it just has
    // to mention encryption, so its wording may change.
    EXPECT_EQ(messages.Shown[0].substr(0, messages.Shown[0].find('\r')),
              "Error opening document \"" + file.string() + "\".");
    EXPECT_NE(messages.Shown[0].find("encrypted"), std::string::npos) << messages.Shown[0];
}

}  // namespace
}  // namespace vlx

namespace vlx {
namespace {

// An enciphered document as the writer makes it.
std::string EncipheredRtf(std::string_view rtf, std::string_view password) {
    TEncryptionManager& em = EncryptionManager();
    uint8_t header[kCodHeaderSize];
    // The header must be made before the body is enciphered: the password is given only here, and
    // the shared manager carries the key on to Encipher. The header itself stays in the clear at
    // the front of the file.
    em.MakeHeader(std::span<uint8_t, kCodHeaderSize>(header, kCodHeaderSize), password, false);
    std::vector<uint8_t> body(rtf.begin(), rtf.end());
    // The check value is computed over the plain text and appended to it, and then both are
    // enciphered together.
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
        // The dialog's answer is UTF-16 while the file was made with the UTF-8 form of the same
        // password. The letter outside ASCII makes the test depend on the conversion between them.
        SetPasswordDialogAnswer(u"p\u00e4ss");
        int32_t result = 0;
        TDocOpeningOptions options;
        auto doc = OpenPath(path, kFormatDetect, &result, &options);
        // The preset answer is global, so it is withdrawn at once to keep it from answering a
        // later test's dialog.
        SetPasswordDialogAnswer(std::nullopt);
        EXPECT_NE(result, 0);
        // The format reported is that of the enciphered file, although the text inside was read as
        // RTF.
        EXPECT_EQ(options.Format, kFormatCod);
        EXPECT_EQ(DumpParText(*doc->Par(0)), "Secret text{par}");
        EXPECT_FALSE(doc->Password.empty());
        EXPECT_EQ(doc->Password.find("p\xc3\xa4ss"), std::string::npos);  // kept enciphered
        EXPECT_TRUE(messages.Shown.empty());
    }
    {
        TMessages messages(kResultNo);
        SetPasswordDialogAnswer(u"wrong");
        // The block above has just opened this file with the right password. Forgetting remembered
        // passwords makes sure that only the wrong answer is tried here.
        RememberedPasswords = {};
        int32_t result = -1;
        auto doc = OpenPath(path, kFormatDetect, &result);
        SetPasswordDialogAnswer(std::nullopt);
        EXPECT_EQ(result, 0);
        // Answering No ends the attempts after one question, so a single message is expected and
        // the document stays empty with its one paragraph.
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_EQ(messages.Shown[0],
                  "Incorrect password. Would you like to try opening this encrypted document with another password?");
        EXPECT_EQ(doc->Pars.Count, 1);
    }
}

}  // namespace
}  // namespace vlx
