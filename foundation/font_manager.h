#pragma once
// The font registry: one TRegFont per face name, never freed while the
// program runs, referred to from character formats and escapes by its handle;
// and the shared fonts that measuring asks for by character format and
// device height.
//
// Stand-in: only registration by name, the glyph-coverage question and a
// shared font that estimates advance widths from its height exist yet;
// enumeration of the installed fonts, real GDI fonts with their metrics and
// kerning come with the font manager proper (see docs/pending.md).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/handles.h"
#include "foundation/list.h"
#include "foundation/object.h"

namespace vlx {

class TDoc;
struct TCharFormat;

class TRegFont final : public TObject {
public:
    TRegFont(std::u16string_view name, int32_t charset);
    ~TRegFont() override;

    THandle Handle = kNoHandle;
    std::u16string Name;
    int32_t Charset = 0;
    int32_t PitchAndFamily = 0;
    bool Installed = false;
    bool Available = false;
    bool Symbol = false;  // charset 2

    // The characters the font maps, ascending; meaningful once CoverageKnown
    // is set. While the coverage is unknown every character counts as covered.
    bool CoverageKnown = false;
    std::vector<char32_t> Covered;

    // The font has a glyph for c; a symbol font also covers c >= U+F000 when
    // it covers c - 0xF000.
    bool Covers(char32_t c) const;

    // Documents whose text uses the font while it is not installed.
    TList Users;
    void AddUser(TDoc* doc) { Users.AddUnique(doc); }
};

// A font for one key: face (character attribute 0), device height in
// pixels, bold (2), italic (3) and character scale (18, percent). Two
// requests with equal keys share one object.
class TSharedFont final {
public:
    THandle Font = kNoHandle;
    int32_t Height = 0;
    bool Bold = false;
    bool Italic = false;
    int32_t Scale = 100;

    // The advance width of a code unit in device pixels. Until fonts are
    // measured: control units take no width, a space a quarter of the
    // scaled height and every other unit half of it (a bold one a tenth
    // more).
    int32_t CharWidth(char16_t unit) const;
};

class TFontManager final {
public:
    TFontManager();
    ~TFontManager();

    // The registered font of that name (compared without regard to ASCII
    // case); registers it, not installed, when it is unknown. Never fails.
    TRegFont* FindRegFont(std::u16string_view name, int32_t charset);
    // Every registered font in order of registration.
    const std::vector<TRegFont*>& Fonts() const { return RegFonts; }
    // Drops a document from every font's user list (the document is going).
    void ForgetDocument(TDoc* doc);

    // Makes the shared font of the format's key at a device height (pixels)
    // current and returns it. Undefined attributes count as regular, a
    // scale outside 1..1000 as 100, a height below 1 as 1.
    TSharedFont* SelectFont(const TCharFormat& format, int32_t height);
    // The font that SelectFont made current last, or none.
    TSharedFont* CurrentFont() const { return Current; }

private:
    static constexpr size_t kMaxSharedFonts = 128;

    std::vector<TRegFont*> RegFonts;
    std::vector<std::unique_ptr<TSharedFont>> SharedFonts;  // newest first
    TSharedFont* Current = nullptr;
};

// The process-wide font manager, made on first use and never freed.
TFontManager& FontManager();

inline TRegFont* RegFontOf(THandle handle) { return HandleTo<TRegFont>(handle); }

}  // namespace vlx
