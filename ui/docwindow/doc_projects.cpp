/*
 * Opens, saves and tracks the one current project, a text list of documents. Loading reads and
 * checks the new file before any open document is asked to close, saves the old project while its
 * documents are still listed, then closes them and opens the new entries one by one. Between those
 * steps the text is decoded, split and parsed into entries, which may be moved as a group to the
 * mount point of the project file. Saving runs the other way, from the dispatcher's documents
 * through entries and text to a temporary file that is renamed into place. The current project and
 * the dispatcher's state flags are shared state, so the order of these steps matters.
 */
#include "ui/docwindow/doc_projects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "document/document.h"
#include "document/state_flags.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "platform/locale/codepages.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/templates.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

// Empty until a function is assigned; CurrentMountPoint then falls back to MountPointOf.
std::function<std::u16string(std::u16string_view projectFile)> ProjectMountPoint;

namespace {

// Holds the owning pointer, built at the first call and so independent of the start-up order of
// other statics. It is returned by reference so that SetCurrentProject can replace it.
std::unique_ptr<TDocProject>& ProjectSlot() {
    static std::unique_ptr<TDocProject> project;
    return project;
}

void ShowProjectFileError(const char16_t* format, std::u16string_view name, std::string_view reason = {}) {
    std::string text = Utf16ToUtf8(FormatW(format, {std::u16string(name)}));
    if (!reason.empty()) text += "\r\r" + std::string(reason);
    ShowMsg(text, kMsgError, kButtonsOK);
}

// A symbolic link to a regular file counts, because stat follows it; a folder or a path that
// cannot be examined does not.
bool FileExists(const std::u16string& path) {
    struct stat st {};
    return ::stat(Utf16ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The slash is kept so that a relative name can be appended directly: "/a/b/set.vdpr" gives
// "/a/b/". A name without a slash gives an empty folder.
std::u16string FolderOf(std::u16string_view path) {
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

std::u16string Decode(std::string_view bytes) {
    // The size test lets a file of just the three mark bytes through, which decodes to an empty
    // text.
    if (bytes.size() > 2 && bytes.starts_with("\xEF\xBB\xBF")) return Utf8ToUtf16(bytes.substr(3));
    // Hand-written files are UTF-8 without the mark; only what is not
    // valid UTF-8 is taken as 8-bit text.
    if (IsValidUtf8(bytes)) return Utf8ToUtf16(bytes);
    // The buffer starts with one UTF-16 unit per byte and is then cut to the count the conversion
    // reports; a failed conversion gives an empty text.
    std::u16string text(bytes.size(), u'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), text.data(), int(text.size()));
    text.resize(size_t(std::max(n, 0)));
    return text;
}

// Lines as a string list splits text: CR, LF and CR LF end a line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text, size_t limit) {
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    // The limit counts empty lines too, and a line end at the very end of the text adds no further
    // line. "a", CR LF, CR LF, "b" gives three lines, the middle one empty.
    while (start < text.size() && lines.size() < limit) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        // The lines are views into the caller's text, which must outlive them.
        lines.push_back(text.substr(start, end - start));
        // CR is tested before LF so that the pair is passed as one line end; LF followed by CR
        // counts as two.
        if (end < text.size() && text[end] == u'\r') ++end;
        if (end < text.size() && text[end] == u'\n') ++end;
        start = end;
    }
    return lines;
}

// Counts the slashes that have a name after them, so doubled and trailing slashes add nothing: "/"
// gives 0, "/media/usb" and "/media/usb/" both give 2.
size_t PathDepth(std::u16string_view path) {
    size_t depth = 0;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == u'/' && i + 1 < path.size() && path[i + 1] != u'/') ++depth;
    return depth;
}

std::u16string CurrentMountPoint(std::u16string_view projectFile) {
    return ProjectMountPoint ? ProjectMountPoint(projectFile) : MountPointOf(projectFile);
}

}  // namespace

// ---- the project ----

bool TDocProject::Read(std::u16string_view fileName, std::string& bytes) {
    const std::u16string name(fileName);
    // O_NONBLOCK keeps the open from waiting when the name is a pipe without a writer; the type is
    // checked afterwards.
    const int fd = ::open(Utf16ToUtf8(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        ShowProjectFileError(u"Cannot open file \"%s\".", name);
        return false;
    }
    // Closes the descriptor on each return below.
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closer{fd};
    struct stat st {};
    // The open descriptor is examined, not the path, so the file checked is the one that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ShowProjectFileError(u"Cannot open file \"%s\".", name, "It is not a regular file.");
        return false;
    }
    if (st.st_size > off_t(kMaxProjectFileSize)) {
        ShowProjectFileError(u"Cannot open file \"%s\".", name, "It is too large to be a document project.");
        return false;
    }
    // The size is fixed here: bytes added to the file later are not read, and if it shrinks
    // meanwhile the early end of file cuts the buffer to what arrived.
    bytes.assign(size_t(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ShowProjectFileError(u"Error reading file \"%s\".", name);
            return false;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    bytes.resize(done);
    // The name is taken only after a full read, so a failure leaves the project's former name.
    FileName = name;
    return true;
}

// The list is taken from the dispatcher at the moment of the call, so a project has to be saved
// before its documents are closed. FileName is not changed by saving under another name.
bool TDocProject::Save(std::u16string_view fileName) {
    const std::vector<TDoc*>& docs = DocDispatcher()->Documents();
    return WriteProjectFile(fileName, FormatProjectText(OpenDocumentEntries(docs, DocDispatcher()->Active)));
}

TDocProject* CurrentProject() { return ProjectSlot().get(); }

// The former project is destroyed by the assignment, so pointers obtained from CurrentProject
// before are no longer valid.
void SetCurrentProject(std::unique_ptr<TDocProject> project) {
    ProjectSlot() = std::move(project);
    CommandManager().Environment.ProjectOpen = ProjectSlot() != nullptr;
    if (TMainForm2* form = MainForm()) form->UpdateCaption();
    RequestUiRefresh();
}

// Only the last extension goes: "/a/plan.v2.vdpr" gives "plan.v2". A dot in first place is kept,
// or the name ".vdpr" would become empty.
std::u16string ProjectDisplayName(const TDocProject& project) {
    std::u16string name = project.FileName;
    const size_t slash = name.find_last_of(u'/');
    if (slash != std::u16string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0) name.resize(dot);
    return name;
}

// ---- the text form ----

bool IsProjectText(std::string_view bytes) {
    // The index is tested before it is decremented, so the unsigned count ends properly at 0 and
    // an empty file passes as a project.
    for (size_t i = bytes.size(); i-- > 0;) {
        const auto b = uint8_t(bytes[i]);
        // The unsigned byte lets the bytes of non-ASCII letters pass; a tab is refused.
        if (b < 32 && b != 13 && b != 10) return false;
    }
    return true;
}

std::vector<TProjectEntry> ParseProjectText(std::string_view bytes, std::u16string_view projectFile) {
    std::vector<TProjectEntry> entries;
    const std::u16string text = Decode(bytes);
    const std::u16string folder = FolderOf(projectFile);
    for (std::u16string_view line : SplitLines(text, kMaxProjectLines)) {
        TProjectEntry entry;
        // The marks are taken off from both ends before the path is looked at: "*notes.txt!r"
        // gives an active, read-only "notes.txt". A line holding nothing but marks ends up empty
        // and is skipped.
        if (line.ends_with(u"!r")) {
            entry.ReadOnly = true;
            line.remove_suffix(2);
        }
        if (line.starts_with(u"*")) {
            entry.Active = true;
            line.remove_prefix(1);
        }
        if (line.empty()) continue;
        std::u16string path = line.starts_with(u"%") ? ExpandPath(line) : std::u16string(line);
        // Relative paths are the project folder's, never the current one's.
        if (!path.starts_with(u"/")) path = folder + path;
        entry.Path = std::move(path);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string FormatProjectText(const std::vector<TProjectEntry>& entries) {
    std::u16string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The line end goes between entries, so the last line has none.
        if (i) text += u"\r\n";
        if (entries[i].Active) text += u'*';
        text += AbbreviatePath(entries[i].Path);
        if (entries[i].ReadOnly) text += u"!r";
    }
    std::string bytes = Utf16ToUtf8(text);
    // An ASCII character takes one byte and one UTF-16 unit, any other takes more bytes than units
    // ("é" has 2 bytes, 1 unit). Differing sizes therefore show that the mark is needed.
    if (bytes.size() != text.size()) bytes.insert(0, "\xEF\xBB\xBF");
    return bytes;
}

std::vector<TProjectEntry> OpenDocumentEntries(const std::vector<TDoc*>& docs, const TDoc* active) {
    std::vector<TProjectEntry> entries;
    for (const TDoc* doc : docs) {
        // The file is looked up on disk at each call, so a document whose file was removed drops
        // out of the project at the next save.
        if (!doc || doc->State(kStateNewWithoutFile) || doc->FileName.empty() || !FileExists(doc->FileName)) continue;
        entries.push_back({doc->FileName, doc == active, doc->OpenOptions.ReadOnlyRequested != 0});
    }
    return entries;
}

bool WriteProjectFile(std::u16string_view fileName, std::string_view bytes) {
    const std::string name = Utf16ToUtf8(fileName);
    // An unchanged project is not written: its time stamp stays.
    if (const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); fd >= 0) {
        struct stat st {};
        // The sizes are compared first, so a file of another length is not read at all.
        bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == bytes.size();
        if (same) {
            std::string old(bytes.size(), '\0');
            size_t done = 0;
            while (done < old.size()) {
                const ssize_t n = ::read(fd, old.data() + done, old.size() - done);
                // A read error or early end leaves done short, which counts as different and leads
                // to a normal write.
                if (n <= 0) break;
                done += size_t(n);
            }
            same = done == old.size() && old == bytes;
        }
        ::close(fd);
        if (same) return true;
    }
    struct stat existing {};
    // An existing project passes its permission bits on to the file that replaces it; a new one
    // gets 0644.
    const bool hadFile = ::stat(name.c_str(), &existing) == 0;
    // The new text goes to a temporary file beside the project, which then
    // takes the project's place: a failed write leaves the old one whole.
    for (;;) {
        // mkstemp fills in the X characters in place, so each attempt starts from a fresh pattern.
        // The file lies in the project's folder because rename cannot cross file systems.
        std::string temp = name + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            if (FileErrorMsg(fileName, 0) == kResultRetry) continue;
            return false;
        }
        ::fchmod(fd, hadFile ? (existing.st_mode & 07777) : 0644);
        bool written = true;
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A write of 0 bytes counts as a failure too, or the loop could run without end.
            if (n <= 0) {
                written = false;
                break;
            }
            done += size_t(n);
        }
        // The data is flushed before the rename, so the project's name does not come to stand for
        // text that has not reached the disk.
        if (written && ::fsync(fd) != 0) written = false;
        ::close(fd);
        if (written && ::rename(temp.c_str(), name.c_str()) == 0) return true;
        ::unlink(temp.c_str());
        if (FileErrorMsg(fileName, 1) == kResultRetry) continue;
        return false;
    }
}

// ---- carried to another drive ----

std::u16string MountPointOf(std::u16string_view path) {
    std::string current = Utf16ToUtf8(path);
    struct stat st {};
    // The existing part of the path.
    while (!current.empty() && ::stat(current.c_str(), &st) != 0) {
        const size_t slash = current.find_last_of('/');
        if (slash == std::string::npos) return u"/";
        // Cuts one name per step: "/media/gone/x" becomes "/media/gone", then "/media". At the
        // first slash the "/" itself is kept.
        current.resize(slash == 0 ? 1 : slash);
    }
    if (current.empty() || current == "/") return u"/";
    // Climbs while the parent is on the same device. With a drive at "/media/usb",
    // "/media/usb/set.vdpr" climbs to "/media/usb", whose parent "/media" has another device
    // number, so "/media/usb" is the result.
    for (;;) {
        const size_t slash = current.find_last_of('/');
        if (slash == std::string::npos) return u"/";
        const std::string parent = slash == 0 ? "/" : current.substr(0, slash);
        struct stat up {};
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) return Utf8ToUtf16(current);
        if (parent == "/") return u"/";
        current = parent;
    }
}

