/*
 * Tests file, memory and resource streams and the COM adapter laid over a stream. The file tests
 * share a fixture that gives each test an empty folder, and they compare what the streams report
 * with what the standard library finds on disk. A file opened with fmCreate replaces the old one
 * only when its stream ends normally, which several tests rely on by closing a scope before they
 * look. The memory tests follow position, size and capacity through writes, seeks and cuts.
 */
#include "foundation/streams.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>

#include "foundation/exception.h"
#include "foundation/unicode.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

class FileStreams : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("streams-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, since one test counts the folder's
        // entries.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // Owner rights come back first so that the removal can succeed; the error_code overloads
        // keep a failure from throwing during teardown.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    std::u16string Path(const char* name) const { return Utf8ToUtf16((dir / name).string()); }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

TEST_F(FileStreams, MissingFileReadsAsEmpty) {
    // Opening a missing file for reading does not raise. Read then reports 0 bytes, while
    // ReadBuffer, which must deliver the full count, raises.
    TFileStream stream(Path("missing"), fmOpenRead | fmShareDenyNone);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.GetSize(), 0);
    char c;
    EXPECT_EQ(stream.Read(&c, 1), 0);
    EXPECT_THROW(stream.ReadBuffer(&c, 1), EAbort);
}

TEST_F(FileStreams, CreateWriteSeekAndRead) {
    {
        TFileStream out(Path("data.bin"), fmCreate);
        out.WriteBuffer("hello world", 11);
        out.SetSize(5);
        EXPECT_EQ(out.GetSize(), 5);
        out.Close();
    }
    TFileStream in(Path("data.bin"), fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(in.GetSize(), 5);
    // Two back from the end of 5 bytes is position 3, so asking for 8 gives only 2. The zeroed
    // buffer supplies the terminator for the string comparison.
    EXPECT_EQ(in.Seek(-2, soFromEnd), 3);
    char buf[8] = {};
    EXPECT_EQ(in.Read(buf, 8), 2);
    EXPECT_STREQ(buf, "lo");
}

TEST_F(FileStreams, FailedWriteLeavesTheOldFileIntact) {
    const fs::path target = dir / "doc.txt";
    std::ofstream(target) << "old contents";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    try {
        // The exception destroys the stream while unwinding, and that destructor must not put the
        // partial text in place of the old file.
        TFileStream out(Path("doc.txt"), fmCreate);
        out.WriteBuffer("partial", 7);
        throw Exception("writer failed half way");
    } catch (const Exception&) {}
    EXPECT_EQ(Slurp(target), "old contents");
    {
        TFileStream out(Path("doc.txt"), fmCreate);
        out.WriteBuffer("new", 3);
        // Abandon discards the output without an exception in flight; the scope end below it then
        // has nothing to commit.
        out.Abandon();
    }
    EXPECT_EQ(Slurp(target), "old contents");
    {
        TFileStream out(Path("doc.txt"), fmCreate);
        out.WriteBuffer("new", 3);
    }
    EXPECT_EQ(Slurp(target), "new");
    // The file keeps its permissions and no temporary file is left behind.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FileStreams, WriteThroughSymbolicLinkReplacesItsTarget) {
    const fs::path real = dir / "real.txt";
    std::ofstream(real) << "old";
    fs::create_symlink(real, dir / "link.txt");
    {
        TFileStream out(Path("link.txt"), fmCreate);
        // Replacing the file at the link's own path would turn the link into a plain file, so both
        // the link and its target are checked.
        out.WriteBuffer("new", 3);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(Slurp(real), "new");
}

TEST_F(FileStreams, CannotCreateRaises) {
    EXPECT_THROW(TFileStream(Path("no/such/folder.txt"), fmCreate), EFileError);
    EXPECT_EQ(TryCreateFileStream(Path("no/such/folder.txt")), nullptr);
}

TEST(MemoryStreams, CapacityPositionsAndSizes) {
    TMemoryStream s;
    s.WriteBuffer("x", 1);
    EXPECT_EQ(s.Capacity, 8192);
    std::string big(8192, 'y');
    // 1 + 8192 bytes no longer fit into 8192, which forces a second step of capacity.
    s.WriteBuffer(big.data(), 8192);
    EXPECT_EQ(s.Capacity, 16384);

    TMemoryStream t;
    t.WriteBuffer("12345", 5);
    // Seeking beyond the end is allowed: 5 + 10 = 15. Nothing can be read there, but writing one
    // byte extends the size to 16.
    EXPECT_EQ(t.Seek(10, soFromEnd), 15);
    char c;
    EXPECT_EQ(t.Read(&c, 1), 0);
    t.WriteBuffer("z", 1);
    EXPECT_EQ(t.Size, 16);

    TMemoryStream u;
    std::string ten(10, 'a');
    u.WriteBuffer(ten.data(), 10);
    u.SetPosition(8);
    // Cutting the size below the position, here 8, pulls the position back to the new end.
    u.SetSize(2);
    EXPECT_EQ(u.Position, 2);

    // Reading past the end raises the silent abort.
    u.SetPosition(0);
    char buf[4];
    EXPECT_THROW(u.ReadBuffer(buf, 4), EAbort);
}

TEST(MemoryStreams, CopyFromTakesTheWholeSourceForZero) {
    TMemoryStream source;
    std::string data(100000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    source.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    source.SetPosition(500);
    TMemoryStream dest;
    // A count of 0 means the whole source from its start. The position of 500 set above is
    // ignored, or the result would be 99500.
    EXPECT_EQ(dest.CopyFrom(source, 0), 100000);
    ASSERT_EQ(dest.Size, 100000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dest.Memory), 100000), data);
}

TEST(ResourceStreams, MissingResourceIsEmpty) {
    TResourceStream s(u"NO_SUCH_RESOURCE", u"TXT");
    EXPECT_EQ(s.Size, 0);
    EXPECT_EQ(s.Write("x", 1), 0);
}

TEST(StreamAdapter, ComMethods) {
    TMemoryStream s;
    s.WriteBuffer("abcdef", 6);
    s.SetPosition(0);
    auto* adapter = new TStreamAdapter(&s);
    char buf[4] = {};
    ULONG n = 0;
    EXPECT_EQ(adapter->Read(buf, 3, &n), S_OK);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(adapter->Read(nullptr, 3, &n), STG_E_INVALIDPOINTER);
    ULONGLONG pos = 0;
    // 7 is none of the three seek origins of COM.
    EXPECT_EQ(adapter->Seek(1, 7, &pos), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(adapter->Seek(-1, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos, 5u);
    EXPECT_EQ(adapter->Stat(nullptr, 0), S_OK);
    STATSTG st;
    EXPECT_EQ(adapter->Stat(&st, 0), S_OK);
    EXPECT_EQ(st.cbSize, 6u);
    EXPECT_EQ(st.type, STGTY_STREAM);
    // Starts from a non-null value so that the check below proves Clone clears the pointer even
    // when it fails.
    IStream* clone = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(adapter->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(adapter->Revert(), STG_E_REVERTED);
    // The adapter starts with one reference, so this release is the last and no delete follows.
    EXPECT_EQ(adapter->Release(), 0u);
}

}  // namespace
}  // namespace vlx
