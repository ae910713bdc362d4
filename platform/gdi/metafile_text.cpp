// Text records of both metafile formats: fonts from their LOGFONT records
// and text output through ExtTextOutW. Windows-format metafiles carry 8-bit
// text in the code page of the selected font's character set; it is decoded
// here, the advances of a character's bytes added together.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/metafile_defs.h"
#include "platform/gdi/metafile_play.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/text_api.h"
#include "platform/locale/codepages.h"

namespace vlx::platform::gdi {
namespace {

// Options of EMR_SMALLTEXTOUT: no clip rectangle, 8-bit characters.
constexpr UINT kNoRect = 0x0100, kSmallChars = 0x0200;
// The largest character count an EMF text record may claim; exactly 65536 still passes. It bounds
// the strings and advance arrays built from that count.
constexpr uint32_t kMaxTextChars = 1u << 16;

// The code page of a character set; 0 for the symbol set, whose bytes name
// the symbol font's characters directly.
UINT CodePageOf(BYTE charSet) {
    // DEFAULT_CHARSET is pinned to 1252 here, so such text does not depend on the system's own
    // code page.
    switch (charSet) {
        case DEFAULT_CHARSET: return 1252;
        case SYMBOL_CHARSET: return 0;
        case MAC_CHARSET: return 10000;
        case OEM_CHARSET: return 437;
        default: break;
    }
    CHARSETINFO info{};
    // With TCI_SRCCHARSET the first argument is the character set itself carried in the pointer,
    // not an address. SHIFTJIS_CHARSET (128), for example, gives 932; a set the call does not know
    // falls back to 1252.
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(charSet)), &info, TCI_SRCCHARSET)) return info.ciACP;
    return 1252;
}

// 8-bit text as UTF-16; `dx` (one advance per byte, or none) becomes one
// advance per UTF-16 unit.
std::u16string Decode(const uint8_t* bytes, size_t n, BYTE charSet, std::vector<INT>& dx) {
    const UINT codePage = CodePageOf(charSet);
    std::u16string text;
    std::vector<INT> advances;
    // Advances are used only when there is one for each byte; with another count they are dropped
    // and the result carries none.
    const bool withDx = dx.size() == n;
    for (size_t i = 0; i < n;) {
        size_t length = 1;
        // A lead byte takes the next byte with it, but as the last byte of the text it stands
        // alone, so the loop does not read past n. In code page 932 the bytes 83 41 are one
        // character, and their advances 6 and 7 become 13.
        if (codePage != 0 && i + 1 < n && IsDBCSLeadByteEx(codePage, bytes[i])) length = 2;
        char16_t out[2] = {};
        int produced = 0;
        if (codePage == 0) {
            out[0] = char16_t(0xF000 | bytes[i]);
            produced = 1;
        } else {
            // Converting one character at a time ties each result to the bytes it came from, which
            // the sum of advances below needs.
            produced = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(bytes + i), int(length), out, 2);
            // A failed conversion still yields one character, so its advance is kept and the text
            // after it stays in place.
            if (produced <= 0) {
                out[0] = u'?';
                produced = 1;
            }
        }
        INT advance = 0;
        if (withDx)
            for (size_t k = 0; k < length; ++k) advance += dx[i + k];
        for (int k = 0; k < produced; ++k) {
            text.push_back(out[k]);
            // When a character yields two units, the first carries the whole advance and the
            // second 0, so the total width is unchanged.
            if (withDx) advances.push_back(k == 0 ? advance : 0);
        }
        i += length;
    }
    // Replaces the caller's per-byte advances, or leaves the vector empty when they were not used;
    // Output then passes null and the font's own widths apply.
    dx = std::move(advances);
    return text;
}

// Text goes out through ExtTextOutW, which hands it to RecordTextOut when
// the DC records.
void Output(HDC hdc, int x, int y, UINT options, const RECT* rect, const std::u16string& text,
            const std::vector<INT>& dx) {
    ExtTextOutW(hdc, x, y, options, rect, text.data(), UINT(text.size()), dx.empty() ? nullptr : dx.data());
}

BYTE CurrentCharset(HDC hdc) {
    const int charSet = GetTextCharset(hdc);
    // A result that does not fit a byte, such as an error code, becomes DEFAULT_CHARSET, which
    // decodes as 1252.
    return charSet >= 0 && charSet <= 255 ? BYTE(charSet) : DEFAULT_CHARSET;
}

RECT ReadRect32(const TLeReader& r, size_t at) { return RECT{r.I32(at), r.I32(at + 4), r.I32(at + 8), r.I32(at + 12)}; }

