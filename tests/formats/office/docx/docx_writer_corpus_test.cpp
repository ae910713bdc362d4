// Every RTF and DOCX document of the corpus that opens, saved as DOCX: the
// package passes our checker (a content type for every part, relationships
// that resolve, r:id and r:embed defined in the part's own relationships,
// Ids unique per relationships part, unique drawing ids, run and paragraph
// styles that name styles of their type), the zip and XML
// tools of the system accept it when they are installed, and it reads back
// with the source's text and, for most documents, the same model dump.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/office/xml/xml_tree.h"
#include "formats/office/zip/zip.h"
#include "formats/open.h"
#include "formats/save.h"
#include "foundation/unicode.h"
#include "tests/formats/dump_difference.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// The folder comes from the build as a macro. The test expects the subfolders rtf and docx in it,
// and skips itself when the folder does not exist.
const fs::path kCorpus = VLX_CORPUS;

// An entry that cannot be read gives the empty string, so callers see an absent part and an empty
// one alike.
std::string EntryText(const TUnpackedZip& zip, const std::u16string& name) {
    TMemory m;
    if (!zip.ReadEntry(name, m)) return {};
    return std::string(reinterpret_cast<const char*>(m.Data), size_t(m.Size));
}

// The values of an attribute in XML text.
std::vector<std::string> AttrValues(const std::string& text, const std::string& name) {
    std::vector<std::string> values;
    // The leading space and the opening quote make the match exact: looking for id does not hit
    // r:id, and Id does not hit a longer name that ends in it. Text handed in must therefore still
    // have the space before its first attribute.
    const std::string key = " " + name + "=\"";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t start = at + key.size();
        // Values are returned as written, with entities such as &amp; left unresolved.
        values.push_back(text.substr(start, text.find('"', start) - start));
    }
    return values;
}

