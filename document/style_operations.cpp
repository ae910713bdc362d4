// Page settings and style operations of the document: the page settings of
// sections, applying a style, installing a changed style sheet and
// redefining a style from the formatting at the caret.

#include "document/style_operations.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/insert_delete.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "document/undo_steps.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

constexpr uint32_t Bit(int32_t n) { return 1u << n; }

// ---- ranges ----

void CheckRanges(const TDoc& doc, const TCompoundFragment& ranges) {
    for (const TDocRange& r : ranges.Ranges())
        for (const TDocPos* p : {&r.Start, &r.End})
            if (p->Par < 0 || p->Par >= doc.Pars.Count || p->Offset < 0 || p->Offset > doc.Par(p->Par)->Length)
                throw EEditRefused("A position lies outside the document");
}

// ---- the text scan of a paragraph ----

// Characters that the scan for varying attributes passes over: what they
// look like does not show their formatting.
bool IsBlank(char16_t c) {
    return c == u'\t' || c == 0x0B || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
           c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Of the special characters, those whose look shows their formatting.
bool IsVisibleSpecial(uint8_t kind) {
    return kind == kCharNonBreakingHyphen || kind == kCharOptionalHyphen || kind == kCharNoteNumber;
}

// The fields open at a point of the text that decide how a style reaches
// the text there: hyperlinks keep their colour and underline unless a
// table of contents holds them, note marks their vertical position.
struct TFieldState {
    int32_t Links = 0;
    int32_t Tocs = 0;
    int32_t Notes = 0;

    void Count(const TField& f, int32_t d) {
        if (f.Class == kFieldInstruction && f.Type == kFieldTypeHyperlink)
            Links += d;
        else if (f.Class == kFieldInstruction && f.Type == kFieldTypeToc)
            Tocs += d;
        else if (f.Class == kFieldNoteMark || f.Class == kFieldNoteNumber)
            Notes += d;
    }
    bool InLink() const { return Links > 0 && Tocs <= 0; }
    bool InNote() const { return Notes > 0; }
};

// The fields that are open where paragraph p starts.
TFieldState EnclosingFields(TDoc& doc, int32_t p) {
    TFieldState state;
    if (doc.Fields.Count == 0) return state;
    TDocRange at;
    MakeCollapsedRange(p, 0, at);
    TList* fields = doc.FieldIndex().FieldsInRange(at);
    for (int32_t i = 0; i < fields->Count; ++i) {
        const TField* f = fields->Get<TField*>(i);
        if (f->Range.Start.Par < p && f->Range.End.Par >= p) state.Count(*f, 1);
    }
    RecycleList(fields);
    return state;
}

// The byte offset just behind the end marker of the paragraph's drop cap;
// 0 without one.
int32_t DropCapEndByte(TDoc& doc, const TPar& par, int32_t p) {
    if (!(par.Flags & kParHasDropCap)) return 0;
    const TField* cap = doc.FieldIndex().DropCapOfPar(p);
    if (!cap) return 0;
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize && EscapeCode(t.Data + at) == kEscFieldEnd &&
            THandle(EscapeValue(t.Data + at)) == cap->Handle)
            return at + size;
        at += size;
    }
    return 0;
}

// Gives text the character formats of a style, paragraph by paragraph:
// AddPar scans a paragraph and notes what each of its parts must get,
// Apply formats them. The scans all run before the first change, so that
// the field index they read stays current.
class TStyleApplier {
public:
    explicit TStyleApplier(TDoc& doc) : Doc(doc) {}

    TCharFormat Full{};  // the style's full character format
    TCharFormat Own{};   // what the style (with its bases) sets; undefined elsewhere
    // With a reference (the old style's format), every attribute in which
    // the text differs from it keeps the text's values.
    const TCharFormat* Reference = nullptr;

    void AddPar(int32_t p);
    void Apply() {
        for (const TChange& c : Changes) Doc.FormatFont(nullptr, &c.Range, c.Format);
        Changes.clear();
    }

private:
    // A part of the paragraph between hyperlink and note-mark boundaries.
    struct TSegment {
        int32_t Start = 0;
        int32_t End = 0;
        bool Link = false;
        bool Note = false;
        bool HasPos = false;
        TCharFormat First{};  // the values at its first position
        uint32_t Mixed = 0;   // attributes that take other values further on
    };
    struct TChange {
        TDocRange Range;
        TCharFormat Format;
    };

    void OpenSegment(int32_t pos) {
        if (!Segments.empty() && !Segments.back().HasPos) Segments.pop_back();
        if (!Segments.empty()) Segments.back().End = pos;
        TSegment s;
        s.Start = s.End = pos;
        s.Link = Fields.InLink();
        s.Note = Fields.InNote();
        Segments.push_back(s);
    }

    TDoc& Doc;
    std::vector<TSegment> Segments;
    std::vector<TChange> Changes;
    TFieldState Fields;
    int32_t LastPar = -2;
};

