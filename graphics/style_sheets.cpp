// Style sheets: the style record, the sheet operations, resolution of a
// style's formats through its base styles, import between sheets and the
// default sheet.

#include "graphics/style_sheets.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "foundation/char_classes.h"
#include "foundation/format.h"
#include "foundation/hot_key_text.h"
#include "foundation/message_boxes.h"
#include "foundation/strings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/format_description.h"
#include "platform/locale/collation.h"
#include "platform/locale/mapping.h"

namespace vlx {

namespace {

// Paragraph attribute 15 keeps the index in 16 signed bits; 0x8000 would
// read as undefined.
constexpr int32_t kMaxStyles = 0x7FFF;

// Style names are compared as the user's language compares them, without
// case.
int32_t CompareStyleNames(std::u16string_view a, std::u16string_view b) {
    if (a == b) return 0;
    const int r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a.data(), int(a.size()),
                                 b.data(), int(b.size()));
    if (r != 0) return r - 2;
    return a < b ? -1 : 1;
}

bool SameStyleName(std::u16string_view a, std::u16string_view b) { return CompareStyleNames(a, b) == 0; }

// The key under which two names are the same exactly when
// CompareStyleNames finds them equal: the collation's sort key, or the name's
// own units where the collation cannot take it.
std::string StyleNameKey(std::u16string_view name) {
    constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE | SORT_STRINGSORT;
    std::string key(1, 'k');
    if (!name.empty()) {
        char buffer[512];
        int n = LCMapStringW(LOCALE_USER_DEFAULT, kFlags, name.data(), int(name.size()),
                             reinterpret_cast<LPWSTR>(buffer), int(sizeof buffer));
        if (n > 0) return key.append(buffer, size_t(n));
        n = LCMapStringW(LOCALE_USER_DEFAULT, kFlags, name.data(), int(name.size()), nullptr, 0);
        if (n > 0) {
            key.resize(1 + size_t(n));
            if (LCMapStringW(LOCALE_USER_DEFAULT, kFlags, name.data(), int(name.size()),
                             reinterpret_cast<LPWSTR>(key.data() + 1), n) == n)
                return key;
        }
    }
    key.assign(1, 'r');
    for (const char16_t c : name) {
        key.push_back(char(c >> 8));
        key.push_back(char(c & 0xFF));
    }
    return key;
}

// Names of a sheet for look-ups in constant time: each name with the highest
// index that bears it, as IndexOfName finds it. Sheets read from files may
// hold tens of thousands of styles.
class TStyleNameIndex {
public:
    void Add(std::u16string_view name, int32_t index) { AddKey(StyleNameKey(name), index); }
    int32_t Find(std::u16string_view name) const { return FindKey(StyleNameKey(name)); }
    // The same with the name's key made by the caller, for a name looked up
    // in more than one index.
    void AddKey(const std::string& key, int32_t index) {
        auto [it, inserted] = Names.try_emplace(key, index);
        if (!inserted) it->second = std::max(it->second, index);
    }
    int32_t FindKey(const std::string& key) const {
        const auto it = Names.find(key);
        return it == Names.end() ? -1 : it->second;
    }

private:
    std::unordered_map<std::string, int32_t> Names;
};

int16_t ClampIndent(int32_t v) { return int16_t(std::clamp(v, -0x7FFF, 0x7FFF)); }

void* IndexObject(int32_t i) { return reinterpret_cast<void*>(intptr_t(i)); }
int32_t ObjectIndex(const void* p) { return int32_t(reinterpret_cast<intptr_t>(p)); }

std::u16string Trimmed(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= u' ') ++b;
    while (e > b && s[e - 1] <= u' ') --e;
    return std::u16string(s.substr(b, e - b));
}

