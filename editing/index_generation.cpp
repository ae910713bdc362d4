// Index entries and the index: the document's list of XE fields, inserting
// one entry at each selected range, marking every occurrence of a text, and
// generating the index (an INDEX field around its paragraphs) from the
// entries and the pages they are laid out on.

#include "editing/index_generation.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <tuple>
#include <utility>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/field_instructions.h"
#include "document/field_update.h"
#include "document/insert_delete.h"
#include "document/layout/document_view_state.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "document/undo_steps.h"
#include "editing/editing_state.h"
#include "editing/style_commands.h"
#include "foundation/encoding.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "platform/locale/chartype.h"
#include "platform/locale/collation.h"
#include "platform/locale/languages.h"
#include "platform/locale/mapping.h"

namespace vlx {

namespace {

// The built-in style "Index Heading".
constexpr int32_t kStyleIndexHeading = 33;
// The colour of error texts and the "no entries" note (a Windows colour).
constexpr int32_t kIndexErrorColor = 0xC0;
// Primary language ids whose cross references start with an italic word.
constexpr uint32_t kPrimaryEnglish = 9;
constexpr uint32_t kPrimaryFrench = 12;

// Marks inside an assembled index text: a tab followed by one of these
// digits switches a format; WriteIndexText turns them into escapes.
constexpr char16_t kMarkBoldOn = u'0';
constexpr char16_t kMarkBoldOff = u'1';
constexpr char16_t kMarkItalicOn = u'2';
constexpr char16_t kMarkItalicOff = u'3';
constexpr char16_t kMarkColorOn = u'4';
constexpr char16_t kMarkColorOff = u'5';
// A tab of the layout: between an entry and its page numbers.
constexpr char16_t kMarkTab = u'T';

void AppendMark(std::u16string& text, char16_t mark) {
    text += u'\t';
    text += mark;
}

// Text from an instruction goes into the index as it is, except for
// control characters, which would read as marks or breaks.
std::u16string PlainIndexText(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c < 32) c = u' ';
    return out;
}

int32_t CompareCollated(LCID locale, std::u16string_view a, std::u16string_view b) {
    const int r = CompareStringW(locale, SORT_STRINGSORT, a.data(), int(a.size()), b.data(), int(b.size()));
    if (r != 0 && r != 2) return r - 2;
    // Equal by collation (or not comparable): the code units decide, so
    // that only identical texts compare equal.
    const int32_t c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool IsLetterOrDigit(char16_t c) { return IsCharAlphaNumericW(c) != 0; }

// The index type of an entry or index, for comparison: lower case, with
// "i." meaning no type.
std::u16string IndexTypeKey(std::u16string_view type) {
    std::u16string key(type);
    if (!key.empty()) CharLowerBuffW(key.data(), DWORD(key.size()));
    if (key == u"i.") key.clear();
    return key;
}

bool HasLanguageSwitch(std::u16string_view instruction) {
    for (const TInstructionToken& t : TokenizeInstruction(instruction))
        if (t.IsSwitch(u'z')) return true;
    return false;
}

// One entry taking part in the index.
struct TIndexItem {
    std::u16string Text;
    std::vector<std::u16string_view> Levels;  // into Text
    TField* Field = nullptr;
    int32_t Page = 0;
    int32_t Order = 0;  // in the entry list
    TXEOptions Options;
    std::u16string PageText;  // with marks
};

void SplitLevels(TIndexItem& item) {
    item.Levels.clear();
    const std::u16string_view text = item.Text;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(u':', start);
        if (colon == std::u16string_view::npos) {
            item.Levels.push_back(text.substr(start));
            return;
        }
        item.Levels.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
}

// The state of one index build: the options, the page-number look-ups
// and the content stream.
class TIndexBuilder {
public:
    TIndexBuilder(TDoc& doc, uint32_t language) : Doc(doc), Language(language) {}

    // The page number shown for a laid-out page index, in the numbering
    // and the number style of its section.
    std::u16string PageNumberText(int32_t page) {
        const TSection* section = Doc.SectionOfPage(page);
        int32_t number = RestartedPageNumber(page, 1, 0);
        int32_t style = 0;
        if (section) {
            style = section->PageNumberFormat;
            const TSection* s = section;
            while (s->PageNumberStart < 0 && s->FirstPar != 0 && s->Number > 0) s = Doc.Sections.Item(s->Number - 1);
            if (s->PageNumberStart >= 0) number = RestartedPageNumber(page, s->PageNumberStart, FirstPageOf(*s));
        }
        std::u16string text;
        FormatNumberInStyle(number, style, text);
        return text;
    }

    int32_t PageOf(TDocPos pos) {
        Doc.PaginateToPos(pos, 0);
        return pos.Page;
    }

    // The character format a paragraph of the style starts with (language
    // the index's) and its paragraph format.
    void StyleFormats(int32_t style, TCharFormat& chars, TParFormat& par) {
        chars = DefaultCharFormat();
        par = DefaultParFormat();
        if (const TStyle* s = Doc.StyleAt(style)) ResolveStyleFormats(*s, &chars, &par, kResolveListIndents);
        // What the style leaves open, the paragraph has as a plain one.
        for (int32_t n = 0; n < kParAttrCount; ++n)
            if (IsParAttrUndefined(par, n)) CopyParAttr(par, n, DefaultParFormat());
        chars[kCharLanguage] = int32_t(Language);
        par.Style = int16_t(style);
        par.InTable = InTable ? 1 : 0;
    }

    // One paragraph of the style holding text with marks; with a section,
    // the break that ends that section closes it.
    void AddParagraph(int32_t style, std::u16string_view text, bool last, const TSection* ending = nullptr) {
        TCharFormat chars;
        TParFormat par;
        StyleFormats(style, chars, par);
        AppendCharFormatCodes(Stream, chars, nullptr);
        WriteIndexText(text, chars);
        if (ending)
            AppendCodeEscape(Stream, kEscSectionBreak, int32_t(ending->Handle));
        else
            AppendCodeEscape(Stream, kEscSpecialChar, kCharParEnd);
        if (last && Field) AppendCodeEscape(Stream, kEscFieldEnd, int32_t(Field->Handle));
        AppendParBreakRecord(Stream, par);
        ++Paragraphs;
    }

    TDoc& Doc;
    uint32_t Language;
    bool InTable = false;
    TField* Field = nullptr;
    TMemory Stream;
    int32_t Paragraphs = 0;

private:
    int32_t FirstPageOf(const TSection& s) {
        const auto it = FirstPages.find(&s);
        if (it != FirstPages.end()) return it->second;
        const int32_t page = PageOf(TDocPos{s.FirstPar, 0, 0, 0});
        FirstPages.emplace(&s, page);
        return page;
    }

    void WriteIndexText(std::u16string_view text, const TCharFormat& style) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c == u'\t' && i + 1 < text.size()) {
                const char16_t mark = text[++i];
                if (mark == kMarkBoldOn) {
                    AppendCodeEscape(Stream, kCharBold, 1);
                } else if (mark == kMarkBoldOff) {
                    AppendCodeEscape(Stream, kCharBold, style[kCharBold]);
                } else if (mark == kMarkItalicOn) {
                    AppendCodeEscape(Stream, kCharItalic, 1);
                } else if (mark == kMarkItalicOff) {
                    AppendCodeEscape(Stream, kCharItalic, style[kCharItalic]);
                } else if (mark == kMarkColorOn) {
                    AppendCodeEscape(Stream, kCharColor, kIndexErrorColor);
                } else if (mark >= kMarkColorOff && mark <= u'9') {
                    AppendCodeEscape(Stream, kCharColor, style[kCharColor]);
                } else if (mark == kMarkTab) {
                    AppendCodeEscape(Stream, kEscSpecialChar, kCharTab);
                }
                continue;
            }
            // Texts from instructions hold no tabs: a tab always opens a mark.
            if (c != u'\t') Stream.AppendWord(c);
        }
    }

    std::map<const TSection*, int32_t> FirstPages;
};

