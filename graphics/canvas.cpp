/*
 * Wraps GDI fonts, pens, brushes and device contexts so that equal objects share one handle and a
 * canvas selects them only when drawing needs them. A setter builds a new description and hands it
 * to its TResourceMan, which finds or adds a counted resource; the GDI handle is made at the first
 * GetHandle. A change notifies the owning canvas, which puts a stock object into its DC before the
 * old resource can be deleted. RequiredState then selects what is missing at the next drawing
 * call. InitGraphics must have run before the caches are used, so the constructors call it.
 */
#include "graphics/canvas.h"
#include "graphics/ui_percent.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/assert.h"
#include "foundation/encoding.h"
#include "foundation/exception.h"
#include "foundation/list.h"
#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "graphics/back_buffer.h"
#include "graphics/drawing_helpers.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/gdi/objects.h"
#include "platform/user/user_api.h"

namespace vlx {

// Descriptions are hashed and compared as raw bytes, so padding would let equal ones differ.
static_assert(sizeof(TFontData) == 80 && std::has_unique_object_representations_v<TFontData>);
static_assert(sizeof(TPenData) == 16 && std::has_unique_object_representations_v<TPenData>);
static_assert(sizeof(TBrushData) == 16 && std::has_unique_object_representations_v<TBrushData>);
static_assert(sizeof(TFontData) <= kMaxResourceData);

HDC ScreenDC = nullptr;
int32_t ScreenLogPixels = 96;
// The screen resolution scaled by the user-interface percentage; font sizes in points are
// converted with it.
int32_t PixelsPerInch = 96;
HPEN StockPenHandle = nullptr;
HBRUSH StockBrushHandle = nullptr;
HFONT StockFontHandle = nullptr;
HPALETTE SystemPalette16 = nullptr;
// Holds the live canvases, so that RefreshSystemColors can reach their DCs.
TList* CanvasList = nullptr;

TResourceMan* FontCache = nullptr;
TResourceMan* PenCache = nullptr;
TResourceMan* BrushCache = nullptr;

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// InitGraphics fills in the height and face; TFont's constructor and SetHandle start from it.
TFontData DefaultFontData;
const TPenData kDefaultPenData;
const TBrushData kDefaultBrushData;

// The pairs are the colour asked for and its brush. A non-null pointer also tells InitScreenValues
// that it has run before.
std::vector<std::pair<int32_t, HBRUSH>>* SolidBrushes = nullptr;

// The system's message font, from the window layer's non-client metrics,
// scaled by the user-interface percentage; the usual 9-point face when the
// metrics cannot be read.
void SystemMessageFont(int32_t& height, std::u16string& faceName) {
    NONCLIENTMETRICSW metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0]) {
        height = metrics.lfMessageFont.lfHeight;
        faceName = metrics.lfMessageFont.lfFaceName;
    } else {
        // A negative height asks GDI for a character height without internal leading: 9 points at
        // 96 dots per inch give -12.
        height = -MulDiv(9, ScreenLogPixels, 72);
        faceName = u"Segoe UI";
    }
    // At 125 percent a height of -12 becomes -15.
    ScaleByUIPercent(height);
}

// Copies a face name into a description's field: at most 31 units, never
// half a surrogate pair, the rest NUL.
void PutFaceName(TFontData& data, std::u16string_view name) {
    // The whole field takes part in the cache's comparison, so leftovers of a longer name would
    // make equal fonts differ.
    std::fill(std::begin(data.FaceName), std::end(data.FaceName), u'\0');
    size_t n = std::min<size_t>(name.size(), kFaceNameLength - 1);
    // Only a cut name is checked; a name that fits is copied as it is.
    if (n > 0 && n < name.size() && IsHighSurrogate(name[n - 1])) --n;
    std::copy_n(name.begin(), n, data.FaceName);
}

