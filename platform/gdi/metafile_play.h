#pragma once
// What the enhanced and Windows-format players share: bitmaps made from
// the DIBs records carry, checked against the record first, and the text
// records, which go through the text output functions of the drawing layer.

#include <cstdint>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/metafile_io.h"

namespace vlx::platform::gdi {

// The most pixels the DIBs of one playing may decode together; beyond it
// bitmaps are skipped.
inline constexpr int64_t kMaxPlayPixels = int64_t(1) << 27;

// A DIB carried in a record: its header (copied to aligned memory) and bits,
// checked against each other and against the record.
struct TRecordDib {
    std::vector<uint32_t> Info;   // header and colour table, aligned
    std::vector<uint8_t> Packed;  // header, colour table and bits together (pattern brushes)
    const uint8_t* Bits = nullptr;
    size_t BitsBytes = 0;
    UINT Usage = DIB_RGB_COLORS;  // palette indexes resolve through the DC the DIB was read for
    TDibInfo Dib;

    const BITMAPINFO* Header() const { return reinterpret_cast<const BITMAPINFO*>(Info.data()); }
};

// Reads the DIB at (infoOffset, infoBytes) and (bitsOffset, bitsBytes) of a
// record; false when it does not hold together or the pixel budget is spent.
bool ReadRecordDib(const TLeReader& record, uint64_t infoOffset, uint64_t infoBytes, uint64_t bitsOffset,
                   uint64_t bitsBytes, UINT usage, HDC hdc, int64_t& pixelBudget, TRecordDib& out);

// A memory DC holding a bitmap made from a record's DIB, for the blits that
// take a source DC. Deletes both when it goes.
class TSourceDC final {
public:
    TSourceDC(HDC reference, const TRecordDib& dib);
    ~TSourceDC();
    TSourceDC(const TSourceDC&) = delete;
    TSourceDC& operator=(const TSourceDC&) = delete;
    HDC DC() const { return Dc_; }
    bool Ok() const { return Dc_ && Bitmap_; }

private:
    HDC Dc_ = nullptr;
    HBITMAP Bitmap_ = nullptr;
    HGDIOBJ Old_ = nullptr;
};

// A one-bit bitmap from a record's DIB (masks and monochrome patterns).
HBITMAP MonoBitmapFromDib(HDC reference, const TRecordDib& dib);

// ---- text (metafile_text.cpp)

// EMR_EXTCREATEFONTINDIRECTW: a font from the LOGFONTW at `offset`.
HFONT CreateFontFromEmf(const TLeReader& record, size_t offset);
// EMR_EXTTEXTOUTW, EMR_EXTTEXTOUTA, EMR_POLYTEXTOUTW, EMR_POLYTEXTOUTA,
// EMR_SMALLTEXTOUT. Throws TBadRecord on a record that does not hold its text.
void PlayEmfText(HDC hdc, DWORD type, const TLeReader& record);
// META_CREATEFONTINDIRECT: a font from the 16-bit LOGFONT at `offset`; its
// character set is kept for the text records.
HFONT CreateFontFromWmf(const TLeReader& record, size_t offset, BYTE& charSet);
// META_TEXTOUT and META_EXTTEXTOUT, the text in the code page of `charSet`.
void PlayWmfText(HDC hdc, WORD function, const TLeReader& record, BYTE charSet);
// EMR_SETTEXTJUSTIFICATION and META_SETTEXTJUSTIFICATION.
void SetJustification(HDC hdc, int breakExtra, int breakCount);

}  // namespace vlx::platform::gdi
