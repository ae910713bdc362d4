// The DOCX reader's body on small packages built here: text and special
// characters, symbols, fields, hyperlinks, bookmarks, text boxes, drop caps
// and what reading for pasting leaves out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/zip/zip.h"
#include "formats/read_state.h"
#include "foundation/handles.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Goes inside the start tag of the root elements built below, so that fragments can use these
// prefixes without declaring them. The pieces join into one string: each but the last ends in a
// space, and the last ends bare because ">" or "/>" follows it.
constexpr const char* kNamespaces =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
        "xmlns:asvg=\"http://schemas.microsoft.com/office/drawing/2016/SVG/main\"";

using TParts = std::map<std::string, std::string>;

// A package of a body (and further parts), with the content types of the
// parts it knows.
std::vector<uint8_t> Package(const std::string& body, TParts parts = {}) {
    // The body replaces any main part in the map. The map is taken by value, so the caller's copy
    // stays as it was and can serve another test.
    parts["word/document.xml"] =
            std::string("<w:document ") + kNamespaces + "><w:body>" + body + "</w:body></w:document>";
    const std::string wp = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    // Only names listed here and present in the map get an Override. Headers, pictures and
    // relationship parts go into the archive without a content type of their own, so a test that
    // needs a typed part has to add its name here.
    const std::map<std::string, std::string> known = {
            {"word/document.xml", wp + "document.main+xml"}, {"word/styles.xml", wp + "styles+xml"},
            {"word/footnotes.xml", wp + "footnotes+xml"},    {"word/endnotes.xml", wp + "endnotes+xml"},
            {"word/settings.xml", wp + "settings+xml"},      {"word/numbering.xml", wp + "numbering+xml"},
    };
    std::string types = "<Types>";
    for (const auto& [name, type] : known)
        if (parts.count(name)) types += "<Override PartName=\"/" + name + "\" ContentType=\"" + type + "\"/>";
    parts["[Content_Types].xml"] = types + "</Types>";
    // The process id keeps test processes that run side by side apart. Within one process every
    // call uses the same path, which works because the file is removed before the function
    // returns.
    const fs::path path = fs::temp_directory_path() / ("vlx_docxb_" + std::to_string(getpid()) + ".docx");
    {
        // The archive object lives only in this block, so it is gone before the file is opened for
        // reading and then removed.
        TZipFile zip;
        EXPECT_TRUE(zip.CreateArchive(Utf8ToUtf16(path.string())));
        // The map is sorted by name, and "[" sorts before "w", so the content types become the
        // first entry. The size comes from the string and not from a terminator, which lets binary
        // parts with zero bytes, such as the PNG, pass whole.
        for (const auto& [name, text] : parts)
            zip.AddData(Utf8ToUtf16(name), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        EXPECT_TRUE(zip.Finish());
    }
    std::ifstream in(path, std::ios::binary);
    // This iterator takes the raw bytes of the stream. A formatted one would skip bytes that look
    // like white space and damage the archive.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::remove(path);
    return bytes;
}

// Builds the package and reads it from memory into a new document. The result is null when reading
// fails, so the tests assert it before use. The flags callback is a plain function pointer, so a
// lambda passed here cannot capture, and it runs before the document is opened so that its
// settings count.
std::unique_ptr<TDoc> Open(const std::string& body, const TParts& parts = {}, void (*flags)(TDocOpenFlags&) = nullptr) {
    const std::vector<uint8_t> bytes = Package(body, parts);
    auto doc = std::make_unique<TDoc>(false);
    doc->OpenOptions.SuppressOpenError = 1;
    if (flags) flags(doc->OpenOptions);
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatDocx;
    // Points into the local vector, which outlives the call to the reader but not this function.
    options.Data = bytes.data();
    options.Size = int32_t(bytes.size());
    // The qualifier picks the library's function; this helper has the same name in the unnamed
    // namespace. A zero result means that the reading failed.
    if (!vlx::Open(*doc, options)) return nullptr;
    return doc;
}

// The main text: characters as they are, paragraph ends as "|", other
// special characters as <kind>, a field as {instruction: result}, a
// bookmark as [name: text], a drop cap as ^(letters), a note mark as
// {: mark}, cell ends as "|", row ends as <R>, section breaks as <S>,
// shapes as <O>.
std::string Flow(TDoc& doc) {
    // Collected as UTF-16 and converted once at the end, so that the two units of a surrogate pair
    // are converted together and not one by one.
    std::u16string out;
    // Starts at paragraph 0, which takes the main story to be the first in the list; StoryText
    // below works out the start of any story. The second condition keeps the walk inside the list
    // should the count be larger.
    for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain] && i < doc.Pars.Count; ++i) {
        const TMemory& t = *doc.Par(i)->Text;
        // The text mixes two kinds of item. A unit other than zero is a character and takes two
        // bytes; a zero unit opens an escape that holds a code and a value and takes kEscapeSize
        // bytes. Stepping by the wrong size would read the inside of an escape as characters.
        for (int32_t at = 0; at + 2 <= t.Size;) {
            const uint16_t unit = ReadUnit(t.Data + at);
            if (unit != 0) {
                out += char16_t(unit);
                at += 2;
                continue;
            }
            const uint8_t code = EscapeCode(t.Data + at);
            const int32_t value = EscapeValue(t.Data + at);
            at += kEscapeSize;
            // The value is a field's handle only in these two escapes. In others it means
            // something else, such as the kind of a special character, and must not be turned into
            // a pointer.
            const TField* f =
                    code == kEscFieldStart || code == kEscFieldEnd ? HandleTo<TField>(THandle(value)) : nullptr;
            switch (code) {
                case kEscSpecialChar:
                    // The kind is in the low byte, so the rest of the value is masked off. A
                    // paragraph end prints as a bar and other kinds as their decimal number: kind
                    // 9 gives <9>.
                    out += (value & 0xFF) == kCharParEnd ? u"|"
                                                         : u"<" + Utf8ToUtf16(std::to_string(value & 0xFF)) + u">";
                    break;
                case kEscFieldStart:
                    if (!f) break;
                    if (f->Class == kFieldBookmark)
                        out += u"[" + f->Text + u": ";
                    else if (f->Class == kFieldDropCap)
                        out += u"^(";
                    else
                        out += u"{" + f->Text + u": ";
                    break;
                case kEscFieldEnd:
                    if (f) out += f->Class == kFieldBookmark ? u"]" : f->Class == kFieldDropCap ? u")" : u"}";
                    break;
                case kEscSectionBreak: out += u"<S>"; break;
                // Prints the same as a paragraph end, so a flow such as "a|b|" does not tell cells
                // from paragraphs. Tests that need the difference look at the rows or count the
                // cell ends themselves.
                case kEscCellEnd: out += u"|"; break;
                case kEscRowEnd: out += u"<R>"; break;
                case kEscObject: out += u"<O>"; break;
                // Character formatting is stored as escapes too, kCharBold for one. Skipping such
                // codes keeps the expected strings free of formatting.
                default: break;
            }
        }
    }
    return Utf16ToUtf8(out);
}

std::string R(const std::string& inner) { return "<w:r>" + inner + "</w:r>"; }
// The text goes into the XML as it stands, so a caller can write references such as "&#xA0;" and
// must escape markup itself. The space attribute is there for texts that begin with a space, like
// " Note one".
std::string T(const std::string& text) { return R("<w:t xml:space=\"preserve\">" + text + "</w:t>"); }
std::string P(const std::string& inner) { return "<w:p>" + inner + "</w:p>"; }
// One mark of a complex field, in a run of its own. A whole field is begin, the instruction from
// Instr, separate, the result's runs and end; the tests leave out or repeat marks to try
// unbalanced fields.
std::string Char(const char* type) { return R(std::string("<w:fldChar w:fldCharType=\"") + type + "\"/>"); }
std::string Instr(const std::string& text) {
    return R("<w:instrText xml:space=\"preserve\">" + text + "</w:instrText>");
}

