// The Word binary reader on Word 97 files built here byte by byte: pieces
// of fast-saved files, 8-bit text in other code pages, property pages and
// hostile tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/doc/doc_reader.h"
#include "formats/office/doc/officeart.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "formats/text/text_writer.h"
#include "foundation/char_classes.h"
#include "foundation/handles.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"
#include "platform/ole/property_set.h"
#include "platform/ole/storage.h"

namespace vlx {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A compound file in memory holding the given streams.
Bytes CompoundFile(const std::vector<std::pair<const char16_t*, const Bytes*>>& streams,
                   const std::function<void(IStorage*)>& more = nullptr) {
    ILockBytes* bytes = nullptr;
    CreateILockBytesInMemory(&bytes);
    IStorage* storage = nullptr;
    StgCreateDocfileOnILockBytes(bytes, 0x1012, 0, &storage);
    for (const auto& [name, data] : streams) {
        IStream* stream = nullptr;
        storage->CreateStream(name, 0x1012, 0, 0, &stream);
        ULONG written = 0;
        (void)stream->Write(data->data(), ULONG(data->size()), &written);
        stream->Release();
    }
    if (more) more(storage);
    storage->Commit(0);
    storage->Release();
    const uint8_t* out = nullptr;
    size_t size = 0;
    GetLockBytesMemory(bytes, &out, &size);
    Bytes file(out, out + size);
    bytes->Release();
    return file;
}

// One piece of text: 8-bit bytes or UTF-16 units, at a chosen place.
struct TPieceSpec {
    Bytes Text;  // as stored
    bool Compressed;
    uint32_t Fc;  // byte offset in "WordDocument"
};

// A Word 97 file: the FIB, the pieces' text, optional property pages and
// table-stream blocks; edits may break anything before it is stored.
struct TFixture {
    std::vector<TPieceSpec> Pieces;
    Bytes Word = Bytes(0x600, 0);
    Bytes Table;
    uint16_t Flags = 0x0200;                 // fWhichTblStm
    std::function<void(IStorage*)> Storage;  // adds what else the file holds

    // Places a block into the table stream and points FIB pair `fib` at it.
    void TableBlock(uint32_t fib, const Bytes& block) {
        const uint32_t at = uint32_t(Table.size());
        Append(Table, block);
        Put32(Word, fib, at);
        Put32(Word, fib + 4, uint32_t(block.size()));
    }
    // A 512-byte page at a page number of "WordDocument".
    void Page(uint32_t pn, const Bytes& page) {
        if (Word.size() < (pn + 1) * 512) Word.resize((pn + 1) * 512, 0);
        std::memcpy(Word.data() + pn * 512, page.data(), 512);
    }

