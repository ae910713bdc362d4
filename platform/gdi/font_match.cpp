// Finding fonts with fontconfig: matching a logical font to a face (with
// fontconfig's own substitutions, which map the usual Windows face names to
// metric-compatible fonts), listing the installed faces, and the font files
// a process adds for itself. The face "Marlett", whose marks menus and
// controls draw as text, is always the program's own.

#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <tuple>

#include "platform/gdi/font.h"
#include "platform/kernel/resources.h"

// fontconfig loses a block while it parses its configuration, once per
// process; the leak checker of the sanitizer build is told so.
#if defined(__SANITIZE_ADDRESS__)
#define VLX_LSAN_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLX_LSAN_HOOK 1
#endif
#endif
#ifdef VLX_LSAN_HOOK
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace vlx::platform::gdi {
namespace {

struct TPrivateFont {
    std::string Path;
    // False keeps the file out of AllFaces; MatchFace can still choose it, since it is registered
    // with fontconfig either way.
    bool Enumerable = true;
};

// State shared by all the functions below. FontsChanged moves Generation on, which marks Faces as
// stale without rebuilding it at once.
struct TMatchState {
    bool Ready = false;
    uint64_t Generation = 1;
    // Keyed by lower-case face name, weight, italic, pitch and family, and character set. An empty
    // value records that fontconfig found nothing, so the failed search is not repeated.
    std::map<std::tuple<std::u16string, int, bool, int, int>, std::optional<TFaceChoice>> Matches;
    std::vector<TPrivateFont> Private;
    std::vector<TFaceEntry> Faces;
    // Starts at 0 while Generation starts at 1, so the first call of AllFaces builds the list.
    uint64_t FacesGeneration = 0;
};

// The state is allocated once and not freed, so it stays usable while static objects are destroyed
// at exit.
TMatchState& State() {
    static auto* state = new TMatchState;
    if (!state->Ready) {
        FcInit();
        // fontconfig rebuilds its configuration when it finds a font folder
        // changed after its rescan interval, which drops the application
        // fonts added here. Font changes reach us through FontsChanged, so
        // the automatic rescan stays off.
        FcConfigSetRescanInterval(nullptr, 0);
        state->Ready = true;
    }
    return *state;
}

// Folds only ASCII letters; accented and non-Latin letters keep their case, so names that differ
// there stay distinct.
std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return s;
}

// The high four bits hold the family and the low two the pitch. 0x22 (swiss, variable) gives
// "sans-serif"; 0x01 (no family, fixed) reaches the default and gives "monospace".
const char* GenericFamily(BYTE pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
        case FF_ROMAN: return "serif";
        case FF_SWISS: return "sans-serif";
        case FF_MODERN: return "monospace";
        case FF_SCRIPT: return "cursive";
        case FF_DECORATIVE: return "fantasy";
        default: return (pitchAndFamily & 0x3) == FIXED_PITCH ? "monospace" : "sans-serif";
    }
}

// A language that a character set stands for, so that fontconfig prefers
// fonts that can write it.
const char* CharsetLanguage(BYTE charset) {
    switch (charset) {
        case SHIFTJIS_CHARSET: return "ja";
        case HANGUL_CHARSET:
        case JOHAB_CHARSET: return "ko";
        case GB2312_CHARSET: return "zh-cn";
        case CHINESEBIG5_CHARSET: return "zh-tw";
        case GREEK_CHARSET: return "el";
        case TURKISH_CHARSET: return "tr";
        case VIETNAMESE_CHARSET: return "vi";
        case HEBREW_CHARSET: return "he";
        case ARABIC_CHARSET: return "ar";
        case BALTIC_CHARSET: return "lt";
        case RUSSIAN_CHARSET: return "ru";
        case THAI_CHARSET: return "th";
        case EASTEUROPE_CHARSET: return "pl";
        // Null makes Query leave the language out of the pattern.
        default: return nullptr;
    }
}

