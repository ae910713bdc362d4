// Saving documents: the plain-text writer over every encoding and line-end
// style, the replacement of the document's file, write errors, the saved
// state and documents with damaged parts.

#include "formats/save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "formats/encrypt/encrypt.h"
#include "formats/open.h"
#include "formats/text/text_encodings.h"
#include "formats/writer_output.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "platform/kernel/files.h"
#include "tests/document/caret_test_support.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;
using test::EndMark;
using test::Esc;
using test::TItem;

// Returns the file's raw bytes; binary mode keeps line ends and zero bytes as they are on disk. A
// file that can't be opened gives an empty string, just like an empty file, so tests about
// existence ask fs::exists instead.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the file or truncates it in place. An existing file keeps its inode and permissions this
// way, unlike a save, which puts a new file in the old one's place.
void WriteFileBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Gives the encoded text without a byte order mark; a test that expects one puts ByteOrderMark()
// in front itself.
std::string Encode(std::u16string_view text, int32_t encoding) {
    std::string out;
    AppendEncoded(text, encoding, out);
    return out;
}

class SaveTest : public testing::Test {
protected:
    // mkdtemp writes the generated name over the X's, so the pattern has to be a writable array
    // and not a pointer to a literal. The document gets a file name here but no file: a test that
    // needs an old file writes it first.
    SaveTest() {
        char pattern[] = "/tmp/vlx-save-XXXXXX";
        Dir = mkdtemp(pattern);
        Path = Dir / "doc.txt";
        T.Doc.FileName = Utf8ToUtf16(Path.string());
    }
    // The document lets go of its file before the folder is deleted. AskRetryWrite is global and
    // some tests set it to lambdas that refer to their own locals, so the earlier function has to
    // come back before the next test runs.
    ~SaveTest() override {
        T.Doc.CloseFileHandle();
        AskRetryWrite = SavedAsk;
        fs::remove_all(Dir);
    }

    // Range is taken from the document at the moment of the call, so build the options after the
    // paragraphs have been added.
    TDocSavingOptions TextOptions(int32_t encoding, int32_t lineEnds) {
        TDocSavingOptions o;
        o.Format = kFormatTxt;
        o.Encoding = encoding;
        o.LineEnds = uint8_t(lineEnds);
        o.Range = MainTextRange(T.Doc);
        return o;
    }
    uint8_t SaveText(int32_t encoding = kEncodingUtf8, int32_t lineEnds = kLineEndLf) {
        return Save(T.Doc, TextOptions(encoding, lineEnds));
    }
    // Saves to a memory block instead of the file. The result is built from the block's pointer
    // and size, not as a C string, because UTF-16 output contains zero bytes.
    std::string ToMemory(int32_t encoding, int32_t lineEnds) {
        TMemory block;
        TDocSavingOptions o = TextOptions(encoding, lineEnds);
        o.ToMemory = 1;
        o.Dest = &block;
        EXPECT_EQ(Save(T.Doc, o), kSaveDone);
        return std::string(reinterpret_cast<const char*>(block.Data), size_t(block.Size));
    }
    // Files in the folder other than the document: none may be left behind.
    int32_t StrayFiles() const {
        // Looks at the top level of the folder and counts subfolders too, so tests that create
        // their own files there use TemporaryFiles() instead.
        int32_t n = 0;
        for (const auto& entry : fs::directory_iterator(Dir))
            if (entry.path() != Path) ++n;
        return n;
    }

    fs::path Dir, Path;
    // Copied while the fixture is constructed, before a test body can replace the global, so the
    // destructor restores the function that was set before the test.
    std::function<bool(std::u16string_view)> SavedAsk = AskRetryWrite;
    test::TCaretDoc T;
};

