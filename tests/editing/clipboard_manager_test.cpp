// Copying a selection to the clipboard in the formats the paste reads back,
// copying plain text, and a clipboard another program holds.

#include "editing/clipboard_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/shape.h"
#include "document/selection.h"
#include "editing/paste.h"
#include "formats/transfer.h"
#include "foundation/memory.h"
#include "foundation/settings.h"
#include "graphics/format_records.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_api.h"
#include "platform/kernel/files.h"
#include "platform/kernel/global_memory.h"
#include "platform/ole/drag_drop.h"
#include "platform/user/user_api.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// The size goes along with the data, so the text needs no terminator. A failed load is reported,
// but the document is still returned, as a function with a result cannot use the fatal check.
std::unique_ptr<TDoc> DocFromRtf(std::string_view rtf) {
    auto doc = CreateHiddenDoc();
    EXPECT_NE(LoadDocumentData(*doc, u"", reinterpret_cast<const uint8_t*>(rtf.data()), int32_t(rtf.size()), 0), 0);
    return doc;
}

std::u16string MainText(TDoc& doc) { return RangeTextMulti(doc, MainTextRange(doc), 0); }

// The Unicode text on the clipboard; nothing when it holds none.
std::u16string ClipboardText() {
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        const auto* p = static_cast<const char16_t*>(GlobalLock(block));
        const size_t units = GlobalSize(block) / 2;
        // A global block may be larger than what was asked for, so the text ends at its null unit,
        // or at the block's end when there is none.
        for (size_t i = 0; p && i < units && p[i]; ++i) text += p[i];
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

bool ClipboardHasRtf() { return IsClipboardFormatAvailable(RegisterClipboardFormatA("Rich Text Format")) != 0; }

void SelectAll(TDoc& doc) {
    TDocRange all = MainTextRange(doc);
    // The end moves back by one to leave the closing paragraph mark out, and stays at 0 in an
    // empty paragraph.
    all.End.Offset = std::max(0, all.End.Offset - 1);
    doc.SelectDocRange(all, 0);
}

void PasteFromClipboard(TDoc& doc) {
    TPasteData data;
    data.Source = kPasteFromClipboard;
    // The command gets the address of a local through its integer parameter, so the data is good
    // just for the length of this call.
    doc.PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
}

// The tests share one clipboard and one manager for the whole process. Closing the manager before
// and after a test keeps one that stopped halfway from blocking the next.
struct ClipboardManagerTest : ::testing::Test {
    void SetUp() override { ClipboardManager()->Close(); }
    // The clipboard is left empty for the tests that follow.
    void TearDown() override {
        ClipboardManager()->Close();
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    bool Copy(TDoc& doc) {
        TClipboardManager& m = *ClipboardManager();
        EXPECT_TRUE(m.Open(0));
        // CopySelection needs the clipboard open, which is why it stands between Open and Close.
        // The clipboard is closed again on return, so that ClipboardText can open it by itself.
        const bool copied = m.CopySelection(doc);
        m.Close();
        return copied;
    }
};

// Whole documents of other programs go to the clipboard and paste back into
// an empty document with the same text, rich text winning over plain text.
TEST_F(ClipboardManagerTest, CorpusDocumentsCopyAndPasteBackWithTheirText) {
    for (const char* name :
         {"pandoc__formatting.rtf", "jsword__odt_pandoc_unicode.odt.rtf", "pandoc__table_simple.rtf"}) {
        SCOPED_TRACE(name);
        auto source = DocFromRtf(ReadFileBytes(std::string(VLX_CORPUS) + "/rtf/" + name));
        SelectAll(*source);
        ASSERT_TRUE(Copy(*source));
        EXPECT_TRUE(ClipboardHasRtf());
        const std::u16string text = ClipboardText();
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find(u'\0'), std::u16string::npos);

        // The target has a single empty paragraph, so its text after the paste is the pasted text
        // and its own ending.
        auto target = DocFromRtf("{\\rtf1\\ansi \\par}");
        PasteFromClipboard(*target);
        std::u16string want = MainText(*source), got = MainText(*target);
        // The pasted copy ends with the target's own closing mark.
        while (!want.empty() && (want.back() == u'\r' || want.back() == u'\n')) want.pop_back();
        while (!got.empty() && (got.back() == u'\r' || got.back() == u'\n')) got.pop_back();
        EXPECT_EQ(got, want);
    }
}

TEST_F(ClipboardManagerTest, APartOfAParagraphAndSeveralRanges) {
    auto doc = DocFromRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 one {\\b two}\\par three four\\par}");
    doc->SelectRange(0, 4, 0, 7, 0);
    // Rendering gives the text and the RTF directly, without going through the clipboard. Offsets
    // 4 to 7 of "one two" are the bold word.
    TClipboardManager::TRendered one = TClipboardManager::RenderSelection(*doc);
    EXPECT_EQ(one.Text, u"two");
    EXPECT_NE(one.Rtf.find("\\b"), std::string::npos);
    EXPECT_NE(one.Rtf.find("two"), std::string::npos);

    // A multiple selection: its ranges as paragraphs, in document order.
    doc->SelectRange(1, 6, 0, 10, 1);
    // This range comes first in the document but is added second, so the expected "one" before
    // "four" shows that document order counts and not the order of selecting.
    doc->Selection->Add(TDocRange{{0, 0, 0, 0}, {0, 3, 0, 0}});
    ASSERT_EQ(doc->Selection->Count(), 2);
    ASSERT_TRUE(Copy(*doc));
    EXPECT_EQ(ClipboardText(), u"one\r\nfour");

    // Nothing selected: nothing is copied and the clipboard keeps its text.
    doc->ClearSelection(0);
    // The copy has to find out that there is nothing to put before it empties the clipboard, or
    // the earlier text would be lost.
    EXPECT_FALSE(Copy(*doc));
    EXPECT_EQ(ClipboardText(), u"one\r\nfour");
}

