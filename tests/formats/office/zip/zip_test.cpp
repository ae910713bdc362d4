/*
 * Reads archives made by other tools through TUnpackedZip, writes new ones with TZipFile and
 * ZipFolder, and inspects the results both through the reader and byte by byte. Reading tests open
 * an archive from a handle or from a byte span, look entries up by name, then read them to memory
 * or extract them to disk. Writing tests follow the order CreateArchive, AddFile or AddData,
 * Finish, and the target file is replaced by a successful Finish. Several options are globals,
 * which the fixture resets after a test, along with deleting its scratch folder.
 */
#include "formats/office/zip/zip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawnp gives the child the
// environment of the test.
extern char** environ;

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Twenty lines of 45 bytes make 900 bytes, repetitive enough to deflate well. The fixture archives
// hold this same text, so changing it here breaks the tests that read them.
const std::string kText = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "The quick brown fox jumps over the lazy dog.\n";
    return s;
}();

// A file that cannot be opened gives an empty vector and no error.
std::vector<uint8_t> Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Missing parent folders are created and an existing file is overwritten, so tests can name nested
// paths directly.
void Spit(const fs::path& path, std::string_view data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

std::string Text(const TMemory& m) { return std::string(reinterpret_cast<const char*>(m.Data), size_t(m.Size)); }

// ZIP fields are little-endian: the bytes 50 4B read as 0x4B50. Callers must keep the whole field
// inside the data, as the index is not checked.
uint16_t Le16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | (d[at + 1] << 8)); }
uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(Le16(d, at)) | (uint32_t(Le16(d, at + 2)) << 16);
}

fs::path Fixture(const char* name) { return fs::path(VLX_TEST_DATA) / "zip" / name; }

std::u16string W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

// The items of a listing, in code-unit order (the list's own order follows
// the locale).
std::vector<std::string> Items(const TUnpackedZip& zip) {
    std::vector<std::string> items;
    for (int32_t i = 0; i < zip.GetCount(); ++i) items.push_back(Utf16ToUtf8(zip.GetW(i)));
    // Sorting the UTF-8 bytes makes the result independent of the locale, so expected lists must
    // be written in byte order.
    std::sort(items.begin(), items.end());
    return items;
}

// An archive file opened for reading, as the package readers open theirs.
class TOpenFile {
public:
    explicit TOpenFile(const fs::path& path) {
        const std::u16string name = W(path);
        Handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    }
    ~TOpenFile() {
        // A failed open leaves INVALID_HANDLE_VALUE, which must not be passed to CloseHandle;
        // tests that need the file check for it themselves.
        if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
    }
    HANDLE Handle;
};