// One EMRTEXT at `at`; its string and advances lie at offsets from the
// record's start.
void PlayEmrText(HDC hdc, const TLeReader& r, size_t at, bool wide) {
    const int32_t x = r.I32(at), y = r.I32(at + 4);
    const uint32_t n = r.U32(at + 8), offString = r.U32(at + 12), options = r.U32(at + 16);
    const RECT rect = ReadRect32(r, at + 20);
    const uint32_t offDx = r.U32(at + 36);
    if (n > kMaxTextChars) throw TBadRecord();
    std::vector<INT> dx;
    if (offDx != 0) {
        // With ETO_PDY each character has a horizontal and a vertical advance: 3 characters need 6
        // values, 24 bytes. Need runs before the resize, so memory is taken only for data the
        // record holds.
        const size_t count = (options & ETO_PDY) ? size_t(n) * 2 : n;
        r.Need(offDx, count * 4);
        dx.resize(count);
        for (size_t i = 0; i < count; ++i) dx[i] = r.I32(offDx + i * 4);
    }
    std::u16string text;
    if (wide) {
        r.Need(offString, size_t(n) * 2);
        text.resize(n);
        for (uint32_t i = 0; i < n; ++i) text[i] = char16_t(r.U16(offString + size_t(i) * 2));
    } else {
        const uint8_t* bytes = r.At(offString, n);
        if (options & ETO_PDY) dx.clear();  // pairs of advances do not survive the decoding
        text = Decode(bytes, n, CurrentCharset(hdc), dx);
    }
    // The rectangle is read in either case but handed on only when an option uses it.
    const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
    Output(hdc, x, y, options & ~(kNoRect | kSmallChars), hasRect ? &rect : nullptr, text, dx);
}

}  // namespace

HFONT CreateFontFromEmf(const TLeReader& r, size_t offset) {
    // 28 bytes of numeric fields and 32 UTF-16 units of face name make 92; checking them together
    // rejects a short record before the font is filled in.
    r.Need(offset, 92);
    LOGFONTW font{};
    font.lfHeight = r.I32(offset);
    font.lfWidth = r.I32(offset + 4);
    font.lfEscapement = r.I32(offset + 8);
    font.lfOrientation = r.I32(offset + 12);
    font.lfWeight = r.I32(offset + 16);
    font.lfItalic = r.U8(offset + 20);
    font.lfUnderline = r.U8(offset + 21);
    font.lfStrikeOut = r.U8(offset + 22);
    font.lfCharSet = r.U8(offset + 23);
    font.lfOutPrecision = r.U8(offset + 24);
    font.lfClipPrecision = r.U8(offset + 25);
    font.lfQuality = r.U8(offset + 26);
    font.lfPitchAndFamily = r.U8(offset + 27);
    for (int i = 0; i < 31; ++i) font.lfFaceName[i] = char16_t(r.U16(offset + 28 + size_t(i) * 2));
    font.lfFaceName[31] = 0;
    return CreateFontIndirectW(&font);
}

HFONT CreateFontFromWmf(const TLeReader& r, size_t offset, BYTE& charSet) {
    r.Need(offset, 18);
    charSet = r.U8(offset + 13);
    // The face name runs to its zero, to 32 bytes or to the record's end.
    std::vector<uint8_t> face;
    // Has ends the loop at the record's end instead of throwing, so a name without its closing
    // zero is accepted.
    for (size_t i = 0; i < 31 && r.Has(offset + 18 + i, 1); ++i) {
        const uint8_t c = r.U8(offset + 18 + i);
        if (c == 0) break;
        face.push_back(c);
    }
    std::vector<INT> none;
    // The face name is ordinary text even for a symbol font, so that set is replaced by 0
    // (ANSI_CHARSET). Decoded as symbol text, 'W' would become U+F057 and the name would match no
    // face.
    const std::u16string name = Decode(face.data(), face.size(), charSet == SYMBOL_CHARSET ? 0 : charSet, none);
    LOGFONTW font{};
    font.lfHeight = r.I16(offset);
    font.lfWidth = r.I16(offset + 2);
    font.lfEscapement = r.I16(offset + 4);
    font.lfOrientation = r.I16(offset + 6);
    font.lfWeight = r.I16(offset + 8);
    font.lfItalic = r.U8(offset + 10);
    font.lfUnderline = r.U8(offset + 11);
    font.lfStrikeOut = r.U8(offset + 12);
    font.lfCharSet = charSet;
    font.lfOutPrecision = r.U8(offset + 14);
    font.lfClipPrecision = r.U8(offset + 15);
    font.lfQuality = r.U8(offset + 16);
    font.lfPitchAndFamily = r.U8(offset + 17);
    // Stopping at 31 units leaves the last element of the zeroed array as the terminator.
    for (size_t i = 0; i < name.size() && i < 31; ++i) font.lfFaceName[i] = name[i];
    return CreateFontIndirectW(&font);
}

