// The DOCX writer's body: stories (the main text, a header or footer, a
// note) as w:p elements with their runs, text, breaks and special
// characters; complex fields, bookmarks and note references; section
// properties with the header and footer parts they refer to; tables with
// the column grid built from all cell edges.

#include <algorithm>
#include <unordered_map>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/docx/docx_writer_parts.h"
#include "formats/office/docx/docx_writer_state.h"
#include "formats/save.h"
#include "formats/writer_output.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// How deep notes and header or footer texts may nest inside one another in
// a damaged model before the writer stops following them.
constexpr int32_t kMaxNesting = 4;

// Widens byte by byte without decoding UTF-8, so the argument has to be plain ASCII. The callers
// here pass part name stems and decimal numbers.
std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// One story being written.
struct TStory {
    TDocxWriteState& S;
    TDoc& Doc;
    // Taken by WriteStory from the story of the range's first paragraph. It decides which note
    // number element is written, and section breaks and the paragraph count are handled in the
    // main story alone.
    int32_t Kind = kStoryMain;
    // At 0 a table paragraph starts a w:tbl. At any other value WriteRange writes table paragraphs
    // as ordinary ones: above 0 inside a table's cells, and -1 for the whole story when the range
    // holds no tables.
    int32_t TableDepth = 0;
    TDocRange Range{};
    // Fields whose end came behind a paragraph's end mark. WriteParagraph writes these ends at the
    // start of the next paragraph it creates.
    std::vector<TField*> PendingEnds;
    // The paragraph being written.
    TXML* P = nullptr;
    // The run that takes the next text or break. Null makes EnsureRun start a new one, so clearing
    // it is how a format change or an element between runs splits the text.
    TXML* Run = nullptr;
    // The running character format. Attribute codes in the paragraph's text change it one value at
    // a time, and each new run is written from its state at that moment.
    TCharFormat Char{};
    int32_t Style = 0;
    // Set once the paragraph's end mark, or the end of a cell, row or section, has been read.
    // Field ends found after it wait for the next paragraph, unless this is the last one of the
    // range.
    bool ParagraphEndPassed = false;
    bool LastOfRange = false;
    // Fields started in this story and not yet ended. WriteFieldEnd ignores a field that is not in
    // here, so a field that began before the range, or was skipped as text only, leaves no stray
    // end.
    std::vector<TField*> OpenFields;
    // On while a run for a field's own characters is created. EnsureRun then leaves the font out
    // of that run's properties.
    bool FieldCodeMode = false;
    uint8_t NoteRefMode = 0;  // 1 footnote, 2 endnote reference
    // The drop cap whose letters stand in a paragraph of their own, until
    // its field ends; the container and paragraph index for the rest.
    TField* DropCap = nullptr;
    TXML* Container = nullptr;
    int32_t ParIndex = -1;

    TStory(TDocxWriteState& s) : S(s), Doc(s.Doc) {}
};

// Declared ahead because the writers call each other in a circle: a story writes paragraphs, a
// paragraph can hold a note mark or a section end, and these write the note's or header's text as
// a story again. TDocxWriteState::Depth limits that circle.
void WriteStory(TDocxWriteState& s, const TDocRange& range, TXML* partRoot, TXML& container);
void WriteRange(TStory& st, TDocRange range, TXML& container);
TParFormat ReducedParFormat(TDocxWriteState& s, const TParFormat& own);

// ---------------------------------------------------------------- runs

void EndRun(TStory& st) { st.Run = nullptr; }

// Returns the open run, or starts one at the paragraph's end with the properties in which the
// running format differs from the paragraph style. The format is read at creation only, so a later
// change to Char, NoteRefMode or FieldCodeMode takes effect only after EndRun.
TXML* EnsureRun(TStory& st) {
    if (st.Run) return st.Run;
    TXML& p = *st.P;
    if (p.ChildCount() > 0) {
        TXML* last = p.ChildAt(p.ChildCount() - 1);
        // A run with no children, or with its properties alone, is left over from a format that
        // changed again before any content came. It is removed so that empty runs do not pile up.
        if (last->Name == "w:r" &&
            (last->ChildCount() == 0 || (last->ChildCount() == 1 && last->ChildAt(0)->Name == "w:rPr"))) {
            p.Delete(p.ChildCount() - 1);
            ReleaseXml(last);
        }
    }
    st.Run = p.AddWChild("r");
    TCharFormat format = st.Char;
    // The style index is checked against both the style table and the list of style formats. If
    // either check fails, the default character format is the base.
    TCharFormat base = st.S.Doc.Styles.ValidIndex(st.Style) && size_t(st.Style) < st.S.StyleChars.size()
                               ? st.S.StyleChars[size_t(st.Style)]
                               : DefaultCharFormat();
    // Entry 0 is the footnote format and entry 1 the endnote format. Merging it into the base
    // keeps attributes that the note format already gives out of the reference's run.
    if (st.NoteRefMode) MergeCharFormat(base, st.Doc.NoteFormats[st.NoteRefMode - 1]);
    ExcludeEqualCharAttrs(format, base);
    // Set after the comparison, so the reference style is not dropped as an equal value. Outside a
    // note reference the run names no character style.
    format[kCharStyle] = st.NoteRefMode == 1   ? kDocxFootnoteRefStyle
                         : st.NoteRefMode == 2 ? kDocxEndnoteRefStyle
                                               : kUndefined32;
    if (st.FieldCodeMode) format[kCharFont] = kUndefined32;
    WriteDocxRunProps(format, *st.Run);
    return st.Run;
}

// Text goes on in the run's last w:t only while that is the run's last child. After a tab or break
// a new w:t is added, so the order of text and special characters is kept.
TXML* EnsureText(TStory& st) {
    TXML* run = EnsureRun(st);
    if (run->ChildCount() > 0) {
        TXML* last = run->ChildAt(run->ChildCount() - 1);
        if (last->Name == "w:t") return last;
    }
    return run->AddWChild("t");
}

// ---------------------------------------------------------------- fields

void WriteFieldEnd(TStory& st, TField* f);

