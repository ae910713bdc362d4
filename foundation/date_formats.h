#pragma once
// The date and time formats offered per language. A language belongs to one
// of three groups (French, English (United States), every other language),
// each with its built-in format texts in the notation of the system's date
// formatting: indexes 0..D-1 are date formats, D..T-1 time formats. Formats
// 0 and 1 (the system's short and long date) belong to the user's default
// language only. A language's entry keeps the user's default date and time
// format and the texts that replace built-in formats.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/object.h"
#include "foundation/owned_list.h"
#include "foundation/strings.h"
#include "platform/types.h"

namespace vlx {

// Kinds of GetFormatList.
inline constexpr uint8_t kDateFormats = 0x1;
inline constexpr uint8_t kTimeFormats = 0x2;

// Formats a date picture in a language; DropRepeats of GetFormatList
// compares what it gives for the current date and time.
using TDatePictureFormatter = std::u16string (*)(std::u16string_view picture, uint32_t language,
                                                 const SYSTEMTIME& time);

// The format group of a language: 2 for primary language 12 (French), 1 for
// 1033, else 0.
int32_t DateFormatGroup(int32_t lang);
// D and T of a group.
int32_t DateFormatCount(int32_t group);
int32_t DateTimeFormatCount(int32_t group);
// Built-in format text i (0..T-1) of a group.
std::u16string_view BuiltInDateTimeFormat(int32_t group, int32_t i);

// One language's choice.
class TLangDateTimeFormatInfo final : public TObject {
public:
    // An entry with the range rules applied: OverridesText's lines cut or
    // padded to T items; DefDateFmt outside 0..D-1 becomes 0, DefTimeFmt
    // outside D..T-1 becomes D, DefFmt3 outside 0..T-1 becomes DefDateFmt;
    // for a language other than the user's default a DefDateFmt or DefFmt3
    // of 0 or 1 becomes 2.
    static std::unique_ptr<TLangDateTimeFormatInfo> Create(int32_t lang, int32_t defDateFmt, int32_t defTimeFmt,
                                                           int32_t defFmt3, std::u16string_view overridesText);

    // Format texts with their indexes as objects (intptr_t), i from 0 to
    // T-1, 0 and 1 only for the user's default language: date formats with
    // kinds bit 0, time formats with bit 1; the override when not empty.
    // With dropRepeats, an entry that formats the current date and time as
    // an earlier one does is left out. The caller owns the list.
    std::unique_ptr<TStringList> GetFormatList(uint8_t kinds, TDatePictureFormatter dropRepeats = nullptr) const;
    // The text of format i: the override when not empty, else the built-in.
    std::u16string FormatText(int32_t i) const;
    // The overrides as lines for the settings, without the trailing empty
    // ones: the empty text when no format is replaced.
    std::u16string OverridesText() const;
    // Whether the entry differs from the built-in defaults: an override, or
    // a default date or time format that is not the group's (a DefDateFmt
    // of 2 counts as the default for another language than the user's).
    bool HasOwnSettings() const;
    // Whether Lang is the user's default language.
    bool IsDefaultLanguage() const;

    int32_t Group() const { return DateFormatGroup(Lang); }
    int32_t DateCount() const { return DateFormatCount(Group()); }
    int32_t FormatCount() const { return DateTimeFormatCount(Group()); }

    int32_t Lang = 0;
    int32_t DefDateFmt = 0;
    int32_t DefTimeFmt = 0;
    int32_t DefFmt3 = 0;    // kept for the run only
    TStringList Overrides;  // UTF-16, exactly FormatCount() items

private:
    TLangDateTimeFormatInfo();
};

// The entries of the languages used so far, owned, with the two bytes of
// the "Flags" value of section "DateTime".
class TDateTimeFormatInfo final : public TObject {
public:
    // The entry of a language, created with the defaults when missing.
    TLangDateTimeFormatInfo& LangInfo(int32_t lang);
    // The entry of a language, or null.
    TLangDateTimeFormatInfo* Find(int32_t lang) const;
    // Frees every entry and copies the other's entries and flags.
    void Assign(const TDateTimeFormatInfo& other);

    TOwnedList<TLangDateTimeFormatInfo> Items;
    uint8_t LetterCase = 0;           // "Flags" byte 0, 0..4
    uint8_t UpdateAutomatically = 0;  // "Flags" byte 1, 0..1
};

// The process-wide formats that the settings load and save.
TDateTimeFormatInfo& DateTimeFormats();

}  // namespace vlx
