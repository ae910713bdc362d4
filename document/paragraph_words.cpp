// Words of a paragraph: where words break, the word and phrase index of
// the overused-words tool, and the paragraph's spelling state.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "foundation/char_classes.h"
#include "foundation/strings.h"
#include "graphics/font_manager.h"
#include "proofing/spelling.h"

namespace vlx {

// Cuts a paragraph into words and short phrases and keeps them as an index, with the spelling
// state held beside it. CollectWords lets TWordCollector walk the stored text once; it gathers one
// sentence at a time and writes that sentence's words and phrases when it closes. The result is
// then ordered by sentence and start, and a second list sorted by text points back into it. While
// kParWordsCurrent is set, later calls only renew the stamp. The spelling functions do not use
// this index; they depend on the generation of the spelling module.
bool TPar::IsWordBreakAt(char16_t ch, int32_t pos) const {
    if (IsWordDelimiter(ch) != 0) return true;
    if (!IsApostropheLike(ch)) return false;
    TCharFormat format;
    // An apostrophe breaks a word only in an elision language, so the language in force at this
    // place has to be looked up; other characters are settled before this costlier step.
    RawCharFormatAt(pos + 1, format);
    return IsElisionLanguage(format[kCharLanguage]);
}

namespace {

constexpr int32_t kLanguageNone = 1024;  // no proofing
constexpr int32_t kMaxPhraseWords = 32;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsInteger(std::u16string_view w) {
    // One sign is allowed and at least one digit must follow: "-12" passes, while "-", "--5" and
    // an empty word do not.
    if (!w.empty() && (w[0] == u'-' || w[0] == u'+')) w.remove_prefix(1);
    return !w.empty() && std::all_of(w.begin(), w.end(), IsDigit);
}

// The characters that keep a phrase from running on past a separator.
bool BreaksPhrase(std::u16string_view sep) { return sep.find_first_of(u"\"()[]{}") != std::u16string_view::npos; }

// Appends one record: the stamp at byte 0, start at 4, end at 8, then the number and phrase flags.
// The stamp stays zero until CollectWords fills it in at its end. CollectWords reads and writes
// these offsets directly, so a change of layout must be made there too.
void WriteEntry(TMemory& entries, int32_t start, int32_t end, bool number, bool phrase) {
    uint8_t* p = entries.Extend(kWordEntrySize);
    WriteInt(p, 0);
    WriteInt(p + 4, start);
    WriteInt(p + 8, end);
    p[12] = number;
    p[13] = phrase;
    p[14] = 0;
}

// The sentence number itself is stored in the list's object slot. It is not an address and must
// never be dereferenced.
void* SentenceObject(int32_t n) { return reinterpret_cast<void*>(intptr_t(n)); }
int32_t SentenceOf(const TStringList& list, int32_t i) {
    return int32_t(reinterpret_cast<intptr_t>(list.GetObject(i)));
}

// Gathers the words of one sentence together with the separators around them. Separators[k] is the
// text before word k, and closing the sentence adds one more after the last word; the phrase
// building relies on that extra element.
class TWordCollector {
public:
    TWordCollector(TPar& par, TParWords& words) : Par(par), Words(words) {}