// Writes the note's text into the notes part first, then the reference in a run of its own.
// NoteRefMode stays set when this returns, so the mark's text up to the field's end also gets the
// reference style; WriteFieldEnd resets it.
void WriteNoteReference(TStory& st, TField* mark) {
    TDocxWriteState& s = st.S;
    TField* text = mark->Linked;
    // Kind is 1 for a footnote and 2 for an endnote, the numbering NoteRefMode uses too. A mark
    // with no linked text counts as a footnote.
    const int32_t kind = text && text->NoteKind == 1 ? 2 : 1;
    TXML* root = EnsureDocxNotesPart(kind, s);
    // The number is taken before the note's text is written, because a note inside that text draws
    // from the same counter. If this note gets 5, a nested one of the same kind gets 6.
    const std::string id = DocxInt(s.NextNoteId[kind - 1]++);
    if (text && text->Class == kFieldNoteText && s.Depth < kMaxNesting) {
        TXML* note = root->AddWChild(kind == 2 ? "endnote" : "footnote");
        note->AddWAttr("id", id);
        const TDocRange range = st.Doc.FieldRange(*text);
        ++s.Depth;
        WriteStory(s, range, root, *note);
        --s.Depth;
        // A note needs at least one paragraph, so an empty text gives an empty one.
        if (note->ChildCount() == 0) note->AddWChild("p");
    }
    // The open run has to end before the mode is set, otherwise EnsureRun would return it with the
    // properties of the text before the mark.
    EndRun(st);
    st.NoteRefMode = uint8_t(kind);
    TXML* reference = EnsureRun(st)->AddWChild(kind == 2 ? "endnoteReference" : "footnoteReference");
    // For a mark that is not numbered automatically, this tells the reader to show no number of
    // its own: the characters that follow in the field are the mark.
    if (!(mark->FieldFlags & kFieldAutoNumbered)) reference->AddWAttr("customMarkFollows", "1");
    reference->AddWAttr("id", id);
}

// Writes what stands at a field's start and notes the field as open. The text-only return comes
// before that note, which is why the matching WriteFieldEnd finds nothing and writes nothing.
void WriteFieldStart(TStory& st, TField* f) {
    TDocxWriteState& s = st.S;
    // Text only: fields, bookmarks, note references and anchored shapes
    // give their text and nothing of their own (nor their ends).
    if ((s.Out.Options.Flags & soTextOnly) && (f->Class == kFieldInstruction || f->Class == kFieldBookmark ||
                                               f->Class == kFieldNoteMark || f->Class == kFieldShapeAnchor))
        return;
    switch (f->Class) {
        case kFieldInstruction: {
            // The field code gets a run of its own: begin, the instruction and the separator. The
            // text after it, up to the field's end, is the result and starts a new run in its
            // normal format.
            EndRun(st);
            st.FieldCodeMode = true;
            TXML* run = EnsureRun(st);
            run->AddWChild("fldChar")->AddWAttr("fldCharType", "begin");
            TXML* instr = run->AddWChild("instrText");
            instr->AddAttr("xml:space", "preserve");
            instr->Text = u" " + f->Text + u" ";
            // An index entry has no result to show, so it goes without the separator, and its end
            // mark follows the instruction directly.
            if (f->Type != kFieldTypeIndexEntry) run->AddWChild("fldChar")->AddWAttr("fldCharType", "separate");
            st.FieldCodeMode = false;
            EndRun(st);
            break;
        }
        case kFieldBookmark:
            if (!f->IsHiddenBookmark()) {
                TXML* start = st.P->AddWChild("bookmarkStart");
                // The end is written with the same id from FieldIds, and that is what pairs the
                // two elements. WriteDocxContent fills the map before any story is written.
                start->AddWAttrInt("id", s.FieldIds[f]);
                start->AddWAttrW("name", f->Text);
                // Without this the next text would be appended to the run that stands before the
                // bookmark's start, and so fall outside the bookmark.
                EndRun(st);
            }
            break;
        case kFieldNoteMark: WriteNoteReference(st, f); break;
        case kFieldNoteNumber:
            // The number at the head of a note's text takes the reference style of its story:
            // footnote, endnote, or none elsewhere. The mode is read when the next run is created.
            st.NoteRefMode = st.Kind == kStoryFootnotes ? 1 : st.Kind == kStoryEndnotes ? 2 : 0;
            EndRun(st);
            break;
        case kFieldShapeAnchor:
            if (auto* shape = dynamic_cast<TShape*>(f->Object)) WriteDocxShape(*shape, *EnsureRun(st), s);
            break;
        default: break;
    }
    // Classes that write nothing at their start are kept too. Their end then takes the same path
    // and simply removes them.
    st.OpenFields.push_back(f);
}

