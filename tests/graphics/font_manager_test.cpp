// The font manager: registration of the installed faces and of names asked
// for, shared fonts per key with their metrics and cached widths, trimming,
// kerning pairs, coverage, private fonts and changes of the installed fonts.
// Tests that count or list what is registered use a manager of their own:
// every document any test reads registers its font names in the
// process-wide one.

#include "graphics/font_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "graphics/back_buffer.h"
#include "graphics/canvas.h"
#include "graphics/format_records.h"
#include "tests/platform/gdi/font_fixture.h"

namespace vlx {
namespace {

// Starts from the default character format and overrides the fields that the tests vary, so
// formats made here for one font differ in nothing but bold, italic and scale. The scale is a
// percentage, and 100 means the natural width. The height is not set here, because SelectFont
// takes it as an argument of its own.
TCharFormat FormatOf(TRegFont* font, int32_t bold = 0, int32_t italic = 0, int32_t scale = 100) {
    TCharFormat f = DefaultCharFormat();
    f[kCharFont] = int32_t(font->Handle);
    f[kCharBold] = bold;
    f[kCharItalic] = italic;
    f[kCharScale] = scale;
    return f;
}

// Empties the folder before handing it out, so files left by an earlier run can't be picked up and
// counted. Nothing deletes it afterwards.
std::string TempFolder(const std::string& name) {
    const auto p = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

TEST(FontManagerTest, InstalledFacesAndNamedFontsAreRegistered) {
    TFontManager& m = FontManager();
    // Asked for in lower case, the entry comes back under the face's own spelling: lookup ignores
    // case but doesn't rewrite the stored name.
    TRegFont* sans = m.RegisteredFont(u"liberation sans");
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->Name, u"Liberation Sans");
    EXPECT_TRUE(sans->Installed);
    EXPECT_TRUE(sans->Available);
    EXPECT_FALSE(sans->Symbol);
    // The handle is what a character format stores in kCharFont, so it has to lead back to the
    // very same entry.
    EXPECT_EQ(RegFontOf(sans->Handle), sans);
    for (const char16_t* name : {u"Arial", u"Times New Roman"}) {
        ASSERT_NE(m.RegisteredFont(name), nullptr);
        EXPECT_FALSE(m.RegisteredFont(name)->Symbol);
    }
    for (const char16_t* name : {u"Symbol", u"Wingdings"}) {
        ASSERT_NE(m.RegisteredFont(name), nullptr);
        EXPECT_TRUE(m.RegisteredFont(name)->Symbol);
    }
    // GDI lists vertical-writing variants of faces under names that begin with '@'. They must not
    // be registered as fonts of their own.
    for (const TRegFont* f : m.Fonts()) {
        ASSERT_FALSE(f->Name.empty());
        EXPECT_NE(f->Name.front(), u'@');
    }
}

TEST(FontManagerTest, FindingAFontByName) {
    TFontManager m;
    // FindRegFont registers a name it doesn't know, while RegisteredFont just looks and returns
    // null. The second argument is a Windows charset: 0 is ANSI, 1 default and 2 symbol.
    TRegFont* arial = m.FindRegFont(u"Arial", 1);
    TRegFont* sans = m.RegisteredFont(u"Liberation Sans");
    const struct {
        std::u16string_view Name;
        TRegFont* Expected;
    } cases[] = {
            {u"ARIAL", arial},
            {u"Arial CE", arial},
            {u"arial cyr", arial},
            {u"Liberation Sans Baltic", sans},
            {u"Liberation Sans Greek", sans},
    };
    // Matching ignores case and falls back to the name without its script suffix: "Arial CE" has
    // no entry of its own and yields the one for "Arial".
    for (const auto& c : cases) EXPECT_EQ(m.FindRegFont(c.Name, 0), c.Expected) << Utf16ToUtf8(c.Name);
    // Unknown names are registered, not installed, with the charset given.
    const size_t before = m.Fonts().size();
    // The suffix is dropped just when the shorter name leads to a font. No "Vlx Nowhere" is
    // registered, so the name is kept whole, "CE" included.
    TRegFont* other = m.FindRegFont(u"Vlx Nowhere CE", 2);
    EXPECT_EQ(m.Fonts().size(), before + 1);
    EXPECT_EQ(other->Name, u"Vlx Nowhere CE");
    EXPECT_FALSE(other->Installed);
    EXPECT_TRUE(other->Symbol);
    // "Narrow" is part of the face name and not a script suffix, so this must not collapse into
    // Arial.
    EXPECT_EQ(m.FindRegFont(u"Arial Narrow", 0)->Name, u"Arial Narrow");
    // The charset is not part of the lookup: asking with 0 finds the entry that was registered
    // with 2.
    EXPECT_EQ(m.FindRegFont(u"vlx nowhere ce", 0), other);
}

TEST(FontManagerTest, OneSharedFontPerKey) {
    TFontManager& m = FontManager();
    TRegFont* serif = m.FindRegFont(u"Liberation Serif", 1);
    TCharFormat plain = FormatOf(serif);
    TSharedFont* a = m.SelectFont(plain, -20);
    EXPECT_EQ(m.CurrentFont(), a);
    EXPECT_EQ(a->Height(), -20);
    TCharFormat coloured = plain;
    coloured[kCharColor] = 0x0000FF;
    coloured[kCharUnderline] = 1;
    coloured[kCharSize] = 99;  // the height given counts, not the size
    // Taken as a base and not assumed to be 1, since the process-wide manager may already have
    // handed this font out to other code.
    const int32_t uses = a->UseCount;
    EXPECT_EQ(m.SelectFont(coloured, -20), a);
    EXPECT_EQ(a->UseCount, uses + 1);
    // These cases change one part of the key at a time: bold, italic, scale, then height. Each
    // must give a font other than a, and going back and forth between the two must return the same
    // pointers, so selecting one doesn't replace the other.
    for (const auto& [format, height] : {std::pair{FormatOf(serif, 1), -20}, std::pair{FormatOf(serif, 0, 1), -20},
                                         std::pair{FormatOf(serif, 0, 0, 50), -20}, std::pair{plain, -21}}) {
        TSharedFont* other = m.SelectFont(format, height);
        EXPECT_NE(other, a);
        EXPECT_EQ(m.SelectFont(plain, -20), a);
        EXPECT_EQ(m.SelectFont(format, height), other);
    }
    // Selecting into a DC puts the font there.
    HDC dc = CreateCompatibleDC(nullptr);
    m.SelectFont(plain, -20, true, dc);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), a->Handle);
    EXPECT_EQ(m.CurrentDC(), dc);
    m.SelectFont(FormatOf(serif, 1), -20, true, dc);
    EXPECT_NE(GetCurrentObject(dc, OBJ_FONT), a->Handle);
    DeleteDC(dc);
}

