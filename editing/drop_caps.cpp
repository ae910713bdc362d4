// Drop caps: the first letters of a paragraph enlarged to span several
// lines, held by a drop-cap field (class 8) whose record the layout reads.
// Making one chooses the letters' size from the glyphs themselves, so that
// their tops meet the first line and their baseline the last spanned line.

#include "editing/drop_caps.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/measuring_font.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/editing_state.h"
#include "graphics/canvas.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/format_records.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"

namespace vlx {

namespace {

// The letters are measured sixteen times larger than on the screen, so that
// the chosen size does not suffer from rounding to whole pixels.
constexpr int32_t kMeasureScale = 16;
constexpr int32_t kLargestSize = 2000;  // half-points

int32_t ScreenDpi() {
    InitGraphics();
    return ScreenLogPixels > 0 ? ScreenLogPixels : 96;
}

// The height (logical-font, negative) of a size at the measuring scale.
int32_t ScaledFontHeight(int32_t size, int32_t dpi) { return -MeasuringFontHeight(size * kMeasureScale, dpi, false); }

int32_t ScaledPixelsToTwips(int64_t pixels, int32_t dpi) { return int32_t(pixels * 1440 / dpi); }

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
uint32_t CombineSurrogates(char16_t high, char16_t low) {
    return 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
}

// The character at position pos of the plain text and how many positions
// it takes (2 for a surrogate pair).
int32_t CharUnitsAt(const char16_t* text, int32_t pos, int32_t length) {
    if (pos + 1 < length && IsHighSurrogate(text[pos]) && IsLowSurrogate(text[pos + 1])) return 2;
    return 1;
}

// Glyph extents of the letters at one font: the largest top above the
// baseline and the largest part below it, in pixels of the font's scale.
struct TLetterExtent {
    int32_t Above = 0;
    int32_t Below = 0;
};

TLetterExtent MeasureLetters(HDC dc, const std::u16string& letters) {
    TLetterExtent e;
    MAT2 identity{};
    identity.eM11.value = 1;
    identity.eM22.value = 1;
    for (size_t k = 0; k < letters.size(); ++k) {
        uint32_t c = letters[k];
        if (IsHighSurrogate(letters[k]) && k + 1 < letters.size() && IsLowSurrogate(letters[k + 1])) {
            c = CombineSurrogates(letters[k], letters[k + 1]);
            ++k;
        }
        GLYPHMETRICS m{};
        if (GetGlyphOutlineW(dc, c, GGO_METRICS, &m, 0, nullptr, &identity) == GDI_ERROR) continue;
        const int32_t top = m.gmptGlyphOrigin.y;
        const int32_t bottom = int32_t(m.gmBlackBoxY) - m.gmptGlyphOrigin.y;
        e.Above = std::max(e.Above, top);
        e.Below = std::max(e.Below, bottom);
    }
    return e;
}

// The line font height H of the paragraph's text after the letters (the
// largest over its format runs) and the internal leading and descent of
// the last run's font, at the measuring scale.
struct TTextMetrics {
    int32_t Height = 0;
    int32_t Leading = 0;
    int32_t Descent = 0;
};

TTextMetrics MeasureTextAfter(TPar& par, int32_t lettersEndByte, const TCharFormat& start, int32_t dpi) {
    TTextMetrics m;
    TCharFormat f = start;
    auto measure = [&] {
        TSharedFont* font = FontManager().SelectFont(f, ScaledFontHeight(f[kCharSize], dpi));
        if (!font) return;
        m.Height = std::max(m.Height, font->LineHeight);
        m.Leading = font->Metrics.tmInternalLeading;
        m.Descent = font->Metrics.tmDescent;
    };
    measure();
    const TMemory& t = *par.Text;
    bool changed = false;
    for (int32_t at = lettersEndByte; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize) {
            const uint8_t code = EscapeCode(t.Data + at);
            if (IsAttributeCode(code)) {
                f[code] = EscapeValue(t.Data + at);
                changed = true;
            } else if (changed && IsPositionCode(code)) {
                measure();
                changed = false;
            }
        } else if (changed) {
            measure();
            changed = false;
        }
        at += size;
    }
    return m;
}

// The line height L of the paragraph's lines at the measuring scale.
int32_t LineHeightOf(const TParFormat& format, int32_t h, int32_t dpi) {
    const int32_t spacing = format.LineSpacing;
    auto twipsToPixels = [&](int32_t twips) { return int32_t(int64_t(twips) * dpi * kMeasureScale / 1440); };
    if (format.LineRule != 0) {
        int32_t l = h;
        if (spacing != 240) l += int32_t(int64_t(h) * (spacing - 240) / 240);
        return std::max(l, 1);
    }
    if (spacing < 0) return twipsToPixels(-spacing);
    return std::max(h, twipsToPixels(spacing));
}

// A drop cap over the first letters would cross another field: one that
// ends within or right after the letters (it began in front of the drop
// cap's start) or begins inside them. Bookmarks may overlap anything.
bool LettersCrossAField(const TPar& par, int32_t letters) {
    const TMemory& t = *par.Text;
    int32_t pos = 0;
    for (int32_t at = 0; at < t.Size && pos <= letters;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize) {
            const uint8_t code = EscapeCode(t.Data + at);
            if (IsPositionCode(code)) {
                ++pos;
            } else if (IsFieldMarkerCode(code)) {
                const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
                const bool relevant = f && f->Class != kFieldBookmark;
                if (relevant && code == kEscFieldEnd && pos >= 1) return true;
                if (relevant && code == kEscFieldStart && pos >= 1 && pos < letters) return true;
            }
        } else {
            ++pos;
        }
        at += size;
    }
    return false;
}

}  // namespace