// Writes a field's end if its start was written in this story. An end behind the paragraph's end
// mark is put off to the next paragraph, except in the last paragraph of the range, where no other
// follows. A drop cap is handled first, since its end splits the paragraph in two.
void WriteFieldEnd(TStory& st, TField* f) {
    if (f->Class == kFieldDropCap) {
        st.OpenFields.erase(std::remove(st.OpenFields.begin(), st.OpenFields.end(), f), st.OpenFields.end());
        if (f != st.DropCap || !st.Container) return;
        // The rest of the paragraph in a paragraph of its own.
        st.DropCap = nullptr;
        // From here on P is the second paragraph, so the loop in WriteParagraph carries on into it
        // without knowing of the split.
        TDoc& doc = st.Doc;
        st.P = st.Container->AddWChild("p");
        if (st.ParIndex >= 0 && st.ParIndex < doc.Pars.Count) {
            TParFormat own = doc.Par(st.ParIndex)->Format;
            // The letters' paragraph already carries the page break. Repeating it here would put
            // the rest of the text on another page than its drop cap.
            own.PageBreakBefore = 0;
            WriteDocxParProps(ReducedParFormat(st.S, own), *st.P, st.S, nullptr, st.Style);
        }
        EndRun(st);
        return;
    }
    const auto open = std::find(st.OpenFields.begin(), st.OpenFields.end(), f);
    if (open == st.OpenFields.end()) return;
    if (st.ParagraphEndPassed && !st.LastOfRange) {
        // Moved rather than dropped: the next paragraph puts the field back among the open ones
        // and calls this method again, now with the end mark flag cleared.
        st.OpenFields.erase(open);
        st.PendingEnds.push_back(f);
        return;
    }
    st.OpenFields.erase(open);
    switch (f->Class) {
        case kFieldInstruction:
            // The end character stands in its own run, in the same way as the begin character, so
            // neither the result before it nor the text after it shares that run.
            EndRun(st);
            st.FieldCodeMode = true;
            EnsureRun(st)->AddWChild("fldChar")->AddWAttr("fldCharType", "end");
            st.FieldCodeMode = false;
            EndRun(st);
            break;
        case kFieldBookmark:
            if (!f->IsHiddenBookmark()) {
                st.P->AddWChild("bookmarkEnd")->AddWAttrInt("id", st.S.FieldIds[f]);
                EndRun(st);
            }
            break;
        case kFieldNoteMark:
        case kFieldNoteNumber:
            // Back to normal text: the next run is compared with the paragraph style alone and
            // gets no reference style.
            st.NoteRefMode = 0;
            EndRun(st);
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- sections

void WriteHeaderFooter(TDocxWriteState& s, int32_t slot, TSection& section, TXML& sectPr) {
    // Writes one header or footer as a part of its own and refers to it from sectPr. Nothing is
    // written for a missing text, for one nested too deeply, or for a section that has no
    // paragraph in the written range.
    TField* block = section.HeaderFooter[slot];
    if (!block || s.Depth >= kMaxNesting) return;
    TDoc& doc = s.Doc;
    // A copy to the clipboard made while a header, footer or note is edited
    // takes no headers and footers.
    if (SaveMarks.ClipboardCopy && (doc.HeaderFooterMode() || CaretStory(doc) != kStoryMain)) return;
    if (!(section.FirstPar <= s.Range.End.Par && section.LastPar >= s.Range.Start.Par)) return;
    // A section without a reference takes over the previous section's header. So an empty text may
    // be left out only in the section where the range begins. With the range starting at paragraph
    // 0, an empty header of a section starting at 10 is still written, which keeps the earlier
    // header from showing there.
    if (s.Out.IsEmptyTextBlock(block) && s.Range.Start.Par >= section.FirstPar) return;
    const bool header = IsHeaderSlot(slot);
    static constexpr std::string_view kTypes[6] = {"even", "default", "even", "default", "first", "first"};
    // Headers and footers count separately, so a number of 2 gives header2.xml or footer2.xml.
    const int32_t number = header ? s.NextHeaderNo++ : s.NextFooterNo++;
    const std::u16string file = Widen(header ? "header" : "footer") + Widen(DocxInt(number)) + u".xml";
    TXML* root = s.NewRoot(header ? "w:hdr" : "w:ftr", u"word/" + file);
    root->PreserveSpace = 1;
    AddDocxNamespaces(*root, TDocxNamespaceSet::Document);
    AddContentOverride("/word/" + Utf16ToUtf8(file), WordprocessingContentType(header ? "header" : "footer"), s);
    // The reference stands in the section properties of the main document, so the relationship
    // belongs to the document's root, whichever part is being written.
    const std::string id =
            AddDocxRelationship(s.DocumentRoot, OoxmlRelationshipType(header ? "header" : "footer"), file, false, s);
    TXML* reference = sectPr.AddWChild(header ? "headerReference" : "footerReference");
    reference->AddWAttr("type", kTypes[slot]);
    reference->AddAttr("r:id", id);
    const TDocRange range = doc.FieldRange(*block);
    ++s.Depth;
    WriteStory(s, range, root, *root);
    --s.Depth;
    if (root->ChildCount() == 0) root->AddWChild("p");
}

// Adds the section's properties as the last child of parent, which is the properties of the
// paragraph ending the section or, for the final section, the body. The elements are added in the
// schema's order; a new one has to go in at its place there.
void WriteSectPr(TDocxWriteState& s, TSection& section, TXML& parent) {
    TDoc& doc = s.Doc;
    TXML* sectPr = parent.AddWChild("sectPr");
    // The header and footer references come first in the schema's order,
    // in the order the document holds their texts (which the reader keeps).
    int32_t slots[kHeaderFooterSlots];
    int32_t starts[kHeaderFooterSlots];
    for (int32_t slot = 0; slot < kHeaderFooterSlots; ++slot) {
        slots[slot] = slot;
        const TField* block = section.HeaderFooter[slot];
        // Slots without a text sort to the end, where WriteHeaderFooter returns at once for them.
        // The stable sort keeps slot order among equals.
        starts[slot] = block ? doc.FieldRange(*block).Start.Par : INT32_MAX;
    }
    std::stable_sort(std::begin(slots), std::end(slots), [&](int32_t a, int32_t b) { return starts[a] < starts[b]; });
    for (const int32_t slot : slots) WriteHeaderFooter(s, slot, section, *sectPr);
    const TPageParams& p = section.PageParams;
    TXML* footnotePr = sectPr->AddWChild("footnotePr");
    WriteDocxNotePr(section.FootnoteSettings, *footnotePr, false);
    TXML* endnotePr = sectPr->AddWChild("endnotePr");
    WriteDocxNotePr(section.EndnoteSettings, *endnotePr, true);
    // WordprocessingML states in a section how that section begins, while the model keeps the
    // break with the section it ends. The kind is therefore read from the section before, and the
    // first section gets none. Other kinds write no type, which readers take as a new page.
    const int32_t index = doc.Sections.IndexOf(&section);
    if (index > 0) {
        const uint8_t kind = doc.Sections.Item(index - 1)->Format.BreakByte();
        if (kind == kBreakContinuous) sectPr->AddWChild("type")->AddWVal("continuous");
        if (kind == 2) sectPr->AddWChild("type")->AddWVal("evenPage");
        if (kind == 3) sectPr->AddWChild("type")->AddWVal("oddPage");
    }
    TXML* size = sectPr->AddWChild("pgSz");
    size->AddWAttrInt("w", p[kPageWidth]);
    size->AddWAttrInt("h", p[kPageHeight]);
    if (p.ByteAt(kPageOrientationByte) == 1) size->AddWAttr("orient", "landscape");
    TXML* margins = sectPr->AddWChild("pgMar");
    margins->AddWAttrInt("top", p[kMarginTop]);
    margins->AddWAttrInt("right", p[kMarginRight]);
    margins->AddWAttrInt("bottom", p[kMarginBottom]);
    margins->AddWAttrInt("left", p[kMarginLeft]);
    margins->AddWAttrInt("header", p[kHeaderDistance]);
    margins->AddWAttrInt("footer", p[kFooterDistance]);
    margins->AddWAttr("gutter", "0");
    if (p[kLineNumberStep] > 0) {
        TXML* lines = sectPr->AddWChild("lnNumType");
        lines->AddWAttrInt("countBy", p[kLineNumberStep]);
        if (p[kLineNumberDistance] > 0) lines->AddWAttrInt("distance", p[kLineNumberDistance]);
        // The written value is one less than the section's and not below 0: 1 becomes 0, 5 becomes
        // 4, and 0 stays 0.
        lines->AddWAttrInt("start", std::max(p[kLineNumberStart] - 1, 0));
        if (p[kLineNumberRestart] == 1) lines->AddWAttr("restart", "newSection");
        if (p[kLineNumberRestart] == 2) lines->AddWAttr("restart", "continuous");
    }
    static constexpr std::string_view kPageNumbers[5] = {"decimal", "lowerLetter", "upperLetter", "lowerRoman",
                                                         "upperRoman"};
    TXML* numbers = sectPr->AddWChild("pgNumType");
    // A format outside the table's five entries falls back to decimal.
    numbers->AddWAttr("fmt", kPageNumbers[section.PageNumberFormat < 5 ? section.PageNumberFormat : 0]);
    // A start of -1 means no start of its own, so the attribute is left out and the numbering
    // continues.
    if (section.PageNumberStart != -1) numbers->AddWAttrInt("start", section.PageNumberStart);
    const TSectionFormat& f = section.Format;
    // Separate widths are written for 2 up to kMaxColumns columns, which also keeps the loop below
    // within the Columns array. A larger count is written as equal columns, with the number cut to
    // kMaxColumns.
    const bool unequal = !f.EqualColumns && f.ColumnCount > 1 && f.ColumnCount <= kMaxColumns;
    TXML* cols = sectPr->AddWChild("cols");
    if (unequal) cols->AddWAttr("equalWidth", "0");
    if (f.ColumnLine) cols->AddWAttr("sep", "1");
    cols->AddWAttrInt("space", f.ColumnGap);
    if (f.ColumnCount > 1) cols->AddWAttrInt("num", std::min(f.ColumnCount, kMaxColumns));
    if (unequal)
        for (int32_t c = 0; c < f.ColumnCount; ++c) {
            TXML* col = cols->AddWChild("col");
            col->AddWAttrInt("w", f.Columns[c].Width);
            // The last column has no gap behind it.
            if (c + 1 < f.ColumnCount) col->AddWAttrInt("space", f.Columns[c].GapAfter);
        }
    if (p.ByteAt(kSuppressEndnotesByte) == 1) sectPr->AddWChild("noEndnote");
    if (p.ByteAt(kTitlePageByte)) sectPr->AddWChild("titlePg");
}

// ---------------------------------------------------------------- paragraphs

// The paragraph format written for a paragraph's own format: the values
// that differ from its style's.
TParFormat ReducedParFormat(TDocxWriteState& s, const TParFormat& own) {
    TParFormat f = own;
    // An invalid style index is compared as style 0, while the paragraph's own index is put back
    // at the end.
    const int32_t style = s.Doc.Styles.ValidIndex(f.Style) ? f.Style : 0;
    if (size_t(style) < s.StylePars.size()) ExcludeEqualParAttrs(f, s.StylePars[size_t(style)]);
    // The two indents are written as a pair. If the style has a left indent of 720 and the
    // paragraph differs only in a first indent of 360, the comparison removes the 720; it is
    // restored here, so both values are written.
    if (!IsParAttrUndefined(f, kParFirstIndent) || !IsParAttrUndefined(f, kParLeftIndent)) {
        f.FirstIndent = own.FirstIndent;
        f.LeftIndent = own.LeftIndent;
    }
    ClearParAttr(f, kParInTable);
    f.Style = own.Style;
    return f;
}

// Writes positions start to end of paragraph i into parent; an end below 0 or past the length
// means the whole paragraph. The text is a sequence of two-byte characters and longer escapes,
// read once from front to back. Text is gathered until an escape comes, and the escape then
// changes the format, adds an element, or opens or closes a field. A paragraph with a drop cap
// gives two w:p elements.
void WriteParagraph(TStory& st, int32_t i, int32_t start, int32_t end, TXML& parent) {
    TDocxWriteState& s = st.S;
    TDoc& doc = st.Doc;
    if (i < 0 || i >= doc.Pars.Count) return;
    TPar& par = *doc.Par(i);
    const TMemory& t = *par.Text;
    const int32_t length = par.Length;
    if (end < 0 || end > length) end = length;
    start = std::clamp(start, 0, end);
    st.P = parent.AddWChild("p");
    st.Run = nullptr;
    st.ParagraphEndPassed = false;
    // Compared with the story's range, not with the cut passed in, so the end of a table cell does
    // not count as the end of the range.
    st.LastOfRange = i == st.Range.End.Par;
    st.Style = doc.Styles.ValidIndex(par.Format.Style) ? par.Format.Style : 0;
    st.Container = &parent;
    st.ParIndex = i;
    // A range that starts inside the paragraph leaves the drop cap's frame out, and the text is
    // written as an ordinary paragraph.
    st.DropCap = start == 0 && (par.Flags & kParHasDropCap) ? doc.FieldIndex().DropCapOfPar(i) : nullptr;
    if (st.DropCap) {
        // The letters' paragraph: the program's default format with the
        // drop cap's exact line height.
        const auto* data = dynamic_cast<const TDropCapData*>(st.DropCap->Object);
        TDocxDropCapProps frame;
        frame.Kind = data ? data->Kind : 1;
        frame.Lines = data ? data->Lines : 3;
        frame.Distance = data ? data->Distance : 0;
        TParFormat letters = DefaultParFormat();
        // The limits keep the height within the 16 bits of LineSpacing, which end at 32767.
        letters.LineSpacing = int16_t(std::clamp(data ? data->Height : 0, -31680, 31680));
        letters.LineRule = 0;
        letters.LeftIndent = par.Format.LeftIndent;
        // Keeps the letters on the same page as the paragraph they belong to.
        letters.KeepWithNext = 1;
        letters.PageBreakBefore = par.Format.PageBreakBefore;
        letters.Style = par.Format.Style;
        TParFormat f = ReducedParFormat(s, letters);
        ClearParAttr(f, kParShading);
        WriteDocxParProps(f, *st.P, s, &frame, st.Style);
    } else {
        WriteDocxParProps(ReducedParFormat(s, par.Format), *st.P, s, nullptr, st.Style);
    }
    // Attribute codes hold changes only, so the format in force at start has to be fetched first.
    // Otherwise a range beginning in the middle of bold text would lose the bold.
    doc.CharFormatAtParPos(i, start, st.Char);

    // The list is taken over before the loop, because WriteFieldEnd may add to PendingEnds. Each
    // field goes back among the open ones first, since an end that is not open is ignored.
    const std::vector<TField*> pending = std::move(st.PendingEnds);
    st.PendingEnds.clear();
    for (TField* f : pending) {
        st.OpenFields.push_back(f);
        WriteFieldEnd(st, f);
    }

    int32_t at = start > 0 ? par.OffsetOfPos(start) : 0;
    int32_t endByte = end >= length ? t.Size : par.OffsetAfterPos(end - 1);
    // Field ends directly behind the last position still belong to the range. Without them a field
    // that ends exactly where the range does would be closed only by the clean-up at the range's
    // end, or not in this paragraph. A zero unit marks an escape.
    while (endByte + kEscapeSize <= t.Size && ReadUnit(t.Data + endByte) == 0 &&
           EscapeCode(t.Data + endByte) == kEscFieldEnd)
        endByte += kEscapeSize;
    std::u16string text;
    const auto flushText = [&] {
        if (text.empty()) return;
        EnsureText(st)->Text += text;
        text.clear();
    };
    while (at < endByte) {
        const int32_t size = ItemSizeAt(t, at);
        const uint8_t* item = t.Data + at;
        at += size;
        if (size == 2) {
            text += char16_t(ReadUnit(item));
            continue;
        }
        // Gathered text has to go out before the escape is handled, since the escape may end the
        // run or add an element that belongs behind that text.
        flushText();
        const uint8_t code = EscapeCode(item);
        const int32_t value = EscapeValue(item);
        if (IsAttributeCode(code)) {
            // A code that repeats the value in force does not split the run.
            if (st.Char[code] != value) {
                st.Char[code] = value;
                EndRun(st);
            }
            continue;
        }
        switch (code) {
            case kEscSpecialChar:
                switch (value & 0xFF) {
                    case 2:
                    case 3:
                    case 4:
                    // These write nothing themselves, as the w:p element already stands for the
                    // paragraph's end. They only make the field ends behind them wait for the next
                    // paragraph.
                    case 5: st.ParagraphEndPassed = true; break;
                    case kCharColumnBreak: EnsureRun(st)->AddWChild("br")->AddWAttr("type", "column"); break;
                    case kCharLineBreak: EnsureRun(st)->AddWChild("br")->AddWAttr("type", "textWrapping"); break;
                    case kCharPageBreak: EnsureRun(st)->AddWChild("br")->AddWAttr("type", "page"); break;
                    case kCharTab: EnsureRun(st)->AddWChild("tab"); break;
                    // Goes into the text buffer like a normal character, so it ends up in the same
                    // w:t as its neighbours instead of being an element of its own.
                    case kCharNonBreakingSpace: text += u'\u00A0'; break;
                    case kCharNonBreakingHyphen: EnsureRun(st)->AddWChild("noBreakHyphen"); break;
                    case kCharOptionalHyphen: EnsureRun(st)->AddWChild("softHyphen"); break;
                    case kCharNoteNumber:
                        if (st.Kind == kStoryFootnotes) EnsureRun(st)->AddWChild("footnoteRef");
                        if (st.Kind == kStoryEndnotes) EnsureRun(st)->AddWChild("endnoteRef");
                        break;
                    default: break;
                }
                break;
            case kEscSectionBreak:
            case kEscCellEnd:
            case kEscRowEnd: {
                st.ParagraphEndPassed = true;
                if (code != kEscSectionBreak) break;
                TSection* ended = HandleTo<TSection>(THandle(value));
                // Section properties belong to the main text; a break met in a note or a header
                // adds none.
                if (!ended || st.Kind != kStoryMain) break;
                TXML* pPr = st.P->Child("w:pPr");
                // Child gives a null node, not a null pointer, when nothing is found. The
                // properties must be the paragraph's first child, so a new node is inserted at 0,
                // in front of the runs already written.
                if (pPr->IsNull()) {
                    pPr = NewXmlNode();
                    pPr->Name = "w:pPr";
                    st.P->Insert(0, pPr);
                }
                WriteSectPr(s, *ended, *pPr);
                break;
            }
            case kEscObject:
                if (auto* shape = HandleTo<TShape>(THandle(value))) WriteDocxShape(*shape, *EnsureRun(st), s);
                break;
            case kEscFieldStart: {
                TField* f = HandleTo<TField>(THandle(value));
                if (!f) break;
                // WriteFieldStart creates the reference's run at once. The attribute codes that
                // directly follow the mark's start are therefore applied now, otherwise the
                // reference would get the format of the text before it.
                if (f->Class == kFieldNoteMark)
                    while (at + kEscapeSize <= endByte && ReadUnit(t.Data + at) == 0 &&
                           IsAttributeCode(EscapeCode(t.Data + at))) {
                        st.Char[EscapeCode(t.Data + at)] = EscapeValue(t.Data + at);
                        at += kEscapeSize;
                    }
                WriteFieldStart(st, f);
                break;
            }
            case kEscFieldEnd:
                if (TField* f = HandleTo<TField>(THandle(value))) WriteFieldEnd(st, f);
                break;
            default: break;
        }
    }
    flushText();
    // No paragraph follows in this story, so whatever is still open ends here, the innermost
    // first. That way each field begin and bookmark start written has its end, even when the range
    // cuts the field.
    if (st.LastOfRange)
        while (!st.OpenFields.empty()) WriteFieldEnd(st, st.OpenFields.back());

    // The paragraph mark's own format.
    TCharFormat mark = st.Char;
    // The running format after the last item is that of the paragraph mark. It is written into the
    // paragraph's properties, and only where it differs from the style.
    if (size_t(st.Style) < s.StyleChars.size()) ExcludeEqualCharAttrs(mark, s.StyleChars[size_t(st.Style)]);
    mark[kCharStyle] = kUndefined32;
    if (!IsCharFormatEmpty(mark)) {
        TXML* pPr = st.P->Child("w:pPr");
        if (pPr->IsNull()) {
            pPr = NewXmlNode();
            pPr->Name = "w:pPr";
            st.P->Insert(0, pPr);
        }
        // WriteDocxRunProps puts its w:rPr into the node it is given. A temporary node takes it,
        // and the child is detached by Clear before the holder is released, so that it can move
        // into pPr.
        TXML* holder = NewXmlNode();
        WriteDocxRunProps(mark, *holder);
        TXML* rPr = holder->ChildAt(0);
        holder->Clear();
        ReleaseXml(holder);
        // Before a section's properties, in the schema's order.
        const int32_t last = pPr->ChildCount() - 1;
        if (last >= 0 && pPr->ChildAt(last)->Name == "w:sectPr")
            pPr->Insert(last, rPr);
        else
            pPr->Add(rPr);
    }
    // A paragraph whose last run holds nothing drops it.
    if (st.P->ChildCount() > 0) {
        TXML* last = st.P->ChildAt(st.P->ChildCount() - 1);
        if (last->Name == "w:r" &&
            (last->ChildCount() == 0 || (last->ChildCount() == 1 && last->ChildAt(0)->Name == "w:rPr"))) {
            st.P->Delete(st.P->ChildCount() - 1);
            ReleaseXml(last);
        }
    }
    st.Run = nullptr;
    st.DropCap = nullptr;
    if (st.Kind == kStoryMain) ++s.Out.ParCount;
}

// ---------------------------------------------------------------- tables

void WriteWidth(TXML& element, int32_t value) {
    // The type dxa means twentieths of a point, so 1440 is one inch. The value is passed on as it
    // is.
    element.AddWAttrInt("w", value);
    element.AddWAttr("type", "dxa");
}

// The table properties of row, or their differences from reference's; with
// an indent, also the indent and the fixed layout.
void WriteTblPr(const TTableRow* reference, const TTableRow& row, TXML& element, const int32_t* indent) {
    // With no reference all the properties are written, for the table as a whole. With one,
    // alignment, background and margins are written only where the row differs. The order of the
    // elements is the schema's.
    if (row.TableWidth != 0) {
        TXML* w = element.AddWChild("tblW");
        w->AddWAttrInt("w", row.TableWidth);
        w->AddWAttr("type", "pct");
    }
    if (!reference || row.Alignment != reference->Alignment) {
        static constexpr std::string_view kAlign[3] = {"left", "center", "right"};
        element.AddWChild("jc")->AddWVal(kAlign[std::clamp(row.Alignment, 0, 2)]);
    }
    if (indent) WriteWidth(*element.AddWChild("tblInd"), *indent);
    if (row.BackgroundColor != kAutoColor && (!reference || row.BackgroundColor != reference->BackgroundColor)) {
        TXML* shd = element.AddWChild("shd");
        shd->AddWVal("clear");
        shd->AddWAttr("color", "auto");
        shd->AddWAttr("fill", DocxColorToText(row.BackgroundColor));
    }
    // Fixed layout makes the reader keep the given column widths instead of fitting them to the
    // contents.
    if (indent) element.AddWChild("tblLayout")->AddWAttr("type", "fixed");
    TXML* margins = element.AddWChild("tblCellMar");
    static constexpr std::string_view kSides[4] = {"left", "top", "right", "bottom"};
    // The margins are stored as left, top, right, bottom, but the schema wants top, left, bottom,
    // right; hence the order 1, 0, 3, 2.
    for (int32_t k : {1, 0, 3, 2})
        if (!reference || row.DefaultMargins[k] != reference->DefaultMargins[k])
            WriteWidth(*margins->AddWChild(kSides[k]), row.DefaultMargins[k]);
}

// Position of an edge in the sorted grid. In the grid 0, 1000, 2500 the edge 1000 gives 1 and 2500
// gives 2, so a cell from 0 to 2500 spans 2 columns. An edge that is not in the grid gives the
// position of the next larger one.
int32_t GridIndex(const std::vector<int32_t>& grid, int32_t edge) {
    return int32_t(std::lower_bound(grid.begin(), grid.end(), edge) - grid.begin());
}

struct TRowPart {
    // The row as the model holds it, not owned here, together with the part of it that lies in the
    // written range.
    TTableRow* Row;
    TDocRange Range;
};

// The bookmarks that end behind a row's end mark end between the rows.
void WriteRowEndBookmarks(TStory& st, int32_t par, TXML& tbl) {
    // The paragraph with the row's end mark is not written as a w:p, so WriteParagraph does not
    // see the field ends in it. They are read here and written as children of the table. Other
    // field classes stay open until the range ends.
    if (par < 0 || par >= st.Doc.Pars.Count) return;
    const TMemory& t = *st.Doc.Par(par)->Text;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        const uint8_t* item = t.Data + at;
        at += size;
        if (size == 2 || EscapeCode(item) != kEscFieldEnd) continue;
        TField* f = HandleTo<TField>(THandle(EscapeValue(item)));
        const auto open = std::find(st.OpenFields.begin(), st.OpenFields.end(), f);
        if (!f || f->Class != kFieldBookmark || f->IsHiddenBookmark() || open == st.OpenFields.end()) continue;
        st.OpenFields.erase(open);
        tbl.AddWChild("bookmarkEnd")->AddWAttrInt("id", st.S.FieldIds[f]);
    }
}

// Writes the table starting at the range's first paragraph; the range
// afterwards starts behind it.
void WriteTable(TStory& st, TDocRange& range, TXML& container) {
    // Works in three steps: collect the rows that lie in the range, build one column grid from all
    // their edges, then write each row's cells as spans over that grid. Cell contents go back
    // through WriteRange with the same TStory, so open fields and waiting ends carry over from
    // cell to cell.
    TDocxWriteState& s = st.S;
    TDoc& doc = st.Doc;
    std::vector<TRowPart> rows;
    for (int32_t p = range.Start.Par; p <= range.End.Par && p < doc.Pars.Count && IsTablePar(doc, p);) {
        TDocRange rowRange{};
        GetRowRange(doc, p, rowRange);
        TTableRow* row = TableRowOf(doc, p);
        TDocRange cut{};
        // Stops at a row that is missing, ends before p or lies outside the range. This also
        // ensures that p moves forward on each turn.
        if (!row || rowRange.End.Par < p || !IntersectRanges(&cut, rowRange, range)) break;
        rows.push_back({row, cut});
        p = rowRange.End.Par + 1;
    }
    if (rows.empty()) {
        // Not a table after all: the paragraph as it stands.
        const int32_t i = range.Start.Par;
        const int32_t saved = st.TableDepth;
        st.TableDepth = 1;
        WriteParagraph(st, i, range.Start.Offset, i == range.End.Par ? range.End.Offset : -1, container);
        st.TableDepth = saved;
        range.Start = {i + 1, 0};
        return;
    }
    // Makes WriteRange treat the cells' paragraphs as ordinary ones. At depth 0 it would find the
    // same table again and never finish.
    ++st.TableDepth;
    TXML* tbl = container.AddWChild("tbl");
    int32_t indent = INT32_MAX;
    std::vector<int32_t> grid;
    // Rows may have different cell edges, while WordprocessingML has one grid for the table. With
    // edges 0, 1000, 3000 in one row and 0, 2000, 3000 in another, the grid is 0, 1000, 2000,
    // 3000: three columns of 1000, where the first row's cells span 1 and 2 columns and the second
    // row's 2 and 1.
    for (const TRowPart& r : rows) {
        indent = std::min(indent, r.Row->LeftEdge);
        grid.push_back(r.Row->LeftEdge);
        for (int32_t c = 0; c < std::min(r.Row->CellCount, kMaxRowCells); ++c)
            if (r.Row->Cells[c].RightEdge != kUndefined32) grid.push_back(r.Row->Cells[c].RightEdge);
    }
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    WriteTblPr(nullptr, *rows.front().Row, *tbl->AddWChild("tblPr"), &indent);
    TXML* tblGrid = tbl->AddWChild("tblGrid");
    for (size_t k = 1; k < grid.size(); ++k) tblGrid->AddWChild("gridCol")->AddWAttrInt("w", grid[k] - grid[k - 1]);
    const int32_t lastGrid = int32_t(grid.size()) - 1;
    for (size_t n = 0; n < rows.size(); ++n) {
        const TTableRow& row = *rows[n].Row;
        const TDocRange& rowRange = rows[n].Range;
        TXML* tr = tbl->AddWChild("tr");
        // The first row's properties stand for the whole table; later rows state only how they
        // differ from it.
        if (n > 0) WriteTblPr(rows.front().Row, row, *tr->AddWChild("tblPrEx"), nullptr);
        TXML* trPr = tr->AddWChild("trPr");
        const int32_t before = GridIndex(grid, row.LeftEdge);
        int32_t lastEdge = row.LeftEdge;
        for (int32_t c = 0; c < std::min(row.CellCount, kMaxRowCells); ++c)
            if (row.Cells[c].RightEdge != kUndefined32) lastEdge = std::max(lastEdge, row.Cells[c].RightEdge);
        if (before > 0) trPr->AddWChild("gridBefore")->AddWAttrInt("val", before);
        // Grid columns the row leaves free on its right. In the grid 0, 1000, 2000, 3000 a row
        // from 1000 to 2000 has 1 column before it and 3 - 2 = 1 after it.
        const int32_t after = lastGrid - GridIndex(grid, lastEdge);
        if (after > 0) trPr->AddWChild("gridAfter")->AddWAttrInt("val", after);
        if (row.LeftEdge != indent) WriteWidth(*trPr->AddWChild("wBefore"), row.LeftEdge);
        if (row.NoBreak) trPr->AddWChild("cantSplit");
        TXML* height = trPr->AddWChild("trHeight");
        // The sign of HeightRule carries the rule and its size the height: -400 is exactly 400,
        // 400 is at least 400, and 0 leaves the height to the contents.
        height->AddWAttrInt("val", std::abs(row.HeightRule));
        height->AddWAttr("hRule", row.HeightRule == 0 ? "auto" : row.HeightRule < 0 ? "exact" : "atLeast");
        if (row.HeaderRow) trPr->AddWChild("tblHeader");
        // The cells: every paragraph up to the row's end mark.
        TDocRange rowEnd{};
        // The whole row, in contrast to rowRange, which may be cut by the selection. Its last
        // paragraph holds the end mark and is kept out of the cells by the loop's condition.
        GetRowRange(doc, rowRange.Start.Par, rowEnd);
        int32_t previousEdge = row.LeftEdge;
        int32_t lastCell = -1;
        for (int32_t p = rowRange.Start.Par; p <= rowRange.End.Par && p < rowEnd.End.Par;) {
            const int32_t c = CellIndexOfPar(doc, p);
            TDocRange cellRange{};
            GetCellRange(doc, p, cellRange);
            TDocRange cut{};
            if (c < 0 || c >= kMaxRowCells || cellRange.End.Par < p || !IntersectRanges(&cut, cellRange, rowRange)) {
                ++p;
                continue;
            }
            // If a selection starts in cell 2, lastCell is still -1, and the left edge is taken
            // from the right edge of cell 1 instead of the row's left edge.
            if (c > lastCell + 1)  // cells the selection left out keep their places
                previousEdge =
                        c > 0 && row.Cells[c - 1].RightEdge != kUndefined32 ? row.Cells[c - 1].RightEdge : previousEdge;
            lastCell = c;
            const TTableCell& cell = row.Cells[c];
            const int32_t left = previousEdge;
            // A cell without a right edge gets width 0, and an edge left of the cell's start is
            // raised to it, so widths and spans are not negative.
            const int32_t right = cell.RightEdge == kUndefined32 ? left : std::max(cell.RightEdge, left);
            const int32_t span = GridIndex(grid, right) - GridIndex(grid, left);
            previousEdge = right;
            TXML* tc = tr->AddWChild("tc");
            TXML* tcPr = tc->AddWChild("tcPr");
            WriteWidth(*tcPr->AddWChild("tcW"), right - left);
            if (span > 1) tcPr->AddWChild("gridSpan")->AddWAttrInt("val", span);
            // The first cell of a vertical merge restarts it, and the cells below continue it.
            if (cell.Merged || cell.MergeFirst)
                tcPr->AddWChild("vMerge")->AddWVal(cell.MergeFirst ? "restart" : "continue");
            TXML* borders = tcPr->AddWChild("tcBorders");
            static constexpr std::string_view kSides[4] = {"top", "left", "bottom", "right"};
            static constexpr int32_t kSideIndex[4] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight};
            for (int32_t k = 0; k < 4; ++k)
                WriteDocxBorder(cell.Borders[kSideIndex[k]], *borders->AddWChild(kSides[k]), s);
            if (cell.Shading != kAutoColor) {
                TXML* shd = tcPr->AddWChild("shd");
                shd->AddWVal("clear");
                shd->AddWAttr("color", "auto");
                shd->AddWAttr("fill", DocxColorToText(cell.Shading));
            }
            TXML* margins = tcPr->AddWChild("tcMar");
            static constexpr std::string_view kMarginSides[4] = {"left", "top", "right", "bottom"};
            // Same reordering as for the table's margins. A side without a value of its own is
            // left out, so the table's default margin applies.
            for (int32_t k : {1, 0, 3, 2})
                if (cell.Margins[k] != kUndefined32) WriteWidth(*margins->AddWChild(kMarginSides[k]), cell.Margins[k]);
            static constexpr std::string_view kAlign[3] = {"top", "center", "bottom"};
            tcPr->AddWChild("vAlign")->AddWVal(kAlign[std::min<int32_t>(cell.VerticalAlignment, 2)]);
            if (cell.RelativeWidth) tcPr->AddChildText("vlx:tcRelativeWidth", u"")->Kind = 1;
            WriteRange(st, cut, *tc);
            // A count of 1 means that only tcPr is there; a cell must hold at least one paragraph.
            if (tc->ChildCount() == 1) tc->AddWChild("p");
            p = cut.End.Par + 1;
        }
        // A later row always has tblPrEx and trPr, so 2 children mean no cells; the first row has
        // trPr alone, so there it is 1. Adding another fixed child to tr means changing these
        // numbers.
        if (tr->ChildCount() == (n > 0 ? 2 : 1)) {
            // A row without cells in the range still needs one.
            tr->AddWChild("tc")->AddWChild("p");
        }
        // Only when the range reaches the row's end mark; a selection that stops earlier does not
        // include the bookmark ends there.
        if (rowRange.End.Par >= rowEnd.End.Par) WriteRowEndBookmarks(st, rowEnd.End.Par, *tbl);
    }
    --st.TableDepth;
    const TDocRange& lastCut = rows.back().Range;
    // Moves the caller's range behind the last row written. A position at the end of a paragraph
    // becomes the start of the next one, so that WriteRange does not visit that paragraph again.
    range.Start = lastCut.End;
    if (range.Start.Par < doc.Pars.Count && range.Start.Offset >= doc.ParLength(range.Start.Par))
        range.Start = {range.Start.Par + 1, 0};
}

