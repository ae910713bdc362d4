#pragma once
// The font registry: one TRegFont per face name, never freed while the
// program runs, referred to from character formats and escapes by its handle.
//
// Stand-in: only registration by name and the glyph-coverage question exist
// yet; enumeration of the installed fonts, shared GDI fonts and kerning come
// with the font manager proper (see docs/pending.md).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/handles.h"
#include "foundation/list.h"
#include "foundation/object.h"

namespace vlx {

class TDoc;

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

class TFontManager final {
public:
    // The registered font of that name (compared without regard to ASCII
    // case); registers it, not installed, when it is unknown. Never fails.
    TRegFont* FindRegFont(std::u16string_view name, int32_t charset);
    // Every registered font in order of registration.
    const std::vector<TRegFont*>& Fonts() const { return RegFonts; }
    // Drops a document from every font's user list (the document is going).
    void ForgetDocument(TDoc* doc);

private:
    std::vector<TRegFont*> RegFonts;
};

// The process-wide font manager, made on first use and never freed.
TFontManager& FontManager();

inline TRegFont* RegFontOf(THandle handle) { return HandleTo<TRegFont>(handle); }

}  // namespace vlx
