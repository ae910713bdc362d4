#pragma once
// Style sheets. Every document owns a TStyleList of TStyle records; a
// paragraph names its style by index (paragraph attribute 15), and the style
// at index i always holds i there. A style may be based on another style of
// the same sheet, whose formats it inherits, and names the style that the
// next paragraph gets after Enter.
//
// One process-wide TStyleManager owns the default sheet from which new
// documents and missing styles are taken, and recognises the built-in styles
// by their English or localised names.
//
// Sheets read from files may carry links that point outside the sheet or
// form cycles: every walk along base links is bounded and stops at the first
// style it has seen, and RepairLinks mends such a sheet.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "foundation/object.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TStrings;
class TStyleList;

// A change to a sheet that would break it (a base link that would form a
// cycle or leave the sheet).
class EStyleError final : public Exception {
public:
    using Exception::Exception;
};

// Built-in style indexes that the sheet code names.
inline constexpr int32_t kStyleNormal = 0;
inline constexpr int32_t kStyleHeading1 = 1;
inline constexpr int32_t kStyleHeading9 = 9;
inline constexpr int32_t kStyleIndex1 = 10;
inline constexpr int32_t kStyleTOC1 = 19;
inline constexpr int32_t kStyleTOC9 = 27;
inline constexpr int32_t kStyleTOCTitle = 91;

class TStyle final : public TObject {
public:
    // A style of the sheet, not yet in it: reserved -1, no built-in index,
    // no base, next style 0, formats zero (NewStyle fills them).
    explicit TStyle(TStyleList* owner) : Owner(owner) {}

    TStyleList* Owner = nullptr;
    int32_t Reserved = -1;
    int32_t BuiltIn = -1;  // index in the built-in style names, -1 for a user style
    std::u16string Name;   // for a built-in style always the English name
    std::u16string DisplayName;
    int32_t BaseStyle = -1;  // index in the same sheet, -1 none
    int32_t NextStyle = 0;   // style of the paragraph after Enter
    // Low byte the shift state, next byte the key, third byte an optional
    // second key of a two-key chord; 0 none.
    int32_t HotKey = 0;
    TCharFormat CharFormat{};  // only the attributes the style sets are defined
    TParFormat ParFormat{};    // likewise; attribute 15 holds the style's index

    int32_t Index() const { return ParFormat.Style; }
    // Copies built-in index, base, next, names, hot key and both formats.
    void Assign(const TStyle& source);
    // The formatting in words; with withBase the base's display name and
    // " + " in front and the hot key on a line of its own.
    std::u16string Describe(bool withBase) const;
    // The RTF writer writes the names of these built-in styles in lower case.
    bool RtfNameInLowerCase() const;
};

// Receives the indexes of styles that an import added or replaced (the
// restyle record of a style-list change implements it).
class TStyleChangeSink {
public:
    virtual ~TStyleChangeSink() = default;
    virtual void MarkChanged(int32_t index) = 0;
};

// Answers to the question whether a same-named style is replaced.
enum class TReplaceAnswer : uint8_t { Yes, No, YesToAll, NoToAll, Cancel };

// The state of one import of styles from a source sheet.
class TImportStylesInfo {
public:
    explicit TImportStylesInfo(const TStyleList* source);

    const TStyleList* Source;
    TList Queue;          // source indexes still to import
    TList Changed;        // target indexes the import added or replaced
    TList Handled;        // target indexes met at the top level
    uint8_t Options = 0;  // bit 0: same-named styles may be replaced
    // Asks whether the target's style of that display name is replaced by
    // the source's; when empty, StyleReplaceQuestion is asked.
    std::function<TReplaceAnswer(std::u16string_view displayName)> Ask;
};
inline constexpr uint8_t kImportReplace = 1;

// The confirmation shown while styles are imported with the ask flag.
extern std::function<TReplaceAnswer(std::u16string_view displayName)> StyleReplaceQuestion;

class TStyleList final : public TList {
public:
    explicit TStyleList(TDoc* doc = nullptr) : Doc(doc) {}
    ~TStyleList() override;

    TDoc* Doc = nullptr;

    TStyle* Style(int32_t i) const { return ItemAs<TStyle>(i); }
    bool ValidIndex(int32_t i) const { return i >= 0 && i < Count; }

