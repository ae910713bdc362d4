// The insert commands: page numbering of sections, envelopes added as a
// section of their own, and the manual hyphenation pass.

#include "editing/insert_commands.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/command_entry.h"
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
#include "editing/section_operations.h"
#include "editing/style_commands.h"
#include "foundation/char_classes.h"
#include "foundation/list.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "graphics/format_attributes.h"
#include "graphics/format_records.h"
#include "graphics/style_sheets.h"
#include "proofing/manual_hyphenation.h"
#include "proofing/spelling.h"

namespace vlx {

// ---- page numbering ----

bool SetPageNumbering(TDoc& doc, const TPageNumbering& numbering) {
    // The number style and start are checked before the step is built, so a refused call leaves
    // the document as it was.
    if (numbering.NumberStyle > kMaxPageNumberStyle) throw EEditRefused("The page number style is not known");
    // A start of -1 is accepted along with 0 and above; anything lower is refused.
    if (numbering.Start < -1) throw EEditRefused("Page numbers start at 0 or above");
    // The list handed back by either lookup is owned here and freed on every way out, including
    // the early return below.
    std::unique_ptr<TList> sections;
    if (doc.Selection && !IsEmptyFragment(doc.Selection.get())) {
        sections.reset(doc.SectionsInSelection(*doc.Selection));
    } else {
        TDocRange caret{doc.Caret, doc.Caret};
        sections.reset(doc.SectionsInRange(caret));
    }
    auto step = std::make_unique<TFormatSectOperation>(doc);
    step->PageNumbersOnly = 1;
    bool changed = false;
    // Each section adds one entry to Sections and one to PageNumbers, so the two lists stay
    // parallel. Sections that already match are added too: with starts 1, 1 and 5 and a wanted
    // start of 1 in the same style, only the third sets changed, yet the step holds all three.
    for (int32_t i = 0; i < sections->Count; ++i) {
        const TSection* section = sections->ItemAs<TSection>(i);
        if (!section) continue;
        changed = changed || section->PageNumberFormat != numbering.NumberStyle ||
                  section->PageNumberStart != numbering.Start;
        step->Sections.push_back(section->Handle);
        step->PageNumbers.emplace_back(numbering.NumberStyle, numbering.Start);
    }
    // When no section differs, the prepared step is dropped without being run and the caller gets
    // false.
    if (!changed) return false;
    TSubOperation::Do(std::move(step));
    TPostActions& post = doc.CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*doc.Selection);
    return true;
}

TDocRange PageNumberingRange(TDoc& doc) {
    // While a header or footer is being edited the caret is not in the main text, so the range
    // stays the whole main story.
    const int32_t lastMain = doc.StoryLastPar(kStoryMain);
    int32_t first = 0, last = lastMain;
    if (!doc.HeaderFooterText) {
        TDocRange range{doc.Caret, doc.Caret};
        if (doc.Selection && !IsEmptyFragment(doc.Selection.get())) doc.Selection->GetExtent(range);
        // Both ends are held within the main story, and last is never allowed below first.
        first = std::clamp(range.Start.Par, 0, lastMain);
        last = std::clamp(range.End.Par, first, lastMain);
        // The range grows to whole sections. With sections at paragraphs 3 to 8 and 9 to 15, a
        // selection from 5 to 12 becomes 3 to 15.
        if (const TSection* s = doc.SectionOfPar(first)) first = std::clamp(s->FirstPar, 0, lastMain);
        if (const TSection* s = doc.SectionOfPar(last)) last = std::clamp(s->LastPar, first, lastMain);
    }
    // The end offset is one less than the length of the last paragraph, or 0 when the paragraph
    // has no length.
    return TDocRange{TDocPos{first, 0, 0, 0}, TDocPos{last, std::max(doc.ParLength(last) - 1, 0), 0, 0}};
}

// ---- envelopes ----

