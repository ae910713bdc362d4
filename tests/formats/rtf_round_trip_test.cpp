// Every RTF document of the corpus, opened, saved as RTF and opened again,
// gives the same document by the model dump (with the normalisations for
// what the format itself changes), and saving the reopened document again
// gives the same bytes as the first save.
//
// Documents that do not come back equal yet are listed below with the
// reason. A listed document that now comes back equal fails the test, so
// the lists only ever shrink.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/save.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = VLX_CORPUS;

struct TKnownDifference {
    const char* Name;
    const char* Reason;
};

// Documents whose reopened model differs from the first (by the dump).
const std::vector<TKnownDifference> kDumpDifferences = {
    {"formatcorpus__lorem-ipsum.rtf", "note-reference formats; section words"},
    {"jsword__doc_apachepoi_Lists.doc.rtf", "note-reference formats; section words"},
    {"jsword__doc_apachepoi_PngPicture.doc.rtf", "note-reference formats; section words; picture and shape sizes and properties"},
    {"jsword__doc_apachepoi_footnote.doc.rtf", "section words"},
    {"jsword__doc_apachepoi_simple-table.doc.rtf", "note-reference formats; section words"},
    {"jsword__doc_apachepoi_table-merges.doc.rtf", "note-reference formats; section words"},
    {"jsword__doc_apachepoi_test-fields.doc.rtf", "section words"},
    {"jsword__docx_pandoc_tables.docx.rtf", "note-reference formats; section words"},
    {"jsword__odt_pandoc_unicode.odt.rtf", "note-reference formats; section words"},
    {"libwps__various_works30.rtf", "note-reference formats"},
    {"pandoc__accent.rtf", "note-reference formats"},
    {"pandoc__bookmark.rtf", "note-reference formats"},
    {"pandoc__footnote.rtf", "note-reference formats; section words"},
    {"pandoc__formatting.rtf", "note-reference formats"},
    {"pandoc__heading.rtf", "note-reference formats; section words"},
    {"pandoc__image.rtf", "note-reference formats; picture and shape sizes and properties"},
    {"pandoc__link.rtf", "note-reference formats"},
    {"pandoc__table_error_codes.rtf", "note-reference formats"},
    {"pandoc__table_nested.rtf", "note-reference formats"},
    {"pandoc__table_nested_malformed_itap.rtf", "note-reference formats"},
    {"pandoc__table_simple.rtf", "note-reference formats"},
    {"rtfjs__pile-of-poo.rtf", "note-reference formats"},
    {"rtfjs__simplepict.rtf", "note-reference formats; picture and shape sizes and properties"},
    {"rtfparserkit__test10001Encoding.rtf", "note-reference formats"},
    {"rtfparserkit__test950Encoding.rtf", "note-reference formats"},
    {"rtfparserkit__testGitHubIssue6.rtf", "note-reference formats"},
    {"rtfparserkit__testNegativeUnicode.rtf", "note-reference formats"},
    {"rtfparserkit__testTextConversion.rtf", "note-reference formats; section words"},
    {"rtfpipe__Issue23.rtf", "note-reference formats; bookmark ends crossing field ends"},
    {"rtfpipe__Issue34.rtf", "note-reference formats"},
    {"rtfpipe__Issue37.rtf", "note-reference formats; picture and shape sizes and properties"},
    {"rtfpipe__Issue39.rtf", "note-reference formats; picture and shape sizes and properties; style sheet"},
    {"rtfpipe__Issue46.rtf", "note-reference formats; section words; picture and shape sizes and properties"},
    {"rtfpipe__ListGoogle.rtf", "note-reference formats"},
    {"rtfpipe__RtfParserTest_6.rtf", "note-reference formats; U+00A0 text comes back as non-breaking spaces"},
    {"rtfpipe__RtfTestDocument.rtf", "note-reference formats; section words"},
    {"rtfpipe__Test01.rtf", "note-reference formats"},
    {"rtfpipe__nested_table_report.rtf", "note-reference formats"},
    {"rtfpipe__phprtflite_document_sections.rtf", "note-reference formats; header and footer slots; section words; header and footer order; bookmark ends crossing field ends"},
    {"rtfpipe__phprtflite_formfields.rtf", "note-reference formats"},
    {"rtfpipe__rtf2xml_Hyperlink.rtf", "note-reference formats; section words"},
    {"rtfpipe__rtf2xml_bullet_list.rtf", "note-reference formats; section words"},
    {"rtfpipe__rtf2xml_fields_simple_format_switch.rtf", "note-reference formats; section words"},
    {"rtfpipe__rtf2xml_headers_footers.rtf", "note-reference formats; header and footer slots; section words; header and footer order; paragraph formats; bookmark ends crossing field ends"},
    {"rtfpipe__rtf2xml_japanese.rtf", "note-reference formats"},
    {"rtfpipe__rtf2xml_nested_lists_indents_word.rtf", "note-reference formats; section words"},
    {"rtfpipe__rtf2xml_open_office_hello_world.rtf", "note-reference formats"},
    {"rtfpipe__rtf2xml_ted_hello_world.rtf", "note-reference formats"},
    {"rtfpipe__rtf2xml_toc.rtf", "note-reference formats; section words; bookmark ends crossing field ends"},
    {"striprtf__TX_RTF32_18.0.541.501.rtf", "note-reference formats"},
    {"striprtf__calcium_score.rtf", "note-reference formats"},
    {"striprtf__line_break_textedit_mac.rtf", "note-reference formats"},
    {"striprtf__mac_textedit_hyperlink.rtf", "note-reference formats"},
    {"striprtf__test_line_breaks_google_docs.rtf", "note-reference formats"},
    {"striprtf__unicode.rtf", "note-reference formats"},
    {"tika__testBinControlWord.rtf", "note-reference formats; section words"},
    {"tika__testRTFHyperlinkAndStyles.rtf", "note-reference formats; section words"},
    {"tika__testRTFJapanese.rtf", "note-reference formats"},
    {"tika__testRTFListLibreOffice.rtf", "note-reference formats"},
    {"tika__testRTFRegularImages.rtf", "note-reference formats; section words; picture and shape sizes and properties"},
    {"tika__testRTFVarious.rtf", "note-reference formats; section words"},
    {"tika__testRTFWindowsCodepage1250.rtf", "note-reference formats"},
    {"tika__testRTFWordPadCzechCharacters.rtf", "note-reference formats"},
    {"tika__testRTF_annotation_spacing.rtf", "note-reference formats; section words"},
    {"tika__testRTF_nestedHyperlinkPageRef.rtf", "note-reference formats"},
};

