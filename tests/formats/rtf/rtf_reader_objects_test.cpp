// The RTF reader's document settings, sections, headers, footers, notes,
// tables, fields, bookmarks, index entries, pictures and shapes, read from
// small documents.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/file_utils.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// The picture's encoded bytes, read from its data file.
std::vector<uint8_t> DataOf(const TDocGraphic& graphic) {
    std::vector<uint8_t> data;
    EXPECT_TRUE(graphic.ReadData(data));
    return data;
}

std::unique_ptr<TDoc> Read(const std::string& rtf) {
    auto doc = std::make_unique<TDoc>(false);
    EXPECT_NE(ReadRtfText(*doc, rtf), 0);
    return doc;
}

// The plain text of a paragraph: characters as they are, special
// characters as their kind in angle brackets, objects as letters.
std::u16string Text(TDoc& doc, int32_t i) {
    TPar& par = *doc.Par(i);
    TPlainText plain(par);
    std::u16string out;
    for (int32_t k = 0; k < par.Length; ++k) {
        const char16_t c = plain.Text[k];
        switch (c) {
            case kCharParEnd: out += u"\u00B6"; break;
            case kPlainCellEnd: out += u"|"; break;
            case kPlainRowEnd: out += u"#"; break;
            case kPlainObject: out += u"@"; break;
            case kCharTab: out += u"\\t"; break;
            case kCharNoteNumber: out += u"^"; break;
            default: out += c < 32 ? u'?' : c;
        }
    }
    return out;
}

int32_t CountFields(const TDoc& doc, uint8_t fieldClass) {
    int32_t n = 0;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) n += doc.Fields.Item(i)->Class == fieldClass;
    return n;
}

const TField* FieldOfClass(const TDoc& doc, uint8_t fieldClass, int32_t nth = 0) {
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField* f = doc.Fields.Item(i);
        if (f->Class == fieldClass && nth-- == 0) return f;
    }
    return nullptr;
}

std::string PngHex() {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_drawing.png", std::ios::binary);
    return Hex(std::string(std::istreambuf_iterator<char>(in), {}));
}

// ---- document settings and sections ----

TEST(RtfReaderSections, PageSizesAreClampedAndSectionsKeepTheirWords) {
    auto doc =
            Read("{\\rtf1\\paperw100\\paperh20000\\margl5000\\margr-40\\margmirror\\facingp\\deftab0\\viewscale9000"
                 "\\landscape\\titlepg\\cols70\\linemod5\\linestarts0\\pgnlcrm\\sbkodd A\\sect"
                 "\\sectd\\sbkeven\\cols2\\colsx300 B\\par}");
    ASSERT_EQ(doc->Sections.Count, 2);
    const TSection& s0 = *doc->Sections.Item(0);
    const TSection& s1 = *doc->Sections.Item(1);
    EXPECT_EQ(s0.PageParams[kPageWidth], kMinPageSize);
    EXPECT_EQ(s0.PageParams[kPageHeight], 20000);
    EXPECT_EQ(s0.PageParams[kMarginLeft], kMinPageSize - kMinTextExtent);
    EXPECT_EQ(s0.PageParams[kMarginRight], 0);
    EXPECT_EQ(s0.PageParams[kTextWidth], kMinTextExtent);
    EXPECT_EQ(s0.PageParams.ByteAt(kPageOrientationByte), 1);
    EXPECT_EQ(s0.PageParams.ByteAt(kTitlePageByte), 1);
    EXPECT_EQ(s0.PageParams.ByteAt(kMirrorMarginsByte), 1);
    EXPECT_EQ(s0.PageParams[kLineNumberStep], 5);
    EXPECT_EQ(s0.PageParams[kLineNumberStart], 1);
    EXPECT_EQ(s0.Format.ColumnCount, 64);
    EXPECT_EQ(s0.PageNumberFormat, 3);
    EXPECT_EQ(doc->DefaultTabStop, 720);
    EXPECT_EQ(doc->Zoom, kMaxZoom);
    // \sbkodd before the first \sect changes nothing; \sbkeven after it sets
    // the break that ends the first section.
    EXPECT_EQ(s0.Format.BreakKind, 2);
    // \sectd resets the second section but keeps the first one's page.
    EXPECT_EQ(s1.Format.ColumnCount, 2);
    EXPECT_EQ(s1.Format.ColumnGap, 300);
    EXPECT_EQ(s1.PageParams[kPageWidth], kMinPageSize);
    EXPECT_EQ(s1.PageParams.ByteAt(kTitlePageByte), 0);
    EXPECT_EQ(s1.PageParams.ByteAt(kMirrorMarginsByte), 1);
}