const TStyleList& EnvelopeStyleDocument() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid and callers must not free it. It starts as a copy of the default sheet, to which
    // the two envelope styles are added.
    static const TStyleList* sheet = [] {
        auto* list = new TStyleList;
        list->Assign(StyleManager().DefaultSheet());
        auto add = [list](int32_t builtIn, int32_t size) {
            TStyle* s = list->AddNewStyle(nullptr);
            s->Name = s->DisplayName = EnglishStyleName(builtIn);
            s->BaseStyle = kStyleNormal;
            // Sizes count half points, as with the 1 point mark below that is written as 2: 24
            // gives 12 points and 20 gives 10.
            s->CharFormat[kCharSize] = size;
        };
        add(kStyleEnvelopeAddress, 24);
        add(kStyleEnvelopeReturn, 20);
        // Runs after both styles are added, because InsertEnvelope finds them in this list by
        // their built-in index.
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
    // Read before the insertion. The content goes in at the very start of the story, so the same
    // paragraph number then means the new paragraph.
    const int32_t first = doc.StoryFirstPar(kStoryHeaderFooter);
    {
        // The inner scope ends the state flag right after the insertion, before the field markers
        // are placed.
        TStateFlag blockInsert(doc, kStateStoryBlockInsert);
        doc.InsertContent(stream, TDocPos{first, 0, 0, 0}, 0, kStoryHeaderFooter, 1);
    }
    TField* block = doc.AdoptField(CreateFieldOfClass(kFieldHeaderFooter));
    // The field encloses the whole new paragraph, from offset 0 to its length, which has to be
    // read after the insertion.
    doc.InsertFieldMarkersAt(*block, first, doc.Par(first)->Length, first, 0);
    return block;
}

// The paragraphs of the section that holds the caret.
TDocRange SectionRange(TDoc& doc, const TSection& section) {
    // A section whose last paragraph lies before its first is treated as one paragraph long.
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
        // One pair goes per round as long as two stand at the end: "A" followed by three pairs is
        // cut to "A" and one pair. A text without a closing pair gets one, so the delivery address
        // starts in a paragraph of its own.
        while (t.size() >= 4 && endsInPair() && t[t.size() - 4] == u'\r' && t[t.size() - 3] == u'\n')
            t.resize(t.size() - 2);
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
    // The text is passed on as UTF-16 with the low byte first: U+20AC becomes the bytes AC 20.
    std::vector<uint8_t> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[i * 2] = uint8_t(text[i] & 0xFF);
        bytes[i * 2 + 1] = uint8_t(text[i] >> 8);
    }
    const TDocPos end = doc.InsertText(bytes, start, 0);
    doc.Caret = end;
    // A text that ends in CR LF leaves the caret at offset 0 of the following paragraph, which is
    // not part of the address. If two such lines start in paragraph 7, the insertion ends at
    // paragraph 9, offset 0, and lastPar is 8.
    const int32_t lastPar = end.Par > start.Par && end.Offset == 0 ? end.Par - 1 : end.Par;
    const TDocRange range{start, TDocPos{lastPar, std::max(doc.ParLength(lastPar) - 1, 0), 0, 0}};
    // The style comes first, and the indent and spacing then go on top of it as direct formatting.
    ApplyStyle(doc, nullptr, &range, nullptr, nullptr, true, style);
    TParFormat indent = UndefinedParFormat();
    SetParAttr(indent, kParLeftIndent, std::clamp(leftIndent, 0, 31680));
    doc.FormatParagraphs(nullptr, &range, indent);
    TParFormat spacing = UndefinedParFormat();
    SetParAttr(spacing, kParSpaceBefore, std::clamp(spaceBefore, 0, 31680));
    // Only the first paragraph gets the space before. It moves the address down as a block without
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
        // The width is kept at 1 or more. The line count and height are read between this layout
        // and the second Reformat call, which closes the measurement for the paragraph.
        par.Reformat(true, std::max(params[kTextWidth], 1));
        if (p == start.Par && par.LineCount() > 0) lineHeight = par.LineAt(0)->Height;
        lines += par.LineCount();
        par.Reformat(false, 0);
    }
    // Three lines of 240 with 1440 before them give 2160. The product is formed in 64 bits and
    // capped, so a very long address cannot overflow.
    return int32_t(std::min<int64_t>(int64_t(lineHeight) * lines + std::max(spaceBefore, 0), INT32_MAX));
}

}  // namespace