// The exit code of `unzip -tq path`, or nothing when unzip is not there.
std::optional<int> UnzipTest(const fs::path& path) {
    // Output and errors of the child go to /dev/null, so the exit code is the one result. The
    // actions are destroyed right after the spawn, ahead of the early returns.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string file = path.string();
    // The argument vector takes pointers to non-const char, so the words are kept in writable
    // arrays.
    char arg0[] = "unzip";
    char arg1[] = "-tq";
    char* argv[] = {arg0, arg1, file.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "unzip", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return std::nullopt;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return std::nullopt;  // not found
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Archives of ours must pass the test of another tool, where it is installed.
void ExpectUnzipAccepts(const fs::path& archive) {
    const auto rc = UnzipTest(archive);
    // Without unzip the check passes silently, so a green run does not prove that the second tool
    // was asked.
    if (!rc) return;
    EXPECT_EQ(*rc, 0) << "unzip -t failed on " << archive;
}

class ZipTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so tests do not see each other's files. It
        // is emptied first because an aborted run may have left some behind.
        dir = fs::temp_directory_path() /
              ("zip-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // These globals change how archives are written. The two pointers refer to lists owned by
        // a test body and already destroyed by now, so they must be cleared before another test
        // writes an archive.
        ZipMimetypeContent.clear();
        ZipStoreImages = 0;
        ZipSubstitutePlaceholders = nullptr;
        ZipSubstituteSources = nullptr;
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// ------------------------------------------------------------------ reading

struct TListingCase {
    const char* fixture;
    std::vector<std::string> items;
};

TEST_F(ZipTest, ListsArchivesOfOtherToolsAndStopsAtDamage) {
    // A damaged archive is not rejected as a whole: the entries accepted before the bad record
    // remain listed. The item lists are in byte order to match Items.
    const TListingCase cases[] = {
            // stored and deflated entries, a folder entry, extra fields, a comment
            {"tools.zip", {"deflated.txt", "stored.txt", "sub/inner.xml"}},
            // data descriptors after the data (zip through a pipe; Python streaming)
            {"descriptor.zip", {"-"}},
            {"streamed.zip", {"empty.txt", "streamed.txt"}},
            // UTF-8 name with flag bit 11; code page 437 name without it
            {"names.zip", {"caf\xC3\xA9.txt", "r\xC3\xA9sum\xC3\xA9.txt"}},
            // the entries before the damage stay
            {"truncated_directory.zip", {"one.txt", "two.txt"}},
            {"size_past_end.zip", {"one.txt"}},
            {"overlapping.zip", {"one.txt", "two.txt"}},
            {"encrypted_third.zip", {"one.txt", "two.txt"}},
            // names that would leave the folder are not listed
            {"evil.zip", {"good.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TOpenFile file(Fixture(c.fixture));
        ASSERT_NE(file.Handle, INVALID_HANDLE_VALUE);
        // With an empty prefix the items carry the plain entry names; other tests pass a folder,
        // which is then put in front of the names.
        TUnpackedZip zip(file.Handle, u"");
        EXPECT_EQ(Items(zip), c.items);
        // Has to hold for the damaged archives as well, where listing stopped early.
        EXPECT_TRUE(zip.Sorted);
    }
}

TEST_F(ZipTest, ReadsEntriesOfOtherTools) {
    struct {
        const char* fixture;
        const char16_t* entry;
        std::string content;
    } const cases[] = {
            {"tools.zip", u"stored.txt", "stored bytes\n"},
            {"tools.zip", u"deflated.txt", kText},
            {"tools.zip", u"sub/inner.xml", "<a>" + kText + "</a>"},
            {"tools.zip", u"SUB\\Inner.XML", "<a>" + kText + "</a>"},  // either separator, any case
            {"descriptor.zip", u"-", kText},
            {"streamed.zip", u"streamed.txt", kText},
            {"streamed.zip", u"empty.txt", ""},
            {"names.zip", u"caf\u00e9.txt", "oem name\n"},
            {"names.zip", u"r\u00e9sum\u00e9.txt", "utf-8 name\n"},
            {"truncated_directory.zip", u"two.txt", kText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + Utf16ToUtf8(c.entry));
        // The same fixtures are read from memory here, so the span constructor is covered as well
        // as the one that takes a handle. The bytes must stay alive while entries are read.
        const auto bytes = Slurp(Fixture(c.fixture));
        TUnpackedZip zip(std::span<const uint8_t>(bytes), u"");
        TMemory out;
        ASSERT_TRUE(zip.ReadEntry(c.entry, out));
        EXPECT_EQ(Text(out), c.content);
    }
}

TEST_F(ZipTest, DamagedDataIsRefusedAndLeavesNoFile) {
    const auto bytes = Slurp(Fixture("bad_data.zip"));
    // The prefix ends in a slash because it is joined to the entry name as it stands. Item names
    // and the default extraction paths then lie in the scratch folder.
    TUnpackedZip zip(std::span<const uint8_t>(bytes), W(dir) + u"/");
    // A stored entry that fails its CRC; a deflated one longer than declared.
    for (const char16_t* name : {u"bad_crc.txt", u"short.txt"}) {
        SCOPED_TRACE(Utf16ToUtf8(name));
        const std::u16string item = W(dir) + u"/" + name;
        TMemory out;
        // The old content shows that a failed read empties the buffer, so a caller cannot mistake
        // stale bytes for the entry.
        out.AppendString("old");
        EXPECT_FALSE(zip.ReadEntry(item, out));
        EXPECT_EQ(out.Size, 0);
        // Both forms of extraction are tried, to a given target and to the entry's own path, since
        // neither may leave a partial file behind.
        EXPECT_FALSE(zip.ExtractEntry(item, W(dir / "target.txt")));
        EXPECT_FALSE(fs::exists(dir / "target.txt"));
        EXPECT_FALSE(zip.ExtractEntry(item));
        EXPECT_FALSE(fs::exists(dir / name));
    }
    EXPECT_FALSE(zip.ExtractEntry(u"missing.txt"));
}

TEST_F(ZipTest, DeclaredSizesBoundInflation) {
    const std::string data(1000, 'x');
    TZipFile writer;
    ASSERT_TRUE(writer.CreateArchive(W(dir / "one.zip")));
    // A thousand equal bytes deflate to a very short stream, so the declared sizes below can be
    // wrong in both directions while the stream itself stays intact.
    ASSERT_TRUE(writer.AddData(u"x.txt", {reinterpret_cast<const uint8_t*>(data.data()), data.size()}));
    ASSERT_TRUE(writer.Finish());
    const auto original = Slurp(dir / "one.zip");
    // The writer adds no archive comment, so the end record is the last thing in the file. Its
    // field at offset 16 is the start of the central directory, which here holds a single record.
    const size_t record = Le32(original, original.size() - kZipEndRecordSize + 16);
    // The true size reads; a size the stream cannot reach, one it passes, and
    // one beyond any deflate ratio (which must not even be allocated) do not.
    for (const uint32_t declared : {1000u, 2000u, 999u, 0x3FFFFFFFu}) {
        SCOPED_TRACE(declared);
        auto bytes = original;
        // Offset 24 of a central record is the uncompressed size. For 2000, which is 0x7D0, the
        // bytes written are D0 07 00 00.
        for (int i = 0; i < 4; ++i) bytes[record + 24 + i] = uint8_t(declared >> (8 * i));
        TUnpackedZip zip(std::span<const uint8_t>(bytes), u"");
        // The wrong size does not keep the entry from being listed; it is refused when it is read.
        ASSERT_EQ(zip.GetCount(), 1);
        TMemory out;
        EXPECT_EQ(zip.ReadEntry(u"x.txt", out), declared == 1000);
        EXPECT_EQ(out.Size, declared == 1000 ? 1000 : 0);
    }
}

TEST_F(ZipTest, NotAnArchiveListsNothing) {
    const std::vector<std::vector<uint8_t>> inputs = {
            {},
            {'P', 'K', 3, 4},
            std::vector<uint8_t>(100, 0),
            Slurp(Fixture("tools.zip")),
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        auto data = inputs[i];
        // The directory at the end is still intact in this copy, so a reader that looked just
        // there would list three entries. The first bytes have to be a local header too.
        if (i == 3) data[0] = 'X';  // no local header at the start
        TUnpackedZip zip(std::span<const uint8_t>(data), u"");
        EXPECT_EQ(zip.GetCount(), 0) << i;
    }
    Spit(dir / "empty.zip", "");
    // An empty file can be opened but has no bytes to map or search, so this covers the handle
    // path for the empty input tested above.
    TOpenFile empty(dir / "empty.zip");
    TUnpackedZip fromEmpty(empty.Handle, u"");
    EXPECT_EQ(fromEmpty.GetCount(), 0);
}

TEST_F(ZipTest, SafeEntryNames) {
    using namespace std::literals;
    struct {
        std::u16string_view name;
        bool safe;
    } const cases[] = {
            {u"word/document.xml"sv, true},
            {u"a/./b.txt"sv, true},
            {u"..name"sv, true},
            {u"name.."sv, true},
            {u""sv, false},
            {u"../evil"sv, false},
            {u"a/../../up"sv, false},
            {u"a/.."sv, false},
            {u"..\\back"sv, false},
            {u"a\\..\\b"sv, false},
            {u"/abs"sv, false},
            {u"\\abs"sv, false},
            {u"C:/drive"sv, false},
            {u"c:drive"sv, false},
            {u"a\0b"sv, false},
    };
    // A ".." counts only as a whole path component, with either separator, so "..name" and
    // "name.." pass while "a/.." does not.
    for (const auto& c : cases) EXPECT_EQ(IsSafeZipEntryName(c.name), c.safe) << Utf16ToUtf8(c.name);
}

TEST_F(ZipTest, ExtractsToItsOwnPathOnceOrToATarget) {
    TOpenFile file(Fixture("tools.zip"));
    // The folder does not exist yet; extraction has to create it and the "sub" folder below it.
    const std::u16string prefix = W(dir / "pack") + u"/";
    TUnpackedZip zip(file.Handle, prefix);
    ASSERT_EQ(Items(zip).size(), 3u);
    EXPECT_NE(zip.FindEntry(prefix + u"sub/inner.xml"), nullptr);

    // Lookup accepts a backslash inside the item although the entry was stored with a slash.
    const std::u16string item = prefix + u"sub\\inner.xml";
    ASSERT_TRUE(zip.ExtractEntry(item));
    const fs::path own = dir / "pack" / "sub" / "inner.xml";
    // The entry is the 900 bytes of text between <a> and </a>, 3 + 4 more bytes, so 907.
    EXPECT_EQ(Slurp(own).size(), kText.size() + 7);
    // The second extraction to its own path writes nothing.
    fs::remove(own);
    // The archive remembers that this entry was extracted and reports success without looking at
    // the disk. Removing the file first is what makes the skipped write visible.
    EXPECT_TRUE(zip.ExtractEntry(item));
    EXPECT_FALSE(fs::exists(own));
    // A target gets it every time, folders included.
    const fs::path target = dir / "elsewhere" / "copy.xml";
    // Extraction to a target does not use that memory, so it writes although the entry has been
    // extracted before.
    ASSERT_TRUE(zip.ExtractEntry(item, W(target)));
    EXPECT_EQ(Slurp(target).size(), kText.size() + 7);
}

TEST_F(ZipTest, ExtractionDoesNotFollowALinkOutOfTheFolder) {
    const fs::path archive = dir / "link.zip";
    TZipFile writer;
    ASSERT_TRUE(writer.CreateArchive(W(archive)));
    ASSERT_TRUE(writer.AddData(u"link/planted.txt", {reinterpret_cast<const uint8_t*>("x"), 1}));
    ASSERT_TRUE(writer.Finish());
    fs::create_directories(dir / "pack");
    fs::create_directories(dir / "outside");
    // Through this link, pack/link/planted.txt would land in outside/planted.txt. The entry name
    // has no ".." in it, so the name check alone would let it through.
    fs::create_directory_symlink(dir / "outside", dir / "pack" / "link");

    TOpenFile file(archive);
    TUnpackedZip zip(file.Handle, W(dir / "pack") + u"/");
    ASSERT_EQ(zip.GetCount(), 1);
    // GetW returns the name with the prefix in front, which is the form ExtractEntry looks up.
    EXPECT_FALSE(zip.ExtractEntry(zip.GetW(0)));
    EXPECT_FALSE(fs::exists(dir / "outside" / "planted.txt"));
}

TEST_F(ZipTest, ReadsEveryCorpusPackage) {
    const fs::path corpus(VLX_CORPUS);
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    int32_t packages = 0;
    for (const char* folder : {"docx", "odt"}) {
        for (const auto& entry : fs::directory_iterator(corpus / folder)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().filename().string());
            TOpenFile file(entry.path());
            // The assertion leaves the test at once, since the checks that follow mean nothing
            // without an open file.
            ASSERT_NE(file.Handle, INVALID_HANDLE_VALUE);
            TUnpackedZip zip(file.Handle, u"");
            ++packages;
            if (std::string_view(folder) == "docx") {
                EXPECT_NE(zip.FindEntry(u"[Content_Types].xml"), nullptr);
                // Asked for with a backslash, so separator folding is tried on real packages too.
                EXPECT_NE(zip.FindEntry(u"_rels\\.rels"), nullptr);
            } else {
                EXPECT_NE(zip.FindEntry(u"content.xml"), nullptr);
                // The mimetype entry is required just of files with the .odt extension; others in
                // the folder need content.xml alone.
                if (entry.path().extension() == ".odt") {
                    EXPECT_NE(zip.FindEntry(u"mimetype"), nullptr);
                }
            }
            // One buffer serves the whole archive, as a read replaces what the buffer held.
            TMemory out;
            for (int32_t i = 0; i < zip.GetCount(); ++i)
                EXPECT_TRUE(zip.ReadEntry(zip.GetW(i), out)) << Utf16ToUtf8(zip.GetW(i));
        }
    }
    EXPECT_GT(packages, 50);
    TOpenFile docx(corpus / "docx" / "docx4j__arabic_align.docx");
    TUnpackedZip zip(docx.Handle, u"");
    TMemory out;
    ASSERT_TRUE(zip.ReadEntry(u"word/document.xml", out));
    EXPECT_NE(Text(out).find("<w:body"), std::string::npos);
}

// ------------------------------------------------------------------ writing

// The central-directory records of an archive: offset of each, in order.
std::vector<size_t> CentralRecords(const std::vector<uint8_t>& d) {
    // Works for archives without a trailing comment, where the end record fills the last bytes.
    // The writer under test produces these.
    const size_t end = d.size() - kZipEndRecordSize;
    // This and the closing check are EXPECT because ASSERT returns without a value, which a
    // function with a result cannot do.
    EXPECT_EQ(Le32(d, end), kZipEndRecordSignature);
    std::vector<size_t> records;
    size_t pos = Le32(d, end + 16);
    for (uint16_t i = 0; i < Le16(d, end + 10); ++i) {
        records.push_back(pos);
        // A record is a fixed header followed by name, extra field and comment, whose lengths sit
        // at offsets 28, 30 and 32. Leaving one out would put the next position in the middle of a
        // record.
        pos += kZipCentralHeaderSize + Le16(d, pos + 28) + Le16(d, pos + 30) + Le16(d, pos + 32);
    }
    // The records must run right up to the end record, with no gap and no overlap.
    EXPECT_EQ(pos, end);
    return records;
}

// The record offset comes from CentralRecords. The name follows the fixed header directly and is
// not zero-terminated, so its length is taken from offset 28.
std::string NameAt(const std::vector<uint8_t>& d, size_t record) {
    return std::string(d.begin() + long(record) + kZipCentralHeaderSize,
                       d.begin() + long(record) + kZipCentralHeaderSize + Le16(d, record + 28));
}

TEST_F(ZipTest, WrittenArchivesPassUnzipAndReadBack) {
    // The fixed seed makes a failure repeatable. Random bytes hardly compress, which tests deflate
    // on data that does not shrink, while the repeated text tests the opposite.
    std::mt19937 random(7);
    std::string noise(100000, '\0');
    for (char& c : noise) c = char(random());
    std::string repetitive;
    while (repetitive.size() < 300000) repetitive += kText;
    const std::pair<std::string, std::string> files[] = {
            {"noise.bin", noise},
            {"repetitive.txt", repetitive},
            {"empty.txt", ""},
            {"r\xC3\xA9sum\xC3\xA9.txt", "utf-8"},
    };
    const fs::path archive = dir / "out.zip";
    TZipFile writer;
    ASSERT_TRUE(writer.CreateArchive(W(archive)));
    for (const auto& [name, content] : files) {
        Spit(dir / "src" / name, content);
        // The backslash form is written here and read back with a slash below; the stored copies
        // do it the other way round.
        ASSERT_TRUE(writer.AddFile(W(dir / "src" / name), u"folder\\" + Utf8ToUtf16(name)));
        // The setting applies to entries added after it, so one archive can mix both methods. It
        // is put back for the next file.
        writer.Stored = 1;  // and once more, stored
        ASSERT_TRUE(writer.AddFile(W(dir / "src" / name), u"stored/" + Utf8ToUtf16(name)));
        writer.Stored = 0;
    }
    ASSERT_TRUE(writer.Finish());
    // Four files, added twice.
    EXPECT_EQ(writer.EntryCount, 8);

    // Runs after Finish, as the archive is complete under its final name from then on.
    ExpectUnzipAccepts(archive);

    TOpenFile file(archive);
    TUnpackedZip zip(file.Handle, u"");
    ASSERT_EQ(zip.GetCount(), 8);
    for (const auto& [name, content] : files) {
        for (const char16_t* folder : {u"folder/", u"stored\\"}) {
            TMemory out;
            ASSERT_TRUE(zip.ReadEntry(folder + Utf8ToUtf16(name), out)) << name;
            EXPECT_EQ(Text(out), content);
        }
    }
}

TEST_F(ZipTest, HeadersCarryFinalValuesAndNameForms) {
    // Empty and non-empty input are both needed: an empty entry still takes 2 bytes when deflated
    // and none when stored.
    Spit(dir / "empty", "");
    Spit(dir / "text", kText);
    const fs::path archive = dir / "out.zip";
    TZipFile writer;
    ASSERT_TRUE(writer.CreateArchive(W(archive)));
    ASSERT_TRUE(writer.AddFile(W(dir / "text"), u"[Content_Types].xml"));
    ASSERT_TRUE(writer.AddFile(W(dir / "empty"), u"r\u00e9sum\u00e9.txt"));
    writer.Stored = 1;
    ASSERT_TRUE(writer.AddFile(W(dir / "empty"), u"stored"));
    writer.Stored = 0;
    ASSERT_TRUE(writer.Finish());

    const auto d = Slurp(archive);
    const auto records = CentralRecords(d);
    ASSERT_EQ(records.size(), 3u);
    // Flag 0x0800 marks a UTF-8 name and is expected for the accented name alone; with the deflate
    // bit 0x0002 it makes 0x0802. Method 8 is deflate and 0 is stored. The CRC of empty data is 0.
    struct {
        std::string name;
        uint16_t flags;
        uint16_t method;
        uint32_t crc;
        uint32_t compressed;
        uint32_t size;
    } const expected[] = {
            {"[Content_Types].xml", 0x0002, 8, ZipCrc32Update(0, kText.data(), int32_t(kText.size())), 0,
             uint32_t(kText.size())},
            {"r\xC3\xA9sum\xC3\xA9.txt", 0x0802, 8, 0, 2, 0},  // an empty raw deflate stream is 2 bytes
            {"stored", 0, 0, 0, 0, 0},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const size_t c = records[i];
        // Offset 42 of a central record gives the position of the entry's local header.
        const size_t l = Le32(d, c + 42);
        EXPECT_EQ(NameAt(d, c), expected[i].name);
        EXPECT_EQ(Le16(d, c + 4), 20);
        EXPECT_EQ(Le16(d, c + 8), expected[i].flags);
        EXPECT_EQ(Le16(d, c + 10), expected[i].method);
        EXPECT_EQ(Le32(d, c + 16), expected[i].crc);
        // A zero in the table means the length is not compared with a fixed number, since the
        // deflated size of the text depends on the compressor.
        if (expected[i].compressed) {
            EXPECT_EQ(Le32(d, c + 20), expected[i].compressed);
        }
        EXPECT_EQ(Le32(d, c + 24), expected[i].size);
        // The local header repeats the final values; no data descriptor.
        EXPECT_EQ(Le32(d, l), kZipLocalHeaderSignature);
        EXPECT_EQ(Le16(d, l + 6), expected[i].flags);
        EXPECT_EQ(Le16(d, l + 6) & 0x0008, 0);
        // Three 4-byte fields follow each other in both headers: CRC, compressed size and size.
        // They start at offset 14 in the local header and 16 in the central one, so k = 4 compares
        // 18 with 20.
        for (size_t k = 0; k < 12; k += 4) EXPECT_EQ(Le32(d, l + 14 + k), Le32(d, c + 16 + k));
    }
}

TEST_F(ZipTest, RepeatedNamesAreNumbered) {
    TZipFile writer;
    ASSERT_TRUE(writer.CreateArchive(W(dir / "out.zip")));
    const uint8_t byte = 'x';
    // Names are compared without regard to case or separator, so the third one counts as another
    // image1.png and gets (3), but it keeps its own spelling. The number goes in front of the
    // extension, or at the end when there is none.
    for (const char16_t* name : {u"word/media/image1.png", u"word/media/image1.png", u"Word\\Media\\IMAGE1.png",
                                 u"mimetype", u"mimetype", u"a.b/c"})
        ASSERT_TRUE(writer.AddData(name, {&byte, 1}));
    // The dot here belongs to the folder and starts no extension, so the result is "a.b/c (2)" and
    // not "a (2).b/c".
    ASSERT_TRUE(writer.AddData(u"a.b/c", {&byte, 1}));
    ASSERT_TRUE(writer.Finish());
    const auto d = Slurp(dir / "out.zip");
    std::vector<std::string> names;
    for (size_t record : CentralRecords(d)) names.push_back(NameAt(d, record));
    EXPECT_EQ(names, (std::vector<std::string>{"word/media/image1.png", "word/media/image1 (2).png",
                                               "Word/Media/IMAGE1 (3).png", "mimetype", "mimetype (2)", "a.b/c",
                                               "a.b/c (2)"}));
}

TEST_F(ZipTest, AFailedArchiveLeavesTheOldFile) {
    const fs::path archive = dir / "out.zip";
    // The old content stands for a user's existing file, and each failure below must leave it as
    // it was.
    Spit(archive, "OLD");
    {
        TZipFile writer;
        ASSERT_TRUE(writer.CreateArchive(W(archive)));
        const uint8_t byte = 'x';
        EXPECT_TRUE(writer.AddData(u"fine.txt", {&byte, 1}));
        // One failed entry spoils the whole archive: Failed stays set and Finish refuses, even
        // though the entry before it went in.
        EXPECT_FALSE(writer.AddFile(W(dir / "missing.txt"), u"missing.txt"));
        EXPECT_EQ(writer.ErrorMessage, "Cannot open file \"" + (dir / "missing.txt").string() + "\".");
        EXPECT_TRUE(writer.Failed);
        EXPECT_FALSE(writer.Finish());
    }
    EXPECT_EQ(Slurp(archive), (std::vector<uint8_t>{'O', 'L', 'D'}));
    {
        // Names beyond the record's room, or that would leave their folder,
        // are refused.
        TZipFile writer;
        ASSERT_TRUE(writer.CreateArchive(W(archive)));
        const uint8_t byte = 'x';
        // The limit itself is still accepted, and one unit more is refused below. With plain ASCII
        // letters the number of characters equals the number of bytes.
        EXPECT_TRUE(writer.AddData(std::u16string(kZipMaxNameBytes, u'n'), {&byte, 1}));
        EXPECT_FALSE(writer.Failed);
        for (const std::u16string& name : {std::u16string(kZipMaxNameBytes + 1, u'n'), std::u16string(u"../up"),
                                           std::u16string(u"/abs"), std::u16string()})
            EXPECT_FALSE(writer.AddData(name, {&byte, 1})) << Utf16ToUtf8(name);
        // Refused names count as failures like missing files do, so the good entry does not save
        // this archive.
        EXPECT_FALSE(writer.Finish());
    }
    {
        // Dropped without Finish.
        TZipFile writer;
        ASSERT_TRUE(writer.CreateArchive(W(archive)));
    }
    // Checked after the writer's scope has closed, so whatever its destructor does has already
    // happened.
    EXPECT_EQ(Slurp(archive), (std::vector<uint8_t>{'O', 'L', 'D'}));
    EXPECT_FALSE(ZipFolder(W(dir / "no such folder"), W(archive)));
    EXPECT_EQ(Slurp(archive), (std::vector<uint8_t>{'O', 'L', 'D'}));
}

TEST_F(ZipTest, MemoryHandOverReplacesThePlaceholder) {
    // The file exists but is empty, so content found under this name in the archive must have come
    // from memory.
    Spit(dir / "part.xml", "");
    ZipMemorySourcePath = W(dir / "part.xml");
    // Ownership passes on with the pointer: the matching AddFile takes the memory and clears both
    // globals, so the test does not free it.
    ZipMemorySource = NewMemory();
    ZipMemorySource->AppendString("<from-memory/>");
    TZipFile writer;
    ASSERT_TRUE(writer.CreateArchive(W(dir / "out.zip")));
    ASSERT_TRUE(writer.AddFile(W(dir / "part.xml"), u"part.xml"));
    EXPECT_TRUE(ZipMemorySourcePath.empty());
    EXPECT_EQ(ZipMemorySource, nullptr);
    // The hand-over works once. The same path is now read from disk and gives an empty entry.
    ASSERT_TRUE(writer.AddFile(W(dir / "part.xml"), u"again.xml"));  // now the file itself
    ASSERT_TRUE(writer.Finish());
    const auto bytes = Slurp(dir / "out.zip");
    TUnpackedZip zip(std::span<const uint8_t>(bytes), u"");
    TMemory out;
    ASSERT_TRUE(zip.ReadEntry(u"part.xml", out));
    EXPECT_EQ(Text(out), "<from-memory/>");
    ASSERT_TRUE(zip.ReadEntry(u"again.xml", out));
    EXPECT_EQ(out.Size, 0);
}

TEST_F(ZipTest, ZipFolderPutsMimetypeFirstThenSortedPaths) {
    const fs::path folder = dir / "package";
    Spit(folder / "b.txt", kText);
    Spit(folder / "a" / "picture.png", "png bytes");
    Spit(folder / "a" / "placeholder.png", "");
    Spit(folder / "z" / ".hidden", "hidden");
    Spit(dir / "real.png", "real picture");
    std::unique_ptr<TStringList> placeholders(NewWideStringList());
    std::unique_ptr<TStringList> sources(NewWideStringList());
    // The integers travel in the lists' object pointers. The 12 on the source is the length of
    // "real picture" in bytes.
    placeholders->AddObjectW(W(folder / "a" / "placeholder.png"), reinterpret_cast<void*>(intptr_t(0)));
    sources->AddObjectW(W(dir / "real.png"), reinterpret_cast<void*>(intptr_t(12)));
    // ZipFolder gets these lists through globals that do not own them, so the unique_ptrs above
    // must live until it returns.
    ZipSubstitutePlaceholders = placeholders.get();
    ZipSubstituteSources = sources.get();
    ZipMimetypeContent = "application/epub+zip";
    ZipStoreImages = 1;

    const fs::path archive = dir / "book.epub";
    // The folder is passed with a trailing slash here and without one in the empty case below;
    // entry names must come out relative either way.
    ASSERT_TRUE(ZipFolder(W(folder) + u"/", W(archive)));
    ExpectUnzipAccepts(archive);

    const auto d = Slurp(archive);
    // "mimetype" opens the file, stored, its content right after the name.
    EXPECT_EQ(std::string(d.begin() + 30, d.begin() + 38 + 20), "mimetypeapplication/epub+zip");
    std::vector<std::pair<std::string, uint16_t>> entries;
    for (size_t record : CentralRecords(d)) entries.emplace_back(NameAt(d, record), Le16(d, record + 10));
    // With image storing on, the .png entries have method 0 and the others are deflated with
    // method 8. The mimetype entry comes from the global, as the folder has no such file, and the
    // hidden file is packed as well.
    EXPECT_EQ(
            entries,
            (std::vector<std::pair<std::string, uint16_t>>{
                    {"mimetype", 0}, {"a/picture.png", 0}, {"a/placeholder.png", 0}, {"b.txt", 8}, {"z/.hidden", 8}}));
    TUnpackedZip zip(std::span<const uint8_t>(d), u"");
    TMemory out;
    ASSERT_TRUE(zip.ReadEntry(u"a/placeholder.png", out));
    EXPECT_EQ(Text(out), "real picture");

    // An empty folder gives an empty archive.
    fs::create_directories(dir / "nothing");
    // With the text still set, the archive would get a mimetype entry and would not be empty.
    ZipMimetypeContent.clear();
    ASSERT_TRUE(ZipFolder(W(dir / "nothing"), W(dir / "empty.zip")));
    // An archive without entries is just the end record.
    EXPECT_EQ(Slurp(dir / "empty.zip").size(), size_t(kZipEndRecordSize));
}

}  // namespace
}  // namespace vlx
