// Font fallback: the font that draws a character its own font lacks. The
// tests use the faces that scripts/install-deps.sh installs: Liberation has
// no Armenian, DejaVu has.

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/layout/font_fallback.h"
#include "document/paragraph.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "graphics/font_manager.h"

namespace vlx {
namespace {

constexpr char16_t kArmenian = 0x0531;
constexpr char16_t kPrivateUse = 0xE000;  // no installed face has it

TRegFont* Installed(std::u16string_view name) {
    TRegFont* f = FontManager().RegisteredFont(name);
    EXPECT_TRUE(f && f->Installed) << "missing " << std::string(name.begin(), name.end());
    return f;
}

class FontFallbackTest : public testing::Test {
protected:
    void SetUp() override {
        Liberation = Installed(u"Liberation Sans");
        DejaVuSerif = Installed(u"DejaVu Serif");
        ASSERT_TRUE(Liberation && DejaVuSerif);
        ASSERT_FALSE(Liberation->Covers(kArmenian));
    }

    TDoc Doc;
    TRegFont* Liberation = nullptr;
    TRegFont* DejaVuSerif = nullptr;
    TValueScope<std::vector<std::u16string>> Favourites{GeneralOptions.FavFonts, {}};
};

TEST_F(FontFallbackTest, TheGivenFontComesFirstThenAnInstalledFontThatCoversTheCharacter) {
    EXPECT_EQ(FontForChar(Doc, u'A', Liberation, false), Liberation);
    EXPECT_EQ(FontForChar(Doc, u'A', Liberation, true), Liberation);
    for (const bool search : {false, true}) {
        SCOPED_TRACE(search);
        TRegFont* f = FontForChar(Doc, kArmenian, Liberation, search);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Covers(kArmenian));
        // Asked again, the same answer.
        EXPECT_EQ(FontForChar(Doc, kArmenian, Liberation, search), f);
        EXPECT_EQ(FontForChar(Doc, kPrivateUse, Liberation, search), nullptr);
        EXPECT_EQ(FontForChar(Doc, kArmenian, nullptr, search), f);
    }
}

TEST_F(FontFallbackTest, SearchingTriesTheDocumentsFontsThenTheFavourites) {
    TRegFont* mono = Installed(u"DejaVu Sans Mono");
    ASSERT_NE(mono, nullptr);
    // Without the search the registered fonts go in name order, where DejaVu
    // Sans, which covers the character, comes before both.
    TRegFont* system = FontForChar(Doc, kArmenian, Liberation, false);
    ASSERT_NE(system, DejaVuSerif);
    ASSERT_NE(system, mono);

    GeneralOptions.FavFonts = {u"Liberation Serif", u"DejaVu Sans Mono"};
    EXPECT_EQ(FontForChar(Doc, kArmenian, Liberation, true), mono);

    // A font that the document names comes before the favourites.
    TPar& par = *Doc.Par(0);
    par.AppendCode(kCharFont, int32_t(DejaVuSerif->Handle));
    par.AppendText(u"y");
    Doc.AddPar(kStoryMain)->AppendCode(kCharFont, int32_t(Liberation->Handle));
    EXPECT_EQ(FontForChar(Doc, kArmenian, Liberation, true), DejaVuSerif);
    EXPECT_EQ(FontForChar(Doc, kArmenian, Liberation, false), system);
}

TEST_F(FontFallbackTest, AnswersFollowAChangeOfTheInstalledFonts) {
    TRegFont* before = FontForChar(Doc, kArmenian, Liberation, false);
    FontManager().FontsChanged();
    EXPECT_FALSE(before->CoverageKnown);
    EXPECT_EQ(FontForChar(Doc, kArmenian, Liberation, false), before);
    EXPECT_TRUE(before->CoverageKnown);
}

}  // namespace
}  // namespace vlx
