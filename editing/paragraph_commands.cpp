// The paragraph and text commands: joining, splitting, sorting and moving
// paragraphs, the case commands (with the retyping of text typed on the
// wrong keyboard layout), reducing the colours of pictures, and the two
// step builders that move paragraphs and change an end mark.

#include "editing/paragraph_commands.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/selection_formats.h"
#include "document/undo_steps.h"
#include "editing/shape_operations.h"
#include "foundation/format.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/message_boxes.h"
#include "foundation/streams.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "graphics/pictures/colour_reduction.h"
#include "graphics/pictures/png_image.h"
#include "platform/locale/chartype.h"
#include "platform/locale/languages.h"
#include "platform/locale/mapping.h"
#include "platform/user/user_api.h"

namespace vlx {

namespace {

// ---- the text of a paragraph ----

// A paragraph's positions with their plain-text units, and which of them
// are text units (the others are tabs, marks and objects held by escapes).
struct TParUnits {
    std::u16string Units;
    std::vector<bool> IsText;
};

void ReadParUnits(const TPar& par, TParUnits& out) {
    const TMemory& t = *par.Text;
    out.Units.clear();
    out.IsText.clear();
    for (int32_t at = 0; at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n == 2) {
            out.Units.push_back(char16_t(ReadUnit(t.Data + at)));
            out.IsText.push_back(true);
        } else if (IsPositionCode(EscapeCode(t.Data + at))) {
            out.Units.push_back(PlainUnitOf(EscapeCode(t.Data + at), EscapeValue(t.Data + at)));
            out.IsText.push_back(false);
        }
        at += n;
    }
}

// Blank: nothing but spaces of the kinds below before the end mark.
bool IsBlankUnit(char16_t c) {
    return c == 0x000B || c == 0x0020 || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool IsBlankPar(TPar& par) {
    const TPlainText plain(par);
    for (int32_t k = 0; k + 1 < par.Length; ++k)
        if (!IsBlankUnit(plain.Text[k])) return false;
    return true;
}

// The paragraph ends with a plain paragraph mark (not a cell, row or
// section end), so that the next one can be joined to it.
bool EndsWithParMark(const TPar& par) { return par.LastChar() == kCharParEnd; }

bool EndsCell(const TPar& par) { return par.LastChar() == kPlainCellEnd; }

// Whether a field marker of the paragraph has its partner in another
// paragraph: exchanging such a paragraph with another could put a field's
// end before its start.
bool HasCrossingFieldMarker(const TPar& par) {
    const TMemory& t = *par.Text;
    if (!(par.Flags & kParHasFieldMarkers) && (par.Flags & kParRunsResolved)) return false;
    std::vector<std::pair<int32_t, int32_t>> open;  // handle, markers seen
    for (int32_t at = 0; at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n != 2) {
            const uint8_t code = EscapeCode(t.Data + at);
            if (code == kEscFieldStart || code == kEscFieldEnd) {
                const int32_t handle = EscapeValue(t.Data + at);
                auto it = std::find_if(open.begin(), open.end(), [&](const auto& e) { return e.first == handle; });
                if (it == open.end())
                    open.emplace_back(handle, 1);
                else
                    ++it->second;
            }
        }
        at += n;
    }
    return std::any_of(open.begin(), open.end(), [](const auto& e) { return e.second < 2; });
}

// The handles of the field markers in paragraphs first..last.
std::unordered_set<int32_t> FieldMarkerHandles(const TDoc& doc, int32_t first, int32_t last) {
    std::unordered_set<int32_t> handles;
    for (int32_t i = std::max(first, 0); i <= last && i < doc.Pars.Count; ++i) {
        const TPar& par = *doc.Par(i);
        if (!(par.Flags & kParHasFieldMarkers) && (par.Flags & kParRunsResolved)) continue;
        const TMemory& t = *par.Text;
        for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
            if (ItemSizeAt(t, at) == 2) continue;
            const uint8_t code = EscapeCode(t.Data + at);
            if (code == kEscFieldStart || code == kEscFieldEnd) handles.insert(EscapeValue(t.Data + at));
        }
    }
    return handles;
}

