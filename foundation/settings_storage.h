#pragma once
// The settings store: one small abstract store that every setting is read
// from and written to, the ini file that implements it, and the recent-file
// and recent-folder lists kept in it.
//
// A bare TSettingsStorage answers every read with the caller's default and
// keeps nothing. A TIniFile is either a reader, which parses a whole ini file
// when it is made, or a writer, which builds the file in memory and puts it
// in place of the old one when it is committed. Names and values are 8-bit
// UTF-8 text; typed helpers convert integers, packed bytes, UTF-16 text,
// paths and binary data, and write a value only when it differs from its
// default, so a settings file holds only what the user changed.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/strings.h"

namespace vlx {

class TSettingsStorage {
public:
    TSettingsStorage() = default;
    virtual ~TSettingsStorage() = default;
    TSettingsStorage(const TSettingsStorage&) = delete;
    TSettingsStorage& operator=(const TSettingsStorage&) = delete;

    virtual void SetSection(std::string_view name);
    virtual bool ReadBool(std::string_view name, bool defaultValue);
    // Note the order: the range comes before the default.
    virtual int32_t ReadInteger(std::string_view name, int32_t min, int32_t max, int32_t defaultValue);
    virtual void ReadString(std::string_view name, std::string_view defaultValue, std::string& value);
    virtual void WriteBool(std::string_view name, bool value);
    virtual void WriteInteger(std::string_view name, int32_t value);
    virtual void WriteString(std::string_view name, std::string_view value);

    // Appends a text to KeyPrefix / cuts it back to its length before the
    // last PushPrefix.
    void PushPrefix(std::string_view text);
    void PopPrefix();

    int32_t ReadIntDef(std::string_view name, int32_t defaultValue);
    int32_t ReadInt(std::string_view name) { return ReadIntDef(name, 0); }
    // Up to four byte-sized settings in one integer key, byte 0 the lowest;
    // reading stops at the first null target. A byte outside the bytes of
    // min and max (unsigned) takes the byte of defaultValue.
    void ReadPackedBytes(std::string_view name, uint8_t* p0, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint32_t min,
                         uint32_t max, uint32_t defaultValue);
    std::string ReadRawString(std::string_view name);
    // A key present with an empty value gives empty text; a missing key
    // gives the default.
    std::u16string ReadStringW(std::string_view name, std::u16string_view defaultValue = {});
    // ReadStringW with "%" and "%%" expanded.
    std::u16string ReadPath(std::string_view name);
    // The bytes of the hexadecimal value; empty when missing or empty.
    // Decoding stops at the first pair that does not start with a
    // hexadecimal digit.
    std::vector<uint8_t> ReadBinary(std::string_view name);
    // Decodes into buffer when the text has exactly twice its size in
    // characters, else copies defaultBytes (of the same size).
    void ReadBinaryInto(std::string_view name, std::span<uint8_t> buffer, std::span<const uint8_t> defaultBytes);

    void WriteIntIfChanged(std::string_view name, int32_t value, int32_t defaultValue);
    void WriteIntIfNonZero(std::string_view name, int32_t value);
    void WritePackedBytes(std::string_view name, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2,
                          const uint8_t* p3, uint32_t defaultValue);
    void WriteStringW(std::string_view name, std::u16string_view value);
    void WriteStringIfChanged(std::string_view name, std::string_view value, std::string_view defaultValue);
    void WriteStringWIfChanged(std::string_view name, std::u16string_view value, std::u16string_view defaultValue);
    void WriteStringIfNotEmpty(std::string_view name, std::string_view value);
    void WriteStringWIfNotEmpty(std::string_view name, std::u16string_view value);
    void WritePathIfNotEmpty(std::string_view name, std::u16string_view path);
    // Always written: lower-case hexadecimal, two digits a byte.
    void WriteBinary(std::string_view name, std::span<const uint8_t> data);

    std::string KeyPrefix;

private:
    std::vector<size_t> PrefixLengths;
};

// One section of a reader.
class TIniFileGroup final {
public:
    // The key lines in the order of the file, split at their first "=".
    std::vector<std::pair<std::string, std::string>> Lines;
    // Indexes into Lines, sorted byte-wise by key; of two equal keys the one
    // earlier in the file is found.
    std::vector<int32_t> Keys;