// A decimal number of at most nine digits; false for anything else.
bool ParseSmallNumber(std::u16string_view s, int32_t& value) {
    if (s.empty() || s.size() > 9) return false;
    value = 0;
    for (const char16_t c : s) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// The built-in styles by their names' keys: the names in the language of the
// user interface first, then the English ones. Rebuilt when a language pack
// has re-pointed a text cell.
class TLocalStyleNames {
public:
    const std::unordered_map<std::string, int32_t>& Keys() {
        bool same = !ByKey.empty();
        for (int32_t i = 0; same && i < kBuiltInStyleCount; ++i) same = Cells[size_t(i)] == Txt(TText(FirstCell() + i));
        if (same) return ByKey;
        ByKey.clear();
        for (int32_t i = 0; i < kBuiltInStyleCount; ++i) {
            Cells[size_t(i)] = Txt(TText(FirstCell() + i));
            ByKey.try_emplace(StyleNameKey(Utf8ToUtf16(Cells[size_t(i)])), i);
        }
        const TStringList& english = EnglishStyleNameList();
        for (int32_t i = 0; i < english.Count; ++i)
            ByKey.try_emplace(StyleNameKey(english.GetW(i)), ObjectIndex(english.GetObject(i)));
        return ByKey;
    }

private:
    static int32_t FirstCell() { return int32_t(TText::StyleNormal); }
    std::array<const char*, kBuiltInStyleCount> Cells{};
    std::unordered_map<std::string, int32_t> ByKey;
};

TLocalStyleNames& LocalStyleNames() {
    static TLocalStyleNames names;
    return names;
}

// The localised name of a built-in style.
std::u16string LocalStyleName(int32_t builtIn) { return TxtW(TText(int32_t(TText::StyleNormal) + builtIn)); }

TReplaceAnswer DefaultReplaceQuestion(std::u16string_view displayName) {
    const std::string text = Format(Txt(TText::ReplaceStyleQuestion), {displayName});
    switch (ShowMsg(text, kMsgConfirmation, kButtonsYesNoAllCancel)) {
        case kResultYes: return TReplaceAnswer::Yes;
        case kResultNo: return TReplaceAnswer::No;
        case kResultYesToAll: return TReplaceAnswer::YesToAll;
        case kResultNoToAll: return TReplaceAnswer::NoToAll;
        default: return TReplaceAnswer::Cancel;
    }
}

}  // namespace

std::function<TReplaceAnswer(std::u16string_view displayName)> StyleReplaceQuestion = DefaultReplaceQuestion;

// ---- TStyle ----

void TStyle::Assign(const TStyle& source) {
    BuiltIn = source.BuiltIn;
    BaseStyle = source.BaseStyle;
    NextStyle = source.NextStyle;
    Name = source.Name;
    DisplayName = source.DisplayName;
    HotKey = source.HotKey;
    CharFormat = source.CharFormat;
    ParFormat = source.ParFormat;
}

std::u16string TStyle::Describe(bool withBase) const {
    int32_t options = kDescribeNonBreaking;
    if (withBase && BaseStyle < 0) options |= kDescribeDefaultFont;
    std::string words;
    FormatDescription(&CharFormat, &ParFormat, "; ", words, options);
    std::u16string text;
    if (withBase && Owner && Owner->ValidIndex(BaseStyle) && BaseStyle != Index())
        text = Owner->Style(BaseStyle)->DisplayName + u" + ";
    text += Utf8ToUtf16(words);
    if (withBase && HotKey != 0) text += Utf8ToUtf16("\r" + Format(Txt(TText::StyleHotKey), {HotKeyToText(HotKey)}));
    return text;
}

bool TStyle::RtfNameInLowerCase() const { return BuiltIn >= 1 && BuiltIn <= 46 && BuiltIn != 28 && BuiltIn != 45; }

bool IsHeadingStyle(const TStyle& style) { return style.BuiltIn >= kStyleHeading1 && style.BuiltIn <= kStyleHeading9; }

bool StyleHasList(const TStyle& style) {
    return !IsParAttrUndefined(style.ParFormat, kParList) && style.ParFormat.List != 0;
}

bool (*ListLevelIndentsHook)(int32_t list, int32_t level, int16_t& firstIndent, int16_t& leftIndent) = nullptr;

bool ListLevelIndents(int32_t list, int32_t level, int16_t& firstIndent, int16_t& leftIndent) {
    return ListLevelIndentsHook && ListLevelIndentsHook(list, level, firstIndent, leftIndent);
}

// ---- resolution ----