void TStyleApplier::AddPar(int32_t p) {
    TPar& par = *Doc.Par(p);
    // The field state runs on from the paragraph before; a paragraph that
    // does not follow the last one asks the field index.
    if (p != LastPar + 1) Fields = EnclosingFields(Doc, p);
    LastPar = p;
    const TMemory& t = *par.Text;
    const int32_t startByte = DropCapEndByte(Doc, par, p);

    TCharFormat current = DefaultCharFormat();
    TCharFormat previous{};  // at the last character whose look shows its format
    bool hasPrevious = false;
    uint32_t sincePrevious = 0;  // attributes set since that character
    uint32_t sincePos = 0;       // attributes set since the last position
    uint32_t varying = 0;
    uint32_t differs = 0;
    uint32_t differsNow = 0;
    if (Reference)
        for (int32_t n = 0; n < kCharAttrCount; ++n)
            if (current[n] != (*Reference)[n]) differsNow |= Bit(n);
    Segments.clear();
    int32_t pos = 0;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        const uint8_t* item = t.Data + at;
        bool shows = false;
        if (size == kEscapeSize) {
            const uint8_t code = EscapeCode(item);
            const int32_t value = EscapeValue(item);
            if (IsAttributeCode(code)) {
                if (current[code] != value) {
                    current[code] = value;
                    sincePrevious |= Bit(code);
                    sincePos |= Bit(code);
                    if (Reference) {
                        if (value != (*Reference)[code])
                            differsNow |= Bit(code);
                        else
                            differsNow &= ~Bit(code);
                    }
                }
                at += size;
                continue;
            }
            if (IsFieldMarkerCode(code)) {
                if (const TField* f = HandleTo<TField>(THandle(value))) {
                    const bool link = Fields.InLink();
                    const bool note = Fields.InNote();
                    Fields.Count(*f, code == kEscFieldStart ? 1 : -1);
                    if (!Segments.empty() && (link != Fields.InLink() || note != Fields.InNote())) OpenSegment(pos);
                }
                at += size;
                continue;
            }
            shows = code == kEscObject || (code == kEscSpecialChar && IsVisibleSpecial(uint8_t(value & 0xFF)));
        } else {
            shows = !IsBlank(char16_t(ReadUnit(item)));
        }
        // A position.
        if (at >= startByte) {
            if (Segments.empty()) OpenSegment(pos);
            TSegment& s = Segments.back();
            if (!s.HasPos) {
                s.First = current;
                s.HasPos = true;
            } else {
                for (uint32_t bits = sincePos; bits;) {
                    const int32_t n = __builtin_ctz(bits);
                    bits &= bits - 1;
                    if (current[n] != s.First[n]) s.Mixed |= Bit(n);
                }
            }
            sincePos = 0;
            if (shows) {
                if (hasPrevious) {
                    for (uint32_t bits = sincePrevious; bits;) {
                        const int32_t n = __builtin_ctz(bits);
                        bits &= bits - 1;
                        if (current[n] != previous[n]) varying |= Bit(n);
                        previous[n] = current[n];
                    }
                } else {
                    previous = current;
                    hasPrevious = true;
                }
                sincePrevious = 0;
                differs |= differsNow;
            }
        } else {
            sincePos = sincePrevious = 0;
        }
        ++pos;
        at += size;
    }
    if (!Segments.empty() && !Segments.back().HasPos) Segments.pop_back();
    if (!Segments.empty()) Segments.back().End = pos;

    for (const TSegment& s : Segments) {
        TChange change;
        MakeParRange(p, s.Start, s.End, change.Range);
        TCharFormat& f = change.Format;
        f = Full;
        for (int32_t n = 0; n < kCharAttrCount; ++n)
            if (((varying & Bit(n)) && Own[n] == kUndefined32) || (differs & Bit(n))) f[n] = kUndefined32;
        if (s.Link) f[kCharUnderline] = f[kCharColor] = kUndefined32;
        if (s.Note) f[kCharVerticalScript] = kUndefined32;
        // A part that already has every value adds no step.
        bool needed = false;
        for (int32_t n = 0; n < kCharAttrCount && !needed; ++n)
            needed = f[n] != kUndefined32 && ((s.Mixed & Bit(n)) || s.First[n] != f[n]);
        if (!needed) continue;
        // A part that goes on where the last one ended, through a paragraph
        // mark, with the same format joins it: one step for a run of
        // paragraphs instead of one each.
        if (!Changes.empty()) {
            TChange& last = Changes.back();
            const TDocPos& end = last.Range.End;
            if (change.Range.Start.Offset == 0 && end.Par == p - 1 && end.Offset == Doc.Par(end.Par)->Length &&
                SameCharFormat(last.Format, f)) {
                last.Range.End = change.Range.End;
                continue;
            }
        }
        Changes.push_back(change);
    }
}

