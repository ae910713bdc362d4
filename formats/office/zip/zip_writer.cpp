// TZipFile and ZipFolder: one-pass archive writing. Each entry's local header
// goes out with zero CRC and sizes, the data follows in 16 KB blocks (stored
// or raw-deflated at level 9), and the CRC and sizes are patched into the
// header by seeking back, so no data descriptor is needed.

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "formats/office/zip/zip.h"
#include "foundation/exception.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/streams.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"

namespace vlx {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kVersion = 20;        // version needed and made by (host 0)
// A DOS date packs the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in
// bits 0 to 4, so 1 January 1980 is 0 + (1 << 5) + 1 = 0x21.
constexpr uint16_t kDosDate1980 = 0x21;  // 1 January 1980, for times DOS cannot hold

// Stores the low byte first, as zip records need whatever the byte order of the machine: 0x7075
// becomes 75 70. Writing byte by byte also lets p sit at an odd offset in a record.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The DOS date and time of a file time, in local time.
void ToDosTime(const FILETIME& fileTime, uint16_t& dosTime, uint16_t& dosDate) {
    FILETIME local{};
    WORD date = 0;
    WORD time = 0;
    // FileTimeToDosDateTime fails for years outside 1980 to 2107. Date and time then fall back
    // together, so an entry never gets a real time next to the substitute date.
    if (FileTimeToLocalFileTime(&fileTime, &local) && FileTimeToDosDateTime(&local, &date, &time)) {
        dosDate = date;
        dosTime = time;
    } else {
        dosDate = kDosDate1980;
        dosTime = 0;
    }
}

bool IsPictureFile(std::u16string_view path) {
    const size_t slash = path.rfind(u'/');
    const size_t dot = path.rfind(u'.');
    // A dot before the last slash belongs to a folder name: "a.png/data" has no extension and is
    // no picture.
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) return false;
    std::u16string ext(path.substr(dot));
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return ext == u".png" || ext == u".jpeg" || ext == u".jpg";
}

}  // namespace

TZipFile::TZipFile()
    : EntryNames(NewSortedWideStringList()),
      deflater(std::make_unique<z_stream_s>()),
      outputBuffer(std::make_unique<uint8_t[]>(kZipBlockSize)) {}

TZipFile::~TZipFile() {
    // Releases zlib's state when an entry was cut short; after a completed entry this does
    // nothing.
    EndDeflate();
    // An archive never finished is incomplete: the old file stays.
    if (archive) archive->Abandon();
}

// When the file cannot be created, stream is null as well, so AddEntry then fails and Finish
// returns false. All state of a previous archive is dropped first, but the Stored setting is kept.
bool TZipFile::CreateArchive(std::u16string_view path) {
    if (archive) archive->Abandon();
    archive.reset();
    EndDeflate();
    ArchivePath = std::u16string(path);
    EntryCount = 0;
    Failed = 0;
    ErrorMessage.clear();
    EntryNames->Clear();
    centralDir.SetSize(0);
    archive.reset(TryCreateFileStream(ArchivePath));
    stream = archive.get();
    return archive != nullptr;
}

// The target stays the caller's: archive is left empty, so Finish neither closes nor abandons it.
// It must live until Finish and must support seeking, because EndEntry goes back to patch each
// header. Recorded offsets are positions in the target itself.
bool TZipFile::CreateArchive(TStream& target) {
    if (archive) archive->Abandon();
    archive.reset();
    EndDeflate();
    ArchivePath.clear();
    EntryCount = 0;
    Failed = 0;
    ErrorMessage.clear();
    EntryNames->Clear();
    centralDir.SetSize(0);
    stream = &target;
    return true;
}

// A count of zero or less writes nothing, which lets callers pass an empty tail or an empty
// directory without a test. A short write leaves through Abort(), so the callers have no result to
// check.
void TZipFile::WriteBytes(const void* buffer, int32_t count) {
    if (count <= 0) return;
    if (!stream || stream->Write(buffer, count) != count) Abort();
}

void TZipFile::WriteInt32(uint32_t value) {
    uint8_t bytes[4];
    Put32(bytes, value);
    WriteBytes(bytes, 4);
}

void TZipFile::WriteInt16(uint16_t value) {
    uint8_t bytes[2];
    Put16(bytes, value);
    WriteBytes(bytes, 2);
}