// Documents whose second save differs from the first.
const std::vector<TKnownDifference> kByteDifferences = {
    {"formatcorpus__lorem-ipsum.rtf", "note-reference styles"},
    {"jsword__doc_apachepoi_Lists.doc.rtf", "note-reference styles"},
    {"jsword__doc_apachepoi_PngPicture.doc.rtf", "note-reference styles; picture and shape sizes"},
    {"jsword__doc_apachepoi_simple-table.doc.rtf", "note-reference styles"},
    {"jsword__doc_apachepoi_table-merges.doc.rtf", "note-reference styles"},
    {"jsword__docx_pandoc_tables.docx.rtf", "note-reference styles"},
    {"jsword__odt_pandoc_unicode.odt.rtf", "note-reference styles"},
    {"libwps__various_works30.rtf", "note-reference styles"},
    {"pandoc__accent.rtf", "note-reference styles"},
    {"pandoc__bookmark.rtf", "note-reference styles"},
    {"pandoc__footnote.rtf", "note-reference styles"},
    {"pandoc__formatting.rtf", "note-reference styles"},
    {"pandoc__heading.rtf", "note-reference styles"},
    {"pandoc__image.rtf", "note-reference styles; picture and shape sizes"},
    {"pandoc__link.rtf", "note-reference styles"},
    {"pandoc__table_error_codes.rtf", "note-reference styles"},
    {"pandoc__table_nested.rtf", "note-reference styles"},
    {"pandoc__table_nested_malformed_itap.rtf", "note-reference styles"},
    {"pandoc__table_simple.rtf", "note-reference styles"},
    {"rtfjs__pile-of-poo.rtf", "note-reference styles"},
    {"rtfjs__simplepict.rtf", "note-reference styles; picture and shape sizes"},
    {"rtfparserkit__test10001Encoding.rtf", "note-reference styles"},
    {"rtfparserkit__test950Encoding.rtf", "note-reference styles"},
    {"rtfparserkit__testGitHubIssue6.rtf", "note-reference styles"},
    {"rtfparserkit__testNegativeUnicode.rtf", "note-reference styles"},
    {"rtfparserkit__testTextConversion.rtf", "note-reference styles"},
    {"rtfpipe__Issue23.rtf", "note-reference styles; formats around field starts"},
    {"rtfpipe__Issue34.rtf", "note-reference styles; colour table holds colours of row values not written"},
    {"rtfpipe__Issue37.rtf", "note-reference styles; picture and shape sizes"},
    {"rtfpipe__Issue39.rtf", "note-reference styles; picture and shape sizes; style sheet"},
    {"rtfpipe__Issue46.rtf", "note-reference styles; picture and shape sizes"},
    {"rtfpipe__ListGoogle.rtf", "note-reference styles"},
    {"rtfpipe__RtfParserTest_6.rtf", "note-reference styles; U+00A0 text comes back as non-breaking spaces"},
    {"rtfpipe__RtfTestDocument.rtf", "note-reference styles"},
    {"rtfpipe__Test01.rtf", "note-reference styles"},
    {"rtfpipe__nested_table_report.rtf", "note-reference styles"},
    {"rtfpipe__phprtflite_document_sections.rtf", "note-reference styles"},
    {"rtfpipe__phprtflite_formfields.rtf", "note-reference styles"},
    {"rtfpipe__rtf2xml_Hyperlink.rtf", "note-reference styles"},
    {"rtfpipe__rtf2xml_bullet_list.rtf", "note-reference styles"},
    {"rtfpipe__rtf2xml_fields_simple_format_switch.rtf", "note-reference styles"},
    {"rtfpipe__rtf2xml_headers_footers.rtf", "note-reference styles"},
    {"rtfpipe__rtf2xml_japanese.rtf", "note-reference styles; formats around field starts"},
    {"rtfpipe__rtf2xml_nested_lists_indents_word.rtf", "note-reference styles"},
    {"rtfpipe__rtf2xml_open_office_hello_world.rtf", "note-reference styles"},
    {"rtfpipe__rtf2xml_ted_hello_world.rtf", "note-reference styles"},
    {"rtfpipe__rtf2xml_toc.rtf", "note-reference styles"},
    {"striprtf__TX_RTF32_18.0.541.501.rtf", "note-reference styles"},
    {"striprtf__calcium_score.rtf", "note-reference styles"},
    {"striprtf__line_break_textedit_mac.rtf", "note-reference styles"},
    {"striprtf__mac_textedit_hyperlink.rtf", "note-reference styles"},
    {"striprtf__test_line_breaks_google_docs.rtf", "note-reference styles"},
    {"striprtf__unicode.rtf", "note-reference styles"},
    {"tika__testBinControlWord.rtf", "note-reference styles; style sheet"},
    {"tika__testRTFHyperlinkAndStyles.rtf", "note-reference styles"},
    {"tika__testRTFJapanese.rtf", "note-reference styles"},
    {"tika__testRTFListLibreOffice.rtf", "note-reference styles"},
    {"tika__testRTFRegularImages.rtf", "note-reference styles; picture and shape sizes; section words"},
    {"tika__testRTFVarious.rtf", "note-reference styles; formats around field starts"},
    {"tika__testRTFWindowsCodepage1250.rtf", "note-reference styles"},
    {"tika__testRTFWordPadCzechCharacters.rtf", "note-reference styles"},
    {"tika__testRTF_annotation_spacing.rtf", "note-reference styles"},
    {"tika__testRTF_nestedHyperlinkPageRef.rtf", "note-reference styles"},
};