namespace {

// The formats a resolution starts from, before the chain's root.
void StartResolution(TCharFormat& c, TParFormat& p, int32_t options) {
    if (options & kResolveFromUndefined) {
        c = UndefinedCharFormat();
        p = UndefinedParFormat();
        return;
    }
    c = DefaultCharFormat();
    p = DefaultParFormat();
    p.WidowControl = 0;
    ClearParAttr(p, kParInTable);
    ClearParAttr(p, kParCollapsed);
}

// Lays the attributes one style of a chain sets over those of the styles
// above it.
void ApplyStyleLayer(TCharFormat& c, TParFormat& p, const TStyle& s) {
    MergeCharFormat(c, s.CharFormat);
    const TParFormat& sf = s.ParFormat;
    const bool setsFirst = !IsParAttrUndefined(sf, kParFirstIndent);
    const bool setsLeft = !IsParAttrUndefined(sf, kParLeftIndent);
    const bool hasFirst = !IsParAttrUndefined(p, kParFirstIndent);
    const bool hasLeft = !IsParAttrUndefined(p, kParLeftIndent);
    // An undefined first-line indent of the result counts as 0: it
    // shifts nothing.
    if ((setsFirst && setsLeft) || (!hasFirst && !hasLeft)) {
        CopyParAttr(p, kParFirstIndent, sf);
        CopyParAttr(p, kParLeftIndent, sf);
    } else if (setsLeft) {
        int32_t left = sf.LeftIndent;
        if (hasFirst && p.FirstIndent < 0) left -= p.FirstIndent;
        p.LeftIndent = ClampIndent(left);
    } else if (setsFirst) {
        if (hasFirst && hasLeft && p.FirstIndent < 0) p.LeftIndent = ClampIndent(p.LeftIndent + p.FirstIndent);
        p.FirstIndent = sf.FirstIndent;
        if (hasLeft && p.FirstIndent < 0) p.LeftIndent = ClampIndent(p.LeftIndent - p.FirstIndent);
    }
    for (int32_t n = kParLineSpacing; n < kParAttrCount; ++n)
        if (!IsParAttrUndefined(sf, n)) CopyParAttr(p, n, sf);
}

// What the style itself decides after its chain has been laid down: its
// outline level and list, and what the options ask for.
void FinishResolution(const TStyle& style, TCharFormat& c, TParFormat& p, int32_t options) {
    CopyParAttr(p, kParOutlineLevel, style.ParFormat);
    CopyParAttr(p, kParList, style.ParFormat);
    const bool hasList = !IsParAttrUndefined(p, kParList) && p.List != 0;
    if ((options & kResolveListIndents) && hasList) {
        const int32_t level = IsParAttrUndefined(p, kParListLevel) ? 0 : p.ListLevel;
        int16_t first, left;
        if (ListLevelIndents(p.List, level, first, left)) {
            p.FirstIndent = first;
            p.LeftIndent = left;
        }
    }
    if (!(options & kResolveFromUndefined)) {
        if (IsParAttrUndefined(p, kParOutlineLevel)) p.OutlineLevel = 9;
        if (!hasList) p.ListLevel = 0;
    } else if (!hasList) {
        ClearParAttr(p, kParListLevel);
    }
    if (!(options & kResolveKeepLanguage)) c[kCharLanguage] = kUndefined32;
}

// True when the style stands in its owner's sheet at the index it names:
// then a chain that comes back to it ends there.
bool StandsAtIndex(const TStyle& style) {
    const TStyleList* sheet = style.Owner;
    return sheet && sheet->ValidIndex(style.Index()) && sheet->Style(style.Index()) == &style;
}

}  // namespace

void ResolveStyleFormats(const TStyle& style, TCharFormat* charFormat, TParFormat* parFormat, int32_t options) {
    // The chain from the style up to its root; a link that leaves the sheet
    // or returns to a style already met ends it.
    std::vector<const TStyle*> chain{&style};
    if (const TStyleList* sheet = style.Owner) {
        std::vector<bool> seen(size_t(sheet->Count), false);
        if (StandsAtIndex(style)) seen[size_t(style.Index())] = true;
        for (int32_t b = style.BaseStyle; sheet->ValidIndex(b) && !seen[size_t(b)]; b = sheet->Style(b)->BaseStyle) {
            seen[size_t(b)] = true;
            chain.push_back(sheet->Style(b));
        }
    }
    TCharFormat c;
    TParFormat p;
    StartResolution(c, p, options);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) ApplyStyleLayer(c, p, **it);
    FinishResolution(style, c, p, options);
    if (charFormat) *charFormat = c;
    if (parFormat) *parFormat = p;
}