    void Run() {
        TDoc* doc = Par.Doc;
        ParIndex = Par.Index();
        // Sentence and link lookups need a document and the paragraph's index in it, so without
        // them the index stays empty.
        if (Par.Length <= 1 || !doc || ParIndex < 0) return;
        SentenceEnd = SentenceEndFrom(0);
        if (SentenceEnd == 0) return;

        const TPlainText plain(Par);
        // The walk starts from the default character format; the escapes met on the way then
        // change the language and the font from that point on.
        Language = DefaultCharFormat()[kCharLanguage];
        SymbolFont = RegFontOf(THandle(DefaultCharFormat()[kCharFont]))->Symbol;
        const TMemory& t = *Par.Text;
        int32_t pos = 0;
        // Two counters run here: at is the byte offset in the stored text, pos the character
        // position. Escapes that only change the format advance at alone, which keeps pos in step
        // with the plain text and the sentence ends.
        for (int32_t at = 0; at < t.Size;) {
            const int32_t size = ItemSizeAt(t, at);
            if (size == kEscapeSize) {
                const uint8_t code = EscapeCode(t.Data + at);
                const int32_t value = EscapeValue(t.Data + at);
                at += size;
                if (code == kCharLanguage) {
                    Language = value;
                } else if (code == kCharFont) {
                    const TRegFont* font = RegFontOf(THandle(value));
                    if (!font) throw EDamagedParagraph();
                    SymbolFont = font->Symbol;
                }
                if (!IsPositionCode(code)) continue;
                // The sentence check comes before the item is handled, so that an item standing at
                // the sentence end already belongs to the next sentence.
                AtPosition(pos);
                EndWord(pos);
                const int32_t kind = value & 0xFF;
                const bool hyphen =
                        code == kEscSpecialChar && (kind == kCharNonBreakingHyphen || kind == kCharOptionalHyphen);
                // The hyphen is kept apart from other objects because CloseSentence does not split
                // phrases at a '-' separator.
                Separator += hyphen ? u'-' : u' ';
            } else {
                at += size;
                AtPosition(pos);
                Unit(plain.Text, pos);
            }
            ++pos;
        }
        // No further position follows to end the last word and sentence, so they are closed here.
        EndWord(pos);
        CloseSentence();
    }

private:
    struct TWord {
        std::u16string Text;
        int32_t Start = 0;
        int32_t End = 0;
        bool Number = false;
    };

    int32_t SentenceEndFrom(int32_t offset) const {
        TDocPos pos;
        MakeDocPos(ParIndex, offset, pos);
        const TDocRange sentence = SentenceAt(*Par.Doc, pos);
        // A sentence that runs on into another paragraph gets an end that is never reached; Run
        // then closes it at the end of this paragraph.
        return sentence.End.Par == ParIndex ? sentence.End.Offset : INT32_MAX;
    }

    void AtPosition(int32_t pos) {
        if (pos != SentenceEnd) return;
        EndWord(pos);
        CloseSentence();
        const int32_t next = SentenceEndFrom(pos + 1);
        // An end that does not lie beyond pos would never be met again, so the rest of the
        // paragraph is then taken as one sentence.
        SentenceEnd = next > pos ? next : INT32_MAX;
    }

    void Unit(const char16_t* plain, int32_t pos) {
        // Characters in a symbol font are not letters whatever their codes, so they end the word
        // and count as a space.
        if (SymbolFont) {
            EndWord(pos);
            Separator += u' ';
            return;
        }
        const char16_t c = NormalizeQuoteChar(plain[pos]);
        const bool currency = c == u'#' || c == u'$' || c == 0x20AC;
        const bool delimiter = IsWordDelimiter(c) != 0 || (c == u'\'' && IsElisionLanguage(Language));
        // The signs tested as currency stay in the word even where they are delimiters, so "$5" is
        // one word.
        if (!delimiter || currency) {
            if (Word.empty()) {
                WordStart = pos;
                // What was gathered since the last word becomes the separator before this one. It
                // is pushed when the word starts, so EndWord finds it at the back of Separators.
                Separators.push_back(std::move(Separator));
                Separator.clear();
            }
            Word += c;
            return;
        }
        // 1,000 and 3.14 and 1/2 and 10:30 stay one word.
        const bool inNumber = (c == u',' || c == u'.' || c == u'/' || c == u':') && !Word.empty() &&
                              IsDigit(Word.back()) && pos + 1 < Par.Length && IsDigit(plain[pos + 1]);
        // A digit is needed on both sides: in "12, 13" the comma is followed by a space and ends
        // the word.
        if (inNumber) {
            Word += c;
            return;
        }
        EndWord(pos);
        Separator += c;
    }

