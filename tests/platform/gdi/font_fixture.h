/*
 * Assembles big-endian font bytes in plain vectors, so that a test knows each glyph, width and
 * name it put in. BuildCffFont makes the tables one by one, takes two of them from Cff and
 * NameTable, and hands the lot to Sfnt, which writes the directory and the padded data.
 * BuildCollection joins such finished files and moves their table offsets. One glyph list feeds
 * the outlines, hmtx and cmap, so these have to stay in step when one of them changes.
 */
#pragma once
// Small font files made by the tests themselves: a font with compact (CFF)
// outlines and chosen names, style and advances, and collections of fonts.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vlx::test {

// The position in the list decides the glyph id (the first entry is glyph 1); Advance is in font
// units, 1000 to the em.
struct TFixtureGlyph {
    char16_t Code;
    uint16_t Advance;
};

namespace fixture_detail {

inline void U8(std::vector<uint8_t>& o, uint32_t v) { o.push_back(uint8_t(v)); }
// Keeps the low 16 bits, high byte first, so a negative value comes out in two's complement: -200
// is written as FF 38.
inline void U16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v >> 8));
    o.push_back(uint8_t(v));
}
inline void U32(std::vector<uint8_t>& o, uint32_t v) {
    U16(o, v >> 16);
    U16(o, v & 0xFFFF);
}
// Overwrites bytes that must already be there; the vector is not grown, so at + 4 may not exceed
// its size.
inline void Put32(std::vector<uint8_t>& o, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) o[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
inline uint32_t Get32(const std::vector<uint8_t>& o, size_t at) {
    return uint32_t(o[at]) << 24 | uint32_t(o[at + 1]) << 16 | uint32_t(o[at + 2]) << 8 | o[at + 3];
}
// A CFF number in its five-byte form, so that sizes are known in advance.
inline void CffInt(std::vector<uint8_t>& o, int32_t v) {
    U8(o, 29);
    U32(o, uint32_t(v));
}
// A charstring number (16-bit form).
inline void CsInt(std::vector<uint8_t>& o, int32_t v) {
    // Holds -32768 to 32767 only: an advance of 40000 would be stored as -25536.
    U8(o, 28);
    U16(o, uint32_t(uint16_t(int16_t(v))));
}
// Offsets count from the byte before the item data, so the first is 1, and there is one more of
// them than items: sizes 3 and 4 give 1, 4, 8. An empty INDEX is the two count bytes alone.
inline void Index(std::vector<uint8_t>& o, const std::vector<std::vector<uint8_t>>& items) {
    U16(o, uint32_t(items.size()));
    if (items.empty()) return;
    U8(o, 2);  // offsets of two bytes
    uint32_t at = 1;
    U16(o, at);
    for (const auto& item : items) U16(o, at += uint32_t(item.size()));
    for (const auto& item : items) o.insert(o.end(), item.begin(), item.end());
}

// The top DICT stands before the parts whose absolute offsets it holds. Its size is therefore
// worked out first, and its fixed-length numbers are written once the other parts exist.
inline std::vector<uint8_t> Cff(const std::vector<TFixtureGlyph>& glyphs) {
    std::vector<std::vector<uint8_t>> strings;
    // .notdef, then a square per glyph.
    {
        std::vector<uint8_t> cs;
        CsInt(cs, 500);
        U8(cs, 14);
        strings.push_back(cs);
    }
    for (const TFixtureGlyph& g : glyphs) {
        std::vector<uint8_t> cs;
        // An extra number before the first move is the width, relative to nominalWidthX; that is 0
        // here, so the advance itself is stored.
        CsInt(cs, g.Advance);
        CsInt(cs, 50);
        CsInt(cs, 0);
        U8(cs, 21);  // rmoveto, the width first
        // An advance of 600 gives a box from x 50 to 550. Advances up to 100 get a box 10 wide, so
        // the outline never collapses. Three lines are enough because endchar closes the path.
        CsInt(cs, g.Advance > 100 ? g.Advance - 100 : 10);
        U8(cs, 6);  // hlineto
        CsInt(cs, 500);
        U8(cs, 7);  // vlineto
        CsInt(cs, -(g.Advance > 100 ? g.Advance - 100 : 10));
        U8(cs, 6);
        U8(cs, 14);  // endchar
        strings.push_back(cs);
    }
    std::vector<uint8_t> nameIndex, stringIndex, subrIndex, charset, charStrings, priv;
    Index(nameIndex, {std::vector<uint8_t>{'V', 'l', 'x', 'T', 'e', 's', 't'}});
    Index(stringIndex, {});
    Index(subrIndex, {});
    // Format 0 leaves out .notdef. The name ids below follow the position and not Code, so names
    // and characters agree only for codes that run up from A.
    U8(charset, 0);
    for (size_t i = 0; i < glyphs.size(); ++i) U16(charset, uint32_t(34 + i));  // standard names A, B, C ...
    Index(charStrings, strings);
    U8(priv, 139);
    U8(priv, 20);  // defaultWidthX 0
    U8(priv, 139);
    U8(priv, 21);  // nominalWidthX 0
    // Four five-byte numbers and three operators make 23 bytes, and the INDEX around them adds 7.
    // An entry added to the top DICT must be counted here, or the offsets after it go wrong. With
    // the seven-letter name the charset starts at 4 + 14 + 30 + 2 + 2 = 52.
    const size_t topDictSize = 5 + 1 + 5 + 1 + 5 + 5 + 1;
    const size_t topIndexSize = 2 + 1 + 4 + topDictSize;
    const size_t charsetAt = 4 + nameIndex.size() + topIndexSize + stringIndex.size() + subrIndex.size();
    const size_t charStringsAt = charsetAt + charset.size();
    const size_t privateAt = charStringsAt + charStrings.size();
    std::vector<uint8_t> top;
    CffInt(top, int32_t(charsetAt));
    U8(top, 15);
    CffInt(top, int32_t(charStringsAt));
    U8(top, 17);
    CffInt(top, int32_t(priv.size()));
    CffInt(top, int32_t(privateAt));
    U8(top, 18);
    std::vector<uint8_t> topIndex;
    Index(topIndex, {top});
    // The order of the parts in the loop below must match the order in which the offsets were
    // summed.
    std::vector<uint8_t> out{1, 0, 4, 1};
    for (const auto* part : {&nameIndex, &topIndex, &stringIndex, &subrIndex, &charset, &charStrings, &priv})
        out.insert(out.end(), part->begin(), part->end());
    return out;
}

inline std::vector<uint8_t> NameTable(const std::u16string& family, const std::u16string& postScript) {
    std::vector<uint8_t> o;
    U16(o, 0);
    U16(o, 2);
    // The strings start after the 6-byte header and two 12-byte records; a third name changes this
    // and the count.
    U16(o, 6 + 2 * 12);
    const std::pair<uint16_t, const std::u16string*> names[] = {{1, &family}, {6, &postScript}};
    uint32_t at = 0;
    for (const auto& [id, text] : names) {
        U16(o, 3);
        U16(o, 1);
        U16(o, 0x409);
        U16(o, id);
        U16(o, uint32_t(text->size() * 2));
        U16(o, at);
        at += uint32_t(text->size() * 2);
    }
    for (const auto& [id, text] : names)
        for (char16_t c : *text) U16(o, c);
    return o;
}

// Tables are written in the order given, so the caller passes them sorted by tag, as readers may
// search the directory.
inline std::vector<uint8_t> Sfnt(uint32_t version, std::vector<std::pair<uint32_t, std::vector<uint8_t>>> tables) {
    std::vector<uint8_t> o;
    U32(o, version);
    const uint32_t n = uint32_t(tables.size());
    uint32_t h = 1, log2 = 0;
    // Finds the largest power of two not above n for the search fields: 8 tables give h 8 and log2
    // 3, written as 128, 3 and 0.
    while (n >= 2 * h) {
        h *= 2;
        ++log2;
    }
    U16(o, n);
    U16(o, 16 * h);
    U16(o, log2);
    U16(o, n * 16 - 16 * h);
    size_t at = 12 + 16 * n;
    for (auto& [tag, data] : tables) {
        uint32_t sum = 0;
        std::vector<uint8_t> padded = data;
        // The checksum and the next offset use the size rounded up to four (13 becomes 16), while
        // the directory records the true length.
        padded.resize((padded.size() + 3) & ~size_t(3), 0);
        for (size_t i = 0; i < padded.size(); i += 4) sum += Get32(padded, i);
        U32(o, tag);
        U32(o, sum);
        U32(o, uint32_t(at));
        U32(o, uint32_t(data.size()));
        at += padded.size();
    }
    for (auto& [tag, data] : tables) {
        o.insert(o.end(), data.begin(), data.end());
        o.resize((o.size() + 3) & ~size_t(3), 0);
    }
    return o;
}

constexpr uint32_t Tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

}  // namespace fixture_detail

