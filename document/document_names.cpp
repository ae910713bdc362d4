// Names of a document: the untitled name of a new document and a title
// taken from its text.

#include <algorithm>

#include "document/document.h"
#include "document/paragraph.h"
#include "foundation/char_classes.h"
#include "foundation/config_manager.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "platform/kernel/files.h"
#include "platform/shell/special_folders.h"

namespace vlx {

namespace {

// Indexed by the value of TDocFormat, so the order here must follow that enum.
constexpr const char16_t* kFormatExtensions[] = {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri", u".txt"};

std::u16string Trim(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    // When s is empty or all spaces, b has met e and the result is empty.
    return std::u16string(s.substr(b, e - b));
}

// Control characters, and unless whole also the characters that file names
// cannot hold, become spaces; the result is trimmed.
std::u16string CleanTitle(std::u16string text, bool keepWhole) {
    for (char16_t& c : text)
        if (c < 32 || (!keepWhole && FileNameCharSet().Contains(c))) c = u' ';
    return Trim(text);
}

// A folder of that name has attributes too, so it also counts as taken.
bool FileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Tries numbered names in the personal folder until one is free. The counter lives in the global
// options, so the next call goes on from the number after the last one tried.
std::u16string TDoc::MakeUntitledName() {
    // A format value past the table, such as 255, gets .rtf.
    const std::u16string extension = Format < std::size(kFormatExtensions) ? kFormatExtensions[Format] : u".rtf";
    const std::u16string folder = AddBackslash(GetSpecialFolder(CSIDL_PERSONAL));
    for (int32_t attempt = 0;; ++attempt) {
        int32_t& index = GlobalDynamicOptions.NewDoc_Index;
        // The counter runs through 1 to 99 and wraps, so after 100 tries the attempt number takes
        // over and names grow to Doc100, Doc101 and on.
        const int32_t number = attempt < 100 ? index : attempt;
        const std::u16string name = FormatW(u"Doc%.2d%s", {number, extension});
        index = index + 1 >= 100 ? 1 : index + 1;
        std::u16string path = folder + name;
        if (!FileExists(path)) return path;
    }
}

// Takes the first sentence that leaves any text once its end marks are stripped. With keepWhole
// the title comes back alone; otherwise it replaces the file name in defaultName, whose folder and
// extension stay.
std::u16string TDoc::TitleFromText(std::u16string_view defaultName, bool keepWhole) {
    std::u16string title;
    const int32_t last = std::min(StoryLastPar(kStoryMain), Pars.Count - 1);
    for (int32_t i = 0; i <= last && title.empty(); ++i) {
        TPar* par = Par(i);
        if (par->Length <= 1) continue;
        TDocPos pos;
        MakeParStartPos(i, pos);
        const TDocRange sentence = SentenceAt(pos);
        // A sentence that began in another paragraph is passed over.
        if (sentence.Start.Par != i) continue;
        const int32_t from = std::clamp(sentence.Start.Offset, 0, par->Length);
        // A sentence running into a later paragraph is cut at this one's end.
        const int32_t to = sentence.End.Par == i ? std::clamp(sentence.End.Offset, from, par->Length) : par->Length;
        std::u16string text;
        {
            const TPlainText plain(*par);
            text.assign(plain.Text + from, size_t(to - from));
        }
        while (!text.empty() && (text.back() == u'.' || text.back() == u'!' || text.back() == u'?')) text.pop_back();
        title = std::move(text);
    }
    title = CleanTitle(std::move(title), keepWhole);
    if (title.empty()) return std::u16string(defaultName);
    if (keepWhole) return title;
    const size_t slash = defaultName.rfind(u'/');
    const size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
    const size_t dot = defaultName.rfind(u'.');
    const std::u16string_view folder = defaultName.substr(0, nameStart);
    // A dot before the last slash belongs to a folder: in "a.b/c" the dot is at 1 and the name
    // starts at 4, so there is no extension.
    const std::u16string_view extension =
            dot != std::u16string_view::npos && dot >= nameStart ? defaultName.substr(dot) : std::u16string_view();
    // The title gets at most 100 characters, fewer after a long folder: 200 for the folder and 4
    // for the extension leave 52.
    const int64_t room =
            std::max<int64_t>(0, std::min<int64_t>(100, 256 - int64_t(folder.size()) - int64_t(extension.size())));
    if (int64_t(title.size()) > room) title.resize(size_t(room));
    // The cut may have left a space at the end, so the title is trimmed again.
    title = CleanTitle(std::move(title), false);
    return std::u16string(folder) + title + std::u16string(extension);
}

}  // namespace vlx
