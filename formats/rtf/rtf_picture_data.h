#pragma once
// The picture of an RTF \pict group while it is read, and what becomes of
// it: the data gathered from hex digits and \bin runs (bounded), the
// \jpegdata and \svgdata buffers, and the loading that turns them into a
// shape's picture with its natural size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vlx {

class TShape;

// The most bytes one picture's data may take; more ends the picture.
inline constexpr size_t kMaxRtfPictureBytes = size_t(128) << 20;
// The most bytes the SVG text of \svgdata may inflate to.
inline constexpr size_t kMaxRtfSvgBytes = size_t(32) << 20;

enum TRtfPictureWord : uint8_t {
    kRtfPictNone = 255,
    kRtfPictEmf = 0,
    kRtfPictWmf = 1,
    kRtfPictJpeg = 2,
    kRtfPictPng = 3,
    kRtfPictSvg = 4,
};

struct TRtfPicture {
    int32_t Width = 0;  // \picw, \pich: the picture's own size
    int32_t Height = 0;
    int32_t GoalWidth = 0;  // \picwgoal, \pichgoal: the shown size in twips
    int32_t GoalHeight = 0;
    int32_t ScaleX = 100;  // percent, 1..1000
    int32_t ScaleY = 100;
    bool FitToPage = false;
    uint8_t Kind = kRtfPictNone;  // the first kind word wins; \jpegdata and \svgdata override
    int32_t MapMode = 8;          // \wmetafile N
    bool Failed = false;          // \bin out of bounds or data beyond the cap
    std::vector<uint8_t> Data;    // hex digits and \bin bytes
    std::vector<uint8_t> Extra;   // \jpegdata or \svgdata
    bool HasExtra = false;

    // Sets the kind unless a kind word came before.
    void SetKindWord(uint8_t kind) {
        if (Kind == kRtfPictNone) Kind = kind;
    }
};

// Decodes the hex digit pairs from p (the buffer ends before end) into out,
// growing it by half again when it is too small; p is left after the last
// pair. False (and nothing more stored) once out would pass the cap.
bool AppendPictureHex(std::vector<uint8_t>& out, const uint8_t*& p, const uint8_t* end);

// Inflates zlib or gzip data; false for data that does not inflate or
// whose result would pass the cap.
bool InflatePictureData(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t cap);

// Gives the shape the picture: its kind, its encoded bytes and its natural
// size and scales. False when the picture has no kind or no data, or its data
// do not load; the shape is then left as it was.
bool LoadRtfPicture(TRtfPicture& picture, TShape& shape);

}  // namespace vlx