void ResolveSheetFormats(const TStyleList& sheet, std::vector<TCharFormat>& chars, std::vector<TParFormat>& pars,
                         int32_t options) {
    // First the chain of every index as a walk that starts there meets it:
    // from the index up along base links to the root, or to the first style
    // met twice. Outside a cycle that chain is the index's style over its
    // base's chain, so each is one layer over a chain already laid down;
    // the styles of a cycle each lay down the whole cycle from their own
    // place in it.
    const int32_t n = sheet.Count;
    chars.resize(size_t(n));
    pars.resize(size_t(n));
    enum : uint8_t { kNotMet, kOnPath, kLaid };
    std::vector<uint8_t> state(size_t(n), kNotMet);
    std::vector<int32_t> path;
    for (int32_t i = 0; i < n; ++i) {
        if (state[size_t(i)] != kNotMet) continue;
        path.clear();
        int32_t j = i;
        while (sheet.ValidIndex(j) && state[size_t(j)] == kNotMet) {
            state[size_t(j)] = kOnPath;
            path.push_back(j);
            j = sheet.Style(j)->BaseStyle;
        }
        size_t tail = path.size();
        if (sheet.ValidIndex(j) && state[size_t(j)] == kOnPath) {
            // The walk came back into itself: the path from j on is a cycle.
            tail = size_t(std::find(path.begin(), path.end(), j) - path.begin());
            const std::span<const int32_t> cycle(path.data() + tail, path.size() - tail);
            for (size_t m = 0; m < cycle.size(); ++m) {
                TCharFormat& c = chars[size_t(cycle[m])];
                TParFormat& p = pars[size_t(cycle[m])];
                StartResolution(c, p, options);
                for (size_t k = cycle.size(); k-- > 0;)
                    ApplyStyleLayer(c, p, *sheet.Style(cycle[(m + k) % cycle.size()]));
            }
            for (const int32_t k : cycle) state[size_t(k)] = kLaid;
        }
        for (size_t k = tail; k-- > 0;) {
            const int32_t at = path[k];
            const TStyle& s = *sheet.Style(at);
            if (sheet.ValidIndex(s.BaseStyle)) {
                chars[size_t(at)] = chars[size_t(s.BaseStyle)];
                pars[size_t(at)] = pars[size_t(s.BaseStyle)];
            } else {
                StartResolution(chars[size_t(at)], pars[size_t(at)], options);
            }
            ApplyStyleLayer(chars[size_t(at)], pars[size_t(at)], s);
            state[size_t(at)] = kLaid;
        }
    }

    // A style that does not stand at the index it names is not met again
    // when a cycle leads back to it: its chain is itself over its base's
    // chain. These are laid aside before the chains are finished in place.
    // A style owned by no sheet or another one, or listed twice, resolves
    // on its own.
    enum class TKind : uint8_t { AtIndex, Loose, Alone };
    auto kindOf = [&sheet](int32_t i) {
        const TStyle& s = *sheet.Style(i);
        if (s.Owner != &sheet) return TKind::Alone;
        if (s.Index() == i) return TKind::AtIndex;
        return StandsAtIndex(s) ? TKind::Alone : TKind::Loose;
    };
    std::vector<std::pair<TCharFormat, TParFormat>> loose;
    for (int32_t i = 0; i < n; ++i) {
        if (kindOf(i) != TKind::Loose) continue;
        const TStyle& s = *sheet.Style(i);
        auto& [c, p] = loose.emplace_back();
        if (sheet.ValidIndex(s.BaseStyle)) {
            c = chars[size_t(s.BaseStyle)];
            p = pars[size_t(s.BaseStyle)];
        } else {
            StartResolution(c, p, options);
        }
        ApplyStyleLayer(c, p, s);
    }
    size_t nextLoose = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TStyle& s = *sheet.Style(i);
        switch (kindOf(i)) {
            case TKind::Alone: ResolveStyleFormats(s, &chars[size_t(i)], &pars[size_t(i)], options); continue;
            case TKind::Loose:
                chars[size_t(i)] = loose[nextLoose].first;
                pars[size_t(i)] = loose[nextLoose].second;
                ++nextLoose;
                break;
            case TKind::AtIndex: break;
        }
        FinishResolution(s, chars[size_t(i)], pars[size_t(i)], options);
    }
}

// ---- TStyleList ----

TStyleList::~TStyleList() { FreeObjects(); }

TStyle* TStyleList::NewStyle(const TStyle* templateStyle) {
    auto* style = new TStyle(this);
    if (templateStyle) {
        style->Assign(*templateStyle);
        return style;
    }
    style->NextStyle = Count;
    style->CharFormat = UndefinedCharFormat();
    style->ParFormat = UndefinedParFormat();
    style->ParFormat.List = 0;
    return style;
}

int32_t TStyleList::AddStyle(TStyle* style) {
    if (Count >= kMaxStyles) {
        delete style;
        throw EStyleError(Format("A style sheet holds at most %d styles.", {kMaxStyles}));
    }
    style->Owner = this;
    style->ParFormat.Style = int16_t(Count);
    Add(style);
    return Count - 1;
}

TStyle* TStyleList::AddNewStyle(const TStyle* templateStyle) {
    TStyle* style = NewStyle(templateStyle);
    AddStyle(style);
    return style;
}

void TStyleList::Assign(const TStyleList& source) {
    if (&source == this) return;
    FreeObjects();
    for (int32_t i = 0; i < source.Count; ++i) AddNewStyle(source.Style(i));
}

void TStyleList::DeleteStyle(int32_t index) {
    VLX_ASSERT(ValidIndex(index));
    if (!ValidIndex(index)) return;
    int32_t inherited = Style(index)->BaseStyle;
    if (inherited == index) inherited = -1;
    for (int32_t i = 0; i < Count; ++i) {
        if (i == index) continue;
        TStyle* s = Style(i);
        if (s->BaseStyle == index) s->BaseStyle = inherited;
        if (s->BaseStyle > index) --s->BaseStyle;
        if (s->NextStyle == index)
            s->NextStyle = i > index ? i - 1 : i;
        else if (s->NextStyle > index)
            --s->NextStyle;
    }
    DeleteAndFree(index);
    for (int32_t i = 0; i < Count; ++i) Style(i)->ParFormat.Style = int16_t(i);
}

