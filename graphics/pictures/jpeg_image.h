#pragma once
// TJPEGImage: JPEG pictures through libjpeg. The picture keeps the encoded
// bytes and decodes them into a 24-bit bitmap when the pixels are first
// needed; a picture given a bitmap encodes it with the quality setting when
// it is saved.

#include <cstdint>
#include <vector>

#include "graphics/pictures/graphics.h"

namespace vlx {

class TJPEGImage final : public TGraphic {
public:
    ~TJPEGImage() override;

    TGraphic* NewInstance() const override { return new TJPEGImage; }
    // A JPEG image: its bytes; a bitmap (or any graphic a bitmap takes): its
    // pixels, encoded when saved.
    void Assign(TPersistent* source) override;
    // A bitmap target receives the decoded pixels.
    void AssignTo(TPersistent* dest) override;
    void Draw(TCanvas* canvas, const RECT& rect) override;
    bool GetEmpty() override;
    int32_t GetHeight() override;
    int32_t GetWidth() override;
    // Reads the rest of the stream; data that is not a JPEG image raises the
    // silent abort.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // The decoded pixels (made on first use; the silent abort when the data
    // cannot be decoded).
    TBitmap* Bitmap();
    // Encodes the bitmap when there are no encoded bytes yet.
    void Compress();
    void Clear();

    const std::vector<uint8_t>& Data() const { return Data_; }

    int32_t CompressionQuality = 90;  // 1..100

private:
    std::vector<uint8_t> Data_;
    TBitmap* Bitmap_ = nullptr;
    int32_t Width_ = 0;
    int32_t Height_ = 0;
};

}  // namespace vlx