// The 16 standard colours: black, maroon, green, olive, navy, purple, teal,
// grey, silver, red, lime, yellow, blue, fuchsia, aqua, white.
constexpr COLORREF kStandard16[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                      RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
                                      RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                                      RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

HPALETTE MakeSystemPalette16() {
    // Laid out like a LOGPALETTE, but with room for all 16 entries.
    struct {
        WORD Version;
        WORD Count;
        PALETTEENTRY Entries[16];
    } pal{0x300, 16, {}};
    for (int i = 0; i < 16; ++i)
        pal.Entries[i] =
                PALETTEENTRY{GetRValue(kStandard16[i]), GetGValue(kStandard16[i]), GetBValue(kStandard16[i]), 0};
    // A screen with a palette lends its own entries for the first and the
    // last eight slots.
    const int size = GetDeviceCaps(ScreenDC, SIZEPALETTE);
    // With fewer than 16 palette entries the standard colours above stay.
    if (size >= 16) {
        PALETTEENTRY sys[256]{};
        const int n = std::min(size, 256);
        GetSystemPaletteEntries(ScreenDC, 0, UINT(n), sys);
        for (int i = 0; i < 8; ++i) pal.Entries[i] = sys[i];
        // Silver in the screen's slot 7 belongs in slot 8 here, so the two middle colours change
        // places. With 256 entries, slot 7 takes entry 248, slot 8 takes entry 7 and slots 9 to 15
        // take entries 249 to 255.
        if (RGB(sys[7].peRed, sys[7].peGreen, sys[7].peBlue) == RGB(192, 192, 192)) {
            pal.Entries[7] = sys[n - 8];
            pal.Entries[8] = sys[7];
            for (int i = 0; i < 7; ++i) pal.Entries[9 + i] = sys[n - 7 + i];
        } else {
            for (int i = 0; i < 8; ++i) pal.Entries[8 + i] = sys[n - 8 + i];
        }
    }
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal));
}

// GDI takes text lengths as int, so longer texts are cut to INT_MAX units.
int32_t ClampedLength(size_t n) { return int32_t(std::min<size_t>(n, INT_MAX)); }

}  // namespace

// ---- the user-interface percentage

namespace {
int32_t uiPercent = 100;
}  // namespace

int32_t UIPercent() { return uiPercent; }

// Values outside 100 to 150 mean no scaling: 175 gives 100, not 150. PixelsPerInch and the default
// font read the percentage only in the first InitGraphics, so a later change does not reach them.
void SetUIPercent(int32_t percent) { uiPercent = percent >= 100 && percent <= 150 ? percent : 100; }

void ScaleByUIPercent(int32_t& value, int32_t cap) {
    const int32_t percent = UIPercent();
    if (percent == 100) return;
    // A cap of 0 means none. At 150 percent with a cap of 120, the value 10 becomes 12.
    const int32_t factor = cap != 0 && cap <= percent ? cap : percent;
    value = MulDiv(value, factor, 100);
}

// ---- start-up and shutdown

