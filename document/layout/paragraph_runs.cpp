// Run resolution: normalises the escapes of a paragraph after a change and
// derives the paragraph flags, the anchored shapes and the per-position fonts.

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/font_fallback.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "graphics/font_manager.h"

namespace vlx {

namespace {

bool IsNoteLike(const TField& f) {
    return f.Class == kFieldNoteText || f.Class == kFieldNoteMark || f.Class == kFieldNoteNumber;
}
bool IsIndexEntry(const TField& f) { return f.Class == kFieldInstruction && f.Type == kFieldTypeIndexEntry; }

// Whether a field marker moving towards the start of the text may pass
// another marker in front of it. Note texts and note marks go outside other
// fields, so that a note keeps its own boundaries; an index entry never ends
// inside another field. The rules never let two markers pass each other, so
// that resolving the text again leaves it as it is: a note start passes only
// starts of fields that are not notes, and an index entry's end passes
// neither a note text's start (which goes outside it) nor another index
// entry's end.
bool MarkerMayPass(const TField& mover, bool moverIsStart, const TField& other, bool otherIsStart) {
    if (moverIsStart) {
        if (otherIsStart) return IsNoteLike(mover) && !IsNoteLike(other);
        return mover.Class == kFieldNoteText && (other.Class == kFieldBookmark || IsIndexEntry(other));
    }
    if (IsIndexEntry(mover)) {
        if (otherIsStart) return &other != &mover && other.Class != kFieldNoteText;
        return !IsIndexEntry(other);
    }
    return !otherIsStart && !IsNoteLike(mover) && IsNoteLike(other);
}

TField& FieldOf(int32_t value) {
    TField* field = HandleTo<TField>(THandle(value));
    if (!field) throw EDamagedParagraph();
    return *field;
}

class TRunResolver {
public:
    explicit TRunResolver(TPar& par) : Par(par), Text(*par.Text) {}

    void Run() {
        Begin();
        try {
            Walk();
        } catch (...) {
            // Keep what is not yet walked behind what was: the text stays
            // whole, only not resolved.
            if (R > W) {
                std::memmove(Text.Data + W, Text.Data + R, size_t(Text.Size - R));
                Text.SetSize(W + Text.Size - R);
            }
            throw;
        }
        Text.SetSize(W);
        OrderMarkers();
        DropTrailingAttributes();
        Finish();
    }

private:
    void Begin() {
        Par.Flags &= kParFlagsKeptByResolve;
        if (TParExtras* extras = Par.ExtrasIfAny()) extras->AnchoredShapes.SetCount(0);
        const TCharFormat& def = DefaultCharFormat();
        std::copy(std::begin(def.Attr), std::end(def.Attr), C);
        std::copy(std::begin(def.Attr), std::end(def.Attr), E);
        std::fill(std::begin(P), std::end(P), -1);
        std::fill(std::begin(IsDirty), std::end(IsDirty), false);
        SelectFont(C[kCharFont]);
        PendingFont = nullptr;
        Fonts.clear();
        Fonts.resize(size_t(std::clamp(Par.Length, 0, Text.Size / 2)) + 1);
    }

    // The escapes between the last position and here are settled: the
    // values in force become the values at the last position.
    void Commit() {
        for (int32_t i = 0; i < DirtyCount; ++i) {
            const int32_t n = Dirty[i];
            E[n] = C[n];
            P[n] = -1;
            IsDirty[n] = false;
        }
        DirtyCount = 0;
    }

    void MarkDirty(int32_t n) {
        if (IsDirty[n]) return;
        IsDirty[n] = true;
        Dirty[DirtyCount++] = uint8_t(n);
    }

    void SelectFont(int32_t handle) {
        Font = RegFontOf(THandle(handle));
        if (!Font) throw EDamagedParagraph();
        std::fill(std::begin(CoverKnown), std::end(CoverKnown), 0);
    }

    // Whether the font in force covers a unit. The answers for the first
    // 256 units are kept for the font while it stays in force: a run of
    // Latin text asks about the same few characters over and over.
    bool FontCovers(uint16_t unit) {
        if (unit >= 256) return Font->Covers(unit);
        const size_t word = unit >> 6;
        const uint64_t bit = uint64_t(1) << (unit & 63);
        if (!(CoverKnown[word] & bit)) {
            if (Font->Covers(unit))
                CoverYes[word] |= bit;
            else
                CoverYes[word] &= ~bit;
            CoverKnown[word] |= bit;
        }
        return (CoverYes[word] & bit) != 0;
    }

    void NoteFontUse() {
        if (!PendingFont) return;
        if (Par.Doc) PendingFont->AddUser(Par.Doc);
        PendingFont = nullptr;
    }

    void RecordFont(THandle font) {
        if (size_t(Pos) >= Fonts.size()) Fonts.resize(Fonts.size() * 2);
        Fonts[size_t(Pos)] = font;
    }

