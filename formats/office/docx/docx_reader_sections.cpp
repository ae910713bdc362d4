// The DOCX reader's sections, headers, footers and notes: section
// properties into the document's last section, header and footer parts
// into text blocks of their slots, note references into note marks with
// their note texts.

#include <algorithm>
#include <charconv>

#include "document/document.h"
#include "document/field.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/docx/docx_reader_state.h"

namespace vlx {

namespace {

// Copies the text into a narrow string because std::from_chars reads char, which is why a unit
// above 0x7F fails at once. On failure (attribute absent, empty, or followed by other characters,
// as in "12pt") value stays as it was, and ValueOr and the callers here count on that.
bool IntAttr(const TXML& node, std::string_view name, int32_t& value) {
    const char16_t* text = node.FindAttr(name);
    if (!text) return false;
    std::string digits;
    for (; *text; ++text) {
        if (*text > 0x7F) return false;
        digits.push_back(char(*text));
    }
    const char* first = digits.data();
    const char* last = first + digits.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over by
    // hand.
    if (first != last && *first == '+') ++first;
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || first == last) return false;
    // Parsing in 64 bits lets a number too large for 32 bits saturate instead of failing:
    // "3000000000" becomes 2147483647. A number beyond 64 bits makes from_chars report an error
    // and returns false above.
    value = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    return true;
}

// A present attribute's value (def when it is not a number); false when absent.
bool ValueOr(const TXML& node, std::string_view name, int32_t def, int32_t& value) {
    if (!node.FindAttr(name)) return false;
    if (!IntAttr(node, name, value)) value = def;
    return true;
}

// An absent attribute leaves the section's earlier value in place. w:equalWidth has to be read
// first, since it decides below whether the w:col children are looked at.
void ReadColumns(TSectionFormat& format, const TXML& cols) {
    DocxBool(cols, "w:equalWidth", format.EqualColumns);
    int32_t v;
    if (ValueOr(cols, "w:num", 1, v)) format.ColumnCount = std::clamp(v, 1, kMaxColumns);
    DocxBool(cols, "w:sep", format.ColumnLine);
    if (ValueOr(cols, "w:space", 720, v)) format.ColumnGap = std::clamp(v, 0, kMaxPageSize);
    if (format.EqualColumns) return;
    // Columns of their own widths; those beyond the most a section holds
    // are dropped.
    int32_t counted = 0;
    // Left edge of the next column, the sum of the widths and gaps before it. Widths of 3000 and
    // 4000 with a gap of 720 give positions 0 and 3720.
    int32_t position = 0;
    for (int32_t i = 0; i < cols.ChildCount() && counted < kMaxColumns; ++i) {
        const TXML& col = *cols.ChildAt(i);
        int32_t width;
        // A w:col without w:w, or with a width that is zero or not a number, takes up no entry, so
        // the filled entries stay contiguous from index 0.
        if (col.Name != "w:col" || !ValueOr(col, "w:w", 0, width) || width == 0) continue;
        TColumnEntry& entry = format.Columns[counted++];
        entry.Position = position;
        entry.Width = std::clamp(width, 0, kMaxPageSize);
        int32_t gap = 720;
        ValueOr(col, "w:space", 720, gap);
        entry.GapAfter = std::clamp(gap, 0, kMaxPageSize);
        // The cap bounds the running sum however wide the columns and gaps are.
        position = std::min(position + entry.Width + entry.GapAfter, kMaxPageSize * 64);
    }
    if (counted == 0) {
        // No column of a width: the columns share the width equally.
        format.EqualColumns = 1;
        return;
    }
    // The number of entries filled replaces w:num, so ColumnCount matches what Columns holds even
    // when the two disagree in the document.
    format.ColumnCount = counted;
}

// Numbers out of range become 0 rather than the nearest bound, and attributes that are absent or
// not numeric leave their parameter alone, except that a w:start which is present always sets one.
void ReadLineNumbers(TPageParams& params, const TXML& element) {
    int32_t v;
    if (IntAttr(element, "w:countBy", v)) params[kLineNumberStep] = v >= 0 && v <= 100 ? v : 0;
    if (IntAttr(element, "w:distance", v)) params[kLineNumberDistance] = v >= 0 && v <= 31680 ? v : 0;
    if (const char16_t* restart = element.FindAttr("w:restart")) {
        const std::u16string_view r(restart);
        // Any other restart value, a restart on each page among them, is stored as 0.
        params[kLineNumberRestart] = r == u"newSection" ? 1 : r == u"continuous" ? 2 : 0;
    }
    if (element.FindAttr("w:start")) {
        // The start is stored one higher than written: "4" is kept as 5 and "0" as 1. An unusable
        // number leaves the 1 set here, and the bound below 32767 keeps the sum within 32767.
        params[kLineNumberStart] = 1;
        if (IntAttr(element, "w:start", v) && v >= 0 && v < 32767) params[kLineNumberStart] = v + 1;
    }
}

// Everything a part read as a story of its own swaps out of the reading
// state, and back in when the story ends: the paragraph list and the
// current paragraph, the part, the run formats, the field stack and the
// open fields and bookmarks (a field the story leaves open ends with it).
class TStoryScope {
public:
    // Plain values are copied and then reset, while containers are swapped with members that are
    // still empty, so the story begins with no field levels, bookmarks or conditional formats. The
    // three run formats are saved but not reset: the story starts from those of the surrounding
    // text.
    TStoryScope(TDocxReadState& s, TXML* part) : S(s) {
        SavedList = s.Read.ParList;
        SavedPar = s.Read.Par;
        SavedPart = s.CurrentPart;
        SavedInParagraph = s.InParagraph;
        SavedLast = s.LastChars;
        SavedParChars = s.ParChars;
        SavedRunChars = s.RunChars;
        SavedStack.swap(s.FieldStack);
        SavedOverflow = s.FieldOverflow;
        SavedBookmarks.swap(s.OpenBookmarks);
        SavedTableDepth = s.TableDepth;
        SavedDropCap = s.DropCapContinues;
        SavedInCell = s.InCell;
        SavedRow = s.CurrentRow;
        SavedConditional.swap(s.Conditional);
        SavedCnf.swap(s.CnfStyle);
        s.InCell = false;
        s.CurrentRow = nullptr;
        // The list of open fields is not swapped out. Its length on entry marks where the story's
        // own fields begin, which is what Finish goes by.
        SavedOpen = s.Read.OpenFields.Count;
        s.FieldOverflow = 0;
        s.TableDepth = 0;
        s.DropCapContinues = false;
        s.InParagraph = false;
        s.CurrentPart = part;
        s.Read.ParList = &List;
        // The story gets its first paragraph at once, because codes are appended to Read.Par
        // before any element is read and Finish expects a last paragraph.
        s.Read.Par = List.Add(s.Doc.NewPar());
        s.Doc.PushState(kStateNoTables);
    }
    // Runs on an exception too, so the catch blocks of the callers have just their own flag,
    // InNote or InHeaderFooter, to clear. PopState matches the PushState that ends the
    // constructor.
    ~TStoryScope() {
        TDocxReadState& s = S;
        s.Doc.PopState();
        s.Read.ParList = SavedList;
        s.Read.Par = SavedPar;
        s.CurrentPart = SavedPart;
        s.InParagraph = SavedInParagraph;
        s.LastChars = SavedLast;
        s.ParChars = SavedParChars;
        s.RunChars = SavedRunChars;
        s.FieldStack.swap(SavedStack);
        s.FieldOverflow = SavedOverflow;
        s.OpenBookmarks.swap(SavedBookmarks);
        s.TableDepth = SavedTableDepth;
        s.DropCapContinues = SavedDropCap;
        s.InCell = SavedInCell;
        s.CurrentRow = SavedRow;
        s.Conditional.swap(SavedConditional);
        s.CnfStyle.swap(SavedCnf);
    }
    TStoryScope(const TStoryScope&) = delete;
    TStoryScope& operator=(const TStoryScope&) = delete;