// The folder of a part name ("word/document.xml" gives "word/").
std::string FolderOf(const std::string& part) {
    // The slash is kept, so folder plus file name gives the part name back. A name at the package
    // root has the empty folder.
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved against the folder ("../x" steps up).
std::string Resolve(std::string folder, std::string target) {
    // A leading slash means the package root. It is dropped because the part names compared
    // against have none.
    if (!target.empty() && target[0] == '/') return target.substr(1);
    while (target.rfind("../", 0) == 0) {
        target.erase(0, 3);
        // Cuts the last folder by dropping its slash and taking the folder of what remains: "a/b/"
        // becomes "a/b", whose folder "a/" is what stays. With "word/" and "../media/x.png" the
        // folder becomes empty and the result is "media/x.png". Further steps up at the root
        // change nothing.
        if (!folder.empty()) folder.erase(FolderOf(folder.substr(0, folder.size() - 1)).size());
    }
    return folder + target;
}

// What the checker finds wrong with a package; empty when nothing.
std::vector<std::string> CheckPackage(const std::string& bytes) {
    // Faults are collected rather than stopping at the first, so one run shows all that the checks
    // below find in a package.
    std::vector<std::string> faults;
    const TUnpackedZip zip(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), u"");
    std::set<std::string> parts;
    for (int32_t i = 0; i < zip.Count; ++i) parts.insert(Utf16ToUtf8(zip.GetW(i)));
    const std::string types = EntryText(zip, u"[Content_Types].xml");
    if (types.empty()) faults.push_back("no [Content_Types].xml");
    std::set<std::string> defaults, overrides;
    for (const std::string& e : AttrValues(types, "Extension")) defaults.insert(e);
    for (const std::string& p : AttrValues(types, "PartName")) overrides.insert(p);
    // Declared outside the loop over the parts, since drawing ids must differ across the whole
    // package. Relationship Ids are collected anew for each .rels part.
    std::set<std::string> drawingIds;
    // The style ids of each type: a run names a character style, a paragraph
    // a paragraph style.
    std::map<std::string, std::set<std::string>> styleIds;
    // Without a styles part the map stays empty, and each style named by a run or paragraph is
    // then reported.
    const std::string styles = EntryText(zip, u"word/styles.xml");
    // The space at the end of the search text keeps <w:styles from matching.
    for (size_t at = styles.find("<w:style "); at != std::string::npos; at = styles.find("<w:style ", at + 1)) {
        const std::string attrs = styles.substr(at, styles.find('>', at) - at);
        const std::vector<std::string> type = AttrValues(attrs, "w:type"), id = AttrValues(attrs, "w:styleId");
        if (!type.empty() && !id.empty()) styleIds[type[0]].insert(id[0]);
    }
    for (const std::string& part : parts) {
        if (part == "[Content_Types].xml") continue;
        // For a name without a dot, rfind gives npos, and adding 1 wraps to 0, so the whole name
        // is taken as the extension.
        const std::string extension = part.substr(part.rfind('.') + 1);
        // A part gets its type either from an Override, whose PartName starts with a slash, or
        // from a Default for its extension.
        if (!overrides.count("/" + part) && !defaults.count(extension)) faults.push_back("no content type: " + part);
        // Pictures and other binary parts need a content type but are not parsed.
        if (extension != "xml" && extension != "rels") continue;
        const std::string text = EntryText(zip, Utf8ToUtf16(part));
        TMemory copy;
        copy.Append(text.data(), int32_t(text.size()));
        // ParseXml is given a pointer and no length, so zero bytes have to end the text.
        copy.Append("\0\0\0\0", 4);
        // The tree serves to show that the part parses and is released at once. The checks after
        // it search the raw text.
        if (TXML* root = ParseXml(copy.Data))
            ReleaseXml(root);
        else
            faults.push_back("no XML: " + part);
        if (extension == "rels") {
            std::set<std::string> ids;
            for (const std::string& id : AttrValues(text, "Id"))
                if (!ids.insert(id).second) faults.push_back("Id twice: " + id + " in " + part);
            // The source part of word/_rels/x.xml.rels is word/x.xml.
            std::string sourceFolder = FolderOf(part);
            // "word/_rels/" becomes "word/", and "_rels/" of the package's own relationships
            // becomes the empty folder. This relies on .rels parts lying in a _rels folder.
            sourceFolder.erase(sourceFolder.size() - std::string("_rels/").size());
            for (size_t at = text.find("<Relationship "); at != std::string::npos;
                 at = text.find("<Relationship ", at + 1)) {
                // The 13 characters skipped are "<Relationship" without its space, because
                // AttrValues needs a space before the first attribute.
                const std::string attrs = text.substr(at + 13, text.find('>', at) - at - 13);
                // An external target, such as a hyperlink's address, is not a part of the package.
                if (attrs.find("TargetMode=\"External\"") != std::string::npos) continue;
                const std::vector<std::string> targets = AttrValues(attrs, "Target");
                if (targets.empty() || !parts.count(Resolve(sourceFolder, targets[0])))
                    faults.push_back("target missing: " + (targets.empty() ? "" : targets[0]) + " of " + part);
            }
            // The checks below concern parts that use relationships, not the .rels parts that
            // define them.
            continue;
        }
        std::set<std::string> defined;
        // For "word/document.xml" this reads "word/_rels/document.xml.rels". If the package has no
        // such entry, no id is defined and each r:id or r:embed in the part is a fault.
        const std::string rels =
                EntryText(zip, Utf8ToUtf16(FolderOf(part) + "_rels/" + part.substr(FolderOf(part).size()) + ".rels"));
        for (const std::string& id : AttrValues(rels, "Id")) defined.insert(id);
        for (const char* name : {"r:id", "r:embed"})
            for (const std::string& id : AttrValues(text, name))
                if (!defined.count(id)) faults.push_back(std::string(name) + " " + id + " undefined in " + part);
        // Pairs each referring element with the style type it must name, so a run naming a
        // paragraph style is a fault even though that id exists.
        for (const auto& [element, type] : {std::pair<std::string, std::string>("<w:rStyle ", "character"),
                                            std::pair<std::string, std::string>("<w:pStyle ", "paragraph")})
            for (size_t at = text.find(element); at != std::string::npos; at = text.find(element, at + 1))
                for (const std::string& id : AttrValues(text.substr(at, text.find('>', at) - at), "w:val"))
                    if (!styleIds[type].count(id)) faults.push_back(element + id + " names no " + type + " style");
        // The id attribute is looked up within the tag itself, up to its closing bracket, so ids
        // of nested elements are not taken for it.
        for (size_t at = text.find("<wp:docPr "); at != std::string::npos; at = text.find("<wp:docPr ", at + 1)) {
            const std::vector<std::string> ids = AttrValues(text.substr(at, text.find('>', at) - at), "id");
            if (ids.empty() || !drawingIds.insert(ids[0]).second) faults.push_back("docPr id missing or twice");
        }
    }
    return faults;
}

