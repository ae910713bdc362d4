/*
 * Holds the built-in date and time formats for three groups of languages, and for each language in
 * use the user's defaults and replacement texts. A format is known by its index in the table of
 * its group, with date formats first and time formats after them, and the defaults, the override
 * lines and the format lists use that same index. Create brings values read from settings into
 * range, and FormatText prefers an override to the built-in text. TDateTimeFormatInfo owns the
 * entries, and DateTimeFormats gives the one shared instance that the settings code loads and
 * saves.
 */
#include "foundation/date_formats.h"

#include <span>

#include "foundation/assert.h"
#include "platform/kernel/clock.h"
#include "platform/locale/languages.h"

namespace vlx {

namespace {

// clang-format off
constexpr std::u16string_view kGeneralFormats[] = {
    u"ddddd", u"dddddd", u"dd MMMM yyyy", u"dd/MM/yy", u"yyyy-MM-dd", u"dd-MMM-yy", u"dd.MM.yyyy", u"dd MMM. yy",
    u"MMMM yy", u"MMM-yy", u"dd/MM/yyyy HH:mm", u"dd/MM/yyyy HH:mm:ss", u"dd/MM/yyyy HH:mm tt",
    u"dd/MM/yyyy HH:mm:ss tt", u"dddd, dd MMMM yyyy, HH:mm", u"dddd, dd MMMM yyyy, hh:mm tt",
    u"dddd, dd MMMM yyyy, HH:mm:ss", u"dddd, dd MMMM yyyy, hh:mm:ss tt",
    u"HH:mm", u"HH:mm:ss", u"h:mm tt", u"h:mm:ss tt"};
// The indexes are stored in the settings file, so moving or inserting a format changes the meaning
// of saved defaults and overrides.
constexpr std::u16string_view kUnitedStatesFormats[] = {
    u"ddddd", u"dddddd", u"MMMM dd, yyyy", u"dd MMMM yyyy", u"M/dd/yy", u"yyyy-MM-dd", u"dd-MMM-yy", u"M.dd.yyyy",
    u"MMM. dd, yy", u"MMMM yy", u"M/dd/yyyy HH:mm", u"M/dd/yyyy HH:mm:ss", u"M/dd/yyyy HH:mm tt",
    u"M/dd/yyyy HH:mm:ss tt", u"dddd, MMMM dd, yyyy, HH:mm", u"dddd, MMMM dd, yyyy, hh:mm tt",
    u"dddd, MMMM dd, yyyy, HH:mm:ss", u"dddd, MMMM dd, yyyy, hh:mm:ss tt",
    u"HH:mm", u"HH:mm:ss", u"h:mm tt", u"h:mm:ss tt"};
// Text in single quotes is shown as it is. The last three formats are the time formats, from index
// 28 on.
constexpr std::u16string_view kFrenchFormats[] = {
    u"ddddd", u"dddddd", u"dd/MM/yy", u"'le' dd/MM/yy", u"dd/MM/yyyy", u"'le' dd/MM/yyyy", u"dd.MM.yyyy",
    u"dd.MM.yy", u"yy-MM-dd", u"dddd d MMMM yyyy", u"'le' d MMMM yyyy", u"dddd, 'le' d MMMM yyyy",
    u"'le' dddd d MMMM yyyy", u"d MMMM, yyyy", u"dd-MMM-yyyy", u"dd-MMM-yy", u"MMMM yyyy", u"dd/MM/yyyy HH:mm:ss",
    u"dddd, d MMMM yyyy HH:mm:ss", u"dddd, d MMMM yyyy HH:mm", u"dddd, hh:mm", u"d MMMM yyyy, hh:mm",
    u"dd-MMM-yy, hh:mm", u"dddd, dd-MMM-yy hh:mm", u"dd-MMM-yy, HH:mm", u"dd-MMM-yy, HH:mm:ss",
    u"dddd d MMMM yyyy, hh:mm", u"dddd d MMMM yyyy, hh:mm:ss",
    u"HH:mm", u"HH:mm:ss", u"hh 'h' mm"};
// clang-format on

struct TFormatGroup {
    // Index of the first time format as well as the number of date formats. With 18 date formats
    // out of 22, times have indexes 18 to 21.
    int32_t DateCount;
    std::span<const std::u16string_view> Formats;
};

// The order must match the numbers that DateFormatGroup returns.
constexpr TFormatGroup kGroups[] = {{18, kGeneralFormats}, {18, kUnitedStatesFormats}, {28, kFrenchFormats}};

// Stops the build when a table changes length, as a reminder that DateCount has to be adjusted by
// hand.
static_assert(std::size(kGeneralFormats) == 22 && std::size(kUnitedStatesFormats) == 22 &&
              std::size(kFrenchFormats) == 31);

// The first format that another language than the user's default may use.
constexpr int32_t kFirstFixedFormat = 2;

bool IsUserDefaultLanguage(int32_t lang) { return lang == int32_t(GetUserDefaultLangID()); }

}  // namespace

// The low ten bits of a language identifier are the primary language, so 1036 and 3084 both give
// 12 and share the French table. The test for 1033 is on the whole number: 2057, also English,
// falls into the general group.
int32_t DateFormatGroup(int32_t lang) {
    if ((lang & 0x3FF) == 12) return 2;
    if (lang == 1033) return 1;
    return 0;
}

int32_t DateFormatCount(int32_t group) { return kGroups[group].DateCount; }

int32_t DateTimeFormatCount(int32_t group) { return int32_t(kGroups[group].Formats.size()); }

std::u16string_view BuiltInDateTimeFormat(int32_t group, int32_t i) {
    VLX_ASSERT(i >= 0 && i < DateTimeFormatCount(group));
    return kGroups[group].Formats[size_t(i)];
}

// ------------------------------------------------- TLangDateTimeFormatInfo

TLangDateTimeFormatInfo::TLangDateTimeFormatInfo() { Overrides.Wide = 1; }

// Out-of-range numbers are replaced, not refused, so -1 can be passed for "use the default". For
// 2057 on a system whose default is 1033, three times -1 gives date 0 and time 18 at first; the
// last step then raises the date and DefFmt3 to 2.
std::unique_ptr<TLangDateTimeFormatInfo> TLangDateTimeFormatInfo::Create(int32_t lang, int32_t defDateFmt,
                                                                         int32_t defTimeFmt, int32_t defFmt3,
                                                                         std::u16string_view overridesText) {
    std::unique_ptr<TLangDateTimeFormatInfo> info(new TLangDateTimeFormatInfo());
    info->Lang = lang;
    // Lang has to be set before this, as the counts depend on the group of the language.
    const int32_t d = info->DateCount(), t = info->FormatCount();
    // The list is cut or filled up to exactly one line for each format, so that a line number is a
    // format index.
    info->Overrides.SetTextW(overridesText);
    while (info->Overrides.Count > t) info->Overrides.Delete(info->Overrides.Count - 1);
    while (info->Overrides.Count < t) info->Overrides.AddW(u"");
    if (defDateFmt < 0 || defDateFmt >= d) defDateFmt = 0;
    // The time default is an index into the whole table, not into its time part, so the lowest
    // valid value is the number of date formats.
    if (defTimeFmt < d || defTimeFmt >= t) defTimeFmt = d;
    // Either kind of format is allowed here. The fallback takes the date default after it has been
    // corrected above.
    if (defFmt3 < 0 || defFmt3 >= t) defFmt3 = defDateFmt;
    if (!IsUserDefaultLanguage(lang)) {
        if (defDateFmt < kFirstFixedFormat) defDateFmt = kFirstFixedFormat;
        if (defFmt3 < kFirstFixedFormat) defFmt3 = kFirstFixedFormat;
    }
    info->DefDateFmt = defDateFmt;
    info->DefTimeFmt = defTimeFmt;
    info->DefFmt3 = defFmt3;
    return info;
}

bool TLangDateTimeFormatInfo::IsDefaultLanguage() const { return IsUserDefaultLanguage(Lang); }

// An empty override means that the built-in text applies, so an override cannot make a format
// empty.
std::u16string TLangDateTimeFormatInfo::FormatText(int32_t i) const {
    VLX_ASSERT(i >= 0 && i < FormatCount());
    if (i < Overrides.Count && !Overrides.StringsW[i].empty()) return Overrides.StringsW[i];
    return std::u16string(BuiltInDateTimeFormat(Group(), i));
}

// Empty lines at the end are dropped and those in between kept. Create adds the dropped ones
// again, so the text can be handed back to it.
std::u16string TLangDateTimeFormatInfo::OverridesText() const {
    int32_t n = Overrides.Count;
    while (n > 0 && Overrides.StringsW[n - 1].empty()) --n;
    std::u16string text;
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) text += u"\r\n";
        text += Overrides.StringsW[i];
    }
    return text;
}

