/*
 * Checks the document object from its first state through stories, sections, units, view modes,
 * file names and tabs. The tests build paragraphs by hand with text and escape codes, then ask the
 * document about them; the section tests share a fixture in which break codes carry the handles of
 * the sections they end. Indexes built from the text go stale when a test rewrites paragraphs
 * directly, so it has to report the change before asking again. Configuration, options, the window
 * maker and the tab manager are global, and the tests that change them put back a fixed value at
 * the end.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "document/field.h"
#include "document/layout/doc_form.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "editing/section_operations.h"
#include "foundation/config_manager.h"
#include "foundation/folders.h"
#include "foundation/strings.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "platform/shell/special_folders.h"

namespace vlx {
namespace {

// Appends and does not replace, so a paragraph that already has content must be emptied first;
// otherwise the new text lands behind the old end mark.
void Text(TPar& par, std::u16string_view text) {
    par.AppendText(text);
    par.AppendSpecialChar(kCharParEnd);
}

TEST(Document, ANewDocument) {
    TDoc doc;
    TDoc second;
    // Numbers are handed out one after another, so the two documents have to be created back to
    // back for this to hold.
    EXPECT_EQ(second.Number, doc.Number + 1);
    EXPECT_EQ(doc.Pars.Count, 1);
    EXPECT_EQ(doc.StoryParCounts[kStoryMain], 1);
    EXPECT_EQ(doc.Sections.Count, 1);
    EXPECT_EQ(doc.FirstSection()->Format.ColumnCount, 1);
    // A new document starts with its indexes and page geometry marked stale, so that they are
    // built at first use.
    for (const TDocState n :
         {kStateNoWindow, kStateSectionIndexStale, kStatePageGeometryStale, kStateFieldIndexStale, kStateDocMapStale})
        EXPECT_TRUE(doc.State(n)) << n;
    EXPECT_FALSE(doc.State(kStateWindowed));
    EXPECT_EQ(doc.Form, nullptr);
    EXPECT_EQ(doc.ConstructionState, 0);
    EXPECT_EQ(doc.Zoom, 100);
    EXPECT_EQ(doc.DefaultTabStop, 720);
    EXPECT_EQ(doc.NoteSeparator, 3);
    EXPECT_EQ(doc.NoteFormats[0][kCharVerticalScript], 1);
    EXPECT_EQ(doc.NoteFormats[1][kCharBold], kUndefined32);
    EXPECT_EQ(doc.NormalCharFormat[0], -1);
    EXPECT_EQ(doc.UndoIndex, -1);
    EXPECT_EQ(doc.SavedMark, -1);
    EXPECT_EQ(doc.CurrentOperation, nullptr);
    EXPECT_EQ(doc.BackupMark, kUndefined32);
    EXPECT_EQ(doc.HyphOptions.Zone, 360);
    EXPECT_EQ(doc.Styles.Doc, &doc);
    EXPECT_FALSE(doc.HasSelection());
}

TEST(Document, NewDocumentIsReadyForEditing) {
    auto doc = CreateHiddenDoc();
    doc->InitNewDocument();
    EXPECT_EQ(doc->Par(0)->Length, 1);
    EXPECT_EQ(doc->Par(0)->LastChar(), char16_t(kCharParEnd));
    EXPECT_EQ(doc->Styles.Count, StyleManager().DefaultSheet().Count);
    EXPECT_EQ(doc->StyleAt(0)->Name, u"Normal");
    EXPECT_EQ(doc->StyleAt(1000), nullptr);
    EXPECT_EQ(doc->Par(0)->Style(), doc->StyleAt(0));
    EXPECT_TRUE(doc->State(kStateNewWithoutFile));
    EXPECT_TRUE(doc->IsModifiedOrFlagged());
    EXPECT_TRUE(doc->State(kStateNoWindow));  // a document without a window keeps saying so
    EXPECT_FALSE(doc->State(kStateScrollStoreOnly));
    // Every flag pushed while the document was set up has been popped again.
    EXPECT_EQ(doc->StateDepth(), 0);
}

TEST(Document, WindowMaker) {
    // Static, so the maker can reach it without a capture. The test owns the window; the maker
    // hands the document a plain pointer.
    static std::unique_ptr<TDocFormBase> window;
    MakeDocForm = [](TDoc& d) {
        window = std::make_unique<TDocFormBase>(d);
        return window.get();
    };
    auto doc = CreateWindowedDoc();
    MakeDocForm = nullptr;
    ASSERT_TRUE(window);
    EXPECT_EQ(doc->Form, window.get());
    EXPECT_EQ(window->Doc, doc.get());
    EXPECT_FALSE(doc->State(kStateNoWindow));
    EXPECT_TRUE(doc->State(kStateWindowed));
    // With no maker installed the call still gives a document, but one without a window.
    auto without = CreateWindowedDoc();
    EXPECT_TRUE(without->State(kStateNoWindow));
    // Detached before the window is destroyed, because doc lives on to the end of the test.
    doc->Form = nullptr;
    window.reset();
}

TEST(Document, StoriesOfParagraphs) {
    TDoc doc;
    doc.AddPar(kStoryMain);
    // The header paragraph is added before the footnote but ends up behind it: paragraphs are kept
    // in story order, not in the order of the calls.
    doc.AddPar(kStoryHeaderFooter);
    doc.AddPar(kStoryFootnotes);
    // Main 0..1, footnotes 2, headers and footers 3.
    const struct { int32_t Par, Story; } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 3}, {4, 4}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(doc.StoryOfPar(c.Par), c.Story) << c.Par;
    EXPECT_TRUE(doc.IsNotePar(2));
    EXPECT_FALSE(doc.IsNotePar(3));
    // An empty story has its first index where its text would go and its last index one below, so
    // a loop from first to last runs zero times.
    EXPECT_EQ(doc.StoryFirstPar(kStoryEndnotes), 3);
    EXPECT_EQ(doc.StoryLastPar(kStoryEndnotes), 2);
    EXPECT_EQ(doc.StoryFirstPar(kStoryHeaderFooter), 3);
    EXPECT_EQ(doc.StoryLastPar(kStoryHeaderFooter), 3);
    EXPECT_THROW(doc.AddPar(7), Exception);

    EXPECT_TRUE(doc.IsParInactive(3));
    EXPECT_FALSE(doc.IsParInactive(0));
    TField block(kFieldHeaderFooter, 0);
    // While a header or footer is being edited the roles swap: body text becomes inactive and
    // header text active. In print preview the body is active again even though the block is still
    // set.
    doc.HeaderFooterText = &block;
    EXPECT_TRUE(doc.IsParInactive(0));
    EXPECT_FALSE(doc.IsParInactive(3));
    doc.PrintPreview = 1;
    EXPECT_FALSE(doc.IsParInactive(0));
    // The field is declared after doc and destroyed before it, so the pointer must not stay
    // behind.
    doc.HeaderFooterText = nullptr;
}

// A state flag is given by its name: a bare number does not compile.
static_assert(!std::is_invocable_v<decltype(&TDoc::PushState), TDoc&, int32_t>);
// The enum converts to an integer but an integer does not convert to the enum, so the parameter
// type alone keeps bare numbers out.
static_assert(!std::is_invocable_v<decltype(&TDoc::State), const TDoc&, int32_t>);
static_assert(!std::is_invocable_v<uint8_t& (TStateFlags::*)(TDocState), TStateFlags&, int32_t>);

TEST(Document, StateStack) {
    TDoc doc;
    const TDocState set = kStateCellBoxLayout;
    const TDocState clear = kStateSetUpAsNew;
    const TDocState held = kStateSingleChar;
    doc.StateFlags[set] = 1;
    // A push records the old value: the flag was already set, so the pop leaves it set and does
    // not clear it.
    doc.PushState(set);
    doc.PopState();
    EXPECT_TRUE(doc.State(set));
    doc.PushStateOff(set);
    EXPECT_FALSE(doc.State(set));
    doc.PopState();
    EXPECT_TRUE(doc.State(set));
    // The conditional push adds a stack entry even when its condition is false, so the two calls
    // need PopStates(2) to balance.
    doc.PushStateIf(clear, false);
    EXPECT_FALSE(doc.State(clear));
    doc.PushStateIf(set, false);  // already set: stays set
    EXPECT_TRUE(doc.State(set));
    doc.PopStates(2);

    // Far beyond the first 16 entries, each pop restores its push: every
    // index below 100, named or not.
    for (int32_t i = 0; i < 100; ++i) (i % 2 ? doc.PushStateOff(TDocState(i)) : doc.PushState(TDocState(i)));
    EXPECT_EQ(doc.StateDepth(), 100);
    doc.PopStates(100);
    for (int32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(doc.State(TDocState(i)), i == set || i == kStateNoWindow || i == kStateSectionIndexStale ||
                                                   i == kStatePageGeometryStale || i == kStateFieldIndexStale)
                << i;
    }

    try {
        // The guards push in their constructors and pop in their destructors. Leaving by an
        // exception destroys them in reverse order, which is the order the stack needs.
        const TStateFlag holding(doc, held);
        const TStateFlag cleared(doc, set, false);
        EXPECT_TRUE(doc.State(held));
        EXPECT_FALSE(doc.State(set));
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {}
    EXPECT_FALSE(doc.State(held));
    EXPECT_TRUE(doc.State(set));
    EXPECT_EQ(doc.StateDepth(), 0);

    doc.BeginGuardedEdit();
    doc.BeginGuardedEdit();
    doc.EndGuardedEdit();
    // Guarded edits nest: after two begins and one end the document is still the guarded one, and
    // the outermost end releases it.
    EXPECT_EQ(GuardedEditDoc(), &doc);
    doc.EndGuardedEdit();
    EXPECT_EQ(GuardedEditDoc(), nullptr);
    EXPECT_EQ(GuardedEditDepth(), 0);
}

TEST(Document, TwipsToPixels) {
    TDoc doc;
    ASSERT_EQ(doc.ResY, 96);
    const struct {
        int32_t Twips, Pixels;
    } cases[] = {{7, 0}, {8, 1}, {720, 48}, {-8, 0}, {-15, -1}, {1440, 96}, {0, 0}};
    // At 96 pixels to 1440 twips a pixel is 15 twips. 8 twips are 0.53 pixels and round up to 1,
    // but -8 gives 0 and -15 gives -1, so negative values do not mirror positive ones.
    for (const auto& c : cases) {
        EXPECT_EQ(doc.TwipsToPixelsY(c.Twips), c.Pixels) << c.Twips;
        EXPECT_EQ(doc.TwipsToPixelsX(c.Twips), c.Pixels) << c.Twips;
    }
    EXPECT_EQ(doc.TwipsRectToPixels({8, 720, 1440, 7}), (TRect{1, 48, 96, 0}));
    EXPECT_EQ(doc.PixelsToTwipsY(48), 720);
    EXPECT_EQ(doc.ScaledTwipsToPixelsY(720, 50), 24);
    EXPECT_EQ(doc.ScaledTwipsToPixelsY(15, 50), 1);  // 72000 of 144000 rounds up
    // 24 half-points are 24 * 96 / 144 = 16 pixels, returned as a negative height. 2 half-points
    // would be little more than one pixel, yet the result is -3.
    EXPECT_EQ(doc.FontHeightPixels(24), -16);
    EXPECT_EQ(doc.FontHeightPixels(2), -3);
    // INT32_MAX times 96 does not fit in 32 bits, so the product has to be formed in a wider type;
    // divided by 1440 it gives 143165576.
    EXPECT_EQ(doc.TwipsToPixelsY(INT32_MAX), 143165576);

    doc.SetZoom(150);
    // The zoom goes into the resolution, 96 * 150 / 100 = 144, so the twip conversions below
    // follow it without a zoom argument: 720 twips become 72 pixels.
    EXPECT_EQ(doc.ResY, 144);
    EXPECT_EQ(doc.LayoutZoom, 150);
    EXPECT_EQ(doc.ApplyZoom(3), 5);  // 450: the remainder 50 rounds up
    EXPECT_EQ(doc.ApplyZoom(1), 2);
    EXPECT_EQ(doc.ApplyLayoutZoom(2), 3);
    EXPECT_EQ(doc.TwipsToPixelsY(720), 72);
    doc.SetZoom(400);
    EXPECT_EQ(doc.ApplyZoom(-3), -12);
    // A zoom that would break the units is held inside 10 .. 500.
    doc.SetZoom(0);
    EXPECT_EQ(doc.Zoom, kMinZoom);
    doc.SetZoom(100000);
    EXPECT_EQ(doc.Zoom, kMaxZoom);
    EXPECT_EQ(doc.FittedZoom(), kMaxZoom);
}

TEST(Document, UnitsFollowThePages) {
    TDoc doc;
    doc.UpdateUnits();
    const TSection& s = *doc.FirstSection();
    // 12240 twips / 15 = 816 pixels at 100 percent. Layout units are 16 to such a pixel.
    EXPECT_EQ(s.DeviceMetrics.PageWidth, 816);
    EXPECT_EQ(s.DeviceMetrics.PrintableWidth, 624);
    EXPECT_EQ(s.LayoutMetrics.PageWidth, 816 * 16);
    TMaxPageSize size;
    doc.GetMaxPageSize(size);
    EXPECT_EQ(size.WidthTwips, 12240);
    EXPECT_EQ(size.HeightPixels, 1056);
    doc.SetZoom(50);
    // The device metrics follow the zoom at once, 816 / 2 = 408, without another UpdateUnits call.
    EXPECT_EQ(s.DeviceMetrics.PageWidth, 408);
    EXPECT_EQ(s.LayoutMetrics.PageWidth, 816 * 16);  // layout units do not change with the zoom
}

// A document of three sections: S0 = paragraphs 0..1, S1 = 2, S2 = 3..4,
// then a footnote paragraph and a header paragraph.
class SectionIndex : public testing::Test {
protected:
    SectionIndex() {
        // New sections go in before the one the document was created with, which therefore stays
        // last and becomes S2.
        S0 = Doc.NewSection(0);
        S1 = Doc.NewSection(1);
        S2 = Doc.LastSection();
        Text(*Doc.Par(0), u"a");
        for (int32_t i = 1; i <= 4; ++i) Doc.AddPar(kStoryMain);
        Doc.Par(1)->AppendText(u"b");
        // A section ends at the paragraph whose break code carries its handle. The last section
        // has no break, so S2 takes whatever follows the break of S1.
        Doc.Par(1)->AppendCode(kEscSectionBreak, int32_t(S0->Handle));
        Doc.Par(2)->AppendCode(kEscSectionBreak, int32_t(S1->Handle));
        Text(*Doc.Par(3), u"d");
        Text(*Doc.Par(4), u"e");
        Text(*Doc.AddPar(kStoryFootnotes), u"note");
        Text(*Doc.AddPar(kStoryHeaderFooter), u"header");
    }

    std::vector<TSection*> SectionsOfPars() {
        std::vector<TSection*> result;
        for (int32_t i = 0; i < Doc.Pars.Count; ++i) result.push_back(Doc.SectionOfPar(i));
        return result;
    }

    TDoc Doc;
    TSection* S0;
    TSection* S1;
    TSection* S2;
};

TEST_F(SectionIndex, ParagraphsFindTheirSections) {
    // Paragraphs 5 and 6, the note and the header, fall to the last section here because no field
    // ties the note to a mark. They do not count in S2's own range, which stops at 4.
    EXPECT_EQ(SectionsOfPars(), (std::vector<TSection*>{S0, S0, S1, S2, S2, S2, S2}));
    EXPECT_EQ(S1->Number, 1);
    EXPECT_EQ(S1->FirstPar, 2);
    EXPECT_EQ(S1->LastPar, 2);
    EXPECT_EQ(S2->FirstPar, 3);
    EXPECT_EQ(S2->LastPar, 4);
    EXPECT_FALSE(Doc.State(kStateSectionIndexStale));
}

TEST_F(SectionIndex, NotesBelongToTheSectionOfTheirMark) {
    TField mark(kFieldNoteMark, 0);
    TField text(kFieldNoteText, 0);
    // The link from note text to mark is what leads from paragraph 5 back to paragraph 1, and so
    // to S0.
    text.Linked = &mark;
    // The mark over "b" in paragraph 1, the note text over paragraph 5.
    TPar& b = *Doc.Par(1);
    b.Text->SetSize(0);
    // The runs worked out for the old content no longer fit, so the flag goes together with the
    // text.
    b.Flags &= uint16_t(~kParRunsResolved);
    b.AppendCode(kEscFieldStart, int32_t(mark.Handle));
    b.AppendText(u"b");
    b.AppendCode(kEscFieldEnd, int32_t(mark.Handle));
    // Emptying the paragraph removed its section break as well; without this one S0 would have no
    // end.
    b.AppendCode(kEscSectionBreak, int32_t(S0->Handle));
    TPar& note = *Doc.Par(5);
    note.Text->SetSize(0);
    note.Flags &= uint16_t(~kParRunsResolved);
    note.AppendCode(kEscFieldStart, int32_t(text.Handle));
    Text(note, u"note");
    note.AppendCode(kEscFieldEnd, int32_t(text.Handle));
    Doc.Fields.Add(&mark);
    Doc.Fields.Add(&text);
    // The fields and their codes were put in by hand, so the field index has to be told before the
    // lookup relies on it.
    Doc.FieldIndex().MarkStale();
    EXPECT_EQ(Doc.SectionOfPar(5), S0);
    Doc.ViewMode = kViewDraft;  // draft views put notes at the end
    EXPECT_EQ(Doc.SectionOfPar(5), S2);
}

TEST_F(SectionIndex, PageSectionsStepBackOverContinuingSections) {
    S0->Format.BreakKind = kBreakContinuous;
    S1->Format.BreakKind = kBreakContinuous;
    // BreakKind describes the break that closes a section. S0 and S1 both continue into the next
    // one, so S2 shares the page of S0; once S1 ends in another kind, S2 starts its own page while
    // S1 still steps back to S0.
    EXPECT_EQ(Doc.PageSectionOfPar(4), S0);
    S1->Format.BreakKind = 2;
    EXPECT_EQ(Doc.PageSectionOfPar(4), S2);
    EXPECT_EQ(Doc.PageSectionOfPar(2), S0);
    S0->PageParams[kPageWidth] = 15840;
    Doc.Caret.Par = 2;
    TPageParams params;
    Doc.CaretPageParams(params);
    // The caret is in S1, but the page width comes from S0, the section its page began with.
    EXPECT_EQ(params[kPageWidth], 15840);
}

TEST_F(SectionIndex, BadBreaksEndNothing) {
    TDoc other;
    TSection* foreign = other.NewSection(0);
    Doc.Par(3)->Text->SetSize(0);
    Doc.Par(3)->Length = 0;
    Doc.Par(3)->AppendCode(kEscSectionBreak, int32_t(S0->Handle));  // S0 ended twice
    Doc.Par(4)->Text->SetSize(0);
    Doc.Par(4)->Length = 0;
    Doc.Par(4)->AppendCode(kEscSectionBreak, int32_t(foreign->Handle));
    // The breaks were rewritten behind the document's back, so the section index must be rebuilt.
    // A repeated break of S0 and a handle from another document are both passed over, and the
    // result equals that of the untouched fixture.
    Doc.SectionsChanged();
    EXPECT_EQ(SectionsOfPars(), (std::vector<TSection*>{S0, S0, S1, S2, S2, S2, S2}));

    // A break whose section is gone.
    auto* gone = new TSection(&Doc);
    // Read before the delete, since the section cannot be asked for it afterwards.
    const THandle handle = gone->Handle;
    delete gone;
    Doc.Par(2)->Text->SetSize(0);
    Doc.Par(2)->Length = 0;
    Doc.Par(2)->AppendCode(kEscSectionBreak, int32_t(handle));
    Doc.SectionsChanged();
    // Paragraph 2 held the break that ended S1. With a dead handle in its place nothing ends S1,
    // and the paragraph falls through to S2.
    EXPECT_EQ(Doc.SectionOfPar(2), S2);
    EXPECT_EQ(S1->LastPar, -1);  // no text
}

TEST_F(SectionIndex, SectionsOfASelectionAndTheChoicesTheyOffer) {
    std::unique_ptr<TStringList> texts(NewStringList());
    EXPECT_EQ(ApplyToChoices(Doc, texts.get(), 0xFF), kApplyThisSection);
    EXPECT_EQ(texts->GetTextStr(), "This section\r\nWhole document");
    Doc.Caret.Par = 3;
    // The list may be null when just the returned choice is wanted.
    EXPECT_EQ(ApplyToChoices(Doc, nullptr, 1 << kApplyThisPointForward | 1), kApplyThisPointForward);

    Doc.Selection->SetRange(0, 0, 3, 1);
    // The caller owns the returned list, but not the sections in it. The selection runs from
    // paragraph 0 to 3 and so touches all three.
    std::unique_ptr<TList> sections(Doc.SectionsInSelection(*Doc.Selection));
    ASSERT_EQ(sections->Count, 3);
    EXPECT_EQ(sections->ItemAs<TSection>(1), S1);
    texts->Clear();
    // Selected text is not offered across sections.
    EXPECT_EQ(ApplyToChoices(Doc, texts.get(), 1 << kApplySelectedText | 1 << kApplySelectedSections),
              kApplySelectedSections);
    EXPECT_EQ(texts->GetTextStr(), "Selected text\r\nSelected sections\r\nWhole document");

    Doc.Selection->SetRange(3, 0, 4, 1);
    EXPECT_EQ(ApplyToChoices(Doc, nullptr, 0xFF), kApplySelectedText);
    TSectionFormat merged;
    Doc.MergedSectionFormat(merged);
    EXPECT_EQ(merged.ColumnCount, 1);

    S0->Format.ColumnCount = 2;
    Doc.Selection->SetRange(0, 0, 3, 0);
    Doc.MergedSectionFormat(merged);
    // S0 now has two columns and the others one, so the merged count is undefined; the gap is
    // equal in all of them and keeps its value.
    EXPECT_EQ(merged.ColumnCount, kUndefined32);
    EXPECT_EQ(merged.ColumnGap, 720);
}

TEST(Document, SingleSectionServesEveryStory) {
    TDoc doc;
    Text(*doc.AddPar(kStoryFootnotes), u"n");
    Text(*doc.AddPar(kStoryEndnotes), u"e");
    Text(*doc.AddPar(kStoryHeaderFooter), u"h");
    // Runs two past the last paragraph: with a single section even an index outside the document
    // finds it.
    for (int32_t i = 0; i < doc.Pars.Count + 2; ++i) EXPECT_EQ(doc.SectionOfPar(i), doc.FirstSection()) << i;
    EXPECT_EQ(doc.SectionOfPage(7), doc.FirstSection());
}

TEST(Document, ViewModesAndPrintPreview) {
    TDoc doc;
    doc.Par(0)->Flags |= kParLaidOut;
    doc.SetViewMode(kViewDraft);
    EXPECT_EQ(doc.ViewMode, kViewDraft);
    // Changing the view mode discards the layout, so the paragraph is no longer marked as laid
    // out.
    EXPECT_EQ(doc.Par(0)->Flags & kParLaidOut, 0);
    EXPECT_EQ(doc.StateDepth(), 0);

    doc.SetZoom(80);
    doc.Extent = {2000, 3000};
    doc.ScrollTo({100, 700});
    ConfigMan().PreviewZoom = 40;
    doc.TogglePrintPreview(true);
    EXPECT_EQ(doc.ViewMode, kViewPrintLayout);
    EXPECT_EQ(doc.Zoom, 40);
    // Scrolled away during the preview, so the position checked below must come from what was
    // saved on entering, as do the draft mode and the zoom of 80.
    doc.Scroll = {};
    doc.TogglePrintPreview(false);
    EXPECT_EQ(doc.ViewMode, kViewDraft);
    EXPECT_EQ(doc.Zoom, 80);
    EXPECT_EQ(doc.Scroll, (TPoint{100, 700}));
    EXPECT_EQ(doc.StateDepth(), 0);
    ConfigMan().PreviewZoom = 100;

    doc.EnterTempViewMode(kViewPrintLayout);
    // Entering a second temporary mode does not save the first: one leave goes straight back to
    // the draft view.
    doc.EnterTempViewMode(kViewDraftWrapped);
    EXPECT_EQ(doc.ViewMode, kViewDraftWrapped);
    doc.LeaveTempViewMode(true);
    EXPECT_EQ(doc.ViewMode, kViewDraft);
    EXPECT_EQ(doc.StateDepth(), 0);
    doc.LeaveTempViewMode(true);  // not in a temporary mode: nothing
    EXPECT_EQ(doc.StateDepth(), 0);

    EXPECT_EQ(doc.ClampScroll({-5, 99999}), (TPoint{0, 3000}));
}

TEST(Document, ReadOnlyAndSpotlight) {
    TDoc doc;
    EXPECT_FALSE(doc.RefuseIfReadOnly());
    doc.StateFlags[kStateReadOnly] = 1;
    EXPECT_TRUE(doc.RefuseIfReadOnly());
    // The setting overrides the document's flag, which stays set.
    DocSettings.EditReadOnly = true;
    EXPECT_FALSE(doc.IsReadOnly());
    DocSettings.EditReadOnly = false;

    doc.Spotlight = 1;
    EXPECT_TRUE(doc.IsSpotlightOn());
    doc.InvalidateSpotlight();
    EXPECT_FALSE(doc.State(kStateSpotlightUpdate));  // centring is off
    DocSettings.SpotlightCentres = true;
    doc.InvalidateSpotlight();
    EXPECT_TRUE(doc.State(kStateSpotlightUpdate));
    // Centring now needs more than the setting: the held flag alone turns it off.
    doc.StateFlags[kStateSpotlightHeld] = 1;
    EXPECT_FALSE(doc.SpotlightCentring());
    DocSettings.SpotlightCentres = false;
    doc.PrintPreview = 1;
    EXPECT_FALSE(doc.IsSpotlightOn());
}

TEST(Document, UntitledNamesSkipExistingFiles) {
    TDoc doc;
    const std::u16string folder = AddBackslash(GetSpecialFolder(CSIDL_PERSONAL));
    GlobalDynamicOptions.NewDoc_Index = 98;
    // The temporary stream closes at the end of the statement, so the file exists when the name is
    // chosen. 98 is taken, 99 is used, and the index moves on from there.
    std::ofstream(Utf16ToUtf8(folder + u"Doc98.rtf")).put('x');
    EXPECT_EQ(doc.MakeUntitledName(), folder + u"Doc99.rtf");
    EXPECT_EQ(GlobalDynamicOptions.NewDoc_Index, 1);  // wraps from 100 to 1
    doc.Format = kFormatTxt;
    EXPECT_EQ(doc.MakeUntitledName(), folder + u"Doc01.txt");
    GlobalDynamicOptions.NewDoc_Index = 1;
}

TEST(Document, TitleFromTheText) {
    TDoc doc;
    Text(*doc.Par(0), u"");
    Text(*doc.AddPar(kStoryMain), u"What a day?!");
    // The empty first paragraph is skipped and the closing punctuation dropped; folder and
    // extension come from the given path.
    EXPECT_EQ(doc.TitleFromText(u"/docs/Untitled.rtf", false), u"/docs/What a day.rtf");
    doc.Par(1)->Text->SetSize(0);
    doc.Par(1)->Length = 0;
    Text(*doc.Par(1), u"a/b:c\x0008");
    // Characters a file name cannot hold become spaces and the trailing control character goes.
    // With the second argument true the slash and colon stay, because the result is a title and
    // not a path.
    EXPECT_EQ(doc.TitleFromText(u"/docs/Untitled.rtf", false), u"/docs/a b c.rtf");
    EXPECT_EQ(doc.TitleFromText(u"", true), u"a/b:c");
    doc.Par(1)->Text->SetSize(0);
    doc.Par(1)->Length = 0;
    Text(*doc.Par(1), std::u16string(300, u'w'));
    // The name part is cut to 100 characters: 6 for "/docs/", 100 for the text and 4 for ".rtf".
    EXPECT_EQ(doc.TitleFromText(u"/docs/U.rtf", false).size(), 6 + 100 + 4u);
    TDoc empty;
    EXPECT_EQ(empty.TitleFromText(u"/docs/Untitled.rtf", false), u"/docs/Untitled.rtf");
}

TEST(Document, ParagraphTabsUseTheDocumentsDefaultStop) {
    TDoc doc;
    doc.DefaultTabStop = 1000;
    TPar& par = *doc.Par(0);
    // Leaves 2500 twips between the indents, so default stops 1000 apart fit at 1000 and 2000, and
    // 3000 falls outside.
    par.Format.RightIndent = 31680 - 2500;
    par.PrepareTabs();
    const TTabTable& working = TabManager().WorkingTable();
    ASSERT_EQ(working.Count, 2);
    EXPECT_EQ(TabStopPosition(working.Stop(1)), 2000);
    // The tab manager is shared, so tables prepared for this document are dropped before other
    // tests use it.
    TabManager().ResetCache();
}

}  // namespace
}  // namespace vlx
