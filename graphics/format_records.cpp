/*
 * Keeps the process-wide default formats and two append-only tables that store equal character
 * formats and equal border sets once. Callers hold a byte offset for a character format and an
 * entry number for a border set; both stay valid because stored entries are not moved within their
 * table or removed. Each table pairs its raw records with a hash index that holds only entry
 * numbers, so records and index must grow in step. The remaining functions fill, merge and compare
 * formats attribute by attribute, with the undefined value meaning "not specified". Nothing here
 * locks the shared state.
 */
#include "graphics/format_records.h"

#include <algorithm>
#include <vector>

#include "foundation/memory.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// ---- process-wide default records ----

struct TFormatDefaults {
    int32_t Language = 1033;
    TCharFormat DefaultChar;
    TCharFormat UndefinedChar;
    TCharFormat DefaultBaseChar;
    TParFormat DefaultPar;
    TParFormat UndefinedPar;
    TParFormat StyleBasePar;
    TParFormat StyleBaseParNoWidow;
    TParFormat TableCellPar;

    // Must not call anything that leads back to Defaults(), such as ClearParFormat: the static
    // there is still being initialised. That is why the undefined records are built attribute by
    // attribute.
    TFormatDefaults() {
        for (int32_t& v : UndefinedChar.Attr) v = kUndefined32;
        DefaultChar = TCharFormat{};
        // This lookup makes the font manager a requirement for the first use of any default
        // record, the paragraph ones included.
        DefaultChar[kCharFont] = int32_t(FontManager().FindRegFont(u"Times New Roman", 1)->Handle);
        DefaultChar[kCharSize] = 24;
        DefaultChar[kCharUnderlineColor] = kAutoColor;
        DefaultChar[kCharColor] = kAutoColor;
        DefaultChar[kCharHighlight] = kAutoColor;
        DefaultChar[kCharStyle] = -1;
        DefaultChar[kCharScale] = 100;
        DefaultChar[kCharLanguage] = Language;
        DefaultBaseChar = DefaultChar;
        // Font and size stay open, so that a later fill can supply them from another format.
        DefaultBaseChar[kCharFont] = kUndefined32;
        DefaultBaseChar[kCharSize] = kUndefined32;

        // SetParAttr writes the marker that fits each attribute's width; a single fill pattern for
        // the whole record would not do.
        for (int32_t n = 0; n < kParAttrCount; ++n) SetParAttr(UndefinedPar, n, kUndefined32);
        DefaultPar = TParFormat{};
        DefaultPar.LineSpacing = 240;
        DefaultPar.LineRule = 1;
        DefaultPar.OutlineLevel = 9;
        DefaultPar.Shading = kAutoColor;

        StyleBasePar = TParFormat{};
        // Indents and alignment are left undefined here, unlike in DefaultPar, where they keep
        // their initial values.
        for (const int32_t n : {kParFirstIndent, kParLeftIndent, kParRightIndent, kParAlignment})
            ClearParAttr(StyleBasePar, n);
        StyleBasePar.LineSpacing = 240;
        StyleBasePar.LineRule = 1;
        StyleBasePar.OutlineLevel = 9;
        StyleBasePar.WidowControl = 1;
        // Copied after all other fields are set, so the two records differ in widow control alone.
        StyleBaseParNoWidow = StyleBasePar;
        StyleBaseParNoWidow.WidowControl = 0;

        TableCellPar = DefaultPar;
        TableCellPar.InTable = 1;
    }
};

// Built on the first call rather than at program start, because the constructor needs the font
// manager.
TFormatDefaults& Defaults() {
    static TFormatDefaults* defaults = new TFormatDefaults;
    return *defaults;
}

// ---- hashing ----

uint64_t HashWords(const int32_t* w, int32_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int32_t i = 0; i < n; ++i) {
        // The cast stops a negative word from spreading its sign over the upper half of the hash.
        h = (h ^ uint32_t(w[i])) * 0xFF51AFD7ED558CCDull;
        // Multiplication carries differences upwards only, while the index picks slots by the low
        // bits; folding the upper half down brings them back.
        h ^= h >> 32;
    }
    return h;
}