int32_t TStyleList::IndexOfName(std::u16string_view name) const {
    for (int32_t i = Count - 1; i >= 0; --i)
        if (SameStyleName(Style(i)->Name, name)) return i;
    return -1;
}

int32_t TStyleList::IndexOfDisplayName(std::u16string_view name) const {
    for (int32_t i = Count - 1; i >= 0; --i)
        if (SameStyleName(Style(i)->DisplayName, name)) return i;
    return -1;
}

int32_t TStyleList::IndexOfStyle(std::u16string_view name) const {
    const int32_t i = IndexOfName(name);
    return i >= 0 ? i : IndexOfDisplayName(name);
}

int32_t TStyleList::IndexOfBuiltIn(int32_t builtIn) const {
    for (int32_t i = 0; i < Count; ++i)
        if (Style(i)->BuiltIn == builtIn) return i;
    return -1;
}

int32_t TStyleList::IndexOfHotKey(int32_t key) const {
    for (int32_t i = 0; i < Count; ++i)
        if (Style(i)->HotKey == key) return i;
    return -1;
}

int32_t TStyleList::IndexOfListStyle(int32_t list, int32_t level) const {
    for (int32_t i = 0; i < Count; ++i) {
        const TParFormat& f = Style(i)->ParFormat;
        if (GetParAttr(f, kParList) == list && GetParAttr(f, kParListLevel) == level) return i;
    }
    return -1;
}

TList* TStyleList::DerivedStyles(int32_t index, TList* list, bool recursive) const {
    TList* result = list ? list : NewList();
    std::vector<bool> taken(size_t(Count), false);
    if (ValidIndex(index)) taken[size_t(index)] = true;
    // Breadth first, each level in index order; every style is taken once,
    // so cycles end.
    std::vector<int32_t> level;
    for (int32_t i = 0; i < Count; ++i)
        if (!taken[size_t(i)] && Style(i)->BaseStyle == index) {
            taken[size_t(i)] = true;
            level.push_back(i);
        }
    if (!recursive) {
        for (const int32_t i : level) result->Add(i);
        return result;
    }
    // The styles based on each style, listed once, so that every level of a
    // long chain costs only its own styles.
    std::vector<int32_t> firstChild(size_t(Count) + 1, 0);
    for (int32_t i = 0; i < Count; ++i)
        if (ValidIndex(Style(i)->BaseStyle)) ++firstChild[size_t(Style(i)->BaseStyle) + 1];
    for (size_t b = 0; b < size_t(Count); ++b) firstChild[b + 1] += firstChild[b];
    std::vector<int32_t> children(static_cast<size_t>(firstChild[size_t(Count)]));
    std::vector<int32_t> filled(firstChild.begin(), firstChild.end() - 1);
    for (int32_t i = 0; i < Count; ++i)
        if (ValidIndex(Style(i)->BaseStyle)) children[size_t(filled[size_t(Style(i)->BaseStyle)]++)] = i;
    while (!level.empty()) {
        std::vector<int32_t> next;
        for (const int32_t p : level) {
            result->Add(p);
            for (int32_t k = firstChild[size_t(p)]; k < firstChild[size_t(p) + 1]; ++k) {
                const int32_t child = children[size_t(k)];
                if (taken[size_t(child)]) continue;
                taken[size_t(child)] = true;
                next.push_back(child);
            }
        }
        std::sort(next.begin(), next.end());
        level = std::move(next);
    }
    return result;
}

void TStyleList::BaseChain(int32_t index, TList& list) const {
    if (!ValidIndex(index)) return;
    std::vector<bool> seen(size_t(Count), false);
    seen[size_t(index)] = true;
    for (int32_t b = Style(index)->BaseStyle; ValidIndex(b) && !seen[size_t(b)]; b = Style(b)->BaseStyle) {
        seen[size_t(b)] = true;
        list.Add(b);
    }
}

bool TStyleList::CanBaseOn(int32_t index, int32_t candidate) const {
    if (candidate == index || !ValidIndex(index)) return false;
    if (Style(index)->BaseStyle == candidate) return false;
    std::unique_ptr<TList> derived(DerivedStyles(index, nullptr, true));
    return !derived->Contains(candidate);
}

