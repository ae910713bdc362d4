// The Windows Write reader: files built here for the formats and the edge
// cases, damaged files, and the Write documents of the corpus (both
// layouts), compared with the same document's RTF and saved as RTF.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/office/wri/wri_reader.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// The tests open Write bytes with `OpenWrite` and check the resulting document's text, formats or
// shapes. Synthetic bytes come from `TWriteFile`: a test sets the text first, then runs whose
// limits are file offsets, and `Build` lays out the pages and fills the header to point at them.
// Damaged cases patch such a built file at known offsets. Corpus files go through `OpenCorpus`,
// which adds a check of the detected layout. `Texts` reduces a document to comparable strings, one
// for each main-story paragraph, and some tests also save as RTF and compare dumps of both
// documents.
const fs::path kCorpus = VLX_CORPUS;

// ---- Write files built in code ----

struct TRun {
    // The file offset just past the run's last byte, so it counts the 128 header bytes. A run
    // starts where the one before it ended, and the first starts at 128.
    int32_t FcLim;
    std::vector<uint8_t> Block;  // empty: the default properties (0xFFFF)
};

// Writes the low byte first and drops higher bits, so -100 becomes 9C FF. The vector is not grown:
// bytes `at` and `at + 1` must exist already.
void Put16(std::vector<uint8_t>& b, size_t at, int32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    Put16(b, at, v & 0xFFFF), Put16(b, at + 2, int32_t(uint32_t(v) >> 16));
}

// Describes a Write file by its content, and `Build` works out the offsets and page numbers. An
// empty `Chars` or `Paras` means one default run over the whole text, and an empty `Fonts` means
// that no font table is written.
struct TWriteFile {
    std::string Text;  // the bytes from 128 on
    std::vector<TRun> Chars;
    std::vector<TRun> Paras;
    std::vector<std::string> Fonts;
    bool Dos = false;

    // The file offset just past the text. It depends on `Text`, so the text must be set before a
    // run takes its limit from here, and such runs must be set again if the text changes.
    int32_t FcMac() const { return 128 + int32_t(Text.size()); }

    // Property pages: entries from byte 4, blocks after them.
    static void PutPages(std::vector<uint8_t>& file, const std::vector<TRun>& runs) {
        size_t i = 0;
        // Each pass appends one zeroed 128-byte page. A block may have at most 116 bytes: with its
        // length byte it then takes 117 of the 127 and still leaves the first entry's 10. A larger
        // one would fit no page, and `i` would never advance.
        while (i < runs.size()) {
            const size_t page = file.size();
            file.resize(page + 128, 0);
            int32_t n = 0;
            int32_t blocks = 127;  // blocks fill the page from its end
            // The limit of 20 is what the entries alone allow: 4 + 6 * 20 = 124, and a 21st would
            // reach 130, past the page.
            while (i < runs.size() && n < 20) {
                const int32_t need = runs[i].Block.empty() ? 0 : 1 + int32_t(runs[i].Block.size());
                // Entries grow upwards and blocks downwards, so the page is full once they would
                // meet. The run that does not fit starts the next page.
                if (4 + 6 * (n + 1) > blocks - need) break;
                blocks -= need;
                const size_t entry = page + 4 + 6 * size_t(n);
                Put32(file, entry, runs[i].FcLim);
                if (runs[i].Block.empty()) {
                    Put16(file, entry + 4, 0xFFFF);
                } else {
                    // The offset is stored relative to byte 4 of the page, not to its start. A
                    // first block of 2 bytes takes 3 with its length byte, begins at 127 - 3 = 124
                    // and is stored as 120.
                    Put16(file, entry + 4, blocks - 4);
                    file[page + size_t(blocks)] = uint8_t(runs[i].Block.size());
                    std::copy(runs[i].Block.begin(), runs[i].Block.end(), file.begin() + ptrdiff_t(page) + blocks + 1);
                }
                ++n, ++i;
            }
            // The last byte of the page holds the number of entries, which is why the blocks start
            // below 127.
            file[page + 127] = uint8_t(n);
        }
    }

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> file(128, 0);
        file.insert(file.end(), Text.begin(), Text.end());
        // Rounds up to whole pages, because the header refers to what follows by page number. With
        // 17 bytes of text, 145 becomes 256, and the character pages start at page 2.
        file.resize((file.size() + 127) / 128 * 128, 0);
        PutPages(file, Chars.empty() ? std::vector<TRun>{{FcMac(), {}}} : Chars);
        const int32_t pnPara = int32_t(file.size() / 128);
        PutPages(file, Paras.empty() ? std::vector<TRun>{{FcMac(), {}}} : Paras);
        // Taken before the font table is appended. Without fonts it equals the file's page count,
        // so it points just past the last page.
        const int32_t pnFfntb = int32_t(file.size() / 128);
        if (!Fonts.empty()) {
            // The table is a count, then the entries, then a zero word as the end. An entry is a
            // size word, one byte, the name and a zero. The size leaves out its own two bytes:
            // "Arial" takes 9 bytes and stores 7.
            std::vector<uint8_t> table(2, 0);
            Put16(table, 0, int32_t(Fonts.size()));
            for (const std::string& f : Fonts) {
                const size_t at = table.size();
                table.resize(at + 3 + f.size() + 1, 0);
                Put16(table, at, int32_t(f.size()) + 2);
                table[at + 2] = 0x10;
                std::copy(f.begin(), f.end(), table.begin() + ptrdiff_t(at) + 3);
            }
            table.resize(table.size() + 2, 0);
            file.insert(file.end(), table.begin(), table.end());
            file.resize((file.size() + 127) / 128 * 128, 0);
        }
        // The header is written last, as its page numbers are known only once the pages are in
        // place.
        Put16(file, 0, 0xBE31);
        Put16(file, 4, 0xAB00);
        Put32(file, 14, FcMac());
        Put16(file, 18, pnPara);
        // These four words get the same page number as the font table, so whatever lies between
        // them is empty.
        for (size_t at = 20; at <= 26; at += 2) Put16(file, at, pnFfntb);
        Put16(file, 28, pnFfntb);
        // The page count also tells the layouts apart: 0 marks the DOS one.
        Put16(file, 96, Dos ? 0 : int32_t(file.size() / 128));
        return file;
    }
};

