#pragma once
// Field values and field update: what TDoc::ComputeFieldValue gives for one
// field, the kind sets of the fields the program computes itself, and the
// context of one update run (TDoc::UpdateFields, field_update.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/field_index.h"
#include "document/position.h"
#include "document/statistics.h"
#include "graphics/format_records.h"

namespace vlx {

class TField;
class TSection;

// One computed update.
struct TField_UpdatedValue_Info {
    TField* Field = nullptr;
    std::u16string Value;  // the computed result text
    // Attributes the result must carry; all undefined (kUndefined32) unless
    // the kind sets some.
    TCharFormat ResultFormat = UndefinedCharFormat();
    TDocRange FieldRange;  // the field's range when computed
    // The new text has the length of the old one and both are ASCII letters
    // and digits only: the change is one fast replacement.
    uint8_t InPlace = 0;

    static TCharFormat UndefinedCharFormat() {
        TCharFormat format;
        for (int32_t& v : format.Attr) v = kUndefined32;
        return format;
    }
};

// The context of one update run: the story of the first range and the
// document statistics, computed at most once per run.
struct TFieldUpdateRun {
    int32_t Story = 0;
    std::optional<DocStatistics> Statistics;
};

// What field update keeps in the document (TDoc::FieldUpdate).
struct TFieldUpdateState {
    // The section whose numbers a field update run uses; none outside runs.
    TSection* FieldSection = nullptr;
    // The page number (page index + 1) while a header/footer is laid out
    // for one page.
    int32_t FieldPageNumber = 0;
    // The counts header and footer fields show: the page count (0 none
    // yet), the words and characters of the main text, each section's page
    // count (by section index).
    int32_t CachedPageCount = 0;
    int32_t CachedWordCount = 0;
    int32_t CachedCharCount = 0;
    std::vector<int32_t> CachedSectionPages;
};

// The clock that `TDoc::LastUserActionTick` is stamped and read with: the
// system's tick count unless the windows keep a clock of their own (the
// main window sets its own while its timers run).
extern uint64_t (*UserActionClock)();
uint64_t SystemTickCount();

// The kinds the program computes itself.
const TFieldKindSet& AutomaticFieldKinds();
// The kinds whose results depend on pagination.
const TFieldKindSet& PageDependentFieldKinds();
// The kinds that count words and characters.
const TFieldKindSet& StatisticsFieldKinds();
// The kinds that count pages.
const TFieldKindSet& PageCountFieldKinds();

// The longest result a computed field gets.
inline constexpr size_t kMaxFieldValueLength = 256;
// A page number after a numbering restart, computed in 64 bits and kept
// inside the 32-bit range: number + start - firstPage.
int32_t RestartedPageNumber(int32_t number, int32_t start, int32_t firstPage);

}  // namespace vlx