    Bytes Build(const std::function<void(TFixture&)>& breakIt = nullptr) {
        uint32_t cp = 0;
        Bytes plc, pcds;
        for (const TPieceSpec& p : Pieces) {
            if (Word.size() < p.Fc + p.Text.size()) Word.resize(p.Fc + p.Text.size(), 0);
            std::memcpy(Word.data() + p.Fc, p.Text.data(), p.Text.size());
            Put32(plc, plc.size(), cp);
            cp += uint32_t(p.Compressed ? p.Text.size() : p.Text.size() / 2);
            Bytes pcd(8, 0);
            Put32(pcd, 2, p.Compressed ? (p.Fc * 2) | 0x40000000 : p.Fc);
            Append(pcds, pcd);
        }
        Put32(plc, plc.size(), cp);
        Append(plc, pcds);
        Bytes clx{2};
        Put32(clx, 1, uint32_t(plc.size()));
        Append(clx, plc);
        TableBlock(0x1A2, clx);
        Put16(Word, 0, 0xA5EC);
        Put16(Word, 2, 193);
        Put16(Word, 0x0A, Flags | 0x0004);
        Put32(Word, 0x18, 0x600);
        Put32(Word, 0x4C, cp);
        if (breakIt) breakIt(*this);
        return CompoundFile({{u"WordDocument", &Word}, {u"1Table", &Table}}, Storage);
    }
};

Bytes Utf16(std::u16string_view text) {
    Bytes b;
    for (const char16_t c : text) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
    return b;
}
Bytes Ansi(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A property page of one run [fcStart, fcEnd) holding one property list.
Bytes CharPage(uint32_t fcStart, uint32_t fcEnd, const Bytes& grpprl) {
    Bytes page(512, 0);
    Put32(page, 0, fcStart);
    Put32(page, 4, fcEnd);
    page[8] = 200 / 2;  // the list at byte 200
    page[200] = uint8_t(grpprl.size());
    std::copy(grpprl.begin(), grpprl.end(), page.begin() + 201);
    page[511] = 1;
    return page;
}
Bytes ParPage(uint32_t fcStart, uint32_t fcEnd, const Bytes& grpprl) {
    Bytes page(512, 0);
    Put32(page, 0, fcStart);
    Put32(page, 4, fcEnd);
    page[8] = 100 / 2;
    page[100] = 0;
    page[101] = uint8_t((grpprl.size() + 2 + 1) / 2);
    Bytes list{0, 0};  // istd 0
    Append(list, grpprl);
    list.resize(size_t(page[101]) * 2, 0);
    std::memcpy(page.data() + 102, list.data(), list.size());
    page[511] = 1;
    return page;
}
// A bte PLC of one entry.
Bytes Bte(uint32_t fcStart, uint32_t fcEnd, uint32_t pn) {
    Bytes b;
    Put32(b, 0, fcStart);
    Put32(b, 4, fcEnd);
    Put32(b, 8, pn);
    return b;
}

// A property page of runs [start, end) each with its paragraph sprms.
Bytes ParPageRuns(const std::vector<std::tuple<uint32_t, uint32_t, Bytes>>& runs) {
    Bytes page(512, 0);
    const size_t crun = runs.size();
    for (size_t j = 0; j < crun; ++j) {
        const auto& [start, end, grpprl] = runs[j];
        Put32(page, 4 * j, start);
        Put32(page, 4 * (j + 1), end);
        const size_t at = 200 + 60 * j;
        page[4 * (crun + 1) + 13 * j] = uint8_t(at / 2);
        page[at] = 0;
        page[at + 1] = uint8_t((grpprl.size() + 2 + 1) / 2);
        std::copy(grpprl.begin(), grpprl.end(), page.begin() + long(at) + 4);
    }
    page[511] = uint8_t(crun);
    return page;
}

struct TReadResult {
    int32_t Ok = 0;
    std::string Failure;
    std::vector<std::u16string> Pars;
    std::unique_ptr<TDoc> Doc;
};

TReadResult Read(const Bytes& file) {
    TReadResult r;
    r.Doc = std::make_unique<TDoc>(false);
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = 1;
    options.Data = file.data();
    options.Size = int32_t(file.size());
    r.Ok = Open(*r.Doc, options);
    r.Failure = r.Doc->FailureReason;
    for (int32_t i = 0; i < r.Doc->StoryParCounts[kStoryMain]; ++i) {
        TPar& par = *r.Doc->Par(i);
        TPlainText plain(par);
        std::u16string text(plain.Text, size_t(par.Length));
        while (!text.empty() && text.back() < 32) text.pop_back();
        r.Pars.push_back(text);
    }
    return r;
}

TEST(DocReader, FastSavedPiecesReadInCharacterOrder) {
    TFixture f;
    // The second piece lies before the first in the file, in UTF-16.
    f.Pieces = {{Ansi("Hello "), true, 0x900}, {Utf16(u"w\u00F6rld\r"), false, 0x700}, {Ansi("next\r"), true, 0xA00}};
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    ASSERT_GE(r.Pars.size(), 2u);
    EXPECT_EQ(r.Pars[0], u"Hello w\u00F6rld");
    EXPECT_EQ(r.Pars[1], u"next");
}

TEST(DocReader, EightBitTextTakesTheCodePageOfItsFont) {
    TFixture f;
    f.Pieces = {{Bytes{0xCF, 0xF0, 0xE8, '\r'}, true, 0x600}};
    // One font of the Cyrillic character set (204), and a run that uses it.
    Bytes ffn(4, 0);
    Put32(ffn, 0, 1);
    Bytes rec(40, 0);
    rec[4] = 204;
    Append(rec, Utf16(u"Arial"));
    Append(rec, Bytes{0, 0});
    rec[0] = uint8_t(rec.size() - 1);
    Append(ffn, rec);
    f.TableBlock(0x112, ffn);
    f.Page(4, CharPage(0x600, 0x604, Bytes{0x4F, 0x4A, 0, 0}));
    f.TableBlock(0xFA, Bte(0x600, 0x604, 4));
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    ASSERT_GE(r.Pars.size(), 1u);
    EXPECT_EQ(r.Pars[0], u"\u041F\u0440\u0438");
}

TEST(DocReader, TableRowKeepsAtMostSixtyThreeCells) {
    TFixture f;
    f.Pieces = {{Ansi("a\x07\x07"), true, 0x600}};
    // In table, row end, and a table definition of 255 cells.
    Bytes grpprl{0x16, 0x24, 1, 0x17, 0x24, 1};
    Bytes def{0x08, 0xD6};
    // The count says 255 cells; the operand holds the edges of 100.
    Bytes operand{255};
    for (uint32_t i = 0; i <= 100; ++i) Put16(operand, operand.size(), i * 100);
    Put16(def, 2, uint32_t(operand.size() + 1));
    Append(def, operand);
    Append(grpprl, def);
    f.Page(4, ParPage(0x600, 0x603, grpprl));
    f.TableBlock(0x102, Bte(0x600, 0x603, 4));
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    ASSERT_GE(r.Doc->TableRows.Count, 1);
    EXPECT_LE(r.Doc->TableRows.Item(0)->CellCount, 63);
    EXPECT_GT(r.Doc->TableRows.Item(0)->CellCount, 0);
}

// A row of 70 cells keeps the model's 63: the marks of the cells past them
// end paragraphs of the last cell, whose text stays.
TEST(DocReader, RowOfSeventyCellsKeepsSixtyThree) {
    std::string text;
    for (int32_t c = 0; c < 70; ++c) text += "c\x07";
    text += "\x07";
    TFixture f;
    f.Pieces = {{Ansi(text), true, 0x600}};
    Bytes def{0x16, 0x24, 1, 0x17, 0x24, 1, 0x08, 0xD6};
    Bytes operand{70};
    for (uint32_t i = 0; i <= 70; ++i) Put16(operand, operand.size(), i * 100);
    Put16(def, def.size(), uint32_t(operand.size() + 1));
    Append(def, operand);
    const uint32_t rowEnd = 0x600 + 140;
    f.Page(4, ParPageRuns({{0x600, rowEnd, Bytes{0x16, 0x24, 1}}, {rowEnd, rowEnd + 1, def}}));
    f.TableBlock(0x102, Bte(0x600, rowEnd + 1, 4));
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    ASSERT_EQ(r.Doc->TableRows.Count, 1);
    EXPECT_EQ(r.Doc->TableRows.Item(0)->CellCount, 63);
    int32_t cellEnds = 0, letters = 0;
    for (int32_t i = 0; i < r.Doc->Pars.Count; ++i) {
        TPar& par = *r.Doc->Par(i);
        EXPECT_TRUE(par.Format.InTable) << i;
        const TPlainText plain(par);
        cellEnds += par.Length > 0 && plain.Text[par.Length - 1] == kPlainCellEnd ? 1 : 0;
        for (const char16_t c : r.Pars[size_t(i)]) letters += c == u'c';
    }
    EXPECT_EQ(cellEnds, 63);
    EXPECT_EQ(letters, 70);
}

TEST(DocReader, DropCapJoinsTheNextParagraph) {
    TFixture f;
    f.Pieces = {{Ansi("D\rrop cap\r"), true, 0x600}};
    // The first paragraph: a drop cap in the text over three lines.
    f.Page(4, ParPage(0x600, 0x602, Bytes{0x2C, 0x44, 3 << 3 | 1, 0}));
    f.TableBlock(0x102, Bte(0x600, 0x602, 4));
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    ASSERT_GE(r.Pars.size(), 1u);
    EXPECT_EQ(r.Pars[0], u"Drop cap");
    const TField* cap = nullptr;
    for (int32_t i = 0; i < r.Doc->Fields.Count; ++i)
        if (r.Doc->Fields.Item(i)->Class == kFieldDropCap) cap = r.Doc->Fields.Item(i);
    ASSERT_TRUE(cap);
    const auto* data = dynamic_cast<const TDropCapData*>(cap->Object);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Kind, 1);
    EXPECT_EQ(data->Lines, 3);
    EXPECT_TRUE(r.Doc->Par(0)->Flags & kParHasDropCap);
}

TEST(DocReader, SymbolRunBecomesASymbolField) {
    TFixture f;
    f.Pieces = {{Ansi("(\r"), true, 0x600}};
    Bytes ffn(4, 0);
    Put32(ffn, 0, 1);
    Bytes rec(40, 0);
    rec[4] = 2;
    Append(rec, Utf16(u"Wingdings"));
    Append(rec, Bytes{0, 0});
    rec[0] = uint8_t(rec.size() - 1);
    Append(ffn, rec);
    f.TableBlock(0x112, ffn);
    // sprmCSymbol: font 0, character 0xF04A.
    f.Page(4, CharPage(0x600, 0x601, Bytes{0x09, 0x6A, 0, 0, 0x4A, 0xF0}));
    f.TableBlock(0xFA, Bte(0x600, 0x601, 4));
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    ASSERT_GE(r.Pars.size(), 1u);
    EXPECT_EQ(r.Pars[0], u"J");
    ASSERT_EQ(r.Doc->Fields.Count, 1);
    const TField& field = *r.Doc->Fields.Item(0);
    EXPECT_EQ(field.Type, kFieldTypeSymbol);
    EXPECT_NE(field.Text.find(u"74"), std::u16string::npos);
    EXPECT_NE(field.Text.find(u"Wingdings"), std::u16string::npos);
}

// One STD of a style sheet: sti, kind (1 paragraph, 2 character), base
// istd, name and the character property list.
Bytes Std(uint32_t sti, uint32_t sgc, uint32_t base, std::u16string_view name, const Bytes& chpx) {
    Bytes std;
    Put16(std, 0, sti);
    Put16(std, 2, sgc | base << 4);
    Put16(std, 4, (sgc == 1 ? 2 : 1) | 0 << 4);
    Put16(std, 8, 0);
    Put16(std, 10, uint32_t(name.size()));
    Append(std, Utf16(name));
    Append(std, Bytes{0, 0});
    if (sgc == 1) {
        Append(std, Bytes{2, 0, 0, 0});  // the paragraph UPX: istd 0
    }
    if (std.size() & 1) std.push_back(0);
    Put16(std, std.size(), uint32_t(chpx.size()));
    Append(std, chpx);
    if (std.size() & 1) std.push_back(0);
    Bytes out;
    Put16(out, 0, uint32_t(std.size()));
    Append(out, std);
    return out;
}
// A style sheet of the given STDs (istd = position).
Bytes StyleSheet(const std::vector<Bytes>& stds) {
    Bytes sheet;
    Put16(sheet, 0, 18);                     // cbStshi
    Put16(sheet, 2, uint32_t(stds.size()));  // cstd
    Put16(sheet, 4, 10);                     // cbSTDBaseInFile
    sheet.resize(2 + 18, 0);
    for (const Bytes& s : stds) Append(sheet, s);
    return sheet;
}

// A run's character style gives the run the style's attributes and those
// of its base styles; the run's own sprms after it still win.
TEST(DocReader, CharacterStyleFormatsItsRuns) {
    struct TCase {
        const char* Name;
        Bytes Chpx;
        int32_t Bold, Italic, Size;
    };
    const TCase cases[] = {
            {"the style", Bytes{0x30, 0x4A, 1, 0}, 1, 0, 20},
            {"the style over its base", Bytes{0x30, 0x4A, 2, 0}, 1, 1, 20},
            {"the run's own size after it", Bytes{0x30, 0x4A, 2, 0, 0x43, 0x4A, 30, 0}, 1, 1, 30},
            {"an istd that names no style", Bytes{0x30, 0x4A, 9, 0}, 0, 0, 20},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        f.Pieces = {{Ansi("ab\r"), true, 0x600}};
        f.TableBlock(0xA2, StyleSheet({Std(0, 1, 4095, u"Normal", {}), Std(4094, 2, 4095, u"Strong", {0x35, 0x08, 1}),
                                       Std(4094, 2, 1, u"Strong Italic", {0x36, 0x08, 1})}));
        f.Page(4, CharPage(0x600, 0x603, c.Chpx));
        f.TableBlock(0xFA, Bte(0x600, 0x603, 4));
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        ASSERT_GE(r.Pars.size(), 1u);
        EXPECT_EQ(r.Pars[0], u"ab");
        TPar& par = *r.Doc->Par(0);
        TCharFormat chars;
        par.RawCharFormatAt(par.OffsetAfterPos(1), chars);
        EXPECT_EQ(chars[kCharBold], c.Bold);
        EXPECT_EQ(chars[kCharItalic], c.Italic);
        EXPECT_EQ(chars[kCharSize], c.Size);
    }
}

// A font table of the given (name, character set) entries.
Bytes FontTable(const std::vector<std::pair<std::u16string_view, uint8_t>>& fonts) {
    Bytes ffn(4, 0);
    Put32(ffn, 0, uint32_t(fonts.size()));
    for (const auto& [name, charset] : fonts) {
        Bytes rec(40, 0);
        rec[4] = charset;
        Append(rec, Utf16(name));
        Append(rec, Bytes{0, 0});
        rec[0] = uint8_t(rec.size() - 1);
        Append(ffn, rec);
    }
    return ffn;
}

// A run hinted as East Asian (sprmCIdctHint 1) shows in its East Asian
// font (sprmCRgFtc1); without one, in its own font when that is East
// Asian, else in the file's first East Asian font.
TEST(DocReader, EastAsianHintChoosesTheEastAsianFont) {
    enum { kArial, kMincho, kSimSun, kDefault };
    struct TCase {
        const char* Name;
        Bytes Chpx;
        int32_t Font;
    };
    const Bytes hint{0x6F, 0x28, 1};
    auto with = [&](Bytes more) {
        Bytes b = hint;
        Append(b, more);
        return b;
    };
    const TCase cases[] = {
            {"no hint", Bytes{0x4F, 0x4A, 0, 0, 0x50, 0x4A, 2, 0}, kArial},
            {"the East Asian font", with({0x4F, 0x4A, 0, 0, 0x50, 0x4A, 2, 0}), kSimSun},
            {"an East Asian run font stays", with({0x4F, 0x4A, 2, 0}), kSimSun},
            {"the first East Asian font of the file", with({0x4F, 0x4A, 0, 0}), kMincho},
            {"an East Asian font past the list", with({0x4F, 0x4A, 0, 0, 0x50, 0x4A, 9, 0}), kDefault},
    };
    // The font of a run read with the given character sprms.
    auto fontOf = [](const Bytes& chpx) {
        TFixture f;
        f.Pieces = {{Ansi("ab\r"), true, 0x600}};
        f.TableBlock(0x112, FontTable({{u"Arial", 0}, {u"MS Mincho", 128}, {u"SimSun", 134}}));
        f.Page(4, CharPage(0x600, 0x603, chpx));
        f.TableBlock(0xFA, Bte(0x600, 0x603, 4));
        const TReadResult r = Read(f.Build());
        EXPECT_TRUE(r.Ok) << r.Failure;
        TPar& par = *r.Doc->Par(0);
        TCharFormat chars;
        par.RawCharFormatAt(par.OffsetAfterPos(1), chars);
        return chars[kCharFont];
    };
    const int32_t defaultFont = fontOf({});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::u16string names[] = {u"Arial", u"MS Mincho", u"SimSun"};
        const uint8_t charsets[] = {0, 128, 134};
        const int32_t expected = c.Font == kDefault
                                         ? defaultFont
                                         : int32_t(FontManager().FindRegFont(names[c.Font], charsets[c.Font])->Handle);
        EXPECT_EQ(fontOf(c.Chpx), expected);
    }
}

