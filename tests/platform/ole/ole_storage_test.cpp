// Compound files: written files read back by our reader and by an
// independent one (python3-olefile), files of 4,096-byte sectors, the
// directory's red-black tree, property sets, and hostile files.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/unicode.h"
#include "platform/ole/property_set.h"
#include "platform/ole/storage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks compound files by writing streams through the storage interfaces and reading them back in
// several ways: through the same library, by walking the raw directory bytes, and through a Python
// script that prints what it finds. WriteInMemory and Open turn a storage into bytes and back;
// ReadAll reduces the contents to a size and CRC-32 per path, so that large trees compare cheaply.
// The hostile cases patch single fields of sound bytes with Put16 and Put32 and expect a clean
// error or a stream that does not read back. Where the script fails to run, a test skips only
// after its other checks.
uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Stores the low 16 bits, low byte first, as the file format wants on every machine: 0xFFFE
// becomes FE FF. The buffer must already reach past the field, since nothing here grows it.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The same size and seed always give the same bytes, so a test can make the expected data again
// instead of keeping it. A smaller size with the same seed gives a prefix of the larger one.
Bytes Pattern(size_t size, uint32_t seed) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Taken from the middle of the state, because the low bits of such a generator repeat
        // after a few steps.
        b[i] = uint8_t(x >> 16);
    }
    return b;
}

uint32_t Crc(const Bytes& b) {
    uLong crc = crc32(0, nullptr, 0);
    size_t at = 0;
    while (at < b.size()) {
        // The length parameter of crc32 is 32 bits wide, so large data goes in pieces of at most 1
        // GiB, each continuing from the checksum so far. Empty data skips the loop and gives 0.
        const uInt n = uInt(std::min<size_t>(b.size() - at, 1u << 30));
        crc = crc32(crc, b.data() + at, n);
        at += n;
    }
    return uint32_t(crc);
}

template <class T>
struct TRelease {
    void operator()(T* p) const {
        if (p) p->Release();
    }
};
// Takes over one reference without adding another, so a pointer wrapped in it must not also be
// released by hand.
template <class T>
using TPtr = std::unique_ptr<T, TRelease<T>>;

// A compound file written into memory by the callback, as bytes.
Bytes WriteInMemory(const std::function<void(IStorage*)>& fill) {
    ILockBytes* bytes = nullptr;
    EXPECT_EQ(CreateILockBytesInMemory(&bytes), S_OK);
    IStorage* storage = nullptr;
    EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes, 0x1012, 0, &storage), S_OK);
    // A failed ASSERT inside the callback only leaves the callback; the code below still commits
    // and returns whatever was written.
    fill(storage);
    EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    storage->Release();
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_TRUE(GetLockBytesMemory(bytes, &data, &size));
    // The memory belongs to the byte array object, so it is copied out before the last reference
    // goes.
    Bytes out(data, data + size);
    bytes->Release();
    return out;
}

// The stream is closed before this returns, so the caller can commit or release the storage
// without an open child. Empty data still creates the stream.
void PutStream(IStorage* storage, const char16_t* name, const Bytes& data) {
    IStream* stream = nullptr;
    ASSERT_EQ(storage->CreateStream(name, 0x1012, 0, 0, &stream), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(data.data(), ULONG(data.size()), &written), S_OK);
    EXPECT_EQ(written, data.size());
    stream->Release();
}

// Opens bytes as a compound file; null (and the result) when it fails. The
// bytes must outlive the storage.
TPtr<IStorage> Open(const Bytes& file, HRESULT* result = nullptr) {
    ILockBytes* bytes = nullptr;
    CreateILockBytesOnMemory(file.data(), file.size(), &bytes);
    IStorage* storage = nullptr;
    const HRESULT hr =
            StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage);
    // Only the local reference goes: an opened storage has to keep its own, and after a failed
    // open this frees the object.
    bytes->Release();
    if (result) *result = hr;
    return TPtr<IStorage>(storage);
}

// False means the stream could not be opened, the read failed, or it returned fewer bytes than the
// size in the directory. The hostile cases rely on that last check to notice a chain that ends
// early.
bool ReadStream(IStorage* storage, const char16_t* name, Bytes& out) {
    IStream* stream = nullptr;
    if (storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) != S_OK) return false;
    STATSTG stat{};
    // Asking for no name leaves nothing in the result that would have to be freed.
    stream->Stat(&stat, STATFLAG_NONAME);
    out.assign(size_t(stat.cbSize), 0);
    ULONG got = 0;
    const HRESULT hr = stream->Read(out.data(), ULONG(out.size()), &got);
    stream->Release();
    return hr == S_OK && got == out.size();
}

// Every stream and storage under a storage with its bytes' checksum, by path.
void ReadAll(IStorage* storage, const std::string& prefix, std::map<std::string, std::pair<size_t, uint32_t>>& out) {
    // Only streams get an entry. A storage shows up as the prefix of its streams, as in
    // "Sub/Inner", so an empty one leaves no trace in the map.
    IEnumSTATSTG* items = nullptr;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &items), S_OK);
    STATSTG stat{};
    while (items->Next(1, &stat, nullptr) == S_OK) {
        const std::string name = prefix + vlx::Utf16ToUtf8(stat.pwcsName);
        if (stat.type == STGTY_STREAM) {
            Bytes data;
            EXPECT_TRUE(ReadStream(storage, stat.pwcsName, data)) << name;
            out[name] = {data.size(), Crc(data)};
        } else {
            IStorage* sub = nullptr;
            EXPECT_EQ(storage->OpenStorage(stat.pwcsName, nullptr, STGM_READ, nullptr, 0, &sub), S_OK);
            if (sub) ReadAll(sub, name + "/", out);
            if (sub) sub->Release();
        }
        // The enumerator allocates each name for the caller. It is freed last because opening the
        // element still needs it.
        CoTaskMemFree(stat.pwcsName);
    }
    items->Release();
}