// The error text of a range bookmark that is missing, with marks.
std::u16string BookmarkErrorText(std::u16string_view name, std::u16string_view page) {
    std::u16string text;
    AppendMark(text, kMarkBoldOn);
    AppendMark(text, kMarkColorOn);
    text += Utf8ToUtf16(Format("Error: invalid bookmark \"%s\" in entry on page %s!",
                               {Utf16ToUtf8(PlainIndexText(name)), Utf16ToUtf8(page)}));
    AppendMark(text, kMarkColorOff);
    AppendMark(text, kMarkBoldOff);
    return text;
}

// The page text of a group of entries with the same text.
std::u16string GroupPageText(TIndexBuilder& b, std::span<TIndexItem* const> group) {
    std::vector<TIndexPageRecord> records;
    std::vector<std::u16string> crossRefs;
    for (const TIndexItem* item : group) {
        const TXEOptions& o = item->Options;
        if (!o.CrossReference.empty()) {
            const std::u16string text = PlainIndexText(o.CrossReference);
            if (std::find(crossRefs.begin(), crossRefs.end(), text) == crossRefs.end()) crossRefs.push_back(text);
            continue;
        }
        TIndexPageRecord r;
        r.First = r.Last = item->Page;
        r.Position = item->Order;
        r.Bold = o.Bold;
        r.Italic = o.Italic;
        if (!o.Bookmark.empty()) {
            if (TField* bookmark = b.Doc.FieldIndex().FindBookmark(o.Bookmark)) {
                const TDocRange range = b.Doc.FieldRange(*bookmark);
                r.First = b.PageOf(range.Start);
                r.Last = std::max(r.First, b.PageOf(range.End));
            } else {
                r.Error = BookmarkErrorText(o.Bookmark, b.PageNumberText(item->Page));
            }
        }
        records.push_back(std::move(r));
    }
    SortAndMergePageRecords(records);

    std::u16string text;
    for (const TIndexPageRecord& r : records) {
        if (!text.empty()) text += u", ";
        if (!r.Error.empty()) {
            text += r.Error;
            continue;
        }
        if (r.Bold) AppendMark(text, kMarkBoldOn);
        if (r.Italic) AppendMark(text, kMarkItalicOn);
        text += b.PageNumberText(r.First);
        if (r.Last != r.First) {
            text += u'-';
            text += b.PageNumberText(r.Last);
        }
        if (r.Italic) AppendMark(text, kMarkItalicOff);
        if (r.Bold) AppendMark(text, kMarkBoldOff);
    }
    const LCID locale = ComparisonLocale(b.Language);
    std::sort(crossRefs.begin(), crossRefs.end(),
              [&](const std::u16string& x, const std::u16string& y) { return CompareCollated(locale, x, y) < 0; });
    const uint32_t primary = b.Language & 0x3FF;
    for (const std::u16string& ref : crossRefs) {
        if (!text.empty()) text += u". ";
        std::u16string_view word;
        if (primary == kPrimaryEnglish && ref.starts_with(u"See "))
            word = u"See";
        else if (primary == kPrimaryFrench && ref.starts_with(u"Voir "))
            word = u"Voir";
        if (!word.empty()) {
            AppendMark(text, kMarkItalicOn);
            text += word;
            AppendMark(text, kMarkItalicOff);
            text += std::u16string_view(ref).substr(word.size());
        } else {
            text += ref;
        }
    }
    return text;
}

