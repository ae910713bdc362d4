/*
 * Feeds hand-written XML to ParseXml, flattens the resulting tree with Dump and compares strings,
 * then builds trees in code and checks what WriteXml makes of them. The last test joins both
 * directions: parts read from corpus packages are written, parsed again and must dump to the same
 * text. Trees live in pools that the fixture opens before a test and closes after it, so nodes
 * must not outlast the test. XmlTrimText is a global that steers parsing, and input handed to
 * ParseXml ends in four zero bytes.
 */
#include "formats/office/xml/xml_tree.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "formats/office/zip/zip.h"
#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"

extern char** environ;

namespace vlx {
namespace {

namespace fs = std::filesystem;

// A tree as compact text: name[attr=value,...]"text"(children); metadata
// comments are marked with "!".
std::string Dump(const TXML& node) {
    std::string s = (node.Kind & 0xFF) ? "!" : "";
    s += node.Name;
    // Attributes are an inclusive index range into storage that is not held by the node, which is
    // why XmlAttrName takes no node. A negative first index means there are none.
    if (node.FirstAttr >= 0) {
        s += "[";
        for (int32_t i = node.FirstAttr; i <= node.LastAttr; ++i) {
            if (i > node.FirstAttr) s += ",";
            s += std::string(XmlAttrName(i)) + "=" + Utf16ToUtf8(XmlAttrValue(i));
        }
        s += "]";
    }
    if (!node.Text.empty()) s += "\"" + Utf16ToUtf8(node.Text) + "\"";
    if (node.Count > 0) {
        s += "(";
        // Recursion goes as deep as the tree, which the parser's depth limit bounds for parsed
        // input.
        for (int32_t i = 0; i < node.Count; ++i) s += (i ? "," : "") + Dump(*node.ChildAt(i));
        s += ")";
    }
    return s;
}

// Parses text (the padding added here) into a dump; "null" when no tree.
std::string ParseDump(const std::string& text) {
    // ParseXml receives a bare pointer and no length, so the zero bytes are what ends the input.
    std::string padded = text + std::string(4, '\0');
    TXML* root = ParseXml(reinterpret_cast<const uint8_t*>(padded.data()));
    if (!root) return "null";
    // The dump copies the names and text, so it has to be taken before the tree is released.
    std::string dump = Dump(*root);
    ReleaseXml(root);
    return dump;
}

class XmlTree : public ::testing::Test {
protected:
    void SetUp() override { BeginXmlPools(); }
    void TearDown() override {
        EndXmlPools();
        // Tests switch trimming on and leave it on; without this reset the next test would parse
        // with it.
        XmlTrimText = 0;
    }
};

TEST_F(XmlTree, ParsesTheEdgeCases) {
    struct TCase {
        const char* Input;
        bool Trim;
        const char* Expected;
    };
    // Expected strings hold UTF-8 bytes: F0 90 80 80 is U+10000, and EF BF BD is the replacement
    // character U+FFFD. In the malformed row the two bytes C0 BC give two replacements, while the
    // cut sequence E2 82 gives one.
    const TCase cases[] = {
            // Single-quoted values are read like double-quoted ones.
            {"<a x='1' y=\"2\"/>", false, "a[x=1,y=2]"},
            // References; a character beyond U+FFFF is a surrogate pair.
            {"<a>&#x41;&#66;&lt;&nbsp;&#0;&#x10000;</a>", false, "a\"AB<\xF0\x90\x80\x80\""},
            // CDATA content is text.
            {"<a>x<![CDATA[y<&amp;]]>z</a>", false, "a\"xy<&amp;z\""},
            // Unterminated constructs end the text without harm.
            {"<a>x<![CDATA[y", false, "a\"xy\""},
            {"<a>x<!-- vlx:k=1", false, "a\"x\""},
            // References that cannot be characters give nothing, without overflow.
            {"<a>&#99999999999999999999;&#xD800;&#x110000;&#1;b</a>", false, "a\"b\""},
            // A "&" that starts no reference is a character.
            {"<a>AT&T</a>", false, "a\"AT&T\""},
            // Malformed UTF-8: an overlong "<", a cut sequence, a lone
            // continuation byte; none swallows what follows.
            {"<a>\xC0\xBC|\xE2\x82</a>", false, "a\"\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\""},
            {"<a>\x80</a><b/>", false, "a\"\xEF\xBF\xBD\""},
            // Control bytes are dropped; a tab stays.
            {"<a>x\x01\ny\tz</a>", false, "a\"xy\tz\""},
            // Data split by an element, trimmed and not.
            {"<a>x <b/> y</a>", true, "a\"x y\"(b)"},
            {"<a>x <b/> y</a>", false, "a\"x  y\"(b)"},
            {"<a xml:space=\"preserve\"> x </a>", true, "a[xml:space=preserve]\" x \""},
            {"<a>   </a>", true, "a"},
            // Metadata comments inside an element; not before the root, not
            // without the spaces, not when ill-formed.
            {"<!-- vlx:zoom=3 --><a><!-- vlx:caretPosPar=12 --><!--vlx:x=1--><!-- vlx:a--b=1 --></a>", false,
             "a(!vlx:caretPosPar\"12\")"},
            // Nothing of a document type is expanded or fetched.
            {"<!DOCTYPE a [<!ENTITY e \"boom\"> <!ENTITY f SYSTEM \"file:///etc/passwd\">]><a>&e;&f;</a>", false, "a"},
            // Repeated attributes and names that are no XML names are not taken.
            {"<a x=\"1\" x=\"2\" 1y=\"3\" z=\"4\"/>", false, "a[x=1,z=4]"},
            {"<a><1b>t</1b></a>", false, "a\"t\""},
            {"<?xml version=\"1.0\"?>text<r/>", false, "r"},
            {"no element", false, "null"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Input);
        // Set for both values, since the previous row may have left trimming on.
        XmlTrimText = c.Trim ? 1 : 0;
        EXPECT_EQ(ParseDump(c.Input), c.Expected);
    }
}

TEST_F(XmlTree, NestingBeyondTheLimitGivesNoTree) {
    // The elements are left open, so the accepted depth also shows that missing end tags still
    // give a tree. The million-deep input would exhaust the stack of a parser that recursed
    // without a limit.
    auto nested = [](int32_t depth) {
        std::string s;
        for (int32_t i = 0; i < depth; ++i) s += "<a>";
        return s;
    };
    EXPECT_NE(ParseDump(nested(kXmlMaxDepth)), "null");
    EXPECT_EQ(ParseDump(nested(kXmlMaxDepth + 1)), "null");
    EXPECT_EQ(ParseDump(nested(1000000)), "null");
}

TEST_F(XmlTree, ManyAttributesAreReadOnceEach) {
    std::string text = "<a";
    // The modulo makes n0 to n49999 appear twice, so half of the 100000 attributes are repeats to
    // be dropped. Comparing each name with those already kept would take about 2.5 billion
    // comparisons.
    for (int32_t i = 0; i < 100000; ++i) text += " n" + std::to_string(i % 50000) + "=\"v\"";
    text += "/>";
    text += std::string(4, '\0');
    TXML* root = ParseXml(reinterpret_cast<const uint8_t*>(text.data()));
    ASSERT_TRUE(root);
    // Both ends of the range are inclusive, hence the + 1.
    EXPECT_EQ(root->LastAttr - root->FirstAttr + 1, 50000);
    ReleaseXml(root);
}

std::string Written(const TXML& root) {
    TMemory out;
    WriteXml(root, out);
    return std::string(reinterpret_cast<const char*>(out.Data), size_t(out.Size));
}

TEST_F(XmlTree, WritesWellFormedText) {
    TXML* root = NewXmlNode();
    root->Name = "r";
    // The flag leaves no xml:space on the root in the expected output; the attribute appears on b,
    // whose text starts with a space.
    root->PreserveSpace = 1;
    root->AddChildText("a", u"ab");
    root->AddChildText("b", u" ab");
    TXML* c = root->AddChild("c");
    // In an attribute value, quotes, apostrophes and tabs become references too; in the text of
    // the same element the quote stays as it is. The line feed is written as &#xA; in both.
    c->AddAttrW("v", u"x\n\"'\t<&");
    c->Text = u"q\"\n<";
    root->AddChild("d");
    // The literal is split because b and c are hex digits: written in one piece, \x01b would be a
    // single escape. The control character is dropped, while the lone surrogate and U+FFFE each
    // become U+FFFD.
    root->AddChildText("e",
                       u"a\x01"
                       u"b\xD800"
                       u"c\xFFFE");
    // XML forbids "--" inside a comment, so the value "a--b" has to come out as "a- -b". Kind 1
    // turns the node from an element into a comment.
    TXML* comment = root->AddChildText("vlx:note", u"a--b");
    comment->Kind = 1;
    EXPECT_EQ(Written(*root),
              "<r><a>ab</a><b xml:space=\"preserve\"> ab</b>"
              "<c v=\"x&#xA;&quot;&apos;&#x9;&lt;&amp;\">q\"&#xA;&lt;</c><d/>"
              "<e>ab\xEF\xBF\xBD"
              "c\xEF\xBF\xBD</e><!-- vlx:note=a- -b --></r>");
    ReleaseXml(root);
}

TEST_F(XmlTree, LookupsThatFindNothingGiveTheNullNode) {
    TXML* root = NewXmlNode();
    root->Name = "w:p";
    root->AddWChild("r")->AddWVal("on");
    // A failed lookup returns a node that can itself be searched, so chains need no test between
    // the steps.
    EXPECT_TRUE(root->Child("w:x")->Child("w:y")->IsNull());
    EXPECT_TRUE(root->Child("w:r")->WAttrIs("val", "on"));
    // The two getters differ on a miss: GetAttr leaves the caller's value alone, GetWAttr empties
    // it.
    std::string v = "kept";
    EXPECT_FALSE(root->GetAttr("x", v));
    EXPECT_EQ(v, "kept");
    EXPECT_FALSE(root->GetWAttr("x", v));
    EXPECT_EQ(v, "");
    EXPECT_EQ(root->ChildWithAttr("w:r", "w:val", u"on"), root->ChildAt(0));
    // One more than the largest int32_t, so the default comes back instead of a wrapped number.
    root->Text = u"2147483648";
    EXPECT_EQ(root->TextAsInt(-1), -1);
    root->Text = u"-12";
    EXPECT_EQ(root->TextAsInt(-1), -12);
    ReleaseXml(root);
}

// A parsed tree holds its children and text in exact-sized arena memory;
// building on it grows them without losing or overwriting anything.
TEST_F(XmlTree, ParsedTreesCanBeBuiltOn) {
    std::string text = "<r><a> one </a><b/><c>x</c></r>" + std::string(4, '\0');
    XmlTrimText = 1;
    TXML* root = ParseXml(reinterpret_cast<const uint8_t*>(text.data()));
    ASSERT_TRUE(root);
    TXML* a = root->ChildAt(0);
    EXPECT_EQ(a->Text, u"one");
    a->Text += u" two";
    // The children go from a, b, c to first, a, b, c, so Delete(2) removes b and c ends up at
    // index 2, where the later steps expect it.
    root->Insert(0, NewXmlNode());
    root->ChildAt(0)->Name = "first";
    root->Delete(2);
    for (int32_t i = 0; i < 5; ++i) root->AddChildInt("n", i);
    root->ChildAt(2)->AddChildText("d", u"y");
    EXPECT_EQ(Dump(*root), "r(first,a\"one two\",c\"x\"(d\"y\"),n\"0\",n\"1\",n\"2\",n\"3\",n\"4\")");
    root->SetPath(u"word/document.xml");
    // A parent link to the root's own child is enough here, as the link is merely stored and read
    // back.
    root->SetParent(a);
    EXPECT_EQ(root->Path(), u"word/document.xml");
    EXPECT_EQ(root->Parent(), a);
    EXPECT_EQ(a->Path(), u"");
    EXPECT_EQ(XmlNullNode()->Parent(), XmlNullNode());
    // A job inside this one keeps the tree: its memory goes with the outer job.
    BeginXmlPools();
    TXML* inner = NewXmlNode();
    inner->Name = "inner";
    EndXmlPools();
    EXPECT_EQ(Dump(*root->ChildAt(2)), "c\"x\"(d\"y\")");
    EXPECT_EQ(inner->Name, "inner");
    ReleaseXml(root);
    EXPECT_GT(XmlPoolCount(), 9);
}

// ---- the XML parts of the corpus packages ----

std::optional<int> RunXmllint(const std::vector<std::string>& files) {
    std::vector<std::string> args = {"xmllint", "--noout", "--nonet", "--nowarning"};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so args must not change until the process has
    // been spawned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return std::nullopt;
    // 127 is the customary exit code for a command that could not be executed, so it counts as a
    // missing tool and not as a failed check.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(XmlTree, CorpusPartsReadBackAsTheSameTreeAndPassXmllint) {
    const fs::path corpus = VLX_CORPUS;
    if (!fs::exists(corpus / "docx")) GTEST_SKIP() << "no corpus";
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const fs::path out = fs::temp_directory_path() / ("vlx_xml_parts_" + std::to_string(getpid()));
    fs::create_directories(out);
    std::vector<std::string> written;
    int32_t parts = 0;
    for (const char* folder : {"docx", "odt"}) {
        for (const auto& item : fs::directory_iterator(corpus / folder)) {
            if (!item.is_regular_file()) continue;
            std::ifstream in(item.path(), std::ios::binary);
            // The archive is given a view of these bytes, so they are declared before it and
            // outlive it.
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            TUnpackedZip zip(std::span<const uint8_t>(bytes.data(), bytes.size()), u"");
            for (int32_t i = 0; i < zip.GetCount(); ++i) {
                const std::u16string name = zip.GetW(i);
                const std::string name8 = Utf16ToUtf8(name);
                if (!name8.ends_with(".xml") && !name8.ends_with(".rels")) continue;
                SCOPED_TRACE(item.path().filename().string() + ":" + name8);
                // The parsed part is hung on this holder node, and releasing the holder is the
                // cleanup on both paths, including the one where no tree was found.
                TXML* list = NewXmlNode();
                TXML* first = ParseZipEntryXml(zip, name, *list);
                if (first->IsNull()) {
                    ReleaseXml(list);
                    continue;
                }
                ++parts;
                TMemory text;
                text.AppendString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
                WriteXml(*first, text);
                const std::string once = Dump(*first);
                // The padding needed for parsing becomes part of the buffer, so the file written
                // below leaves out the last four bytes.
                text.Append("\0\0\0\0", 4);
                TXML* again = ParseXml(text.Data);
                ASSERT_TRUE(again);
                EXPECT_EQ(Dump(*again), once);
                ReleaseXml(again);
                ReleaseXml(list);
                const fs::path file = out / (std::to_string(written.size()) + ".xml");
                std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(text.Data), text.Size - 4);
                written.push_back(file.string());
            }
        }
    }
    EXPECT_GT(parts, 300);
    // Without xmllint the round trip has still been checked, and this step is passed over.
    if (const auto rc = RunXmllint(written)) {
        EXPECT_EQ(*rc, 0);
    }
    fs::remove_all(out);
}

}  // namespace
}  // namespace vlx
