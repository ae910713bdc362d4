// OfficeArt records: trees built with TEscherRecord written and parsed back
// into equal trees and picture bytes; BLIP lengths as the published format
// counts them; hostile lengths and nesting.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/office/doc/officeart.h"

namespace vlx {
namespace {

std::span<const uint8_t> Bytes(const TMemory& m) { return {m.Data, size_t(m.Size)}; }

// The comparison recurses through the children. An ASSERT leaves only the current call, so the
// size check protects the memcmp and the count check protects Child(i), while the caller still
// goes on to the next sibling. RecLen is not compared here.
void ExpectSame(const TEscherRecord& a, const TEscherRecord& b) {
    EXPECT_EQ(a.VerInstance, b.VerInstance);
    EXPECT_EQ(a.RecType, b.RecType);
    ASSERT_EQ(a.Data.Size, b.Data.Size);
    // An empty record may have no buffer, and memcmp wants valid pointers even for zero bytes.
    if (a.Data.Size) {
        EXPECT_EQ(std::memcmp(a.Data.Data, b.Data.Data, size_t(a.Data.Size)), 0);
    }
    ASSERT_EQ(a.Count, b.Count);
    for (int32_t i = 0; i < a.Count; ++i) ExpectSame(*a.Child(i), *b.Child(i));
}

TEST(OfficeArt, PropertiesCountInTheInstance) {
    TEscherRecord opt(0, kEscherOpt);
    opt.AddProperty(127, 0xE10000);
    opt.AddProperty(0x4104, 1);
    opt.AddProperty(262, 2);
    // The low four bits hold version 3 and the upper twelve the number of properties: 3 << 4 | 3
    // is 0x33. Three properties of six bytes make 18, and the eight-byte record header brings the
    // total to 26.
    EXPECT_EQ(opt.VerInstance, 0x0033);
    EXPECT_EQ(opt.Data.Size, 18);
    EXPECT_EQ(opt.TotalSize(), 26);
}

TEST(OfficeArt, DrawingGroupReadsBackIntoEqualShapesAndPictureBytes) {
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3, 4, 5};
    TEscherRecord dgg(0x000F, kEscherDggContainer);
    TEscherRecord* fdgg = dgg.AddChild(0, kEscherFdgg);
    for (int i = 0; i < 4; ++i) fdgg->Data.AppendInt(i + 1);
    TEscherRecord* store = dgg.AddChild(0x001F, kEscherBStoreContainer);
    TEscherRecord* fbse = store->AddChild(uint16_t(kBlipPng << 4 | 2), kEscherFbse);
    // The FBSE's fixed part is 36 bytes and starts with the BLIP type twice; the BLIP record is
    // appended right behind it as part of the same data.
    for (int i = 0; i < 36; ++i) fbse->Data.AppendByte(uint8_t(i == 0 || i == 1 ? kBlipPng : 0));
    TMemory blip;
    WriteBlip(blip, kBlipPng, png);
    fbse->Data.Append(blip.Data, blip.Size);
    TEscherRecord* sp = dgg.AddChild(0x000F, kEscherSpContainer);
    TEscherRecord* fsp = sp->AddChild(0x04B2, kEscherFsp);
    fsp->Data.AppendInt(1025);
    fsp->Data.AppendInt(0xA00);
    TEscherRecord* opt = sp->AddChild(0, kEscherOpt);
    opt->AddProperty(0x4104, 1);
    TMemory out;
    dgg.WriteTo(out);
    EXPECT_EQ(out.Size, dgg.TotalSize());
    auto parsed = ParseEscherRecords(Bytes(out));
    ASSERT_EQ(parsed.size(), 1u);
    ExpectSame(dgg, *parsed[0]);

    // The BLIP behind the FBSE: its recLen counts identifier, tag and data.
    auto blips = ParseEscherRecords(Bytes(blip));
    ASSERT_EQ(blips.size(), 1u);
    // The 17 is a 16-byte identifier and a one-byte tag; with the 13 picture bytes recLen comes to
    // 30.
    EXPECT_EQ(blips[0]->RecLen, png.size() + 17);
    const auto data = BlipData(*blips[0]);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), png);
}

TEST(OfficeArt, HostileLengthsAndNestingEndTheWalk) {
    // A record claiming 4 GiB.
    TMemory huge;
    huge.AppendWord(0x000F);
    huge.AppendWord(kEscherDgContainer);
    // As an unsigned length, -1 is 0xFFFFFFFF, while only four bytes follow the header.
    huge.AppendInt(-1);
    huge.AppendInt(0);
    EXPECT_TRUE(ParseEscherRecords(Bytes(huge)).empty());

    // A child larger than its parent: the parent keeps no children.
    TMemory outer;
    outer.AppendWord(0x000F);
    outer.AppendWord(kEscherSpContainer);
    // Eight bytes hold just the child's header, so the 100 bytes it claims cannot fit.
    outer.AppendInt(8);
    outer.AppendWord(0);
    outer.AppendWord(kEscherFsp);
    outer.AppendInt(100);
    auto parsed = ParseEscherRecords(Bytes(outer));
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0]->Count, 0);

    // Containers nested 10,000 deep: the walk stops at its limit.
    const int32_t depth = 10000;
    TMemory nested;
    for (int32_t i = 0; i < depth; ++i) {
        nested.AppendWord(0x000F);
        nested.AppendWord(kEscherSpgrContainer);
        // Each length covers exactly the headers still to come, from 79,992 for the outermost down
        // to 0, so no length is at fault and only the depth limit can end the walk.
        nested.AppendInt((depth - 1 - i) * 8);
    }
    parsed = ParseEscherRecords(Bytes(nested));
    ASSERT_EQ(parsed.size(), 1u);
    int32_t levels = 1;
    for (const TEscherRecord* r = parsed[0].get(); r->Count > 0; r = r->Child(0)) ++levels;
    // The count starts at 1 for the root, hence the limit plus one.
    EXPECT_LE(levels, kMaxEscherDepth + 1);
}

}  // namespace
}  // namespace vlx