    // The story's paragraphs. A caller that keeps them moves them out with TakeAll while the scope
    // is still alive, as the list ends with it.
    TOwnedList<TPar> List;

    // Ends the fields the story opened in its last paragraph and drops a
    // trailing empty paragraph (its codes go to the paragraph before).
    void Finish() {
        TDocxReadState& s = S;
        // At least two paragraphs are required so that one remains after the deletion. The empty
        // paragraph can still carry codes, such as the end of a field, and they are copied before
        // it is deleted.
        if (List.Count >= 2 && List.Last()->Length == 0) {
            TPar* last = List.Last();
            TPar* before = List.Item(List.Count - 2);
            before->Text->Append(last->Text->Data, last->Text->Size);
            List.Delete(List.Count - 1);
        }
        // Looked up again, since the paragraph that was last may just have been deleted.
        TPar* last = List.Last();
        TList& open = s.Read.OpenFields;
        // Ends the fields from the innermost outwards and stops at those of the surrounding text.
        // With SavedOpen at 2 and four fields open, entries 3 and 2 are ended and entries 1 and 0
        // stay open.
        while (open.Count > SavedOpen) {
            auto* f = open.ItemAs<TField>(open.Count - 1);
            last->AppendCode(kEscFieldEnd, int32_t(f->Handle));
            open.Delete(open.Count - 1);
        }
    }

private:
    TDocxReadState& S;
    TOwnedList<TPar>* SavedList = nullptr;
    TPar* SavedPar = nullptr;
    TXML* SavedPart = nullptr;
    bool SavedInParagraph = false;
    TCharFormat SavedLast{}, SavedParChars{}, SavedRunChars{};
    std::vector<TDocxFieldLevel> SavedStack;
    int64_t SavedOverflow = 0;
    std::unordered_map<std::u16string, TField*> SavedBookmarks;
    int32_t SavedTableDepth = 0;
    bool SavedDropCap = false;
    bool SavedInCell = false;
    TTableRow* SavedRow = nullptr;
    std::vector<const TXML*> SavedConditional;
    std::string SavedCnf;
    int32_t SavedOpen = 0;
};

// Stories start from the main part alone. A note reference inside a header or another note is
// ignored, which keeps stories from nesting and so bounds the recursion through
// ReadDocxBodyElements.
bool StoriesAllowed(const TDocxReadState& s) {
    return s.CurrentPart == s.MainPart && !s.InNote && !s.InHeaderFooter && !s.Doc.OpenOptions.NoStories;
}

}  // namespace