TEST(DocxBody, ReadsTextSpecialCharactersAndSymbols) {
    struct TCase {
        std::string Body;
        const char* Expected;
    };
    // In the first case the tab gives <9>, the plain break <7>, the page break <8>, the no-break
    // hyphen <12> and the soft hyphen <15>. In the second, U+00A0 becomes special character 11 and
    // not a plain character. The last symbol of the fourth case has a good code, 41, but no font,
    // and gives nothing either.
    const TCase cases[] = {
            {P(T("a\tb") + R("<w:br/><w:br w:type=\"page\"/><w:noBreakHyphen/><w:softHyphen/>")),
             "a<9>b<7><8><12><15>|"},
            {P(T("a&#xA0;b")), "a<11>b|"},
            // Symbols: a hexadecimal code in its font; nothing for control
            // codes, values above U+FFFF and text that is not hexadecimal.
            {P(R("<w:sym w:font=\"Wingdings\" w:char=\"F0E0\"/>")), "\xEF\x83\xA0|"},
            {P(R("<w:sym w:font=\"Wingdings\" w:char=\"0\"/><w:sym w:font=\"Wingdings\" w:char=\"1F600\"/>"
                 "<w:sym w:font=\"Wingdings\" w:char=\"85\"/><w:sym w:font=\"Wingdings\" w:char=\"xy\"/>"
                 "<w:sym w:char=\"41\"/>")),
             "|"},
            // A paragraph inside a paragraph is not read; deleted text gives nothing.
            {P(T("a") + P(T("b")) + "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del>"), "a|"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body);
        auto doc = Open(c.Body);
        // A failed read ends the whole test here, as the next line would use a null document.
        ASSERT_TRUE(doc);
        EXPECT_EQ(Flow(*doc), c.Expected);
    }
}

TEST(DocxBody, ReadsSimpleComplexAndNestedFields) {
    struct TCase {
        std::string Body;
        const char* Expected;
    };
    // Flow itself writes one space after the colon, so two spaces in an expected string stand for
    // a result of one space. The first case also shows that spaces around the instruction are
    // trimmed, "  PAGE  " becoming "PAGE". The last shows that the page number element becomes a
    // PAGE field with the result 1.
    const TCase cases[] = {
            // A simple field without a result gets a space as its result.
            {P("<w:fldSimple w:instr=\"  PAGE  \"/>"), "{PAGE:  }|"},
            {P("<w:fldSimple w:instr=\"NUMPAGES\">" + T("3") + "</w:fldSimple>"), "{NUMPAGES: 3}|"},
            {P(Char("begin") + Instr("TOC \\o") + Char("separate") + T("Heading") + Char("end")),
             "{TOC \\o: Heading}|"},
            // Begin and end alone: the field is made at the end, with a space.
            {P(T("a") + Char("begin") + Instr("DATE") + Char("end") + T("b")), "a{DATE:  }b|"},
            // An instruction split over runs and a result over paragraphs;
            // an end at the start of a paragraph closes the previous one.
            {P(Char("begin") + Instr("NUM") + Instr("PAGES") + Char("separate") + T("1")) + P(T("2")) +
                     P(Char("end") + T("x")),
             "{NUMPAGES: 1|2|}x|"},
            // A nested field's result joins the instruction around it.
            {P(Char("begin") + Instr("IF ") + Char("begin") + Instr("PAGE") + Char("separate") + T("1") + Char("end") +
               Instr(" = 1 \"one\"") + Char("separate") + T("one") + Char("end")),
             "{IF 1 = 1 \"one\": one}|"},
            // A field nested in a result is a field of its own.
            {P(Char("begin") + Instr("HYPERLINK \"x\"") + Char("separate") + Char("begin") + Instr("PAGE") +
               Char("separate") + T("4") + Char("end") + Char("end")),
             "{HYPERLINK \"x\": {PAGE: 4}}|"},
            // Ends without begins and separates without begins are ignored.
            {P(Char("end") + Char("separate") + T("a") + Char("end")), "a|"},
            {P(R("<w:pgNum/>")), "{PAGE: 1}|"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body);
        auto doc = Open(c.Body);
        ASSERT_TRUE(doc);
        EXPECT_EQ(Flow(*doc), c.Expected);
    }
}

TEST(DocxBody, FieldsNestedBeyondTheStackKeepTheirTextAndBalance) {
    std::string body;
    // Forty levels are more than the reader turns into fields. The outer 17 come out as fields;
    // the other 23 do not, and their marks must not upset the balance of the rest.
    for (int i = 0; i < 40; ++i) body += Char("begin") + Instr("PAGE") + Char("separate");
    body += T("r");
    for (int i = 0; i < 40; ++i) body += Char("end");
    auto doc = Open(P(body) + P(Char("begin") + Instr("DATE") + Char("separate") + T("d") + Char("end")));
    ASSERT_TRUE(doc);
    const std::string flow = Flow(*doc);
    // 17 fields, the deeper instructions' text and the result; then a
    // field that the stack reads as it would without the deep nesting.
    EXPECT_EQ(std::count(flow.begin(), flow.end(), '{'), 18);
    // The same number as above: the 17 nested fields and the date field each have their end, so
    // the ends that belong to the deeper levels close nothing twice.
    EXPECT_EQ(std::count(flow.begin(), flow.end(), '}'), 18);
    // The instructions of the deepest levels stay as plain text directly before the result.
    EXPECT_NE(flow.find("PAGEPAGEr"), std::string::npos);
    // The bar in front shows that the date field starts right at the start of the second
    // paragraph, with no end from the first one spilling over into it.
    EXPECT_NE(flow.find("|{DATE: d}|"), std::string::npos);

    // A great many begins without ends end in a sane document.
    std::string begins;
    // All in one run and without instructions. The checks ask only that the document opens and
    // that the text after the marks survives, not how many fields come out.
    for (int i = 0; i < 20000; ++i) begins += "<w:fldChar w:fldCharType=\"begin\"/>";
    auto many = Open(P(R(begins) + T("text")));
    ASSERT_TRUE(many);
    EXPECT_NE(Flow(*many).find("text"), std::string::npos);
}

TEST(DocxBody, ReadsHyperlinksThroughTheRelationships) {
    // After XML decoding the target ends in a quote and a backslash, the two characters that would
    // break a quoted field argument if they were copied as they are.
    const TParts rels = {{"word/_rels/document.xml.rels",
                          "<Relationships><Relationship Id=\"rId1\" Type=\"x\" Target=\"http://a.example/?q=&quot;\\\" "
                          "TargetMode=\"External\"/></Relationships>"}};
    // Three ways to name a target: a relationship with a tooltip, an anchor inside the document,
    // and an id that the relationships do not hold.
    auto doc = Open(P("<w:hyperlink r:id=\"rId1\" w:tooltip=\"tip\">" + T("link") + "</w:hyperlink>" +
                      "<w:hyperlink w:anchor=\"here\">" + T("in") + "</w:hyperlink>" +
                      "<w:hyperlink r:id=\"missing\">" + T("plain") + "</w:hyperlink>"),
                    rels);
    ASSERT_TRUE(doc);
    // Inside the quotes the target's quote becomes \" and its backslash \\, so the closing quote
    // still ends the argument. The tooltip follows as \o and the anchor is given as \l. The
    // unknown id makes no field, but its text stays.
    EXPECT_EQ(Flow(*doc),
              "{HYPERLINK \"http://a.example/?q=\\\"\\\\\" \\o \"tip\": link}"
              "{HYPERLINK \\l \"here\": in}plain|");
}