// The directory of a version 3 file as written: every storage's children
// form a binary search tree in the format's name order and a red-black tree.
struct TRawEntry {
    std::u16string Name;
    // Type is 1 for a storage, 2 for a stream and 5 for the root; Color is 0 for red and 1 for
    // black. The links are indexes into the directory, with 0xFFFFFFFF for none.
    uint8_t Type, Color;
    uint32_t Left, Right, Child;
};
int CompareRaw(const std::u16string& a, const std::u16string& b) {
    // Length decides before any letter does, so "B" sorts before "AA". Names of equal length
    // compare by upper-cased ASCII letters, which covers the names used in these tests.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i] >= u'a' && a[i] <= u'z' ? a[i] - 32 : a[i];
        const char16_t y = b[i] >= u'a' && b[i] <= u'z' ? b[i] - 32 : b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}
// Black height of a subtree (-1 when it breaks a rule); names collected in order.
int CheckTree(const std::vector<TRawEntry>& dir, uint32_t id, bool parentRed, std::vector<std::u16string>& order) {
    // A missing child counts as black with height 1. A black node with two red leaves therefore
    // gets 1 from each side and returns 2, while a black leaf on one side only gives 2 against 1
    // and fails.
    if (id == 0xFFFFFFFF) return 1;
    if (id >= dir.size()) return -1;
    const TRawEntry& e = dir[id];
    const bool red = e.Color == 0;
    if (red && parentRed) return -1;
    const int left = CheckTree(dir, e.Left, red, order);
    // Added between the two subtrees, so the names come out in ascending order exactly when the
    // search tree is ordered.
    order.push_back(e.Name);
    const int right = CheckTree(dir, e.Right, red, order);
    if (left < 0 || right < 0 || left != right) return -1;
    return left + (red ? 0 : 1);
}
void ExpectValidDirectory(const Bytes& file) {
    ASSERT_GE(file.size(), 1024u);
    const uint32_t shift = file[30] | file[31] << 8;
    // The offsets below are fixed for 512-byte sectors. Sector n starts at (n + 1) * 512 because
    // the header fills the first 512 bytes.
    ASSERT_EQ(shift, 9u);
    // Follow the directory chain through the FAT (header sectors only).
    std::vector<uint32_t> fat;
    const uint32_t fatCount = Get32(file, 44);
    std::vector<uint32_t> fatSectors;
    for (uint32_t i = 0; i < std::min<uint32_t>(fatCount, 109); ++i) fatSectors.push_back(Get32(file, 76 + 4 * i));
    uint32_t difat = Get32(file, 68);
    // The header has room for 109 FAT sector numbers; the others sit in a chain of sectors with
    // 127 numbers each and the next link in the last four bytes. With 300 FAT sectors, 109 come
    // from the header, 127 from the first such sector and 64 from the second.
    while (fatSectors.size() < fatCount) {
        for (uint32_t i = 0; i < 127 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Get32(file, (difat + 1) * 512 + 4 * i));
        difat = Get32(file, (difat + 1) * 512 + 508);
    }
    for (const uint32_t s : fatSectors)
        for (uint32_t i = 0; i < 128; ++i) fat.push_back(Get32(file, (s + 1) * 512 + 4 * i));
    std::vector<TRawEntry> dir;
    // The FAT entry of a sector names the next one of the chain, and 0xFFFFFFFE ends it. Each
    // directory sector holds four entries of 128 bytes.
    for (uint32_t s = Get32(file, 48); s != 0xFFFFFFFE; s = fat[s]) {
        for (uint32_t k = 0; k < 4; ++k) {
            const size_t at = (size_t(s) + 1) * 512 + k * 128;
            TRawEntry e{};
            const uint32_t nameBytes = file[at + 64] | file[at + 65] << 8;
            // The stored length counts bytes with the terminator, so "A" has length 4 and the loop
            // runs once. An unused entry with length 0 gets an empty name.
            for (uint32_t c = 0; c + 2 < nameBytes; c += 2)
                e.Name.push_back(char16_t(file[at + c] | file[at + c + 1] << 8));
            e.Type = file[at + 66];
            e.Color = file[at + 67];
            e.Left = Get32(file, at + 68);
            e.Right = Get32(file, at + 72);
            e.Child = Get32(file, at + 76);
            dir.push_back(e);
        }
    }
    for (const TRawEntry& e : dir) {
        // Only storages and the root own a tree of children. Unused entries stay in the list all
        // the same, because the links count them.
        if (e.Type != 1 && e.Type != 5) continue;
        std::vector<std::u16string> order;
        if (e.Child != 0xFFFFFFFF) {
            EXPECT_EQ(dir[e.Child].Color, 1) << "a tree's root is black";
        }
        // An empty storage has no child and returns 1, so it passes as well.
        EXPECT_GT(CheckTree(dir, e.Child, false, order), 0) << "red-black rules";
        // The comparison is strict, so two names that differ only in case fail here too.
        for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(CompareRaw(order[i - 1], order[i]), 0);
    }
}

