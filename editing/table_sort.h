#pragma once
// Sorting the rows of a table by up to three key columns (SortTableRows):
// the keys kept while the program runs, the conventions of a language for
// reading a key as a number or a date, and the comparison of two rows.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace vlx {

class TDoc;
class TTableRow;

// Bit of GeneralOptions.FlagsDOff: text keys compare case-sensitively.
inline constexpr int32_t kFlagsDOffSortCaseSensitive = 1 << 21;

// At most this many keys.
inline constexpr int32_t kSortKeyCount = 3;

// The keys of the last sort (the Sort Rows dialog sets them): 1-based column
// numbers, negative for a descending key; a 0 ends the list.
struct TTableSortKeys {
    std::array<int8_t, kSortKeyCount> Keys = {1, 0, 0};
};
TTableSortKeys& TableSortKeys();

// How a language writes numbers and dates, as read from the locale.
struct TSortLocale {
    std::u16string Currency;    // the currency symbol; empty for none
    char16_t Decimal = u'.';    // the decimal separator
    char16_t Thousands = u',';  // the thousands separator
    char16_t DateSeparator = u'/';
    // The short date pattern's parts between date separators, and which of
    // them holds the day, the month and the year (-1: the pattern has none).
    int32_t DateParts = 3;
    int32_t DayPart = -1;
    int32_t MonthPart = -1;
    int32_t YearPart = -1;
    // The month part of the pattern written for the first day of each month
    // of 2000 ("1".."12", "01".."12", "Jan".."Dec", ...).
    std::array<std::u16string, 12> Months;
};

// The conventions of a Windows language; an unknown language gives the
// user's.
TSortLocale SortLocaleOf(uint32_t language);

// A key text as a number: currency symbols and words, spaces, thousands
// separators and "%" taken out, the rest a whole floating-point number with
// the locale's decimal separator. Nothing when it is not one.
std::optional<double> ParseKeyNumber(std::u16string_view text, const TSortLocale& locale);

// A key text as a date (days since 30 December 1899): split at the date
// separator into as many parts as the short date pattern has; parts the
// pattern lacks come from today; years 1 to 99 are taken as 2001 to 2099.
// Nothing when it is not a valid date of the years 1 to 9999.
std::optional<double> ParseKeyDate(std::u16string_view text, const TSortLocale& locale, const SYSTEMTIME& today);

// What all the rows' keys of one column are (KeyColumnKind).
enum TSortKeyKind : int32_t {
    kSortKeyText = 0,
    kSortKeyNumber = 1,
    kSortKeyDate = 2,
};

// One row being sorted: its record, where it stood and its keys.
struct TSortRow {
    TTableRow* Row = nullptr;
    int32_t Pars = 0;  // paragraphs of the row, its end paragraph included
    std::array<std::u16string, kSortKeyCount> Texts;
    std::array<double, kSortKeyCount> Values = {0, 0, 0};
};

// The rows and what the keys compare by.
struct TRowSort {
    std::vector<TSortRow> Rows;
    int32_t KeyCount = 0;
    std::array<int32_t, kSortKeyCount> Keys = {0, 0, 0};  // signed 1-based columns
    std::array<int32_t, kSortKeyCount> Kinds = {0, 0, 0};
    TSortLocale Locale;
    SYSTEMTIME Today = {};
    uint32_t CompareLocale = 0;
    bool CaseSensitive = false;
};

// The kind of key number key (0-based) over all rows: a date when every key
// reads as a date, else a number when every key reads as a number, else
// text. For a date or number the rows' Values of that key are filled.
int32_t KeyColumnKind(TRowSort& sort, int32_t key);

// Negative when row a goes before row b, positive after, 0 when every key
// is equal: values compare by size, texts in the comparison locale
// (ignoring case unless the case option is set); a descending key reverses.
int32_t CompareSortRows(const TRowSort& sort, const TSortRow& a, const TSortRow& b);

// The rows to sort: the selected rows, or without a selection every row of
// the caret's table; header rows are left out. Each with its Range stored.
std::vector<TTableRow*> RowsToSort(const TDoc& doc);
// Why the rows cannot be sorted now; empty when they can.
std::u16string SortTableRowsBlocker(const TDoc& doc);
// Sorts RowsToSort by the kept keys (TableSortKeys) by moving their
// paragraphs; records no step when they are in order.
void SortTableRows(TDoc& doc);

}  // namespace vlx