// A field has one marker in paragraphs a..b and the other in c..d: the two
// blocks cannot change places without turning the field inside out.
bool FieldSpansBlocks(const TDoc& doc, int32_t a, int32_t b, int32_t c, int32_t d) {
    const std::unordered_set<int32_t> first = FieldMarkerHandles(doc, a, b);
    if (first.empty()) return false;
    const std::unordered_set<int32_t> second = FieldMarkerHandles(doc, c, d);
    return std::any_of(second.begin(), second.end(), [&](int32_t h) { return first.contains(h); });
}

// ---- progress ----

class TProgress {
public:
    TProgress(int32_t maximum, std::u16string_view caption) {
        TUndoWindowServices& s = UndoWindowServices();
        if (!s.BeginProgress || s.ProgressShowing) return;
        s.BeginProgress(maximum, caption);
        Shown = true;
    }
    ~TProgress() {
        if (Shown && UndoWindowServices().EndProgress) UndoWindowServices().EndProgress(false);
    }
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;
    void Set(int32_t position) const {
        if (Shown && UndoWindowServices().SetProgress) UndoWindowServices().SetProgress(position);
    }

private:
    bool Shown = false;
};

// ---- case conversion ----

char16_t MapCase(LCID locale, DWORD flags, char16_t c) {
    WCHAR out = c;
    const WCHAR in = c;
    if (LCMapStringW(locale, flags, &in, 1, &out, 1) != 1) return c;
    return char16_t(out);
}

// Whether apostrophes separate words in the language (French, Italian).
bool ApostropheSeparates(int32_t language) {
    const int32_t primary = language & 0x3FF;
    return primary == 0x0C || primary == 0x10;
}

bool IsApostrophe(char16_t c) { return c == u'\'' || c == 0x2019; }

class TCaseConverter {
public:
    TCaseConverter(int32_t kind, int32_t language) : Kind(kind), Apostrophes(ApostropheSeparates(language)) {
        Locale = language > 0 && language < 0x10000 ? LCID(language) : LOCALE_USER_DEFAULT;
        if (LCMapStringW(Locale, LCMAP_UPPERCASE, u"a", 1, nullptr, 0) <= 0) Locale = LOCALE_USER_DEFAULT;
    }

    char16_t Upper(char16_t c) const { return MapCase(Locale, LCMAP_UPPERCASE, c); }
    char16_t Lower(char16_t c) const { return MapCase(Locale, LCMAP_LOWERCASE, c); }

    // Converts the units of one sentence (kinds 4 and 5) or any stretch of
    // text (kinds 1 to 3) in place.
    void Convert(std::u16string& s) const {
        switch (Kind) {
            case kCaseUpper:
                for (char16_t& c : s) c = Upper(c);
                break;
            case kCaseLower:
                for (char16_t& c : s) c = Lower(c);
                break;
            case kCaseInvert:
                for (char16_t& c : s) {
                    const char16_t lower = Lower(c);
                    c = lower != c ? lower : Upper(c);
                }
                break;
            case kCaseSentence:
            case kCaseHeading: ConvertSentence(s); break;
            default: break;
        }
    }

private:
    bool IsWordChar(const std::u16string& s, size_t i) const {
        const char16_t c = s[i];
        if (IsCharAlphaNumericW(c)) return true;
        // An apostrophe inside a word belongs to it, except in languages in
        // which it separates an elided article from the word.
        return !Apostrophes && IsApostrophe(c) && i > 0 && i + 1 < s.size() && IsCharAlphaNumericW(s[i - 1]) &&
               IsCharAlphaNumericW(s[i + 1]);
    }

