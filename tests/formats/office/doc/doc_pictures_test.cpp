// Pictures of Word files: inline blocks and drawing groups written with
// TEscherRecord read back into equal shapes and picture bytes; the limits of
// the picture block; shape ids past one cluster; hostile BLIPs.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "document/layout/shape.h"
#include "formats/office/doc/doc_pictures.h"
#include "foundation/streams.h"
#include "graphics/pictures/png_image.h"

namespace vlx {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies nothing: the memory must outlive the span and should not grow while the span is in use.
std::span<const uint8_t> View(const TMemory& m) { return {m.Data, size_t(m.Size)}; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Encodes a one-colour picture. Tests tell pictures apart by size alone, and compare against a
// second call with the same size, so equal sizes must give equal bytes.
Bytes SmallPng(int32_t w, int32_t h) {
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(w, h);
    png.GetCanvas()->FillRectWithColor(0x0000FF, RECT{0, 0, w, h});
    TMemoryStream stream;
    png.SaveToStream(stream);
    // The bytes are copied into the result before the stream and its memory go away.
    return {stream.Memory, stream.Memory + stream.Size};
}

// A shape holding a PNG picture of the given natural size.
std::unique_ptr<TShape> PictureShape(const Bytes& png, int32_t width, int32_t height) {
    auto shape = std::make_unique<TShape>();
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(shape->Graphic->AssignData(png));
    shape->Graphic->Kind = kPicturePng;
    shape->Props.NaturalWidth = width;
    shape->Props.NaturalHeight = height;
    return shape;
}

Bytes PictureBytes(const TShape& shape) {
    Bytes out;
    shape.Graphic->ReadData(out);
    return out;
}

TEST(WordPictures, InlineBlockReadsBackIntoAnEqualShape) {
    // Width and height differ here, as do the natural sizes and the scales below, so a reader that
    // swaps the two axes fails.
    const Bytes png = SmallPng(3, 2);
    auto shape = PictureShape(png, 1440, 960);
    shape->Props.ScaleX = 50;
    shape->Props.ScaleY = 75;
    shape->Props.SetValue(kSpLockAspectRatio, 1);
    shape->Props.Description = u"Logo";
    TMemory data;
    // The block starts at 10 and not at 0, so a writer or reader that counts from the start of the
    // stream instead of the block is caught.
    for (int i = 0; i < 10; ++i) data.AppendByte(0xEE);  // what came before in the stream
    WriteInlineShape(*shape, data);
    // The block opens with its own length, these four bytes included; the ten bytes before it do
    // not count.
    EXPECT_EQ(Get32(data.Data + 10), uint32_t(data.Size - 10));

    auto read = ReadInlinePicture(nullptr, View(data), 10);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Graphic->Kind, kPicturePng);
    EXPECT_EQ(PictureBytes(*read), png);
    EXPECT_EQ(read->Props.NaturalWidth, 1440);
    EXPECT_EQ(read->Props.NaturalHeight, 960);
    EXPECT_EQ(read->Props.ScaleX, 50);
    EXPECT_EQ(read->Props.ScaleY, 75);
    EXPECT_EQ(read->Props.GetValue(kSpLockAspectRatio), 1);
    EXPECT_EQ(read->Props.Description, u"Logo");
    // The size in pixels comes from the PNG itself, apart from the natural size of 1440 by 960
    // kept in the block.
    EXPECT_EQ(read->PictureWidth, 3);
    EXPECT_EQ(read->PictureHeight, 2);
}

TEST(WordPictures, InlineBlockLimitsAndKinds) {
    const Bytes png = SmallPng(2, 2);
    // Too large for the header's 16-bit sizes: scaled to fit, larger side first.
    auto big = PictureShape(png, 40000, 20000);
    TMemory data;
    WriteInlineShape(*big, data);
    // Both sides shrink by the same factor: 40000 becomes 31680, which is 0.792 of it, and 20000
    // times 0.792 is 15840, so the 2 to 1 shape stays.
    EXPECT_EQ(Get16(data.Data + 28), 31680);
    EXPECT_EQ(Get16(data.Data + 30), 15840);

    // Mapping modes 98 and 99 hold no picture.
    for (const uint16_t mm : {uint16_t(98), uint16_t(99)}) {
        // Each mode is patched into a fresh copy, because the unchanged block is needed again
        // below.
        TMemory copy;
        copy.AppendMemory(data);
        copy.Data[6] = uint8_t(mm);
        copy.Data[7] = 0;
        EXPECT_FALSE(ReadInlinePicture(nullptr, View(copy), 0)) << mm;
    }
    // Lengths that leave the stream or the block.
    TMemory cut;
    // The length in the block is unchanged, so it now reaches one byte past the end of the stream.
    cut.Append(data.Data, data.Size - 1);
    EXPECT_FALSE(ReadInlinePicture(nullptr, View(cut), 0));
    EXPECT_FALSE(ReadInlinePicture(nullptr, View(data), uint32_t(data.Size)));
    // An offset this close to the top of 32 bits would wrap to a small number when a length is
    // added: 0xFFFFFFF0 plus 16 gives 0.
    EXPECT_FALSE(ReadInlinePicture(nullptr, View(data), 0xFFFFFFF0u));
}

TEST(WordPictures, DrawingGroupOfTwoMainShapes) {
    // Different sizes give different PNG bytes, so reading the wrong picture for a shape shows up.
    const Bytes a = SmallPng(2, 2), b = SmallPng(4, 1);
    auto first = PictureShape(a, 720, 720);
    auto second = PictureShape(b, 1440, 360);
    second->Props.Description = u"Second";
    second->Props.SetValue(kSpPosRelH, 1);
    TShape* shapes[] = {first.get(), second.get()};
    TMemory word, dgg;
    // Pictures go to word and records to dgg. With 100 bytes already in word, the records must
    // hold real stream positions for the pictures to be found.
    for (int i = 0; i < 100; ++i) word.AppendByte(0);
    WriteDrawingGroup(shapes, {}, word, dgg);

    auto records = ParseEscherRecords(View(dgg));
    ASSERT_GE(records.size(), 1u);
    const TEscherRecord& fdgg = *records[0]->Child(0);
    ASSERT_EQ(fdgg.RecType, kEscherFdgg);
    EXPECT_EQ(Get32(fdgg.Data.Data + 4), 2u);   // cidcl
    EXPECT_EQ(Get32(fdgg.Data.Data + 8), 3u);   // cspSaved
    EXPECT_EQ(Get32(fdgg.Data.Data + 12), 1u);  // cdgSaved
    // The main drawing follows its label byte 0, and is the last record.
    const size_t after = 8 + size_t(records[0]->RecLen);
    ASSERT_LT(after, size_t(dgg.Size));
    EXPECT_EQ(dgg.Data[after], 0);
    auto drawings = ParseEscherRecords(View(dgg).subspan(after + 1));
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_EQ(drawings[0]->RecType, kEscherDgContainer);
    // The last id given out: 1024 and 1025 are reserved, so two shapes get 1026 and 1027.
    EXPECT_EQ(Get32(drawings[0]->Child(0)->Data.Data + 4), 1027u);  // spidCur

    TWordDrawings drawing;
    drawing.Load(View(dgg));
    const Bytes* expected[] = {&a, &b};
    for (int32_t j = 0; j < 2; ++j) {
        TOfficeArtShape read;
        // Shape numbers start at 1, hence j + 1; the last argument is the number of main shapes,
        // which decides where header ids begin.
        ASSERT_TRUE(drawing.FindShape(FloatingShapeId(j + 1, false, 2), false, read));
        EXPECT_EQ(read.ShapeType, kShapeTypePictureFrame);
        // The shape names its picture by number. Blip gives the record for that number, and
        // ReadBlip follows it into word to fetch the bytes.
        const TEscherRecord* fbse = drawing.Blip(read.BlipId);
        ASSERT_TRUE(fbse);
        TBlipPicture picture;
        ASSERT_TRUE(ReadBlip(*fbse, View(word), picture));
        EXPECT_EQ(picture.Data, *expected[j]);
        auto shape = std::make_unique<TShape>();
        ApplyOfficeArtShape(read, *shape);
        if (j == 1) {
            EXPECT_EQ(shape->Props.Description, u"Second");
            EXPECT_EQ(shape->Props.GetValue(kSpPosRelH), 1);
        }
    }
    TOfficeArtShape none;
    // No header shapes were written, so the id a first header shape would have must not be found,
    // not even among the main shapes.
    EXPECT_FALSE(drawing.FindShape(FloatingShapeId(1, true, 2), true, none));
}

TEST(WordPictures, HeaderShapesHaveTheirOwnDrawingAndClusters) {
    const Bytes png = SmallPng(1, 1);
    auto main = PictureShape(png, 100, 100);
    auto head = PictureShape(SmallPng(5, 5), 200, 200);
    TShape* mains[] = {main.get()};
    TShape* heads[] = {head.get()};
    TMemory word, dgg;
    word.AppendInt(0);
    WriteDrawingGroup(mains, heads, word, dgg);
    TWordDrawings drawing;
    drawing.Load(View(dgg));
    TOfficeArtShape read;
    ASSERT_TRUE(drawing.FindShape(FloatingShapeId(1, true, 1), true, read));
    TBlipPicture picture;
    ASSERT_TRUE(ReadBlip(*drawing.Blip(read.BlipId), View(word), picture));
    // The main picture is 1 by 1, so these bytes show that the header shape did not pick up the
    // picture of the main drawing.
    EXPECT_EQ(picture.Data, SmallPng(5, 5));

    // Ids: 1024 and 1025 for the main group and background, then its shapes;
    // the header drawing starts at the next free cluster.
    EXPECT_EQ(FloatingShapeId(1, false, 1), 1026u);
    // Ids come in clusters of 1024. The main drawing uses up the one from 1024 to 2047, so the
    // header drawing starts at 2048 and its first shape gets the id after that.
    EXPECT_EQ(FloatingShapeId(1, true, 1), 2049u);
    // With 1022 shapes the main cluster is exactly full, 1025 + 1022 being 2047, and the header
    // ids do not move.
    EXPECT_EQ(FloatingShapeId(1022, false, 1022), 2047u);
    EXPECT_EQ(FloatingShapeId(1, true, 1022), 2049u);
    // One shape more spills into the cluster at 2048, which pushes the header drawing to 3072 and
    // its first shape to 3073.
    EXPECT_EQ(FloatingShapeId(1023, false, 1023), 2048u);
    EXPECT_EQ(FloatingShapeId(1, true, 1023), 3073u);
}

TEST(WordPictures, HostileBlips) {
    // Builds a record of 36 zero bytes with the picture embedded behind them, so ReadBlip needs no
    // other stream and most cases can pass an empty one.
    auto fbseWith = [](const TMemory& blip) {
        auto fbse = std::make_unique<TEscherRecord>(0x0062, kEscherFbse);
        for (int i = 0; i < 36; ++i) fbse->Data.AppendByte(0);
        fbse->Data.AppendMemory(blip);
        return fbse;
    };
    TBlipPicture picture;
    // A DIB of 65,535 x 65,535 pixels.
    {
        Bytes dib(40 + 16, 0);
        dib[0] = 40;
        // The low two bytes of width and height, which makes both 65,535. At 3 bytes a pixel that
        // is about 12.9 billion bytes, claimed by a picture that brings 16.
        dib[4] = dib[5] = dib[8] = dib[9] = 0xFF;
        dib[12] = 1;
        dib[14] = 24;
        TMemory blip;
        WriteBlip(blip, kBlipDib, dib);
        EXPECT_FALSE(ReadBlip(*fbseWith(blip), {}, picture));
    }
    // A compressed metafile claiming 4 GB.
    {
        Bytes emf(34 + 8, 0x55);
        // The first four bytes give the size after unpacking, here 4,294,967,295. Bytes 28 to 31
        // give the packed size, 8, which agrees with the data that follows the 34-byte header.
        for (int i = 0; i < 4; ++i) emf[size_t(i)] = 0xFF;
        emf[28] = 8;
        emf[29] = emf[30] = emf[31] = 0;
        emf[32] = 0;  // deflated
        TMemory blip;
        blip.AppendWord(uint16_t(0x3D4 << 4));
        blip.AppendWord(uint16_t(kEscherBlipFirst + kBlipEmf));
        // The record length covers the 16 bytes written next, the metafile header and its data: 16
        // + 42 = 58.
        blip.AppendInt(int32_t(16 + emf.size()));
        for (int i = 0; i < 16; ++i) blip.AppendByte(0);
        blip.Append(emf.data(), int32_t(emf.size()));
        EXPECT_FALSE(ReadBlip(*fbseWith(blip), {}, picture));
    }
    // A BLIP longer than its FBSE, and one delayed past the stream.
    {
        TMemory blip;
        WriteBlip(blip, kBlipPng, SmallPng(1, 1));
        // Drops the last byte while the length in the picture's own header stays, so the picture
        // claims one byte more than its record holds.
        blip.SetSize(blip.Size - 1);
        EXPECT_FALSE(ReadBlip(*fbseWith(blip), {}, picture));
        auto fbse = fbseWith(TMemory());
        // With nothing embedded, the picture is looked for in the stream at the offset stored from
        // byte 28. It is 64 here, and the stream has 16 bytes.
        fbse->Data.Data[28] = 0x40;
        const uint8_t word[16]{};
        EXPECT_FALSE(ReadBlip(*fbse, word, picture));
    }
    // A sound DIB becomes a PNG.
    {
        // One pixel wide and two high: a row of 3 bytes is padded to 4, so the two rows take 8
        // bytes after the 40-byte header.
        Bytes dib(40 + 4 * 2, 0);
        dib[0] = 40;
        dib[4] = 1;
        dib[8] = 2;
        dib[12] = 1;
        dib[14] = 24;
        dib[40] = 0xFF;
        TMemory blip;
        WriteBlip(blip, kBlipDib, dib);
        ASSERT_TRUE(ReadBlip(*fbseWith(blip), {}, picture));
        EXPECT_EQ(picture.Kind, kPicturePng);
        auto shape = std::make_unique<TShape>();
        ASSERT_TRUE(LoadWordPicture(picture, *shape, 0, 0, 100, 100));
        EXPECT_EQ(shape->PictureWidth, 1);
        EXPECT_EQ(shape->PictureHeight, 2);
    }
}

}  // namespace
}  // namespace vlx