// A paragraph property block over the default record up to byte n.
std::vector<uint8_t> ParBlock(size_t n) {
    // Needs `n` of at least 3 for the two bytes set below. The word at byte 10 is the line spacing
    // and is filled in only if the block holds both its bytes.
    std::vector<uint8_t> b(n, 0);
    b[0] = 61, b[2] = 30;
    if (n > 11) b[10] = 240;
    return b;
}

std::vector<uint8_t> PictureFlagBlock() {
    // 17 bytes is the shortest block that reaches byte 16, where the paragraph flags are. Bit 0x10
    // marks a picture.
    std::vector<uint8_t> b = ParBlock(17);
    b[16] = 0x10;
    return b;
}

struct TOpened {
    std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>(false);
    int32_t Result = 0;
};

// The options point into `bytes` without copying, so the vector must outlive the call to `Open`. A
// result of 0 means failure, and the document then carries the reason.
TOpened OpenWrite(const std::vector<uint8_t>& bytes) {
    TOpened o;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatWri;
    options.Data = bytes.data();
    options.Size = int32_t(bytes.size());
    o.Result = Open(*o.Doc, options);
    return o;
}

// The paragraph's text: the paragraph mark left out, a tab "\t", a line
// break "\n", a page break "\f", a picture "#".
std::u16string TextOf(TPar& par) {
    // The document's own codes for special spaces and hyphens become their Unicode characters, so
    // expected texts can be written as ordinary literals and RTF and Write documents compare
    // alike.
    const TPlainText plain(par);
    std::u16string out;
    for (int32_t i = 0; i < par.Length; ++i) {
        const char16_t c = plain.Text[i];
        switch (c) {
            case kCharParEnd: break;
            case kCharTab: out += u'\t'; break;
            case kCharLineBreak: out += u'\n'; break;
            case kCharPageBreak: out += u'\f'; break;
            case kPlainObject: out += u'#'; break;
            case kCharNonBreakingSpace: out += u'\u00A0'; break;
            case kCharNonBreakingHyphen: out += u'\u2011'; break;
            case kCharOptionalHyphen: out += u'\u00AD'; break;
            default: out += c;
        }
    }
    return out;
}

std::vector<std::u16string> Texts(TDoc& doc) {
    std::vector<std::u16string> out;
    // Stops at the main story's count, so paragraphs of other stories, which come after it, are
    // not compared.
    for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain]; ++i) out.push_back(TextOf(*doc.Par(i)));
    return out;
}