void InsertEnvelope(TDoc& doc, std::u16string_view address, std::u16string_view returnAddress, bool reuse) {
    doc.CheckPos(doc.Caret);
    if (doc.StoryOfPar(doc.Caret.Par) != kStoryMain || doc.HeaderFooterText)
        throw EEditRefused("Envelopes go in the main text");
    if (IsTablePar(doc, doc.Caret.Par)) throw EEditRefused("An envelope cannot go in a table");
    const TEnvelopeOptions& options = EnvelopeOptions;
    // Both sides are checked before the break is inserted, so a bad size cannot leave a half-made
    // envelope section behind.
    if (options.Width < kMinPageSize || options.Height < kMinPageSize || options.Width > kMaxPageSize ||
        options.Height > kMaxPageSize)
        throw EEditRefused("The envelope size is out of range");
    if (doc.Selection) doc.Selection->Clear();
    doc.RebuildSectionIndex();
    const TSection* here = doc.SectionOfPar(doc.Caret.Par);
    // The caret's paragraph has to open its section and hold no more than its paragraph mark.
    const bool emptyFirst = here && doc.Caret.Par == here->FirstPar && doc.ParLength(doc.Caret.Par) <= 1;
    // Such an empty paragraph is used as it stands if the caller allows reuse or the document
    // already has several sections. A blank document of one section still gets a break when reuse
    // is false.
    if (!(emptyFirst && (reuse || doc.Sections.Count > 1))) {
        // A page break, the code unit 0 and the break kind: a section break.
        const std::vector<uint8_t> bytes{0x0C, 0, 0, 0, uint8_t(kBreakNewPage)};
        const TDocPos after = doc.InsertText(bytes, doc.Caret, 0, kTextSectionMarkers);
        doc.Caret = after;
        // The break adds a section, so the index has to be rebuilt before the caret's section is
        // looked up.
        doc.RebuildSectionIndex();
        TSection* made = doc.SectionOfPar(doc.Caret.Par);
        if (!made) throw EEditRefused("The envelope section could not be made");
        // The blocks go into the header and footer story; the caret stays
        // at the start of the new section.
        const TDocPos caret = doc.Caret;
        // One block for each header and footer slot, so the new section refers to its own empty
        // ones.
        TField* refs[kHeaderFooterSlots];
        for (TField*& r : refs) r = AddEmptyHeaderFooterBlock(doc);
        doc.Caret = caret;
        // The blocks added paragraphs, so the index is rebuilt and the section looked up afresh;
        // the pointer in made is not used past this point.
        doc.RebuildSectionIndex();
        SetSectionHeaderRefs(doc, *doc.SectionOfPar(doc.Caret.Par), refs);
        doc.PendingTypingFormat = false;
    }
    doc.RebuildSectionIndex();
    // Looked up after the last rebuild, for both the new section and a reused one.
    TSection& section = *doc.SectionOfPar(doc.Caret.Par);

    // The envelope's page: its size across, no margins.
    TPageParams page;
    ClearPageParams(page);
    // The longer side always becomes the width, whichever option holds it: 5000 by 9000 gives a
    // page 9000 wide and 5000 high.
    page[kPageWidth] = std::max(options.Width, options.Height);
    page[kPageHeight] = std::min(options.Width, options.Height);
    for (const int32_t n : {kMarginLeft, kMarginRight, kMarginTop, kMarginBottom, kHeaderDistance, kFooterDistance})
        page[n] = 0;
    page.SetByteAt(kPageOrientationByte, 1);
    // Taken as plain positions before the page is formatted, so both format calls work on the same
    // paragraphs without going back to the section object.
    const TDocRange sectionRange = SectionRange(doc, section);
    FormatPage(doc, page, &sectionRange);
    TSectionFormat format;
    format.BreakKind = kKeepBreakKind;
    ApplySectionFormat(doc, &sectionRange, format);

    // The envelope styles the document lacks.
    const TStyleList& source = EnvelopeStyleDocument();
    // The import works on the style list held by info, which starts from the document's styles;
    // the document receives the result through FormatStyleList.
    auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
    TImportStylesInfo import(&source);
    // A style the document already has is not queued, so its own formatting of envelope addresses
    // is kept.
    for (const int32_t builtIn : {kStyleEnvelopeAddress, kStyleEnvelopeReturn})
        if (doc.Styles.IndexOfBuiltIn(builtIn) < 0) import.Queue.Add(source.IndexOfBuiltIn(builtIn));
    if (import.Queue.Count > 0) {
        info->Styles->ImportStyles(import, nullptr, false);
        FormatStyleList(doc, nullptr, nullptr, std::move(info));
    }
    // The indexes are read after the import, since before it either style may not have been in the
    // list.
    const int32_t addressStyle = doc.Styles.IndexOfBuiltIn(kStyleEnvelopeAddress);
    const int32_t returnStyle = doc.Styles.IndexOfBuiltIn(kStyleEnvelopeReturn);
    if (addressStyle < 0 || returnStyle < 0) throw EEditRefused("The envelope styles are missing");

    const int32_t width = page[kPageWidth], height = page[kPageHeight];
    // Positions are given in ten-thousandths of the page side: 500 of a width of 9000 gives 450.
    // The 64-bit product avoids overflow, and fractions are dropped.
    auto part = [](int32_t size, int32_t tenThousandths) { return int32_t(int64_t(size) * tenThousandths / 10000); };
    // The delivery address follows the return address in the text, so the height already used
    // comes off its spacing. On a page 5000 high, a top of 5000 ten-thousandths is 2500; with 1200
    // taken, 1300 remains, and the result never goes below 0. Without a return address nothing is
    // taken off.
    int32_t taken = 0;
    if (!returnAddress.empty())
        taken = InsertAddress(doc, TrimAddress(returnAddress, true), returnStyle, part(width, options.RA_Left),
                              part(height, options.RA_Top));
    InsertAddress(doc, TrimAddress(address, false), addressStyle, part(width, options.DA_Left),
                  std::max(0, part(height, options.DA_Top) - taken));
    doc.PendingTypingFormat = false;
    doc.CurrentPostActions().Caret = doc.Caret;
}

