// vlxtool as a user runs it: it saves onto the file it opened, says why it
// cannot open or save a file, and lets no exception escape.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "formats/office/zip/zip.h"
#include "foundation/unicode.h"
#include "tests/formats/office/doc/word_test_files.h"
#include "tests/formats/rtf/rtf_read_util.h"

// POSIX leaves the declaration to the program. Handing it to posix_spawn gives the tool this
// process's environment, with the folders and the headless display that main in
// tests/test_main.cpp sets.
extern char** environ;

namespace vlx {
namespace {

namespace fs = std::filesystem;

// The defaults are the answer for a tool that could not be started: not exited, status -1, no
// output.
struct TRun {
    bool Exited = false;  // ended by exit, not by a signal
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Binary, as pictures go through it too. A file that cannot be opened gives an empty string, which
// is why the picture tests check the size before they index into it.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a folder of its own, which holds its input, the tool's output and, during a run,
// the captured streams. Tests write files with Write, start the real program with Run and then
// look at its status, its words and the files it left.
class VlxToolTest : public testing::Test {
protected:
    VlxToolTest() {
        // mkdtemp writes the name it picked over the six X, so the pattern has to be an array that
        // can be changed, not a pointer to a literal.
        char pattern[] = "/tmp/vlx-tool-XXXXXX";
        Dir = mkdtemp(pattern);
    }
    ~VlxToolTest() override {
        std::error_code ec;
        // Removing an entry needs write access to the folder that holds it, not to the entry, so a
        // file without any rights can go as well. Errors land in ec, because a destructor must not
        // throw.
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(Dir, ec);
    }

    std::string Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, so the bytes are written
        // out before the tool is started with the path. An existing file of that name is replaced.
        std::ofstream(Dir / name, std::ios::binary) << bytes;
        return (Dir / name).string();
    }

