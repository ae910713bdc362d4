// vlxtool: drives the library from the command line, to try real documents.
//   vlxtool convert IN OUT [--password P]
//                                  open IN, save it in OUT's format by OUT's
//                                  extension: .rtf, .txt, .cod (with the
//                                  password)
//   vlxtool text IN                plain text of the body, UTF-8
//   vlxtool render IN DIR [--dpi N] paint every page to DIR/page-NNN.png
//   vlxtool info IN [--dump]       key: value lines about the document
// A command whose part of the program does not exist yet says so and exits 2.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "document/document.h"
#include "formats/encrypt/encrypt.h"
#include "formats/save.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

int Usage() {
    std::fputs(
        "usage: vlxtool convert IN OUT [--password P]\n"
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

// Opens IN into the document; false while opening documents is not built.
bool OpenDocument(TDoc&, const std::u16string&) { return false; }

int Convert(int argc, char** argv) {
    std::string in, out, password;
    bool hasPassword = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--password") {
            if (++i >= argc) return Usage();
            password = argv[i];
            hasPassword = true;
        } else if (in.empty()) {
            in = arg;
        } else if (out.empty()) {
            out = arg;
        } else {
            return Usage();
        }
    }
    if (in.empty() || out.empty()) return Usage();
    const int32_t format = FormatOfFileName(Utf8ToUtf16(out));
    if (format < 0) {
        std::fprintf(stderr, "vlxtool: %s: the output must end in .rtf, .txt or .cod\n", out.c_str());
        return 1;
    }
    if (format == kFormatCod && !hasPassword) {
        std::fprintf(stderr, "vlxtool: an enciphered document (.cod) needs --password\n");
        return 1;
    }
    SaveMarks.RunsHidden = true;
    TDoc doc;
    if (!OpenDocument(doc, Utf8ToUtf16(in))) return NotBuilt("opening documents");
    if (format == kFormatCod) doc.Password = EncryptionManager().EncipherSessionText(password);
    WipeString(password);
    if (SaveUnderName(doc, Utf8ToUtf16(out), format) != kSaveDone) {
        std::fprintf(stderr, "vlxtool: cannot save %s\n", out.c_str());
        return 1;
    }
    doc.CloseFileHandle();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string_view command = argv[1];
    if (command == "convert") return argc < 4 ? Usage() : Convert(argc, argv);
    if (command == "text") return NotBuilt("opening documents");
    if (command == "render") return argc < 4 ? Usage() : NotBuilt("pagination and painting");
    if (command == "info") return NotBuilt("opening documents");
    return Usage();
}