// A note separator story of two paragraph marks only is one the document
// does not show; the one-character separator of Word's own is kept.
TEST(DocReader, EmptySeparatorStoriesClearTheSeparatorFlags) {
    struct TCase {
        const char* Name;
        std::string Headers;
        std::vector<uint32_t> Cps;
        uint8_t Flags;
    };
    const TCase cases[] = {
            {"both shown", "\x03\r\r\x04\r\r\x03\r\r\x04\r\r\r", {0, 3, 6, 6, 9, 12, 12, 13}, 3},
            {"no footnote separator", "\r\r\x04\r\r\x03\r\r\x04\r\r\r", {0, 2, 5, 5, 8, 11, 11, 12}, 2},
            {"no endnote separator", "\x03\r\r\x04\r\r\r\r\x04\r\r\r", {0, 3, 6, 6, 8, 11, 11, 12}, 1},
            {"neither", "\r\r\r\r\r\r\r\r\r", {0, 2, 4, 4, 6, 8, 8, 9}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        f.Pieces = {{Ansi("Body\r" + c.Headers), true, 0x600}};
        Bytes hdd;
        for (const uint32_t cp : c.Cps) Put32(hdd, hdd.size(), cp);
        f.TableBlock(0xF2, hdd);
        const TReadResult r = Read(f.Build([&](TFixture& g) {
            Put32(g.Word, 0x4C, 5);
            Put32(g.Word, 0x54, uint32_t(c.Headers.size()));
        }));
        ASSERT_TRUE(r.Ok) << r.Failure;
        ASSERT_GE(r.Pars.size(), 1u);
        EXPECT_EQ(r.Pars[0], u"Body");
        EXPECT_EQ(r.Doc->NoteSeparator, c.Flags);
    }
}

// Property lists at their edges: toggles, sizes, colours, levels and
// automatic spacing, each in a run or paragraph of its own file.
TEST(DocReader, PropertyListEdgeCases) {
    struct TCharCase {
        const char* Name;
        Bytes Chpx;
        int32_t Attr, Value;
    };
    const TCharCase charCases[] = {
            {"two 129 bolds leave bold off", {0x35, 0x08, 129, 0x35, 0x08, 129}, kCharBold, 0},
            {"a size of 1 is ignored", {0x43, 0x4A, 1, 0}, kCharSize, 20},
            {"a size of 2000 is taken", {0x43, 0x4A, 0xD0, 0x07}, kCharSize, 2000},
            {"an ico of 17 is automatic", {0x42, 0x2A, 17}, kCharColor, kAutoColor},
    };
    for (const TCharCase& c : charCases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        f.Pieces = {{Ansi("ab\r"), true, 0x600}};
        f.Page(4, CharPage(0x600, 0x603, c.Chpx));
        f.TableBlock(0xFA, Bte(0x600, 0x603, 4));
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        TPar& par = *r.Doc->Par(0);
        TCharFormat chars;
        par.RawCharFormatAt(par.OffsetAfterPos(1), chars);
        EXPECT_EQ(chars[c.Attr], c.Value);
    }
    auto level = [](const TParFormat& f) { return int32_t(f.ListLevel); };
    auto before = [](const TParFormat& f) { return int32_t(f.SpaceBefore); };
    auto alignment = [](const TParFormat& f) { return int32_t(f.Alignment); };
    // A table definition whose size word says 45 takes 48 bytes with its
    // opcode; the alignment after it still applies.
    Bytes defTable{0x08, 0xD6, 45, 0};
    defTable.resize(48, 0);
    Append(defTable, Bytes{0x03, 0x24, 1});
    const struct {
        const char* Name;
        Bytes Papx;
        int32_t (*Get)(const TParFormat&);
        int32_t Value;
    } parCases[] = {
            {"level 9 sets level 0", {0x0A, 0x26, 3, 0x0A, 0x26, 9}, level, 0},
            {"automatic space before switched off", {0x13, 0xA4, 240, 0, 0x5B, 0x24, 1, 0x5B, 0x24, 0}, before, 0},
            {"automatic space before", {0x5B, 0x24, 1}, before, -20},
            {"a table definition of size 45", defTable, alignment, 1},
    };
    for (const auto& c : parCases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        f.Pieces = {{Ansi("ab\r"), true, 0x600}};
        f.Page(4, ParPage(0x600, 0x603, c.Papx));
        f.TableBlock(0x102, Bte(0x600, 0x603, 4));
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        EXPECT_EQ(c.Get(r.Doc->Par(0)->Format), c.Value);
    }
}

// Section property lists at their edges: column counts, line numbering,
// page numbers that restart only where the section says so, and a SEPX
// position of -1.
TEST(DocReader, SectionPropertyEdgeCases) {
    struct TCase {
        const char* Name;
        Bytes Sepx;  // empty: position -1
        int32_t Columns, LineStep, LineStart, PageStart;
    };
    const TCase cases[] = {
            {"a SEPX position of -1 keeps the defaults", {}, 1, 0, 1, -1},
            {"99 columns give 64", {0x0B, 0x50, 99, 0}, 64, 0, 1, -1},
            {"line numbers every 5 from 3", {0x15, 0x50, 5, 0, 0x1B, 0x50, 2, 0}, 1, 5, 3, -1},
            {"a modulus of 200 gives none", {0x15, 0x50, 200, 0, 0x1B, 0x50, 0xFF, 0xFF}, 1, 0, 1, -1},
            {"a start without restart continues", {0x1C, 0x50, 7, 0}, 1, 0, 1, -1},
            {"a restart at 7", {0x11, 0x30, 1, 0x1C, 0x50, 7, 0}, 1, 0, 1, 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        f.Pieces = {{Ansi("Body\r"), true, 0x600}};
        Bytes sed;
        Put32(sed, 0, 0);
        Put32(sed, 4, 5);
        Put16(sed, 8, 0);
        Put32(sed, 10, c.Sepx.empty() ? 0xFFFFFFFF : 0x800);
        Put16(sed, 14, 0);
        Put32(sed, 16, 0);
        f.TableBlock(0xCA, sed);
        if (!c.Sepx.empty()) {
            Bytes page(512, 0);
            Put16(page, 0, uint32_t(c.Sepx.size()));
            std::memcpy(page.data() + 2, c.Sepx.data(), c.Sepx.size());
            f.Page(4, page);
        }
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        TSection& section = *r.Doc->FirstSection();
        EXPECT_EQ(section.Format.ColumnCount, c.Columns);
        EXPECT_EQ(section.PageParams[kLineNumberStep], c.LineStep);
        EXPECT_EQ(section.PageParams[kLineNumberStart], c.LineStart);
        EXPECT_EQ(section.PageNumberStart, c.PageStart);
    }
}

// A section's own note settings replace those the DOP gave: positions,
// number formats (unknown ones decimal), starts within 1..0x3FFF, restarts.
TEST(DocReader, SectionNoteSettingsOverTheDocuments) {
    TFixture f;
    f.Pieces = {{Ansi("Body\r"), true, 0x600}};
    Bytes sed;
    Put32(sed, 0, 0);
    Put32(sed, 4, 5);
    Put32(sed, 10, 0x800);
    Put32(sed, 16, 0);
    f.TableBlock(0xCA, sed);
    const Bytes sepx{0x3B, 0x30, 1,    0x40, 0x50, 2,    0,    0x3F, 0x50, 3,    0,    0x3C, 0x30,
                     2,    0x42, 0x50, 0x30, 0,    0x41, 0x50, 0x00, 0x50, 0x3E, 0x30, 1};
    Bytes page(512, 0);
    Put16(page, 0, uint32_t(sepx.size()));
    std::memcpy(page.data() + 2, sepx.data(), sepx.size());
    f.Page(4, page);
    Bytes dop(500, 0);
    Put16(dop, 0x02, 5 << 2);  // footnotes from 5
    f.TableBlock(0x192, dop);
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    const TSection& section = *r.Doc->FirstSection();
    EXPECT_EQ(section.FootnoteSettings.Position, 1);
    EXPECT_EQ(section.FootnoteSettings.NumberFormat, 2);
    EXPECT_EQ(section.FootnoteSettings.Start, 3);
    EXPECT_EQ(section.FootnoteSettings.Restart, 2);
    EXPECT_EQ(section.EndnoteSettings.NumberFormat, 0);
    EXPECT_EQ(section.EndnoteSettings.Start, 0x3FFF);
    EXPECT_EQ(section.EndnoteSettings.Restart, 1);
}

// A font whose face the system lacks registers its alternative name; an
// installed face keeps its own.
TEST(DocReader, MissingFontFacesTakeTheirAlternativeNames) {
    const TRegFont* installed = nullptr;
    for (const TRegFont* font : FontManager().Fonts())
        if (font->Installed) installed = font;
    ASSERT_TRUE(installed);
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "installed" : "missing");
        const std::u16string main = present ? installed->Name : u"Foo Missing Face";
        Bytes ffn(4, 0);
        Put32(ffn, 0, 1);
        Bytes rec(40, 0);
        rec[5] = uint8_t(main.size() + 1);  // the alternative name's first character
        Append(rec, Utf16(main));
        Append(rec, Bytes{0, 0});
        Append(rec, Utf16(u"Bar"));
        Append(rec, Bytes{0, 0});
        rec[0] = uint8_t(rec.size() - 1);
        Append(ffn, rec);
        TFixture f;
        f.Pieces = {{Ansi("ab\r"), true, 0x600}};
        f.TableBlock(0x112, ffn);
        f.Page(4, CharPage(0x600, 0x603, Bytes{0x4F, 0x4A, 0, 0}));
        f.TableBlock(0xFA, Bte(0x600, 0x603, 4));
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        TPar& par = *r.Doc->Par(0);
        TCharFormat chars;
        par.RawCharFormatAt(par.OffsetAfterPos(1), chars);
        const TRegFont* font = FontManager().RegisteredFont(present ? installed->Name : u"Bar");
        ASSERT_TRUE(font);
        EXPECT_EQ(chars[kCharFont], int32_t(font->Handle));
    }
}