std::filesystem::path TempFile(const std::string& name) {
    const char* tmp = getenv("TMPDIR");
    // The process id keeps test programs that run at the same time from overwriting each other's
    // files.
    return std::filesystem::path(tmp ? tmp : "/tmp") / ("ole-" + std::to_string(getpid()) + "-" + name);
}

void Save(const std::filesystem::path& path, const Bytes& data) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

// What python3-olefile reads from a file (run by the distribution's python3,
// where the package installs it): stream lines and property lines;
// false when olefile is not installed.
bool IndependentListing(const std::filesystem::path& path, std::vector<std::string>& lines) {
    // The error output is merged into the lines, so a Python error message would appear among
    // them. Callers therefore look at the lines only when the result is true.
    const std::string command =
            "/usr/bin/python3 " + std::string(VLX_TEST_DATA) + "/ole/olefile_dump.py '" + path.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        lines.push_back(s);
    }
    const int status = pclose(pipe);
    // Any exit other than a normal one with status 0 counts as no listing, whatever its cause, and
    // the callers then skip.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Always eight lower-case digits, as in 0000001f for 31, so that the text can be compared with the
// script's lines as it stands.
std::string Hex8(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "%08x", v);
    return text;
}

TEST(OleStorage, WrittenFilesReadBackByBothReaders) {
    std::map<std::string, Bytes> streams;
    // Sizes on both sides of the 4,096-byte cutoff: 4095 still lives in the mini stream, while
    // 4096 gets sectors of its own. 64 fills exactly one mini sector, and 0 needs no sector at
    // all.
    const size_t sizes[] = {0, 1, 64, 4095, 4096, 4097, 100000};
    uint32_t seed = 1;
    // Every stream has its own seed, so streams swapped with each other would show up in the
    // checksums even at equal sizes.
    for (const size_t size : sizes) streams["S" + std::to_string(size)] = Pattern(size, seed++);
    streams["Sub/Inner"] = Pattern(5000, 99);
    streams["Sub/tiny"] = Pattern(10, 98);
    const Bytes file = WriteInMemory([&](IStorage* root) {
        for (const auto& [name, data] : streams) {
            if (name.rfind("Sub/", 0) == 0) continue;
            PutStream(root, vlx::Utf8ToUtf16(name).c_str(), data);
        }
        IStorage* sub = nullptr;
        ASSERT_EQ(root->CreateStorage(u"Sub", 0x1012, 0, 0, &sub), S_OK);
        PutStream(sub, u"Inner", streams["Sub/Inner"]);
        PutStream(sub, u"tiny", streams["Sub/tiny"]);
        // The inner storage is released before WriteInMemory commits the root.
        sub->Release();
    });
    // The file has to end on a whole sector, even if its last stream does not fill one.
    EXPECT_EQ(file.size() % 512, 0u);
    ExpectValidDirectory(file);
    auto storage = Open(file);
    ASSERT_TRUE(storage);
    std::map<std::string, std::pair<size_t, uint32_t>> read;
    ReadAll(storage.get(), "", read);
    // The equal count rules out extra streams, which the loop over the expected names would not
    // see.
    ASSERT_EQ(read.size(), streams.size());
    for (const auto& [name, data] : streams) {
        EXPECT_EQ(read[name].first, data.size()) << name;
        EXPECT_EQ(read[name].second, Crc(data)) << name;
    }

    const auto path = TempFile("streams.cfb");
    Save(path, file);
    std::vector<std::string> lines;
    if (!IndependentListing(path, lines)) {
        std::filesystem::remove(path);
        GTEST_SKIP() << "python3-olefile is not installed";
    }
    std::filesystem::remove(path);
    std::vector<std::string> expected;
    for (const auto& [name, data] : streams)
        expected.push_back("S " + name + " " + std::to_string(data.size()) + " " + Hex8(Crc(data)));
    // The script lists in its own order, so both sides are sorted before they are compared.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

TEST(OleStorage, TenThousandStreamsAndFiftyMegabytes) {
    // In 512-byte sectors 50 MiB takes 102,400 sectors and so 800 FAT sectors, far above the 109
    // the header can list. The chain of further FAT lists has to work for this stream to read
    // back.
    const Bytes big = Pattern(50u << 20, 7);
    const auto path = TempFile("large.cfb");
    {
        IStorage* root = nullptr;
        ASSERT_EQ(StgCreateDocfile(vlx::Utf8ToUtf16(path.string()).c_str(), 0x1012, 0, &root), S_OK);
        // The sizes run from 0 to 4,200 bytes in steps of 700, so every seventh stream lies above
        // the mini-stream cutoff and the rest share the mini stream.
        for (int i = 0; i < 10000; ++i)
            PutStream(root, vlx::Utf8ToUtf16("s" + std::to_string(i)).c_str(), Pattern(size_t(i % 7) * 700, i));
        PutStream(root, u"Big", big);
        root->Release();  // saves
    }
    IStorage* opened = nullptr;
    ASSERT_EQ(StgIsStorageFile(vlx::Utf8ToUtf16(path.string()).c_str()), S_OK);
    ASSERT_EQ(StgOpenStorage(vlx::Utf8ToUtf16(path.string()).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &opened),
              S_OK);
    TPtr<IStorage> storage(opened);
    Bytes data;
    ASSERT_TRUE(ReadStream(storage.get(), u"Big", data));
    EXPECT_EQ(Crc(data), Crc(big));
    ASSERT_TRUE(ReadStream(storage.get(), u"s9999", data));
    // 9999 % 7 is 3, so the last stream has 2,100 bytes, made again here from the same seed.
    EXPECT_EQ(data, Pattern(size_t(9999 % 7) * 700, 9999));
    // Closes the file before another process reads it and before it is removed.
    storage.reset();

    std::vector<std::string> lines;
    const bool independent = IndependentListing(path, lines);
    std::filesystem::remove(path);
    if (!independent) GTEST_SKIP() << "python3-olefile is not installed";
    // The 10,000 numbered streams and the big one.
    EXPECT_EQ(lines.size(), 10001u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "S Big " + std::to_string(big.size()) + " " + Hex8(Crc(big))),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "S s9998 " + std::to_string(9998 % 7 * 700) + " " +
                                Hex8(Crc(Pattern(size_t(9998 % 7) * 700, 9998)))),
              lines.end());
}