    // Removes an escape already written at output offset q (q < W).
    void RemoveWritten(int32_t q) {
        std::memmove(Text.Data + q, Text.Data + q + kEscapeSize, size_t(W - q - kEscapeSize));
        W -= kEscapeSize;
        for (int32_t i = 0; i < DirtyCount; ++i) {
            int32_t& p = P[Dirty[i]];
            if (p > q) p -= kEscapeSize;
        }
        for (auto it = Markers.rbegin(); it != Markers.rend() && *it > q; ++it) *it -= kEscapeSize;
    }

    void CopyEscape() {
        if (W != R) std::memmove(Text.Data + W, Text.Data + R, kEscapeSize);
        W += kEscapeSize;
        R += kEscapeSize;
    }

    void Walk() {
        uint8_t* d = Text.Data;
        const int32_t size = Text.Size;
        bool committed = false;
        while (R < size) {
            const int32_t itemSize = ItemSizeAt(Text, R);
            if (itemSize == 2) {
                if (!committed) {
                    Commit();
                    committed = true;
                    NoteFontUse();
                }
                // The whole run of text units up to the next escape.
                const THandle runFont = Font->Handle;
                uint16_t unit;
                while (R <= size - 2 && (unit = ReadUnit(d + R)) > 1) {
                    THandle font = runFont;
                    if (!FontCovers(unit)) {
                        if (TRegFont* other = Par.Doc ? FontForChar(*Par.Doc, unit, Font, false) : nullptr) {
                            font = other->Handle;
                            NeedFallback = NeedFallback || other != Font;
                        }
                    }
                    RecordFont(font);
                    ++Pos;
                    if (W != R) WriteUnit(d + W, unit);
                    W += 2;
                    R += 2;
                }
                continue;
            }
            committed = false;
            const uint8_t code = EscapeCode(d + R);
            const int32_t value = EscapeValue(d + R);
            if (IsAttributeCode(code))
                Attribute(code, value);
            else if (IsPositionCode(code))
                Object(code, value);
            else if (IsFieldMarkerCode(code))
                Marker(code, value);
            else
                CopyEscape();  // a code this version does not know: kept, stepped over
        }
        NoteFontUse();
    }

    void Attribute(int32_t n, int32_t value) {
        if (value == C[n]) {
            // Restates the value in force.
            R += kEscapeSize;
            return;
        }
        if (n == kCharFont) {
            SelectFont(value);
            if (Font->Symbol) Flags |= kParHasSymbols;
            PendingFont = Font->Installed ? nullptr : Font;
        } else if (n == kCharVerticalOffset && value != 0) {
            Flags |= kParHasVerticalOffset;
        }
        C[n] = value;
        MarkDirty(n);
        int32_t mine = W;
        CopyEscape();
        if (P[n] < 0) {
            P[n] = mine;
            return;
        }
        // An earlier escape of the same attribute with no position since:
        // only the later one counts.
        RemoveWritten(P[n]);
        mine -= kEscapeSize;
        if (value == E[n]) {
            // Back to the value at the last position: neither is needed.
            W -= kEscapeSize;
            P[n] = -1;
        } else {
            P[n] = mine;
        }
    }

    void Object(uint8_t code, int32_t value) {
        Commit();
        switch (code) {
            case kEscSpecialChar: {
                const int32_t kind = value & 0xFF;
                if (kind == kCharColumnBreak || kind == kCharPageBreak) Flags |= kParHasHardBreak;
                break;
            }
            case kEscSectionBreak:
                if (!HandleTo<TSection>(THandle(value))) throw EDamagedParagraph();
                Flags |= kParHasHardBreak;
                break;
            case kEscRowEnd:
                if (!HandleTo<TTableRow>(THandle(value))) throw EDamagedParagraph();
                break;
            case kEscObject: {
                TShape* shape = HandleTo<TShape>(THandle(value));
                if (!shape) throw EDamagedParagraph();
                Flags |= shape->IsHorizontalRule() ? kParHasHorizontalRule : kParHasInlineObject;
                shape->AnchorPar = &Par;
                shape->AnchorOffset = Pos;
                break;
            }
            default: break;
        }
        NoteFontUse();
        RecordFont(Font->Handle);
        ++Pos;
        CopyEscape();
    }

    void Marker(uint8_t code, int32_t value) {
        TField& field = FieldOf(value);
        if (code == kEscFieldStart) {
            switch (field.Class) {
                case kFieldInstruction:
                    if (field.Type == kFieldTypeSymbol) Flags |= kParHasSymbols | kParAdjoiningFieldFormat;
                    if (field.Type == kFieldTypeHyperlink) Flags |= kParAdjoiningFieldFormat;
                    break;
                case kFieldNoteMark:
                case kFieldNoteNumber: Flags |= kParAdjoiningFieldFormat; break;
                case kFieldShapeAnchor:
                    Flags |= kParHasFloatingShapes;
                    if (auto* shape = dynamic_cast<TShape*>(field.Object)) {
                        Par.EditExtras().AnchoredShapes.Add(shape);
                        shape->AnchorPar = &Par;
                        shape->AnchorOffset = Pos;
                        shape->AnchorField = &field;
                    }
                    break;
                case kFieldDropCap:
                    if (Pos == 0) Flags |= kParHasDropCap | kParAdjoiningFieldFormat;
                    break;
                default: break;
            }
        } else if (field.Class == kFieldInstruction && field.Type == kFieldTypeHyperlink) {
            Flags |= kParAdjoiningFieldFormat;
        }
        Markers.push_back(W);
        CopyEscape();
    }