    void EndWord(int32_t end) {
        // Callers need not know whether a word is open; without one nothing happens and the
        // separator goes on growing.
        if (Word.empty()) return;
        std::u16string w = std::move(Word);
        Word.clear();
        bool keep = true;
        TDocPos start;
        MakeDocPos(ParIndex, WordStart, start);
        const TDocSpan link = LinkOrFileAt(*Par.Doc, start);
        // A word is dropped only if it lies wholly inside the link or file name; one that reaches
        // past either end is kept.
        if (link.Length > 0 && link.Pos.Offset <= WordStart && end <= link.Pos.Offset + link.Length) keep = false;
        if (keep && Language != kLanguageNone) {
            TSpellchecker* checker = SpellcheckManager().GetSpellchecker(Language, true);
            while (checker && w.size() > 1 && w[0] == u'\'' && checker->CheckWord(w)) w.erase(0, 1);
            if (!w.empty() && w.back() == u'\'')
                w.pop_back();
            else if (w.find(u'\'') != std::u16string::npos)
                NormalizeWordApostrophes(w, Language, true);
        }
        if (w.empty() || w == u"&") keep = false;
        if (!keep) {
            // The dropped word stands as a space between its neighbours.
            Separator = Separators.back() + u' ' + Separator;
            // Popping keeps one separator for each kept word, as the indexes in CloseSentence
            // require.
            Separators.pop_back();
            return;
        }
        const bool number = IsInteger(w) || ParseNumberOrDate(w, Language);
        // The text is the form used for counting, while start and end stay positions in the
        // paragraph, so the text's length need not equal end - start.
        SentenceWords.push_back({OverusedWordForm(Par.Doc, w, Language), WordStart, end, number});
    }

    void CloseSentence() {
        Separators.push_back(std::move(Separator));
        Separator.clear();
        for (std::u16string& sep : Separators) {
            for (size_t i = sep.find(u"  "); i != std::u16string::npos; i = sep.find(u"  ", i + 1)) sep.erase(i, 1);
            // A sentence that opens with a word has an empty first separator; the space gives
            // front() and back() below something to read.
            if (sep.empty()) sep.push_back(u' ');
        }
        const auto n = int32_t(SentenceWords.size());
        for (const TWord& w : SentenceWords) Add(w.Text, w.Start, w.End, w.Number, false);
        for (int32_t i = 0; i < n; ++i) {
            // Phrases neither start after a hyphen nor end before one. If "a", "well", "known",
            // "man" have '-' between the middle two, the phrases are "a well-known", "a well-known
            // man", "well-known" and "well-known man".
            if (Separators[size_t(i)].back() == u'-') continue;
            std::u16string phrase = SentenceWords[size_t(i)].Text;
            bool number = SentenceWords[size_t(i)].Number;
            // The limit gives each word at most 32 phrases, so the index of a very long sentence
            // does not grow with the square of its words.
            for (int32_t j = i + 1; j < n && j <= i + kMaxPhraseWords; ++j) {
                const std::u16string& sep = Separators[size_t(j)];
                // Each longer phrase would contain this separator too, so the search from word i
                // ends here.
                if (BreaksPhrase(sep)) break;
                phrase += sep;
                phrase += SentenceWords[size_t(j)].Text;
                // One number anywhere marks the whole phrase, and the mark stays as the phrase
                // grows.
                number = number || SentenceWords[size_t(j)].Number;
                if (Separators[size_t(j) + 1].front() != u'-')
                    Add(phrase, SentenceWords[size_t(i)].Start, SentenceWords[size_t(j)].End, number, true);
            }
        }
        SentenceWords.clear();
        Separators.clear();
        ++Sentence;
    }

    void Add(const std::u16string& text, int32_t start, int32_t end, bool number, bool phrase) {
        // The text and its record are written as a pair, because record i is later found by the
        // index of item i.
        Words.Items->AddObjectW(text, SentenceObject(Sentence));
        WriteEntry(Words.Entries, start, end, number, phrase);
    }