// The DOP at its edges: only its first 500 bytes are read, a zoom outside
// the model's range is 100 percent, a DTTM of 0 is no date.
TEST(DocReader, DocumentPropertiesAtTheirEdges) {
    struct TCase {
        const char* Name;
        size_t Size;
        uint32_t Zoom;
        uint32_t Created;
        int32_t ExpectedZoom;
        bool Dated;
    };
    const TCase cases[] = {
            {"a DOP of 700 bytes", 700, 150, 0, 150, false},
            {"a zoom of 5 percent", 500, 5, 0, 100, false},
            {"a creation date", 500, 100, (96u << 20) | (7u << 16) | (14u << 11) | (9u << 6) | 30u, 100, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        f.Pieces = {{Ansi("ab\r"), true, 0x600}};
        Bytes dop(c.Size, 0xFF);
        std::fill(dop.begin(), dop.begin() + 500, 0);
        Put16(dop, 0x52, c.Zoom << 3);
        Put32(dop, 0x14, c.Created);
        f.TableBlock(0x192, dop);
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        EXPECT_EQ(r.Doc->Zoom, c.ExpectedZoom);
        EXPECT_EQ(r.Doc->Props.CreationTime != 0, c.Dated);
    }
}

// Style names: a user style keeps the file's name up to a comma that is
// not its first character; a built-in one takes the system's name.
TEST(DocReader, StyleNamesFollowTheirKind) {
    TFixture f;
    f.Pieces = {{Ansi("ab\r"), true, 0x600}};
    f.TableBlock(0xA2, StyleSheet({Std(0, 1, 4095, u"Normal", {}), Std(1, 1, 0, u"Titel eins", {}),
                                   Std(4094, 1, 0, u"Mine,alias", {}), Std(4094, 1, 0, u",Whole", {})}));
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    const TStyleList& styles = r.Doc->Styles;
    ASSERT_GE(styles.Count, 4);
    EXPECT_EQ(styles.Style(1)->Name, EnglishStyleName(1));
    EXPECT_EQ(styles.Style(2)->Name, u"Mine");
    EXPECT_EQ(styles.Style(3)->Name, u",Whole");
}

// Bookmarks: a table of ends of 4 bytes makes none; one ending where a
// paragraph starts ends with the paragraph before.
TEST(DocReader, BookmarksAtTheirEdges) {
    struct TCase {
        const char* Name;
        uint32_t Start, End;
        bool ShortEnds;
        bool Made;
        int32_t EndPar;
    };
    const TCase cases[] = {
            {"inside a paragraph", 1, 2, false, true, 0},
            {"a table of ends of 4 bytes", 1, 2, true, false, 0},
            {"ending at a paragraph start", 0, 3, false, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        f.Pieces = {{Ansi("ab\rcd\r"), true, 0x600}};
        Bytes names{0xFF, 0xFF, 1, 0, 0, 0, 2, 0};
        Append(names, Utf16(u"bm"));
        f.TableBlock(0x142, names);
        Bytes bkf;
        for (const uint32_t v : {c.Start, 6u, 0u}) Put32(bkf, bkf.size(), v);
        f.TableBlock(0x14A, bkf);
        Bytes bkl;
        Put32(bkl, 0, c.End);
        if (!c.ShortEnds) Put32(bkl, 4, 6);
        f.TableBlock(0x152, bkl);
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        EXPECT_EQ(r.Doc->BookmarkExists(u"bm"), c.Made);
        if (!c.Made) continue;
        for (const TField* field : r.Doc->Fields)
            if (field->Class == kFieldBookmark) {
                EXPECT_EQ(r.Doc->FieldRange(*field).End.Par, c.EndPar);
            }
    }
}

TEST(DocReader, EncryptedFileIsRefusedWithItsMessage) {
    TFixture f;
    f.Flags |= 0x0100;
    f.Pieces = {{Ansi("secret\r"), true, 0x600}};
    const TReadResult r = Read(f.Build());
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Failure.find("doesn't support MS Word encrypted documents"), std::string::npos) << r.Failure;
}

// Hostile tables: each fails the read with a reason, never a crash.
TEST(DocReader, HostileTablesFailWithAReason) {
    struct TCase {
        const char* Name;
        std::function<void(TFixture&)> Setup;
        std::function<void(TFixture&)> Break;
    };
    const TCase cases[] = {
            {"fc/lcb past the table stream", nullptr, [](TFixture& f) { Put32(f.Word, 0x1A6, 0x7FFFFFFF); }},
            {"piece fc past the stream", nullptr,
             [](TFixture& f) { Put32(f.Table, 1 + 4 + 8 + 2, 0x40000000 | 0x7FFFFF00); }},
            {"piece CPs fall", nullptr,
             [](TFixture& f) {
                 Put32(f.Table, 5 + 4, 0);
                 Put32(f.Table, 5, 3);
             }},
            {"FKP crun of 255",
             [](TFixture& f) {
                 Bytes page = CharPage(0x600, 0x604, Bytes{0x35, 0x08, 1});
                 page[511] = 255;
                 f.Page(4, page);
                 f.TableBlock(0xFA, Bte(0x600, 0x604, 4));
             },
             nullptr},
            {"bte page past the end", [](TFixture& f) { f.TableBlock(0xFA, Bte(0x600, 0x604, 0x00FFFFFF)); }, nullptr},
            {"property list outside its page",
             [](TFixture& f) {
                 Bytes page = CharPage(0x600, 0x604, Bytes{0x35, 0x08, 1});
                 page[8] = 254;
                 page[508] = 10;
                 f.Page(4, page);
                 f.TableBlock(0xFA, Bte(0x600, 0x604, 4));
             },
             nullptr},
    };
    for (const TCase& c : cases) {
        TFixture f;
        f.Pieces = {{Ansi("text\r"), true, 0x600}};
        if (c.Setup) c.Setup(f);
        const TReadResult r = Read(f.Build(c.Break));
        EXPECT_FALSE(r.Ok) << c.Name;
        EXPECT_FALSE(r.Failure.empty()) << c.Name;
    }
}

TEST(DocReader, AMillionNestedFieldBeginsEndTheRead) {
    TFixture f;
    const size_t n = 1000000;
    f.Pieces = {{Bytes(n, 0x13), true, 0x600}};
    const uint32_t pn = uint32_t((0x600 + n) / 512 + 1);
    f.Page(pn, CharPage(0x600, uint32_t(0x600 + n), Bytes{0x55, 0x08, 1}));  // special characters
    f.TableBlock(0xFA, Bte(0x600, uint32_t(0x600 + n), pn));
    const TReadResult r = Read(f.Build());
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Failure.find("nest"), std::string::npos) << r.Failure;
}

