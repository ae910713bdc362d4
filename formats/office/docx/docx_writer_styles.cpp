// The DOCX writer's styles, numbering and formatting properties: the
// model's paragraph and character formats as w:pPr and w:rPr, the style
// part with its document defaults, and the numbering part made from the
// automatic lists in use.

#include <algorithm>
#include <unordered_set>

#include "document/document.h"
#include "document/lists.h"
#include "document/section.h"
#include "formats/office/docx/docx_writer_parts.h"
#include "formats/office/docx/docx_writer_state.h"
#include "formats/writer_output.h"
#include "foundation/settings.h"
#include "foundation/system_routines.h"
#include "foundation/tab_tables.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

// An element without a value means on. Off is written as an explicit "0", since leaving the
// element out would let a style's setting show through; callers therefore call this only for
// defined attributes.
void OnOff(TXML& parent, std::string_view name, int32_t value) {
    TXML* e = parent.AddWChild(name);
    if (!value) e->AddWVal("0");
}

bool Defined(const TParFormat& f, int32_t n) { return !IsParAttrUndefined(f, n); }

// The tab stops of a table index; nullptr for none.
const TTabTable* TabsOf(int32_t index) {
    // An undefined index and an index for no tabs both give nullptr, so callers cannot tell them
    // apart here; WriteDocxParProps checks whether the attribute is defined first.
    if (index == int16_t(kUndefined16) || index <= 0) return nullptr;
    return TabManager().Table(index);
}

void AddTab(TXML& tabs, uint32_t word) {
    static constexpr std::string_view kKinds[5] = {"left", "center", "right", "decimal", "bar"};
    static constexpr std::string_view kLeaders[4] = {"none", "dot", "hyphen", "underscore"};
    const TTabStop stop = UnpackTabStop(word);
    TXML* tab = tabs.AddWChild("tab");
    // The clamps keep an unexpected alignment or leader inside the name tables: an alignment of 7
    // would be written as "bar".
    tab->AddWVal(kKinds[std::clamp(stop.Alignment, 0, 4)]);
    tab->AddWAttrInt("pos", stop.Position);
    tab->AddWAttr("leader", kLeaders[std::clamp(stop.Leader, 0, 3)]);
}

void AddClearTab(TXML& tabs, int32_t position) {
    TXML* tab = tabs.AddWChild("tab");
    tab->AddWVal("clear");
    tab->AddWAttrInt("pos", position);
}

// A list level's text with the level codes as "%1" .. "%9".
std::u16string LevelText(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : text) {
        // Characters 0 to 8 stand for the list's levels, so 0 becomes "%1" and 8 becomes "%9": the
        // codes 0 and 1, each followed by a full stop, give "%1.%2.". A zero is ordinary content
        // here and does not end the text.
        if (c <= 8) {
            out += u'%';
            out += char16_t(u'1' + c);
        } else {
            out += c;
        }
    }
    return out;
}

// WriteDocxStyles leaves these attributes out of a style when its base has them on already. The
// test uses the numeric order of the attribute constants, so reordering those changes what it
// covers.
bool IsToggle(int32_t a) {
    return (a >= kCharBold && a <= kCharDoubleStrike) || (a >= kCharSmallCaps && a <= kCharEngrave);
}

}  // namespace

// ---------------------------------------------------------------- properties

const std::string& DocxStyleId(const TDocxWriteState& s, int32_t index) {
    // The result refers to StyleIds or to one shared empty string, so it holds only while StyleIds
    // is unchanged. Until PrepareDocxStyles has run, every index gives the empty string.
    static const std::string kNone;
    return index >= 0 && size_t(index) < s.StyleIds.size() ? s.StyleIds[size_t(index)] : kNone;
}

void WriteDocxBorder(const TBorder& border, TXML& element, TDocxWriteState& s) {
    if (const char* name = DocxNameOf(kDocxBorderStyles, 27, border.Style)) element.AddWVal(name);
    // Widths go from twips to eighths of a point: 10 twips, half a point, become 4. The division
    // drops fractions, so 15 twips become 6 and 1 twip becomes 0.
    element.AddWAttrInt("sz", border.Width * 8 / 20);
    // Spacing goes from twips to whole points and is written only for paragraph borders;
    // WriteDocxParProps sets InPBdr around its calls.
    if (s.InPBdr) element.AddWAttrInt("space", border.Spacing / 20);
    element.AddWAttr("color", DocxColorToText(border.Color));
}

