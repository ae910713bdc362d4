// Sorting table rows. The rows to sort are the selected rows, or every row
// of the caret's table, header rows left out. Each row's keys are the texts
// of its key cells; a key column whose every key reads as a date (or else as
// a number) in the conventions of the table's language compares by value,
// any other by text in the comparison locale. The rows then move into their
// order one paragraph-move step at a time, so that undo takes them back.

#include "editing/table_sort.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_ranges.h"
#include "editing/paragraph_commands.h"
#include "foundation/encoding.h"
#include "foundation/handles.h"
#include "foundation/settings.h"
#include "graphics/format_attributes.h"
#include "platform/kernel/clock.h"
#include "platform/locale/collation.h"
#include "platform/locale/languages.h"
#include "platform/locale/localeinfo.h"

namespace vlx {

TTableSortKeys& TableSortKeys() {
    static TTableSortKeys keys;
    return keys;
}

// ---- locale conventions ----

namespace {

std::u16string LocaleItem(LCID lcid, LCTYPE item) {
    char16_t buffer[128] = {};
    const int n = GetLocaleInfoW(lcid, item, reinterpret_cast<LPWSTR>(buffer), int(std::size(buffer)));
    return n > 1 ? std::u16string(buffer, size_t(n - 1)) : std::u16string();
}

std::u16string_view TrimSpaces(std::u16string_view s) {
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    return s;
}

// The parts of text between the separators (one part more than there are
// separators).
std::vector<std::u16string_view> SplitAt(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> parts;
    size_t from = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != separator) continue;
        parts.push_back(text.substr(from, i - from));
        from = i + 1;
    }
    return parts;
}

// A run of 1 to 9 decimal digits as its value; anything else -1.
int32_t SmallInteger(std::u16string_view s) {
    if (s.empty() || s.size() > 9) return -1;
    int32_t value = 0;
    for (const char16_t c : s) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool IsLeapYear(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t DaysInMonth(int32_t y, int32_t m) {
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1 January 1970 to the date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int32_t y, int32_t m, int32_t d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// 30 December 1899, the origin of date values, counted from 1 January 1970.
constexpr int64_t kDateOriginDays = -25569;

bool IsKeySpace(char16_t c) {
    return c == 0x000B || c == 0x0020 || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Takes every occurrence of what out of s.
void RemoveAll(std::u16string& s, std::u16string_view what) {
    if (what.empty() || s.find(what) == std::u16string::npos) return;
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, what.size(), what) == 0) {
            i += what.size();
        } else {
            out += s[i++];
        }
    }
    s.swap(out);
}

}  // namespace

TSortLocale SortLocaleOf(uint32_t language) {
    LCID lcid = language;
    if (language == 0 || language > 0xFFFFF || LocaleItem(lcid, LOCALE_SDECIMAL).empty()) lcid = LOCALE_USER_DEFAULT;
    TSortLocale locale;
    locale.Currency = LocaleItem(lcid, LOCALE_SCURRENCY);
    const std::u16string decimal = LocaleItem(lcid, LOCALE_SDECIMAL);
    const std::u16string thousands = LocaleItem(lcid, LOCALE_STHOUSAND);
    const std::u16string separator = LocaleItem(lcid, LOCALE_SDATE);
    locale.Decimal = decimal.empty() ? u'.' : decimal[0];
    locale.Thousands = thousands.empty() ? 0 : thousands[0];
    locale.DateSeparator = separator.empty() ? u'/' : separator[0];

    const std::u16string pattern = LocaleItem(lcid, LOCALE_SSHORTDATE);
    const std::vector<std::u16string_view> parts = SplitAt(pattern, locale.DateSeparator);
    locale.DateParts = int32_t(parts.size());
    std::u16string monthPicture;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::u16string_view part = TrimSpaces(parts[i]);
        if (part.empty()) continue;
        const char16_t c = part[0];
        if ((c == u'd' || c == u'D') && locale.DayPart < 0) locale.DayPart = int32_t(i);
        if ((c == u'm' || c == u'M') && locale.MonthPart < 0) {
            locale.MonthPart = int32_t(i);
            monthPicture = part;
        }
        if ((c == u'y' || c == u'Y') && locale.YearPart < 0) locale.YearPart = int32_t(i);
    }
    if (!monthPicture.empty()) {
        for (int32_t m = 0; m < 12; ++m) {
            SYSTEMTIME first{};
            first.wYear = 2000;
            first.wMonth = WORD(m + 1);
            first.wDay = 1;
            char16_t buffer[128] = {};
            const int n = GetDateFormatW(lcid, 0, &first, reinterpret_cast<LPCWSTR>(monthPicture.c_str()),
                                         reinterpret_cast<LPWSTR>(buffer), int(std::size(buffer)));
            if (n > 1) locale.Months[size_t(m)].assign(buffer, size_t(n - 1));
        }
    }
    return locale;
}

