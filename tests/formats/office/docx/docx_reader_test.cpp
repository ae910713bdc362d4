// The DOCX reader on small packages built here: package parts, settings,
// properties, styles, numbering and formatting properties.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/docx/docx_reader_state.h"
#include "formats/office/xml/xml_dates.h"
#include "formats/office/zip/zip.h"
#include "formats/open.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Goes on the root elements of the document, settings, footnotes, styles and numbering parts. The
// two docProps parts and the fragments given to Parse use their prefixes without declaring them,
// so those tests also need a parser that accepts undeclared prefixes.
constexpr const char* kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
constexpr const char* kMainType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// Joins the strings without escaping, so neither argument may hold quotes or markup characters. A
// part name is written from the package root and needs its leading slash, as in
// "/word/document.xml", while the keys of TParts have none.
std::string Type(const char* part, const std::string& type) {
    return std::string("<Override PartName=\"") + part + "\" ContentType=\"" + type + "\"/>";
}

// The parts of a package; [Content_Types].xml is made from the others
// unless given.
using TParts = std::map<std::string, std::string>;

// Takes the map by value because it may add the content types to it. The archive is written to a
// temporary file, read back as bytes and the file removed. A failed step is reported by EXPECT but
// does not stop the function, so the caller may then get empty or incomplete bytes.
std::vector<uint8_t> Package(TParts parts) {
    if (!parts.count("[Content_Types].xml")) {
        std::string types = "<Types>";
        const std::string wp = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
        const std::map<std::string, std::string> known = {
                {"word/document.xml", kMainType},
                {"word/styles.xml", wp + "styles+xml"},
                {"word/numbering.xml", wp + "numbering+xml"},
                {"word/settings.xml", wp + "settings+xml"},
                {"word/footnotes.xml", wp + "footnotes+xml"},
                {"docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"},
                {"docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
        };
        // Parts outside this table get no entry. A package holding just word/other.xml ends up
        // with an empty Types element, which the last check of the main part test relies on.
        for (const auto& [name, type] : known)
            if (parts.count(name)) types += Type(("/" + name).c_str(), type);
        parts["[Content_Types].xml"] = types + "</Types>";
    }
    // The process id keeps test processes running side by side from overwriting each other's file.
    // Within one process the name is the same on every call, so two calls must not overlap.
    const fs::path path = fs::temp_directory_path() / ("vlx_docx_" + std::to_string(getpid()) + ".docx");
    {
        // The inner block ends the life of the archive object before the file is read back and
        // deleted. Its entries point into the strings of parts, which outlive it.
        TZipFile zip;
        EXPECT_TRUE(zip.CreateArchive(Utf8ToUtf16(path.string())));
        // The map is sorted by name, and "[" sorts before the lower-case letters, so the content
        // types become the first entry of these packages.
        for (const auto& [name, text] : parts)
            zip.AddData(Utf8ToUtf16(name), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        EXPECT_TRUE(zip.Finish());
    }
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the default iterator, which stands for the end of the stream. Braces
    // around the pair also keep the line from being taken for a function declaration.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::remove(path);
    return bytes;
}

// Packs the parts and loads them from memory as DOCX. Returns null when opening fails, so callers
// assert on the result before using it, or expect null where the package must be refused.
std::unique_ptr<TDoc> Open(const TParts& parts) {
    const std::vector<uint8_t> bytes = Package(parts);
    auto doc = std::make_unique<TDoc>(false);
    doc->OpenOptions.SuppressOpenError = 1;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatDocx;
    // The options borrow the buffer, which is freed when this helper returns. Whatever the
    // document needs from it has to be loaded by then.
    options.Data = bytes.data();
    options.Size = int32_t(bytes.size());
    // The qualifier picks the library's function rather than this helper of the same name.
    if (!vlx::Open(*doc, options)) return nullptr;
    return doc;
}

// The content is inserted as it stands and must be well-formed. No section properties are added,
// so tests that look at the first section see one the reader supplied itself.
std::string Body(const std::string& content) {
    return std::string("<w:document ") + kW + "><w:body>" + content + "</w:body></w:document>";
}

// Copies by the paragraph's length instead of stopping at a zero character, so control characters
// stay in the result. The paragraph end is one of them: "Hello" comes back as "Hello\x02". The
// paragraph number must exist, since the pointer is not checked.
std::string Text(TDoc& doc, int32_t par) {
    TPar& p = *doc.Par(par);
    const TPlainText plain(p);
    std::u16string text(plain.Text, size_t(p.Length));
    return Utf16ToUtf8(text);
}

TEST(DocxReader, FindsTheMainPartByContentTypeOrAtItsUsualPlace) {
    const std::string body = Body("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>");
    auto byType = Open({{"[Content_Types].xml", "<Types>" + Type("/word/document2.xml", kMainType) + "</Types>"},
                        {"word/document2.xml", body}});
    ASSERT_TRUE(byType);
    EXPECT_EQ(Text(*byType, 0), "Hello\x02");
    // These content types name no main part, so the reader has to fall back on word/document.xml.
    auto usual = Open({{"[Content_Types].xml", "<Types><Default Extension=\"xml\" ContentType=\"x\"/></Types>"},
                       {"word/document.xml", body}});
    ASSERT_TRUE(usual);
    EXPECT_EQ(Text(*usual, 0), "Hello\x02");
    // With neither the main content type nor the usual name there is nothing to open, and the
    // result is null.
    EXPECT_FALSE(Open({{"word/other.xml", body}}));
}

TEST(DocxReader, ReadsTheSettings) {
    struct TCase {
        const char* Settings;
        int32_t TabStop;
        uint8_t ZoomMode;
        int32_t Zoom;
    };
    // Each row tries one kind of value. Numbers outside the range are pulled to its ends: a tab
    // stop of 5 becomes 15 and 40000 becomes 31680, and a zoom of 99999 becomes 500. Text that is
    // no number gives the default, 720 for the tab stop and 100 for the zoom. A missing zoom mode
    // reads as 0.
    const TCase cases[] = {
            {"<w:defaultTabStop w:val=\"5\"/><w:zoom w:val=\"bestFit\" w:percent=\"150\"/>", 15, 1, 150},
            {"<w:defaultTabStop w:val=\"40000\"/><w:zoom w:percent=\"x\"/>", 31680, 0, 100},
            {"<w:defaultTabStop w:val=\"x\"/><w:zoom w:val=\"fullPage\" w:percent=\"99999\"/>", 720, 3, 500},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Settings);
        // The settings after the case's own are the same in every round, so the checks below the
        // first three do not depend on the row.
        auto doc = Open({{"word/document.xml", Body("<w:p/>")},
                         {"word/settings.xml", std::string("<w:settings ") + kW + ">" + c.Settings +
                                                       "<w:autoHyphenation/><w:mirrorMargins w:val=\"true\"/>"
                                                       "<w:evenAndOddHeaders/><w:doNotHyphenateCaps/>"
                                                       "<w:footnotePr><w:numFmt w:val=\"lowerRoman\"/>"
                                                       "<w:numStart w:val=\"3\"/></w:footnotePr></w:settings>"}});
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->DefaultTabStop, c.TabStop);
        EXPECT_EQ(doc->ZoomMode, c.ZoomMode);
        EXPECT_EQ(doc->Zoom, c.Zoom);
        EXPECT_EQ(doc->HyphOptions.Auto, 1);
        // The element says not to hyphenate capitals while the field says whether to do it, so its
        // presence gives 0.
        EXPECT_EQ(doc->HyphOptions.Capitals, 0);
        const TSection& first = *doc->FirstSection();
        // Mirrored margins and odd and even headers are settings of the whole document in the
        // file, but the model keeps them in the page parameters of a section. The footnote format
        // and start number are likewise found on the section.
        EXPECT_EQ(first.PageParams.ByteAt(kMirrorMarginsByte), 1);
        EXPECT_EQ(first.PageParams.ByteAt(kOddEvenHeadersByte), 1);
        EXPECT_EQ(first.FootnoteSettings.NumberFormat, 2);
        EXPECT_EQ(first.FootnoteSettings.Start, 3);
    }
}