    // Runs the tool with the arguments; its standard output and error are
    // kept.
    TRun Run(const std::vector<std::string>& args) const {
        // Files take the output rather than pipes, so a tool that prints much cannot block on a
        // full pipe while this process waits for its end.
        const std::string out = (Dir / "stdout.txt").string();
        const std::string err = (Dir / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> all = {VLX_TOOL};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of all, so that vector must be complete by now and
        // must outlive the spawn. The first entry is the program's own path, and the null pointer
        // added next ends the list.
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        TRun run;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, VLX_TOOL, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return run;
        int status = 0;
        // Waiting comes before reading: until the tool has ended the two files may be incomplete.
        // WEXITSTATUS has a meaning just for a normal exit, so a signal leaves -1.
        waitpid(pid, &status, 0);
        run.Exited = WIFEXITED(status);
        run.Status = run.Exited ? WEXITSTATUS(status) : -1;
        run.Out = Slurp(out);
        run.Err = Slurp(err);
        // Removed so that a test which counts the files in the folder sees none of the harness's
        // own.
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    fs::path Dir;
};

TEST_F(VlxToolTest, ConvertsADocumentOntoTheFileItOpened) {
    const std::string path = Write("same.rtf", "{\\rtf1 hello\\par}");
    const TRun run = Run({"convert", path, path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string saved = Slurp(path);
    EXPECT_NE(saved, "{\\rtf1 hello\\par}");  // the program's own writing
    EXPECT_NE(saved.find("hello"), std::string::npos);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(Dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary file stays
}

TEST_F(VlxToolTest, TextShowsListLabelsAsTextFilesHaveThem) {
    // Level 0 is numbered in small roman numerals and level 1 has the bullet U+2022, 8226 in
    // decimal. The bullet paragraph between the two numbered ones does not restart the count, so
    // they are i. and ii.
    const std::string rtf =
            Write("list.rtf",
                  "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc2{\\leveltext\\'02\\'00.;}}"
                  "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}\\listid1}}"
                  "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                  "\\pard\\ls1 one\\par\\pard\\ls1\\ilvl1 dot\\par\\pard\\ls1 two\\par\\pard plain\\par}");
    const std::string txt = (Dir / "list.txt").string();
    const TRun text = Run({"text", rtf});
    ASSERT_EQ(text.Status, 0) << text.Err;
    // On standard output lines end in LF, the last one too. The saved file differs: it begins with
    // the UTF-8 byte order mark, its lines end in CRLF and nothing follows the last. In both the
    // bullet has become an asterisk.
    EXPECT_EQ(text.Out, "i. one\n* dot\nii. two\nplain\n");
    ASSERT_EQ(Run({"convert", rtf, txt}).Status, 0);
    EXPECT_EQ(Slurp(txt), "\xEF\xBB\xBFi. one\r\n* dot\r\nii. two\r\nplain");
}

TEST_F(VlxToolTest, FailuresSayWhy) {
    const std::string rtf = Write("a.rtf", "{\\rtf1 a\\par}");
    fs::create_directories(Dir / "folder.rtf");
    const std::string deep = Write("deep.rtf", "{\\rtf1 " + std::string(3000, '{') + std::string(3000, '}') + "}");
    const std::string doc = (Dir / "w.doc").string();
    ASSERT_TRUE(WriteWordFileWithoutTableStream(doc));
    const std::string locked = Write("locked.rtf", "{\\rtf1 x}");
    fs::permissions(locked, fs::perms::none);
    const std::string missing = (Dir / "missing.rtf").string();
    const std::string folder = (Dir / "folder.rtf").string();
    const std::string nowhere = (Dir / "none" / "out.rtf").string();
    struct TCase {
        std::vector<std::string> Args;
        std::string Line;
    };
    // The convert cases that fail to open their input name a.rtf as the place to save, while the
    // last two read it. Its bytes are compared after the loop, so a refused input must not have
    // emptied or rewritten the target.
    const std::vector<TCase> cases = {
            {{"convert", missing, rtf}, "cannot open " + missing + ": No such file or directory."},
            {{"text", missing}, "cannot open " + missing + ": No such file or directory."},
            {{"convert", folder, rtf}, "cannot open " + folder + ": Is a directory."},
            {{"info", locked}, "cannot open " + locked + ": Permission denied."},
            {{"convert", deep, rtf}, "cannot open " + deep + ": The document's groups are nested too deeply."},
            {{"convert", doc, rtf}, "cannot open " + doc + ": The Word document is damaged: a stream is missing."},
            {{"convert", rtf, nowhere}, "cannot save " + nowhere + ": No such file or directory."},
            {{"convert", rtf, folder}, "cannot save " + folder + ": Is a directory."},
    };
    for (const TCase& c : cases) {
        if (c.Args.back() == locked && geteuid() == 0) continue;  // the superuser reads anything
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.Status, 1) << c.Line << "\n" << run.Err;
        EXPECT_NE(run.Err.find("vlxtool: " + c.Line + "\n"), std::string::npos) << run.Err;
    }
    EXPECT_EQ(Slurp(rtf), "{\\rtf1 a\\par}");
}

TEST_F(VlxToolTest, EditRunsAScriptAndSavesOnlyWhenEveryLineDid) {
    const std::string rtf = Write("in.rtf", "{\\rtf1 first para\\par second line\\par}");
    const std::string out = (Dir / "out.txt").string();
    // The word second and its space are the 7 characters from 1:0 to 1:7, so paragraph 1 becomes
    // line, and A with a space goes before first para.
    const std::string good =
            Write("good.txt", "select 1:0 1:7\nperform delete-text\nselect 0:0\nperform type-text text=\"A \"\n");
    const TRun run = Run({"edit", rtf, out, good});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Slurp(out).substr(Slurp(out).find('A')), "A first para\r\nline");
    // Without this the check further down would find the file of the successful run.
    fs::remove(out);
    // The first two lines are good and can be carried out; the third asks for paragraph 7, the
    // eighth, of two. No file may appear, as the tool may save just when the last line has run.
    const std::string bad = Write("bad.txt", "select 0:0 0:1\nperform delete-text\nselect 7:0\n");
    const TRun failed = Run({"edit", rtf, out, bad});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_NE(failed.Err.find("vlxtool: " + bad + ": line 3: the main story has 2 paragraphs, not 8\n"),
              std::string::npos)
            << failed.Err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(Run({"edit", rtf, out}).Status, 1);  // the usage
}

TEST_F(VlxToolTest, RenderPaintsLargePagesInBandsAtTheirFullSize) {
    // A letter page at 600 dpi is 5100 x 6600 pixels, more than the back
    // buffer holds at once: it is painted band by band into one picture.
    const std::string rtf = Write("big.rtf", "{\\rtf1\\paperw12240\\paperh15840 top\\par}");
    const TRun run = Run({"render", rtf, (Dir / "big").string(), "--dpi", "600"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string png = Slurp((Dir / "big" / "page-001.png").string());
    ASSERT_GT(png.size(), 24u);
    // PNG stores numbers with the high byte first. The cast to uint8_t comes before widening,
    // because a char may be signed and a byte from 0x80 up would otherwise fill the high bits with
    // ones.
    const auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    // After the 8 bytes of the signature come the length of the first chunk, its type at byte 12,
    // the width at 16 and the height at 20. The paper is 12240 by 15840 twips, 8.5 by 11 inches at
    // 1440 to the inch, so 600 dpi gives 5100 by 6600.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), 5100u);
    EXPECT_EQ(be32(20), 6600u);
}

TEST_F(VlxToolTest, RenderWritesOnePictureAPageAndRefusesNonsense) {
    const std::string rtf = Write("two.rtf", "{\\rtf1 first\\page second\\par}");
    const std::string out = (Dir / "pages").string();
    const TRun run = Run({"render", rtf, out, "--dpi", "48", "--zoom", "200"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "pages: 2\n");
    EXPECT_EQ(Run({"info", rtf}).Out.find("pages: 2\n") != std::string::npos, true);
    for (const char* name : {"page-001.png", "page-002.png"}) {
        const std::string png = Slurp((Dir / "pages" / name).string());
        ASSERT_GT(png.size(), 8u) << name;
        EXPECT_EQ(png.substr(1, 3), "PNG");
    }
    EXPECT_FALSE(fs::exists(Dir / "pages" / "page-003.png"));
    // --pages picks the second page only.
    ASSERT_EQ(Run({"render", rtf, (Dir / "second").string(), "--pages", "2-5"}).Status, 0);
    // The range 2-5 reaches beyond the two pages and is accepted. The picture keeps the number of
    // its page in the document, 002, and is not counted from 1 again.
    EXPECT_FALSE(fs::exists(Dir / "second" / "page-001.png"));
    EXPECT_TRUE(fs::exists(Dir / "second" / "page-002.png"));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"render"},
                                               {"render", rtf},
                                               {"render", rtf, out, "--dpi"},
                                               {"render", rtf, out, "--dpi", "23"},
                                               {"render", rtf, out, "--dpi", "1201"},
                                               {"render", rtf, out, "--zoom", "9"},
                                               {"render", rtf, out, "--zoom", "x"},
                                               {"render", rtf, out, "--pages", "3-2"},
                                               {"render", rtf, out, "--pages", "0-2"},
                                               {"render", rtf, out, "--colour"},
                                               {"render", rtf, out, "extra"}}) {
        const TRun bad = Run(args);
        EXPECT_EQ(bad.Status, 2) << args.size();
        EXPECT_NE(bad.Err.find("usage: vlxtool render"), std::string::npos);
    }
}

// The pixels (0xRRGGBB) of a PNG file as render writes them: 8-bit RGB
// rows without filters; empty when the file is not such a picture.
std::vector<uint32_t> PngPixels(const std::string& png, uint32_t& width, uint32_t& height) {
    // Zeroed first, so a file without a readable header reports no size. A refusal after the
    // header was read leaves its size in place, so an empty result, not the size, is the sign of
    // failure.
    width = height = 0;
    const auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    std::string data;
    // Walks the chunks that follow the 8-byte signature. Each has 4 bytes of length, 4 of type,
    // its data and 4 of checksum, so a chunk takes 12 bytes more than its length. One that runs
    // past the end of the file gets the whole picture refused; the checksums are not compared.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(at);
        if (at + 12 + length > png.size()) return {};
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR" && length >= 8) {
            width = be32(at + 8);
            height = be32(at + 12);
        } else if (type == "IDAT") {
            // The compressed rows form one zlib stream that may be spread over several chunks, so
            // they are joined before unpacking.
            data += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // Bounds the memory asked for next: at most 4000 x (4000 x 3 + 1) bytes, about 48 million.
    // Pages of 408 x 528 pixels lie far below it; a page at 600 dpi, 5100 pixels wide, would be
    // refused.
    if (width == 0 || height == 0 || width > 4000 || height > 4000) return {};
    // Each row is led by one byte that names its filter, hence the + 1: a page 408 pixels wide has
    // rows of 1225 bytes.
    std::vector<uint8_t> rows(size_t(height) * (size_t(width) * 3 + 1));
    // Goes in as the room available and comes back as the bytes unpacked; a stream that yields
    // fewer than the header promises is refused along with a broken one.
    uLongf size = uLongf(rows.size());
    if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size())) != Z_OK ||
        size != rows.size())
        return {};
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < height; ++y) {
        // Steps over the filter byte without looking at it, so the values are right just for rows
        // stored unfiltered.
        const uint8_t* row = rows.data() + size_t(y) * (size_t(width) * 3 + 1) + 1;
        for (uint32_t x = 0; x < width; ++x)
            pixels.push_back(uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2]);
    }
    return pixels;
}