std::u16string TZipFile::UniqueName(std::u16string name) const {
    if (EntryNames->IndexOfW(name) < 0) return name;
    // The extension runs from the last "." after the last separator, so
    // word/media/image1.png becomes word/media/image1 (2).png.
    const size_t separator = name.find_last_of(u"/\\:");
    size_t dot = name.rfind(u'.');
    // Without an extension the number goes at the end: in "a.b/c" the dot precedes the separator,
    // so the copy is named "a.b/c (2)".
    if (dot == std::u16string::npos || (separator != std::u16string::npos && dot < separator)) dot = name.size();
    const std::u16string stem = name.substr(0, dot);
    const std::u16string extension = name.substr(dot);
    // Counting starts at 2 because the first holder of the name has no number. With "x.png" and "x
    // (2).png" taken, the result is "x (3).png".
    for (int32_t n = 2;; ++n) {
        std::u16string candidate = stem + u" (" + Utf8ToUtf16(std::to_string(n)) + u")" + extension;
        if (EntryNames->IndexOfW(candidate) < 0) return candidate;
    }
}

// May be called at any time and repeatedly; the deflating flag makes sure deflateEnd runs once for
// each successful deflateInit2.
void TZipFile::EndDeflate() {
    if (!deflating) return;
    deflateEnd(deflater.get());
    deflating = false;
}