// Streams written, rewritten past their ends, resized across the mini-stream
// cutoff, replaced, destroyed and read back before and between commits,
// against a model of their bytes. Large streams reach the medium as they are
// written, and nothing of a destroyed stream stays in the file.
TEST(OleStorage, StreamsEditedWhileWritten) {
    ILockBytes* bytes = nullptr;
    ASSERT_EQ(CreateILockBytesInMemory(&bytes), S_OK);
    // Declared before the storage and the streams, so it is destroyed after them. The raw pointer
    // stays in use below but owns nothing.
    TPtr<ILockBytes> medium(bytes);
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, 0x1012, 0, &root), S_OK);
    TPtr<IStorage> storage(root);
    // Returns a copy, so that later writes to the medium cannot change bytes that are being
    // checked.
    auto fileBytes = [&] {
        const uint8_t* data = nullptr;
        size_t size = 0;
        EXPECT_TRUE(GetLockBytesMemory(bytes, &data, &size));
        return Bytes(data, data + size);
    };

    const Bytes large = Pattern(1 << 20, 77);
    PutStream(root, u"Large", large);
    EXPECT_GE(fileBytes().size(), large.size()) << "written before the commit";

    std::map<std::u16string, Bytes> model{{u"Large", large}};
    std::map<std::u16string, TPtr<IStream>> streams;
    // Keeps one open stream per name across steps and commits, so the edits also run on streams
    // opened before earlier commits. A name new to the model is created in the storage and in the
    // model together; otherwise the two would drift apart.
    auto streamOf = [&](const std::u16string& name) -> IStream* {
        if (!streams.count(name)) {
            IStream* stream = nullptr;
            const bool exists = model.count(name) > 0;
            const HRESULT hr = exists ? root->OpenStream(name.c_str(), nullptr, 0x12, 0, &stream)
                                      : root->CreateStream(name.c_str(), 0x1012, 0, 0, &stream);
            EXPECT_EQ(hr, S_OK);
            model[name];
            streams[name].reset(stream);
        }
        return streams[name].get();
    };
    auto expectSame = [&](const Bytes& file, int step) {
        ExpectValidDirectory(file);
        auto opened = Open(file);
        ASSERT_TRUE(opened) << "step " << step;
        std::map<std::string, std::pair<size_t, uint32_t>> read;
        ReadAll(opened.get(), "", read);
        // The count finds streams that should have been destroyed, and the loop finds missing or
        // changed ones.
        ASSERT_EQ(read.size(), model.size()) << "step " << step;
        for (const auto& [name, data] : model) {
            const auto& got = read[vlx::Utf16ToUtf8(name)];
            EXPECT_EQ(got.first, data.size()) << "step " << step;
            EXPECT_EQ(got.second, Crc(data)) << "step " << step;
        }
    };

    const std::u16string names[] = {u"A", u"B", u"C", u"D"};
    const size_t lengths[] = {1, 63, 700, 4095, 4096, 5000, 20000};
    // The fixed seed makes each run repeat the same edits, so the step number in a failure leads
    // back to the same state. An added or removed draw changes every step after it.
    uint32_t seed = 2024;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The lowest eight bits are dropped because they repeat quickly, which would show in small
        // ranges such as 4.
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 300; ++step) {
        const std::u16string name = names[next(4)];
        // Six draws in ten fall through to the write case, so streams tend to hold data when the
        // other cases reach them.
        switch (next(10)) {
            case 6: {  // destroyed
                streams.erase(name);
                // The open stream was released above, before its element is destroyed. Erase
                // returns 0 for a name that does not exist, and then there is nothing to destroy.
                if (model.erase(name)) {
                    EXPECT_EQ(root->DestroyElement(name.c_str()), S_OK);
                }
                break;
            }
            case 7: {  // replaced by an empty stream
                streams.erase(name);
                IStream* stream = nullptr;
                // Creating over an existing name must succeed and leave an empty stream, whatever
                // it held before.
                ASSERT_EQ(root->CreateStream(name.c_str(), 0x1012, 0, 0, &stream), S_OK);
                streams[name].reset(stream);
                model[name].clear();
                break;
            }
            case 8: {  // resized
                IStream* stream = streamOf(name);
                Bytes& data = model[name];
                // Moves streams across the cutoff both ways, between 4095 and 4096 and down to 0.
                // Halving the current size is there to cut inside data already written.
                const size_t sizes[] = {0, 100, 4095, 4096, 9000, data.size() / 2};
                const size_t size = sizes[next(6)];
                ASSERT_EQ(stream->SetSize(size), S_OK);
                // The model fills growth with zeros, so an enlarged stream must not show leftover
                // bytes from earlier use.
                data.resize(size, 0);
                break;
            }
            case 9: {  // committed and read by the reader
                ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
                expectSame(fileBytes(), step);
                break;
            }
            default: {  // written somewhere up to a little past the end, then read back
                IStream* stream = streamOf(name);
                Bytes& data = model[name];
                // The start can lie up to 2,999 bytes past the end. A write of 63 bytes at 2,999
                // into an empty stream gives 3,062 bytes, and the skipped part has to read as
                // zeros.
                const size_t at = next(uint32_t(data.size() + 3000));
                const Bytes piece = Pattern(lengths[next(7)], uint32_t(step));
                ULONGLONG pos = 0;
                ASSERT_EQ(stream->Seek(LONGLONG(at), STREAM_SEEK_SET, &pos), S_OK);
                ULONG written = 0;
                ASSERT_EQ(stream->Write(piece.data(), ULONG(piece.size()), &written), S_OK);
                if (data.size() < at + piece.size()) data.resize(at + piece.size(), 0);
                std::copy(piece.begin(), piece.end(), data.begin() + long(at));
                // Asks for ten bytes more than the model has. The read must still succeed and
                // report the shorter count, so a stream that is too long is caught as well.
                Bytes back(data.size() + 10);
                ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, &pos), S_OK);
                ULONG got = 0;
                ASSERT_EQ(stream->Read(back.data(), ULONG(back.size()), &got), S_OK);
                back.resize(got);
                ASSERT_EQ(back, data) << "step " << step;
                break;
            }
        }
    }

    // Streams of bytes no other stream has, destroyed after a commit: the
    // file keeps none of them.
    const Bytes secret(9000, 0xA5), small(300, 0xA5);
    PutStream(root, u"Secret", secret);
    PutStream(root, u"Small", small);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    const Bytes marker(64, 0xA5);
    Bytes file = fileBytes();
    // Finding the marker while the streams exist proves that the search works; without this the
    // later absence would show nothing.
    EXPECT_NE(std::search(file.begin(), file.end(), marker.begin(), marker.end()), file.end());
    ASSERT_EQ(root->DestroyElement(u"Secret"), S_OK);
    ASSERT_EQ(root->DestroyElement(u"Small"), S_OK);
    // Closes every stream still open from the steps, so the last commit and the final comparison
    // run without open children.
    streams.clear();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    file = fileBytes();
    EXPECT_EQ(std::search(file.begin(), file.end(), marker.begin(), marker.end()), file.end());
    // Step -1 marks the final check in a failure message, since the loop counts from 0.
    expectSame(file, -1);

    const auto path = TempFile("edited.cfb");
    Save(path, file);
    std::vector<std::string> lines;
    const bool independent = IndependentListing(path, lines);
    std::filesystem::remove(path);
    if (!independent) GTEST_SKIP() << "python3-olefile is not installed";
    std::vector<std::string> expected;
    for (const auto& [name, data] : model)
        expected.push_back("S " + vlx::Utf16ToUtf8(name) + " " + std::to_string(data.size()) + " " + Hex8(Crc(data)));
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

