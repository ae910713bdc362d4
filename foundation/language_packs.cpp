#include "foundation/language_packs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/command_line.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/memory.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/kernel/unique_handle.h"

namespace vlx {

namespace {

// The largest "General.txt" read (a full translation is a few hundred KB)
// and the largest "Version.txt".
constexpr int64_t kMaxGeneralTextSize = 16 << 20;
constexpr int64_t kMaxVersionTextSize = 64;
// The text buffer's first block.
constexpr size_t kTextBufferCapacity = 128 << 10;
// The longest tag name between the brackets.
constexpr size_t kMaxTagName = 18;

struct TTag {
    const char* Name;
    char Code;
};

// The tags of "General.txt", sorted by name; "[;]" and "[[]" escape the
// characters that would start a comment or a tag.
constexpr TTag kTags[] = {
        {";", ';'},        {"[", '['},        {"a", 1},          {"acmdend", 3},
        {"acmdprm", ':'},  {"acmdstart", 2},  {"adblclk", 5},    {"afnprt", 4},
        {"b", 12},         {"backcolor", 16}, {"bigindent", 21}, {"br", 13},
        {"center", 22},    {"checked", 9},    {"collapse", 6},   {"collapseexpandstub", 11},
        {"colorbox", 19},  {"expand", 7},     {"graytext", 15},  {"hr", 17},
        {"img", 18},       {"indent", 20},    {"ralign", 23},    {"tab", 9},
        {"textcolor", 14}, {"unchecked", 8},
};
static_assert(std::size(kTags) == 26);

// The open pack.
struct TPackState {
    platform::TFileHandle File;
    std::u16string Folder;  // the temporary folder entries go to, with a final '/'
    std::unique_ptr<TLangPackArchive> Archive;
    // The replacement texts; cells point into it.
    std::vector<char> Texts;
};

TPackState& Pack() {
    static TPackState state;
    return state;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool FileExists(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// name with "\" as "/", when it is a relative name that stays inside its
// folder; empty otherwise.
std::u16string SafeRelativeName(std::u16string_view name) {
    std::u16string result(name);
    std::replace(result.begin(), result.end(), u'\\', u'/');
    if (result.empty() || result[0] == u'/' || result.find(u'\0') != std::u16string::npos) return {};
    size_t start = 0;
    while (start <= result.size()) {
        size_t end = result.find(u'/', start);
        if (end == std::u16string::npos) end = result.size();
        const std::u16string_view part = std::u16string_view(result).substr(start, end - start);
        if (part.empty() || part == u"." || part == u"..") return {};
        start = end + 1;
    }
    return result;
}

// The whole file when it is no larger than maxSize; false otherwise.
bool ReadSmallFile(const std::u16string& path, int64_t maxSize, TMemory& contents) {
    contents.SetSize(0);
    const int64_t size = GetFileSizeByName(path);
    if (size > maxSize) return false;
    contents.LoadFromFile(path);
    return contents.Size <= maxSize;
}

// The code of a tag name (compared without case), or -1.
int32_t TagCode(std::string_view name) {
    for (const TTag& tag : kTags) {
        const std::string_view tagName = tag.Name;
        if (tagName.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] + 32) : name[i];
            same = c == tagName[i];
        }
        if (same) return static_cast<uint8_t>(tag.Code);
    }
    return -1;
}

bool SameTextIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

bool IsTagNameChar(uint8_t c) { return c == ';' || (c >= 'A' && c <= '[') || (c >= 'a' && c <= 'z'); }

// The parser of "General.txt" over the file's bytes.
class TGeneralTextParser {
public:
    TGeneralTextParser(std::span<const uint8_t> text, std::vector<char>& buffer) : data(text), texts(buffer) {}

    // Fills the buffer; returns for every cell the offset of its new text,
    // 0 for none.
    std::vector<size_t> Parse() {
        std::vector<size_t> slots(size_t(kTextCount), 0);
        if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) pos = 3;
        while (true) {
            SkipBlanksAndComments();
            if (AtEnd() || !IsDigit(Peek())) break;
            // An id beyond 16 bits names no text; its digits are still read.
            uint32_t id = 0;
            while (!AtEnd() && IsDigit(Peek())) {
                id = std::min<uint32_t>(id * 10 + uint32_t(Peek() - '0'), 0x10000);
                ++pos;
            }
            const char** cell = id <= 0xFFFF ? FindTextCell(uint16_t(id)) : nullptr;
            SkipToText();
            if (AtEnd()) break;
            if (texts.size() % 2 != 0) texts.push_back('\0');
            const size_t start = texts.size();
            CopyText();
            const std::string_view text(texts.data() + start, texts.size() - start);
            // A text that is not UTF-8 keeps the cell's own text, as an unknown
            // id does.
            if (cell && IsValidUtf8(text)) {
                texts.push_back('\0');
                slots[size_t(cell - TextCells)] = start;
            } else {
                texts.resize(start);
            }
        }
        return slots;
    }

private:
    static bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
    static bool IsLineBreak(uint8_t c) { return c == '\r' || c == '\n'; }
    bool AtEnd() const { return pos >= data.size(); }
    uint8_t Peek() const { return data[pos]; }

