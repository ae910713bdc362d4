// The spelling state of a paragraph: the range already checked and the
// misspelled words, valid for one generation of the spelling module.

#include <algorithm>

#include "document/document.h"
#include "document/paragraph.h"
#include "proofing/spelling.h"

namespace vlx {

namespace {

// Misspelled words sit in two 32-bit fields while there are at most three small ones, and move to
// MisspellArray in the paragraph's extras when they no longer fit. MarkSpellChecked and
// AddMisspelling first drop state of another generation, so old and new results never mix.
// SpellCheckCovers compares the generation itself, while GetMisspellings returns what is stored
// without comparing it.
constexpr uint32_t kPackedForm = 0x80000000u;
constexpr uint32_t kMisspellMark = 0x40000000u;
constexpr uint32_t kArrayCountMask = 0x3FFFFFFFu;
constexpr int32_t kMaxPacked = 3;

// The position takes the upper ten bits and the length the lower six: position 5 with length 7
// gives 327, and 327 >> 6 is 5, 327 & 63 is 7. AddMisspelling checks both ranges before packing.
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
    EditSpelling() = TParSpelling{generation};
    if (TParExtras* extras = ExtrasIfAny()) {
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<TMisspelling>().swap(extras->MisspellArray);
        extras->SpellExtra.reset();
    }
    DropEmptyExtras();
    if (Doc) {
        const int32_t index = Index();
        // The scan position is only raised here, never lowered.
        if (index >= 0 && Doc->SpellScanPar < index) Doc->SpellScanPar = index;
    }
}

void TPar::MarkSpellChecked(int32_t from, int32_t to) {
    if (from == to) return;
    ResetSpellStateIfStale();
    TParSpelling& s = EditSpelling();
    // Both ends at zero mean that nothing has been checked yet.
    if (s.From == 0 && s.To == 0) {
        s.From = from;
        s.To = to;
    } else if (from <= s.To && to >= s.From) {
        // Only one interval is kept. With 0 to 10 stored, 10 to 20 touches it and gives 0 to 20,
        // while 15 to 20 leaves it as it was.
        s.From = std::min(s.From, from);
        s.To = std::max(s.To, to);
    }
}

bool TPar::SpellCheckCovers(int32_t from, int32_t to) const {
    const TParSpelling& s = Spelling();
    return s.Generation == SpellcheckManager().Generation && s.From <= from && to <= s.To;
}

void TPar::AddMisspelling(int32_t pos, int32_t length, bool flag) {
    ResetSpellStateIfStale();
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
    const bool packedBefore = (Spelling().MisspellCount & kPackedForm) || current.empty();
    const auto count = int32_t(current.size());
    if (packedBefore && count < kMaxPacked && pos >= 0 && pos < 1024 && length >= 0 && length < 64) {
        TMisspelling pairs[kMaxPacked];
        std::copy(current.begin(), current.end(), pairs);
        pairs[count] = added;
        const int32_t n = count + 1;
        TParSpelling& s = EditSpelling();
        s.MisspellCount = kPackedForm | mark | (uint32_t(n) << 28) | PackPair(pairs[0]);
        s.MisspellData = (n > 1 ? PackPair(pairs[1]) : 0u) | (n > 2 ? uint32_t(PackPair(pairs[2])) << 16 : 0u);
        return;
    }
    // The copy is needed because current may view the very array that is replaced below.
    std::vector<TMisspelling> all(current.begin(), current.end());
    all.push_back(added);
    std::vector<TMisspelling>& array = EditExtras().MisspellArray;
    array.swap(all);
    TParSpelling& s = EditSpelling();
    s.MisspellCount = mark | uint32_t(array.size());
    s.MisspellData = 0;
}

std::span<const TMisspelling> TPar::GetMisspellings(bool* flag) const {
    const TParSpelling& s = Spelling();
    if (flag) *flag = (s.MisspellCount & kMisspellMark) != 0;
    if (s.MisspellCount & kPackedForm) {
        static thread_local TMisspelling scratch[kMaxPacked];
        return {scratch, size_t(Unpack(s.MisspellCount, s.MisspellData, scratch))};
    }
    const std::vector<TMisspelling>& array = Extra().MisspellArray;
    // The smaller of the stored count and the array's size keeps the span inside the array.
    const size_t n = std::min<size_t>(s.MisspellCount & kArrayCountMask, array.size());
    return {array.data(), n};
}

}  // namespace vlx