void TStyleList::SetBaseStyle(int32_t index, int32_t base) {
    if (!ValidIndex(index)) throw EStyleError(Format("Style %d does not exist.", {index}));
    TStyle* s = Style(index);
    if (s->BaseStyle == base) return;
    if (base == -1) {
        s->BaseStyle = -1;
        return;
    }
    if (!ValidIndex(base)) throw EStyleError(Format("Style %d does not exist.", {base}));
    if (!CanBaseOn(index, base))
        throw EStyleError(Utf16ToUtf8(u"Style \"" + s->DisplayName + u"\" cannot be based on \"" +
                                      Style(base)->DisplayName + u"\": the styles would be based on each other."));
    s->BaseStyle = base;
}

bool TStyleList::RepairLinks() {
    bool changed = false;
    for (int32_t i = 0; i < Count; ++i) {
        TStyle* s = Style(i);
        if (s->ParFormat.Style != i) {
            s->ParFormat.Style = int16_t(i);
            changed = true;
        }
        if (s->BaseStyle != -1 && !ValidIndex(s->BaseStyle)) {
            s->BaseStyle = -1;
            changed = true;
        }
        if (!ValidIndex(s->NextStyle)) {
            s->NextStyle = i;
            changed = true;
        }
    }
    // Walk each chain once; a link back into the chain being walked closes
    // a cycle and is cut.
    std::vector<uint8_t> state(size_t(Count), 0);  // 0 not met, 1 on this chain, 2 done
    std::vector<int32_t> path;
    for (int32_t i = 0; i < Count; ++i) {
        path.clear();
        int32_t j = i;
        while (j != -1 && state[size_t(j)] == 0) {
            state[size_t(j)] = 1;
            path.push_back(j);
            j = Style(j)->BaseStyle;
        }
        if (j != -1 && state[size_t(j)] == 1) {
            Style(path.back())->BaseStyle = -1;
            changed = true;
        }
        for (const int32_t k : path) state[size_t(k)] = 2;
    }
    return changed;
}

void TStyleList::FillNames(TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    for (int32_t i = Count - 1; i >= 0; --i) strings.AddObjectW(Style(i)->DisplayName, IndexObject(i));
    strings.EndUpdate();
}

std::u16string TStyleList::UniqueNewName() const {
    for (int32_t n = 1;; ++n) {
        std::u16string name = Utf8ToUtf16(Format(Txt(TText::StyleNewName), {n}));
        if (IndexOfStyle(name) < 0) return name;
    }
}

void TStyleList::FixNames() {
    // Every name and display name in use, so that new names are found
    // without a walk over the sheet for each.
    std::vector<std::string> keys(static_cast<size_t>(Count));
    TStyleNameIndex taken;
    for (int32_t i = 0; i < Count; ++i) {
        keys[size_t(i)] = StyleNameKey(Style(i)->Name);
        taken.AddKey(keys[size_t(i)], i);
        if (Style(i)->DisplayName != Style(i)->Name) taken.Add(Style(i)->DisplayName, i);
    }
    TStyleNameIndex earlier;
    std::set<int32_t> hotKeys;
    int32_t number = 1;
    for (int32_t i = 0; i < Count; ++i) {
        TStyle* s = Style(i);
        std::string& key = keys[size_t(i)];
        if (s->Name.empty() || earlier.FindKey(key) >= 0) {
            std::u16string name;
            do name = Utf8ToUtf16(Format(Txt(TText::StyleNewName), {number++}));
            while (taken.Find(name) >= 0);
            key = StyleNameKey(name);
            taken.AddKey(key, i);
            s->Name = name;
            s->DisplayName = std::move(name);
        }
        earlier.AddKey(key, i);
        if (s->HotKey != 0 && !hotKeys.insert(s->HotKey).second) s->HotKey = 0;
    }
}

bool TStyleList::ParseTocStyleLevels(std::u16string_view text, std::vector<int32_t>& levels) const {
    levels.assign(size_t(Count), 0);
    std::vector<std::u16string> items;
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(u',', from);
        items.push_back(Trimmed(
                text.substr(from, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - from)));
        if (comma == std::u16string_view::npos) break;
        from = comma + 1;
    }
    if (items.size() % 2 != 0) return false;
    bool any = false;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        int32_t level;
        if (!ParseSmallNumber(items[i + 1], level) || level < 1 || level > 9) continue;
        const int32_t style = IndexOfStyle(items[i]);
        if (style < 0) continue;
        const int32_t builtIn = Style(style)->BuiltIn;
        if ((builtIn >= kStyleTOC1 && builtIn <= kStyleTOC9) || builtIn == kStyleTOCTitle) continue;
        levels[size_t(style)] = level;
        any = true;
    }
    return any;
}

void TStyleList::EnsureNormalStyle() {
    if (Count > 0 && Style(0)->Name == u"Normal") {
        StyleManager().IdentifyBuiltInStyles(*this);
        return;
    }
    TImportStylesInfo info(&StyleManager().DefaultSheet());
    info.Queue.Add(kStyleNormal);
    ImportStyles(info, nullptr, false);
}

