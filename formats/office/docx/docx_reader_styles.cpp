// The DOCX reader's numbering and styles: abstract and concrete lists with
// their levels and overrides, the document defaults, the three kinds of
// styles read, each resolved once along its base chain.

#include <algorithm>
#include <charconv>

#include "document/document.h"
#include "document/lists.h"
#include "formats/office/docx/docx_reader_state.h"
#include "foundation/handles.h"
#include "foundation/tab_tables.h"

namespace vlx {

namespace {

// The longest label template kept; real ones have a few characters.
constexpr size_t kMaxLevelText = 255;

// Accepts plain decimal digits with an optional minus sign. A null text, an empty one, trailing
// characters and a number too large for 32 bits all return false and leave value untouched, so
// "3000000000" is refused and not clamped.
bool ParseInt(const char16_t* text, int32_t& value) {
    if (!text) return false;
    std::string digits;
    for (; *text; ++text) {
        if (*text > 0x7F) return false;
        digits.push_back(char(*text));
    }
    const char* first = digits.data();
    const char* last = first + digits.size();
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || first == last) return false;
    value = v;
    return true;
}

// A missing attribute and an unreadable one both give def, so callers cannot tell them apart.
int32_t IntAttr(const TXML& node, std::string_view name, int32_t def) {
    int32_t value = def;
    return ParseInt(node.FindAttr(name), value) ? value : def;
}

// A missing w:val and an empty one both come back as an empty string.
std::u16string ValOf(const TXML& node) {
    const char16_t* v = node.FindAttr("w:val");
    return v ? std::u16string(v) : std::u16string();
}

// Keeps the low byte of each unit, which leaves ASCII ids unchanged. Style ids are looked up as
// narrow strings, so base, next and link ids pass through here.
std::string Narrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text) out.push_back(char(c & 0xFF));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- numbering

void ReadDocxListLevel(TDocxReadState& s, TAutoList& list, const TXML& lvl) {
    // Writes just what the element contains over the level's present values, which is why the same
    // code serves an abstract list's levels and the overrides of a concrete one. A level number
    // outside the range lands on the nearest level.
    const int32_t number = std::clamp(IntAttr(lvl, "w:ilvl", 0), 0, kListLevelCount - 1);
    TListLevel& level = list.Levels[number];
    for (int32_t i = 0; i < lvl.ChildCount(); ++i) {
        const TXML& c = *lvl.ChildAt(i);
        const std::u16string val = ValOf(c);
        switch (DocxElementCode(c.Name)) {
            // The present value is the default, so a number that cannot be read changes nothing.
            case TDocxTag::Start: level.StartAt = IntAttr(c, "w:val", level.StartAt); break;
            case TDocxTag::NumFmt: level.NumberStyle = DocxCodeOf(kDocxNumberFormats, val, level.NumberStyle); break;
            case TDocxTag::LvlText: {
                // "%1".."%9" stand for the numbers of levels 0..8; a level
                // shows no deeper level than its own.
                std::u16string text;
                // Level numbers are stored as the characters 0 to 8 among the label's text.
                // "%1.%2" on level 1 becomes 0, a full stop, 1; on level 0 the second number is
                // lowered to 0 as well.
                for (size_t k = 0; k < val.size() && text.size() < kMaxLevelText; ++k) {
                    // A percent sign at the end of the text, or before anything but 1 to 9, is
                    // kept as an ordinary character by the branch below.
                    if (val[k] == u'%' && k + 1 < val.size() && val[k + 1] >= u'1' && val[k + 1] <= u'9') {
                        text.push_back(char16_t(std::min(number, int32_t(val[k + 1] - u'1'))));
                        ++k;
                    } else if (val[k] >= 0x20) {
                        // Control characters of the source are dropped, because a unit below 0x20
                        // in NumberText would be taken for a level number.
                        text.push_back(val[k]);
                    }
                }
                level.NumberText = std::move(text);
                break;
            }
            case TDocxTag::LvlJc: level.LabelAlignment = val == u"center" ? 1 : val == u"right" ? 2 : 0; break;
            case TDocxTag::Suff:
                // An absent or unknown value means a tab.
                level.FollowChar = val == u"nothing" ? kFollowNothing : val == u"space" ? kFollowSpace : kFollowTab;
                break;
            case TDocxTag::IsLgl: level.LegalNumbering = uint8_t(DocxOnOff(c, false)); break;
            // Just the value "0" turns restarting off; any other level number is treated like the
            // normal restart.
            case TDocxTag::LvlRestart: level.NoRestart = val == u"0" ? 1 : 0; break;
            case TDocxTag::LvlPicBulletId: {
                // Each bullet picture is read once, whatever number of levels
                // use it; its relationships are the numbering part's.
                const std::u16string id(val);
                // The entry may be null, for a picture that could not be read before. It is still
                // used, so the search is not repeated.
                if (const auto known = s.PictureBullets.find(id); known != s.PictureBullets.end()) {
                    level.PictureBullet = known->second;
                    break;
                }
                TShape* shape = nullptr;
                const TXML* bullets = s.Numbering;
                // Searched from the end, so the last of several bullets with the same id is taken.
                for (int32_t b = bullets->ChildCount() - 1; b >= 0; --b) {
                    const TXML* pic = bullets->ChildAt(b);
                    const char16_t* bulletId = pic->FindAttr("w:numPicBulletId");
                    if (pic->Name != "w:numPicBullet" || !bulletId || val != bulletId) continue;
                    // The picture's relationship ids are resolved against CurrentPart, which is
                    // switched for this one call and then put back.
                    TXML* const current = s.CurrentPart;
                    s.CurrentPart = s.Numbering;
                    shape = ReadDocxVmlPicture(s, *pic->Child("w:pict"));
                    s.CurrentPart = current;
                    break;
                }
                // Stored even when shape is null, which is what spares later levels a second
                // attempt.
                s.PictureBullets[id] = shape;
                level.PictureBullet = shape;
                break;
            }
            case TDocxTag::PPr: ReadDocxParProps(s, level.LabelParFormat, c, false); break;
            case TDocxTag::RPr: ReadDocxRunProps(s, level.LabelCharFormat, c); break;
            default: break;
        }
    }
}

