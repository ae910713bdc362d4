/*
 * Keeps settings as sections of key=value text. TSettingsStorage builds packed bytes, paths, wide
 * strings and hexadecimal data on a few basic reads and writes, for which TIniFile has its own
 * versions. A reading TIniFile parses everything at once and looks keys up in the group chosen by
 * SetSection; a writing one collects text in Buffer until Commit puts it in the file. SetSection
 * therefore has to come before the keys in both modes. The recent lists load from the process-wide
 * store and are saved to a store the caller names.
 */
#include "foundation/settings_storage.h"

#include <algorithm>
#include <charconv>

#include "foundation/encoding.h"
#include "foundation/exception.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"

namespace vlx {

namespace {

// ReadStringW asks with this default to tell a missing key from an empty one.
constexpr std::string_view kMissing{"\0", 1};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes pairs of hexadecimal digits into out until a pair does not start
// with a digit; a second character that is no digit counts as 0. Returns the
// number of bytes written.
size_t DecodeHexInto(std::string_view text, uint8_t* out, size_t size) {
    size_t n = 0;
    // A last digit without a partner is ignored. "4zg1" gives the single byte 0x40: z counts as 0,
    // then g ends the loop.
    for (; n < size && 2 * n + 1 < text.size() + 0; ++n) {
        const int high = HexDigit(text[2 * n]);
        if (high < 0) break;
        const int low = HexDigit(text[2 * n + 1]);
        out[n] = static_cast<uint8_t>((high << 4) | std::max(low, 0));
    }
    return n;
}

bool FileThere(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A directory of that name doesn't count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file's bytes, or empty when it cannot be read or is too large.
std::string ReadWholeFile(const std::u16string& fileName) {
    std::string bytes;
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
        if (!file.IsOpen()) return {};
        const int32_t size = file.Seek(0, soFromEnd);
        if (size <= 0 || static_cast<size_t>(size) > TIniFile::kMaxFileSize) return {};
        file.Seek(0, soFromBeginning);
        bytes.resize(static_cast<size_t>(size));
        // The buffer is first made large enough for the whole file, then cut to what Read
        // delivered; a negative result counts as nothing read.
        bytes.resize(static_cast<size_t>(std::max(file.Read(bytes.data(), size), 0)));
    } catch (const Exception&) {
        return {};
    }
    return bytes;
}

}  // namespace

bool ParseSettingsInteger(std::string_view text, int32_t& value) {
    // std::from_chars takes no plus sign, so it is removed here.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12px", " 12" and values beyond 32 bits fail. value may
    // have been changed even then, so callers must look at the result first.
    return ec == std::errc() && end == text.data() + text.size();
}

// ------------------------------------------------------- TSettingsStorage

void TSettingsStorage::SetSection(std::string_view) {}
// The base storage holds nothing: reads give the caller's default, without applying any range, and
// writes vanish. This lets settings code run before SetSettingsStore has installed another store.
bool TSettingsStorage::ReadBool(std::string_view, bool defaultValue) { return defaultValue; }
int32_t TSettingsStorage::ReadInteger(std::string_view, int32_t, int32_t, int32_t defaultValue) { return defaultValue; }
void TSettingsStorage::ReadString(std::string_view, std::string_view defaultValue, std::string& value) {
    value.assign(defaultValue);
}
void TSettingsStorage::WriteBool(std::string_view, bool) {}
void TSettingsStorage::WriteInteger(std::string_view, int32_t) {}
void TSettingsStorage::WriteString(std::string_view, std::string_view) {}

void TSettingsStorage::PushPrefix(std::string_view text) {
    // The old length is all PopPrefix needs to undo this: after "A." and "B." the prefix is "A.B."
    // with lengths 0 and 2, and one pop cuts it back to "A.". TIniFile reads the prefix only in
    // SetSection, so push before choosing the section.
    PrefixLengths.push_back(KeyPrefix.size());
    KeyPrefix += text;
}

void TSettingsStorage::PopPrefix() {
    if (PrefixLengths.empty()) return;
    KeyPrefix.resize(PrefixLengths.back());
    PrefixLengths.pop_back();
}

int32_t TSettingsStorage::ReadIntDef(std::string_view name, int32_t defaultValue) {
    // The full range means that no stored number is clamped.
    return ReadInteger(name, INT32_MIN, INT32_MAX, defaultValue);
}

// Unpacks one integer into up to four bytes, the lowest first; the first null target ends the
// list. min, max and defaultValue are packed the same way and apply byte by byte. With 0x0302
// stored, max 0x0202 and default 0x0101, the first byte is 2, and the second, 3, is too large and
// becomes 1.
void TSettingsStorage::ReadPackedBytes(std::string_view name, uint8_t* p0, uint8_t* p1, uint8_t* p2, uint8_t* p3,
                                       uint32_t min, uint32_t max, uint32_t defaultValue) {
    const auto v = static_cast<uint32_t>(ReadIntDef(name, static_cast<int32_t>(defaultValue)));
    uint8_t* targets[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4 && targets[i]; ++i) {
        const auto byteOf = [i](uint32_t x) { return static_cast<uint8_t>(x >> (8 * i)); };
        const uint8_t b = byteOf(v);
        *targets[i] = b < byteOf(min) || b > byteOf(max) ? byteOf(defaultValue) : b;
    }
}

std::string TSettingsStorage::ReadRawString(std::string_view name) {
    std::string value;
    ReadString(name, {}, value);
    return value;
}

std::u16string TSettingsStorage::ReadStringW(std::string_view name, std::u16string_view defaultValue) {
    std::string value;
    ReadString(name, kMissing, value);
    if (value == kMissing) return std::u16string(defaultValue);
    return Utf8ToUtf16(value);
}

// ExpandPath is the counterpart of the AbbreviatePath in WritePathIfNotEmpty; a missing key passes
// it an empty path.
std::u16string TSettingsStorage::ReadPath(std::string_view name) { return ExpandPath(ReadStringW(name)); }

std::vector<uint8_t> TSettingsStorage::ReadBinary(std::string_view name) {
    const std::string text = ReadRawString(name);
    // Two digits make a byte, so an odd last digit is dropped: "0aff1" gives 0A FF.
    std::vector<uint8_t> bytes(text.size() / 2);
    // Bytes after the point where decoding stopped stay 0.
    DecodeHexInto(text, bytes.data(), bytes.size());
    return bytes;
}

void TSettingsStorage::ReadBinaryInto(std::string_view name, std::span<uint8_t> buffer,
                                      std::span<const uint8_t> defaultBytes) {
    const std::string text = ReadRawString(name);
    // Only text of exactly the right length is decoded; a missing key or a record of another size
    // takes the defaults. If these are shorter than buffer, its remaining bytes keep their
    // contents.
    if (text.size() == 2 * buffer.size()) {
        DecodeHexInto(text, buffer.data(), buffer.size());
        return;
    }
    std::copy_n(defaultBytes.begin(), std::min(buffer.size(), defaultBytes.size()), buffer.begin());
}

void TSettingsStorage::WriteIntIfChanged(std::string_view name, int32_t value, int32_t defaultValue) {
    // A value equal to its default leaves no key behind, so the reader must ask with the same
    // default or the setting changes on the next load.
    if (value != defaultValue) WriteInteger(name, value);
}

void TSettingsStorage::WriteIntIfNonZero(std::string_view name, int32_t value) {
    if (value != 0) WriteInteger(name, value);
}

void TSettingsStorage::WritePackedBytes(std::string_view name, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2,
                                        const uint8_t* p3, uint32_t defaultValue) {
    const uint8_t* sources[4] = {p0, p1, p2, p3};
    uint32_t v = 0;
    // The reverse of ReadPackedBytes: 1, 2, 75, 75 become 0x4B4B0201. A top byte of 0x80 or more
    // makes the written number negative, which the cast to uint32_t on reading restores.
    for (int i = 0; i < 4 && sources[i]; ++i) v |= uint32_t(*sources[i]) << (8 * i);
    if (v != defaultValue) WriteInteger(name, static_cast<int32_t>(v));
}

void TSettingsStorage::WriteStringW(std::string_view name, std::u16string_view value) {
    WriteString(name, Utf16ToUtf8(value));
}

void TSettingsStorage::WriteStringIfChanged(std::string_view name, std::string_view value,
                                            std::string_view defaultValue) {
    if (value != defaultValue) WriteString(name, value);
}

void TSettingsStorage::WriteStringWIfChanged(std::string_view name, std::u16string_view value,
                                             std::u16string_view defaultValue) {
    if (value != defaultValue) WriteStringW(name, value);
}

void TSettingsStorage::WriteStringIfNotEmpty(std::string_view name, std::string_view value) {
    // An omitted key reads back as the reader's default, so this suits settings whose default is
    // empty.
    if (!value.empty()) WriteString(name, value);
}

void TSettingsStorage::WriteStringWIfNotEmpty(std::string_view name, std::u16string_view value) {
    if (!value.empty()) WriteStringW(name, value);
}

void TSettingsStorage::WritePathIfNotEmpty(std::string_view name, std::u16string_view path) {
    WriteStringWIfNotEmpty(name, AbbreviatePath(path));
}

void TSettingsStorage::WriteBinary(std::string_view name, std::span<const uint8_t> data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(2 * data.size(), '0');
    for (size_t i = 0; i < data.size(); ++i) {
        // Every byte takes two digits, high half first, so 0x1F becomes "1f". ReadBinaryInto
        // relies on this fixed length.
        text[2 * i] = kDigits[data[i] >> 4];
        text[2 * i + 1] = kDigits[data[i] & 15];
    }
    WriteString(name, text);
}

// ---------------------------------------------------------------- TIniFile

const std::string* TIniFileGroup::Find(std::string_view key) const {
    // Keys holds indexes into Lines sorted by key, so this is a binary search, and it is
    // case-sensitive. Among equal keys it finds the earliest line: for b=1, a=2, b=3 Keys is 1, 0,
    // 2, and "b" gives "1". The result points into Lines and must not outlive the group.
    const auto it = std::lower_bound(Keys.begin(), Keys.end(), key,
                                     [this](int32_t i, std::string_view k) { return Lines[size_t(i)].first < k; });
    if (it == Keys.end() || Lines[size_t(*it)].first != key) return nullptr;
    return &Lines[size_t(*it)].second;
}

TIniFile::TIniFile(std::u16string_view fileName, bool writeMode) : FileName(fileName), WriteMode(writeMode) {
    // A writer doesn't take over the keys of an existing file, so whatever should be kept must be
    // written again. A file that can't be read leaves no groups, and every read then gives its
    // default.
    if (!writeMode) Parse(ReadWholeFile(FileName));
}

std::unique_ptr<TIniFile> TIniFile::FromBytes(std::string_view bytes) {
    std::unique_ptr<TIniFile> file(new TIniFile());
    file->Parse(bytes);
    return file;
}

TIniFile::~TIniFile() {
    if (!WriteMode || Committed) return;
    try {
        // An exception must not leave a destructor. Code that wants to know of a failed write has
        // to call Commit itself.
        Commit();
    } catch (const Exception&) {
        // A writer dropped without Commit has no one to report to.
    }
}

void TIniFile::Parse(std::string_view bytes) {
    // Checked here as well because FromBytes doesn't go through ReadWholeFile.
    if (bytes.size() > kMaxFileSize) return;
    // A byte-order mark says UTF-8. Other files are taken as UTF-8 when they
    // are valid UTF-8 (every file this program writes is), else in the
    // Western code page that older files were written in.
    std::string converted;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    } else if (!IsValidUtf8(bytes)) {
        converted = Utf16ToUtf8(AnsiToWide(bytes, 1252));
        // bytes now points into converted, which is declared outside this block so that it lasts
        // to the end of the parse.
        bytes = converted;
    }
    TIniFileGroup* current = nullptr;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        // CR, LF, CR LF and LF CR each end one line.
        pos = end;
        if (pos < bytes.size()) {
            const char first = bytes[pos++];
            // Only a different second character joins the first, so CR LF is one line end but LF
            // LF is two.
            if (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n') && bytes[pos] != first) ++pos;
        }
        // Besides blank lines this drops "[]", so the section name cut out below has at least one
        // character.
        if (line.size() <= 2) continue;
        if (line[0] == '[') {
            // The last character is taken as the closing bracket unchecked.
            const std::string_view name = line.substr(1, line.size() - 2);
            // A section that appears twice continues its first group, and SectionOrder names it
            // once.
            auto it = Groups.find(name);
            if (it == Groups.end()) {
                it = Groups.emplace(std::string(name), std::make_unique<TIniFileGroup>()).first;
                SectionOrder.emplace_back(name);
            }
            current = it->second.get();
            continue;
        }
        // Lines before the first section header belong to no group and are dropped.
        if (!current) continue;
        // The first = splits the line and nothing is trimmed: "a=b=c" is key "a" with value "b=c",
        // and "a =1" has the key "a ".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        current->Lines.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
    for (auto& [name, group] : Groups) {
        group->Keys.resize(group->Lines.size());
        for (size_t i = 0; i < group->Keys.size(); ++i) group->Keys[i] = static_cast<int32_t>(i);
        // The sort must be stable: equal keys keep their file order, which lets Find return the
        // first of them.
        std::stable_sort(group->Keys.begin(), group->Keys.end(), [&g = *group](int32_t a, int32_t b) {
            return g.Lines[size_t(a)].first < g.Lines[size_t(b)].first;
        });
    }
}

const TIniFileGroup* TIniFile::Group(std::string_view name) const {
    const auto it = Groups.find(name);
    return it == Groups.end() ? nullptr : it->second.get();
}

void TIniFile::SetSection(std::string_view name) {
    if (!WriteMode) {
        const std::string full = KeyPrefix + std::string(name);
        // An unknown section sets CurrentGroup to null, and reads then give their defaults until
        // the next SetSection.
        CurrentGroup = Group(full);
        return;
    }
    if (Buffer.size() > 2) {
        // Each written line ends in CR LF, so the third character from the end is the last of its
        // text. A bracket there may close a header or just a value such as "k=[x]", so the start
        // of the line decides. With "[A]\r\n" the line starts at 0 with a bracket, and the buffer
        // is cut to nothing before "[B]" is added.
        if (Buffer[Buffer.size() - 3] == ']') {
            const size_t lineEnd = Buffer.size() - 2;
            const size_t lf = Buffer.rfind('\n', lineEnd - 1);
            const size_t lineStart = lf == std::string::npos ? 0 : lf + 1;
            if (Buffer[lineStart] == '[') {
                // The previous section received no key: drop its header.
                Buffer.resize(lineStart);
            } else {
                // The line was a key whose value ends in a bracket; it stays, and a blank line
                // sets the new section apart.
                Buffer += "\r\n";
            }
        } else {
            Buffer += "\r\n";
        }
    }
    Buffer += '[';
    Buffer += KeyPrefix;
    Buffer += name;
    Buffer += "]\r\n";
}

bool TIniFile::ReadBool(std::string_view name, bool defaultValue) {
    // Numbers outside 0 and 1 are clamped, so "5" reads as true and "-3" as false; text that is no
    // number gives the default.
    return ReadInteger(name, 0, 1, defaultValue ? 1 : 0) != 0;
}

int32_t TIniFile::ReadInteger(std::string_view name, int32_t min, int32_t max, int32_t defaultValue) {
    const std::string* text = CurrentGroup ? CurrentGroup->Find(name) : nullptr;
    int32_t value = 0;
    if (!text || !ParseSettingsInteger(*text, value)) return defaultValue;
    // A default may lie outside the range as a special value and must pass unclamped. With range 1
    // to 10 and default -1, "-1" stays -1, "-5" becomes 1 and "50" becomes 10.
    if (value == defaultValue) return value;
    // std::clamp needs an upper bound not below the lower one; if max is below min, the result is
    // min.
    return std::clamp(value, min, std::max(min, max));
}

void TIniFile::ReadString(std::string_view name, std::string_view defaultValue, std::string& value) {
    const std::string* text = CurrentGroup ? CurrentGroup->Find(name) : nullptr;
    // A key that is present but empty gives an empty string, not the default.
    value.assign(text ? std::string_view(*text) : defaultValue);
}

void TIniFile::WriteBool(std::string_view name, bool value) { WriteString(name, value ? "1" : "0"); }

void TIniFile::WriteInteger(std::string_view name, int32_t value) { WriteString(name, std::to_string(value)); }

// Appends to the section opened last. Neither name nor value may contain CR or LF, because Parse
// ends the line there, and name must have no =.
void TIniFile::WriteString(std::string_view name, std::string_view value) {
    if (!WriteMode) return;
    Buffer += name;
    Buffer += '=';
    Buffer += value;
    Buffer += "\r\n";
}

std::string TIniFile::FileText() const {
    size_t end = Buffer.size();
    while (end > 0 && (Buffer[end - 1] == '\r' || Buffer[end - 1] == '\n')) --end;
    const std::string_view body(Buffer.data(), end);
    // The cast matters where char is signed: bytes of 0x80 and above would be negative and pass as
    // ASCII.
    const bool ascii = std::all_of(body.begin(), body.end(), [](char c) { return uint8_t(c) <= 0x7F; });
    std::string text;
    text.reserve(end + 3);
    // The byte-order mark tells Parse that the text is UTF-8; pure ASCII reads the same without
    // it.
    if (!ascii) text = "\xEF\xBB\xBF";
    text += body;
    return text;
}

void TIniFile::Commit() {
    if (!WriteMode || Committed) return;
    // Set before the file is touched, so that the destructor doesn't try again after a failure.
    // Keys written after this point don't reach the file.
    Committed = true;
    const std::string text = FileText();
    TFileStream file(FileName, fmCreate);
    file.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    file.Close();
}

// --------------------------------------------------------------- TFileList

TFileList::TFileList(uint8_t kind) : Kind(kind) { Wide = 1; }

void TFileList::Load(std::string_view section) {
    TSettingsStorage& store = SettingsStore();
    // This moves the shared store to another section, so the caller must call SetSection again
    // before reading its own keys.
    store.SetSection(section);
    Clear();
    for (int32_t n = 1;; ++n) {
        const std::u16string path = store.ReadPath(std::to_string(n));
        // Entries are numbered from 1 without gaps: with keys 1, 2 and 4 only two paths are
        // loaded.
        if (path.empty()) break;
        AddW(path);
    }
    Locked = Kind == kFolders && store.ReadBool("Locked", false);
}

void TFileList::Save(std::string_view section, TSettingsStorage& store) const {
    store.SetSection(section);
    for (int32_t n = 1; n <= Count; ++n) store.WritePathIfNotEmpty(std::to_string(n), StringsW[n - 1]);
    // The key is left out when the list isn't locked, matching the default of false in Load.
    store.WriteIntIfNonZero("Locked", Locked);
}

// Moves path to the top. All entries that match it without regard to case go first, from the end
// so that the remaining indexes hold. With "A", "B", "C", adding "b" gives "b", "A", "C". path
// must not be a view of an entry in this list, as that entry is deleted before the insertion.
void TFileList::AddRecent(std::u16string_view path) {
    if (Locked || path.empty()) return;
    for (int32_t i = Count - 1; i >= 0; --i)
        if (CompareW(StringsW[i], path, TCompare::WithoutCase) == 0) Delete(i);
    InsertW(0, path);
    Trim(-1);
}

bool TFileList::Trim(int32_t max) {
    if (Locked) return false;
    const int32_t before = Count;
    // Missing entries go before the cut, so they don't push out ones that still exist: with a
    // limit of 2, "A", a missing file and "C" leave "A" and "C".
    if (GeneralOptions.FlagsDOff & kFlagsDOffDropMissingRecent) Purge();
    // A negative max stands for the user's own limit, which AddRecent uses.
    if (max < 0) max = GeneralOptions.Histories;
    while (Count > max) Delete(Count - 1);
    return Count != before;
}

void TFileList::Purge() {
    for (int32_t i = Count - 1; i >= 0; --i) {
        const std::u16string& path = StringsW[i];
        // A folder on a removable drive is kept even when it can't be found, since the drive may
        // only be absent. Files get no such exception.
        const bool gone = Kind == kFiles ? !FileThere(path) : !FolderExists(path) && !IsRemovableDrive(path);
        if (gone) Delete(i);
    }
}

// ------------------------------------------------------------- the store

namespace {

std::unique_ptr<TSettingsStorage>& StoreSlot() {
    // Created on first use and never left null, which is why SettingsStore can dereference it
    // unchecked.
    static std::unique_ptr<TSettingsStorage> store = std::make_unique<TSettingsStorage>();
    return store;
}

TFileList& RecentList(int index) {
    static TFileList lists[6] = {TFileList(TFileList::kFolders), TFileList(TFileList::kFolders),
                                 TFileList(TFileList::kFiles),   TFileList(TFileList::kFiles),
                                 TFileList(TFileList::kFiles),   TFileList(TFileList::kFiles)};
    // index must be 0 to 5. The accessors at the end of the file rely on this order, as each
    // list's kind decides how Purge tests entries and whether Load reads "Locked".
    return lists[index];
}

}  // namespace

TSettingsStorage& SettingsStore() { return *StoreSlot(); }

void SetSettingsStore(std::unique_ptr<TSettingsStorage> store) {
    // Null brings back the empty base storage. The old store is destroyed here, so references
    // obtained from SettingsStore earlier must not be used afterwards.
    StoreSlot() = store ? std::move(store) : std::make_unique<TSettingsStorage>();
}

TFileList& DocPaths() { return RecentList(0); }
TFileList& PicPaths() { return RecentList(1); }
TFileList& RecentDocs() { return RecentList(2); }
TFileList& InsertDocs() { return RecentList(3); }
TFileList& InsertPics() { return RecentList(4); }
TFileList& SessionDocs() { return RecentList(5); }

}  // namespace vlx