// An OpenType font with CFF outlines: glyph 0 .notdef, glyph i + 1 the
// square of glyphs[i] (codes ascending, one run), a Windows Unicode cmap (or
// with symbolMap a Windows symbol cmap), the family and PostScript names, and
// the style bits (1 bold, 2 italic).
inline std::vector<uint8_t> BuildCffFont(const std::u16string& family, uint16_t macStyle,
                                         const std::vector<TFixtureGlyph>& glyphs, bool symbolMap = false) {
    using namespace fixture_detail;
    const uint32_t count = uint32_t(glyphs.size() + 1);
    std::vector<uint8_t> head;
    U32(head, 0x00010000);
    U32(head, 0x00010000);
    U32(head, 0);
    U32(head, 0x5F0F3CF5);
    U16(head, 0x000B);
    U16(head, 1000);
    for (int i = 0; i < 4; ++i) U32(head, 0);  // created, modified
    U16(head, 0);
    U16(head, 0);
    U16(head, 1000);
    U16(head, 1000);
    U16(head, macStyle);
    U16(head, 8);
    U16(head, 2);
    U16(head, 0);
    U16(head, 0);
    uint16_t maxAdvance = 500;
    for (const auto& g : glyphs) maxAdvance = std::max(maxAdvance, g.Advance);
    std::vector<uint8_t> hhea;
    U32(hhea, 0x00010000);
    U16(hhea, 800);
    U16(hhea, uint16_t(-200));
    U16(hhea, 0);
    U16(hhea, maxAdvance);
    U16(hhea, 0);
    U16(hhea, 0);
    U16(hhea, maxAdvance);
    U16(hhea, 1);
    U16(hhea, 0);
    U16(hhea, 0);
    for (int i = 0; i < 4; ++i) U16(hhea, 0);
    U16(hhea, 0);
    // Every glyph has its own advance and bearing pair in hmtx, so this equals the glyph count.
    U16(hhea, count);
    std::vector<uint8_t> hmtx;
    U16(hmtx, 500);
    U16(hmtx, 0);
    for (const auto& g : glyphs) {
        U16(hmtx, g.Advance);
        // The left bearing equals the x of the first move in the outline.
        U16(hmtx, 50);
    }
    std::vector<uint8_t> maxp;
    U32(maxp, 0x00005000);
    U16(maxp, count);
    // cmap: one format 4 segment per glyph and the closing one.
    std::vector<uint8_t> cmap;
    const uint32_t segs = uint32_t(glyphs.size() + 1);
    U16(cmap, 0);
    U16(cmap, 1);
    U16(cmap, 3);
    U16(cmap, symbolMap ? 0 : 1);
    U32(cmap, 12);
    U16(cmap, 4);
    // A 14-byte header, a 2-byte pad and four 16-bit arrays of segs entries.
    U16(cmap, 16 + 8 * segs);
    U16(cmap, 0);
    U16(cmap, segs * 2);
    uint32_t h = 1, log2 = 0;
    while (segs >= 2 * h) {
        h *= 2;
        ++log2;
    }
    U16(cmap, 2 * h);
    U16(cmap, log2);
    U16(cmap, 2 * segs - 2 * h);
    for (const auto& g : glyphs) U16(cmap, g.Code);
    U16(cmap, 0xFFFF);
    U16(cmap, 0);
    for (const auto& g : glyphs) U16(cmap, g.Code);
    U16(cmap, 0xFFFF);
    // The delta is added modulo 65536: for A as glyph 1, 1 - 65 is stored as 65472, and 65 + 65472
    // wraps to 1.
    for (size_t i = 0; i < glyphs.size(); ++i) U16(cmap, uint16_t(i + 1 - glyphs[i].Code));
    // The closing segment sends 0xFFFF to glyph 0, since 0xFFFF + 1 wraps. The zero range offsets
    // that follow mean that the deltas alone decide.
    U16(cmap, 1);
    for (uint32_t i = 0; i < segs; ++i) U16(cmap, 0);
    std::vector<uint8_t> post;
    U32(post, 0x00030000);
    U32(post, 0);
    U16(post, uint16_t(-100));
    U16(post, 50);
    for (int i = 0; i < 5; ++i) U32(post, 0);
    // PostScript names hold no spaces: Vlx Bad with style 0 becomes VlxBad-Regular.
    std::u16string postScript;
    for (char16_t c : family)
        if (c != u' ') postScript.push_back(c);
    postScript += macStyle == 0 ? u"-Regular" : macStyle == 1 ? u"-Bold" : macStyle == 2 ? u"-Italic" : u"-BoldItalic";
    return Sfnt(Tag('O', 'T', 'T', 'O'), {{Tag('C', 'F', 'F', ' '), Cff(glyphs)},
                                          {Tag('c', 'm', 'a', 'p'), cmap},
                                          {Tag('h', 'e', 'a', 'd'), head},
                                          {Tag('h', 'h', 'e', 'a'), hhea},
                                          {Tag('h', 'm', 't', 'x'), hmtx},
                                          {Tag('m', 'a', 'x', 'p'), maxp},
                                          {Tag('n', 'a', 'm', 'e'), NameTable(family, postScript)},
                                          {Tag('p', 'o', 's', 't'), post}});
}