// Each encoding with text its character set holds.
struct TEncodingSample {
    int32_t Encoding;
    std::u16string_view Text;
};
// The code page rows hold just characters that their page can represent; otherwise the round trip
// below could not return the same text. Several Unicode rows include characters beyond U+FFFF,
// which take a surrogate pair in UTF-16 and four bytes in UTF-8.
constexpr TEncodingSample kSamples[] = {
        {kEncodingUtf8, u"Gr\u00FC\u00DFe \u4E2D \U0001F600"},
        {kEncodingUtf8Bom, u"\u20AC 5 \U00020000"},
        {kEncodingUtf16LE, u"\u0416\u0438\u0437\u043D\u044C \U0001F600"},
        {kEncodingUtf16BE, u"\u05E9\u05DC\u05D5\u05DD"},
        {kEncodingCp1250, u"\u017Elu\u0165ou\u010Dk\u00FD"},
        {kEncodingCp1251, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {kEncodingCp1252, u"caf\u00E9 \u20AC"},
        {kEncodingCp1253, u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
        {kEncodingCp1254, u"\u011Fa\u015F\u0131"},
        {kEncodingCp1255, u"\u05E9\u05DC\u05D5\u05DD"},
        {kEncodingCp1256, u"\u0645\u0631\u062D\u0628\u0627"},
        {kEncodingCp1257, u"\u0101\u017Eu\u013C\u0137"},
};

TEST_F(SaveTest, EveryEncodingAndLineEndStyleWritesTheExpectedBytes) {
    for (const TEncodingSample& sample : kSamples) {
        for (int32_t style = 0; style < kLineEndStyleCount; ++style) {
            // The same document serves each combination, so the paragraphs of the previous pass
            // have to go first.
            test::ClearStories(T.Doc);
            T.Text(u"First line");
            T.Text(sample.Text);
            // An empty paragraph writes nothing but its line end, which is why the expected text
            // has two line ends in a row before "last".
            T.Text(u"");
            T.Text(u"last");
            ASSERT_EQ(SaveText(sample.Encoding, style), kSaveDone);
            const std::u16string lineEnd(LineEndUnits(style));
            // The expected text is joined by hand: a line end stands between paragraphs, and none
            // follows the last one in a file.
            const std::u16string text =
                    u"First line" + lineEnd + std::u16string(sample.Text) + lineEnd + lineEnd + u"last";
            const std::string expected = std::string(ByteOrderMark(sample.Encoding)) + Encode(text, sample.Encoding);
            EXPECT_EQ(FileBytes(Path), expected) << sample.Encoding << " " << style;
            // Read back with the same encoding, the text is what was saved.
            std::u16string back;
            // The mark is cut off before decoding, as it is not part of the text. The temporary
            // string behind the view lives until the end of this statement, so the view is valid
            // throughout the call.
            AppendDecoded(std::string_view(FileBytes(Path)).substr(ByteOrderMark(sample.Encoding).size()),
                          sample.Encoding, back);
            EXPECT_EQ(back, text) << sample.Encoding << " " << style;
        }
    }
    // Every save in the loops wrote to the same path, so one left-over per save would add up here.
    EXPECT_EQ(StrayFiles(), 0);
}

// Special characters are stored as escape items, not as text, and the writer has to turn each into
// plain characters. A line break follows the chosen line-end style, a page break becomes a form
// feed, and the note number leaves no trace.
TEST_F(SaveTest, SpecialCharactersBecomeTheirPlainForms) {
    T.Add({test::Txt(u"a"), Esc(kEscSpecialChar, int32_t(kCharTab)), test::Txt(u"b"),
           Esc(kEscSpecialChar, int32_t(kCharLineBreak)), test::Txt(u"c"),
           Esc(kEscSpecialChar, int32_t(kCharPageBreak)), Esc(kEscSpecialChar, int32_t(kCharNonBreakingSpace)),
           Esc(kEscSpecialChar, int32_t(kCharNonBreakingHyphen)), Esc(kEscSpecialChar, int32_t(kCharOptionalHyphen)),
           Esc(kEscSpecialChar, int32_t(kCharNoteNumber)), test::Txt(u"d")});
    ASSERT_EQ(SaveText(kEncodingUtf8, kLineEndCrLf), kSaveDone);
    // In UTF-8 the non-breaking space is C2 A0, the non-breaking hyphen E2 80 91 and the optional
    // hyphen C2 AD. The literal is split before "d" because d is a hexadecimal digit and would
    // otherwise be read as part of the \xAD escape.
    EXPECT_EQ(FileBytes(Path),
              "a\tb\r\nc\f\xC2\xA0\xE2\x80\x91\xC2\xAD"
              "d");
    // The code pages lack the non-breaking hyphen: the program's own code.
    ASSERT_EQ(SaveText(kEncodingCp1252, kLineEndLf), kSaveDone);
    EXPECT_EQ(FileBytes(Path),
              "a\tb\nc\f\xA0\x10\xAD"
              "d");
}

TEST_F(SaveTest, TableRowsAreTabSeparatedLines) {
    T.Text(u"before");
    T.Table(2, 3);
    T.Text(u"after");
    ASSERT_EQ(SaveText(kEncodingUtf8, kLineEndLf), kSaveDone);
    // Cells are separated by tabs, and the last cell of a row is followed by the line end instead.
    // The 2 by 3 table therefore gives two lines with two tabs each, between the ordinary
    // paragraphs.
    EXPECT_EQ(FileBytes(Path), "before\nr0c0\tr0c1\tr0c2\nr1c0\tr1c1\tr1c2\nafter");
}

TEST_F(SaveTest, MemoryOutputHasNoByteOrderMarkAndKeepsTheLastLineEnd) {
    T.Text(u"one");
    T.Text(u"two");
    // The encoding asks for a byte order mark, yet memory output starts with the text itself. The
    // last paragraph keeps its line end here, whereas in a file it has none.
    EXPECT_EQ(ToMemory(kEncodingUtf8Bom, kLineEndCrLf), "one\r\ntwo\r\n");
    // Ten UTF-16 units make 20 bytes: three letters and two line-end units per paragraph, high
    // byte first. The length has to be given, since the literal starts with a zero byte and would
    // otherwise end at once.
    EXPECT_EQ(ToMemory(kEncodingUtf16BE, kLineEndLfCr), std::string("\0o\0n\0e\0\n\0\r\0t\0w\0o\0\n\0\r", 20));
    // The document has a file name, so this shows that the memory save did not write there as
    // well.
    EXPECT_FALSE(fs::exists(Path));
}

TEST_F(SaveTest, ListLabelsGoToFilesOnly) {
    TAutoList numbered;
    TAutoList bullets;
    bullets.Levels[0].NumberStyle = kNumberBullet;
    TPar& one = T.Text(u"first");
    TPar& two = T.Text(u"dot");
    // Paragraphs refer to a list by its handle. The fields are set directly here, so the labels
    // are marked stale and renumbered by hand before the save reads them.
    one.Format.List = int32_t(numbered.Handle);
    two.Format.List = int32_t(bullets.Handle);
    T.Doc.ListLabelsStale = true;
    T.Doc.RenumberLists();
    ASSERT_EQ(SaveText(kEncodingUtf8, kLineEndLf), kSaveDone);
    const std::string saved = FileBytes(Path);
    // A bullet becomes an asterisk and a space in the file. For the numbered paragraph the test
    // checks the text and leaves the form of the number open.
    EXPECT_NE(saved.find("* dot"), std::string::npos) << saved;
    EXPECT_NE(saved.find("first"), std::string::npos);
    // The same two paragraphs go to memory without labels, so the difference comes from the
    // destination and not from the lists.
    EXPECT_EQ(ToMemory(kEncodingUtf8, kLineEndLf), "first\ndot\n");
    // The lists are locals and are destroyed before the fixture's document, so the paragraphs must
    // stop naming their handles first.
    one.Format.List = two.Format.List = 0;
}

TEST_F(SaveTest, ReplacesTheFileKeepingPermissionsAndTheKeptHandle) {
    WriteFileBytes(Path, "an old and much longer content of the file");
    ASSERT_EQ(chmod(Path.c_str(), 0640), 0);
    // Puts the document in the state it has after opening a file: it holds the file for reading
    // and writing and lets others only read. The save has to replace the file in spite of this
    // handle.
    T.Doc.FileHandle.Reset(CreateFileW(reinterpret_cast<LPCWSTR>(T.Doc.FileName.c_str()), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(T.Doc.FileHandle.IsOpen());
    T.Text(u"short");
    ASSERT_EQ(SaveText(), kSaveDone);
    EXPECT_EQ(FileBytes(Path), "short");
    struct stat st {};
    ASSERT_EQ(stat(Path.c_str(), &st), 0);
    // The text now sits in a new file, so the mode 0640 has to be carried over from the old one.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The document holds the new file open again, denying writes to others.
    ASSERT_TRUE(T.Doc.FileHandle.IsOpen());
    char buffer[8] = {};
    DWORD read = 0;
    // Reading starts at the front whatever position the save left the handle at. Getting "short"
    // through it shows that the handle refers to the new content and not to the replaced file.
    SetFilePointer(T.Doc.FileHandle.Get(), 0, nullptr, FILE_BEGIN);
    ASSERT_TRUE(ReadFile(T.Doc.FileHandle.Get(), buffer, 5, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "short");
    // This request shares both reading and writing, so a refusal has to come from the sharing mode
    // of the document's own handle.
    const HANDLE other = CreateFileW(reinterpret_cast<LPCWSTR>(T.Doc.FileName.c_str()), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(StrayFiles(), 0);
}

// Writes beyond the limit fail (EFBIG) for as long as the object lives.
class TFileSizeLimit {
public:
    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
    // the write returns an error that the save code can handle. The limit holds for the whole
    // process, so keep the object's life short.
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        Set(bytes);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }
    void Set(rlim_t bytes) {
        rlimit limit = Saved;
        // Only the soft limit is lowered, and never above the hard one. An ordinary process may
        // raise its soft limit again up to the hard limit, which Lift() and the destructor rely
        // on.
        limit.rlim_cur = std::min(bytes, Saved.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Removes the limit but leaves the signal ignored until the object is destroyed.
    void Lift() { setrlimit(RLIMIT_FSIZE, &Saved); }

private:
    rlimit Saved{};
    void (*OldHandler)(int) = nullptr;
};

// Counts "0 1 2 ..." until there are at least n units. For 30000 the length comes out exact: 20 +
// 270 + 3600 units for the numbers below 1000, then 5222 numbers of five units each, ending in
// "6221 ". As no number repeats within a line, a lost or doubled piece shows up in a comparison.
std::u16string LongLine(int32_t n) {
    std::u16string s;
    for (int32_t i = 0; s.size() < size_t(n); ++i) s += Utf8ToUtf16(std::to_string(i) + " ");
    return s;
}

TEST_F(SaveTest, AWriteErrorLeavesTheOldFileIntact) {
    WriteFileBytes(Path, "the old text");
    // Eight lines of 30000 bytes and seven line ends make 240,007 bytes, so the limit of 100,000
    // is reached in the middle of the text.
    for (int32_t i = 0; i < 8; ++i) T.Text(LongLine(30000));
    int32_t asked = 0;
    AskRetryWrite = [&](std::u16string_view) {
        ++asked;
        return false;  // Cancel
    };
    {
        const TFileSizeLimit limit(100000);
        // Set so that the check at the end means something: a failed save has to leave the
        // document marked as changed.
        T.Doc.Modified = 1;
        EXPECT_EQ(SaveText(), kSaveFailed);
    }
    // One question for the whole save: after Cancel, neither the remaining text nor the clean-up
    // may ask again.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(FileBytes(Path), "the old text");
    EXPECT_EQ(StrayFiles(), 0);
    EXPECT_EQ(T.Doc.Modified, 1);
}

// The DOCX and Word writers hand their file to the same replacement as the
// others: a write error leaves the old file and nothing beside it.
TEST_F(SaveTest, AWriteErrorInAnOfficeFormatLeavesTheOldFileIntact) {
    for (int32_t i = 0; i < 8; ++i) T.Text(LongLine(30000));
    AskRetryWrite = [](std::u16string_view) { return false; };  // Cancel
    for (const int32_t format : {int32_t(kFormatDocx), int32_t(kFormatDoc)}) {
        // Each format starts from the same old file, written before the limit applies.
        WriteFileBytes(Path, "the old text");
        {
            // The limit has to be small enough for both writers to reach it. A DOCX is a zip
            // package and may end up far smaller than the 240,000 characters that go into it.
            const TFileSizeLimit limit(1000);
            TDocSavingOptions o;
            o.Format = format;
            o.Range = MainTextRange(T.Doc);
            EXPECT_EQ(Save(T.Doc, o), kSaveFailed) << format;
        }
        EXPECT_EQ(FileBytes(Path), "the old text") << format;
        EXPECT_EQ(StrayFiles(), 0) << format;
    }
}

TEST_F(SaveTest, ARetryAfterAShortWriteContinuesWithoutRepeatingBytes) {
    WriteFileBytes(Path, "the old text");
    for (int32_t i = 0; i < 8; ++i) T.Text(LongLine(30000));
    // The optional lets the test end the limit at a chosen point, and in_place builds the object
    // where it stays. A copy would restore the limit and the signal a second time when destroyed.
    std::optional<TFileSizeLimit> limit(std::in_place, 100000);
    int32_t asked = 0;
    // The limit is lifted before the answer, so the retry that follows finds room. The write that
    // crosses the limit can store its first part, up to byte 100,000, and then fail; the retry has
    // to go on from there. Writing the whole block again would repeat that part.
    AskRetryWrite = [&](std::u16string_view) {
        ++asked;
        limit->Lift();  // the disk has room again
        return true;
    };
    ASSERT_EQ(SaveText(), kSaveDone);
    limit.reset();
    EXPECT_EQ(asked, 1);
    std::string expected;
    // The full text of 240,007 bytes, so a gap or a repetition anywhere makes the comparison fail.
    for (int32_t i = 0; i < 8; ++i) expected += Utf16ToUtf8(LongLine(30000)) + (i < 7 ? "\n" : "");
    EXPECT_EQ(FileBytes(Path), expected);
}

TEST_F(SaveTest, SavedStateCopiesAndTheRevisionTime) {
    T.Text(u"text");
    T.Doc.Modified = 1;
    T.Doc.Format = kFormatRtf;
    // A fixed clock gives the save a time that can be recognised afterwards. The clock is global
    // and the fixture does not reset it, so the test puts the real one back at its end.
    SaveClock = [] { return TDateTime(45000.5); };
    TDocSavingOptions copy = TextOptions(kEncodingUtf8, kLineEndLf);
    // A save with soCopy writes the file but leaves the document's own state alone: still
    // modified, still RTF, and with its old modification time.
    copy.Flags = soCopy;
    ASSERT_EQ(Save(T.Doc, copy), kSaveDone);
    EXPECT_EQ(T.Doc.Modified, 1);
    EXPECT_EQ(T.Doc.Format, kFormatRtf);
    EXPECT_NE(T.Doc.Props.ModificationTime, TDateTime(45000.5));
    // The same save without the flag makes the file the document's own: the changed mark is
    // cleared, and the format and the time are taken over.
    ASSERT_EQ(SaveText(), kSaveDone);
    EXPECT_EQ(T.Doc.Modified, 0);
    EXPECT_EQ(T.Doc.Format, kFormatTxt);
    EXPECT_EQ(T.Doc.Props.ModificationTime, TDateTime(45000.5));
    // "text" is four bytes in UTF-8 without a mark.
    EXPECT_EQ(T.Doc.StoredFileSize, 4);
    ASSERT_FALSE(RecentDocuments().empty());
    EXPECT_EQ(RecentDocuments().front(), T.Doc.FileName);
    SaveClock = [] { return Now(); };
}

TEST_F(SaveTest, FormatsWithoutAWriterFailCleanly) {
    WriteFileBytes(Path, "kept");
    T.Text(u"text");
    // SaveMarks is shared by the whole process, so the test copies it and puts it back before the
    // checks on the files.
    const TSaveMarks marks = SaveMarks;
    SaveMarks.RunsHidden = true;
    // -1 is what FormatOfFileName() gives for a name whose extension it does not know, so it can
    // reach Save() as a format.
    for (const int32_t format : {-1}) {
        TDocSavingOptions o = TextOptions(0, 0);
        o.Format = format;
        EXPECT_EQ(Save(T.Doc, o), kSaveFailed) << format;
    }
    SaveMarks = marks;
    EXPECT_EQ(FileBytes(Path), "kept");
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(SaveTest, DamagedDocumentsSaveWithoutCrashing) {
    auto* font = new TRegFont(u"Gone", 0);
    // The handle is read while the font still exists and used after its deletion, which gives the
    // document a reference to a font that is gone.
    const THandle staleFont = font->Handle;
    delete font;
    T.Add({Esc(kCharFont, staleFont), Esc(kCharColor, kUndefined32), Esc(kCharHighlight, kUndefined32),
           test::Txt(u"caf\u00E9")});
    TPar& listed = T.Text(u"stale list");
    listed.Format.List = 0x7FFFFFF0;                     // names no list
    listed.Format.Borders = 30000;                       // beyond the border-set table
    T.Doc.TableRows.Add(std::make_unique<TTableRow>());  // a row without cells
    TTableRow* huge = T.Doc.TableRows.Add(std::make_unique<TTableRow>());
    // The row claims 1000 cells although the test fills in none. No paragraph is placed in either
    // row, so neither may add anything to the saved text.
    huge->CellCount = 1000;
    EXPECT_EQ(SaveText(), kSaveDone);
    // The references to a missing font, undefined colours, a list and borders do not touch the
    // characters, so the plain text comes out whole.
    EXPECT_EQ(FileBytes(Path), "caf\xC3\xA9\nstale list");

    TDocSavingOptions rtf = TextOptions(0, 0);
    rtf.Format = kFormatRtf;
    TMemory block;
    rtf.ToMemory = 1;
    rtf.Dest = &block;
    // The output object is built directly, which lets the test look at the collected tables
    // without running a writer.
    DocWriterOutput out(T.Doc, rtf);
    out.CollectFontsAndColors();
    ASSERT_GE(out.Colors.Count, 1);
    // The automatic colour has entry 0 even when the document's colours are undefined. The count
    // is checked as at least one, leaving open whether an undefined colour gets an entry.
    EXPECT_EQ(out.Colors.Get<intptr_t>(0), intptr_t(kAutoColor));
    // Zero stands for no list; real lists are numbered from 1.
    EXPECT_EQ(out.ListNumber(nullptr), 0);
    // Takes the invalid list handle out again before the fixture destroys the document.
    listed.Format.List = 0;
}

TEST_F(SaveTest, ADocumentWithoutColoursHasTheAutomaticColourAlone) {
    T.Text(u"plain");
    TDocSavingOptions rtf = TextOptions(0, 0);
    rtf.Format = kFormatRtf;
    TMemory block;
    rtf.ToMemory = 1;
    rtf.Dest = &block;
    DocWriterOutput out(T.Doc, rtf);
    out.CollectFontsAndColors();
    ASSERT_EQ(out.Colors.Count, 1);
    EXPECT_EQ(out.ColorNumber(kAutoColor), 0);
    // The text names no font of its own, so the font of the default character format has to count
    // as used.
    EXPECT_TRUE(out.IsFontUsed(HandleTo<TRegFont>(THandle(DefaultCharFormat()[kCharFont]))));
}

TEST_F(SaveTest, FontsColoursAndListsInUse) {
    TRegFont greek(u"Test Greek", 0);
    TAutoList list;
    // Red-channel value 0x0000FF occurs twice, as text and as underline colour, and has to share
    // one entry. The highlight and underline codes come after the last character and are still
    // collected.
    T.Add({Esc(kCharFont, greek.Handle), Esc(kCharColor, 0x0000FF), test::Txt(u"\u03A9 and \u0416"),
           Esc(kCharHighlight, 0x00FF00), Esc(kCharUnderlineColor, 0x0000FF)});
    T.Text(u"item").Format.List = int32_t(list.Handle);
    TDocSavingOptions rtf = TextOptions(0, 0);
    rtf.Format = kFormatRtf;
    TMemory block;
    rtf.ToMemory = 1;
    rtf.Dest = &block;
    DocWriterOutput out(T.Doc, rtf);
    out.CollectFontsAndColors();
    // Entry 0 is the automatic colour, and the others follow in the order they were met: 0x0000FF
    // as 1, 0x00FF00 as 2.
    ASSERT_EQ(out.Colors.Count, 3);
    EXPECT_EQ(out.ColorNumber(kAutoColor), 0);
    EXPECT_EQ(out.ColorNumber(0x0000FF), 1);
    EXPECT_EQ(out.ColorNumber(0x00FF00), 2);
    EXPECT_TRUE(out.IsFontUsed(&greek));
    // The mask has one bit for each script found in text of this font. The Latin letters and
    // spaces of " and " add no bit.
    EXPECT_EQ(out.FontCharsetMask(&greek), (1u << 4) | (1u << 2));  // Greek and Cyrillic
    EXPECT_EQ(out.ListNumber(&list), 1);
    // The list is a local and goes before the document does, so the second paragraph lets go of it
    // here.
    T.Doc.Par(1)->Format.List = 0;
}

TEST_F(SaveTest, FormatLossQuestionForPlainText) {
    T.Text(u"uniform");
    // The tab is an escape item like a format change, but plain text can hold it, so it must not
    // count as lost formatting.
    T.Add({test::Txt(u"a"), Esc(kEscSpecialChar, int32_t(kCharTab)), test::Txt(u"b")});
    // False means that the save may go ahead, true that the caller should not go on with this
    // format. RTF keeps the formatting and needs no question.
    EXPECT_FALSE(CheckSaveFormat(T.Doc, nullptr, kFormatTxt));
    EXPECT_FALSE(CheckSaveFormat(T.Doc, nullptr, kFormatRtf));
    EXPECT_TRUE(CheckSaveFormat(T.Doc, nullptr, kFormatOdt));  // not savable
    T.Add({Esc(kCharBold, 1), test::Txt(u"bold")});
    // The stand-in answers No: the caller lets the user choose again. A
    // range asks each time; one of uniform formatting loses nothing.
    TDocRange mixed = ParRange(T.Doc, 1);
    mixed.End = ParRange(T.Doc, 2).End;
    EXPECT_TRUE(CheckSaveFormat(T.Doc, &mixed, kFormatTxt));
    EXPECT_TRUE(CheckSaveFormat(T.Doc, &mixed, kFormatTxt));
    // Bold throughout counts as uniform: what matters is a difference within the range, not
    // whether it departs from the default format.
    const TDocRange bold = ParRange(T.Doc, 2);
    EXPECT_FALSE(CheckSaveFormat(T.Doc, &bold, kFormatTxt));
    // The whole document asks once.
    EXPECT_TRUE(CheckSaveFormat(T.Doc, nullptr, kFormatTxt));
    // The question put for the whole document is remembered, and afterwards the mixed range, which
    // asked each time before, is let through as well.
    EXPECT_FALSE(CheckSaveFormat(T.Doc, nullptr, kFormatTxt));
    EXPECT_FALSE(CheckSaveFormat(T.Doc, &mixed, kFormatTxt));
}

TEST_F(SaveTest, EncipheredDocumentsCarryHeaderBodyAndCheckValue) {
    // The body just has to be long and recognisable. The running size in each piece keeps the text
    // from repeating exactly.
    std::string body = "{\\rtf1 ";
    while (body.size() < 150000) body += "enciphered text " + std::to_string(body.size()) + " ";
    body += "}";
    // The document keeps its password enciphered for the session, not as plain text, so the test
    // has to store it in that form.
    T.Doc.Password = EncryptionManager().EncipherSessionText("s3cret");
    TDocSavingOptions options = TextOptions(0, 0);
    options.Format = kFormatCod;
    {
        DocWriterOutput out(T.Doc, options);
        out.File = CreateFileW(reinterpret_cast<LPCWSTR>(T.Doc.FileName.c_str()), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(out.File, INVALID_HANDLE_VALUE);
        // The body comes in pieces of every size across the buffer's flushes.
        const auto writeBody = [&](DocWriterOutput& o) {
            // Piece sizes run 1, 4, 13, 40, 121 and so on up to 29524, then wrap round at 70001 to
            // 18572, 55717 and 27150. The last piece is cut to what is left of the body.
            for (size_t at = 0, piece = 1; at < body.size(); at += piece, piece = piece * 3 % 70001 + 1)
                o.EmitBytes(body.data() + at, int32_t(std::min(piece, body.size() - at)));
            return kSaveDone;
        };
        EXPECT_EQ(WriteEnciphered(T.Doc, out, writeBody), kSaveDone);
        // The test opened this handle and closes it itself. It was opened without sharing, so it
        // has to be closed before the file is read back.
        CloseHandle(out.File);
    }
    const std::string file = FileBytes(Path);
    // The enciphered body is as long as the plain one, so the file is exactly header, body and
    // check value.
    ASSERT_EQ(file.size(), size_t(kCodHeaderSize) + body.size() + kCodCheckValueSize);
    EXPECT_TRUE(IsCodHeader({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, int64_t(file.size())));
    EXPECT_EQ(file.find("enciphered text"), std::string::npos);
    // Reads the file the way an opener has to: header first, then the body, then the check value.
    // The manager keeps its state from call to call, so the order matters.
    const auto open = [&](std::string_view password, std::string& plain) {
        TEncryptionManager& cipher = EncryptionManager();
        std::array<uint8_t, kCodHeaderSize> header{};
        std::memcpy(header.data(), file.data(), kCodHeaderSize);
        // The header is accepted with the wrong password too; the mismatch shows only in the check
        // value at the end.
        EXPECT_TRUE(cipher.OpenHeader(header, password));
        // Deciphering works in place, so it gets a copy. The enciphered bytes in file stay
        // unchanged for the second attempt.
        plain = file.substr(kCodHeaderSize, body.size());
        cipher.Decipher({reinterpret_cast<uint8_t*>(plain.data()), plain.size()});
        std::array<uint8_t, kCodCheckValueSize> check{};
        std::memcpy(check.data(), file.data() + file.size() - kCodCheckValueSize, kCodCheckValueSize);
        return cipher.VerifyCheckValue(check);
    };
    std::string plain;
    EXPECT_TRUE(open("s3cret", plain));
    EXPECT_EQ(plain, body);
    EXPECT_FALSE(open("wrong", plain));
}

TEST_F(SaveTest, SavingUnderANewNameTakesTheNameOrLeavesEverything) {
    WriteFileBytes(Path, "old");
    T.Doc.FileHandle.Reset(CreateFileW(reinterpret_cast<LPCWSTR>(T.Doc.FileName.c_str()), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    T.Text(u"new text");
    // The encoding is set on the document because SaveUnderName() takes no saving options; the
    // bytes checked at the end show that it was used.
    T.Doc.TextEncoding = kEncodingUtf16LE;
    const std::u16string oldName = T.Doc.FileName;
    const HANDLE oldHandle = T.Doc.FileHandle.Get();

    const std::u16string missing = Utf8ToUtf16((Dir / "no such folder" / "x.txt").string());
    const TSaveMarks marks = SaveMarks;
    SaveMarks.RunsHidden = true;
    EXPECT_EQ(SaveUnderName(T.Doc, missing, kFormatTxt), kSaveFailed);
    SaveMarks = marks;
    // After a failure the document still has its old name and the very same handle, not a reopened
    // one.
    EXPECT_EQ(T.Doc.FileName, oldName);
    EXPECT_EQ(T.Doc.FileHandle.Get(), oldHandle);

    const fs::path target = Dir / "copy.txt";
    ASSERT_EQ(SaveUnderName(T.Doc, Utf8ToUtf16(target.string()), FormatOfFileName(u"copy.txt")), kSaveDone);
    EXPECT_EQ(T.Doc.FileName, Utf8ToUtf16(target.string()));
    EXPECT_TRUE(T.Doc.FileHandle.IsOpen());
    EXPECT_NE(T.Doc.FileHandle.Get(), oldHandle);
    // Two bytes of mark and eight characters of two bytes, low byte first, make 18. The length is
    // given because of the zero bytes in the literal.
    EXPECT_EQ(FileBytes(target), std::string("\xFF\xFEn\0e\0w\0 \0t\0e\0x\0t\0", 18));
    // Saving under another name leaves the file of the old name as it was.
    EXPECT_EQ(FileBytes(Path), "old");
}

// ---- the document's own file, errors and killed saves ----

// Opens a file as the program does: the document keeps it open.
std::unique_ptr<TDoc> OpenFilePath(const fs::path& path) {
    // The caller owns the document; a null result means that the file could not be opened.
    auto doc = CreateHiddenDoc();
    TDocOpeningOptions options;
    options.FileName = Utf8ToUtf16(path.string());
    if (!Open(*doc, options)) return nullptr;
    return doc;
}

// The inode the document's kept handle has open.
uint64_t KeptInode(TDoc& doc) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(doc.FileHandle.Get(), &info)) return 0;
    // The two 32-bit halves form one number: high 1 and low 2 give 0x100000002. The cast comes
    // before the shift because a 32-bit value can't be shifted by 32.
    return uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

// stat follows symbolic links, so a link gives the inode of the file it points to. A missing file
// gives 0.
uint64_t InodeOf(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

// Names of the temporary files of replacement writes in a folder.
std::vector<std::string> TemporaryFiles(const fs::path& folder) {
    // Replacement files are recognised by the start of their names, ".vlx-". Other files a test
    // puts in the folder are not counted, which StrayFiles() would do.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".vlx-")) names.push_back(entry.path().string());
    return names;
}

// Records the messages shown and answers Cancel.
struct TShownMessages {
    TShownMessages() {
        // The hook is global and holds a pointer to this object, so the object must stay where it
        // was built. Its destructor clears the hook instead of restoring an earlier one, so two of
        // these must not overlap.
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Shown.emplace_back(text);
            return kResultCancel;
        };
    }
    ~TShownMessages() { MessageBoxHook = nullptr; }
    std::vector<std::string> Shown;
};

TEST_F(SaveTest, SavingOntoTheOpenFileReplacesItThroughAnyNameAndKeepsThePictures) {
    // RTF holds picture data as hexadecimal digits, hence the conversion before it is put into the
    // document text.
    const std::string png = Hex(ReadFileBytes(std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_drawing.png"));
    const fs::path own = Dir / "own.rtf";
    WriteFileBytes(own, "{\\rtf1\\ansi before{\\pict\\pngblip\\picwgoal600\\pichgoal300 " + png + "} after\\par}");
    ASSERT_EQ(chmod(own.c_str(), 0640), 0);
    // The link's target is the bare file name, which is resolved within the folder of the link.
    fs::create_symlink(own.filename(), Dir / "link.rtf");
    const TSaveMarks marks = SaveMarks;
    SaveMarks.RunsHidden = true;
    auto doc = OpenFilePath(own);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->FileHandle.IsOpen());
    ASSERT_EQ(doc->Shapes.Count, 1);
    // Three spellings of one file: its plain path, a path through ".", which fs::path keeps as
    // written, and the symbolic link. Each has to be seen as the file the document already holds
    // open.
    for (const fs::path& name : {own, Dir / "." / "own.rtf", Dir / "link.rtf"}) {
        // Read anew in each round, since the previous round has already replaced the file.
        const uint64_t old = InodeOf(own);
        ASSERT_EQ(SaveUnderName(*doc, Utf8ToUtf16(name.string()), kFormatRtf), kSaveDone) << name;
        EXPECT_TRUE(doc->FailureReason.empty());
        // A new file took the old one's place, and the document holds it.
        EXPECT_NE(InodeOf(own), old);
        EXPECT_EQ(KeptInode(*doc), InodeOf(own));
        struct stat st {};
        ASSERT_EQ(stat(own.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        // Saving through the link replaces the file behind it. Renaming onto the link itself would
        // have turned it into an ordinary file and left own.rtf old.
        EXPECT_TRUE(fs::is_symlink(Dir / "link.rtf"));
        EXPECT_TRUE(TemporaryFiles(Dir).empty());
    }
    TDocSavingOptions options;
    options.Format = kFormatRtf;
    options.Range = MainTextRange(*doc);
    // An ordinary save under the current name has to do the same as the three saves by name before
    // it.
    ASSERT_EQ(Save(*doc, options), kSaveDone);
    EXPECT_EQ(KeptInode(*doc), InodeOf(own));
    SaveMarks = marks;
    // Destroys the document, which closes the kept handle, so the file can be opened afresh below.
    doc.reset();

    // The saved file has everything, the picture read from the old file too.
    const std::string saved = FileBytes(own);
    EXPECT_NE(saved.find("before"), std::string::npos);
    EXPECT_NE(saved.find("\\pict"), std::string::npos);
    auto again = OpenFilePath(own);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Shapes.Count, 1);
}

// The reason of each failure to save goes with the message and stays with
// the document.
TEST_F(SaveTest, SaveErrorsSayWhy) {
    T.Text(u"text");
    fs::create_directories(Dir / "folder.txt");
    fs::create_directories(Dir / "locked");
    // Without write permission no file can be created in the folder. It stays empty, so the
    // fixture can still delete it, as that takes write permission on the parent folder.
    ASSERT_EQ(chmod((Dir / "locked").c_str(), 0555), 0);
    WriteFileBytes(Dir / "held.txt", "held");
    const std::u16string held = Utf8ToUtf16((Dir / "held.txt").string());
    // Stands for another program that has the file open and lets others only read it.
    const HANDLE holder = CreateFileW(reinterpret_cast<LPCWSTR>(held.c_str()), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct TCase {
        fs::path Target;
        std::string Reason;
    };
    const TCase cases[] = {
            {Dir / "none" / "doc.txt", "No such file or directory."},
            {Dir / "folder.txt", "Is a directory."},
            {Dir / "locked" / "doc.txt", "Permission denied."},  // not for the superuser
            {Dir / "held.txt", "The file is in use by another program or document."},
    };
    for (const TCase& c : cases) {
        // Permission bits do not stop the superuser, so this case would save successfully there.
        if (c.Target.parent_path() == Dir / "locked" && geteuid() == 0) continue;
        // A new recorder for each case, so the count of one message below belongs to this save
        // alone.
        TShownMessages messages;
        T.Doc.FileName = Utf8ToUtf16(c.Target.string());
        EXPECT_EQ(SaveText(), kSaveFailed) << c.Target;
        EXPECT_EQ(T.Doc.FailureReason, c.Reason) << c.Target;
        ASSERT_EQ(messages.Shown.size(), 1u) << c.Target;
        // The message names the target and gives the reason after a carriage return, in the same
        // words that the document keeps.
        EXPECT_EQ(messages.Shown[0], "Cannot create file \"" + c.Target.string() + "\".\r" + c.Reason);
    }
    CloseHandle(holder);
    EXPECT_EQ(FileBytes(Dir / "held.txt"), "held");
    T.Doc.FileName = Utf8ToUtf16(Path.string());
    EXPECT_EQ(SaveText(), kSaveDone);
    // A successful save clears the reason left by the failures before it.
    EXPECT_TRUE(T.Doc.FailureReason.empty());
}

// A save onto a full disk, in a child process with a small file system of
// its own.
TEST_F(SaveTest, ASaveOntoAFullDiskSaysSo) {
    for (int32_t i = 0; i < 8; ++i) T.Text(LongLine(30000));
    const fs::path small = Dir / "small";
    fs::create_directories(small);
    // The namespaces and the mount belong to the child alone and vanish with it, so the test
    // process keeps its own view of the file system.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Our own mount namespace (in a user namespace of our own when not
        // the superuser), so that the mount is seen by nobody else.
        const uid_t uid = geteuid();
        // Both ids are read before unshare: in a new user namespace without a mapping they would
        // show the overflow id instead. Exit code 77 tells the parent to skip the test.
        const gid_t gid = getegid();
        if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
        if (uid != 0) {
            // For an ordinary user the kernel refuses gid_map until setgroups is denied, so this
            // line has to come first. The maps then make id 0 inside stand for the user's own id
            // outside, which gives the child the right to mount.
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        // Mounts are made private first, as a shared one would pass the new mount on to the outer
        // namespace. The 64 KB file system has room for the short old text but not for the 240,007
        // bytes of the save.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        const fs::path target = small / "doc.txt";
        WriteFileBytes(target, "the old text");
        T.Doc.FileName = Utf8ToUtf16(target.string());
        TShownMessages messages;
        int code = 0;
        if (SaveText() != kSaveFailed)
            code = 1;
        else if (T.Doc.FailureReason != "No space left on device.")
            code = 2;
        else if (messages.Shown !=
                 std::vector<std::string>{"Error writing file \"" + target.string() + "\".\rNo space left on device."})
            code = 3;
        else if (FileBytes(target) != "the old text" || !TemporaryFiles(small).empty())
            code = 4;
        // _exit skips destructors and the test framework's own end of run. Otherwise the child
        // would delete the folder that the parent still uses.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 saved, 2 reason, 3 message, 4 files";
}

// A save killed at any moment leaves the old or the new file whole and at
// most the one temporary file of its own, which the next save in the folder
// removes once it is old enough to be taken for left behind.
TEST_F(SaveTest, AKilledSaveLeavesOneTemporaryFileThatALaterSaveRemoves) {
    for (int32_t i = 0; i < 16; ++i) T.Text(LongLine(30000));
    std::string whole;
    for (int32_t i = 0; i < 16; ++i) whole += Utf16ToUtf8(LongLine(30000)) + (i < 15 ? "\n" : "");
    WriteFileBytes(Path, "the old text");
    // The kills fall at different moments in each run, so the checks below must hold wherever a
    // save was interrupted.
    std::mt19937 rng(std::random_device{}());
    // Rounds until three kills left a file behind (most do).
    int32_t leftBehind = 0;
    for (int32_t round = 0; round < 30 && leftBehind < 3; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Many saves in a row make it likely that the kill hits one at work and not the time
            // before or after.
            for (int32_t n = 0; n < 1000; ++n) SaveText();
            _exit(0);
        }
        // Waits from 0 up to just under 40 milliseconds. SIGKILL can't be caught, so the child has
        // no chance to tidy up.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
        kill(child, SIGKILL);
        // Once the child has been waited for, it can no longer change the folder, and what is
        // found below is final.
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        const std::vector<std::string> temps = TemporaryFiles(Dir);
        // Saves that finished before the kill have renamed their temporary files away, so only the
        // interrupted one can have left its file.
        ASSERT_LE(temps.size(), 1u) << round;
        leftBehind += int32_t(temps.size());
        const std::string now = FileBytes(Path);
        EXPECT_TRUE(now == "the old text" || now == whole) << round << ": " << now.size() << " bytes";
        struct stat target {};
        ASSERT_EQ(stat(Path.c_str(), &target), 0);
        for (const std::string& temp : temps) {
            struct stat st {};
            ASSERT_EQ(stat(temp.c_str(), &st), 0);
            // Private while it is written; the target's own permissions once
            // it holds the whole text and only the rename is left.
            EXPECT_TRUE((st.st_mode & 0777) == 0600u || (st.st_mode & 0777) == (target.st_mode & 0777))
                    << std::oct << (st.st_mode & 0777);
            // As if it had been left long ago.
            timespec times[2];
            clock_gettime(CLOCK_REALTIME, &times[0]);
            // Sets access and modification time to twice the stale age in the past. A recent file
            // has to be spared, since it might belong to a save still running elsewhere, so
            // without this the next save would leave it.
            times[0].tv_sec -= 2 * platform::kStaleReplacementSeconds;
            times[1] = times[0];
            utimensat(AT_FDCWD, temp.c_str(), times, 0);
        }
        ASSERT_EQ(SaveText(), kSaveDone);
        EXPECT_TRUE(TemporaryFiles(Dir).empty()) << round;
        EXPECT_EQ(FileBytes(Path), whole);
        // The next round again starts from the old text, so the check for old or new keeps its
        // meaning.
        WriteFileBytes(Path, "the old text");
    }
    EXPECT_EQ(leftBehind, 3);
}

TEST(FormatNames, FormatOfFileName) {
    EXPECT_EQ(FormatOfFileName(u"/a/b.RTF"), kFormatRtf);
    EXPECT_EQ(FormatOfFileName(u"x.cod"), kFormatCod);
    EXPECT_EQ(FormatOfFileName(u"notes.Txt"), kFormatTxt);
    EXPECT_EQ(FormatOfFileName(u"a.DOCX"), kFormatDocx);
    EXPECT_EQ(FormatOfFileName(u"a.doc"), kFormatDoc);
    // The extension is looked for in the last part of the path only; the dot in the folder name
    // must not count. The case of the letters makes no difference.
    EXPECT_EQ(FormatOfFileName(u"dir.rtf/file"), -1);
    EXPECT_EQ(FormatOfFileName(u"plain"), -1);
}

TEST(FormatNames, TagsNamesAndSavableFormats) {
    EXPECT_EQ(FormatTag(kFormatCod), "COD");
    // FormatTag() answers "TXT" for 9, so a caller gets a usable tag here and not an empty one.
    EXPECT_EQ(FormatTag(9), "TXT");
    EXPECT_EQ(FormatDisplayName(kFormatWri), "Windows Write");
    EXPECT_EQ(FormatDisplayName(6), "Plain Text");
    // The numbers are written out, not taken from the constants, so renumbering the formats shows
    // up here. -1, the result for an unknown extension, is not savable.
    for (const int32_t f : {0, 1, 2, 4, 6, 7}) EXPECT_TRUE(IsSavableFormat(f)) << f;
    for (const int32_t f : {3, 5, -1}) EXPECT_FALSE(IsSavableFormat(f)) << f;
}

}  // namespace
}  // namespace vlx