std::optional<double> ParseKeyNumber(std::u16string_view text, const TSortLocale& locale) {
    std::u16string s(text);
    RemoveAll(s, locale.Currency);
    static constexpr std::u16string_view kMoneyWords[] = {u"dollars", u"dollar", u"euros",  u"euro",   u"usd",
                                                          u"eur",     u"$",      u"\u20AC", u"\u00A3", u"\u00A5"};
    for (const std::u16string_view word : kMoneyWords) RemoveAll(s, word);
    const char16_t thousands = locale.Thousands != locale.Decimal ? locale.Thousands : 0;
    std::erase_if(s, [&](char16_t c) { return IsKeySpace(c) || c == u'%' || (thousands != 0 && c == thousands); });

    // Optional sign, digits, the decimal separator, an exponent: the whole
    // rest, written out in ASCII for the conversion.
    std::string ascii;
    ascii.reserve(s.size());
    size_t i = 0;
    auto digits = [&] {
        size_t n = 0;
        for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i, ++n) ascii += char(s[i]);
        return n;
    };
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-') ascii += '-';
        ++i;
    }
    size_t mantissa = digits();
    if (i < s.size() && s[i] == locale.Decimal) {
        ascii += '.';
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ascii += char(s[i++]);
        if (digits() == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> ParseKeyDate(std::u16string_view text, const TSortLocale& locale, const SYSTEMTIME& today) {
    // A pattern without separators would read every small number as a year.
    if (locale.DateParts < 2) return std::nullopt;
    const std::vector<std::u16string_view> parts = SplitAt(text, locale.DateSeparator);
    if (int32_t(parts.size()) != locale.DateParts) return std::nullopt;
    int32_t day = today.wDay;
    int32_t month = today.wMonth;
    int32_t year = today.wYear;
    if (locale.DayPart >= 0) day = std::max(SmallInteger(TrimSpaces(parts[size_t(locale.DayPart)])), 0);
    if (locale.MonthPart >= 0) {
        const std::u16string_view part = TrimSpaces(parts[size_t(locale.MonthPart)]);
        const auto it = std::find(locale.Months.begin(), locale.Months.end(), part);
        if (it != locale.Months.end() && !part.empty()) {
            month = int32_t(it - locale.Months.begin()) + 1;
        } else {
            // A month number written with or without a leading zero ("3"
            // where the pattern writes "03", or the other way round).
            month = std::max(SmallInteger(part), 0);
        }
    }
    if (locale.YearPart >= 0) {
        year = std::max(SmallInteger(TrimSpaces(parts[size_t(locale.YearPart)])), 0);
        if (year >= 1 && year <= 99) year += 2000;
    }
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    return double(DaysFromCivil(year, month, day) - kDateOriginDays);
}

int32_t KeyColumnKind(TRowSort& sort, int32_t key) {
    const size_t k = size_t(key);
    bool all = true;
    for (TSortRow& row : sort.Rows) {
        const std::optional<double> date = ParseKeyDate(row.Texts[k], sort.Locale, sort.Today);
        if (!date) {
            all = false;
            break;
        }
        row.Values[k] = *date;
    }
    if (all) return kSortKeyDate;
    for (TSortRow& row : sort.Rows) {
        const std::optional<double> number = ParseKeyNumber(row.Texts[k], sort.Locale);
        if (!number) return kSortKeyText;
        row.Values[k] = *number;
    }
    return kSortKeyNumber;
}

int32_t CompareSortRows(const TRowSort& sort, const TSortRow& a, const TSortRow& b) {
    for (int32_t k = 0; k < sort.KeyCount; ++k) {
        const size_t key = size_t(k);
        int32_t result = 0;
        if (sort.Kinds[key] != kSortKeyText) {
            result = a.Values[key] < b.Values[key] ? -1 : a.Values[key] > b.Values[key] ? 1 : 0;
        } else {
            const std::u16string& x = a.Texts[key];
            const std::u16string& y = b.Texts[key];
            const DWORD flags = SORT_STRINGSORT | (sort.CaseSensitive ? 0 : NORM_IGNORECASE);
            const int r = CompareStringW(sort.CompareLocale, flags, reinterpret_cast<LPCWSTR>(x.data()), int(x.size()),
                                         reinterpret_cast<LPCWSTR>(y.data()), int(y.size()));
            result = r != 0 ? r - 2 : x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
        }
        if (sort.Keys[key] < 0) result = -result;
        if (result != 0) return result;
    }
    return 0;
}

// ---- the command ----

namespace {

// The text of cell column of the row, marks and breaks read as spaces,
// without spaces at its ends.
std::u16string KeyText(const TDoc& doc, const TDocRange& row, int32_t column) {
    TDocRange cell;
    NthCellRange(doc, row.Start.Par, column, cell);
    if (cell.Start.Par >= row.End.Par || cell.End.Par >= row.End.Par) return {};
    const std::u16string text = RangeTextMulti(doc, cell, kTextSpecialsAsSpaces);
    return std::u16string(TrimSpaces(text));
}

// Before a row of paragraphs first..last moves: the fields with one marker
// in it and the other outside would lose their order or take in other rows,
// so they go. Fields lying wholly inside the row move with it; note and
// header or footer texts are never taken out.
void RemoveCrossingFields(TDoc& doc, int32_t first, int32_t last) {
    if (doc.Fields.Count == 0) return;
    std::vector<std::pair<int32_t, int32_t>> seen;  // handle, markers in the row
    for (int32_t p = first; p <= last; ++p) {
        const TPar& par = *doc.Par(p);
        if ((par.Flags & kParRunsResolved) && !(par.Flags & kParHasFieldMarkers)) continue;
        const TMemory& t = *par.Text;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t n = ItemSizeAt(t, at);
            if (n == kEscapeSize && IsFieldMarkerCode(EscapeCode(t.Data + at))) {
                const int32_t handle = EscapeValue(t.Data + at);
                auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& e) { return e.first == handle; });
                if (it == seen.end())
                    seen.emplace_back(handle, 1);
                else
                    ++it->second;
            }
            at += n;
        }
    }
    for (const auto& [handle, count] : seen) {
        if (count != 1) continue;
        TField* field = HandleTo<TField>(THandle(handle));
        if (field && field->Class != kFieldNoteText && field->Class != kFieldHeaderFooter) doc.RemoveField(field);
    }
}

}  // namespace