// A collection of the fonts (each a single-face font file), in their order.
inline std::vector<uint8_t> BuildCollection(const std::vector<std::vector<uint8_t>>& fonts) {
    using namespace fixture_detail;
    std::vector<uint8_t> out{'t', 't', 'c', 'f'};
    U32(out, 0x00010000);
    U32(out, uint32_t(fonts.size()));
    const size_t offsets = out.size();
    // Room for the offsets is kept free first, because a font's start is known only when those
    // before it are in.
    out.resize(out.size() + 4 * fonts.size(), 0);
    for (size_t f = 0; f < fonts.size(); ++f) {
        out.resize((out.size() + 3) & ~size_t(3), 0);
        const size_t base = out.size();
        Put32(out, offsets + 4 * f, uint32_t(base));
        out.insert(out.end(), fonts[f].begin(), fonts[f].end());
        const size_t tables = size_t(out[base + 4]) << 8 | out[base + 5];
        for (size_t t = 0; t < tables; ++t) {
            // Table offsets count from the start of the whole file, so each moves by the font's
            // own start. In a collection of two the first font starts at 20, and a table at 140
            // moves to 160.
            const size_t entry = base + 12 + 16 * t + 8;
            Put32(out, entry, Get32(out, entry) + uint32_t(base));
        }
    }
    return out;
}

// A file that can't be opened gives an empty vector, not an error.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace vlx::test