void ReadDocxSectPr(TDocxReadState& s, const TXML& sectPr) {
    TSection& section = *s.Doc.LastSection();
    // The document-wide note settings come first, so that w:footnotePr and w:endnotePr of this
    // section change just the values they name.
    section.FootnoteSettings = s.FootnoteFormat;
    section.EndnoteSettings = s.EndnoteFormat;
    // Page values are collected in a copy and stored after the loop, whereas column settings go
    // straight into section.Format. Whatever the element does not mention keeps the value the
    // section already had.
    TPageParams params = section.PageParams;
    // Left and right headers and mirrored margins are settings of the
    // whole document, read into the first section.
    const TPageParams& first = s.Doc.FirstSection()->PageParams;
    for (const int32_t byte : {kOddEvenHeadersByte, kMirrorMarginsByte}) params.SetByteAt(byte, first.ByteAt(byte));
    TSectionFormat& format = section.Format;
    int32_t v;
    for (int32_t i = 0; i < sectPr.ChildCount(); ++i) {
        const TXML& c = *sectPr.ChildAt(i);
        switch (DocxElementCode(c.Name)) {
            case TDocxTag::PgSz:
                // The defaults passed to ValueOr apply to an attribute that is present but not a
                // number. An absent one leaves the parameter unchanged.
                if (ValueOr(c, "w:w", 12240, v)) params[kPageWidth] = v;
                if (ValueOr(c, "w:h", 15840, v)) params[kPageHeight] = v;
                if (c.WAttrIs("orient", "landscape")) params.SetByteAt(kPageOrientationByte, 1);
                break;
            case TDocxTag::PgMar:
                // A negative top or bottom margin is stored as its absolute value, so -1440
                // becomes 1440, while negative left and right margins become 0. INT32_MIN, which
                // IntAttr can return for a very small number, is handled apart because its
                // absolute value does not fit in 32 bits.
                if (ValueOr(c, "w:top", 1440, v)) params[kMarginTop] = v == INT32_MIN ? INT32_MAX : std::abs(v);
                if (ValueOr(c, "w:bottom", 1440, v)) params[kMarginBottom] = v == INT32_MIN ? INT32_MAX : std::abs(v);
                if (ValueOr(c, "w:left", 1440, v)) params[kMarginLeft] = std::max(v, 0);
                if (ValueOr(c, "w:right", 1440, v)) params[kMarginRight] = std::max(v, 0);
                if (ValueOr(c, "w:header", 720, v)) params[kHeaderDistance] = std::max(v, 0);
                if (ValueOr(c, "w:footer", 720, v)) params[kFooterDistance] = std::max(v, 0);
                break;
            case TDocxTag::Cols: ReadColumns(format, c); break;
            case TDocxTag::TitlePg: params.SetByteAt(kTitlePageByte, uint8_t(DocxOnOff(c, false))); break;
            case TDocxTag::NoEndnote: params.SetByteAt(kSuppressEndnotesByte, uint8_t(DocxOnOff(c, false))); break;
            case TDocxTag::PgNumType: {
                // An unreadable start gives -1, and lower numbers are raised to -1 too.
                if (ValueOr(c, "w:start", -1, v)) section.PageNumberStart = std::clamp(v, -1, 32767);
                if (const char16_t* fmt = c.FindAttr("w:fmt")) {
                    const TDocxValue f = DocxValueCode(fmt);
                    section.PageNumberFormat = f == TDocxValue::LowerLetter   ? 1
                                               : f == TDocxValue::UpperLetter ? 2
                                               : f == TDocxValue::LowerRoman  ? 3
                                               : f == TDocxValue::UpperRoman  ? 4
                                                                              : 0;
                }
                break;
            }
            case TDocxTag::LnNumType: ReadLineNumbers(params, c); break;
            case TDocxTag::FootnotePr: ReadDocxNotePr(section.FootnoteSettings, c); break;
            case TDocxTag::EndnotePr: ReadDocxNotePr(section.EndnoteSettings, c); break;
            case TDocxTag::Type:
                if (s.Doc.Sections.Count >= 2) {
                    const char16_t* type = c.FindAttr("w:val");
                    const TDocxValue t = type ? DocxValueCode(type) : TDocxValue::Unknown;
                    // w:type says how the section that carries it begins, but BreakKind is kept on
                    // the section in front of it, so it goes to the last section but one. With a
                    // single section there is none to take it. A missing or other type gives 1.
                    TSection& before = *s.Doc.Sections.Item(s.Doc.Sections.Count - 2);
                    before.Format.BreakKind = t == TDocxValue::Continuous ? 0
                                              : t == TDocxValue::EvenPage ? 2
                                              : t == TDocxValue::OddPage  ? 3
                                                                          : 1;
                }
                break;
            case TDocxTag::HeaderReference:
            case TDocxTag::FooterReference: {
                const bool header = DocxElementCode(c.Name) == TDocxTag::HeaderReference;
                const char16_t* type = c.FindAttr("w:type");
                const TDocxValue t = type ? DocxValueCode(type) : TDocxValue::Unknown;
                // A missing or unknown type falls to the odd slot, the one for ordinary pages.
                int32_t slot = t == TDocxValue::Even    ? (header ? kHeaderEven : kFooterEven)
                               : t == TDocxValue::First ? (header ? kHeaderFirst : kFooterFirst)
                                                        : (header ? kHeaderOdd : kFooterOdd);
                if (const char16_t* id = c.FindAttr("r:id")) ReadDocxHeaderFooter(s, slot, id);
                break;
            }
            default: break;
        }
    }
    section.SetPageParams(params);
    TPageParams& p = section.PageParams;
    // Derived last, from the values the section now holds: a page 12240 wide with margins of 1440
    // on both sides leaves 9360.
    p[kTextWidth] = p[kPageWidth] - p[kMarginLeft] - p[kMarginRight];
    try {
        // Column settings that do not pass the check are replaced by the defaults, and reading
        // goes on. Since format refers to section.Format, the assignment resets the section
        // itself.
        ValidateSectionFormat(format);
    } catch (const ESectionError&) {
        format = TSectionFormat{};
    }
}