// The name goes into the shell command unquoted, so pass plain tool names. An exit status of 0
// means the shell found it.
bool ToolInstalled(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The packages written, checked together by the system's zip and XML tools
// when they are installed: each archive tested, then every part of every
// archive parsed.
class TToolCheck {
public:
    // The process id in the folder name keeps test processes running at the same time apart.
    // Process ids are reused, so a folder left over under the same name is cleared first.
    TToolCheck() : Folder(fs::temp_directory_path() / ("vlx_docxw_" + std::to_string(getpid()))) {
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    ~TToolCheck() { fs::remove_all(Folder); }

    void Add(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // disk before Run reads it.
        std::ofstream(Folder / (name + ".docx"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The archives the tools refuse, or "xmllint" when a part does not parse.
    std::string Run() const {
        // Without both tools the check counts as passed, since the empty string means nothing was
        // refused.
        if (!ToolInstalled("unzip") || !ToolInstalled("xmllint")) return {};
        const std::string folder = Folder.string();
        // Each archive is tested, then unpacked into its own folder under x, so equal part names
        // do not overwrite each other. The loop creates refused.txt even when nothing is refused,
        // and the xmllint line is appended after it. Null-separated names survive spaces, and -r
        // keeps xmllint from starting without files.
        const std::string script =
                "cd '" + folder +
                "' && for f in *.docx; do unzip -tqq \"$f\" >/dev/null 2>&1 || echo \"$f\"; "
                "mkdir -p \"x/$f\" && unzip -qq -o \"$f\" -d \"x/$f\" >/dev/null 2>&1; done > refused.txt; "
                "find x -type f \\( -name '*.xml' -o -name '*.rels' \\) -print0 | xargs -0 -r xmllint --noout "
                ">/dev/null 2>&1 || echo xmllint >> refused.txt";
        // A refusal does not show in the exit status, because the echo that records it succeeds.
        // Refusals are read from refused.txt instead.
        if (std::system(script.c_str()) != 0) return "the tools did not run";
        std::ifstream in(Folder / "refused.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path Folder;
};

// Gives null when the file does not open, which the test treats as a document to skip. No format
// is set here, unlike in OpenBytes.
std::unique_ptr<TDoc> OpenFile(const fs::path& path) {
    auto doc = std::make_unique<TDoc>(false);
    doc->OpenOptions.SuppressOpenError = 1;
    doc->OpenOptions.NoFormatQuestion = 1;
    TDocOpeningOptions options;
    options.FileName = Utf8ToUtf16(path.string());
    if (!Open(*doc, options)) return nullptr;
    return doc;
}

std::unique_ptr<TDoc> OpenBytes(const std::string& bytes) {
    auto doc = std::make_unique<TDoc>(false);
    doc->OpenOptions.SuppressOpenError = 1;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatDocx;
    // This points into the caller's string without copying it, so keep the string alive at least
    // as long as the document is in use.
    options.Data = reinterpret_cast<const uint8_t*>(bytes.data());
    options.Size = int32_t(bytes.size());
    if (!Open(*doc, options)) return nullptr;
    return doc;
}

// The main text's characters, without objects and marks.
std::u16string MainText(TDoc& doc) {
    std::u16string text;
    // The main text's paragraphs stand first in Pars, so the count of that story ends the loop.
    // The second bound guards against a count larger than the list.
    for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain] && i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        const TPlainText plain(par);
        // Characters below 32 and no-break spaces are dropped, while ordinary spaces stay. Nothing
        // is put between paragraphs, so "ab", "c" and "a", "bc" both give "abc"; a moved paragraph
        // break has to show in the model dump instead.
        for (int32_t k = 0; k < par.Length; ++k)
            if (plain.Text[k] >= 32 && plain.Text[k] != 0xA0) text += plain.Text[k];
    }
    return text;
}

// The documents that come back with a known difference, and why: what a
// DOCX package cannot carry of the model, or what the reader makes of what
// it can.
struct TKnownDifference {
    // The file name with its extension, as it stands in the corpus folder; it must match exactly.
    const char* Document;
    // Printed in the report beside the first difference found. It is not compared with that
    // difference, so another change in a listed document shows up there and not as a failure.
    const char* Reason;
};
constexpr const char* kFinalMark = "a DOCX paragraph always ends with its mark, also the main text's last one";
constexpr const char* kGridSpan =
        "a cell's grid span counts the columns of the grid it was read with; the writer makes its grid from the "
        "cell edges of the rows it writes";
constexpr const char* kNoteNumber = "the note number of a note's text reads back as a character, not a field";
constexpr const char* kNaturalSize =
        "a picture's natural size reads back from its pixels: DOCX carries only the size shown, which is kept";
constexpr const char* kPictureLine = "a picture keeps its picture, size and place, not the line and fill of its frame";
constexpr TKnownDifference kKnownDifferences[] = {
        {"pandoc__accent.rtf", kFinalMark},
        {"pydocx__default.docx", kFinalMark},
        {"rtfparserkit__test950Encoding.rtf", kFinalMark},
        {"rtfpipe__phprtflite_document_sections.rtf", kFinalMark},
        {"striprtf__mac_textedit_hyperlink.rtf", kFinalMark},
        {"rtfpipe__rtf2xml_toc.rtf",
         "a field ending behind the main text's last paragraph mark ends before it: a DOCX body has no place after "
         "its last mark"},
        {"poi__60316.docx",
         "a list style naming no level is read with level 0 only after the body, so its paragraphs take no indents "
         "from the level; written with level 0, they read back with them"},
        {"rtfparserkit__test10001Encoding.rtf",
         "a DOCX paragraph always ends with its mark; a level's text showing a deeper level than its own reads "
         "back as its own level's number"},
        {"jsword__doc_apachepoi_table-merges.doc.rtf", kGridSpan},
        {"pandoc__table_variable_width.docx", kGridSpan},
        {"rtfpipe__Issue23.rtf", kGridSpan},
        {"rtfpipe__Issue34.rtf", kGridSpan},
        {"rtfpipe__RtfTestDocument.rtf", kGridSpan},
        {"jsword__doc_apachepoi_test-fields.doc.rtf", kNoteNumber},
        {"tika__testRTFVarious.rtf", kNoteNumber},
        {"pandoc__image.rtf", kNaturalSize},
        {"tika__testRTFRegularImages.rtf", kNaturalSize},
        {"rtfpipe__Issue46.rtf", kPictureLine},
        {"rtfpipe__Issue39.rtf",
         "a picture keeps its picture, size and place, not the line and fill of its frame; "
         "a picture in a header reads back on the header layer"},
        {"jsword__doc_apachepoi_PngPicture.doc.rtf",
         "a floating picture aligned on the page keeps its alignment, not the offset last laid out, nor the line "
         "and fill of its frame"},
        {"rtfpipe__Issue37.rtf",
         "a shape without type is written as a picture, its metafile as its PNG rendering whose pixels give the "
         "natural size"},
};

const char* KnownDifference(const std::string& name) {
    // Null means the document is not listed, which turns a differing dump into a test failure.
    for (const TKnownDifference& k : kKnownDifferences)
        if (name == k.Document) return k.Reason;
    return nullptr;
}

// How many documents come back with the same model dump at least: every one
// not listed above.
constexpr int32_t kSameDumpsAtLeast = 100;

// Takes each document through opening, saving to memory, the package check, reading back, and
// comparing first the text and then the dump. The system tools run once at the end over all
// packages, which is cheaper than starting them for each document.
TEST(DocxWriterCorpus, EveryDocumentGivesACheckedPackageThatReadsBack) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
    // SaveMarks outlives this test, so its value is copied here and put back after the loop.
    const TSaveMarks marks = SaveMarks;
    SaveMarks.RunsHidden = true;
    const TFixedSaveClock clock;
    int32_t written = 0, same = 0;
    std::string report;
    TToolCheck tools;
    for (const char* kind : {"rtf", "docx"}) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(kCorpus / kind))
            if (entry.path().extension() == std::string(".") + kind) files.push_back(entry.path());
        // Directory order is unspecified; sorting gives failures and the report the same order on
        // each run.
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            auto doc = OpenFile(path);
            // A document that does not open is passed over silently. The minimum number written,
            // checked at the end, keeps this from hiding a general failure to open.
            if (!doc) continue;
            TMemory saved;
            TDocSavingOptions options;
            options.ToMemory = 1;
            options.Dest = &saved;
            options.Format = kFormatDocx;
            options.Range = MainTextRange(*doc);
            // A failed save ends the whole test, whereas package faults and differences are
            // recorded and the loop goes on.
            ASSERT_EQ(Save(*doc, options), kSaveDone) << path << ": " << doc->FailureReason;
            const std::string bytes(reinterpret_cast<const char*>(saved.Data), size_t(saved.Size));
            ++written;
            for (const std::string& fault : CheckPackage(bytes)) ADD_FAILURE() << path.filename() << ": " << fault;
            // The source's extension stays in the name, so a.rtf and a.docx become a.rtf.docx and
            // a.docx.docx and do not overwrite each other.
            tools.Add(path.filename().string(), bytes);
            auto back = OpenBytes(bytes);
            ASSERT_TRUE(back) << path.filename() << " does not read back";
            // Comparing inside EXPECT_TRUE keeps a failure from printing both whole texts.
            EXPECT_TRUE(MainText(*back) == MainText(*doc)) << path.filename() << ": the text differs";
            // The same document by the model dump, but for the differences
            // listed with their reasons.
            const std::string name = path.filename().string();
            // A last-saved-by name that the source did not have is removed before the dumps are
            // compared. If the source has one, the name read back is left as it is.
            if (doc->Props.LastSavedBy.empty()) back->Props.LastSavedBy.clear();
            // Both sides get the same dump flags and the same removal of field numbers, so a
            // difference comes from the models.
            const std::string a = DumpWithoutFieldNumbers(DumpDocument(*doc, kDumpRtfRoundTrip));
            const std::string b = DumpWithoutFieldNumbers(DumpDocument(*back, kDumpRtfRoundTrip));
            // Equality is tested before the list, so a listed document that comes back the same
            // counts as the same.
            if (a == b)
                ++same;
            else if (const char* reason = KnownDifference(name))
                report += name + " (" + reason + "): " + FirstDumpDifference(a, b) + "\n";
            else
                ADD_FAILURE() << name << ": the document read back differs: " << FirstDumpDifference(a, b);
        }
    }
    std::printf("%d written, %d the same; known differences:\n%s", written, same, report.c_str());
    SaveMarks = marks;
    EXPECT_EQ(tools.Run(), "");
    // Guards against an almost empty corpus, with which the loops above would pass without testing
    // much.
    EXPECT_GT(written, 100);
    EXPECT_GE(same, kSameDumpsAtLeast);
}

}  // namespace
}  // namespace vlx
