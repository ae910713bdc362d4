// Field instructions, index entries and shape property values as the RTF
// reader makes them; picture data bounds.

#include <gtest/gtest.h>

#include <zlib.h>

#include "document/layout/shape.h"
#include "formats/rtf/rtf_field_text.h"
#include "formats/rtf/rtf_picture_data.h"

namespace vlx {
namespace {

// NormaliseFieldInstruction works in place: it rewrites the string it is given and returns the
// field type, or -1 for a keyword it does not know.
TEST(RtfFieldInstruction, KeywordsTakeTheTableSpellingAndSwitchesTheirCanonicalWord) {
    const struct {
        std::u16string In;
        int32_t Type;
        std::u16string Out;
    } cases[] = {
            {u"  hyperlink \"http://x.org/\" ", 88, u"HYPERLINK \"http://x.org/\""},
            {u"SEQ Figure \\* Arabe", 12, u"SEQ Figure \\* Arabic"},
            {u"page \\* ALPHABETIQUE", 33, u"PAGE \\* ALPHABETIC"},
            {u"PAGE \\* alphabetique", 33, u"PAGE \\* alphabetic"},
            {u"SEQ \"Arabe\" \\* Arabisch", 12, u"SEQ \"Arabe\" \\* Arabic"},  // quoted words stay
            {u"PAGE\x01\r\n \\* MERGEFORMAT", 33, u"PAGE \\* MERGEFORMAT"},
            {u"= 2 + 3", 34, u"= 2 + 3"},  // the formula field keeps its field
            {u"=SUM(ABOVE)", 34, u"=SUM(ABOVE)"},
            {u"ex \"entry\"", 4, u"XE \"entry\""},
            {u"NOSUCHFIELD arg", -1, u"NOSUCHFIELD arg"},
            {u" \x02 ", -1, u""},
    };
    for (const auto& c : cases) {
        // The call edits its argument, so it gets a copy and the table row stays as it was for the
        // failure message.
        std::u16string instr = c.In;
        EXPECT_EQ(NormaliseFieldInstruction(instr), c.Type) << std::string(c.In.begin(), c.In.end());
        // With type -1 the text after the call is not compared, so the Out column of the last two
        // rows is not checked.
        if (c.Type >= 0) {
            EXPECT_EQ(instr, c.Out);
        }
    }
}

TEST(RtfFieldInstruction, IndexEntriesEscapeTheirArguments) {
    TRtfIndexEntry entry;
    entry.Entry = u"Main:Sub \"q\"";
    EXPECT_EQ(BuildIndexEntryInstruction(entry), u"XE \"Main:Sub \\\"q\\\"\"");
    // The same entry is built a second time with more members set. The quoted entry text comes out
    // unchanged, and the switches follow it in a fixed order: \r, \t, \y, \b, \i.
    entry.RangeBookmark = u"bm";
    entry.CrossRef = u"See x";
    entry.Reading = u"yomi";
    entry.Bold = entry.Italic = true;
    EXPECT_EQ(BuildIndexEntryInstruction(entry),
              u"XE \"Main:Sub \\\"q\\\"\" \\r \"bm\" \\t \"See x\" \\y \"yomi\" \\b \\i");
}

TEST(RtfShapeValues, NumbersAndWrapPolygons) {
    int32_t v = 0;
    EXPECT_TRUE(ParseShapePropNumber("75", v));
    EXPECT_EQ(v, 75);
    EXPECT_TRUE(ParseShapePropNumber(" -12 ", v));
    EXPECT_EQ(v, -12);
    // An unsigned 32-bit value is accepted and keeps its bits: 4294967295 is 0xFFFFFFFF, which
    // reads as -1.
    EXPECT_TRUE(ParseShapePropNumber("4294967295", v));
    EXPECT_EQ(v, -1);
    // A number must fill the whole text, apart from blanks around it, and fit 32 bits; 99999999999
    // does not.
    for (const char* bad : {"", "-", "1.5", "12a", "99999999999"}) EXPECT_FALSE(ParseShapePropNumber(bad, v)) << bad;
    // The two leading numbers give no points. Of the five pairs, (,7) and (3,) lack a coordinate
    // and are dropped, which leaves three; (10,20) is still read although it stands fifth and the
    // header says 4.
    const std::vector<TWrapPoint> points = ParseWrapPolygon("8;4;(0,0);(21600,-5);(,7);(3,);(10,20)");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1], (TWrapPoint{21600, -5}));
    EXPECT_EQ(points[2], (TWrapPoint{10, 20}));
}