    void SkipToLineEnd() {
        while (!AtEnd() && !IsLineBreak(Peek())) ++pos;
    }
    void SkipBlanksAndComments() {
        while (!AtEnd()) {
            if (Peek() <= 32) {
                ++pos;
            } else if (Peek() == ';') {
                SkipToLineEnd();
            } else {
                break;
            }
        }
    }
    // After the id: blanks, a comment to the end of the line, line breaks
    // and whole comment lines, so the text may begin on a following line.
    void SkipToText() {
        while (!AtEnd()) {
            const uint8_t c = Peek();
            if (c == ' ' || c == '\t' || IsLineBreak(c)) {
                ++pos;
            } else if (c == ';') {
                SkipToLineEnd();
            } else {
                break;
            }
        }
    }
    // A line break (CR, LF, CR LF or LF CR) at pos.
    void SkipLineBreak() {
        const uint8_t first = Peek();
        ++pos;
        if (!AtEnd() && IsLineBreak(Peek()) && Peek() != first) ++pos;
    }
    void CopyText() {
        while (!AtEnd()) {
            const uint8_t c = Peek();
            if (IsLineBreak(c)) {
                SkipLineBreak();
                // The text goes on with the next line unless that line is
                // empty, a comment or the end.
                if (AtEnd() || IsLineBreak(Peek()) || Peek() == ';') return;
                continue;
            }
            if (c == '[') {
                CopyTag();
                continue;
            }
            const size_t start = pos;
            while (!AtEnd() && !IsLineBreak(Peek()) && Peek() != '[') ++pos;
            texts.insert(texts.end(), data.begin() + std::ptrdiff_t(start), data.begin() + std::ptrdiff_t(pos));
        }
    }
    // At "[": the tag's code when a known name of at most 18 characters and
    // "]" follow, else the "[" itself.
    void CopyTag() {
        size_t end = pos + 1;
        while (end < data.size() && end - pos - 1 <= kMaxTagName && IsTagNameChar(data[end])) ++end;
        const size_t length = end - pos - 1;
        if (length >= 1 && length <= kMaxTagName && end < data.size() && data[end] == ']') {
            const std::string_view name(reinterpret_cast<const char*>(data.data()) + pos + 1, length);
            const int32_t code = TagCode(name);
            if (code >= 0) {
                texts.push_back(char(code));
                pos = end + 1;
                return;
            }
        }
        texts.push_back('[');
        ++pos;
    }