TEST(FontManagerTest, MetricsSpreadTheLineGap) {
    TFontManager& m = FontManager();
    TSharedFont* f = m.SelectFont(FormatOf(m.FindRegFont(u"Liberation Sans", 1)), -32);
    EXPECT_EQ(f->LineHeight, f->Ascent() + f->Descent);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, f->Handle);
    OUTLINETEXTMETRICW otm{};
    ASSERT_NE(GetOutlineTextMetricsW(dc, sizeof(otm), &otm), 0u);
    // The line gap is split between the two sides, with the odd pixel going below. With a gap of 5
    // and a Mac descent of -7, half is 2, the ascent grows by 2 and the descent becomes 5 - 2 + 7
    // = 10. The gap field is unsigned, hence the cast before the arithmetic.
    const int32_t half = int32_t(otm.otmMacLineGap) / 2;
    EXPECT_EQ(f->Ascent(), otm.otmMacAscent + half);
    // otmMacDescent is negative below the baseline, so subtracting it adds the depth.
    EXPECT_EQ(f->Descent, int32_t(otm.otmMacLineGap) - half - otm.otmMacDescent);
    // ExtraAscent is the distance between the ascent GDI reports and the one used for layout.
    EXPECT_EQ(f->ExtraAscent, f->Ascent() - otm.otmTextMetrics.tmAscent);
    DeleteDC(dc);
}

