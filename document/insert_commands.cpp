// The insert commands: page numbering of sections, envelopes added as a
// section of their own, and the manual hyphenation pass.

#include "document/insert_commands.h"

#include <algorithm>
#include <memory>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/line.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "document/undo_steps.h"
#include "foundation/char_classes.h"
#include "foundation/format_attributes.h"
#include "foundation/format_records.h"
#include "foundation/list.h"
#include "foundation/settings.h"
#include "foundation/style_sheets.h"

namespace vlx {

// ---- page numbering ----

bool TDoc::SetPageNumbering(const TPageNumbering& numbering) {
    if (numbering.NumberStyle > kMaxPageNumberStyle) throw EEditRefused("The page number style is not known");
    // A start of -1 is the one negative value let through; it is stored in each section like any
    // other start.
    if (numbering.Start < -1) throw EEditRefused("Page numbers start at 0 or above");
    std::unique_ptr<TList> sections;
    // A missing or empty selection falls back to the caret as a collapsed range, which yields the
    // section around it.
    if (Selection && !IsEmptyFragment(Selection.get())) {
        sections.reset(SectionsInSelection(*Selection));
    } else {
        TDocRange caret{Caret, Caret};
        sections.reset(SectionsInRange(caret));
    }
    auto step = std::make_unique<TFormatSectOperation>(*this);
    step->PageNumbersOnly = 1;
    bool changed = false;
    for (int32_t i = 0; i < sections->Count; ++i) {
        const TSection* section = sections->ItemAs<TSection>(i);
        if (!section) continue;
        // One differing section is enough to set this. Sections that already match are queued as
        // well, so the step covers every section found.
        changed = changed || section->PageNumberFormat != numbering.NumberStyle ||
                  section->PageNumberStart != numbering.Start;
        // Sections and PageNumbers are parallel lists: entry i of one belongs to entry i of the
        // other, so both must grow together.
        step->Sections.push_back(section->Handle);
        step->PageNumbers.emplace_back(numbering.NumberStyle, numbering.Start);
    }
    // Leaving here drops the step unexecuted, so asking for the numbering already in force changes
    // nothing.
    if (!changed) return false;
    TSubOperation::Do(std::move(step));
    TPostActions& post = CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*Selection);
    return true;
}

// Widens the selection or caret to whole sections at both ends. While header or footer text is
// being edited, the range stays the entire main text.
TDocRange PageNumberingRange(TDoc& doc) {
    const int32_t lastMain = doc.StoryLastPar(kStoryMain);
    int32_t first = 0, last = lastMain;
    if (!doc.HeaderFooterText) {
        TDocRange range{doc.Caret, doc.Caret};
        if (doc.Selection && !IsEmptyFragment(doc.Selection.get())) doc.Selection->GetExtent(range);
        // A caret or selection in another story has paragraph numbers outside the main text;
        // clamping pulls them back in. Using first as the lower bound for last keeps the range
        // from turning round.
        first = std::clamp(range.Start.Par, 0, lastMain);
        last = std::clamp(range.End.Par, first, lastMain);
        if (const TSection* s = doc.SectionOfPar(first)) first = std::clamp(s->FirstPar, 0, lastMain);
        if (const TSection* s = doc.SectionOfPar(last)) last = std::clamp(s->LastPar, first, lastMain);
    }
    // Length counts the paragraph mark, so Length - 1 is the position just in front of it: a
    // paragraph of length 6 ends the range at offset 5.
    return TDocRange{TDocPos{first, 0, 0, 0}, TDocPos{last, std::max(doc.ParLength(last) - 1, 0), 0, 0}};
}

// ---- envelopes ----

