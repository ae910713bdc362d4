// Picture shapes made from picture files, and the text area at the caret
// that pasted pictures are fitted into.

#include "editing/picture_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "editing/shape_operations.h"
#include "foundation/message_boxes.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/gif_image.h"
#include "graphics/pictures/graphics.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/picture_files.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"
#include "platform/gdi/metafile_api.h"
#include "platform/kernel/files.h"
#include "platform/kernel/unique_handle.h"

namespace vlx {

namespace {

// Picture files larger than this are not read: no picture the program can
// decode within its memory budget needs more encoded bytes.
constexpr int64_t kMaxPictureFileBytes = kPictureMemoryBudget;
constexpr size_t kSignatureBytes = 24;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Reads a block it does not own.
class TBlockStream final : public TCustomMemoryStream {
public:
    explicit TBlockStream(std::span<const uint8_t> data) {
        SetPointer(const_cast<uint8_t*>(data.data()), int32_t(data.size()));
    }
    int32_t Write(const void*, int32_t) override { return 0; }
};

// Only regular files are read: no folders, devices or pipes (a pipe without
// a writer would hold the reader forever). Links count by what they lead to.
bool IsRegularFile(const std::u16string& fileName) {
    std::error_code ec;
    return !fileName.empty() && std::filesystem::is_regular_file(std::filesystem::path(fileName), ec) && !ec;
}

platform::TFileHandle OpenForReading(const std::u16string& fileName) {
    return platform::TFileHandle(
            CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Up to max bytes from the file's start; fewer when the file is shorter.
bool ReadHead(const std::u16string& fileName, size_t max, std::vector<uint8_t>& out) {
    out.assign(max, 0);
    platform::TFileHandle file = OpenForReading(fileName);
    if (!file.IsOpen()) return false;
    size_t done = 0;
    while (done < max) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), out.data() + done, DWORD(max - done), &read, nullptr)) return false;
        if (read == 0) break;
        done += read;
    }
    out.resize(done);
    return true;
}

// The whole file; false for one that cannot be read or is too large.
bool ReadWholeFile(const std::u16string& fileName, std::vector<uint8_t>& out) {
    out.clear();
    platform::TFileHandle file = OpenForReading(fileName);
    LARGE_INTEGER size{};
    if (!file.IsOpen() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
        size.QuadPart > kMaxPictureFileBytes)
        return false;
    try {
        out.resize(size_t(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t done = 0;
    while (done < out.size()) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), out.data() + done, DWORD(out.size() - done), &read, nullptr) || read == 0) break;
        done += read;
    }
    // A file that shrank while it was read is read as far as it went.
    out.resize(done);
    return !out.empty();
}