// Lays out again what the edits of the open operation changed, to the end.
void RepaginateToEnd(TDoc& doc) {
    doc.FinishRelayoutInPlace();
    const int32_t from = doc.CurrentPostActions().FirstPage;
    if (from != TPostActions::kNone) doc.Paginate(std::max(from, 0), INT32_MAX);
    doc.PaginateToEnd();
}

// The entries of the index entry list with the pages their starts are laid
// out on (the document paginated to the end).
std::vector<TIndexEntryPage> CollectEntryPages(TDoc& doc) {
    doc.PaginateToEnd();
    RebuildIndexEntryList(doc);
    std::vector<TIndexEntryPage> entries;
    entries.reserve(EditingState(doc).IndexEntryList.size());
    for (TField* f : EditingState(doc).IndexEntryList) {
        TDocPos pos = doc.FieldRange(*f).Start;
        doc.PaginateToPos(pos, 0);
        entries.push_back({f, pos.Page});
    }
    return entries;
}

bool SameEntryPages(const std::vector<TIndexEntryPage>& a, const std::vector<TIndexEntryPage>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.Field == y.Field && x.Page == y.Page;
           });
}

// The width the index's right tab stands at in paragraph par: in a table
// the cell's width less the row's left and right padding, else the
// section's text width (or its first column's).
int32_t IndexTabWidth(TDoc& doc, int32_t par) {
    if (!IsTablePar(doc, par)) return PageNumberTabWidth(doc, par);
    const TTableRow* row = TableRowOf(doc, par);
    if (!row) return 0;
    int32_t left = 0, right = 0;
    GetCellEdges(doc, par, left, right);
    const int64_t width = int64_t(right) - left - row->DefaultMargins[kBorderLeft] - row->DefaultMargins[kBorderRight];
    return int32_t(std::clamp<int64_t>(width, 0, kMaxTabPosition));
}

}  // namespace

