// Field values and field update: the result each kind of field the program
// computes itself shows (page numbers and counts, page and note
// references, style references, dates, document properties, word and
// character counts, the file's name and size), the update run that
// replaces the results of the fields of a kind set in a range as steps of
// the open operation, header and footer fields computed page by page while
// pages are laid out, and the page-count fields brought up to date after
// pagination.

#include "document/field_update.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/command_entry.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/system_routines.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "platform/kernel/clock.h"

namespace vlx {

uint64_t SystemTickCount() { return GetTickCount64(); }
uint64_t (*UserActionClock)() = SystemTickCount;

const TFieldKindSet& AutomaticFieldKinds() {
    static const TFieldKindSet kinds{10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26,
                                     27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72};
    return kinds;
}

const TFieldKindSet& PageDependentFieldKinds() {
    static const TFieldKindSet kinds{10, 26, 33, 37, 66, 72};
    return kinds;
}

const TFieldKindSet& StatisticsFieldKinds() {
    static const TFieldKindSet kinds{27, 28};
    return kinds;
}

const TFieldKindSet& PageCountFieldKinds() {
    static const TFieldKindSet kinds{26, 66};
    return kinds;
}

int32_t RestartedPageNumber(int32_t number, int32_t start, int32_t firstPage) {
    // A start near the 32-bit limit would overflow: the sum is taken in 64
    // bits and kept inside the range of a page number.
    const int64_t n = int64_t(number) + int64_t(start) - int64_t(firstPage);
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

namespace {

// Documents a page run waits for before it updates page counts of a long
// document, and how long the user must have been idle then.
constexpr int32_t kLongDocumentPages = 1000;
constexpr uint64_t kIdleBeforeLongUpdate = 30000;

bool Meets(const TFieldKindSet& a, const TFieldKindSet& b) {
    for (int32_t i = 0; i < 3; ++i)
        if (a.Words[i] & b.Words[i]) return true;
    return false;
}

bool HasWord(std::u16string_view text, std::u16string_view word) { return text.find(word) != std::u16string::npos; }

// The line of the paragraph holding the position; none when the paragraph
// has no lines.
const TLine* LineOfPos(const TDoc& doc, int32_t par, int32_t offset) {
    if (par < 0 || par >= doc.Pars.Count) return nullptr;
    const TPar& p = *doc.Par(par);
    const int32_t n = p.LineCount();
    if (n == 0) return nullptr;
    int32_t lo = 0;
    int32_t hi = n - 1;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (p.LineAt(mid)->First <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return p.LineAt(lo);
}

// The index of the page holding the line; -1 when it is on none.
int32_t PageIndexOfLine(const TLine* line) {
    const TPage* page = line ? PageOfLine(line) : nullptr;
    return page ? page->Index : -1;
}

// The top of a placed line on its page, twips.
int32_t LineTopOnPage(const TLine& line) {
    const auto* box = static_cast<const TBox*>(line.Box);
    return box ? box->PointToPage({0, line.Top}).Y : 0;
}

// The page number (page index + 1) shifted by the numbering restart of the
// section or of the earlier section it continues the numbering from.
int32_t NumberWithRestart(TDoc& doc, const TSection* section, int32_t number) {
    int32_t s = section ? doc.Sections.IndexOf(section) : -1;
    if (s < 0) return number;
    while (s > 0 && doc.Sections.Item(s)->PageNumberStart == -1 && doc.Sections.Item(s)->FirstPar != 0) --s;
    const TSection& from = *doc.Sections.Item(s);
    if (from.PageNumberStart == -1) return number;
    const int32_t page = PageIndexOfLine(LineOfPos(doc, from.FirstPar, 0));
    return RestartedPageNumber(number, from.PageNumberStart, page >= 0 ? page + 1 : doc.PageCount());
}

// The character format of the first result character as the escapes give
// it (the format at the start for an empty result).
void FirstResultFormat(TDoc& doc, const TDocRange& range, TCharFormat& format) {
    TStateFlag raw(doc, kStateRawFormats);
    const bool empty = IsCollapsedRange(range);
    doc.CharFormatInPar(range.Start.Par, range.Start.Offset + (empty ? 0 : 1), format);
}

uint32_t LanguageOf(TDoc& doc, const TDocRange& range) {
    TCharFormat format;
    FirstResultFormat(doc, range, format);
    int32_t language = format[kCharLanguage];
    if (language <= 0 || language == kUndefined32) language = doc.DefaultLanguage;
    if (language <= 0) language = 0x409;
    return uint32_t(language);
}

// Dates the date formats can show: from 1601 to 9999.
bool DateInRange(TDateTime date) { return std::isfinite(date) && date >= -109205.0 && date <= 2958466.0; }

void DateValue(TDoc& doc, const TField& field, const TDocRange& range, TDateTime date, std::u16string& value) {
    if (date != 0 && !DateInRange(date)) {
        value = u"The date is out of range!";
        return;
    }
    field.FormatDate(LanguageOf(doc, range), value, date);
}

// The document statistics of the run, computed once with the selection
// cleared and in the cheap mode of the background count.
const DocStatistics& RunStatistics(TDoc& doc, TFieldUpdateRun& run) {
    if (!run.Statistics) {
        TPooledFragment kept(CloneFragment(*doc.Selection));
        doc.Selection->Clear();
        DocStatistics stats;
        {
            TStateFlag cheap(doc, kStateStatisticsBackground);
            doc.Statistics(false, stats);
        }
        doc.Selection->Assign(*kept);
        run.Statistics = stats;
    }
    return *run.Statistics;
}

// The first and last page holding the section's text; -1 when it is not
// laid out.
void SectionPages(const TDoc& doc, const TSection& section, int32_t& first, int32_t& last) {
    first = PageIndexOfLine(LineOfPos(doc, section.FirstPar, 0));
    last = -1;
    if (section.LastPar >= 0 && section.LastPar < doc.Pars.Count) {
        const TPar& par = *doc.Par(section.LastPar);
        if (par.LineCount() > 0) last = PageIndexOfLine(par.LineAt(par.LineCount() - 1));
    }
}

std::u16string ParText(TDoc& doc, int32_t p) {
    const int32_t length = doc.Par(p)->Length;
    if (length <= 1) return {};
    TDocRange range;
    MakeParRange(p, 0, length - 1, range);
    return RangeTextMulti(doc, range, 0);
}

// A text for a field result: cut before its first line end; other control
// characters but tabs become spaces.
std::u16string ResultText(std::u16string_view value) {
    std::u16string out(value.substr(0, value.find_first_of(u"\r\n")));
    for (char16_t& c : out)
        if (c < 0x20 && c != u'\t') c = u' ';
    return out;
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A field of the header/footer story that the per-page update leaves
// alone: it spans paragraphs, or holds another field's marker, an object
// or a page-number character.
bool FieldSpansComplexContent(const TDoc& doc, const TField& field, const TDocRange& range) {
    if (range.Start.Par != range.End.Par) return true;
    const TMemory& t = *doc.Par(range.Start.Par)->Text;
    bool inside = false;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n == kEscapeSize) {
            const uint8_t code = EscapeCode(t.Data + at);
            const int32_t value = EscapeValue(t.Data + at);
            if (IsFieldMarkerCode(code) && THandle(value) == field.Handle) {
                if (code == kEscFieldEnd) return false;
                inside = true;
            } else if (inside) {
                if (IsFieldMarkerCode(code) || code == kEscObject) return true;
                if (code >= kEscSpecialChar && code <= kEscSpecialChar + 3 && (value & 0xFF) >= 2 &&
                    (value & 0xFF) <= 5)
                    return true;
            }
        }
        at += n;
    }
    return false;
}

// Moves a position behind a replaced result: behind the old end in its
// paragraph it keeps its distance from the end; inside the old result it
// goes no further than the new end.
void ShiftPos(TDocPos& pos, const TDocRange& old, const TDocPos& newEnd) {
    if (CompareDocPos(pos, old.Start) <= 0) return;
    if (CompareDocPos(pos, old.End) < 0) {
        if (CompareDocPos(pos, newEnd) > 0) MakeDocPos(newEnd.Par, newEnd.Offset, pos);
        return;
    }
    if (pos.Par == old.End.Par)
        MakeDocPos(newEnd.Par, newEnd.Offset + (pos.Offset - old.End.Offset), pos);
    else
        pos.Par -= old.End.Par - newEnd.Par;
}

struct TQueuedUpdate {
    THandle Field = kNoHandle;
    TField_UpdatedValue_Info Info;
};

}  // namespace

// ---------------------------------------------------------------- values

void TDoc::ComputeFieldValue(TField& field, TField_UpdatedValue_Info& info, TFieldUpdateRun& run) {
    info.Field = &field;
    info.Value.clear();
    info.ResultFormat = TField_UpdatedValue_Info::UndefinedCharFormat();
    info.InPlace = 0;
    const TDocRange range = FieldRange(field);
    info.FieldRange = range;
    std::u16string& value = info.Value;
    if (State(kStateRestoringFieldTexts)) {
        value = field.StoredResult.substr(0, kMaxFieldValueLength);
        return;
    }
    const std::u16string_view instr(field.Text);
    const bool headerFooter = run.Story == kStoryHeaderFooter;
    bool message = false;
    switch (field.Type) {
        case kFieldTypeStyleRef: {
            int32_t style = -1;
            bool numbered = false;
            std::u16string name;
            const bool fromBottom = ParseStyleRefField(Styles, instr, style, numbered, name);
            message = true;
            value = u"No paragraph with style \"" + name + u"\" could be found!";
            if (style < 0) break;
            const int32_t mainFirst = StoryFirstPar(kStoryMain);
            const int32_t mainLast = std::min(StoryLastPar(kStoryMain), Pars.Count - 1);
            auto qualifies = [&](int32_t p) {
                const TPar& par = *Par(p);
                return par.Format.Style == style && (par.Length > 1 || (numbered && par.IsNumbered()));
            };
            auto search = [&](int32_t from, int32_t to, int32_t step) {
                for (int32_t p = from; step > 0 ? p <= to : p >= to; p += step)
                    if (p >= mainFirst && p <= mainLast && qualifies(p)) return p;
                return -1;
            };
            int32_t found = -1;
            if (State(kStateHeaderFooterPage)) {
                const TLine* first = nullptr;
                const TLine* last = nullptr;
                for (int32_t pg = std::min(FieldUpdate.FieldPageNumber - 1, PageCount() - 1); pg >= 0 && !last; --pg) {
                    first = PageAt(pg)->FirstLine(StoryBit(kStoryMain));
                    last = PageAt(pg)->LastLine(StoryBit(kStoryMain));
                }
                if (!first || !last || !first->Par || !last->Par) {
                    found = search(mainFirst, mainLast, 1);
                } else {
                    const int32_t a = first->Par->Index();
                    const int32_t b = last->Par->Index();
                    found = fromBottom ? search(b, a, -1) : search(a, b, 1);
                    if (found < 0) found = search(a - 1, mainFirst, -1);
                    if (found < 0) found = search(b + 1, mainLast, 1);
                }
            } else {
                found = search(range.Start.Par - 1, mainFirst, -1);
                if (found < 0) found = search(range.End.Par + 1, mainLast, 1);
            }
            if (found < 0) break;
            TPar& par = *Par(found);
            if (!numbered) {
                value = ParText(*this, found);
                message = false;
            } else {
                std::u16string label;
                par.ListLabelText(label);
                while (!label.empty() && (label.back() <= 0x20 || label.back() == u'.')) label.pop_back();
                if (label.empty()) {
                    value = u"The closest paragraph with style \"" + name + u"\" doesn't include numbering!";
                } else {
                    value = std::move(label);
                    message = false;
                }
            }
            TCharFormat format;
            {
                TStateFlag raw(*this, kStateRawFormats);
                CharFormatInPar(found, par.Length > 1 ? 1 : 0, format);
            }
            info.ResultFormat[kCharLanguage] = format[kCharLanguage];
            break;
        }
        case kFieldTypeTitle: value = Props.Title; break;
        case kFieldTypeSubject: value = Props.Subject; break;
        case kFieldTypeKeywords: value = Props.Keywords; break;
        case kFieldTypeComments: value = Props.Comments; break;
        case kFieldTypeAuthor: value = State(kStatePreviewFields) ? UserName() : Props.Author; break;
        case kFieldTypeLastSavedBy:
            if (State(kStatePreviewFields))
                value = UserName();
            else if (!Props.LastSavedBy.empty() || State(kStateNewWithoutFile))
                value = Props.LastSavedBy;
            else
                value = Props.Author;
            break;
        case kFieldTypeCreateDate: DateValue(*this, field, range, Props.CreationTime, value); break;
        case kFieldTypeSaveDate: DateValue(*this, field, range, Props.ModificationTime, value); break;
        case kFieldTypePrintDate: DateValue(*this, field, range, FileInfo.PrintTime, value); break;
        case kFieldTypeDate:
        case kFieldTypeTime: DateValue(*this, field, range, Now(), value); break;
        case kFieldTypeNumPages: {
            int32_t count = PageCount();
            if ((State(kStateCachedPageCounts) || headerFooter) && FieldUpdate.CachedPageCount > 0)
                count = FieldUpdate.CachedPageCount;
            field.FormatNumber(count, 255, value);
            break;
        }
        case kFieldTypeNumWords:
        case kFieldTypeNumChars: {
            const bool words = field.Type == kFieldTypeNumWords;
            int32_t count = 0;
            if (headerFooter)
                count = words ? FieldUpdate.CachedWordCount : FieldUpdate.CachedCharCount;
            else
                count = words ? RunStatistics(*this, run).Words : RunStatistics(*this, run).CharsWithoutSpaces;
            field.FormatNumber(count, 255, value);
            break;
        }
        case kFieldTypeFileName:
            if (HasWord(instr, u"\\p")) {
                value = FileName;
            } else {
                const size_t slash = FileName.find_last_of(u"/\\");
                value = slash == std::u16string::npos ? FileName : FileName.substr(slash + 1);
            }
            break;
        case kFieldTypePage: {
            int32_t number = 0;
            if (State(kStateHeaderFooterPage)) {
                number = FieldUpdate.FieldPageNumber;
            } else {
                const int32_t page = PageIndexOfLine(LineOfPos(*this, range.End.Par, range.End.Offset));
                number = page >= 0 ? page + 1 : PageCount();
            }
            number = NumberWithRestart(*this, FieldUpdate.FieldSection, number);
            field.FormatNumber(number, FieldUpdate.FieldSection ? FieldUpdate.FieldSection->PageNumberFormat : 255,
                               value);
            break;
        }
        case kFieldTypePageRef: {
            value = u"?";
            bool hyperlink = false;
            bool relative = false;
            std::u16string name;
            ParsePageRefField(instr, hyperlink, relative, name);
            RebuildFieldIndex();
            const TField* bookmark = FieldIndex().FindBookmark(name);
            if (!bookmark) break;
            const TDocRange target = FieldRange(*bookmark);
            const TLine* line = LineOfPos(*this, target.Start.Par, target.Start.Offset);
            if (!line) break;
            const int32_t page = PageIndexOfLine(line);
            if (page < 0) {
                StateFlags[kStateAutoFieldsStale] = 1;
                break;
            }
            const TSection* section = SectionOfPar(target.Start.Par);
            std::u16string number;
            field.FormatNumber(NumberWithRestart(*this, section, page + 1), section ? section->PageNumberFormat : 255,
                               number);
            value = number;
            if (!relative || headerFooter) break;
            const TLine* own = LineOfPos(*this, range.Start.Par, range.Start.Offset);
            if (own && PageIndexOfLine(own) == page) {
                const int32_t above = LineTopOnPage(*line);
                const int32_t here = LineTopOnPage(*own);
                const bool higher = above < here || (above == here && CompareDocPos(target.Start, range.Start) < 0);
                value = higher ? u"above" : u"below";
            } else {
                value = u"on page " + number;
            }
            break;
        }
        case kFieldTypeSection: {
            const int32_t s = FieldUpdate.FieldSection ? Sections.IndexOf(FieldUpdate.FieldSection) : 0;
            field.FormatNumber(std::max(s, 0) + 1, 255, value);
            break;
        }
        case kFieldTypeSectionPages: {
            const int32_t s = FieldUpdate.FieldSection ? Sections.IndexOf(FieldUpdate.FieldSection) : -1;
            int32_t count = 0;
            if ((State(kStateCachedPageCounts) || headerFooter) && s >= 0 &&
                s < int32_t(FieldUpdate.CachedSectionPages.size()) && FieldUpdate.CachedSectionPages[size_t(s)] > 0) {
                count = FieldUpdate.CachedSectionPages[size_t(s)];
            } else if (FieldUpdate.FieldSection) {
                int32_t first = -1;
                int32_t last = -1;
                SectionPages(*this, *FieldUpdate.FieldSection, first, last);
                if (first >= 0 && last >= first) count = last - first + 1;
            }
            field.FormatNumber(count, 255, value);
            break;
        }
        case kFieldTypeFileSize: {
            int32_t size = std::max(StoredFileSize, 0);
            if (HasWord(instr, u"\\k"))
                size >>= 10;
            else if (HasWord(instr, u"\\m"))
                size >>= 20;
            field.FormatNumber(size, 255, value);
            break;
        }
        case kFieldTypeNoteRef: {
            value = u"Note reference not found!";
            RebuildFieldIndex();
            const TField* mark = field.ReferencedNoteMark(FieldIndex());
            if (!mark) break;
            const TDocRange markRange = FieldRange(*mark);
            if (mark->FieldFlags & kFieldAutoNumbered) {
                value = mark->MarkText;
            } else {
                const std::u16string text = TextBetween(*this, markRange, 0);
                value = text.substr(0, 1);
            }
            bool hyperlink = false;
            bool markFormat = false;
            std::u16string name;
            ParseNoteRefField(instr, hyperlink, markFormat, name);
            TStateFlag raw(*this, kStateRawFormats);
            if (markFormat)
                CharFormatInPar(markRange.Start.Par, markRange.Start.Offset + 1, info.ResultFormat);
            else
                CharFormatInPar(range.Start.Par, range.Start.Offset, info.ResultFormat);
            break;
        }
        default: break;
    }
    if (!message) {
        std::u16string cased;
        field.ApplyCaseSwitch(value, cased);
        value = std::move(cased);
    }
    if (value.size() > kMaxFieldValueLength) value.resize(kMaxFieldValueLength);
}

// ---------------------------------------------------------------- the run

namespace {

// A result that reaches from one table cell or row into another, or from
// outside a table into it, cannot be replaced without cutting the table
// apart: such a field keeps the result it shows.
bool ResultCrossesTable(const TDoc& doc, const TDocRange& r) {
    if (r.Start.Par == r.End.Par) return false;
    const int32_t last = std::min(r.End.Par, doc.Pars.Count - 1);
    for (int32_t p = std::max(r.Start.Par, 0); p <= last; ++p)
        if (IsTablePar(doc, p))
            return !(IsTablePar(doc, r.Start.Par) && IsTablePar(doc, last) && SameCell(doc, r.Start.Par, last));
    return false;
}

// Queues the computed value unless the field shows it already.
void CollectFieldUpdate(TDoc& doc, TField_UpdatedValue_Info& info, std::vector<TQueuedUpdate>& queue) {
    if (ResultCrossesTable(doc, info.FieldRange)) return;
    const std::u16string current = RangeTextMulti(doc, info.FieldRange, 0);
    info.Value = ResultText(info.Value);
    if (info.Value.empty() && !doc.State(kStateRestoringFieldTexts)) info.Value = u"(None)";
    TCharFormat first;
    FirstResultFormat(doc, info.FieldRange, first);
    bool formatDiffers = false;
    for (int32_t k = 0; k < kCharAttrCount; ++k)
        if (info.ResultFormat[k] != kUndefined32 && info.ResultFormat[k] != first[k]) formatDiffers = true;
    if (info.Value == current && !formatDiffers) return;
    info.InPlace = !formatDiffers && info.Value.size() == current.size() &&
                   std::all_of(current.begin(), current.end(), IsAsciiAlnum) &&
                   std::all_of(info.Value.begin(), info.Value.end(), IsAsciiAlnum);
    queue.push_back({info.Field->Handle, info});
}

// A field whose range lies inside a field queued before it (sorted by
// start) gets no update of its own: the outer one's text replaces both.
void DropEnclosedUpdates(std::vector<TQueuedUpdate>& queue) {
    std::stable_sort(queue.begin(), queue.end(), [](const TQueuedUpdate& a, const TQueuedUpdate& b) {
        return CompareDocPos(a.Info.FieldRange.Start, b.Info.FieldRange.Start) < 0;
    });
    std::vector<TQueuedUpdate> kept;
    kept.reserve(queue.size());
    for (TQueuedUpdate& u : queue) {
        if (!kept.empty()) {
            const TDocRange& outer = kept.back().Info.FieldRange;
            const TDocRange& inner = u.Info.FieldRange;
            const bool adjacent = SameDocPos(inner.Start, outer.End) && !IsCollapsedRange(outer);
            if (!adjacent && CompareDocPos(outer.Start, inner.Start) <= 0 && CompareDocPos(inner.End, outer.End) <= 0)
                continue;
        }
        kept.push_back(std::move(u));
    }
    queue = std::move(kept);
}

// Deletes start..end; the markers of fields crossing the range stay, at
// its start.
void DeleteKeepingMarkers(TDoc& doc, const TDocPos& start, const TDocPos& end) {
    TCrossingFields crossing(doc, start, end, false, true);
    doc.DeleteRange(start, 0, end);
    crossing.PutBack(start, start);
}

// Puts the new text in place of a non-empty result: inserted behind the
// result's first position, where no marker of the field stands, then the
// old text on both sides of it deleted. The field keeps its markers and
// the new text the format of the first replaced character.
TDocPos ReplaceNonEmptyResult(TDoc& doc, const TDocRange& r, std::span<const uint8_t> text) {
    const TDocPos inside{r.Start.Par, r.Start.Offset + 1, 0, 0};
    const TDocPos behind = doc.InsertText(text, inside, 0);
    TDocPos oldEnd{r.End.Par, r.End.Offset, 0, 0};
    if (oldEnd.Par == inside.Par) oldEnd.Offset += behind.Offset - inside.Offset;
    if (CompareDocPos(behind, oldEnd) < 0) DeleteKeepingMarkers(doc, behind, oldEnd);
    const TDocPos start{r.Start.Par, r.Start.Offset, 0, 0};
    DeleteKeepingMarkers(doc, start, inside);
    return TDocPos{behind.Par, behind.Offset - 1, 0, 0};
}

// A field marker standing at a position: its field and which marker (0
// start, 1 end).
struct TMarkerAt {
    THandle Field = kNoHandle;
    uint8_t Which = 0;
};

// The field markers among the escapes standing at (par, offset), in text
// order.
std::vector<TMarkerAt> MarkersAt(const TDoc& doc, int32_t par, int32_t offset) {
    std::vector<TMarkerAt> out;
    const TMemory& t = *doc.Par(par)->Text;
    for (int32_t at = PosBoundary(t, offset); at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n != kEscapeSize || IsPositionCode(EscapeCode(t.Data + at))) break;
        const uint8_t code = EscapeCode(t.Data + at);
        if (IsFieldMarkerCode(code))
            out.push_back({THandle(EscapeValue(t.Data + at)), uint8_t(code == kEscFieldEnd ? 1 : 0)});
        at += n;
    }
    return out;
}

// The markers of other fields standing at a position in front of (before)
// or behind (!before) the field's own marker there.
std::vector<TMarkerAt> MarkersBesideOwn(const std::vector<TMarkerAt>& at, THandle field, uint8_t which, bool before) {
    const auto own = std::find_if(at.begin(), at.end(),
                                  [&](const TMarkerAt& m) { return m.Field == field && m.Which == which; });
    if (own == at.end()) return {};
    return before ? std::vector<TMarkerAt>(at.begin(), own) : std::vector<TMarkerAt>(own + 1, at.end());
}

// The same for a result of one character, an empty one or one that spans
// paragraphs: the field's markers are taken out, the text replaced and the
// markers put back around the new text. The markers of other fields that
// stand at the result's start in front of the field's start, and those at
// its end behind the field's end (an enclosing field ending with it, a
// header text starting with it), are taken out and put back in their
// order: neither the deletion nor the insertion may move them to the other
// side of the field's markers or of the new text.
TDocPos ReplaceResultAround(TDoc& doc, TField& field, const TDocRange& r, std::span<const uint8_t> text) {
    const std::vector<TMarkerAt> leading =
            MarkersBesideOwn(MarkersAt(doc, r.Start.Par, r.Start.Offset), field.Handle, 0, true);
    const std::vector<TMarkerAt> trailing =
            MarkersBesideOwn(MarkersAt(doc, r.End.Par, r.End.Offset), field.Handle, 1, false);
    const auto move = [&doc](const TMarkerAt& m, const TDocPos& pos, int32_t before, uint8_t present) {
        if (TField* f = HandleTo<TField>(m.Field))
            doc.MoveFieldMarker(*f, pos.Par, before, present, m.Which, pos.Offset);
    };
    for (const TMarkerAt& m : trailing) move(m, r.End, 0, 1);
    doc.MoveFieldMarker(field, r.End.Par, 0, 1, 1, r.End.Offset);
    doc.MoveFieldMarker(field, r.Start.Par, 0, 1, 0, r.Start.Offset);
    for (const TMarkerAt& m : leading) move(m, r.Start, 0, 1);
    const TDocPos start{r.Start.Par, r.Start.Offset, 0, 0};
    if (CompareDocPos(r.Start, r.End) < 0) DeleteKeepingMarkers(doc, start, TDocPos{r.End.Par, r.End.Offset, 0, 0});
    const TDocPos end = doc.InsertText(text, start, 0);
    // In front of the escapes at the start: the others first, then the
    // field's start; the field's end in front of those at the new end
    // (behind its start when the new text is empty), then the others.
    int32_t before = 0;
    for (const TMarkerAt& m : leading) move(m, start, before++, 0);
    doc.MoveFieldMarker(field, start.Par, before++, 0, 0, start.Offset);
    if (!SameDocPos(start, end)) before = 0;
    doc.MoveFieldMarker(field, end.Par, before++, 0, 1, end.Offset);
    for (const TMarkerAt& m : trailing) move(m, end, before++, 0);
    return end;
}

// Replaces one field's result; returns the new end of the result.
TDocPos ApplyFieldUpdate(TDoc& doc, TField& field, const TField_UpdatedValue_Info& info) {
    const TDocRange& r = info.FieldRange;
    if (info.InPlace) {
        TSubOperation::Do(std::make_unique<TFastReplaceOperation>(doc, r.Start.Par, r.Start.Offset, info.Value));
        return r.End;
    }
    TCharFormat first;
    FirstResultFormat(doc, r, first);
    TCharFormat rest = TField_UpdatedValue_Info::UndefinedCharFormat();
    bool anyFormat = false;
    for (int32_t k = 0; k < kCharAttrCount; ++k) {
        if (info.ResultFormat[k] == kUndefined32 || info.ResultFormat[k] == first[k]) continue;
        rest[k] = info.ResultFormat[k];
        anyFormat = true;
    }
    std::vector<uint8_t> bytes(info.Value.size() * 2);
    if (!bytes.empty()) std::memcpy(bytes.data(), info.Value.data(), bytes.size());
    TDocPos newEnd;
    {
        TStateFlag language(doc, kStateLanguageUnchanged);
        doc.TypingFormat = first;
        // The new text goes behind the first old character when another
        // one follows it in the paragraph: no marker of the field stands
        // there.
        const bool inside = r.Start.Par == r.End.Par && r.Start.Offset + 1 < r.End.Offset;
        newEnd = inside ? ReplaceNonEmptyResult(doc, r, bytes) : ReplaceResultAround(doc, field, r, bytes);
    }
    if (anyFormat) {
        const TDocRange result{TDocPos{r.Start.Par, r.Start.Offset, 0, 0}, newEnd};
        doc.FormatFont(nullptr, &result, rest, 0);
    }
    return newEnd;
}

}  // namespace

void TDoc::UpdateFields(const TCompoundFragment* selection, const TDocRange& range, const TFieldKindSet& kinds) {
    if (Pars.Count == 0) return;
    const bool pageRun = Meets(kinds, PageDependentFieldKinds()) && !State(kStateHeaderFooterPage) &&
                         !State(kStateRestoringFieldTexts);
    bool switched = false;
    struct TViewBack {
        TDoc& Doc;
        bool& Switched;
        ~TViewBack() {
            if (Switched) Doc.LeaveTempViewMode(true);
        }
    } viewBack{*this, switched};
    if (pageRun) {
        if (ViewMode != kViewPrintLayout) {
            EnterTempViewMode(kViewPrintLayout);
            switched = true;
        } else if (const TPostActions& post = CurrentPostActions(); post.FirstPage != TPostActions::kNone) {
            // The running operation's edits drop their pages only when its
            // post-actions run: the pages from the first changed one are
            // built again now, so that the numbers see the edits.
            Paginate(post.FirstPage, 0x7FFFFFFF);
        }
        PaginateToEnd();
    }
    RebuildFieldIndex();

    TFieldUpdateRun run;
    const bool useSelection = selection && !IsEmptyFragment(selection);
    const TDocRange& firstRange = useSelection ? *selection->GetRange(0) : range;
    run.Story = StoryOfPar(std::clamp(firstRange.Start.Par, 0, Pars.Count - 1));

    TList fields;
    CollectFieldsInRanges(useSelection ? selection : nullptr, range, fields, kAnyFieldKind, kFieldInstruction);
    std::vector<TField*> candidates;
    candidates.reserve(size_t(fields.Count));
    for (int32_t i = 0; i < fields.Count; ++i) {
        TField* f = fields.ItemAs<TField>(i);
        // Kinds the program does not compute keep their results.
        if (f && f->Class == kFieldInstruction && kinds.Contains(f->Type) && AutomaticFieldKinds().Contains(f->Type))
            candidates.push_back(f);
    }
    if (candidates.empty()) return;

    const bool ownSection = FieldUpdate.FieldSection == nullptr;
    std::vector<TQueuedUpdate> queue;
    {
        struct TSectionBack {
            TDoc& Doc;
            bool Own;
            ~TSectionBack() {
                if (Own) Doc.FieldUpdate.FieldSection = nullptr;
            }
        } sectionBack{*this, ownSection};
        for (TField* f : candidates) {
            const TDocRange r = FieldRange(*f);
            if (StoryOfPar(r.Start.Par) == kStoryHeaderFooter && FieldSpansComplexContent(*this, *f, r)) continue;
            if (ownSection) FieldUpdate.FieldSection = SectionOfPar(r.Start.Par);
            TField_UpdatedValue_Info info;
            ComputeFieldValue(*f, info, run);
            CollectFieldUpdate(*this, info, queue);
        }
    }
    if (queue.empty()) return;
    DropEnclosedUpdates(queue);

    // The results are replaced from the last to the first, so that each
    // replacement leaves the recorded ranges before it in place.
    TDocPos caret = Caret;
    TPooledFragment kept(CloneFragment(*Selection));
    const TCharFormat typing = TypingFormat;
    const bool shiftSelection = !State(kStateKeepFieldSelection);
    bool markersMoved = false;
    int32_t firstPar = INT32_MAX;
    int32_t lastPar = -1;
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
        TField* field = HandleTo<TField>(it->Field);
        if (!field) continue;
        const TDocRange old = it->Info.FieldRange;
        const TDocPos newEnd = ApplyFieldUpdate(*this, *field, it->Info);
        markersMoved |= !it->Info.InPlace;
        firstPar = std::min(firstPar, old.Start.Par);
        lastPar = std::max(lastPar, old.Start.Par);
        if (SameDocPos(newEnd, old.End)) continue;
        ShiftPos(caret, old, newEnd);
        if (shiftSelection) {
            for (int32_t k = 0; k < kept->Count(); ++k) {
                TDocRange& s = *kept->GetRange(k);
                ShiftPos(s.End, old, newEnd);
                ShiftPos(s.Start, old, newEnd);
            }
        }
    }
    TypingFormat = typing;
    if (markersMoved && run.Story == kStoryHeaderFooter && lastPar >= firstPar) {
        // Only the header/footer paragraphs changed, with the same markers.
        FieldIndex().Restrict(firstPar, lastPar);
        RebuildFieldIndex();
        FieldIndex().ClearRestriction();
    }