// ---- the manual hyphenation pass ----

namespace {

// One word the layout offers at the end of a line: its letters (without
// optional hyphens), where each letter stands, its points as letter counts
// and the letters that fit the line.
struct TOfferedWord {
    // A Start of -1 means that the line exists but offers no word.
    int32_t Start = -1, End = -1;
    int32_t Language = 0;
    std::u16string Letters;
    std::vector<int32_t> At;  // the paragraph position of each letter
    std::vector<int32_t> Points;
    int32_t Fits = 0;
};

// Lays the paragraph out at the page's text width with the session on its
// line, and reads what the layout reports there; false when the paragraph
// has no such line.
bool QueryLine(TDoc& doc, int32_t p, int32_t line, TOfferedWord& word) {
    TPar& par = *doc.Par(p);
    TPageParams params;
    const TDocPos caret = doc.Caret;
    // The page parameters are read at the caret, so it is moved into the paragraph for that one
    // call and then put back.
    MakeDocPos(p, 0, doc.Caret);
    doc.CaretPageParams(params);
    doc.Caret = caret;
    // The session names the paragraph and line before the layout runs, and Word is emptied so that
    // a result from an earlier query cannot be mistaken for this one.
    doc.HyphenSession.Par = p;
    doc.HyphenSession.Line = line;
    doc.HyphenSession.Word = THyphenSessionWord{};
    par.Reformat(true, std::max(params[kTextWidth], 1));
    // Paragraph and line go back to -1 as soon as the layout is done; Word keeps what was found
    // and is read further down.
    doc.HyphenSession.Par = doc.HyphenSession.Line = -1;
    const bool exists = line < par.LineCount();
    int32_t lineEnd = 0;
    // The position just behind the line's last character, noted while the lines are still laid out
    // at the page's width.
    if (exists) lineEnd = par.LineAt(line)->First + par.LineAt(line)->Count;
    par.Reformat(false, 0);
    doc.InvalidateFromPar(p);
    if (!exists) return false;
    const THyphenSessionWord& found = doc.HyphenSession.Word;
    word = TOfferedWord{};
    // True with Start left at -1 lets the caller go on to the next line, whereas false ends its
    // loop over the paragraph.
    if (found.Start < 0 || found.End > par.Length) return true;
    word.Start = found.Start;
    word.End = found.End;
    TCharFormat format;
    par.RawCharFormatAt(found.Start, format);
    // The language at the word's first character counts for the whole word.
    word.Language = format[kCharLanguage];
    const TPlainText plain(par);
    for (int32_t k = found.Start; k < found.End; ++k) {
        if (plain.Text[k] == kCharOptionalHyphen) continue;
        word.Letters.push_back(plain.Text[k]);
        word.At.push_back(k);
    }
    // Points arrive as paragraph positions and become letter counts that include the letter at the
    // point. For a word at 10 to 16 with an optional hyphen at 13, the letters stand at 10, 11,
    // 12, 14, 15 and 16, so point 14 means 4 letters. A point that falls on no letter is dropped.
    for (const int32_t point : found.Points) {
        const auto it = std::find(word.At.begin(), word.At.end(), point);
        if (it == word.At.end()) continue;
        const int32_t letters = int32_t(it - word.At.begin()) + 1;
        word.Points.push_back(letters);
        // The last point in front of the line's end stays in Fits; it remains 0 when none fits.
        if (point < lineEnd) word.Fits = letters;
    }
    return true;
}

}  // namespace