TEST(DocxBody, ReadsBookmarks) {
    struct TCase {
        std::string Body;
        const char* Expected;
    };
    // In the second case the end lands behind the paragraph end of the first paragraph, so the
    // second paragraph prints as a bar alone. In the third, "B" counts as the name "b" again
    // because case is ignored, which leaves "y" outside any bookmark.
    const TCase cases[] = {
            {P("<w:bookmarkStart w:id=\"1\" w:name=\"mark\"/>" + T("ab") + "<w:bookmarkEnd w:id=\"1\"/>"),
             "[mark: ab]|"},
            // An end first in an otherwise empty paragraph closes in the previous one.
            {P("<w:bookmarkStart w:id=\"1\" w:name=\"mark\"/>" + T("ab")) + P("<w:bookmarkEnd w:id=\"1\"/>"),
             "[mark: ab|]|"},
            // An end before its start, a second end and a second name are ignored.
            {P("<w:bookmarkEnd w:id=\"2\"/><w:bookmarkStart w:id=\"2\" w:name=\"b\"/>" + T("x") +
               "<w:bookmarkEnd w:id=\"2\"/><w:bookmarkEnd w:id=\"2\"/><w:bookmarkStart w:id=\"3\" w:name=\"B\"/>" +
               T("y") + "<w:bookmarkEnd w:id=\"3\"/>"),
             "[b: x]y|"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body);
        auto doc = Open(c.Body);
        ASSERT_TRUE(doc);
        EXPECT_EQ(Flow(*doc), c.Expected);
    }
}

TEST(DocxBody, TextBoxesFlowInPlace) {
    // Two paragraphs, so that the expected strings show where the box's paragraph ends fall within
    // the paragraph that holds the box.
    const std::string box = "<w:txbxContent>" + P(T("one")) + P(T("two")) + "</w:txbxContent>";
    struct TCase {
        std::string Body;
        const char* Expected;
    };
    // The box's first paragraph continues the text before it and the text after it starts a new
    // one: "ab", then "one" and "two", then "cd" give "abone|two|cd|". With nothing after the box
    // the holding paragraph still ends, which leaves the empty paragraph behind "two|". The box
    // occurs in both branches of the second case and must come out once.
    const TCase cases[] = {
            {P(T("ab") + R("<w:pict><v:shape><v:textbox>" + box + "</v:textbox></v:shape></w:pict>") + T("cd")),
             "abone|two|cd|"},
            // Of alternative content one branch: the fallback's text box.
            {P(T("ab") + R("<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>" + box +
                           "</w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox>" + box +
                           "</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent>")),
             "abone|two||"},
            // Without a fallback text box, the choice's drawing alone.
            {P(R("<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>" + box +
                 "</w:drawing></mc:Choice><mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent>")),
             "one|two||"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body);
        auto doc = Open(c.Body);
        ASSERT_TRUE(doc);
        EXPECT_EQ(Flow(*doc), c.Expected);
    }
    // Text boxes inside text boxes two hundred deep.
    std::string deep = T("core");
    // Each turn wraps the previous text in one more box, run and paragraph. The innermost box
    // holds a bare run with no paragraph around it, and its text must still be found.
    for (int i = 0; i < 200; ++i) deep = P(R("<w:pict><w:txbxContent>" + deep + "</w:txbxContent></w:pict>"));
    auto doc = Open(deep);
    ASSERT_TRUE(doc);
    EXPECT_NE(Flow(*doc).find("core"), std::string::npos);
}

TEST(DocxBody, ADropCapJoinsTheNextParagraph) {
    // The frame's paragraph does not keep an end of its own: its letter becomes a drop cap field
    // at the start of the next paragraph, so two paragraphs in the package give one in the flow.
    auto doc =
            Open("<w:p><w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\"/></w:pPr>" + T("D") + "</w:p>" + P(T("rop")));
    ASSERT_TRUE(doc);
    EXPECT_EQ(Flow(*doc), "^(D)rop|");
}

TEST(DocxBody, ReadingForPastingLeavesOutWhatThePlaceCannotHold) {
    const std::string body =
            P("<w:bookmarkStart w:id=\"1\" w:name=\"m\"/>" + T("a") + "<w:bookmarkEnd w:id=\"1\"/>" +
              R("<w:br w:type=\"page\"/>") + "<w:fldSimple w:instr=\"TOC\">" + T("t") + "</w:fldSimple>");
    struct TCase {
        void (*Flags)(TDocOpenFlags&);
        const char* Expected;
    };
    // NoBookmarks drops both the bookmark and the TOC field and keeps their text, while the page
    // break stays <8>. Each of the other three flags turns the page break into a line break, <7>,
    // and leaves the bookmark and the field alone.
    const TCase cases[] = {
            {nullptr, "[m: a]<8>{TOC: t}|"},
            {[](TDocOpenFlags& o) { o.NoBookmarks = 1; }, "a<8>t|"},
            {[](TDocOpenFlags& o) { o.NoStories = 1; }, "[m: a]<7>{TOC: t}|"},
            {[](TDocOpenFlags& o) { o.NoTables = 1; }, "[m: a]<7>{TOC: t}|"},
            {[](TDocOpenFlags& o) { o.NoSections = 1; }, "[m: a]<7>{TOC: t}|"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        auto doc = Open(body, {}, c.Flags);
        ASSERT_TRUE(doc);
        EXPECT_EQ(Flow(*doc), c.Expected);
    }
}

std::string SectPr(const std::string& inner) { return "<w:sectPr>" + inner + "</w:sectPr>"; }
// Properties inside a paragraph end the section at that paragraph. Those of the last section stand
// directly in the body, after its paragraphs, where the tests put SectPr alone.
std::string SectionEnd(const std::string& inner) { return "<w:p><w:pPr>" + SectPr(inner) + "</w:pPr></w:p>"; }

// The text of a story: its paragraphs' characters with "|" for ends.
std::string StoryText(TDoc& doc, int32_t story) {
    std::u16string out;
    int32_t first = 0;
    // The paragraphs of all stories lie in one list, story after story, so a story starts at the
    // sum of the counts before it: after stories of 2 and 3 paragraphs the next one starts at
    // index 5.
    for (int32_t i = 0; i < story; ++i) first += doc.StoryParCounts[i];
    for (int32_t i = first; i < first + doc.StoryParCounts[story] && i < doc.Pars.Count; ++i) {
        const TMemory& t = *doc.Par(i)->Text;
        for (int32_t at = 0; at + 2 <= t.Size;) {
            const uint16_t unit = ReadUnit(t.Data + at);
            if (unit != 0) {
                out += char16_t(unit);
                at += 2;
                continue;
            }
            if (EscapeCode(t.Data + at) == kEscSpecialChar) {
                const int32_t kind = EscapeValue(t.Data + at) & 0xFF;
                // Note numbers print as "#". Other special characters, and escapes that are no
                // special characters, print nothing, so text in fields reads as if the fields were
                // not there.
                out += kind == kCharParEnd ? u"|" : kind == kCharNoteNumber ? u"#" : u"";
            }
            at += kEscapeSize;
        }
    }
    return Utf16ToUtf8(out);
}

TEST(DocxSections, ReadsSectionBreaksAndPageSetup) {
    auto doc = Open(P(T("one")) +
                    SectionEnd("<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
                               "<w:pgMar w:top=\"-1440\" w:bottom=\"x\" w:left=\"1000\"/>"
                               "<w:pgNumType w:start=\"5\" w:fmt=\"upperRoman\"/><w:titlePg/>") +
                    P(T("two")) +
                    SectPr("<w:type w:val=\"continuous\"/><w:lnNumType w:countBy=\"5\" w:start=\"0\" "
                           "w:restart=\"newSection\"/><w:cols w:equalWidth=\"0\"><w:col w:w=\"3000\" "
                           "w:space=\"300\"/><w:col w:w=\"0\"/><w:col w:w=\"2000\"/></w:cols>"));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->Sections.Count, 2);
    // The paragraph that carries the section's properties is empty and ends in the section break
    // in place of a paragraph end, hence "<S>" and not "|<S>" for it.
    EXPECT_EQ(Flow(*doc), "one|<S>two|");
    const TSection& first = *doc->Sections.Item(0);
    EXPECT_EQ(first.PageParams[kPageWidth], 16838);
    EXPECT_EQ(first.PageParams.ByteAt(kPageOrientationByte), 1);
    // A negative margin, -1440 here, is stored by its size without the sign.
    EXPECT_EQ(first.PageParams[kMarginTop], 1440);
    // The value "x" is not a number, and the margin does not become 0 because of it.
    EXPECT_EQ(first.PageParams[kMarginBottom], 1440);
    EXPECT_EQ(first.PageParams[kMarginLeft], 1000);
    EXPECT_EQ(first.PageNumberStart, 5);
    EXPECT_EQ(first.PageNumberFormat, 4);
    EXPECT_EQ(first.PageParams.ByteAt(kTitlePageByte), 1);
    // The type "continuous" stands in the second section's properties, where it says how that
    // section begins. The model keeps the kind of break with the section that the break ends, so
    // the test looks for it in the first.
    EXPECT_EQ(first.Format.BreakKind, kBreakContinuous);
    const TSection& second = *doc->Sections.Item(1);
    EXPECT_EQ(second.PageParams[kLineNumberStep], 5);
    // A start of 0 in the package is 1 in the model.
    EXPECT_EQ(second.PageParams[kLineNumberStart], 1);
    EXPECT_EQ(second.PageParams[kLineNumberRestart], 1);
    EXPECT_EQ(second.Format.EqualColumns, 0);
    // Of the three columns listed, the one with width 0 is dropped. The others close up, so the
    // third column of the package, 2000 wide, is at index 1.
    EXPECT_EQ(second.Format.ColumnCount, 2);
    EXPECT_EQ(second.Format.Columns[0].Width, 3000);
    EXPECT_EQ(second.Format.Columns[0].GapAfter, 300);
    EXPECT_EQ(second.Format.Columns[1].Width, 2000);
}

