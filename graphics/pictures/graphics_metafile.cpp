// Metafile pictures: enhanced metafiles and placeable Windows metafiles.

#include "graphics/pictures/graphics.h"

#include <cstring>
#include <vector>

#include "foundation/exception.h"
#include "foundation/numeric.h"

namespace vlx {

// ReadWMF consults these for data without a placeable header; a nonzero width there makes it take
// both dimensions from here instead of its built-in default.
int32_t WMFDefaultWidthEMU = 0;
int32_t WMFDefaultHeightEMU = 0;

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Zeroes the header first, so a failed read leaves no stale values. The first 88 bytes end with
// szlMillimeters, the last field this code uses, so a header of at least that length is enough. A
// null handle yields false.
bool ReadHeader(HENHMETAFILE handle, ENHMETAHEADER& header) {
    header = ENHMETAHEADER{};
    return handle && GetEnhMetaFileHeader(handle, sizeof(header), &header) >= 88;
}

}  // namespace

// Both extensions give the same class, because LoadFromStream chooses the reader from the data and
// not from the file name. The comparison is case-sensitive, so the extension must already be in
// lower case.
TGraphic* NewMetafileGraphic(std::u16string_view extension) {
    if (extension == u"emf" || extension == u"wmf") return new TMetafile;
    return nullptr;
}

// Covers bytes 0 to 19, leaving out the checksum's own word at offset 20. The two key words alone
// give 0xCDD7 ^ 0x9AC6 = 0x5711, and the remaining eight words are folded into that.
uint16_t PlaceableChecksum(const uint8_t* header) {
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= Get16(header + 2 * i);
    return sum;
}

// The image owns both handles. DetachHandle sets Handle to null, which is what keeps a metafile
// handed to a caller from being deleted here.
TMetafileImage::~TMetafileImage() {
    if (Handle) DeleteEnhMetaFile(Handle);
    DeletePaletteHandle(Palette);
}

// ---- TMetafile

TMetafile::TMetafile() {
    Transparent = 1;
    Assign(nullptr);
}

TMetafile::~TMetafile() {
    if (Image) Image->Release();
}

// Gives the metafile a blank image with one reference. The old image is released only after the
// new one exists, and it lives on if another metafile still holds it.
void TMetafile::NewImage() {
    auto* image = new TMetafileImage;
    image->Reference();
    if (Image) Image->Release();
    Image = image;
}

// Copying from another metafile shares its image and only raises the reference count; the setters
// call MakeImageUnique before they change a size or handle. A null source resets to a blank image
// that will be saved as an enhanced metafile.
void TMetafile::Assign(TPersistent* source) {
    if (!source || dynamic_cast<TMetafile*>(source)) {
        const HPALETTE old = Image ? Image->Palette : nullptr;
        if (!source) {
            NewImage();
            Enhanced = 1;
        } else {
            auto* m = static_cast<TMetafile*>(source);
            if (m == this) return;
            if (m->Image) m->Image->Reference();
            if (Image) Image->Release();
            Image = m->Image;
            Enhanced = m->Enhanced;
        }
        const HPALETTE now = GetPalette();
        // The old palette is compared by handle value alone, since the image that owned it may
        // already be gone. The flag is set when there is a palette now and it is not the former
        // one.
        PaletteModified = now != old && now != nullptr;
        Changed(this);
        return;
    }
    TGraphic::Assign(source);
}