// ---- import ----

TImportStylesInfo::TImportStylesInfo(const TStyleList* source) : Source(source) {}

namespace {

class TStyleImport {
public:
    TStyleImport(TImportStylesInfo& info, TStyleList& target, bool ask) : Info(info), Target(target), Asking(ask) {
        for (int32_t i = 0; i < target.Count; ++i) Names.Add(target.Style(i)->Name, i);
    }

    bool Cancelled = false;

    // Imports one queued source style at the top level.
    void ImportQueued(int32_t source) {
        if (!Info.Source->ValidIndex(source)) return;
        const TStyle& s = *Info.Source->Style(source);
        const int32_t t = Names.Find(s.Name);
        if (t < 0) {
            LinkFrom(AddCopy(source), source);
            return;
        }
        if (!(Info.Options & kImportReplace) || NoToAll || Info.Handled.Contains(t)) return;
        Info.Handled.Add(t);
        TReplaceAnswer answer = TReplaceAnswer::Yes;
        if (Asking && !YesToAll) answer = Question(Target.Style(t)->DisplayName);
        switch (answer) {
            case TReplaceAnswer::Cancel: Cancelled = true; return;
            case TReplaceAnswer::No: return;
            case TReplaceAnswer::NoToAll: NoToAll = true; return;
            case TReplaceAnswer::YesToAll: YesToAll = true; break;
            case TReplaceAnswer::Yes: break;
        }
        TStyle* replaced = Target.Style(t);
        replaced->Assign(s);
        replaced->ParFormat.Style = int16_t(t);
        Info.Changed.Add(t);
        LinkFrom(t, source);
    }

private:
    TReplaceAnswer Question(std::u16string_view displayName) const {
        if (Info.Ask) return Info.Ask(displayName);
        if (StyleReplaceQuestion) return StyleReplaceQuestion(displayName);
        return TReplaceAnswer::Cancel;
    }

    int32_t AddCopy(int32_t source) {
        const int32_t t = Target.AddStyle(Target.NewStyle(Info.Source->Style(source)));
        Names.Add(Target.Style(t)->Name, t);
        Info.Handled.Add(t);
        Info.Changed.Add(t);
        return t;
    }

    // A nested import: a style of that name in the target is used as it
    // is; otherwise a copy is appended (and added is set).
    int32_t FindOrAdd(int32_t source, bool& added) {
        const int32_t t = Names.Find(Info.Source->Style(source)->Name);
        added = t < 0;
        return added ? AddCopy(source) : t;
    }

    // Points the base and next style of target style t, a copy of source
    // style `source`, at the target's styles, importing those that are
    // missing depth first. The walk keeps its own stack, so that a long
    // chain of base styles cannot exhaust the program's.
    void LinkFrom(int32_t t, int32_t source) {
        struct TFrame {
            int32_t Target;
            int32_t Source;
            int32_t Stage;  // 0 base next, 1 next style next, 2 done
        };
        std::vector<TFrame> stack{{t, source, 0}};
        while (!stack.empty()) {
            TFrame& f = stack.back();
            if (f.Stage == 2) {
                stack.pop_back();
                continue;
            }
            const bool base = f.Stage == 0;
            ++f.Stage;
            const int32_t targetIndex = f.Target;
            const TStyle& s = *Info.Source->Style(f.Source);
            const int32_t link = base ? s.BaseStyle : s.NextStyle;
            TStyle* copy = Target.Style(targetIndex);
            if (!Info.Source->ValidIndex(link)) {
                // A link that leaves the source sheet: no base, or the
                // style itself as next style.
                (base ? copy->BaseStyle : copy->NextStyle) = base ? -1 : targetIndex;
                continue;
            }
            bool added;
            const int32_t linked = FindOrAdd(link, added);
            (base ? Target.Style(targetIndex)->BaseStyle : Target.Style(targetIndex)->NextStyle) = linked;
            if (added) stack.push_back({linked, link, 0});
        }
    }

    TImportStylesInfo& Info;
    TStyleList& Target;
    TStyleNameIndex Names;  // the target's names
    bool Asking;
    bool YesToAll = false;
    bool NoToAll = false;
};

}  // namespace