void WriteDocxTabs(TXML& tabs, const TParFormat& format, TDocxWriteState& s, int32_t styleIndex) {
    const TTabTable* own = TabsOf(format.TabTable);
    TStyleList& styles = s.Doc.Styles;
    // A style clears the stops of its base styles and then writes its own in full. A paragraph,
    // below, writes only its differences from the resolved stops of its style.
    if (s.WritingStyle) {
        // Several base styles can have a stop at the same position; the set makes sure each
        // position is cleared once.
        std::unordered_set<int32_t> cleared;
        TList chain;
        if (styles.ValidIndex(styleIndex)) styles.BaseChain(styleIndex, chain);
        for (int32_t k = 0; k < chain.Count; ++k) {
            const int32_t base = int32_t(chain.Get<intptr_t>(k));
            if (!styles.ValidIndex(base)) continue;
            if (const TTabTable* t = TabsOf(styles.Style(base)->ParFormat.TabTable))
                for (int32_t i = 0; i < t->Count; ++i)
                    if (cleared.insert(TabStopPosition(t->Stop(i))).second)
                        AddClearTab(tabs, TabStopPosition(t->Stop(i)));
        }
        // The style's own stops are written in full, including those at positions just cleared.
        if (own)
            for (int32_t i = 0; i < own->Count; ++i) AddTab(tabs, own->Stop(i));
        return;
    }
    const TTabTable* inherited = nullptr;
    // StylePars is filled by PrepareDocxStyles, which has to run first with the same style list.
    // The index is -1 when there is no style to compare with; then nothing is inherited and all
    // own stops are written.
    if (styles.ValidIndex(styleIndex)) inherited = TabsOf(s.StylePars[size_t(styleIndex)].TabTable);
    if (inherited)
        for (int32_t i = 0; i < inherited->Count; ++i) {
            const int32_t position = TabStopPosition(inherited->Stop(i));
            // With style stops at 720 and 1440 and own stops at 1440 and 2160, 720 is cleared,
            // 1440 is left to the style if it is identical, and 2160 is added.
            if (!own || !HasTabStopAt(*own, position)) AddClearTab(tabs, position);
        }
    if (own)
        for (int32_t i = 0; i < own->Count; ++i) {
            const uint32_t word = own->Stop(i);
            if (inherited) {
                // The packed word holds position, alignment and leader together, so a stop at an
                // inherited position that differs in either of the others is written again and
                // replaces the style's.
                const int32_t at = IndexOfTabStopAt(*inherited, TabStopPosition(word));
                if (at >= 0 && inherited->Stop(at) == word) continue;
            }
            AddTab(tabs, word);
        }
}