void MakeDropCap(TDoc& doc, int32_t i, const TDropCapRequest& request, const std::u16string* fontName) {
    if (i < 0 || i >= doc.Pars.Count) return;
    if (!IsDropCapPlace(doc, i)) return;
    TPar& par = *doc.Par(i);
    const int32_t length = par.Length;

    TDropCapRequest record;
    int32_t letters = 0;
    TCharFormat lettersFormat;
    ClearCharFormat(lettersFormat);
    if (TField* old = doc.FieldIndex().DropCapOfPar(i)) {
        const TDocRange range = doc.FieldRange(*old);
        if (const auto* data = dynamic_cast<const TDropCapData*>(old->Object))
            record = TDropCapRequest{data->Kind, data->Lines, data->Distance, data->Height};
        if (request.Kind != TDropCapRequest::kKeep8) record.Kind = request.Kind;
        if (request.Lines != TDropCapRequest::kKeep8) record.Lines = request.Lines;
        if (request.Distance != TDropCapRequest::kKeep16) record.Distance = request.Distance;
        letters = range.End.Par == i ? range.End.Offset : 0;
        doc.CharFormatInPar(i, 0, lettersFormat);
        RemoveDropCap(doc, old);
    } else {
        TPlainText plain(par);
        if (length < 1 || plain.Text[0] <= u' ') return;
        // One letter: a character outside the basic plane is two units.
        letters = CharUnitsAt(plain.Text, 0, length);
        record = request;
        // "Keep" has nothing to keep on a new drop cap: the usual values.
        const TDropCapRequest usual;
        if (record.Kind == TDropCapRequest::kKeep8) record.Kind = usual.Kind;
        if (record.Lines == TDropCapRequest::kKeep8) record.Lines = usual.Lines;
        if (record.Distance == TDropCapRequest::kKeep16) record.Distance = usual.Distance;
        TCharFormat at;
        doc.CharFormatInPar(i, 0, at);
        lettersFormat[kCharFont] = at[kCharFont];
    }
    // The letters are followed by text in the paragraph, and hold no
    // paragraph, line or other break.
    if (letters <= 0 || letters >= length - 1) return;
    {
        TPlainText plain(par);
        for (int32_t c = 0; c < letters; ++c)
            if (plain.Text[c] < u' ') return;
    }
    if (LettersCrossAField(par, letters)) return;
    if (fontName && !fontName->empty()) {
        if (TRegFont* face = FontManager().FindRegFont(*fontName, 1)) lettersFormat[kCharFont] = int32_t(face->Handle);
    }

    const int32_t dpi = ScreenDpi();
    TCharFormat after;
    doc.CharFormatInPar(i, letters, after);
    const int32_t lettersEndByte = par.OffsetOfPos(letters);
    const TTextMetrics text = MeasureTextAfter(par, lettersEndByte, after, dpi);
    const int32_t lines = std::max<int32_t>(record.Lines, 1);
    const int32_t lineHeight = LineHeightOf(par.Format, text.Height, dpi);
    const int64_t target = int64_t(lineHeight) * (lines - 1) + text.Height - text.Leading - text.Descent;

    std::u16string lettersText;
    {
        TPlainText plain(par);
        lettersText.assign(plain.Text, size_t(letters));
    }
    TField* field = InsertDropCapField(doc, i, letters, record);
    auto* data = dynamic_cast<TDropCapData*>(field->Object);

    // The measuring font: the letters' format over the text's, so that
    // attributes the letters leave undefined measure as the text after them.
    TCharFormat measured = after;
    MergeCharFormat(measured, lettersFormat);
    HDC dc = CreateCompatibleDC(ScreenDC);
    int32_t accepted = 0;
    TLetterExtent acceptedExtent;
    for (int32_t s = 2; s <= kLargestSize && dc; ++s) {
        measured[kCharSize] = s;
        TSharedFont* font = FontManager().SelectFont(measured, ScaledFontHeight(s, dpi));
        if (!font || !font->Handle) break;
        HGDIOBJ old = SelectObject(dc, font->Handle);
        const TLetterExtent e = MeasureLetters(dc, lettersText);
        SelectObject(dc, old);
        if (int64_t(e.Above) + e.Below >= target) break;
        accepted = s;
        acceptedExtent = e;
    }
    if (dc) DeleteDC(dc);

    if (accepted > 0) {
        const int32_t a = acceptedExtent.Above;
        const int32_t b = acceptedExtent.Below;
        const int32_t h = b + text.Leading + a + text.Descent / 2;
        const int32_t l = h / 5;
        lettersFormat[kCharSize] = accepted;
        // The drop-cap line's baseline lies at 80 % of its height less this
        // offset, so the letters' bottom comes to rest half a descent above
        // the line's foot: usually a negative value, moving them down.
        lettersFormat[kCharVerticalOffset] = ScaledPixelsToTwips(b + text.Descent / 2 - l, dpi) / 320;
        if (data) data->Height = -(ScaledPixelsToTwips(h, dpi) / kMeasureScale);
    }
    const TDocRange range{TDocPos{i, 0, 0, 0}, TDocPos{i, letters, 0, 0}};
    doc.FormatFont(nullptr, &range, lettersFormat);
}