// The formats that a style gives text and paragraphs.
void ResolveTarget(const TStyleList& sheet, int32_t style, TStyleApplier& applier, TParFormat& par) {
    const TStyle& s = *sheet.Style(style);
    ResolveStyleFormats(s, &applier.Own, nullptr, kResolveFromUndefined);
    ResolveStyleFormats(s, &applier.Full, &par, kResolveListIndents);
    SetParAttr(par, kParStyle, style);
}

// The paragraph format that target leaves of a paragraph that differed from
// its old style (reference): those attributes keep the paragraph's values.
// Indents and line spacing go in pairs.
TParFormat KeptParFormat(const TParFormat& target, const TParFormat& current, const TParFormat& reference) {
    TParFormat f = target;
    auto differs = [&](int32_t n) { return GetParAttr(current, n) != GetParAttr(reference, n); };
    for (int32_t n = 0; n < kParAttrCount; ++n)
        if (n != kParStyle && differs(n)) ClearParAttr(f, n);
    for (const auto& [a, b] : {std::pair{kParFirstIndent, kParLeftIndent}, std::pair{kParLineSpacing, kParLineRule}})
        if (differs(a) || differs(b)) {
            ClearParAttr(f, a);
            ClearParAttr(f, b);
        }
    return f;
}

}  // namespace

// The ranges a style or page operation works on: a copy of the range when
// one is given, else of the selection (the document's when none is given),
// sorted with overlaps merged; the caret when they are empty.
TPooledFragment WorkingRanges(const TDoc& doc, const TCompoundFragment* selection, const TDocRange* range) {
    const TCompoundFragment& source = selection ? *selection : *doc.Selection;
    TPooledFragment ranges(FragmentFromRangeOrClone(source, range));
    ranges->Normalize();
    if (ranges->Count() == 0 || IsEmptyFragment(ranges.get())) {
        ranges->Clear();
        MakeRangeFromPositions(doc.Caret, doc.Caret, *ranges->GetRange(0));
    }
    CheckRanges(doc, *ranges);
    return ranges;
}

// ---- restyling after a change of the sheet ----

void RestyleParagraphs(TDoc& doc, int32_t first, int32_t last, int32_t style, TRestyleMode mode,
                       const TStyle* oldStyle) {
    first = std::max(first, 0);
    last = std::min(last, doc.Pars.Count - 1);
    if (!doc.Styles.ValidIndex(style) || first > last) return;
    TDocRange range;
    MakeDocRange(first, 0, last, doc.Par(last)->Length, range);
    if (mode == TRestyleMode::IndexOnly) {
        TParFormat f = UndefinedParFormat();
        SetParAttr(f, kParStyle, style);
        doc.FormatParagraphs(nullptr, &range, f);
        return;
    }
    if (mode == TRestyleMode::TakeFormats || !oldStyle) {
        ApplyStyleFormats(doc, *WorkingRanges(doc, nullptr, &range), nullptr, nullptr, style);
        return;
    }
    TStyleApplier applier(doc);
    TParFormat par;
    ResolveTarget(doc.Styles, style, applier, par);
    TCharFormat oldChar;
    TParFormat oldPar;
    ResolveStyleFormats(*oldStyle, &oldChar, &oldPar, kResolveListIndents);
    applier.Reference = &oldChar;
    for (int32_t p = first; p <= last; ++p) applier.AddPar(p);
    applier.Apply();
    // The paragraphs in runs that get the same format.
    int32_t runStart = first;
    TParFormat runFormat = KeptParFormat(par, doc.Par(first)->Format, oldPar);
    for (int32_t p = first + 1; p <= last + 1; ++p) {
        TParFormat f{};
        if (p <= last) {
            f = KeptParFormat(par, doc.Par(p)->Format, oldPar);
            if (SameParFormat(f, runFormat)) continue;
        }
        TDocRange run;
        MakeDocRange(runStart, 0, p - 1, 0, run);
        doc.FormatParagraphs(nullptr, &run, runFormat);
        runStart = p;
        runFormat = f;
    }
}

// ---- the operations ----

void ApplyStyleFormats(TDoc& doc, const TCompoundFragment& ranges, const TParFormat* parFormat,
                       const TCharFormat* charFormat, int32_t style) {
    TStyleApplier applier(doc);
    TParFormat par;
    ResolveTarget(doc.Styles, style, applier, par);
    if (charFormat) applier.Full = *charFormat;
    if (parFormat) {
        par = *parFormat;
        SetParAttr(par, kParStyle, style);
    }
    doc.PendingTypingFormat = false;
    // Every paragraph that a range touches, each once, as a whole.
    int32_t done = -1;
    for (const TDocRange& r : ranges.Ranges()) {
        const int32_t last = std::max(r.Start.Par, r.End.Par);
        for (int32_t p = std::max(std::min(r.Start.Par, r.End.Par), done + 1); p <= last; ++p) applier.AddPar(p);
        done = std::max(done, last);
    }
    applier.Apply();
    doc.FormatParagraphs(&ranges, nullptr, par);
}

}  // namespace vlx