TEST(RtfReaderSections, InformationAndTimes) {
    auto doc =
            Read("{\\rtf1{\\info{\\title T\\'e9}{\\author A}{\\operator O}{\\creatim\\yr2020\\mo2\\dy3\\hr4\\min5}"
                 "{\\revtim\\yr2020\\mo13\\dy1}{\\*\\autosavedorigname /tmp/elsewhere.rtf}{\\*\\autosavedorigfmt DOC}"
                 "\\version7\\nofwords12}\\tblseltype2 x\\par}");
    EXPECT_EQ(doc->Props.Title, u"T\u00E9");
    EXPECT_EQ(doc->Props.Author, u"A");
    EXPECT_EQ(doc->Props.LastSavedBy, u"O");
    const SYSTEMTIME created = DateTimeToSystemTime(doc->Props.CreationTime);
    EXPECT_EQ(created.wYear, 2020);
    EXPECT_EQ(created.wMonth, 2);
    EXPECT_EQ(created.wHour, 4);
    EXPECT_GT(doc->Props.ModificationTime, doc->Props.CreationTime);  // month 13: the current time
    EXPECT_EQ(doc->FileInfo.Version, 7);
    EXPECT_EQ(doc->FileInfo.Words, 12);
    EXPECT_EQ(doc->FileInfo.TableSelectionKind, 2);
    // Only the program's own Safe Copies name the file later saves propose.
    EXPECT_NE(doc->FileName, u"/tmp/elsewhere.rtf");
}

TEST(RtfReaderSections, HeadersFootersAndNotes) {
    auto doc =
            Read("{\\rtf1{\\header \\pard H1\\par}{\\footerf F1\\par F2}"
                 "Body{\\footnote \\pard{\\chftn} Note}. More{\\chftn}{\\footnote\\ftnalt End}\\par"
                 "{\\ftnsep x}}");
    EXPECT_EQ(doc->StoryParCounts[kStoryFootnotes], 1);
    EXPECT_EQ(doc->StoryParCounts[kStoryEndnotes], 1);
    EXPECT_EQ(doc->StoryParCounts[kStoryHeaderFooter], 3);  // "H1", "F1", "F2"
    const TSection& s = *doc->FirstSection();
    ASSERT_NE(s.HeaderFooter[kHeaderOdd], nullptr);
    ASSERT_NE(s.HeaderFooter[kFooterFirst], nullptr);
    EXPECT_EQ(s.HeaderFooter[kHeaderEven], nullptr);
    EXPECT_EQ(CountFields(*doc, kFieldNoteMark), 2);
    EXPECT_EQ(CountFields(*doc, kFieldNoteText), 2);
    const TField* first = FieldOfClass(*doc, kFieldNoteMark, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->FieldFlags & kFieldAutoNumbered);  // its mark is the "y" before it
    EXPECT_TRUE(FieldOfClass(*doc, kFieldNoteMark, 1)->FieldFlags & kFieldAutoNumbered);
    EXPECT_EQ(FieldOfClass(*doc, kFieldNoteText, 1)->NoteKind, 1);
    EXPECT_EQ(doc->NoteSeparator & 1, 0);  // the separator group held no \chftnsep
    EXPECT_EQ(Text(*doc, 0), u"Body. More^\u00B6");
}