TEST(DocxReader, AnEmptySeparatorNoteHidesTheSeparatorLine) {
    // Left unclosed on purpose: each case below appends its own paragraph and the closing tags.
    const std::string notes = std::string("<w:footnotes ") + kW + "><w:footnote w:type=\"separator\" w:id=\"-1\">";
    auto empty = Open({{"word/document.xml", Body("<w:p/>")},
                       {"word/footnotes.xml", notes + "<w:p/></w:footnote></w:footnotes>"}});
    ASSERT_TRUE(empty);
    // A separator note whose paragraph has no content gives 2. The same note with a separator
    // element in a run gives 3, so the content of the note decides and not its mere presence.
    EXPECT_EQ(empty->NoteSeparator, 2);
    auto shown =
            Open({{"word/document.xml", Body("<w:p/>")},
                  {"word/footnotes.xml", notes + "<w:p><w:r><w:separator/></w:r></w:p></w:footnote></w:footnotes>"}});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->NoteSeparator, 3);
}

TEST(DocxReader, ReadsCoreExtendedAndOwnProperties) {
    // The parts mix good values with ones to be dropped. Of two titles the first wins, and a word
    // count of "x" reads as 0. The program's own values travel in XML comments of the extended
    // properties: a selection kind of 9 is not taken and leaves 255, while the writing target of
    // 500 is.
    auto doc = Open({{"word/document.xml", Body("<w:p/>")},
                     {"docProps/core.xml",
                      "<cp:coreProperties><dc:title>T1</dc:title><dc:title>T2</dc:title><dc:creator>Ann</dc:creator>"
                      "<dcterms:created>2020-01-02T03:04:05Z</dcterms:created>"
                      "<dcterms:modified>2020-01-02T05:04:05+02:00</dcterms:modified><cp:revision>14</cp:revision>"
                      "<cp:version>2.1</cp:version></cp:coreProperties>"},
                     {"docProps/app.xml",
                      "<Properties><Pages>7</Pages><Words>x</Words><Company>Co</Company>"
                      "<!-- vlx:tblSelType=9 --><!-- vlx:caretPosPar=-4 --><!-- vlx:wrtTarg=500 --></Properties>"}});
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Props.Title, u"T1");
    EXPECT_EQ(doc->Props.Author, u"Ann");
    EXPECT_EQ(doc->Props.Company, u"Co");
    EXPECT_EQ(doc->FileInfo.Pages, 7);
    EXPECT_EQ(doc->FileInfo.Words, 0);
    EXPECT_EQ(doc->FileInfo.TableSelectionKind, 255);
    EXPECT_EQ(doc->FileInfo.WritingTarget, 500);
    EXPECT_EQ(doc->FileInfo.Version, 14);  // the revision number, not the version text
    // Both name the same moment: a "Z" time and one with an offset.
    EXPECT_NE(doc->Props.CreationTime, 0);
    // 05:04:05 at an offset of +02:00 is 03:04:05 in UTC, the same as the creation time. The check
    // before this one matters, because two times both left at zero would also be equal.
    EXPECT_NEAR(doc->Props.CreationTime, doc->Props.ModificationTime, 1e-6);
    TDateTime local = 0;
    // A time without a zone is taken as local already, so the hour stays 3 whatever zone the test
    // runs in.
    EXPECT_TRUE(XmlDateTimeToLocal(u"2020-01-02T03:04:05", local));
    const SYSTEMTIME t = DateTimeToSystemTime(local);
    EXPECT_EQ(t.wYear, 2020);
    EXPECT_EQ(t.wHour, 3);
    // Month 13 is refused through the return value. The time read before has been converted by
    // now, so it does not matter what the call leaves in the variable.
    EXPECT_FALSE(XmlDateTimeToLocal(u"2020-13-02T03:04:05Z", local));
}

