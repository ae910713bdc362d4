#pragma once
// The zip container of the package formats: DOCX (read and written), ODT
// (read), EPUB (written) and the archives the program downloads.
//
// TZipFile writes an archive in one pass: each local header goes out with
// zero CRC and sizes, which are patched by seeking back once the entry's data
// is done, and the central directory collects in memory until Finish. The
// archive is written to a fresh file beside the target that replaces it only
// when Finish succeeds, so a failed write leaves the old file intact.
//
// TUnpackedZip maps an archive read-only and lists its entries as a sorted,
// case-insensitive string list of paths; entries are inflated on demand from
// the mapped view, to a file or to memory.
//
// The format is ZIP restricted to methods 0 (stored) and 8 (raw deflate), no
// encryption, no ZIP64, one disk. Names are written without extra fields and
// archives without a comment; when reading, extra fields, comments and data
// descriptors of other writers are passed over.
//
// Entry paths. Inside an archive folders are separated by "/". Listed items
// and on-disk paths use "/" too (the native separator); every name a caller
// passes to the reader or writer goes through ZipEntryPath, which turns "\"
// into "/", so "Dialogs\Foo.txt" and "Dialogs/Foo.txt" name the same entry.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/memory.h"
#include "foundation/object.h"
#include "foundation/strings.h"
#include "platform/kernel/unique_handle.h"
#include "platform/types.h"

struct z_stream_s;

namespace vlx {

class TFileStream;
class TStream;
class TXML;

inline constexpr uint32_t kZipLocalHeaderSignature = 0x04034b50;
inline constexpr uint32_t kZipCentralHeaderSignature = 0x02014b50;
inline constexpr uint32_t kZipEndRecordSignature = 0x06054b50;
inline constexpr int32_t kZipLocalHeaderSize = 30;
inline constexpr int32_t kZipCentralHeaderSize = 46;
inline constexpr int32_t kZipEndRecordSize = 22;
// The longest stored name (bytes) an entry may have, written or read.
inline constexpr int32_t kZipMaxNameBytes = 978;
// Data moves in blocks of this size.
inline constexpr int32_t kZipBlockSize = 16384;
// The most entries one archive holds (the end record counts them in 16 bits).
inline constexpr int32_t kZipMaxEntries = 65535;
// The largest entry the reader inflates.
inline constexpr uint32_t kZipMaxEntrySize = uint32_t(1) << 30;
// The largest XML part parsed into a tree: the biggest document parts of
// real books are tens of megabytes, and a tree takes a few times its text.
inline constexpr uint32_t kZipMaxXmlPartSize = uint32_t(128) << 20;
// The most XML one package read may inflate in all.
inline constexpr int64_t kZipMaxXmlPackageSize = int64_t(1) << 30;

inline constexpr uint16_t kZipFlagEncrypted = 0x0001;
inline constexpr uint16_t kZipFlagMaxCompression = 0x0002;
inline constexpr uint16_t kZipFlagUtf8 = 0x0800;

// ------------------------------------------------------- shared settings
// Process-wide switches that a caller sets before one zipping job and clears
// after it. All run on the main thread.

// When not empty, ZipFolder first writes it as the stored entry "mimetype".
extern std::string ZipMimetypeContent;
// Placeholder files inside the folder being zipped (wide list; each item's
// object is the index of its real source in ZipSubstituteSources, whose
// objects are the sources' sizes). ZipFolder stores a placeholder under its
// own name with the source's content. Not owned by this unit.
extern TStringList* ZipSubstitutePlaceholders;
extern TStringList* ZipSubstituteSources;
// When set, ZipFolder stores ".png", ".jpeg" and ".jpg" files uncompressed.
extern uint8_t ZipStoreImages;
// When set, AddFile shows its progress (initially set).
extern uint8_t ZipShowProgress;
// The memory hand-over: when AddFile is asked to add exactly the path
// ZipMemorySourcePath, it takes the bytes of ZipMemorySource instead of the
// file's, then clears the path and frees (deletes) the memory.
extern std::u16string ZipMemorySourcePath;
extern TMemory* ZipMemorySource;

// The continued ZIP CRC-32 (start with 0).
uint32_t ZipCrc32Update(uint32_t crc, const void* buffer, int32_t count);

// name with every "\" turned into "/": the one place where entry names and
// paths of both forms become the form this unit lists and stores.
std::u16string ZipEntryPath(std::u16string_view name);

// True when an entry name (already in ZipEntryPath form) stays inside the
// folder it is extracted to: not empty, no NUL, not absolute, no drive
// letter, no ".." component.
bool IsSafeZipEntryName(std::u16string_view name);

// ---------------------------------------------------------------- writer

class TZipFile final : public TObject {
public:
    TZipFile();
    ~TZipFile() override;

    // Creates the archive (a replacement file beside Path), keeps the path,
    // clears the entry count and the failed flag. False when the file cannot
    // be created.
    bool CreateArchive(std::u16string_view path);
    // Writes the archive into a stream the caller owns and keeps alive (a
    // memory stream for a writer that hands the bytes on itself); Finish
    // leaves the finished archive there.
    bool CreateArchive(TStream& stream);
    // Adds the file source as an entry called name (in ZipEntryPath form,
    // made unique), stored or deflated by Stored. False, with the failed flag
    // set, when the source cannot be opened or read, the name is too long,
    // the archive is full or the data cannot be written. A short write of
    // the local header raises EAbort to the caller.
    bool AddFile(std::u16string_view source, std::u16string_view name);
    // Adds bytes from memory as an entry stamped with the current time.
    bool AddData(std::u16string_view name, std::span<const uint8_t> data);
    // Writes the central directory and the end record and puts the archive in
    // place. When anything failed the new archive is dropped and the file at
    // the path stays as it was. True when the archive was written.
    bool Finish();

