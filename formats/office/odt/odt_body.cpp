// The ODT reader's body walk: paragraphs and headings, spans, links,
// spaces, tabs and line breaks, lists, fields, bookmarks, notes, headers
// and footers, sections, tables (read as paragraphs) and frames.

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/formatting.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/odt/odt_reader_state.h"
#include "foundation/char_classes.h"
#include "foundation/exception.h"

namespace vlx {

namespace {

// Sorts element names by the way ReadOdtElements handles them. Walk reads the children as though
// the wrapper were not there, so an element such as text:sequence keeps its saved text as plain
// text; Other drops the element with everything inside it.
enum class TOdtTag : uint8_t {
    Other,
    Text,
    P,
    H,
    Span,
    Link,
    S,
    Tab,
    LineBreak,
    List,
    ListItem,
    ListHeader,
    Note,
    Bookmark,
    BookmarkStart,
    BookmarkEnd,
    Section,
    Table,
    Frame,
    Toc,
    Field,
    Walk,
};

// How one ODT field element becomes a document field: Type gives the keyword, and Extra tells
// ReadField which argument to add to the instruction.
struct TFieldKind {
    uint8_t Type;
    uint8_t Extra;  // 0 none, 1 date picture, 2 number format, 3 file name, 4 chapter
};

// Names listed here need no entry in TagOf's own table, because TagOf tries that table first and
// then falls back to this one. A name put in both would not reach ReadField.
const std::unordered_map<std::string_view, TFieldKind>& FieldKinds() {
    static const std::unordered_map<std::string_view, TFieldKind> kinds = {
            {"text:title", {kFieldTypeTitle, 0}},
            {"text:subject", {kFieldTypeSubject, 0}},
            {"text:initial-creator", {kFieldTypeAuthor, 0}},
            {"text:keywords", {kFieldTypeKeywords, 0}},
            {"text:description", {kFieldTypeComments, 0}},
            {"text:creator", {kFieldTypeLastSavedBy, 0}},
            {"text:creation-date", {kFieldTypeCreateDate, 1}},
            {"text:creation-time", {kFieldTypeCreateDate, 1}},
            {"text:modification-date", {kFieldTypeSaveDate, 1}},
            {"text:modification-time", {kFieldTypeSaveDate, 1}},
            {"text:print-date", {kFieldTypePrintDate, 1}},
            {"text:print-time", {kFieldTypePrintDate, 1}},
            {"text:date", {kFieldTypeDate, 1}},
            {"text:time", {kFieldTypeTime, 1}},
            {"text:page-count", {kFieldTypeNumPages, 2}},
            {"text:word-count", {kFieldTypeNumWords, 2}},
            {"text:character-count", {kFieldTypeNumChars, 2}},
            {"text:page-number", {kFieldTypePage, 2}},
            {"text:file-name", {kFieldTypeFileName, 3}},
            {"text:chapter", {kFieldTypeStyleRef, 4}},
    };
    return kinds;
}

// An unknown name gives Other, so its whole subtree is skipped. To let the text inside a new
// wrapper element through, list the name as Walk.
TOdtTag TagOf(std::string_view name) {
    static const std::unordered_map<std::string_view, TOdtTag> tags = {
            {kXmlContentName, TOdtTag::Text},
            {"text:p", TOdtTag::P},
            {"text:h", TOdtTag::H},
            {"text:span", TOdtTag::Span},
            {"text:a", TOdtTag::Link},
            {"draw:a", TOdtTag::Link},
            {"text:s", TOdtTag::S},
            {"text:tab", TOdtTag::Tab},
            {"text:line-break", TOdtTag::LineBreak},
            {"text:list", TOdtTag::List},
            {"text:list-item", TOdtTag::ListItem},
            {"text:list-header", TOdtTag::ListHeader},
            {"text:note", TOdtTag::Note},
            {"text:bookmark", TOdtTag::Bookmark},
            {"text:bookmark-start", TOdtTag::BookmarkStart},
            {"text:bookmark-end", TOdtTag::BookmarkEnd},
            {"text:section", TOdtTag::Section},
            {"table:table", TOdtTag::Table},
            {"table:table-row", TOdtTag::Table},
            {"table:table-cell", TOdtTag::Table},
            {"table:table-column", TOdtTag::Table},
            {"table:table-header-rows", TOdtTag::Table},
            {"table:table-rows", TOdtTag::Table},
            {"table:table-row-group", TOdtTag::Table},
            {"draw:frame", TOdtTag::Frame},
            {"text:table-of-content", TOdtTag::Toc},
            {"text:index-body", TOdtTag::Walk},
            {"text:index-title", TOdtTag::Walk},
            {"text:numbered-paragraph", TOdtTag::Walk},
            {"text:page-continuation", TOdtTag::Walk},
            {"draw:g", TOdtTag::Walk},
            {"draw:text-box", TOdtTag::Walk},
            {"text:note-ref", TOdtTag::Walk},
            {"text:reference-ref", TOdtTag::Walk},
            {"text:bookmark-ref", TOdtTag::Walk},
            {"text:sequence", TOdtTag::Walk},
            {"text:sequence-ref", TOdtTag::Walk},
            {"text:conditional-text", TOdtTag::Walk},
            {"text:drop-down", TOdtTag::Walk},
            {"text:text-input", TOdtTag::Walk},
            {"text:user-defined", TOdtTag::Walk},
            {"text:user-field-get", TOdtTag::Walk},
            {"text:variable-get", TOdtTag::Walk},
            {"text:variable-set", TOdtTag::Walk},
            {"text:author-name", TOdtTag::Walk},
            {"text:author-initials", TOdtTag::Walk},
            {"text:bibliography-mark", TOdtTag::Walk},
            {"text:editing-cycles", TOdtTag::Walk},
            {"text:editing-duration", TOdtTag::Walk},
            {"text:image-count", TOdtTag::Walk},
            {"text:object-count", TOdtTag::Walk},
            {"text:paragraph-count", TOdtTag::Walk},
            {"text:table-count", TOdtTag::Walk},
            {"text:table-index", TOdtTag::Walk},
            {"text:template-name", TOdtTag::Walk},
            {"text:printed-by", TOdtTag::Walk},
            {"text:sender-city", TOdtTag::Walk},
            {"text:sender-company", TOdtTag::Walk},
            {"text:sender-country", TOdtTag::Walk},
            {"text:sender-email", TOdtTag::Walk},
            {"text:sender-fax", TOdtTag::Walk},
            {"text:sender-firstname", TOdtTag::Walk},
            {"text:sender-initials", TOdtTag::Walk},
            {"text:sender-lastname", TOdtTag::Walk},
            {"text:sender-phone-private", TOdtTag::Walk},
            {"text:sender-phone-work", TOdtTag::Walk},
            {"text:sender-position", TOdtTag::Walk},
            {"text:sender-postal-code", TOdtTag::Walk},
            {"text:sender-state-or-province", TOdtTag::Walk},
            {"text:sender-street", TOdtTag::Walk},
            {"text:sender-title", TOdtTag::Walk},
    };
    const auto it = tags.find(name);
    if (it != tags.end()) return it->second;
    return FieldKinds().count(name) ? TOdtTag::Field : TOdtTag::Other;
}

// ---------------------------------------------------------------- text

uint8_t SpecialOfTextUnit(char16_t c) {
    // Gives 0 for a unit of plain text, 1 for a control character without a special form, and
    // otherwise the code of the special character. Tab needs its own case, since the default would
    // count it among the control characters.
    switch (c) {
        case u'\t': return kCharTab;
        case 0xA0: return kCharNonBreakingSpace;
        case 0x2011: return kCharNonBreakingHyphen;
        case 0xAD: return kCharOptionalHyphen;
        default: return c < 0x20 ? 1 : 0;
    }
}

// Plain units gather in a run that is written out before each special character, which keeps the
// two in order. Line ends become spaces and other control characters vanish: "a", 0xA0, "b", a
// line feed and "c" give "a", a non-breaking space and then "b c". Blanks in a row are not
// collapsed here.
void AppendOdtText(TOdtReadState& s, std::u16string_view text) {
    std::u16string run;
    for (const char16_t c : text) {
        const uint8_t special = SpecialOfTextUnit(c);
        if (special == 0) {
            run.push_back(c);
            continue;
        }
        if (special == 1) {
            if (c == u'\n' || c == u'\r') run.push_back(u' ');
            continue;
        }
        AppendChars(s.Read, run);
        run.clear();
        AppendSpecialChar(s.Read, special);
    }
    AppendChars(s.Read, run);
}

// The last paragraph of the list is the open one still being filled, so the last finished one
// stands at Count - 2. The list is that of the current story, so a note never reaches back into
// the body. Null when nothing is finished yet.
TPar* PreviousPar(const TOdtReadState& s) {
    const TOwnedList<TPar>& pars = *s.Read.ParList;
    return pars.Count >= 2 ? pars.Item(pars.Count - 2) : nullptr;
}

// Walks the paragraph's bytes from the front. A first unit above 1 is a two-byte character; 0 or 1
// begins an escape of kEscapeSize bytes. The steps must follow these sizes exactly, or character
// data would be taken for a code. An escape cut short at the end stops the search.
bool HoldsStartOf(const TPar& par, const TField& field) {
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size;) {
        if (at + 2 <= t.Size && ReadUnit(t.Data + at) > 1) {
            at += 2;
            continue;
        }
        if (at + kEscapeSize > t.Size) break;
        if (EscapeCode(t.Data + at) == kEscFieldStart && EscapeValue(t.Data + at) == int32_t(field.Handle)) return true;
        at += kEscapeSize;
    }
    return false;
}

// The offset of the paragraph's end mark (the last position escape), or -1.
int32_t EndMarkOffset(const TPar& par) {
    const TMemory& t = *par.Text;
    for (int32_t end = t.Size; end > 0;) {
        const int32_t size = ItemSizeBefore(t, end);
        if (size <= 0) return -1;
        // Goes back item by item, because codes such as field ends can follow the mark once the
        // paragraph is finished. A two-byte item is an ordinary character, which means that no
        // mark ends this paragraph.
        end -= size;
        if (size == 2) return -1;
        if (IsPositionCode(EscapeCode(t.Data + end))) return end;
    }
    return -1;
}

// Asked before a section is ended, so that a paragraph which already closes one section is not
// made to close another.
bool EndsWithSectionBreak(const TPar& par) {
    const int32_t at = EndMarkOffset(par);
    return at >= 0 && EscapeCode(par.Text->Data + at) == kEscSectionBreak;
}

// The paragraph's end mark becomes a section break ending the section.
void EndWithSectionBreak(TPar& par, const TSection& section) {
    // The mark is overwritten where it stands, so the other codes keep their places and the
    // paragraph's Length stays as it was. A paragraph without an end mark is left alone.
    const int32_t at = EndMarkOffset(par);
    if (at < 0) return;
    WriteEscape(par.Text->Data + at, kEscSectionBreak, int32_t(section.Handle));
}

// Finishes the open paragraph and opens the next one, so the current list has an empty paragraph
// at its end after each call. Code that looks for the last finished paragraph counts on this, and
// notes, headers and footers delete the spare one when they end. The limit is checked before the
// new paragraph is created.
void NextParagraph(TOdtReadState& s) {
    AppendSpecialChar(s.Read, kCharParEnd);
    s.Read.Par->CompactText();
    if (s.Doc.Pars.Count + s.Read.FootnotePars.Count + s.Read.EndnotePars.Count + s.Read.HeaderFooterPars.Count +
                s.Read.ParList->Count >=
        s.MaxParagraphs)
        throw Exception("The document holds more paragraphs than its file can account for.");
    s.Read.Par = s.Read.ParList->Add(s.Doc.NewPar());
}

// ---------------------------------------------------------------- formats

void MergeStyleChars(TOdtReadState& s, const TStyle& style) {
    // A negative size is a percentage of the size in force, or of the paragraph's size when no
    // positive one is set. With a base of 23 and a size of -50 the sum is (23 * 50 + 50) / 100 =
    // 12, rounded to nearest. The style is copied because its size is replaced here, and the
    // 64-bit product cannot overflow.
    TCharFormat own = style.CharFormat;
    if (own[kCharSize] != kUndefined32 && own[kCharSize] < 0) {
        const int32_t base = s.CurChars[kCharSize] > 0 ? s.CurChars[kCharSize] : s.ParChars[kCharSize];
        own[kCharSize] = int32_t(std::clamp<int64_t>((int64_t(base) * -int64_t(own[kCharSize]) + 50) / 100, 1, 3276));
    }
    MergeCharFormat(s.CurChars, own);
}

// Automatic styles are searched before the common text styles, the other way round from
// ReadParagraph. A span whose style is not found still has its children read, so its text is kept.
void ReadSpan(TOdtReadState& s, const TXML& element) {
    const std::u16string name = AttrText(element, "text:style-name");
    const TStyle* style = nullptr;
    if (const int32_t a = FindOdtStyle(s, s.AutoText, true, name); a >= 0)
        style = s.AutoText.List.Style(a);
    else if (const int32_t c = FindOdtStyle(s, s.TextStyles, false, name); c >= 0)
        style = s.TextStyles.List.Style(c);
    if (!style) {
        ReadOdtElements(s, element);
        return;
    }
    const TCharFormat cur = s.CurChars, par = s.ParChars;
    MergeStyleChars(s, *style);
    EmitCharFormat(s);
    ReadOdtElements(s, element);
    // LastChars is deliberately not put back with the other two: it records the codes already
    // written to the text, and the EmitCharFormat below compares against it to write the codes
    // that undo the span.
    s.CurChars = cur;
    s.ParChars = par;
    EmitCharFormat(s);
}

// ---------------------------------------------------------------- fields

TField* BeginField(TOdtReadState& s, uint8_t type, std::u16string instruction) {
    // The document owns the field, and the text refers to it by handle only. Each start code
    // written here needs an end code with the same handle, from EndField or, for links, from
    // ReadLink.
    TField* field = s.Doc.AdoptField(CreateFieldOfType(type));
    field->Text = std::move(instruction);
    s.Read.Par->AppendCode(kEscFieldStart, int32_t(field->Handle));
    return field;
}

// Reads the element's children as the field's result and then writes the end code. A result that
// adds nothing to the paragraph gets one space, so that the field is not left empty.
void EndField(TOdtReadState& s, const TXML& element, TField* field) {
    TPar* par = s.Read.Par;
    const int32_t length = par->Length;
    ReadOdtElements(s, element);
    if (s.Read.Par == par && par->Length == length) AppendChar(s.Read, u' ');
    TPar* target = s.Read.Par;
    // After a result made of whole paragraphs the open paragraph is empty, and the end code
    // belongs in the one before. If a table of contents starts in paragraph 5 and has three
    // entries, they fill 5, 6 and 7 and leave 8 open; the end goes into 7. A paragraph that holds
    // the field's own start is kept, or the end would come before the start.
    if (target->Length == 0 && !HoldsStartOf(*target, *field))
        if (TPar* before = PreviousPar(s)) target = before;
    target->AppendCode(kEscFieldEnd, int32_t(field->Handle));
}

std::u16string Keyword(uint8_t type) {
    const std::string_view k = FieldTypeName(type);
    return std::u16string(k.begin(), k.end());
}

void ReadField(TOdtReadState& s, const TXML& element) {
    // The lookup throws for a name not in the table, so this may be called only for elements that
    // TagOf sorted as Field.
    const TFieldKind kind = FieldKinds().at(element.Name);
    std::u16string instr = Keyword(kind.Type);
    switch (kind.Extra) {
        case 1:
            if (const char16_t* data = element.FindAttr("style:data-style-name")) {
                const std::u16string picture = OdtDataStyleToPicture(s, data);
                // The picture stands between quotation marks in the instruction, so it has to be
                // escaped first. Without a data style the field gets no picture at all.
                std::u16string escaped;
                EscapeFieldArgument(picture, escaped);
                instr += u" \\@ \"" + escaped + u"\"";
            }
            break;
        case 2:
            if (const char16_t* format = element.FindAttr("style:num-format")) {
                static constexpr const char16_t* kWords[] = {u"Arabic", u"alphabetic", u"ALPHABETIC", u"roman",
                                                             u"ROMAN"};
                // The result of OdtNumberLetter is used as an index, so it must stay within 0 to
                // 4: 0 picks Arabic and 4 picks ROMAN.
                instr += std::u16string(u" \\* ") + kWords[OdtNumberLetter(format)];
            }
            break;
        case 3:
            if (element.AttrIs("text:display", "full")) instr += u" \\p";
            break;
        case 4: {
            // The level is held to 1 to 9 because it is written as a single digit: level 3 gives
            // the argument "Heading 3". A missing or unreadable level counts as 1.
            const int32_t level = std::clamp(OdtInt(AttrText(element, "text:outline-level"), 1), 1, 9);
            instr += u" \"Heading " + std::u16string(1, char16_t(u'0' + level)) + u"\"";
            s.ChapterField = true;
            break;
        }
        default: break;
    }
    // The start code is written while the arguments are evaluated, before EndField begins on the
    // children, so the result lands between start and end.
    EndField(s, element, BeginField(s, kind.Type, std::move(instr)));
}

void ReadToc(TOdtReadState& s, const TXML& element) {
    TField* field = BeginField(s, kFieldTypeToc, Keyword(kFieldTypeToc) + u" \\h \\o \"1-9\"");
    const TXML* source = element.Child("text:table-of-content-source");
    // Set before the entries are read, because ReadLink stores the limit with each link it meets.
    // An unreadable level counts as 9.
    if (const char16_t* level = source->FindAttr("text:outline-level")) s.TocLimit = std::clamp(OdtInt(level, 9), 1, 9);
    // While this is set, ReadLink leaves out the hyperlink format, so the entries keep the look
    // that their own styles give them.
    s.InToc = true;
    EndField(s, element, field);
    s.InToc = false;
}

// A link becomes a hyperlink field with the element's content as its result. Without a target the
// content is read as ordinary text.
void ReadLink(TOdtReadState& s, const TXML& element) {
    const char16_t* href = element.FindAttr("xlink:href");
    if (!href) {
        ReadOdtElements(s, element);
        return;
    }
    const std::u16string_view target(href);
    const size_t hash = target.find(u'#');
    // The target is split at the first '#': "a.odt#top" gives the address "a.odt" and the bookmark
    // "top", while "#top" gives an empty address and so a place in this document.
    const std::u16string_view address = hash == std::u16string_view::npos ? target : target.substr(0, hash);
    const std::u16string_view bookmark = hash == std::u16string_view::npos ? u"" : target.substr(hash + 1);
    std::u16string instr;
    BuildHyperlinkField(address, bookmark, u"", instr);
    TField* field = BeginField(s, kFieldTypeHyperlink, std::move(instr));
    // The list only points to the field, which the document owns. The table of contents limit is
    // kept as it stands at this moment, since a later table can change it.
    s.Links.emplace_back(field, s.TocLimit);
    const TCharFormat cur = s.CurChars, par = s.ParChars;
    if (!s.InToc) MergeCharFormat(s.CurChars, HyperlinkCharFormat());
    EmitCharFormat(s);
    TPar* p = s.Read.Par;
    const int32_t length = p->Length;
    ReadOdtElements(s, element);
    // As in EndField, a link whose content adds nothing gets a space to stand for it. It is
    // written before the formats are put back and so carries the link's format.
    if (s.Read.Par == p && p->Length == length) AppendChar(s.Read, u' ');
    s.CurChars = cur;
    s.ParChars = par;
    // The codes that end the link's format go in before the end code, so they belong to the link's
    // result and the text behind the field starts in the outer format.
    EmitCharFormat(s);
    s.Read.Par->AppendCode(kEscFieldEnd, int32_t(field->Handle));
}

// ---------------------------------------------------------------- bookmarks

void ReadBookmark(TOdtReadState& s, const TXML& element, TOdtTag tag) {
    // A bookmark is a field whose start and end codes carry the same handle. An open one is kept
    // in OpenBookmarks, where its end finds it by name, and in Read.OpenFields; both lists have to
    // change together. Nameless bookmarks are skipped.
    if (s.Doc.OpenOptions.NoBookmarks) return;
    const char16_t* name = element.FindAttr("text:name");
    if (!name || !*name) return;
    if (tag == TOdtTag::BookmarkEnd) {
        // The search runs from the newest, so when a name is open twice the later start is closed
        // first. An end without an open start writes nothing.
        for (size_t i = s.OpenBookmarks.size(); i-- > 0;) {
            TField* b = s.OpenBookmarks[i];
            if (b->Text != name) continue;
            TPar* target = s.Read.Par;
            // The same step back as in EndField: an end that comes right after a finished
            // paragraph belongs to that one, unless the bookmark starts in the still empty
            // paragraph.
            if (target->Length == 0 && !HoldsStartOf(*target, *b))
                if (TPar* before = PreviousPar(s)) target = before;
            target->AppendCode(kEscFieldEnd, int32_t(b->Handle));
            s.OpenBookmarks.erase(s.OpenBookmarks.begin() + std::ptrdiff_t(i));
            s.Read.OpenFields.Remove(b);
            return;
        }
        return;
    }
    // Headers and footers open no bookmarks. ReadOdtHeaderFooter does not close leftovers as
    // ReadNote does, so one opened there could remain open after its story.
    if (s.Story == kOdtHeaderFooter) return;
    TField* b = s.Doc.AdoptField(CreateBookmark(name));
    s.Read.Par->AppendCode(kEscFieldStart, int32_t(b->Handle));
    // A bookmark at a single point starts and ends in one go, so it never enters the open lists.
    if (tag == TOdtTag::Bookmark) {
        s.Read.Par->AppendCode(kEscFieldEnd, int32_t(b->Handle));
        return;
    }
    s.OpenBookmarks.push_back(b);
    s.Read.OpenFields.Add(b);
}

// Bookmarks opened since `from` end where the story ends.
void CloseBookmarksFrom(TOdtReadState& s, size_t from, TPar& par) {
    // Closes the newest first, so that nested bookmarks end inside the ones around them. Those
    // opened before the story have an index below `from` and stay open for the outer text.
    while (s.OpenBookmarks.size() > from) {
        TField* b = s.OpenBookmarks.back();
        s.OpenBookmarks.pop_back();
        s.Read.OpenFields.Remove(b);
        par.AppendCode(kEscFieldEnd, int32_t(b->Handle));
    }
}

// ---------------------------------------------------------------- stories

// What a nested story saves of the walk and gives back.
struct TStorySave {
    // Notes, headers and footers are read in the middle of other text. This keeps the outer
    // position and sets the list and paragraph state back to that of a fresh story; the caller
    // still has to set Story, Read.ParList and Read.Par.
    explicit TStorySave(TOdtReadState& s)
        : S(s),
          Story(s.Story),
          InParagraph(s.InParagraph),
          InSection(s.InSection),
          FirstOfItem(s.FirstOfItem),
          ListHeader(s.ListHeader),
          ReadingDeferred(s.ReadingDeferred),
          List(s.List),
          ListDepth(s.ListDepth),
          Last(s.LastChars),
          Par(s.ParChars),
          Cur(s.CurChars),
          ParList(s.Read.ParList),
          CurrentPar(s.Read.Par),
          Bookmarks(s.OpenBookmarks.size()) {
        // The outer story's postponed elements are parked here, or the first paragraph finished in
        // the nested story would read them into it.
        Deferred.swap(s.Deferred);
        // A note sits inside a paragraph. With the flag still set, ReadParagraph would postpone
        // the note's own paragraphs instead of reading them.
        s.InParagraph = false;
        s.FirstOfItem = s.ListHeader = s.ReadingDeferred = false;
        s.List = nullptr;
        s.ListDepth = -1;
    }
    // Runs on early returns and exceptions too. Read.ParList points to a list local to the caller
    // in the meantime, so that list has to be declared before this object and outlive it.
    ~TStorySave() {
        S.Story = Story;
        S.InParagraph = InParagraph;
        S.InSection = InSection;
        S.FirstOfItem = FirstOfItem;
        S.ListHeader = ListHeader;
        S.ReadingDeferred = ReadingDeferred;
        S.List = List;
        S.ListDepth = ListDepth;
        S.LastChars = Last;
        S.ParChars = Par;
        S.CurChars = Cur;
        S.Read.ParList = ParList;
        S.Read.Par = CurrentPar;
        S.Deferred.swap(Deferred);
    }
    // A copy would give the old state back a second time and swap the postponed elements once too
    // often.
    TStorySave(const TStorySave&) = delete;
    TStorySave& operator=(const TStorySave&) = delete;