std::vector<TTableRow*> RowsToSort(const TDoc& doc) {
    std::vector<TTableRow*> rows;
    if (doc.HasSelection()) {
        rows = SelectedRows(doc);
    } else if (doc.Caret.Par >= 0 && doc.Caret.Par < doc.Pars.Count && IsTablePar(doc, doc.Caret.Par)) {
        const int32_t last = TableLastPar(doc, doc.Caret.Par);
        for (int32_t p = TableFirstPar(doc, doc.Caret.Par); p <= last;) {
            TDocRange range;
            GetRowRange(doc, p, range);
            if (range.End.Par < p) break;
            if (TTableRow* row = TableRowOf(doc, p)) {
                row->Range = range;
                rows.push_back(row);
            }
            p = range.End.Par + 1;
        }
    }
    std::erase_if(rows, [](const TTableRow* row) { return row->HeaderRow != 0; });
    // In the order of the text, whatever the order of the selected ranges.
    std::sort(rows.begin(), rows.end(),
              [](const TTableRow* a, const TTableRow* b) { return a->Range.Start.Par < b->Range.Start.Par; });
    return rows;
}

std::u16string SortTableRowsBlocker(const TDoc& doc) {
    const TDocPos at = doc.SelStartPos();
    if (at.Par < 0 || at.Par >= doc.Pars.Count || !IsTablePar(doc, at.Par)) return u"the selection is not in a table";
    if (doc.HasSelection()) {
        for (const TDocRange& r : doc.Selection->Ranges()) {
            // A range ending at the start of a paragraph does not take it.
            const int32_t end = r.End.Offset == 0 && r.End.Par > r.Start.Par ? r.End.Par - 1 : r.End.Par;
            if (r.Start.Par < 0 || end >= doc.Pars.Count || !IsTablePar(doc, r.Start.Par) || !IsTablePar(doc, end) ||
                !SameTable(doc, at.Par, r.Start.Par) || !SameTable(doc, at.Par, end))
                return u"the selection is not in a table";
        }
    }
    const std::vector<TTableRow*> rows = RowsToSort(doc);
    if (rows.size() < 2) return u"the table contains a single row";
    for (const TTableRow* row : rows)
        for (int32_t c = 0; c < CellCountOf(*row); ++c)
            if (row->Cells[c].Merged || row->Cells[c].MergeFirst) return u"the table contains vertically merged cells";
    return {};
}