    void ConvertSentence(std::u16string& s) const {
        bool hasLower = false;
        for (const char16_t c : s)
            if (IsCharLowerW(c)) hasLower = true;
        bool firstDone = false;
        for (size_t i = 0; i < s.size();) {
            if (!IsWordChar(s, i)) {
                ++i;
                continue;
            }
            size_t end = i;
            bool allCaps = true;
            bool anyLetter = false;
            while (end < s.size() && IsWordChar(s, end)) {
                if (IsCharAlphaW(s[end])) {
                    anyLetter = true;
                    if (!IsCharUpperW(s[end])) allCaps = false;
                }
                ++end;
            }
            const bool keep = hasLower && anyLetter && allCaps;
            if (!keep) {
                const bool capitalise = Kind == kCaseHeading || !firstDone;
                bool first = true;
                for (size_t k = i; k < end; ++k) {
                    if (first && IsCharAlphaNumericW(s[k])) {
                        s[k] = capitalise ? Upper(s[k]) : Lower(s[k]);
                        first = false;
                    } else {
                        s[k] = Lower(s[k]);
                    }
                }
            }
            firstDone = true;
            i = end;
        }
    }

    int32_t Kind;
    bool Apostrophes;
    LCID Locale = LOCALE_USER_DEFAULT;
};

// The step that puts the converted units of paragraph p in place: one
// exchange from the first changed text unit to the last.
void ReplaceChangedUnits(TDoc& doc, int32_t p, const TParUnits& before, const std::u16string& after) {
    int32_t first = -1;
    int32_t last = -1;
    for (size_t k = 0; k < after.size(); ++k)
        if (before.IsText[k] && after[k] != before.Units[k]) {
            if (first < 0) first = int32_t(k);
            last = int32_t(k);
        }
    if (first < 0) return;
    std::u16string text;
    for (int32_t k = first; k <= last; ++k)
        if (before.IsText[size_t(k)]) text.push_back(after[size_t(k)]);
    TSubOperation::Do(std::make_unique<TFastReplaceOperation>(doc, p, first, std::move(text)));
}

// ---- moving paragraphs ----

void RefuseMove(TDoc& doc, const char* message) {
    ShowMsg(message, kMsgInformation, kButtonsOK);
    doc.StateFlags[kStateMessageShown] = 1;
}

}  // namespace

// ---- joining ----

namespace {

// A note text or a header or footer text starts in the paragraph: its
// field's start marker stands in front of the paragraph's first position.
bool StartsStoryText(const TPar& par) {
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n != kEscapeSize || IsPositionCode(EscapeCode(t.Data + at))) return false;
        if (EscapeCode(t.Data + at) == kEscFieldStart) {
            const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
            if (f && (f->Class == kFieldNoteText || f->Class == kFieldHeaderFooter)) return true;
        }
        at += n;
    }
    return false;
}

}  // namespace

void JoinParagraphs(TDoc& doc, int32_t first, int32_t last) {
    if (first < 0 || last >= doc.Pars.Count || first > last) throw EEditRefused("A position lies outside the document");
    if (doc.StoryOfPar(first) != doc.StoryOfPar(last))
        throw EEditRefused("The range crosses from one story into another");
    std::unique_ptr<TProgress> progress;
    if (last - first > 50)
        progress = std::make_unique<TProgress>(last - first, FormatW(TxtW(TText::PerformingProgress), {UndoName(24)}));
    // Pairs that cannot be joined count as separated, as a blank paragraph
    // separates them: a cell, row or section end, text beside a table, and
    // the end of a note or header or footer text before the next one.
    auto joinable = [&](int32_t p) {
        const bool table = IsTablePar(doc, p);
        return EndsWithParMark(*doc.Par(p)) && table == IsTablePar(doc, p + 1) && (!table || SameCell(doc, p, p + 1)) &&
               !IsBlankPar(*doc.Par(p)) && !IsBlankPar(*doc.Par(p + 1)) && !StartsStoryText(*doc.Par(p + 1));
    };
    bool any = false;
    for (int32_t p = first; p < last && !any; ++p) any = joinable(p);
    if (!any) return;

    TStateFlag noRepaint(doc, kStateNoSelectionRepaint);
    doc.ClearSelection(0);
    const int32_t smart = DocSettings.SmartCutPaste ? kDeleteSmartSpaces : 0;
    int32_t p = first;
    int32_t end = last;
    while (p < end) {
        if (joinable(p)) {
            TDocPos from;
            TDocPos to;
            MakeDocPos(p, doc.Par(p)->Length - 1, from);
            MakeDocPos(p + 1, 0, to);
            doc.DeleteRange(from, smart, to);
            --end;
            if (progress) progress->Set(last - end);
        } else {
            ++p;
        }
    }
    TPostActions& post = doc.CurrentPostActions();
    post.Selection->SetRange(first, 0, end, std::max(doc.Par(end)->Length - 1, 0));
    MakeDocPos(first, 0, post.Caret);
}