TEST(RtfShapeProps, DefaultsAreNotStoredAndTheRtfTextListsNamedPairs) {
    TShape shape;
    EXPECT_EQ(shape.Props.GetValue(kSpShapeType), kShapeTypePictureFrame);
    shape.Props.SetValue(kSpPosRelH, 2);  // the default: not stored
    EXPECT_FALSE(shape.Props.Has(kSpPosRelH));
    shape.Props.SetValue(kSpLayoutInCell, 1);  // kept although the default
    shape.Props.SetValue(5000, 9);             // no RTF name
    shape.Props.SetValue(kSpFillColor, 255);
    // The pairs do not come in the order of the SetValue calls: fillColor was set last but
    // precedes fLayoutInCell. Property 5000 is left out because it has no name to write.
    EXPECT_EQ(shape.Props.RtfText(),
              "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}");
    // Setting this value takes the stored 255 away again, so Has turns false.
    shape.Props.SetValue(kSpFillColor, int32_t(0x80000000));
    EXPECT_FALSE(shape.Props.Has(kSpFillColor));
    EXPECT_FALSE(shape.IsHorizontalRule());
    shape.Props.SetValue(kSpHorizRule, 1);
    EXPECT_TRUE(shape.IsHorizontalRule());
}

TEST(RtfPictureData, HexDataStopsAtTheFirstNonDigitAndSvgInflationIsCapped) {
    const std::string hex = "0aFf10 77";
    const uint8_t* p = reinterpret_cast<const uint8_t*>(hex.data());
    std::vector<uint8_t> out;
    EXPECT_TRUE(AppendPictureHex(out, p, p + hex.size()));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x0a, 0xff, 0x10}));
    // The call moves p forward to the character that stopped it, so a caller can go on from there.
    // The 77 after the blank is not read.
    EXPECT_EQ(*p, ' ');

    std::string text(100000, 'a');
    uLongf size = compressBound(uLong(text.size()));
    std::vector<uint8_t> packed(size);
    ASSERT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())), Z_OK);
    // compressBound gave only an upper limit; compress has put the real length in size, and the
    // slack behind it must go.
    packed.resize(size);
    std::vector<uint8_t> svg;
    EXPECT_TRUE(InflatePictureData(packed, svg, 200000));
    EXPECT_EQ(svg.size(), text.size());
    // svg still holds the 100000 bytes of the call before, so finding it empty shows that a failed
    // call clears its output.
    EXPECT_FALSE(InflatePictureData(packed, svg, 50000));  // over the cap
    EXPECT_TRUE(svg.empty());
    packed.resize(packed.size() / 2);
    EXPECT_FALSE(InflatePictureData(packed, svg, 200000));  // cut short
}

TEST(RtfPictureData, PicturesWithoutKindOrReadableDataFail) {
    TShape shape;
    TRtfPicture none;
    none.Data = {1, 2, 3};
    EXPECT_FALSE(LoadRtfPicture(none, shape));
    TRtfPicture png;
    png.SetKindWord(kRtfPictPng);
    png.SetKindWord(kRtfPictJpeg);  // the first kind word wins
    EXPECT_EQ(png.Kind, kRtfPictPng);
    EXPECT_FALSE(LoadRtfPicture(png, shape));  // no data
    // The data starts like a PNG signature but ends after six bytes, so there is no image to
    // decode.
    png.Data = {0x89, 'P', 'N', 'G', 0, 0};
    EXPECT_FALSE(LoadRtfPicture(png, shape));  // broken
    EXPECT_EQ(shape.Graphic->Kind, kPictureNone);
}

}  // namespace
}  // namespace vlx