TEST(FontManagerTest, WidthsAreMeasuredOnceInTheReferenceDC) {
    TFontManager& m = FontManager();
    TSharedFont* f = m.SelectFont(FormatOf(m.FindRegFont(u"Liberation Sans", 1)), -40);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, f->Handle);
    for (char16_t c : {u'W', u'i', u' ', u'\u00E9', u'\u0416', u'\u20AC'}) {
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsW(dc, c, c, &abc));
        // The advance width is A + B + C. A and C can be negative while abcB is unsigned, so the
        // cast keeps the sum signed. The repeated call below asks for a width that is already
        // known and must get the same answer.
        EXPECT_EQ(f->CharWidth(c), abc.abcA + int32_t(abc.abcB) + abc.abcC) << int(c);
        EXPECT_EQ(f->CharWidth(c), abc.abcA + int32_t(abc.abcB) + abc.abcC);
    }
    DeleteDC(dc);
    EXPECT_GT(f->CharWidth(u'W'), f->CharWidth(u'i'));
    // Fixed spaces are fractions of the em, whatever the font says.
    const int32_t em = f->Metrics.tmHeight - f->Metrics.tmInternalLeading;
    // A negative height asks GDI for the em size, without internal leading, so -40 gives an em of
    // 40. The en space is then 20, the em space 40 and the four-per-em space 10.
    EXPECT_EQ(em, 40);
    EXPECT_EQ(f->CharWidth(0x2002), MulDiv(em, 50, 100));
    EXPECT_EQ(f->CharWidth(0x2003), em);
    EXPECT_EQ(f->CharWidth(0x2005), MulDiv(em, 25, 100));
    // Measuring never depends on what the reference DC held before.
    SelectObject(ServiceDC(), StockFontHandle);
    TSharedFont* g = m.SelectFont(FormatOf(m.FindRegFont(u"Liberation Mono", 1)), -40);
    // In a monospaced face both widths agree. Had the stock font left in the DC been measured
    // instead, W and i could differ.
    EXPECT_EQ(g->CharWidth(u'W'), g->CharWidth(u'i'));
    EXPECT_NE(g->CharWidth(u'\u0417'), 0);
}

TEST(FontManagerTest, SelectingAgainAfterAPainterChangedTheFont) {
    // Measuring and painting share the back buffer's DC: a font a painter
    // selected there does not fool the manager into thinking its current
    // font is still in place.
    TFontManager& m = FontManager();
    const TCharFormat format = FormatOf(m.FindRegFont(u"Liberation Sans", 1));
    TSharedFont* f = m.SelectFont(format, -24, true, ServiceDC());
    ASSERT_EQ(GetCurrentObject(ServiceDC(), OBJ_FONT), f->Handle);
    // This goes past the manager: its current font is still f while the DC holds another.
    // Comparing with the remembered font alone would skip the selection and leave the stock font
    // in place.
    SelectObject(ServiceDC(), StockFontHandle);
    EXPECT_EQ(m.SelectFont(format, -24, true, ServiceDC()), f);
    EXPECT_EQ(GetCurrentObject(ServiceDC(), OBJ_FONT), f->Handle);
    SelectObject(ServiceDC(), StockFontHandle);
    // The overload that takes a shared font directly has to look at the DC in the same way.
    m.SelectFont(*f, true, ServiceDC());
    EXPECT_EQ(GetCurrentObject(ServiceDC(), OBJ_FONT), f->Handle);
}

TEST(FontManagerTest, ScaledFontsAreNarrower) {
    TFontManager& m = FontManager();
    TRegFont* serif = m.FindRegFont(u"Liberation Serif", 1);
    TSharedFont* plain = m.SelectFont(FormatOf(serif), -30);
    TSharedFont* half = m.SelectFont(FormatOf(serif, 0, 0, 50), -30);
    // Widths are whole pixels, so halving may be off by up to one.
    EXPECT_NEAR(half->Metrics.tmAveCharWidth, plain->Metrics.tmAveCharWidth / 2.0, 1.0);
    EXPECT_NEAR(half->CharWidth(u'M'), plain->CharWidth(u'M') / 2.0, 1.0);
    EXPECT_EQ(half->LineHeight, plain->LineHeight);
    LOGFONTW lf{};
    GetObjectW(plain->Handle, sizeof(lf), &lf);
    EXPECT_EQ(lf.lfWidth, 0);  // an unscaled font is made once, at its natural width
    GetObjectW(half->Handle, sizeof(lf), &lf);
    // The scaled width is derived from the natural average width: an average of 13 at 50 percent
    // gives MulDiv(13, 50, 100) = 7. The height is left alone, which is why the line heights above
    // agree.
    EXPECT_EQ(lf.lfWidth, MulDiv(plain->Metrics.tmAveCharWidth, 50, 100));
    // An undefined scale counts as 100.
    EXPECT_EQ(m.SelectFont(FormatOf(serif, 0, 0, kUndefined32), -30)->Metrics.tmAveCharWidth,
              plain->Metrics.tmAveCharWidth);
}