    // The caret stays inside its story.
    if (caret.Par >= 0 && caret.Par < Pars.Count) {
        const int32_t story = StoryOfPar(caret.Par);
        caret.Par = std::min(caret.Par, StoryLastPar(story));
        caret.Offset = std::clamp(caret.Offset, 0, std::max(Par(caret.Par)->Length - 1, 0));
    }
    Caret = caret;
    Selection->Assign(*kept);
    TPostActions& post = CurrentPostActions();
    post.Caret = caret;
    post.Selection->Assign(*kept);
}

// ---------------------------------------------------- headers and footers

namespace {

// Keeps the results of the computed fields of the range in their stored
// results, for RestorePageFields.
void KeepPageFieldResults(TDoc& doc, const TDocRange& range) {
    doc.RebuildFieldIndex();
    TList fields;
    doc.CollectFieldsInRanges(nullptr, range, fields, kAnyFieldKind, kFieldInstruction);
    for (int32_t i = 0; i < fields.Count; ++i) {
        TField* f = fields.ItemAs<TField>(i);
        if (f && AutomaticFieldKinds().Contains(f->Type)) f->StoredResult = RangeTextMulti(doc, doc.FieldRange(*f), 0);
    }
}

}  // namespace

void TDoc::UpdatePageFields(TField* field, int32_t pageIndex, TDocRange& range) {
    if (field && Pars.Count > 0 && range.Start.Par >= 0 && range.Start.Par < Pars.Count) {
        PushState(kStateHeaderFooterPage);
        PushState(kStateProgramEdit);
        PushState(kStateKeepFieldSelection);
        PushState(kStateNoNoteSort);
        PushState(kStateKeepSelectedShapes);
        struct TPop {
            TDoc& Doc;
            ~TPop() { Doc.PopStates(5); }
        } pop{*this};
        const int32_t keptNumber = FieldUpdate.FieldPageNumber;
        TSection* const keptSection = FieldUpdate.FieldSection;
        const TDocPos caret = Caret;
        FieldUpdate.FieldPageNumber = pageIndex + 1;
        FieldUpdate.FieldSection = pageIndex >= 0 && pageIndex < PageCount() ? PageAt(pageIndex)->Section : nullptr;
        struct TBack {
            TDoc& Doc;
            int32_t Number;
            TSection* Section;
            TDocPos Caret;
            ~TBack() {
                Doc.FieldUpdate.FieldPageNumber = Number;
                Doc.FieldUpdate.FieldSection = Section;
                Doc.Caret = Caret;
            }
        } back{*this, keptNumber, keptSection, caret};
        TSuspendUndo suspended(*this);
        KeepPageFieldResults(*this, range);
        UpdateFields(nullptr, range, AutomaticFieldKinds());
        range = FieldRange(*field);
    }
    // The range takes in its last paragraph whole.
    if (range.End.Par >= 0 && range.End.Par < Pars.Count) range.End.Offset = Par(range.End.Par)->Length;
}