TEST_F(ClipboardManagerTest, CopyTextPutsUnicodeTextAndIgnoresEmptyText) {
    // The last character lies outside the basic plane and takes two UTF-16 units, so the text also
    // shows that a surrogate pair comes through whole.
    ClipboardManager()->CopyText(u"caf\u00E9 \U0001F600", true);
    EXPECT_EQ(ClipboardText(), u"caf\u00E9 \U0001F600");
    EXPECT_FALSE(ClipboardHasRtf());
    ClipboardManager()->CopyText(u"", true);
    EXPECT_EQ(ClipboardText(), u"caf\u00E9 \U0001F600");
    // CopyText opens and closes the clipboard itself; the callers here do neither.
    EXPECT_FALSE(ClipboardManager()->IsOpen());
}

// Another thread stands for a program holding the clipboard open.
TEST_F(ClipboardManagerTest, AClipboardHeldElsewhereIsNotTakenAndNothingIsCopied) {
    ClipboardManager()->CopyText(u"before", true);
    std::atomic<int> state{0};  // 1 held, 2 could not open, 3 released
    // The two threads take turns through state: the other one reports 1 or 2 and then waits for 3,
    // so the calls below run while it holds the clipboard.
    std::thread other([&] {
        state = OpenClipboard(nullptr) ? 1 : 2;
        while (state.load() != 3) std::this_thread::yield();
        CloseClipboard();
    });
    while (state.load() == 0) std::this_thread::yield();
    // The outcome is noted here and asserted after the join. A fatal check at this point would
    // leave the function with the thread still joinable, and its destructor would end the program.
    const bool held = state.load() == 1;
    auto doc = DocFromRtf("{\\rtf1\\ansi one\\par}");
    SelectAll(*doc);
    EXPECT_FALSE(ClipboardManager()->Open(30));
    EXPECT_FALSE(ClipboardManager()->CopySelection(*doc));
    ClipboardManager()->CopyText(u"after", true);
    // This lets the other thread out of its loop, so it has to come before the join, which would
    // otherwise wait forever.
    state = 3;
    other.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(ClipboardText(), u"before");
}

// ---- what the clipboard offers ----

// Puts blocks on the clipboard in the order given (bytes, no terminator
// added).
void Offer(const std::vector<std::pair<UINT, std::string>>& blocks) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    for (const auto& [format, bytes] : blocks) {
        // The clipboard takes movable memory, and a block accepted by SetClipboardData belongs to
        // the system, so it is not freed here. Blocks are set one after another, which gives the
        // order in which the formats are listed.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        SetClipboardData(format, block);
    }
    CloseClipboard();
}