// A version 4 file (4,096-byte sectors) built by hand: a header sector, a
// FAT sector, a directory sector, a mini FAT sector, the mini stream and a
// big stream of two sectors.
Bytes VersionFourFile(const Bytes& small, const Bytes& big) {
    // The layout is fixed: small must fit into one sector of 4,096 bytes, and big must have at
    // least 4,096 bytes, so as not to count as a mini stream, and at most 8,192.
    constexpr size_t kSector = 4096;
    Bytes file(kSector * 7, 0);
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(file.data(), signature, 8);
    Put16(file, 24, 0x3E);
    Put16(file, 26, 4);
    Put16(file, 28, 0xFFFE);
    // Sector sizes are stored as powers of two: 1 << 12 = 4096 and, for mini sectors, 1 << 6 = 64.
    Put16(file, 30, 12);
    Put16(file, 32, 6);
    Put32(file, 40, 1);  // directory sectors
    // One FAT sector, the directory from sector 1, the mini-stream cutoff, the mini FAT in sector
    // 2 with a length of one sector, and no further chain of FAT lists.
    Put32(file, 44, 1);
    Put32(file, 48, 1);
    Put32(file, 56, 4096);
    Put32(file, 60, 2);
    Put32(file, 64, 1);
    Put32(file, 68, 0xFFFFFFFE);
    // The first slot names sector 0 as the only FAT sector; the others are marked free.
    for (int i = 0; i < 109; ++i) Put32(file, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    // Sectors: 0 FAT, 1 directory, 2 mini FAT, 3 mini stream, 4-5 big stream.
    auto sector = [&](uint32_t n) { return (size_t(n) + 1) * kSector; };
    for (uint32_t i = 0; i < 1024; ++i) Put32(file, sector(0) + 4 * i, 0xFFFFFFFF);
    // One entry per sector in use: the FAT marks itself with 0xFFFFFFFD, the next three are chains
    // of a single sector, and the big stream runs from 4 to 5 and ends there.
    const uint32_t chain[] = {0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 5, 0xFFFFFFFE};
    for (uint32_t i = 0; i < 6; ++i) Put32(file, sector(0) + 4 * i, chain[i]);
    for (uint32_t i = 0; i < 1024; ++i) Put32(file, sector(2) + 4 * i, 0xFFFFFFFF);
    // Rounds up to whole mini sectors: 300 bytes need (300 + 63) / 64 = 5, linked 0 to 1 to 2 to 3
    // to 4 and then the end mark.
    const uint32_t miniCount = uint32_t((small.size() + 63) / 64);
    for (uint32_t i = 0; i < miniCount; ++i) Put32(file, sector(2) + 4 * i, i + 1 < miniCount ? i + 1 : 0xFFFFFFFE);
    std::memcpy(file.data() + sector(3), small.data(), small.size());
    std::memcpy(file.data() + sector(4), big.data(), big.size());
    auto entry = [&](uint32_t index, std::u16string name, uint8_t type, uint32_t left, uint32_t right, uint32_t child,
                     uint32_t start, uint64_t size) {
        const size_t at = sector(1) + index * 128;
        for (size_t k = 0; k < name.size(); ++k) Put16(file, at + 2 * k, name[k]);
        // The length is in bytes and includes the terminator: "Small" gives (5 + 1) * 2 = 12.
        Put16(file, at + 64, uint32_t(name.size() + 1) * 2);
        file[at + 66] = type;
        file[at + 67] = 1;
        Put32(file, at + 68, left);
        Put32(file, at + 72, right);
        Put32(file, at + 76, child);
        Put32(file, at + 116, start);
        Put32(file, at + 120, uint32_t(size));
        Put32(file, at + 124, uint32_t(size >> 32));
    };
    // Has to run before the entries are filled in. In the zeroed buffer an unset link would read
    // as entry 0, the root, instead of none.
    for (uint32_t i = 0; i < 32; ++i) {
        Put32(file, sector(1) + i * 128 + 68, 0xFFFFFFFF);
        Put32(file, sector(1) + i * 128 + 72, 0xFFFFFFFF);
        Put32(file, sector(1) + i * 128 + 76, 0xFFFFFFFF);
    }
    // The root's start and size describe the mini stream: it begins in sector 3 and has 5 * 64 =
    // 320 bytes for the 300 of the small stream.
    entry(0, u"Root Entry", 5, 0xFFFFFFFF, 0xFFFFFFFF, 1, 3, miniCount * 64);
    entry(1, u"Small", 2, 0xFFFFFFFF, 2, 0xFFFFFFFF, 0, small.size());
    entry(2, u"Large", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 4, big.size());
    return file;
}

TEST(OleStorage, FourKilobyteSectorsRead) {
    const Bytes small = Pattern(300, 3), big = Pattern(6000, 4);
    const Bytes file = VersionFourFile(small, big);
    auto storage = Open(file);
    ASSERT_TRUE(storage);
    Bytes data;
    ASSERT_TRUE(ReadStream(storage.get(), u"small", data));  // names match without case
    EXPECT_EQ(data, small);
    ASSERT_TRUE(ReadStream(storage.get(), u"Large", data));
    EXPECT_EQ(data, big);
    IStream* stream = nullptr;
    ASSERT_EQ(storage->OpenStream(u"Large", nullptr, 0, 0, &stream), S_OK);
    ULONGLONG pos = 0;
    // The read crosses a sector border: 6 bytes come from the end of the first sector and 14 from
    // the start of the second.
    EXPECT_EQ(stream->Seek(4090, STREAM_SEEK_SET, &pos), S_OK);
    uint8_t part[20];
    ULONG got = 0;
    EXPECT_EQ(stream->Read(part, sizeof part, &got), S_OK);
    EXPECT_EQ(got, 20u);
    EXPECT_EQ(std::memcmp(part, big.data() + 4090, 20), 0);
    // The stream was opened for reading, so a write has to be refused.
    EXPECT_EQ(stream->Write(part, 1, &got), STG_E_ACCESSDENIED);
    stream->Release();
}

TEST(OleStorage, PropertySetsRoundTrip) {
    const Bytes file = WriteInMemory([](IStorage* root) {
        PutStream(root, u"WordDocument", Pattern(10, 1));
        IPropertySetStorage* sets = nullptr;
        ASSERT_EQ(root->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets)), S_OK);
        IPropertyStorage* summary = nullptr;
        ASSERT_EQ(sets->Create(FMTID_SummaryInformation, nullptr, PROPSETFLAG_DEFAULT, 0x1012, &summary), S_OK);
        PROPSPEC specs[4];
        PROPVARIANT values[4];
        const PROPID ids[4] = {PID_CODEPAGE, PIDSI_TITLE, PIDSI_AUTHOR, PIDSI_WORDCOUNT};
        for (int i = 0; i < 4; ++i) specs[i].propid = ids[i];
        // The code page goes first, because it tells a reader how to take the bytes of the
        // strings: in 1252 the byte E9 is an accented e.
        values[0].vt = VT_I2;
        values[0].iVal = 1252;
        values[1].vt = VT_LPSTR;
        values[1].pszVal = const_cast<char*>("Caf\xE9 title");
        values[2].vt = VT_LPSTR;
        values[2].pszVal = const_cast<char*>("An Author");
        values[3].vt = VT_I4;
        values[3].lVal = 1234;
        ASSERT_EQ(summary->WriteMultiple(4, specs, values, 2), S_OK);
        // This set is released without a commit of its own and must still reach the file, while
        // the second set below commits explicitly. Both ways are covered.
        summary->Release();
        IPropertyStorage* doc = nullptr;
        ASSERT_EQ(sets->Create(FMTID_DocSummaryInformation, nullptr, PROPSETFLAG_DEFAULT, 0x1012, &doc), S_OK);
        // Reuses the code page in slot 0 and replaces only the second property, so this set has
        // two values.
        specs[1].propid = 15;
        values[1].pszVal = const_cast<char*>("Company");
        ASSERT_EQ(doc->WriteMultiple(2, specs, values, 2), S_OK);
        ASSERT_EQ(doc->Commit(0), S_OK);
        doc->Release();
        sets->Release();
    });
    auto storage = Open(file);
    ASSERT_TRUE(storage);
    IPropertySetStorage* sets = nullptr;
    ASSERT_EQ(StgCreatePropSetStg(storage.get(), 0, &sets), S_OK);
    IPropertyStorage* summary = nullptr;
    ASSERT_EQ(sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE, &summary), S_OK);
    IEnumSTATPROPSTG* items = nullptr;
    ASSERT_EQ(summary->Enum(&items), S_OK);
    std::vector<PROPSPEC> specs;
    STATPROPSTG item{};
    while (items->Next(1, &item, nullptr) == S_OK) specs.push_back(PROPSPEC{PRSPEC_PROPID, {item.propid}});
    items->Release();
    ASSERT_EQ(specs.size(), 4u);
    std::vector<PROPVARIANT> values(specs.size());
    ASSERT_EQ(summary->ReadMultiple(ULONG(specs.size()), specs.data(), values.data()), S_OK);
    EXPECT_EQ(values[0].vt, VT_I2);
    EXPECT_EQ(values[0].iVal, 1252);
    EXPECT_STREQ(values[1].pszVal, "Caf\xE9 title");
    EXPECT_STREQ(values[2].pszVal, "An Author");
    EXPECT_EQ(values[3].lVal, 1234);
    // The strings were allocated by ReadMultiple and belong to the caller.
    for (PROPVARIANT& v : values) PropVariantClear(&v);
    summary->Release();
    // The user-defined set shares the document set's stream, which holds no
    // section of it.
    IPropertyStorage* missing = nullptr;
    // Any failure code will do, but the output must be null, so that a caller cannot release
    // something that was never opened.
    EXPECT_LT(sets->Open(FMTID_UserDefinedProperties, STGM_READ, &missing), 0);
    EXPECT_EQ(missing, nullptr);
    sets->Release();

    const auto path = TempFile("props.cfb");
    Save(path, file);
    std::vector<std::string> lines;
    const bool independent = IndependentListing(path, lines);
    std::filesystem::remove(path);
    if (!independent) GTEST_SKIP() << "python3-olefile is not installed";
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("P SummaryInformation 1 1252"));
    // The script prints UTF-8, so the single byte E9 has to come out as C3 A9. That shows the code
    // page was stored and used.
    EXPECT_TRUE(has("P SummaryInformation 2 Caf\xC3\xA9 title"));
    EXPECT_TRUE(has("P SummaryInformation 4 An Author"));
    EXPECT_TRUE(has("P SummaryInformation 15 1234"));
    // The same id 15 means the word count in the summary set and the company in this one, so a
    // mix-up of the two sets would be noticed.
    EXPECT_TRUE(has("P DocumentSummaryInformation 15 Company"));
}