// A Word 6 file: the FIB, 8-bit text from fcMin over every story, and
// the tables in "WordDocument" itself, after the text and pages.
struct TWord6Fixture {
    std::string Main, Headers;  // the texts of the main and header stories
    std::vector<std::pair<uint32_t, Bytes>> Pages;
    std::vector<std::pair<uint32_t, Bytes>> Blocks;  // FIB pair offset, table

    Bytes Build() const {
        Bytes word(0x600, 0);
        Append(word, Ansi(Main + Headers));
        for (const auto& [pn, page] : Pages) {
            if (word.size() < (pn + 1) * 512) word.resize((pn + 1) * 512, 0);
            std::memcpy(word.data() + pn * 512, page.data(), 512);
        }
        for (const auto& [fib, block] : Blocks) {
            Put32(word, fib, uint32_t(word.size()));
            Put32(word, fib + 4, uint32_t(block.size()));
            Append(word, block);
        }
        Put16(word, 0, 0xA5DC);
        Put16(word, 2, 101);
        Put32(word, 0x18, 0x600);
        Put32(word, 0x34, uint32_t(Main.size()));
        Put32(word, 0x3C, uint32_t(Headers.size()));
        return CompoundFile({{u"WordDocument", &word}});
    }
};

// A Word 6 paragraph page of one run: istd 0 and the paragraph's sprms.
Bytes Word6ParPage(uint32_t fcStart, uint32_t fcEnd, const Bytes& sprms) {
    Bytes page(512, 0);
    Put32(page, 0, fcStart);
    Put32(page, 4, fcEnd);
    page[8] = 100 / 2;
    Bytes list{0};  // istd
    Append(list, sprms);
    if (list.size() & 1) list.push_back(0);
    page[100] = uint8_t(list.size() / 2);
    std::memcpy(page.data() + 101, list.data(), list.size());
    page[511] = 1;
    return page;
}
// A Word 6 bte PLC of one entry (2-byte page numbers).
Bytes Word6Bte(uint32_t fcStart, uint32_t fcEnd, uint32_t pn) {
    Bytes b;
    Put32(b, 0, fcStart);
    Put32(b, 4, fcEnd);
    Put16(b, 8, pn);
    return b;
}

