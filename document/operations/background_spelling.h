#pragma once
// The background spelling pass of a document and its language check.
//
// The pass walks the body and the notes (the header or footer being
// edited, in that mode) a small piece at a time, marks the misspelled words
// in the paragraphs and keeps the document's spelling state, which the
// status bar shows. When it ends with many flagged words, a language scan
// measures the text against every installed spelling checker; when another
// language fits far better, the user is asked whether the whole document is
// in that language, and on Yes the text is re-marked in one undoable
// operation. The main window's spelling timer drives it (one step a tick).

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "document/position.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TSpellchecker;

// The document's spelling state.
enum TSpellPassState : uint8_t {
    kSpellDisabled = 0,
    kSpellNotStarted = 1,
    kSpellClean = 2,         // complete without findings
    kSpellNoLanguage = 3,    // complete; words without language or without a checker
    kSpellMisspellings = 4,  // complete with potential misspellings
    kSpellRunning = 5,       // in progress
};

// One step checks at least this many characters (whole words).
inline constexpr int32_t kSpellPieceChars = 32;
// One step checks pieces for at most this many milliseconds.
inline constexpr uint64_t kSpellStepMs = 10;
// A step may skip this many paragraphs whose stored result is current.
inline constexpr int32_t kSpellSkipPars = 1024;
// A word being typed is checked after this much rest from the keyboard.
inline constexpr uint64_t kPendingWordRestMs = 5000;
// The language check leaves documents of this many paragraphs alone.
inline constexpr int32_t kLanguageCheckMaxPars = 16384;
// The language scan: a checker is loaded after this much rest, slices run
// at most every kScanSliceGapMs for at most kScanSliceMs, and the decision
// waits for kScanDecisionRestMs of rest.
inline constexpr uint64_t kScanLoadRestMs = 3000;
inline constexpr uint64_t kScanSliceGapMs = 31;
inline constexpr uint64_t kScanSliceMs = 10;
inline constexpr uint64_t kScanDecisionRestMs = 5000;
// The scan position while the checkers are still being loaded.
inline constexpr int32_t kScanLoading = 0x7FFFFFFF;
// The optional message that asks about the document's language.
inline constexpr uint8_t kLanguageQuestionMessage = 41;
inline constexpr char kLanguageQuestion[] =
        "This document contains text that is potentially marked as belonging to a wrong language or dialect. As a "
        "result, the Vellumix AutoCorrect, spellchecker, and various tools might work incorrectly regarding this "
        "document.\r\rDoes this document contain text belonging exclusively to the following language/dialect:\r\r%s";

// What the language scan counted in one paragraph for one checker.
struct TScanCount {
    int32_t Flagged = 0;    // words the checker flags
    int32_t CheckedTo = 0;  // offset up to which the paragraph was scanned
};

// What the pass keeps for one document.
struct TDocSpellPass {
    uint8_t State = kSpellNotStarted;
    // Set while the pass runs, from the paragraphs it met.
    bool FoundMisspellings = false;
    bool FoundNoLanguage = false;
    // Where the pass goes on.
    TDocPos Pos;
    // The word being typed (the typing code notes it): its span and the
    // tick (MainWindowNow's clock) of its last keystroke.
    bool TypedWordPending = false;
    TDocSpan TypedWord;
    uint64_t LastTypingTick = 0;
    // The checker generation the pass started with.
    int32_t Generation = 0;
    // The language check: asked once per document; the suspicion; the scan
    // position (kScanLoading while loading, negative when complete).
    bool LanguageAsked = false;
    bool WrongLanguage = false;
    int32_t ScanPar = kScanLoading;
    // The installed checkers' languages at the scan's start, and per
    // paragraph (by index) one count per checker, made on first use.
    std::vector<int32_t> ScanLanguages;
    std::vector<std::vector<TScanCount>> ScanCounts;
    // When the scan last worked or loaded (the next load and the decision
    // wait for rest from it, as from the user's input), and when its last
    // slice ran.
    uint64_t ScanStamp = 0;
    uint64_t LastScanSlice = 0;
};

// The document's pass, made (not started) on first use.
TDocSpellPass& SpellPassOf(const TDoc& doc);
// Forgets a document's pass (when it is freed).
void ForgetSpellPass(const TDoc& doc);
// The document's spelling state (kSpellNotStarted for a document the pass
// has not met).
uint8_t SpellingState(const TDoc& doc);