void TMetafile::Draw(TCanvas* canvas, const RECT& rect) {
    if (!Image) return;
    HDC dc = canvas->GetHandle();
    HPALETTE palette = GetPalette();
    HPALETTE old = nullptr;
    if (palette) {
        // The palette is selected as a background palette, so drawing does not take over the
        // system colours. The previous one is put back after playing, because the image still owns
        // this palette and may delete it later.
        old = SelectPalette(dc, palette, TRUE);
        RealizePalette(dc);
    }
    // The play rectangle includes its right and bottom edges.
    const RECT play{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
    PlayEnhMetaFile(dc, Image->Handle, &play);
    if (old) SelectPalette(dc, old, TRUE);
    canvas->Changed();
}

int32_t TMetafile::GetWidth() {
    if (!Image) NewImage();
    const TMetafileImage* image = Image;
    // A metafile read from Windows metafile data is sized by the screen's resolution: 2540
    // hundredths of a millimetre is one inch and so gives PixelsPerInch pixels.
    if (image->Inch) return MulDiv(image->MMWidth, PixelsPerInch, 2540);
    ENHMETAHEADER h;
    if (!ReadHeader(image->Handle, h)) return image->PixelWidth;
    // An enhanced metafile is sized by the device it was recorded for. With a device 1920 pixels
    // and 508 mm wide, a width of 2540 gives 2540 * 1920 / 50800 = 96 pixels. Without a readable
    // header the requested pixel width is returned.
    return MulDiv(image->MMWidth, h.szlDevice.cx, h.szlMillimeters.cx * 100);
}

int32_t TMetafile::GetHeight() {
    if (!Image) NewImage();
    const TMetafileImage* image = Image;
    if (image->Inch) return MulDiv(image->MMHeight, PixelsPerInch, 2540);
    ENHMETAHEADER h;
    if (!ReadHeader(image->Handle, h)) return image->PixelHeight;
    return MulDiv(image->MMHeight, h.szlDevice.cy, h.szlMillimeters.cy * 100);
}

int32_t TMetafile::GetMMWidth() {
    if (!Image) NewImage();
    return Image->MMWidth;
}

int32_t TMetafile::GetMMHeight() {
    if (!Image) NewImage();
    return Image->MMHeight;
}

void TMetafile::SetMMWidth(int32_t value) {
    if (!Image) NewImage();
    Image->PixelWidth = 0;
    if (Image->MMWidth == value) return;
    // Assign may have shared this image, so it is copied before the size is written; otherwise the
    // other holders would change size too.
    MakeImageUnique();
    Image->MMWidth = value;
    Changed(this);
}

void TMetafile::SetMMHeight(int32_t value) {
    if (!Image) NewImage();
    Image->PixelHeight = 0;
    if (Image->MMHeight == value) return;
    MakeImageUnique();
    Image->MMHeight = value;
    Changed(this);
}

// The inverse of GetWidth and GetHeight, with the same three cases: units per inch, device of the
// recorded header, or no metafile yet. In the last case the pixels are just kept, and
// TMetafileCanvas converts them when recording starts.
void TMetafile::SetPixelSize(int32_t width, int32_t height) {
    MakeImageUnique();
    TMetafileImage* image = Image;
    ENHMETAHEADER h;
    if (image->Inch) {
        image->MMWidth = MulDiv(width, 2540, PixelsPerInch);
        image->MMHeight = MulDiv(height, 2540, PixelsPerInch);
    } else if (ReadHeader(image->Handle, h)) {
        image->MMWidth = MulDiv(width, h.szlMillimeters.cx * 100, h.szlDevice.cx);
        image->MMHeight = MulDiv(height, h.szlMillimeters.cy * 100, h.szlDevice.cy);
    } else {
        image->PixelWidth = width;
        image->PixelHeight = height;
    }
}

// Builds the palette on first request and keeps it in the image, which owns it; callers must not
// delete it. Null means no handle or no palette entries.
HPALETTE TMetafile::GetPalette() {
    if (!Image || !Image->Handle) return nullptr;
    if (Image->Palette) return Image->Palette;
    UINT count = GetEnhMetaFilePaletteEntries(Image->Handle, 0, nullptr);
    if (count == 0 || count == GDI_ERROR) return nullptr;
    // Keeps the count within the 256 entries reserved below. A count such as 512 becomes 0 here,
    // which is why zero is tested a second time.
    if (count > 256) count &= 0xFF;
    if (count == 0) return nullptr;
    // Laid out like LOGPALETTE, whose own declaration has room for a single entry, but with space
    // for the largest palette accepted.
    struct {
        WORD Version;
        WORD Count;
        PALETTEENTRY Entries[256];
    } pal{0x300, WORD(count), {}};
    GetEnhMetaFilePaletteEntries(Image->Handle, count, pal.Entries);
    Image->Palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal));
    return Image->Palette;
}

void TMetafile::SetHandle(HENHMETAFILE handle) {
    ENHMETAHEADER h{};
    // The check comes before any change, so a refused handle leaves the present picture intact and
    // still belongs to the caller.
    if (handle && !ReadHeader(handle, h)) Abort();
    MakeImageUnique();
    TMetafileImage* image = Image;
    if (image->Handle && image->Handle != handle) DeleteEnhMetaFile(image->Handle);
    // The cached palette was derived from the former metafile. Clearing it lets the GetPalette
    // call below build one from the new handle.
    DeletePaletteHandle(image->Palette);
    image->Palette = nullptr;
    image->Handle = handle;
    image->PixelWidth = image->PixelHeight = 0;
    // The frame rectangle is in hundredths of a millimetre, the unit of MMWidth, so it needs no
    // conversion.
    image->MMWidth = handle ? h.rclFrame.right - h.rclFrame.left : 0;
    image->MMHeight = handle ? h.rclFrame.bottom - h.rclFrame.top : 0;
    PaletteModified = GetPalette() != nullptr;
    Changed(this);
}

HENHMETAFILE TMetafile::DetachHandle() {
    // If the image is shared, the caller receives a handle of its own copy, and the other
    // metafiles keep theirs.
    MakeImageUnique();
    HENHMETAFILE handle = Image->Handle;
    Image->Handle = nullptr;
    return handle;
}