std::u16string BlockText(TDoc& doc, const TField* block) {
    if (!block) return u"<none>";
    TPar& par = *doc.Par(doc.FieldRange(*block).Start.Par);
    TPlainText plain(par);
    std::u16string text(plain.Text, size_t(par.Length));
    while (!text.empty() && text.back() < 32) text.pop_back();
    return text;
}

// Word 6 header stories are listed only where the DOP's separator mask and
// each section's header mask say they exist.
TEST(DocReader, Word6HeadersFollowTheirMasks) {
    struct TCase {
        const char* Name;
        uint8_t NoteMask;     // DOP: the note separators present
        uint8_t SectionMask;  // sprmSGprfIhdt
        std::string Headers;
        std::vector<uint32_t> Cps;
        int32_t Slot1, Slot2;  // where the first two section stories go
    };
    const TCase cases[] = {
            {"odd header and odd footer", 0, 0x02 | 0x08, "Head\rFoot\r\r", {0, 5, 10, 11}, kHeaderOdd, kFooterOdd},
            {"a separator first, then first-page header and footer",
             0x01,
             0x10 | 0x20,
             "--\rHead\rFoot\r\r",
             {0, 3, 8, 13, 14},
             kHeaderFirst,
             kFooterFirst},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWord6Fixture f;
        f.Main = "Body\r";
        f.Headers = c.Headers;
        Bytes hdd;
        for (const uint32_t cp : c.Cps) Put32(hdd, hdd.size(), cp);
        f.Blocks.push_back({0xB0, hdd});
        Bytes dop(84, 0);
        dop[1] = c.NoteMask;
        f.Blocks.push_back({0x150, dop});
        // One section: its SEPX holds the header mask.
        const uint32_t sepxAt = 0x800;
        Bytes sed;
        Put32(sed, 0, 0);
        Put32(sed, 4, uint32_t(f.Main.size()));
        Put16(sed, 8, 0);
        Put32(sed, 10, sepxAt);
        Put16(sed, 14, 0);
        Put32(sed, 16, 0);
        f.Blocks.push_back({0x88, sed});
        Bytes sepxPage(512, 0);
        Put16(sepxPage, 0, 2);
        sepxPage[2] = 153;
        sepxPage[3] = c.SectionMask;
        f.Pages.push_back({sepxAt / 512, sepxPage});
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        ASSERT_GE(r.Pars.size(), 1u);
        EXPECT_EQ(r.Pars[0], u"Body");
        const TSection& section = *r.Doc->FirstSection();
        EXPECT_EQ(BlockText(*r.Doc, section.HeaderFooter[c.Slot1]), u"Head");
        EXPECT_EQ(BlockText(*r.Doc, section.HeaderFooter[c.Slot2]), u"Foot");
        int32_t blocks = 0;
        for (const TField* block : section.HeaderFooter) blocks += block != nullptr;
        EXPECT_EQ(blocks, 2);
    }
}