bool TStyleList::ImportStyles(TImportStylesInfo& info, TStyleChangeSink* restyle, bool ask) {
    if (!info.Source) return false;
    // A question may be cancelled: then the work, done on a copy, is
    // thrown away.
    std::unique_ptr<TStyleList> copy;
    if (ask) {
        copy = std::make_unique<TStyleList>(Doc);
        copy->Assign(*this);
    }
    TStyleList& target = copy ? *copy : *this;
    TStyleImport import(info, target, ask);
    while (info.Queue.Count > 0 && !import.Cancelled) {
        const int32_t source = info.Queue.Get<int32_t>(0);
        info.Queue.Delete(0);
        import.ImportQueued(source);
    }
    if (import.Cancelled) return false;
    if (copy) {
        for (int32_t i = 0; i < copy->Count; ++i) {
            if (i < Count) {
                Style(i)->Assign(*copy->Style(i));
                Style(i)->ParFormat.Style = int16_t(i);
            } else {
                AddNewStyle(copy->Style(i));
            }
        }
    }
    if (restyle)
        for (int32_t i = 0; i < info.Changed.Count; ++i) restyle->MarkChanged(info.Changed.Get<int32_t>(i));
    StyleManager().IdentifyBuiltInStyles(*this);
    FixNames();
    return info.Changed.Count > 0;
}

// ---- the style manager ----

TStyleManager::TStyleManager() {
    TStyleList& sheet = Default;
    auto add = [&sheet](std::u16string_view name, int32_t base, int32_t next) {
        TStyle* s = sheet.AddNewStyle(nullptr);
        s->Name = name;
        s->DisplayName = name;
        s->BaseStyle = base;
        if (next >= 0) s->NextStyle = next;
        return s;
    };
    TStyle* normal = add(u"Normal", -1, -1);
    normal->CharFormat[kCharFont] = int32_t(FontManager().FindRegFont(u"Arial", 1)->Handle);
    normal->CharFormat[kCharSize] = 20;
    for (int32_t k = 1; k <= 9; ++k) {
        TStyle* s = add(EnglishStyleName(k), kStyleNormal, kStyleNormal);
        s->ParFormat.OutlineLevel = int8_t(k - 1);
        s->ParFormat.ListLevel = int8_t(k - 1);
    }
    add(u"Header", kStyleNormal, -1);
    add(u"Footer", kStyleNormal, -1);
    TStyle* tocTitle = add(u"TOC Title", -1, -1);
    tocTitle->CharFormat[kCharSize] = 24;
    tocTitle->CharFormat[kCharBold] = 1;
    tocTitle->ParFormat.Alignment = 1;
    tocTitle->ParFormat.KeepWithNext = 1;
    tocTitle->ParFormat.SpaceBefore = 120;
    for (int32_t k = 1; k <= 9; ++k) {
        TStyle* s = add(EnglishStyleName(kStyleTOC1 + k - 1), -1, -1);
        s->ParFormat.LeftIndent = int16_t((k - 1) * 240);
    }
    for (int32_t k = 1; k <= 9; ++k) {
        TStyle* s = add(EnglishStyleName(kStyleIndex1 + k - 1), kStyleNormal, -1);
        s->ParFormat.LeftIndent = int16_t((k + 1) * 240);
        s->ParFormat.FirstIndent = -240;
        s->ParFormat.WidowControl = 1;
    }
    TStyle* indexHeading = add(u"Index Heading", kStyleNormal, -1);
    indexHeading->CharFormat[kCharBold] = 1;
    indexHeading->ParFormat.Alignment = 1;
    indexHeading->ParFormat.KeepWithNext = 1;
    indexHeading->ParFormat.SpaceBefore = 144;
    indexHeading->ParFormat.SpaceAfter = 72;
    add(u"Footnote Text", kStyleNormal, -1)->CharFormat[kCharSize] = 20;
    add(u"Endnote Text", kStyleNormal, -1)->CharFormat[kCharSize] = 20;
    IdentifyBuiltInStyles(sheet);
}

void TStyleManager::IdentifyBuiltInStyles(TStyleList& sheet) const {
    if (Suspended) return;
    // One sort key per name, looked up among the built-in names.
    const std::unordered_map<std::string, int32_t>& builtIns = LocalStyleNames().Keys();
    for (int32_t i = sheet.Count - 1; i >= 0; --i) {
        TStyle* s = sheet.Style(i);
        const auto found = builtIns.find(StyleNameKey(s->Name));
        const int32_t builtIn = found == builtIns.end() ? -1 : found->second;
        if (builtIn < 0) {
            s->BuiltIn = -1;
            s->DisplayName = s->Name;
            continue;
        }
        s->BuiltIn = builtIn;
        s->Name = EnglishStyleName(builtIn);
        s->DisplayName = LocalStyleName(builtIn);
        if (builtIn >= kStyleHeading1 && builtIn <= kStyleHeading9) s->ParFormat.OutlineLevel = int8_t(builtIn - 1);
    }
}

TStyleManager& StyleManager() {
    static TStyleManager* manager = new TStyleManager;
    return *manager;
}

}  // namespace vlx