    // Moves every field marker towards the start over the escapes in front of
    // it that it may pass, never over a position and never to the very start
    // of the text.
    void OrderMarkers() {
        if (Markers.empty()) return;
        Flags |= kParHasFieldMarkers;
        uint8_t* d = Text.Data;
        for (int32_t m : Markers) {
            const TField& mover = FieldOf(EscapeValue(d + m));
            const bool moverIsStart = EscapeCode(d + m) == kEscFieldStart;
            while (m > kEscapeSize) {
                const int32_t front = m - kEscapeSize;
                if (ReadUnit(d + m - 2) != 1 || ReadUnit(d + front) != 0) break;  // a text unit
                const uint8_t code = EscapeCode(d + front);
                if (!IsAttributeCode(code)) {
                    if (!IsFieldMarkerCode(code)) break;
                    const TField& other = FieldOf(EscapeValue(d + front));
                    if (!MarkerMayPass(mover, moverIsStart, other, code == kEscFieldStart)) break;
                }
                uint8_t held[kEscapeSize];
                std::memcpy(held, d + front, kEscapeSize);
                std::memmove(d + front, d + m, kEscapeSize);
                std::memcpy(d + m, held, kEscapeSize);
                m = front;
            }
        }
    }

    // Attribute escapes after the last position set nothing.
    void DropTrailingAttributes() {
        while (Text.Size > 2 * kEscapeSize - 1) {
            if (ItemSizeBefore(Text, Text.Size) != kEscapeSize) break;
            if (!IsAttributeCode(EscapeCode(Text.Data + Text.Size - kEscapeSize))) break;
            Text.SetSize(Text.Size - kEscapeSize);
        }
    }

    void Finish() {
        Par.Length = Pos;
        if (TParExtras* extras = Par.ExtrasIfAny()) extras->DeviceWidths.Clear();
        if (NeedFallback)
            Par.EditExtras().CharFonts.assign(Fonts.begin(), Fonts.begin() + Pos);
        else if (TParExtras* extras = Par.ExtrasIfAny())
            std::vector<THandle>().swap(extras->CharFonts);
        Par.DropEmptyExtras();
        Par.Flags |= Flags | kParRunsResolved;
    }

    TPar& Par;
    TMemory& Text;
    int32_t R = 0;  // read offset
    int32_t W = 0;  // write offset; the text is compacted in place
    int32_t Pos = 0;
    uint16_t Flags = 0;

    int32_t C[kCharAttrCount];      // value in force
    int32_t E[kCharAttrCount];      // value at the last position
    int32_t P[kCharAttrCount];      // written offset of an escape since the last position, or -1
    uint8_t Dirty[kCharAttrCount];  // attributes set since the last position
    bool IsDirty[kCharAttrCount];
    int32_t DirtyCount = 0;

    std::vector<int32_t> Markers;  // written offsets of field markers
    TRegFont* Font = nullptr;
    uint64_t CoverKnown[4] = {};      // which of the first 256 units Font was asked about
    uint64_t CoverYes[4] = {};        // and which of those it covers
    TRegFont* PendingFont = nullptr;  // a font not installed, until text uses it
    bool NeedFallback = false;

    static thread_local std::vector<THandle> Fonts;
};

thread_local std::vector<THandle> TRunResolver::Fonts;

}  // namespace

void TPar::ResolveRuns() {
    if (Flags & kParRunsResolved) return;
    TRunResolver(*this).Run();
}

TList* TPar::SymbolPositions() const {
    if (!(Flags & kParHasSymbols)) return nullptr;
    TList* positions = NewList();
    try {
        const TMemory& t = *Text;
        bool symbolFont = false;
        int32_t inSymbolField = 0;
        int32_t pos = 0;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t size = ItemSizeAt(t, at);
            if (size == 2) {
                if (symbolFont || inSymbolField > 0) positions->Add(pos);
                ++pos;
            } else {
                const uint8_t code = EscapeCode(t.Data + at);
                const int32_t value = EscapeValue(t.Data + at);
                if (code == kCharFont) {
                    const TRegFont* font = RegFontOf(THandle(value));
                    if (!font) throw EDamagedParagraph();
                    symbolFont = font->Symbol;
                } else if (IsPositionCode(code)) {
                    ++pos;
                } else if (IsFieldMarkerCode(code)) {
                    const TField& field = FieldOf(value);
                    if (field.Class == kFieldInstruction && field.Type == kFieldTypeSymbol)
                        inSymbolField += code == kEscFieldStart ? 1 : -1;
                }
            }
            at += size;
        }
    } catch (...) {
        delete positions;
        throw;
    }
    return positions;
}

}  // namespace vlx