// Reads the part as a story and, when it has content, encloses it in a header/footer field whose
// paragraphs join HeaderFooterPars. Returns without a trace where stories are not allowed, when
// pasting is restricted, and inside tables or text boxes.
void ReadDocxHeaderFooter(TDocxReadState& s, int32_t slot, std::u16string_view id) {
    if (!StoriesAllowed(s) || DocxPastingRestricted(s) || s.TableDepth > 0 || s.TextBoxDepth > 0) return;
    TSection& section = *s.Doc.LastSection();
    // A second reference to a slot keeps the first.
    if (section.HeaderFooter[slot]) return;
    TXML* part;
    const std::u16string key(id);
    // Parts are remembered by relationship id, including a null node for one that was not found,
    // so several sections naming the same id cause one lookup.
    if (const auto it = s.HeaderParts.find(key); it != s.HeaderParts.end()) {
        part = it->second;
    } else {
        part = FindRelatedPart(s, id, true);
        s.HeaderParts.emplace(key, part);
    }
    // A missing part, and the main part itself, give no header.
    if (part->IsNull() || part == s.MainPart || part->Path() == s.MainPart->Path()) return;
    // Makes StoriesAllowed refuse references met inside the header. It has to be cleared on both
    // the normal and the exceptional way out.
    s.InHeaderFooter = true;
    std::unique_ptr<TField> block = CreateFieldOfClass(kFieldHeaderFooter);
    {
        TStoryScope story(s, part);
        // Read.Par is already the story's first paragraph here, so the code lands in the header
        // and not in the main text.
        s.Read.Par->AppendCode(kEscFieldStart, int32_t(block->Handle));
        try {
            ReadDocxBodyElements(s, *part, false);
        } catch (...) {
            s.InHeaderFooter = false;
            throw;
        }
        story.Finish();
        // Length does not count codes, so a lone paragraph holding just the start code is empty.
        // In that case the block and its paragraphs are dropped, and the slot stays free for a
        // later reference.
        if (story.List.Count > 1 || story.List.Last()->Length > 0) {
            TPar* last = story.List.Last();
            last->Format.InTable = 0;
            // The paragraph end goes in before the field end, so that the field encloses whole
            // paragraphs. The end code must also precede AdoptField, because block is null once it
            // has been moved.
            if (last->LastChar() != kCharParEnd) last->AppendSpecialChar(kCharParEnd);
            last->AppendCode(kEscFieldEnd, int32_t(block->Handle));
            section.HeaderFooter[slot] = s.Doc.AdoptField(std::move(block));
            s.Read.HeaderFooterPars.TakeAll(story.List);
        }
    }
    s.InHeaderFooter = false;
}