TEST(DocxSections, ClampsWhatNoSectionHolds) {
    struct TCase {
        std::string SectPr;
        int32_t Columns;
        int32_t LineStep;
    };
    std::string many;
    for (int i = 0; i < 100; ++i) many += "<w:col w:w=\"100\"/>";
    // A count that is too large is cut to the maximum, whether it comes from the attribute or from
    // a list of 100 columns. When the listed columns are all unusable one column is left, even
    // with a count of 3 beside them. A line number step of 500 is out of range and becomes 0, not
    // the nearest step, while 3 is kept.
    const TCase cases[] = {
            {"<w:cols w:num=\"1000000000\"/>", kMaxColumns, 0},
            {"<w:cols w:equalWidth=\"0\">" + many + "</w:cols>", kMaxColumns, 0},
            {"<w:cols w:equalWidth=\"0\" w:num=\"3\"><w:col w:w=\"-5\"/></w:cols>", 1, 0},
            {"<w:lnNumType w:countBy=\"500\"/>", 1, 0},
            {"<w:lnNumType w:countBy=\"3\"/><w:pgSz w:w=\"99999999999\" w:h=\"-5\"/>", 1, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.SectPr);
        auto doc = Open(P(T("a")) + SectPr(c.SectPr));
        ASSERT_TRUE(doc);
        const TSection& section = *doc->LastSection();
        EXPECT_EQ(section.Format.ColumnCount, c.Columns);
        EXPECT_EQ(section.PageParams[kLineNumberStep], c.LineStep);
        EXPECT_NO_THROW(ValidateSectionFormat(section.Format));
        // The last case asks for a width beyond 32 bits and a negative height, so the width is
        // held against the upper bound and the height against the lower one.
        EXPECT_LE(section.PageParams[kPageWidth], kMaxPageSize);
        EXPECT_GE(section.PageParams[kPageHeight], kMinPageSize);
    }
}

TParts HeaderParts() {
    const std::string hdr = std::string("<w:hdr ") + kNamespaces + ">";
    const std::string ftr = std::string("<w:ftr ") + kNamespaces + ">";
    // Besides three parts with text there are two targets that must give none: a header without
    // paragraphs, and "self", which leads back to the main part and would make the document its
    // own header.
    return {{"word/_rels/document.xml.rels",
             "<Relationships><Relationship Id=\"h1\" Target=\"header1.xml\"/>"
             "<Relationship Id=\"h2\" Target=\"header2.xml\"/><Relationship Id=\"f1\" Target=\"footer1.xml\"/>"
             "<Relationship Id=\"e1\" Target=\"empty.xml\"/><Relationship Id=\"self\" Target=\"document.xml\"/>"
             "</Relationships>"},
            {"word/header1.xml", hdr + P(T("Default head")) + "</w:hdr>"},
            {"word/header2.xml", hdr + P(T("First head") + R("<w:br w:type=\"page\"/>")) + "</w:hdr>"},
            {"word/footer1.xml", ftr + P(T("Even foot")) + "</w:ftr>"},
            {"word/empty.xml", hdr + "</w:hdr>"}};
}

TEST(DocxSections, ReadsHeadersAndFootersIntoTheirSlots) {
    auto doc = Open(P(T("body")) + SectPr("<w:headerReference w:type=\"default\" r:id=\"h1\"/>"
                                          "<w:headerReference w:type=\"first\" r:id=\"h2\"/>"
                                          "<w:footerReference w:type=\"even\" r:id=\"f1\"/>"
                                          "<w:footerReference w:type=\"default\" r:id=\"e1\"/>"
                                          "<w:footerReference w:type=\"first\" r:id=\"missing\"/>"
                                          "<w:headerReference w:type=\"even\" r:id=\"self\"/>"),
                    HeaderParts());
    ASSERT_TRUE(doc);
    const TSection& section = *doc->LastSection();
    // The type "default" goes into the odd slot; "first" and "even" have slots of their own.
    EXPECT_TRUE(section.HeaderFooter[kHeaderOdd]);
    EXPECT_TRUE(section.HeaderFooter[kHeaderFirst]);
    EXPECT_TRUE(section.HeaderFooter[kFooterEven]);
    // An empty part, a missing one and the main part give no text.
    EXPECT_FALSE(section.HeaderFooter[kFooterOdd]);
    EXPECT_FALSE(section.HeaderFooter[kFooterFirst]);
    EXPECT_FALSE(section.HeaderFooter[kHeaderEven]);
    // A page break in a header is a line break.
    EXPECT_EQ(StoryText(*doc, kStoryHeaderFooter), "Default head|First head|Even foot|");
    EXPECT_EQ(Flow(*doc), "body|");
}

TParts NoteParts() {
    // The separator note has an id and a paragraph like a real note, but no reference leads to it,
    // and its paragraph must not turn up among the footnotes. The endnotes part has a root and no
    // notes, so looking up id 7 in it finds nothing.
    const std::string notes = std::string("<w:footnotes ") + kNamespaces + ">" +
                              "<w:footnote w:type=\"separator\" w:id=\"-1\">" + P(R("<w:separator/>")) +
                              "</w:footnote><w:footnote w:id=\"1\">" + P(R("<w:footnoteRef/>") + T(" Note one")) +
                              "</w:footnote></w:footnotes>";
    return {{"word/footnotes.xml", notes},
            {"word/endnotes.xml", std::string("<w:endnotes ") + kNamespaces + "></w:endnotes>"}};
}