bool HyphenateManually(TDoc& doc, const THyphOptions& options) {
    // Spelling as you type is off while the pass runs.
    const int32_t savedFlags = GeneralOptions.SCFlags;
    GeneralOptions.SCFlags &= ~kSpellAsYouType;
    // The destructor puts the saved flags back on every way out, exceptions included.
    struct TRestore {
        int32_t Flags;
        ~TRestore() { GeneralOptions.SCFlags = Flags; }
    } restore{savedFlags};
    THyphOptions applied = options;
    doc.PerformCmdData(kCmdHyphenationOptions, reinterpret_cast<intptr_t>(&applied));

    std::vector<TDocRange> ranges;
    if (doc.Selection && !IsEmptyFragment(doc.Selection.get())) {
        // The ranges are copied because the selection is cleared before each word is shown.
        for (int32_t i = 0; i < doc.Selection->Count(); ++i) ranges.push_back(*doc.Selection->GetRange(i));
    } else {
        const int32_t story = doc.StoryOfPar(doc.Caret.Par);
        const int32_t last = doc.StoryLastPar(story);
        TDocRange all;
        MakeDocPos(doc.StoryFirstPar(story), 0, all.Start);
        MakeDocPos(last, std::max(doc.ParLength(last) - 1, 0), all.End);
        ranges.push_back(all);
    }
    // Sorted by start, so that the changes made for one range can only move the ranges that come
    // after it.
    std::sort(ranges.begin(), ranges.end(), [](const TDocRange& a, const TDocRange& b) {
        return a.Start.Par != b.Start.Par ? a.Start.Par < b.Start.Par : a.Start.Offset < b.Start.Offset;
    });

    bool cancelled = false;
    int32_t skipped = 0;
    // Changes move the later ranges of the same paragraph.
    int32_t shiftPar = -1, shift = 0;
    for (const TDocRange& given : ranges) {
        if (cancelled) break;
        TDocRange range = given;
        if (range.End.Par < range.Start.Par) std::swap(range.Start, range.End);
        // If the earlier ranges added two characters to this paragraph, a range from 40 to 60 now
        // lies at 42 to 62.
        if (range.Start.Par == shiftPar) range.Start.Offset += shift;
        if (range.End.Par == shiftPar) range.End.Offset += shift;
        for (int32_t p = std::max(range.Start.Par, 0); p <= range.End.Par && p < doc.Pars.Count && !cancelled; ++p) {
            if (doc.IsParHidden(p)) continue;
            if (doc.Par(p)->Format.NoHyphenation) {
                ++skipped;
                continue;
            }
            const int32_t from = p == range.Start.Par ? range.Start.Offset : 0;
            int32_t to = p == range.End.Par ? range.End.Offset : doc.ParLength(p);
            // The shift counts changes in one paragraph only. It starts again at 0 in a new
            // paragraph and goes on adding up when a later range returns to the same one.
            if (p != shiftPar) shiftPar = p, shift = 0;
            TOfferedWord word;
            // Each line is laid out anew, so a hyphen placed on one line already shapes the words
            // offered on the next. The loop ends at the first line number the paragraph does not
            // have.
            for (int32_t line = 0; QueryLine(doc, p, line, word); ++line) {
                // Only the start of the word has to lie in the range; a word that begins inside
                // and runs past the end is still offered.
                if (word.Start < 0 || word.Start < from || word.Start >= to) continue;
                TDocPos at;
                MakeDocPos(p, word.Start, at);
                doc.Selection->Clear();
                doc.Caret = at;
                int32_t chosen = 0;
                // A false result ends the whole pass. Words handled before it keep their changes.
                if (!ShowManualHyphenationDialog(word.Letters, word.Language, word.Points, chosen, 1, word.Fits)) {
                    cancelled = true;
                    break;
                }
                // The word's own optional hyphens go, last first.
                std::vector<int32_t> hyphens;
                {
                    const TPlainText plain(*doc.Par(p));
                    for (int32_t k = word.Start; k < word.End; ++k)
                        if (plain.Text[k] == kCharOptionalHyphen) hyphens.push_back(k);
                }
                const int32_t removed = int32_t(hyphens.size());
                // Going backwards keeps the remaining positions right: of hyphens at 13 and 16,
                // deleting 16 first leaves 13 where it was.
                for (auto it = hyphens.rbegin(); it != hyphens.rend(); ++it) {
                    const int32_t k = *it;
                    TDocPos a, b;
                    MakeDocPos(p, k, a);
                    MakeDocPos(p, k + 1, b);
                    doc.PerformCmdArgs(kCmdDeleteText, 0, reinterpret_cast<intptr_t>(&b),
                                       reinterpret_cast<intptr_t>(&a));
                }
                to -= removed;
                shift -= removed;
                // With 0 or the full word length no hyphen is typed, but the word's old optional
                // hyphens are gone all the same.
                if (chosen > 0 && chosen < int32_t(word.Letters.size())) {
                    doc.Selection->Clear();
                    // With the optional hyphens removed, letter counts match paragraph offsets
                    // again: 3 letters of a word starting at 10 put the caret at 13.
                    MakeDocPos(p, word.Start + chosen, doc.Caret);
                    TMemory hyphen;
                    hyphen.AppendWideString(u"\u00AD");
                    doc.PerformCmdData(kCmdTypeText, reinterpret_cast<intptr_t>(&hyphen));
                    ++to;
                    ++shift;
                }
            }
        }
    }
    // Runs after a cancelled pass as well, since words may have been changed before it was
    // stopped.
    doc.Relayout();
    if (!cancelled) {
        if (skipped == 0) {
            ShowMsg("Hyphenation is complete.", kMsgInformation, kButtonsOK);
        } else {
            ShowMsg("Hyphenation is complete.\r\rVellumix skipped over " + std::to_string(skipped) +
                            " paragraph(s) which had the \"Do not hyphenate\" attribute set. If you now want to "
                            "hyphenate these paragraphs either automatically or manually, you must first toggle the "
                            "\"Do not hyphenate\" attribute off for these paragraphs (\"Format | Paragraph...\" "
                            "dialog, \"Line and Page Breaks\" tab).",
                    kMsgInformation, kButtonsOK);
        }
    }
    // True also when no word was offered at all; only a cancelled dialog gives false.
    return !cancelled;
}

}  // namespace vlx