// Works in two passes over the part, because a w:num refers to its w:abstractNum by id and can be
// resolved once all of those are known. The abstract lists go to the read state, their clones to
// the document.
void ReadDocxNumbering(TDocxReadState& s) {
    TXML* part = FindPartByContentType(s, kOfficeDocumentPrefix, "wordprocessingml.numbering", false);
    // Has to be set before any level is read: ReadDocxListLevel looks for bullet pictures in
    // s.Numbering.
    s.Numbering = part;
    for (int32_t i = 0; i < part->ChildCount(); ++i) {
        const TXML& a = *part->ChildAt(i);
        if (a.Name != "w:abstractNum" || s.AbstractCount >= kDocxMaxLists) continue;
        ++s.AbstractCount;
        TAutoList* list = s.Read.AutoLists.Add(CreateAutoList());
        // The map points at a list that Read.AutoLists holds. When an id occurs twice, the later
        // list replaces the earlier one in the map, and a missing id is filed under -1.
        s.AbstractLists[IntAttr(a, "w:abstractNumId", -1)] = list;
        if (a.Child("w:multiLevelType")->WAttrIs("val", "singleLevel")) list->SingleLevel = 1;
        for (int32_t k = 0; k < a.ChildCount(); ++k) {
            const TXML& c = *a.ChildAt(k);
            if (c.Name == "w:lvl")
                ReadDocxListLevel(s, *list, c);
            else if (c.Name == "w:numStyleLink")
                s.StyleLinks[list] = Narrow(ValOf(c));
        }
    }
    for (int32_t i = 0; i < part->ChildCount(); ++i) {
        const TXML& n = *part->ChildAt(i);
        if (n.Name != "w:num" || s.ListCount >= kDocxMaxLists) continue;
        const auto abstract = s.AbstractLists.find(IntAttr(*n.Child("w:abstractNumId"), "w:val", -1));
        if (abstract == s.AbstractLists.end()) continue;  // names no list
        ++s.ListCount;
        // Each w:num gets a copy of its own, so its overrides do not show in other lists made from
        // the same abstract one.
        TAutoList* list = s.Doc.AutoLists.Add(CloneAutoList(*abstract->second));
        // StyleLinks is keyed by the list's address, so the copy needs an entry of its own.
        // ReadDocxStyles looks up the document's lists, not the abstract ones.
        if (const auto link = s.StyleLinks.find(abstract->second); link != s.StyleLinks.end())
            s.StyleLinks[list] = link->second;
        for (int32_t k = 0; k < n.ChildCount(); ++k) {
            const TXML& o = *n.ChildAt(k);
            if (o.Name != "w:lvlOverride") continue;
            const int32_t number = std::clamp(IntAttr(o, "w:ilvl", 0), 0, kListLevelCount - 1);
            // A restarted list starts again at its override's number.
            const TXML* start = o.Child("w:startOverride");
            // An override whose number is missing or unreadable starts at 1, unlike w:start, which
            // then keeps the present value.
            if (!start->IsNull()) list->Levels[number].StartAt = IntAttr(*start, "w:val", 1);
            if (const TXML* lvl = o.Child("w:lvl"); !lvl->IsNull()) ReadDocxListLevel(s, *list, *lvl);
        }
        // Paragraph properties name lists by this id; of two lists with one id, the later is
        // found.
        s.Lists[IntAttr(n, "w:numId", -1)] = list;
    }
    s.Read.ListTableRead = true;
}