TEST(DocxSections, ReadsNotesOnceWithTheirMarks) {
    // The asterisk is in the run after the second reference, not in the reference itself, so the
    // reader has to carry the custom mark over to the next run.
    auto doc = Open(P(T("a") + R("<w:footnoteReference w:id=\"1\"/>") +
                      R("<w:footnoteReference w:customMarkFollows=\"1\" w:id=\"1\"/>") + T("*") + T("b") +
                      R("<w:endnoteReference w:id=\"7\"/>")),
                    NoteParts());
    ASSERT_TRUE(doc);
    // The auto-numbered mark, the custom mark around its asterisk, and an
    // endnote whose id the part lacks.
    EXPECT_EQ(StoryText(*doc, kStoryMain), "a#*b#|");
    // A mark is a field with an empty instruction, which prints as "{: ". An automatic one holds
    // special character 16, the note number; the custom one holds the asterisk.
    EXPECT_EQ(Flow(*doc), "a{: <16>}{: *}b{: <16>}|");
    // The second reference to note 1 gets an empty note.
    EXPECT_EQ(StoryText(*doc, kStoryFootnotes), "# Note one| |");
    EXPECT_EQ(StoryText(*doc, kStoryEndnotes), " |");
    int32_t marks = 0, custom = 0, endnotes = 0;
    for (int32_t i = 0; i < doc->Fields.Count; ++i) {
        const TField* f = doc->Fields.Item(i);
        if (f->Class == kFieldNoteMark) {
            ++marks;
            // A mark without the automatic flag has its own characters, which is true of the
            // asterisk alone.
            if (!(f->FieldFlags & kFieldAutoNumbered)) ++custom;
        }
        if (f->Class == kFieldNoteText && f->NoteKind == 1) ++endnotes;
    }
    EXPECT_EQ(marks, 3);
    EXPECT_EQ(custom, 1);
    EXPECT_EQ(endnotes, 1);
}

TEST(DocxSections, ManyReferencesToOneNoteStayBounded) {
    std::string refs;
    for (int i = 0; i < 5000; ++i) refs += "<w:footnoteReference w:id=\"1\"/>";
    auto doc = Open(P(R(refs)), NoteParts());
    ASSERT_TRUE(doc);
    // One paragraph for each reference. As a repeated reference gets an empty note, the note's
    // text is not copied 5000 times.
    EXPECT_EQ(doc->StoryParCounts[kStoryFootnotes], 5000);
}

// Leaves the properties element out when there are none, as Tr and Tbl do. The cell built here
// always has a paragraph, so tests that need a cell without one, or with a table in it, write the
// cell by hand.
std::string Tc(const std::string& pr, const std::string& text) {
    return "<w:tc>" + (pr.empty() ? "" : "<w:tcPr>" + pr + "</w:tcPr>") + P(T(text)) + "</w:tc>";
}
std::string Tr(const std::string& pr, const std::string& cells) {
    return "<w:tr>" + (pr.empty() ? "" : "<w:trPr>" + pr + "</w:trPr>") + cells + "</w:tr>";
}
std::string Tbl(const std::string& pr, const std::string& grid, const std::string& rows) {
    return "<w:tbl>" + (pr.empty() ? "" : "<w:tblPr>" + pr + "</w:tblPr>") + grid + rows + "</w:tbl>";
}

// The rows of the document in order.
std::vector<const TTableRow*> Rows(TDoc& doc) {
    std::vector<const TTableRow*> rows;
    for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain]; ++i) {
        const TMemory& t = *doc.Par(i)->Text;
        for (int32_t at = 0; at + 2 <= t.Size;) {
            if (ReadUnit(t.Data + at) != 0) {
                at += 2;
                continue;
            }
            // A row is reached through the handle in its row end, so the result is in text order.
            // The pointers are borrowed: they are good only as long as the document is.
            if (EscapeCode(t.Data + at) == kEscRowEnd)
                rows.push_back(HandleTo<TTableRow>(THandle(EscapeValue(t.Data + at))));
            at += kEscapeSize;
        }
    }
    return rows;
}

TEST(DocxTables, PlacesCellsOnTheGrid) {
    const std::string grid = "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
    auto doc = Open(Tbl("<w:tblInd w:w=\"100\" w:type=\"dxa\"/><w:tblW w:w=\"2500\" w:type=\"pct\"/>", grid,
                        Tr("", Tc("<w:vMerge w:val=\"restart\"/>", "a") + Tc("", "b")) +
                                Tr("", Tc("<w:gridSpan w:val=\"2\"/><w:vMerge/>", "c")) +
                                Tr("<w:gridBefore w:val=\"1\"/><w:trHeight w:val=\"400\" w:hRule=\"exact\"/>",
                                   Tc("<w:gridSpan w:val=\"2147483647\"/>", "d")) +
                                Tr("", "<w:tc><w:tcPr/></w:tc>")) +
                    P(T("after")));
    ASSERT_TRUE(doc);
    const auto rows = Rows(*doc);
    ASSERT_EQ(rows.size(), 3u);  // the row without paragraphs is dropped
    // A width of type "pct" counts in fiftieths of a percent, so 2500 is half of the available
    // width.
    EXPECT_EQ(rows[0]->TableWidth, 2500);
    EXPECT_EQ(rows[0]->LeftEdge, 100);
    EXPECT_EQ(rows[0]->CellCount, 2);
    // Right edges add up from the indent over the grid columns: 100 + 2000 = 2100, then 2100 +
    // 3000 = 5100. The cell of the second row spans both columns and so ends at 5100 as well.
    EXPECT_EQ(rows[0]->Cells[0].RightEdge, 2100);
    EXPECT_EQ(rows[0]->Cells[1].RightEdge, 5100);
    // The cell that starts a vertical merge has MergeFirst, and the one below that continues it
    // has Merged and not MergeFirst.
    EXPECT_EQ(rows[0]->Cells[0].MergeFirst, 1);
    EXPECT_EQ(rows[1]->Cells[0].RightEdge, 5100);
    EXPECT_EQ(rows[1]->Cells[0].Merged, 1);
    EXPECT_EQ(rows[1]->Cells[0].MergeFirst, 0);
    // Grid-before starts the row after the first column; a huge span runs
    // past the grid at 180 twips a column, within bounds.
    EXPECT_EQ(rows[2]->LeftEdge, 2100);
    // An exact height is stored as a negative number, which tells it apart from a height without
    // that rule.
    EXPECT_EQ(rows[2]->HeightRule, -400);
    EXPECT_GT(rows[2]->Cells[0].RightEdge, 5100);
    EXPECT_LE(rows[2]->Cells[0].RightEdge, 31680 * 8);
    EXPECT_NE(Flow(*doc).find("after|"), std::string::npos);
}

TEST(DocxTables, AnIndentLeftOfTheMarginStaysNegative) {
    const std::string grid = "<w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>";
    // The second indent is beyond the limit and is cut to -31680 twips, 22 inches. The cell edge
    // is counted from the edge that was kept: -108 + 2000 = 1892 and -31680 + 2000 = -29680.
    for (const auto& [indent, left] : {std::pair<const char*, int32_t>{"-108", -108}, {"-99999", -31680}}) {
        auto doc =
                Open(Tbl(std::string("<w:tblInd w:w=\"") + indent + "\" w:type=\"dxa\"/>", grid, Tr("", Tc("", "a"))));
        ASSERT_TRUE(doc);
        const auto rows = Rows(*doc);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->LeftEdge, left) << indent;
        EXPECT_EQ(rows[0]->Cells[0].RightEdge, left + 2000) << indent;
    }
}

TEST(DocxTables, WithoutAGridCellsTake180TwipsAndTheWholeWidth) {
    auto doc = Open(Tbl("<w:tblW w:w=\"3000\" w:type=\"dxa\"/>", "", Tr("", Tc("", "a") + Tc("", "b"))));
    ASSERT_TRUE(doc);
    const auto rows = Rows(*doc);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Cells[0].RightEdge, 180);
    EXPECT_EQ(rows[0]->Cells[1].RightEdge, 360);
    // The width of 3000 twips is not used here. 5000 is the whole width in the fiftieths of a
    // percent seen above.
    EXPECT_EQ(rows[0]->TableWidth, 5000);
}

