// The DOCX reader's body walk: paragraphs with their formats, runs with
// theirs, text, tabs and breaks. Elements it does not know are read as the
// content they hold; the section properties are not read yet.

#include <algorithm>

#include "document/document.h"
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

void ReadText(TDocxReadState& s, const std::u16string& text) {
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
}

// A break, or a line break where the content cannot hold page and column
// breaks.
uint8_t BreakKind(const TDocxReadState& s, const TXML& br) {
    const char16_t* type = br.FindAttr("w:type");
    const std::u16string_view t = type ? type : u"";
    uint8_t kind = t == u"column" ? kCharColumnBreak : t == u"page" ? kCharPageBreak : kCharLineBreak;
    const TDocOpenFlags& o = s.Doc.OpenOptions;
    if (kind != kCharLineBreak && (s.CurrentPart != s.MainPart || o.NoStories || o.NoTables || o.NoSections))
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
        if (digits >= 4) return;
        value = value << 4 | d;
    }
    if (value < 0x20 || (value >= 0xD800 && value <= 0xDFFF)) return;
    s.Read.Par->AppendCode(kCharFont, int32_t(FontManager().FindRegFont(font, 1)->Handle));
    AppendChar(s.Read, char16_t(value));
    s.Read.Par->AppendCode(kCharFont, s.LastChars[kCharFont]);
}

void ReadRun(TDocxReadState& s, const TXML& run) {
    s.RunChars = s.ParChars;
    ApplyDocxRunFormat(s);
    for (int32_t i = 0; i < run.ChildCount(); ++i) {
        const TXML& c = *run.ChildAt(i);
        switch (DocxElementCode(c.Name)) {
            case TDocxTag::RPr:
                s.RunChars = UndefinedCharFormat();
                ReadDocxRunProps(s, s.RunChars, c);
                ApplyDocxRunFormat(s);
                break;
            case TDocxTag::Br: AppendSpecialChar(s.Read, BreakKind(s, c)); break;
            case TDocxTag::Tab:
            case TDocxTag::Ptab: AppendSpecialChar(s.Read, kCharTab); break;
            case TDocxTag::NoBreakHyphen: AppendSpecialChar(s.Read, kCharNonBreakingHyphen); break;
            case TDocxTag::SoftHyphen: AppendSpecialChar(s.Read, kCharOptionalHyphen); break;
            case TDocxTag::Sym: ReadSymbol(s, c); break;
            default: ReadDocxBody(s, c); break;
        }
    }
}

void NextParagraph(TDocxReadState& s) {
    TPar* done = s.Read.Par;
    done->Text->Compact();
    if (s.Read.ParList->Count >= s.MaxParagraphs)
        throw Exception("The document holds more paragraphs than its file can account for.");
    s.Read.Par = s.Read.ParList->Add(s.Doc.NewPar());
}

void ReadParagraph(TDocxReadState& s, const TXML& p) {
    // A paragraph inside a paragraph (outside text boxes) is not read.
    if (s.InParagraph) return;
    s.InParagraph = true;
    TPar* par = s.Read.Par;
    TParFormat& format = par->Format;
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
    MergeBaseParFormat(format, s.DefaultPar);
    RemoveClearTabs(format);
    format.InTable = 0;

    s.ParChars = s.StyleChars.empty() ? s.DefaultChar : s.StyleChars[size_t(style)];
    FillUndefinedCharAttrs(s.ParChars, s.DefaultChar);
    SetDefaultCharFormat(s.LastChars);
    s.RunChars = s.ParChars;
    ApplyDocxRunFormat(s);

    for (int32_t i = 0; i < p.ChildCount(); ++i)
        if (p.ChildAt(i) != pPr) ReadDocxBody(s, *p.ChildAt(i));

    // The paragraph mark's own formatting.
    s.RunChars = UndefinedCharFormat();
    if (const TXML* rPr = pPr->Child("w:rPr"); !rPr->IsNull()) ReadDocxRunProps(s, s.RunChars, *rPr);
    ApplyDocxRunFormat(s);
    AppendSpecialChar(s.Read, kCharParEnd);
    NextParagraph(s);
    s.InParagraph = false;
}

}  // namespace

TShape* ReadDocxVmlPicture(TDocxReadState&, const TXML&) { return nullptr; }

void ReadDocxChildren(TDocxReadState& s, const TXML& element) {
    for (int32_t i = 0; i < element.ChildCount(); ++i) ReadDocxBody(s, *element.ChildAt(i));
}

void ReadDocxBody(TDocxReadState& s, const TXML& element) {
    switch (DocxElementCode(element.Name)) {
        case TDocxTag::P: ReadParagraph(s, element); return;
        case TDocxTag::R:
            if (s.InParagraph) ReadRun(s, element);
            return;
        case TDocxTag::T:
            if (s.InParagraph) ReadText(s, element.Text);
            return;
        case TDocxTag::SectPr:
        case TDocxTag::PPr:
        case TDocxTag::RPr: return;
        default: break;
    }
    // Of alternative content only the fallback (or the first choice) is read.
    if (element.Name == "mc:AlternateContent") {
        const TXML* chosen = element.Child("mc:Fallback");
        if (chosen->IsNull()) chosen = element.Child("mc:Choice");
        ReadDocxChildren(s, *chosen);
        return;
    }
    ReadDocxChildren(s, element);
}

}  // namespace vlx