void PlayEmfText(HDC hdc, DWORD type, const TLeReader& r) {
    switch (type) {
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA: PlayEmrText(hdc, r, 36, type == EMR_EXTTEXTOUTW); break;
        case EMR_POLYTEXTOUTW:
        case EMR_POLYTEXTOUTA: {
            const uint32_t strings = r.U32(36);
            // Reading the count at 36 has already shown that the record has 40 bytes, so the
            // subtraction cannot wrap. Each string description takes 40 bytes: a record of 120
            // bytes can hold at most 2.
            if (strings > (r.Size() - 40) / 40) throw TBadRecord();
            for (uint32_t i = 0; i < strings; ++i) PlayEmrText(hdc, r, 40 + size_t(i) * 40, type == EMR_POLYTEXTOUTW);
            break;
        }
        case EMR_SMALLTEXTOUT: {
            const int32_t x = r.I32(8), y = r.I32(12);
            const uint32_t n = r.U32(16), options = r.U32(20);
            if (n > kMaxTextChars) throw TBadRecord();
            // The text follows the fixed fields at 36, or at 52 when a 16-byte rectangle comes
            // first.
            size_t at = 36;
            RECT rect{};
            if (!(options & kNoRect)) {
                rect = ReadRect32(r, 36);
                at = 52;
            }
            std::u16string text(n, u'\0');
            if (options & kSmallChars) {
                const uint8_t* bytes = r.At(at, n);
                // Each byte is the low half of a UTF-16 unit, so it is widened without a code
                // page: E9 becomes U+00E9.
                for (uint32_t i = 0; i < n; ++i) text[i] = bytes[i];
            } else {
                r.Need(at, size_t(n) * 2);
                for (uint32_t i = 0; i < n; ++i) text[i] = char16_t(r.U16(at + size_t(i) * 2));
            }
            const bool hasRect = !(options & kNoRect) && (options & (ETO_OPAQUE | ETO_CLIPPED));
            Output(hdc, x, y, options & ~(kNoRect | kSmallChars), hasRect ? &rect : nullptr, text, {});
            break;
        }
        default: break;
    }
}

void PlayWmfText(HDC hdc, WORD function, const TLeReader& r, BYTE charSet) {
    if (function == META_TEXTOUT) {
        const uint16_t n = r.U16(6);
        const uint8_t* bytes = r.At(8, n);
        // The string is padded to an even length before the coordinates, which come y first: with
        // 5 bytes of text they start at 8 + 6 = 14.
        const size_t after = 8 + ((size_t(n) + 1) & ~size_t(1));
        const int y = r.I16(after), x = r.I16(after + 2);
        std::vector<INT> none;
        Output(hdc, x, y, 0, nullptr, Decode(bytes, n, charSet, none), none);
        return;
    }
    const int y = r.I16(6), x = r.I16(8);
    const uint16_t n = r.U16(10), options = r.U16(12);
    size_t at = 14;
    RECT rect{};
    const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
    if (hasRect) {
        rect = RECT{r.I16(14), r.I16(16), r.I16(18), r.I16(20)};
        at = 22;
    }
    const uint8_t* bytes = r.At(at, n);
    const size_t dxAt = at + ((size_t(n) + 1) & ~size_t(1));
    std::vector<INT> dx;
    // No flag tells whether advances are present; they are taken only if n of them fit after the
    // padded string.
    if (r.Has(dxAt, size_t(n) * 2)) {
        dx.resize(n);
        for (size_t i = 0; i < n; ++i) dx[i] = r.I16(dxAt + i * 2);
    }
    const std::u16string text = Decode(bytes, n, charSet, dx);
    Output(hdc, x, y, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr, text, dx);
}

// Justification of text belongs to the text output; records that ask for it
// are accepted and change nothing until it offers SetTextJustification.
void SetJustification(HDC, int, int) {}

void RecordTextOut(HDC hdc, TDeviceContext& dc, int x, int y, UINT options, const RECT* rect, std::u16string_view text,
                   const INT* advances) {
    // A recording DC has no pixels: the text goes straight into the
    // recording, measured with the DC's font.
    TMetaText record;
    record.X = x;
    record.Y = y;
    record.Options = options;
    record.Rect = rect;
    record.Text = text;
    record.Dx = advances;
    // Stays zero if measuring fails; the record then has no extent and the current position does
    // not move.
    SIZE extent{};
    if (GetTextExtentPoint32W(hdc, text.data(), int(text.size()), &extent)) {
        // Explicit advances replace the measured width, one for each UTF-16 unit. ETO_PDY pairs
        // are not summed, so the measured width stands.
        if (advances && !(options & ETO_PDY)) {
            int64_t sum = 0;
            for (size_t i = 0; i < text.size(); ++i) sum += advances[i];
            extent.cx = LONG(std::clamp<int64_t>(sum, -kCoordLimit, kCoordLimit));
        }
        record.Extent = extent;
    }
    // With TA_UPDATECP the text starts at the current position and the x and y arguments are
    // ignored. The record must take the old position before it moves.
    if (dc.State.TextAlign & TA_UPDATECP) {
        record.X = dc.State.CurPos.x;
        record.Y = dc.State.CurPos.y;
        dc.State.CurPos.x = ClampCoord(int64_t(dc.State.CurPos.x) + extent.cx);
    }
    RecordText(dc, record);
}

}  // namespace vlx::platform::gdi
