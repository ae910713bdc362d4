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
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "tests/formats/office/doc/word_test_files.h"
#include "tests/formats/rtf/rtf_read_util.h"

extern char** environ;

namespace vlx {
namespace {

namespace fs = std::filesystem;

struct TRun {
    bool Exited = false;  // ended by exit, not by a signal
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class VlxToolTest : public testing::Test {
protected:
    VlxToolTest() {
        char pattern[] = "/tmp/vlx-tool-XXXXXX";
        Dir = mkdtemp(pattern);
    }
    ~VlxToolTest() override {
        std::error_code ec;
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(Dir, ec);
    }

    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Dir / name, std::ios::binary) << bytes;
        return (Dir / name).string();
    }

    // Runs the tool with the arguments; its standard output and error are
    // kept.
    TRun Run(const std::vector<std::string>& args) const {
        const std::string out = (Dir / "stdout.txt").string();
        const std::string err = (Dir / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> all = {VLX_TOOL};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        TRun run;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, VLX_TOOL, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return run;
        int status = 0;
        waitpid(pid, &status, 0);
        run.Exited = WIFEXITED(status);
        run.Status = run.Exited ? WEXITSTATUS(status) : -1;
        run.Out = Slurp(out);
        run.Err = Slurp(err);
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
    const std::string rtf =
            Write("list.rtf",
                  "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc2{\\leveltext\\'02\\'00.;}}"
                  "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}\\listid1}}"
                  "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                  "\\pard\\ls1 one\\par\\pard\\ls1\\ilvl1 dot\\par\\pard\\ls1 two\\par\\pard plain\\par}");
    const std::string txt = (Dir / "list.txt").string();
    const TRun text = Run({"text", rtf});
    ASSERT_EQ(text.Status, 0) << text.Err;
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
    const std::string good =
            Write("good.txt", "select 1:0 1:7\nperform delete-text\nselect 0:0\nperform type-text text=\"A \"\n");
    const TRun run = Run({"edit", rtf, out, good});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Slurp(out).substr(Slurp(out).find('A')), "A first para\r\nline");
    fs::remove(out);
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
    const auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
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
    width = height = 0;
    const auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    std::string data;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(at);
        if (at + 12 + length > png.size()) return {};
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR" && length >= 8) {
            width = be32(at + 8);
            height = be32(at + 12);
        } else if (type == "IDAT") {
            data += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    if (width == 0 || height == 0 || width > 4000 || height > 4000) return {};
    std::vector<uint8_t> rows(size_t(height) * (size_t(width) * 3 + 1));
    uLongf size = uLongf(rows.size());
    if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size())) != Z_OK ||
        size != rows.size())
        return {};
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < height; ++y) {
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
        EXPECT_LE(std::abs(ours - theirs), tolerance) << file << ": ours " << ours << ", stored " << theirs;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace vlx
