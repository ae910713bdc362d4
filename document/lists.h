#pragma once
// Automatic lists. A TAutoList defines a bulleted, numbered or outline list
// of nine levels; a paragraph belongs to a list when attribute 18 of its
// paragraph format holds the list's handle, and attribute 19 names its level.
// The label in front of a list paragraph (number or bullet) is computed by
// list numbering (document/list_numbering.h).
//
// Also here: the number-style codes, list comparison, the positions of the
// level numbers in a label template, and the recognition of a list label
// typed by hand.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/handles.h"
#include "foundation/list.h"
#include "foundation/object.h"
#include "graphics/format_records.h"

namespace vlx {

class TPar;
class TDoc;
class TShape;

inline constexpr int32_t kListLevelCount = 9;
// The right limit (twips) at which a label paragraph is laid out: wide
// enough that a label never wraps.
inline constexpr int32_t kListLabelWidth = 1 << 28;

// Number styles: the number-format codes of the Word binary format. Codes
// from 23 up, except 255, are bullets; every other code counts as a number.
enum TListNumberStyle : int32_t {
    kNumberDecimal = 0,
    kNumberUpperRoman = 1,
    kNumberLowerRoman = 2,
    kNumberUpperLetter = 3,
    kNumberLowerLetter = 4,
    kNumberOrdinal = 5,       // 1st, 2nd ... in the paragraph's language
    kNumberCardinalText = 6,  // One, Two ...
    kNumberOrdinalText = 7,   // First, Second ...
    kNumberNoteSymbols = 9,   // * † ‡ § (note numbers)
    kNumberDecimalZero = 22,  // 01, 02 ... 10
    kNumberBullet = 23,
    kNumberNone = 255,
};

// What follows the number of a label.
enum TListFollowChar : uint8_t { kFollowTab = 0, kFollowSpace = 1, kFollowNothing = 2 };

// One level of a list.
struct TListLevel {
    int32_t StartAt = 1;
    int32_t NumberStyle = kNumberDecimal;
    // Picture used as the bullet, or none; shared between copies of a list,
    // not owned.
    TShape* PictureBullet = nullptr;
    // Character attributes of the label over the paragraph's own; undefined
    // attributes are taken from the paragraph.
    TCharFormat LabelCharFormat = UndefinedCharFormat();
    // Indents and tab set of the level; undefined attributes are not applied.
    TParFormat LabelParFormat = UndefinedParFormat();
    uint8_t LabelAlignment = 0;  // 0 left, 1 centred, 2 right on the number position
    uint8_t FollowChar = kFollowTab;
    // A paragraph of a higher level does not restart this level's numbers.
    uint8_t NoRestart = 0;
    // Every level number in this level's label is decimal.
    uint8_t LegalNumbering = 0;
    // The label template: literal characters, with the code units 0 to 8
    // standing for the current numbers of levels 0 to 8.
    std::u16string NumberText;
    // Older numbering as read (the text before and after the number), until
    // the repairs after loading build NumberText from it.
    std::u16string TextBefore;
    std::u16string TextAfter;
    // A picture bullet not read yet: its index among the pictures of the
    // "_PictureBullets" bookmark, resolved after loading; -1 none.
    int32_t DeferredPicture = -1;
};

// Flags of TAutoList::SameAs.
enum TListCompareFlags : uint32_t {
    kCompareIgnoreStart = 1,  // start numbers may differ
    kCompareStylesOnly = 2,   // compare the number styles only
};

class TAutoList final : public TObject {
public:
    TAutoList();
    ~TAutoList() override;
    TAutoList(const TAutoList&) = delete;
    TAutoList& operator=(const TAutoList&) = delete;