TEST_F(VlxToolTest, RenderShowsTheEditingViewsGuidesAndWithPrintNone) {
    // A table without borders and with empty cells: the page holds nothing
    // but the guides of the editing view.
    // At 48 dpi the margins are 48 pixels: the table's lines lie right of
    // x = 55 and below y = 50, the text boundaries left of and above them.
    const std::string rtf = Write("grid.rtf",
                                  "{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
                                  "\\trowd\\cellx2000\\cellx4000\\intbl\\cell\\cell\\row\\pard\\par}");
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print ? "--print" : "editing view");
        const std::string out = (Dir / (print ? "printed" : "edited")).string();
        std::vector<std::string> args = {"render", rtf, out, "--dpi", "48"};
        if (print) args.push_back("--print");
        const TRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        uint32_t width, height;
        const std::vector<uint32_t> pixels = PngPixels(Slurp(fs::path(out) / "page-001.png"), width, height);
        ASSERT_FALSE(pixels.empty());
        ASSERT_EQ(width, 408u);
        // The second column ends 4000 twips right of the margin, about 133 pixels, near x = 181.
        // The window up to 180 therefore takes in the line between the cells, near x = 115, and
        // parts of the horizontal lines.
        int64_t ink = 0, tableInk = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                if (pixels[size_t(y) * width + x] == 0xFFFFFFu) continue;
                ++ink;
                if (x >= 55 && x < 180 && y >= 50 && y < 90) ++tableInk;
            }
        if (print) {
            EXPECT_EQ(ink, 0) << "nothing but paper";
        } else {
            EXPECT_GT(tableInk, 20) << "the gridlines";
            EXPECT_GT(ink - tableInk, 300) << "the text boundaries";
        }
    }
}