namespace {

// The screen values that need no desktop: they are there from the unit's
// static initialisation on, before the first graphics object is made. What
// asks the desktop (and so chooses the display driver) waits for
// InitGraphics. A shutdown lets them be made again, for a program that starts
// anew in the same process.
bool screenValuesMade = false;

void InitScreenValues() {
    if (screenValuesMade) return;
    screenValuesMade = true;
    ScreenDC = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ScreenLogPixels = ScreenDC ? GetDeviceCaps(ScreenDC, LOGPIXELSY) : 0;
    // Without a display DC or a usable answer, 96 keeps later divisions by the resolution valid.
    if (ScreenLogPixels <= 0) ScreenLogPixels = 96;
    // Made again after a shutdown, the values keep the scaled resolution
    // that the first start set.
    if (!SolidBrushes) {
        PixelsPerInch = ScreenLogPixels;
        SolidBrushes = new std::vector<std::pair<int32_t, HBRUSH>>;
    }
    // Reads the palette through ScreenDC, which therefore has to be made first.
    SystemPalette16 = MakeSystemPalette16();
    StockPenHandle = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    StockBrushHandle = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    StockFontHandle = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

struct TScreenValues {
    TScreenValues() { InitScreenValues(); }
} screenValues;

}  // namespace

void InitGraphics() {
    InitScreenValues();
    // Stays set across ShutdownGraphics: a later call makes the screen values again but keeps the
    // caches, the default font and the canvas list.
    static bool started = false;
    if (started) return;
    started = true;
    PixelsPerInch = ScreenLogPixels;
    ScaleByUIPercent(PixelsPerInch);
    int32_t height = 0;
    std::u16string face;
    SystemMessageFont(height, face);
    DefaultFontData.Height = height;
    PutFaceName(DefaultFontData, face);
    // A font's colour is kept in TFont, not in the description, hence no colour offset.
    FontCache = new TResourceMan(sizeof(TFontData), -1);
    // The offset lets DropSystemColorHandles find the colour in the raw bytes.
    PenCache = new TResourceMan(sizeof(TPenData), offsetof(TPenData, Color));
    BrushCache = new TResourceMan(sizeof(TBrushData), offsetof(TBrushData, Color));
    CanvasList = new TList;
    InitDrawingMetrics();
}

// Frees the screen values and shared brushes but leaves the caches and CanvasList in place,
// because InitGraphics makes those only once.
void ShutdownGraphics() {
    ReleaseAllBitmapDCs();
    if (SolidBrushes) {
        for (const auto& [color, brush] : *SolidBrushes) DeleteObject(brush);
        // The vector is emptied but not deleted: its presence keeps InitScreenValues from
        // resetting the scaled PixelsPerInch.
        SolidBrushes->clear();
    }
    if (SystemPalette16) DeleteObject(SystemPalette16);
    SystemPalette16 = nullptr;
    if (ScreenDC) DeleteDC(ScreenDC);
    ScreenDC = nullptr;
    screenValuesMade = false;
}

// ---- colours and shared brushes

COLORREF ColorToRGB(int32_t color) {
    // A negative value names a system colour by its low byte: 0x8000000F asks for index 15.
    if (color < 0) return platform::gdi::SystemColor(color & 0xFF);
    return COLORREF(color);
}

void DeletePaletteHandle(HPALETTE palette) {
    // The shared 16-colour palette belongs to this unit and goes only in ShutdownGraphics.
    if (palette && palette != SystemPalette16) DeleteObject(palette);
}

// The brush stays owned by the list until ShutdownGraphics, so callers must not delete it. The
// colour goes to GDI as given, without the system colour lookup of ColorToRGB.
HBRUSH GetSolidBrush(int32_t color) {
    InitGraphics();
    for (const auto& [c, brush] : *SolidBrushes)
        if (c == color) return brush;
    HBRUSH brush = CreateSolidBrush(COLORREF(color));
    // A failed brush is not stored, so the next request tries again.
    if (brush) SolidBrushes->emplace_back(color, brush);
    return brush;
}

void RefreshSystemColors() {
    InitGraphics();
    // GDI does not delete a pen or brush while it is selected into a DC, so the canvases let go
    // first. Their cleared flags also make the next drawing call set the text and background
    // colours anew.
    for (int32_t i = 0; i < CanvasList->Count; ++i) CanvasList->ItemAs<TCanvas>(i)->DeselectHandles();
    PenCache->DropSystemColorHandles();
    BrushCache->DropSystemColorHandles();
}

// ---- the resource cache

uint16_t ResourceHash(const void* data, int32_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint16_t h = 0;
    // Rotates the 16 bits left by 5 and mixes in the next byte: the bytes 1, 2 give 1, then 32 ^ 2
    // = 34.
    for (int32_t i = 0; i < count; ++i) h = uint16_t((h << 5 | h >> 11) ^ p[i]);
    return h;
}

TResourceMan::TResourceMan(uint16_t dataSize, int32_t colorOffset)
    : ResourceDataSize(dataSize), ColorOffset(colorOffset) {
    // Acquire reads a handle from the first bytes of a description and copies the whole into a
    // fixed buffer, so both limits matter.
    VLX_ASSERT(dataSize >= sizeof(HGDIOBJ) && dataSize <= kMaxResourceData);
}

TResourceMan::~TResourceMan() {
    // Frees the resources whatever their counts, so no graphics object may still use this cache.
    while (TResource* r = ResourceList) {
        ResourceList = r->Next;
        if (r->Handle) DeleteObject(r->Handle);
        delete r;
    }
}

// Returns the resource with these exact bytes, adding it if there is none, and counts one
// reference for the caller, to be given back through Release. The hash only spares most of the
// byte comparisons.
TResource* TResourceMan::Acquire(const void* data) {
    const uint16_t hash = ResourceHash(data, ResourceDataSize);
    TResource* r = ResourceList;
    while (r && (r->Hash != hash || std::memcmp(r->Data, data, ResourceDataSize) != 0)) r = r->Next;
    if (!r) {
        r = new TResource;
        r->Hash = hash;
        std::memcpy(r->Data, data, ResourceDataSize);
        // A handle inside the description is taken over: the resource deletes it at the last
        // Release. A handle made later by GetHandle goes only into Handle, so the bytes that serve
        // as the key stay the same.
        std::memcpy(&r->Handle, data, sizeof(HGDIOBJ));
        r->Next = ResourceList;
        ResourceList = r;
    }
    ++r->RefCount;
    return r;
}

void TResourceMan::Release(TResource* resource) {
    if (!resource) return;
    // Other objects still share the resource, so its handle has to live on.
    if (--resource->RefCount > 0) return;
    TResource** link = &ResourceList;
    while (*link && *link != resource) link = &(*link)->Next;
    VLX_ASSERT(*link == resource);
    if (*link) *link = resource->Next;
    if (resource->Handle) DeleteObject(resource->Handle);
    delete resource;
}

void TResourceMan::Change(TGraphicsObject* object, const void* data) {
    TResource* old = object->Resource;
    // The new resource is acquired before the old one is released. An unchanged description thus
    // finds the same resource, the count goes up and down again, and nobody is notified.
    object->Resource = Acquire(data);
    // Has to come before Release, which may delete the old handle: the canvas deselects it in this
    // notification.
    if (object->Resource != old) object->Changed();
    Release(old);
}

void TResourceMan::Share(TGraphicsObject* object, TResource* resource) {
    TResource* old = object->Resource;
    if (old == resource) return;
    // Counted before the old one is released, and announced before its handle can go, as in
    // Change. No lookup is needed, as the resource is already in the cache.
    ++resource->RefCount;
    object->Resource = resource;
    object->Changed();
    Release(old);
}

void TResourceMan::DropSystemColorHandles() {
    if (ColorOffset < 0) return;
    for (TResource* r = ResourceList; r; r = r->Next) {
        int32_t color;
        std::memcpy(&color, r->Data + ColorOffset, sizeof(color));
        // Only handles made from a system colour go stale. The resource stays, and GetHandle makes
        // a new handle with the current colour. Canvases must have deselected the old ones before.
        if (color < 0 && r->Handle) {
            DeleteObject(r->Handle);
            r->Handle = nullptr;
        }
    }
}

int32_t TResourceMan::Count() const {
    int32_t n = 0;
    for (const TResource* r = ResourceList; r; r = r->Next) ++n;
    return n;
}

// ---- graphics objects

TGraphicsObject::TGraphicsObject(TResourceMan* cache) : Cache_(cache) {}

TGraphicsObject::~TGraphicsObject() { Cache_->Release(Resource); }

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// The comma expression runs InitGraphics before FontCache is read; otherwise the base class could
// receive a null cache.
TFont::TFont() : TGraphicsObject((InitGraphics(), FontCache)) { Resource = Cache().Acquire(&DefaultFontData); }

TFontData TFont::Data() const {
    TFontData d;
    std::memcpy(&d, Bytes(), sizeof(d));
    return d;
}

void TFont::Assign(TPersistent* source) {
    auto* font = dynamic_cast<TFont*>(source);
    if (!font) {
        TPersistent::Assign(source);
        return;
    }
    // Compared before the copy, because colour is no part of the shared resource. Share notifies
    // by itself, so the last branch covers a change of colour alone and one Assign gives at most
    // one notification.
    const bool colorChanges = font->Color != Color;
    Color = font->Color;
    if (font->Resource != Resource)
        Cache().Share(this, font->Resource);
    else if (colorChanges)
        Changed();
}

void TFont::GetData(TFontData& data) const {
    data = Data();
    // The copy describes the font without passing on a handle that the resource owns.
    data.Handle = nullptr;
}

void TFont::SetData(const TFontData& data) {
    TFontData d = data;
    // A caller's handle is ignored here; SetHandle is the way to hand one over.
    d.Handle = nullptr;
    Cache().Change(this, &d);
}

void TFont::SetColor(int32_t color) {
    if (color == Color) return;
    Color = color;
    // The GDI font stays the same, but the canvas has to set its text colour again.
    Changed();
}

HFONT TFont::GetHandle() {
    // Made on first use and kept in the resource, so the fonts that share it use one handle.
    if (!Resource->Handle) {
        const TFontData d = Data();
        LOGFONTW lf{};
        lf.lfHeight = d.Height;
        lf.lfWeight = d.Style & fsBold ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = d.Style & fsItalic ? 1 : 0;
        lf.lfUnderline = d.Style & fsUnderline ? 1 : 0;
        lf.lfStrikeOut = d.Style & fsStrikeOut ? 1 : 0;
        lf.lfCharSet = DEFAULT_CHARSET;
        std::copy(std::begin(d.FaceName), std::end(d.FaceName), lf.lfFaceName);
        Resource->Handle = CreateFontIndirectW(&lf);
    }
    return static_cast<HFONT>(Resource->Handle);
}

// Takes over an existing GDI font, which the resource deletes at its last Release. The description
// is read back from the handle so that the getters and later setters work; null gives the default
// font.
void TFont::SetHandle(HFONT font) {
    TFontData d = DefaultFontData;
    d.Handle = font;
    LOGFONTW lf{};
    if (font && GetObjectW(font, sizeof(lf), &lf) == int(sizeof(lf))) {
        d.Height = lf.lfHeight;
        // Weights from 700 up count as bold, so a semibold 600 becomes normal once a setter
        // rebuilds the font.
        d.Style = uint8_t((lf.lfWeight > 699 ? fsBold : 0) | (lf.lfItalic == 1 ? fsItalic : 0) |
                          (lf.lfUnderline == 1 ? fsUnderline : 0) | (lf.lfStrikeOut == 1 ? fsStrikeOut : 0));
        size_t n = 0;
        while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
        PutFaceName(d, std::u16string_view(lf.lfFaceName, n));
    }
    Cache().Change(this, &d);
}

void TFont::SetHeight(int32_t height) {
    TFontData d = Data();
    // Without this, the new description would keep an adopted handle and the change would not
    // show. The other setters clear it for the same reason.
    d.Handle = nullptr;
    d.Height = height;
    Cache().Change(this, &d);
}

// At 96 pixels per inch a height of -16 gives 12 points; a positive height gives a negative size.
int32_t TFont::GetSize() const { return -MulDiv(GetHeight(), 72, PixelsPerInch); }

// 10 points at 96 pixels per inch are 13.33 pixels, stored as -13, which GetSize rounds back to
// 10.
void TFont::SetSize(int32_t points) { SetHeight(-MulDiv(points, PixelsPerInch, 72)); }

void TFont::SetStyle(uint8_t style) {
    TFontData d = Data();
    d.Handle = nullptr;
    d.Style = style;
    Cache().Change(this, &d);
}

std::u16string TFont::GetNameW() const {
    const TFontData d = Data();
    size_t n = 0;
    while (n < size_t(kFaceNameLength) && d.FaceName[n]) ++n;
    return std::u16string(d.FaceName, n);
}

std::string TFont::GetName() const { return Utf16ToUtf8(GetNameW()); }

void TFont::SetName(std::string_view name) { SetNameW(std::u16string_view(Utf8ToUtf16(name))); }

void TFont::SetNameW(std::u16string_view name) {
    TFontData d = Data();
    d.Handle = nullptr;
    PutFaceName(d, name);
    Cache().Change(this, &d);
}

void TFont::SetNameW(const char16_t* name) {
    // Null leaves the name as it is.
    if (name) SetNameW(std::u16string_view(name));
}

TPen::TPen() : TGraphicsObject((InitGraphics(), PenCache)) { Resource = Cache().Acquire(&kDefaultPenData); }

TPenData TPen::Data() const {
    TPenData d;
    std::memcpy(&d, Bytes(), sizeof(d));
    return d;
}

void TPen::Assign(TPersistent* source) {
    if (auto* pen = dynamic_cast<TPen*>(source))
        Cache().Share(this, pen->Resource);
    else
        TPersistent::Assign(source);
}

void TPen::SetColor(int32_t color) {
    TPenData d = Data();
    d.Handle = nullptr;
    d.Color = color;
    Cache().Change(this, &d);
}

void TPen::SetWidth(int32_t width) {
    // A negative width is ignored and the old one stays.
    if (width < 0) return;
    TPenData d = Data();
    d.Handle = nullptr;
    d.Width = width;
    Cache().Change(this, &d);
}

HPEN TPen::GetHandle() {
    if (!Resource->Handle) {
        const TPenData d = Data();
        // A system colour is resolved only now, so the handle is out of date once the system
        // colours change; see RefreshSystemColors.
        Resource->Handle = CreatePen(int(PS_SOLID), d.Width, ColorToRGB(d.Color));
    }
    return static_cast<HPEN>(Resource->Handle);
}

TBrush::TBrush() : TGraphicsObject((InitGraphics(), BrushCache)) { Resource = Cache().Acquire(&kDefaultBrushData); }

TBrushData TBrush::Data() const {
    TBrushData d;
    std::memcpy(&d, Bytes(), sizeof(d));
    return d;
}

void TBrush::Assign(TPersistent* source) {
    if (auto* brush = dynamic_cast<TBrush*>(source))
        Cache().Share(this, brush->Resource);
    else
        TPersistent::Assign(source);
}

void TBrush::SetColor(int32_t color) {
    TBrushData d = Data();
    d.Handle = nullptr;
    d.Color = color;
    // Choosing a colour also makes a clear brush solid.
    d.Style = bsSolid;
    Cache().Change(this, &d);
}

void TBrush::SetStyle(uint8_t style) {
    TBrushData d = Data();
    d.Handle = nullptr;
    d.Style = style;
    // One fixed colour lets clear brushes share a resource whatever colour they had before.
    if (style == bsClear) d.Color = kWhite;
    Cache().Change(this, &d);
}

HBRUSH TBrush::GetHandle() {
    if (!Resource->Handle) {
        const TBrushData d = Data();
        const LOGBRUSH lb{d.Style == bsClear ? BS_HOLLOW : BS_SOLID, ColorToRGB(d.Color), 0};
        Resource->Handle = CreateBrushIndirect(&lb);
    }
    return static_cast<HBRUSH>(Resource->Handle);
}

// ---- canvas

TCanvas::TCanvas() {
    InitGraphics();
    Font = new TFont;
    Pen = new TPen;
    Brush = new TBrush;
    // These handlers keep the DC's selection in step with the objects. Replacing one would leave a
    // deleted or outdated handle in use.
    Font->OnChange = [this](TObject*) { ObjectChanged(csFontValid, StockFontHandle); };
    Pen->OnChange = [this](TObject*) { ObjectChanged(csPenValid, StockPenHandle); };
    Brush->OnChange = [this](TObject*) { ObjectChanged(csBrushValid, StockBrushHandle); };
    CanvasList->Add(this);
}

TCanvas::~TCanvas() {
    CanvasList->Remove(this);
    // Takes the handles out of the DC before the objects below release them.
    SetHandle(nullptr);
    delete Brush;
    delete Pen;
    delete Font;
}

void TCanvas::ObjectChanged(uint8_t flag, HGDIOBJ stock) {
    // A clear flag means that nothing of this kind is selected, so there is nothing to undo.
    if (!(State & flag)) return;
    State &= uint8_t(~flag);
    SelectObject(Handle, stock);
}

// Attaches a DC or, with null, lets go of it. The earlier DC gets the stock objects back but is
// not deleted; that remains with whoever made it. The new one starts with no object flags, so the
// first drawing call selects everything it needs.
void TCanvas::SetHandle(HDC dc) {
    if (dc == Handle) return;
    if (Handle) {
        DeselectHandles();
        Handle = nullptr;
        State &= uint8_t(~csHandleValid);
    }
    if (dc) {
        Handle = dc;
        State |= csHandleValid;
    }
}

HDC TCanvas::GetHandle() {
    // The caller may draw with the returned DC, so listeners are told beforehand and all objects
    // are selected; no Changed follows.
    Changing();
    RequiredState(csAllValid);
    return Handle;
}

void TCanvas::RequiredState(uint8_t flags) {
    // Only the missing parts are set up: with handle and font valid, a request for csAllValid
    // selects just the pen and the brush.
    const uint8_t needed = flags & uint8_t(~State);
    if (!needed) return;
    if (needed & csHandleValid) {
        // CreateHandle has to leave a DC in Handle; otherwise drawing ends with the exception,
        // before any flag is set.
        CreateHandle();
        if (!Handle) throw Exception("Canvas does not allow drawing");
    }
    if (needed & csFontValid) {
        SelectObject(Handle, Font->GetHandle());
        // The text colour travels with the font flag, which is why TFont::SetColor notifies.
        SetTextColor(Handle, ColorToRGB(Font->Color));
    }
    if (needed & csPenValid) {
        SelectObject(Handle, Pen->GetHandle());
        SetROP2(Handle, R2_COPYPEN);
    }
    if (needed & csBrushValid) {
        HBRUSH brush = Brush->GetHandle();
        UnrealizeObject(brush);
        SelectObject(Handle, brush);
        const COLORREF color = ColorToRGB(Brush->GetColor());
        if (Brush->GetStyle() == bsSolid) {
            SetBkColor(Handle, color);
            SetBkMode(Handle, OPAQUE);
        } else {
            // The mask keeps the high byte of the COLORREF zero: white, 0xFFFFFF, gives black.
            SetBkColor(Handle, ~color & 0x00FFFFFF);
            SetBkMode(Handle, TRANSPARENT);
        }
    }
    State |= needed;
}

void TCanvas::DeselectHandles() {
    if (!Handle || !(State & (csFontValid | csPenValid | csBrushValid))) return;
    // The stock objects belong to the system, so leaving them in the DC holds no cached handle
    // back from deletion.
    SelectObject(Handle, StockPenHandle);
    SelectObject(Handle, StockBrushHandle);
    SelectObject(Handle, StockFontHandle);
    State &= uint8_t(~(csFontValid | csPenValid | csBrushValid));
}

void TCanvas::CopyRect(const RECT& dest, TCanvas* source, const RECT& sourceRect) {
    Changing();
    // Font and brush are needed although no text is drawn: GDI uses the text and background
    // colours when it converts between monochrome and colour bitmaps.
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    source->RequiredState(csHandleValid | csBrushValid);
    StretchBlt(Handle, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source->Handle,
               sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top,
               SRCCOPY);
    Changed();
}

void TCanvas::DrawFocusRect(const RECT& rect) {
    Changing();
    // Focus rectangles are drawn by XOR, so a second call with the same rectangle removes the
    // first.
    RequiredState(csHandleValid | csBrushValid);
    ::DrawFocusRect(Handle, &rect);
    Changed();
}

void TCanvas::FillRect(const RECT& rect) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    ::FillRect(Handle, &rect, Brush->GetHandle());
    Changed();
}