const TStyleList& EnvelopeStyleDocument() {
    // Built on the first call and never freed, so the returned reference stays valid for the rest
    // of the run.
    static const TStyleList* sheet = [] {
        auto* list = new TStyleList;
        list->Assign(StyleManager().DefaultSheet());
        auto add = [list](int32_t builtIn, int32_t size) {
            TStyle* s = list->AddNewStyle(nullptr);
            s->Name = s->DisplayName = EnglishStyleName(builtIn);
            s->BaseStyle = kStyleNormal;
            // Sizes are in half points: 24 gives 12 point for the delivery address, 20 gives 10
            // point for the return address.
            s->CharFormat[kCharSize] = size;
        };
        add(kStyleEnvelopeAddress, 24);
        add(kStyleEnvelopeReturn, 20);
        // Must follow both additions, because InsertEnvelope looks the styles up in this list by
        // built-in number, not by name.
        StyleManager().IdentifyBuiltInStyles(*list);
        return list;
    }();
    return *sheet;
}

namespace {

// An empty header or footer text block: one paragraph mark of 1 point at
// the start of the header and footer story.
TField* AddEmptyHeaderFooterBlock(TDoc& doc) {
    TMemory stream;
    AppendCodeEscape(stream, kCharSize, 2);
    AppendCodeEscape(stream, kEscSpecialChar, kCharParEnd);
    AppendStreamBreak(stream, &DefaultParFormat());
    const int32_t first = doc.StoryFirstPar(kStoryHeaderFooter);
    {
        TStateFlag blockInsert(doc, kStateStoryBlockInsert);
        // The last argument is the number of paragraph breaks in the stream. InsertContent counts
        // them itself and refuses the insertion when the two differ.
        doc.InsertContent(stream, TDocPos{first, 0, 0, 0}, 0, kStoryHeaderFooter, 1);
    }
    TField* block = doc.AdoptField(CreateFieldOfClass(kFieldHeaderFooter));
    // The markers enclose the whole paragraph. The one at offset 0 matters later:
    // DeleteHeaderFooterTexts skips a block whose start marker stands anywhere else.
    doc.InsertFieldMarkersAt(*block, first, doc.Par(first)->Length, first, 0);
    return block;
}

// The paragraphs of the section that holds the caret.
TDocRange SectionRange(TDoc& doc, const TSection& section) {
    const int32_t last = std::max(section.LastPar, section.FirstPar);
    return TDocRange{TDocPos{section.FirstPar, 0, 0, 0}, TDocPos{last, std::max(doc.ParLength(last) - 1, 0), 0, 0}};
}

// The text without its trailing CR LF pairs: all of them (while more than
// two characters remain) for the delivery address; all but one for the
// return address, which ends in one.
std::u16string TrimAddress(std::u16string_view text, bool returnAddress) {
    std::u16string t(text);
    auto endsInPair = [&t] { return t.size() >= 2 && t[t.size() - 2] == u'\r' && t.back() == u'\n'; };
    if (returnAddress) {
        // Removes one pair per turn while two stand at the end: "A" with three pairs has 7 units,
        // then 5, then 3, and keeps a single pair.
        while (t.size() >= 4 && endsInPair() && t[t.size() - 4] == u'\r' && t[t.size() - 3] == u'\n')
            t.resize(t.size() - 2);
        // The closing pair gives the return address its own last paragraph, so the delivery
        // address inserted next starts a new one.
        if (!endsInPair()) t += u"\r\n";
    } else {
        while (t.size() > 4 && endsInPair()) t.resize(t.size() - 2);
    }
    return t;
}

// Inserts one address at the caret in the style, indented and spaced as
// asked; the height it takes (twips) at the page's text width.
int32_t InsertAddress(TDoc& doc, std::u16string_view text, int32_t style, int32_t leftIndent, int32_t spaceBefore) {
    const TDocPos start = doc.Caret;
    std::vector<uint8_t> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // Low byte first, the order in which InsertText reads its code units.
        bytes[i * 2] = uint8_t(text[i] & 0xFF);
        bytes[i * 2 + 1] = uint8_t(text[i] >> 8);
    }
    const TDocPos end = doc.InsertText(bytes, start, 0);
    doc.Caret = end;
    // Text that ends in a break leaves the end at offset 0 of the following paragraph, which is
    // not part of the address. Starting in paragraph 5 with three closed lines, the end is
    // paragraph 8, offset 0, and lastPar is 7.
    const int32_t lastPar = end.Par > start.Par && end.Offset == 0 ? end.Par - 1 : end.Par;
    const TDocRange range{start, TDocPos{lastPar, std::max(doc.ParLength(lastPar) - 1, 0), 0, 0}};
    // The style goes on first, so that the indent and spacing asked for are set on top of it.
    doc.ApplyStyle(nullptr, &range, nullptr, nullptr, true, style);
    TParFormat indent = UndefinedParFormat();
    SetParAttr(indent, kParLeftIndent, std::clamp(leftIndent, 0, 31680));
    doc.FormatParagraphs(nullptr, &range, indent);
    TParFormat spacing = UndefinedParFormat();
    SetParAttr(spacing, kParSpaceBefore, std::clamp(spaceBefore, 0, 31680));
    // Spacing goes on the first paragraph alone: it moves the block down as a whole without
    // opening gaps between its lines.
    const TDocRange first{start, TDocPos{start.Par, std::max(doc.ParLength(start.Par) - 1, 0), 0, 0}};
    doc.FormatParagraphs(nullptr, &first, spacing);
    // Laid out at the page's text width: the first line's height times the
    // lines, and the spacing before.
    TPageParams params;
    doc.CaretPageParams(params);
    int32_t lines = 0, lineHeight = 0;
    for (int32_t p = start.Par; p <= lastPar; ++p) {
        TPar& par = *doc.Par(p);
        par.Reformat(true, std::max(params[kTextWidth], 1));
        // Line data is read between the two Reformat calls, while the layout for this width is in
        // place.
        if (p == start.Par && par.LineCount() > 0) lineHeight = par.LineAt(0)->Height;
        lines += par.LineCount();
        par.Reformat(false, 0);
    }
    return int32_t(std::min<int64_t>(int64_t(lineHeight) * lines + std::max(spaceBefore, 0), INT32_MAX));
}

}  // namespace