void SortTableRows(TDoc& doc) {
    std::vector<TTableRow*> rows = RowsToSort(doc);
    // Rows move only within the table of the first one.
    if (!rows.empty()) {
        const int32_t table = rows.front()->Range.Start.Par;
        std::erase_if(rows, [&](const TTableRow* row) { return !SameTable(doc, table, row->Range.Start.Par); });
    }
    if (rows.size() < 2) return;
    TRowSort sort;
    for (const int8_t key : TableSortKeys().Keys) {
        if (key == 0) break;
        sort.Keys[size_t(sort.KeyCount++)] = key;
    }
    if (sort.KeyCount == 0) return;
    sort.CaseSensitive = (GeneralOptions.FlagsDOff & kFlagsDOffSortCaseSensitive) != 0;

    // The keys.
    const int32_t first = rows.front()->Range.Start.Par;
    for (TTableRow* row : rows) {
        TSortRow& s = sort.Rows.emplace_back();
        s.Row = row;
        s.Pars = row->Range.End.Par - row->Range.Start.Par + 1;
        for (int32_t k = 0; k < sort.KeyCount; ++k) {
            const int32_t column = std::abs(sort.Keys[size_t(k)]) - 1;
            if (column < CellCountOf(*row)) s.Texts[size_t(k)] = KeyText(doc, row->Range, column);
        }
    }

    // Numbers and dates are read as the language of the table's text writes
    // them; texts compare in that language.
    int32_t language = doc.CharAttrAtParPos(first, 0, kCharLanguage);
    if (language <= 0 || language > 0xFFFF) language = 0;
    sort.Locale = SortLocaleOf(uint32_t(language));
    sort.CompareLocale = ComparisonLocale(uint32_t(language));
    GetLocalTime(&sort.Today);
    for (int32_t k = 0; k < sort.KeyCount; ++k) sort.Kinds[size_t(k)] = KeyColumnKind(sort, k);

    // Rows of equal keys keep their order, so that sorting sorted rows
    // moves nothing.
    std::vector<size_t> order(sort.Rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CompareSortRows(sort, sort.Rows[a], sort.Rows[b]) < 0; });

    // The rows as they stand from the first sorted row to the last one,
    // rows between them that are not sorted included.
    struct TPlaced {
        const TTableRow* Row;
        int32_t Pars;
    };
    std::vector<TPlaced> placed;
    const int32_t lastEnd = rows.back()->Range.End.Par;
    for (int32_t p = first; p <= lastEnd;) {
        TDocRange range;
        GetRowRange(doc, p, range);
        if (range.End.Par < p) break;
        placed.push_back({TableRowOf(doc, p), range.End.Par - range.Start.Par + 1});
        p = range.End.Par + 1;
    }

    // Each row in sorted order goes to paragraph i unless it stands there.
    int32_t i = first;
    size_t slot = 0;
    bool moved = false;
    for (const size_t o : order) {
        const TSortRow& s = sort.Rows[o];
        int32_t at = i;
        size_t j = slot;
        while (j < placed.size() && placed[j].Row != s.Row) at += placed[j++].Pars;
        if (j == placed.size()) break;
        if (j != slot) {
            RemoveCrossingFields(doc, at, at + s.Pars - 1);
            MoveParagraphsTo(doc, at, at + s.Pars - 1, i);
            const TPlaced row = placed[j];
            placed.erase(placed.begin() + std::ptrdiff_t(j));
            placed.insert(placed.begin() + std::ptrdiff_t(slot), row);
            moved = true;
        }
        i += s.Pars;
        ++slot;
    }
    if (!moved) return;

    const bool selected = doc.HasSelection();
    MakeDocPos(first, 0, doc.Caret);
    if (selected)
        doc.Selection->SetRange(first, 0, i - 1, 1);
    else
        doc.Selection->SetRange(first, 0, first, 0);
    doc.StoreSelectionInPostActions();
}

}  // namespace vlx