// ---- splitting ----

void SplitParagraphs(TDoc& doc, int32_t first, int32_t last) {
    if (first < 0 || last >= doc.Pars.Count || first > last) throw EEditRefused("A position lies outside the document");
    if (doc.StoryOfPar(first) != doc.StoryOfPar(last))
        throw EEditRefused("The range crosses from one story into another");
    // A single paragraph is split only as it is shown: laid out with lines.
    if (first == last &&
        (!(doc.Par(first)->Flags & kParLaidOut) || !doc.Par(first)->Lines || doc.Par(first)->Lines->Count < 2))
        return;

    TPooledFragment kept(CloneFragment(*doc.Selection));
    const TDocPos keptCaret = doc.Caret;
    TStateFlag noRepaint(doc, kStateNoSelectionRepaint);
    doc.ClearSelection(0);
    doc.PaginateToPar(last);
    const uint8_t flags = DocSettings.SmartCutPaste ? kInsertSmartSpaces : 0;
    static const char16_t kBreak[] = u"\r";
    const std::span<const uint8_t> breakBytes(reinterpret_cast<const uint8_t*>(kBreak), 2);
    int32_t added = 0;
    const TCharFormat typing = doc.TypingFormat;
    const TCharFormat beforeCaret = doc.FormatBeforeCaret;
    const TCharFormat afterCaret = doc.FormatAfterCaret;
    struct TKeepTyping {
        TDoc& Doc;
        const TCharFormat& Typing;
        const TCharFormat& Before;
        const TCharFormat& After;
        ~TKeepTyping() {
            Doc.TypingFormat = Typing;
            Doc.FormatBeforeCaret = Before;
            Doc.FormatAfterCaret = After;
        }
    } keepTyping{doc, typing, beforeCaret, afterCaret};
    for (int32_t p = last; p >= first; --p) {
        TPar& par = *doc.Par(p);
        if (!par.Lines || par.Lines->Count < 2 || IsRowEndPar(doc, p)) continue;
        std::vector<int32_t> starts;
        for (int32_t k = 1; k < par.Lines->Count; ++k) {
            const int32_t at = par.Lines->Get<TLine*>(k)->First;
            if (at > 0 && at < par.Length - 1 && (starts.empty() || at > starts.back())) starts.push_back(at);
        }
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            TDocPos pos;
            MakeDocPos(p, *it, pos);
            // The break takes the format of the text where it splits, not
            // whatever the last typing left.
            doc.UpdateTypingFormat(pos, true);
            doc.InsertText(breakBytes, pos, flags);
            ++added;
        }
    }
    TPostActions& post = doc.CurrentPostActions();
    if (added == 0) {
        doc.Selection->Assign(*kept);
        doc.Caret = keptCaret;
        doc.StoreSelectionInPostActions();
        return;
    }
    const int32_t end = last + added;
    MakeDocPos(end, std::max(doc.Par(end)->Length - 1, 0), post.Caret);
    post.Selection->SetRange(first, 0, end, std::max(doc.Par(end)->Length - 1, 0));
}

// ---- sorting ----

namespace {

// The story's last paragraph when it is open (a file that ended without a
// paragraph mark leaves it so); -1 otherwise. It must stay last: moved
// up, it would run into the paragraph after it, and a paragraph moved
// behind it would join it.
int32_t OpenLastPar(const TDoc& doc, int32_t story) {
    const int32_t last = doc.StoryLastPar(story);
    if (last < doc.StoryFirstPar(story) || last >= doc.Pars.Count) return -1;
    const char16_t c = doc.Par(last)->LastChar();
    return c == kCharParEnd || c == kPlainSectionBreak || c == kPlainCellEnd || c == kPlainRowEnd ? -1 : last;
}

}  // namespace