// Lists the formats whose kind is in the mask `kinds`. With a formatter in dropRepeats, formats
// that look the same at this moment are listed once; without one the list is returned in full.
std::unique_ptr<TStringList> TLangDateTimeFormatInfo::GetFormatList(uint8_t kinds,
                                                                    TDatePictureFormatter dropRepeats) const {
    std::unique_ptr<TStringList> list(NewWideStringList());
    const int32_t d = DateCount(), t = FormatCount();
    const int32_t first = IsDefaultLanguage() ? 0 : kFirstFixedFormat;
    for (int32_t i = first; i < t; ++i) {
        if (!(kinds & (i < d ? kDateFormats : kTimeFormats))) continue;
        // The object carries the format index, because the place in the list no longer tells it
        // once formats are skipped or deleted.
        list->AddObjectW(FormatText(i), reinterpret_cast<void*>(intptr_t(i)));
    }
    if (!dropRepeats) return list;
    SYSTEMTIME now{};
    // One time is used for all formats, so that a clock tick between two of them cannot make equal
    // formats differ.
    GetLocalTime(&now);
    std::unique_ptr<TStringList> seen(NewWideStringList());
    for (int32_t i = 0; i < list->Count;) {
        // The result depends on the time of day. At 09:30 the French formats "dd-MMM-yy, hh:mm"
        // and "dd-MMM-yy, HH:mm" look alike and the earlier one stays; at 15:30 both are listed.
        const std::u16string shown = dropRepeats(list->StringsW[i], uint32_t(Lang), now);
        bool repeated = false;
        for (int32_t k = 0; k < seen->Count && !repeated; ++k) repeated = seen->StringsW[k] == shown;
        if (repeated) {
            list->Delete(i);
            // After the deletion the next format has moved to index i, so i is not advanced.
            continue;
        }
        seen->AddW(shown);
        ++i;
    }
    return list;
}