    TPar& Par;
    TParWords& Words;
    int32_t ParIndex = -1;
    int32_t SentenceEnd = 0;
    int32_t Sentence = 0;
    int32_t Language = 0;
    bool SymbolFont = false;
    std::u16string Word;
    int32_t WordStart = 0;
    std::u16string Separator;
    std::vector<std::u16string> Separators;  // before each word of the sentence, then the one after the last
    std::vector<TWord> SentenceWords;
};

}  // namespace

void TPar::CollectWords(int32_t stamp) {
    // The index is rebuilt only when the flag is clear. The lists of an earlier build are emptied
    // and reused.
    if (!(Flags & kParWordsCurrent)) {
        ResolveRuns();
        std::unique_ptr<TParWords>& words = EditExtras().Words;
        if (!words) {
            words = std::make_unique<TParWords>();
        } else {
            words->Items->Clear();
            words->Sorted->Clear();
            words->Entries.SetSize(0);
        }
        TWordCollector(*this, *words).Run();
        TStringList& items = *words->Items;
        TMemory& entries = words->Entries;
        if (items.Count > 1) {
            // By sentence, then by start position, the entries moving along.
            QuickSortIndexed(
                    0, items.Count - 1,
                    [&](int32_t i, int32_t j) {
                        // The list item and its record must change places together, or a text
                        // would end up with another's positions.
                        items.Exchange(i, j);
                        uint8_t held[kWordEntrySize];
                        std::memcpy(held, entries.Data + i * kWordEntrySize, kWordEntrySize);
                        std::memcpy(entries.Data + i * kWordEntrySize, entries.Data + j * kWordEntrySize,
                                    kWordEntrySize);
                        std::memcpy(entries.Data + j * kWordEntrySize, held, kWordEntrySize);
                    },
                    [&](int32_t i, int32_t j) {
                        const int32_t a = SentenceOf(items, i);
                        const int32_t b = SentenceOf(items, j);
                        // Words are written before phrases, so starts run backwards within a
                        // sentence: "red car" gives red at 0, car at 4, then the phrase at 0. The
                        // sort moves car to the end. Entries with the same sentence and start
                        // compare as equal, so no order between them may be relied on.
                        if (a != b) return a < b ? -1 : 1;
                        const int32_t sa = ReadInt(entries.Data + i * kWordEntrySize + 4);
                        const int32_t sb = ReadInt(entries.Data + j * kWordEntrySize + 4);
                        return sa < sb ? -1 : sa > sb ? 1 : 0;
                    });
        }
        // The items by text, each pointing back at its index.
        TStringList& sorted = *words->Sorted;
        // This must follow the sort above, since the stored indexes refer to the final order of
        // the items.
        for (int32_t i = 0; i < items.Count; ++i)
            sorted.AddObjectW(items.GetW(i), reinterpret_cast<void*>(intptr_t(i)));
        sorted.Sort();
        // The flag is set last: if the collector throws on damaged text, it stays clear and the
        // next call builds again.
        Flags |= kParWordsCurrent;
    }
    TParWords& words = *EditExtras().Words;
    // The stamp is renewed in all records on every call, also when the index was already current.
    for (int32_t i = 0; i < words.Items->Count; ++i) WriteInt(words.Entries.Data + i * kWordEntrySize, stamp);
}

// ---- the spelling state of a paragraph ----

namespace {

// In MisspellCount bit 31 tells the packed form and bit 30 is a separate mark. The packed form
// holds the number of pairs in bits 28 and 29 and the first pair in the low 16 bits; the array
// form uses the low 30 bits as a count.
constexpr uint32_t kPackedForm = 0x80000000u;
constexpr uint32_t kMisspellMark = 0x40000000u;
constexpr uint32_t kArrayCountMask = 0x3FFFFFFFu;
constexpr int32_t kMaxPacked = 3;

// The largest pair, position 1023 with length 63, gives 65535 and just fills the 16 bits. A
// greater length would run into the position.
uint16_t PackPair(const TMisspelling& m) { return uint16_t(m.Pos * 64 + m.Length); }
TMisspelling UnpackPair(uint32_t v) { return {int32_t((v & 0xFFFF) >> 6), uint16_t(v & 63)}; }

// The up to three pairs of the packed form.
int32_t Unpack(uint32_t count, uint32_t data, TMisspelling* out) {
    const auto n = int32_t((count >> 28) & 3);
    const uint32_t words[kMaxPacked] = {count & 0xFFFF, data & 0xFFFF, data >> 16};
    for (int32_t i = 0; i < n; ++i) out[i] = UnpackPair(words[i]);
    return n;
}

}  // namespace

void TPar::ResetSpellStateIfStale() {
    const int32_t generation = SpellcheckManager().Generation;
    if (generation == Spelling().Generation) return;
    // Replacing the whole record drops the checked range, the packed words and the mark together;
    // the array form lives in the extras and is cleared separately.
    EditSpelling() = TParSpelling{generation};
    if (TParExtras* extras = ExtrasIfAny()) {
        std::vector<TMisspelling>().swap(extras->MisspellArray);
        extras->SpellExtra.reset();
    }
    // This comes after the clearing, which may have removed the last thing the extras held.
    DropEmptyExtras();
    if (Doc) {
        const int32_t index = Index();
        if (index >= 0 && Doc->SpellScanPar < index) Doc->SpellScanPar = index;
    }
}

void TPar::MarkSpellChecked(int32_t from, int32_t to) {
    if (from == to) return;
    ResetSpellStateIfStale();
    TParSpelling& s = EditSpelling();
    if (s.From == 0 && s.To == 0) {
        s.From = from;
        s.To = to;
    } else if (from <= s.To && to >= s.From) {
        s.From = std::min(s.From, from);
        s.To = std::max(s.To, to);
    }
}

bool TPar::SpellCheckCovers(int32_t from, int32_t to) const {
    const TParSpelling& s = Spelling();
    // Being const, this cannot reset stale state, so a different generation simply counts as not
    // covered.
    return s.Generation == SpellcheckManager().Generation && s.From <= from && to <= s.To;
}

void TPar::AddMisspelling(int32_t pos, int32_t length, bool flag) {
    ResetSpellStateIfStale();
    // With flag set only the mark is stored; pos and length are not used.
    if (flag) {
        EditSpelling().MisspellCount |= kMisspellMark;
        return;
    }
    const TMisspelling added{pos, uint16_t(std::clamp(length, 0, 0xFFFF))};
    const auto current = GetMisspellings();
    if (std::any_of(current.begin(), current.end(),
                    [&](const TMisspelling& m) { return m.Pos == added.Pos && m.Length == added.Length; }))
        return;
    const uint32_t mark = Spelling().MisspellCount & kMisspellMark;
    // An empty state may start in packed form. Once words are in the array they stay there until a
    // reset, even if the next one would fit a pair.
    const bool packedBefore = (Spelling().MisspellCount & kPackedForm) || current.empty();
    const auto count = int32_t(current.size());
    // A fourth word, a position of 1024 or a length of 64 fails this test and moves the whole list
    // to the array.
    if (packedBefore && count < kMaxPacked && pos >= 0 && pos < 1024 && length >= 0 && length < 64) {
        TMisspelling pairs[kMaxPacked];
        std::copy(current.begin(), current.end(), pairs);
        pairs[count] = added;
        const int32_t n = count + 1;
        TParSpelling& s = EditSpelling();
        s.MisspellCount = kPackedForm | mark | (uint32_t(n) << 28) | PackPair(pairs[0]);
        // The second pair goes into the low half and the third into the high half: (10, 4) and
        // (20, 5) pack to 644 and 1285, stored as 644 | 1285 << 16.
        s.MisspellData = (n > 1 ? PackPair(pairs[1]) : 0u) | (n > 2 ? uint32_t(PackPair(pairs[2])) << 16 : 0u);
        return;
    }
    std::vector<TMisspelling> all(current.begin(), current.end());
    all.push_back(added);
    std::vector<TMisspelling>& array = EditExtras().MisspellArray;
    array.swap(all);
    TParSpelling& s = EditSpelling();
    // Assigning the count without kPackedForm is what switches readers to the array; the mark is
    // carried over.
    s.MisspellCount = mark | uint32_t(array.size());
    s.MisspellData = 0;
}

std::span<const TMisspelling> TPar::GetMisspellings(bool* flag) const {
    const TParSpelling& s = Spelling();
    if (flag) *flag = (s.MisspellCount & kMisspellMark) != 0;
    if (s.MisspellCount & kPackedForm) {
        // The packed words are unpacked into one buffer per thread, so the span holds only until
        // the next call on that thread, even for another paragraph. Copy the words to keep them
        // longer.
        static thread_local TMisspelling scratch[kMaxPacked];
        return {scratch, size_t(Unpack(s.MisspellCount, s.MisspellData, scratch))};
    }
    const std::vector<TMisspelling>& array = Extra().MisspellArray;
    const size_t n = std::min<size_t>(s.MisspellCount & kArrayCountMask, array.size());
    return {array.data(), n};
}

}  // namespace vlx