TEST(FontManagerTest, TrimmingKeepsTheMostUsedAndTheCurrentFont) {
    // A manager of its own, because the exact number of shared fonts and their use counts matter
    // here.
    TFontManager m;
    TRegFont* sans = m.FindRegFont(u"Liberation Sans", 1);
    const TCharFormat format = FormatOf(sans);
    // 130 fonts, font i selected i + 1 times; the least used is made current last.
    for (int32_t i = 1; i < 130; ++i)
        for (int32_t n = 0; n <= i; ++n) m.SelectFont(format, -(10 + i));
    // Height -10 is selected once, against twice for -11 and 130 times for -139. By use alone it
    // would be the first to go, so its survival shows that the current font is exempt.
    TSharedFont* least = m.SelectFont(format, -10);
    ASSERT_EQ(m.SharedFonts().size(), 130u);
    m.TrimSharedFonts();
    ASSERT_EQ(m.SharedFonts().size(), 129u);
    EXPECT_EQ(m.CurrentFont(), least);
    // Trimming leaves the list sorted by use, highest first. Writing the bound as i + 1 < size
    // avoids wrapping below zero if the list were empty.
    for (size_t i = 0; i + 1 < m.SharedFonts().size(); ++i)
        EXPECT_GE(m.SharedFonts()[i]->UseCount, m.SharedFonts()[i + 1]->UseCount);
    for (const auto& f : m.SharedFonts()) EXPECT_NE(f->Height(), -11);  // the second least used went
    // Trimming again with nothing selected in between must not remove more fonts.
    m.TrimSharedFonts();
    EXPECT_EQ(m.SharedFonts().size(), 129u);
}

TEST(FontManagerTest, KerningPairs) {
    TFontManager& m = FontManager();
    TRegFont* serif = m.FindRegFont(u"Liberation Serif", 1);
    TKerningPairs* pairs = m.SelectKerning(FormatOf(serif), -100);
    // An empty list would let the loop over the pairs below pass without checking anything.
    ASSERT_FALSE(pairs->Pairs.empty());
    EXPECT_EQ(m.CurrentKerning(), pairs);
    EXPECT_EQ(m.SelectKerning(FormatOf(serif), -100), pairs);
    // Kerning amounts depend on the height, so another height has its own pairs. The first set
    // must survive that selection and be found again.
    EXPECT_NE(m.SelectKerning(FormatOf(serif), -50), pairs);
    EXPECT_EQ(m.SelectKerning(FormatOf(serif), -100), pairs);
    for (const KERNINGPAIR& p : pairs->Pairs) EXPECT_EQ(pairs->Amount(p.wFirst, p.wSecond), p.iKernAmount);
    EXPECT_LT(pairs->Amount(u'A', u'V'), 0);
    // A pair that isn't listed has an amount of 0, and so does the highest possible pair of codes
    // below, where a search can run to the end of the list.
    EXPECT_EQ(pairs->Amount(u'x', u'x'), 0);
    EXPECT_EQ(pairs->Amount(0xFFFF, 0xFFFF), 0);
}

TEST(FontManagerTest, CoverageComesFromTheCharacterMap) {
    TFontManager& m = FontManager();
    TRegFont* sans = m.FindRegFont(u"Liberation Sans", 1);
    EXPECT_TRUE(sans->Covers(U'A'));
    EXPECT_TRUE(sans->CoverageKnown);
    EXPECT_TRUE(sans->Covers(U'\u0416'));
    EXPECT_FALSE(sans->Covers(U'\u3042'));
    // The same kind of code does match in the symbol font further down; in an ordinary font it is
    // looked up as it stands.
    EXPECT_FALSE(sans->Covers(U'\uF041'));  // not a symbol font
    // The glyph list runs parallel to Covered: entry i is the glyph of character Covered[i].
    const std::vector<uint16_t>& glyphs = sans->CoveredGlyphs();
    ASSERT_EQ(glyphs.size(), sans->Covered.size());
    // The binary search relies on Covered being sorted. 'A' is known to be present from the first
    // check, so the index is valid.
    const size_t a = size_t(std::lower_bound(sans->Covered.begin(), sans->Covered.end(), U'A') - sans->Covered.begin());
    EXPECT_NE(glyphs[a], 0);

    TRegFont* symbol = m.FindRegFont(u"Vlx Symbol Face", 2);
    symbol->SetCoverage({0x41, 0x42});
    // For a symbol font, codes from 0xF000 up also match by their low byte: 0xF041 is found as
    // 0x41, while 0xF043 would need 0x43, which isn't in the list.
    EXPECT_TRUE(symbol->Covers(0xF041));
    EXPECT_FALSE(symbol->Covers(0xF043));
    // The answers kept for the first characters follow a new list.
    EXPECT_TRUE(symbol->Covers(0x42));
    symbol->SetCoverage({0x41, 0x43});
    EXPECT_FALSE(symbol->Covers(0x42));
    EXPECT_TRUE(symbol->Covers(0x43));
}

