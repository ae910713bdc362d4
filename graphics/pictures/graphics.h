#pragma once
// Pictures: TGraphic, the abstract picture that knows its size, draws itself
// into a rectangle and loads and saves itself; TPicture, which holds one
// graphic of any kind chosen by a file's extension; and TMetafile, enhanced
// and placeable Windows metafiles with the canvas that records them.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/streams.h"
#include "graphics/canvas.h"

namespace vlx {

// Image data shared between copies of a picture until one of them changes.
class TSharedImage : public TObject {
public:
    virtual void FreeHandles() {}
    void Reference() { ++RefCount; }
    // Drops one reference; the last one frees the image.
    void Release();

    int32_t RefCount = 0;
};

// The most pixels any picture reader allocates; pictures beyond it are
// refused before anything is allocated. Fuzz targets lower it.
extern int64_t MaxPicturePixels;
// Raises the silent abort when width x height is not a size a reader may
// allocate (non-positive sizes included).
void CheckPictureSize(int64_t width, int64_t height);

class TGraphic : public TPersistent {
public:
    // The virtual constructor: a new empty graphic of the same kind.
    virtual TGraphic* NewInstance() const = 0;

    virtual void Changed(TObject* sender);
    virtual void Draw(TCanvas* canvas, const RECT& rect) = 0;
    virtual bool GetEmpty() = 0;
    virtual int32_t GetHeight() = 0;
    virtual HPALETTE GetPalette() { return nullptr; }
    virtual bool GetTransparent() { return Transparent != 0; }
    virtual int32_t GetWidth() = 0;
    virtual void SetPalette(HPALETTE) {}
    virtual void SetTransparent(bool value);
    // Reads the file with full sharing; a missing file reads as empty.
    virtual void LoadFromFile(std::u16string_view fileName);
    // Writes nothing and raises nothing when the file cannot be created.
    virtual void SaveToFile(std::u16string_view fileName);
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;

    // The divisor that makes the picture fit into MaxWidth x MaxHeight
    // (at least 1).
    float ShrinkFactor(int32_t maxWidth, int32_t maxHeight);

    TNotifyEvent OnChange;
    uint8_t Transparent = 0;
    // Set when an operation gave the picture another palette.
    uint8_t PaletteModified = 0;
};

// Holds one graphic; chooses its kind from the extension when loading.
class TPicture final : public TPersistent {
public:
    ~TPicture() override;

    void AssignTo(TPersistent* dest) override;
    void Assign(TPersistent* source) override;

    void Changed();
    int32_t GetWidth();
    int32_t GetHeight();
    // The graphic as a bitmap; a graphic of another kind is replaced by a new
    // empty bitmap.
    TBitmap* GetBitmap();
    // A copy of graphic (nil: none). A failed copy keeps the old graphic.
    void SetGraphic(TGraphic* graphic);
    // Raises an error for an unknown extension; a failed load keeps the
    // former graphic.
    void LoadFromFile(std::u16string_view fileName);

    TGraphic* Graphic = nullptr;
    TNotifyEvent OnChange;

private:
    void Adopt(TGraphic* graphic);
};

// The size, in English Metric Units (914400 per inch), that a caller wants
// for a Windows metafile read without a placeable header; 0 when none.
extern int32_t WMFDefaultWidthEMU;
extern int32_t WMFDefaultHeightEMU;

class TMetafileImage final : public TSharedImage {
public:
    ~TMetafileImage() override;

    HENHMETAFILE Handle = nullptr;
    int32_t MMWidth = 0;  // 0.01 mm
    int32_t MMHeight = 0;
    HPALETTE Palette = nullptr;
    int32_t Inch = 0;        // units per inch of a metafile read from a Windows metafile
    int32_t PixelWidth = 0;  // asked for before there is a handle
    int32_t PixelHeight = 0;
};

// Enhanced metafiles, and Windows metafiles with a placeable header.
class TMetafile final : public TGraphic {
public:
    TMetafile();
    ~TMetafile() override;

    TGraphic* NewInstance() const override { return new TMetafile; }
    void Assign(TPersistent* source) override;
    void Draw(TCanvas* canvas, const RECT& rect) override;
    bool GetEmpty() override { return Image == nullptr; }
    int32_t GetHeight() override;
    HPALETTE GetPalette() override;
    int32_t GetWidth() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    int32_t GetMMWidth();
    int32_t GetMMHeight();
    void SetMMWidth(int32_t value);
    void SetMMHeight(int32_t value);
    void SetPixelSize(int32_t width, int32_t height);
    // Takes an enhanced metafile (the silent abort for one that is not).
    void SetHandle(HENHMETAFILE handle);
    HENHMETAFILE GetHandle() const { return Image ? Image->Handle : nullptr; }
    // Hands the metafile to the caller, who owns it from then on.
    HENHMETAFILE DetachHandle();
    void MakeImageUnique();
    static bool IsEMFStream(TStream& stream);
    void ReadEMF(TStream& stream);
    void ReadWMF(TStream& stream, int32_t size);
    void WriteEMF(TStream& stream);
    void WriteWMF(TStream& stream);

    TMetafileImage* Image = nullptr;
    int32_t Enhanced = 1;  // save as an enhanced metafile; else as a placeable Windows metafile

private:
    void NewImage();
};

// Records drawing into a new enhanced metafile, which the metafile receives
// when the canvas is destroyed.
class TMetafileCanvas final : public TCanvas {
public:
    TMetafileCanvas(TMetafile* metafile, HDC referenceDC);
    ~TMetafileCanvas() override;

    TMetafile* Metafile;
};

// XOR of the first ten 16-bit words of a 22-byte placeable header.
uint16_t PlaceableChecksum(const uint8_t* header);

// A new empty graphic of the kind an extension names (lower-cased, without
// the dot); nullptr for an extension that names no picture kind.
TGraphic* NewGraphicForExtension(std::u16string_view extension);
// The metafile kinds of that table ("emf", "wmf").
TGraphic* NewMetafileGraphic(std::u16string_view extension);

}  // namespace vlx