bool SortParagraphs(TDoc& doc, int32_t first, int32_t last, int32_t order) {
    if (first < 0 || last >= doc.Pars.Count || first > last) throw EEditRefused("A position lies outside the document");
    if (doc.StoryOfPar(first) != doc.StoryOfPar(last))
        throw EEditRefused("The range crosses from one story into another");
    bool sorted = false;
    // A paragraph that ends a section keeps its place: its break belongs
    // to the section's place in the text. It ends the block before it. A
    // block holding a field that runs from one paragraph into another
    // (a bookmark over paragraphs, a note of several paragraphs) stays as it
    // is: sorting could put the field's end before its start.
    const int32_t mainEnd = OpenLastPar(doc, kStoryMain);
    auto fixed = [&](int32_t i) {
        return IsRowEndPar(doc, i) || EndsCell(*doc.Par(i)) || doc.Par(i)->SectionBreak() != nullptr || i == mainEnd;
    };
    for (int32_t i = first; i <= last;) {
        if (fixed(i)) {
            ++i;
            continue;
        }
        int32_t end = i;
        if (IsTablePar(doc, i)) {
            // To the end of the cell: the paragraph with the cell-end mark.
            while (end < last && !EndsCell(*doc.Par(end)) && !IsRowEndPar(doc, end + 1)) ++end;
        } else {
            while (end < last && !IsTablePar(doc, end + 1) && !doc.Par(end + 1)->SectionBreak() && end + 1 != mainEnd)
                ++end;
        }
        bool crossing = false;
        for (int32_t k = i; k <= end && !crossing && end > i; ++k) crossing = HasCrossingFieldMarker(*doc.Par(k));
        if (end > i && !crossing) {
            auto step = std::make_unique<TSortParsOperation>(doc);
            step->FirstPar = i;
            step->LastPar = end;
            step->Descending = order == 1 ? 1 : 0;
            TSubOperation::Do(std::move(step));
            sorted = true;
        }
        i = end + 1;
    }
    if (sorted) {
        TPostActions& post = doc.CurrentPostActions();
        MakeDocPos(std::clamp(doc.Caret.Par, 0, doc.Pars.Count - 1), 0, post.Caret);
        post.Selection->SetRange(first, 0, last, std::max(doc.Par(last)->Length - 1, 0));
    }
    doc.SortNoteTexts();
    return sorted;
}

// ---- the step builders ----

void MoveParagraphsTo(TDoc& doc, int32_t first, int32_t last, int32_t target) {
    if (first < 0 || last >= doc.Pars.Count || first > last || target < 0 || target > doc.Pars.Count ||
        (target > first && target <= last))
        throw EEditRefused("The paragraphs to move lie outside the document");
    auto step = std::make_unique<TMoveParsOperation>(doc);
    step->From = first;
    step->Count = last - first + 1;
    step->To = target;
    step->FieldSafe = 1;
    TSubOperation::Do(std::move(step));
    doc.SortNoteTexts();
}

void SetMarkKind(TDoc& doc, int32_t par, int32_t pos, uint8_t kind) {
    if (par < 0 || par >= doc.Pars.Count) throw EEditRefused("A position lies outside the document");
    TSubOperation::Do(std::make_unique<TFastReplaceOperation2>(doc, par, pos, kind));
}

// ---- moving ----

