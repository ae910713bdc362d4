/*
 * Registers the program's document types with the desktop and takes an installation away again.
 * Registration writes a desktop entry and a mime package under the user's data folder, or deletes
 * both, then refreshes the desktop's caches. Uninstalling asks first, loads the install log, and
 * only then removes the logged entries, the log, the data folder, the registry keys and the
 * associations. Each logged path is brought to its canonical place and compared with the program
 * folder before anything is deleted.
 */
#include "foundation/installer.h"

#include "foundation/exception.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/registry.h"
#include "foundation/single_instance.h"
#include "foundation/streams.h"
#include "foundation/strings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/file_system.h"
#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"
#include "platform/shell/desktop_entry.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/trash.h"

namespace vlx {

namespace {

// The trailing blank belongs to each prefix, so the rest of a log line is the path from its first
// character.
constexpr std::u16string_view kFileCopy = u"File Copy: ";
constexpr std::u16string_view kMadeDir = u"Made Dir: ";

// The document types the program opens: the common ones by their usual
// names, and the program's own, which its mime package defines.
constexpr const char* kMimeTypes =
        "application/rtf;text/rtf;application/msword;"
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document;"
        "application/vnd.oasis.opendocument.text;application/x-mswrite;text/plain;"
        "application/x-vellumix-encrypted;application/x-vellumix-project;";

std::u16string ApplicationsFolder() { return platform::DataFolder() + u"/applications"; }
std::u16string MimeFolder() { return platform::DataFolder() + u"/mime"; }
std::u16string DesktopEntryPath() { return ApplicationsFolder() + u"/vellumix.desktop"; }
std::u16string MimePackagePath() { return MimeFolder() + u"/packages/vellumix.xml"; }

// Works in one pass over the input, so the ampersands it puts out are not escaped a second time.
std::string XmlEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The type names must match those in kMimeTypes, or the desktop entry would offer the program for
// types that nothing defines. The comments are user interface texts and may hold markup
// characters, hence the escaping.
std::string MimePackage() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"application/x-vellumix-encrypted\">\n"
           "    <comment>" +
           XmlEscaped(Txt(TText::EncryptedDocumentTypeName)) +
           "</comment>\n"
           "    <glob pattern=\"*.cod\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-vellumix-project\">\n"
           "    <comment>" +
           XmlEscaped(Txt(TText::DocumentProjectTypeName)) +
           "</comment>\n"
           "    <glob pattern=\"*.vdpr\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// An Exception from creating, writing or closing the file becomes false, so the caller can carry
// on and report it in its own result.
bool WriteWholeFile(std::u16string_view fileName, std::string_view bytes) {
    try {
        TFileStream stream(fileName, fmCreate);
        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.Close();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// The desktop's caches of associations; they are rebuilt when the tools
// are there, and the desktop rescans the folders by itself otherwise.
void RefreshAssociationCaches() {
    platform::LaunchProgram({"update-mime-database", Utf16ToUtf8(MimeFolder())}, false);
    platform::LaunchProgram({"update-desktop-database", Utf16ToUtf8(ApplicationsFolder())}, false);
}

bool IsGone(const std::u16string& path) { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; }

// The canonical place of an entry that an install log names: its folder
// resolved, its own name kept (so a link is the link). Empty when the path
// is not absolute, names no entry or its folder cannot be resolved.
std::u16string CanonicalEntry(std::u16string_view path) {
    // Trailing slashes go first, so that "/opt/v/sub/" yields the name "sub" and not an empty one.
    std::u16string entry(path);
    while (entry.size() > 1 && entry.back() == u'/') entry.pop_back();
    if (entry.empty() || entry.front() != u'/' || entry == u"/") return {};
    const size_t slash = entry.rfind(u'/');
    const std::u16string name = entry.substr(slash + 1);
    // Only the folder part is resolved below, so a last part of "." or ".." would pass through
    // unresolved.
    if (name == u"." || name == u"..") return {};
    // For "/opt/v/../x" the folder "/opt/v/.." resolves to "/opt", and the result "/opt/x" is then
    // seen to lie outside "/opt/v".
    const std::u16string folder = platform::CanonicalPath(slash == 0 ? u"/" : entry.substr(0, slash));
    if (folder.empty()) return {};
    // The root already ends in a slash; dropping it avoids "//name".
    return (folder == u"/" ? u"" : folder) + u"/" + name;
}

// Both paths must be canonical, as this compares text only. The slash test keeps "/opt/vx" from
// counting as inside "/opt/v".
bool IsInside(const std::u16string& path, const std::u16string& folder, bool allowSelf) {
    if (allowSelf && path == folder) return true;
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == u'/';
}

}  // namespace

// ProgramFile must be set before registering, as its path goes into the desktop entry.
bool RegisterFileTypes(bool remove) {
    const std::u16string desktopEntry = DesktopEntryPath(), mimePackage = MimePackagePath();
    bool ok = true;
    if (remove) {
        DeleteFileW(desktopEntry.c_str());
        DeleteFileW(mimePackage.c_str());
        // Success is judged by absence, so removing associations that were never written also
        // succeeds.
        ok = IsGone(desktopEntry) && IsGone(mimePackage);
    } else {
        platform::TDesktopEntry entry;
        entry.Set("Type", "Application");
        entry.Set("Version", "1.0");
        entry.Set("Name", "Vellumix");
        entry.Set("Comment", Txt(TText::DocumentTypeName));
        // The field code %F stays outside the quoting, so that the launcher replaces it with the
        // chosen files.
        entry.Set("Exec", platform::QuoteExecArguments({Utf16ToUtf8(ProgramFile)}) + " %F");
        entry.Set("MimeType", kMimeTypes);
        entry.Set("Categories", "Office;WordProcessor;");
        entry.Set("Terminal", "false");
        ok = CreateFolderPath(ApplicationsFolder()) && platform::WriteDesktopEntryFile(desktopEntry, entry);
        // "ok" stands last so that the mime package is still written when the desktop entry
        // failed; the result is true only if both worked.
        ok = CreateFolderPath(MimeFolder() + u"/packages") && WriteWholeFile(mimePackage, MimePackage()) && ok;
    }
    // Runs after a partial failure too, since one of the two files may have changed.
    RefreshAssociationCaches();
    return ok;
}

int32_t RemoveInstalledFiles(std::u16string_view programFolder, const TStrings& log) {
    const std::u16string folder = platform::CanonicalPath(programFolder);
    // Without a resolvable program folder, or with the root as one, nothing is touched and the
    // whole log counts as refused.
    if (folder.empty() || folder == u"/") return log.GetCount();
    int32_t refused = 0;
    // A log names a folder before what was put into it, so going backwards empties folders before
    // their own lines come up.
    for (int32_t i = log.GetCount() - 1; i >= 0; --i) {
        const std::u16string line = log.GetW(i);
        const bool isFile = line.starts_with(kFileCopy);
        // Lines of other kinds are skipped without being counted.
        if (!isFile && !line.starts_with(kMadeDir)) continue;
        const std::u16string entry = CanonicalEntry(line.substr(isFile ? kFileCopy.size() : kMadeDir.size()));
        const DWORD attributes = entry.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(entry.c_str());
        const bool isLink = !entry.empty() && platform::IsSymbolicLink(entry);
        // Only a folder line may name the program folder itself.
        if (entry.empty() || !IsInside(entry, folder, !isFile)) {
            ++refused;
            continue;
        }
        if (isFile) {
            // A link is removed as a link; the running program file can be
            // removed directly, its process keeps running.
            if (isLink || (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)))
                platform::DeleteTree(entry);
            else if (attributes != INVALID_FILE_ATTRIBUTES)
                ++refused;
        } else if (!isLink && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // This call fails on a folder that still holds something, so files the log does not
            // list survive; such a folder is not counted as refused.
            RemoveDirectoryW(entry.c_str());
        } else if (attributes != INVALID_FILE_ATTRIBUTES) {
            ++refused;
        }
    }
    return refused;
}

// Nothing is removed until no other instance runs, the user has agreed and the log has been read;
// failing any of these, it returns with the installation untouched.
void Uninstall() {
    if (IsOtherInstanceRunning()) {
        ShowMsg(Txt(TText::CloseRunningInstances), kMsgWarning, kButtonsOK);
        return;
    }
    if (ShowMsg(Txt(TText::ConfirmUninstall), kMsgConfirmation, kButtonsYesNo) != kResultYes) return;
    if (ProgramFile.empty()) InitProgramLocation();
    const std::u16string logFile = ProgramFolder + u"Install.log";
    const DWORD attributes = GetFileAttributesW(logFile.c_str());
    TStringList log;
    // A folder named Install.log counts as no log.
    bool loaded = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (loaded) {
        try {
            ++AssumeUtf8;
            log.LoadFromFile(logFile);
        } catch (const Exception&) {
            loaded = false;
        }
        // Stands after the try block so that it balances the increment both after a normal load
        // and after a caught Exception.
        --AssumeUtf8;
    }
    if (!loaded) {
        ShowMsg(Format(Txt(TText::CannotOpenInstallLog), {Utf16ToUtf8(logFile)}), kMsgError, kButtonsOK);
        return;
    }
    RemoveInstalledFiles(ProgramFolder, log);
    // The log goes only after its lines have been worked through, as it is the sole list of what
    // to remove.
    DeleteFileW(logFile.c_str());

    // The program data folder goes plainly, unless it is the program's own
    // folder (a portable copy) or holds the user's home folder.
    const std::u16string data = GetDataFolder(kCommonDataFolder), home = GetDataFolder(kHomeFolder);
    if (!data.empty() && data != ProgramFolder && !home.starts_with(data)) platform::DeleteTree(data);

    TRegistry registry;
    registry.DeleteKey("\\Software\\Vellumix");
    // The second key lies under the machine root, so the root is switched between the two
    // deletions; their order matters.
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    registry.DeleteKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vellumix");
    RegisterFileTypes(true);
    ShowMsg(Format(Txt(TText::UninstallComplete), {Utf16ToUtf8(home)}), kMsgInformation, kButtonsOK);
}

}  // namespace vlx
