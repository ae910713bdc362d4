// vlxtool: drives the library from the command line, to try real documents.
//   vlxtool convert IN OUT [--password P]
//                                  open IN, save it in OUT's format by OUT's
//                                  extension: .rtf, .txt, .cod (with the
//                                  password)
//   vlxtool text IN                plain text of the body, UTF-8, with list
//                                  labels as text files have them
//   vlxtool render IN DIR [--dpi N] [--zoom P] [--pages A-B] [--print]
//                                  lay out and paint every page (or pages A
//                                  to B, counted from 1) to DIR/page-NNN.png
//                                  at N dots per inch (24..1200, default 96)
//                                  and P percent (10..500, default 100), as
//                                  the editing view shows them (table
//                                  gridlines, text boundaries) or, with
//                                  --print, as printed; prints the page count
//   vlxtool view IN FILE W H X Y [--zoom P] [--mode M] [--ui-font F]
//                                  paint the document as its window shows
//                                  it into the PNG file: a view W x H
//                                  pixels whose top left is the document
//                                  pixel (X, Y), at P percent (default
//                                  100), in view mode M (0 print layout,
//                                  the default, 1 draft, 2 draft wrapped
//                                  to the window), with the view's gaps
//                                  scaled to an interface font F pixels
//                                  high (default 13, the design height);
//                                  prints the origin, held to the
//                                  document's extent
//   vlxtool info IN [--dump]       key: value lines about the document, its page count last
//   vlxtool edit IN OUT SCRIPT     open IN, carry out the edit script
//                                  (tools/edit_script.h), save it in OUT's
//                                  format by OUT's extension: .rtf or .txt
// A failure prints its reason and exits 1; the wrong arguments of render and
// view give their usage and exit 2.

#include <zlib.h>
#include <cstdlib>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line_paint.h"
#include "document/layout/shape.h"
#include "document/layout/view_options.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "editing/commands.h"
#include "editing/field_operations.h"
#include "formats/default_table.h"
#include "formats/encrypt/encrypt.h"
#include "formats/open.h"
#include "formats/save.h"
#include "formats/text/text_writer.h"
#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "platform/user/user_api.h"
#include "tools/edit_script.h"