void TCanvas::FillRectWithColor(int32_t color, const RECT& rect) {
    // The brush keeps this colour after the call.
    Brush->SetColor(color);
    FillRect(rect);
}

void TCanvas::FrameRect(const RECT& rect) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    ::FrameRect(Handle, &rect, Brush->GetHandle());
    Changed();
}

void TCanvas::FrameRectUI(const RECT& rect) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    RECT r = rect;
    // Stops early when the rectangle is used up: with width 2, the box 0, 0, 2, 2 shrinks to
    // nothing after one frame.
    for (int32_t i = UILineWidth; i > 0 && !IsRectEmpty(&r); --i) {
        ::FrameRect(Handle, &r, Brush->GetHandle());
        InflateRect(&r, -1, -1);
    }
    Changed();
}

void TCanvas::MoveTo(int32_t x, int32_t y) {
    // Only moves the DC's pen position, so no change is announced.
    RequiredState(csHandleValid);
    MoveToEx(Handle, x, y, nullptr);
}

void TCanvas::LineTo(int32_t x, int32_t y) {
    Changing();
    RequiredState(csHandleValid | csPenValid);
    ::LineTo(Handle, x, y);
    Changed();
}

void TCanvas::Polyline(const POINT* points, int32_t high) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    // high is the index of the last point, not the count: 2 for three points. INT_MAX is refused
    // because adding 1 would overflow.
    if (points && high >= 0 && high < INT_MAX) ::Polyline(Handle, points, high + 1);
    Changed();
}