TXML* WriteDocxParProps(const TParFormat& f, TXML& parent, TDocxWriteState& s, const TDocxDropCapProps* dropCap,
                        int32_t styleForTabs) {
    // A drop cap alone is enough to need w:pPr. Otherwise the search ends at the first defined
    // attribute, and if there is none the caller gets nullptr and no empty element is left in the
    // parent.
    bool any = dropCap != nullptr;
    for (int32_t n = 0; n < kParAttrCount && !any; ++n) any = Defined(f, n);
    if (!any) return nullptr;
    // The children in the order of the published schema.
    TXML* pPr = parent.AddWChild("pPr");
    // A style names its base through w:basedOn, not w:pStyle. Style 0 is not named either, as
    // WriteDocxStyles marks it as the default; an index without an id is skipped.
    if (!s.WritingStyle && Defined(f, kParStyle) && f.Style != 0) {
        const std::string& id = DocxStyleId(s, f.Style);
        if (!id.empty()) pPr->AddWChild("pStyle")->AddWVal(id);
    }
    if (Defined(f, kParKeepWithNext)) OnOff(*pPr, "keepNext", f.KeepWithNext);
    if (Defined(f, kParKeepTogether)) OnOff(*pPr, "keepLines", f.KeepTogether);
    if (Defined(f, kParPageBreakBefore)) OnOff(*pPr, "pageBreakBefore", f.PageBreakBefore);
    if (dropCap) {
        TXML* frame = pPr->AddWChild("framePr");
        // Kind 2 puts the letter in the margin, and the frame is then anchored to the page instead
        // of the text.
        frame->AddWAttr("dropCap", dropCap->Kind == 2 ? "margin" : dropCap->Kind == 1 ? "drop" : "none");
        frame->AddWAttrInt("lines", dropCap->Lines);
        if (dropCap->Distance > 0) frame->AddWAttrInt("hSpace", dropCap->Distance);
        frame->AddWAttr("wrap", "auto");
        frame->AddWAttr("vAnchor", "text");
        frame->AddWAttr("hAnchor", dropCap->Kind == 2 ? "page" : "text");
    }
    if (Defined(f, kParWidowControl)) OnOff(*pPr, "widowControl", f.WidowControl);
    // The level and the list are independent: either can be written alone and the other is
    // inherited. The level is kept within 0 to 8, the nine levels a list can have.
    if (Defined(f, kParList) || Defined(f, kParListLevel)) {
        TXML* numPr = pPr->AddWChild("numPr");
        if (Defined(f, kParListLevel))
            numPr->AddWChild("ilvl")->AddWAttrInt("val", std::clamp<int32_t>(f.ListLevel, 0, 8));
        if (Defined(f, kParList)) {
            // The list is held as a handle, and 0 means no list. That is written as numId 0, which
            // takes away numbering a style would give. Other numbers come from ListNumber, the
            // same source WriteDocxNumbering uses for w:num, so the two agree.
            const auto* list = f.List != 0 ? HandleTo<TAutoList>(THandle(f.List)) : nullptr;
            numPr->AddWChild("numId")->AddWAttrInt("val", list ? s.Out.ListNumber(list) : 0);
        }
    }
    if (Defined(f, kParNoLineNumbers)) OnOff(*pPr, "suppressLineNumbers", f.NoLineNumbers);
    if (Defined(f, kParBorders)) {
        // Makes WriteDocxBorder add w:space; it has to be reset after the sides, or borders
        // written later elsewhere would get it too.
        s.InPBdr = 1;
        const TBorderSet set = GetBorderSet(f.Borders);
        TXML* pBdr = pPr->AddWChild("pBdr");
        static constexpr std::string_view kSides[5] = {"top", "left", "bottom", "right", "between"};
        static constexpr int32_t kSideIndex[5] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight, kBorderInside};
        for (int32_t k = 0; k < 5; ++k) {
            // When Borders is 0 all five sides are written, even those without a line, so that
            // they override a style's borders. In any other set a side without a line is left out.
            // The inside border is written as "between".
            const TBorder& b = set.Sides[kSideIndex[k]];
            if (b.Style != kNoBorderStyle || f.Borders == 0) WriteDocxBorder(b, *pBdr->AddWChild(kSides[k]), s);
        }
        s.InPBdr = 0;
    }
    // Automatic shading is written too: it takes away a base style's.
    if (Defined(f, kParShading) && (f.Shading >= 0 || f.Shading == kAutoColor)) {
        TXML* shd = pPr->AddWChild("shd");
        shd->AddWVal("clear");
        shd->AddWAttr("color", "auto");
        shd->AddWAttr("fill", DocxColorToText(f.Shading));
    }
    if (Defined(f, kParTabTable)) {
        // The element is built outside the tree because WriteDocxTabs may have nothing to write,
        // for example when the paragraph's stops equal its style's. It is then released, so no
        // empty w:tabs appears; otherwise it is added at its place in the schema's order.
        TXML* tabs = NewXmlNode();
        tabs->Name = "w:tabs";
        WriteDocxTabs(*tabs, f, s, styleForTabs);
        if (tabs->ChildCount() > 0)
            pPr->Add(tabs);
        else
            ReleaseXml(tabs);
    }
    if (Defined(f, kParNoHyphenation)) OnOff(*pPr, "suppressAutoHyphens", f.NoHyphenation);
    if (Defined(f, kParSpaceBefore) || Defined(f, kParSpaceAfter) || Defined(f, kParLineSpacing)) {
        TXML* spacing = pPr->AddWChild("spacing");
        if (Defined(f, kParSpaceBefore)) {
            // A space of -20 marks automatic spacing. It is written as 280 twips (14 points) for
            // readers that ignore the automatic attribute, with that attribute on. An ordinary 240
            // is written as it is with the attribute at "0", which also turns off automatic
            // spacing from a style.
            spacing->AddWAttrInt("before", f.SpaceBefore == -20 ? 280 : f.SpaceBefore);
            spacing->AddWAttr("beforeAutospacing", f.SpaceBefore == -20 ? "1" : "0");
        }
        if (Defined(f, kParSpaceAfter)) {
            spacing->AddWAttrInt("after", f.SpaceAfter == -20 ? 280 : f.SpaceAfter);
            spacing->AddWAttr("afterAutospacing", f.SpaceAfter == -20 ? "1" : "0");
        }
        if (Defined(f, kParLineSpacing)) {
            // With a line rule set the value is in 240ths of a line, so 360 means one and a half
            // lines. Otherwise it is in twips and its sign decides: -240 is exactly 12 points, 240
            // is at least 12 points.
            const bool multiple = Defined(f, kParLineRule) && f.LineRule != 0;
            if (multiple) {
                spacing->AddWAttrInt("line", f.LineSpacing);
                spacing->AddWAttr("lineRule", "auto");
            } else if (f.LineSpacing < 0) {
                spacing->AddWAttrInt("line", -int32_t(f.LineSpacing));
                spacing->AddWAttr("lineRule", "exact");
            } else {
                spacing->AddWAttrInt("line", f.LineSpacing);
                spacing->AddWAttr("lineRule", "atLeast");
            }
        }
    }
    if (Defined(f, kParFirstIndent) || Defined(f, kParLeftIndent) || Defined(f, kParRightIndent)) {
        TXML* ind = pPr->AddWChild("ind");
        if (Defined(f, kParLeftIndent)) ind->AddWAttrInt("left", f.LeftIndent);
        if (Defined(f, kParRightIndent)) ind->AddWAttrInt("right", f.RightIndent);
        if (Defined(f, kParFirstIndent)) {
            // A negative first indent is written as a positive hanging one: -360 becomes
            // hanging="360". Only one of the two attributes is ever written.
            if (f.FirstIndent < 0)
                ind->AddWAttrInt("hanging", -int32_t(f.FirstIndent));
            else
                ind->AddWAttrInt("firstLine", f.FirstIndent);
        }
    }
    if (Defined(f, kParContextualSpacing)) OnOff(*pPr, "contextualSpacing", f.ContextualSpacing);
    if (Defined(f, kParAlignment)) {
        static constexpr std::string_view kAlign[4] = {"left", "center", "right", "both"};
        pPr->AddWChild("jc")->AddWVal(kAlign[std::clamp<int32_t>(f.Alignment, 0, 3)]);
    }
    // Level 9 stands for body text, so an explicit 9 takes away an outline level that a style
    // gives.
    if (Defined(f, kParOutlineLevel))
        pPr->AddWChild("outlineLvl")->AddWAttrInt("val", std::clamp<int32_t>(f.OutlineLevel, 0, 9));
    // The collapsed state also depends on a program setting, so the same document can be written
    // with or without this element.
    if (Defined(f, kParCollapsed) && f.Collapsed > 0 && EditOptions.CollapsibleHeadings == 0)
        pPr->AddChild("w15:collapsed");
    return pPr;
}