// With the terminator, u"a" becomes 4 bytes: the letter's two and two nulls. Without it a test can
// offer text that ends with its block.
std::string Wide(std::u16string_view text, bool terminated = true) {
    std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    if (terminated) bytes.append(2, '\0');
    return bytes;
}

// The low byte comes first, so 0x409 becomes 09 04 00 00.
std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

TEST_F(ClipboardManagerTest, TheKindAndBestFormatOfWhatIsOffered) {
    TClipboardManager& m = *ClipboardManager();
    const std::string dib(40, '\x01');
    // The kind does not depend on the order of offering: a picture wins over text offered before
    // it, and rich text over a picture offered before it. A DIB is answered with CF_BITMAP, which
    // the system makes from it. With nothing offered BestFormat still names a format, so CanPaste
    // has to be asked as well.
    const struct {
        const char* Name;
        std::vector<std::pair<UINT, std::string>> Blocks;
        TClipKind Kind;
        UINT Best;
    } cases[] = {
            {"nothing", {}, kClipNothing, CF_METAFILEPICT},
            {"text", {{CF_UNICODETEXT, Wide(u"a")}}, kClipText, CF_UNICODETEXT},
            {"text then a picture", {{CF_UNICODETEXT, Wide(u"a")}, {CF_DIB, dib}}, kClipPicture, CF_BITMAP},
            {"a picture then rich text", {{CF_DIB, dib}, {m.RtfFormat, "{\\rtf1 x}"}}, kClipRtf, m.RtfFormat},
            {"HTML and text", {{CF_UNICODETEXT, Wide(u"a")}, {m.HtmlFormat, "<b>a</b>"}}, kClipHtml, m.HtmlFormat},
    };
    for (const auto& c : cases) {
        Offer(c.Blocks);
        ASSERT_TRUE(m.Open(0)) << c.Name;
        EXPECT_EQ(m.ContentKind(), c.Kind) << c.Name;
        EXPECT_EQ(m.BestFormat(), c.Best) << c.Name;
        EXPECT_EQ(m.CanPaste(), c.Kind != kClipNothing) << c.Name;
        m.Close();
    }
}

TEST_F(ClipboardManagerTest, TheLocaleAndTheProgramsFlagsAreReadWithinTheirBlocks) {
    TClipboardManager& m = *ClipboardManager();
    // A bare primary language gets the default sublanguage: 7 becomes 0x407. A full identifier
    // such as 0x409 stays as it is. A value that is no such identifier, and a block shorter than
    // four bytes, both give 0.
    const struct {
        std::string Bytes;
        uint32_t Locale;
    } locales[] = {{U32(7), 0x407}, {U32(0x409), 0x409}, {U32(0x12345678), 0}, {"\x07", 0}, {"", 0}};
    for (const auto& c : locales) {
        Offer({{CF_UNICODETEXT, Wide(u"a")}, {CF_LOCALE, c.Bytes}, {m.NativeFormat, "\x04"}});
        ASSERT_TRUE(m.Open(0));
        EXPECT_EQ(m.ClipboardLocale(), c.Locale);
        // One byte is no flags.
        EXPECT_EQ(m.NativeFlags(), 0);
        m.Close();
    }
}

TEST_F(ClipboardManagerTest, ACopyCarriesTheFlagsAndLocaleAndClipFmtsLeavesFormatsOut) {
    TClipboardManager& m = *ClipboardManager();
    auto doc = DocFromRtf("{\\rtf1\\ansi one two three\\par}");
    // EditOptions is global, so the value is put back after the loop for the tests that follow.
    const uint8_t saved = EditOptions.ClipFmts;
    // In "one two three" offsets 4 to 7 are the whole word "two", while 5 to 7 start inside it and
    // set the flag. A set bit leaves a format out, but all four together would leave nothing to
    // paste, and they count as none set.
    const struct {
        const char* Name;
        uint8_t ClipFmts;
        int32_t From, To;
        bool Rtf, Text;
        uint16_t Flags;
    } cases[] = {
            {"whole words", 0, 4, 7, true, true, 0},
            {"inside a word", 0, 5, 7, true, true, kNativeNotOnePiece},
            {"all four bits count as none", 15, 4, 7, true, true, 0},
            {"no rich text", kClipFmtsNoRtf, 4, 7, false, true, 0},
            {"no text", kClipFmtsNoText, 4, 7, true, false, 0},
    };
    for (const auto& c : cases) {
        EditOptions.ClipFmts = c.ClipFmts;
        doc->SelectRange(0, c.From, 0, c.To, 0);
        // The locale on the clipboard comes from the current character format. It is set after
        // SelectRange, so that selecting cannot replace it.
        doc->CurCharFormat[kCharLanguage] = 0x407;
        ASSERT_TRUE(Copy(*doc)) << c.Name;
        ASSERT_TRUE(m.Open(0));
        EXPECT_EQ(m.HasFormat(m.RtfFormat), c.Rtf) << c.Name;
        EXPECT_EQ(m.HasFormat(CF_UNICODETEXT), c.Text) << c.Name;
        EXPECT_TRUE(m.HasFormat(m.NativeFormat)) << c.Name;
        EXPECT_EQ(m.NativeFlags(), c.Flags) << c.Name;
        EXPECT_EQ(m.ClipboardLocale(), 0x407u) << c.Name;
        m.Close();
    }
    EditOptions.ClipFmts = saved;
}

