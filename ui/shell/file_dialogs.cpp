// The Open command asks for one or more documents of the document filters;
// the save commands ask for a name and a savable format. A name typed
// without an extension takes the chosen format's. The project and zip
// commands ask for their files with filters of their own.

#include "ui/shell/file_dialogs.h"

#include <algorithm>

#include "foundation/unicode.h"
#include "ui/docwindow/templates.h"
#include "ui/framework/common_dialogs.h"
#include "ui/framework/ext_dialogs.h"
#include "ui/shell/file_preview.h"
#include "ui/shell/main_window.h"
#include "ui/shell/project_commands.h"
#include "ui/shell/save_commands.h"
#include "ui/shell/save_pictures.h"

namespace vlx {

namespace {

// A dot counts as the start of an extension only when it comes after the last slash with at least
// one character between them. In "/my.dir/report" the dot at 3 lies before the slash at 7, and in
// "/a/.vdpr" the dot directly follows the slash, so both count as having none. Without a slash, a
// dot anywhere is enough.
bool HasExtension(const std::u16string& path) {
    const size_t slash = path.rfind(u'/');
    const size_t dot = path.rfind(u'.');
    return dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash + 1);
}

constexpr const char* kProjectFilter = "Vellumix Document Project (*.vdpr)|*.vdpr";

// A save dialog of one filter: the proposed name in, the chosen one out,
// with the filter's extension when none was typed.
bool AskSaveName(const char* title, const char* filter, const char16_t* extension, std::u16string& fileName) {
    TSaveDialog dialog(nullptr);
    dialog.Title = title;
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    dialog.FileName = fileName;
    // Cancelling, or confirming an empty name, returns before fileName is written, so the caller's
    // proposal survives.
    if (!dialog.Execute() || dialog.FileName.empty()) return false;
    fileName = dialog.FileName;
    if (!HasExtension(fileName)) fileName += extension;
    return true;
}

}  // namespace

// Fills the question hooks that the commands call. Each one returns false when its dialog is
// cancelled and leaves the caller's values as they were then.
void InstallFileDialogs() {
    InstallFilePreview();
    AskOpenFileNames = [](std::vector<std::u16string>& files, int32_t& filterIndex, bool& readOnly) {
        TExOpenDialog dialog(nullptr);
        dialog.Title = "Open Document";
        dialog.Filter = Utf16ToUtf8(DocumentOpenFilter());
        dialog.FilterIndex = filterIndex;
        dialog.MultiSelect = true;
        if (!dialog.Execute()) return false;
        files = dialog.Files;
        filterIndex = dialog.FilterIndex;
        readOnly = dialog.ReadOnly;
        // A confirmed dialog that yields no file counts as cancelled.
        return !files.empty();
    };
    AskTemplateFileName = [](std::u16string& fileName, std::u16string_view folder) {
        TOpenDialog dialog(nullptr);
        dialog.Title = "Choose Document Template";
        dialog.Filter = Utf16ToUtf8(DocumentOpenFilter());
        dialog.FilterIndex = 1;
        dialog.FileName = fileName;
        // The template folder matters only when no name is proposed.
        if (fileName.empty()) dialog.InitialDir = std::u16string(folder);
        if (!dialog.Execute() || dialog.FileName.empty()) return false;
        fileName = dialog.FileName;
        return true;
    };
    ChooseSaveFileName = [](TDoc&, TSaveDialogRequest& request) {
        TExSaveDialog dialog(nullptr);
        dialog.OptionOffered = request.OfferMove;
        dialog.Title = Utf16ToUtf8(request.Title);
        dialog.Filter = Utf16ToUtf8(DocumentSaveFilter());
        const int32_t index = SaveFilterIndexOfFormat(request.Format);
        // A format without a save filter gives an index of zero or less; the dialog then starts on
        // its first filter.
        dialog.FilterIndex = index > 0 ? index : 1;
        dialog.FileName = request.FileName;
        if (!dialog.Execute()) return false;
        const int32_t format = FormatFromSaveFilterIndex(dialog.FilterIndex);
        // The format has to be settled before the extension is added below, because
        // FormatExtension reads request.Format. A filter index that maps to no format leaves the
        // requested one in place.
        if (format >= 0) request.Format = format;
        request.FileName = dialog.FileName;
        if (!HasExtension(request.FileName)) request.FileName += FormatExtension(request.Format);
        // The dialog's ReadOnly box carries the answer to the offered move, so it is ignored when
        // no move was offered.
        request.Move = request.OfferMove && dialog.ReadOnly;
        return true;
    };
    ChooseProjectOpenName = [](std::u16string& fileName) {
        TOpenDialog dialog(nullptr);
        dialog.Title = "Open Document Project";
        dialog.Filter = kProjectFilter;
        dialog.FilterIndex = 1;
        if (!dialog.Execute() || dialog.FileName.empty()) return false;
        fileName = dialog.FileName;
        return true;
    };
    ChooseProjectSaveName = [](std::u16string& fileName) {
        return AskSaveName("Save Document Project As...", kProjectFilter, u".vdpr", fileName);
    };
    ChooseZipSaveName = [](std::u16string& fileName) {
        return AskSaveName("Save Document(s) As Zip...", "Zip Files (*.zip)|*.zip|", u".zip", fileName);
    };
    ChoosePictureFileName = [](TPictureSaveRequest& request) {
        TSaveDialog dialog(nullptr);
        dialog.Title = "Save Picture As";
        dialog.Filter = BuildPictureFilter(request.SvgAllowed, false);
        // Picture types count from 0 and filter entries from 1, hence the shift by one here and
        // back below.
        dialog.FilterIndex = request.Type + 1;
        dialog.FileName = request.FileName;
        if (!dialog.Execute()) return false;
        // The highest type is 6 with SVG and 5 without. If SVG is not allowed, a filter index of 7
        // gives 6 and is cut to 5.
        request.Type = std::clamp(dialog.FilterIndex - 1, 0, request.SvgAllowed ? 6 : 5);
        request.FileName = dialog.FileName;
        if (!HasExtension(request.FileName)) request.FileName += PictureTypeExtension(request.Type);
        return true;
    };
}

}  // namespace vlx
