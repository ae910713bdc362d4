/*
 * Checks a document's spelling in short steps and offers another language when the stored findings
 * suggest the wrong one. Each document has one pass record, in which SpellPassStep either
 * continues checking from the stored position or, once checking has finished with enough flagged
 * words, counts what each installed checker would flag. Results are stored in the paragraphs, so a
 * restarted pass moves quickly over text that is still covered. The word being typed is held back
 * in the pass record until typing rests or the caret leaves it. If the user accepts the offered
 * language, the text is marked with it as one undoable operation.
 */
#include "document/operations/background_spelling.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "document/undo_steps.h"
#include "foundation/char_classes.h"
#include "foundation/settings.h"
#include "graphics/format_attributes.h"
#include "graphics/format_records.h"
#include "proofing/spelling.h"

namespace vlx {

namespace {

// Guards the map of passes, not their contents: SpellPassOf hands out a reference that callers use
// after the lock is released.
std::mutex& PassesLock() {
    static std::mutex lock;
    return lock;
}

// Keyed by the document's address, so an entry has to go through ForgetSpellPass before another
// document can get the same address, or that document would inherit the old state. The passes are
// held by pointer so that references to them survive a rehash of the map.
std::unordered_map<const TDoc*, std::unique_ptr<TDocSpellPass>>& Passes() {
    static std::unordered_map<const TDoc*, std::unique_ptr<TDocSpellPass>> passes;
    return passes;
}

// One word of a paragraph: [Start, End) and the language of its first
// character.
struct TWordSpan {
    int32_t Start = 0;
    int32_t End = 0;
    int32_t Language = 0;
};

// The words of paragraph par that start before to, from the first word that
// ends after from; the last one may reach beyond to. Position-taking
// escapes (objects, special characters) separate words. Returns the offset
// the walk reached: the end of the last word, or to when it ended between
// words.
int32_t WordsOfPar(TDoc& doc, int32_t par, int32_t from, int32_t to, std::vector<TWordSpan>& words,
                   std::u16string* texts = nullptr, std::vector<size_t>* starts = nullptr) {
    // Only words is cleared. texts and starts are appended to, so callers pass them empty; then
    // starts[k] is the offset in texts of the characters of words[k].
    words.clear();
    TPar& p = *doc.Par(par);
    const TMemory& t = *p.Text;
    const TPlainText plain(p);
    int32_t language = DefaultCharFormat()[kCharLanguage];
    int32_t pos = 0;
    bool inWord = false;
    TWordSpan word;
    auto close = [&](int32_t end) {
        if (!inWord) return;
        inWord = false;
        word.End = end;
        // Apostrophes and quotes at the ends do not belong to the word.
        while (word.End > word.Start && IsApostropheLike(plain.Text[word.End - 1])) --word.End;
        while (word.Start < word.End && IsApostropheLike(plain.Text[word.Start])) ++word.Start;
        // A word made only of apostrophes is empty after trimming and is dropped. The strict test
        // against from keeps neighbouring pieces from reporting a word twice: with from 0 and to
        // 10, a word [8, 13) is reported and 13 returned; the next call with from 13 meets it
        // again, but 13 > 13 fails.
        if (word.End > word.Start && word.End > from) {
            if (texts && starts) {
                starts->push_back(texts->size());
                texts->append(plain.Text + word.Start, plain.Text + word.End);
            }
            words.push_back(word);
        }
    };
    const int32_t textEnd = p.Length;
    // Two counters run side by side: at is the byte offset in the stored items, pos the character
    // position used for offsets and plain.Text. Only items that take a position advance pos.
    for (int32_t at = 0; at < t.Size && pos < textEnd;) {
        const int32_t size = ItemSizeAt(t, at);
        bool wordChar = false;
        if (size == kEscapeSize) {
            const uint8_t code = EscapeCode(t.Data + at);
            if (code == kCharLanguage) language = EscapeValue(t.Data + at);
            at += size;
            // An escape without a position, such as a format change, neither ends the word nor
            // moves pos, so a word formatted in its middle stays one word. Its language remains
            // the one noted at its first character.
            if (!IsPositionCode(code)) continue;
        } else {
            at += size;
            // An apostrophe that counts as a delimiter still joins the letters around it, unless
            // the current language is an elision language, where it separates them.
            const char16_t c = plain.Text[pos];
            // Control units (paragraph, cell and row ends, breaks) separate.
            wordChar = c >= 0x20 && (IsWordDelimiter(c) == 0 || (IsApostropheLike(c) && !IsElisionLanguage(language)));
        }
        if (wordChar && !inWord) {
            // A word that starts at or after to is the next piece's.
            if (pos >= to) return pos;
            inWord = true;
            word.Start = pos;
            word.Language = language;
        } else if (!wordChar) {
            close(pos);
            if (pos >= to) return pos;
        }
        ++pos;
    }
    close(pos);
    return pos;
}

// The word of paragraph par that holds offset or ends or starts there;
// Length 0 when there is none.
TDocSpan WordAround(TDoc& doc, int32_t par, int32_t offset) {
    std::vector<TWordSpan> words;
    // The window is widened by one on each side so that words touching offset are found. For
    // offset 5 it is 4 to 6: a word [2, 5) passes because 5 > 4, and a word [5, 8) because it
    // starts before 6.
    WordsOfPar(doc, par, std::max(offset - 1, 0), offset + 1, words);
    TDocSpan span;
    for (const TWordSpan& w : words)
        if (w.Start <= offset && offset <= w.End) {
            MakeDocPos(par, w.Start, span.Pos);
            span.Length = w.End - w.Start;
            break;
        }
    return span;
}

// The line of p that holds the character at offset, -1 when p has no lines.
int32_t LineHolding(const TPar& p, int32_t offset) {
    // Callers take -1 to mean that there is no layout to go by. Otherwise the index is clamped, so
    // it can be passed to LineAt directly.
    if (p.LineCount() == 0) return -1;
    return std::clamp(p.LineOfChar(offset, INT32_MAX, false), 0, p.LineCount() - 1);
}

bool IsProofedLanguage(int32_t language) { return language != 0 && language != kNoProofingLanguage; }

// Adds the paragraph's stored findings to the pass (hidden paragraphs add
// nothing).
void TakeParFlags(TDoc& doc, int32_t i, TDocSpellPass& pass) {
    if (doc.IsParHidden(i)) return;
    bool noLanguage = false;
    if (!doc.Par(i)->GetMisspellings(&noLanguage).empty()) pass.FoundMisspellings = true;
    if (noLanguage) pass.FoundNoLanguage = true;
}

// The positions a walk covers: all of them, the end marks being separators.
int32_t TextLength(const TPar& par) { return par.Length; }

// True only if the stored result spans the whole paragraph including its end mark; a partly
// checked paragraph still needs CheckPieces.
bool CoversWholePar(const TPar& par) { return par.SpellCheckCovers(0, TextLength(par)); }

// The flagged words stored in the paragraphs of the range.
int64_t StoredFlaggedWords(const TDoc& doc, const TDocRange& range) {
    int64_t sum = 0;
    for (int32_t i = range.Start.Par; i <= range.End.Par && i < doc.Pars.Count; ++i)
        sum += int64_t(doc.Par(i)->GetMisspellings().size());
    return sum;
}

// Ends a pass. Misspellings take precedence over missing checkers when the final state is chosen,
// since both may have been found. The same function decides whether ScanStep gets work, by setting
// WrongLanguage and ScanPar.
void CompletePass(TDoc& doc, TDocSpellPass& pass, const TSpellStepContext& context) {
    pass.State = pass.FoundMisspellings ? kSpellMisspellings : pass.FoundNoLanguage ? kSpellNoLanguage : kSpellClean;
    // The language check may start.
    const size_t checkers = SpellcheckManager().InstalledLanguages().size();
    const bool enoughCheckers =
            (pass.State == kSpellNoLanguage && checkers >= 1) || (pass.State == kSpellMisspellings && checkers >= 2);
    if (!pass.LanguageAsked && !doc.HeaderFooterMode() && doc.Pars.Count < kLanguageCheckMaxPars && enoughCheckers &&
        context.QuestionAllowed) {
        const TDocRange range = BodyAndNotesRange(doc);
        // The threshold is about one flagged word for every two paragraphs: if the range ends at
        // paragraph 40, 20 flagged words start the scan and 19 do not.
        if (StoredFlaggedWords(doc, range) * 2 >= range.End.Par) {
            pass.WrongLanguage = true;
            pass.ScanPar = kScanLoading;
            pass.ScanLanguages.clear();
            pass.ScanCounts.clear();
        }
    }
    doc.RequestUiRefresh();
}

// One as-you-type step: pieces of kSpellPieceChars from the pass's position
// for at most 10 ms (at least one piece).
void CheckPieces(TDoc& doc, TDocSpellPass& pass, const TDocRange& range, const TSpellStepContext& context) {
    // Without a clock the loop condition is false after the first round, so exactly one piece is
    // handled.
    const uint64_t start = context.Clock ? context.Clock() : 0;
    do {
        TPar& par = *doc.Par(pass.Pos.Par);
        const int32_t end =
                pass.Pos.Par == range.End.Par ? std::min(range.End.Offset, TextLength(par)) : TextLength(par);
        // Text that is already covered is not checked again, but its stored findings must still
        // reach the pass, or CompletePass would choose the final state without them.
        if (par.SpellCheckCovers(pass.Pos.Offset, end)) {
            TakeParFlags(doc, pass.Pos.Par, pass);
            MakeDocPos(pass.Pos.Par + 1, 0, pass.Pos);
        } else {
            const int32_t from = pass.Pos.Offset;
            CheckParagraphSpelling(doc, pass.Pos.Par, from, std::min(from + kSpellPieceChars, end));
            // Checking may run past the requested end to finish a word, so the next piece starts
            // where the paragraph's result really ends. If the result has not moved beyond from,
            // the paragraph is left, which keeps the loop from repeating the same piece forever.
            const int32_t reached = par.Spelling().To;
            if (reached >= end || reached <= from)
                MakeDocPos(pass.Pos.Par + 1, 0, pass.Pos);
            else
                pass.Pos.Offset = reached;
        }
        if (pass.Pos.Par > range.End.Par) break;
    } while (context.Clock && context.Clock() - start < kSpellStepMs);
}

// Does one step of a running pass: a rested typed word first, then either a run of covered
// paragraphs or some pieces of unchecked text. The pass completes only when its position is beyond
// the range and no typed word is waiting.
TSpellStep PassStep(TDoc& doc, TDocSpellPass& pass, const TSpellStepContext& context) {
    pass.WrongLanguage = false;
    if (pass.TypedWordPending && context.Now - pass.LastTypingTick >= kPendingWordRestMs) {
        // This also restarts the pass, so the step ends here and the next one begins from the
        // start of the range.
        CheckPendingSpelling(doc, true);
        return TSpellStep::kChecked;
    }
    const TDocRange range = BodyAndNotesRange(doc);
    if (pass.Pos.Par < range.Start.Par) MakeDocPos(range.Start.Par, range.Start.Offset, pass.Pos);
    // Collapsed blocks (and notes whose reference lies in one) are jumped.
    while (pass.Pos.Par <= range.End.Par && pass.Pos.Par < doc.Pars.Count && doc.IsParHidden(pass.Pos.Par))
        MakeDocPos(pass.Pos.Par + 1, 0, pass.Pos);

    TSpellStep step = TSpellStep::kNothing;
    if (pass.Pos.Par <= range.End.Par && pass.Pos.Par < doc.Pars.Count) {
        int32_t skipped = 0;
        // Skipping is only possible from a paragraph's start and ends at the first paragraph that
        // is not fully covered or that holds the pending word. A step that skipped anything checks
        // no text, which keeps it short.
        if (pass.Pos.Offset == 0 && !doc.HeaderFooterMode()) {
            while (skipped < kSpellSkipPars && pass.Pos.Par <= range.End.Par) {
                const TPar& par = *doc.Par(pass.Pos.Par);
                if (!CoversWholePar(par) || (pass.TypedWordPending && pass.TypedWord.Pos.Par == pass.Pos.Par)) break;
                TakeParFlags(doc, pass.Pos.Par, pass);
                MakeDocPos(pass.Pos.Par + 1, 0, pass.Pos);
                ++skipped;
            }
        }
        if (skipped > 0) {
            step = TSpellStep::kSkipped;
        } else {
            TPar& par = *doc.Par(pass.Pos.Par);
            // A result made elsewhere (painting a visible line) that does not
            // start at the paragraph's start is begun again.
            if (par.Spelling().Generation == SpellcheckManager().Generation && par.Spelling().From > 0) {
                par.ForgetSpellCheck();
                par.ResetSpellStateIfStale();
                pass.Pos.Offset = 0;
            }
            CheckPieces(doc, pass, range, context);
            step = TSpellStep::kChecked;
        }
    }
    // With a typed word still pending the pass stays running even at the end. Otherwise it would
    // be declared finished before that word had been checked.
    const bool passedEnd = pass.Pos.Par > range.End.Par || pass.Pos.Par >= doc.Pars.Count;
    if (passedEnd && !pass.TypedWordPending) {
        CompletePass(doc, pass, context);
        return TSpellStep::kCompleted;
    }
    return step;
}

// Works in three phases chosen by ScanPar: kScanLoading loads the checkers, values from 0 up count
// flagged words from the last paragraph back to the first, and -1 leads to the decision. Progress
// is kept in the pass, so each call does a small part.
TSpellStep ScanStep(TDoc& doc, TDocSpellPass& pass, const TSpellStepContext& context) {
    const uint64_t sinceStamp = context.Now > pass.ScanStamp ? context.Now - pass.ScanStamp : 0;
    // Rest is the shorter of the user's idle time and the time since the scan last worked. A long
    // idle period alone therefore does not let one phase follow another at once; a stamp ahead of
    // Now counts as zero.
    const uint64_t rest = std::min(context.IdleMs, sinceStamp);
    const TDocRange range = BodyAndNotesRange(doc);
    TSpellcheckManager& spelling = SpellcheckManager();
    if (pass.ScanPar == kScanLoading) {
        if (rest < kScanLoadRestMs) return TSpellStep::kNothing;
        const std::vector<int32_t> languages = spelling.InstalledLanguages();
        // At most one checker is loaded per call, and moving the stamp makes the next load wait
        // for kScanLoadRestMs again. Only when all are available does the count begin.
        for (size_t k = languages.size(); k-- > 0;) {
            if (spelling.GetSpellchecker(languages[k], false)) continue;
            spelling.GetSpellchecker(languages[k], true);
            pass.ScanStamp = context.Now;
            return TSpellStep::kScanned;
        }
        pass.ScanLanguages = languages;
        // Indexed by paragraph number, with the inner vectors left empty until a paragraph is
        // first visited. Paragraphs added later lie outside this size and are passed over in the
        // counting loop.
        pass.ScanCounts.assign(size_t(std::max(range.End.Par + 1, 0)), {});
        pass.ScanPar = range.End.Par;
        if (pass.ScanLanguages.empty()) pass.WrongLanguage = false;
        return TSpellStep::kScanned;
    }
    if (pass.ScanLanguages.empty()) {
        pass.WrongLanguage = false;
        return TSpellStep::kNothing;
    }
    if (pass.ScanPar >= 0) {
        if (pass.LastScanSlice != 0 && context.Now - pass.LastScanSlice < kScanSliceGapMs) return TSpellStep::kNothing;
        const uint64_t start = context.Clock ? context.Clock() : 0;
        const size_t n = pass.ScanLanguages.size();
        do {
            const int32_t i = pass.ScanPar;
            if (i >= doc.Pars.Count || i >= int32_t(pass.ScanCounts.size())) {
                --pass.ScanPar;
                // In a do-while loop, continue goes to the condition, so the range and time limits
                // still apply to paragraphs that no longer exist.
                continue;
            }
            std::vector<TScanCount>& counts = pass.ScanCounts[size_t(i)];
            if (counts.empty()) counts.resize(n);
            const int32_t end = TextLength(*doc.Par(i));
            for (size_t k = n; k-- > 0;) {
                TSpellchecker* checker = spelling.GetSpellchecker(pass.ScanLanguages[k], true);
                TScanCount& c = counts[k];
                if (!checker || c.CheckedTo >= end) {
                    c.CheckedTo = end;
                    continue;
                }
                const int32_t to = std::min(c.CheckedTo + kSpellPieceChars, end);
                int32_t reached = to;
                c.Flagged += CountFlaggedWords(doc, i, c.CheckedTo, to, *checker, &reached);
                // Moves past a word that reached beyond the piece, and by at least one character
                // in any case, so that the paragraph is certain to be finished.
                c.CheckedTo = std::max({reached, to, c.CheckedTo + 1});
            }
            if (counts[0].CheckedTo >= end) --pass.ScanPar;
        } while (pass.ScanPar >= range.Start.Par && context.Clock && context.Clock() - start < kScanSliceMs);
        // If the range starts at paragraph 3, the count stops with ScanPar at 2, which the next
        // call would take for a paragraph still to count. Setting -1 makes the end of counting
        // unambiguous.
        if (pass.ScanPar < range.Start.Par) pass.ScanPar = -1;
        pass.ScanStamp = context.Now;
        pass.LastScanSlice = context.Now;
        return TSpellStep::kScanned;
    }
    // The decision.
    if (rest < kScanDecisionRestMs) return TSpellStep::kNothing;
    // Cleared before the result is known, so one scan leads to one decision whatever the outcome.
    pass.WrongLanguage = false;
    const int64_t own = StoredFlaggedWords(doc, range);
    int64_t characters = 0;
    for (int32_t i = range.Start.Par; i <= range.End.Par && i < doc.Pars.Count; ++i)
        characters += std::max(doc.Par(i)->Length - 1, 0);
    // The language with the fewest flagged words wins; on a tie the user's language replaces the
    // current best.
    size_t best = 0;
    std::vector<int64_t> totals(pass.ScanLanguages.size(), 0);
    for (const std::vector<TScanCount>& counts : pass.ScanCounts)
        for (size_t k = 0; k < counts.size() && k < totals.size(); ++k) totals[k] += counts[k].Flagged;
    for (size_t k = 1; k < totals.size(); ++k)
        if (totals[k] < totals[best] || (totals[k] == totals[best] && pass.ScanLanguages[k] == context.UserLanguage))
            best = k;
    const int64_t count = totals[best];
    // All three limits must hold. With 40 words flagged now and 1400 characters, a best count of
    // 12 passes (below 30, 36 and 20); with 700 characters it fails, as 12 is not below 10.
    if (!(count < own - 10 && count < own * 90 / 100 && count < characters / 70)) return TSpellStep::kNothing;
    // Set before asking, so that a refusal also keeps CompletePass from starting another scan for
    // this document.
    pass.LanguageAsked = true;
    const int32_t language = pass.ScanLanguages[best];
    if (!context.AskLanguage || !context.AskLanguage(language)) return TSpellStep::kAnswered;
    RemarkDocumentLanguage(doc, language);
    return TSpellStep::kRemarked;
}

}  // namespace

// Creates the pass on first use. The reference stays valid until ForgetSpellPass is called for the
// document, so it must not be kept beyond that.
TDocSpellPass& SpellPassOf(const TDoc& doc) {
    const std::lock_guard<std::mutex> hold(PassesLock());
    std::unique_ptr<TDocSpellPass>& pass = Passes()[&doc];
    if (!pass) pass = std::make_unique<TDocSpellPass>();
    return *pass;
}

void ForgetSpellPass(const TDoc& doc) {
    // Declared before the lock guard and therefore destroyed after it, so the pass is freed with
    // the lock already released.
    std::unique_ptr<TDocSpellPass> gone;
    const std::lock_guard<std::mutex> hold(PassesLock());
    const auto it = Passes().find(&doc);
    if (it == Passes().end()) return;
    gone = std::move(it->second);
    Passes().erase(it);
}

// Looks the pass up without creating one, so merely asking for the state adds no entry to the map.
uint8_t SpellingState(const TDoc& doc) {
    const std::lock_guard<std::mutex> hold(PassesLock());
    const auto it = Passes().find(&doc);
    return it == Passes().end() ? uint8_t(kSpellNotStarted) : it->second->State;
}

// Starts the pass over but leaves the paragraphs' stored results alone, so text still covered is
// passed over rather than checked again. The pending typed word and LanguageAsked also survive a
// restart.
void RestartSpelling(TDoc& doc) {
    TDocSpellPass& pass = SpellPassOf(doc);
    pass.State = kSpellRunning;
    pass.Generation = SpellcheckManager().Generation;
    pass.FoundMisspellings = pass.FoundNoLanguage = false;
    const TDocRange range = BodyAndNotesRange(doc);
    pass.Pos = range.Start;
    pass.WrongLanguage = false;
    pass.ScanLanguages.clear();
    pass.ScanCounts.clear();
    doc.RequestUiRefresh();
}

// An empty word or a paragraph outside the document clears the pending state. Each call sets the
// typing tick anew, so PassStep waits for a full rest after the latest one.
void NoteTypedWord(TDoc& doc, const TDocSpan& word, uint64_t now) {
    TDocSpellPass& pass = SpellPassOf(doc);
    pass.TypedWordPending = word.Length > 0 && word.Pos.Par >= 0 && word.Pos.Par < doc.Pars.Count;
    pass.TypedWord = word;
    pass.LastTypingTick = now;
}

std::optional<TDocSpan> PendingTypedWord(const TDoc& doc) {
    const std::lock_guard<std::mutex> hold(PassesLock());
    const auto it = Passes().find(&doc);
    if (it == Passes().end() || !it->second->TypedWordPending) return std::nullopt;
    return it->second->TypedWord;
}

// Records the word at the caret as still being typed; it checks nothing itself. If the word began
// on an earlier line than the caret's, that line is repainted when repaint is set.
void CheckWordAtCaret(TDoc& doc, bool repaint, uint64_t now) {
    if (!(GeneralOptions.SCFlags & kSpellAsYouType)) return;
    const TDocPos caret = doc.Caret;
    if (caret.Par < 0 || caret.Par >= doc.Pars.Count) return;
    const TDocSpan word = WordAround(doc, caret.Par, caret.Offset);
    NoteTypedWord(doc, word, now);
    if (!repaint || word.Length == 0) return;
    // A word that wrapped shows its start on the line above the caret's.
    const TPar& p = *doc.Par(caret.Par);
    const int32_t first = LineHolding(p, word.Pos.Offset);
    if (first < 0 || first >= p.LineOfChar(caret.Offset, caret.Line, true)) return;
    const TLine& line = *p.LineAt(first);
    TDocRange range;
    MakeParRange(caret.Par, line.First, line.First + line.Count, range);
    doc.RepaintFragment(range);
}

void CheckPendingSpelling(TDoc& doc, bool advance) {
    TDocSpellPass& pass = SpellPassOf(doc);
    if (!pass.TypedWordPending) return;
    const TDocSpan word = pass.TypedWord;
    // Must be cleared before checking, because CheckParagraphSpelling leaves out the pending word.
    // The word was copied first for the same reason.
    pass.TypedWordPending = false;
    const int32_t par = word.Pos.Par;
    if (par >= 0 && par < doc.Pars.Count && !doc.IsParInactive(par)) {
        const TPar& p = *doc.Par(par);
        const int32_t length = TextLength(p);
        // The paragraph may have become shorter since the word was noted, so both ends are fitted
        // to its present length.
        const int32_t start = std::clamp(word.Pos.Offset, 0, length);
        const int32_t end = std::clamp(start + word.Length, start, length);
        // From the start of the line of the character before the word: the
        // word may have left that line's end, or come to it.
        const int32_t before = LineHolding(p, std::max(start - 1, 0));
        const int32_t from = before >= 0 ? std::clamp(p.LineAt(before)->First, 0, start) : start;
        if (end > from) {
            CheckParagraphSpelling(doc, par, from, end);
            if (advance) {
                // Up to the next line's first character, which may have
                // come up to the word's line or left it.
                TDocRange range;
                MakeParRange(par, from, end, range);
                const int32_t last = LineHolding(p, end - 1);
                if (last >= 0 && last + 1 < p.LineCount())
                    range.End.Offset = std::clamp(p.LineAt(last + 1)->First + 1, end, length);
                else if (par + 1 < doc.Pars.Count && doc.StoryOfPar(par + 1) == doc.StoryOfPar(par) &&
                         !IsTablePar(doc, par + 1))
                    MakeDocPos(par + 1, std::min(1, doc.ParLength(par + 1) - 1), range.End);
                doc.RepaintFragment(range);
            }
        }
    }
    // Runs even if the word could not be checked, for example because its paragraph is gone, so
    // the pass goes over the document again without the pending word.
    RestartSpelling(doc);
}

void CheckPendingSpellingIfCaretLeft(TDoc& doc, bool advance) {
    const std::optional<TDocSpan> word = PendingTypedWord(doc);
    if (!word) return;
    const TDocPos& caret = doc.Caret;
    // A caret at either end still counts as in the word: for a word [4, 9), carets 4 to 9 leave it
    // pending and 10 has it checked. Any selection counts as having left it.
    if (doc.HasSelection() || caret.Par != word->Pos.Par || caret.Offset < word->Pos.Offset ||
        caret.Offset > word->Pos.Offset + word->Length)
        CheckPendingSpelling(doc, advance);
}

// Checks the words of [from, to) and stores the findings and the covered span in the paragraph.
// The findings also set the flags of the document's pass, whoever calls.
void CheckParagraphSpelling(TDoc& doc, int32_t par, int32_t from, int32_t to) {
    if (par < 0 || par >= doc.Pars.Count) return;
    TPar& p = *doc.Par(par);
    p.ResetSpellStateIfStale();
    std::vector<TWordSpan> words;
    std::u16string texts;
    std::vector<size_t> starts;
    const int32_t reached = WordsOfPar(doc, par, from, to, words, &texts, &starts);
    TDocSpellPass& pass = SpellPassOf(doc);
    TSpellcheckManager& spelling = SpellcheckManager();
    const bool typing = pass.TypedWordPending && pass.TypedWord.Pos.Par == par;
    int32_t checkedFrom = from;
    for (size_t k = 0; k < words.size(); ++k) {
        const TWordSpan& w = words[k];
        // A word that began before from is checked whole, so the covered span grows back to its
        // start: with from 10 and a word [7, 12), the span begins at 7.
        checkedFrom = std::min(checkedFrom, w.Start);
        // The word still being typed is left until it is finished.
        if (typing && w.Start < pass.TypedWord.Pos.Offset + pass.TypedWord.Length && w.End > pass.TypedWord.Pos.Offset)
            continue;
        TSpellchecker* checker = IsProofedLanguage(w.Language) ? spelling.GetSpellchecker(w.Language, true) : nullptr;
        if (!checker) {
            // Stored without a position, as a note about the paragraph rather than a word to mark.
            // Words in language 0 or kNoProofingLanguage come here too, since no checker is
            // requested for them.
            p.AddMisspelling(0, 0, true);
            pass.FoundNoLanguage = true;
            continue;
        }
        const std::u16string_view text(texts.data() + starts[k], size_t(w.End - w.Start));
        if (!checker->CheckWord(text)) {
            p.AddMisspelling(w.Start, w.End - w.Start, false);
            pass.FoundMisspellings = true;
        }
    }
    // The span includes a typed word that was left out above, so coverage alone does not show that
    // it was checked. PassStep therefore does not skip its paragraph, and CheckPendingSpelling
    // checks the word without asking for coverage.
    p.MarkSpellChecked(checkedFrom, std::max(reached, checkedFrom));
}

// Tries one checker on every word, whatever language the word is marked with, and stores nothing
// in the paragraph. For a paragraph outside the document reached is left untouched, so callers set
// it beforehand.
int32_t CountFlaggedWords(TDoc& doc, int32_t par, int32_t from, int32_t to, TSpellchecker& checker, int32_t* reached) {
    if (par < 0 || par >= doc.Pars.Count) return 0;
    std::vector<TWordSpan> words;
    std::u16string texts;
    std::vector<size_t> starts;
    const int32_t end = WordsOfPar(doc, par, from, to, words, &texts, &starts);
    if (reached) *reached = end;
    int32_t flagged = 0;
    for (size_t k = 0; k < words.size(); ++k)
        if (!checker.CheckWord(std::u16string_view(texts.data() + starts[k], size_t(words[k].End - words[k].Start))))
            ++flagged;
    return flagged;
}

TSpellStep SpellPassStep(TDoc& doc, const TSpellStepContext& context) {
    TDocSpellPass& pass = SpellPassOf(doc);
    if (doc.Pars.Count == 0) return TSpellStep::kNothing;
    // New checkers or options: a finished pass runs again.
    if (pass.State != kSpellNotStarted && pass.State != kSpellRunning &&
        pass.Generation != SpellcheckManager().Generation)
        RestartSpelling(doc);
    if (pass.State == kSpellRunning) return PassStep(doc, pass, context);
    if (pass.WrongLanguage && context.NotificationsShown) return ScanStep(doc, pass, context);
    return TSpellStep::kNothing;
}

// Closes the open run at pos, adding it to the fragment unless it is empty or marked as not to be
// proofed, and opens the next one there. Passing -1 as language closes the last run without
// opening one that could be added.
void LanguageRunCollector(TDoc& doc, TLanguageRuns& runs, const TDocPos& pos, int32_t language) {
    if (runs.Language >= 0 && runs.Language != kNoProofingLanguage && runs.Fragment) {
        TDocPos end = pos;
        // A run that ends at a paragraph start ends with the paragraph before.
        if (end.Offset == 0 && end.Par > runs.RunStart.Par) PosAtParTextEnd(doc, end, end.Par - 1);
        if (end.Par > runs.RunStart.Par || end.Offset > runs.RunStart.Offset) {
            TDocRange r;
            r.Start = runs.RunStart;
            r.End = end;
            runs.Fragment->Add(r);
        }
    }
    runs.RunStart = pos;
    runs.Language = language;
}

void CollectProofedText(TDoc& doc, TCompoundFragment& fragment) {
    fragment.Clear();
    TLanguageRuns runs;
    runs.Fragment = &fragment;
    const TDocRange range = BodyAndNotesRange(doc);
    for (int32_t i = range.Start.Par; i <= range.End.Par && i < doc.Pars.Count; ++i) {
        TPar& p = *doc.Par(i);
        const TMemory& t = *p.Text;
        int32_t language = DefaultCharFormat()[kCharLanguage];
        TDocPos at;
        MakeDocPos(i, 0, at);
        // Each paragraph starts in the default language, so a run in another language ends here,
        // while one in the default language continues across the boundary. If the paragraph's
        // first item changes the language again, the run opened here is empty and the collector
        // drops it.
        if (language != runs.Language) LanguageRunCollector(doc, runs, at, language);
        int32_t pos = 0;
        for (int32_t byte = 0; byte < t.Size;) {
            const int32_t size = ItemSizeAt(t, byte);
            if (size == kEscapeSize) {
                const uint8_t code = EscapeCode(t.Data + byte);
                if (code == kCharLanguage) {
                    const int32_t value = EscapeValue(t.Data + byte);
                    if (value != runs.Language) {
                        MakeDocPos(i, pos, at);
                        LanguageRunCollector(doc, runs, at, value);
                    }
                    language = value;
                }
                byte += size;
                if (IsPositionCode(code)) ++pos;
            } else {
                byte += size;
                ++pos;
            }
        }
    }
    // The last run has no language change after it, so it must be closed explicitly or it would be
    // lost.
    if (range.End.Par >= 0 && range.End.Par < doc.Pars.Count) {
        TDocPos end;
        PosAtParTextEnd(doc, end, range.End.Par);
        LanguageRunCollector(doc, runs, end, -1);
    }
}

void RemarkDocumentLanguage(TDoc& doc, int32_t language) {
    TPooledFragment fragment(AcquireFragment());
    // The ranges are collected before the edit begins, while the language marks are still
    // unchanged; the formatting then applies to all of them in one call.
    CollectProofedText(doc, *fragment);
    doc.BeginGuardedEdit();
    doc.BeginOperation(kUndoChangeDefaultLanguage);
    std::unique_ptr<TOperation> op;
    try {
        if (fragment->Count() > 0) {
            TCharFormat f = UndefinedCharFormat();
            f[kCharLanguage] = language;
            doc.FormatFont(fragment.get(), nullptr, f);
        }
        doc.ChangeDefaultLanguage(language);
        op = doc.PopOperation();
    } catch (...) {
        // The operation is taken off the document's stack and its steps are undone last first, so
        // a failure halfway leaves neither an open operation nor half-marked text. Calling the
        // steps directly avoids the selection handling and linked operation of TOperation::Undo.
        std::unique_ptr<TOperation> failed = doc.PopOperation();
        doc.EndGuardedEdit();
        if (failed && failed->Count > 0) {
            const TStateFlag undoing(doc, kStateUndoing);
            for (int32_t i = failed->Count - 1; i >= 0; --i) failed->Step(i)->Undo();
        }
        throw;
    }
    doc.EndGuardedEdit();
    // An operation without steps is simply freed, so no empty entry appears in the undo history.
    // Otherwise the field texts are recorded before the post-actions run, as
    // SnapshotFieldTextsAfter requires.
    if (op && op->Count > 0) {
        op->SnapshotFieldTextsAfter();
        doc.ApplyPostActions();
        doc.EndOperation(std::move(op));
    }
}

}  // namespace vlx