TEST(DocxTables, NestedTablesJoinTheirCell) {
    std::string nested = P(T("core"));
    // Each turn makes the previous content the single cell of a new table, with no paragraph after
    // the inner table.
    for (int i = 0; i < 200; ++i) nested = Tbl("", "", Tr("", "<w:tc>" + nested + "</w:tc>"));
    auto doc = Open(nested);
    ASSERT_TRUE(doc);
    // Only the outermost table leaves a row. The inner ones give up their rows and leave their
    // text in its cell.
    EXPECT_EQ(Rows(*doc).size(), 1u);
    EXPECT_NE(Flow(*doc).find("core"), std::string::npos);
}

TEST(DocxTables, ARowOfManyCellsKeepsEveryText) {
    std::string cells;
    for (int i = 0; i < 100; ++i) cells += Tc("", "c" + std::to_string(i));
    auto doc = Open(Tbl("", "", Tr("", cells)));
    ASSERT_TRUE(doc);
    const auto rows = Rows(*doc);
    ASSERT_EQ(rows.size(), 1u);
    // The row stops at the limit although 100 cells are in the package.
    EXPECT_EQ(rows[0]->CellCount, kMaxRowCells);
    const std::string flow = Flow(*doc);
    // The bar belongs to the search: without it "c1" would also be found in "c10". As there are
    // fewer cell ends than texts, at least 37 of the bars are paragraph ends, of texts that had to
    // share a cell.
    for (int i = 0; i < 100; ++i) EXPECT_NE(flow.find("c" + std::to_string(i) + "|"), std::string::npos) << i;
    // Every cell of the row ends in a cell end: 63 of them.
    int32_t cellEnds = 0;
    // Counted from the escapes, because Flow prints cell ends and paragraph ends alike.
    for (int32_t i = 0; i < doc->StoryParCounts[kStoryMain]; ++i) {
        const TMemory& t = *doc->Par(i)->Text;
        for (int32_t at = 0; at + 2 <= t.Size;) {
            if (ReadUnit(t.Data + at) != 0) {
                at += 2;
                continue;
            }
            if (EscapeCode(t.Data + at) == kEscCellEnd) ++cellEnds;
            at += kEscapeSize;
        }
    }
    EXPECT_EQ(cellEnds, kMaxRowCells);
}

TEST(DocxTables, TableStylesApplyTheirConditionalFormats) {
    // The two styles are based on each other, so following the chain without a check would not
    // end. The table names "Grid" and can be centred only through "Base". The bold runs and the
    // header row are set for the first row alone.
    const std::string styles = "<w:styles " + std::string(kNamespaces) +
                               "><w:style w:type=\"table\" w:styleId=\"Base\"><w:basedOn w:val=\"Grid\"/>"
                               "<w:tblPr><w:jc w:val=\"center\"/></w:tblPr></w:style>"
                               "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:basedOn w:val=\"Base\"/>"
                               "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"8\"/></w:tblBorders></w:tblPr>"
                               "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:trPr><w:tblHeader/></w:trPr>"
                               "</w:tblStylePr></w:style></w:styles>";
    auto doc = Open(Tbl("<w:tblStyle w:val=\"Grid\"/>", "<w:tblGrid><w:gridCol w:w=\"1000\"/></w:tblGrid>",
                        "<w:tr><w:trPr><w:cnfStyle w:val=\"100000000000\"/></w:trPr>" + Tc("", "head") + "</w:tr>" +
                                Tr("", Tc("", "body"))),
                    {{"word/styles.xml", styles}});
    ASSERT_TRUE(doc);
    const auto rows = Rows(*doc);
    ASSERT_EQ(rows.size(), 2u);
    // The based-on cycle ends; both styles apply.
    EXPECT_EQ(rows[0]->Alignment, 1);
    // The border's size of 8 is in eighths of a point: one point, which is 20 twips.
    EXPECT_EQ(rows[0]->Borders[1].Width, 20);
    EXPECT_EQ(rows[0]->HeaderRow, 1);
    EXPECT_EQ(rows[1]->HeaderRow, 0);
    // The first row's runs are bold, the second's not.
    auto boldAt = [&](int32_t par) {
        const TMemory& t = *doc->Par(par)->Text;
        int32_t bold = 0;
        for (int32_t at = 0; at + 2 <= t.Size;) {
            if (ReadUnit(t.Data + at) != 0) break;
            if (EscapeCode(t.Data + at) == kCharBold) bold = EscapeValue(t.Data + at);
            at += kEscapeSize;
        }
        return bold;
    };
    EXPECT_EQ(boldAt(0), 1);
    EXPECT_EQ(boldAt(2), 0);
}

TEST(DocxTables, WhereTablesCannotBeTheirTextIsParagraphs) {
    auto doc = Open(Tbl("", "", Tr("", Tc("", "a") + Tc("", "b"))), {}, [](TDocOpenFlags& o) { o.NoTables = 1; });
    ASSERT_TRUE(doc);
    // Flow alone could not prove this, since cell ends print as bars too. With no rows, the bars
    // below are paragraph ends.
    EXPECT_TRUE(Rows(*doc).empty());
    EXPECT_EQ(Flow(*doc), "a|b|");
}