using TTexts = std::vector<std::u16string>;

TEST(WriteReader, EdgeCases) {
    const auto ce = [] {
        TWriteFile f;
        f.Text = "\xB9\r\n";
        f.Fonts = {"Arial CE"};
        // The second byte of a character block holds the font index from bit 2 up, with bold and
        // italic in the two bits below, so 0 is font 0 in plain style.
        f.Chars = {{f.FcMac(), {1, 0}}};  // font 0
        return f;
    };
    const auto head = [] {
        TWriteFile f;
        f.Text = "Head\r\nBody\r\n";
        std::vector<uint8_t> b = ParBlock(17);
        // Bit 0x02 of the flags marks a running head. The limit 134 below is 128 plus the 6 bytes
        // of "Head\r\n".
        b[16] = 0x02;
        f.Paras = {{134, b}, {f.FcMac(), {}}};
        return f;
    };
    const auto object = [] {
        TWriteFile f;
        std::string picture(40, '\0');
        // Only the 40-byte picture header is present, with a first byte that names no metafile.
        // The paragraph ends at 128 + 40 + 2 = 170, so "After" starts a normal one.
        picture[0] = char(227);
        f.Text = picture + "\r\nAfter\r\n";
        f.Paras = {{128 + 42, PictureFlagBlock()}, {f.FcMac(), {}}};
        return f;
    };
    const auto plain = [](std::string text) {
        TWriteFile f;
        f.Text = std::move(text);
        return f;
    };
    struct TCase {
        const char* Name;
        TWriteFile File;
        TTexts Expected;
    } cases[] = {
            {"a face ending in CE decodes with code page 1250", ce(), {u"\u0105"}},
            {"a running head is dropped", head(), {u"Body"}},
            {"an object that is no metafile leaves nothing", object(), {u"After"}},
            {"a soft hyphen is dropped", plain("Soft\x1Fhyphen\r\n"), {u"Softhyphen"}},
            {"two paragraph ends make an empty paragraph", plain("One\r\n\r\nTwo\r\n"), {u"One", u"", u"Two"}},
            {"byte 11 is a line break",
             plain("Line\x0B"
                   "break\r\n"),
             {u"Line\nbreak"}},
            {"tabs, page breaks and the system code page", plain("a\tb\x0C\xE9\r\n"), {u"a\tb\f\u00E9"}},
            {"a lone carriage return keeps the next byte", plain("One\rTwo"), {u"One", u"Two"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpened o = OpenWrite(c.File.Build());
        ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
        EXPECT_EQ(Texts(*o.Doc), c.Expected);
        // Holds for all the cases, including the object, whose paragraph must leave neither text
        // nor a shape.
        EXPECT_EQ(o.Doc->Shapes.Count, 0);
    }
}

TEST(WriteReader, CharacterAndParagraphFormats) {
    TWriteFile f;
    f.Text = "Plain bold\r\nRight\r\n";
    f.Fonts = {"Arial", "Courier New"};
    // "bold" in font 1, bold, italic, 10 pt, underlined, superscript.
    f.Chars = {{134, {}}, {138, {1, 1 * 4 + 3, 20, 1, 0, 5}}, {f.FcMac(), {}}};
    // 30 bytes hold two tab entries of 4 bytes each, at 22 and 26: a position word, then the
    // alignment byte.
    std::vector<uint8_t> right = ParBlock(30);
    right[1] = 2;                                                      // right aligned
    // Words are low byte first: 0xFF9C read as a signed 16-bit value is -100. The right indent
    // comes before the left one.
    right[4] = 100, right[6] = 200, right[8] = 0x9C, right[9] = 0xFF;  // indents, first line -100
    right[10] = 0xE0, right[11] = 1;                                   // 480: double
    right[22] = 0xA0, right[23] = 5;                                   // a left tab at 1440
    right[26] = 0x40, right[27] = 0x0B, right[28] = 3;                 // a decimal tab at 2880
    // "Plain bold\r\n" is 12 bytes, so the first paragraph ends at 140. It has no block and must
    // come out without tabs, as the last check confirms.
    f.Paras = {{140, {}}, {f.FcMac(), right}};
    TOpened o = OpenWrite(f.Build());
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    ASSERT_EQ(Texts(*o.Doc), (TTexts{u"Plain bold", u"Right"}));
    EXPECT_EQ(DumpParText(*o.Doc->Par(0)),
              "Plain {font \"Courier New\"}{size 20}{bold 1}{italic 1}{underline 1}{script 1}bold"
              "{font \"Times New Roman\"}{size 24}{bold 0}{italic 0}{underline 0}{script 0}{par}");
    const TParFormat& p = o.Doc->Par(1)->Format;
    EXPECT_EQ(p.Alignment, 2);
    EXPECT_EQ(p.RightIndent, 100);
    EXPECT_EQ(p.LeftIndent, 200);
    EXPECT_EQ(p.FirstIndent, -100);
    EXPECT_EQ(p.LineSpacing, 480);
    EXPECT_EQ(p.LineRule, 1);
    const TTabTable* tabs = TabManager().Table(p.TabTable);
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->Count, 2);
    EXPECT_EQ(TabStopPosition(tabs->Stop(0)), 1440);
    EXPECT_EQ(TabStopAlignment(tabs->Stop(0)), kTabLeft);
    EXPECT_EQ(TabStopAlignment(tabs->Stop(1)), kTabDecimal);
    EXPECT_EQ(o.Doc->Par(0)->Format.TabTable, 0);
}

// A block longer than the record (88 bytes, as a corpus file has) gives the
// record's 14 tab stops and nothing of what lies past it.
TEST(WriteReader, LongParagraphBlockKeepsToTheRecord) {
    TWriteFile f;
    f.Text = "Tabs\r\n";
    std::vector<uint8_t> b = ParBlock(88);
    // Sets 16 ascending stops, from 2 * 256 + 1 to 2 * 256 + 16, two more than the record holds.
    // The record ends at 22 + 14 * 4 = 78, and the last stop kept is at 526.
    for (int32_t i = 0; i < 16; ++i) b[size_t(22 + 4 * i)] = uint8_t(i + 1), b[size_t(23 + 4 * i)] = 2;
    f.Paras = {{f.FcMac(), b}};
    TOpened o = OpenWrite(f.Build());
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    const TTabTable* tabs = TabManager().Table(o.Doc->Par(0)->Format.TabTable);
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->Count, 14);
    EXPECT_EQ(TabStopPosition(tabs->Stop(13)), 2 * 256 + 14);
}