void MoveParagraphs(TDoc& doc, int32_t direction) {
    const bool ranges = doc.HasSelection();
    const TDocPos anchor = ranges ? doc.Selection->GetRange(0)->Start : doc.Caret;
    doc.CheckPos(anchor);
    const int32_t story = doc.StoryOfPar(anchor.Par);
    if (story == kStoryFootnotes || story == kStoryEndnotes)
        return RefuseMove(doc, "This operation is not possible on footnotes/endnotes.");
    if (story == kStoryHeaderFooter) return RefuseMove(doc, "This operation is not possible on headers/footers.");
    if (ranges && doc.Selection->Count() > 1) {
        if (SelectionInTable(doc)) return RefuseMove(doc, "This operation is not possible on tables.");
        return RefuseMove(doc,
                          "Currently, a number of non-contiguous fragments are selected in this document. This "
                          "operation cannot be applied to such a multiple selection.\r\rPlease, select a single "
                          "fragment and try again.");
    }
    int32_t first = anchor.Par;
    int32_t last = anchor.Par;
    if (ranges) {
        const TDocRange r = *doc.Selection->GetRange(0);
        doc.CheckRange(r, true);
        first = r.Start.Par;
        last = r.End.Par;
        if (r.End.Offset == 0 && last > first) --last;
    }
    const bool tableBlock = IsTablePar(doc, first) || IsTablePar(doc, last);
    // A block never cuts a row: its ends take in their whole rows.
    if (IsTablePar(doc, first)) first = RowFirstPar(doc, first);
    if (IsTablePar(doc, last)) last = RowEndPar(doc, last);
    const int32_t storyFirst = doc.StoryFirstPar(story);
    const int32_t storyLast = doc.StoryLastPar(story);
    if (first < storyFirst || last > storyLast) return;
    const int32_t count = last - first + 1;

    int32_t to = 0;
    if (direction < 0) {
        if (first <= storyFirst) return;
        int32_t t = first - 1;
        while (t > storyFirst && doc.IsParHidden(t)) --t;
        if (IsTablePar(doc, t)) t = RowFirstPar(doc, t);
        // The paragraph before the block would end the story: it must be a
        // plain paragraph, not a table row or a section's end.
        if (last == storyLast && (IsTablePar(doc, first - 1) || doc.Par(first - 1)->SectionBreak())) return;
        if (last == OpenLastPar(doc, story)) return;
        to = t;
    } else {
        if (last >= storyLast) return;
        int32_t n = last + 1;
        if (IsTablePar(doc, n)) n = RowEndPar(doc, n);
        int32_t after = n + 1;
        while (after <= storyLast && doc.IsParHidden(after)) ++after;
        // The block would end the story: its last paragraph must not end a
        // section or a table row.
        if (after > storyLast && (doc.Par(last)->SectionBreak() || IsTablePar(doc, last))) return;
        if (after > storyLast && OpenLastPar(doc, story) >= 0) return;
        to = after;
    }

    // A field reaching from the block into the paragraphs it passes would
    // end before it starts: such a block stays.
    if (direction < 0 ? FieldSpansBlocks(doc, to, first - 1, first, last)
                      : FieldSpansBlocks(doc, first, last, last + 1, to - 1))
        return;

    const TDocPos caret = doc.Caret;
    MoveParagraphsTo(doc, first, last, to);
    const int32_t newFirst = direction < 0 ? to : to - count;
    const int32_t newLast = newFirst + count - 1;
    if (ranges || tableBlock) {
        doc.Selection->SetRange(newFirst, 0, newLast, doc.ParLength(newLast));
        if (direction < 0)
            MakeDocPos(newFirst, 0, doc.Caret);
        else
            MakeDocPos(newLast, doc.ParLength(newLast), doc.Caret);
    } else {
        MakeDocPos(newFirst + (caret.Par - first), caret.Offset, doc.Caret);
    }
    doc.StoreSelectionInPostActions();
    // Each table touched is repaired: at the target and at both ends of the
    // block (the latest index first, so the earlier ones stay valid).
    std::vector<int32_t> touched = {direction < 0 ? newLast + 1 : newFirst - 1, newFirst, newLast};
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (auto it = touched.rbegin(); it != touched.rend(); ++it)
        if (*it >= 0 && *it < doc.Pars.Count && IsTablePar(doc, *it)) doc.NormalizeTable(*it);
}

// ---- case ----

int32_t CycleCaseKind(const TDoc& doc) {
    std::u16string text;
    if (doc.HasSelection()) {
        for (const TDocRange& r : doc.Selection->Ranges()) text += TextBetween(doc, r, 0);
    } else {
        text = RangeText(doc, WordAt(doc, doc.Caret), 0);
    }
    bool lower = false;
    bool upper = false;
    for (const char16_t c : text) {
        if (IsCharLowerW(c)) lower = true;
        if (IsCharUpperW(c)) upper = true;
    }
    if (lower && !upper) return kCaseHeading;
    if (upper && !lower) return kCaseLower;
    return kCaseUpper;
}