// A picture file of the test data as an RTF picture group.
std::string PictGroup(const char* file, const char* kind) {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/" + file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A missing or empty data file is reported by name here, instead of showing up later as a
    // picture that does not load.
    EXPECT_FALSE(bytes.empty()) << file;
    // The goal sizes are in twips, 1440 to the inch, so the picture is one inch wide and half an
    // inch high.
    return std::string("{\\pict\\") + kind + "\\picwgoal1440\\pichgoal720 " + Hex(bytes) + "}";
}

// A picture selected alone goes as a bitmap (a metafile also as itself)
// instead of text; ClipFmts bit 3 leaves the pictures out.
TEST_F(ClipboardManagerTest, APictureSelectedAloneGoesAsItsPicture) {
    TClipboardManager& m = *ClipboardManager();
    const uint8_t saved = EditOptions.ClipFmts;
    // The bitmap is expected for both kinds of picture, the metafile just for the one that is a
    // metafile itself. With pictures left out by the option, the RTF is still there and no text
    // steps in for them.
    const struct {
        const char* File;
        const char* Kind;
        uint8_t ClipFmts;
        bool Bitmap, Metafile;
    } cases[] = {
            {"corpus_poi_drawing.png", "pngblip", 0, true, false},
            {"corpus_poi_various.emf", "emfblip", 0, true, true},
            {"corpus_poi_drawing.png", "pngblip", kClipFmtsNoPicture, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        EditOptions.ClipFmts = c.ClipFmts;
        auto doc = DocFromRtf("{\\rtf1\\ansi " + PictGroup(c.File, c.Kind) + " after\\par}");
        // The picture takes up one character of the paragraph, so offsets 0 to 1 select it and
        // nothing else.
        doc->SelectRange(0, 0, 0, 1, 0);
        ASSERT_TRUE(SelectionIsObject(*doc));
        ASSERT_TRUE(Copy(*doc));
        ASSERT_TRUE(m.Open(0));
        EXPECT_TRUE(m.HasFormat(m.RtfFormat));
        EXPECT_FALSE(m.HasFormat(CF_UNICODETEXT));
        EXPECT_EQ(m.HasFormat(CF_BITMAP), c.Bitmap);
        EXPECT_EQ(m.HasFormat(CF_ENHMETAFILE), c.Metafile);
        if (c.Bitmap) {
            BITMAP info{};
            // The handle belongs to the clipboard: it may be looked at while the clipboard is open
            // and must not be deleted here.
            ASSERT_TRUE(GetObjectW(GetClipboardData(CF_BITMAP), sizeof info, &info));
            EXPECT_GT(info.bmWidth, 0);
            EXPECT_GT(info.bmHeight, 0);
        }
        EXPECT_EQ(m.NativeFlags(), kNativeNotOnePiece);
        m.Close();
    }
    EditOptions.ClipFmts = saved;
    // Text around the picture goes as text.
    auto doc = DocFromRtf("{\\rtf1\\ansi " + PictGroup("corpus_poi_drawing.png", "pngblip") + " after\\par}");
    // Offsets 0 to 4 take in the picture and three characters of the text after it, which is
    // enough to make it an ordinary text selection.
    doc->SelectRange(0, 0, 0, 4, 0);
    ASSERT_TRUE(Copy(*doc));
    ASSERT_TRUE(m.Open(0));
    EXPECT_TRUE(m.HasFormat(CF_UNICODETEXT));
    EXPECT_FALSE(m.HasFormat(CF_BITMAP));
    m.Close();
}

// Shapes selected by themselves (no text selected) go as RTF of those
// shapes alone, in the shapes-only form, with the first one's picture and
// no text.
TEST_F(ClipboardManagerTest, ShapesSelectedByThemselvesGoAsRtfOfThoseShapes) {
    TClipboardManager& m = *ClipboardManager();
    // The description tells the shapes apart, both when one is looked up in the document and when
    // the copied RTF is searched.
    const auto shape = [](const std::string& name) {
        return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom720\\shpwr2{\\sp{\\sn shapeType}{\\sv "
               "75}}{\\sp{\\sn wzDescription}{\\sv " +
               name + "}}{\\sp{\\sn pib}{\\sv " + PictGroup("corpus_poi_drawing.png", "pngblip") + "}}}}";
    };
    auto doc = DocFromRtf("{\\rtf1\\ansi " + shape("Chosen") + "text " + shape("Other") + "\\par}");
    ASSERT_EQ(doc->Shapes.Count, 2);
    // The shape is found by its description, so the test does not depend on the order in which the
    // reader lists shapes.
    TShape* chosen = doc->Shapes.Item(0)->Props.Description == u"Chosen" ? doc->Shapes.Item(0) : doc->Shapes.Item(1);
    ASSERT_EQ(chosen->Props.Description, u"Chosen");
    // The shape goes straight into the list of selected shapes and no text range is set, which is
    // the case that leads to the shapes-only form.
    doc->SelectedShapes.Add(chosen);
    ASSERT_TRUE(Copy(*doc));
    ASSERT_TRUE(m.Open(0));
    // The block is copied into a string while the clipboard is open, since the handle is not ours
    // after Close. What follows the first null is cut off, as the block may be larger than the
    // RTF.
    const std::string rtf = [&] {
        std::string bytes;
        if (HANDLE block = m.GetData(m.RtfFormat)) {
            bytes.assign(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
            GlobalUnlock(block);
        }
        return bytes.substr(0, bytes.find('\0'));
    }();
    EXPECT_FALSE(m.HasFormat(CF_UNICODETEXT));
    EXPECT_TRUE(m.HasFormat(CF_BITMAP));
    EXPECT_EQ(m.NativeFlags(), kNativeNotOnePiece);
    m.Close();
    // Searching backwards from position 0 can match just at the start, so this checks how the RTF
    // begins.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\uc0\\shpsel", 0), 0u) << rtf.substr(0, 80);
    EXPECT_NE(rtf.find("Chosen"), std::string::npos);
    EXPECT_EQ(rtf.find("Other"), std::string::npos);
    EXPECT_EQ(rtf.find("text"), std::string::npos);
}

// A drag of a lone picture renders it as an enhanced metafile (a raster
// picture drawn into one) and as a bitmap; text selected gives neither.
TEST_F(ClipboardManagerTest, ALonePictureRendersAsAMetafileAndABitmapForADrag) {
    for (const auto& [file, kind] :
         {std::pair{"corpus_poi_drawing.png", "pngblip"}, std::pair{"corpus_poi_various.emf", "emfblip"}}) {
        SCOPED_TRACE(file);
        auto doc = DocFromRtf(std::string("{\\rtf1\\ansi ") + PictGroup(file, kind) + " after\\par}");
        doc->SelectRange(0, 0, 0, 1, 0);
        // The medium is filled by a successful rendering and then owns a handle, so it is released
        // after both successes and before it is used again.
        STGMEDIUM medium;
        ASSERT_TRUE(TClipboardManager::RenderSelectionInto(*doc, CF_ENHMETAFILE, medium));
        EXPECT_EQ(medium.tymed, DWORD(TYMED_ENHMF));
        // Without a buffer the call returns the size of the metafile's data, so more than 0 means
        // that there is a real metafile.
        EXPECT_GT(GetEnhMetaFileBits(medium.hEnhMetaFile, 0, nullptr), 0u);
        ReleaseStgMedium(&medium);
        ASSERT_TRUE(TClipboardManager::RenderSelectionInto(*doc, CF_BITMAP, medium));
        EXPECT_EQ(medium.tymed, DWORD(TYMED_GDI));
        BITMAP info{};
        ASSERT_TRUE(GetObjectW(medium.hBitmap, sizeof info, &info));
        EXPECT_GT(info.bmWidth, 0);
        ReleaseStgMedium(&medium);
        // The selection now starts behind the picture. Nothing is rendered, so there is no medium
        // to release.
        doc->SelectRange(0, 1, 0, 4, 0);
        EXPECT_FALSE(TClipboardManager::RenderSelectionInto(*doc, CF_BITMAP, medium));
    }
}

TEST_F(ClipboardManagerTest, ChangeDetectionSeesNewContentOnce) {
    TClipboardManager& m = *ClipboardManager();
    // Asking also remembers the content, so a second question about the same content gives false.
    // The clipboard has to be open for it.
    const auto changed = [&] {
        EXPECT_TRUE(m.Open(0));
        const bool c = m.ContentChanged();
        m.Close();
        return c;
    };
    m.CopyText(u"same", true);
    // The first answer is ignored, since it depends on what was seen before this test; the call is
    // there to make "same" the remembered content.
    changed();
    // Copying the same text again puts new blocks on the clipboard, yet it is no change: the
    // content is compared, not the act of copying.
    m.CopyText(u"same", true);
    EXPECT_FALSE(changed());
    // A text without its terminator reads to its block's end.
    Offer({{CF_UNICODETEXT, Wide(u"same", false)}});
    EXPECT_FALSE(changed());
    m.CopyText(u"other", true);
    EXPECT_TRUE(changed());
    // A format listed whose data is gone by the time it is read.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // A null handle promises the data for later. No window owns the clipboard here to deliver it,
    // so the format is listed but reading it gives nothing.
    SetClipboardData(m.RtfFormat, nullptr);
    CloseClipboard();
    EXPECT_TRUE(changed());
    ASSERT_TRUE(m.Open(0));
    // The change is noticed, but there is no data to keep, so no history item is made.
    EXPECT_FALSE(m.AddHistoryItem());
    UINT format = m.RtfFormat;
    EXPECT_EQ(m.GetDataWithFallback(format), nullptr);
    m.Close();
}

TEST_F(ClipboardManagerTest, HistoryCaptionsAndTheFilesOfItemsThatDropOut) {
    TClipboardManager& m = *ClipboardManager();
    const int32_t savedHistories = GeneralOptions.Histories;
    // With room for two items, the third capture below has to push out the first.
    GeneralOptions.Histories = 2;
    m.History.clear();
    // The counter starts from 0 so that the captions expected below, Clip 1 and Clip 2, do not
    // depend on earlier tests.
    m.CaptionCounter = 0;
    const auto capture = [&] {
        EXPECT_TRUE(m.Open(0));
        EXPECT_TRUE(m.AddHistoryItem());
        m.Close();
    };
    std::u16string longText;
    for (int i = 0; i < 200; ++i) longText += char16_t(u'a' + i % 26);
    m.CopyText(u"  \r\n" + longText, true);
    capture();
    // The 71 letters and the four blank characters in front of them, which the caption drops, make
    // up the 75 characters a caption is cut to.
    EXPECT_EQ(m.History[0]->Caption, u"\"" + longText.substr(0, 71) + u"...\"");
    // The item's file holds the text as it was copied, blanks and line end included, but without
    // the terminator.
    EXPECT_EQ(m.ReadHistoryItem(*m.History[0]), Wide(u"  \r\n" + longText, false));
    // The name is copied, because the item itself is gone by the time the file is looked for.
    const std::u16string firstFile = m.History[0]->FileName;
    EXPECT_FALSE(firstFile.empty());
    const std::string dib(40, '\x01');
    Offer({{CF_DIB, dib}});
    capture();
    // The text item before it took no number, so the first picture is Clip 1. New items go to the
    // front, which is why index 0 is the one just captured.
    EXPECT_EQ(m.History[0]->Caption, u"Clip 1 (picture)");
    // One byte more makes this picture's data differ from the one before.
    Offer({{CF_DIB, dib + "x"}});
    capture();
    EXPECT_EQ(m.History[0]->Caption, u"Clip 2 (picture)");
    // Two items kept: the first one's file is wiped.
    ASSERT_EQ(m.History.size(), 2u);
    // The call finds no file under the old name, which shows that dropping an item removes its
    // file as well.
    EXPECT_EQ(GetFileAttributesW(firstFile.c_str()), INVALID_FILE_ATTRIBUTES);
    m.History.clear();
    GeneralOptions.Histories = savedHistories;
}

// Pictures in the history: a bitmap of two colours is kept as a BMP file
// with a palette, a metafile as its bits; a damaged DIB keeps its caption
// and no file.
TEST_F(ClipboardManagerTest, HistoryPicturesAreKeptAsPaletteBitmapsAndMetafileBits) {
    TClipboardManager& m = *ClipboardManager();
    const int32_t savedHistories = GeneralOptions.Histories;
    GeneralOptions.Histories = 5;
    m.History.clear();
    const auto capture = [&] {
        EXPECT_TRUE(m.Open(0));
        EXPECT_TRUE(m.AddHistoryItem());
        m.Close();
    };
    // 8 x 4 pixels, black and white stripes.
    HDC screen = GetDC(nullptr);
    // The bitmap is made for the screen's device context. A fresh memory context holds a
    // monochrome bitmap, and one made to match it would have a single bit per pixel from the
    // start.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 4);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y) SetPixel(dc, x, y, x % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // The bitmap is taken out of the context before the context is deleted and before the bitmap
    // goes to the clipboard, which owns it from then on.
    SelectObject(dc, old);
    DeleteDC(dc);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_TRUE(SetClipboardData(CF_BITMAP, bitmap));
    CloseClipboard();
    capture();
    ASSERT_FALSE(m.History[0]->FileName.empty());
    const std::string bmp = m.ReadHistoryItem(*m.History[0]);
    // A BMP file starts with a 14-byte file header and a 40-byte info header; palette and pixels
    // come after these 54 bytes.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The bit count stands 14 bytes into the info header, at 14 + 14 = 28, low byte first. Values
    // up to 8 mean pixels that index a palette.
    const int bitCount = uint8_t(bmp[28]) | uint8_t(bmp[29]) << 8;
    EXPECT_GE(bitCount, 1);
    EXPECT_LE(bitCount, 8);
    // The counter is not reset in this test, so the expected caption is built from its current
    // value. One digit is written, which holds for values up to 9.
    EXPECT_EQ(m.History[0]->Caption, u"Clip " + std::u16string(1, char16_t(u'0' + m.CaptionCounter)) + u" (picture)");

    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Rectangle(recorder, 0, 0, 50, 30);
    HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
    // The first call asks for the size and the second one fetches the bytes. Both come before the
    // metafile is handed to the clipboard, after which it is no longer ours to read.
    const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    std::string bits(size, '\0');
    GetEnhMetaFileBits(metafile, size, reinterpret_cast<BYTE*>(bits.data()));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_TRUE(SetClipboardData(CF_ENHMETAFILE, metafile));
    CloseClipboard();
    capture();
    // The file is compared byte for byte, so the metafile must be kept as it is and not played
    // into a new one.
    EXPECT_EQ(m.ReadHistoryItem(*m.History[0]), bits);

    // The block is as long as an info header, but its fields make no sense. The capture still
    // succeeds and the item has a caption, while its file name stays empty.
    Offer({{CF_DIB, std::string(40, '\x7F')}});
    capture();
    EXPECT_TRUE(m.History[0]->FileName.empty());
    EXPECT_NE(m.History[0]->Caption.find(u"(picture)"), std::u16string::npos);
    m.History.clear();
    GeneralOptions.Histories = savedHistories;
}

// The caption is the first line with text, without the blanks around it and in quotation marks; a
// null ends it as a line end does. Text with nothing but blanks gives an empty caption without
// quotation marks. Of 80 characters the first 75 are kept, followed by three dots.
TEST(ClipCaptionTest, TrimmedCutAtTheLineEndAndShortened) {
    EXPECT_EQ(ClipCaption(u"  hello \r\nworld"), u"\"hello\"");
    EXPECT_EQ(ClipCaption(u"one\ntwo"), u"\"one\"");
    EXPECT_EQ(ClipCaption(u" \r\n "), u"");
    EXPECT_EQ(ClipCaption(std::u16string(u"ab\0cd", 5)), u"\"ab\"");
    EXPECT_EQ(ClipCaption(std::u16string(80, u'x')), u"\"" + std::u16string(75, u'x') + u"...\"");
}

}  // namespace
}  // namespace vlx