// ---- the pieces ----

std::u16string IndexEntryText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == u':' && i + 1 < text.size() && text[i + 1] == u':') ++i;
    }
    const size_t first = out.find_first_not_of(u':');
    if (first == std::u16string::npos) return {};
    const size_t last = out.find_last_not_of(u':');
    return out.substr(first, last - first + 1);
}

int32_t CompareIndexEntries(const std::vector<std::u16string_view>& a, const std::vector<std::u16string_view>& b,
                            uint32_t language) {
    const LCID locale = ComparisonLocale(language);
    const size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k)
        if (const int32_t c = CompareCollated(locale, a[k], b[k])) return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

char16_t IndexHeadingLetter(std::u16string_view text) {
    if (text.empty()) return 0;
    char16_t first[2] = {text[0], 0};
    CharUpperBuffW(first, 1);
    char16_t folded[8] = {};
    const int n = FoldStringW(MAP_COMPOSITE, first, 1, folded, 8);
    return n > 0 ? folded[0] : first[0];
}

void SortAndMergePageRecords(std::vector<TIndexPageRecord>& records) {
    std::sort(records.begin(), records.end(), [](const TIndexPageRecord& x, const TIndexPageRecord& y) {
        return std::tie(x.First, x.Last, x.Position) < std::tie(y.First, y.Last, y.Position);
    });
    std::vector<TIndexPageRecord> merged;
    merged.reserve(records.size());
    for (TIndexPageRecord& r : records) {
        if (!merged.empty() && r.Error.empty() && merged.back().Error.empty() && merged.back().First == r.First &&
            merged.back().Last == r.Last)
            continue;
        merged.push_back(std::move(r));
    }
    records = std::move(merged);
}

// ---- the entry list ----

void RebuildIndexEntryList(TDoc& doc) {
    // A rebuild of the field index clears the list's valid flag: a list
    // kept over a rebuild could name fields that are gone.
    doc.RebuildFieldIndex();
    if (doc.State(kStateIndexEntriesValid)) return;
    EditingState(doc).IndexEntryList.clear();
    const int32_t count = doc.FieldIndex().IndexedCount;
    for (int32_t i = 0; i < count; ++i) {
        TField* f = doc.Fields.Item(i);
        if (f && f->Class == kFieldInstruction && f->Type == kFieldTypeIndexEntry)
            EditingState(doc).IndexEntryList.push_back(f);
    }
    if (GeneralOptions.Flags & kGeneralSortIndexEntries) {
        const LCID locale = LOCALE_SYSTEM_DEFAULT;
        std::stable_sort(EditingState(doc).IndexEntryList.begin(), EditingState(doc).IndexEntryList.end(),
                         [&](const TField* a, const TField* b) {
                             const int r = CompareStringW(locale, SORT_STRINGSORT, a->Text.data(), int(a->Text.size()),
                                                          b->Text.data(), int(b->Text.size()));
                             return r != 0 && r != 2 ? r < 2 : CompareDocPos(a->Range.Start, b->Range.Start) < 0;
                         });
    }
    doc.StateFlags[kStateIndexEntriesValid] = 1;
}