TEST_F(VlxToolTest, NoExceptionEscapes) {
    // Table and style words where they do not belong: whatever the reader
    // makes of them, the tool ends with a status, never by a signal.
    for (const char* input : {"{\\rtf1 ab{\\stylesheet{\\row}}cd\\par}", "{\\rtf1 b{\\stylesheet{\\row}}x\\par}"}) {
        const std::string path = Write("odd.rtf", input);
        for (const char* command : {"text", "info"}) {
            const TRun run = Run({command, path});
            // Both status 0 and 1 are good, for the test does not decide whether such a file can
            // be read; it asks for a normal end and, on a failure, for the tool's own message.
            EXPECT_TRUE(run.Exited) << input;
            EXPECT_TRUE(run.Status == 0 || run.Status == 1) << input << "\n" << run.Err;
            if (run.Status == 1) {
                EXPECT_NE(run.Err.find("vlxtool: "), std::string::npos) << run.Err;
            }
        }
    }
}

// The number after "pages: " in the tool's output; -1 when missing.
int32_t PagesLine(const std::string& out) {
    // The newline in the pattern, 1 of the 8 characters skipped, ties the match to the start of a
    // line, and rfind takes the last such line. A count on the very first line, as render prints
    // it, is not found; this serves the output of info.
    const size_t at = out.rfind("\npages: ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 8);
}

TEST_F(VlxToolTest, InfoLaysOutEveryCorpusRtfAndCountsItsPages) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(VLX_CORPUS) / "rtf"))
        if (entry.is_regular_file() && entry.path().extension() == ".rtf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    int32_t compared = 0;
    for (const fs::path& file : files) {
        const TRun run = Run({"info", file.string()});
        ASSERT_TRUE(run.Exited) << file;
        EXPECT_EQ(run.Status, 0) << file << "\n" << run.Err;
        const int32_t ours = PagesLine(run.Out);
        EXPECT_GE(ours, 1) << file << "\n" << run.Out;
        // The page count the producing program stored (\nofpages), if any.
        TDoc doc;
        ReadRtfText(doc, ReadFileBytes(file.string()));
        const int32_t theirs = doc.FileInfo.Pages;
        std::printf("%-60s ours %4d  stored %4d\n", file.filename().string().c_str(), ours, theirs);
        if (theirs <= 0) continue;
        ++compared;
        // The fonts here are not the producer's (other metrics break lines
        // elsewhere), and producers store the count of their last statistics
        // update, not always of the saved text: a page or a fifth of the
        // count apart, whichever is more, is the same layout.
        const int32_t tolerance = std::max(1, theirs / 5);
        // With 3 pages stored the fifth is 0 and one page of difference is allowed; with 20 stored
        // it is 4, so 16 to 24 pass.
        EXPECT_LE(std::abs(ours - theirs), tolerance) << file << ": ours " << ours << ", stored " << theirs;
    }
    EXPECT_GT(compared, 0);
}

