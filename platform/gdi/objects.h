#pragma once
// Drawing objects behind the handles: the handle table, pens, brushes,
// palettes, bitmaps with their pixel formats, and the base of fonts.
//
// Handles name slots of one process-wide table; a handle carries its slot,
// a generation and its kind, so a deleted, reused or mistyped handle is
// refused instead of dereferenced. Objects are reference counted: a device
// context keeps what it has selected alive even after the handle is deleted,
// as drawing with a deleted but selected pen must not touch freed memory.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/gdi_defs.h"

namespace vlx::platform::gdi {

enum class TObjectKind : uint8_t {
    Pen = 1,
    Brush = 2,
    DC = 3,
    Palette = 4,
    Font = 5,
    Bitmap = 6,
    Region = 7,
    EnhMetafile = 8,
    Metafile = 9,
};

class TGdiObject {
public:
    explicit TGdiObject(TObjectKind kind) : Kind(kind) {}
    virtual ~TGdiObject() = default;
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;

    const TObjectKind Kind;
    bool Stock = false;
    HGDIOBJ Handle = nullptr;  // its entry in the handle table
};

// ---- handle table
HGDIOBJ RegisterObject(std::shared_ptr<TGdiObject> object);
// Removes the entry; the object lives on while anything else holds it.
void UnregisterObject(HGDIOBJ handle);
std::shared_ptr<TGdiObject> LookupObject(HGDIOBJ handle);
// The kind a handle's bits claim (0 for none); the table confirms it.
uint8_t HandleKindBits(HGDIOBJ handle);
size_t LiveObjectCount();

template <class T>
std::shared_ptr<T> Lookup(HGDIOBJ handle) {
    std::shared_ptr<TGdiObject> object = LookupObject(handle);
    if (!object || object->Kind != T::kKind) return nullptr;
    return std::static_pointer_cast<T>(std::move(object));
}

template <class T, class H>
H RegisterAs(std::shared_ptr<T> object) {
    return static_cast<H>(RegisterObject(std::move(object)));
}

// ---- pixel storage
// How the pixels of a surface are coded. 16- and 32-bit pixels use Masks
// (red, green, blue); pixels of 8 bits or fewer index Colors.
struct TPixelFormat {
    int Bpp = 32;
    uint32_t Masks[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<RGBQUAD> Colors;
    // A monochrome device bitmap: blits map its bits through the text and
    // background colours instead of a colour table.
    bool MonoDdb = false;

    bool IsIndexed() const { return Bpp <= 8; }
    bool IsStandard32() const {
        return Bpp == 32 && Masks[0] == 0xFF0000 && Masks[1] == 0x00FF00 && Masks[2] == 0x0000FF;
    }
};

bool operator==(const TPixelFormat& a, const TPixelFormat& b);

// A view of pixel rows; Bits is the first row in memory. Row(y) counts y
// from the top whatever the orientation.
struct TSurface {
    TPixelFormat Format;
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    bool TopDown = true;
    uint8_t* Bits = nullptr;

    uint8_t* Row(int y) const {
        return Bits + static_cast<size_t>(TopDown ? y : Height - 1 - y) * static_cast<size_t>(Stride);
    }
    RECT Bounds() const { return RECT{0, 0, Width, Height}; }
};

// Bitmaps larger than this are refused before anything is allocated.
inline constexpr int kMaxBitmapDimension = 1 << 18;
inline constexpr int64_t kMaxBitmapBytes = int64_t(1) << 30;

// Bytes of a row of Windows DIB layout: whole 32-bit words.
inline int64_t DibStride(int64_t width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

class TDeviceContext;

class TBitmap final : public TGdiObject {
public:
    static constexpr TObjectKind kKind = TObjectKind::Bitmap;
    TBitmap() : TGdiObject(kKind) {}
    ~TBitmap() override;

    TSurface Surface;
    bool IsDib = false;         // a DIB section: its bits are the caller's to address
    BITMAPINFOHEADER Header{};  // as the DIB section was made
    TDeviceContext* SelectedInto = nullptr;

    // Drawing marks what it changed, so a display can copy only that.
    void MarkDirty(const RECT& r);
    RECT TakeDirty();
    uint64_t ChangeCount = 0;

    // Allocates zeroed rows; false when the size is refused.
    bool Allocate(int width, int height, const TPixelFormat& format, bool topDown);

private:
    uint8_t* Memory_ = nullptr;
    RECT Dirty_{};
};

// ---- pens
class TPen final : public TGdiObject {
public:
    static constexpr TObjectKind kKind = TObjectKind::Pen;
    TPen() : TGdiObject(kKind) {}

    UINT Style = PS_SOLID;  // with end cap, join and type bits
    int Width = 1;          // logical units; 0 and 1 are one device pixel
    COLORREF Color = 0;
    bool Extended = false;  // made by ExtCreatePen (reports an EXTLOGPEN)
    bool FollowsDcColor = false;
    UINT BrushStyle = BS_SOLID;
    std::vector<DWORD> UserStyle;

    UINT Dash() const { return Style & PS_STYLE_MASK; }
    bool Geometric() const { return (Style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

// ---- brushes
class TBrush final : public TGdiObject {
public:
    static constexpr TObjectKind kKind = TObjectKind::Brush;
    TBrush() : TGdiObject(kKind) {}

    UINT Style = BS_SOLID;
    COLORREF Color = 0;
    int Hatch = 0;
    bool FollowsDcColor = false;
    int SysColorIndex = -1;            // a system-colour brush
    std::shared_ptr<TBitmap> Pattern;  // private copy of the pattern bitmap
};

// ---- palettes
class TPalette final : public TGdiObject {
public:
    static constexpr TObjectKind kKind = TObjectKind::Palette;
    TPalette() : TGdiObject(kKind) {}

    std::vector<PALETTEENTRY> Entries;
};

// ---- fonts: the drawing layer keeps the slot; text output fills it in.
class TFontObject : public TGdiObject {
public:
    static constexpr TObjectKind kKind = TObjectKind::Font;
    TFontObject() : TGdiObject(kKind) {}
    int StockIndex = -1;
    // What GetObject reports of the font; text output overrides it.
    virtual int Describe(int size, void* buffer) const;
};

// ---- stock objects
std::shared_ptr<TGdiObject> StockObject(int index);
std::shared_ptr<TBitmap> StockBitmap();  // the 1 x 1 monochrome bitmap of a new memory DC

// ---- system colours used by edges, focus rectangles and system brushes.
// The window manager installs its own source; until then fixed defaults.
COLORREF SystemColor(int index);
using TSystemColorSource = COLORREF (*)(int index);
void SetSystemColorSource(TSystemColorSource source);

}  // namespace vlx::platform::gdi
