// vlxtool: drives the library from the command line, to try real documents.
//   vlxtool convert IN OUT         open IN, save it in OUT's format
//   vlxtool text IN                plain text of the body, UTF-8
//   vlxtool render IN DIR [--dpi N] paint every page to DIR/page-NNN.png
//   vlxtool info IN [--dump]       key: value lines about the document
// A command whose part of the program does not exist yet says so and exits 2.

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

int Usage() {
    std::fputs(
        "usage: vlxtool convert IN OUT\n"
        "       vlxtool text IN\n"
        "       vlxtool render IN DIR [--dpi N]\n"
        "       vlxtool info IN [--dump]\n",
        stderr);
    return 1;
}

int NotBuilt(const char* what) {
    std::fprintf(stderr, "vlxtool: %s is not built yet\n", what);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string_view command = argv[1];
    if (command == "convert") return argc < 4 ? Usage() : NotBuilt("opening and saving documents");
    if (command == "text") return NotBuilt("opening documents");
    if (command == "render") return argc < 4 ? Usage() : NotBuilt("pagination and painting");
    if (command == "info") return NotBuilt("opening documents");
    return Usage();
}