    const std::string* Find(std::string_view key) const;
};

class TIniFile final : public TSettingsStorage {
public:
    // A reader parses the file at once; a file that cannot be read gives no
    // sections. A writer starts empty and writes nothing until Commit.
    TIniFile(std::u16string_view fileName, bool writeMode);
    // A reader over text already in memory (the bytes of a file).
    static std::unique_ptr<TIniFile> FromBytes(std::string_view bytes);
    // A writer that was not committed commits now and ignores a failure.
    ~TIniFile() override;

    void SetSection(std::string_view name) override;
    bool ReadBool(std::string_view name, bool defaultValue) override;
    int32_t ReadInteger(std::string_view name, int32_t min, int32_t max, int32_t defaultValue) override;
    void ReadString(std::string_view name, std::string_view defaultValue, std::string& value) override;
    void WriteBool(std::string_view name, bool value) override;
    void WriteInteger(std::string_view name, int32_t value) override;
    void WriteString(std::string_view name, std::string_view value) override;

    // Writer: the file's text as it will be written (line breaks at the end
    // removed, a byte-order mark when any byte is above 0x7F).
    std::string FileText() const;
    // Writer: writes FileText to a temporary file beside the file and
    // renames it over the old one; raises EFileError when that fails (the
    // old file stays). Later calls do nothing.
    void Commit();
    // Writer: drops what was written; the file is left alone.
    void Abandon() { Committed = true; }

    // Reader: the section names in the order of their first appearance, and
    // a section's key lines in file order (nullptr when it does not exist).
    const std::vector<std::string>& SectionNames() const { return SectionOrder; }
    const TIniFileGroup* Group(std::string_view name) const;

    // The largest settings file read; a larger one reads as empty.
    static constexpr size_t kMaxFileSize = size_t(16) << 20;

    std::u16string FileName;
    uint8_t WriteMode = 0;

private:
    TIniFile() = default;
    void Parse(std::string_view bytes);

    const TIniFileGroup* CurrentGroup = nullptr;
    std::string Buffer;
    bool Committed = false;
    std::map<std::string, std::unique_ptr<TIniFileGroup>, std::less<>> Groups;
    std::vector<std::string> SectionOrder;
};

// A recent-files or recent-folders list, stored as the keys "1", "2", ...
// of a section of its own.
class TFileList final : public TStringList {
public:
    static constexpr uint8_t kFiles = 0;
    static constexpr uint8_t kFolders = 1;

    explicit TFileList(uint8_t kind);

    // Reads the section from the process-wide store.
    void Load(std::string_view section);
    void Save(std::string_view section, TSettingsStorage& store) const;
    // Moves or inserts the path at the top (not while Locked) and trims.
    void AddRecent(std::u16string_view path);
    // Cuts the list to max entries (a negative max: the "Histories"
    // setting), dropping missing entries first when the user chose so.
    // True when the count changed.
    bool Trim(int32_t max);
    // Removes entries whose file or folder no longer exists (folders on
    // removable drives are kept).
    void Purge();

    uint8_t Kind = kFiles;
    uint8_t Locked = 0;
};

// The process-wide store: a bare store until the configuration opens the
// settings file.
TSettingsStorage& SettingsStore();
// Replaces the process-wide store (nullptr: a bare store again).
void SetSettingsStore(std::unique_ptr<TSettingsStorage> store);

// The six recent lists, alive for the whole run. Five are kept in the
// settings file under their section names; the last one is kept in memory
// only.
TFileList& DocPaths();     // folders of opened documents
TFileList& PicPaths();     // folders of opened pictures
TFileList& RecentDocs();   // recently opened documents
TFileList& InsertDocs();   // recently inserted documents
TFileList& InsertPics();   // recently inserted pictures
TFileList& SessionDocs();  // documents of this run, not stored

// Signed decimal text; nullopt-like false when the text is no 32-bit number.
bool ParseSettingsInteger(std::string_view text, int32_t& value);

}  // namespace vlx