// The first argument is the part that holds the reference, and a relative target starts from its
// folder. A leading slash starts from the package root, and results have no leading slash. In
// "./x/../media/./b.png" the x is entered and left again, giving word/media/b.png. In the fifth
// case the first ".." leaves word and the second has nothing left to leave, so the result is
// empty, as it is for a full web address.
TEST(DocxReader, ResolvesPackageTargets) {
    EXPECT_EQ(ResolvePackageTarget(u"word/document.xml", u"styles.xml"), u"word/styles.xml");
    EXPECT_EQ(ResolvePackageTarget(u"word/document.xml", u"/word/media/a.png"), u"word/media/a.png");
    EXPECT_EQ(ResolvePackageTarget(u"word/document.xml", u"./x/../media/./b.png"), u"word/media/b.png");
    EXPECT_EQ(ResolvePackageTarget(u"word/document.xml", u"../customXml/item.xml"), u"customXml/item.xml");
    EXPECT_EQ(ResolvePackageTarget(u"word/document.xml", u"../../etc/passwd"), u"");
    EXPECT_EQ(ResolvePackageTarget(u"word/document.xml", u"http://example.com/a.png"), u"");
}

// Child builds on Base and Base on Normal, so values have to travel two steps. A and B name each
// other as base, Lost names a style that does not exist, and Grid is of a kind the style list does
// not take.
const std::string kStyles = std::string("<w:styles ") + kW +
                            "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
                            "</w:docDefaults>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                            "<w:pPr><w:spacing w:after=\"120\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"1440\"/>"
                            "</w:tabs></w:pPr></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:name w:val=\"Base\"/>"
                            "<w:basedOn w:val=\"Normal\"/><w:rPr><w:b/></w:rPr></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Child\"><w:name w:val=\"Child\"/>"
                            "<w:basedOn w:val=\"Base\"/><w:next w:val=\"Normal\"/><w:pPr><w:tabs>"
                            "<w:tab w:val=\"clear\" w:pos=\"1440\"/><w:tab w:val=\"right\" w:pos=\"2880\"/>"
                            "</w:tabs></w:pPr><w:rPr><w:b/><w:i/></w:rPr></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"A\"/>"
                            "<w:basedOn w:val=\"B\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:name w:val=\"B\"/>"
                            "<w:basedOn w:val=\"A\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Lost\"><w:name w:val=\"Lost\"/>"
                            "<w:basedOn w:val=\"Missing\"/></w:style>"
                            "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/></w:style>"
                            "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/>"
                            "<w:rPr><w:b/></w:rPr></w:style></w:styles>";