// Turns the logical font into a fontconfig pattern, lets fontconfig substitute and match, and
// reads back the file, the face index and which styles must be imitated. Empty when there is no
// match or the match names no file.
std::optional<TFaceChoice> Query(const LOGFONTW& lf) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    const std::u16string face = FaceNameOf(lf);
    if (!face.empty()) {
        const std::string name = Utf16ToUtf8(face);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    } else {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(GenericFamily(lf.lfPitchAndFamily)));
    }
    // Zero, meaning no preference, and negative weights count as regular; larger ones stop at
    // 1000, the top of the OpenType scale. MatchFace normalises the weight the same way for its
    // key, so the two must change together.
    const int weight = lf.lfWeight <= 0 ? 400 : std::min<int>(lf.lfWeight, 1000);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    if (const char* lang = CharsetLanguage(lf.lfCharSet))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have run, the configuration's rules first and the
    // defaults for unset properties after them.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<TFaceChoice> choice;
    FcChar8* file = nullptr;
    // The string belongs to the match, so it is copied into Path before the match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        TFaceChoice c;
        c.Path = reinterpret_cast<const char*>(file);
        // These values stand when the match lacks a property: first face, regular, upright.
        int index = 0, gotWeight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &gotWeight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // fontconfig keeps a variable font's named instance in the upper 16 bits; 0x30001 leaves
        // face 1.
        c.Index = index & 0xFFFF;
        // The requested weight is on the OpenType scale and the found one on fontconfig's, so each
        // has its own threshold. Asking for 700 and getting a regular face sets this; getting a
        // demibold one does not, nor does asking for 500.
        c.SynthBold = weight >= 600 && gotWeight < FC_WEIGHT_DEMIBOLD;
        c.SynthItalic = lf.lfItalic && slant == FC_SLANT_ROMAN;
        choice = c;
    }
    FcPatternDestroy(match);
    return choice;
}

// The embedded "Marlett" face as a file: an anonymous in-memory file that
// stays open for the whole run, read by its /proc path like any font file.
const std::optional<TFaceChoice>& OwnMarlett() {
    // Runs once per process, and a failure is remembered like a success.
    static const std::optional<TFaceChoice> choice = []() -> std::optional<TFaceChoice> {
        const TEmbeddedFile* font = FindEmbeddedFile("fonts/marlett.ttf");
        if (!font) return std::nullopt;
        const int fd = memfd_create("marlett.ttf", MFD_CLOEXEC);
        if (fd < 0) return std::nullopt;
        // A write may take only part of the data, so the loop continues from where the last one
        // stopped.
        for (size_t done = 0; done < font->Size;) {
            const ssize_t n = write(fd, font->Data + done, font->Size - done);
            if (n <= 0) {
                close(fd);
                return std::nullopt;
            }
            done += size_t(n);
        }
        TFaceChoice c;
        // The descriptor stays open on purpose: the path resolves only while this process holds
        // it.
        c.Path = "/proc/self/fd/" + std::to_string(fd);
        return c;
    }();
    return choice;
}

}  // namespace

// Returns false and leaves the output untouched when no face is found. Marlett is answered before
// the cache, so a private or installed font of that name does not replace the embedded one.
bool MatchFace(const LOGFONTW& lf, TFaceChoice& out) {
    if (Lower(FaceNameOf(lf)) == u"marlett") {
        const std::optional<TFaceChoice>& own = OwnMarlett();
        if (!own) return false;
        out = *own;
        return true;
    }
    TMatchState& s = State();
    const int weight = lf.lfWeight <= 0 ? 400 : std::min<int>(lf.lfWeight, 1000);
    // The key must cover each field that Query reads, or two different requests would share one
    // answer. The weight goes in normalised, so 0 and 400 use the same entry.
    const auto key = std::make_tuple(Lower(FaceNameOf(lf)), weight, lf.lfItalic != 0, int(lf.lfPitchAndFamily),
                                     int(lf.lfCharSet));
    auto it = s.Matches.find(key);
    if (it == s.Matches.end()) {
        // Bounds the memory used by programs that ask for many fonts; emptied entries are simply
        // searched again.
        if (s.Matches.size() > 4096) s.Matches.clear();
        it = s.Matches.emplace(key, Query(lf)).first;
    }
    if (!it->second) return false;
    out = *it->second;
    return true;
}