TEST(WriteReader, MetafilePictureBecomesAShape) {
    // A Windows metafile of its header and the end record.
    const std::vector<uint8_t> wmf = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    // The picture header is 40 bytes of little-endian fields, followed directly by the metafile
    // data.
    std::string picture(40, '\0');
    picture[0] = 8;                          // anisotropic
    picture[2] = 0x10, picture[3] = 0x27;    // x extent 10000
    picture[4] = 0x88, picture[5] = 0x13;    // y extent 5000
    picture[10] = 0xA0, picture[11] = 0x05;  // 1440 twips wide
    picture[12] = 0xD0, picture[13] = 0x02;  // 720 twips high
    // The length of the data that follows the header. Setting one byte is enough while the
    // metafile is shorter than 256 bytes.
    picture[32] = char(wmf.size());
    // The scale is stored in tenths of a percent: 0x01F4 is 500, read as 50, and 0x03E8 is 1000,
    // read as 100.
    picture[36] = char(0xF4), picture[37] = 1;  // 50 %
    picture[38] = char(0xE8), picture[39] = 3;  // 100 %
    TWriteFile f;
    f.Text = picture + std::string(wmf.begin(), wmf.end()) + "\r\nText\r\n";
    // 128 + 40 + 24 + 2 = 194: the picture paragraph covers its header, data and line end.
    const int32_t pictureEnd = 128 + int32_t(picture.size() + wmf.size()) + 2;
    f.Paras = {{pictureEnd, PictureFlagBlock()}, {f.FcMac(), {}}};
    TOpened o = OpenWrite(f.Build());
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    // The picture paragraph adds no paragraph of its own: the shape sits at the start of the text
    // that follows.
    EXPECT_EQ(Texts(*o.Doc), (TTexts{u"#Text"}));
    ASSERT_EQ(o.Doc->Shapes.Count, 1);
    const TShape& shape = *o.Doc->Shapes.Item(0);
    EXPECT_EQ(shape.Props.NaturalWidth, 1440);
    EXPECT_EQ(shape.Props.NaturalHeight, 720);
    EXPECT_EQ(shape.Props.ScaleX, 50);
    EXPECT_EQ(shape.Props.ScaleY, 100);
    EXPECT_EQ(shape.Graphic->MapMode, 8);
    EXPECT_EQ(shape.Graphic->ExtentX, 10000);
    EXPECT_EQ(shape.Graphic->DataSize(), int64_t(wmf.size()));
    // Saved as RTF, it reads back the same.
    TDoc back(false);
    ASSERT_NE(ReadRtfText(back, SavedRtf(*o.Doc)), 0);
    EXPECT_EQ(DumpDocument(*o.Doc, kDumpRtfRoundTrip), DumpDocument(back, kDumpRtfRoundTrip));
}