// Starts the pass again from the start of the body (of the header or
// footer being edited, in that mode): state 5, no findings. Each recorded
// edit, undo and redo, and a new checker generation call it; a word being
// typed stays pending.
void RestartSpelling(TDoc& doc);
// Makes word the word being typed (none when it is empty), typed at now.
void NoteTypedWord(TDoc& doc, const TDocSpan& word, uint64_t now);
// The word being typed, or none.
std::optional<TDocSpan> PendingTypedWord(const TDoc& doc);
// While spelling as you type is on, the word the caret stands in or at an
// end of becomes the word being typed (no word there leaves none). With
// repaint, the line where the word starts is repainted when it lies above
// the caret's line: the word has wrapped. The typing code calls it after
// each typed word character and after a deleted one.
void CheckWordAtCaret(TDoc& doc, bool repaint, uint64_t now);
// Checks the word being typed now (a delimiter was typed after it, the
// caret left it, or the keyboard rested): the text from the start of the
// line holding the character before it to its end. No word is pending
// afterwards and the pass starts again. With advance, the checked text is
// repainted up to the first character of the next line. Nothing when no
// word is pending.
void CheckPendingSpelling(TDoc& doc, bool advance);
// A placed caret checks the word being typed (with advance) once it stands
// outside the word or text is selected.
void CheckPendingSpellingIfCaretLeft(TDoc& doc, bool advance);

// Marks the misspelled words of [from, to) of paragraph par (whole words,
// widened to the words that the ends cut) and records the range as
// checked; adds to the pass's findings. Words of the no-proofing language
// or of a language without a checker give the paragraph's no-language mark.
void CheckParagraphSpelling(TDoc& doc, int32_t par, int32_t from, int32_t to);
// The words of [from, to) of paragraph par that checker flags (the
// language of the text left aside); reached: where the last word ended.
int32_t CountFlaggedWords(TDoc& doc, int32_t par, int32_t from, int32_t to, TSpellchecker& checker,
                          int32_t* reached = nullptr);

// What the caller of a step gives it.
struct TSpellStepContext {
    uint64_t Now = 0;     // MainWindowNow's clock
    uint64_t IdleMs = 0;  // since the user's last key or mouse input
    // The milliseconds that measure the scan's slice.
    std::function<uint64_t()> Clock;
    // Every pending notification has been shown (the scan waits until then).
    bool NotificationsShown = true;
    // The user's default language (a tie between checkers goes to it).
    int32_t UserLanguage = 0;
    // Whether the language question may be asked (optional message 41 on,
    // or off with Yes remembered).
    bool QuestionAllowed = true;
    // Asks the language question for the language; true on Yes.
    std::function<bool(int32_t language)> AskLanguage;
};

// What one step did.
enum class TSpellStep : uint8_t {
    kNothing,
    kChecked,    // checked a piece
    kSkipped,    // skipped paragraphs whose result is current
    kCompleted,  // the pass ended (the state is 2, 3 or 4)
    kScanned,    // the language scan loaded checkers or scanned a slice
    kAnswered,   // the language question was asked (and answered No)
    kRemarked,   // the document was re-marked in the chosen language
};

// One step of the document's pass or language scan.
TSpellStep SpellPassStep(TDoc& doc, const TSpellStepContext& context);

// Collects the runs of text whose language is not the no-proofing
// language: the walker calls LanguageRunCollector at each change of
// language, at the paragraph starts where the language differs and once
// after the last paragraph.
struct TLanguageRuns {
    TCompoundFragment* Fragment = nullptr;
    TDocPos RunStart;
    int32_t Language = -1;  // of the open run; -1 before the first
};
void LanguageRunCollector(TDoc& doc, TLanguageRuns& runs, const TDocPos& pos, int32_t language);
// The text of the body and the notes that is not marked with the
// no-proofing language, into fragment.
void CollectProofedText(TDoc& doc, TCompoundFragment& fragment);
// Gives that text the language and makes it the document's default
// language, in one undoable operation.
void RemarkDocumentLanguage(TDoc& doc, int32_t language);

}  // namespace vlx