// Copy on write: an image with a single reference is kept as it is, a shared one is duplicated.
// The palette is not copied, because each image deletes its own; GetPalette rebuilds it from the
// copied handle.
void TMetafile::MakeImageUnique() {
    if (!Image) {
        NewImage();
        return;
    }
    if (Image->RefCount < 2) return;
    const TMetafileImage* old = Image;
    auto* image = new TMetafileImage;
    image->Reference();
    image->Handle = old->Handle ? CopyEnhMetaFileW(old->Handle, nullptr) : nullptr;
    image->MMWidth = old->MMWidth;
    image->MMHeight = old->MMHeight;
    image->Inch = old->Inch;
    image->PixelWidth = old->PixelWidth;
    image->PixelHeight = old->PixelHeight;
    Image->Release();
    Image = image;
}

// Looks for a first record of type 1 (EMR_HEADER) and the signature at offset 40, then restores
// the position so the chosen reader starts at the same byte. A stream with 100 bytes or fewer left
// is not taken as enhanced.
bool TMetafile::IsEMFStream(TStream& stream) {
    const int32_t position = stream.GetPosition();
    if (stream.GetSize() - position <= 100) return false;
    uint8_t header[100];
    stream.ReadBuffer(header, 100);
    stream.SetPosition(position);
    return Get32(header) == 1 && Get32(header + 40) == kEmfSignature;
}

void TMetafile::LoadFromStream(TStream& stream) {
    if (IsEMFStream(stream))
        ReadEMF(stream);
    else
        ReadWMF(stream, stream.GetSize() - stream.GetPosition());
    PaletteModified = GetPalette() != nullptr;
    Changed(this);
}

void TMetafile::SaveToStream(TStream& stream) {
    if (!Image) return;
    if (Enhanced)
        WriteEMF(stream);
    else
        WriteWMF(stream);
}

void TMetafile::ReadEMF(TStream& stream) {
    // Starting from a blank image detaches this metafile from any shared one, so the fields can be
    // filled in directly. After a failed read the metafile stays blank.
    NewImage();
    std::vector<uint8_t> data(100);
    stream.ReadBuffer(data.data(), 100);
    // Offset 48 holds the length of the whole metafile, including the 100 bytes already read. It
    // is checked against the stream before the buffer grows: a length of 5000 needs 4900 more
    // bytes.
    const uint32_t total = Get32(data.data() + 48);
    const int64_t remaining = int64_t(stream.GetSize()) - stream.GetPosition();
    if (Get32(data.data() + 40) != kEmfSignature || total <= 100 || int64_t(total) - 100 > remaining) Abort();
    data.resize(total);
    stream.ReadBuffer(data.data() + 100, int32_t(total - 100));
    HENHMETAFILE handle = SetEnhMetaFileBits(total, data.data());
    ENHMETAHEADER h;
    if (!handle || !ReadHeader(handle, h)) {
        if (handle) DeleteEnhMetaFile(handle);
        Abort();
    }
    Image->Handle = handle;
    Image->Inch = 0;
    Image->MMWidth = h.rclFrame.right - h.rclFrame.left;
    Image->MMHeight = h.rclFrame.bottom - h.rclFrame.top;
    Enhanced = 1;
}

void TMetafile::ReadWMF(TStream& stream, int32_t size) {
    NewImage();
    if (size < 22) Abort();
    uint8_t header[22];
    stream.ReadBuffer(header, 22);
    const bool placeable = Get32(header) == kPlaceableKey;
    if (placeable) {
        size -= 22;
    } else {
        // Without the placeable key these 22 bytes belong to the metafile itself, so they are read
        // again as data.
        stream.Seek(-22, soFromCurrent);
        std::memset(header, 0, sizeof(header));
    }
    const int32_t available = std::min<int32_t>(size, stream.GetSize() - stream.GetPosition());
    std::vector<uint8_t> data(static_cast<size_t>(std::max(available, 0)));
    if (!data.empty()) stream.ReadBuffer(data.data(), int32_t(data.size()));
    TMetafileImage* image = Image;
    image->Inch = Get16(header + 14);
    if (placeable) {
        if (image->Inch == 0) image->Inch = 96;
        // The bounds are signed 16-bit values and may be negative. A box from -720 to 720 at 1440
        // units per inch is 1440 units wide, which gives 2540, or one inch.
        const int16_t left = int16_t(Get16(header + 6)), top = int16_t(Get16(header + 8));
        const int16_t right = int16_t(Get16(header + 10)), bottom = int16_t(Get16(header + 12));
        image->MMWidth = MulDiv(right - left, 2540, image->Inch);
        image->MMHeight = MulDiv(bottom - top, 2540, image->Inch);
    } else {
        image->Inch = 96;
        if (WMFDefaultWidthEMU != 0) {
            image->MMWidth = MulDiv(MulDiv(2540, WMFDefaultWidthEMU, 914400), 100, 96);
            image->MMHeight = MulDiv(MulDiv(2540, WMFDefaultHeightEMU, 914400), 100, 96);
        } else {
            // With no size to go by, 100 units at 96 per inch are assumed: 2540 * 100 / 96 rounds
            // to 2646, or 26.46 mm.
            image->MMWidth = image->MMHeight = MulDiv(2540, 100, 96);
        }
    }
    const METAFILEPICT picture{MM_ANISOTROPIC, image->MMWidth, image->MMHeight, nullptr};
    HENHMETAFILE handle =
            data.empty() ? nullptr : SetWinMetaFileBits(UINT(data.size()), data.data(), nullptr, &picture);
    if (!handle) Abort();
    image->Handle = handle;
    // SaveToStream will write the picture as a Windows metafile again, although it is held as an
    // enhanced one.
    Enhanced = 0;
}