// ---- DOCX documents rendered as the tool renders them

constexpr const char* kDocxNamespaces =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

// A letter page with inch margins and half-inch header and footer
// distances: at 48 dpi the page is 408 x 528 pixels and its text area runs
// from (48, 48) to (360, 480).
constexpr const char* kDocxPage =
        "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
        "w:left=\"1440\" w:header=\"720\" w:footer=\"720\"/>";

// A run of 20-point text in a colour (RRGGBB).
std::string DocxRun(const std::string& text, const char* colour = "000000") {
    // The text goes into the XML as it is, so it must not hold an ampersand or an opening angle
    // bracket. Size 40 is in half points.
    return std::string("<w:r><w:rPr><w:color w:val=\"") + colour + "\"/><w:sz w:val=\"40\"/></w:rPr><w:t>" + text +
           "</w:t></w:r>";
}
std::string DocxPar(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }

// A one-colour PNG picture of 4 x 4 pixels.
std::string SolidPng(uint32_t rgb) {
    const auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The length counts the data alone, while the checksum runs over type and data together, so
    // the two are joined first.
    const auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        return be32(uint32_t(data.size())) + body +
               be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string rows;
    for (int y = 0; y < 4; ++y) {
        // Filter byte 0: the row is stored as it is. Four rows of 1 + 4 x 3 bytes make 52 in all.
        rows += '\0';
        for (int x = 0; x < 4; ++x) rows += std::string{char(rgb >> 16), char(rgb >> 8), char(rgb)};
    }
    std::string packed(compressBound(uLong(rows.size())), '\0');
    uLongf size = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             uLong(rows.size()));
    packed.resize(size);
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR", be32(4) + be32(4) + std::string{8, 2, 0, 0, 0}) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

// An inch-square picture of relationship id: inline, or anchored with its
// top left corner at (left, top) inches from the page's.
std::string DocxPicture(const std::string& id, double left = -1, double top = -1) {
    // Lengths are in EMU, 914400 to the inch, so an anchor at 2.0 inches is written as 1828800.
    const std::string graphic =
            "<wp:extent cx=\"914400\" cy=\"914400\"/><wp:docPr id=\"1\" name=\"p\"/><a:graphic><a:graphicData>"
            "<pic:pic><pic:blipFill><a:blip r:embed=\"" +
            id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>";
    // A negative left stands for no place on the page and makes the picture inline; top is then
    // ignored.
    if (left < 0) return "<w:r><w:drawing><wp:inline>" + graphic + "</wp:inline></w:drawing></w:r>";
    return "<w:r><w:drawing><wp:anchor behindDoc=\"0\" relativeHeight=\"1\"><wp:positionH relativeFrom=\"page\">"
           "<wp:posOffset>" +
           std::to_string(int64_t(left * 914400)) +
           "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>" +
           std::to_string(int64_t(top * 914400)) + "</wp:posOffset></wp:positionV>" + graphic +
           "<wp:wrapNone/></wp:anchor></w:drawing></w:r>";
}

// The pixels of one rendered page, with their size.
struct TRenderedPage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint32_t> Pixels;

    uint32_t At(uint32_t x, uint32_t y) const { return Pixels[size_t(y) * Width + x]; }
    // The pixels of [left, right) x [top, bottom) for which test holds, and
    // their bounds.
    template <class F>
    int32_t Count(F test, uint32_t left = 0, uint32_t top = 0, uint32_t right = UINT32_MAX,
                  uint32_t bottom = UINT32_MAX, TRect* bounds = nullptr) const {
        int32_t n = 0;
        // Starts inside out, so the first hit sets all four edges. Right and bottom are exclusive:
        // one pixel at (3, 5) gives (3, 5) - (4, 6). With no hit the box stays inside out, so the
        // count has to be checked before the bounds mean anything.
        TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (uint32_t y = top; y < std::min(bottom, Height); ++y)
            for (uint32_t x = left; x < std::min(right, Width); ++x)
                if (test(At(x, y))) {
                    ++n;
                    box = {std::min(box.Left, int32_t(x)), std::min(box.Top, int32_t(y)),
                           std::max(box.Right, int32_t(x) + 1), std::max(box.Bottom, int32_t(y) + 1)};
                }
        if (bounds) *bounds = box;
        return n;
    }
};