// A 1 x 1 PNG: 15 twips, 9525 EMU each way.
const std::string& Png() {
    static const uint8_t bytes[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                    0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
                                    0xD7, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0xA7, 0x35, 0x81,
                                    0x84, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is given because the data holds zero bytes, at which a string made from the
    // pointer alone would stop.
    static const std::string png(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return png;
}

TParts PictureParts() {
    // "p" and "svg" lead to pictures, "xml" to a part that is none, and "abs" climbs out of the
    // package. "link" is external, with a coded space, a quote and a backslash in its target, to
    // try the quoting of the field made for it.
    return {{"word/_rels/document.xml.rels",
             "<Relationships><Relationship Id=\"p\" Target=\"media/one.png\"/>"
             "<Relationship Id=\"svg\" Target=\"media/one.svg\"/>"
             "<Relationship Id=\"xml\" Target=\"styles.xml\"/>"
             "<Relationship Id=\"abs\" Target=\"/../../etc/passwd\"/>"
             "<Relationship Id=\"link\" Target=\"file:///C:/My%20Pictures/a&quot; \\d.png\" "
             "TargetMode=\"External\"/></Relationships>"},
            {"word/media/one.png", Png()},
            {"word/media/one.svg",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"2\"><rect width=\"2\" "
             "height=\"2\"/></svg>"},
            {"word/styles.xml", std::string("<w:styles ") + kNamespaces + "/>"}};
}

// Just the graphic: the caller puts it into an inline or anchored drawing, and chooses by the
// attributes whether it is embedded or linked. The second argument goes inside the blip, for
// extensions.
std::string Blip(const std::string& attrs, const std::string& inner = "") {
    return "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip " + attrs + ">" + inner +
           "</a:blip></pic:blipFill></pic:pic></a:graphicData></a:graphic>";
}

// The document's list also holds the pictures of list bullets, not just shapes placed in the text.
std::vector<const TShape*> Shapes(TDoc& doc) {
    std::vector<const TShape*> shapes;
    for (int32_t i = 0; i < doc.Shapes.Count; ++i) shapes.push_back(doc.Shapes.Item(i));
    return shapes;
}

TEST(DocxPictures, InlinePicturesTakeTheirScale) {
    struct TCase {
        const char* Extent;
        int32_t ScaleX;
        int32_t ScaleY;
    };
    // The scale is the extent over the picture's natural 9525 EMU: 19050 gives 200. 190500 would
    // give 2000 and is cut to 1000. An extent of zero or below says nothing about the size and
    // gives 100, and the two ends of the 64-bit range show that nothing overflows on the way.
    const TCase cases[] = {
            {"cx=\"19050\" cy=\"9525\"", 200, 100},
            {"cx=\"190500\" cy=\"0\"", 1000, 100},
            // To the nearest percent: 149.5 % and 149.1 %.
            {"cx=\"14240\" cy=\"14200\"", 150, 149},
            {"cx=\"9223372036854775807\" cy=\"-9223372036854775808\"", 1000, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Extent);
        auto doc = Open(P(R(std::string("<w:drawing><wp:inline><wp:extent ") + c.Extent +
                            "/><wp:docPr descr=\"a&#10;b\"/>" + Blip("r:embed=\"p\"") + "</wp:inline></w:drawing>")),
                        PictureParts());
        ASSERT_TRUE(doc);
        const auto shapes = Shapes(*doc);
        ASSERT_EQ(shapes.size(), 1u);
        // 0 is the wrap type of a picture that stands in the line like a character.
        EXPECT_EQ(shapes[0]->Props.WrapType, 0);
        EXPECT_EQ(shapes[0]->Props.ScaleX, c.ScaleX);
        EXPECT_EQ(shapes[0]->Props.ScaleY, c.ScaleY);
        EXPECT_EQ(shapes[0]->Props.NaturalWidth, 15);
        // The line feed in the description comes out as a carriage return.
        EXPECT_EQ(shapes[0]->Props.Description, u"a\rb");
        EXPECT_EQ(Flow(*doc), "<O>|");
    }
}

TEST(DocxPictures, FloatingPicturesKeepWrapAndPosition) {
    struct TCase {
        std::string Anchor;
        int32_t Wrap;
        int32_t Side;
        int32_t PosH;
        int32_t Left;
        bool Polygon;
    };
    // An offset of 635000 EMU at 635 to the twip gives a left edge of 1000. In the third case two
    // wraps are given and the later one counts: through, which is 5, with the largest side, 3. An
    // anchor that names no wrap gets 2, the same as square. The polygon is only checked for being
    // there, since one of its points is far out of range and another lacks a coordinate.
    const TCase cases[] = {
            {"<wp:positionH relativeFrom=\"page\"><wp:align>center</wp:align></wp:positionH><wp:wrapSquare "
             "wrapText=\"left\"/>",
             2, 1, 2, 0, false},
            {"<wp:positionH><wp:posOffset>635000</wp:posOffset></wp:positionH><wp:wrapTight><wp:wrapPolygon>"
             "<wp:start x=\"0\" y=\"0\"/><wp:lineTo x=\"21600\" y=\"0\"/><wp:lineTo x=\"99999999\" y=\"-5\"/>"
             "<wp:lineTo x=\"1\"/></wp:wrapPolygon></wp:wrapTight>",
             4, 0, 0, 1000, true},
            {"<wp:wrapTopAndBottom/><wp:wrapThrough wrapText=\"largest\"/>", 5, 3, 0, 0, false},
            {"", 2, 0, 0, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Anchor);
        auto doc = Open(P(R("<w:drawing><wp:anchor behindDoc=\"1\" relativeHeight=\"7\"><wp:extent cx=\"9525\" "
                            "cy=\"9525\"/>" +
                            c.Anchor + Blip("r:embed=\"p\"") + "</wp:anchor></w:drawing>")),
                        PictureParts());
        ASSERT_TRUE(doc);
        const auto shapes = Shapes(*doc);
        ASSERT_EQ(shapes.size(), 1u);
        const TShapeProps& props = shapes[0]->Props;
        EXPECT_EQ(props.WrapType, c.Wrap);
        EXPECT_EQ(props.WrapSide, c.Side);
        EXPECT_EQ(props.GetValue(kSpPosH), c.PosH);
        EXPECT_EQ(props.Bounds.Left, c.Left);
        EXPECT_EQ(!props.WrapPolygon.empty(), c.Polygon);
        // A floating picture is tied to its place in the text by an anchor field.
        EXPECT_TRUE(shapes[0]->AnchorField);
    }
}

TEST(DocxPictures, ReadsSvgFormsLinksAndNothingOutsideThePackage) {
    // The blip names the PNG in its attribute and the SVG in this extension, so that one drawing
    // offers both.
    const std::string svgExt =
            "<a:extLst><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip r:embed=\"svg\"/>"
            "</a:ext></a:extLst>";
    auto svg = Open(P(R("<w:drawing><wp:inline><wp:extent cx=\"0\" cy=\"0\"/>" + Blip("r:embed=\"p\"", svgExt) +
                        "</wp:inline></w:drawing>")),
                    PictureParts());
    ASSERT_TRUE(svg);
    ASSERT_EQ(Shapes(*svg).size(), 1u);
    // With both on offer the SVG is the one that is kept, and there is one shape, not two.
    EXPECT_EQ(Shapes(*svg)[0]->Graphic->Kind, kPictureSvg);

    // A linked picture: a field naming it, quoted so that nothing in it
    // reads as a switch; nothing is fetched.
    auto link =
            Open(P(R("<w:drawing><wp:inline>" + Blip("r:link=\"link\"") + "</wp:inline></w:drawing>")), PictureParts());
    ASSERT_TRUE(link);
    EXPECT_TRUE(Shapes(*link).empty());
    // The coded space is decoded, the quote becomes \" and the backslash \\, so "\d" stays part of
    // the name. With no picture to show, the field's result is a single space.
    EXPECT_EQ(Flow(*link), "{INCLUDEPICTURE \"file:///C:/My Pictures/a\\\" \\\\d.png\":  }|");

    // A target that is an XML part, one outside the package and a missing
    // id give no picture.
    for (const char* id : {"xml", "abs", "none"}) {
        SCOPED_TRACE(id);
        auto doc = Open(P(R("<w:drawing><wp:inline>" + Blip(std::string("r:embed=\"") + id + "\"") +
                            "</wp:inline></w:drawing>")),
                        PictureParts());
        ASSERT_TRUE(doc);
        EXPECT_TRUE(Shapes(*doc).empty());
    }
}

TEST(DocxPictures, ReadsVmlPicturesWithTheirSize) {
    // The two sides are one inch each, given in different units, so both have to be understood for
    // the scales to agree.
    auto doc = Open(P(R("<w:pict><v:shape style=\"width:72pt;height:1in\"><v:imagedata r:id=\"p\"/><o:lock "
                        "aspectratio=\"t\"/></v:shape></w:pict>")),
                    PictureParts());
    ASSERT_TRUE(doc);
    const auto shapes = Shapes(*doc);
    ASSERT_EQ(shapes.size(), 1u);
    // 914,400 EMU each way: 96 times the natural 9,525, kept to 1000 %.
    EXPECT_EQ(shapes[0]->Props.ScaleX, 1000);
    EXPECT_EQ(shapes[0]->Props.ScaleY, 1000);
    EXPECT_EQ(shapes[0]->Props.GetValue(kSpLockAspectRatio), 1);
    EXPECT_EQ(Flow(*doc), "<O>|");
}

TEST(DocxPictures, PictureBulletsComeFromTheNumberingPartsRelationships) {
    // Lists 1 and 2 use bullet 0, list 3 bullet 1, whose picture is named by
    // an id that only the document part's relationships hold.
    std::string lists, nums;
    // Each list gets a definition of its own under the same number, with one bullet level that
    // names its picture by id.
    for (const auto& [id, bullet] : {std::pair{"1", "0"}, {"2", "0"}, {"3", "1"}}) {
        lists += std::string("<w:abstractNum w:abstractNumId=\"") + id +
                 "\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlPicBulletId w:val=\"" + bullet +
                 "\"/></w:lvl></w:abstractNum>";
        nums += std::string("<w:num w:numId=\"") + id + "\"><w:abstractNumId w:val=\"" + id + "\"/></w:num>";
    }
    TParts parts = PictureParts();
    parts["word/numbering.xml"] = std::string("<w:numbering ") + kNamespaces +
                                  "><w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape style=\"width:9pt\">"
                                  "<v:imagedata r:id=\"b\"/></v:shape></w:pict></w:numPicBullet>"
                                  "<w:numPicBullet w:numPicBulletId=\"1\"><w:pict><v:shape><v:imagedata r:id=\"p\"/>"
                                  "</v:shape></w:pict></w:numPicBullet>" +
                                  lists + nums + "</w:numbering>";
    // Here only "b" is known. "p" is in the document part's relationships, and using those for the
    // numbering part would wrongly give list 3 a picture.
    parts["word/_rels/numbering.xml.rels"] =
            "<Relationships><Relationship Id=\"b\" Target=\"media/one.png\"/></Relationships>";
    // No paragraph uses a list: the lists and their bullets are read from the numbering part all
    // the same.
    auto doc = Open(P(R("<w:t>x</w:t>")), parts);
    ASSERT_TRUE(doc);
    const auto shapes = Shapes(*doc);
    ASSERT_EQ(shapes.size(), 1u);  // read once for both lists
    ASSERT_EQ(doc->AutoLists.Count, 3);
    // Comparing pointers shows that lists 1 and 2 share one shape, not two equal ones.
    EXPECT_EQ(doc->AutoLists.Item(0)->Levels[0].PictureBullet, shapes[0]);
    EXPECT_EQ(doc->AutoLists.Item(1)->Levels[0].PictureBullet, shapes[0]);
    EXPECT_EQ(doc->AutoLists.Item(2)->Levels[0].PictureBullet, nullptr);
}
TEST(DocxBody, CollapsedHeadingsAreReadWhereTheyAreKept) {
    const std::string body =
            "<w:p><w:pPr><w:outlineLvl w:val=\"0\"/><w15:collapsed/></w:pPr>" + R("<w:t>h</w:t>") + "</w:p>";
    struct TCase {
        uint8_t Option;
        bool Pasting;
        int32_t Collapsed;
    };
    // The option is global and outlives this test, so its value is put back after the cases.
    const uint8_t saved = EditOptions.CollapsibleHeadings;
    // The heading stays collapsed only with the option at 0 and outside pasting; either the option
    // at 1 or a read for pasting opens it.
    for (const TCase& c : {TCase{0, false, 1}, TCase{1, false, 0}, TCase{0, true, 0}}) {
        // Makes one number of the two settings: 0, 10 and 1 for the three cases.
        SCOPED_TRACE(int(c.Option) * 10 + int(c.Pasting));
        EditOptions.CollapsibleHeadings = c.Option;
        // Given the pointer type here because the conditional below needs one: a lambda and
        // nullptr have no common type.
        void (*pasting)(TDocOpenFlags&) = [](TDocOpenFlags& f) { f.NoStories = 1; };
        auto doc = Open(body, {}, c.Pasting ? pasting : nullptr);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->Pars.Item(0)->Format.Collapsed, c.Collapsed);
    }
    EditOptions.CollapsibleHeadings = saved;
}

TEST(DocxPictures, ReadsHorizontalRules) {
    struct TCase {
        const char* Rect;
        int32_t Width, Height, Percent, Align, Fill;
    };
    const int32_t none = kUndefined32;
    // Widths and heights are in twips, 72pt giving 1440 and 1.5pt giving 30. Percentages are in
    // tenths, so 500 is half of the column, and 99999 is cut to 1000. Red is 0x0000FF because the
    // model keeps red in the lowest byte. The width of 1e300 inches is cut to 31680.
    const TCase cases[] = {
            // No size: the whole column, 30 twips high.
            {"<v:rect o:hr=\"t\"/>", none, 30, 1000, none, none},
            {"<v:rect style=\"width:72pt;height:1.5pt\" o:hr=\"t\" o:hrpct=\"500\" o:hralign=\"center\" "
             "fillcolor=\"#a0a0a0\"/>",
             1440, 30, 500, 1, 0xA0A0A0},
            {"<v:rect o:hr=\"t\" o:hrpct=\"99999\" o:hralign=\"right\" fillcolor=\"red\"/>", none, 30, 1000, 2,
             0x0000FF},
            // Out of range and unreadable values keep their defaults.
            {"<v:rect style=\"width:1e300in\" o:hr=\"t\" o:hrpct=\"x\" fillcolor=\"#12\"/>", 31680, 30, 1000, none,
             none},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rect);
        auto doc = Open(P(R(std::string("<w:pict>") + c.Rect + "</w:pict>")), PictureParts());
        ASSERT_TRUE(doc);
        const auto shapes = Shapes(*doc);
        ASSERT_EQ(shapes.size(), 1u);
        const TShapeProps& p = shapes[0]->Props;
        EXPECT_TRUE(shapes[0]->IsHorizontalRule());
        // Tells a property that was never set from one set to 0, which reading the value alone
        // might not.
        const auto value = [&](int32_t id) { return p.Has(id) ? p.GetValue(id) : none; };
        EXPECT_EQ(value(kSpWidthHR), c.Width);
        EXPECT_EQ(value(kSpHeightHR), c.Height);
        EXPECT_EQ(value(kSpPctHR), c.Percent);
        EXPECT_EQ(value(kSpAlignHR), c.Align);
        EXPECT_EQ(value(kSpFillColor), c.Fill);
        EXPECT_EQ(Flow(*doc), "<O>|");
    }
    // A rectangle that is no rule and has no picture gives nothing.
    auto doc = Open(P(R("<w:pict><v:rect style=\"width:72pt\"/></w:pict>")), PictureParts());
    ASSERT_TRUE(doc);
    EXPECT_TRUE(Shapes(*doc).empty());
}