void RemoveDropCap(TDoc& doc, TField* field) {
    if (!field || field->Class != kFieldDropCap || doc.Fields.IndexOf(field) < 0) return;
    const TDocRange range = doc.FieldRange(*field);
    TCharFormat after;
    doc.CharFormatInPar(range.End.Par, range.End.Offset, after);
    doc.RemoveField(field);
    doc.RebuildFieldIndex();
    if (range.Start.Par == range.End.Par && range.End.Offset > range.Start.Offset)
        doc.FormatFont(nullptr, &range, after);
    TPostActions& post = doc.CurrentPostActions();
    if (post.Selection) post.Selection->Clear();
}

void RemoveSelectedDropCaps(TDoc& doc) {
    doc.CollectSelectionFields(kAnyFieldKind);
    std::vector<TField*> caps;
    const TList& listed = doc.FieldIndex().Selection.DropCaps;
    for (int32_t k = 0; k < listed.Count; ++k) caps.push_back(listed.Get<TField*>(k));
    TPooledFragment kept(CloneFragment(*doc.Selection));
    const TDocPos caret = doc.Caret;
    for (size_t k = caps.size(); k-- > 0;) RemoveDropCap(doc, caps[k]);
    TPostActions& post = doc.CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*kept);
    post.Caret = caret;
}