// Colour classes of antialiased text on white paper.
int32_t Red(uint32_t p) { return int32_t(p >> 16 & 0xFF); }
int32_t Green(uint32_t p) { return int32_t(p >> 8 & 0xFF); }
int32_t Blue(uint32_t p) { return int32_t(p & 0xFF); }
// Compares channels with one another, so a paler edge pixel still counts: red half covering white
// is about (255, 128, 128), a difference of 127.
bool Reddish(uint32_t p) { return Red(p) - Green(p) > 100 && Red(p) - Blue(p) > 100; }
bool Bluish(uint32_t p) { return Blue(p) - Red(p) > 100 && Blue(p) - Green(p) > 100; }
bool Greenish(uint32_t p) { return Green(p) - Red(p) > 80 && Green(p) - Blue(p) > 80; }
bool Magentaish(uint32_t p) { return Red(p) - Green(p) > 100 && Blue(p) - Green(p) > 100; }
// Text in the tests' red, blue, green or magenta has one channel of 160 or more, and blending with
// white raises it, so it is not taken for black text.
bool Dark(uint32_t p) { return Red(p) < 110 && Green(p) < 110 && Blue(p) < 110; }
bool Ink(uint32_t p) { return p != 0xFFFFFFu; }

class VlxToolDocxRenderTest : public VlxToolTest {
protected:
    // Writes a package of the body (ended by a section of kDocxPage unless
    // the body ends its own) and the further parts, renders it printed at
    // 48 dpi and returns its pages.
    std::vector<TRenderedPage> Render(const std::string& body, std::map<std::string, std::string> parts = {}) {
        parts["word/document.xml"] =
                std::string("<w:document ") + kDocxNamespaces + "><w:body>" + body +
                (body.ends_with("</w:sectPr>") ? "" : std::string("<w:sectPr>") + kDocxPage + "</w:sectPr>") +
                "</w:body></w:document>";
        const std::string wp = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
        std::string types =
                "<Types><Override PartName=\"/word/document.xml\" ContentType=\"" + wp + "document.main+xml\"/>";
        // Headers and pictures get no content type here; they are reached through the
        // relationships that a test supplies.
        if (parts.count("word/footnotes.xml"))
            types += "<Override PartName=\"/word/footnotes.xml\" ContentType=\"" + wp + "footnotes+xml\"/>";
        parts["[Content_Types].xml"] = types + "</Types>";
        const std::string path = (Dir / "doc.docx").string();
        {
            TZipFile zip;
            EXPECT_TRUE(zip.CreateArchive(Utf8ToUtf16(path)));
            for (const auto& [name, text] : parts)
                zip.AddData(Utf8ToUtf16(name), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
            EXPECT_TRUE(zip.Finish());
        }
        const fs::path out = Dir / "pages";
        // Pages left from an earlier call would otherwise be counted as pages of this document.
        fs::remove_all(out);
        const TRun run = Run({"render", path, out.string(), "--dpi", "48", "--print"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        std::vector<TRenderedPage> pages;
        // Reads pages upwards from 1 until a number is missing. A page of the wrong size ends the
        // loop without being added, so the tests' check on the number of pages stops them before
        // they index into it.
        for (int32_t i = 1;; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "page-%03d.png", i);
            if (!fs::exists(out / name)) break;
            TRenderedPage page;
            page.Pixels = PngPixels(Slurp(out / name), page.Width, page.Height);
            EXPECT_EQ(page.Width, 408u);
            EXPECT_EQ(page.Height, 528u);
            if (page.Width != 408u || page.Height != 528u) break;
            pages.push_back(std::move(page));
        }
        return pages;
    }
};

std::string Bounds(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ") - (" + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

TEST_F(VlxToolDocxRenderTest, EachSectionShowsItsOwnHeaderAndTheFootnoteSitsAtThePageFoot) {
    const std::string hdr = std::string("<w:hdr ") + kDocxNamespaces + ">";
    const auto section = [](const char* header) {
        return std::string("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"") + header + "\"/>" + kDocxPage +
               "</w:sectPr>";
    };
    // A section's properties sit in the last paragraph of that section, and those of the final one
    // close the body. Since this body ends in them, Render adds none.
    const std::string body = DocxPar(DocxRun("One") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>") + "<w:p><w:pPr>" +
                             section("h1") + "</w:pPr></w:p>" + DocxPar(DocxRun("Two")) + section("h2");
    const std::vector<TRenderedPage> pages = Render(
            body,
            {{"word/_rels/document.xml.rels",
              "<Relationships><Relationship Id=\"h1\" Target=\"header1.xml\"/>"
              "<Relationship Id=\"h2\" Target=\"/word/header2.xml\"/></Relationships>"},
             {"word/header1.xml", hdr + DocxPar(DocxRun("Red head", "FF0000")) + "</w:hdr>"},
             {"word/header2.xml", hdr + DocxPar(DocxRun("Blue head", "0000FF")) + "</w:hdr>"},
             {"word/footnotes.xml", std::string("<w:footnotes ") + kDocxNamespaces + "><w:footnote w:id=\"1\">" +
                                            DocxPar(DocxRun("Green note", "00A000")) + "</w:footnote></w:footnotes>"}});
    ASSERT_EQ(pages.size(), 2u);
    TRect red, blue, green;
    // The first section's header in the top margin of its page, the
    // second's on the next page; the note below the text, above the bottom
    // margin.
    EXPECT_GT(pages[0].Count(Reddish, 0, 0, UINT32_MAX, UINT32_MAX, &red), 20);
    // The header starts half an inch down, at y = 24, and the text area at 48; red must lie
    // between, with a few pixels to spare above.
    EXPECT_GE(red.Top, 20) << Bounds(red);
    EXPECT_LE(red.Bottom, 48) << Bounds(red);
    EXPECT_EQ(pages[0].Count(Bluish), 0);
    EXPECT_GT(pages[1].Count(Bluish, 0, 0, UINT32_MAX, UINT32_MAX, &blue), 20);
    EXPECT_LE(blue.Bottom, 48) << Bounds(blue);
    EXPECT_EQ(pages[1].Count(Reddish), 0);
    EXPECT_GT(pages[0].Count(Greenish, 0, 0, UINT32_MAX, UINT32_MAX, &green), 20);
    // The page is 528 pixels high, so 300 is in its lower half, and 480 is where the bottom margin
    // begins.
    EXPECT_GE(green.Top, 300) << Bounds(green);
    EXPECT_LE(green.Bottom, 480) << Bounds(green);
    EXPECT_EQ(pages[1].Count(Greenish), 0);
    // The body text at the top of the text area of each page.
    TRect text;
    EXPECT_GT(pages[1].Count(Dark, 0, 48, UINT32_MAX, UINT32_MAX, &text), 20);
    EXPECT_LT(text.Top, 80) << Bounds(text);
}

TEST_F(VlxToolDocxRenderTest, AVerticallyMergedCellHasNoBorderBetweenItsRows) {
    // Two columns of two inches, rows half an inch high; the first column's
    // two cells are merged.
    const auto cell = [](const std::string& merge, const std::string& text) {
        return "<w:tc><w:tcPr><w:tcW w:w=\"2880\" w:type=\"dxa\"/>" + merge + "</w:tcPr>" +
               (text.empty() ? std::string("<w:p/>") : DocxPar("<w:r><w:t>" + text + "</w:t></w:r>")) + "</w:tc>";
    };
    const std::string row = "<w:trPr><w:trHeight w:val=\"720\" w:hRule=\"exact\"/></w:trPr>";
    std::string borders;
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        borders += std::string("<w:") + side + " w:val=\"single\" w:sz=\"8\" w:color=\"000000\"/>";
    const std::string table = "<w:tbl><w:tblPr><w:tblBorders>" + borders +
                              "</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"2880\"/><w:gridCol "
                              "w:w=\"2880\"/></w:tblGrid><w:tr>" +
                              row + cell("<w:vMerge w:val=\"restart\"/>", "a") + cell("", "b") + "</w:tr><w:tr>" + row +
                              cell("<w:vMerge/>", "") + cell("", "c") + "</w:tr></w:tbl><w:p/>";
    const std::vector<TRenderedPage> pages = Render(table);
    ASSERT_EQ(pages.size(), 1u);
    const TRenderedPage& page = pages[0];
    // The horizontal rules crossing the middle of a column: runs of rows
    // dark across it.
    const auto rules = [&](uint32_t left, uint32_t right) {
        // A line of pixels is a rule if it is dark over the whole span, which letters do not
        // reach. Just the first row of a thick rule is noted, since previous must have been false:
        // dark rows 48 and 49 give one entry, 48.
        std::vector<uint32_t> tops;
        bool previous = false;
        for (uint32_t y = 40; y < 160; ++y) {
            const bool rule = page.Count(Dark, left, y, right, y + 1) == int32_t(right - left);
            if (rule && !previous) tops.push_back(y);
            previous = rule;
        }
        return tops;
    };
    // The columns are 96 pixels wide and run from about 48 to 144 and 144 to 240, so both spans
    // keep clear of the vertical borders.
    const std::vector<uint32_t> merged = rules(70, 130), split = rules(170, 230);
    ASSERT_EQ(split.size(), 3u) << "top, between the rows, bottom";
    EXPECT_NEAR(double(split[2] - split[0]), 48.0, 2.0) << "two half-inch rows";
    ASSERT_EQ(merged.size(), 2u) << "top and bottom only";
    EXPECT_EQ(merged[0], split[0]);
    EXPECT_EQ(merged[1], split[2]);
}

TEST_F(VlxToolDocxRenderTest, ATextBoxFlowsBetweenTheParagraphsAroundIt) {
    // The Choice is empty and the text stands in the Fallback, so the magenta word can come from
    // there alone.
    const std::string box =
            "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"/><mc:Fallback><w:pict><v:shape>"
            "<v:textbox><w:txbxContent>" +
            DocxPar(DocxRun("Boxed", "FF00FF")) +
            "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
    const std::vector<TRenderedPage> pages =
            Render(DocxPar(DocxRun("Before")) + DocxPar(box) + DocxPar(DocxRun("After")));
    ASSERT_EQ(pages.size(), 1u);
    TRect text, boxed;
    ASSERT_GT(pages[0].Count(Magentaish, 0, 0, UINT32_MAX, UINT32_MAX, &boxed), 20);
    ASSERT_GT(pages[0].Count(Dark, 0, 0, UINT32_MAX, UINT32_MAX, &text), 40);
    EXPECT_GE(boxed.Left, 48) << Bounds(boxed);
    // The dark bounds span both paragraphs, from the top of Before to the bottom of After. The box
    // has to start more than 10 pixels below the one and end more than 10 above the other, which
    // puts it between them.
    EXPECT_GT(boxed.Top, text.Top + 10) << Bounds(boxed) << " " << Bounds(text);
    EXPECT_LT(boxed.Bottom, text.Bottom - 10) << Bounds(boxed) << " " << Bounds(text);
}

TEST_F(VlxToolDocxRenderTest, PicturesDrawInlineAndAnchoredWhereTheyBelong) {
    // A WMF and an EMF picture inline, each an inch square in a paragraph of
    // its own, and a red picture anchored two inches right and five inches
    // down from the page's corner.
    const std::string data = VLX_TEST_DATA;
    const std::string body = DocxPar(DocxPicture("wmf")) + DocxPar(DocxPicture("emf")) +
                             DocxPar(DocxRun("x") + DocxPicture("red", 2.0, 5.0));
    const std::vector<TRenderedPage> pages =
            Render(body, {{"word/_rels/document.xml.rels",
                           "<Relationships><Relationship Id=\"wmf\" Target=\"media/a.wmf\"/>"
                           "<Relationship Id=\"emf\" Target=\"media/b.emf\"/>"
                           "<Relationship Id=\"red\" Target=\"media/c.png\"/></Relationships>"},
                          {"word/media/a.wmf", Slurp(data + "/metafiles/rtfjs_simplepict.wmf")},
                          {"word/media/b.emf", Slurp(data + "/metafiles/docx4j_thumbnail.emf")},
                          {"word/media/c.png", SolidPng(0xFF0000)}});
    ASSERT_EQ(pages.size(), 1u);
    const TRenderedPage& page = pages[0];
    TRect red;
    // The picture covers about 48 x 48 = 2304 pixels, of which more than 1600 must be red. Two
    // inches give left 96, five give top 240, and an inch more gives 144 and 288.
    EXPECT_GT(page.Count(Reddish, 0, 0, UINT32_MAX, UINT32_MAX, &red), 40 * 40);
    EXPECT_NEAR(red.Left, 96, 2) << Bounds(red);
    EXPECT_NEAR(red.Top, 240, 2) << Bounds(red);
    EXPECT_NEAR(red.Right, 144, 2) << Bounds(red);
    EXPECT_NEAR(red.Bottom, 288, 2) << Bounds(red);
    // Each metafile draws inside its own inch square at the text's left
    // edge, the WMF on the first line, the EMF on the second.
    TRect wmf, emf;
    // The text area starts at 48 and an inch is 48 pixels, so the first picture ends near 96 and
    // row 97 parts the two. The red picture starts near 240, outside both windows.
    EXPECT_GT(page.Count(Ink, 0, 0, 200, 97, &wmf), 50);
    EXPECT_GT(page.Count(Ink, 0, 97, 200, 150, &emf), 50);
    for (const TRect& r : {wmf, emf}) {
        EXPECT_GE(r.Left, 48) << Bounds(r);
        EXPECT_LE(r.Right, 97) << Bounds(r);
        EXPECT_LE(r.Height(), 49) << Bounds(r);
    }
    EXPECT_GE(wmf.Top, 48) << Bounds(wmf);
}

}  // namespace
}  // namespace vlx