void TCanvas::TextOutA(int32_t x, int32_t y, std::string_view text) {
    TextOut(x, y, AnsiToWide(text, AnsiCodePageOfLanguage(0)));
}

void TCanvas::TextOut(int32_t x, int32_t y, std::u16string_view text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    TextOutW(Handle, x, y, text.data(), ClampedLength(text.size()));
    Changed();
}

void TCanvas::TextRect(const RECT& rect, int32_t x, int32_t y, std::u16string_view text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    UINT options = ETO_CLIPPED;
    // A brush that is not clear fills the rectangle with the background colour that RequiredState
    // set from it.
    if (Brush->GetStyle() != bsClear) options |= ETO_OPAQUE;
    ExtTextOutW(Handle, x, y, options, &rect, text.data(), UINT(ClampedLength(text.size())), nullptr);
    Changed();
}

SIZE TCanvas::TextExtentA(std::string_view text) {
    RequiredState(csHandleValid | csFontValid);
    const std::u16string wide = AnsiToWide(text, AnsiCodePageOfLanguage(0));
    SIZE size{0, 0};
    GetTextExtentPoint32W(Handle, wide.data(), ClampedLength(wide.size()), &size);
    return size;
}

int32_t TCanvas::TextWidthA(std::string_view text) { return TextExtentA(text).cx; }