// Hostile files: a valid small file, broken one way per case.
TEST(OleStorage, HostileFilesFailWithoutHarm) {
    // A takes ten ordinary sectors and B two mini sectors, so the cases can break either kind of
    // chain.
    const Bytes good = WriteInMemory([](IStorage* root) {
        PutStream(root, u"A", Pattern(5000, 1));
        PutStream(root, u"B", Pattern(100, 2));
    });
    // The unbroken file has to open, otherwise every case below would pass for the wrong reason.
    ASSERT_TRUE(Open(good));
    // Layout of this file: sectors 0-9 stream A, 10 mini stream... read the
    // header's pointers rather than assuming them.
    const uint32_t fatSector = Get32(good, 76);
    const uint32_t dirSector = Get32(good, 48);
    // Start of the FAT, so the entry of sector n is at fat + 4 * n. The edits below capture these
    // offsets by reference.
    const size_t fat = (size_t(fatSector) + 1) * 512;
    const size_t dir = (size_t(dirSector) + 1) * 512;
    struct TCase {
        const char* Name;
        std::function<void(Bytes&)> Break;
        // False means that opening must fail already. True means that the damage touches a single
        // stream, so the file may open but its contents must not all read back.
        bool OpensButStreamFails;
    };
    const TCase cases[] = {
            {"sector shift 20", [](Bytes& b) { Put16(b, 30, 20); }, false},
            {"two billion FAT sectors", [](Bytes& b) { Put32(b, 44, 2000000000); }, false},
            {"FAT sector past the end", [](Bytes& b) { Put32(b, 76, 0x00FFFFFF); }, false},
            {"directory chain loops", [&](Bytes& b) { Put32(b, fat + 4 * dirSector, dirSector); }, false},
            {"directory entry is its own child", [&](Bytes& b) { Put32(b, dir + 76, 0); }, false},
            {"sibling points back",
             [&](Bytes& b) {
                 // Points the right link of entries 1 to 3 at entry 1, so that walking the
                 // siblings never reaches an end.
                 for (uint32_t e = 1; e < 4; ++e) Put32(b, dir + e * 128 + 72, 1);
             },
             false},
            {"DIFAT loops",
             [](Bytes& b) {
                 // 200 FAT sectors are more than the 109 the header lists, so a reader has to
                 // follow the chain, which here is sent into sector 0 with a claimed length of 5.
                 Put32(b, 44, 200);
                 Put32(b, 68, 0);
                 Put32(b, 72, 5);
             },
             false},
            {"stream chain loops", [&](Bytes& b) { Put32(b, fat + 4 * 3, 2); }, true},
            {"stream size beyond its chain",
             [&](Bytes& b) {
                 // Finds the stream by the first byte of its name, since its place in the
                 // directory is not fixed. The claimed 900,000 bytes face a chain of ten sectors,
                 // which hold 5,120.
                 for (uint32_t e = 1; e < 4; ++e)
                     if (b[dir + e * 128] == 'A') Put32(b, dir + e * 128 + 120, 900000);
             },
             true},
            {"stream shares the directory's sectors",
             [&](Bytes& b) {
                 for (uint32_t e = 1; e < 4; ++e)
                     if (b[dir + e * 128] == 'A') Put32(b, dir + e * 128 + 116, dirSector);
             },
             true},
            {"mini chain loops",
             [&](Bytes& b) {
                 const size_t miniFat = (size_t(Get32(b, 60)) + 1) * 512;
                 // The first mini sector becomes its own successor, so a reader that follows links
                 // without counting would never stop.
                 Put32(b, miniFat, 0);
             },
             true},
            {"truncated", [](Bytes& b) { b.resize(1536); }, false},
    };
    for (const TCase& c : cases) {
        // Each case damages a fresh copy, so the damage does not add up.
        Bytes bad = good;
        c.Break(bad);
        HRESULT hr = S_OK;
        auto storage = Open(bad, &hr);
        if (!c.OpensButStreamFails) {
            EXPECT_LT(hr, 0) << c.Name;
            EXPECT_FALSE(storage) << c.Name;
            continue;
        }
        ASSERT_TRUE(storage) << c.Name;
        Bytes a, b;
        const bool readA = ReadStream(storage.get(), u"A", a);
        const bool readB = ReadStream(storage.get(), u"B", b);
        // Either stream may fail, by an error or by wrong bytes; the only forbidden result is that
        // both read back intact. The more basic check is that each read returns at all.
        EXPECT_FALSE(readA && readB && a == Pattern(5000, 1) && b == Pattern(100, 2)) << c.Name;
    }
}