void ChangeCase(TDoc& doc, const TCompoundFragment* selection, const TDocRange* range, const TLayoutRequest* request,
                int32_t flags, int32_t kind) {
    if (kind < kCaseKeyboardLayout || kind > kCaseHeading) throw EEditRefused("The case kind is not known");
    const TDocPos caret = doc.Caret;
    TPooledFragment started(CloneFragment(*doc.Selection));

    // The ranges.
    TPooledFragment ranges(AcquireFragment());
    bool keepSelection = (flags & kChangeCaseKeepSelection) != 0;
    auto atCaret = [&](const TDocPos& pos) {
        TDocRange r;
        if (kind == kCaseSentence) {
            r = SentenceAt(doc, pos);
        } else {
            SpanToRange(WordAt(doc, pos), r);
        }
        return r;
    };
    if (range) {
        doc.CheckRange(*range, true);
        TDocRange r = *range;
        if (IsCollapsedRange(r)) {
            if (!DocSettings.FormatWithoutSelection) return;
            // The sentence just typed: the one before the position.
            TDocPos at = r.Start;
            if (kind == kCaseSentence && at.Offset > 0) --at.Offset;
            r = atCaret(at);
            keepSelection = false;
        }
        *ranges->GetRange(0) = r;
    } else {
        const TCompoundFragment& from = selection ? *selection : *doc.Selection;
        if (IsEmptyFragment(&from)) {
            doc.CheckPos(doc.Caret);
            *ranges->GetRange(0) = atCaret(doc.Caret);
        } else {
            ranges->Assign(from);
        }
    }
    for (const TDocRange& r : ranges->Ranges()) doc.CheckRange(r, true);

    // The layouts of a keyboard-layout conversion.
    HKL source = nullptr;
    HKL target = nullptr;
    if (kind == kCaseKeyboardLayout) {
        TLayoutManager& layouts = LayoutManager();
        layouts.Load();
        if (layouts.Count() < 2) {
            const std::string name = Utf16ToUtf8(UndoName(uint8_t(28 + kind)));
            ShowMsg(vlx::Format("The \"%s\" operation requires at least two keyboard layouts to be installed.", {name}),
                    kMsgInformation, kButtonsOK);
            doc.StateFlags[kStateMessageShown] = 1;
            return;
        }
        const int32_t mode = request ? request->Mode : 0;
        auto before = [&](int32_t i) { return i > 0 ? i - 1 : layouts.Count() - 1; };
        int32_t from = layouts.CurrentIndex();
        int32_t to = before(from);
        if (mode == 1) {
            const TDocRange& r0 = *ranges->GetRange(0);
            from = layouts.IndexOfLanguage(doc.CharAttrAt(r0.Start, kCharLanguage));
            to = before(from);
        } else if (mode == 2) {
            from = request->Source;
            to = request->Target;
        }
        source = layouts.Layout(from);
        target = layouts.Layout(to);
        if (mode == 1 && !ChooseKeyboardLayouts(source, target)) return;
        if (!source || !target || layouts.IndexOf(source) < 0 || layouts.IndexOf(target) < 0)
            throw EEditRefused("The keyboard layout is not installed");
        if (source == target) return;
    }

    TParUnits units;
    std::u16string converted;
    for (TDocRange r : ranges->Ranges()) {
        // The end comes back over a final paragraph mark and over the starts
        // of paragraphs.
        while (r.End.Par > r.Start.Par && r.End.Offset == 0)
            MakeDocPos(r.End.Par - 1, doc.ParLength(r.End.Par - 1), r.End);
        if (r.End.Offset >= doc.ParLength(r.End.Par)) r.End.Offset = std::max(doc.ParLength(r.End.Par) - 1, 0);
        if (CompareDocPos(r.Start, r.End) >= 0) continue;
        const TCaseConverter converter(kind, doc.CharAttrAt(r.Start, kCharLanguage));
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            int32_t from = 0;
            int32_t to = 0;
            RangeInPar(doc, r, p, from, to);
            ReadParUnits(*doc.Par(p), units);
            from = std::clamp(from, 0, int32_t(units.Units.size()));
            to = std::clamp(to, from, int32_t(units.Units.size()));
            if (from == to) continue;
            converted = units.Units;
            if (kind == kCaseKeyboardLayout) {
                for (int32_t k = from; k < to; ++k)
                    if (units.IsText[size_t(k)])
                        converted[size_t(k)] = TLayoutManager::CharInLayout(converted[size_t(k)], source, target);
            } else if (kind == kCaseSentence || kind == kCaseHeading) {
                // Sentence by sentence, each clipped to the range.
                for (int32_t at = from; at < to;) {
                    TDocPos pos;
                    MakeDocPos(p, at, pos);
                    const TDocRange sentence = SentenceAt(doc, pos);
                    int32_t end = sentence.End.Par == p ? sentence.End.Offset : to;
                    if (end <= at) end = to;
                    end = std::min(end, to);
                    std::u16string part = converted.substr(size_t(at), size_t(end - at));
                    converter.Convert(part);
                    converted.replace(size_t(at), part.size(), part);
                    at = end;
                }
            } else {
                std::u16string part = converted.substr(size_t(from), size_t(to - from));
                converter.Convert(part);
                converted.replace(size_t(from), part.size(), part);
            }
            ReplaceChangedUnits(doc, p, units, converted);
        }
    }

    if (kind == kCaseKeyboardLayout) {
        TCharFormat language = UndefinedCharFormat();
        language[kCharLanguage] = int32_t(reinterpret_cast<uintptr_t>(target) & 0xFFFF);
        for (const TDocRange& r : ranges->Ranges())
            if (!IsCollapsedRange(r)) doc.FormatFont(nullptr, &r, language);
        ActivateKeyboardLayout(target, 0);
    }

    doc.Caret = caret;
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = caret;
    if (keepSelection)
        post.Selection->Assign(*started);
    else
        post.Selection->Clear();
}

