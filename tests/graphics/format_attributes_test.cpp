/*
 * Checks that a paragraph format gives the same values through its named members, its attribute
 * numbers and its packed bytes, and that formats turn into the byte records stored among text.
 * Numbered access rests on two parallel tables of offsets and widths, which the first test proves
 * consistent before later ones use them to look at raw bytes. The escape tests build a memory
 * block and compare it whole or by its length and codes. The last test writes to the global brush
 * record, which keeps its contents between calls.
 */
#include "graphics/format_attributes.h"

#include <gtest/gtest.h>

#include <vector>

namespace vlx {
namespace {

std::vector<uint8_t> BytesOf(const TMemory& m) { return std::vector<uint8_t>(m.Data, m.Data + m.Size); }

// Walks the attributes in number order with a running end: each must start where the one before
// stopped, so the record can have no padding and no overlap.
TEST(FormatAttributes, TablesDescribeThePackedRecord) {
    int32_t end = 0;
    for (int32_t n = 0; n < kParAttrCount; ++n) {
        EXPECT_EQ(kParAttrOffsets[n], end) << n;
        end += kParAttrWidths[n];
    }
    EXPECT_EQ(end, kParFormatSize);
}

TEST(FormatAttributes, NumberedAccessByWidth) {
    // Each width has its own undefined pattern, the top bit alone, and reading widens it to
    // kUndefined32. Other values are sign-extended, so -20 is stored in 16 bits as 0xFFEC and
    // comes back as -20.
    const struct {
        int32_t n;
        int32_t value;
        int32_t read;     // what GetParAttr gives back
        uint32_t stored;  // the raw bytes at the attribute's offset
    } cases[] = {
            {kParKeepWithNext, kUndefined32, kUndefined32, 0x80},  // 8-bit undefined
            {kParSpaceBefore, -20, -20, 0xFFEC},                   // 16-bit, sign-extended
            {kParSpaceBefore, kUndefined32, kUndefined32, 0x8000},
            {kParAlignment, -1, -1, 0xFF},
            {kParAlignment, 0x1234, 0x34, 0x34},             // truncated to the width
            {kParList, 0x12345678, 0x12345678, 0x12345678},  // 32-bit at an odd offset
            {kParList, kUndefined32, kUndefined32, 0x80000000},
            {kParTabTable, 300, 300, 300},
            {kParShading, kAutoColor, kAutoColor, 0xFF000000},
    };
    for (const auto& c : cases) {
        TParFormat f{};
        SetParAttr(f, c.n, c.value);
        EXPECT_EQ(GetParAttr(f, c.n), c.read) << c.n;
        EXPECT_EQ(IsParAttrUndefined(f, c.n), c.read == kUndefined32) << c.n;
        // Must start at zero, since the copy below fills only as many low bytes as the attribute
        // is wide.
        uint32_t raw = 0;
        std::memcpy(&raw, reinterpret_cast<const uint8_t*>(&f) + kParAttrOffsets[c.n], kParAttrWidths[c.n]);
        EXPECT_EQ(raw, c.stored) << c.n;
        // Nothing else of the record changed.
        TParFormat g{};
        // g starts zeroed like f did, so one copied attribute makes them equal only if SetParAttr
        // left all other bytes alone.
        CopyParAttr(g, c.n, f);
        EXPECT_TRUE(SameParFormat(f, g)) << c.n;
    }
}

TEST(FormatAttributes, NamedMembersAndNumbersAgree) {
    TParFormat f{};
    f.TabTable = 7;
    f.List = 0x01020304;
    f.ListLevel = 3;
    f.Borders = 12;
    EXPECT_EQ(GetParAttr(f, kParTabTable), 7);
    EXPECT_EQ(GetParAttr(f, kParList), 0x01020304);
    EXPECT_EQ(GetParAttr(f, kParListLevel), 3);
    EXPECT_EQ(GetParAttr(f, kParBorders), 12);
    ClearParAttr(f, kParListLevel);
    EXPECT_EQ(f.ListLevel, int8_t(0x80));

    uint8_t bytes[kParFormatSize];
    StoreParFormat(bytes, f);
    const TParFormat g = LoadParFormat(bytes);
    EXPECT_TRUE(SameParFormat(f, g));
    // List starts at the odd offset 27, so 0x01020304 puts its low byte there and its high byte at
    // 30.
    EXPECT_EQ(bytes[27], 0x04);  // little-endian at offset 27
    EXPECT_EQ(bytes[30], 0x01);
}

TEST(FormatAttributes, EscapesAppendAndInsert) {
    TMemory m;
    m.AppendWideString(u"ab");
    AppendCodeEscape(m, kCharBold, 1);
    // An escape is a zero unit, one code byte, a four-byte little-endian value and a closing unit
    // of 1, nine bytes in all.
    EXPECT_EQ(BytesOf(m), (std::vector<uint8_t>{'a', 0, 'b', 0, 0, 0, 2, 1, 0, 0, 0, 1, 0}));
    // The position counts bytes, so 2 lies just after the first letter.
    InsertCodeEscape(m, 2, kEscFieldStart, -2);
    EXPECT_EQ(BytesOf(m), (std::vector<uint8_t>{'a', 0, 0, 0, 28, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0,
                                                'b', 0, 0, 0, 2,  1,    0,    0,    0,    1, 0}));
    EXPECT_EQ(EscapeCode(m.Data + 2), kEscFieldStart);
    EXPECT_EQ(EscapeValue(m.Data + 2), -2);
}

TEST(FormatAttributes, CharFormatCodesSkipUndefinedAndBaseValues) {
    TCharFormat f = UndefinedCharFormat();
    f[kCharBold] = 1;
    f[kCharSize] = 24;
    TMemory all;
    AppendCharFormatCodes(all, f, nullptr);
    ASSERT_EQ(all.Size, 2 * kEscapeSize);
    EXPECT_EQ(EscapeCode(all.Data), kCharSize);  // ascending attribute order
    EXPECT_EQ(EscapeCode(all.Data + kEscapeSize), kCharBold);

    TMemory none;
    AppendCharFormatCodes(none, f, &f);
    EXPECT_EQ(none.Size, 0);

    const TCharFormat& def = DefaultCharFormat();
    TMemory differing;
    // The default defines every attribute, and only its size matches f, hence one escape fewer
    // than there are attributes.
    AppendCharFormatCodes(differing, def, &f);  // f's size 24 equals the default's
    EXPECT_EQ(differing.Size, (kCharAttrCount - 1) * kEscapeSize);
}

TEST(FormatAttributes, ParBreakRecord) {
    TParFormat f = DefaultParFormat();
    f.LeftIndent = 720;
    TMemory m;
    AppendParBreakRecord(m, f);
    // Two marker units take four bytes, and the packed format follows at byte 4.
    ASSERT_EQ(m.Size, 44);
    EXPECT_EQ(ReadUnit(m.Data), 0x1D);
    EXPECT_EQ(ReadUnit(m.Data + 2), 0x1E);
    EXPECT_TRUE(SameParFormat(LoadParFormat(m.Data + 4), f));
}

TEST(FormatAttributes, BrushKeepsNoMembership) {
    TParFormat f = DefaultParFormat();
    f.List = 5;
    f.ListLevel = 2;
    f.InTable = 1;
    f.Style = 3;
    f.Collapsed = 1;
    f.LeftIndent = 360;
    // Leaves old data in the shared record, to show that setting a new paragraph format empties
    // Extra.
    BrushParRecord().Extra.AppendInt(9);
    SetBrushParFormat(f, u"Heading 1");
    const TBrushParRecord& r = BrushParRecord();
    for (const int32_t n : {kParStyle, kParOutlineLevel, kParList, kParListLevel, kParInTable, kParCollapsed})
        EXPECT_TRUE(IsParAttrUndefined(r.Format, n)) << n;
    EXPECT_EQ(r.Format.LeftIndent, 360);
    EXPECT_EQ(r.Text, u"Heading 1");
    EXPECT_EQ(r.Extra.Size, 0);

    TCharFormat c = UndefinedCharFormat();
    c[kCharItalic] = 1;
    SetBrushCharFormat(c);
    EXPECT_TRUE(SameCharFormat(BrushCharFormat(), c));
}

}  // namespace
}  // namespace vlx