// An open-addressing index of the entries of an append-only table: slots
// hold entry number + 1, 0 is free. Entries are never removed.
class TEntryIndex {
public:
    template <class TEqual>
    int32_t Find(uint64_t hash, TEqual&& equal) const {
        // Without slots the mask would wrap to the largest size_t and the first probe would read
        // outside the vector.
        if (Slots.empty()) return -1;
        const size_t mask = Slots.size() - 1;
        // Linear probing, wrapping at the end. Hashes are not stored, so every occupied slot on
        // the way is compared in full. The loop ends because Add keeps at least half of the slots
        // free.
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            const int32_t s = Slots[i];
            if (s == 0) return -1;
            if (equal(s - 1)) return s - 1;
        }
    }

    // Adds entry number `entry` under `hash`; rehash(entry) gives the hash of
    // an earlier entry when the index grows.
    template <class TRehash>
    void Add(uint64_t hash, int32_t entry, TRehash&& rehash) {
        // Keeps the index at most half full. The size starts at 64 and doubles, so it stays a
        // power of two as the masks need: entry 33 makes 66 > 64 and grows it to 128.
        if ((Count + 1) * 2 > Slots.size()) {
            // The new slots are allocated before anything changes, so a failed allocation leaves
            // the index as it was. After the swap, old holds the previous slots, whose positions
            // must be worked out anew for the larger mask.
            std::vector<int32_t> old(std::max<size_t>(64, Slots.size() * 2), 0);
            old.swap(Slots);
            for (const int32_t s : old)
                if (s != 0) Place(rehash(s - 1), s);
        }
        Place(hash, entry + 1);
        ++Count;
    }

private:
    // Does not look for duplicates; the caller must know that the entry is new and that a free
    // slot exists.
    void Place(uint64_t hash, int32_t slot) {
        const size_t mask = Slots.size() - 1;
        size_t i = size_t(hash) & mask;
        while (Slots[i] != 0) i = (i + 1) & mask;
        Slots[i] = slot;
    }

    std::vector<int32_t> Slots;
    size_t Count = 0;
};

// ---- the shared character-format table ----

struct TCharFormatTable {
    TMemory Entries;  // 92-byte records, appended, never shrunk
    TEntryIndex Index;
    // The offset found or added last: the lines of a paragraph ask for the
    // same format one after another.
    int32_t Last = -1;

    // Returns a copy, which stays good when a later append moves the storage.
    TCharFormat At(int32_t entry) const {
        TCharFormat f;
        std::memcpy(&f, Entries.Data + size_t(entry) * sizeof(TCharFormat), sizeof(TCharFormat));
        return f;
    }
};

TCharFormatTable& CharFormats() {
    static TCharFormatTable* table = new TCharFormatTable;
    return *table;
}

uint64_t HashCharFormat(const TCharFormat& f) { return HashWords(f.Attr, kCharAttrCount); }

// ---- the shared border-set table ----

int32_t ClampSpacing(int32_t s) { return std::clamp(s, 0, kMaxBorderSpacing); }

// The values two border sets are compared by: a border of style 255 is only
// its style; otherwise style, width, colour and the spacing clamped to
// 0..620, the inside border taking the top border's spacing.
struct TBorderKey {
    int32_t Values[5 * 4];
};

// Starts from all zeros, so the values skipped for a side without a border compare equal in
// memcmp.
TBorderKey BorderKeyOf(const TBorderSet& set) {
    TBorderKey k{};
    for (int32_t i = 0; i < 5; ++i) {
        const TBorder& b = set.Sides[i];
        int32_t* v = k.Values + i * 4;
        v[0] = b.Style;
        if (b.Style == kNoBorderStyle) continue;
        v[1] = b.Width;
        v[2] = b.Color;
        // Spacings 700 and 620 give the same key. The inside border uses the top spacing even when
        // the top side itself has no border.
        v[3] = ClampSpacing(i == kBorderInside ? set.Sides[kBorderTop].Spacing : b.Spacing);
    }
    return k;
}

uint64_t HashBorderKey(const TBorderKey& k) { return HashWords(k.Values, 5 * 4); }

struct TBorderSetTable {
    TMemory Entries;  // 140-byte records, appended, never changed
    TEntryIndex Index;
    int32_t Count = 0;

    TBorderSet At(int32_t entry) const {
        TBorderSet s;
        std::memcpy(&s, Entries.Data + size_t(entry) * sizeof(TBorderSet), sizeof(TBorderSet));
        return s;
    }

    // Adds without searching; InternBorderSet has to rule out an equal set first. The entry number
    // is the position of the record, so Count must rise with every record added.
    int32_t Append(const TBorderSet& set) {
        std::memcpy(Entries.Extend(sizeof(TBorderSet)), &set, sizeof(TBorderSet));
        const int32_t entry = Count++;
        Index.Add(HashBorderKey(BorderKeyOf(set)), entry,
                  [this](int32_t e) { return HashBorderKey(BorderKeyOf(At(e))); });
        return entry;
    }

    TBorderSetTable() {
        // Entry 0: five times "no border".
        TBorderSet none;
        InitBorderSet(none);
        Append(none);
    }
};