TEST(DocxPictures, HorizontalRulesReadBackTheSameFromRtf) {
    // One rule has its width from the style, with a percentage of 0; the other has no size and
    // takes a quarter of the column. The second also stands behind text in its paragraph.
    auto doc = Open(P(R("<w:pict><v:rect style=\"width:72pt;height:3pt\" o:hr=\"t\" o:hrpct=\"0\" "
                        "o:hralign=\"center\" fillcolor=\"#a0a0a0\"/></w:pict>")) +
                            P(R("<w:t>a</w:t>") + R("<w:pict><v:rect o:hr=\"t\" o:hrpct=\"250\"/></w:pict>")),
                    PictureParts());
    ASSERT_TRUE(doc);
    ASSERT_EQ(Shapes(*doc).size(), 2u);
    for (const TShape* shape : Shapes(*doc)) {
        EXPECT_EQ(shape->Props.GetValue(kSpShapeType), 1);
        EXPECT_EQ(shape->Props.GetValue(kSpHorizRule), 1);
    }
    // Saving stamps who saved the document: that line is left out.
    const auto dump = [](TDoc& d) {
        std::string text = DumpDocument(d, kDumpRtfRoundTrip);
        const size_t at = text.find("last saved by:");
        // Removes the line up to its line break. If no break follows, the length is far larger
        // than the rest of the text, and erase stops at the end.
        if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
        return text;
    };
    // Taken before SavedRtf runs, since saving changes the document.
    const std::string before = dump(*doc);
    // Made by hand because the helper above reads DOCX packages only.
    TDoc back(false);
    back.OpenOptions.SuppressOpenError = 1;
    ASSERT_NE(ReadRtfText(back, SavedRtf(*doc)), 0);
    EXPECT_EQ(dump(back), before);
}

}  // namespace
}  // namespace vlx
