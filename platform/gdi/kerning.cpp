// The kerning-table reader. All numbers in font tables are big-endian; every
// read goes through TReader, which refuses reads past the end of the table
// by throwing TMalformed, caught at the two entry points.

#include "platform/gdi/kerning.h"

#include <algorithm>
#include <bit>

namespace vlx::platform::gdi {
namespace {

// Turns the bytes of a 'kern' or GPOS table into triples of first glyph, second glyph and amount.
// The two entry points wrap the table in a TReader and pass it to ReadKern or ReadGpos; the GPOS
// side steps down through nested sub-tables, cutting a new TReader with At at each offset it
// follows. Pairs reach the output through Append, which caps their number. A failed Check or read
// unwinds to the entry point, which cuts the output back to the length it had before. The pairs
// come out in table order and may repeat, so NormalizeKerning has to run before anyone searches
// them.
struct TMalformed {};

class TReader {
public:
    explicit TReader(std::span<const uint8_t> data) : Data_(data) {}

    size_t Size() const { return Data_.size(); }
    void Need(size_t offset, size_t bytes) const {
        // The second test subtracts instead of adding, so a huge offset or byte count cannot wrap
        // around and pass. In a 10-byte table Need(8, 2) passes, while Need(9, 2) throws because 2
        // > 10 - 9.
        if (offset > Data_.size() || bytes > Data_.size() - offset) throw TMalformed{};
    }
    uint16_t U16(size_t offset) const {
        Need(offset, 2);
        return uint16_t(Data_[offset] << 8 | Data_[offset + 1]);
    }
    // Reinterprets the 16 bits as two's complement: 0xFFCE becomes -50.
    int16_t S16(size_t offset) const { return int16_t(U16(offset)); }
    uint32_t U32(size_t offset) const {
        Need(offset, 4);
        // The casts come before the shifts because a plain byte would be promoted to int, where a
        // top byte of 0x80 or more shifted by 24 reaches the sign bit.
        return uint32_t(Data_[offset]) << 24 | uint32_t(Data_[offset + 1]) << 16 | uint32_t(Data_[offset + 2]) << 8 |
               uint32_t(Data_[offset + 3]);
    }
    // A sub-table at `offset`, running to the end of this one.
    TReader At(size_t offset) const {
        // An offset equal to the size is accepted and gives an empty reader; the first read from
        // it then throws.
        if (offset > Data_.size()) throw TMalformed{};
        return TReader(Data_.subspan(offset));
    }

private:
    std::span<const uint8_t> Data_;
};

void Check(bool condition) {
    if (!condition) throw TMalformed{};
}

void Append(std::vector<TGlyphKern>& out, uint16_t first, uint16_t second, int32_t amount) {
    // Counts what the caller already had in the vector too, and tests before growing it, so the
    // cap holds at all times.
    Check(out.size() < kMaxKerningPairs);
    out.push_back(TGlyphKern{first, second, amount});
}

// ---- 'kern'

void ReadFormat0(const TReader& r, size_t body, size_t end, std::vector<TGlyphKern>& out) {
    const uint16_t pairs = r.U16(body);
    // Skips the pair count and three 16-bit binary-search fields, which a linear read does not
    // need.
    const size_t first = body + 8;
    // Measured against the subtable's end, not just the table's, so the pairs cannot run on into
    // the next subtable. Three pairs need 8 + 18 bytes from `body`.
    Check(first + size_t(pairs) * 6 <= end);
    for (size_t i = 0; i < pairs; ++i) {
        const size_t p = first + i * 6;
        Append(out, r.U16(p), r.U16(p + 2), r.S16(p + 4));
    }
}

void ReadKern(const TReader& r, std::vector<TGlyphKern>& out) {
    if (r.Size() == 0) return;
    const uint16_t version = r.U16(0);
    if (version == 0) {
        // Windows: 16-bit count and lengths. Large format 0 subtables overflow
        // their 16-bit length, so the last subtable may run to the table's end.
        const uint16_t tables = r.U16(2);
        size_t offset = 4;
        for (uint16_t t = 0; t < tables; ++t) {
            const uint16_t length = r.U16(offset + 2);
            const uint16_t coverage = r.U16(offset + 4);
            // The length counts the 6-byte subtable header itself. A smaller value, zero above
            // all, would let the loop reread the same bytes as another subtable.
            Check(length >= 6);
            const bool last = t + 1 == tables;
            const size_t end = last ? r.Size() : offset + length;
            Check(end <= r.Size());
            const bool horizontal = coverage & 0x1, minimum = coverage & 0x2, crossStream = coverage & 0x4;
            // The high byte of the coverage is the format here. Subtables of other kinds are
            // stepped over, not refused.
            if ((coverage >> 8) == 0 && horizontal && !minimum && !crossStream) ReadFormat0(r, offset + 6, end, out);
            offset += length;
        }
        return;
    }
    Check(version == 1 && r.U16(2) == 0);  // Apple: 0x00010000 and 32-bit counts
    const uint32_t tables = r.U32(4);
    // A subtable takes at least its 8 header bytes, so an 80-byte table cannot hold more than 10.
    // This rejects an absurd 32-bit count before the loop starts.
    Check(tables <= r.Size() / 8);
    size_t offset = 8;
    for (uint32_t t = 0; t < tables; ++t) {
        const uint32_t length = r.U32(offset);
        const uint16_t coverage = r.U16(offset + 4);
        // The subtraction cannot wrap: reading the coverage has just proved that offset + 6 lies
        // within the table.
        Check(length >= 8 && length <= r.Size() - offset);
        // The Apple header keeps its flags in the high bits and the format in the low byte, the
        // reverse of the Windows layout above.
        const bool vertical = coverage & 0x8000, crossStream = coverage & 0x4000, variation = coverage & 0x2000;
        if ((coverage & 0xFF) == 0 && !vertical && !crossStream && !variation)
            ReadFormat0(r, offset + 8, offset + length, out);
        offset += length;
    }
}

// ---- GPOS

// Bytes of a value record and the offset of its x advance (-1: none).
size_t ValueSize(uint16_t format) { return size_t(std::popcount(unsigned(format & 0xFF))) * 2; }
int XAdvanceOffset(uint16_t format) {
    if (!(format & 0x4)) return -1;
    // A value record stores just the fields whose format bits are set, two bytes each, in bit
    // order. The x advance is bit 0x4, so the fields of bits 0x1 and 0x2 come before it: format
    // 0x5 gives offset 2, format 0x4 gives 0.
    return std::popcount(unsigned(format & 0x3)) * 2;
}

// Coverage glyphs in coverage-index order: f(glyph, index).
template <class F>
void ForEachCovered(const TReader& r, F&& f) {
    const uint16_t format = r.U16(0);
    if (format == 1) {
        const uint16_t count = r.U16(2);
        r.Need(4, size_t(count) * 2);
        for (uint16_t i = 0; i < count; ++i) f(r.U16(4 + size_t(i) * 2), size_t(i));
        return;
    }
    Check(format == 2);
    const uint16_t ranges = r.U16(2);
    r.Need(4, size_t(ranges) * 6);
    size_t work = 0;
    // Glyphs are reported while the ranges are still being checked, so a bad range can throw after
    // f has already appended pairs. The entry point's resize takes those back.
    for (uint16_t i = 0; i < ranges; ++i) {
        const size_t p = 4 + size_t(i) * 6;
        const uint16_t start = r.U16(p), end = r.U16(p + 2), index = r.U16(p + 4);
        Check(start <= end);
        work += size_t(end - start) + 1;
        Check(work <= 0x10000 * 4);  // overlapping ranges cannot add up to more
        // g is 32 bits wide because a 16-bit counter could never pass an end of 0xFFFF. A range
        // 10..12 with start index 5 reports indices 5, 6 and 7.
        for (uint32_t g = start; g <= end; ++g) f(uint16_t(g), size_t(index) + (g - start));
    }
}

// Class of every glyph below `limit` (0 for glyphs the table leaves out).
std::vector<uint16_t> ReadClasses(const TReader& r, size_t limit) {
    std::vector<uint16_t> classes(limit, 0);
    const uint16_t format = r.U16(0);
    if (format == 1) {
        const uint16_t start = r.U16(2), count = r.U16(4);
        r.Need(6, size_t(count) * 2);
        // Classes for glyphs at or above the limit are ignored, though their bytes must still be
        // present.
        for (size_t i = 0; i < count && size_t(start) + i < limit; ++i) classes[start + i] = r.U16(6 + i * 2);
        return classes;
    }
    Check(format == 2);
    const uint16_t ranges = r.U16(2);
    r.Need(4, size_t(ranges) * 6);
    size_t work = 0;
    for (uint16_t i = 0; i < ranges; ++i) {
        const size_t p = 4 + size_t(i) * 6;
        const uint16_t start = r.U16(p), end = r.U16(p + 2), cls = r.U16(p + 4);
        Check(start <= end);
        work += size_t(end - start) + 1;
        Check(work <= 0x10000 * 4);
        // Where ranges overlap, the later one overwrites the class.
        for (uint32_t g = start; g <= end && g < limit; ++g) classes[g] = cls;
    }
    return classes;
}

bool Wanted(std::span<const uint8_t> wanted, uint32_t glyph) { return glyph < wanted.size() && wanted[glyph]; }

void ReadPairFormat1(const TReader& r, std::span<const uint8_t> wanted, std::vector<TGlyphKern>& out) {
    const uint16_t format1 = r.U16(4), format2 = r.U16(6), sets = r.U16(8);
    r.Need(10, size_t(sets) * 2);
    const int advance = XAdvanceOffset(format1);
    // A pair record is the second glyph's number followed by the value records of both glyphs.
    // With format1 0x4 and format2 0 that is 2 + 2 + 0 = 4 bytes.
    const size_t recordSize = 2 + ValueSize(format1) + ValueSize(format2);
    if (advance < 0) return;
    const TReader coverage = r.At(r.U16(2));
    ForEachCovered(coverage, [&](uint16_t first, size_t index) {
        // A covered glyph without a pair set is passed over; it does not make the table malformed.
        if (index >= sets || !Wanted(wanted, first)) return;
        const TReader set = r.At(r.U16(10 + index * 2));
        const uint16_t count = set.U16(0);
        set.Need(2, size_t(count) * recordSize);
        for (size_t i = 0; i < count; ++i) {
            const size_t p = 2 + i * recordSize;
            const uint16_t second = set.U16(p);
            const int16_t amount = set.S16(p + 2 + size_t(advance));
            if (amount != 0 && Wanted(wanted, second)) Append(out, first, second, amount);
        }
    });
}

void ReadPairFormat2(const TReader& r, std::span<const uint8_t> wanted, std::vector<TGlyphKern>& out) {
    const uint16_t format1 = r.U16(4), format2 = r.U16(6);
    const uint16_t class1Count = r.U16(12), class2Count = r.U16(14);
    const int advance = XAdvanceOffset(format1);
    const size_t recordSize = ValueSize(format1) + ValueSize(format2);
    // Checks the whole class matrix at once. 3 first classes by 4 second classes with 2-byte
    // records need 24 bytes after the 16-byte header.
    r.Need(16, size_t(class1Count) * class2Count * recordSize);
    if (advance < 0 || class1Count == 0 || class2Count == 0) return;
    const size_t limit = wanted.size();
    const std::vector<uint16_t> classes1 = ReadClasses(r.At(r.U16(8)), limit);
    const std::vector<uint16_t> classes2 = ReadClasses(r.At(r.U16(10)), limit);
    // The wanted glyphs of each second class.
    std::vector<std::vector<uint16_t>> members(class2Count);
    // Turns the glyph-to-class map around. Wanted glyphs that the class table leaves out have
    // class 0 and so land in members[0]. The cast to 16 bits loses nothing, as ReadGposKerning
    // cuts `wanted` to 0x10000 entries.
    for (size_t g = 0; g < limit; ++g)
        if (wanted[g] && classes2[g] < class2Count) members[classes2[g]].push_back(uint16_t(g));
    // The non-zero amounts of each first class, met lazily.
    struct TEntry {
        uint16_t Class2;
        int16_t Amount;
    };
    std::vector<std::vector<TEntry>> rows(class1Count);
    std::vector<uint8_t> rowRead(class1Count, 0);
    const TReader coverage = r.At(r.U16(2));
    ForEachCovered(coverage, [&](uint16_t first, size_t) {
        if (!Wanted(wanted, first)) return;
        // The index is in range: Wanted has just shown that `first` is below wanted.size(), the
        // length of classes1.
        const uint16_t c1 = classes1[first];
        if (c1 >= class1Count) return;
        // Many first glyphs share a class, so its row is scanned once and kept. The flag is
        // separate from the row because a row that was read may well be empty.
        if (!rowRead[c1]) {
            rowRead[c1] = 1;
            for (uint16_t c2 = 0; c2 < class2Count; ++c2) {
                // Rows run by first class. With 4 second classes, 4-byte records and advance 2,
                // the cell c1 = 2, c2 = 1 is at 16 + (2 * 4 + 1) * 4 + 2 = 54.
                const size_t p = 16 + (size_t(c1) * class2Count + c2) * recordSize + size_t(advance);
                const int16_t amount = r.S16(p);
                if (amount != 0 && !members[c2].empty()) rows[c1].push_back(TEntry{c2, amount});
            }
        }
        for (const TEntry& e : rows[c1])
            for (uint16_t second : members[e.Class2]) Append(out, first, second, e.Amount);
    });
}

void ReadGpos(const TReader& r, std::span<const uint8_t> wanted, std::vector<TGlyphKern>& out) {
    if (r.Size() == 0) return;
    Check(r.U16(0) == 1);
    // Goes straight to the feature list without consulting the script list, so 'kern' features
    // count whatever script or language uses them.
    const TReader features = r.At(r.U16(6));
    const TReader lookups = r.At(r.U16(8));
    // The lookups of every 'kern' feature, in lookup order.
    const uint16_t lookupCount = lookups.U16(0);
    lookups.Need(2, size_t(lookupCount) * 2);
    // Flags rather than a list: a lookup named by several features is read once.
    std::vector<uint8_t> used(lookupCount, 0);
    const uint16_t featureCount = features.U16(0);
    features.Need(2, size_t(featureCount) * 6);
    for (size_t i = 0; i < featureCount; ++i) {
        const size_t p = 2 + i * 6;
        if (features.U32(p) != 0x6B65726Eu) continue;  // 'kern'
        const TReader feature = features.At(features.U16(p + 4));
        const uint16_t indices = feature.U16(2);
        feature.Need(4, size_t(indices) * 2);
        for (size_t k = 0; k < indices; ++k) {
            const uint16_t index = feature.U16(4 + k * 2);
            if (index < lookupCount) used[index] = 1;
        }
    }
    // The order matters to the result, since NormalizeKerning lets the earliest of equal pairs
    // win.
    for (size_t l = 0; l < lookupCount; ++l) {
        if (!used[l]) continue;
        const TReader lookup = lookups.At(lookups.U16(2 + l * 2));
        const uint16_t type = lookup.U16(0), subtables = lookup.U16(4);
        // Type 2 is pair adjustment; type 9 is an extension that wraps another type behind a
        // 32-bit offset.
        if (type != 2 && type != 9) continue;
        lookup.Need(6, size_t(subtables) * 2);
        for (size_t s = 0; s < subtables; ++s) {
            TReader sub = lookup.At(lookup.U16(6 + s * 2));
            if (type == 9) {
                Check(sub.U16(0) == 1);
                if (sub.U16(2) != 2) continue;
                // The 32-bit offset counts from the start of the extension subtable, not from the
                // lookup.
                sub = sub.At(sub.U32(4));
            }
            const uint16_t format = sub.U16(0);
            if (format == 1) {
                ReadPairFormat1(sub, wanted, out);
            } else if (format == 2) {
                ReadPairFormat2(sub, wanted, out);
            } else {
                throw TMalformed{};
            }
        }
    }
}

}  // namespace

bool ReadKernTable(std::span<const uint8_t> table, std::vector<TGlyphKern>& out) {
    const size_t before = out.size();
    try {
        ReadKern(TReader(table), out);
        return true;
    } catch (const TMalformed&) {
    } catch (const std::bad_alloc&) {}
    // Shrinks to the old length, so pairs from an earlier call survive a failure of this one.
    out.resize(before);
    return false;
}

bool ReadGposKerning(std::span<const uint8_t> table, std::span<const uint8_t> wanted, std::vector<TGlyphKern>& out) {
    const size_t before = out.size();
    // Glyph numbers in these tables are 16 bits, so marks beyond that could never match.
    if (wanted.size() > 0x10000) wanted = wanted.first(0x10000);
    try {
        ReadGpos(TReader(table), wanted, out);
        return true;
    } catch (const TMalformed&) {
    } catch (const std::bad_alloc&) {}
    out.resize(before);
    return false;
}

void NormalizeKerning(std::vector<TGlyphKern>& pairs) {
    // Must be stable: equal pairs keep the order in which they were appended, and the unique step
    // below keeps the first.
    std::stable_sort(pairs.begin(), pairs.end(), [](const TGlyphKern& a, const TGlyphKern& b) {
        return a.First != b.First ? a.First < b.First : a.Second < b.Second;
    });
    auto same = [](const TGlyphKern& a, const TGlyphKern& b) { return a.First == b.First && a.Second == b.Second; };
    pairs.erase(std::unique(pairs.begin(), pairs.end(), same), pairs.end());
    // Comes after the duplicates are gone, so an early zero still overrides a later amount: (5, 7,
    // 0) followed by (5, 7, -30) leaves no pair at all.
    std::erase_if(pairs, [](const TGlyphKern& p) { return p.Amount == 0; });
}

}  // namespace vlx::platform::gdi