TEST(DocxReader, ReadsStylesResolvedAlongTheirBases) {
    auto doc = Open({{"word/document.xml",
                      Body("<w:p><w:pPr><w:pStyle w:val=\"Child\"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p>"
                           "<w:p><w:r><w:rPr><w:rStyle w:val=\"Strong\"/><w:b w:val=\"0\"/></w:rPr><w:t>n</w:t>"
                           "</w:r><w:r><w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr><w:t>s</w:t></w:r></w:p>")},
                     {"word/styles.xml", kStyles}});
    ASSERT_TRUE(doc);
    TStyleList& styles = doc->Styles;
    auto index = [&](const char16_t* name) { return styles.IndexOfName(name); };
    // The six are the paragraph styles. The character style Strong is not counted here either; it
    // shows up in the dump below as cstyle 0.
    ASSERT_EQ(styles.Count, 6);  // the table style is not one of them
    const TStyle& child = *styles.Style(index(u"Child"));
    EXPECT_EQ(child.BaseStyle, index(u"Base"));
    EXPECT_EQ(child.NextStyle, index(u"Normal"));
    // A base that cannot be found leaves the style without one, and the style itself is kept.
    EXPECT_EQ(styles.Style(index(u"Lost"))->BaseStyle, -1);
    // The cycle is cut.
    const int32_t a = styles.Style(index(u"A"))->BaseStyle;
    const int32_t b = styles.Style(index(u"B"))->BaseStyle;
    // Either link may be the one that is cut, so the test accepts both outcomes. What matters is
    // that following the bases comes to an end.
    EXPECT_TRUE(a == -1 || b == -1);
    // Bold toggled off against the base; the paragraph takes the merged tab
    // stops without the cleared one, the style's spacing and the size of the
    // defaults.
    EXPECT_EQ(child.CharFormat[kCharBold], 0);
    const TPar& first = *doc->Par(0);
    EXPECT_EQ(first.Format.SpaceAfter, 120);
    // The paragraph holds a reference to a tab table kept by the shared manager, not the stops
    // themselves. Normal's stop at 1440 is cleared by Child, which adds 2880, so one stop remains.
    // Its position is checked, its alignment is not.
    const TTabTable* tabs = TabManager().Table(first.Format.TabTable);
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->Count, 1);
    EXPECT_EQ(TabStopPosition(tabs->Stop(0)), 2880);
    // The style's italic and the defaults' size; the run's own "not bold"
    // wins over its character style.
    const std::string dump = DumpDocument(*doc, kDumpNoTimes);
    // No bold appears in the first paragraph: Base and Child both set it, and the second setting
    // toggles it off again. In the second paragraph both runs use Strong, but just the one without
    // its own setting ends up bold.
    EXPECT_NE(dump.find("P0 main: {italic 1}{size 22}c{par}"), std::string::npos) << dump;
    EXPECT_NE(dump.find("P1 main: {size 22}{cstyle 0}n{cstyle -1}{cstyle 0}{bold 1}s"), std::string::npos) << dump;
}