std::u16string RelocateToMountPoint(std::u16string_view path, std::u16string_view mountPoint) {
    while (mountPoint.size() > 1 && mountPoint.back() == u'/') mountPoint.remove_suffix(1);
    const size_t depth = PathDepth(mountPoint);
    if (depth == 0 || !path.starts_with(u"/")) return std::u16string(path);
    // Skip as many folders of the path as the mount point has.
    size_t at = 0, seen = 0;
    // With the mount point "/media/new" (depth 2), "/media/old/docs/a.txt" is cut at the slash at
    // 6, then at 10, and "/docs/a.txt" is put behind the mount point. A path that runs out of
    // slashes first is returned unchanged.
    while (seen < depth) {
        const size_t next = path.find(u'/', at + 1);
        if (next == std::u16string_view::npos) return std::u16string(path);
        at = next;
        ++seen;
    }
    return std::u16string(mountPoint) + std::u16string(path.substr(at));
}

// ---- loading ----

bool LoadDocProject(std::u16string_view fileName) {
    TDocDispatcher& dispatcher = *DocDispatcher();
    const std::u16string name = CanonicalFileName(fileName);
    // The flag is set while a project's files are being opened, so a load started from within is
    // refused.
    if (DispatcherStateFlags & kDispatchProject) return false;
    if ((DispatcherStateFlags & kDispatchStartup) && (CurrentProject() || !dispatcher.Documents().empty()))
        return false;
    if (CurrentProject() && SameFileName(CurrentProject()->FileName, name)) return false;

    // The new file is read and checked before anything closes, so an unusable one leaves the open
    // documents and the old project as they are.
    auto project = std::make_unique<TDocProject>();
    std::string bytes;
    if (!project->Read(name, bytes)) return false;
    if (!IsProjectText(bytes)) return false;

    // Every open document must agree to close.
    const std::vector<TDoc*> open = dispatcher.Documents();
    // All are asked before the first is closed; one refusal ends the load with every document
    // still open.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (!TMainForm2::QueryCloseDocument(**it)) return false;
    if (TDocProject* old = CurrentProject()) {
        // Saved while its documents are still open, since Save lists the open ones. A failed save
        // ends the load.
        if (!old->Save(old->FileName)) return false;
        SetCurrentProject(nullptr);
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) dispatcher.CloseDocument(*it, true);

    const std::vector<TProjectEntry> entries = ParseProjectText(bytes, name);
    SetCurrentProject(std::move(project));
    DispatcherStateFlags |= kDispatchProject;

    // Carried to another drive: when some files are missing and all exist
    // on the project's drive, all open from there.
    const std::u16string mount = CurrentMountPoint(name);
    size_t missing = 0, relocatable = 0;
    for (const TProjectEntry& entry : entries) {
        if (!FileExists(entry.Path)) ++missing;
        if (FileExists(RelocateToMountPoint(entry.Path, mount))) ++relocatable;
    }
    // Relocation is all or nothing. With 3 entries, 1 missing and 3 found on the project's drive,
    // all three open from there; with 2 found, every path stays as listed. The root's mount point
    // leaves paths unchanged, so missing files then keep the counts apart.
    const bool relocate = missing > 0 && relocatable == entries.size();
    std::u16string activePath;
    for (const TProjectEntry& entry : entries) {
        const std::u16string path = relocate ? RelocateToMountPoint(entry.Path, mount) : entry.Path;
        // A project naming a project (itself or another) opens no project.
        if (IsProjectFileName(path)) continue;
        // The flag holds for the one OpenFile call and is cleared after it, so the next entry does
        // not inherit it.
        if (entry.ReadOnly) DispatcherStateFlags |= kDispatchReadOnly;
        dispatcher.OpenFile(path);
        DispatcherStateFlags &= uint16_t(~kDispatchReadOnly);
        // When several entries are marked active, the last one opened here wins.
        if (entry.Active) activePath = path;
    }
    DispatcherStateFlags &= uint16_t(~kDispatchProject);

    // At start-up the document is not brought to the front here but named for the dispatcher to
    // activate. If no document opened, the project is dropped again.
    if (DispatcherStateFlags & kDispatchStartup) {
        if (dispatcher.Documents().empty()) {
            SetCurrentProject(nullptr);
            return false;
        }
        if (!activePath.empty()) dispatcher.DocumentToActivate = CanonicalFileName(activePath);
    } else if (TDoc* active = activePath.empty() ? nullptr : FindOpenDocument(activePath, true)) {
        ActivateDocument(active);
    }
    if (TMainForm2* form = MainForm()) form->UpdateCaption();
    RequestUiRefresh();
    return true;
}

}  // namespace vlx