// Tells SaveLaterSections whether the language needs a section of its own. DefFmt3 is neither
// compared here nor stored there.
bool TLangDateTimeFormatInfo::HasOwnSettings() const {
    for (int32_t i = 0; i < Overrides.Count; ++i)
        if (!Overrides.StringsW[i].empty()) return true;
    // Format 2 is what Create gives a language other than the user's default, so there it counts
    // as untouched. For the default language the same 2 is a choice and is saved.
    const bool defaultDate = DefDateFmt == 0 || (DefDateFmt == kFirstFixedFormat && !IsDefaultLanguage());
    return !defaultDate || DefTimeFmt != DateCount();
}

// ------------------------------------------------------ TDateTimeFormatInfo

TLangDateTimeFormatInfo* TDateTimeFormatInfo::Find(int32_t lang) const {
    for (TLangDateTimeFormatInfo* info : Items)
        if (info->Lang == lang) return info;
    return nullptr;
}

// Adds an entry with defaults on the first request for a language. Items owns it, so the reference
// ends when Items is cleared, as loading the settings and Assign do.
TLangDateTimeFormatInfo& TDateTimeFormatInfo::LangInfo(int32_t lang) {
    if (TLangDateTimeFormatInfo* info = Find(lang)) return *info;
    return *Items.Add(TLangDateTimeFormatInfo::Create(lang, -1, -1, -1, u""));
}

void TDateTimeFormatInfo::Assign(const TDateTimeFormatInfo& other) {
    // Without this check, clearing Items would destroy the entries about to be copied.
    if (&other == this) return;
    Items.Clear();
    for (const TLangDateTimeFormatInfo* from : other.Items) {
        auto info = TLangDateTimeFormatInfo::Create(from->Lang, from->DefDateFmt, from->DefTimeFmt, from->DefFmt3,
                                                    from->Overrides.GetTextW());
        // The range rules keep what a valid entry holds; the copy is exact.
        info->DefDateFmt = from->DefDateFmt;
        info->DefTimeFmt = from->DefTimeFmt;
        info->DefFmt3 = from->DefFmt3;
        info->Overrides.Assign(const_cast<TStringList*>(&from->Overrides));
        Items.Add(std::move(info));
    }
    LetterCase = other.LetterCase;
    UpdateAutomatically = other.UpdateAutomatically;
}

TDateTimeFormatInfo& DateTimeFormats() {
    static TDateTimeFormatInfo formats;
    return formats;
}

}  // namespace vlx