void TMetafile::WriteEMF(TStream& stream) {
    if (!Image->Handle) return;
    // The first call asks for the size and the second fetches the bytes; if either fails, nothing
    // is written.
    const UINT size = GetEnhMetaFileBits(Image->Handle, 0, nullptr);
    if (size == 0) return;
    std::vector<uint8_t> data(size);
    if (GetEnhMetaFileBits(Image->Handle, size, data.data()) != size) return;
    stream.WriteBuffer(data.data(), int32_t(size));
}

// The header's extent is given in its own units per inch, so the picture
// keeps its size whatever the screen resolution.
void TMetafile::WriteWMF(TStream& stream) {
    const int32_t inch = Image->Inch ? Image->Inch : 96;
    uint8_t header[22]{};
    const uint32_t key = kPlaceableKey;
    Put16(header, key & 0xFFFF);
    Put16(header + 2, key >> 16);
    // Left and top stay zero, so right and bottom equal the extent: an MMWidth of 2540 at 96 units
    // per inch is stored as 96.
    Put16(header + 10, uint32_t(MulDiv(Image->MMWidth, inch, 2540)));
    Put16(header + 12, uint32_t(MulDiv(Image->MMHeight, inch, 2540)));
    Put16(header + 14, uint32_t(inch));
    // Must come after the other fields, since the checksum covers them.
    Put16(header + 20, PlaceableChecksum(header));
    if (!Image->Handle) return;
    const UINT size = GetWinMetaFileBits(Image->Handle, 0, nullptr, MM_ANISOTROPIC, ScreenDC);
    if (size == 0) return;
    std::vector<uint8_t> data(size);
    if (GetWinMetaFileBits(Image->Handle, size, data.data(), MM_ANISOTROPIC, ScreenDC) != size) return;
    // The header is held back until the conversion has succeeded, so a failed one leaves the
    // stream untouched.
    stream.WriteBuffer(header, 22);
    stream.WriteBuffer(data.data(), int32_t(size));
}

// ---- recording

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, HDC referenceDC) : Metafile(metafile) {
    HDC ref = referenceDC ? referenceDC : ScreenDC;
    metafile->MakeImageUnique();
    TMetafileImage* image = metafile->Image;
    if (image->MMWidth == 0) {
        image->MMWidth = image->PixelWidth ? MulDiv(image->PixelWidth, GetDeviceCaps(ref, HORZSIZE) * 100,
                                                    GetDeviceCaps(ref, HORZRES))
                                           : GetDeviceCaps(ref, HORZSIZE) * 100;
    }
    if (image->MMHeight == 0) {
        image->MMHeight = image->PixelHeight ? MulDiv(image->PixelHeight, GetDeviceCaps(ref, VERTSIZE) * 100,
                                                      GetDeviceCaps(ref, VERTRES))
                                             : GetDeviceCaps(ref, VERTSIZE) * 100;
    }
    const RECT frame{0, 0, image->MMWidth, image->MMHeight};
    HDC dc = CreateEnhMetaFileW(ref, nullptr, &frame, nullptr);
    if (!dc) throw Exception("Cannot record a metafile");
    SetHandle(dc);
}

TMetafileCanvas::~TMetafileCanvas() {
    HDC dc = GetHandle();
    // The canvas lets go of the device context before CloseEnhMetaFile ends it. Should closing
    // fail, the null handle makes SetHandle empty the metafile.
    SetHandle(nullptr);
    HENHMETAFILE handle = CloseEnhMetaFile(dc);
    try {
        Metafile->SetHandle(handle);
    } catch (const Exception&) {
        if (handle) DeleteEnhMetaFile(handle);
    }
}

}  // namespace vlx