// Splits the range into ordinary paragraphs and tables and writes them in order. Only the first
// paragraph can start at an offset and only the last can stop at one; those between are written
// whole. The range is a copy whose start moves forward with the work.
void WriteRange(TStory& st, TDocRange range, TXML& container) {
    TDoc& doc = st.Doc;
    const int32_t lastPar = std::min(range.End.Par, doc.Pars.Count - 1);
    while (range.Start.Par <= lastPar) {
        const int32_t first = range.Start.Par;
        if (st.TableDepth != 0 || !IsTablePar(doc, first)) {
            if (first == range.End.Par) {
                WriteParagraph(st, first, range.Start.Offset, range.End.Offset, container);
                return;
            }
            WriteParagraph(st, first, range.Start.Offset, -1, container);
            int32_t i = first + 1;
            for (; i <= lastPar; ++i) {
                if (st.TableDepth == 0 && IsTablePar(doc, i)) break;
                WriteParagraph(st, i, 0, i == range.End.Par ? range.End.Offset : -1, container);
            }
            if (i > lastPar) return;
            range.Start = {i, 0};
            continue;
        }
        const TDocPos before = range.Start;
        WriteTable(st, range, container);
        if (!(before.Par < range.Start.Par || (before.Par == range.Start.Par && before.Offset < range.Start.Offset)))
            range.Start = {before.Par + 1, 0};  // no progress: go on behind the paragraph
    }
}