TEST(RtfReaderSections, OnlyOwnSafeCopiesNameTheirDocument) {
    const std::string rtf = "{\\rtf1{\\info{\\*\\autosavedorigname /home/u/Letter.rtf}}x\\par}";
    for (const bool own : {false, true}) {
        TDoc doc;
        TDocOpeningOptions options;
        options.Source = kSourceFile;
        options.Format = 0;
        options.FileName = own ? GetTempFolder() + u"~Vlm7.vsc" : u"/home/u/Downloads/mail.rtf";
        TDocReadState state(doc, options);
        state.Par = doc.Par(0);
        LoadMemoryBlock(state, reinterpret_cast<const uint8_t*>(rtf.data()), int32_t(rtf.size()));
        ASSERT_NE(ReadRtf(state), 0);
        EXPECT_EQ(doc.FileName == u"/home/u/Letter.rtf", own);
    }
}

// ---- tables ----

TEST(RtfReaderTables, RowsCellsAndMarks) {
    auto doc = Read(
            "{\\rtf1\\trowd\\trgaph100\\trleft-50\\clvmgf\\clshdng-5\\clcbpat1\\cellx1000\\clvmrg\\cellx2000\\cellx3000"
            "\\intbl A\\cell B\\cell\\row"
            "\\intbl C\\cell D\\cell E\\cell F\\cell\\row"
            "\\pard after\\par}");
    ASSERT_EQ(doc->TableRows.Count, 2);
    const TTableRow& r0 = *doc->TableRows.Item(0);
    const TTableRow& r1 = *doc->TableRows.Item(1);
    EXPECT_EQ(r0.CellCount, 3);  // the third cell has no cell paragraph
    EXPECT_EQ(r0.LeftEdge, -50);
    EXPECT_EQ(r0.DefaultMargins[kBorderLeft], 100);
    EXPECT_EQ(r0.Cells[0].MergeFirst, 1);
    EXPECT_EQ(r0.Cells[1].Merged, 1);
    EXPECT_EQ(r0.Cells[1].MergeFirst, 0);
    EXPECT_EQ(r0.Cells[0].ShadingPercent, kUndefined32);  // -5 is no shading value
    // The second row repeats the first row's cells and adds one for its
    // fourth mark, 720 twips wide.
    EXPECT_EQ(r1.CellCount, 4);
    EXPECT_EQ(r1.Cells[3].RightEdge, 3720);
    EXPECT_EQ(r1.LeftEdge, -50);
    EXPECT_EQ(Text(*doc, 0), u"A|");
    EXPECT_EQ(Text(*doc, 2), u"#");
    EXPECT_EQ(Text(*doc, 7), u"#");
    EXPECT_TRUE(doc->Par(7)->Format.InTable);
    EXPECT_EQ(Text(*doc, 8), u"after\u00B6");
    EXPECT_FALSE(doc->Par(8)->Format.InTable);
}

TEST(RtfReaderTables, CellBordersNotGivenTakeTheRowsBorders) {
    // Row borders single 15 outside, double 2 inside; the first cell says
    // no top border, the second gives its own left border. A double border
    // of width 2 reads as a single border of width 10.
    auto doc =
            Read("{\\rtf1\\trowd\\trbrdrt\\brdrs\\brdrw15\\trbrdrl\\brdrs\\brdrw15\\trbrdrb\\brdrs\\brdrw15"
                 "\\trbrdrr\\brdrs\\brdrw15\\trbrdrh\\brdrdb\\brdrw2\\trbrdrv\\brdrdb\\brdrw2"
                 "\\clbrdrt\\brdrnone\\cellx1000\\clbrdrl\\brdrs\\brdrw30\\cellx2000"
                 "\\intbl A\\cell B\\cell\\row\\pard after\\par}");
    ASSERT_EQ(doc->TableRows.Count, 1);
    const TTableRow& row = *doc->TableRows.Item(0);
    struct TCase {
        int32_t Cell, Side, Style, Width;
    };
    const TCase cases[] = {
            {0, kBorderTop, kNoBorderStyle, 0},  // said none
            {0, kBorderLeft, 1, 15},             // the row's left border
            {0, kBorderRight, 1, 10},            // the inside vertical one, made single
            {0, kBorderBottom, 1, 15},           // the row's bottom: one row only
            {1, kBorderLeft, 1, 30},             // its own
            {1, kBorderTop, 1, 15},
            {1, kBorderRight, 1, 15},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.Cell << " side " << c.Side);
        EXPECT_EQ(row.Cells[c.Cell].Borders[c.Side].Style, c.Style);
        EXPECT_EQ(row.Cells[c.Cell].Borders[c.Side].Width, c.Width);
    }
}

