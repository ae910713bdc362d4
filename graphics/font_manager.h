#pragma once
// The font registry of the process and the shared fonts.
//
// TRegFont is one font face by name, referred to from character formats and
// escapes by its 32-bit handle and never freed while the program runs. The
// font manager registers every installed face (and any name a document
// asks for), hands out one shared GDI font (TSharedFont) per character
// format key and device height, so that layout and painting never make a
// font themselves, measures advance widths in one reference DC (the shared back buffer's,
// ServiceDC), and keeps
// the kerning pairs of each font and height. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/handles.h"
#include "foundation/list.h"
#include "foundation/object.h"
#include "graphics/format_records.h"
#include "platform/gdi/gdi.h"

namespace vlx {

class TDoc;
class TFontManager;
class TStrings;

class TRegFont final : public TObject {
public:
    TRegFont(std::u16string_view name, int32_t charset);
    ~TRegFont() override;

    THandle Handle = kNoHandle;
    std::u16string Name;
    int32_t Charset = 0;
    int32_t PitchAndFamily = 0;
    bool Installed = false;  // the enumeration found the face
    bool Available = false;  // the face can be drawn
    bool Symbol = false;     // charset 2

    // The characters the font's character map covers, ascending; read from
    // the font on first need (CoverageKnown then set). Changed only by the
    // members below, which keep Covers' answers in step with it.
    bool CoverageKnown = false;
    std::vector<char32_t> Covered;
    void EnsureCoverage();
    // The font has a glyph for c; a symbol font also covers c >= U+F000
    // when it covers c - 0xF000, and a code of the Symbol or Wingdings
    // encoding when its substitute covers the code's Unicode character.
    bool Covers(char32_t c);
    // The glyph ids of the covered characters, parallel to Covered, read on
    // first need (for embedding fonts in exported files).
    const std::vector<uint16_t>& CoveredGlyphs();
    // Drops both lists (the set of fonts changed).
    void ForgetCoverage();
    // Takes the characters as the font's coverage, as if read from its
    // character map (fonts made up for tests, which no file backs).
    void SetCoverage(std::vector<char32_t> characters);

    // Documents whose text uses the font while it is not installed.
    TList Users;
    void AddUser(TDoc* doc) { Users.AddUnique(doc); }

private:
    std::unique_ptr<std::vector<uint16_t>> Glyphs_;
    // The answers of Covers for the first 256 characters, kept once asked
    // (the text of a document asks about the same few over and over) and
    // dropped by the members that change the list.
    uint64_t LowKnown_[4] = {};
    uint64_t LowCovered_[4] = {};
    bool LookUpCoverage(char32_t c);
};

// A GDI font for one key: face (character attribute 0), device height, bold
// (2), italic (3) and character scale (18). Other attributes are drawn by
// the painter and are not part of the key.
class TSharedFont final {
public:
    ~TSharedFont();
    TSharedFont(const TSharedFont&) = delete;
    TSharedFont& operator=(const TSharedFont&) = delete;

    HFONT Handle = nullptr;
    int32_t Descent = 0;      // after spreading the line gap
    int32_t LineHeight = 0;   // ascent + descent
    int32_t ExtraAscent = 0;  // how much the line gap raised the ascent
    int32_t UseCount = 0;     // selections; orders the cache for trimming
    TCharFormat Format{};     // the key's format, the size attribute holding the device height
    TEXTMETRICW Metrics{};    // with ascent and descent as above

    int32_t Ascent() const { return Metrics.tmAscent; }
    int32_t Height() const { return Format[kCharSize]; }
    // The advance width of a code unit in device units, measured in the
    // reference DC once and then cached; 0 when it cannot be measured.
    int32_t CharWidth(char16_t unit);

private:
    friend class TFontManager;
    TSharedFont() = default;
    int32_t Measure(char16_t unit) const;

    static constexpr int32_t kUnmeasured = INT32_MIN;
    int32_t NarrowWidths_[256];
    std::vector<char16_t> WideChars_;  // ascending
    std::vector<int32_t> WideWidths_;
};

// The kerning pairs of one font and height, ordered by first and second
// character.
class TKerningPairs final {
public:
    std::vector<KERNINGPAIR> Pairs;
    TCharFormat Format{};  // the key, as a shared font's

    // The amount between two characters; 0 when the pair is not listed.
    int32_t Amount(char16_t first, char16_t second) const;
};

class TFontManager final {
public:
    // Adds the private fonts of a portable copy, enumerates the installed
    // fonts and registers the named fonts.
    TFontManager();
    ~TFontManager();
    TFontManager(const TFontManager&) = delete;
    TFontManager& operator=(const TFontManager&) = delete;