// A Word 6 file whose last paragraph mark follows a section break ends
// with one section less, as a Word 97 one does.
TEST(DocReader, Word6LastMarkAfterASectionBreakEndsOneSectionLess) {
    struct TCase {
        std::string Main;
        int32_t Sections;
        std::vector<std::u16string> Pars;
    };
    const TCase cases[] = {
            {"text\x0C\r", 1, {u"text"}},
            {"text\x0Cmore\r", 2, {u"text", u"more"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Main);
        TWord6Fixture f;
        f.Main = c.Main;
        Bytes sed;
        Put32(sed, 0, 0);
        Put32(sed, 4, 5);
        Put32(sed, 8, uint32_t(f.Main.size()));
        for (int32_t i = 0; i < 2; ++i) {
            Put16(sed, 12 + 12 * size_t(i), 0);
            Put32(sed, 14 + 12 * size_t(i), 0xFFFFFFFF);
            Put16(sed, 18 + 12 * size_t(i), 0);
            Put32(sed, 20 + 12 * size_t(i), 0);
        }
        f.Blocks.push_back({0x88, sed});
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        EXPECT_EQ(r.Doc->Sections.Count, c.Sections);
        EXPECT_EQ(r.Pars, c.Pars);
    }
}

// Word 6 autonumbering: each numbered paragraph's ANLD, joined into one
// list when the paragraphs follow each other; the level texts hold the
// texts before and after the number.
TEST(DocReader, Word6AutonumberingBecomesLists) {
    // sprmPAnld: decimal numbers starting at 3 after "(", before ")", bold.
    Bytes anld(52, 0);
    anld[0] = 0;         // nfc decimal
    anld[1] = 1;         // one character before
    anld[2] = 1;         // one after
    anld[3] = 0x10;      // set bold
    anld[4] = 0x08;      // bold
    Put16(anld, 10, 3);  // start at 3
    anld[20] = '(';
    anld[21] = ')';
    Bytes sprms{12, uint8_t(anld.size())};
    Append(sprms, anld);
    Append(sprms, Bytes{13, 10});  // sprmPNLvlAnm: numbered
    TWord6Fixture f;
    f.Main = "one\rtwo\r";
    f.Pages.push_back({4, Word6ParPage(0x600, 0x608, sprms)});
    f.Blocks.push_back({0xC0, Word6Bte(0x600, 0x608, 4)});
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    ASSERT_GE(r.Pars.size(), 2u);
    TPar& first = *r.Doc->Par(0);
    TPar& second = *r.Doc->Par(1);
    ASSERT_NE(first.Format.List, 0);
    EXPECT_EQ(first.Format.List, second.Format.List);
    EXPECT_EQ(first.Format.ListLevel, 0);
    const TAutoList* list = HandleTo<TAutoList>(THandle(first.Format.List));
    ASSERT_TRUE(list);
    const TListLevel& level = list->Levels[0];
    EXPECT_EQ(level.StartAt, 3);
    EXPECT_EQ(level.NumberStyle, kNumberDecimal);
    EXPECT_EQ(level.NumberText, std::u16string(u"(") + char16_t(0) + u")");
    EXPECT_EQ(level.LabelCharFormat[kCharBold], 1);
    EXPECT_EQ(PlainListLabel(second).substr(0, 3), u"(4)");
}

// A Word 6 paragraph page of one run per paragraph: (fc start, fc end,
// istd) each, without sprms.
Bytes Word6StylePage(const std::vector<std::tuple<uint32_t, uint32_t, uint8_t>>& runs) {
    Bytes page(512, 0);
    const size_t n = runs.size();
    for (size_t j = 0; j < n; ++j) {
        Put32(page, 4 * j, std::get<0>(runs[j]));
        Put32(page, 4 * (j + 1), std::get<1>(runs[j]));
    }
    for (size_t j = 0; j < n; ++j) {
        const size_t at = 200 + 4 * j;
        page[4 * (n + 1) + 7 * j] = uint8_t(at / 2);
        page[at] = 1;  // one word: the istd and a pad byte
        page[at + 1] = std::get<2>(runs[j]);
    }
    page[511] = uint8_t(n);
    return page;
}
// A Word 6 paragraph STD: sti, base istd, name and the paragraph sprms.
Bytes Word6ParStd(uint32_t sti, uint32_t base, std::string_view name, const Bytes& sprms) {
    Bytes std;
    Put16(std, 0, sti);
    Put16(std, 2, 1 | base << 4);
    Put16(std, 4, 2);
    Put16(std, 6, 0);
    std.push_back(uint8_t(name.size()));
    Append(std, Ansi(name));
    std.push_back(0);
    if (std.size() & 1) std.push_back(0);
    Bytes papx{0, 0};  // the istd
    Append(papx, sprms);
    Put16(std, std.size(), uint32_t(papx.size()));
    Append(std, papx);
    if (std.size() & 1) std.push_back(0);
    Put16(std, std.size(), 0);  // no character sprms
    Bytes out;
    Put16(out, 0, uint32_t(std.size()));
    Append(out, std);
    return out;
}

// A Word 6 style that carries autonumbering numbers the paragraphs of that
// style (and of styles based on it) that say nothing of their own.
TEST(DocReader, Word6StyleAutonumberingNumbersItsParagraphs) {
    Bytes anld(52, 0);
    anld[0] = 0;  // decimal
    anld[2] = 1;  // one character after
    anld[20] = ')';
    Put16(anld, 10, 1);
    Bytes sprms{12, uint8_t(anld.size())};
    Append(sprms, anld);
    Append(sprms, Bytes{13, 10});
    Bytes sheet;
    Put16(sheet, 0, 4);  // cbStshi
    Put16(sheet, 2, 3);  // cstd
    Put16(sheet, 4, 8);  // cbSTDBaseInFile
    Append(sheet, Word6ParStd(0, 4095, "Normal", {}));
    Append(sheet, Word6ParStd(49, 0, "List Number", sprms));
    Append(sheet, Word6ParStd(4094, 1, "My List", {}));
    TWord6Fixture f;
    f.Main = "one\rtwo\rplain\r";
    f.Pages.push_back({4, Word6StylePage({{0x600, 0x604, 1}, {0x604, 0x608, 2}, {0x608, 0x60E, 0}})});
    f.Blocks.push_back({0xC0, Word6Bte(0x600, 0x60E, 4)});
    f.Blocks.push_back({0x60, sheet});
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    ASSERT_GE(r.Pars.size(), 3u);
    EXPECT_EQ(r.Pars[2], u"plain");
    TPar& first = *r.Doc->Par(0);
    TPar& second = *r.Doc->Par(1);
    ASSERT_NE(first.Format.List, 0);
    EXPECT_EQ(first.Format.List, second.Format.List);
    EXPECT_EQ(PlainListLabel(first).substr(0, 2), u"1)");
    EXPECT_EQ(PlainListLabel(second).substr(0, 2), u"2)");
    EXPECT_EQ(r.Doc->Par(2)->Format.List, 0);
}

// A BRC80 of all ones is no border in automatic colour; others give their
// width, style and palette colour.
TEST(DocReader, ParagraphBordersFromTheirWords) {
    struct TCase {
        const char* Name;
        uint32_t Brc;
        int32_t Style, Width, Color;
    };
    const TCase cases[] = {
            {"all ones", 0xFFFFFFFF, kNoBorderStyle, -1, kAutoColor},
            {"single, one point, red", 8u | 1u << 8 | 6u << 16, 1, 20, 0x0000FF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        f.Pieces = {{Ansi("ab\r"), true, 0x600}};
        Bytes papx{0x24, 0x64};
        Put32(papx, 2, c.Brc);
        f.Page(4, ParPage(0x600, 0x603, papx));
        f.TableBlock(0x102, Bte(0x600, 0x603, 4));
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        const TBorder top = GetBorderSet(r.Doc->Par(0)->Format.Borders).Sides[kBorderTop];
        EXPECT_EQ(top.Style, c.Style);
        if (c.Width >= 0) {
            EXPECT_EQ(top.Width, c.Width);
        }
        EXPECT_EQ(top.Color, c.Color);
    }
}

// Past the end of its bte table, a file that is not complex finds its
// runs on the page after the last one the table names.
TEST(DocReader, TextPastTheBteTableTakesTheNextPage) {
    for (const bool complex : {false, true}) {
        SCOPED_TRACE(complex ? "complex" : "not complex");
        TFixture f;
        f.Pieces = {{Ansi("ab\rcd\r"), true, 0x600}};
        f.Page(4, CharPage(0x600, 0x603, Bytes{0x36, 0x08, 1}));
        f.Page(5, CharPage(0x603, 0x606, Bytes{0x35, 0x08, 1}));
        f.TableBlock(0xFA, Bte(0x600, 0x603, 4));
        const TReadResult r = Read(f.Build([&](TFixture& g) {
            if (!complex) Put16(g.Word, 0x0A, g.Flags);
        }));
        ASSERT_TRUE(r.Ok) << r.Failure;
        ASSERT_GE(r.Pars.size(), 2u);
        EXPECT_EQ(r.Pars[1], u"cd");
        TCharFormat first, second;
        r.Doc->Par(0)->RawCharFormatAt(r.Doc->Par(0)->OffsetAfterPos(1), first);
        r.Doc->Par(1)->RawCharFormatAt(r.Doc->Par(1)->OffsetAfterPos(1), second);
        EXPECT_EQ(first[kCharItalic], 1);
        EXPECT_EQ(second[kCharBold], complex ? 0 : 1);
    }
}

// Text at its edges: an empty field result, bookmarks of the header story.
TEST(DocReader, EmptyFieldResultGetsOneSpace) {
    TFixture f;
    f.Pieces = {{Ansi("x\x13 PAGE \x14\x15y\r"), true, 0x600}};
    f.Page(4, CharPage(0x601, 0x60A, Bytes{0x55, 0x08, 1}));
    f.TableBlock(0xFA, Bte(0x601, 0x60A, 4));
    const TReadResult r = Read(f.Build());
    ASSERT_TRUE(r.Ok) << r.Failure;
    ASSERT_GE(r.Pars.size(), 1u);
    EXPECT_EQ(r.Pars[0], u"x y");
    ASSERT_EQ(r.Doc->Fields.Count, 1);
    EXPECT_EQ(r.Doc->Fields.Item(0)->Type, kFieldTypePage);
    const TDocRange range = r.Doc->FieldRange(*r.Doc->Fields.Item(0));
    EXPECT_EQ(range.Start.Par, 0);
    EXPECT_EQ(range.End.Par, 0);
}

// A last paragraph mark right after a section break: a Word file ends with
// one section less and without that empty paragraph; a file of our writer
// (which writes that for an empty last section) keeps both.
TEST(DocReader, LastMarkAfterASectionBreakEndsOneSectionLess) {
    struct TCase {
        const char* Name;
        const char* Text;
        bool OwnFile;
        int32_t Sections;
        std::vector<std::u16string> Pars;
    };
    const TCase cases[] = {
            {"a paragraph mark after the break", "text\x0C\r", false, 1, {u"text"}},
            {"the last section's mark as the last mark", "text\x0C\x0C", false, 1, {u"text"}},
            {"a file of our writer", "text\x0C\r", true, 2, {u"text", u""}},
            {"text after the break",
             "text\x0C"
             "more\r",
             false,
             2,
             {u"text", u"more"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        const Bytes text = Ansi(c.Text);
        f.Pieces = {{text, true, 0x600}};
        // Two sections: up to the break, and the rest.
        Bytes sed;
        Put32(sed, 0, 0);
        Put32(sed, 4, 5);
        Put32(sed, 8, uint32_t(text.size()));
        for (int32_t i = 0; i < 2; ++i) {
            Put16(sed, 12 + 12 * size_t(i), 0);
            Put32(sed, 14 + 12 * size_t(i), 0xFFFFFFFF);
            Put16(sed, 18 + 12 * size_t(i), 0);
            Put32(sed, 20 + 12 * size_t(i), 0);
        }
        f.TableBlock(0xCA, sed);
        if (c.OwnFile) Put32(f.Word, kFibProductOffset, kOwnWordProduct);
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        EXPECT_EQ(r.Doc->Sections.Count, c.Sections);
        EXPECT_EQ(r.Pars, c.Pars);
    }
}

TEST(DocReader, HeaderStoryBookmarksAreDropped) {
    TFixture f;
    // Main text "Body\r"; headers: six empty separator stories, an odd
    // header "Head\r", the guard paragraph.
    f.Pieces = {{Ansi("Body\rHead\r\r"), true, 0x600}};
    Bytes hdd;
    for (const uint32_t cp : {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 5u, 5u, 5u, 5u, 5u, 6u}) Put32(hdd, hdd.size(), cp);
    f.TableBlock(0xF2, hdd);
    Bytes names{0xFF, 0xFF, 2, 0, 0, 0, 4, 0};
    Append(names, Utf16(u"main"));
    Put16(names, names.size(), 4);
    Append(names, Utf16(u"head"));
    f.TableBlock(0x142, names);
    Bytes bkf;
    for (const uint32_t v : {1u, 6u, 11u, 0u, 1u}) Put32(bkf, bkf.size(), v);  // CPs, then end indexes
    f.TableBlock(0x14A, bkf);
    Bytes bkl;
    for (const uint32_t v : {3u, 8u, 11u}) Put32(bkl, bkl.size(), v);
    f.TableBlock(0x152, bkl);
    const TReadResult r = Read(f.Build([](TFixture& g) {
        Put32(g.Word, 0x4C, 5);
        Put32(g.Word, 0x54, 6);
    }));
    ASSERT_TRUE(r.Ok) << r.Failure;
    EXPECT_TRUE(r.Doc->BookmarkExists(u"main"));
    EXPECT_FALSE(r.Doc->BookmarkExists(u"head"));
}

// Two list overrides of one list id share the list, numbering on, unless
// one of them restarts it.
TEST(DocReader, ListOverridesOfOneListShareIt) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "the second restarts at 5" : "no restart");
        TFixture f;
        f.Pieces = {{Ansi("one\rtwo\r"), true, 0x600}};
        // One single-level list, id 77: decimal, "%1.".
        Bytes lst;
        Put16(lst, 0, 1);
        Bytes lstf(28, 0);
        Put32(lstf, 0, 77);
        for (int i = 0; i < 9; ++i) Put16(lstf, 8 + 2 * i, 0x0FFF);
        lstf[26] = 1;
        Append(lst, lstf);
        Bytes lvlf(28, 0);
        Put32(lvlf, 0, 1);
        lvlf[6] = 1;
        Append(lst, lvlf);
        Put16(lst, lst.size(), 2);
        Append(lst, Bytes{0, 0, '.', 0});
        f.TableBlock(0x2E2, lst);
        Bytes lfo;
        Put32(lfo, 0, 2);
        for (int j = 0; j < 2; ++j) {
            Bytes one(16, 0);
            Put32(one, 0, 77);
            one[12] = restart && j == 1 ? 1 : 0;
            Append(lfo, one);
        }
        if (restart) {
            Bytes over(8, 0);
            Put32(over, 0, 5);
            over[4] = 1 << 4;  // level 0, start-at
            Append(lfo, Bytes{0xFF, 0xFF, 0xFF, 0xFF});
            Append(lfo, over);
        }
        f.TableBlock(0x2EA, lfo);
        f.Page(4, ParPageRuns({{0x600, 0x604, Bytes{0x0B, 0x46, 1, 0, 0x0A, 0x26, 0}},
                               {0x604, 0x608, Bytes{0x0B, 0x46, 2, 0, 0x0A, 0x26, 0}}}));
        f.TableBlock(0x102, Bte(0x600, 0x608, 4));
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        ASSERT_GE(r.Pars.size(), 2u);
        TPar& first = *r.Doc->Par(0);
        TPar& second = *r.Doc->Par(1);
        ASSERT_NE(first.Format.List, 0);
        EXPECT_EQ(first.Format.List == second.Format.List, !restart);
        EXPECT_EQ(PlainListLabel(first).substr(0, 2), u"1.");
        EXPECT_EQ(PlainListLabel(second).substr(0, 2), restart ? u"5." : u"2.");
    }
}

// The associated strings stand where the property sets are in a code page
// the reader does not take (1200); one it takes replaces them.
TEST(DocReader, PropertySetsInUnicodeLeaveTheAssociatedStrings) {
    for (const int16_t codePage : {int16_t(1200), int16_t(1252)}) {
        SCOPED_TRACE(codePage);
        TFixture f;
        f.Pieces = {{Ansi("ab\r"), true, 0x600}};
        Bytes assoc{0xFF, 0xFF, 18, 0, 0, 0};
        for (int i = 0; i < 18; ++i) {
            const std::u16string s = i == 2 ? u"From the file" : u"";
            Put16(assoc, assoc.size(), uint32_t(s.size()));
            Append(assoc, Utf16(s));
        }
        f.TableBlock(0x19A, assoc);
        f.Storage = [codePage](IStorage* root) {
            IPropertySetStorage* sets = nullptr;
            ASSERT_EQ(StgCreatePropSetStg(root, 0, &sets), S_OK);
            IPropertyStorage* summary = nullptr;
            ASSERT_EQ(sets->Create(FMTID_SummaryInformation, nullptr, PROPSETFLAG_DEFAULT, 0x1012, &summary), S_OK);
            PROPSPEC specs[2];
            PROPVARIANT values[2];
            specs[0].propid = PID_CODEPAGE;
            specs[1].propid = PIDSI_TITLE;
            values[0].vt = VT_I2;
            values[0].iVal = codePage;
            values[1].vt = VT_LPSTR;
            values[1].pszVal = const_cast<char*>("From the set");
            EXPECT_EQ(summary->WriteMultiple(2, specs, values, 2), S_OK);
            summary->Release();
            sets->Release();
        };
        const TReadResult r = Read(f.Build());
        ASSERT_TRUE(r.Ok) << r.Failure;
        EXPECT_EQ(r.Doc->Props.Title, codePage == 1200 ? u"From the file" : u"From the set");
    }
}

// A text box anchored inside a paragraph joins the flow there: the text
// before it with the box's first paragraph, its other paragraphs, then the
// rest of the anchoring paragraph in a paragraph of its own.
TEST(DocReader, TextBoxAnchoredMidParagraphSplitsIt) {
    TFixture f;
    f.Pieces = {{Ansi("ab\x08"
                      "cd\rBox1\rBox2\r\r"),
                 true, 0x600}};
    f.Page(4, CharPage(0x602, 0x603, Bytes{0x55, 0x08, 1}));
    f.TableBlock(0xFA, Bte(0x602, 0x603, 4));
    // The anchor at CP 2: shape 1025, one text box.
    Bytes spa;
    for (const uint32_t v : {2u, 6u, 1025u, 0u, 0u, 1440u, 720u}) Put32(spa, spa.size(), v);
    Put16(spa, spa.size(), 0);
    Put32(spa, spa.size(), 1);
    f.TableBlock(0x1DA, spa);
    // The drawing: shape 1025, a text box whose text is the story's first.
    TEscherRecord drawing(0x000F, kEscherDgContainer);
    TEscherRecord* shape = drawing.AddChild(0x000F, kEscherSpgrContainer)->AddChild(0x000F, kEscherSpContainer);
    TEscherRecord* fsp = shape->AddChild(uint16_t(202 << 4 | 2), kEscherFsp);
    fsp->Data.AppendIntPair(1025, 0);
    shape->AddChild(0x0003, kEscherOpt)->AddProperty(128, 0x10000);
    TMemory written;
    drawing.WriteTo(written);
    Bytes dgg{0};
    Append(dgg, Bytes(written.Data, written.Data + written.Size));
    f.TableBlock(0x22A, dgg);
    Bytes txbx;
    for (const uint32_t cp : {0u, 10u, 11u}) Put32(txbx, txbx.size(), cp);
    txbx.resize(txbx.size() + 2 * 22, 0);
    f.TableBlock(0x25A, txbx);
    const TReadResult r = Read(f.Build([](TFixture& g) {
        Put32(g.Word, 0x4C, 6);
        Put32(g.Word, 0x64, 11);
    }));
    ASSERT_TRUE(r.Ok) << r.Failure;
    EXPECT_EQ(r.Pars, (std::vector<std::u16string>{u"abBox1", u"Box2", u"cd"}));
}

}  // namespace
}  // namespace vlx
