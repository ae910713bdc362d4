/*
 * Decides what a link text names and opens it, and provides the URL, shortcut, memory-block,
 * taskbar and sound helpers around that work. OpenHyperlink is the main path: a "file:" text or
 * one that is no internet address goes to OpenLinkedFile, while the rest goes to the browser or
 * the mail program through ShellOpen. OpenLinkedFile first tries the callbacks shared through
 * LinkServices and only then the shell, with a question for some extensions. ParseURL splits an
 * address into parts, and ResolveURL uses it twice to merge a relative reference with its base.
 * Scheme and extension tests fold only the letters A to Z.
 */
#include "foundation/shell_helpers.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/registry.h"
#include "foundation/settings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "foundation/word_data.h"
#include "platform/dialogs/folder_picker.h"
#include "platform/kernel/files.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/unique_handle.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/shortcuts.h"
#include "platform/shell/taskbar.h"
#include "platform/user/beep.h"

namespace vlx {

namespace {

// The optional message that asks before a linked file is opened.
constexpr uint8_t kOpenFileMessageId = 11;
// At most this many bytes of the file are read, so a "URL=" line beyond them is not found.
constexpr size_t kMaxInternetShortcutSize = 64 * 1024;

// The schemes the program recognises, in the order ParseURL tries them.
constexpr std::u16string_view kSchemes[] = {u"ftp", u"http", u"https", u"mailto", u"file"};

// Folds only A to Z, independent of the locale; other letters that differ in case, such as "Ä" and
// "ä", stay different.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    // The length test must come first, because the loop indexes text by positions of prefix. An
    // empty prefix matches every text.
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (FoldAscii(text[i]) != FoldAscii(prefix[i])) return false;
    return true;
}

// These three tests see one UTF-16 unit at a time. Half of a surrogate pair is no letter and has
// no case, so characters above U+FFFF do not count.
bool IsLetter(char16_t c) { return u_isalpha(c); }
bool IsLower(char16_t c) { return u_isULowercase(c); }
bool IsUpper(char16_t c) { return u_isUUppercase(c); }

// The result is a view into the caller's text and lives no longer than that text. A text of blanks
// alone gives an empty view.
std::u16string_view Trim(std::u16string_view text) {
    const auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Text before the first occurrence of separator; what follows goes to tail.
void CutAt(std::u16string& text, char16_t separator, std::u16string& tail) {
    const size_t at = text.find(separator);
    // Without a separator both strings stay as they are, so tail must already hold the value
    // wanted for "absent".
    if (at == std::u16string::npos) return;
    tail = text.substr(at + 1);
    text.resize(at);
}

// Replaces every occurrence of what in text, repeatedly, until none is left.
void RemoveRepeatedly(std::u16string& text, std::u16string_view what, std::u16string_view by) {
    // The search restarts at the beginning because a replacement can form a new match with its
    // neighbours: "////" becomes "///" and then "//". It ends only if by does not contain what.
    for (size_t at; (at = text.find(what)) != std::u16string::npos;) text.replace(at, what.size(), by);
}

// The normalisation of a merged relative path.
std::u16string NormalizePath(std::u16string path, bool hasHost) {
    // "./" segments at the start or after "/".
    for (bool changed = true; changed;) {
        // Each pass removes at most one segment of each form, so the loop runs until a pass finds
        // nothing: "././a" needs two passes to become "a".
        changed = false;
        if (path.starts_with(u"./")) {
            path.erase(0, 2);
            changed = true;
        }
        if (const size_t at = path.find(u"/./"); at != std::u16string::npos) {
            // Erases the "./" after the first slash and keeps that slash, so "a/./b" becomes
            // "a/b".
            path.erase(at + 1, 2);
            changed = true;
        }
    }
    if (path == u".")
        path.clear();
    else if (path.ends_with(u"/."))
        path.pop_back();
    // "/../" with the segment before it.
    for (size_t at; (at = path.find(u"/../")) != std::u16string::npos;) {
        // Finds the slash before the segment that ".." cancels. For "a/b/../c", at is 3 and start
        // is 1, so five characters from index 2 go and "a/c" remains. With no earlier slash the
        // cut starts at index 0, as in "a/../b", which gives "b".
        const size_t start = path.rfind(u'/', at == 0 ? 0 : at - 1);
        const size_t from = (start == std::u16string::npos || at == 0) ? 0 : start + 1;
        if (at == 0) {
            // There is no segment left to cancel, so the "/../" itself is dropped and the search
            // goes on with the shorter path.
            path.erase(0, 4);
            continue;
        }
        path.erase(from, at + 4 - from);
        // With a host, a path that cancels out completely stands for the root, written "/".
        // ResolveURL has a case of its own for this value.
        if (path.empty() && hasHost) path = u"/";
    }
    // A final "/.." with the segment before it.
    if (path.ends_with(u"/..")) {
        // Here at is the index of the last slash. The slash before the cancelled segment is kept,
        // so "a/b/.." becomes "a/", while "a/.." becomes empty, or "/" when there is a host.
        const size_t at = path.size() - 3;
        const size_t start = at == 0 ? std::u16string::npos : path.rfind(u'/', at - 1);
        path.erase(start == std::u16string::npos ? 0 : start + 1);
        if (path.empty() && hasHost) path = u"/";
    }
    while (path.starts_with(u"../")) path.erase(0, 3);
    return path;
}

// The local path that a "file:" link names; the text itself when it names
// no local file (another host, bad escapes), which then cannot be opened.
std::u16string FileLinkPath(std::u16string_view text) {
    std::string native;
    if (platform::PathOfFileUri(Utf16ToUtf8(text), native)) return Utf8ToUtf16(native);
    return std::u16string(text);
}

// The entries of extensions must be lower case and include the dot, because only the name's side
// is folded.
bool HasExtension(std::u16string_view name, std::initializer_list<std::u16string_view> extensions) {
    const size_t dot = name.rfind(u'.');
    // A dot followed by a "/" belongs to a folder name, so "a.txt/readme" has no extension.
    if (dot == std::u16string_view::npos || name.find(u'/', dot) != std::u16string_view::npos) return false;
    const std::u16string_view ext = name.substr(dot);
    for (std::u16string_view e : extensions) {
        if (e.size() != ext.size()) continue;
        bool same = true;
        for (size_t i = 0; i < e.size() && same; ++i) same = FoldAscii(ext[i]) == e[i];
        if (same) return true;
    }
    return false;
}

// Steps 2 to 4 of opening a link: a local file.
bool OpenLinkedFile(const std::u16string& name) {
    TLinkServices& services = LinkServices();
    // A document that is already open is only activated, before any question or program start. The
    // callback may be unset, hence the test before the call.
    if (services.ActivateOpenDocument && services.ActivateOpenDocument(name)) return true;
    if ((LoadSaveOptions.Flags & kLoadSaveOpenLinkedInProgram) && (IsDocumentFile(name) || IsPictureFile(name))) {
        if (services.OpenInProgram) services.OpenInProgram(name);
        return true;
    }
    // Picture names and those IsSafeToOpenFile lists skip the question. Every other name,
    // including one without an extension, reaches it, and any answer but Yes ends here without an
    // error message.
    if (!IsPictureFile(name) && !IsSafeToOpenFile(name) &&
        ShowOptionalMsgFmt(Txt(TText::OpeningFileWarning), name, kMsgConfirmation, kOpenFileMessageId) != kResultYes)
        return false;
    if (ShellOpen(name) > 32) return true;
    ShowMsg(Format(Txt(TText::UnableToOpenHyperlink), {Utf16ToUtf8(name)}), kMsgError, kButtonsOK);
    return false;
}

}  // namespace

// The one set of callbacks, created at the first call and returned by reference, so a change is
// seen by every later caller. The functions here test a member before calling it, so an unset one
// is skipped.
TLinkServices& LinkServices() {
    static TLinkServices services;
    return services;
}

bool IsDocumentFile(std::u16string_view name) {
    return HasExtension(name, {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri", u".txt"});
}

bool IsPictureFile(std::u16string_view name) {
    return HasExtension(name, {u".bmp", u".dib", u".emf", u".wmf", u".png", u".gif", u".svg", u".jpg", u".jpeg",
                               u".jpe", u".tif", u".tiff", u".ico"});
}

// The extensions that OpenLinkedFile hands to the shell without asking first. Adding one here
// removes the question for that type.
bool IsSafeToOpenFile(std::u16string_view name) {
    return HasExtension(name,
                        {u".htm", u".html", u".xml", u".php", u".wav", u".wmv", u".avi", u".mp3", u".mpg", u".mpeg"});
}

intptr_t ShellOpen(std::u16string_view target) {
    // The copy supplies the terminating null that a view may lack. As with ShellExecute itself, a
    // result above 32 means success, which is what the callers test.
    const std::u16string name(target);
    return reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", name.c_str(), nullptr, nullptr, 1));
}

void ShowInFolder(std::u16string_view file) { platform::ShowItemInFolder(file); }

bool BrowseForFolder(std::u16string_view title, std::u16string& folder) {
    // The dialog works on a copy, so folder keeps its old text, trailing backslash included, when
    // the user cancels.
    std::u16string chosen = RemoveBackslash(folder);
    if (!platform::PickFolder(nullptr, title, chosen)) return false;
    folder = chosen;
    return true;
}

bool IsShortcutFile(std::u16string_view path) {
    const std::u16string_view ext = platform::kShortcutExtension;
    // The size must be greater, not equal: a name that consists of the extension alone is no
    // shortcut.
    return path.size() > ext.size() && StartsWithIgnoringCase(path.substr(path.size() - ext.size()), ext);
}

std::u16string ResolveShortcut(std::u16string_view path) {
    platform::TShortcut shortcut;
    if (!platform::ReadShortcut(path, shortcut)) return std::u16string(path);
    // Arguments that begin with "%" take precedence over the target and are expanded as a path. A
    // file that cannot be read as a shortcut gives its own path back.
    if (shortcut.Arguments.starts_with(u"%")) return ExpandPath(shortcut.Arguments);
    return shortcut.Target;
}

bool CreateShortcut(std::u16string_view linkFile, std::u16string_view target, std::u16string_view arguments,
                    std::u16string_view workingFolder, std::u16string_view description) {
    const platform::TShortcut shortcut{std::u16string(target), std::u16string(arguments), std::u16string(workingFolder),
                                       std::u16string(description)};
    return platform::WriteShortcut(linkFile, shortcut);
}

bool ReadInternetShortcut(std::u16string_view file, std::string_view text, std::u16string& url) {
    url.clear();
    std::string content(text);
    // A text that is passed in is used as it is, and the file is opened only when that text is
    // empty.
    if (content.empty()) {
        const std::u16string name(file);
        const platform::TFileHandle handle(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                       nullptr, OPEN_EXISTING, 0, nullptr));
        if (!handle.IsOpen()) return false;
        content.resize(kMaxInternetShortcutSize);
        DWORD got = 0;
        // A failed read counts as zero bytes, so the search below finds nothing and the function
        // returns false with url empty.
        if (!ReadFile(handle.Get(), content.data(), static_cast<DWORD>(content.size()), &got, nullptr)) got = 0;
        content.resize(got);
    }
    for (size_t pos = 0; pos < content.size();) {
        // With no further line break the line ends at the end of the content. A CR LF pair yields
        // an extra empty line, which the length test skips.
        const size_t end = std::min(content.find_first_of("\r\n", pos), content.size());
        const std::string_view line = std::string_view(content).substr(pos, end - pos);
        pos = end + 1;
        // The first "URL=" line with a value wins, whatever section it stands in. The match is
        // case-sensitive, and an empty "URL=" is passed over.
        if (line.size() > 4 && line.starts_with("URL=")) {
            url = Utf8ToUtf16(line.substr(4));
            return true;
        }
    }
    return false;
}

// Returns a movable block that belongs to the caller, or null when it cannot be allocated. With
// size 0 nothing is locked or copied, so data may then be null.
HGLOBAL CopyToGlobalMemory(const void* data, size_t size) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return nullptr;
    if (size > 0) {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    return block;
}

HGLOBAL DuplicateGlobalMemory(HGLOBAL block) {
    if (!block) return nullptr;
    // The copy has the size GlobalSize reports. The source is unlocked even when the copy fails,
    // and it stays the property of its owner.
    const size_t size = GlobalSize(block);
    const void* data = GlobalLock(block);
    if (!data) return nullptr;
    const HGLOBAL copy = CopyToGlobalMemory(data, size);
    GlobalUnlock(block);
    return copy;
}

void FillUndefined(int32_t* values, int32_t count) {
    // INT32_MIN marks a value as not set, so it cannot also serve as a real value in such an
    // array.
    for (int32_t i = 0; i < count; ++i) values[i] = INT32_MIN;
}

void AdjustForTaskbarEdge(int32_t edge, int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    switch (edge) {
        // Each case frees one unit at the named edge and leaves the opposite edge in place. For
        // edge 0, x 0 and width 100 become 1 and 99, so the right edge stays at 100; for edge 2
        // only the width shrinks. Other values of edge change nothing.
        case 0: ++x, --width; break;
        case 1: ++y, --height; break;
        case 2: --width; break;
        case 3: --height; break;
        default: break;
    }
}

void AdjustForAutoHideTaskbar(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    AdjustForTaskbarEdge(static_cast<int32_t>(platform::AutoHideTaskbarEdge()), x, y, width, height);
}

int32_t ThemedPaddedBorder() { return 0; }

std::optional<uint32_t> SystemSoundFor(uint32_t kind, const std::function<bool(const char* name)>& hasSound) {
    // A question falls back to the warning kind and is then tested again, so it ends without a
    // sound when "Exclamation" has none either. Kinds not listed below are returned without asking
    // hasSound.
    if (kind == 0x20) {
        if (hasSound("Question")) return kind;
        kind = 0x30;  // a question without a sound of its own sounds as a warning
    }
    switch (kind) {
        case 0x40: return hasSound("Asterisk") ? std::optional<uint32_t>(kind) : std::nullopt;
        case 0x10: return hasSound("Hand") ? std::optional<uint32_t>(kind) : std::nullopt;
        case 0x30: return hasSound("Exclamation") ? std::optional<uint32_t>(kind) : std::nullopt;
        default: return kind;
    }
}

void PlaySystemSound(uint32_t kind) {
    // A sound event counts as assigned when its registry value is not empty. The lookup runs anew
    // for each call, so a changed sound scheme takes effect at once.
    const auto hasSound = [](const char* name) {
        TRegistry registry;
        registry.OpenKey(Format("AppEvents\\Schemes\\Apps\\.Default\\System%s\\.Current", {name}));
        std::string value;
        registry.ReadString("", value);
        return !value.empty();
    };
    if (const std::optional<uint32_t> sound = SystemSoundFor(kind, hasSound)) MessageBeep(*sound);
}

bool HasURLScheme(std::u16string_view text) {
    // "www" needs no colon, unlike the schemes below. The colon test also keeps "http" from
    // matching "https:".
    if (StartsWithIgnoringCase(text, u"www")) return true;
    for (std::u16string_view scheme : kSchemes)
        if (StartsWithIgnoringCase(text, scheme) && text.size() > scheme.size() && text[scheme.size()] == u':')
            return true;
    return false;
}

bool HasDomainPart(std::u16string_view text) {
    // Looks for a dot followed by a digit or by two letters: "a.de" and "1.2" pass, while "a.b"
    // and "end. Next" do not.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'.') continue;
        const char16_t next = text[i + 1];
        if (next >= u'0' && next <= u'9') return true;
        if (i + 2 < text.size() && IsLetter(next) && IsLetter(text[i + 2])) return true;
    }
    return false;
}

bool HasKnownTopLevelDomain(std::u16string_view text) {
    const size_t dot = text.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    // A "." before the last ":", "\" or "/" belongs to no domain ending.
    if (text.find_first_of(u":\\/", dot) != std::u16string_view::npos) return false;
    const std::u16string_view ending = text.substr(dot + 1);
    if (ending.empty()) return false;
    // Only endings of two or more characters are tested for their capitals. "com" passes by its
    // small first letter and "COM" by its later capitals; "Com" and "14" have neither and are
    // rejected.
    if (ending.size() >= 2) {
        // Written like a capitalised word or a number: "Com", "14".
        for (size_t pos = 0; pos < ending.size();) {
            const size_t end = std::min(ending.find_first_of(u" '-", pos), ending.size());
            const std::u16string_view piece = ending.substr(pos, end - pos);
            pos = end + 1;
            if (piece.empty() || IsLower(piece.front())) continue;
            if (std::none_of(piece.begin() + 1, piece.end(), IsUpper)) return false;
        }
    }
    const TStringList& domains = TopLevelDomains();
    for (int32_t i = 0; i < domains.Count; ++i) {
        const std::u16string_view domain = domains.StringsW[i];
        // Equal lengths turn the prefix test into a whole comparison that ignores ASCII case.
        if (ending.size() == domain.size() && StartsWithIgnoringCase(ending, domain)) return true;
    }
    return false;
}

bool IsInternetAddress(std::u16string_view text) {
    return !text.empty() && HasDomainPart(text) &&
           (HasURLScheme(text) || text.find(u'@') != std::u16string_view::npos || HasKnownTopLevelDomain(text));
}

std::u16string AddDefaultScheme(std::u16string_view text) {
    for (std::u16string_view scheme : kSchemes)
        if (StartsWithIgnoringCase(text, scheme) && text.size() > scheme.size() && text[scheme.size()] == u':')
            return std::u16string(text);
    return u"http://" + std::u16string(text);
}

void StripFileScheme(std::u16string& text) {
    if (StartsWithIgnoringCase(text, u"file://")) text.erase(0, 7);
}

std::string PercentEncodeForFile(std::u16string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : Utf16ToUtf8(text)) {
        // Plain char may be signed, so without this cast the test for 0x80 and the shift would go
        // wrong. Each UTF-8 byte is encoded by itself: "ä" becomes "%C3%A4". A "%" in the text
        // passes unchanged.
        const auto b = static_cast<uint8_t>(c);
        if (b == ' ' || b >= 0x80) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

void ParseURL(std::u16string_view text, TURLComponents& components) {
    // The old parts are cleared before text is copied, so text must not be a view into components.
    components = {};
    std::u16string rest(text);
    RemoveRepeatedly(rest, u"///", u"//");
    rest = std::u16string(Trim(rest));
    // A single character before a colon is taken as a drive letter. It becomes the scheme, and the
    // backslashes of the rest are kept.
    if (rest.size() >= 2 && rest[1] == u':') {
        components.Scheme = Utf16ToUtf8(rest.substr(0, 1));
        rest.erase(0, 2);
    } else {
        // This runs before the backslashes are turned round, so "//host/a" gets "http:", while a
        // text that begins with two backslashes gets a host but no scheme.
        if (rest.starts_with(u"//")) rest.insert(0, u"http:");
        for (std::u16string_view scheme : kSchemes) {
            if (!StartsWithIgnoringCase(rest, scheme) || rest.size() <= scheme.size() || rest[scheme.size()] != u':')
                continue;
            components.Scheme = Utf16ToUtf8(scheme);
            components.IsFile = scheme == u"file";
            rest.erase(0, scheme.size() + 1);
            break;
        }
        std::replace(rest.begin(), rest.end(), u'\\', u'/');
    }
    // The order matters, because each cut sees only what the one before left. "a;p?q#f" gives
    // fragment "f", query "q", parameters "p" and path "a", and a "?" after the "#" stays in the
    // fragment.
    CutAt(rest, u'#', components.Fragment);
    CutAt(rest, u'?', components.Query);
    CutAt(rest, u';', components.Params);
    if (const size_t at = rest.find(u"//"); at != std::u16string::npos) {
        const size_t end = std::min(rest.find(u'/', at + 2), rest.size());
        // The host is everything up to the next slash, including a port. For "//h:80/a", end is 6,
        // so the host is "h:80" and "/a" remains.
        components.Host = rest.substr(at + 2, end - at - 2);
        rest.erase(at, end - at);
    }
    if (rest.starts_with(u"/")) {
        // Path is stored without its leading slash, and AbsolutePath remembers that there was one.
        // ResolveURL puts the slash back.
        rest.erase(0, 1);
        components.AbsolutePath = 1;
    }
    components.Path = rest;
}

void ResolveURL(std::u16string_view base, std::u16string_view relative, TURLComponents& components,
                std::u16string& result) {
    base = Trim(base);
    relative = Trim(relative);
    ParseURL(relative, components);
    // With nothing to merge, the result is one of the two trimmed inputs. Components still
    // describe relative, so they are empty when relative is empty and result is the base.
    if (base.empty() || relative.empty() || !components.Scheme.empty()) {
        result = std::u16string(base.empty() || !components.Scheme.empty() ? relative : base);
        return;
    }
    TURLComponents b;
    ParseURL(base, b);
    components.Scheme = b.Scheme;
    components.IsFile = b.IsFile;
    const bool ownHost = !components.Host.empty();
    if (!ownHost) components.Host = b.Host;
    if (ownHost || components.AbsolutePath) {
        // The reference's own path stays.
    } else if (components.Path.empty()) {
        components.Path = b.Path;
        if (components.Params.empty()) components.Params = b.Params;
        if (components.Query.empty()) components.Query = b.Query;
    } else {
        // The last segment of the base path is replaced, not extended. With base path "a/b", the
        // reference "c" gives "a/c", and "../c" gives "a/../c", which is normalised to "c".
        const size_t slash = b.Path.rfind(u'/');
        const std::u16string folder = slash == std::u16string::npos ? std::u16string() : b.Path.substr(0, slash + 1);
        components.Path = NormalizePath(folder + components.Path, !components.Host.empty());
    }
    result.clear();
    if (!components.Scheme.empty()) result += Utf8ToUtf16(components.Scheme) + u":";
    if (!components.Host.empty()) result += u"//" + components.Host;
    // NormalizePath can return "/" itself, and the usual added slash would turn that into "//".
    if (components.Path == u"/")
        result += u"/";
    else if (!components.Path.empty())
        result += u"/" + components.Path;
    if (!components.Params.empty()) result += u";" + components.Params;
    if (!components.Query.empty()) result += u"?" + components.Query;
    if (!components.Fragment.empty()) result += u"#" + components.Fragment;
}

bool OpenHyperlink(std::u16string_view text) {
    std::u16string target(Trim(text));
    if (target.empty()) return false;
    // A file address is a file: it gets the file rules (and the question
    // before opening one that could do harm), never the address rules.
    if (StartsWithIgnoringCase(target, u"file:")) return OpenLinkedFile(FileLinkPath(target));
    if (!IsInternetAddress(target)) return OpenLinkedFile(target);
    if (target.find(u'@') == std::u16string::npos || target.find(u"//") != std::u16string::npos) {
        const std::u16string url = AddDefaultScheme(target);
        const intptr_t code = ShellOpen(url);
        if (code > 32) return true;
        // Result 2 returns false without a message. After any other failure the address is passed
        // to CopyText, when that is set, before the error is shown.
        if (code != 2) {
            if (LinkServices().CopyText) LinkServices().CopyText(url);
            ShowMsg(Format(Txt(TText::ErrorLaunchingBrowser), {Utf16ToUtf8(url)}), kMsgError, kButtonsOK);
        }
        return false;
    }
    // An address that already has the scheme, in whatever case, is left as it is, so the prefix is
    // not added twice.
    if (!StartsWithIgnoringCase(target, u"mailto:")) target.insert(0, u"MAILTO:");
    if (ShellOpen(target) > 32) return true;
    ShowMsg(Txt(TText::ErrorLaunchingMailClient), kMsgError, kButtonsOK);
    return false;
}

}  // namespace vlx