TBorderSetTable& BorderSets() {
    static TBorderSetTable* table = new TBorderSetTable;
    return *table;
}

}  // namespace

// ---- defaults ----

const TCharFormat& DefaultCharFormat() { return Defaults().DefaultChar; }
const TCharFormat& UndefinedCharFormat() { return Defaults().UndefinedChar; }
const TCharFormat& DefaultBaseCharFormat() { return Defaults().DefaultBaseChar; }
const TParFormat& DefaultParFormat() { return Defaults().DefaultPar; }
const TParFormat& UndefinedParFormat() { return Defaults().UndefinedPar; }
const TParFormat& StyleBaseParFormat() { return Defaults().StyleBasePar; }
const TParFormat& StyleBaseParFormatNoWidow() { return Defaults().StyleBaseParNoWidow; }
const TParFormat& TableCellParFormat() { return Defaults().TableCellPar; }

int32_t ProgramDefaultLanguage() { return Defaults().Language; }

void SetProgramDefaultLanguage(int32_t language) {
    TFormatDefaults& d = Defaults();
    // The language lives in three places that must agree. References handed out earlier see the
    // change, while copies of the records keep the old language.
    d.Language = language;
    d.DefaultChar[kCharLanguage] = language;
    d.DefaultBaseChar[kCharLanguage] = language;
}

// ---- character formats ----

int32_t FindOrAddCharFormat(const TCharFormat& format) {
    TCharFormatTable& t = CharFormats();
    // The bounds test makes sure that a whole record lies at Last before it is compared. Comparing
    // bytes works because the record is 23 32-bit values without padding.
    if (t.Last >= 0 && t.Last <= t.Entries.Size - int32_t(sizeof(TCharFormat)) &&
        std::memcmp(t.Entries.Data + t.Last, &format, sizeof(TCharFormat)) == 0)
        return t.Last;
    const uint64_t hash = HashCharFormat(format);
    const int32_t found = t.Index.Find(hash, [&](int32_t e) {
        return std::memcmp(t.Entries.Data + size_t(e) * sizeof(TCharFormat), &format, sizeof(TCharFormat)) == 0;
    });
    // The index counts entries while callers get byte offsets: entry 2 is offset 184.
    if (found >= 0) return t.Last = found * int32_t(sizeof(TCharFormat));
    const int32_t offset = t.Entries.Size;
    std::memcpy(t.Entries.Extend(sizeof(TCharFormat)), &format, sizeof(TCharFormat));
    try {
        t.Index.Add(hash, offset / int32_t(sizeof(TCharFormat)), [&t](int32_t e) { return HashCharFormat(t.At(e)); });
    } catch (...) {
        // Takes the record back if the index could not grow. Otherwise it would stay in the table
        // unindexed, and the same format would be stored again next time.
        t.Entries.SetSize(offset);
        throw;
    }
    return t.Last = offset;
}

void LoadSharedCharFormat(int32_t offset, TCharFormat& format) {
    const TCharFormatTable& t = CharFormats();
    // An offset that is negative, past the end or not at the start of a record, such as 100,
    // yields the default format instead of reading from the middle of one.
    if (offset < 0 || offset % int32_t(sizeof(TCharFormat)) != 0 || offset >= t.Entries.Size) {
        format = DefaultCharFormat();
        return;
    }
    format = t.At(offset / int32_t(sizeof(TCharFormat)));
}

int32_t SharedCharFormatCount() { return CharFormats().Entries.Size / int32_t(sizeof(TCharFormat)); }

void ClearCharFormat(TCharFormat& f) { f = UndefinedCharFormat(); }
void SetDefaultCharFormat(TCharFormat& f) { f = DefaultCharFormat(); }

void SetDefaultCharFormatArial(TCharFormat& f) {
    f = DefaultCharFormat();
    f[kCharFont] = int32_t(FontManager().FindRegFont(u"Arial", 1)->Handle);
}

bool IsCharFormatEmpty(const TCharFormat& f) {
    return std::all_of(std::begin(f.Attr), std::end(f.Attr), [](int32_t v) { return v == kUndefined32; });
}

bool HasUndefinedCharAttr(const TCharFormat& f) {
    return std::any_of(std::begin(f.Attr), std::end(f.Attr), [](int32_t v) { return v == kUndefined32; });
}

// Where the base is undefined too, the attribute stays undefined, so the result isn't necessarily
// complete.
void FillUndefinedCharAttrs(TCharFormat& f, const TCharFormat& base) {
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (f[n] == kUndefined32) f[n] = base[n];
}

void MergeCharFormat(TCharFormat& f, const TCharFormat& changes) {
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (changes[n] != kUndefined32) f[n] = changes[n];
}