// Documents whose text in some story does not come back whole yet. The text
// and the counts of objects are compared for the documents whose dumps still
// differ.
constexpr const char* kKnownTextDifferences[] = {
    "rtfpipe__RtfParserTest_6.rtf",
    "rtfpipe__phprtflite_document_sections.rtf",
    "rtfpipe__rtf2xml_headers_footers.rtf",
};

const char* ReasonFor(const std::vector<TKnownDifference>& list, const std::string& name) {
    for (const TKnownDifference& known : list)
        if (name == known.Name) return known.Reason;
    return nullptr;
}

bool IsKnownTextDifference(const std::string& name) {
    return std::find(std::begin(kKnownTextDifferences), std::end(kKnownTextDifferences), name) !=
           std::end(kKnownTextDifferences);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Saved(TDoc& doc) {
    static int32_t serial = 0;
    const std::string path =
        ::testing::TempDir() + "vlx_round_trip_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".rtf";
    EXPECT_EQ(SaveUnderName(doc, Utf8ToUtf16(path), kFormatRtf), 0);
    doc.CloseFileHandle();
    std::string bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A short unified-style diff of the first place where two texts differ: a
// few lines of context, then at most kShown lines of each side, up to where
// the two texts agree again for kSync lines.
std::string FirstDifference(const std::string& before, const std::string& after) {
    constexpr size_t kContext = 2, kShown = 6, kSync = 3, kSearch = 400;
    const std::vector<std::string> a = Lines(before), b = Lines(after);
    size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    const auto agree = [&](size_t i, size_t j) {
        for (size_t k = 0; k < kSync; ++k) {
            if (i + k >= a.size() || j + k >= b.size()) return i + k >= a.size() && j + k >= b.size();
            if (a[i + k] != b[j + k]) return false;
        }
        return true;
    };
    size_t endA = a.size(), endB = b.size();
    bool found = false;
    for (size_t d = 1; d <= 2 * kSearch && !found; ++d)
        for (size_t i = 0; i <= d && !found; ++i)
            if (first + i <= a.size() && first + d - i <= b.size() && agree(first + i, first + d - i)) {
                endA = first + i;
                endB = first + d - i;
                found = true;
            }
    std::ostringstream out;
    const size_t from = first > kContext ? first - kContext : 0;
    out << "@@ -" << first + 1 << "," << endA - first << " +" << first + 1 << "," << endB - first << " @@\n";
    for (size_t i = from; i < first; ++i) out << " " << a[i] << "\n";
    for (size_t i = first; i < endA && i < first + kShown; ++i) out << "-" << a[i] << "\n";
    if (endA - first > kShown) out << "-... " << endA - first - kShown << " more\n";
    for (size_t i = first; i < endB && i < first + kShown; ++i) out << "+" << b[i] << "\n";
    if (endB - first > kShown) out << "+... " << endB - first - kShown << " more\n";
    return out.str();
}

// The saves split into one control word or text piece per line, so that the
// diff of two saves shows the words that differ.
std::string Tokens(const std::string& rtf) {
    std::string out;
    for (size_t i = 0; i < rtf.size(); ++i) {
        if ((rtf[i] == '\\' || rtf[i] == '{' || rtf[i] == '}') && i > 0 && out.back() != '\n') out += '\n';
        out += rtf[i] == '\n' || rtf[i] == '\r' ? ' ' : rtf[i];
    }
    return out;
}

// The text of every story, one line per paragraph; format codes left out.
std::string StoryText(TDoc& doc) {
    std::u16string text;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        const TPlainText plain(par);
        // An empty header or footer is not written: there is nothing in it.
        if (doc.StoryOfPar(i) == kStoryHeaderFooter && par.Length == 1 && plain.Text[0] == kCharParEnd) continue;
        text += char16_t(u'0' + doc.StoryOfPar(i));
        text += u':';
        text.append(plain.Text, size_t(par.Length));
        text += u'\n';
    }
    return Utf16ToUtf8(text);
}

bool IsEmptyHeaderFooter(TDoc& doc, const TField& f) {
    if (f.Class != kFieldHeaderFooter) return false;
    for (int32_t p = f.Range.Start.Par; p <= f.Range.End.Par && p < doc.Pars.Count; ++p) {
        if (p < 0) continue;
        const TPlainText plain(*doc.Par(p));
        for (int32_t k = 0; k < doc.Par(p)->Length; ++k)
            if (plain.Text[k] != kCharParEnd) return false;
    }
    return true;
}

// What the model keeps of a document, in counts.
std::string Counts(TDoc& doc) {
    int32_t fields[16] = {};
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField& f = *doc.Fields.ItemAs<TField>(i);
        // An empty header or footer is not written: there is nothing in it.
        if (IsEmptyHeaderFooter(doc, f)) continue;
        if (f.Class < 16) ++fields[f.Class];
    }
    std::ostringstream out;
    out << "sections " << doc.Sections.Count << ", rows " << doc.TableRows.Count << ", shapes " << doc.Shapes.Count;
    for (int32_t c = 0; c < 16; ++c)
        if (fields[c]) out << ", class " << c << ": " << fields[c];
    return out.str();
}