void TDoc::RestorePageFields(TField* field) {
    if (!field || Fields.IndexOf(field) < 0) return;
    RebuildFieldIndex();
    TStateFlag page(*this, kStateHeaderFooterPage);
    TStateFlag restoring(*this, kStateRestoringFieldTexts);
    TStateFlag keepSelection(*this, kStateKeepFieldSelection);
    const TDocPos caret = Caret;
    {
        TSuspendUndo suspended(*this);
        UpdateFields(nullptr, FieldRange(*field), AutomaticFieldKinds());
    }
    Caret = caret;
}

void TDoc::UpdateHeaderFooterFields(TField* headerFooter) {
    // Undo and redo put back the header/footer field texts they recorded
    // (TField::StoredResult): the fields take them as their values.
    if (!headerFooter || Fields.IndexOf(headerFooter) < 0) return;
    RebuildFieldIndex();
    TStateFlag restoring(*this, kStateRestoringFieldTexts);
    UpdateFields(nullptr, FieldRange(*headerFooter), AutomaticFieldKinds());
}

// ------------------------------------------------------- after pagination

namespace {

// Caches the counts header and footer fields show and builds the pages
// again with them.
void RefreshHeaderFooterCounts(TDoc& doc) {
    TStateFlag find(doc, kStateFindOnCopy);
    TStateFlag shapes(doc, kStateKeepSelectedShapes);
    if (doc.HeaderFooterHasFieldOfKinds(StatisticsFieldKinds())) {
        TPooledFragment kept(CloneFragment(*doc.Selection));
        doc.Selection->Clear();
        DocStatistics stats;
        {
            TStateFlag cheap(doc, kStateStatisticsBackground);
            doc.Statistics(false, stats);
        }
        doc.Selection->Assign(*kept);
        doc.FieldUpdate.CachedWordCount = stats.Words;
        doc.FieldUpdate.CachedCharCount = stats.CharsWithoutSpaces;
    }
    doc.FieldUpdate.CachedPageCount = doc.PageCount();
    doc.FieldUpdate.CachedSectionPages.assign(size_t(doc.Sections.Count), 0);
    for (int32_t s = 0; s < doc.Sections.Count; ++s) {
        int32_t first = -1;
        int32_t last = -1;
        SectionPages(doc, *doc.Sections.Item(s), first, last);
        if (first >= 0 && last >= first) doc.FieldUpdate.CachedSectionPages[size_t(s)] = last - first + 1;
    }
    {
        TStateFlag cached(doc, kStateCachedPageCounts);
        TStateFlag caret(doc, kStateCaretRefresh, false);
        TStateFlag keepRect(doc, kStateKeepViewRect);
        TStateFlag repaginating(doc, kStateRepaginatingForFields);
        const TDocPos keptCaret = doc.Caret;
        doc.Paginate(0, INT32_MAX);
        TStateFlag view(doc, kStateKeepView);
        TStateFlag panels(doc, kStatePanelItemsKept);
        doc.Caret = keptCaret;
    }
    doc.StateFlags[kStateHeaderFooterFieldsStale] = 0;
}

bool HeaderFooterNeedsCounts(TDoc& doc) {
    if (doc.State(kStateHeaderFooterFieldsStale)) return true;
    TFieldKindSet kinds = AutomaticFieldKinds();
    kinds.Words[kFieldTypePage / 32] &= ~(1u << (kFieldTypePage % 32));
    kinds.Words[kFieldTypeSection / 32] &= ~(1u << (kFieldTypeSection % 32));
    return doc.HeaderFooterHasFieldOfKinds(kinds);
}

bool UserIdleLongEnough(const TDoc& doc) {
    const uint64_t now = UserActionClock();
    // A clock that went back (another clock set since) counts as rested.
    return doc.LastUserActionTick == 0 || now < doc.LastUserActionTick ||
           now - doc.LastUserActionTick >= kIdleBeforeLongUpdate;
}

}  // namespace