void WriteDocxRunProps(const TCharFormat& f, TXML& parent) {
    // The note reference styles have negative numbers that cannot be mistaken for an index in the
    // style sheet.
    const bool noteRef = f[kCharStyle] == kDocxFootnoteRefStyle || f[kCharStyle] == kDocxEndnoteRefStyle;
    bool any = noteRef;
    // The style attribute does not count here: a run with nothing but another style number would
    // otherwise get an empty w:rPr.
    for (int32_t a = 0; a < kCharAttrCount && !any; ++a) any = a != kCharStyle && f[a] != kUndefined32;
    if (!any) return;
    // The children in the order of the published schema.
    TXML* rPr = parent.AddWChild("rPr");
    // The only character styles written are the note-reference styles. Any
    // other value is the number a character style had in the file read (its
    // formatting is in the run already): the document's sheet holds
    // paragraph styles only, and its style at that index is no run's style.
    if (f[kCharStyle] == kDocxFootnoteRefStyle) rPr->AddWChild("rStyle")->AddWVal(kDocxFootnoteRefId);
    if (f[kCharStyle] == kDocxEndnoteRefStyle) rPr->AddWChild("rStyle")->AddWVal(kDocxEndnoteRefId);
    // A handle without a registered font leaves w:rFonts out, and the run then takes its font from
    // its style or the defaults.
    if (f[kCharFont] != kUndefined32)
        if (const TRegFont* font = RegFontOf(THandle(f[kCharFont]))) {
            TXML* fonts = rPr->AddWChild("rFonts");
            fonts->AddWAttrW("ascii", font->Name);
            fonts->AddWAttrW("hAnsi", font->Name);
            fonts->AddWAttrW("eastAsia", font->Name);
        }
    // The order of the rows is the order of the elements in the file. The two rows with -1 are
    // skipped by the loop below.
    static constexpr std::pair<int32_t, std::string_view> kToggles[12] = {{kCharBold, "b"},
                                                                          {kCharItalic, "i"},
                                                                          {kCharAllCaps, "caps"},
                                                                          {kCharSmallCaps, "smallCaps"},
                                                                          {kCharStrike, "strike"},
                                                                          {kCharDoubleStrike, "dstrike"},
                                                                          {kCharOutline, "outline"},
                                                                          {kCharShadow, "shadow"},
                                                                          {kCharEmboss, "emboss"},
                                                                          {kCharEngrave, "imprint"},
                                                                          {-1, ""},
                                                                          {-1, ""}};
    for (const auto& [a, name] : kToggles)
        if (a >= 0 && f[a] != kUndefined32) OnOff(*rPr, name, f[a] != 0);
    // Language 1024 is written as no proofing, not as a language; the language test at the end
    // leaves it out for that reason.
    if (f[kCharLanguage] == 1024) rPr->AddWChild("noProof")->AddWVal("1");
    if (f[kCharColor] != kUndefined32) rPr->AddWChild("color")->AddWVal(DocxColorToText(f[kCharColor]));
    if (f[kCharSpacing] != kUndefined32) rPr->AddWChild("spacing")->AddWAttrInt("val", f[kCharSpacing]);
    if (f[kCharScale] != kUndefined32) rPr->AddWChild("w")->AddWAttrInt("val", f[kCharScale]);
    if (f[kCharKerning] != kUndefined32) rPr->AddWChild("kern")->AddWAttrInt("val", f[kCharKerning]);
    // w:position counts half points, so an offset of 3 is written as 6. The multiplication is done
    // in 64 bits and cannot overflow.
    if (f[kCharVerticalOffset] != kUndefined32)
        rPr->AddWChild("position")->AddWAttr("val", DocxInt(int64_t(f[kCharVerticalOffset]) * 2));
    // Written without conversion: w:sz counts half points, so a size of 24 is 12 points.
    if (f[kCharSize] != kUndefined32) rPr->AddWChild("sz")->AddWAttrInt("val", f[kCharSize]);
    TXML* shading = nullptr;
    // WordprocessingML has only a fixed set of named highlight colours. A colour with a name
    // becomes w:highlight, the automatic colour becomes "none", and any other colour is written as
    // shading.
    if (f[kCharHighlight] != kUndefined32) {
        const int32_t color = f[kCharHighlight];
        const char* name = color == kAutoColor ? "none" : nullptr;
        // The first entry with the colour wins. The table's own "none" entry is passed over, so a
        // real colour cannot turn into no highlight.
        for (const TDocxNamedCode& h : kDocxHighlightNames)
            if (!name && h.Code == color && std::string_view(h.Name) != "none") name = h.Name;
        if (name) {
            rPr->AddWChild("highlight")->AddWVal(name);
        } else {
            // The shading is only prepared here, because the schema places w:shd after w:u; it
            // joins the run properties once the underline has been written.
            shading = NewXmlNode();
            shading->Name = "w:shd";
        }
    }
    // The kind and the colour are independent, so w:u may have a colour and no value when only the
    // colour is defined.
    if (f[kCharUnderline] != kUndefined32 || f[kCharUnderlineColor] != kUndefined32) {
        TXML* u = rPr->AddWChild("u");
        if (f[kCharUnderline] != kUndefined32)
            if (const char* name = DocxNameOf(kDocxUnderlineKinds, 18, f[kCharUnderline])) u->AddWVal(name);
        if (f[kCharUnderlineColor] != kUndefined32) u->AddWAttr("color", DocxColorToText(f[kCharUnderlineColor]));
    }
    if (shading) {
        rPr->Add(shading);
        shading->AddWVal("clear");
        shading->AddWAttr("color", "auto");
        shading->AddWAttr("fill", DocxColorToText(f[kCharHighlight]));
    }
    if (f[kCharVerticalScript] != kUndefined32) {
        const int32_t v = f[kCharVerticalScript];
        // Any value other than 1 and 2 is written as "baseline", which cancels a raised or lowered
        // position from the style.
        rPr->AddWChild("vertAlign")->AddWVal(v == 1 ? "superscript" : v == 2 ? "subscript" : "baseline");
    }
    // The range check comes before the cast to 16 bits, which would otherwise turn a larger number
    // into some other language.
    if (f[kCharLanguage] != kUndefined32 && f[kCharLanguage] != 1024 && f[kCharLanguage] > 0 &&
        f[kCharLanguage] <= 0xFFFF)
        rPr->AddWChild("lang")->AddWVal(TagOfLanguageId(uint16_t(f[kCharLanguage])));
}

