/*
 * Turns template names into files and loaded documents, and maps format numbers to extensions,
 * names and save-filter positions. Built-in templates are embedded resources that can be copied
 * into the templates folder; loading prefers a document already open, then the file on disk, then
 * the resource. Stored template names are relative to that folder where possible, so paths go
 * through the canonical form before they are compared or shortened. The format functions share
 * tables indexed by format number.
 */
#include "ui/docwindow/templates.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <utility>

#include "document/document.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "formats/save.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/kernel/resources.h"
#include "ui/shell/save_commands.h"

namespace vlx {

namespace {

namespace fs = std::filesystem;

// Indexed by kTemplateNormal and kTemplatePlain, so the order here must match those constants.
constexpr std::array<const char*, 2> kTemplateResources = {"doctemplate/Normal.rtf", "doctemplate/Plain.rtf"};
// The position is the format number, here and in kFormatNames. Both tables must keep the same
// order and length, since FormatFromName returns a position that FormatExtension uses as an index.
constexpr std::array<std::u16string_view, 7> kExtensions = {u".rtf", u".doc", u".docx", u".odt",
                                                            u".cod", u".wri", u".txt"};
// Not indexed by format: this is only the set that ListTemplateFiles accepts, and it leaves out
// .odt.
constexpr std::array<std::u16string_view, 6> kTemplateExtensions = {u".rtf", u".doc", u".docx",
                                                                    u".cod", u".wri", u".txt"};
constexpr std::array<std::string_view, 7> kFormatNames = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};

fs::path PathOf(std::u16string_view name) { return fs::path(Utf16ToUtf8(name)); }

bool IsFile(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string FileNamePart(std::u16string_view path) {
    const size_t slash = path.find_last_of(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Looks for the dot after the last slash only, so a dot in a folder name is not taken for an
// extension. "a.b/Letter.RTF" gives ".rtf", "a.b/Letter" gives an empty string. Only ASCII letters
// are lowered.
std::u16string LowerExtension(std::u16string_view name) {
    const std::u16string file = FileNamePart(name);
    const size_t dot = file.rfind(u'.');
    if (dot == std::u16string::npos) return {};
    std::u16string ext = file.substr(dot);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return ext;
}

}  // namespace

// ---- file names ----

std::u16string CanonicalFileName(std::u16string_view name) {
    // An empty name must stay empty; made absolute it would turn into the current directory.
    if (name.empty()) return {};
    std::error_code error;
    fs::path path = fs::absolute(PathOf(name), error);
    if (error) return std::u16string(name);
    // "." and ".." are collapsed in the text before links are resolved, so "link/../a.rtf" means
    // a.rtf beside the link, not beside the link's target.
    path = path.lexically_normal();
    // The part that exists with its links resolved, the rest as written.
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (!error) path = resolved;
    std::string text = path.string();
    // A folder gets the same form with or without its final slash; the root "/" keeps its own.
    // IsInTemplatesFolder relies on this when it appends one slash.
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return Utf8ToUtf16(text);
}

bool SameFileName(std::u16string_view a, std::u16string_view b) {
    // An empty name equals nothing, not even another empty name.
    if (a.empty() || b.empty()) return false;
    return CanonicalFileName(a) == CanonicalFileName(b);
}

// ---- the built-in templates ----

std::span<const uint8_t> BuiltInTemplateText(int32_t index) {
    if (index < 0 || index >= int32_t(kTemplateResources.size())) return {};
    const platform::TEmbeddedFile* file = platform::FindEmbeddedFile(kTemplateResources[size_t(index)]);
    if (!file) return {};
    return {file->Data, file->Size};
}

std::u16string GetTemplatesFolder() { return SystemFolderFile(u"Templates/"); }

bool EnsureTemplatesFolder() {
    const std::u16string folder = GetTemplatesFolder();
    return FolderExists(folder) || CreateFolderPath(folder);
}

// Never overwrites: a file already there counts as success, so a template the user has edited
// survives. False means there was no text, no name, or the file could not be placed.
bool WriteBuiltInTemplateFile(int32_t index, std::u16string_view fileName) {
    const std::span<const uint8_t> text = BuiltInTemplateText(index);
    if (text.empty() || fileName.empty()) return false;
    const std::u16string target = GetTemplatesFolder() + std::u16string(fileName);
    if (IsFile(target)) return true;
    // A new temporary file beside the target, renamed into place only when
    // no file of that name appeared meanwhile.
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        const std::u16string temp = FormatW(u"%s.~%d.tmp", {target, attempt});
        // CREATE_NEW fails when the temporary name is taken, so two writers never share one file;
        // the next attempt then tries the next number, as in "Normal.rtf.~0.tmp",
        // "Normal.rtf.~1.tmp". Other errors end the work at once.
        const HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        DWORD written = 0;
        const bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
        CloseHandle(file);
        // Without the replace flag the move fails if the target has appeared since the check
        // above. The temporary file is then removed, and the other writer's file is accepted as
        // the result.
        const bool placed = ok && MoveFileExW(temp.c_str(), target.c_str(), 0);
        if (!placed) DeleteFileW(temp.c_str());
        return placed || IsFile(target);
    }
    return false;
}

void EnsureBuiltInTemplateFiles() {
    if (CommandLineSwitches().Has(kSwitchDontSaveSettings)) return;
    if (!EnsureTemplatesFolder()) return;
    WriteBuiltInTemplateFile(kTemplateNormal, kNormalTemplateName);
    WriteBuiltInTemplateFile(kTemplatePlain, kPlainTemplateName);
    // The third file holds the Normal text under another name.
    WriteBuiltInTemplateFile(kTemplateNormal, kVezareBankFileName);
}

// Formats without a slot of their own, such as ODT and WRI, share slot 0 with RTF.
std::u16string GetDefaultTemplateName(int32_t format) {
    const TDefDocTemplates& templates = GlobalDynamicOptions.DefDocTemplates;
    switch (format) {
        case kFormatDoc: return templates.Templates[1];
        case kFormatDocx: return templates.Templates[2];
        case kFormatCod: return templates.Templates[3];
        case kFormatTxt: return templates.Templates[4];
        default: return templates.Templates[0];
    }
}

// Compares paths only, so the answer is the same whether or not the file exists on disk.
bool IsBuiltInTemplateName(std::u16string_view path) {
    if (path.empty()) return false;
    const std::u16string folder = GetTemplatesFolder();
    const std::u16string name = CanonicalFileName(path);
    return name == CanonicalFileName(folder + std::u16string(kNormalTemplateName)) ||
           name == CanonicalFileName(folder + std::u16string(kPlainTemplateName));
}

bool IsInTemplatesFolder(std::u16string_view path) {
    if (path.empty()) return false;
    // The closing slash keeps out sibling folders: with "/d/Templates/", the file
    // "/d/Templates2/a.rtf" does not match. The folder itself is not inside either.
    const std::u16string folder = CanonicalFileName(GetTemplatesFolder()) + u"/";
    const std::u16string name = CanonicalFileName(path);
    return name.size() > folder.size() && name.starts_with(folder);
}

// A file outside the folder comes back as given. An absolute result passes through TemplatePath
// unchanged, and a relative one is put back under the folder.
std::u16string TemplateRelativeName(std::u16string_view path) {
    if (!IsInTemplatesFolder(path)) return std::u16string(path);
    const std::u16string folder = CanonicalFileName(GetTemplatesFolder()) + u"/";
    return CanonicalFileName(path).substr(folder.size());
}

std::u16string TemplatePath(std::u16string_view name) {
    if (name.empty()) return GetTemplatesFolder() + std::u16string(kNormalTemplateName);
    if (name.front() == u'/') return std::u16string(name);
    return GetTemplatesFolder() + std::u16string(name);
}

// Chooses the resource by the file name alone, whatever folder the path names. Returns false,
// leaving the document untouched, when the name is not built in or its resource is absent.
bool LoadBuiltInTemplate(std::u16string_view path, TDoc& doc) {
    const std::u16string file = FileNamePart(path);
    int32_t index = -1;
    if (file == kNormalTemplateName)
        index = kTemplateNormal;
    else if (file == kPlainTemplateName)
        index = kTemplatePlain;
    if (index < 0) return false;
    const std::span<const uint8_t> text = BuiltInTemplateText(index);
    if (text.empty()) return false;
    TDocOpeningOptions options;
    InitOpenRtfFromMemory(options, text.data(), int32_t(text.size()));
    doc.OpenOptions.LoadingTemplate = 1;
    const bool read = Open(doc, options) != 0;
    doc.OpenOptions.LoadingTemplate = 0;
    // The text came from memory, so the document is given the template's path here, after the
    // read.
    doc.FileName = std::u16string(path);
    return read;
}

// Doc is set on each way out, but Owned only when the document was loaded here. With Owned empty
// the document belongs to its window, and the caller must not free it.
TTemplateDoc LoadTemplateDocument(std::u16string_view name) {
    std::u16string path = TemplatePath(name);
    TTemplateDoc result;
    if (OpenDocumentOfFile) {
        if (TDoc* open = OpenDocumentOfFile(path)) {
            result.Doc = open;
            return result;
        }
    }
    if (IsFile(path)) {
        auto doc = CreateHiddenDoc();
        doc->OpenOptions.NoCopyQuestion = 1;
        doc->OpenOptions.LoadingTemplate = 1;
        TDocOpeningOptions options;
        options.Source = kSourceFile;
        options.Format = kFormatDetect;
        options.FileName = path;
        if (Open(*doc, options)) {
            doc->OpenOptions.LoadingTemplate = 0;
            // The pointer must be taken before the move, which leaves doc empty.
            result.Doc = doc.get();
            result.Owned = std::move(doc);
            return result;
        }
    } else if (!IsBuiltInTemplateName(path)) {
        ShowMsg(Utf16ToUtf8(FormatW(u"Cannot open file \"%s\".", {path})), kMsgError, kButtonsOK);
    }
    // The built-in template, from its resource: a custom template that could
    // not be read gives way to Normal.
    if (!IsBuiltInTemplateName(path)) path = GetTemplatesFolder() + std::u16string(kNormalTemplateName);
    auto doc = CreateHiddenDoc();
    LoadBuiltInTemplate(path, *doc);
    result.Doc = doc.get();
    result.Owned = std::move(doc);
    return result;
}

std::function<bool(std::u16string& fileName, std::u16string_view folder)> AskTemplateFileName;

// Changes name only when it returns true. The loop asks again until the file lies in the templates
// folder or its subfolders, or the user gives up; an unset hook counts as giving up.
bool ChooseTemplateFile(std::u16string& name) {
    if (!EnsureTemplatesFolder()) {
        FileErrorMsg(GetTemplatesFolder(), 2);
        return false;
    }
    const std::u16string folder = GetTemplatesFolder();
    std::u16string file = name.empty() ? std::u16string() : TemplatePath(name);
    if (!IsFile(file)) file.clear();
    for (;;) {
        if (!AskTemplateFileName || !AskTemplateFileName(file, folder) || file.empty()) return false;
        if (IsInTemplatesFolder(file)) {
            name = TemplateRelativeName(file);
            return true;
        }
        ShowMsg(Utf16ToUtf8(FormatW(u"Document templates should be stored under this folder (or any of its "
                                    u"subfolders):\r\r%s",
                                    {folder})),
                kMsgWarning, kButtonsOK);
        // The rejected file is not offered again as the starting choice.
        file.clear();
    }
}

bool ApplyToDefaultTemplate(std::u16string_view question, const std::function<void(TDoc& templateDoc)>& change) {
    const std::u16string name = GetDefaultTemplateName(GlobalDynamicOptions.DefDocTemplates.DefDocFmt);
    const std::u16string text =
            FormatW(u"%s\r\rThis change will affect all new documents created from the \"%s\" "
                    u"template.",
                    {std::u16string(question), FileNamePart(TemplatePath(name))});
    if (ShowMsg(Utf16ToUtf8(text), kMsgConfirmation, kButtonsYesNo) != kResultYes) return false;
    TTemplateDoc templ = LoadTemplateDocument(name);
    change(*templ.Doc);
    // Only a document loaded here is saved at once, since it goes away with templ. A template open
    // in a window takes the change there and is not saved by this call.
    if (templ.Owned) SaveCommand(*templ.Doc);
    return true;
}

// Full paths from the top level of the folder only; subfolders are not searched. A folder that
// cannot be read yields just the built-in names.
std::vector<std::u16string> ListTemplateFiles() {
    std::vector<std::u16string> list;
    const std::u16string folder = GetTemplatesFolder();
    std::error_code error;
    for (fs::directory_iterator it(PathOf(folder), error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const std::u16string name = Utf8ToUtf16(it->path().string());
        const std::u16string ext = LowerExtension(name);
        if (std::find(kTemplateExtensions.begin(), kTemplateExtensions.end(), ext) != kTemplateExtensions.end())
            list.push_back(name);
    }
    // Built-in templates are listed even without a file, because LoadTemplateDocument can take
    // them from the resource.
    for (std::u16string_view builtIn : {kNormalTemplateName, kPlainTemplateName}) {
        const std::u16string path = folder + std::u16string(builtIn);
        if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
    }
    std::sort(list.begin(), list.end());
    return list;
}

// ---- formats ----

int32_t SaveFilterIndexOfFormat(int32_t format) {
    int32_t index = 1;
    for (int32_t f = 0; f < format && f < int32_t(kExtensions.size()); ++f)
        if (IsSavableFormat(f)) ++index;
    return index;
}

int32_t FormatFromSaveFilterIndex(int32_t index) {
    int32_t n = 0;
    for (int32_t f = 0; f < int32_t(kExtensions.size()); ++f)
        if (IsSavableFormat(f) && ++n == index) return f;
    return int32_t(0x80000000u);
}

std::string BuildPictureFilter(bool withSvg, bool allPictures) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
            {"Bitmaps", "bmp"},    {"Enhanced Metafiles", "emf"}, {"Metafiles", "wmf"}, {"JPEG images", "jpg;*.jpeg"},
            {"GIF images", "gif"}, {"PNG images", "png"},         {"SVG images", "svg"}};
    std::string filter;
    for (const auto& [name, pattern] : kTypes) {
        if (pattern == "svg" && !withSvg) continue;
        // The pattern is stored without its first "*.", which is added twice here: "jpg;*.jpeg"
        // becomes "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg|".
        filter += std::string(name) + " (*." + std::string(pattern) + ")|*." + std::string(pattern) + "|";
    }
    if (allPictures)
        filter += "All Picture Types|*.bmp;*.emf;*.wmf;*.jpg;*.jpeg;*.gif;*.png;*.svg|All Files (*.*)|*.*";
    else
        filter.pop_back();
    return filter;
}

// Exact, case-sensitive match: "RTF" gives 0, "rtf" gives the no-format value.
int32_t FormatFromName(std::string_view name) {
    for (size_t i = 0; i < kFormatNames.size(); ++i)
        if (kFormatNames[i] == name) return int32_t(i);
    return int32_t(0x80000000u);
}

std::u16string_view FormatExtension(int32_t format) {
    // An unknown format, including the no-format value, falls back to ".rtf".
    if (format < 0 || format >= int32_t(kExtensions.size())) return kExtensions[0];
    return kExtensions[size_t(format)];
}

bool IsProjectFileName(std::u16string_view name) { return LowerExtension(name) == u".vdpr"; }

}  // namespace vlx