TEST(RtfReaderTables, SeventyColumnsKeepSixtyThreeCells) {
    std::string rtf = "{\\rtf1\\trowd";
    for (int i = 1; i <= 70; ++i) rtf += "\\cellx" + std::to_string(i * 100);
    for (int i = 1; i <= 70; ++i) rtf += "\\intbl c\\cell ";
    rtf += "\\row}";
    auto doc = Read(rtf);
    ASSERT_EQ(doc->TableRows.Count, 1);
    EXPECT_EQ(doc->TableRows.Item(0)->CellCount, 63);
    EXPECT_EQ(Text(*doc, 62), u"c|");
    EXPECT_EQ(Text(*doc, 63), u"c\u00B6");  // the 64th mark is a paragraph mark
}

// A table wider than the width available to it keeps its relative width
// (fiftieths of a percent), within ten times that width.
TEST(RtfReaderTables, RelativeWidthsBeyondTheAvailableWidthAreKept) {
    const int32_t cases[][2] = {{2500, 2500}, {7500, 7500}, {50000, 50000}, {900000, 50000}, {-5, 0}};
    for (const auto& [given, kept] : cases) {
        auto doc = Read("{\\rtf1\\trowd\\trftsWidth2\\trwWidth" + std::to_string(given) +
                        "\\cellx1000\\intbl x\\cell\\row\\pard p\\par}");
        ASSERT_EQ(doc->TableRows.Count, 1);
        EXPECT_EQ(doc->TableRows.Item(0)->TableWidth, kept) << given;
    }
}

TEST(RtfReaderTables, BorderWordsTakeOneValueEach) {
    auto doc =
            Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\trowd\\trbrdrb\\brdrs\\brdrw10\\brdrdb\\brdrcf1"
                 "\\clbrdrt\\brdrdot\\brsp20\\cellx500\\intbl x\\cell\\row"
                 "\\pard\\brdrb\\brdrs\\brdrw15 p\\par}");
    const TTableRow& row = *doc->TableRows.Item(0);
    EXPECT_EQ(row.Borders[3].Style, 1);
    EXPECT_EQ(row.Borders[3].Width, 10);
    EXPECT_EQ(row.Borders[3].Color, 0x0000FF);
    EXPECT_EQ(row.Cells[0].Borders[kBorderTop].Style, 1);  // table borders are kept single after loading
    EXPECT_EQ(row.Cells[0].Borders[kBorderTop].Spacing, 20);
    const TBorderSet set = GetBorderSet(doc->Par(2)->Format.Borders);
    EXPECT_EQ(set.Sides[kBorderBottom].Style, 1);
    EXPECT_EQ(set.Sides[kBorderBottom].Width, 15);
}

// ---- fields and bookmarks ----