void WriteDocxNotePr(const TNoteSettings& format, TXML& element, bool endnotes) {
    static constexpr const char* kPositions[4] = {"sectEnd", "pageBottom", "beneathText", "docEnd"};
    // A position outside the table falls back to the usual place for the kind: the end of the
    // document for endnotes, the bottom of the page for footnotes.
    const int32_t position = format.Position >= 0 && format.Position <= 3 ? format.Position : (endnotes ? 3 : 1);
    element.AddWChild("pos")->AddWVal(kPositions[position]);
    // Formats without a case of their own, 0 among them, are written as decimal.
    const int32_t f = format.NumberFormat;
    element.AddWChild("numFmt")->AddWVal(f == 1   ? "upperRoman"
                                         : f == 2 ? "lowerRoman"
                                         : f == 3 ? "upperLetter"
                                         : f == 4 ? "lowerLetter"
                                         : f == 9 ? "chicago"
                                                  : "decimal");
    element.AddWChild("numStart")->AddWAttrInt("val", format.Start);
    element.AddWChild("numRestart")
            ->AddWVal(format.Restart == 2   ? "eachPage"
                      : format.Restart == 1 ? "eachSect"
                                            : "continuous");
}

// ---------------------------------------------------------------- styles

void PrepareDocxStyles(TDocxWriteState& s) {
    // Fills StyleIds, StyleChars, StylePars and LevelStyles, which the functions for properties,
    // numbering and styles read. It has to run before them, and the style list must not change in
    // between.
    TStyleList& styles = s.Doc.Styles;
    const int32_t n = styles.Count;
    s.StyleIds.assign(size_t(n), std::string());
    // The ids of the two note reference styles are reserved first. A document style named
    // "Footnote Reference" would reduce to the same id, and gets "Style0" or the next free number
    // instead.
    std::unordered_set<std::string> given = {std::string(kDocxFootnoteRefId), std::string(kDocxEndnoteRefId)};
    int32_t counter = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
        std::string id;
        // Only ASCII letters and digits are kept, so a name without any gets a numbered id. The
        // loop runs from the last style down: if "Heading 1" and "Heading1" both occur, the one
        // with the higher index keeps "Heading1" and the other is numbered.
        for (const char16_t c : styles.Style(i)->Name)
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) id += char(c);
        while (id.empty() || given.count(id)) id = "Style" + DocxInt(counter++);
        given.insert(id);
        s.StyleIds[size_t(i)] = id;
    }
    s.StyleChars.clear();
    s.StylePars.clear();
    ResolveSheetFormats(styles, s.StyleChars, s.StylePars, 0);
    // The style each list level is linked with: the earliest style naming
    // the list and level.
    for (int32_t i = n - 1; i >= 0; --i) {
        const TParFormat& p = styles.Style(i)->ParFormat;
        if (IsParAttrUndefined(p, kParList) || p.List == 0 || IsParAttrUndefined(p, kParListLevel)) continue;
        // The loop runs downwards and overwrites, which is how the lowest index wins. The level is
        // clamped as it is in w:ilvl, so the key matches the level WriteDocxNumbering looks up.
        s.LevelStyles[{p.List, std::clamp<int32_t>(p.ListLevel, 0, 8)}] = i;
    }
}