    // A new style owned by the list but not added: a copy of the template,
    // or an empty style (base -1, next = Count, formats undefined except
    // list = none).
    TStyle* NewStyle(const TStyle* templateStyle);
    // Appends the style and sets its paragraph attribute 15 to its index.
    int32_t AddStyle(TStyle* style);
    TStyle* AddNewStyle(const TStyle* templateStyle);
    // Frees all styles, then adds a copy of each source style.
    void Assign(const TStyleList& source);
    // Removes the style; links to it and above it follow (styles based on
    // it take its base, next styles equal to it point at themselves).
    void DeleteStyle(int32_t index);

    int32_t IndexOfName(std::u16string_view name) const;
    int32_t IndexOfDisplayName(std::u16string_view name) const;
    int32_t IndexOfStyle(std::u16string_view name) const;
    int32_t IndexOfBuiltIn(int32_t builtIn) const;
    int32_t IndexOfHotKey(int32_t key) const;
    // The style whose paragraph format names that list (handle) and level.
    int32_t IndexOfListStyle(int32_t list, int32_t level) const;
    // Indexes of the styles based on index (recursively: also on those),
    // added to list, or to a new list when none is given; the caller owns a
    // new list.
    TList* DerivedStyles(int32_t index, TList* list, bool recursive) const;
    // Appends the base index, its base and so on up to the root.
    void BaseChain(int32_t index, TList& list) const;
    bool CanBaseOn(int32_t index, int32_t candidate) const;
    // Sets a base after checking it: EStyleError for an index outside the
    // sheet or a base that CanBaseOn refuses.
    void SetBaseStyle(int32_t index, int32_t base);
    // Mends links read from a file: a base outside the sheet or in a cycle
    // becomes -1, a next style outside the sheet the style itself, and
    // paragraph attribute 15 the index. True when anything changed.
    bool RepairLinks();

    // Display names, last style first; object = index.
    void FillNames(TStrings& strings) const;
    std::u16string UniqueNewName() const;
    void FixNames();
    // "style, level, style, level, ..." into one entry per style (0 none);
    // true when any entry was set.
    bool ParseTocStyleLevels(std::u16string_view text, std::vector<int32_t>& levels) const;
    void EnsureNormalStyle();
    bool ImportStyles(TImportStylesInfo& info, TStyleChangeSink* restyle, bool ask);
};

// Options of ResolveStyleFormats.
inline constexpr int32_t kResolveFromUndefined = 1;
inline constexpr int32_t kResolveKeepLanguage = 2;
inline constexpr int32_t kResolveListIndents = 4;

// The formats that the style gives through its chain of base styles.
void ResolveStyleFormats(const TStyle& style, TCharFormat* charFormat, TParFormat* parFormat, int32_t options);
// The formats of every style of the sheet, entry i those that
// ResolveStyleFormats gives style i. Each style is laid over its base's
// result once, so the time grows with the sheet's size, not with the
// length of its chains (the styles of a cycle of base links, which
// RepairLinks cuts, each walk their cycle).
void ResolveSheetFormats(const TStyleList& sheet, std::vector<TCharFormat>& chars, std::vector<TParFormat>& pars,
                         int32_t options);
bool IsHeadingStyle(const TStyle& style);
bool StyleHasList(const TStyle& style);

// The indents of a list level (paragraph attributes 0 and 1); false when
// the list or the level sets none. The lists answer through
// ListLevelIndentsHook; while it is not set no list has indents.
bool ListLevelIndents(int32_t list, int32_t level, int16_t& firstIndent, int16_t& leftIndent);
// Set by the lists (InstallListDescriptions, document/lists.h): the indents
// of level `level` of the list with handle `list`.
extern bool (*ListLevelIndentsHook)(int32_t list, int32_t level, int16_t& firstIndent, int16_t& leftIndent);

class TStyleManager final {
public:
    // Builds the default sheet and identifies its built-in styles.
    TStyleManager();
    TStyleManager(const TStyleManager&) = delete;
    TStyleManager& operator=(const TStyleManager&) = delete;

    const TStyleList& DefaultSheet() const { return Default; }
    // While set, IdentifyBuiltInStyles does nothing.
    bool Suspended = false;

    // Gives built-in styles their index, English name, localised display
    // name and (headings) outline level; others lose the built-in index.
    void IdentifyBuiltInStyles(TStyleList& sheet) const;

private:
    TStyleList Default;
};

// The process-wide style manager, made on first use.
TStyleManager& StyleManager();

}  // namespace vlx
