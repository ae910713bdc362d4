// The Word binary structures the reader shares: the FIB's fields, sprm
// lengths of both versions, the colour palette and the small mappings.

#include <array>

#include "formats/office/doc/doc_reader.h"
#include "graphics/format_records.h"

namespace vlx {

namespace {

// Word 6 sprm lengths (opcode included); 255 a one-byte length follows the
// opcode, 0 unknown.
constexpr std::array<uint8_t, 256> MakeWord6Lengths() {
    // Entries not assigned below stay 0, and WordSprmLength hands that 0 straight back as
    // "unknown". A loop that steps through a property list by the returned length has to stop on
    // it, as it would otherwise stay at the same opcode.
    std::array<uint8_t, 256> t{};
    const uint8_t two[] = {4,   5,   6,   7,   8,   9,   10,  11,  13,  14,  24,  25,  29,  37,
                           44,  50,  51,  65,  66,  67,  71,  75,  85,  86,  87,  88,  89,  90,
                           91,  92,  94,  98,  100, 102, 104, 117, 118, 119, 131, 132, 138, 139,
                           142, 143, 146, 147, 150, 151, 152, 153, 158, 159, 162, 163, 185, 186};
    const uint8_t three[] = {2,   16,  17,  18,  19,  21,  22,  26,  27,  28,  30,  31,  32,  33,  34,  35,  36,  38,
                             39,  40,  41,  42,  43,  45,  46,  47,  48,  49,  69,  72,  80,  93,  96,  97,  99,  101,
                             107, 109, 110, 121, 122, 123, 124, 140, 141, 144, 145, 148, 149, 154, 155, 156, 157, 160,
                             161, 164, 165, 166, 167, 168, 169, 170, 171, 182, 183, 184, 189, 195, 197, 198};
    const uint8_t variable[] = {3, 12, 15, 52, 68, 73, 74, 81, 103, 105, 106, 108, 120, 133, 191};
    for (const uint8_t s : two) t[s] = 2;
    for (const uint8_t s : three) t[s] = 3;
    for (const uint8_t s : variable) t[s] = 255;
    t[20] = 5;
    t[70] = 5;
    t[95] = 4;
    t[83] = 1;
    t[82] = 1;
    t[136] = 4;
    t[137] = 4;
    t[187] = 13;
    t[192] = 5;
    t[193] = 6;
    t[194] = 5;
    t[196] = 5;
    t[199] = 6;
    t[200] = 5;
    return t;
}
// Filled at compile time and indexed by a one-byte opcode, so the 256 entries cover each possible
// index.
constexpr std::array<uint8_t, 256> kWord6Lengths = MakeWord6Lengths();

}  // namespace

TWordFib ParseWordFib(const TDocBytes& fib) {
    TWordFib f;
    const uint16_t ident = fib.U16(0);
    // This one test picks the layout for the rest of the function: an ident other than 0xA5EC is
    // read with the Word 6 offsets.
    f.Word97 = ident == 0xA5EC;
    const uint16_t flags = fib.U16(0x0A);
    f.Complex = (flags & 0x0004) != 0;
    f.Encrypted = (flags & 0x0100) != 0;
    f.TableOne = (flags & 0x0200) != 0;
    f.Lid = fib.U16(0x06);
    f.FcMin = fib.U32(0x18);
    if (f.Word97) {
        f.OwnFile = fib.U32(kFibProductOffset) == kOwnWordProduct;
        // The offsets are not evenly spaced: 0x58 is stepped over after the headers. Index 4, the
        // endnotes, is therefore read from 0x60, where the writer puts its endnote length.
        const uint32_t at[] = {0x4C, 0x50, 0x54, 0x5C, 0x60, 0x64, 0x68};
        for (int i = 0; i < 7; ++i) f.StoryLength[i] = fib.U32(at[i]);
        // One offset for each TPair value, in the order of the enum; the fc lies at the offset and
        // the lcb four bytes on. kClx, value 16, gives 0x1A2, the place the writer's
        // WritePieceTable fills. A new enum value needs its offset at the same index in both
        // tables.
        const uint32_t pairs[TWordFib::kPairCount] = {0xA2,  0xAA,  0xB2,  0xCA,  0xF2,  0xFA,  0x102, 0x112, 0x11A,
                                                      0x122, 0x12A, 0x142, 0x14A, 0x152, 0x192, 0x19A, 0x1A2, 0x20A,
                                                      0x212, 0x21A, 0x2E2, 0x2EA, 0x1DA, 0x1E2, 0x22A, 0x25A, 0x26A};
        for (int i = 0; i < TWordFib::kPairCount; ++i) {
            f.Fc[i] = fib.U32(pairs[i]);
            f.Lcb[i] = fib.U32(pairs[i] + 4);
        }
    } else {
        // Word 6: the macro story lies between headers and annotations; it
        // is not read, so it counts with the annotations.
        f.StoryLength[0] = fib.U32(0x34);
        f.StoryLength[1] = fib.U32(0x38);
        f.StoryLength[2] = fib.U32(0x3C);
        f.StoryLength[3] = fib.U32(0x40) + fib.U32(0x44);
        f.StoryLength[4] = fib.U32(0x48);
        f.StoryLength[5] = fib.U32(0x4C);
        f.StoryLength[6] = fib.U32(0x50);
        // A 0 marks a pair that is not read from a Word 6 FIB. Its Fc and Lcb stay 0, so it looks
        // like an empty table. No real pair can start at 0, since the ident lies there.
        const uint32_t pairs[TWordFib::kPairCount] = {0x60,  0x68,  0x70,  0x88,  0xB0,  0xB8,  0xC0,  0xD0,  0xD8,
                                                      0xE0,  0xE8,  0x100, 0x108, 0x110, 0x150, 0x158, 0x160, 0x1D2,
                                                      0x1DA, 0x1E2, 0,     0,     0,     0,     0,     0,     0};
        for (int i = 0; i < TWordFib::kPairCount; ++i) {
            if (pairs[i] == 0) continue;
            f.Fc[i] = fib.U32(pairs[i]);
            f.Lcb[i] = fib.U32(pairs[i] + 4);
        }
    }
    return f;
}

size_t WordSprmLength(const TDocBytes& g, size_t at, bool word97) {
    if (!word97) {
        const uint8_t op = g.U8(at);
        if (op == 23) {
            // The tab change: a size byte, 255 for the long form.
            const uint8_t cb = g.U8(at + 1);
            // The size byte leaves out itself and the opcode, hence the 2: a size of 7 gives a
            // length of 9.
            if (cb != 255) return size_t(cb) + 2;
            const uint8_t del = g.U8(at + 2);
            const uint8_t add = g.U8(at + 3 + 4 * size_t(del));
            return 2 + 3 + 4 * size_t(del) + 3 * size_t(add);
        }
        // The 16-bit size of these two counts one more than the bytes behind it. One opcode byte,
        // two size bytes and size - 1 bytes of operand add up to size + 2.
        if (op == 188 || op == 190) return size_t(g.U16(at + 1)) + 2;
        const uint8_t len = kWord6Lengths[op];
        if (len == 255) return size_t(g.U8(at + 1)) + 2;
        return len;
    }
    const uint16_t op = g.U16(at);
    // The tab change of Word 97. In the long form the count of added stops lies behind the deleted
    // ones, four bytes each: with 2 deleted and 1 added it is read at at + 12, and the length is 5
    // + 8 + 3 = 16.
    if (op == 0xC615) {
        const uint8_t cb = g.U8(at + 2);
        if (cb != 255) return size_t(cb) + 3;
        const uint8_t del = g.U8(at + 3);
        const uint8_t add = g.U8(at + 4 + 4 * size_t(del));
        return 2 + 3 + 4 * size_t(del) + 3 * size_t(add);
    }
    // The size counts one more than the bytes that follow it, so the length is size + 3 and not
    // size + 4. BuildRowProperties writes 48 for two cells, 47 bytes follow, and the whole takes
    // 51.
    if (op == 0xD606 || op == 0xD608) return size_t(g.U16(at + 2)) + 3;
    // The top three bits of a Word 97 opcode give the operand's size, so an unknown opcode can be
    // stepped over too. 0x0835 gives 0 and 3 bytes, 0x4A43 gives 2 and 4 bytes, 0x6870 gives 3 and
    // 6 bytes; 6 means a size byte follows the opcode.
    switch (op >> 13) {
        case 0:
        case 1: return 3;
        case 2:
        case 4:
        case 5: return 4;
        case 3: return 6;
        case 7: return 5;
        default: return size_t(g.U8(at + 2)) + 3;
    }
}

int32_t WordIcoColor(int32_t ico) {
    // The values hold blue in the high byte and red in the low one, as COLORREF does. Entries 1 to
    // 16 must agree with kIcoColors in the writer, or a colour would change between saving and
    // opening.
    static const int32_t kPalette[17] = {kAutoColor, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                         0x0000FF,   0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000,
                                         0x800080,   0x000080, 0x008080, 0x808080, 0xC0C0C0};
    return ico >= 0 && ico <= 16 ? kPalette[ico] : kAutoColor;
}

// The mapping swaps 1 with 4 and 2 with 3, so it is its own inverse; numbers outside 1..4 become
// 0.
int32_t WordNfcToPageNumberKind(int32_t nfc) {
    switch (nfc) {
        case 1: return 4;
        case 2: return 3;
        case 3: return 2;
        case 4: return 1;
        default: return 0;
    }
}

// Works because the mapping is its own inverse: kind 2 becomes 3, and 3 read back becomes 2. A
// change that breaks this symmetry needs a switch of its own here.
int32_t PageNumberKindToWordNfc(int32_t kind) { return WordNfcToPageNumberKind(kind); }

// Kinds other than 0, 1 and 2 share the result 4. WriteSections leaves the property out for the
// result 2, so kind 1 is the one that is not written.
int32_t SectionBreakToBkc(int32_t kind) {
    switch (kind) {
        case 0: return 0;
        case 1: return 2;
        case 2: return 3;
        default: return 4;
    }
}

}  // namespace vlx