// ---- pictures ----

void ReducePictureQuality(TDoc& doc, int32_t depth) {
    if (depth < 0 || depth > 7) throw EEditRefused("The colour depth lies outside 0..7");
    const int32_t colours = 1 << (depth + 1);
    TList found;
    CollectSelectedShapes(doc, &found, nullptr, kShapesSelectedToo | kShapesPictures);
    std::vector<TShape*> shapes;
    for (int32_t i = 0; i < found.Count; ++i) {
        TShape* shape = found.Get<TShape*>(i);
        if (!shape || !shape->Graphic || shape->IsHorizontalRule() ||
            std::find(shapes.begin(), shapes.end(), shape) != shapes.end())
            continue;
        if (shape->Graphic->ColorCount() > colours) shapes.push_back(shape);
    }
    if (shapes.empty()) return;

    RecordShapeSelection(doc);
    const int32_t total = int32_t(shapes.size());
    TProgress progress(total,
                       total == 1 ? u"Processing image ..." : FormatW(u"Processing image %d of %d ...", {1, total}));
    for (int32_t n = 0; n < total; ++n) {
        TShape& shape = *shapes[size_t(n)];
        progress.Set(n);
        std::unique_ptr<TBitmap> bitmap = shape.Graphic->CreateBitmap();
        if (!bitmap) continue;
        std::unique_ptr<TBitmap> reduced(QuantizeColors(bitmap.get(), depth, false));
        if (!reduced) continue;
        TPNGImage png;
        png.Assign(reduced.get());
        TMemoryStream stream;
        png.SaveToStream(stream);
        auto picture = std::make_unique<TDocGraphic>(&shape);
        if (!picture->AssignData(
                    std::span<const uint8_t>(static_cast<const uint8_t*>(stream.Memory), size_t(stream.Size))))
            continue;
        picture->Kind = kPicturePng;
        picture->ColorCountCache = colours;
        const int32_t par = shape.AnchorPar ? doc.Pars.IndexOf(shape.AnchorPar) : -1;
        auto step = std::make_unique<TChangeShapeGraphicOperation>(doc, shape.Handle, par);
        step->Picture = std::move(picture);
        TSubOperation::Do(std::move(step));
    }
    doc.StoreSelectionInPostActions();
    RecordShapeSelection(doc);
}

}  // namespace vlx