TEST(WriteReader, TheDosLayoutReadsWithoutFontTableInCodePage437) {
    TWriteFile f;
    f.Dos = true;
    f.Text = "\xDA\xC4\xBF\r\nKept\r\n";
    // The picture bit means something else in this layout.
    f.Paras = {{133, PictureFlagBlock()}, {f.FcMac(), {}}};
    // The block asks for font index 3 (12 / 4), but with no table to look it up in, the text must
    // keep the default font.
    f.Chars = {{f.FcMac(), {1, 4 * 3}}};  // font 3: there is no table
    TOpened o = OpenWrite(f.Build());
    ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
    EXPECT_EQ(Texts(*o.Doc), (TTexts{u"\u250C\u2500\u2510", u"Kept"}));
    EXPECT_EQ(DumpParText(*o.Doc->Par(0)).find("{font"), std::string::npos);
}

// Damaged files end with the reason or give a sane document; none crashes,
// hangs or allocates much.
TEST(WriteReader, DamagedFiles) {
    TWriteFile base;
    base.Text = "Some text\r\nMore\r\n";
    base.Fonts = {"Arial"};
    const std::vector<uint8_t> good = base.Build();
    // The text ends at 145, so the pages start at 256, 384 and 512. These offsets hold only while
    // the text's runs fit on one page of each kind, as they do with a single default run.
    const size_t charPage = 128 * ((size_t(base.FcMac()) + 127) / 128);
    const size_t paraPage = charPage + 128;
    const size_t fontPage = paraPage + 128;
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TCase> cases;
    // Each case starts from a fresh copy of the good file, so its one change is the sole reason
    // for the failure.
    const auto with = [&](const char* name, auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({name, b});
    };
    with("truncated in the header", [](auto& b) { b.resize(100); });
    with("truncated before the property pages", [&](auto& b) { b.resize(charPage); });
    with("fcMac below 128", [](auto& b) { Put32(b, 14, 100); });
    with("fcMac past the end", [](auto& b) { Put32(b, 14, 0x7FFFFFF0); });
    // 255 entries would need 4 + 6 * 255 = 1534 bytes, far beyond the page.
    with("crun 255", [&](auto& b) { b[charPage + 127] = 255; });
    with("crun 0", [&](auto& b) { b[paraPage + 127] = 0; });
    // Byte 8 of a page is the block offset of its first entry, after the 4 leading bytes and the 4
    // of the limit.
    with("bfprop 0x7FFF", [&](auto& b) { Put16(b, charPage + 8, 0x7FFF); });
    // The offset 120 means byte 124 of the page, and a length of 60 from there runs past byte 127.
    with("a block running past its page", [&](auto& b) {
        Put16(b, charPage + 8, 120);
        b[charPage + 124] = 60;
    });
    // Two entries with the limits 140 and then 130. Both take default properties, so the order of
    // the limits is the only thing wrong.
    with("fcLim going back", [&](auto& b) {
        b[charPage + 127] = 2;
        Put32(b, charPage + 4, 140);
        Put16(b, charPage + 8, 0xFFFF);
        Put32(b, charPage + 10, 130);
        Put16(b, charPage + 14, 0xFFFF);
    });
    // The sole paragraph run stops at 131 while the text goes on to 145, leaving bytes with no
    // paragraph properties.
    with("runs ending before the text", [&](auto& b) { Put32(b, paraPage + 4, 131); });
    with("a font table continued past the last page", [&](auto& b) { Put16(b, fontPage + 2, 0xFFFF); });
    // The fill starts at the first byte of the name and overwrites its closing zero and the end of
    // the table, so no terminator is left to find.
    with("a font entry running to the end", [&](auto& b) {
        Put16(b, fontPage + 2, 0x7FF0);
        std::fill(b.begin() + ptrdiff_t(fontPage) + 5, b.end(), 'x');
    });
    with("a page count above the file's", [](auto& b) { Put16(b, 96, 0x7FFF); });
    // Byte 18 then gives page 256 / 128 = 2, the page of the character runs, instead of 3.
    with("no paragraph page", [&](auto& b) { Put16(b, 18, int32_t(charPage / 128)); });
    with("another identifier", [](auto& b) { Put16(b, 0, 0xBE30); });
    {
        // A picture claiming 2 GB, and one whose header is cut.
        TWriteFile f;
        std::string picture(40, '\0');
        picture[0] = 8;
        f.Text = picture + "\r\n";
        f.Paras = {{f.FcMac(), PictureFlagBlock()}};
        std::vector<uint8_t> b = f.Build();
        // The size field is at byte 32 of the picture header, which starts right after the
        // 128-byte file header.
        Put32(b, 128 + 32, 0x7FFFFFFF);
        cases.push_back({"a picture claiming 2 GB", b});
        f.Text = "Short\r\n";
        // The runs are set again because the text is now 7 bytes long and its end has moved. That
        // is less than the 40 a picture header needs.
        f.Paras = {{f.FcMac(), PictureFlagBlock()}};
        cases.push_back({"a picture paragraph shorter than its header", f.Build()});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpened o = OpenWrite(c.Bytes);
        // Every case in the list must be refused with a reason. Damage that the reader tolerates
        // belongs in the group after this loop.
        EXPECT_EQ(o.Result, 0);
        EXPECT_NE(o.Doc->FailureReason, "");
        EXPECT_EQ(o.Doc->Shapes.Count, 0);
    }
    // A page count of 0 is the DOS layout: no font table, and the text.
    // Runs of no length (one corpus file has them) are passed over.
    std::vector<uint8_t> dos = good;
    Put16(dos, 96, 0);
    std::vector<uint8_t> repeated = good;
    // Three entries with the limits 130, 130 and 145: the second run is empty, and the third still
    // reaches the end of the text.
    repeated[charPage + 127] = 3;
    for (const int32_t i : {0, 1, 2}) {
        Put32(repeated, charPage + 4 + 6 * size_t(i), i == 2 ? base.FcMac() : 130);
        Put16(repeated, charPage + 8 + 6 * size_t(i), 0xFFFF);
    }
    for (const auto& bytes : {dos, repeated}) {
        TOpened o = OpenWrite(bytes);
        ASSERT_NE(o.Result, 0) << o.Doc->FailureReason;
        EXPECT_EQ(Texts(*o.Doc), (TTexts{u"Some text", u"More"}));
    }
}

