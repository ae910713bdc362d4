#pragma once
// Pictures: TGraphic, the abstract picture that knows its size, draws itself
// into a rectangle and loads and saves itself; TPicture, which holds one
// graphic of any kind chosen by a file's extension; and TMetafile, enhanced
// and placeable Windows metafiles with the canvas that records them.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/canvas.h"
#include "foundation/streams.h"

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

// A new empty graphic of the kind an extension names (lower-cased, without
// the dot); nullptr for an extension that names no picture kind.
TGraphic* NewGraphicForExtension(std::u16string_view extension);
// The metafile kinds of that table ("emf", "wmf").
TGraphic* NewMetafileGraphic(std::u16string_view extension);

}  // namespace vlx