    // Write through the archive stream; raise EAbort when fewer bytes were
    // written. Values are little-endian.
    void WriteBytes(const void* buffer, int32_t count);
    void WriteInt32(uint32_t value);
    void WriteInt16(uint16_t value);

    std::u16string ArchivePath;
    // Names written so far; look-up not case-sensitive.
    std::unique_ptr<TStringList> EntryNames;
    // Set by the caller around AddFile: store the next entry instead of
    // deflating it.
    uint8_t Stored = 0;
    // Set when any entry failed; Finish then drops the archive.
    uint8_t Failed = 0;
    int32_t EntryCount = 0;
    // The message of the last source that could not be opened (UTF-8), empty
    // when there was none.
    std::string ErrorMessage;

private:
    std::u16string UniqueName(std::u16string name) const;
    void BeginEntry(const std::string& storedName, bool utf8, uint16_t dosTime, uint16_t dosDate, uint32_t attributes);
    bool WriteEntryData(const uint8_t* block, int32_t count);
    bool EndEntry();
    void EndDeflate();
    bool AddEntry(std::u16string_view name, uint16_t dosTime, uint16_t dosDate, uint32_t attributes,
                  const std::function<bool()>& feed);

    std::unique_ptr<TFileStream> archive;  // an archive file of our own
    TStream* stream = nullptr;             // where the bytes go: archive or the caller's
    TMemory centralDir;
    std::unique_ptr<z_stream_s> deflater;
    bool deflating = false;
    bool entryStored = false;
    int32_t pendingOutput = 0;
    int32_t localHeaderOffset = 0;
    uint32_t crc = 0;
    uint32_t compressedTotal = 0;
    uint32_t uncompressedTotal = 0;
    int32_t currentNameBytes = 0;
    std::string currentExtra;  // the extra fields of the current entry
    uint8_t currentRecord[kZipCentralHeaderSize + kZipMaxNameBytes] = {};
    std::unique_ptr<uint8_t[]> outputBuffer;
};

// Packs every file under folder (subfolders and hidden files included) into
// a new archive at archivePath, in sorted path order, after the "mimetype"
// entry when ZipMimetypeContent is set. Stops at the first entry that fails.
// True when every entry and the archive were written (an empty folder gives
// an empty archive); on failure the file at archivePath stays as it was.
bool ZipFolder(std::u16string_view folder, std::u16string_view archivePath);

// ---------------------------------------------------------------- reader

struct ZipEntryRecord {
    const uint8_t* Data = nullptr;  // first byte of the entry's data in the view
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint32_t Crc = 0;
    uint8_t Deflated = 0;   // method 8, else stored
    uint8_t Extracted = 0;  // extracted to its own path
};

// The entries of an archive, listed as Prefix + entry path (with "/"
// separators) with their records as objects, sorted, looked up without
// regard to case. Damaged or unsupported archives give the entries listed
// before the damage, or none; the list never reaches outside the data.
// Entries whose names would leave their folder (absolute, drive letter,
// "..") or are longer than kZipMaxNameBytes are not listed.
class TUnpackedZip final : public TStringList {
public:
    // Lists the archive open as fileHandle, which the caller keeps open (and
    // closes) while this object lives. prefix is a folder path ending in a
    // separator, or empty.
    TUnpackedZip(HANDLE fileHandle, std::u16string_view prefix);
    // Lists an archive held in memory, which must outlive this object.
    TUnpackedZip(std::span<const uint8_t> data, std::u16string_view prefix);
    ~TUnpackedZip() override;

    // The record of an item (full path, either separator), or nullptr.
    const ZipEntryRecord* FindEntry(std::u16string_view name) const;
    const ZipEntryRecord& Entry(int32_t index) const { return *static_cast<const ZipEntryRecord*>(GetObject(index)); }

    // Writes the entry name (a full item path) to target, or without target
    // to its own path inside the prefix folder (creating its folders), once.
    // True only when the file was written (or was extracted before); on any
    // failure (missing entry, damaged data, CRC mismatch, a path that
    // resolves outside the folder, a write error) nothing is left at the
    // output path but what was there before.
    bool ExtractEntry(std::u16string_view name, std::u16string_view target = {});
    // Inflates the entry into out (Size = the entry's size). False, with out
    // emptied, when the entry is missing or its data is damaged.
    bool ReadEntry(std::u16string_view name, TMemory& out) const;

private:
    void List(std::span<const uint8_t> data, std::u16string_view prefix);

    platform::TFileHandle mapping;
    platform::TMappedView view;  // declared after its mapping, so it is unmapped first
    std::u16string baseFolder;   // the folder part of the prefix
    std::vector<ZipEntryRecord> records;
};

// Inflates the entry name (a full item path, either separator) and parses
// it as XML (ParseXml): the root gets the name as its Path and is appended
// to nodes (which the caller releases). XmlNullNode() when the entry is
// missing, empty, larger than kZipMaxXmlPartSize, damaged or holds no
// element; with inflatedTotal, also when the XML inflated so far (which it
// counts) would pass kZipMaxXmlPackageSize.
TXML* ParseZipEntryXml(const TUnpackedZip& zip, std::u16string_view name, TXML& nodes,
                       int64_t* inflatedTotal = nullptr);

}  // namespace vlx