// Builds two records from the same values: the local header, written at once, and the central
// directory record, held in currentRecord until EndEntry knows the CRC and sizes. AddEntry must
// have checked the stream and the name length before, since the name is copied into currentRecord
// here.
void TZipFile::BeginEntry(const std::string& storedName, bool utf8, uint16_t dosTime, uint16_t dosDate,
                          uint32_t attributes) {
    // Stored is sampled once per entry, so header, data and ending agree on the method even if the
    // setting is changed in between.
    entryStored = Stored != 0;
    const uint16_t flags =
            static_cast<uint16_t>((entryStored ? 0 : kZipFlagMaxCompression) | (utf8 ? kZipFlagUtf8 : 0));
    const uint16_t method = entryStored ? 0 : 8;
    const auto nameBytes = static_cast<uint16_t>(storedName.size());
    // Taken before anything is written: EndEntry seeks back to this offset, and the directory
    // record points readers to it.
    localHeaderOffset = stream->GetPosition();

    uint8_t* record = currentRecord;
    // Fields not set below stay zero, among them the comment length, the disk number and the
    // internal attributes.
    std::memset(record, 0, kZipCentralHeaderSize);
    Put32(record, kZipCentralHeaderSignature);
    Put16(record + 4, kVersion);
    Put16(record + 6, kVersion);
    Put16(record + 8, flags);
    Put16(record + 10, method);
    Put16(record + 12, dosTime);
    Put16(record + 14, dosDate);
    Put16(record + 28, nameBytes);
    Put32(record + 38, attributes);
    Put32(record + 42, static_cast<uint32_t>(localHeaderOffset));
    std::memcpy(record + kZipCentralHeaderSize, storedName.data(), nameBytes);
    currentNameBytes = nameBytes;
    // A name that is not ASCII is given again in the Unicode path field
    // (0x7075) too: unpackers that ignore the UTF-8 flag take the name from
    // there instead of reading the bytes in the DOS code page.
    currentExtra.clear();
    // The field is a 2-byte id, a 2-byte size, a version byte, the CRC of the header's name and
    // the UTF-8 name. The size leaves out the first four bytes: a 6-byte name gives 5 + 6 = 11,
    // and 15 bytes in all.
    if (utf8) {
        uint8_t field[9] = {};
        Put16(field, 0x7075);
        Put16(field + 2, static_cast<uint16_t>(5 + nameBytes));
        field[4] = 1;
        Put32(field + 5, ZipCrc32Update(0, storedName.data(), nameBytes));
        currentExtra.assign(reinterpret_cast<const char*>(field), sizeof field);
        currentExtra += storedName;
    }
    const auto extraBytes = static_cast<uint16_t>(currentExtra.size());
    Put16(record + 30, extraBytes);

    // Bytes 14 to 25 stay zero for now; they hold the CRC and the two sizes, which EndEntry fills
    // in.
    uint8_t header[kZipLocalHeaderSize] = {};
    Put32(header, kZipLocalHeaderSignature);
    Put16(header + 4, kVersion);
    Put16(header + 6, flags);
    Put16(header + 8, method);
    Put16(header + 10, dosTime);
    Put16(header + 12, dosDate);
    Put16(header + 26, nameBytes);
    Put16(header + 28, extraBytes);
    WriteBytes(header, kZipLocalHeaderSize);
    WriteBytes(storedName.data(), nameBytes);
    if (extraBytes) WriteBytes(currentExtra.data(), extraBytes);

    crc = 0;
    compressedTotal = 0;
    uncompressedTotal = 0;
    pendingOutput = 0;
    if (!entryStored) {
        *deflater = z_stream_s{};
        // Negative window bits ask for raw deflate data without the zlib header and trailer, as
        // zip needs. If this fails, deflating stays false and the entry is refused by
        // WriteEntryData or EndEntry.
        deflating = deflateInit2(deflater.get(), 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    }
}

// Can be called repeatedly for one entry. The CRC and the uncompressed size cover the bytes as
// given, before compression. Compressed bytes that do not fill a block wait in outputBuffer for
// the next call or for EndEntry.
bool TZipFile::WriteEntryData(const uint8_t* block, int32_t count) {
    if (count <= 0) return true;
    crc = ZipCrc32Update(crc, block, count);
    uncompressedTotal += static_cast<uint32_t>(count);
    if (entryStored) {
        WriteBytes(block, count);
        compressedTotal += static_cast<uint32_t>(count);
        return true;
    }
    if (!deflating) return false;
    z_stream_s& zs = *deflater;
    zs.next_in = const_cast<Bytef*>(block);
    zs.avail_in = static_cast<uInt>(count);
    // pendingOutput is below a full block at the top of each pass, so deflate always has room.
    // With 16000 bytes waiting it gets 384 more; once they are filled the block is written and
    // pendingOutput returns to 0. Input that zlib keeps inside comes out in EndEntry.
    do {
        zs.next_out = outputBuffer.get() + pendingOutput;
        zs.avail_out = static_cast<uInt>(kZipBlockSize - pendingOutput);
        if (deflate(&zs, Z_NO_FLUSH) == Z_STREAM_ERROR) return false;
        pendingOutput = kZipBlockSize - static_cast<int32_t>(zs.avail_out);
        if (pendingOutput == kZipBlockSize) {
            WriteBytes(outputBuffer.get(), kZipBlockSize);
            compressedTotal += kZipBlockSize;
            pendingOutput = 0;
        }
    } while (zs.avail_in > 0);
    return true;
}

// Drains the compressor, patches the local header and only then adds the record to the directory,
// so an entry that fails on the way is never listed.
bool TZipFile::EndEntry() {
    if (!entryStored) {
        if (!deflating) return false;
        z_stream_s& zs = *deflater;
        zs.next_in = nullptr;
        zs.avail_in = 0;
        for (;;) {
            zs.next_out = outputBuffer.get() + pendingOutput;
            zs.avail_out = static_cast<uInt>(kZipBlockSize - pendingOutput);
            const int result = deflate(&zs, Z_FINISH);
            if (result == Z_STREAM_ERROR) return false;
            pendingOutput = kZipBlockSize - static_cast<int32_t>(zs.avail_out);
            if (result == Z_STREAM_END) break;
            // deflate stopped before the end although there was room left. Going round again could
            // loop forever, so the entry fails.
            if (pendingOutput < kZipBlockSize) return false;  // no progress
            WriteBytes(outputBuffer.get(), kZipBlockSize);
            compressedTotal += kZipBlockSize;
            pendingOutput = 0;
        }
        WriteBytes(outputBuffer.get(), pendingOutput);
        compressedTotal += static_cast<uint32_t>(pendingOutput);
        pendingOutput = 0;
        EndDeflate();
    }
    // The end of the data is remembered so that the next header, or the directory, continues there
    // after the patch.
    const int32_t end = stream->GetPosition();
    // The CRC follows the signature (4 bytes) and five 2-byte fields: version, flags, method, time
    // and date, so it is at 4 + 10 = 14. The compressed size comes at 18 and the uncompressed size
    // at 22, hence the order of the three writes.
    if (stream->Seek(localHeaderOffset + 14, soFromBeginning) != localHeaderOffset + 14) return false;
    WriteInt32(crc);
    WriteInt32(compressedTotal);
    WriteInt32(uncompressedTotal);
    if (stream->Seek(end, soFromBeginning) != end) return false;

    Put32(currentRecord + 16, crc);
    Put32(currentRecord + 20, compressedTotal);
    Put32(currentRecord + 24, uncompressedTotal);
    // The name lies directly behind the fixed part in currentRecord, so one append covers both.
    // The extra field must follow the name, as its length in the record implies.
    centralDir.Append(currentRecord, kZipCentralHeaderSize + currentNameBytes);
    if (!currentExtra.empty()) centralDir.Append(currentExtra.data(), int32_t(currentExtra.size()));
    ++EntryCount;
    return true;
}

// Runs one entry from header to directory record; feed supplies the data through WriteEntryData
// and returns false on failure. Any failure sets Failed, which stays set until the next
// CreateArchive and makes Finish reject the whole archive.
bool TZipFile::AddEntry(std::u16string_view name, uint16_t dosTime, uint16_t dosDate, uint32_t attributes,
                        const std::function<bool()>& feed) {
    if (!stream) {
        Failed = 1;
        return false;
    }
    const std::u16string entryName = UniqueName(ZipEntryPath(name));
    // Plain ASCII names are stored as they are (their OEM form is the same
    // bytes); any other name is stored as UTF-8 with the UTF-8 flag.
    const std::string storedName = Utf16ToUtf8(entryName);
    // A non-ASCII character takes more bytes in UTF-8 than units in UTF-16, so different lengths
    // reveal one: "é.txt" has 5 units but 6 bytes.
    const bool utf8 = storedName.size() != entryName.size();
    // Names that readers would drop (or put outside their folder) are not
    // written either.
    if (!IsSafeZipEntryName(entryName) || storedName.size() > size_t(kZipMaxNameBytes) ||
        EntryCount >= kZipMaxEntries) {
        Failed = 1;
        return false;
    }
    try {
        BeginEntry(storedName, utf8, dosTime, dosDate, attributes);
    } catch (...) {
        // A short write of the header reaches the caller.
        EndDeflate();
        Failed = 1;
        throw;
    }
    bool ok = false;
    try {
        // EndEntry runs only after complete data. A std::exception from either becomes a false
        // result here, unlike a failure in the header above.
        ok = feed() && EndEntry();
    } catch (const std::exception&) {
        ok = false;
    }
    EndDeflate();
    if (!ok) {
        Failed = 1;
        return false;
    }
    EntryNames->AddW(entryName);
    return true;
}

bool TZipFile::AddFile(std::u16string_view source, std::u16string_view name) {
    // The memory hand-over is taken, and so ends, whatever happens next.
    std::unique_ptr<TMemory> memory;
    // The hand-over applies only to an exact match of the path. The file at that path is still
    // opened below, for its time and attributes, while its contents come from memory.
    const bool fromMemory = !ZipMemorySourcePath.empty() && source == ZipMemorySourcePath;
    if (fromMemory) {
        memory.reset(ZipMemorySource);
        ZipMemorySource = nullptr;
        ZipMemorySourcePath.clear();
    }

    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(source, fmOpenRead | fmShareDenyNone);
        if (!file->IsOpen()) ErrorMessage = Format(Txt(TText::CannotOpenFile), {Utf16ToUtf8(source)});
    } catch (const std::exception& e) {
        file.reset();
        ErrorMessage = e.what();  // a file too large for the format
    }
    if (!file || !file->IsOpen()) {
        Failed = 1;
        return false;
    }

    uint16_t dosTime = 0;
    uint16_t dosDate = kDosDate1980;
    FILETIME written{};
    if (GetFileTime(file->Handle, nullptr, nullptr, &written)) ToDosTime(written, dosTime, dosDate);
    // The view need not end in a zero, which the Windows call requires, so a string is made from
    // it.
    const std::u16string sourcePath(source);
    DWORD attributes = GetFileAttributesW(sourcePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_ARCHIVE;

    const auto feed = [&]() -> bool {
        // A hand-over whose memory pointer is null gives an empty entry, not an error.
        if (fromMemory) return !memory || WriteEntryData(memory->Data, memory->Size);
        const int32_t size = file->GetSize();
        auto block = std::make_unique<uint8_t[]>(kZipBlockSize);
        // A file of 40000 bytes goes out as 16384, 16384 and 7232. The size is read once at the
        // start, so a file that shrinks meanwhile fails on a short read.
        for (int32_t done = 0; done < size;) {
            const int32_t n = std::min(kZipBlockSize, size - done);
            if (file->Read(block.get(), n) != n) return false;
            if (!WriteEntryData(block.get(), n)) return false;
            done += n;
        }
        return true;
    };
    return AddEntry(name, dosTime, dosDate, attributes, feed);
}

bool TZipFile::AddData(std::u16string_view name, std::span<const uint8_t> data) {
    // Checked before the size is narrowed to int32_t in the call below.
    if (data.size() > size_t(kZipMaxEntrySize)) {
        Failed = 1;
        return false;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    uint16_t dosTime = 0;
    uint16_t dosDate = kDosDate1980;
    ToDosTime(now, dosTime, dosDate);
    return AddEntry(name, dosTime, dosDate, FILE_ATTRIBUTE_ARCHIVE,
                    [&]() { return WriteEntryData(data.data(), static_cast<int32_t>(data.size())); });
}

// Ends the archive with the directory and the end record, then lets go of the stream, so a second
// call returns false. If an entry failed, nothing more is written; with a caller's stream the
// bytes already there remain, and the caller has to discard them.
bool TZipFile::Finish() {
    if (!stream) return false;
    bool ok = Failed == 0;
    if (ok) {
        try {
            const int32_t directory = stream->GetPosition();
            WriteBytes(centralDir.Data, centralDir.Size);
            uint8_t end[kZipEndRecordSize] = {};
            const auto count = static_cast<uint16_t>(EntryCount);
            Put32(end, kZipEndRecordSignature);
            // The entries on this disk and the entries in total are the same number, as the
            // archive has one part; the disk numbers before them stay zero.
            Put16(end + 8, count);
            Put16(end + 10, count);
            Put32(end + 12, static_cast<uint32_t>(centralDir.Size));
            Put32(end + 16, static_cast<uint32_t>(directory));
            WriteBytes(end, kZipEndRecordSize);
            if (archive) archive->Close();
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!ok && archive) archive->Abandon();
    archive.reset();
    stream = nullptr;
    return ok;
}

bool ZipFolder(std::u16string_view folder, std::u16string_view archivePath) {
    TZipFile zip;
    if (!zip.CreateArchive(archivePath)) return false;
    bool ok = true;
    try {
        // OpenDocument packages want "mimetype" as the first entry and uncompressed, so that the
        // type can be read at a fixed place: after 30 header bytes and 8 name bytes, at offset 38.
        if (!ZipMimetypeContent.empty()) {
            zip.Stored = 1;
            ok = zip.AddData(u"mimetype",
                             {reinterpret_cast<const uint8_t*>(ZipMimetypeContent.data()), ZipMimetypeContent.size()});
            zip.Stored = 0;
        }
        std::u16string root = ZipEntryPath(folder);
        while (root.size() > 1 && root.back() == u'/') root.pop_back();
        std::unique_ptr<TStringList> files(NewWideStringList());
        ok = ok && FolderExists(root);
        if (ok) ListFiles(root, u".*", *files, kListHidden);
        // Sorting makes the entry order independent of the order in which the folder is listed.
        files->Sort();
        for (int32_t i = 0; ok && i < files->Count; ++i) {
            const std::u16string path = files->GetW(i);
            std::u16string source = path;
            if (ZipSubstitutePlaceholders) {
                const int32_t placeholder = ZipSubstitutePlaceholders->IndexOfW(path);
                if (placeholder >= 0) {
                    // The object slot of a placeholder holds an index into ZipSubstituteSources,
                    // not a pointer. The range check below rejects a stale or missing list before
                    // the index is used.
                    const auto index = reinterpret_cast<intptr_t>(ZipSubstitutePlaceholders->GetObject(placeholder));
                    if (!ZipSubstituteSources || index < 0 || index >= ZipSubstituteSources->GetCount()) {
                        ok = false;
                        break;
                    }
                    source = ZipSubstituteSources->GetW(static_cast<int32_t>(index));
                }
            }
            zip.Stored = ZipStoreImages && IsPictureFile(path) ? 1 : 0;
            // The entry is named after the path in the folder even when the data come from a
            // substitute. With root "C:/tmp/pkg", substr(11) turns "C:/tmp/pkg/word/document.xml"
            // into "word/document.xml"; that is why trailing slashes were removed from root.
            ok = zip.AddFile(source, path.substr(root.size() + 1));
            zip.Stored = 0;
        }
    } catch (const std::exception&) {
        ok = false;
    }
    zip.Stored = 0;
    // A missing folder or a bad index never reaches AddEntry, so Failed is set here; otherwise
    // Finish would complete a partial archive.
    if (!ok) zip.Failed = 1;
    const bool finished = zip.Finish();
    return ok && finished;
}

}  // namespace vlx