// ---- inserting entries ----

void InsertIndexEntry(TDoc& doc, std::u16string_view instruction) {
    std::vector<TDocPos> starts;
    if (doc.HasSelection()) {
        for (const TDocRange& r : doc.Selection->Ranges()) starts.push_back(r.Start);
    } else {
        starts.push_back(doc.Caret);
    }
    for (const TDocPos& p : starts) doc.CheckPos(p);
    // Last first: an empty field adds no positions, but the order keeps
    // fields at one position in selection order.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        std::unique_ptr<TField> field = CreateFieldOfType(kFieldTypeIndexEntry);
        field->Text = std::u16string(instruction);
        TField* f = doc.AdoptField(std::move(field));
        doc.InsertFieldMarkersAt(*f, it->Par, it->Offset, it->Par, it->Offset);
    }
    // The caret and the selection stay where they are.
    doc.StoreSelectionInPostActions();
}

void MarkAllIndexEntries(TDoc& doc, const std::vector<std::u16string>& texts,
                         const std::vector<std::u16string>& instructions) {
    const size_t n = std::min(texts.size(), instructions.size());
    doc.RebuildFieldIndex();
    // Where an entry with an instruction stands already.
    std::set<std::tuple<int32_t, int32_t, std::u16string_view>> existing;
    for (int32_t i = 0; i < doc.FieldIndex().IndexedCount; ++i) {
        const TField* f = doc.Fields.Item(i);
        if (f->Class == kFieldInstruction && f->Type == kFieldTypeIndexEntry)
            existing.emplace(f->Range.Start.Par, f->Range.Start.Offset, f->Text);
    }
    int32_t last = doc.StoryLastPar(kStoryEndnotes);
    if (doc.HeaderFooterText) last = std::max(last, doc.FieldRange(*doc.HeaderFooterText).End.Par);
    last = std::min(last, doc.Pars.Count - 1);

    // The places first, then the fields: looking up the fields at a place
    // needs the field index, which every insertion makes stale.
    struct TPlace {
        TDocPos Pos;
        size_t Text;
    };
    std::vector<TPlace> places;
    TStateFlag inclusive(doc, kStateInclusiveFieldHit);
    for (size_t k = 0; k < n; ++k) {
        const std::u16string& text = texts[k];
        if (text.empty()) continue;
        const bool wordStart = IsLetterOrDigit(text.front());
        const bool wordEnd = IsLetterOrDigit(text.back());
        for (int32_t p = 0; p <= last; ++p) {
            const int32_t length = doc.ParLength(p);
            if (int32_t(text.size()) >= length) continue;
            const TPlainText held(*doc.Par(p));
            const std::u16string_view plain(held.Text, size_t(length));
            for (size_t at = plain.find(text); at != std::u16string_view::npos; at = plain.find(text, at + 1)) {
                if (wordStart && at > 0 && IsLetterOrDigit(plain[at - 1])) continue;
                const size_t end = at + text.size();
                if (wordEnd && end < plain.size() && IsLetterOrDigit(plain[end])) continue;
                const TDocPos pos{p, int32_t(at), 0, 0};
                if (!existing.contains({p, int32_t(at), std::u16string_view(instructions[k])}) &&
                    !doc.FindFieldOfTypeAt(pos, kFieldTypeIndex) && !doc.FindFieldOfTypeAt(pos, kFieldTypeToc))
                    places.push_back({pos, k});
                break;
            }
        }
    }
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        std::unique_ptr<TField> field = CreateFieldOfType(kFieldTypeIndexEntry);
        field->Text = instructions[it->Text];
        TField* f = doc.AdoptField(std::move(field));
        doc.InsertFieldMarkersAt(*f, it->Pos.Par, it->Pos.Offset, it->Pos.Par, it->Pos.Offset);
    }
    // The caret and the selection stay where they are.
    doc.StoreSelectionInPostActions();
}

// ---- generating the index ----