// Must follow a change to the font set: old matches and glyphs could belong to fonts that are
// gone, and the new generation makes AllFaces rebuild at its next call.
void FontsChanged() {
    TMatchState& s = State();
    s.Matches.clear();
    ClearGlyphCache();
    ++s.Generation;
}

uint64_t FontGeneration() { return State().Generation; }

// The reference points at the shared list, which is rebuilt in place by the first call after a
// font change, so entries should not be held across one.
const std::vector<TFaceEntry>& AllFaces() {
    TMatchState& s = State();
    if (s.FacesGeneration == s.Generation) return s.Faces;
    s.Faces.clear();
    std::set<std::string> hidden;
    for (const TPrivateFont& p : s.Private)
        if (!p.Enumerable) hidden.insert(p.Path);
    FcPattern* pattern = FcPatternCreate();
    // The variable argument list ends at a null pointer, which needs the cast to be passed as a
    // pointer type.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, static_cast<char*>(nullptr));
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    std::set<std::pair<std::string, int>> seen;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            if (index >> 16) continue;  // named instances of variable fonts: their default is listed
            const std::string path = reinterpret_cast<const char*>(file);
            if (hidden.count(path) || !seen.emplace(path, index).second) continue;
            TFaceEntry entry;
            entry.Path = path;
            entry.Index = index;
            // Files whose information cannot be read, or that have no family name, are left out.
            if (TFace::ReadInfo(path, index, entry.M) && !entry.M.Family.empty()) s.Faces.push_back(std::move(entry));
        }
        FcFontSetDestroy(set);
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    // Within a family the order is regular, italic, bold, bold italic; path and index settle ties
    // so that the order is repeatable.
    std::sort(s.Faces.begin(), s.Faces.end(), [](const TFaceEntry& a, const TFaceEntry& b) {
        const std::u16string fa = Lower(a.M.Family), fb = Lower(b.M.Family);
        if (fa != fb) return fa < fb;
        if (a.M.Bold != b.M.Bold) return !a.M.Bold;
        if (a.M.Italic != b.M.Italic) return !a.M.Italic;
        return std::tie(a.Path, a.Index) < std::tie(b.Path, b.Index);
    });
    s.FacesGeneration = s.Generation;
    return s.Faces;
}

// Returns the number of faces in the file, or 0 when it has none or fontconfig refuses it; the
// state changes only on success.
int AddPrivateFont(const std::string& path, bool enumerable) {
    TMatchState& s = State();
    const int faces = TFace::CountFaces(path);
    if (faces <= 0) return 0;
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) return 0;
    auto it = std::find_if(s.Private.begin(), s.Private.end(), [&](const TPrivateFont& p) { return p.Path == path; });
    if (it == s.Private.end()) {
        s.Private.push_back(TPrivateFont{path, enumerable});
    } else {
        // A path is listed once, and hiding wins: once added as not enumerable, a later enumerable
        // add does not reveal it.
        it->Enumerable = it->Enumerable && enumerable;
    }
    FontsChanged();
    return faces;
}

bool RemovePrivateFont(const std::string& path) {
    TMatchState& s = State();
    auto it = std::find_if(s.Private.begin(), s.Private.end(), [&](const TPrivateFont& p) { return p.Path == path; });
    if (it == s.Private.end()) return false;
    s.Private.erase(it);
    // fontconfig forgets application fonts only all at once.
    FcConfigAppFontClear(nullptr);
    // The removed entry has already left the list, so only the remaining fonts are registered
    // again.
    for (const TPrivateFont& p : s.Private)
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(p.Path.c_str()));
    FontsChanged();
    return true;
}

}  // namespace vlx::platform::gdi