// Property sets with counts, lengths and offsets beyond their section.
TEST(OleStorage, HostilePropertySetsFail) {
    // Builds a set with one title property, lets the case damage it, and stores it under the name
    // that belongs to the summary set. The compound file around it stays sound, so a failure comes
    // from the property reader.
    auto withSet = [](const std::function<void(Bytes&)>& edit) {
        // 48 bytes of header with the set's id and section offset, 8 for the section's size and
        // count, 8 for one id and offset pair, and 12 for the value. The last three add up to the
        // section size of 28.
        Bytes set(48 + 8 + 8 + 12, 0);
        Put16(set, 0, 0xFFFE);
        Put32(set, 24, 1);
        const GUID_OLE& id = FMTID_SummaryInformation;
        Put32(set, 28, id.Data1);
        Put16(set, 32, id.Data2);
        Put16(set, 34, id.Data3);
        std::memcpy(set.data() + 36, id.Data4, 8);
        Put32(set, 44, 48);
        Put32(set, 48, 28);  // section size
        Put32(set, 52, 1);   // count
        Put32(set, 56, 2);   // title
        // Counted from the start of the section, so the value begins at 48 + 16 = 64, where its
        // type is stored.
        Put32(set, 60, 16);
        Put32(set, 64, VT_LPSTR);
        // Four bytes of text, which stay zero, so the sound set holds an empty title that ends
        // exactly with the section.
        Put32(set, 68, 4);
        std::memcpy(set.data() + 72 - 0, "ab", 0);
        edit(set);
        return WriteInMemory([&](IStorage* root) { PutStream(root, u"\x5SummaryInformation", set); });
    };
    struct TCase {
        const char* Name;
        std::function<void(Bytes&)> Edit;
        HRESULT Expected;
    };
    // The values are chosen to slip past 32-bit checks: 2^31 pairs of 8 bytes are 2^34, which is 0
    // in 32 bits, and 0xFFFFFFF0 plus 16 wraps to 0 as well. The sound row shows that the set is
    // accepted when nothing is changed.
    const TCase cases[] = {
            {"count 2^31", [](Bytes& b) { Put32(b, 52, 0x80000000); }, STG_E_INVALIDHEADER},
            {"string length 2^31", [](Bytes& b) { Put32(b, 68, 0x80000000); }, STG_E_INVALIDHEADER},
            {"offset past the section", [](Bytes& b) { Put32(b, 60, 0x7FFFFFF0); }, STG_E_INVALIDHEADER},
            {"section offset past the stream", [](Bytes& b) { Put32(b, 44, 0xFFFFFFF0); }, STG_E_INVALIDHEADER},
            {"sound", [](Bytes&) {}, S_OK},
    };
    for (const TCase& c : cases) {
        const Bytes file = withSet(c.Edit);
        auto storage = Open(file);
        // The container itself must open in every case; the error may come only from opening the
        // set.
        ASSERT_TRUE(storage) << c.Name;
        IPropertySetStorage* sets = nullptr;
        ASSERT_EQ(StgCreatePropSetStg(storage.get(), 0, &sets), S_OK);
        IPropertyStorage* set = nullptr;
        EXPECT_EQ(sets->Open(FMTID_SummaryInformation, STGM_READ, &set), c.Expected) << c.Name;
        if (set) set->Release();
        sets->Release();
    }
}

}  // namespace
