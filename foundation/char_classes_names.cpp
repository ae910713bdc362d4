// The name tables of the character-class unit: field types, built-in style
// names in English and French, number-format switches and shape properties.

#include <algorithm>
#include <memory>

#include "foundation/char_classes.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"

namespace vlx {

namespace {

// By field id; "?" where the id has no name.
// clang-format off
constexpr std::string_view kFieldTypeNames[kFieldTypeCount] = {
    "?",           "?",            "BOOKMARK",    "REF",          "XE",         "FTNREF",        // 0
    "SET",         "IF",           "INDEX",       "TC",           "STYLEREF",   "RD",            // 6
    "SEQ",         "TOC",          "INFO",        "TITLE",        "SUBJECT",    "AUTHOR",        // 12
    "KEYWORDS",    "COMMENTS",     "LASTSAVEDBY", "CREATEDATE",   "SAVEDATE",   "PRINTDATE",     // 18
    "REVNUM",      "EDITTIME",     "NUMPAGES",    "NUMWORDS",     "NUMCHARS",   "FILENAME",      // 24
    "TEMPLATE",    "DATE",         "TIME",        "PAGE",         "=",          "QUOTE",         // 30
    "?",           "PAGEREF",      "ASK",         "FILLIN",       "?",          "NEXT",          // 36
    "NEXTIF",      "SKIPIF",       "MERGEREC",    "DDE",          "DDEAUTO",    "?",             // 42
    "PRINT",       "EQ",           "?",           "MACROBUTTON",  "AUTONUMOUT", "AUTONUMLGL",    // 48
    "AUTONUM",     "?",            "LINK",        "SYMBOL",       "EMBED",      "MERGEFIELD",    // 54
    "USERNAME",    "USERINITIALS", "USERADDRESS", "BARCODE",      "DOCVARIABLE", "SECTION",      // 60
    "SECTIONPAGES", "INCLUDEPICTURE", "INCLUDETEXT", "FILESIZE",  "FORMTEXT",   "FORMCHECKBOX",  // 66
    "NOTEREF",     "TOA",          "TA",          "MERGESEQ",     "?",          "PRIVATE",       // 72
    "DATABASE",    "AUTOTEXT",     "COMPARE",     "ADDIN",        "?",          "FORMDROPDOWN",  // 78
    "ADVANCE",     "DOCPROPERTY",  "?",           "?",            "HYPERLINK",  "AUTOTEXTLIST",  // 84
    "LISTNUM",     "?",            "?",           "?",            "?",          "SHAPE",         // 90
};
// clang-format on

constexpr int32_t kIndexEntryField = 4;

// The style names live in text cells, in style index order.
constexpr uint16_t kFirstStyleCell = uint16_t(TText::StyleNormal);
// Style indexes are added to the first cell's number, so a cell inserted among these would shift
// every later name. The check compares only the two ends; it does not notice two cells that have
// changed places.
static_assert(uint16_t(TText::StyleTOCTitle) == kFirstStyleCell + kBuiltInStyleCount - 1,
              "the built-in style names must be 92 consecutive text cells");

// The built-in texts of every cell, before any language pack.
constexpr const char* kBuiltInTexts[] = {
#define UI_TEXT(name, id, text) text,
#include "resources/texts/ui_texts.inc"
#undef UI_TEXT
};

// The French names of the built-in styles by index; empty where a style has
// none.
// clang-format off
constexpr std::u16string_view kFrenchStyleNames[kBuiltInStyleCount] = {
    u"",
    u"Titre 1", u"Titre 2", u"Titre 3", u"Titre 4", u"Titre 5", u"Titre 6", u"Titre 7", u"Titre 8", u"Titre 9",
    u"", u"", u"", u"", u"", u"", u"", u"", u"",  // 10..18
    u"TM 1", u"TM 2", u"TM 3", u"TM 4", u"TM 5", u"TM 6", u"TM 7", u"TM 8", u"TM 9",
    u"Retrait normal",               // 28
    u"Note de bas de page",
    u"Annotation",
    u"En-t\u00EAte",
    u"Pied de page",
    u"Titre d'index",
    u"L\u00E9gende",
    u"Table des illustrations",
    u"Adresse destinataire",
    u"Adresse exp\u00E9diteur",
    u"Appel de note de bas de page",
    u"Appel d'annotation",
    u"Num\u00E9ro de ligne",         // 40
    u"Num\u00E9ro de page",
    u"Appel de note de fin",
    u"Note de fin",
    u"Table de r\u00E9f\u00E9rences juridiques",
    u"Texte de macro",
    u"Titre de table de r\u00E9f\u00E9rences",
    u"Liste",                        // 47
    u"Liste 2", u"Liste 3", u"Liste 4", u"Liste 5",
    u"Liste \u00E0 puces",           // 52
    u"Liste \u00E0 puces 2", u"Liste \u00E0 puces 3", u"Liste \u00E0 puces 4", u"Liste \u00E0 puces 5",
    u"Liste \u00E0 num\u00E9ros",    // 57
    u"Liste \u00E0 num\u00E9ros 2", u"Liste \u00E0 num\u00E9ros 3", u"Liste \u00E0 num\u00E9ros 4",
    u"Liste \u00E0 num\u00E9ros 5",
    u"Titre",                        // 62
    u"Salutations",
    u"",
    u"Police par d\u00E9faut",
    u"Corps de texte",
    u"Retrait corps de texte",
    u"Liste continue",               // 68
    u"Liste continue 2", u"Liste continue 3", u"Liste continue 4", u"Liste continue 5",
    u"En-t\u00EAte de message",      // 73
    u"Sous-titre",
    u"",
    u"",
    u"Retrait corps et 1re ligne",
    u"Retrait corps et 1re ligne 2",
    u"Titre de note",
    u"Corps de texte 2",             // 80
    u"Corps de texte 3",
    u"Retrait corps de texte 2",
    u"Retrait corps de texte 3",
    u"Normal centr\u00E9",
    u"Lien hypertexte",
    u"Lien hypertexte suivi",
    u"Gras",
    u"Italique",
    u"Plan de document",
    u"Texte brut",                   // 90
    u"Titre TM",
};
// clang-format on

// The translated names of the switches alphabetic, ALPHABETIC, Arabic, Caps,
// FirstCap and MERGEFORMAT, by switch: French, German, Spanish.
// clang-format off
constexpr std::u16string_view kNumberSwitchNames[kNumberSwitchCount][3] = {
    {u"alphabetique", u"alphabetisch", u"alfab\u00E9tico"},
    {u"ALPHABETIQUE", u"ALPHABETISCH", u"ALFAB\u00C9TICO"},
    {u"Arabe", u"Arabisch", u"Ar\u00E1bigo"},
    {u"Initialesmaj", u"Initial", u"May\u00FAsculas"},
    {u"PremiereMaj", u"SatzanfangGross", u"PrimeraMay\u00FAs"},
    {u"FUSIONFORMAT", u"FORMATVERBINDEN", u"COMFORMATO"},
};
// clang-format on

struct TShapeProp {
    // The spelling here is what ShapePropNameOfId returns; searches ignore its case.
    std::string_view Name;
    // Ids follow no order in the table, so only a search by name can be binary.
    int32_t Id;
};

// Sorted by name without regard to ASCII case.
// clang-format off
constexpr TShapeProp kShapeProps[] = {
    {"alignHR", 916},
    {"dxHeightHR", 917},
    {"dxWidthHR", 918},
    {"dxWrapDistLeft", 900},
    {"dxWrapDistRight", 902},
    {"dyWrapDistBottom", 903},
    {"dyWrapDistTop", 901},
    {"fBehindDocument", 954},
    {"fFilled", 443},
    {"fHorizRule", 948},
    {"fillColor", 385},
    {"fLayoutInCell", 944},
    {"fLine", 508},
    {"fLockAspectRatio", 120},
    {"fNoshadeHR", 947},
    {"fStandardHR", 946},
    {"pctHR", 915},
    {"pib", 260},
    {"posh", 911},
    {"posrelh", 912},
    {"posrelv", 914},
    {"posv", 913},
    {"pWrapPolygonVertices", 899},
    {"shapeType", 1},
    {"wzDescription", 897},
};
// clang-format on

constexpr int CompareAsciiNoCase(std::string_view a, std::string_view b) {
    // Constexpr so that the same comparison serves the compile-time order check and the run-time
    // search; the two must agree on the order.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t ca = uint8_t(a[i]), cb = uint8_t(b[i]);
        // The table gives 0 for a byte that is not an ASCII letter, and such a byte is then
        // compared as it is. Folding puts "fHorizRule" before "fillColor", because h comes before
        // i.
        const int la = kLowerCaseTable[ca] ? kLowerCaseTable[ca] : ca;
        const int lb = kLowerCaseTable[cb] ? kLowerCaseTable[cb] : cb;
        if (la != lb) return la - lb;
    }
    // When one name is the beginning of the other, the shorter comes first: "pos" sorts before
    // "posh".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Equal neighbours fail as well, so two names that differ only in case cannot both be in the
// table.
constexpr bool ShapePropsSorted() {
    for (size_t i = 1; i < std::size(kShapeProps); ++i)
        if (CompareAsciiNoCase(kShapeProps[i - 1].Name, kShapeProps[i].Name) >= 0) return false;
    return true;
}
static_assert(ShapePropsSorted(), "shape property names must be sorted for the binary search");

// The pointer carries a number, not an address, and must not be dereferenced or freed. Code 0
// becomes a null pointer, so a null object is a valid result; whether a name was found has to be
// judged from the search.
void* CodeObject(int32_t code) { return reinterpret_cast<void*>(intptr_t(code)); }

// The caller owns the list. Case sensitivity is set while the list is still empty, so that no
// entry is placed by a different comparison from the one later searches use.
std::unique_ptr<TStringList> NewSortedWideList(bool caseSensitive) {
    std::unique_ptr<TStringList> list(NewSortedWideStringList());
    list->CaseSensitive = caseSensitive ? 1 : 0;
    return list;
}

// The French names with their style indexes.
const TStringList& FrenchStyleNameList() {
    static const std::unique_ptr<TStringList> list = [] {
        auto l = NewSortedWideList(false);
        // Indexes without a French name, such as 0 and 10..18, are skipped. Added as empty
        // strings, they would let an empty name match a style.
        for (int32_t i = 0; i < kBuiltInStyleCount; ++i)
            if (!kFrenchStyleNames[i].empty()) l->AddObjectW(kFrenchStyleNames[i], CodeObject(i));
        return l;
    }();
    return *list;
}

}  // namespace

std::string_view FieldTypeName(int32_t id) {
    // Ids out of range and unnamed ids inside the table, such as 36, give the same "?", so the
    // result does not tell them apart.
    if (id < 0 || id >= kFieldTypeCount) return "?";
    return kFieldTypeNames[id];
}

std::u16string EnglishStyleName(int32_t index) {
    if (index < 0 || index >= kBuiltInStyleCount) return {};
    // Reads the built-in table rather than TxtW, so the name stays English whatever language the
    // interface uses. The sum is a cell number used as an array index, which requires the entries
    // of ui_texts.inc to stand in the order of the cell numbers.
    return Utf8ToUtf16(kBuiltInTexts[kFirstStyleCell + index]);
}

const TStringList& FieldTypeList() {
    static const std::unique_ptr<TStringList> list = [] {
        std::unique_ptr<TStringList> l(NewStringList());
        // Set before the first add, so that names go in by order; the search in FieldTypeOfKeyword
        // relies on a sorted list.
        l->Sorted = 1;
        // Ids without a name are left out, so that "?" finds nothing.
        for (int32_t id = 0; id < kFieldTypeCount; ++id)
            if (kFieldTypeNames[id] != "?") l->AddObject(kFieldTypeNames[id], CodeObject(id));
        // The loop has already added "XE" with id 4, so three keywords lead to that type. The
        // aliases work in one direction only: FieldTypeName(4) still gives "XE".
        l->AddObject("E", CodeObject(kIndexEntryField));
        l->AddObject("EX", CodeObject(kIndexEntryField));
        return l;
    }();
    return *list;
}

int32_t FieldTypeOfKeyword(std::string_view keyword) {
    const TStringList& types = FieldTypeList();
    int32_t index;
    // The index is uninitialised until Find succeeds, so it must not be read on the failure path.
    // "page" gives 33, while "?" gives -1 because the list leaves it out.
    if (keyword.empty() || !types.Find(std::string(keyword), index)) return -1;
    const int32_t type = int32_t(reinterpret_cast<intptr_t>(types.GetObject(index)));
    // A result other than -1 is thus a valid index into the field name table.
    return type >= 0 && type < kFieldTypeCount ? type : -1;
}

const TStringList& StyleNameList() {
    static const std::unique_ptr<TStringList> list = [] {
        auto l = NewSortedWideList(false);
        // The texts are read once, at the first call, and kept for the process, so the interface
        // language has to be in place before then. The object is the style index, not the cell
        // number.
        for (int32_t i = 0; i < kBuiltInStyleCount; ++i) l->AddObjectW(TxtW(TText(kFirstStyleCell + i)), CodeObject(i));
        return l;
    }();
    return *list;
}

const TStringList& EnglishStyleNameList() {
    static const std::unique_ptr<TStringList> list = [] {
        auto l = NewSortedWideList(false);
        // The names come from EnglishStyleName, so this list does not depend on the interface
        // language as StyleNameList does.
        for (int32_t i = 0; i < kBuiltInStyleCount; ++i) l->AddObjectW(EnglishStyleName(i), CodeObject(i));
        return l;
    }();
    return *list;
}

const TStringList& NumberSwitchList() {
    static const std::unique_ptr<TStringList> list = [] {
        // Case must count here: "alphabetique" is switch 0 and "ALPHABETIQUE" is switch 1, and a
        // search without case could not tell them apart.
        auto l = NewSortedWideList(true);
        for (int32_t i = 0; i < kNumberSwitchCount; ++i)
            for (const std::u16string_view name : kNumberSwitchNames[i]) l->AddObjectW(name, CodeObject(i));
        return l;
    }();
    return *list;
}

std::u16string FrenchStyleToEnglish(std::u16string_view name) {
    const TStringList& french = FrenchStyleNameList();
    int32_t index;
    // The style index links the two languages: "Titre 1" is found with object 1, and index 1 gives
    // "Heading 1". A name that is not in the list ends here.
    if (!french.FindW(name, index)) return {};
    return EnglishStyleName(int32_t(reinterpret_cast<intptr_t>(french.GetObject(index))));
}

int32_t ShapePropIdOfName(std::string_view name) {
    const auto* end = std::end(kShapeProps);
    // Finds the first entry that does not sort before the name, which needs the order asserted
    // above.
    const auto* it = std::lower_bound(std::begin(kShapeProps), end, name, [](const TShapeProp& p, std::string_view n) {
        return CompareAsciiNoCase(p.Name, n) < 0;
    });
    // The entry found may be a larger name, or the end of the table, so equality is tested
    // separately. "PIB" stops at "pib" and gives 260; "pic" stops at "posh" and gives -1.
    return it != end && CompareAsciiNoCase(it->Name, name) == 0 ? it->Id : -1;
}

std::string_view ShapePropNameOfId(int32_t id) {
    // A linear scan, as the table is ordered by name. The view returned points at a string literal
    // and stays valid.
    for (const TShapeProp& p : kShapeProps)
        if (p.Id == id) return p.Name;
    return {};
}

int32_t ShapePropDefault(int32_t id) {
    // Having a name does not imply having a default: 443 and 508 are in the table but fall through
    // to INT32_MIN. That value is distinct from 0, which is a real default for several ids.
    switch (id) {
        case 120:
        case 901:
        case 903:
        case 911:
        case 913:
        case 916:
        case 954: return 0;
        case 385: return 0xFFFFFF;
        // An eighth of an inch is 114300 EMU, at 914400 to the inch. This value is five more, so
        // comparing a stored distance with the round figure would not recognise the default.
        case 900:
        case 902: return 114305;  // EMU, as documents store it
        case 912:
        case 914: return 2;
        // Unlike 954, this flag defaults to on, so an absent value must not be read as 0.
        case 944: return 1;
        default: return INT32_MIN;
    }
}

}  // namespace vlx