    TOdtReadState& S;
    uint8_t Story;
    bool InParagraph, InSection, FirstOfItem, ListHeader, ReadingDeferred;
    TAutoList* List;
    int32_t ListDepth;
    TCharFormat Last, Par, Cur;
    TOwnedList<TPar>* ParList;
    TPar* CurrentPar;
    // Only the number of open bookmarks is kept. The list itself is shared with the nested story,
    // and CloseBookmarksFrom uses this number to find what the story added.
    size_t Bookmarks;
    std::vector<const TXML*> Deferred;
};

// The note's mark content: the automatic number, or the citation's text.
void AppendCitation(TOdtReadState& s, const TXML& citation, bool automatic) {
    // ReadNote calls this twice, for the mark in the body and for the number at the head of the
    // note, so both show the same. A citation that yields no text becomes "?", which leaves
    // something visible to mark the note.
    if (automatic) {
        AppendSpecialChar(s.Read, kCharNoteNumber);
        return;
    }
    const int32_t length = s.Read.Par->Length;
    AppendOdtText(s, [&] {
        std::u16string t;
        for (int32_t i = 0; i < citation.ChildCount(); ++i) t += citation.ChildAt(i)->Text;
        return t;
    }());
    if (s.Read.Par->Length == length) AppendChar(s.Read, u'?');
}

// Reads a footnote or endnote into a list of its own while the body paragraph stays open. Three
// fields are made: the mark in the body, the note's text, and the number that opens this text.
// Notes met outside the body are dropped with their content.
void ReadNote(TOdtReadState& s, const TXML& element, int32_t kind) {
    if (s.Story != kOdtBody || s.Doc.OpenOptions.NoStories) return;
    const TXML& citation = *element.Child("text:note-citation");
    const bool automatic = !citation.FindAttr("text:label");
    TField* mark = s.Doc.AdoptField(CreateFieldOfClass(kFieldNoteMark));
    if (automatic) mark->FieldFlags |= kFieldAutoNumbered;
    TPar* body = s.Read.Par;
    body->AppendCode(kEscFieldStart, int32_t(mark->Handle));
    // The mark is to be raised. These codes bypass EmitCharFormat and leave LastChars unchanged,
    // so the former value has to be written back after the citation; text that is already raised
    // needs neither code.
    const bool raised = s.LastChars[kCharVerticalScript] == 1;
    if (!raised) body->AppendCode(kCharVerticalScript, 1);
    AppendCitation(s, citation, automatic);
    if (!raised) body->AppendCode(kCharVerticalScript, s.LastChars[kCharVerticalScript]);
    body->AppendCode(kEscFieldEnd, int32_t(mark->Handle));

    TOwnedList<TPar> list;
    {
        TStorySave save(s);
        s.Story = uint8_t(kind);
        s.Read.ParList = &list;
        s.Read.Par = list.Add(s.Doc.NewPar());
        TField* text = s.Doc.AdoptField(CreateFieldOfClass(kFieldNoteText));
        // Linked both ways, so that the text can be found from the mark and the mark from the
        // text.
        text->Linked = mark;
        mark->Linked = text;
        text->NoteKind = kind == kOdtEndnote ? 1 : 0;
        TPar* p = s.Read.Par;
        p->AppendCode(kEscFieldStart, int32_t(text->Handle));
        TField* own = s.Doc.AdoptField(CreateFieldOfClass(kFieldNoteNumber));
        if (automatic) own->FieldFlags |= kFieldAutoNumbered;
        p->AppendCode(kEscFieldStart, int32_t(own->Handle));
        p->AppendCode(kCharVerticalScript, 1);
        AppendCitation(s, citation, automatic);
        p->AppendCode(kCharVerticalScript, 0);
        p->AppendCode(kEscFieldEnd, int32_t(own->Handle));
        // The start codes and the number were built in the note's first paragraph only to be
        // lifted out again. ReadParagraph writes its formatting codes first and then puts this
        // held piece in front of the text, so the paragraph has to be empty when it begins.
        s.HeldMark.SetSize(0);
        s.HeldMark.Append(p->Text->Data, p->Text->Size);
        s.HeldMarkLength = p->Length;
        s.MarkHeld = true;
        p->Text->SetSize(0);
        p->Length = 0;
        // The note does not inherit the formatting of the body text around its mark; it starts
        // from the document's defaults.
        SetDefaultCharFormat(s.LastChars);
        s.ParChars = s.CurChars = s.DefaultChar;

        ReadOdtElements(s, *element.Child("text:note-body"));

        TPar* last = s.Read.Par;
        if (s.MarkHeld) {
            // A note without paragraphs keeps its mark and a space.
            last->Text->Append(s.HeldMark.Data, s.HeldMark.Size);
            // Appending raw bytes does not count characters, so the held length has to be added by
            // hand.
            last->Length += s.HeldMarkLength;
            AppendChar(s.Read, u' ');
            AppendSpecialChar(s.Read, kCharParEnd);
            s.MarkHeld = false;
        } else if (list.Count >= 2 && last->Length == 0) {
            // NextParagraph left an empty paragraph behind the note's last one. It is removed so
            // that the end code goes into a paragraph with text.
            list.Delete(list.Count - 1);
            last = list.Last();
        }
        // Bookmarks opened in the note have to end before the note's text field does, so that they
        // lie wholly inside it.
        CloseBookmarksFrom(s, save.Bookmarks, *last);
        last->AppendCode(kEscFieldEnd, int32_t(text->Handle));
    }
    (kind == kOdtFootnote ? s.Read.FootnotePars : s.Read.EndnotePars).TakeAll(list);
}

// ---------------------------------------------------------------- lists

void ReadParagraph(TOdtReadState& s, const TXML& element);

void ReadList(TOdtReadState& s, const TXML& element) {
    // A list in a text box inside a paragraph cannot be read now, as the open paragraph is still
    // being filled. ReadParagraph takes it up once that paragraph is finished.
    if (s.InParagraph) {
        s.Deferred.push_back(&element);
        return;
    }
    TAutoList* saved = s.List;
    // The depth is -1 outside lists, so the outermost list has depth 0. Only that one chooses a
    // TAutoList; nested lists share it and use their depth as the level.
    ++s.ListDepth;
    if (s.ListDepth == 0) {
        s.List = nullptr;
        const std::u16string styleName = AttrText(element, "text:style-name");
        const char16_t* continueList = element.FindAttr("text:continue-list");
        if (s.Doc.AutoLists.Count > 0 && element.AttrIs("text:continue-numbering", "true")) {
            // Continued numbering goes on in the list that last numbered a paragraph under the
            // same style name, as ReadParagraph recorded it.
            const auto it = s.LastListOfStyle.find(styleName);
            if (it != s.LastListOfStyle.end()) s.List = it->second;
        } else if (continueList && *continueList) {
            const auto it = s.ListsById.find(continueList);
            if (it != s.ListsById.end()) {
                s.List = it->second;
                // The continuing list is entered under its own id as well, so that a later list
                // can name it in turn.
                if (const char16_t* id = element.FindAttr("xml:id")) s.ListsById[id] = s.List;
            }
        } else {
            // A list that continues nothing gets a new TAutoList of its own. Its levels are read
            // from the list style if that is found and otherwise remain as CreateAutoList made
            // them.
            TAutoList* list = s.Doc.AutoLists.Add(CreateAutoList());
            if (const char16_t* id = element.FindAttr("xml:id")) s.ListsById[id] = list;
            if (!styleName.empty()) {
                s.ListStyleNames[list] = styleName;
                const auto it = s.ListStyles.find(styleName);
                if (it != s.ListStyles.end()) ReadOdtListLevels(s, *it->second, *list, false);
            }
            s.List = list;
        }
    }
    ReadOdtElements(s, element);
    --s.ListDepth;
    s.List = saved;
}

void ReadListItem(TOdtReadState& s, const TXML& element) {
    if (s.List && s.ListDepth < 9) {
        // The next paragraph takes the item's number and clears the flag, so further paragraphs of
        // the item are indented only. It is cleared again afterwards because an item without
        // paragraphs would otherwise pass it on. Levels run from 0 to 8; deeper items are not
        // numbered.
        s.FirstOfItem = true;
        ReadOdtElements(s, element);
        s.FirstOfItem = false;
        return;
    }
    ReadOdtElements(s, element);
}

// ---------------------------------------------------------------- paragraphs

void StartSectionForMaster(TOdtReadState& s) {
    TDoc& doc = s.Doc;
    TOwnedList<TPar>& pars = doc.Pars;
    // With a paragraph before the open one, that paragraph's end mark becomes the section break
    // and the open one begins a new section. The first paragraph has none before it, so the
    // existing section simply takes the master page.
    if (pars.Count > 1) {
        TPar* before = pars.Item(pars.Count - 2);
        // If the paragraph before already ends a section, as after ReadSection, the section that
        // follows it is used and no empty one is added.
        if (!EndsWithSectionBreak(*before)) {
            EndWithSectionBreak(*before, *doc.LastSection());
            TSection* next = doc.NewSection(doc.Sections.Count);
            next->AssignFormat(*doc.Sections.Item(doc.Sections.Count - 2));
            next->Format.BreakKind = kBreakNewPage;
        }
    }
    TSection& section = *doc.LastSection();
    s.SectionMasters[&section] = s.PendingMaster;
    // The paragraph being read has already written its formats. If applying the master page
    // changed LastChars, later calls of EmitCharFormat would leave out or repeat codes, so the
    // state is put back afterwards.
    const TCharFormat last = s.LastChars, par = s.ParChars, cur = s.CurChars;
    TAutoList* list = s.List;
    ApplyOdtMasterPage(s, s.PendingMaster, section);
    s.LastChars = last;
    s.ParChars = par;
    s.CurChars = cur;
    s.List = list;
    // Cleared last, as the name is still needed above. Left in place, it would start another
    // section at the next paragraph.
    s.PendingMaster.clear();
}

// Fills the paragraph that is already open and ends by opening the next. The order matters: style,
// list, character formats, a held note mark and a new section all come before the content, and
// postponed elements come after it.
void ReadParagraph(TOdtReadState& s, const TXML& element) {
    if (s.InParagraph) {
        s.Deferred.push_back(&element);
        return;
    }
    TPar* par = s.Read.Par;
    TParFormat& format = par->Format;
    ClearParFormat(format);
    const bool heading = element.Name == "text:h";
    // Levels are 0 to 8 for headings and 9 for body text. An outline level of 3 becomes 2, and an
    // unreadable one falls back to 10 and so to 9.
    int32_t level = heading ? 0 : 9;
    if (const char16_t* l = element.FindAttr("text:outline-level")) level = std::clamp(OdtInt(l, 10) - 1, 0, 9);
    std::u16string styleName = AttrText(element, "text:style-name");
    // A heading without a style name takes the style of its level: outline level 2 is stored as 1
    // and gives "Heading 2".
    const bool levelStyle = styleName.empty() && heading && level < 9;
    if (levelStyle) styleName = u"Heading " + std::u16string(1, char16_t(u'1' + level));
    int32_t common = FindOdtStyle(s, s.ParStyles, false, styleName);
    // Files name the heading styles with the space encoded, "Heading_20_1";
    // a heading without a style takes that one too.
    if (common < 0 && levelStyle)
        common = FindOdtStyle(s, s.ParStyles, false, u"Heading_20_" + std::u16string(1, char16_t(u'1' + level)));
    const TStyle* own = nullptr;
    // Common styles come before automatic ones here. If neither has the name, the first paragraph
    // style serves, or the defaults if there are no styles; `own` then stays null, which lets the
    // list set the indents below.
    if (const int32_t c = common; c >= 0) {
        format = s.ParStyles.Pars[size_t(c)];
        s.ParChars = s.ParStyles.Chars[size_t(c)];
        own = s.ParStyles.List.Style(c);
    } else if (const int32_t a = FindOdtStyle(s, s.AutoPar, true, styleName); a >= 0) {
        format = s.AutoPar.Pars[size_t(a)];
        s.ParChars = s.AutoPar.Chars[size_t(a)];
        own = s.AutoPar.List.Style(a);
    } else {
        format = s.ParStyles.Pars.empty() ? s.DefaultPar : s.ParStyles.Pars[0];
        s.ParChars = s.ParStyles.Chars.empty() ? s.DefaultChar : s.ParStyles.Chars[0];
    }
    // Set after the style was copied in, because the element decides the level. Table text is read
    // as plain paragraphs, so InTable is cleared whatever the style held.
    format.OutlineLevel = int8_t(level);
    format.InTable = 0;

    // Lists.
    if (s.List && (s.FirstOfItem || s.ListDepth <= 8) && s.ListDepth >= 0) {
        const int32_t depth = std::min(8, s.ListDepth);
        // Only the first paragraph of an item joins the list and so carries a label. Later ones,
        // and those in a list header, get no more than the indents.
        if (s.FirstOfItem && !s.ListHeader) {
            format.List = int32_t(s.List->Handle);
            format.ListLevel = int8_t(depth);
            const auto name = s.ListStyleNames.find(s.List);
            s.LastListOfStyle[name == s.ListStyleNames.end() ? std::u16string() : name->second] = s.List;
            // The empty name holds the list used last whatever its style, which is what a
            // continuing list without a style name picks up.
            s.LastListOfStyle[std::u16string()] = s.List;
        }
        if (s.FirstOfItem || s.ListDepth <= 8) {
            const TParFormat& l = s.List->Levels[depth].LabelParFormat;
            const auto mode = s.PositionModeLevels.find(s.List);
            // The value has one bit for each level: 5, binary 101, marks levels 0 and 2. On a
            // marked level the label's indent is added to the paragraph's, held within 16 bits. On
            // the others it replaces the paragraph's, unless the paragraph's own style sets a left
            // indent.
            const bool added = mode != s.PositionModeLevels.end() && (mode->second >> depth & 1);
            if (added) {
                if (l.LeftIndent != int16_t(kUndefined16))
                    format.LeftIndent = int16_t(std::clamp(format.LeftIndent + l.LeftIndent, -32767, 32767));
            } else if (!own || own->ParFormat.LeftIndent == int16_t(kUndefined16)) {
                if (l.LeftIndent != int16_t(kUndefined16)) format.LeftIndent = l.LeftIndent;
                if (l.FirstIndent != int16_t(kUndefined16)) format.FirstIndent = l.FirstIndent;
            }
        }
        s.FirstOfItem = false;
    }

    // Each paragraph starts from the default character format, so EmitCharFormat writes codes for
    // what differs from it and no paragraph depends on the one before.
    SetDefaultCharFormat(s.LastChars);
    s.CurChars = s.ParChars;
    EmitCharFormat(s);
    // The first paragraph of a note takes the mark that ReadNote held back. With a first-line
    // indent other than zero a tab parts the number from the text.
    if (s.MarkHeld) {
        par->Text->Append(s.HeldMark.Data, s.HeldMark.Size);
        par->Length += s.HeldMarkLength;
        if (format.FirstIndent != 0) AppendSpecialChar(s.Read, kCharTab);
        s.MarkHeld = false;
    }

    // Master pages start sections in the body.
    if (s.Story == kOdtBody && !s.Doc.OpenOptions.NoStories && !s.Doc.OpenOptions.NoSections &&
        s.Read.ParList == &s.Doc.Pars) {
        // A master page already waiting, set by a table, goes before that of the paragraph's
        // style.
        if (s.PendingMaster.empty()) {
            const std::vector<std::u16string>* masters = nullptr;
            int32_t index = -1;
            if (const int32_t c = FindOdtStyle(s, s.ParStyles, false, styleName); c >= 0) {
                masters = &s.ParStyles.MasterPages;
                index = c;
            } else if (const int32_t a = FindOdtStyle(s, s.AutoPar, true, styleName); a >= 0) {
                masters = &s.AutoPar.MasterPages;
                index = a;
            }
            if (masters && !(*masters)[size_t(index)].empty())
                s.PendingMaster = (*masters)[size_t(index)];
            else if ((format.PageBreakBefore == 1 && s.SectionMasters.count(s.Doc.LastSection())) ||
                     s.Doc.Pars.Count == 1)
                s.PendingMaster = u"Standard";
        }
        if (!s.PendingMaster.empty()) StartSectionForMaster(s);
    }

    // While this is set, paragraphs and lists met among the children, as in a text box, are
    // postponed instead of breaking into this paragraph.
    s.InParagraph = true;
    ReadOdtElements(s, element);
    s.InParagraph = false;
    NextParagraph(s);

    if (!s.Deferred.empty() && !s.ReadingDeferred) {
        s.ReadingDeferred = true;
        TAutoList* list = s.List;
        // Postponed content comes from frames, so its paragraphs must not take the indents of the
        // list around the frame.
        s.List = nullptr;
        std::vector<const TXML*> deferred;
        // Moved to a local vector first, because reading these elements can add to s.Deferred, and
        // growing a vector during a loop over it would invalidate the loop.
        deferred.swap(s.Deferred);
        for (size_t i = 0; i < deferred.size(); ++i) {
            const TXML& d = *deferred[i];
            if (d.Name == "text:list")
                ReadList(s, d);
            else
                ReadParagraph(s, d);
        }
        s.List = list;
        s.ReadingDeferred = false;
    }
}

// ---------------------------------------------------------------- sections and objects

void ReadSection(TOdtReadState& s, const TXML& element) {
    TDoc& doc = s.Doc;
    // Sections inside sections, and those in notes, headers and footers, are not made into
    // sections of their own; their content is read as part of the text around them.
    if (s.InSection || s.Story != kOdtBody || doc.OpenOptions.NoSections || doc.OpenOptions.NoStories ||
        s.Read.ParList != &doc.Pars) {
        ReadOdtElements(s, element);
        return;
    }
    s.InSection = true;
    // The open paragraph is counted too and becomes the section's first. With 4 here, index 2 is
    // the last paragraph before the section. If two paragraphs are read the count is 6, and index
    // 4 is the section's last.
    const int32_t before = doc.Pars.Count;
    ReadOdtElements(s, element);
    s.InSection = false;
    // No paragraph was finished inside, so there is nothing to put breaks around.
    if (doc.Pars.Count == before) return;
    TSection* outer = doc.LastSection();
    if (before > 1) {
        TPar* last = doc.Pars.Item(before - 2);
        // No new section is needed if a break stands there already, for instance because the
        // section's first paragraph brought its own master page.
        if (!EndsWithSectionBreak(*last)) {
            EndWithSectionBreak(*last, *outer);
            outer->Format.BreakKind = kBreakContinuous;
            TSection* inner = doc.NewSection(doc.Sections.Count);
            inner->AssignFormat(*outer);
        }
    }
    TSection* inner = doc.LastSection();
    const auto style = s.ContentAutoStyles.find(AttrText(element, "text:style-name"));
    if (style != s.ContentAutoStyles.end())
        ReadOdtColumns(s, *style->second->Child("style:section-properties"), *inner);
    // The section's text ends with its break; what follows takes the outer
    // section's settings again.
    TPar* end = doc.Pars.Item(doc.Pars.Count - 2);
    EndWithSectionBreak(*end, *inner);
    TSection* after = doc.NewSection(doc.Sections.Count);
    after->AssignFormat(*outer);
    after->Format.BreakKind = kBreakContinuous;
}

void ReadTableElement(TOdtReadState& s, const TXML& element) {
    // Rows, cells and groups come through here too, but only the table itself can ask for a new
    // page. The request waits in PendingMaster until the first body paragraph in the table starts
    // the section. A named master page goes before a plain page break.
    if (element.Name == "table:table") {
        const auto style = s.ContentAutoStyles.find(AttrText(element, "table:style-name"));
        if (style != s.ContentAutoStyles.end()) {
            const std::u16string master = AttrText(*style->second, "style:master-page-name");
            if (!master.empty())
                s.PendingMaster = master;
            else if (style->second->Child("style:table-properties")->AttrIs("fo:break-before", "page"))
                s.PendingMaster = u"Standard";
        }
    }
    ReadOdtElements(s, element);
}

void ReadFrame(TOdtReadState& s, const TXML& element) {
    int32_t width = 0, height = 0;
    const TXML& image = *element.Child("draw:image");
    const char16_t* href = image.FindAttr("xlink:href");
    // Both sizes have to be readable, or the picture is left out. The text box is read in either
    // case.
    if (href && OdtLength(AttrText(element, "svg:width"), width) &&
        OdtLength(AttrText(element, "svg:height"), height)) {
        if (TShape* shape = OdtPictureShape(s, href)) {
            // Gives the scale in percent, rounded to the nearest: a goal of 2 for a natural size
            // of 3 gives (200 + 1) / 3 = 67. Unknown sizes count as 100, which also avoids a
            // division by zero, and the result is kept within 1 to 1000.
            const auto scale = [](int32_t goal, int32_t natural) {
                if (natural <= 0 || goal <= 0) return 100;
                return int32_t(std::clamp<int64_t>((int64_t(goal) * 100 + natural / 2) / natural, 1, 1000));
            };
            shape->Props.ScaleX = scale(width, shape->Props.NaturalWidth);
            shape->Props.ScaleY = scale(height, shape->Props.NaturalHeight);
            shape->Props.WrapType = 0;
            s.Read.Par->AppendCode(kEscObject, int32_t(shape->Handle));
        }
    }
    // Inside a paragraph, the paragraphs and lists of the text box are postponed, so they follow
    // the paragraph that holds the frame.
    ReadOdtElements(s, *element.Child("draw:text-box"));
}

}  // namespace