// Applied to one format after another, this leaves in f only the values that all of them share.
void UndefineDifferingCharAttrs(TCharFormat& f, const TCharFormat& other) {
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (f[n] != other[n]) f[n] = kUndefined32;
}

// The counterpart of MergeCharFormat: if f was fully defined, merging the result onto the
// reference gives f back.
void ExcludeEqualCharAttrs(TCharFormat& f, const TCharFormat& reference) {
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (f[n] == reference[n]) f[n] = kUndefined32;
}

// ---- paragraph formats ----

void ClearParFormat(TParFormat& f) { f = UndefinedParFormat(); }
void SetDefaultParFormat(TParFormat& f) { f = DefaultParFormat(); }
bool IsParFormatEmpty(const TParFormat& f) { return SameParFormat(f, UndefinedParFormat()); }

void FillUndefinedParAttrs(TParFormat& f, const TParFormat& base) {
    // Each attribute is filled on its own, so the descending order does not affect the result.
    for (int32_t n = kParAttrCount - 1; n >= 0; --n)
        if (IsParAttrUndefined(f, n)) CopyParAttr(f, n, base);
}

void MergeParFormat(TParFormat& f, const TParFormat& changes) {
    for (int32_t n = 0; n < kParAttrCount; ++n)
        if (!IsParAttrUndefined(changes, n)) CopyParAttr(f, n, changes);
}

void UndefineDifferingParAttrs(TParFormat& f, const TParFormat& other) {
    for (int32_t n = 0; n < kParAttrCount; ++n)
        if (GetParAttr(f, n) != GetParAttr(other, n)) ClearParAttr(f, n);
}

void ExcludeEqualParAttrs(TParFormat& f, const TParFormat& reference) {
    // The indents go together: the left indent alone says nothing about
    // where the first line starts.
    if (f.FirstIndent == reference.FirstIndent && f.LeftIndent == reference.LeftIndent) {
        ClearParAttr(f, kParFirstIndent);
        ClearParAttr(f, kParLeftIndent);
    } else if (f.FirstIndent == 0 && reference.FirstIndent == 0) {
        // With first indents 0 and 0 but left indents 720 and 360, only the zero is dropped. With
        // -360 in both, it is kept along with the differing left indent.
        ClearParAttr(f, kParFirstIndent);
    }
    // Spacing value and rule only mean something together.
    if (f.LineSpacing == reference.LineSpacing && f.LineRule == reference.LineRule) {
        ClearParAttr(f, kParLineSpacing);
        ClearParAttr(f, kParLineRule);
    }
    // Begins after the four attributes treated in pairs above; including them would clear one half
    // of a pair.
    for (int32_t n = kParRightIndent; n < kParAttrCount; ++n)
        if (GetParAttr(f, n) == GetParAttr(reference, n)) ClearParAttr(f, n);
}

// ---- border sets ----

void InitBorderSet(TBorderSet& set) {
    set = TBorderSet{};
    for (TBorder& b : set.Sides) {
        b.Style = kNoBorderStyle;
        b.Color = kAutoColor;
        b.Spacing = 80;
    }
}

// Sets that draw alike get the same index, so callers can compare borders by comparing indexes.
// The index stays valid for the life of the program.
int32_t InternBorderSet(const TBorderSet& set) {
    TBorderSetTable& t = BorderSets();
    const TBorderKey key = BorderKeyOf(set);
    // The hash only selects where to look; the full key decides, so colliding sets are kept apart.
    const int32_t found = t.Index.Find(HashBorderKey(key), [&](int32_t e) {
        const TBorderKey other = BorderKeyOf(t.At(e));
        return std::memcmp(&other, &key, sizeof(TBorderKey)) == 0;
    });
    if (found >= 0) return found;
    // The stored copy is normalised the way the key is, so it hashes to the same value as the set
    // passed in. A spacing of 700 therefore reads back as 620.
    TBorderSet stored = set;
    for (int32_t i = kBorderLeft; i <= kBorderBottom; ++i)
        stored.Sides[i].Spacing = ClampSpacing(stored.Sides[i].Spacing);
    // Comes after the loop, so the inside border takes the top spacing already clamped.
    stored.Sides[kBorderInside].Spacing = stored.Sides[kBorderTop].Spacing;
    return t.Append(stored);
}

TBorderSet GetBorderSet(int32_t index) {
    const TBorderSetTable& t = BorderSets();
    // An index out of range falls back to entry 0, the set without borders, which the table's
    // constructor always adds.
    return t.At(index >= 0 && index < t.Count ? index : 0);
}

int32_t BorderSetCount() { return BorderSets().Count; }

}  // namespace vlx