TEST(RtfReaderFields, InstructionsResultsAndKinds) {
    auto doc =
            Read("{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 Symbol;}}"
                 "{\\field{\\*\\fldinst hyperlink \"http://a.b/\"}{\\fldrslt link}} "
                 "{\\field{\\*\\fldinst SEQ Figure \\\\* Arabe}{\\fldrslt 1}} "
                 "{\\field{\\*\\fldinst NOSUCH x}{\\fldrslt kept}} "
                 "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt }} "
                 "{\\field{\\*\\fldinst = 2 + 3}{\\fldrslt 5}} "
                 "{\\field{\\*\\fldinst PAGE}{\\fldrslt }} "
                 "{\\field{\\*\\fldinst PRIVATE x}{\\fldrslt }}\\par}");
    ASSERT_EQ(CountFields(*doc, kFieldInstruction), 5);
    const TField* link = FieldOfClass(*doc, kFieldInstruction, 0);
    EXPECT_EQ(link->Type, kFieldTypeHyperlink);
    EXPECT_EQ(link->Text, u"HYPERLINK \"http://a.b/\"");
    EXPECT_EQ(FieldOfClass(*doc, kFieldInstruction, 1)->Text, u"SEQ Figure \\* Arabic");
    EXPECT_EQ(FieldOfClass(*doc, kFieldInstruction, 2)->Type, kFieldTypeSymbol);
    EXPECT_EQ(FieldOfClass(*doc, kFieldInstruction, 3)->Type, 34);  // the formula field keeps its field
    EXPECT_EQ(Text(*doc, 0), u"link 1 kept \u00B7 5 ? \u00B6");
}

TEST(RtfReaderFields, BookmarksAndIndexEntries) {
    auto doc =
            Read("{\\rtf1{\\*\\bkmkstart one}A\\par{\\*\\bkmkend one}{\\*\\bkmkstart ONE}B{\\*\\bkmkend ONE}"
                 "{\\xe {\\v Main\\:Sub}{\\txe see x}\\bxe}{\\xe }\\par}");
    EXPECT_EQ(CountFields(*doc, kFieldBookmark), 1);  // a second bookmark of the name is not made
    const TField* xe = FieldOfClass(*doc, kFieldInstruction, 0);
    ASSERT_NE(xe, nullptr);
    EXPECT_EQ(xe->Type, kFieldTypeIndexEntry);
    EXPECT_EQ(xe->Text, u"XE \"Main:Sub\" \\t \"see x\" \\b");
    EXPECT_EQ(CountFields(*doc, kFieldInstruction), 1);  // the empty entry makes nothing
}

// ---- pictures and shapes ----

TEST(RtfReaderPictures, PicturesShapesAndBrokenData) {
    const std::string png = PngHex();
    ASSERT_FALSE(png.empty());
    auto doc = Read("{\\rtf1 a{\\pict\\pngblip\\picwgoal720\\pichgoal360\\picscalex50 " + png +
                    "}"
                    "b{\\pict\\pngblip}"
                    "c{\\pict\\pngblip\\bin-5 }"
                    "d{\\pict\\jpegblip\\bin99999999 }}");
    ASSERT_EQ(doc->Shapes.Count, 1);
    const TShape& shape = *doc->Shapes.Item(0);
    EXPECT_EQ(shape.Graphic->Kind, kPicturePng);
    EXPECT_EQ(shape.Props.NaturalWidth, 720);
    EXPECT_EQ(shape.Props.ScaleX, 50);
    EXPECT_GT(shape.PictureWidth, 0);
    EXPECT_EQ(Text(*doc, 0), u"a@bcd");
}

TEST(RtfReaderPictures, BinaryAndSvgData) {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_drawing.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), {});
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"/>";
    uLongf size = compressBound(uLong(svg.size()));
    std::string packed(size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(svg.data()),
                       uLong(svg.size())),
              Z_OK);
    packed.resize(size);
    auto doc =
            Read("{\\rtf1{\\pict\\pngblip\\bin" + std::to_string(png.size()) + " " + png + "}" +
                 "{\\pict\\pngblip{\\*\\svgdata " + Hex(packed) + "}}" + "{\\pict\\emfblip{\\*\\svgdata 789c0000}}}");
    ASSERT_EQ(doc->Shapes.Count, 2);  // the SVG data that do not inflate give no picture
    EXPECT_EQ(DataOf(*doc->Shapes.Item(0)->Graphic), std::vector<uint8_t>(png.begin(), png.end()));
    const TShape& vector = *doc->Shapes.Item(1);
    EXPECT_EQ(vector.Graphic->Kind, kPictureSvg);
    EXPECT_EQ(
            [&] {
                const auto d = DataOf(*vector.Graphic);
                return std::string(d.begin(), d.end());
            }(),
            svg);
}