// ---------------------------------------------------------------- styles

void RemoveClearTabs(TParFormat& format) {
    // Formats refer to tab tables by index, so the table is not edited in place. A table without
    // the clear stops is looked up or added, and the format is pointed at that one.
    const TTabTable* table = TabManager().Table(format.TabTable);
    if (!table) return;
    bool clear = false;
    // Alignment 5 is the kind that marks a stop as clear. This first pass spares a format without
    // such stops the building and lookup of a new table.
    for (int32_t i = 0; i < table->Count && !clear; ++i) clear = TabStopAlignment(table->Stop(i)) == 5;
    if (!clear) return;
    TTabTable kept;
    for (int32_t i = 0; i < table->Count; ++i)
        if (TabStopAlignment(table->Stop(i)) != 5) kept.Add(intptr_t(table->Stop(i)));
    format.TabTable = int16_t(TabManager().FindOrAddTable(kept));
}

namespace {

// Reads one w:style into the list of its type.
void ReadStyle(TDocxReadState& s, const TXML& element) {
    std::string type;
    element.GetWAttr("type", type);
    TStyleList* list = nullptr;
    TDocxStyleIds* ids = nullptr;
    if (type == "character") {
        list = &s.Read.CharStyles;
        ids = &s.CharStyleIds;
    } else if (type == "numbering") {
        list = &s.NumberingStyles;
        ids = &s.NumberingStyleIds;
    } else if (type == "paragraph" || type.empty()) {
        list = &s.Doc.Styles;
        ids = &s.ParStyleIds;
    } else {
        return;  // table styles are read with tables
    }
    // Paragraphs keep their style's index in 16 bits.
    if (list->Count >= 0x7FFF) return;
    TStyle* style = list->NewStyle(nullptr);
    std::string id;
    element.GetWAttr("styleId", id);
    std::u16string name = ValOf(*element.Child("w:name"));
    // A style without a name is shown under its id. Links between styles go by id, so the name
    // plays no part in them.
    if (name.empty()) name = std::u16string(id.begin(), id.end());
    style->Name = style->DisplayName = name;
    // Set around the property readers alone, so that they can tell a style's properties from those
    // of text being read.
    s.InStyle = true;
    if (const TXML* pPr = element.Child("w:pPr"); !pPr->IsNull()) ReadDocxParProps(s, style->ParFormat, *pPr, false);
    if (const TXML* rPr = element.Child("w:rPr"); !rPr->IsNull()) ReadDocxRunProps(s, style->CharFormat, *rPr);
    s.InStyle = false;
    style->HotKey = element.Child("vlx:hotKey")->TextAsInt(0);
    const int32_t index = list->AddStyle(style);
    // The three id lists gain one entry for each style added, so position i in them belongs to
    // style i of the list. Base and next stay as text for now, since they may name a style that
    // comes later in the part.
    ids->Ids.push_back(id);
    ids->BaseIds.push_back(Narrow(ValOf(*element.Child("w:basedOn"))));
    ids->NextIds.push_back(Narrow(ValOf(*element.Child("w:next"))));
    ids->ById[id] = index;
}

// Base and next indexes from the ids; bases that form cycles are cut.
void LinkStyles(TStyleList& list, const TDocxStyleIds& ids) {
    // Can run only after the whole styles part is read, as ids may point forward. The second
    // condition guards the case of a list with more styles than recorded ids.
    for (int32_t i = 0; i < list.Count && size_t(i) < ids.Ids.size(); ++i) {
        TStyle& style = *list.Style(i);
        const int32_t base = ids.BaseIds[size_t(i)].empty() ? -1 : ids.IndexOf(ids.BaseIds[size_t(i)]);
        // A style based on itself, or on an id that does not exist, becomes a root with base -1.
        // Longer cycles are left to RepairLinks.
        style.BaseStyle = base == i ? -1 : base;
        const int32_t next = ids.NextIds[size_t(i)].empty() ? -1 : ids.IndexOf(ids.NextIds[size_t(i)]);
        // A missing or unknown next style means that the style follows itself.
        style.NextStyle = next < 0 ? i : next;
    }
    list.RepairLinks();
}

// The resolved formats of every style of the list: each style's own values
// over its base's resolved ones, every style resolved once, bases first.
void ResolveStyles(const TStyleList& list, std::vector<TCharFormat>& chars, std::vector<TParFormat>& pars) {
    const int32_t n = list.Count;
    // Both tables get one entry per style, so a style's index can be used for them directly.
    chars.assign(size_t(n), UndefinedCharFormat());
    pars.assign(size_t(n), UndefinedParFormat());
    std::vector<uint8_t> done(size_t(n), 0);
    std::vector<int32_t> chain;
    for (int32_t i = 0; i < n; ++i) {
        chain.clear();
        // Climbs from style i to the root or to a style already resolved. If 0 is based on 2 and 2
        // on 1, the chain is 0, 2, 1 and is resolved as 1, 2, 0; when the loop comes to 1 and 2
        // they are done and their chains are empty. The size test ends the climb should bases form
        // a cycle.
        for (int32_t k = i; k >= 0 && k < n && !done[size_t(k)] && int32_t(chain.size()) <= n;
             k = list.Style(k)->BaseStyle)
            chain.push_back(k);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const TStyle& style = *list.Style(*it);
            TCharFormat& c = chars[size_t(*it)];
            TParFormat& p = pars[size_t(*it)];
            c = style.CharFormat;
            p = style.ParFormat;
            const int32_t base = style.BaseStyle;
            // Walking the chain backwards has resolved the base by now. The filling touches
            // undefined attributes alone, so the style's own values win over inherited ones.
            if (base >= 0 && base < n && done[size_t(base)]) {
                FillUndefinedCharAttrs(c, chars[size_t(base)]);
                MergeBaseParFormat(p, pars[size_t(base)]);
            }
            done[size_t(*it)] = 1;
        }
    }
}

}  // namespace

