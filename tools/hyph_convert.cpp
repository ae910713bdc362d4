// Converts a Liang pattern file of the ".dic" form that Linux distributions
// install (line 1 names the encoding; LEFTHYPHENMIN, RIGHTHYPHENMIN and other
// keywords may stand on any early line; NEXTLEVEL separates levels) into the
// ".hyph" form that the program reads: UTF-8 with a byte-order mark, the two
// minimums on the first two lines, then one pattern per line.
//
// Of several levels only the last is kept: it holds the ordinary patterns,
// the levels before it the patterns of compound-word boundaries. Comments,
// empty lines, other keywords and the non-standard patterns (those with a
// "/" replacement, which the program cannot apply) are left out; patterns are
// trimmed of surrounding white space.
//
// Usage: hyph_convert INPUT.dic OUTPUT.hyph

#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kMaxInputSize = size_t(64) << 20;

std::string_view Trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool IsUtf8Name(std::string_view name) {
    std::string upper;
    for (const char c : name)
        if (c != '-' && c != '_') upper += char(c >= 'a' && c <= 'z' ? c - 32 : c);
    return upper == "UTF8";
}

// The text in UTF-8; false when the encoding is unknown or the text is not
// in it.
bool ToUtf8(std::string_view encoding, std::string_view text, std::string& out) {
    const std::string name(encoding);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == iconv_t(-1)) return false;
    std::string in(text);
    out.assign(in.size() * 4 + 16, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == size_t(-1)) return false;
    out.resize(out.size() - dstLeft);
    return true;
}

bool StartsWithKeyword(std::string_view line, std::string_view keyword) {
    return line.starts_with(keyword) &&
           (line.size() == keyword.size() || line[keyword.size()] == ' ' || line[keyword.size()] == '\t');
}

int Fail(const char* what, const char* file) {
    std::fprintf(stderr, "hyph_convert: %s: %s\n", file, what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hyph_convert INPUT.dic OUTPUT.hyph\n");
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) return Fail("cannot be read", argv[1]);
    std::string bytes;
    bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    if (bytes.size() > kMaxInputSize) return Fail("is too large", argv[1]);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);

    const size_t firstBreak = bytes.find('\n');
    const std::string_view encoding = Trim(std::string_view(bytes).substr(0, firstBreak));
    if (encoding.empty()) return Fail("names no encoding on its first line", argv[1]);
    const std::string_view rest =
            firstBreak == std::string::npos ? std::string_view() : std::string_view(bytes).substr(firstBreak + 1);
    std::string text;
    if (IsUtf8Name(encoding)) {
        // Checked like any other encoding, so that damaged text stops here.
        if (!ToUtf8("UTF-8", rest, text)) return Fail("is not valid UTF-8", argv[1]);
    } else if (!ToUtf8(encoding, rest, text)) {
        return Fail("is not in the encoding its first line names", argv[1]);
    }

    std::string left = "2", right = "2";
    std::vector<std::string_view> patterns;
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(std::move(line));
    for (const std::string& raw : all) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line[0] == '%' || line[0] == '#') continue;
        if (StartsWithKeyword(line, "LEFTHYPHENMIN")) {
            left = std::string(Trim(line.substr(13)));
            continue;
        }
        if (StartsWithKeyword(line, "RIGHTHYPHENMIN")) {
            right = std::string(Trim(line.substr(14)));
            continue;
        }
        if (StartsWithKeyword(line, "NEXTLEVEL")) {
            patterns.clear();
            continue;
        }
        if (StartsWithKeyword(line, "COMPOUNDLEFTHYPHENMIN") || StartsWithKeyword(line, "COMPOUNDRIGHTHYPHENMIN") ||
            StartsWithKeyword(line, "NOHYPHEN"))
            continue;
        if (line.find('/') != std::string_view::npos) continue;
        patterns.push_back(line);
    }
    if (patterns.empty()) return Fail("holds no patterns", argv[1]);

    std::string out = "\xEF\xBB\xBF";
    out += "LEFTHYPHENMIN " + left + "\n";
    out += "RIGHTHYPHENMIN " + right + "\n";
    for (const std::string_view p : patterns) {
        out += p;
        out += '\n';
    }
    const std::string temp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream output(temp, std::ios::binary | std::ios::trunc);
        output.write(out.data(), std::streamsize(out.size()));
        if (!output) return Fail("cannot be written", temp.c_str());
    }
    if (std::rename(temp.c_str(), argv[2]) != 0) return Fail("cannot be put in place", argv[2]);
    return 0;
}