TEST(DocxReader, ReadsListsWithTheirLevelsAndOverrides) {
    // Lists 1 and 2 share definition 3, and list 2 overrides its start number. List 4 names
    // definition 77, which is not there. The level numbered 99 lies beyond the nine levels and is
    // expected in the last one, index 8.
    const std::string numbering =
            std::string("<w:numbering ") + kW +
            "><w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"2\"/>"
            "<w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"%1.%2.\"/><w:lvlJc w:val=\"center\"/>"
            "<w:suff w:val=\"space\"/><w:isLgl/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
            "<w:lvl w:ilvl=\"99\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"%9\"/></w:lvl></w:abstractNum>"
            "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"3\"/></w:num>"
            "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"3\"/><w:lvlOverride w:ilvl=\"0\">"
            "<w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
            "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"77\"/></w:num></w:numbering>";
    auto doc = Open({{"word/document.xml",
                      Body("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                           "<w:r><w:t>a</w:t></w:r></w:p>"
                           "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr>"
                           "<w:r><w:t>b</w:t></w:r></w:p>"
                           "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"4\"/></w:numPr></w:pPr>"
                           "<w:r><w:t>c</w:t></w:r></w:p>")},
                     {"word/numbering.xml", numbering}});
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->AutoLists.Count, 2);  // the list naming a missing definition is none
    const TAutoList& plain = *doc->AutoLists.Item(0);
    const TListLevel& level = plain.Levels[0];
    EXPECT_EQ(level.StartAt, 2);
    EXPECT_EQ(level.NumberStyle, kNumberLowerRoman);
    // A placeholder such as %1 is stored as a character holding the level index, counted from
    // zero. On level 0 the %2 names a deeper level and is held to the level's own index, so it
    // becomes 0 as well. The explicit length is needed because the text contains zero characters.
    EXPECT_EQ(level.NumberText, std::u16string(u"\0.\0.", 4));
    EXPECT_EQ(level.LabelAlignment, 1);
    EXPECT_EQ(level.FollowChar, kFollowSpace);
    EXPECT_EQ(level.LegalNumbering, 1);
    EXPECT_EQ(plain.Levels[8].NumberStyle, kNumberBullet);
    // %9 becomes index 8, which is the level it stands on.
    EXPECT_EQ(plain.Levels[8].NumberText, std::u16string(1, u'\x08'));
    // The second list starts at its override of 5, while the first keeps the 2 of the shared
    // definition.
    EXPECT_EQ(doc->AutoLists.Item(1)->Levels[0].StartAt, 5);
    // Paragraphs refer to a list by its handle, not by the number id of the file or the place in
    // the list table.
    EXPECT_EQ(doc->Par(0)->Format.List, int32_t(plain.Handle));
    // The paragraph sets no indents itself; they come from the level. A hanging indent of 360 is
    // stored as a negative first-line indent.
    EXPECT_EQ(doc->Par(0)->Format.FirstIndent, -360);
    EXPECT_EQ(doc->Par(0)->Format.LeftIndent, 720);
    EXPECT_EQ(doc->Par(1)->Format.List, int32_t(doc->AutoLists.Item(1)->Handle));
    // The third paragraph names the dropped list and ends up in no list, which is 0.
    EXPECT_EQ(doc->Par(2)->Format.List, 0);
}