TEST(FontManagerTest, SubstitutedSymbolFontCoversTheSymbolCodes) {
    TFontManager& m = FontManager();
    TRegFont* symbol = m.FindRegFont(u"Symbol", 2);
    // With a real face installed, its own character map would answer and the substitution would
    // not be exercised.
    if (symbol->Installed) GTEST_SKIP() << "a real Symbol face is installed";
    // Drawn with another face, the Symbol font still covers its bullet (and
    // Greek) in both the forms documents give them, so that no other font
    // is taken for them, and measures them as the characters they stand for.
    for (char32_t c : {U'\uF0B7', U'\u00B7', U'\uF061', U'\uF0AE'}) EXPECT_TRUE(symbol->Covers(c)) << int(c);
    EXPECT_FALSE(symbol->Covers(0xF080));
    TSharedFont* f = m.SelectFont(FormatOf(symbol), -40);
    EXPECT_GT(f->CharWidth(0xF0B7), 0);
    // Both forms of the bullet, 0xF0B7 and 0xB7, are measured as U+2022, the character that is
    // drawn for them in the substitute face.
    EXPECT_EQ(f->CharWidth(0xF0B7), f->CharWidth(0x2022));
    EXPECT_EQ(f->CharWidth(0xB7), f->CharWidth(0x2022));
}

TEST(FontManagerTest, UnknownAndStaleFontsStillMeasure) {
    TFontManager& m = FontManager();
    TCharFormat format = DefaultCharFormat();
    format[kCharFont] = 0x7FFFFFF0;  // no font has this handle
    // A handle without a font must still yield a usable shared font, never null, since layout
    // needs widths and line heights. The name below is the other case: registered, but with no
    // installed face behind it.
    TSharedFont* f = m.SelectFont(format, -16);
    EXPECT_GT(f->CharWidth(u'x'), 0);
    TSharedFont* g = m.SelectFont(FormatOf(m.FindRegFont(u"Vlx No Such Face At All", 0)), -16);
    EXPECT_GT(g->CharWidth(u'x'), 0);
    EXPECT_GT(g->LineHeight, 0);
}

TEST(FontManagerTest, PrivateFontsAndChangedFonts) {
    const std::string folder = TempFolder("vlx_private_fonts");
    // The upper-case extension checks that font files are recognised whatever the case. The text
    // file next to it must be passed over, so the folder counts as 1.
    ASSERT_TRUE(test::WriteFileBytes(folder + "/added.OTF",
                                     test::BuildCffFont(u"Vlx Private Face", 0, {{u'A', 600}, {u'B', 700}})));
    ASSERT_TRUE(test::WriteFileBytes(folder + "/notes.txt", {'x'}));
    const std::u16string path = Utf8ToUtf16(folder + "/added.OTF");
    {
        // The block ends the manager's life before the last check, which needs its destructor to
        // have run.
        TFontManager m;
        EXPECT_EQ(m.RegisteredFont(u"Vlx Private Face"), nullptr);
        EXPECT_EQ(m.AddPrivateFontFolder(Utf8ToUtf16(folder)), 1);
        ASSERT_EQ(m.PrivateFontFiles.size(), 1u);
        EXPECT_EQ(m.PrivateFontFiles[0], path);
        TRegFont* sans = m.FindRegFont(u"Liberation Sans", 1);
        // This and the next two calls fill the shared fonts, the kerning pairs and the coverage,
        // so that FontsChanged has something to discard.
        m.SelectFont(FormatOf(sans), -12);
        m.SelectKerning(FormatOf(sans), -12);
        sans->EnsureCoverage();
        int relayouts = 0;
        m.OnFontsChanged = [&] { ++relayouts; };
        // Shared fonts and kerning pairs are dropped, so pointers to them must not be kept across
        // this call. Registered fonts stay: sans is still valid afterwards and just has to read
        // its coverage again.
        m.FontsChanged();
        EXPECT_EQ(relayouts, 1);
        EXPECT_TRUE(m.SharedFonts().empty());
        EXPECT_EQ(m.CurrentFont(), nullptr);
        EXPECT_EQ(m.CurrentKerning(), nullptr);
        EXPECT_FALSE(sans->CoverageKnown);
        EXPECT_TRUE(sans->Installed);
        TRegFont* added = m.RegisteredFont(u"Vlx Private Face");
        ASSERT_NE(added, nullptr);
        EXPECT_TRUE(added->Installed);
        EXPECT_TRUE(added->Covers(U'B'));
        EXPECT_FALSE(added->Covers(U'C'));
        // The face has an em of 1000 units, so at a height of -1000 one unit is one pixel and the
        // width of 700 given to B comes back unchanged.
        TSharedFont* f = m.SelectFont(FormatOf(added), -1000);
        EXPECT_EQ(f->CharWidth(u'B'), 700);
    }
    // The manager took its private fonts away with it.
    EXPECT_FALSE(RemoveFontResourceW(path.c_str()));
}

