/*
 * Keeps a JPEG picture as encoded bytes, as a bitmap, or as both, and converts between the two on
 * demand. Loading reads just the size from the header; Bitmap() decodes when pixels are wanted and
 * caches the result, while saving goes through Compress(), which encodes a picture that has a
 * bitmap but no bytes. The helpers wrap libjpeg: its fatal errors jump back into the helper, which
 * frees the library's state and returns false, and the class methods turn that into the silent
 * abort.
 */
#include "graphics/pictures/jpeg_image.h"

// libjpeg's header needs the standard definitions first.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include <algorithm>
#include <memory>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "graphics/pictures/bitmaps.h"

namespace vlx {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the routine that called the library. No object with a
// destructor lives in those routines' frames across the library calls.
struct TJpegError {
    // Must stay the first member: ErrorExit casts the library's pointer to this manager back to
    // TJpegError.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->Jump, 1); }

// Replaces the library's default handler, which prints messages to stderr.
void QuietMessage(j_common_ptr) {}

// Progressive data may carry a great many scans that each cost a pass over
// the whole image; more than any encoder writes is refused.
constexpr int kMaxScans = 500;

// Runs as the library's progress monitor, so it can stop the work in the middle of a pass;
// ErrorExit then jumps to the cleanup in DecodeJpeg.
void LimitScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        ErrorExit(cinfo);
}

// Working memory the library may take beyond the image itself.
constexpr long kMaxJpegMemory = 256L << 20;

struct TDecodeTarget {
    // Called once the size is known; returns the row addresses (top first)
    // or nullptr to refuse.
    uint8_t** (*Allocate)(void* self, int32_t width, int32_t height);
    void* Self;
};

// Parses the header without decoding pixels. The outputs are written only on success.
bool ReadJpegSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    jpeg_decompress_struct cinfo;
    TJpegError error;
    cinfo.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.output_message = QuietMessage;
    // Has to be set before the first library call that may fail, since ErrorExit jumps to the
    // latest point stored here.
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    *width = int32_t(cinfo.image_width);
    *height = int32_t(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Decodes into rows of blue, green and red bytes.
bool DecodeJpeg(const uint8_t* data, size_t size, TDecodeTarget target) {
    jpeg_decompress_struct cinfo;
    TJpegError error;
    jpeg_progress_mgr progress;
    // Volatile because it changes after setjmp; without that its value would be indeterminate
    // after the jump, and the cleanup could free the wrong address.
    uint8_t* volatile cmykRow = nullptr;
    cinfo.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.output_message = QuietMessage;
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(cmykRow);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    progress.progress_monitor = LimitScans;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // The library turns YCCK into CMYK but does not convert CMYK to BGR, so four-ink images are
    // fetched as CMYK and converted row by row below.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const int32_t width = int32_t(cinfo.output_width), height = int32_t(cinfo.output_height);
    uint8_t** rows = target.Allocate(target.Self, width, height);
    if (!rows) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cmyk) {
        cmykRow = static_cast<uint8_t*>(std::malloc(size_t(width) * 4));
        // Taking the library's error path reuses the cleanup at the setjmp above.
        if (!cmykRow) ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        const int32_t y = int32_t(cinfo.output_scanline);
        // Three-colour images are decoded straight into the target row; CMYK goes through the
        // temporary row because it needs four bytes per pixel.
        JSAMPROW row = cmyk ? cmykRow : rows[y];
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Adobe writes the inks inverted: a value of 255 is no ink.
            uint8_t* out = rows[y];
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = cmykRow + size_t(x) * 4;
                // With inverted inks, each colour is its ink value scaled by black: 255 and 255
                // give 255, 128 and 128 give 64. Cyan governs red, so p[0] goes to the third byte
                // and yellow, p[2], to the first.
                out[size_t(x) * 3] = uint8_t(p[2] * p[3] / 255);
                out[size_t(x) * 3 + 1] = uint8_t(p[1] * p[3] / 255);
                out[size_t(x) * 3 + 2] = uint8_t(p[0] * p[3] / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(cmykRow);
    return true;
}

// Encodes rows of blue, green and red bytes; the caller frees *out.
bool EncodeJpeg(uint8_t* const* rows, int32_t width, int32_t height, int32_t quality, unsigned char** out,
                unsigned long* outSize) {
    jpeg_compress_struct cinfo;
    TJpegError error;
    cinfo.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.output_message = QuietMessage;
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // The caller passes a null *out with size 0, so the library allocates the buffer and enlarges
    // it as needed.
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space, so that is set first; the quality comes afterwards
    // because this call would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rows[cinfo.next_scanline];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

struct TBitmapTarget {
    TBitmap* Bitmap = nullptr;
    TList* Rows = nullptr;

    // Reports failure as nullptr so that no exception skips the library cleanup in DecodeJpeg.
    // Whatever was created before the failure stays in Bitmap and Rows for the caller to release.
    static uint8_t** Allocate(void* self, int32_t width, int32_t height) noexcept {
        auto* t = static_cast<TBitmapTarget*>(self);
        try {
            CheckPictureSize(width, height);
            t->Bitmap = NewBitmap24Sized(width, height);
            t->Rows = t->Bitmap->GetScanLines();
            return reinterpret_cast<uint8_t**>(t->Rows->Items);
        } catch (...) {
            return nullptr;
        }
    }
};

}  // namespace

TJPEGImage::~TJPEGImage() { delete Bitmap_; }

void TJPEGImage::Clear() {
    Data_.clear();
    delete Bitmap_;
    Bitmap_ = nullptr;
    Width_ = Height_ = 0;
}

void TJPEGImage::Assign(TPersistent* source) {
    if (auto* j = dynamic_cast<TJPEGImage*>(source)) {
        if (j == this) return;
        Clear();
        Data_ = j->Data_;
        Width_ = j->Width_;
        Height_ = j->Height_;
        CompressionQuality = j->CompressionQuality;
        // The decoded bitmap is copied only if there are no bytes; otherwise this picture decodes
        // its own when needed.
        if (Data_.empty() && j->Bitmap_) {
            Bitmap_ = new TBitmap;
            Bitmap_->Assign(j->Bitmap_);
        }
        Changed(this);
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(source)) {
        auto* bitmap = new TBitmap;
        try {
            // The new bitmap is completed before Clear, so a source that cannot be assigned leaves
            // the old picture unchanged.
            bitmap->Assign(g);
        } catch (...) {
            delete bitmap;
            throw;
        }
        Clear();
        Bitmap_ = bitmap;
        Width_ = bitmap->GetWidth();
        Height_ = bitmap->GetHeight();
        Changed(this);
        return;
    }
    TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) {
    if (auto* b = dynamic_cast<TBitmap*>(dest)) {
        if (GetEmpty()) {
            b->Assign(nullptr);
            return;
        }
        b->Assign(Bitmap());
        return;
    }
    TGraphic::AssignTo(dest);
}

// The picture owns the returned bitmap, which stays valid until Clear runs, as it does on loading
// or assigning. If decoding fails, the partly filled bitmap is deleted and nothing is cached.
TBitmap* TJPEGImage::Bitmap() {
    if (Bitmap_) return Bitmap_;
    TBitmapTarget target;
    const bool ok = !Data_.empty() && DecodeJpeg(Data_.data(), Data_.size(), {TBitmapTarget::Allocate, &target});
    if (target.Rows) RecycleList(target.Rows);
    if (!ok) {
        delete target.Bitmap;
        Abort();
    }
    // The rows were written directly, so the bitmap has to be told that its pixels changed.
    target.Bitmap->Changed(target.Bitmap);
    Bitmap_ = target.Bitmap;
    return Bitmap_;
}

// Existing bytes are kept as they are, so changing CompressionQuality later does not encode them
// again.
void TJPEGImage::Compress() {
    if (!Data_.empty() || !Bitmap_ || Bitmap_->GetEmpty()) return;
    TBitmap copy;
    copy.Assign(Bitmap_);
    // EncodeJpeg expects three bytes per pixel; converting a copy leaves the picture's own bitmap
    // in its format.
    copy.SetPixelFormat(pf24bit);
    TList* rows = copy.GetScanLines();
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool ok = EncodeJpeg(reinterpret_cast<uint8_t* const*>(rows->Items), copy.GetWidth(), copy.GetHeight(),
                               CompressionQuality, &out, &outSize);
    RecycleList(rows);
    if (ok) Data_.assign(out, out + outSize);
    std::free(out);
    if (!ok) Abort();
}

void TJPEGImage::Draw(TCanvas* canvas, const RECT& rect) {
    if (GetEmpty()) return;
    Bitmap()->Draw(canvas, rect);
}

bool TJPEGImage::GetEmpty() { return Data_.empty() && (!Bitmap_ || Bitmap_->GetEmpty()); }

// Known from the header or the assigned bitmap, so asking for the size never triggers decoding.
int32_t TJPEGImage::GetWidth() { return Width_; }

int32_t TJPEGImage::GetHeight() { return Height_; }

void TJPEGImage::LoadFromStream(TStream& stream) {
    const int32_t size = stream.GetSize() - stream.GetPosition();
    std::vector<uint8_t> data(size_t(std::max(size, 0)));
    if (size > 0) stream.ReadBuffer(data.data(), size);
    int32_t width = 0, height = 0;
    // The checks run before Clear, so refused data leaves the former picture in place. Damage
    // beyond the header shows up only when Bitmap() decodes.
    if (data.empty() || !ReadJpegSize(data.data(), data.size(), &width, &height)) Abort();
    CheckPictureSize(width, height);
    Clear();
    Data_ = std::move(data);
    Width_ = width;
    Height_ = height;
    Changed(this);
}

void TJPEGImage::SaveToStream(TStream& stream) {
    Compress();
    if (!Data_.empty()) stream.WriteBuffer(Data_.data(), int32_t(Data_.size()));
}

}  // namespace vlx