// Writes a range as one story into container. Each call has its own TStory, so a note or header
// written in the middle of a paragraph leaves the outer run, format and open fields alone. The
// current part is switched for the duration and put back for the story that goes on afterwards.
void WriteStory(TDocxWriteState& s, const TDocRange& range, TXML* partRoot, TXML& container) {
    TXML* const savedPart = s.CurrentPartRoot;
    s.CurrentPartRoot = partRoot;
    TStory st(s);
    st.Range = range;
    st.Kind =
            range.Start.Par >= 0 && range.Start.Par < s.Doc.Pars.Count ? s.Doc.StoryOfPar(range.Start.Par) : kStoryMain;
    st.TableDepth = s.RangeHasTables ? 0 : -1;
    WriteRange(st, range, container);
    s.CurrentPartRoot = savedPart;
}

}  // namespace

// Builds the content of the document part. Field ids come first, since bookmarks look them up, and
// the styles are prepared before the text, since paragraphs and runs are written as differences
// from them.
void WriteDocxContent(TDocxWriteState& s) {
    TDoc& doc = s.Doc;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) s.FieldIds[doc.Fields.Item(i)] = i;
    PrepareDocxStyles(s);
    WriteDocxNumbering(s);
    WriteDocxStyles(s);
    s.Body = s.DocumentRoot->AddWChild("body");
    WriteStory(s, s.Range, s.DocumentRoot, *s.Body);
    // Section properties at the end of the body are for the whole main text only; a selection gets
    // none there.
    const bool selection = !SameRange(s.Range, MainTextRange(doc));
    const int32_t last = s.Range.End.Par;
    if (!selection && last >= 0 && last < doc.Pars.Count) {
        TSection* section = doc.SectionOfPar(last);
        // The last section has no break in the text that would write its properties, so they are
        // added as the body's last child, after all paragraphs. This holds if the range runs to
        // the end of that section.
        if (section && section->LastPar == last && s.Range.End.Offset >= doc.ParLength(last))
            WriteSectPr(s, *section, *s.Body);
    }
    // A selection that takes in the end of its last paragraph gets one more, empty paragraph; one
    // that stops inside the paragraph does not.
    if (selection && last >= 0 && last < doc.Pars.Count && s.Range.End.Offset >= doc.ParLength(last))
        s.Body->AddWChild("p");
}

}  // namespace vlx