    std::span<const uint8_t> data;
    std::vector<char>& texts;
    size_t pos = 0;
};

// Opens the pack file of UiLang with its temporary folder; false when no
// pack could be built.
bool OpenPack() {
    TPackState& pack = Pack();
    const std::u16string path = LangPackPath(UiLang);
    if (path.empty() || !FileExists(path) || !LangPackArchiveOpener) return false;
    platform::TFileHandle file(
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsOpen()) return false;
    const std::u16string folder = CreateTempFolder();
    if (folder.empty()) return false;
    std::unique_ptr<TLangPackArchive> archive = LangPackArchiveOpener(file.Get(), folder);
    if (!archive) {
        DeleteFolderTree(folder, false);
        return false;
    }
    pack.File = std::move(file);
    pack.Folder = folder;
    pack.Archive = std::move(archive);
    return true;
}

// The decimal number that makes up the whole text; 0 for anything else.
int32_t WholeNumber(const TMemory& text) {
    if (text.Size == 0 || text.Size > 9) return 0;
    int32_t value = 0;
    for (int32_t i = 0; i < text.Size; ++i) {
        const uint8_t c = text.Data[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

TLangPackArchiveOpener LangPackArchiveOpener;
std::string UiLang;
std::string SavedUiLang;
bool LangPackTestMode = false;
int32_t LangPackVersion = 0;
bool IsFrench = false;

bool IsValidLanguageCode(std::string_view code) {
    auto letters = [](std::string_view s, size_t low, size_t high) {
        return s.size() >= low && s.size() <= high && std::all_of(s.begin(), s.end(), IsLetter);
    };
    const size_t dash = code.find('-');
    if (dash == std::string_view::npos) return letters(code, 2, 3);
    return letters(code.substr(0, dash), 2, 3) && letters(code.substr(dash + 1), 2, 4);
}

std::u16string LangPackPath(std::string_view code) {
    if (!IsValidLanguageCode(code)) return {};
    return SystemFolderFile(u"Lang/" + Utf8ToUtf16(code) + u".zip");
}

void LoadUiLanguage() {
    CloseLanguagePack();
    TCommandLineSwitches& switches = CommandLineSwitches();
    if (switches.Has(kSwitchUiLanguagePack)) UiLang = Utf16ToUtf8(switches.UiLanguagePack);
    // The code becomes a file name (and an address to download from): only
    // a plain language tag is taken.
    if (!IsValidLanguageCode(UiLang) || UiLang == "en") UiLang.clear();
    // A pack chosen anew (switch or general-off flag) would be downloaded
    // again here; while packs open only from their files, the file already
    // there is used, so it is not deleted first.
    switches.Clear(kSwitchUiLanguagePack);
    GeneralOptions.FlagsDOff &= ~kFlagsDOffFetchLangPack;

    LangPackTestMode = FolderExists(SystemFolderFile(u"Lang/Test"));
    if (LangPackTestMode || UiLang.empty())
        UiLang.clear();
    else if (!OpenPack())
        UiLang.clear();

    if (!LangPackTestMode && !UiLang.empty()) {
        std::u16string path;
        TMemory version;
        if (GetLangPackFile(u"Version.txt", path) && ReadSmallFile(path, kMaxVersionTextSize, version))
            LangPackVersion = WholeNumber(version);
        IsFrench = UiLang == "fr";
    }
    SavedUiLang = UiLang;

    std::u16string path;
    TMemory text;
    if (GetLangPackFile(u"General.txt", path) && ReadSmallFile(path, kMaxGeneralTextSize, text) && text.Size > 0)
        ApplyPackTexts(std::span<const uint8_t>(text.Data, size_t(text.Size)));
}

bool GetLangPackFile(std::u16string_view name, std::u16string& path) {
    path.clear();
    const std::u16string relative = SafeRelativeName(name);
    if (relative.empty()) return false;
    if (LangPackTestMode) {
        std::u16string file = SystemFolderFile(u"Lang/Test/" + relative);
        if (!FileExists(file)) return false;
        path = std::move(file);
        return true;
    }
    TPackState& pack = Pack();
    if (!pack.Archive) return false;
    // The entry's own spelling names the file: names are matched without
    // case, files are not.
    const TStringList& entries = pack.Archive->Entries();
    const int32_t index = entries.IndexOfW(pack.Folder + relative);
    if (index < 0) return false;
    std::u16string file = entries.GetW(index);
    if (!pack.Archive->Extract(file) || !FileExists(file)) return false;
    path = std::move(file);
    return true;
}

void CloseLanguagePack() {
    ResetTextCells();
    TPackState& pack = Pack();
    std::vector<char>().swap(pack.Texts);
    pack.Archive.reset();
    pack.File.Close();
    if (!pack.Folder.empty()) DeleteFolderTree(pack.Folder, false);
    pack.Folder.clear();
    LangPackTestMode = false;
    LangPackVersion = 0;
    IsFrench = false;
}

int32_t ApplyPackTexts(std::span<const uint8_t> generalText) {
    ResetTextCells();
    std::vector<char>& texts = Pack().Texts;
    texts.clear();
    texts.reserve(kTextBufferCapacity);
    // Offset 0 means "no text".
    texts.assign(2, '\0');
    const std::vector<size_t> slots = TGeneralTextParser(generalText, texts).Parse();
    // Addresses are taken only now: the buffer moved while it grew.
    int32_t replaced = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] == 0) continue;
        TextCells[i] = texts.data() + slots[i];
        ++replaced;
    }
    return replaced;
}

int32_t LoadPackButtonImages(const std::function<bool(int32_t commandId, std::u16string_view path)>& replace) {
    TPackState& pack = Pack();
    if (!pack.Archive || !replace) return 0;
    const std::u16string folder = pack.Folder + u"Buttons/";
    const TStringList& entries = pack.Archive->Entries();
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        const std::u16string name = entries.GetW(i);
        if (name.size() > folder.size() &&
            SameTextIgnoringAsciiCase(std::u16string_view(name).substr(0, folder.size()), folder))
            names.push_back(name);
    }
    int32_t replaced = 0;
    for (const std::u16string& name : names) {
        std::u16string_view rest = std::u16string_view(name).substr(folder.size());
        rest = rest.substr(0, rest.rfind(u'.'));
        if (rest.empty() || rest.size() > 9) continue;
        int32_t commandId = 0;
        bool digits = true;
        for (char16_t c : rest) {
            digits = c >= u'0' && c <= u'9';
            if (!digits) break;
            commandId = commandId * 10 + (c - u'0');  // at most nine digits
        }
        if (!digits || !pack.Archive->Extract(name)) continue;
        if (replace(commandId, name)) ++replaced;
    }
    return replaced;
}

}  // namespace vlx