void WriteDocxNumbering(TDocxWriteState& s) {
    // Only the lists in use at this moment are defined; without any there is no numbering part,
    // content type or relationship.
    const std::vector<const TAutoList*>& lists = s.Out.UsedLists();
    if (lists.empty()) return;
    AddContentOverride("/word/numbering.xml", WordprocessingContentType("numbering"), s);
    AddDocxRelationship(s.DocumentRoot, OoxmlRelationshipType("numbering"), u"numbering.xml", false, s);
    TXML* root = s.NewRoot("w:numbering", u"word/numbering.xml");
    AddDocxNamespaces(*root, TDocxNamespaceSet::Numbering);
    TXML* const savedPart = s.CurrentPartRoot;
    // Picture bullets are related from the part being written, so the numbering root has to be
    // current while they go in. The earlier part is put back at the end.
    s.CurrentPartRoot = root;
    // Picture bullets first, numbered in the order of the lists' levels.
    std::unordered_map<const TShape*, int32_t> bullets;
    for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
        const TAutoList& list = **it;
        for (int32_t k = 0; k < (list.SingleLevel ? 1 : kListLevelCount); ++k) {
            TShape* picture = list.Levels[k].PictureBullet;
            // Levels that share a picture object share one bullet definition.
            if (!picture || bullets.count(picture)) continue;
            TXML* bullet = root->AddWChild("numPicBullet");
            // The number is the count of bullets written so far. If the picture cannot be read,
            // the element just added, still the last child, is removed and the picture is not
            // recorded, so the next bullet gets the same number and the ids run from 0 without
            // gaps.
            const int32_t number = int32_t(bullets.size());
            bullet->AddWAttrInt("numPicBulletId", number);
            if (WriteDocxVmlPicture(*picture, *bullet, s))
                bullets[picture] = number;
            else
                root->Delete(root->ChildCount() - 1), ReleaseXml(bullet);
        }
    }
    for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
        const TAutoList& list = **it;
        // The same number serves as abstractNumId here and as numId below, one definition for each
        // list.
        const int32_t id = s.Out.ListNumber(&list);
        TXML* abstract = root->AddWChild("abstractNum");
        abstract->AddWAttrInt("abstractNumId", id);
        abstract->AddWChild("multiLevelType")->AddWVal(list.SingleLevel ? "singleLevel" : "multilevel");
        for (int32_t k = 0; k < (list.SingleLevel ? 1 : kListLevelCount); ++k) {
            const TListLevel& level = list.Levels[k];
            TXML* lvl = abstract->AddWChild("lvl");
            lvl->AddWAttrInt("ilvl", k);
            lvl->AddWChild("start")->AddWAttrInt("val", level.StartAt);
            // A number style without a name in the table leaves w:numFmt out.
            if (const char* name = DocxNameOf(kDocxNumberFormats, 11, level.NumberStyle))
                lvl->AddWChild("numFmt")->AddWVal(name);
            // A value of 0 means the level never restarts after a higher one; without the element
            // it restarts as usual.
            if (level.NoRestart) lvl->AddWChild("lvlRestart")->AddWVal("0");
            // The link goes both ways: the style names the list and level in its own w:numPr, and
            // the level names the style here.
            if (const auto link = s.LevelStyles.find({int32_t(list.Handle), k}); link != s.LevelStyles.end())
                lvl->AddWChild("pStyle")->AddWVal(DocxStyleId(s, link->second));
            if (level.LegalNumbering) lvl->AddWChild("isLgl");
            lvl->AddWChild("suff")->AddWVal(level.FollowChar == kFollowTab     ? "tab"
                                            : level.FollowChar == kFollowSpace ? "space"
                                                                               : "nothing");
            lvl->AddWChild("lvlText")->AddWValW(LevelText(level.NumberText));
            // A picture that could not be read is not in the map; the level then has no bullet id
            // and keeps only its text.
            if (level.PictureBullet)
                if (const auto b = bullets.find(level.PictureBullet); b != bullets.end())
                    lvl->AddWChild("lvlPicBulletId")->AddWAttrInt("val", b->second);
            lvl->AddWChild("lvlJc")->AddWVal(level.LabelAlignment == 1   ? "center"
                                             : level.LabelAlignment == 2 ? "right"
                                                                         : "left");
            // Lasts for this pass of the loop. It keeps w:pStyle out of the label's properties and
            // makes its tabs be written in full, with no style to compare against because of the
            // -1.
            const TValueWritingStyle asStyle(s);
            WriteDocxParProps(level.LabelParFormat, *lvl, s, nullptr, -1);
            WriteDocxRunProps(level.LabelCharFormat, *lvl);
        }
    }
    // The schema wants every w:abstractNum before the first w:num, hence a loop of its own.
    for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
        const int32_t id = s.Out.ListNumber(*it);
        TXML* num = root->AddWChild("num");
        num->AddWAttrInt("numId", id);
        num->AddWChild("abstractNumId")->AddWAttrInt("val", id);
    }
    s.CurrentPartRoot = savedPart;
}