void GenerateIndexCommand(TDoc& doc, std::u16string_view instruction) {
    const bool switchView = doc.ViewMode != kViewPrintLayout;
    if (switchView) doc.EnterTempViewMode(kViewPrintLayout);
    try {
        std::vector<TIndexEntryPage> entries = CollectEntryPages(doc);
        // A new index can move the entries after it to other pages, and the
        // index built with those pages can move them again: a few rounds,
        // then the last result stays.
        for (int32_t round = 0; round < kMaxIndexRounds; ++round) {
            TField* index = GenerateIndex(doc, instruction, entries);
            RepaginateToEnd(doc);
            std::vector<TIndexEntryPage> again = CollectEntryPages(doc);
            if (SameEntryPages(again, entries) || !index) break;
            entries = std::move(again);
            doc.Selection->Clear();
            const TDocPos start = doc.FieldRange(*index).Start;
            doc.Caret = TDocPos{start.Par, start.Offset, 0, 0};
        }
    } catch (...) {
        if (switchView) doc.LeaveTempViewMode(true);
        throw;
    }
    if (switchView) doc.LeaveTempViewMode(true);
}

TField* GenerateIndex(TDoc& doc, std::u16string_view instruction, const std::vector<TIndexEntryPage>& entries) {
    // 1. Where the index goes: at the selection start, or over the index
    // standing there.
    TDocPos pos = doc.HasSelection() ? doc.SelStartPos() : doc.Caret;
    doc.CheckPos(pos);
    pos = TDocPos{pos.Par, std::min(pos.Offset, std::max(doc.ParLength(pos.Par) - 1, 0)), 0, 0};
    TField* old = doc.FindFieldOfTypeAt(pos, kFieldTypeIndex);
    if (old) pos = TDocPos{doc.FieldRange(*old).Start.Par, doc.FieldRange(*old).Start.Offset, 0, 0};

    // 2. The options and the language.
    TIndexOptions options;
    ParseIndexField(instruction, options);
    uint32_t language = uint32_t(options.Language);
    if (!HasLanguageSwitch(instruction)) {
        TCharFormat at;
        doc.CharFormatAt(pos, at);
        if (at[kCharLanguage] > 0 && at[kCharLanguage] <= 0xFFFF) language = uint32_t(at[kCharLanguage]);
    }
    TIndexBuilder b(doc, language);
    b.InTable = IsTablePar(doc, pos.Par);

    // 3. The entries that take part.
    const std::u16string indexType = IndexTypeKey(options.EntryType);
    TDocRange within{};
    bool restricted = false;
    bool none = false;
    if (!options.Bookmark.empty()) {
        restricted = true;
        if (TField* bookmark = doc.FieldIndex().FindBookmark(options.Bookmark))
            within = doc.FieldRange(*bookmark);
        else
            none = true;
    }
    std::vector<TIndexItem> items;
    items.reserve(entries.size());
    int32_t deepest = 0;
    for (size_t k = 0; k < entries.size() && !none; ++k) {
        TField* f = entries[k].Field;
        if (!f || doc.Fields.IndexOf(f) < 0 || f->Class != kFieldInstruction || f->Type != kFieldTypeIndexEntry)
            continue;
        TIndexItem item;
        ParseXEField(f->Text, item.Options);
        if (IndexTypeKey(item.Options.EntryType) != indexType) continue;
        if (restricted) {
            const TDocPos& start = doc.FieldRange(*f).Start;
            if (CompareDocPos(start, within.Start) < 0 || CompareDocPos(start, within.End) > 0) continue;
        }
        item.Text = PlainIndexText(IndexEntryText(item.Options.Text));
        if (item.Text.empty()) continue;
        item.Field = f;
        item.Page = entries[k].Page;
        item.Order = int32_t(k);
        items.push_back(std::move(item));
    }
    for (TIndexItem& item : items) {
        SplitLevels(item);
        if (!options.RunIn) deepest = std::max(deepest, int32_t(item.Levels.size()) - 1);
    }

    // 4. Sorted level by level; equal texts keep their document order.
    std::vector<TIndexItem*> sorted;
    sorted.reserve(items.size());
    for (TIndexItem& item : items) sorted.push_back(&item);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const TIndexItem* x, const TIndexItem* y) {
        return CompareIndexEntries(x->Levels, y->Levels, language) < 0;
    });

    // 5. One item per group of identical texts, with the group's pages.
    std::vector<TIndexItem*> groups;
    for (size_t k = 0; k < sorted.size();) {
        size_t e = k + 1;
        while (e < sorted.size() && sorted[e]->Text == sorted[k]->Text) ++e;
        sorted[k]->PageText = GroupPageText(b, std::span<TIndexItem* const>(sorted.data() + k, e - k));
        groups.push_back(sorted[k]);
        k = e;
    }

    // 6. The old index goes with its text.
    if (old) {
        const int32_t story = doc.StoryOfPar(pos.Par);
        const TDocRange range = doc.FieldRange(*old);
        doc.RemoveField(old);
        if (!IsCollapsedRange(range)) vlx::DeleteRange(doc, range.Start, 0, range.End);
        // An index that ended its story took the paragraph before it along
        // to keep the story's last mark: the position moves back into the
        // story.
        const int32_t last = doc.StoryLastPar(story);
        if (pos.Par > last) pos = TDocPos{last, doc.ParLength(last) - 1, 0, 0};
        pos.Offset = std::clamp(pos.Offset, 0, std::max(doc.ParLength(pos.Par) - 1, 0));
        doc.CheckPos(pos);
    }

    // 7. The styles.
    const int32_t levels = std::min(deepest + 1, 9);
    std::vector<int32_t> levelStyles(size_t(levels), -1);
    int32_t headingStyle = -1;
    if (!groups.empty()) {
        for (int32_t k = 0; k < levels; ++k) levelStyles[size_t(k)] = EnsureBuiltInStyle(doc, kStyleIndex1 + k);
        if (options.Headings) headingStyle = EnsureBuiltInStyle(doc, kStyleIndexHeading);
    }
    const int32_t normal = std::max(EnsureBuiltInStyle(doc, kStyleNormal), 0);
    // Page numbers on a tab: the level styles get one right tab at the
    // width available there, with the options' leader; the paragraphs in
    // those styles keep their formatting.
    if (!groups.empty() && options.TabLeader && !options.RunIn) {
        const int32_t width = IndexTabWidth(doc, pos.Par);
        if (width >= kMinTabPosition && width <= kMaxTabPosition) {
            TTabTable right;
            AddTabStop(right, width, kTabRight, std::max(options.HeadingValue, 0));
            const int32_t table = TabManager().FindOrAddTable(right);
            auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
            for (const int32_t s : levelStyles) {
                if (s < 0) continue;
                SetParAttr(info->Styles->Style(s)->ParFormat, kParTabTable, table);
                info->MarkChanged(s);
            }
            info->Flags = kStyleListKeepFormatting;
            FormatStyleList(doc, nullptr, nullptr, std::move(info));
        }
    }
    auto styleOf = [&](int32_t level) {
        const int32_t s = levelStyles.empty() ? -1 : levelStyles[size_t(std::clamp(level, 0, levels - 1))];
        return s >= 0 ? s : normal;
    };

    // 8. The content: the INDEX field around the paragraphs.
    std::unique_ptr<TField> owner = CreateFieldOfType(kFieldTypeIndex);
    owner->Text = std::u16string(instruction);
    TField* field = owner.get();
    doc.AdoptedFields.Add(field->Handle);
    b.Field = field;
    AppendCodeEscape(b.Stream, kEscFieldStart, int32_t(field->Handle));
    // With columns, outside a table, in the main text: an empty "Normal"
    // paragraph ends the text before the index with a continuous section
    // break, and the index lies in a section of its own with the options'
    // number of equal columns, ended by a further break.
    TSection* current = nullptr;
    std::unique_ptr<TSection> before;
    std::unique_ptr<TSection> columns;
    if (options.Columns > 0 && !b.InTable && doc.StoryOfPar(pos.Par) == kStoryMain) {
        current = doc.SectionOfPar(pos.Par);
        before = std::make_unique<TSection>(&doc);
        if (current)
            before->AssignFormat(*current);
        else
            before->SetDefaults();
        before->Format.BreakKind = kBreakContinuous;
        columns = std::make_unique<TSection>(&doc);
        columns->AssignFormat(*before);
        columns->Format.ColumnCount = options.Columns;
        columns->Format.EqualColumns = 1;
        b.AddParagraph(normal, u"", false, before.get());
    }

    struct TPara {
        int32_t Style;
        std::u16string Text;
    };
    std::vector<TPara> paras;
    const bool french = (language & 0x3FF) == kPrimaryFrench;
    const std::u16string_view separator = options.TabLeader && !options.RunIn ? u"\tT" : u", ";
    char16_t lastLetter = 0;
    auto heading = [&](const TIndexItem& item) {
        if (!options.Headings) return;
        const char16_t letter = IndexHeadingLetter(item.Text);
        if (letter == lastLetter) return;
        lastLetter = letter;
        paras.push_back({headingStyle >= 0 ? headingStyle : normal, std::u16string(1, letter)});
    };
    if (options.RunIn) {
        // A main entry and the entries under it make one paragraph: the
        // main entry's own pages, then the sub-entries with theirs.
        for (size_t g = 0; g < groups.size();) {
            const TIndexItem& main = *groups[g];
            heading(main);
            const std::u16string key = std::u16string(main.Levels[0]) + u':';
            size_t e = g + 1;
            while (e < groups.size() && (groups[e]->Text + u':').starts_with(key)) ++e;
            std::u16string text(main.Levels[0]);
            bool subs = false;
            for (size_t s = g; s < e; ++s) {
                const TIndexItem& item = *groups[s];
                if (item.Levels.size() == 1) {
                    text += u", ";
                    text += item.PageText;
                    continue;
                }
                text += subs ? u"; " : french ? u" : " : u": ";
                subs = true;
                for (size_t l = 1; l < item.Levels.size(); ++l) {
                    if (l > 1) text += u": ";
                    text += item.Levels[l];
                }
                text += u", ";
                text += item.PageText;
            }
            paras.push_back({styleOf(0), std::move(text)});
            g = e;
        }
    } else {
        const TIndexItem* previous = nullptr;
        for (const TIndexItem* item : groups) {
            heading(*item);
            size_t shared = 0;
            if (previous)
                while (shared < previous->Levels.size() && shared + 1 < item->Levels.size() &&
                       previous->Levels[shared] == item->Levels[shared])
                    ++shared;
            for (size_t l = shared; l < item->Levels.size(); ++l) {
                std::u16string text(item->Levels[l]);
                if (l + 1 == item->Levels.size()) {
                    text += separator;
                    text += item->PageText;
                }
                paras.push_back({styleOf(int32_t(l)), std::move(text)});
            }
            previous = item;
        }
    }
    if (paras.empty()) {
        std::u16string text;
        AppendMark(text, kMarkBoldOn);
        AppendMark(text, kMarkColorOn);
        text += u"No index entries found.";
        AppendMark(text, kMarkColorOff);
        AppendMark(text, kMarkBoldOff);
        paras.push_back({normal, std::move(text)});
    }
    for (size_t k = 0; k < paras.size(); ++k) {
        const bool last = k + 1 == paras.size();
        b.AddParagraph(paras[k].Style, paras[k].Text, last, last ? columns.get() : nullptr);
    }

    // 9. In at the position.
    // The selection only named the place; the old index may have taken it.
    doc.Selection->Clear();
    doc.Caret = pos;
    doc.UpdateTypingFormat(pos, true);
    doc.InsertContent(b.Stream, pos, 0, uint8_t(doc.StoryOfPar(pos.Par)), b.Paragraphs);
    owner.release();
    if (before) {
        // The document holds the sections now; the text before the index
        // keeps the headers and footers.
        TSection* first = before.release();
        (void)columns.release();
        if (current) HandOverHeadersAndFooters(doc, *current, *first);
    }
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = doc.Caret;
    if (post.Selection) post.Selection->Assign(*doc.Selection);
    return field;
}

}  // namespace vlx