// Binary data in groups nested in the picture or its \\jpegdata belong to
// them (hex digits in a starred group do not); a count past the end of the
// input gives no picture and keeps the text before it.
TEST(RtfReaderPictures, BinaryDataInNestedGroups) {
    const auto file = [](const char* name) {
        std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string png = file("corpus_poi_drawing.png");
    const std::string jpeg = file("corpus_poi_various.jpeg");
    ASSERT_NE(png.find_first_of("{}\\"), std::string::npos);  // bytes that would end or open a group as text
    const std::string bin = "\\bin" + std::to_string(png.size()) + " " + png;
    auto doc = Read("{\\rtf1 a{\\pict{\\*\\blipuid 0123456789abcdef}\\pngblip {" + bin +
                    "}}b"
                    "{\\*\\shppict{\\pict\\pngblip{{" +
                    bin +
                    "}}}}c"
                    "{\\pict\\pngblip{\\*\\jpegdata {\\bin" +
                    std::to_string(jpeg.size()) + " " + jpeg + "}}}\\par}");
    ASSERT_EQ(doc->Shapes.Count, 3);
    const std::vector<uint8_t> pngBytes(png.begin(), png.end());
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(doc->Shapes.Item(i)->Graphic->Kind, kPicturePng);
        EXPECT_EQ(DataOf(*doc->Shapes.Item(i)->Graphic), pngBytes);
    }
    EXPECT_EQ(doc->Shapes.Item(2)->Graphic->Kind, kPictureJpeg);
    EXPECT_EQ(DataOf(*doc->Shapes.Item(2)->Graphic), std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(Text(*doc, 0), u"a@b@c@\u00B6");

    // After the count come the picture's bytes and two braces: one byte more
    // than those runs past the end.
    for (const std::string& count : {std::to_string(png.size() + 3), std::string("2147483647")}) {
        SCOPED_TRACE(count);
        doc = Read("{\\rtf1 a{\\pict\\pngblip{\\bin" + count + " " + png + "}}");
        EXPECT_EQ(doc->Shapes.Count, 0);
        EXPECT_EQ(Text(*doc, 0), u"a");
    }
}

TEST(RtfReaderPictures, ShapesFloatOrAreDropped) {
    const std::string png = PngHex();
    auto doc =
            Read("{\\rtf1 x{\\shp{\\*\\shpinst\\shpleft10\\shptop20\\shpright30\\shpbottom40\\shpwr4"
                 "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn wzDescription}{\\sv Alt}}"
                 "{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;2;(0,0);(5,6)}}"
                 "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " +
                 png +
                 "}}}}}"
                 "y{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}}z\\par}");
    ASSERT_EQ(doc->Shapes.Count, 1);  // the rectangle without a picture is dropped
    const TShape& shape = *doc->Shapes.Item(0);
    EXPECT_EQ(shape.Props.WrapType, kWrapTight);  // a tight shape keeps its wrap polygon
    EXPECT_EQ(shape.Props.Bounds, (TRect{10, 20, 30, 40}));
    EXPECT_EQ(shape.Props.Description, u"Alt");
    EXPECT_EQ(shape.Props.WrapPolygon.size(), 2u);
    ASSERT_NE(shape.AnchorField, nullptr);
    EXPECT_EQ(shape.AnchorField->Class, kFieldShapeAnchor);
    EXPECT_EQ(Text(*doc, 0), u"xyz\u00B6");
}

}  // namespace
}  // namespace vlx
