// The DOCX reader's body walk: paragraphs with their formats, runs with
// theirs, text, tabs, breaks and symbols, drop caps and text boxes. Elements
// it does not know are read as the content they hold.

#include <algorithm>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "formats/office/docx/docx_reader_state.h"
#include "foundation/exception.h"
#include "graphics/font_manager.h"

namespace vlx {

namespace {

// The special character a unit of w:t stands for; 0 for an ordinary
// character, 1 for one that never enters the text.
uint8_t SpecialOfTextUnit(char16_t c) {
    switch (c) {
        case u'\t': return kCharTab;
        case 0x0B: return kCharLineBreak;
        case 0x0C: return kCharPageBreak;
        case 0x0F: return kCharColumnBreak;
        case 0x10:
        case 0x2011: return kCharNonBreakingHyphen;
        case 0x1F:
        case 0xAD: return kCharOptionalHyphen;
        case 0xA0: return kCharNonBreakingSpace;
        default: return c < 0x20 ? 1 : 0;
    }
}

void ReadText(TDocxReadState& s, std::u16string_view text) {
    if (CollectDocxInstruction(s, text)) return;
    std::u16string run;
    for (const char16_t c : text) {
        const uint8_t special = SpecialOfTextUnit(c);
        if (special == 0) {
            run.push_back(c);
            continue;
        }
        // Line ends inside text read as the spaces they are in XML.
        if (special == 1) {
            if (c == u'\n' || c == u'\r') run.push_back(u' ');
            continue;
        }
        AppendChars(s.Read, run);
        run.clear();
        AppendSpecialChar(s.Read, special);
    }
    AppendChars(s.Read, run);
    CloseDocxPendingMark(s);
}

// A break, or a line break where the content cannot hold page and column
// breaks.
uint8_t BreakKind(const TDocxReadState& s, const TXML& br) {
    const char16_t* type = br.FindAttr("w:type");
    const std::u16string_view t = type ? type : u"";
    uint8_t kind = t == u"column" ? kCharColumnBreak : t == u"page" ? kCharPageBreak : kCharLineBreak;
    if (kind != kCharLineBreak && (s.CurrentPart != s.MainPart || DocxPastingRestricted(s) || s.TableDepth > 0))
        kind = kCharLineBreak;
    return kind;
}

void ReadSymbol(TDocxReadState& s, const TXML& sym) {
    const char16_t* font = sym.FindAttr("w:font");
    const char16_t* code = sym.FindAttr("w:char");
    if (!font || !*font || !code) return;
    uint32_t value = 0;
    size_t digits = 0;
    for (const char16_t* p = code; *p; ++p, ++digits) {
        const char16_t c = *p;
        uint32_t d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return;
        if (digits >= 4) return;  // above U+FFFF
        value = value << 4 | d;
    }
    // No control code, no half of a surrogate pair.
    if (value < 0x20 || (value >= 0x7F && value < 0xA0) || (value >= 0xD800 && value <= 0xDFFF)) return;
    s.Read.Par->AppendCode(kCharFont, int32_t(FontManager().FindRegFont(font, 1)->Handle));
    AppendChar(s.Read, char16_t(value));
    s.Read.Par->AppendCode(kCharFont, s.LastChars[kCharFont]);
    CloseDocxPendingMark(s);
}

// A page number of old documents: a PAGE field showing 1.
void ReadPageNumber(TDocxReadState& s) {
    TField* field = CreateFieldFromInstruction(s.Read, u"PAGE");
    AppendChar(s.Read, u'1');
    if (!field) return;
    s.Read.Par->AppendCode(kEscFieldEnd, int32_t(field->Handle));
    s.Read.OpenFields.Remove(field);
}

void ReadRunChild(TDocxReadState& s, const TXML& c);

// Alternative content in a run: a text box of the fallback's picture flows
// in place; otherwise one branch is read, never both: the choice's drawing,
// else the fallback's picture, else the fallback as content.
void ReadAlternateContent(TDocxReadState& s, const TXML& alternate) {
    const TXML* fallback = alternate.Child("mc:Fallback");
    const TXML* box = fallback->Child("w:pict")->Child("v:shape")->Child("v:textbox")->Child("w:txbxContent");
    if (!box->IsNull()) {
        ReadDocxTextBox(s, *box);
        return;
    }
    for (int32_t i = 0; i < alternate.ChildCount(); ++i) {
        const TXML* choice = alternate.ChildAt(i);
        if (choice->Name != "mc:Choice") continue;
        if (const TXML* drawing = choice->Child("w:drawing"); !drawing->IsNull()) {
            ReadRunChild(s, *drawing);
            return;
        }
    }
    for (int32_t i = 0; i < fallback->ChildCount(); ++i) ReadRunChild(s, *fallback->ChildAt(i));
}

// The run properties of the conditional table formats that apply, read
// over the run format (the first applied is read last and wins).
void ReadConditionalRunProps(TDocxReadState& s) {
    for (auto it = s.Conditional.rbegin(); it != s.Conditional.rend(); ++it)
        if (const TXML* rPr = (*it)->Child("w:rPr"); !rPr->IsNull()) ReadDocxRunProps(s, s.RunChars, *rPr);
}

// Pictures of a run: a drawing's picture, or the content it holds (a text
// box); a VML picture, or its content.
void ReadRunPicture(TDocxReadState& s, const TXML& c, TDocxTag tag) {
    if (tag == TDocxTag::Drawing) {
        if (!ReadDocxDrawing(s, c)) ReadDocxBody(s, c);
        return;
    }
    if (TShape* shape = ReadDocxVmlPicture(s, c))
        s.Read.Par->AppendCode(kEscObject, int32_t(shape->Handle));
    else
        ReadDocxBody(s, c);
}

void ReadRunChild(TDocxReadState& s, const TXML& c) {
    const TDocxTag tag = DocxElementCode(c.Name);
    if (tag == TDocxTag::Drawing || tag == TDocxTag::Pict || tag == TDocxTag::Object)
        ReadRunPicture(s, c, tag);
    else
        ReadDocxBody(s, c);
}

void ReadRun(TDocxReadState& s, const TXML& run) {
    s.RunChars = s.ParChars;
    ReadConditionalRunProps(s);
    ApplyDocxRunFormat(s);
    for (int32_t i = 0; i < run.ChildCount(); ++i) {
        const TXML& c = *run.ChildAt(i);
        switch (DocxElementCode(c.Name)) {
            case TDocxTag::Drawing:
            case TDocxTag::Pict:
            case TDocxTag::Object: ReadRunPicture(s, c, DocxElementCode(c.Name)); break;
            case TDocxTag::RPr:
                s.RunChars = UndefinedCharFormat();
                ReadConditionalRunProps(s);
                ReadDocxRunProps(s, s.RunChars, c);
                ApplyDocxRunFormat(s);
                break;
            case TDocxTag::Br: AppendSpecialChar(s.Read, BreakKind(s, c)); break;
            case TDocxTag::Tab:
            case TDocxTag::Ptab: AppendSpecialChar(s.Read, kCharTab); break;
            case TDocxTag::NoBreakHyphen: AppendSpecialChar(s.Read, kCharNonBreakingHyphen); break;
            case TDocxTag::SoftHyphen: AppendSpecialChar(s.Read, kCharOptionalHyphen); break;
            case TDocxTag::Sym: ReadSymbol(s, c); break;
            case TDocxTag::FldChar: ReadDocxFieldChar(s, c); break;
            case TDocxTag::InstrText: ReadDocxInstrText(s, c); break;
            case TDocxTag::PgNum: ReadPageNumber(s); break;
            case TDocxTag::FootnoteReference: ReadDocxNoteReference(s, c, 1); break;
            case TDocxTag::EndnoteReference: ReadDocxNoteReference(s, c, 2); break;
            case TDocxTag::FootnoteRef:
            case TDocxTag::EndnoteRef: AppendSpecialChar(s.Read, kCharNoteNumber); break;
            default:
                if (c.Name == "mc:AlternateContent")
                    ReadAlternateContent(s, c);
                else
                    ReadDocxBody(s, c);
                break;
        }
    }
}

// A drop-cap paragraph holding text, in the main text outside tables,
// becomes the drop cap's letters: a drop-cap field encloses them and the
// paragraph goes on with the next one's text.
bool ReadDropCap(TDocxReadState& s) {
    TPar* par = s.Read.Par;
    const TDocxDropCap& cap = s.DropCap;
    if ((cap.Kind != 1 && cap.Kind != 2) || par->Length <= 0 || s.TableDepth > 0 || s.InNote || s.InHeaderFooter ||
        s.TextBoxDepth > 0 || s.CurrentPart != s.MainPart || DocxPastingRestricted(s))
        return false;
    auto field = CreateFieldOfClass(kFieldDropCap);
    auto* data = new TDropCapData;
    data->Kind = cap.Kind;
    data->Lines = uint8_t(std::clamp<int32_t>(cap.Lines, 1, 10));
    data->Distance = std::max<int16_t>(cap.Distance, 0);
    data->Height = cap.Height;
    if (par->Format.LineRule == 0 && par->Format.LineSpacing < 0) data->Height = par->Format.LineSpacing;
    field->Object = data;
    TField* f = s.Doc.AdoptField(std::move(field));
    // The start marker goes behind the escapes in front of the first
    // letter, so that the letters' format stands where an edit puts it.
    const TMemory& t = *par->Text;
    int32_t at = 0;
    while (at + kEscapeSize <= t.Size && ReadUnit(t.Data + at) == 0 && !IsPositionCode(EscapeCode(t.Data + at)))
        at += kEscapeSize;
    InsertCodeEscape(*par->Text, at, kEscFieldStart, int32_t(f->Handle));
    par->AppendCode(kEscFieldEnd, int32_t(f->Handle));
    par->Flags |= kParHasDropCap;
    TCharFormat defaults;
    SetDefaultCharFormat(defaults);
    AppendCharFormatCodes(*par->Text, defaults, nullptr);
    return true;
}

void ReadParagraph(TDocxReadState& s, const TXML& p) {
    // A paragraph inside a paragraph (outside text boxes) is not read, nor
    // one between the cells of a row.
    if (s.InParagraph || (s.CurrentRow && !s.InCell)) return;
    s.InParagraph = true;
    TPar* par = s.Read.Par;
    TParFormat& format = par->Format;
    // A paragraph continuing a drop cap keeps its page break before.
    const bool continues = s.DropCapContinues && par->Length > 0;
    const int8_t breakBefore = format.PageBreakBefore;
    s.DropCapContinues = false;
    ClearParFormat(format);
    s.DropCap = TDocxDropCap{};
    const TXML* pPr = p.Child("w:pPr");
    s.InBodyPar = true;
    ReadDocxParProps(s, format, *pPr, true);
    s.InBodyPar = false;

    // The style, its list level and the document defaults fill what the
    // paragraph leaves open.
    int32_t style = format.Style;
    if (style < 0 || size_t(style) >= s.StylePars.size()) style = 0;
    format.Style = int16_t(style);
    const TParFormat& styled = s.StylePars.empty() ? UndefinedParFormat() : s.StylePars[size_t(style)];
    MergeBaseParFormat(format, styled);
    if (styled.List != kUndefined32 && styled.List != 0 && styled.ListLevel != int8_t(kUndefined8))
        if (auto* list = HandleTo<TAutoList>(THandle(styled.List)))
            MergeBaseParFormat(format, list->LevelOf(styled.ListLevel).LabelParFormat);
    const std::string cnf = s.CnfStyle;
    if (s.InCell) {
        AccumulateDocxCnfStyle(s, *pPr);
        s.Conditional = CollectDocxConditionalStyles(s);
        for (auto it = s.Conditional.rbegin(); it != s.Conditional.rend(); ++it) {
            const TXML* conditionalPPr = (*it)->Child("w:pPr");
            if (conditionalPPr->IsNull()) continue;
            TParFormat scratch;
            ClearParFormat(scratch);
            ReadDocxParProps(s, scratch, *conditionalPPr, true);
            MergeBaseParFormat(format, scratch);
        }
    } else {
        s.Conditional.clear();
    }
    MergeBaseParFormat(format, s.DefaultPar);
    RemoveClearTabs(format);
    format.InTable = s.InCell ? 1 : 0;
    if (continues) format.PageBreakBefore = breakBefore;

    s.ParChars = s.StyleChars.empty() ? s.DefaultChar : s.StyleChars[size_t(style)];
    FillUndefinedCharAttrs(s.ParChars, s.DefaultChar);
    SetDefaultCharFormat(s.LastChars);
    s.RunChars = s.ParChars;
    ReadConditionalRunProps(s);
    ApplyDocxRunFormat(s);

    for (int32_t i = 0; i < p.ChildCount(); ++i)
        if (p.ChildAt(i) != pPr) ReadDocxBody(s, *p.ChildAt(i));

    if (ReadDropCap(s)) {
        s.DropCapContinues = true;
        s.InParagraph = false;
        s.CnfStyle = cnf;
        return;
    }
    CloseDocxPendingMark(s);
    // The paragraph mark's own formatting.
    s.RunChars = UndefinedCharFormat();
    ReadConditionalRunProps(s);
    if (const TXML* rPr = pPr->Child("w:rPr"); !rPr->IsNull()) ReadDocxRunProps(s, s.RunChars, *rPr);
    ApplyDocxRunFormat(s);
    // A paragraph holding section properties ends its section, where the
    // content can hold sections.
    const TXML* sectPr = pPr->Child("w:sectPr");
    if (!sectPr->IsNull() && s.CurrentPart == s.MainPart && !DocxPastingRestricted(s) && s.TableDepth == 0 &&
        s.TextBoxDepth == 0 && !s.InNote && !s.InHeaderFooter) {
        ReadDocxSectPr(s, *sectPr);
        TSection* ending = s.Doc.LastSection();
        s.Read.Par->AppendCode(kEscSectionBreak, int32_t(ending->Handle));
        s.Doc.NewSection(s.Doc.Sections.Count);
    } else {
        AppendSpecialChar(s.Read, kCharParEnd);
    }
    NextDocxParagraph(s);
    s.InParagraph = false;
    s.CnfStyle = cnf;
}

}  // namespace

void NextDocxParagraph(TDocxReadState& s) {
    TPar* done = s.Read.Par;
    done->CompactText();
    // Every story's paragraphs count against the read's limit.
    const TDocReadState& r = s.Read;
    int64_t total = int64_t(r.ParList->Count) + r.FootnotePars.Count + r.EndnotePars.Count + r.HeaderFooterPars.Count;
    if (s.MainList && s.MainList != r.ParList) total += s.MainList->Count;
    if (total >= s.MaxParagraphs) throw Exception("The document holds more paragraphs than its file can account for.");
    s.Read.Par = s.Read.ParList->Add(s.Doc.NewPar());
}

void ReadDocxChildren(TDocxReadState& s, const TXML& element) {
    for (int32_t i = 0; i < element.ChildCount(); ++i) ReadDocxBody(s, *element.ChildAt(i));
}

bool DocxPastingRestricted(const TDocxReadState& s) {
    const TDocOpenFlags& o = s.Doc.OpenOptions;
    return o.NoStories || o.NoTables || o.NoSections;
}

void ReadDocxBodyElements(TDocxReadState& s, const TXML& element, bool withProgress) {
    const int32_t count = element.ChildCount();
    for (int32_t i = 0; i < count; ++i) {
        // The progress display follows the file's bytes: the share of the
        // body read stands for the share of the file.
        if (withProgress && (i & 255) == 0) {
            const int64_t consumed = s.Read.Consumed;
            s.Read.Consumed = s.Read.FileSize / std::max(count, 1) * i;
            ReadProgress(s.Read);
            s.Read.Consumed = consumed;
        }
        ReadDocxBody(s, *element.ChildAt(i));
    }
}

void ReadDocxTextBox(TDocxReadState& s, const TXML& content) {
    if (s.TextBoxDepth >= kDocxMaxTextBoxDepth) {
        // Too deep: the paragraphs' runs join the current paragraph.
        for (int32_t i = 0; i < content.ChildCount(); ++i) {
            const TXML& c = *content.ChildAt(i);
            if (DocxElementCode(c.Name) == TDocxTag::P && s.InParagraph)
                ReadDocxChildren(s, c);
            else
                ReadDocxBody(s, c);
        }
        return;
    }
    ++s.TextBoxDepth;
    s.Doc.PushState(kStateNoTables);
    TOwnedList<TPar> box;
    TOwnedList<TPar>* const outerList = s.Read.ParList;
    TPar* const outerPar = s.Read.Par;
    const bool inParagraph = s.InParagraph;
    const TCharFormat lastChars = s.LastChars, parChars = s.ParChars, runChars = s.RunChars;
    s.Read.ParList = &box;
    s.Read.Par = box.Add(s.Doc.NewPar());
    s.InParagraph = false;
    try {
        ReadDocxChildren(s, content);
    } catch (...) {
        s.Read.ParList = outerList;
        s.Read.Par = outerPar;
        s.Doc.PopState();
        --s.TextBoxDepth;
        throw;
    }
    s.Read.ParList = outerList;
    s.Read.Par = outerPar;
    s.InParagraph = inParagraph;
    s.Doc.PopState();
    --s.TextBoxDepth;

    // The trailing empty paragraph goes.
    if (box.Count > 0 && box.Item(box.Count - 1)->Length == 0) box.Delete(box.Count - 1);
    if (box.Count == 0) {
        s.LastChars = lastChars;
        return;
    }
    TPar* par = s.Read.Par;
    const int8_t inTable = par->Format.InTable;
    const TParFormat before = par->Format;
    TCharFormat defaults;
    SetDefaultCharFormat(defaults);
    AppendCharFormatCodes(*par->Text, defaults, nullptr);
    // The first text-box paragraph's text continues the current paragraph,
    // the others follow as paragraphs of their own, and the text after the
    // box starts a paragraph with the format the current one had.
    for (int32_t i = 0; i < box.Count; ++i) {
        if (i > 0) NextDocxParagraph(s);
        TPar* to = s.Read.Par;
        const TPar* from = box.Item(i);
        to->Text->Append(from->Text->Data, from->Text->Size);
        to->Length += from->Length;
        to->Format = from->Format;
        to->Format.InTable = inTable;
    }
    NextDocxParagraph(s);
    s.Read.Par->Format = before;
    // The text after the box starts from the default format.
    SetDefaultCharFormat(s.LastChars);
    s.RunChars = runChars;
    s.ParChars = parChars;
    ApplyDocxRunFormat(s);
}

void ReadDocxBody(TDocxReadState& s, const TXML& element) {
    const TDocxTag tag = DocxElementCode(element.Name);
    if ((tag == TDocxTag::Tbl || tag == TDocxTag::Tr || tag == TDocxTag::Tc) && ReadDocxTableElement(s, element))
        return;
    switch (tag) {
        case TDocxTag::P: ReadParagraph(s, element); return;
        case TDocxTag::R:
            if (s.InParagraph) ReadRun(s, element);
            return;
        case TDocxTag::T:
            if (s.InParagraph) ReadText(s, element.Text);
            return;
        case TDocxTag::BookmarkStart: ReadDocxBookmarkStart(s, element); return;
        case TDocxTag::BookmarkEnd: ReadDocxBookmarkEnd(s, element); return;
        case TDocxTag::FldSimple:
            if (s.InParagraph) ReadDocxSimpleField(s, element);
            return;
        case TDocxTag::Hyperlink:
            if (s.InParagraph) ReadDocxHyperlink(s, element);
            return;
        case TDocxTag::SectPr:
            // The body's own section properties describe its last section.
            if (!s.InParagraph && s.CurrentPart == s.MainPart && s.TableDepth == 0 && s.TextBoxDepth == 0 &&
                !s.InNote && !s.InHeaderFooter)
                ReadDocxSectPr(s, element);
            return;
        case TDocxTag::PPr:
        case TDocxTag::RPr: return;
        default: break;
    }
    if (element.Name == "w:txbxContent") {
        ReadDocxTextBox(s, element);
        return;
    }
    // Deleted text, comments' marks and the like hold nothing to show.
    if (element.Name == "w:del" || element.Name == "w:delText" || element.Name == "w:instrText") return;
    if (element.Name == "mc:AlternateContent") {
        ReadAlternateContent(s, element);
        return;
    }
    ReadDocxChildren(s, element);
}

}  // namespace vlx