void SetDropCaps(TDoc& doc, const TList* fields, const TDropCapRequest* request, const std::u16string* fontName) {
    if (!request) {
        RemoveSelectedDropCaps(doc);
        return;
    }
    std::vector<int32_t> pars;
    doc.RebuildFieldIndex();
    if (fields && fields->Count > 0) {
        for (int32_t k = 0; k < fields->Count; ++k) {
            TField* f = fields->Get<TField*>(k);
            if (f && f->Class == kFieldDropCap && doc.Fields.IndexOf(f) >= 0)
                pars.push_back(doc.FieldRange(*f).Start.Par);
        }
    } else if (doc.Selection && doc.Selection->Count() > 0 && !IsCollapsedRange(*doc.Selection->GetRange(0))) {
        for (int32_t k = 0; k < doc.Selection->Count(); ++k) pars.push_back(doc.Selection->GetRange(k)->Start.Par);
    } else {
        pars.push_back(doc.Caret.Par);
    }
    std::sort(pars.begin(), pars.end());
    pars.erase(std::unique(pars.begin(), pars.end()), pars.end());
    for (const int32_t p : pars) {
        doc.RebuildFieldIndex();
        MakeDropCap(doc, p, *request, fontName);
    }
    doc.StoreSelectionInPostActions();
}

// ---- around typing ----

void SuspendDropCap(TDoc& doc, const TDocPos& pos) {
    EditingState(doc).SuspendedDropCap.Active = false;
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) return;
    // Every keystroke comes here: a paragraph without a drop cap costs no
    // field index rebuild.
    TPar& par = *doc.Par(pos.Par);
    par.ResolveRuns();
    if (!(par.Flags & kParHasDropCap)) return;
    doc.RebuildFieldIndex();
    TField* field = doc.FieldIndex().DropCapOfPar(pos.Par);
    if (!field) return;
    const TDocRange range = doc.FieldRange(*field);
    if (range.End.Par != pos.Par || pos.Offset >= range.End.Offset) return;
    const auto* data = dynamic_cast<const TDropCapData*>(field->Object);
    if (!data) return;
    TSuspendedDropCap& s = EditingState(doc).SuspendedDropCap;
    s.Par = pos.Par;
    s.Letters = range.End.Offset;
    s.Kind = data->Kind;
    s.Lines = data->Lines;
    s.Distance = data->Distance;
    s.Height = data->Height;
    doc.CharFormatInPar(pos.Par, 0, s.Format);
    doc.RemoveField(field);
    doc.RebuildFieldIndex();
    s.Active = true;
}

void RestoreDropCap(TDoc& doc) {
    if (!EditingState(doc).SuspendedDropCap.Active) return;
    const TSuspendedDropCap s = EditingState(doc).SuspendedDropCap;
    EditingState(doc).SuspendedDropCap.Active = false;
    if (s.Par < 0 || s.Par >= doc.Pars.Count || !IsDropCapPlace(doc, s.Par)) return;
    if (doc.Par(s.Par)->Length <= s.Letters + 1) return;
    doc.RebuildFieldIndex();
    if (doc.FieldIndex().DropCapOfPar(s.Par)) return;
    const TDropCapRequest record{s.Kind, s.Lines, s.Distance, s.Height};
    InsertDropCapField(doc, s.Par, s.Letters, record);
    const TDocRange range{TDocPos{s.Par, 0, 0, 0}, TDocPos{s.Par, s.Letters, 0, 0}};
    doc.FormatFont(nullptr, &range, s.Format);
}

}  // namespace vlx