    THandle Handle = kNoHandle;
    // 1: a simple list whose paragraphs all use level 0; 0: nine levels.
    uint8_t SingleLevel = 0;
    // Kept by list numbering: the paragraphs (TPar) numbered in the last
    // pass, in document order, and for each of them its number and the level
    // it was numbered at (read them with MemberNumber and MemberLevel). They
    // are current while the document's list labels are not stale.
    TList Members;
    TList Members2;
    TListLevel Levels[kListLevelCount];

    // Copies SingleLevel and the nine levels (the picture bullets are shared).
    void Assign(const TAutoList& source);
    // Assign, then each used level's picture bullet (level 0 alone in a
    // single-level list) is a copy made for doc and added to its shapes.
    void AssignForDoc(const TAutoList& source, TDoc& doc);
    // Equal in every level property that is used (flags: TListCompareFlags).
    bool SameAs(const TAutoList& other, uint32_t flags) const;
    // 0 bulleted, 1 numbered (both single-level, by level 0), 2 multi-level.
    int32_t Kind() const;

    // The level a paragraph with list level `level` is numbered at: 0 in a
    // single-level list, else the level kept inside 0..8 (a level attribute
    // outside that range, undefined included, takes the nearest level).
    int32_t EffectiveLevel(int32_t level) const;
    const TListLevel& LevelOf(int32_t level) const { return Levels[EffectiveLevel(level)]; }
    bool IsBulletLevel(int32_t level) const;
    bool IsNumberedLevel(int32_t level) const;
    // No used level is numbered.
    bool IsAllBullets() const;
    // What follows the label of that level: kFollowTab, kFollowSpace or
    // kFollowNothing (a value beyond 2 counts as nothing).
    uint8_t FollowCharKind(int32_t level) const;

    int32_t MemberCount() const { return Members.Count; }
    TPar* Member(int32_t i) const { return Members.ItemAs<TPar>(i); }
    int32_t MemberNumber(int32_t i) const { return int32_t(Members2.Get<intptr_t>(i) >> 8); }
    int32_t MemberLevel(int32_t i) const { return int32_t(Members2.Get<intptr_t>(i) & 0xFF); }
    // Forgets the members (the start of a numbering pass).
    void ClearMembers();
    void AddMember(TPar* par, int32_t number, int32_t level);
};

// A new list: nine levels at their defaults (start 1, decimal, empty
// template), multi-level.
std::unique_ptr<TAutoList> CreateAutoList();
std::unique_ptr<TAutoList> CloneAutoList(const TAutoList& source);
// The list gallery: program-wide list definitions sorted by kind (0
// bulleted, 1 numbered, 2 multi-level), loaded once on first use
// (document/list_gallery.cpp). ignoreStored skips the gallery kept in the
// settings.
void LoadListGallery(bool ignoreStored);
std::span<const std::unique_ptr<TAutoList>> ListGallery(int32_t kind);

inline bool IsBulletNumberKind(int32_t code) { return code >= kNumberBullet && code != kNumberNone; }
inline bool IsNumberKind(int32_t code) { return !IsBulletNumberKind(code); }

// For each level from 0 to 8 that occurs in the template, the 1-based
// position of its first placeholder, appended as one byte. A placeholder
// beyond position 255, which a byte cannot hold, adds nothing.
void LevelNumberPositions(std::u16string_view numberText, std::vector<uint8_t>& positions);

// Reads a list label typed at a paragraph start: "12.", "(c)", "iv)".
// Appends each reading as a number style with its value (a label may have
// several: "i." is lower roman 1 and lower letter 9); template receives the
// text without the number part ("(" and ")" of "(12)"). False when the text
// is no label.
bool ParseManualListLabel(std::u16string_view text, std::u16string& templ, std::vector<int32_t>& kinds,
                          std::vector<int32_t>& values);

// Lets the description of formats in words name the kind of a paragraph's
// list (ListKindHook, graphics/format_description.h) and the style sheets
// find a list level's indents (ListLevelIndentsHook,
// graphics/style_sheets.h). Run at start-up.
void InstallListDescriptions();

}  // namespace vlx