// ---- the corpus ----

std::unique_ptr<TDoc> OpenCorpus(const fs::path& path) {
    const std::string bytes = ReadFileBytes(path.string());
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    // Uses EXPECT because an ASSERT can only return from a function without a result. Failure is
    // passed on as a null pointer, which the callers must check.
    EXPECT_NE(WriteLayoutOf(data, int64_t(data.size())), TWriteLayout::None) << path;
    TOpened o = OpenWrite(data);
    EXPECT_NE(o.Result, 0) << path << ": " << o.Doc->FailureReason;
    if (!o.Result) return nullptr;
    return std::move(o.Doc);
}

std::string Joined(const TTexts& pars) {
    std::string out;
    // A line break inside a paragraph is also "\n", so the joined text does not show where
    // paragraphs end. It suits whole-text comparison and failure messages.
    for (const std::u16string& p : pars) out += Utf16ToUtf8(p) + "\n";
    return out;
}

TEST(WriteCorpus, EveryFileOpensAndSavesAsRtf) {
    const fs::path folder = kCorpus / "wri";
    if (!fs::exists(folder)) GTEST_SKIP() << "no corpus";
    int32_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".wri") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        std::unique_ptr<TDoc> doc = OpenCorpus(entry.path());
        ASSERT_TRUE(doc);
        EXPECT_GT(doc->Pars.Count, 1);
        const std::string saved = SavedRtf(*doc);
        TDoc back(false);
        ASSERT_NE(ReadRtfText(back, saved), 0);
        // The dump flag limits the comparison to what an RTF round trip is meant to keep.
        EXPECT_EQ(DumpDocument(*doc, kDumpRtfRoundTrip), DumpDocument(back, kDumpRtfRoundTrip));
    }
    // The exact count catches files that go missing or are not picked up, and must be changed when
    // a .wri file is added to the folder.
    EXPECT_EQ(files, 5);
}