// Needs ReadDocxNumbering to have run, because the lists and StyleLinks used near the end come
// from there. Within it the order matters as well: read the defaults and styles, link them, settle
// toggled values, then merge each style with its bases.
void ReadDocxStyles(TDocxReadState& s) {
    TDoc& doc = s.Doc;
    s.DefaultPar = UndefinedParFormat();
    // Widow control and size are set before the part is read, so w:docDefaults can replace them,
    // and a document without that element still has them.
    s.DefaultPar.WidowControl = 1;
    s.DefaultChar = UndefinedCharFormat();
    s.DefaultChar[kCharSize] = 20;
    TXML* part = FindPartByContentType(s, kOfficeDocumentPrefix, "wordprocessingml.styles", false);
    s.StylesPart = part;
    for (int32_t i = 0; i < part->ChildCount(); ++i) {
        const TXML& c = *part->ChildAt(i);
        if (c.Name == "w:docDefaults") {
            // Child of a missing element yields a null node and not a null pointer, so the chain
            // needs one test at its end.
            if (const TXML* pPr = c.Child("w:pPrDefault")->Child("w:pPr"); !pPr->IsNull())
                ReadDocxParProps(s, s.DefaultPar, *pPr, false);
            if (const TXML* rPr = c.Child("w:rPrDefault")->Child("w:rPr"); !rPr->IsNull())
                ReadDocxRunProps(s, s.DefaultChar, *rPr);
            const int32_t language = c.Child("vlx:defLang")->TextAsInt(0);
            // A language outside 16 bits is stored as 0.
            doc.DefaultLanguage = language >= 0 && language <= 0xFFFF ? language : 0;
        } else if (c.Name == "w:style") {
            ReadStyle(s, c);
        }
    }
    // What the defaults leave open is the program's.
    FillUndefinedCharAttrs(s.DefaultChar, DefaultCharFormat());
    FillUndefinedParAttrs(s.DefaultPar, DefaultParFormat());
    // Set after the filling, so the default paragraph belongs to style 0 and to no list, whatever
    // w:docDefaults said.
    s.DefaultPar.Style = 0;
    s.DefaultPar.List = 0;
    s.Read.DefaultCharFormat = s.DefaultChar;
    s.Read.DefaultParFormat = s.DefaultPar;

    // Comes after the loop over the part, when the ids of all three kinds of styles are known.
    LinkStyles(doc.Styles, s.ParStyleIds);
    LinkStyles(s.Read.CharStyles, s.CharStyleIds);
    LinkStyles(s.NumberingStyles, s.NumberingStyleIds);
    // A root style without a font of its own takes the default one.
    for (int32_t i = 0; i < doc.Styles.Count; ++i) {
        TStyle& style = *doc.Styles.Style(i);
        // Limited to root styles: a font set on a derived style would hide the one it inherits.
        if (style.BaseStyle < 0 && style.CharFormat[kCharFont] == kUndefined32)
            style.CharFormat[kCharFont] = s.DefaultChar[kCharFont];
    }
    // Toggled values become on or off against the base.
    ResolveStyleInheritance(doc.Styles, s.DefaultChar);
    ResolveStyleInheritance(s.Read.CharStyles, s.DefaultChar);
    // Must follow the inheritance step, since it copies the styles' character formats, and the
    // copies should hold settled on or off values. StyleChars and StylePars cover the paragraph
    // styles.
    ResolveStyles(doc.Styles, s.StyleChars, s.StylePars);

    // Lists that take their levels from a numbering style.
    for (int32_t i = 0; i < doc.AutoLists.Count; ++i) {
        TAutoList* list = doc.AutoLists.Item(i);
        const auto link = s.StyleLinks.find(list);
        if (link == s.StyleLinks.end()) continue;
        const int32_t index = s.NumberingStyleIds.IndexOf(link->second);
        if (index < 0) continue;
        // The numbering style holds its list as a handle in its paragraph format. Zero and the
        // undefined value both mean that it names no list, and are sorted out before the handle is
        // resolved.
        const int32_t source = s.NumberingStyles.Style(index)->ParFormat.List;
        auto* from = source != 0 && source != kUndefined32 ? HandleTo<TAutoList>(THandle(source)) : nullptr;
        // The style may lead back to the very list being filled, which then stays as it is.
        if (from && from != list) list->Assign(*from);
    }
    StyleManager().IdentifyBuiltInStyles(doc.Styles);
    // Without any style in the document the resolved tables are empty too. One normal style is
    // made, and each table gets its single matching entry, so that index 0, the default
    // paragraph's style, can be looked up.
    if (doc.Styles.Count == 0) {
        doc.Styles.EnsureNormalStyle();
        TStyle& normal = *doc.Styles.Style(0);
        SetDefaultCharFormat(normal.CharFormat);
        SetDefaultParFormat(normal.ParFormat);
        normal.ParFormat.Style = 0;
        s.StyleChars.assign(1, normal.CharFormat);
        s.StylePars.assign(1, normal.ParFormat);
        s.ParStyleIds = TDocxStyleIds{};
    }
}

}  // namespace vlx
