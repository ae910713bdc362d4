// vlxtool: drives the library from the command line, to try real documents.
//   vlxtool convert IN OUT [--password P]
//                                  open IN, save it in OUT's format by OUT's
//                                  extension: .rtf, .txt, .cod (with the
//                                  password)
//   vlxtool text IN                plain text of the body, UTF-8, with list
//                                  labels as text files have them
//   vlxtool render IN DIR [--dpi N] paint every page to DIR/page-NNN.png
//   vlxtool info IN [--dump]       key: value lines about the document, its page count last
// A command whose part of the program does not exist yet says so and exits 2;
// a failure prints its reason and exits 1.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/encrypt/encrypt.h"
#include "formats/open.h"
#include "formats/save.h"
#include "formats/text/text_writer.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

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

// Prints why a step failed: "vlxtool: what: reason", the reason's lines
// joined.
void PrintFailure(const std::string& what, std::string reason) {
    for (char& c : reason)
        if (c == '\r' || c == '\n') c = ' ';
    if (reason.empty())
        std::fprintf(stderr, "vlxtool: %s\n", what.c_str());
    else
        std::fprintf(stderr, "vlxtool: %s: %s\n", what.c_str(), reason.c_str());
}

// Opens a document through TDoc::Open, detecting its format; says why
// when it cannot.
std::unique_ptr<TDoc> OpenFile(const char* path) {
    auto doc = CreateHiddenDoc();
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.Format = kFormatDetect;
    options.FileName = Utf8ToUtf16(path);
    if (doc->Open(options)) return doc;
    PrintFailure(std::string("cannot open ") + path, doc->FailureReason);
    return nullptr;
}

// The body text: paragraphs end in line breaks, tabs and cell ends are tabs;
// list paragraphs start with their label as a text file shows it.
std::string BodyText(TDoc& doc) {
    std::u16string text;
    auto put = [&text](std::u16string_view units) {
        for (const char16_t c : units) {
            switch (c) {
                case kCharParEnd:
                case kPlainSectionBreak:
                case kPlainRowEnd:
                case kCharLineBreak:
                case kCharPageBreak:
                case kCharColumnBreak: text += u'\n'; break;
                case kCharTab:
                case kPlainCellEnd: text += u'\t'; break;
                case kCharNonBreakingSpace: text += u'\u00A0'; break;
                case kCharNonBreakingHyphen: text += u'\u2011'; break;
                case kCharOptionalHyphen:
                case kCharNoteNumber:
                case kPlainObject: break;
                default: text += c; break;
            }
        }
    };
    const int32_t count = doc.StoryParCounts[kStoryMain];
    for (int32_t i = 0; i < count && i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        put(PlainListLabel(par));
        const TPlainText plain(par);
        put(std::u16string_view(plain.Text, size_t(std::max(par.Length, 0))));
        const char16_t last = par.Length > 0 ? plain.Text[par.Length - 1] : 0;
        if (last != kCharParEnd && last != kPlainSectionBreak && last != kPlainRowEnd && last != kPlainCellEnd)
            text += u'\n';
    }
    return Utf16ToUtf8(text);
}

const char* FormatTag(int32_t format) {
    static const char* const kTags[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
    return format >= 0 && format <= 6 ? kTags[format] : "TXT";
}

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
    auto doc = OpenFile(in.c_str());
    if (!doc) return 1;
    if (format == kFormatCod) doc->Password = EncryptionManager().EncipherSessionText(password);
    WipeString(password);
    if (SaveUnderName(*doc, Utf8ToUtf16(out), format) != kSaveDone) {
        PrintFailure("cannot save " + out, doc->FailureReason);
        return 1;
    }
    doc->CloseFileHandle();
    return 0;
}

int Text(const char* path) {
    auto doc = OpenFile(path);
    if (!doc) return 1;
    const std::string text = BodyText(*doc);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// Tables (runs of table paragraphs in the main text), in-line pictures,
// floating shapes, notes and bookmarks.
void PrintObjectCounts(TDoc& doc) {
    int32_t tables = 0;
    bool inTable = false;
    for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain] && i < doc.Pars.Count; ++i) {
        const bool cell = doc.Par(i)->Format.InTable != 0;
        tables += cell && !inTable;
        inTable = cell;
    }
    int32_t pictures = 0, shapes = 0, notes = 0, bookmarks = 0;
    for (int32_t i = 0; i < doc.Shapes.Count; ++i) (doc.Shapes.Item(i)->AnchorField ? shapes : pictures) += 1;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField& f = *doc.Fields.Item(i);
        notes += f.Class == kFieldNoteText;
        bookmarks += f.Class == kFieldBookmark;
    }
    std::printf("tables: %d\ntable rows: %d\npictures: %d\nshapes: %d\nnotes: %d\nbookmarks: %d\n", tables,
                doc.TableRows.Count, pictures, shapes, notes, bookmarks);
}

int Info(const char* path, bool dump) {
    auto doc = OpenFile(path);
    if (!doc) return 1;
    std::printf("format: %s\n", FormatTag(doc->Format));
    std::printf("paragraphs: %d\n", doc->StoryParCounts[kStoryMain]);
    std::printf("sections: %d\n", doc->Sections.Count);
    std::printf("fields: %d\n", doc->Fields.Count);
    PrintObjectCounts(*doc);
    doc->PaginateToEnd();
    std::printf("pages: %d\n", doc->PageCount());
    if (dump) {
        const std::string text = DumpDocument(*doc, kDumpNoTimes);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string_view command = argv[1];
    if (command == "convert") return argc < 4 ? Usage() : Convert(argc, argv);
    if (command == "text") return Text(argv[2]);
    if (command == "render") return argc < 4 ? Usage() : NotBuilt("pagination and painting");
    if (command == "info") return Info(argv[2], argc > 3 && std::string_view(argv[3]) == "--dump");
    return Usage();
}

}  // namespace

// Nothing escapes: a failure anywhere in the program's code ends the tool
// with its message and status 1.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        PrintFailure(argc > 1 ? std::string(argv[1]) + " failed" : "failed", e.what());
    } catch (...) {
        PrintFailure(argc > 1 ? std::string(argv[1]) + " failed" : "failed", "an unknown error");
    }
    return 1;
}