// Write 3.0 and 3.1 files of one document give the same text, which is the
// text of the same document as RTF, paragraph by paragraph.
TEST(WriteCorpus, WriteFilesMatchTheSameDocumentAsRtf) {
    const fs::path w30 = kCorpus / "wri" / "libwps__various_write30.wri";
    const fs::path rtf = kCorpus / "rtf" / "libwps__various_works30.rtf";
    if (!fs::exists(w30) || !fs::exists(rtf)) GTEST_SKIP() << "no corpus";
    std::unique_ptr<TDoc> doc30 = OpenCorpus(w30);
    std::unique_ptr<TDoc> doc31 = OpenCorpus(kCorpus / "wri" / "libwps__various_write31.wri");
    ASSERT_TRUE(doc30 && doc31);
    const TTexts text30 = Texts(*doc30);
    EXPECT_EQ(Joined(text30), Joined(Texts(*doc31)));
    TDoc fromRtf(false);
    ASSERT_NE(ReadRtfText(fromRtf, ReadFileBytes(rtf.string())), 0);
    const TTexts expected = Texts(fromRtf);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the RTF's
    // paragraph count.
    ASSERT_EQ(text30.size(), expected.size()) << Joined(text30);
    // The paragraphs that differ, by the start of the RTF's, and why.
    struct TDifference {
        std::u16string_view Start;
        const char* Reason;
    };
    static constexpr TDifference kDifferences[] = {
            {u"\fAn end-of-line mark follows this line\nThis sentance contains an optional hy\u00AD",
             "the reader drops Write's soft hyphen (byte 31); the RTF has an optional hyphen"},
            {u"This sentance contains a non\u2011", "the Write file holds a plain hyphen"},
            {u"This\u00A0sentance", "the Write file holds plain spaces"},
            {u"Here's a code to print the filename: ?",
             "the RTF's FILENAME field has no result, which the RTF reader shows as \"?\"; Write has no fields"},
    };
    int32_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (text30[i] == expected[i]) continue;
        ++differing;
        // Matches by the start of the RTF paragraph, not by index. A paragraph that differs
        // without being listed fails with both texts shown.
        const bool listed = std::any_of(std::begin(kDifferences), std::end(kDifferences), [&](const TDifference& d) {
            return std::u16string_view(expected[i]).substr(0, d.Start.size()) == d.Start;
        });
        EXPECT_TRUE(listed) << "paragraph " << i << ": " << Utf16ToUtf8(text30[i])
                            << "\nRTF: " << Utf16ToUtf8(expected[i]);
    }
    // Works in the other direction: if a listed paragraph starts to match, the count drops below
    // four and its entry must be removed.
    EXPECT_EQ(differing, int32_t(std::size(kDifferences)));
}

// The DOS-layout files show their text without their running heads.
TEST(WriteCorpus, DosLayoutFilesDropTheirRunningHeads) {
    const fs::path folder = kCorpus / "wri";
    if (!fs::exists(folder)) GTEST_SKIP() << "no corpus";
    struct TCase {
        const char* File;
        const char* First;     // the first paragraph
        const char* Contains;  // somewhere in the text
    } cases[] = {
            {"poi__MSWriteOld.wri", "ETSI/TC GSM", "\u2502Deallocation\u2502"},
            {"tika__testMSWriteFile.wri", "ISO/IEC JTC1/SC18/WG8 N", "Document Register, N588"},
            {"formatcorpus__testWindowsWrite.wri", "", "Sluwe Sjaantje sloeg de slome slager;"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string bytes = ReadFileBytes((folder / c.File).string());
        // Confirms that the file has the DOS layout by its zero page count, so the test cannot
        // pass on a file of the other kind.
        ASSERT_EQ(uint8_t(bytes[96]) | uint8_t(bytes[97]), 0);
        std::unique_ptr<TDoc> doc = OpenCorpus(folder / c.File);
        ASSERT_TRUE(doc);
        const std::string text = Joined(Texts(*doc));
        // Cuts at the first "\n", so an empty `First` means that the text begins with an empty
        // paragraph.
        EXPECT_EQ(text.substr(0, text.find('\n')), c.First);
        EXPECT_NE(text.find(c.Contains), std::string::npos);
        // A line ending in "Page " would be the remains of a running head.
        EXPECT_EQ(text.find("Page \n"), std::string::npos);
    }
}

}  // namespace
}  // namespace vlx