TEST(FontManagerTest, ConfirmingAFontName) {
    TFontManager& m = FontManager();
    const THandle arial = m.FindRegFont(u"Arial", 1)->Handle;
    int focused = 0;
    const auto focus = [&] { ++focused; };
    // The font is passed in and out: on success it receives the handle of the name, on refusal it
    // keeps its value and focus is called once. A blank name is accepted when the font was
    // undefined to begin with, and then stays undefined.
    const struct {
        std::u16string_view Name;
        int32_t Font;
        bool Result;
        int32_t FontAfter;
        int Focused;
    } cases[] = {
            {u"arial", 0, true, int32_t(arial), 0},
            {u"Vlx Not Registered Anywhere", 5, false, 5, 1},  // the question is answered No
            {u"", 5, false, 5, 1},                             // "This value cannot be blank."
            {u"", kUndefined32, true, kUndefined32, 0},
    };
    for (const auto& c : cases) {
        focused = 0;
        int32_t font = c.Font;
        EXPECT_EQ(m.ConfirmFontName(font, c.Name, focus), c.Result) << Utf16ToUtf8(c.Name);
        EXPECT_EQ(font, c.FontAfter);
        EXPECT_EQ(focused, c.Focused);
    }
    // Refusing a name must not register it as a side effect, as a plain FindRegFont would have
    // done.
    EXPECT_EQ(m.RegisteredFont(u"Vlx Not Registered Anywhere"), nullptr);
}

TEST(FontManagerTest, FontBoxNames) {
    TFontManager m;
    m.FindRegFont(u"Vlx Nowhere CE", 0);
    std::unique_ptr<TStringList> names(NewWideStringList());
    m.FillFontNames(*names);
    // The registered favourites first, in their order, then the installed
    // fonts in name order.
    ASSERT_GE(names->Count, 3);
    EXPECT_EQ(names->GetW(0), u"Arial");
    EXPECT_EQ(names->GetW(1), u"Times New Roman");
    // Each name checked here carries its registered font as the list object, so a choice can be
    // turned into a font without another lookup.
    EXPECT_EQ(names->GetObject(0), m.RegisteredFont(u"Arial"));
    const int32_t sans = names->IndexOfW(u"Liberation Sans");
    // The two favourites take places 0 and 1, so an installed font that isn't one of them starts
    // at 2 or later.
    ASSERT_GE(sans, 2);
    EXPECT_LT(names->IndexOfW(u"DejaVu Sans"), sans);
    EXPECT_EQ(names->IndexOfW(u"Vlx Nowhere CE"), -1);  // registered, not installed

    // The options are global, so they are saved here and put back before the check, leaving other
    // tests unaffected.
    const int32_t flags = GeneralOptions.Flags;
    GeneralOptions.Flags |= 0x10000000;
    // Filling replaces what the list held. With this flag set the installed fonts are left out,
    // and the two favourites remain.
    m.FillFontNames(*names);
    GeneralOptions.Flags = flags;
    EXPECT_EQ(names->Count, 2);
}

}  // namespace
}  // namespace vlx
