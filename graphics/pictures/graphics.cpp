/*
 * Holds the behaviour common to graphics and the picture object that owns one of them. A picture
 * keeps at most one graphic, and replacements pass through Adopt, which frees the old one and
 * routes the new one's change notice to the picture's own. Loading and copying finish on a
 * separate object first, so an exception there leaves the current graphic in place. Adopt itself
 * announces nothing, so its callers call Changed afterwards.
 */
#include "graphics/pictures/graphics.h"

#include <memory>

#include "foundation/exception.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/gif_image.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"

namespace vlx {

int64_t MaxPicturePixels = int64_t(1) << 26;

void CheckPictureSize(int64_t width, int64_t height) {
    // The side limits are tested before the product, which therefore stays far inside 64 bits.
    // With the initial limit of 2^26 pixels, 8192 x 8192 just passes and 8193 x 8192 aborts.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || width * height > MaxPicturePixels) Abort();
}

// The last reference destroys the object, so a caller must not touch it after giving up its own.
void TSharedImage::Release() {
    if (--RefCount == 0) {
        FreeHandles();
        delete this;
    }
}

// ---- TGraphic

void TGraphic::Changed(TObject*) {
    if (OnChange) OnChange(this);
}

void TGraphic::SetTransparent(bool value) {
    if (value == (Transparent != 0)) return;
    Transparent = value;
    Changed(this);
}

void TGraphic::LoadFromFile(std::u16string_view fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(std::u16string_view fileName) {
    std::unique_ptr<TFileStream> stream(TryCreateFileStream(fileName));
    // A file that could not be created ends the save silently, with no exception.
    if (!stream) return;
    try {
        SaveToStream(*stream);
        // Closing inside the try sends a failure here through the same Abandon path as a failed
        // write.
        stream->Close();
    } catch (...) {
        stream->Abandon();
        throw;
    }
}

// The larger ratio wins so that both sides fit: 400 x 300 into 200 x 100 gives 2 and 3, hence 3. A
// limit of zero or less does not constrain, and the result is never below 1.
float TGraphic::ShrinkFactor(int32_t maxWidth, int32_t maxHeight) {
    const float x = maxWidth > 0 ? float(GetWidth()) / float(maxWidth) : 1.0f;
    const float y = maxHeight > 0 ? float(GetHeight()) / float(maxHeight) : 1.0f;
    const float f = x > y ? x : y;
    return f < 1.0f ? 1.0f : f;
}

// ---- TPicture

TGraphic* NewGraphicForExtension(std::u16string_view extension) {
    std::u16string ext(extension);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (ext == u"svg") return new TSVGImage;
    if (ext == u"jpg" || ext == u"jpeg") return new TJPEGImage;
    if (ext == u"gif") return new TGIFImage;
    if (ext == u"png") return new TPNGImage;
    if (ext == u"bmp") return new TBitmap;
    return NewMetafileGraphic(ext);
}

TPicture::~TPicture() { delete Graphic; }

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

int32_t TPicture::GetWidth() { return Graphic ? Graphic->GetWidth() : 0; }

int32_t TPicture::GetHeight() { return Graphic ? Graphic->GetHeight() : 0; }

void TPicture::Adopt(TGraphic* graphic) {
    delete Graphic;
    Graphic = graphic;
    if (Graphic) Graphic->OnChange = [this](TObject*) { Changed(); };
}

TBitmap* TPicture::GetBitmap() {
    auto* bitmap = dynamic_cast<TBitmap*>(Graphic);
    // A PNG picture is a bitmap too, but the picture wants exactly a bitmap.
    if (!bitmap || typeid(*bitmap) != typeid(TBitmap)) {
        // Any other graphic is discarded, not converted, so the caller gets a new bitmap.
        bitmap = new TBitmap;
        Adopt(bitmap);
        Changed();
    }
    return bitmap;
}

void TPicture::SetGraphic(TGraphic* graphic) {
    if (!graphic) {
        Adopt(nullptr);
        Changed();
        return;
    }
    // Copying before Adopt deletes the old graphic also makes it possible to pass in the picture's
    // own graphic.
    std::unique_ptr<TGraphic> copy(graphic->NewInstance());
    copy->Assign(graphic);
    Adopt(copy.release());
    Changed();
}

void TPicture::LoadFromFile(std::u16string_view fileName) {
    std::u16string_view ext;
    const size_t dot = fileName.find_last_of(u'.');
    const size_t slash = fileName.find_last_of(u'/');
    // A dot before the last slash belongs to a directory: "a.b/pic" has no extension.
    if (dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash))
        ext = fileName.substr(dot + 1);
    TGraphic* made = (ext.size() == 3 || ext.size() == 4) ? NewGraphicForExtension(ext) : nullptr;
    if (!made) throw EConvertError("Unknown picture file extension");
    std::unique_ptr<TGraphic> graphic(made);
    graphic->LoadFromFile(fileName);
    Adopt(graphic.release());
    Changed();
}

void TPicture::Assign(TPersistent* source) {
    if (!source) {
        SetGraphic(nullptr);
    } else if (auto* p = dynamic_cast<TPicture*>(source)) {
        SetGraphic(p->Graphic);
    } else if (auto* g = dynamic_cast<TGraphic*>(source)) {
        SetGraphic(g);
    } else {
        TPersistent::Assign(source);
    }
}

void TPicture::AssignTo(TPersistent* dest) {
    // Only an exact type match copies; otherwise the destination stays untouched.
    if (Graphic && dest && typeid(*Graphic) == typeid(*dest)) dest->Assign(Graphic);
}

}  // namespace vlx