// A note becomes two fields linked to each other: a mark at the reference in the running text, and
// a text field around the note's paragraphs, which are read as a story of their own.
void ReadDocxNoteReference(TDocxReadState& s, const TXML& reference, int32_t kind) {
    if (!StoriesAllowed(s)) return;
    TField* mark = s.Doc.AdoptField(CreateFieldOfClass(kFieldNoteMark));
    s.Read.Par->AppendCode(kEscFieldStart, int32_t(mark->Handle));
    int32_t custom = 0;
    DocxBool(reference, "w:customMarkFollows", custom);
    // An automatic mark holds just the number character and is closed at once. A custom mark stays
    // open, because its characters follow the reference in the text, and CloseDocxPendingMark ends
    // it.
    if (!custom) {
        mark->FieldFlags |= kFieldAutoNumbered;
        AppendSpecialChar(s.Read, kCharNoteNumber);
        s.Read.Par->AppendCode(kEscFieldEnd, int32_t(mark->Handle));
    }
    TField* text = s.Doc.AdoptField(CreateFieldOfClass(kFieldNoteText));
    text->Linked = mark;
    mark->Linked = text;
    text->NoteKind = kind == 2 ? 1 : 0;
    TXML* part = kind == 2 ? s.EndnotesPart : s.FootnotesPart;
    s.InNote = true;
    {
        TStoryScope story(s, part);
        s.Read.Par->AppendCode(kEscFieldStart, int32_t(text->Handle));
        // A note is read once: a second reference to its id gets an
        // empty note.
        const char16_t* id = reference.FindAttr("w:id");
        // insert reports false for an id already in the set, which also keeps a note's paragraphs
        // from being read twice.
        if (id && s.NotesRead[kind == 2 ? 1 : 0].insert(id).second) {
            const std::string_view element = kind == 2 ? "w:endnote" : "w:footnote";
            for (int32_t i = 0; i < part->ChildCount(); ++i) {
                const TXML* note = part->ChildAt(i);
                const char16_t* noteId = note->FindAttr("w:id");
                // The view makes this compare the ids' text and not their addresses. The first
                // note that matches ends the search.
                if (note->Name != element || !noteId || std::u16string_view(noteId) != id) continue;
                try {
                    ReadDocxBodyElements(s, *note, false);
                } catch (...) {
                    s.InNote = false;
                    throw;
                }
                break;
            }
        }
        story.Finish();
        TPar* last = story.List.Last();
        // A note without an id, one already read, one not found and one without content all arrive
        // here with a single empty paragraph, which is given a space and its end.
        if (story.List.Count == 1 && last->Length == 0) {
            AppendChar(s.Read, u' ');
            last->AppendSpecialChar(kCharParEnd);
        }
        last->Format.InTable = 0;
        if (last->LastChar() != kCharParEnd) last->AppendSpecialChar(kCharParEnd);
        last->AppendCode(kEscFieldEnd, int32_t(text->Handle));
        (kind == 2 ? s.Read.EndnotePars : s.Read.FootnotePars).TakeAll(story.List);
    }
    s.InNote = false;
    // Set after the story has ended, since closing the mark while the note is being read would put
    // its end code into the note's paragraph.
    if (custom) s.PendingMark = mark;
}

// The end code goes into whichever paragraph is current. Clearing PendingMark makes further calls
// do nothing, so a mark gets one end code.
void CloseDocxPendingMark(TDocxReadState& s) {
    if (!s.PendingMark) return;
    s.Read.Par->AppendCode(kEscFieldEnd, int32_t(s.PendingMark->Handle));
    s.PendingMark = nullptr;
}

}  // namespace vlx