    // Registers every installed vector font by face name.
    void EnumerateFonts();
    // The registered font of that name; a name ending in " CE", " Cyr",
    // " Greek", " Tur" or " Baltic" finds its base face; an unknown name is
    // registered (not installed). Never fails.
    TRegFont* FindRegFont(std::u16string_view name, int32_t charset);
    // The registered font of exactly that name (case ignored), or nullptr.
    TRegFont* RegisteredFont(std::u16string_view name) const;
    // Every registered font, sorted by name.
    const std::vector<TRegFont*>& Fonts() const { return RegFonts_; }
    // Drops a document from every font's user list (the document is going).
    void ForgetDocument(TDoc* doc);

    // For a font box: with a name, asks whether to use a name that is not
    // registered (No gives false) and sets font to its registered font;
    // without one, a defined font gives the blank-value message and false.
    // focusEdit (may be empty) puts the focus on the box's edit field.
    bool ConfirmFontName(int32_t& font, std::u16string_view name, const std::function<void()>& focusEdit);
    // The names for a font box (objects: TRegFont): the registered favourite
    // fonts first, then, unless only favourites are wanted, every other
    // installed font.
    void FillFontNames(TStrings& strings);

    // Makes the shared font of the format's key at the device height
    // (LOGFONT height: negative for the character height) current, selects
    // it into dc when select is set, and returns it. A new font reads its
    // metrics in dc, or in the reference DC when dc is nil.
    TSharedFont* SelectFont(const TCharFormat& format, int32_t height, bool select = false, HDC dc = nullptr);
    // The same for a shared font the manager holds (one it returned since
    // its generation last changed), without looking for its key.
    void SelectFont(TSharedFont& font, bool select = false, HDC dc = nullptr);
    TSharedFont* CurrentFont() const { return Current_; }
    HDC CurrentDC() const { return CurrentDC_; }
    // Makes the kerning pairs of the key current, reading them when new.
    TKerningPairs* SelectKerning(const TCharFormat& format, int32_t height, HDC dc = nullptr);
    TKerningPairs* CurrentKerning() const { return CurrentKerning_; }

    // After fonts were added to or removed from the system.
    void FontsChanged();
    // Keeps the 128 most used shared fonts and the current one.
    void TrimSharedFonts();
    const std::vector<std::unique_ptr<TSharedFont>>& SharedFonts() const { return Shared_; }
    // Changes whenever shared fonts or kerning pairs are freed or the set of
    // installed fonts changes, so that callers holding on to a shared font,
    // a kerning list or an answer about coverage know to ask again.
    uint32_t Generation() const { return Generation_; }

    // Adds the ".otf", ".ttc" and ".ttf" files of a folder as private fonts
    // (removed again by the destructor); the number of files added.
    int32_t AddPrivateFontFolder(std::u16string_view folder);

    static constexpr size_t kKeptSharedFonts = 128;

    // Full names of the DirectWrite fonts, sorted; empty, as DirectWrite is
    // not available.
    std::vector<std::u16string> DirectWriteNames;
    std::vector<std::u16string> PrivateFontFiles;
    // Runs after FontsChanged: open documents are laid out again.
    std::function<void()> OnFontsChanged;

private:
    struct TEnumContext;
    bool HoldsFont(HDC dc, const TSharedFont& font) const;
    static int EnumFaceProc(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD fontType, LPARAM param);
    TRegFont* Register(std::u16string_view name, int32_t charset);
    bool IsDirectWriteName(std::u16string_view name) const;
    std::unique_ptr<TSharedFont> CreateSharedFont(const TCharFormat& format, int32_t height, HDC dc) const;

    std::vector<TRegFont*> RegFonts_;                   // sorted by name, case ignored; owned
    std::vector<std::unique_ptr<TSharedFont>> Shared_;  // newest first
    TSharedFont* Current_ = nullptr;
    HDC CurrentDC_ = nullptr;
    std::vector<std::unique_ptr<TKerningPairs>> Kerning_;
    TKerningPairs* CurrentKerning_ = nullptr;
    uint32_t Generation_ = 0;
};

// The process-wide font manager, made on first use and never freed.
TFontManager& FontManager();

inline TRegFont* RegFontOf(THandle handle) { return HandleTo<TRegFont>(handle); }

}  // namespace vlx