void TDoc::UpdateFieldsAfterPagination(bool forced) {
    if (!State(kStatePageFieldUpdates) || !State(kStateAutoFieldsStale) || State(kStateProofingPass) ||
        ViewMode != kViewPrintLayout)
        return;
    if (HeaderFooterNeedsCounts(*this)) {
        if (!forced && PageCount() >= kLongDocumentPages && !UserIdleLongEnough(*this)) return;
        RefreshHeaderFooterCounts(*this);
    }
    StateFlags[kStateAutoFieldsStale] = 0;
}

namespace {

// Whether the counts that header and footer fields are laid out with are
// no longer those of the document: the page counts changed, the header or
// footer text was edited, or the text they count words or characters of.
bool HeaderFooterCountsStale(TDoc& doc, bool statistics) {
    if (doc.FieldUpdate.CachedPageCount != doc.PageCount() || doc.State(kStateHeaderFooterFieldsStale)) return true;
    if (statistics && doc.State(kStateAutoFieldsStale)) return true;
    if (doc.FieldUpdate.CachedSectionPages.size() != size_t(doc.Sections.Count)) return true;
    for (int32_t s = 0; s < doc.Sections.Count; ++s) {
        int32_t first = -1;
        int32_t last = -1;
        SectionPages(doc, *doc.Sections.Item(s), first, last);
        const int32_t pages = first >= 0 && last >= first ? last - first + 1 : 0;
        if (doc.FieldUpdate.CachedSectionPages[size_t(s)] != pages) return true;
    }
    return false;
}

}  // namespace

// The counts are cached and the pages built again with them only when they
// changed: an idle document is not laid out again on every tick.
void TDoc::UpdatePageCountFields(bool force) {
    if (!PaginationComplete || ViewMode != kViewPrintLayout || Pars.Count == 0) return;
    const bool statistics = HeaderFooterHasFieldOfKinds(StatisticsFieldKinds());
    if (!statistics && !HeaderFooterHasFieldOfKinds(PageCountFieldKinds())) return;
    if (!HeaderFooterCountsStale(*this, statistics)) return;
    if (!force && PageCount() >= kLongDocumentPages && !UserIdleLongEnough(*this)) return;
    RefreshHeaderFooterCounts(*this);
    StateFlags[kStateAutoFieldsStale] = 0;
    Repaint();
}

}  // namespace vlx