int32_t TCanvas::TextWidth(std::u16string_view text) {
    SIZE size{0, 0};
    // GetHandle selects all objects and calls OnChanging, although this only measures.
    GetTextExtentPoint32W(GetHandle(), text.data(), ClampedLength(text.size()), &size);
    return size.cx;
}

int32_t TCanvas::TextHeight() {
    RequiredState(csHandleValid | csFontValid);
    SIZE size{0, 0};
    // The extent's height comes from the font, so one letter is enough.
    GetTextExtentPoint32W(Handle, u"A", 1, &size);
    return size.cy;
}

int32_t TCanvas::CenteredTextTop(const RECT& rect) {
    // Summed in 64 bits against overflow. Top 10, bottom 40 and text 16 high give 17, which leaves
    // 7 pixels above and below.
    return int32_t((int64_t(rect.top) + rect.bottom - TextHeight()) / 2);
}

// Shortens the text until it fits together with the dots. With characters 10 wide, dots 15 wide
// and maxWidth 60, eight characters are too wide; the limit is 45, so four are kept. If not even
// one fits, the result is the dots alone, which may be wider than maxWidth.
void TCanvas::EllipsisText(std::u16string_view text, int32_t maxWidth, std::u16string& result) {
    result.assign(text);
    if (TextWidth(result) <= maxWidth) return;
    const int64_t limit = int64_t(maxWidth) - TextWidth(u"...");
    // The width of every start of the text from one measuring pass: the
    // extent after each character.
    size_t keep = text.empty() ? 0 : text.size() - 1;
    // At least one element, so that an empty text still passes a usable array.
    std::vector<INT> extents(std::max<size_t>(text.size(), 1));
    SIZE size{0, 0};
    // The maximum width is not applied, because the pointer for the fitting count is null;
    // extents[k - 1] is then the width of the first k units. The loop also steps back from a high
    // surrogate, so that no pair is split.
    if (GetTextExtentExPointW(Handle, text.data(), ClampedLength(text.size()), 0, nullptr, extents.data(), &size)) {
        while (keep > 0 && (extents[keep - 1] > limit || IsHighSurrogate(text[keep - 1]))) --keep;
    } else {
        while (keep > 0 && (TextWidth(text.substr(0, keep)) > limit || IsHighSurrogate(text[keep - 1]))) --keep;
    }
    result.assign(text.substr(0, keep));
    result += u"...";
}

// Copies the settings into the canvas's own font; the caller keeps the one passed in.
void TCanvas::SetFont(TFont* font) { Font->Assign(font); }

void TCanvas::SetBrush(TBrush* brush) { Brush->Assign(brush); }

void TCanvas::SetColors(int32_t fontColor, int32_t brushColor) {
    Font->SetColor(fontColor);
    Brush->SetColor(brushColor);
}

COLORREF TCanvas::GetPixel(int32_t x, int32_t y) {
    RequiredState(csHandleValid);
    return ::GetPixel(Handle, x, y);
}

void TCanvas::SetPixel(int32_t x, int32_t y, int32_t color) {
    Changing();
    RequiredState(csHandleValid | csPenValid);
    ::SetPixel(Handle, x, y, ColorToRGB(color));
    Changed();
}

void TCanvas::GetClipRect(RECT& rect) {
    RequiredState(csHandleValid);
    // Gives the bounding box, which can be larger than a clip region that is not a rectangle.
    GetClipBox(Handle, &rect);
}

// Drawing methods call this before they touch the DC and Changed after they finish, so a listener
// can prepare for the drawing and react to it.
void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

}  // namespace vlx