// ---- properties on their own

class DocxProperties : public ::testing::Test {
protected:
    // Builds a reader state with an empty archive, so the property functions can be called on XML
    // fragments without opening a package.
    DocxProperties() : read(doc, options), zip(std::span<const uint8_t>(), u""), s(read, zip) {}

    // The parser gets a pointer without a length, so zero bytes are put after the text to end it.
    // The tree is handed to the reader state. The text must be well-formed, as callers use the
    // root unchecked, and a root should be used before the next call, which replaces the buffer.
    TXML* Parse(const std::string& text) {
        buffer = text + std::string(4, '\0');
        TXML* root = ParseXml(reinterpret_cast<const uint8_t*>(buffer.data()));
        s.Trees->Add(root);
        return root;
    }

    // Members are initialised in the order they are declared, whatever the constructor's list
    // says. The read state needs the document and options, and the DOCX state needs the read state
    // and the archive, so this order has to stay.
    TDoc doc{false};
    TDocOpeningOptions options;
    TDocReadState read;
    TUnpackedZip zip;
    TDocxReadState s;
    std::string buffer;
};

TEST_F(DocxProperties, ReadParagraphProperties) {
    struct TCase {
        const char* PPr;
        int32_t Attr;
        int32_t Expected;
    };
    // A row with an undefined marker expects the attribute to stay untouched, as for "start" in
    // indents, alignment and tab stops. Line spacing keeps its rule partly in the sign: exactly
    // 300 is stored as -300 and at least 300 as 300, while a line of 0 falls back to 240.
    // Automatic spacing gives -20 and overrides the 100 beside it. Extreme numbers must end in
    // range: a spacing of 2147483647 becomes 31680, a list level of 1000000 becomes 8 and a
    // negative outline level 0.
    const TCase cases[] = {
            {"<w:ind w:hanging=\"360\" w:start=\"99\"/>", 0, -360},
            {"<w:ind w:start=\"99\"/>", 1, kUndefined16},
            {"<w:spacing w:line=\"0\"/>", 2, 240},
            {"<w:spacing w:line=\"0\"/>", 3, 1},
            {"<w:spacing w:lineRule=\"exact\" w:line=\"300\"/>", 2, -300},
            {"<w:spacing w:lineRule=\"exact\" w:line=\"300\"/>", 3, 0},
            {"<w:spacing w:lineRule=\"atLeast\" w:line=\"300\"/>", 2, 300},
            {"<w:spacing w:beforeAutospacing=\"1\" w:before=\"100\"/>", 11, -20},
            {"<w:spacing w:before=\"2147483647\"/>", 11, 31680},
            {"<w:jc w:val=\"both\"/>", 5, 3},
            {"<w:jc w:val=\"start\"/>", 5, kUndefined8},
            {"<w:keepNext/>", 6, 1},
            {"<w:outlineLvl w:val=\"-2147483648\"/>", 16, 0},
            {"<w:tabs><w:tab w:val=\"start\" w:pos=\"720\"/></w:tabs>", 17, kUndefined16},
            {"<w:numPr><w:ilvl w:val=\"1000000\"/><w:numId w:val=\"-1\"/></w:numPr>", 19, 8},
            {"<w:numPr><w:ilvl w:val=\"1000000\"/><w:numId w:val=\"-1\"/></w:numPr>", 18, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.PPr);
        // Starting from an undefined format makes it visible whether the reader wrote the
        // attribute at all.
        TParFormat f = UndefinedParFormat();
        ReadDocxParProps(s, f, *Parse(std::string("<w:pPr>") + c.PPr + "</w:pPr>"), false);
        // The undefined markers in the table are not compared directly. They stand for whatever
        // GetParAttr returns on a format nobody has written to.
        const int32_t expected = c.Expected == kUndefined16  ? GetParAttr(UndefinedParFormat(), c.Attr)
                                 : c.Expected == kUndefined8 ? GetParAttr(UndefinedParFormat(), c.Attr)
                                                             : c.Expected;
        EXPECT_EQ(GetParAttr(f, c.Attr), expected);
    }
}