namespace {

using namespace vlx;

int Usage() {
    std::fputs(
            "usage: vlxtool convert IN OUT\n"
            "       vlxtool text IN\n"
            "       vlxtool render IN DIR [--dpi N] [--zoom P] [--pages A-B] [--print]\n"
            "       vlxtool view IN FILE W H X Y [--zoom P] [--mode M] [--ui-font F]\n"
            "       vlxtool info IN [--dump]\n"
            "       vlxtool edit IN OUT SCRIPT\n",
            stderr);
    return 1;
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
    if (Open(*doc, options)) return doc;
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
        std::fprintf(stderr, "vlxtool: %s: the output must end in .rtf, .doc, .docx, .txt or .cod\n", out.c_str());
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
    // The fields the program computes show their values for the laid-out
    // document.
    UpdateAutomaticFields(*doc, nullptr, MainTextRange(*doc));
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
    int32_t pictures = 0, shapes = 0, notes = 0, headers = 0, bookmarks = 0;
    for (int32_t i = 0; i < doc.Shapes.Count; ++i) (doc.Shapes.Item(i)->AnchorField ? shapes : pictures) += 1;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField& f = *doc.Fields.Item(i);
        notes += f.Class == kFieldNoteText;
        headers += f.Class == kFieldHeaderFooter;
        bookmarks += f.Class == kFieldBookmark;
    }
    std::printf(
            "tables: %d\ntable rows: %d\npictures: %d\nshapes: %d\nnotes: %d\nheaders and footers: %d\n"
            "bookmarks: %d\n",
            tables, doc.TableRows.Count, pictures, shapes, notes, headers, bookmarks);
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

// The script is read and checked before the document is opened; a line
// that fails stops the run and nothing is saved.
int Edit(const char* in, const std::string& out, const char* scriptPath) {
    const int32_t format = FormatOfFileName(Utf8ToUtf16(out));
    if (format != kFormatRtf && format != kFormatTxt) {
        std::fprintf(stderr, "vlxtool: %s: the output must end in .rtf or .txt\n", out.c_str());
        return 1;
    }
    FILE* file = std::fopen(scriptPath, "rb");
    if (!file) {
        std::fprintf(stderr, "vlxtool: cannot read %s\n", scriptPath);
        return 1;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    try {
        const TEditScript script(text);
        SaveMarks.RunsHidden = true;
        auto doc = OpenFile(in);
        if (!doc) return 1;
        script.Run(*doc);
        if (SaveUnderName(*doc, Utf8ToUtf16(out), format) != kSaveDone) {
            PrintFailure("cannot save " + out, doc->FailureReason);
            return 1;
        }
        doc->CloseFileHandle();
    } catch (const EEditScript& e) {
        PrintFailure(scriptPath, e.what());
        return 1;
    }
    return 0;
}

// ---- render

// A PNG file written row by row (8-bit RGB), so that a page of any height
// needs no image of its own in memory.
class TPngRowWriter {
public:
    TPngRowWriter(const std::string& path, int32_t width, int32_t height)
        : File(std::fopen(path.c_str(), "wb")), Width(width), Row(size_t(width) * 3 + 1) {
        if (!File) return;
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Ok = std::fwrite(kSignature, 1, 8, File) == 8;
        uint8_t header[13]{};
        PutBE32(header, uint32_t(width));
        PutBE32(header + 4, uint32_t(height));
        header[8] = 8;  // bits per channel
        header[9] = 2;  // RGB
        Chunk("IHDR", header, sizeof header);
        Ok = Ok && deflateInit(&Stream, 6) == Z_OK;
        Started = Ok;
    }
    ~TPngRowWriter() {
        if (Started) deflateEnd(&Stream);
        if (File) std::fclose(File);
    }
    TPngRowWriter(const TPngRowWriter&) = delete;
    TPngRowWriter& operator=(const TPngRowWriter&) = delete;

    // One row of pixels 0x00RRGGBB.
    void AddRow(const uint32_t* pixels) {
        Row[0] = 0;  // no filter
        for (int32_t x = 0; x < Width; ++x) {
            const uint32_t p = pixels[x];
            Row[size_t(x) * 3 + 1] = uint8_t(p >> 16);
            Row[size_t(x) * 3 + 2] = uint8_t(p >> 8);
            Row[size_t(x) * 3 + 3] = uint8_t(p);
        }
        Deflate(Row.data(), Row.size(), Z_NO_FLUSH);
    }
    // Ends the data and the file; false when anything failed.
    bool Finish() {
        Deflate(nullptr, 0, Z_FINISH);
        Chunk("IEND", nullptr, 0);
        if (File && std::fclose(File) != 0) Ok = false;
        File = nullptr;
        return Ok;
    }

private:
    static void PutBE32(uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
    }
    void Chunk(const char* type, const uint8_t* data, size_t size) {
        if (!Ok || !File) return;
        uint8_t head[8];
        PutBE32(head, uint32_t(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        if (size) crc = crc32(crc, data, uInt(size));
        uint8_t tail[4];
        PutBE32(tail, uint32_t(crc));
        Ok = std::fwrite(head, 1, 8, File) == 8 && (size == 0 || std::fwrite(data, 1, size, File) == size) &&
             std::fwrite(tail, 1, 4, File) == 4;
    }
    void Deflate(const uint8_t* data, size_t size, int flush) {
        if (!Ok) return;
        Stream.next_in = const_cast<Bytef*>(data);
        Stream.avail_in = uInt(size);
        int result;
        do {
            Stream.next_out = Out;
            Stream.avail_out = sizeof Out;
            result = deflate(&Stream, flush);
            if (result == Z_STREAM_ERROR) {
                Ok = false;
                return;
            }
            const size_t produced = sizeof Out - Stream.avail_out;
            if (produced) Chunk("IDAT", Out, produced);
        } while (Stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }

    FILE* File;
    int32_t Width;
    std::vector<uint8_t> Row;
    z_stream Stream{};
    uint8_t Out[1 << 16];
    bool Ok = false;
    bool Started = false;
};

// Pages are painted in tiles no larger than the back buffer may grow
// (TServiceBitmap::kMaxSide a side) and gathered into bands of whole rows
// of at most this many bytes, which are written out before the next band.
constexpr int64_t kRenderBandBytes = int64_t(64) << 20;

// Lays the document out at the resolution: the zoom that gives dpi x
// percent / 100 pixels per inch on this screen.
void SetRenderResolution(TDoc& doc, int32_t dpi, int32_t percent) {
    const int32_t screen = ScreenPixelsPerInch();
    doc.Zoom = std::max(1, int32_t((int64_t(dpi) * percent + screen / 2) / screen));
    doc.LayoutZoom = doc.Zoom;
    doc.ResX = doc.ResY = std::max(1, MulDiv(screen, doc.Zoom, 100));
    doc.UpdateUnits();
    for (int32_t i = 0; i < doc.PageCount(); ++i) doc.PageAt(i)->UpdateDeviceRects();
}

// Paints page i tile by tile into the back buffer, through its clip
// rectangle, and writes the rows to the PNG file band by band.
bool RenderPage(TDoc& doc, int32_t i, const std::string& path) {
    TPage& page = *doc.PageAt(i);
    const int32_t width = std::max(page.DeviceBounds.Width(), 1);
    const int32_t height = std::max(page.DeviceBounds.Height(), 1);
    const int32_t tileWidth = std::min(width, TServiceBitmap::kMaxSide - 32);
    const int32_t band = int32_t(std::clamp<int64_t>(kRenderBandBytes / (int64_t(width) * 4), 1,
                                                     std::min(height, TServiceBitmap::kMaxSide - 32)));
    TServiceBitmap& buffer = ServiceBitmap();
    buffer.Grow(tileWidth, band);
    if (buffer.Width < tileWidth || buffer.Height < band || !buffer.Bits) {
        std::fprintf(stderr, "vlxtool: no room to paint page %d\n", i + 1);
        return false;
    }
    // A band wider than one tile is gathered here first.
    std::vector<uint32_t> strip(tileWidth < width ? size_t(width) * size_t(band) : 0);
    TPngRowWriter png(path, width, height);
    for (int32_t top = 0; top < height; top += band) {
        const int32_t rows = std::min(band, height - top);
        for (int32_t left = 0; left < width; left += tileWidth) {
            const int32_t columns = std::min(tileWidth, width - left);
            buffer.ResetClip();
            buffer.FillBox(0, 0, columns, rows, PaletteColor(kPalPageBackground));
            buffer.SetClipRect({0, 0, columns, rows});
            HRGN clip = CreateRectRgn(0, 0, columns, rows);
            SelectClipRgn(buffer.DC, clip);
            doc.PaintPage(i, buffer.DC, -left, -top, nullptr, true);
            SelectClipRgn(buffer.DC, nullptr);
            DeleteObject(clip);
            GdiFlush();
            if (strip.empty()) continue;
            for (int32_t y = 0; y < rows; ++y)
                std::memcpy(strip.data() + size_t(y) * size_t(width) + size_t(left),
                            buffer.Bits + size_t(y) * size_t(buffer.Width), size_t(columns) * 4);
        }
        for (int32_t y = 0; y < rows; ++y)
            png.AddRow(strip.empty() ? buffer.Bits + size_t(y) * size_t(buffer.Width)
                                     : strip.data() + size_t(y) * size_t(width));
    }
    buffer.ResetClip();
    if (!png.Finish()) {
        std::fprintf(stderr, "vlxtool: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool ParseNumber(std::string_view text, int32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int RenderUsage(const char* why) {
    std::fprintf(stderr, "vlxtool: %s\nusage: vlxtool render IN DIR [--dpi N] [--zoom P] [--pages A-B] [--print]\n",
                 why);
    return 2;
}

int Render(int argc, char** argv) {
    std::string in, dir;
    int32_t dpi = 96, zoom = 100, first = 1, last = INT32_MAX;
    bool print = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--print") {
            print = true;
        } else if (arg == "--dpi" || arg == "--zoom" || arg == "--pages") {
            if (++i >= argc) return RenderUsage("an option lacks its value");
            const std::string_view value = argv[i];
            if (arg == "--dpi") {
                if (!ParseNumber(value, dpi) || dpi < 24 || dpi > 1200)
                    return RenderUsage("--dpi takes a number from 24 to 1200");
            } else if (arg == "--zoom") {
                if (!ParseNumber(value, zoom) || zoom < kMinZoom || zoom > kMaxZoom)
                    return RenderUsage("--zoom takes a percentage from 10 to 500");
            } else {
                const size_t dash = value.find('-');
                if (dash == std::string_view::npos || !ParseNumber(value.substr(0, dash), first) ||
                    !ParseNumber(value.substr(dash + 1), last) || first < 1 || last < first)
                    return RenderUsage("--pages takes A-B with 1 <= A <= B");
            }
        } else if (arg.starts_with("--")) {
            return RenderUsage("unknown option");
        } else if (in.empty()) {
            in = arg;
        } else if (dir.empty()) {
            dir = arg;
        } else {
            return RenderUsage("too many arguments");
        }
    }
    if (in.empty() || dir.empty()) return RenderUsage("IN and DIR are needed");
    auto doc = OpenFile(in.c_str());
    if (!doc) return 1;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (!std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "vlxtool: cannot make the folder %s\n", dir.c_str());
        return 1;
    }
    doc->PaginateToEnd();
    const int32_t pages = doc->PageCount();
    SetRenderResolution(*doc, dpi, zoom);
    // The pages as the editing view shows them, with the view's guides;
    // printed, as print preview shows them: paper colours, no screen-only
    // guides or shading of the margins.
    doc->PrintPreview = print ? 1 : 0;
    if (print)
        ColorManager().UsePreviewPalette();
    else
        ColorManager().UseDocumentPalette();
    PaintOptions = ViewPaintOptions(print);
    for (int32_t i = first - 1; i < std::min(last, pages); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.png", i + 1);
        if (!RenderPage(*doc, i, (std::filesystem::path(dir) / name).string())) return 1;
    }
    std::printf("pages: %d\n", pages);
    return 0;
}

// ---- view

int ViewUsage(const char* why) {
    std::fprintf(stderr, "vlxtool: %s\nusage: vlxtool view IN FILE W H X Y [--zoom P] [--mode M] [--ui-font F]\n", why);
    return 2;
}

int View(int argc, char** argv) {
    if (argc < 8) return ViewUsage("IN, FILE, W, H, X and Y are needed");
    int32_t width = 0, height = 0, x = 0, y = 0, zoom = 100, mode = kViewPrintLayout, uiFont = kUIDesignFontHeight;
    if (!ParseNumber(argv[4], width) || !ParseNumber(argv[5], height) || width < 1 || height < 1 ||
        width > TServiceBitmap::kMaxSide - 32 || height > TServiceBitmap::kMaxSide - 32)
        return ViewUsage("W and H take a number of pixels from 1 up to the back buffer's side");
    if (!ParseNumber(argv[6], x) || !ParseNumber(argv[7], y)) return ViewUsage("X and Y take numbers");
    for (int i = 8; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg != "--zoom" && arg != "--mode" && arg != "--ui-font") return ViewUsage("unknown option");
        if (++i >= argc) return ViewUsage("an option lacks its value");
        if (arg == "--zoom") {
            if (!ParseNumber(argv[i], zoom) || zoom < kMinZoom || zoom > kMaxZoom)
                return ViewUsage("--zoom takes a percentage from 10 to 500");
        } else if (arg == "--mode") {
            if (!ParseNumber(argv[i], mode) || mode < kViewPrintLayout || mode > kViewDraftWrapped)
                return ViewUsage("--mode takes 0, 1 or 2");
        } else if (!ParseNumber(argv[i], uiFont) || uiFont < 1 || uiFont > 1000) {
            return ViewUsage("--ui-font takes a height from 1 to 1000 pixels");
        }
    }
    auto doc = OpenFile(argv[2]);
    if (!doc) return 1;
    // The view's record of a window of that size: what the window gives
    // the layout.
    TDocFormBase view(*doc);
    view.ClientWidth = width;
    view.ClientHeight = height;
    view.ClientRect = {0, 0, width, height};
    view.UIFontHeight = uiFont;
    view.ScrollBarWidth = GetSystemMetrics(SM_CXVSCROLL);
    doc->Form = &view;
    struct TDetach {
        TDoc& Doc;
        ~TDetach() { Doc.Form = nullptr; }
    } detach{*doc};
    ColorManager().UseDocumentPalette();
    PaintOptions = ViewPaintOptions(false);
    doc->ViewMode = TViewMode(mode);
    doc->SetZoom(zoom);
    doc->PaginateToEnd();
    doc->ArrangePages();
    doc->ScrollTo({x, y});
    doc->Paint(nullptr, nullptr);
    GdiFlush();
    const TServiceBitmap& buffer = ServiceBitmap();
    if (!buffer.Bits || buffer.Width < width || buffer.Height < height) {
        std::fprintf(stderr, "vlxtool: no room to paint the view\n");
        return 1;
    }
    TPngRowWriter png(argv[3], width, height);
    for (int32_t row = 0; row < height; ++row) png.AddRow(buffer.Bits + size_t(row) * size_t(buffer.Width));
    if (!png.Finish()) {
        std::fprintf(stderr, "vlxtool: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("origin: %d %d\n", doc->Scroll.X, doc->Scroll.Y);
    return 0;
}

int Run(int argc, char** argv) {
    // The document services the program installs at start-up that work
    // without a window: a style with a list takes its level's indents.
    InstallListDescriptions();
    // New tables take the rows of the default table.
    InstallDefaultTable();
    // Editing runs through the document commands.
    InstallDocCommands();
    if (argc >= 2 && std::string_view(argv[1]) == "render") return Render(argc, argv);
    if (argc >= 2 && std::string_view(argv[1]) == "view") return View(argc, argv);
    if (argc < 3) return Usage();
    const std::string_view command = argv[1];
    if (command == "convert") return argc < 4 ? Usage() : Convert(argc, argv);
    if (command == "text") return Text(argv[2]);
    if (command == "edit") return argc != 5 ? Usage() : Edit(argv[2], argv[3], argv[4]);
    if (command == "info") return Info(argv[2], argc > 3 && std::string_view(argv[3]) == "--dump");
    return Usage();
}

}  // namespace

// Nothing escapes: a failure anywhere in the program's code ends the tool
// with its message and status 1.
// The tool shows no windows: it runs on the headless display unless the
// caller chose one. This runs before the static start-up of the graphics,
// which reads the display's metrics.
__attribute__((constructor(101))) static void UseHeadlessDisplay() { setenv("VLX_DISPLAY", "headless", 0); }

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