// Brings the text's formatting codes up to CurChars, with ParChars filling in what is undefined
// there. Only differences from LastChars are written, so a second call in a row adds nothing. This
// works as long as LastChars matches the codes in the text; code that writes a format directly has
// to undo it.
void EmitCharFormat(TOdtReadState& s) {
    TPar* par = s.Read.Par;
    for (int32_t a = kCharAttrCount - 1; a >= 0; --a) {
        int32_t v = s.CurChars[a];
        if (v == kUndefined32) v = s.ParChars[a];
        if (v == kUndefined32 || v == s.LastChars[a]) continue;
        par->AppendCode(uint8_t(a), v);
        s.LastChars[a] = v;
    }
}

void ReadOdtHeaderFooter(TOdtReadState& s, const TXML* element, TSection& section, const TSection* previous,
                         int32_t slot) {
    section.HeaderFooter[slot] = nullptr;
    if (!element) {
        // If the section before has a block in this slot, an empty one is made here, so that this
        // section shows nothing instead of carrying on the earlier one. Otherwise the slot can
        // stay null.
        if (!previous || !previous->HeaderFooter[slot]) return;
        TField* block = s.Doc.AdoptField(CreateFieldOfClass(kFieldHeaderFooter));
        TPar* p = s.Read.HeaderFooterPars.Add(s.Doc.NewPar());
        p->AppendCode(kEscFieldStart, int32_t(block->Handle));
        p->AppendSpecialChar(kCharParEnd);
        p->AppendCode(kEscFieldEnd, int32_t(block->Handle));
        section.HeaderFooter[slot] = block;
        return;
    }
    TOwnedList<TPar> list;
    // The field is handed to the document only once the story turns out to have text, so an empty
    // header or footer leaves no unused field behind.
    std::unique_ptr<TField> block = CreateFieldOfClass(kFieldHeaderFooter);
    {
        TStorySave save(s);
        s.Story = kOdtHeaderFooter;
        s.Read.ParList = &list;
        s.Read.Par = list.Add(s.Doc.NewPar());
        s.Read.Par->AppendCode(kEscFieldStart, int32_t(block->Handle));
        ReadOdtElements(s, *element);
        if (list.Count >= 2 && s.Read.Par->Length == 0) list.Delete(list.Count - 1);
        // Nothing was read: the slot stays null, the paragraphs go with the local list, and
        // TStorySave still restores the outer state.
        if (list.Last()->Length == 0) return;
        TField* field = s.Doc.AdoptField(std::move(block));
        list.Last()->AppendCode(kEscFieldEnd, int32_t(field->Handle));
        section.HeaderFooter[slot] = field;
    }
    s.Read.HeaderFooterPars.TakeAll(list);
}