TEST_F(DocxProperties, ReadBordersAndRunProperties) {
    TBorder border;
    ReadDocxBorder(*Parse("<w:top w:val=\"double\" w:sz=\"12\" w:space=\"-3\" w:color=\"00FF00\"/>"), border);
    // Border widths in the file are eighths of a point and the model holds twentieths: 12 eighths
    // are 1.5 points, which is 30. The negative spacing is raised to 0.
    EXPECT_EQ(border.Width, 30);
    EXPECT_EQ(border.Spacing, 0);
    EXPECT_EQ(border.Style, 3);
    EXPECT_EQ(border.Color, 0x00FF00);
    struct TCase {
        const char* RPr;
        int32_t Attr;
        int32_t Expected;
    };
    // Sizes of 1 and 2001 and a scale of 0 are left undefined rather than pulled into range, but a
    // scale that is no number gives 100. The offset halves towards zero, from -5 to -2. Colours
    // are stored with red in the lowest byte, so FF0000 becomes 0x0000FF. Where highlight and
    // shading are both given, the shading fill is the one kept. A "false" bold is a real 0,
    // distinct from undefined, and an unknown character style gives -1.
    const TCase cases[] = {
            {"<w:sz w:val=\"1\"/>", kCharSize, kUndefined32},
            {"<w:sz w:val=\"2001\"/>", kCharSize, kUndefined32},
            {"<w:sz w:val=\"24\"/>", kCharSize, 24},
            {"<w:w w:val=\"0\"/>", kCharScale, kUndefined32},
            {"<w:w w:val=\"x\"/>", kCharScale, 100},
            {"<w:position w:val=\"-5\"/>", kCharVerticalOffset, -2},
            {"<w:u w:val=\"dottedHeavy\" w:color=\"FF0000\"/>", kCharUnderline, 20},
            {"<w:u w:val=\"dottedHeavy\" w:color=\"FF0000\"/>", kCharUnderlineColor, 0x0000FF},
            {"<w:vertAlign w:val=\"subscript\"/>", kCharVerticalScript, 2},
            {"<w:highlight w:val=\"yellow\"/><w:shd w:val=\"clear\" w:fill=\"0000FF\"/>", kCharHighlight, 0xFF0000},
            {"<w:lang w:val=\"de-DE\"/>", kCharLanguage, 1031},
            {"<w:noProof/>", kCharLanguage, 1024},
            {"<w:b w:val=\"false\"/>", kCharBold, 0},
            {"<w:rStyle w:val=\"Missing\"/>", kCharStyle, -1},
            {"<!-- vlx:hilite=255 -->", kCharHighlight, 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.RPr);
        // A fresh format for each row keeps one case from leaking into the next and lets a refused
        // value show as undefined.
        TCharFormat f = UndefinedCharFormat();
        ReadDocxRunProps(s, f, *Parse(std::string("<w:rPr>") + c.RPr + "</w:rPr>"));
        EXPECT_EQ(f[c.Attr], c.Expected);
    }
}

}  // namespace
}  // namespace vlx