void WriteDocxStyles(TDocxWriteState& s) {
    TDoc& doc = s.Doc;
    TStyleList& styles = doc.Styles;
    // Lasts for the whole function, so the defaults and each style are written without w:pStyle
    // and with the tab rules for styles.
    const TValueWritingStyle asStyle(s);
    AddContentOverride("/word/styles.xml", WordprocessingContentType("styles"), s);
    AddDocxRelationship(s.DocumentRoot, OoxmlRelationshipType("styles"), u"styles.xml", false, s);
    TXML* root = s.NewRoot("w:styles", u"word/styles.xml");
    AddDocxNamespaces(*root, TDocxNamespaceSet::Styles);

    // Everything starts undefined, so only the attributes set below reach the document defaults.
    TCharFormat defaultChars = UndefinedCharFormat();
    defaultChars[kCharFont] = DefaultCharFormat()[kCharFont];
    // The program's default size: a root style without a size of its own
    // has it, in this program and in every other reader of the package.
    defaultChars[kCharSize] = DefaultCharFormat()[kCharSize];
    TParFormat defaultPar = UndefinedParFormat();
    defaultPar.LineSpacing = DefaultParFormat().LineSpacing;
    defaultPar.LineRule = DefaultParFormat().LineRule;
    // Written as an explicit off, since WordprocessingML takes widow control as on when nothing is
    // said.
    defaultPar.WidowControl = 0;
    TXML* defaults = root->AddWChild("docDefaults");
    WriteDocxRunProps(defaultChars, *defaults->AddWChild("rPrDefault"));
    WriteDocxParProps(defaultPar, *defaults->AddWChild("pPrDefault"), s, nullptr, -1);
    if (doc.DefaultLanguage != 0)
        defaults->AddChildText(
                        "vlx:defLang", std::u16string(u"") +
                                               [&] {
                                                   const std::string t = DocxInt(doc.DefaultLanguage);
                                                   return std::u16string(t.begin(), t.end());
                                               }())
                ->Kind = 1;

    for (int32_t i = 0; i < styles.Count; ++i) {
        const TStyle& style = *styles.Style(i);
        TXML* e = root->AddWChild("style");
        e->AddWAttr("type", "paragraph");
        // Paragraphs of style 0 are written without w:pStyle and depend on this mark to find their
        // style.
        if (i == 0) e->AddWAttr("default", "1");
        e->AddWAttr("styleId", s.StyleIds[size_t(i)]);
        std::u16string name = style.Name;
        // Readers know the built-in styles by lower-case names, so "Heading 1" is written as
        // "heading 1". Only the copy of the name changes; the id keeps its capitals.
        if ((style.BuiltIn >= 1 && style.BuiltIn <= 27) || (style.BuiltIn >= 29 && style.BuiltIn <= 46))
            for (char16_t& c : name)
                if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        e->AddWChild("name")->AddWValW(name);
        TCharFormat chars = style.CharFormat;
        TParFormat pars = style.ParFormat;
        // The style attribute has no use inside a style; its parent is given by w:basedOn.
        ClearParAttr(pars, kParStyle);
        // A style that names itself as its base is written as one without a base.
        const bool hasBase = styles.ValidIndex(style.BaseStyle) && style.BaseStyle != i;
        if (hasBase) {
            e->AddWChild("basedOn")->AddWVal(s.StyleIds[size_t(style.BaseStyle)]);
            // A toggle that is on both here and in the resolved base is left out, because it is
            // inherited and stating it again could switch it off. Bold on bold writes nothing,
            // while bold turned off over a bold base is still written as "0".
            const TCharFormat& baseChars = s.StyleChars[size_t(style.BaseStyle)];
            for (int32_t a = 0; a < kCharAttrCount; ++a)
                if (IsToggle(a) && chars[a] == 1 && baseChars[a] == 1) chars[a] = kUndefined32;
        }
        const TParFormat* basePars = hasBase ? &s.StylePars[size_t(style.BaseStyle)] : nullptr;
        const bool ownList = Defined(pars, kParList) && pars.List != 0;
        const bool baseList = basePars && Defined(*basePars, kParList) && basePars->List != 0;
        // With no list here or in the base, list and level are both cleared and no w:numPr is
        // written. If only the base has a list, it is set to 0 here, which writes numId 0 and
        // stops the numbering from being inherited. A list of the style's own stays as it is.
        if (!ownList && !baseList) {
            ClearParAttr(pars, kParList);
            ClearParAttr(pars, kParListLevel);
        } else if (!ownList) {
            pars.List = 0;
        }
        // Without w:next a style is followed by itself, so that case is left out.
        if (styles.ValidIndex(style.NextStyle) && style.NextStyle != i)
            e->AddWChild("next")->AddWVal(s.StyleIds[size_t(style.NextStyle)]);
        // The style's own index is passed so that WriteDocxTabs can find its base styles and clear
        // their tab stops.
        WriteDocxParProps(pars, *e, s, nullptr, i);
        WriteDocxRunProps(chars, *e);
        if (style.HotKey != 0) {
            const std::string key = DocxInt(style.HotKey);
            e->AddChildText("vlx:hotKey", std::u16string(key.begin(), key.end()))->Kind = 1;
        }
    }
    // The note-reference character styles the body's references use.
    for (int32_t k = 0; k < 2; ++k) {
        if (!(k == 0 ? s.FootnotesInRange : s.EndnotesInRange)) continue;
        TXML* e = root->AddWChild("style");
        e->AddWAttr("type", "character");
        e->AddWAttr("styleId", k == 0 ? kDocxFootnoteRefId : kDocxEndnoteRefId);
        e->AddWChild("name")->AddWVal(k == 0 ? "footnote reference" : "endnote reference");
        TCharFormat chars = doc.NoteFormats[k];
        // The format may name the very style being defined; without this line WriteDocxRunProps
        // could write a w:rStyle that points back to it.
        chars[kCharStyle] = kUndefined32;
        WriteDocxRunProps(chars, *e);
    }
}

}  // namespace vlx