// The centre of the walk: each child goes to the reader for its tag, and most of these call back
// here for their own children. The readers share their position through the state, so one that
// changes it for its children has to put it back.
void ReadOdtElements(TOdtReadState& s, const TXML& element, bool withProgress) {
    const int32_t count = element.ChildCount();
    for (int32_t i = 0; i < count; ++i) {
        const TXML& c = *element.ChildAt(i);
        // The progress display follows the file's bytes: the share of the
        // text's elements read stands for the share of the file.
        if (withProgress && (i & 255) == 0) {
            const int64_t consumed = s.Read.Consumed;
            // Dividing first keeps the product small: a file of 1000000 bytes with 500 elements
            // gives 2000 * 256 = 512000 at element 256. The real count is put back afterwards,
            // since only the display should see the estimate.
            s.Read.Consumed = s.Read.FileSize / std::max(count, 1) * i;
            ReadProgress(s.Read);
            s.Read.Consumed = consumed;
        }
        switch (TagOf(c.Name)) {
            case TOdtTag::Text: AppendOdtText(s, c.Text); break;
            case TOdtTag::P:
            case TOdtTag::H: ReadParagraph(s, c); break;
            case TOdtTag::Span: ReadSpan(s, c); break;
            case TOdtTag::Link: ReadLink(s, c); break;
            case TOdtTag::S: {
                int32_t n = 1;
                if (const char16_t* count = c.FindAttr("text:c")) {
                    // Without a count the element stands for one space. A count that is
                    // unreadable, not positive or 65536 and above gives none.
                    n = OdtInt(count, 0);
                    if (n <= 0 || n >= 65536) n = 0;
                }
                // Past the document's budget every element counts one space.
                if (n > 1 && s.SpacesLeft < n) n = 1;
                s.SpacesLeft -= n;
                AppendChars(s.Read, std::u16string(size_t(n), u' '));
                break;
            }
            case TOdtTag::Tab: AppendSpecialChar(s.Read, kCharTab); break;
            case TOdtTag::LineBreak: {
                TPar& par = *s.Read.Par;
                // With Alignment 3 and no tab table, a tab goes in front of the line break unless
                // the paragraph already holds one. So at most the first such break in a paragraph
                // gets it.
                if (par.Format.Alignment == 3 && par.Format.TabTable <= 0) {
                    const TPlainText plain(par);
                    if (std::u16string_view(plain.Text, size_t(par.Length)).find(char16_t(kCharTab)) ==
                        std::u16string_view::npos)
                        AppendSpecialChar(s.Read, kCharTab);
                }
                AppendSpecialChar(s.Read, kCharLineBreak);
                break;
            }
            case TOdtTag::List: ReadList(s, c); break;
            case TOdtTag::ListItem: ReadListItem(s, c); break;
            case TOdtTag::ListHeader: {
                const bool saved = s.ListHeader;
                // Tells ReadParagraph to leave out the label but keep the indents. The old value
                // is put back, because a header can hold further lists with headers of their own.
                s.ListHeader = true;
                ReadListItem(s, c);
                s.ListHeader = saved;
                break;
            }
            case TOdtTag::Note: {
                const char16_t* kind = c.FindAttr("text:note-class");
                // A note without a class is skipped, and any class other than "footnote" is read
                // as an endnote.
                if (kind) ReadNote(s, c, std::u16string_view(kind) == u"footnote" ? kOdtFootnote : kOdtEndnote);
                break;
            }
            case TOdtTag::Bookmark:
            case TOdtTag::BookmarkStart:
            case TOdtTag::BookmarkEnd: ReadBookmark(s, c, TagOf(c.Name)); break;
            case TOdtTag::Section: ReadSection(s, c); break;
            case TOdtTag::Table: ReadTableElement(s, c); break;
            case TOdtTag::Frame: ReadFrame(s, c); break;
            case TOdtTag::Toc: ReadToc(s, c); break;
            case TOdtTag::Field: ReadField(s, c); break;
            case TOdtTag::Walk: ReadOdtElements(s, c); break;
            case TOdtTag::Other: break;
        }
    }
}

}  // namespace vlx