bool HasPngSignature(std::span<const uint8_t> head) {
    return head.size() >= sizeof kPngSignature && std::memcmp(head.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// The picture type of a file from its first bytes, else from its extension.
int32_t DetectPictureType(std::span<const uint8_t> head, std::u16string_view fileName) {
    auto at = [&](size_t offset, std::string_view text) {
        return head.size() >= offset + text.size() && std::memcmp(head.data() + offset, text.data(), text.size()) == 0;
    };
    if (HasPngSignature(head)) return kPictureFilePng;
    if (at(0, "GIF")) return kPictureFileGif;
    if (at(6, "JFIF") || at(6, "Exif") || at(0, "\xFF\xD8\xFF\xDB") || at(0, "\xFF\xD8\xFF\xEE"))
        return kPictureFileJpeg;
    return PictureTypeOfFile(fileName);
}

// Width and height of a PNG from its header: the IHDR chunk's big-endian
// values at offsets 16 and 20. False for a header that is cut short, is
// not IHDR, or declares a size no picture reader would allocate.
bool PngHeaderSize(std::span<const uint8_t> head, int32_t& width, int32_t& height) {
    if (head.size() < kSignatureBytes || !HasPngSignature(head) || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
        return false;
    auto big = [&](size_t at) {
        return int64_t(uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
                       uint32_t(head[at + 3]));
    };
    const int64_t w = big(16), h = big(20);
    try {
        CheckPictureSize(w, h);
    } catch (...) {
        return false;
    }
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

// A raster picture as a PNG picture and its encoded bytes.
std::unique_ptr<TPNGImage> ToPng(TBitmap& bitmap, std::vector<uint8_t>& data) {
    auto png = std::make_unique<TPNGImage>();
    png->Assign(&bitmap);
    TMemoryStream stream;
    png->SaveToStream(stream);
    data.assign(stream.Memory, stream.Memory + stream.Size);
    return png;
}

// A picture loaded from a file: the data the shape keeps, its kind, its
// size in pixels and the decoded picture.
struct TLoadedPicture {
    std::vector<uint8_t> Data;  // empty: the file's own bytes
    uint8_t Kind = kPictureNone;
    int32_t Width = 0;
    int32_t Height = 0;
    std::unique_ptr<TPNGImage> Png;
    std::unique_ptr<TJPEGImage> Jpeg;
    std::unique_ptr<TSVGImage> Svg;
    HENHMETAFILE Metafile = nullptr;

    TLoadedPicture() = default;
    TLoadedPicture(const TLoadedPicture&) = delete;
    TLoadedPicture& operator=(const TLoadedPicture&) = delete;
    ~TLoadedPicture() {
        if (Metafile) DeleteEnhMetaFile(Metafile);
    }
    void Reset() {
        Data.clear();
        Kind = kPictureNone;
        Width = Height = 0;
        Png.reset();
        Jpeg.reset();
        Svg.reset();
        if (Metafile) DeleteEnhMetaFile(Metafile);
        Metafile = nullptr;
    }
};

// Loads the file's bytes as a picture of the type; false when they are not
// one (whatever was made goes again).
bool LoadPictureOfType(std::span<const uint8_t> bytes, int32_t type, TLoadedPicture& out) {
    out.Reset();
    try {
        TBlockStream stream(bytes);
        switch (type) {
            case kPictureFileBmp: {
                TBitmap bitmap;
                bitmap.LoadFromStream(stream);
                out.Width = bitmap.GetWidth();
                out.Height = bitmap.GetHeight();
                if (out.Width < 1 || out.Height < 1) return false;
                out.Png = ToPng(bitmap, out.Data);
                out.Kind = kPicturePng;
                break;
            }
            case kPictureFileEmf:
            case kPictureFileWmf: {
                TMetafile metafile;
                metafile.LoadFromStream(stream);
                out.Width = metafile.GetWidth();
                out.Height = metafile.GetHeight();
                if (metafile.GetEmpty() || out.Width < 1 || out.Height < 1) return false;
                // A Windows metafile is kept as the enhanced metafile it was
                // read into.
                TMemoryStream emf;
                metafile.WriteEMF(emf);
                if (emf.Size <= 0) return false;
                out.Data.assign(emf.Memory, emf.Memory + emf.Size);
                out.Metafile = metafile.DetachHandle();
                out.Kind = kPictureMetafile;
                break;
            }
            case kPictureFileJpeg: {
                auto jpeg = std::make_unique<TJPEGImage>();
                jpeg->LoadFromStream(stream);
                out.Width = jpeg->GetWidth();
                out.Height = jpeg->GetHeight();
                if (out.Width < 1 || out.Height < 1) return false;
                out.Jpeg = std::move(jpeg);
                out.Kind = kPictureJpeg;
                break;
            }
            case kPictureFileGif: {
                TGIFImage gif;
                gif.LoadFromStream(stream);
                if (gif.FrameCount() < 1 || gif.GetWidth() < 1) return false;
                TBitmap* first = gif.Frame(0)->Bitmap();
                out.Width = first->GetWidth();
                out.Height = first->GetHeight();
                if (out.Width < 1 || out.Height < 1) return false;
                out.Png = ToPng(*first, out.Data);
                out.Kind = kPicturePng;
                break;
            }
            case kPictureFilePng: {
                auto png = std::make_unique<TPNGImage>();
                png->LoadFromStream(stream);
                out.Width = png->GetWidth();
                out.Height = png->GetHeight();
                if (png->GetEmpty() || out.Width < 1 || out.Height < 1) return false;
                out.Png = std::move(png);
                out.Kind = kPicturePng;
                break;
            }
            case kPictureFileSvg: {
                auto svg = std::make_unique<TSVGImage>();
                svg->LoadFromStream(stream);
                out.Width = svg->GetWidth();
                out.Height = svg->GetHeight();
                if (svg->GetEmpty() || out.Width < 1 || out.Height < 1) return false;
                out.Svg = std::move(svg);
                out.Kind = kPictureSvg;
                break;
            }
            default: return false;
        }
        return true;
    } catch (...) {
        // Damaged data, a size beyond the readers' limit or no memory: the
        // file is not a picture of this type.
        out.Reset();
        return false;
    }
}

// Pixels at 96 per inch as twips.
int32_t PixelsToTwips(int32_t pixels) { return int32_t(std::clamp<int64_t>(int64_t(pixels) * 15, 0, INT32_MAX)); }

}  // namespace

TShape* CreateShapeFromFile(TDoc& doc, std::u16string_view fileName, int32_t type, int32_t flags) {
    const std::u16string name(fileName);
    TShape* added = nullptr;
    std::vector<uint8_t> head;
    if (IsRegularFile(name) && ReadHead(name, kSignatureBytes, head)) {
        auto shape = std::make_unique<TShape>(&doc);
        if (type < kPictureFileBmp || type > kPictureFileSvg) type = DetectPictureType(head, name);
        TDocGraphic& graphic = *shape->Graphic;
        bool ok = false;
        int32_t width = 0, height = 0;
        if ((flags & 2) && HasPngSignature(head)) {
            // Kept as its file and decoded only when it is shown: the size
            // comes from the header.
            ok = PngHeaderSize(head, width, height) && graphic.AssignData(name, {}, (flags & 8) != 0);
            if (ok) graphic.Kind = kPicturePng;
        } else if (std::vector<uint8_t> bytes; ReadWholeFile(name, bytes)) {
            TLoadedPicture picture;
            ok = LoadPictureOfType(bytes, type, picture);
            // Then every raster and metafile type in turn (SVG is never
            // guessed).
            for (int32_t t = kPictureFileBmp; !ok && t <= kPictureFilePng; ++t)
                if (t != type) ok = LoadPictureOfType(bytes, t, picture);
            if (ok) {
                // Pictures kept as they came may use the file itself.
                if (picture.Data.empty())
                    ok = (flags & 8) ? graphic.AssignData(name, {}, true) : graphic.AssignData(bytes);
                else
                    ok = graphic.AssignData(picture.Data);
            }
            if (ok) {
                graphic.Kind = picture.Kind;
                width = picture.Width;
                height = picture.Height;
                if (!(flags & 2)) {
                    // The decoded picture stays (and counts in the budget).
                    graphic.Png = std::move(picture.Png);
                    graphic.Jpeg = std::move(picture.Jpeg);
                    graphic.Svg = std::move(picture.Svg);
                    graphic.Metafile = picture.Metafile;
                    picture.Metafile = nullptr;
                    if (graphic.Png || graphic.Jpeg || graphic.Svg || graphic.Metafile) {
                        graphic.Unloaded = 0;
                        graphic.LoadedSize = graphic.ComputeLoadedSize();
                        PictureMemoryTotal += graphic.LoadedSize;
                    }
                }
            }
        }
        if (ok) {
            shape->PictureWidth = width;
            shape->PictureHeight = height;
            shape->Props.NaturalWidth = PixelsToTwips(width);
            shape->Props.NaturalHeight = PixelsToTwips(height);
            if (!(flags & 4)) shape->Props.SetValue(kSpLockAspectRatio, 1);
            PlaceNewShape(doc, *shape);
            added = doc.AddShape(std::move(shape));
        }
    }
    if (!added && !(flags & 1))
        ShowMsg("Error opening picture \"" + Utf16ToUtf8(fileName) + "\".", kMsgError, kButtonsOK);
    return added;
}

SIZE CaretTextArea(TDoc& doc) {
    TPageParams params;
    doc.CaretPageParams(params);
    SIZE area{params[kTextWidth], params[kPageHeight] - params[kMarginTop] - params[kMarginBottom]};
    // A laid-out paragraph in a page view, or in a table, has the width of
    // the box that holds it (its first line's, or its drop cap line's).
    const int32_t p = doc.Caret.Par;
    if (p < 0 || p >= doc.Pars.Count) return area;
    const TPar& par = *doc.Par(p);
    if (!(par.Flags & kParLaidOut) || par.LineCount() == 0) return area;
    if (doc.ViewMode != kViewPrintLayout && !IsTablePar(doc, p)) return area;
    const TLine* line = par.LineAt(0);
    for (int32_t i = 0; i < par.LineCount(); ++i)
        if (par.LineAt(i)->Flags & kLineDropCap) {
            line = par.LineAt(i);
            break;
        }
    if (const auto* box = static_cast<const TBox*>(line->Box))
        area.cx = std::max(box->Bounds.Width() - box->Insets.Left - box->Insets.Right, 0);
    return area;
}

}  // namespace vlx