void TDoc::InsertEnvelope(std::u16string_view address, std::u16string_view returnAddress, bool reuse) {
    CheckPos(Caret);
    // The refusals from here to the size check come before the first edit, so they leave the text
    // untouched.
    if (StoryOfPar(Caret.Par) != kStoryMain || HeaderFooterText) throw EEditRefused("Envelopes go in the main text");
    if (IsTablePar(Caret.Par)) throw EEditRefused("An envelope cannot go in a table");
    const TEnvelopeOptions& options = EnvelopeOptions;
    if (options.Width < kMinPageSize || options.Height < kMinPageSize || options.Width > kMaxPageSize ||
        options.Height > kMaxPageSize)
        throw EEditRefused("The envelope size is out of range");
    if (Selection) Selection->Clear();
    RebuildSectionIndex();
    const TSection* here = SectionOfPar(Caret.Par);
    // A length of 1 is a bare paragraph mark.
    const bool emptyFirst = here && Caret.Par == here->FirstPar && ParLength(Caret.Par) <= 1;
    // An empty paragraph at the start of a section is used without a new break if the caller asks
    // for reuse or the document already has several sections. A document of one section otherwise
    // gets a break, even when it is empty.
    if (!(emptyFirst && (reuse || Sections.Count > 1))) {
        // A page break, the code unit 0 and the break kind: a section break.
        const std::vector<uint8_t> bytes{0x0C, 0, 0, 0, uint8_t(kBreakNewPage)};
        // Without kTextSectionMarkers, InsertText would read the same bytes as an ordinary page
        // break.
        const TDocPos after = InsertText(bytes, Caret, 0, kTextSectionMarkers);
        Caret = after;
        RebuildSectionIndex();
        TSection* made = SectionOfPar(Caret.Par);
        if (!made) throw EEditRefused("The envelope section could not be made");
        // The blocks go into the header and footer story; the caret stays
        // at the start of the new section.
        const TDocPos caret = Caret;
        // InsertText has handed the old section's headers and footers to the section in front of
        // the break, so the envelope's section gets an empty block of its own for each slot.
        TField* refs[kHeaderFooterSlots];
        for (TField*& r : refs) r = AddEmptyHeaderFooterBlock(*this);
        // InsertContent moved the caret into the header and footer story. The saved position still
        // holds, because the main text comes first and its paragraph numbers did not shift.
        Caret = caret;
        RebuildSectionIndex();
        SetSectionHeaderRefs(*SectionOfPar(Caret.Par), refs);
        PendingTypingFormat = false;
    }
    RebuildSectionIndex();
    TSection& section = *SectionOfPar(Caret.Par);

    // The envelope's page: its size across, no margins.
    TPageParams page;
    ClearPageParams(page);
    // The longer side goes across whichever way the options give it: 5000 by 9000 becomes a page
    // 9000 wide and 5000 high.
    page[kPageWidth] = std::max(options.Width, options.Height);
    page[kPageHeight] = std::min(options.Width, options.Height);
    for (const int32_t n : {kMarginLeft, kMarginRight, kMarginTop, kMarginBottom, kHeaderDistance, kFooterDistance})
        page[n] = 0;
    page.SetByteAt(kPageOrientationByte, 1);
    const TDocRange sectionRange = SectionRange(*this, section);
    FormatPage(page, &sectionRange);
    TSectionFormat format;
    format.BreakKind = kKeepBreakKind;
    ApplySectionFormat(&sectionRange, format);

    // The envelope styles the document lacks.
    const TStyleList& source = EnvelopeStyleDocument();
    auto info = std::make_unique<TFormatStyleListInfo>(Styles);
    TImportStylesInfo import(&source);
    // A style the document already has is not queued, so its present formatting is kept.
    for (const int32_t builtIn : {kStyleEnvelopeAddress, kStyleEnvelopeReturn})
        if (Styles.IndexOfBuiltIn(builtIn) < 0) import.Queue.Add(source.IndexOfBuiltIn(builtIn));
    if (import.Queue.Count > 0) {
        info->Styles->ImportStyles(import, nullptr, false);
        FormatStyleList(nullptr, nullptr, std::move(info));
    }
    // Looked up after the import, since a style just added has no index before it.
    const int32_t addressStyle = Styles.IndexOfBuiltIn(kStyleEnvelopeAddress);
    const int32_t returnStyle = Styles.IndexOfBuiltIn(kStyleEnvelopeReturn);
    if (addressStyle < 0 || returnStyle < 0) throw EEditRefused("The envelope styles are missing");

    const int32_t width = page[kPageWidth], height = page[kPageHeight];
    // Options give positions in ten-thousandths of the page size: 2500 of a width of 9000 is 2250.
    // The product is taken in 64 bits so that it cannot overflow.
    auto part = [](int32_t size, int32_t tenThousandths) { return int32_t(int64_t(size) * tenThousandths / 10000); };
    // Stays 0 without a return address, and the delivery address then gets its full distance from
    // the top.
    int32_t taken = 0;
    if (!returnAddress.empty())
        taken = InsertAddress(*this, TrimAddress(returnAddress, true), returnStyle, part(width, options.RA_Left),
                              part(height, options.RA_Top));
    // The delivery address follows the return address in the text, so the height already used
    // comes off its top distance. With a height of 5000, DA_Top of 5000 and 920 taken, the spacing
    // is 2500 - 920 = 1580; a negative result becomes 0.
    InsertAddress(*this, TrimAddress(address, false), addressStyle, part(width, options.DA_Left),
                  std::max(0, part(height, options.DA_Top) - taken));
    PendingTypingFormat = false;
    // Set last, because each insertion above stores a caret of its own there.
    CurrentPostActions().Caret = Caret;
}

}  // namespace vlx