TEST(RtfRoundTrip, FirstDifferenceShowsTheDifferingLines) {
    EXPECT_EQ(FirstDifference("a\nb\nc\nd\ne\n", "a\nb\nc\nx\ne\n"), "@@ -4,1 +4,1 @@\n b\n c\n-d\n+x\n");
    EXPECT_EQ(FirstDifference("a\nb\n", "a\nb\nc\n"), "@@ -3,0 +3,1 @@\n a\n b\n+c\n");
    // Only the first hunk.
    EXPECT_EQ(FirstDifference("a\nb\nc\nd\ne\nf\ng\n", "a\nx\nb\nc\nd\ne\ny\n"), "@@ -2,0 +2,1 @@\n a\n+x\n");
    EXPECT_EQ(Tokens("{\\rtf1\\b x}"), "{\n\\rtf1\n\\b x\n}");
}

TEST(RtfRoundTrip, CorpusDocumentsComeBackEqual) {
    if (!fs::exists(kCorpus / "rtf")) GTEST_SKIP() << "no corpus";
    const auto clock = SaveClock;
    SaveClock = [] { return TDateTime(45100.75); };
    std::set<std::string> met;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(kCorpus / "rtf"))
        if (entry.path().extension() == ".rtf") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        met.insert(name);
        SCOPED_TRACE(name);
        TDoc first(false);
        ASSERT_NE(ReadRtfText(first, ReadFile(path)), 0);
        const std::string saved = Saved(first);
        TDoc second(false);
        ASSERT_NE(ReadRtfText(second, saved), 0);
        const std::string savedAgain = Saved(second);

        const std::string before = DumpDocument(first, kDumpRtfRoundTrip);
        const std::string after = DumpDocument(second, kDumpRtfRoundTrip);
        if (ReasonFor(kDumpDifferences, name)) {
            if (before == after) ADD_FAILURE() << name << ": the dumps are now equal, remove from list";
            // The text and the objects still have to come back.
            const bool sameText = StoryText(second) == StoryText(first);
            if (IsKnownTextDifference(name))
                EXPECT_FALSE(sameText) << name << ": the text now comes back, remove from list";
            else
                EXPECT_EQ(StoryText(second), StoryText(first));
            EXPECT_EQ(Counts(second), Counts(first));
        } else if (before != after) {
            ADD_FAILURE() << name << ": the document read back differs:\n" << FirstDifference(before, after);
        }
        if (ReasonFor(kByteDifferences, name)) {
            if (saved == savedAgain) ADD_FAILURE() << name << ": the saves are now equal, remove from list";
        } else if (saved != savedAgain) {
            ADD_FAILURE() << name << ": the second save differs:\n"
                          << FirstDifference(Tokens(saved), Tokens(savedAgain));
        }
    }
    SaveClock = clock;
    EXPECT_GT(met.size(), 50u);
    for (const TKnownDifference& known : kDumpDifferences)
        EXPECT_TRUE(met.count(known.Name)) << known.Name << ": not in the corpus, remove from list";
    for (const TKnownDifference& known : kByteDifferences)
        EXPECT_TRUE(met.count(known.Name)) << known.Name << ": not in the corpus, remove from list";
    for (const char* known : kKnownTextDifferences)
        EXPECT_TRUE(met.count(known)) << known << ": not in the corpus, remove from list";
}

}  // namespace
}  // namespace vlx
