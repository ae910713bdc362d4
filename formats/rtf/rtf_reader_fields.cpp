// The RTF reader's fields, bookmarks, index entries, pictures and shapes.
// Fields and bookmarks are TField objects whose start and end codes enclose
// their range of text; pictures and shapes are TShape objects that stand in
// the text as in-line object codes or are anchored by a field of class 7.

#include <algorithm>
#include <memory>

#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "formats/rtf/rtf_field_text.h"
#include "formats/rtf/rtf_picture_data.h"
#include "formats/rtf/rtf_reader_objects.h"
#include "formats/rtf/rtf_reader_state.h"
#include "foundation/char_classes.h"
#include "foundation/encoding.h"
#include "graphics/font_manager.h"

namespace vlx {

// What the object words keep while their groups are read.
struct TRtfObjectState {
    TField* NewField = nullptr;   // the field the last \fldinst created
    TShape* Shape = nullptr;      // the shape of the \shp being read
    TShape* PictShape = nullptr;  // the shape of the \pict being read (for \picprop)
    std::string PropName;         // the last \sn
    // Bookmark names met so far, ASCII letters folded, so that a second
    // bookmark of a name is not created.
    std::vector<std::u16string> BookmarkNames;  // kept sorted
};

// The deleter is defined here because the struct is complete only in this file; a holder of the
// pointer elsewhere needs no more than a forward declaration.
void TRtfObjectStateDeleter::operator()(TRtfObjectState* p) const { delete p; }

TRtfObjectStatePtr NewRtfObjectState(TRtfReadState&) { return TRtfObjectStatePtr(new TRtfObjectState); }

namespace {

using W = TRtfWord;

// Groups nested in an index entry deeper than this are skipped.
constexpr int32_t kMaxEntryDepth = 32;

// Only a to z are folded, so "Ch1" and "CH1" give the same key, while letters outside ASCII must
// match exactly.
std::u16string FoldName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return folded;
}

// The byte offset of the escape of a field marker in the paragraph,
// searched from the end; -1 when absent.
int32_t FindFieldCode(const TPar& par, uint8_t code, const TField& field) {
    const TMemory& t = *par.Text;
    // The walk goes item by item from the end, because an escape takes several bytes and its value
    // bytes must not be read as text. A match needs the size, the code and the handle to agree.
    for (int32_t end = t.Size; end > 0;) {
        const int32_t size = ItemSizeBefore(t, end);
        end -= size;
        if (size == kEscapeSize && EscapeCode(t.Data + end) == code &&
            EscapeValue(t.Data + end) == int32_t(field.Handle))
            return end;
    }
    return -1;
}

// Takes the field out of the open list, the document and the removal list before it is deleted, so
// that none of them keeps a dangling pointer. Its start code must already be gone from the
// paragraph; GiveEmptyResult sees to that before it returns false.
void DropOpenField(TRtfReadState& r, TField* field) {
    r.Read.OpenFields.Remove(field);
    r.Doc.ForgetField(field);
    r.Read.FieldsToRemove.Remove(field);
    delete field;
}

// The newest entry of the open list, or null when it is empty. Bookmarks share this list, so
// callers must check the class.
TField* LastOpenField(const TRtfReadState& r) {
    return r.Read.OpenFields.Count > 0 ? r.Read.OpenFields.ItemAs<TField>(r.Read.OpenFields.Count - 1) : nullptr;
}

bool InShapeFieldResult(const TRtfReadState& r) {
    const TField* f = LastOpenField(r);
    return f && f->Class == kFieldInstruction && f->Type == 95;
}

// The current paragraph is the last of the list, so the one before it is at Count - 2. Null when
// there is only one.
TPar* ParBefore(const TRtfReadState& r) {
    const TOwnedList<TPar>& pars = *r.Read.ParList;
    return pars.Count >= 2 ? pars.Item(pars.Count - 2) : nullptr;
}

// A 1 x 1 white picture, the stand-in of a linked picture that is not read.
const std::vector<uint8_t>& WhitePixelPng() {
    static const std::vector<uint8_t> png = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
            0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
            0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0xA7,
            0x35, 0x81, 0x84, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return png;
}

// The document takes over the shape, and the paragraph refers to it only by its handle. The shape
// must therefore be added first.
void AppendObject(TRtfReadState& r, std::unique_ptr<TShape> owned) {
    const TShape* shape = r.Doc.AddShape(std::move(owned));
    r.Read.Par->AppendCode(kEscObject, int32_t(shape->Handle));
}

// ---- fields ----

// A field made empty of result gets one by its kind; false when the field
// is dropped.
bool GiveEmptyResult(TRtfReadState& r, TField& field) {
    TPar& par = *r.Read.Par;
    switch (field.Type) {
        // An index entry shows nothing in the text, so an empty result is normal for it.
        case kFieldTypeIndexEntry: return true;
        case kFieldTypeSymbol: {
            std::u16string face;
            const int32_t code = ParseSymbolField(field.Text, face);
            // A code below 32 is no printable character; the field is kept without a result.
            if (code < 32) return true;
            const int32_t oldFont = r.Chars[kCharFont];
            const TRegFont* font = face.empty() ? nullptr : FontManager().FindRegFont(face, 1);
            // The font is switched for this one character and put back, so the text after the
            // field keeps its own font. Without a face, or with one that is not found, the current
            // font is used.
            if (font) RtfSetCharAttr(r, kCharFont, int32_t(font->Handle));
            RtfAppendChar(r, char16_t(code));
            if (font) RtfSetCharAttr(r, kCharFont, oldFont);
            return true;
        }
        case 67: {  // INCLUDEPICTURE: a placeholder picture
            auto shape = std::make_unique<TShape>(&r.Doc);
            if (!shape->Graphic->AssignData(WhitePixelPng())) return true;
            shape->Graphic->Kind = kPicturePng;
            shape->PictureWidth = shape->PictureHeight = 1;
            shape->Props.NaturalWidth = shape->Props.NaturalHeight = 1440;
            AppendObject(r, std::move(shape));
            return true;
        }
        case 77: {  // PRIVATE
            // The field is about to be deleted, so the start code that carries its handle goes
            // first. Returning false makes ReadField drop the field.
            const int32_t at = FindFieldCode(par, kEscFieldStart, field);
            if (at >= 0) par.Text->Delete(at, kEscapeSize);
            return false;
        }
        case kFieldTypeHyperlink: {
            // A picture just before the field becomes its text.
            const TMemory& t = *par.Text;
            // Looks back from the paragraph's end over escapes only, the field's own start code
            // among them. Plain text or a position code ends the search, as the picture would then
            // not stand directly before the link.
            int32_t objectAt = -1;
            for (int32_t end = t.Size; end > 0;) {
                const int32_t size = ItemSizeBefore(t, end);
                end -= size;
                if (size != kEscapeSize) break;
                const uint8_t code = EscapeCode(t.Data + end);
                if (code == kEscObject) {
                    objectAt = end;
                    break;
                }
                if (IsPositionCode(code)) break;
                // The end of another hyperlink means that a picture further back belongs to that
                // link, so it must not be taken.
                if (code == kEscFieldEnd) {
                    const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + end)));
                    if (f && f->Class == kFieldInstruction && f->Type == kFieldTypeHyperlink) break;
                }
            }
            if (objectAt >= 0) {
                // The handle is read before the delete, which shifts the bytes behind it.
                // Appending the object again puts it after the field's start code: "object, start"
                // becomes "start, object", and ReadField then adds the end.
                const int32_t value = EscapeValue(t.Data + objectAt);
                par.Text->Delete(objectAt, kEscapeSize);
                // An object code counts as one character of the paragraph's length, unlike a field
                // code, so the length has to follow the delete.
                par.Length -= 1;
                par.AppendCode(kEscObject, value);
                return true;
            }
            // With neither text nor picture there is nothing to click on, so the link is removed
            // along with its start code.
            const int32_t at = FindFieldCode(par, kEscFieldStart, field);
            if (at >= 0) par.Text->Delete(at, kEscapeSize);
            return false;
        }
        default: RtfAppendChar(r, u'?'); return true;
    }
}

void ReadField(TRtfReadState& r) {
    // A field inside another field's instruction is not built; its whole group is passed over.
    if (r.Skipping() || (r.Flags & kRtfFieldInstruction)) {
        SkipRtfGroupRest(r);
        return;
    }
    TRtfObjectState& o = *r.ObjectState;
    // Fields nest within results. The outer field is set aside so that NewField after the group
    // tells only what this group's own \fldinst created, and it is put back for the enclosing
    // call.
    TField* const outer = o.NewField;
    o.NewField = nullptr;
    // ReadFieldInstruction sets the contents flag for a TOC field, and it must last until this
    // group ends. Restoring the old value keeps it set for a field nested in a table of contents.
    const uint16_t toc = r.Flags & kRtfTocResult;
    const int32_t parCount = r.Read.ParList->Count;
    const int32_t length = r.Read.Par->Length;
    ReadRtfGroupContent(r, true);
    TField* field = o.NewField;
    o.NewField = outer;
    r.Flags = uint16_t((r.Flags & ~kRtfTocResult) | toc);
    // There is no field when the instruction was not usable or not wanted; the result text has
    // then been read as ordinary text and stays. A field no longer in the open list needs no end
    // code here.
    if (!field || r.Read.OpenFields.IndexOf(field) < 0) return;
    bool keep = true;
    // Same paragraph count and same length mean the result added nothing. The start code written
    // meanwhile does not disturb this test, since field codes are not counted in Length.
    if (r.Read.ParList->Count == parCount && r.Read.Par->Length == length) keep = GiveEmptyResult(r, *field);
    if (!keep) {
        DropOpenField(r, field);
        return;
    }
    r.Read.OpenFields.Remove(field);
    TPar* par = r.Read.Par;
    // A result that ended with a paragraph break leaves the current paragraph empty. The end code
    // then goes into the paragraph before, so the field does not reach into the text that follows.
    if (par->Length == 0 && field->Type != kFieldTypeIndexEntry)
        if (TPar* before = ParBefore(r)) par = before;
    par->AppendCode(kEscFieldEnd, int32_t(field->Handle));
}

// Creates the field, hands it to the document and marks its start in the current paragraph. It
// stays in OpenFields until someone writes the end code and removes it; the returned pointer
// belongs to the document.
TField* NewFieldAtCurrentPar(TDocReadState& state, int32_t type, std::u16string&& instr) {
    std::unique_ptr<TField> field = CreateFieldOfType(uint8_t(type));
    field->Text = std::move(instr);
    field->Range.Start.Offset = state.Par->Length;
    field->Range.End = field->Range.Start;
    TField* f = state.Doc.AdoptField(std::move(field));
    state.OpenFields.Add(f);
    state.Par->AppendCode(kEscFieldStart, int32_t(f->Handle));
    return f;
}

void ReadFieldInstruction(TRtfReadState& r) {
    std::u16string instr;
    // While this flag is set, ReadField and the \object case skip their groups, so nothing nested
    // adds codes to the paragraph. The old value is put back rather than just cleared.
    const uint16_t flag = r.Flags & kRtfFieldInstruction;
    r.Flags |= kRtfFieldInstruction;
    ReadRtfDestinationText(r, instr);
    r.Flags = uint16_t((r.Flags & ~kRtfFieldInstruction) | flag);
    const int32_t type = NormaliseFieldInstruction(instr);
    // NewField stays null here and in the return below, which tells ReadField to leave the result
    // as plain text.
    if (type < 0) return;
    if ((type == kFieldTypeIndexEntry || type == kFieldTypeToc) &&
        ((r.Flags & kRtfInHeaderFooter) || r.Doc.OpenOptions.NoBookmarks))
        return;
    TField* field = NewFieldAtCurrentPar(r.Read, type, std::move(instr));
    if (type == 95) r.Read.FieldsToRemove.Add(field);  // SHAPE fields go after loading
    if (type == kFieldTypeToc) r.Flags |= kRtfTocResult;
    r.ObjectState->NewField = field;
}

// ---- bookmarks ----

void ReadBookmarkStart(TRtfReadState& r) {
    std::u16string name;
    // The name is read before any test, because reading it is also what moves the input past the
    // group.
    ReadRtfDestinationText(r, name);
    if ((r.Flags & kRtfInHeaderFooter) || r.Doc.OpenOptions.NoBookmarks) return;
    std::vector<std::u16string>& names = r.ObjectState->BookmarkNames;
    std::u16string folded = FoldName(name);
    // The search gives both the answer and the place to insert, which keeps the list sorted. After
    // "Intro", a later "INTRO" folds to the same key and is dropped; the field itself keeps the
    // name as written.
    const auto at = std::lower_bound(names.begin(), names.end(), folded);
    if (at != names.end() && *at == folded) return;
    names.insert(at, std::move(folded));
    TField* field = r.Doc.AdoptField(CreateBookmark(name));
    r.Read.OpenFields.Add(field);
    r.Read.Par->AppendCode(kEscFieldStart, int32_t(field->Handle));
}

void ReadBookmarkEnd(TRtfReadState& r) {
    std::u16string name;
    ReadRtfDestinationText(r, name);
    if (r.Skipping()) return;
    TList& open = r.Read.OpenFields;
    // Searches from the newest open entry and passes over fields that are not bookmarks. The name
    // is compared as written, without folding; an end with no open bookmark leaves no trace.
    for (int32_t i = open.Count - 1; i >= 0; --i) {
        TField* f = open.ItemAs<TField>(i);
        if (f->Class != kFieldBookmark || f->Text != name) continue;
        TPar* par = r.Read.Par;
        // In a still empty paragraph the end belongs to the paragraph before, unless the bookmark
        // starts right here: its end would then come ahead of its start.
        if (par->Length == 0 && !FieldStartsInCurrentPar(r.Read, f))
            if (TPar* before = ParBefore(r)) par = before;
        par->AppendCode(kEscFieldEnd, int32_t(f->Handle));
        open.Delete(i);
        return;
    }
}

// ---- index entries ----

struct TEntryScan {
    TRtfIndexEntry Entry;
    bool Reading = false;  // text goes to the reading (after \yxe)
};

void AppendEntryText(TEntryScan& scan, std::u16string_view text) {
    (scan.Reading ? scan.Entry.Reading : scan.Entry.Entry) += text;
}

// Scans an index entry group from inside it to its "}" (and past it).
void ScanIndexEntry(TRtfReadState& r, TEntryScan& scan, int32_t depth) {
    while (!r.AtEnd()) {
        r.Refill();
        // A reference to the reader's own position, so moving p moves the input. The buffer may be
        // refilled by any nested read, hence every turn refills and fetches p afresh.
        uint8_t*& p = r.P();
        if (p >= r.Read.DataEnd) break;
        const uint8_t c = *p;
        if (c == '}') {
            ++p;
            return;
        }
        if (c == '{') {
            const TRtfWord word = LookupRtfDestination(p);
            if (word == W::Rxe || word == W::Txe) {
                // Step past "{", an optional "\*" and the word.
                p += IsStarredGroup(p) ? 3 : 1;
                const TRtfToken token = ScanControlWord(p + 1);
                p += 1 + token.Length;
                ReadRtfDestinationText(r, word == W::Rxe ? scan.Entry.RangeBookmark : scan.Entry.CrossRef);
            } else if (word != W::None || IsStarredGroup(p) || depth >= kMaxEntryDepth) {
                SkipRtfGroup(r);
            } else {
                ++p;
                ScanIndexEntry(r, scan, depth + 1);
            }
            continue;
        }
        if (c == '\\') {
            const uint8_t next = p[1];
            if (next == ':') {
                AppendEntryText(scan, u":");
                p += 2;
            } else if (next == '\'') {
                uint8_t* start = p;
                // A run of escapes is decoded together so that the bytes of a multi-byte character
                // reach the conversion side by side.
                const int32_t n = DecodeHexEscapes(start, r.Read.DataEnd - start);
                if (n == 0) {
                    p += 2;
                    continue;
                }
                AppendEntryText(scan, AnsiToWide(std::string_view(reinterpret_cast<const char*>(start), size_t(n)),
                                                 RtfCurrentCodePage(r)));
                // Each escape takes four bytes of input, a backslash, a quote and two digits, so
                // two decoded bytes move the position by 8.
                p += 4 * n;
            } else if (IsControlWordStart(p)) {
                const TRtfToken token = ScanControlWord(p + 1);
                const TRtfWord word = LookupControlWord(token);
                p += 1 + token.Length;
                if (word == W::Bxe) scan.Entry.Bold = true;
                if (word == W::Ixe) scan.Entry.Italic = true;
                if (word == W::Yxe) scan.Reading = true;
                if (word == W::U) {
                    // The parameter is a signed 16-bit number in RTF, and the mask brings negative
                    // ones back: -10179 becomes 55357. Surrogate pairs arrive as two such words
                    // and are appended one by one.
                    AppendEntryText(scan, std::u16string(1, char16_t(ParamValue(token) & 0xFFFF)));
                    // Step over the fallback characters.
                    for (int32_t k = 0; k < r.UnicodeSkip && p < r.Read.DataEnd; ++k) {
                        if (p[0] == '\\' && p[1] == '\'')
                            p += 4;
                        else if (*p >= 32 && *p != '\\' && *p != '{' && *p != '}')
                            ++p;
                        else
                            break;
                    }
                }
            } else {
                // Only an escaped backslash or brace yields a character; other control symbols are
                // passed over without text.
                if (next == '\\' || next == '{' || next == '}') AppendEntryText(scan, std::u16string(1, next));
                p += next ? 2 : 1;
            }
            continue;
        }
        // Line breaks and other control bytes between words are not text in RTF.
        if (c < 32) {
            ++p;
            continue;
        }
        const uint8_t* start = p;
        while (p < r.Read.DataEnd && kRtfPlainTextBytes[*p]) ++p;
        // Nothing was accepted as plain text, so one byte is passed over by hand; without that the
        // loop would stand still.
        if (p == start) {
            ++p;  // byte 160
            continue;
        }
        AppendEntryText(scan, AnsiToWide(std::string_view(reinterpret_cast<const char*>(start), size_t(p - start)),
                                         RtfCurrentCodePage(r)));
    }
}

void ReadIndexEntry(TRtfReadState& r) {
    TEntryScan scan;
    ScanIndexEntry(r, scan, 0);
    // Tested only after the scan, since the group has to be consumed in any case. An entry without
    // text makes no field.
    if (r.Skipping() || scan.Entry.Entry.empty()) return;
    std::unique_ptr<TField> field = CreateFieldOfType(kFieldTypeIndexEntry);
    field->Text = BuildIndexEntryInstruction(scan.Entry);
    const TField* f = r.Doc.AdoptField(std::move(field));
    // The entry covers no text, so start and end stand back to back and the field never enters
    // OpenFields.
    r.Read.Par->AppendCode(kEscFieldStart, int32_t(f->Handle));
    r.Read.Par->AppendCode(kEscFieldEnd, int32_t(f->Handle));
}

// ---- pictures ----

// \bin N: the next N bytes as they are, appended to out. A count below
// zero or beyond the input, or data past the cap, fail the picture (out is
// emptied); the bytes are passed over.
void ReadBinaryData(TRtfReadState& r, std::vector<uint8_t>& out, bool& failed, int64_t n) {
    if (n < 0) {
        failed = true;
        return;
    }
    // Measured against the rest of the file, not the buffer, as the data may span several refills.
    // Testing before the reserve keeps a huge count in a small file from allocating memory.
    const int64_t left = r.Read.FileSize - ReadPosition(r.Read);
    if (n > left || failed || out.size() + uint64_t(n) > kMaxRtfPictureBytes) {
        failed = true;
        out.clear();
        // The bytes must be passed over even on failure; read as RTF, a stray brace among them
        // would upset the group nesting.
        RtfSkipBytes(r, n);
        return;
    }
    out.reserve(out.size() + size_t(n));
    // Copies what the buffer holds and refills: 10000 bytes with 4096 per buffer come as 4096,
    // 4096 and 1808.
    while (n > 0 && !r.AtEnd()) {
        r.Refill();
        uint8_t*& p = r.P();
        const int64_t have = std::min<int64_t>(n, r.Read.DataEnd - p);
        if (have <= 0) break;
        out.insert(out.end(), p, p + have);
        p += have;
        n -= have;
    }
    // The input ended before the promised count was reached.
    if (n > 0) failed = true;
}

// Reads hex digits and \bin data into a buffer from inside a \jpegdata or
// \svgdata group, nested groups included.
void ReadHexGroup(TRtfReadState& r, std::vector<uint8_t>& out, bool& failed) {
    // The caller has already stepped inside the group, so one level is open from the start.
    int32_t depth = 1;
    while (depth > 0 && !r.AtEnd()) {
        r.Refill();
        uint8_t*& p = r.P();
        if (p >= r.Read.DataEnd) break;
        if (kRtfHexDigits[*p] != 255) {
            const uint8_t* q = p;
            if (!failed && !AppendPictureHex(out, q, r.Read.DataEnd)) failed = true;
            // A digit without its pair is passed over.
            p = const_cast<uint8_t*>(q == p ? q + 1 : q);
            // One call for each level still open, so that the reader leaves behind the brace of
            // the outermost group, just as on success.
            if (failed) {
                while (depth-- > 0) SkipRtfGroupRest(r);
                return;
            }
            continue;
        }
        if (*p == '\\' && IsControlWordStart(p)) {
            const TRtfToken token = ScanControlWord(p + 1);
            p += 1 + token.Length;
            if (LookupControlWord(token) == W::Bin) ReadBinaryData(r, out, failed, ParamValue(token));
            continue;
        }
        if (*p == '{') ++depth;
        if (*p == '}') --depth;
        // A backslash takes the byte after it along, so an escaped brace is not counted as opening
        // or closing a group.
        p += (*p == '\\' && p + 1 < r.Read.DataEnd) ? 2 : 1;
    }
}

void ApplyPictureWord(TRtfPicture& pict, TRtfWord word, int32_t param) {
    switch (word) {
        case W::Picw: pict.Width = param; break;
        case W::Pich: pict.Height = param; break;
        case W::Picwgoal: pict.GoalWidth = param; break;
        case W::Pichgoal: pict.GoalHeight = param; break;
        // Scales are held to 1 to 1000 percent: 0 becomes 1, so a picture cannot shrink to
        // nothing.
        case W::Picscalex: pict.ScaleX = std::clamp(param, 1, 1000); break;
        case W::Picscaley: pict.ScaleY = std::clamp(param, 1, 1000); break;
        case W::Zoomtofitpage: pict.FitToPage = true; break;
        case W::Emfblip: pict.SetKindWord(kRtfPictEmf); break;
        case W::Wmetafile:
            pict.SetKindWord(kRtfPictWmf);
            // SetKindWord may leave a different kind in place, and the map mode has meaning for a
            // metafile only.
            if (pict.Kind == kRtfPictWmf) pict.MapMode = param;
            break;
        case W::Jpegblip: pict.SetKindWord(kRtfPictJpeg); break;
        case W::Pngblip: pict.SetKindWord(kRtfPictPng); break;
        default: break;
    }
}

// Reads a \pict group (from after its word) into the picture. Nested groups
// that open no destination hold more of the picture: some writers put the
// \bin data into one.
void ReadPictureGroup(TRtfReadState& r, TRtfPicture& pict, TShape& shape) {
    int64_t depth = 0;  // nested groups entered
    while (!r.AtEnd()) {
        r.Refill();
        uint8_t*& p = r.P();
        if (p >= r.Read.DataEnd) break;
        const uint8_t c = *p;
        if (c == '}') {
            ++p;
            // At depth 0 this brace closes the \pict group itself; otherwise it closes a plain
            // nested group, and the picture goes on.
            if (depth-- == 0) return;
            continue;
        }
        if (kRtfHexDigits[c] != 255) {
            const uint8_t* q = p;
            if (!pict.Failed && !AppendPictureHex(pict.Data, q, r.Read.DataEnd)) {
                // After a failure the collected bytes are dropped, but the scan continues, because
                // the end of the group still has to be found.
                pict.Failed = true;
                pict.Data.clear();
            }
            // Nothing was consumed, as with an unpaired digit or after a failure, so one byte is
            // stepped over to keep the loop moving.
            if (q == p) ++q;
            p = const_cast<uint8_t*>(q);
            continue;
        }
        if (c == '{') {
            const TRtfWord word = LookupRtfDestination(p);
            if (word == W::Jpegdata || word == W::Svgdata || word == W::Picprop) {
                p += IsStarredGroup(p) ? 3 : 1;
                const TRtfToken token = ScanControlWord(p + 1);
                p += 1 + token.Length;
                if (word == W::Picprop) {
                    // The flag and PictShape make ReadShapeProperty write to this picture's shape
                    // rather than to an enclosing \shp. Both are restored afterwards because
                    // pictures can stand inside shapes.
                    TShape* saved = r.ObjectState->PictShape;
                    r.ObjectState->PictShape = &shape;
                    const uint16_t flag = r.Flags & kRtfPictureProps;
                    r.Flags |= kRtfPictureProps;
                    ReadRtfGroupContent(r, true);
                    r.Flags = uint16_t((r.Flags & ~kRtfPictureProps) | flag);
                    r.ObjectState->PictShape = saved;
                } else {
                    // These groups set the kind directly and keep their bytes in Extra, apart from
                    // the data of the \pict itself. A second such group replaces the first.
                    pict.Kind = word == W::Jpegdata ? kRtfPictJpeg : kRtfPictSvg;
                    pict.HasExtra = true;
                    pict.Extra.clear();
                    ReadHexGroup(r, pict.Extra, pict.Failed);
                }
            } else if (word != TRtfWord::None || IsStarredGroup(p)) {
                SkipRtfGroup(r);
            } else {
                ++p;
                ++depth;
            }
            continue;
        }
        if (c == '\\' && IsControlWordStart(p)) {
            const TRtfToken token = ScanControlWord(p + 1);
            const TRtfWord word = LookupControlWord(token);
            p += 1 + token.Length;
            if (word == W::Bin)
                ReadBinaryData(r, pict.Data, pict.Failed, ParamValue(token));
            else
                ApplyPictureWord(pict, word, ParamValue(token));
            continue;
        }
        p += (c == '\\' && p + 1 < r.Read.DataEnd) ? 2 : 1;
    }
}

void ReadPicture(TRtfReadState& r) {
    TRtfObjectState& o = *r.ObjectState;
    // In the result of a SHAPE field, only pictures inside a \shp are read; a loose one is
    // skipped.
    if (!o.Shape && InShapeFieldResult(r)) {
        SkipRtfGroupRest(r);
        return;
    }
    // Filled only when no \shp is open. Within one, the picture goes into the shape that ReadShape
    // owns, and an empty owned below tells the two cases apart.
    std::unique_ptr<TShape> owned;
    TShape* shape = o.Shape;
    if (!shape) {
        owned = std::make_unique<TShape>(&r.Doc);
        shape = owned.get();
    }
    TRtfPicture pict;
    ReadPictureGroup(r, pict, *shape);
    bool ok;
    // Known only after the group has been read, since \picprop supplies the property. A rule is
    // drawn without picture data, so none is required.
    if (shape->Props.GetValue(kSpHorizRule) > 0) {
        shape->InitHorizontalRuleShape();
        ok = true;
    } else {
        ok = LoadRtfPicture(pict, *shape);
    }
    if (!owned) {
        // The shape is not ours to drop; ReadShape decides what becomes of it once its group ends.
        if (!ok) shape->Graphic->Kind = kPictureNone;
        return;
    }
    if (!ok || r.Skipping()) return;
    // List pictures are kept in the order read and get no code in the text.
    if (r.Flags & kRtfListPictures) {
        r.ListPictures.push_back(r.Doc.AddShape(std::move(owned)));
        return;
    }
    AppendObject(r, std::move(owned));
}

// ---- shapes ----

void ReadShape(TRtfReadState& r) {
    // The content is still read, without a shape of its own to fill. A picture property met there
    // can then become an in-line object through ReadPicture.
    if (r.Doc.OpenOptions.NoShapes || (r.Flags & kRtfInNote)) {
        ReadRtfGroupContent(r, true);
        return;
    }
    TRtfObjectState& o = *r.ObjectState;
    auto owned = std::make_unique<TShape>(&r.Doc);
    // Removing the type lets the test below tell a type given in the file from none; a shape
    // without one counts as a picture frame.
    owned->Props.Remove(kSpShapeType);
    TShape* const outer = o.Shape;
    o.Shape = owned.get();
    const uint16_t flag = r.Flags & kRtfInShape;
    r.Flags |= kRtfInShape;
    ReadRtfGroupContent(r, true);
    r.Flags = uint16_t((r.Flags & ~kRtfInShape) | flag);
    o.Shape = outer;

    TShape* shape = owned.get();
    const int32_t type = shape->Props.Has(kSpShapeType) ? shape->Props.GetValue(kSpShapeType) : kShapeTypePictureFrame;
    const bool rule = shape->IsHorizontalRule();
    // Only picture frames that have data or are rules go into the document; the rest are freed
    // with owned. Paragraphs of a text box have already joined the text by then.
    if (type != kShapeTypePictureFrame || (!rule && !shape->Graphic->HasData()) || r.Skipping()) return;
    if (InShapeFieldResult(r)) {
        shape->Props.WrapType = kWrapInLine;
        AppendObject(r, std::move(owned));
        return;
    }
    // A floating shape wraps by one of the known kinds; anything else reads
    // as square wrap.
    if (shape->Props.WrapType < kWrapTopBottom || shape->Props.WrapType > kWrapThrough)
        shape->Props.WrapType = kWrapSquare;
    if (shape->Props.WrapSide < 0 || shape->Props.WrapSide > 3) shape->Props.WrapSide = 0;
    if (r.Flags & kRtfInHeaderFooter) shape->Layer = kShapeLayerHeaderFooter;
    r.Doc.AddShape(std::move(owned));
    // The anchor field and the shape point at each other. The field covers no text, so both of its
    // codes are written at once at the place where the shape was met.
    TField* anchor = r.Doc.AdoptField(CreateFieldOfClass(kFieldShapeAnchor));
    anchor->Object = shape;
    shape->AnchorField = anchor;
    r.Read.Par->AppendCode(kEscFieldStart, int32_t(anchor->Handle));
    r.Read.Par->AppendCode(kEscFieldEnd, int32_t(anchor->Handle));
}

void ReadShapeProperty(TRtfReadState& r) {
    TRtfObjectState& o = *r.ObjectState;
    const bool props = (r.Flags & kRtfPictureProps) != 0;
    TShape* shape = props ? o.PictShape : o.Shape;
    // The name comes from the \sn read just before, so \sn must precede \sv.
    const int32_t id = ShapePropIdOfName(o.PropName);
    if (id < 0) {
        SkipRtfGroupRest(r);
        return;
    }
    // With shapes off or outside one, only the picture counts.
    if (!shape && id != kSpPib) {
        SkipRtfGroupRest(r);
        return;
    }
    switch (id) {
        // The value is a nested \pict group, which comes back through ReadRtfObjectDestination to
        // ReadPicture.
        case kSpPib: ReadRtfGroupContent(r, true); return;
        case kSpDescription: ReadRtfDestinationText(r, shape->Props.Description); return;
        case kSpWrapPolygon: {
            std::string text;
            ReadRtfDestinationText8(r, text);
            shape->Props.WrapPolygon = ParseWrapPolygon(text);
            return;
        }
        default: {
            std::string text;
            ReadRtfDestinationText8(r, text);
            int32_t value;
            // Text that is not a number leaves the property as it was; value is used only when
            // parsing succeeds.
            if (ParseShapePropNumber(text, value)) shape->Props.SetValue(id, value);
            return;
        }
    }
}

// \shptxt: the text box's paragraphs join the document's text where the
// shape stands; the shape itself is dropped afterwards.
void ReadShapeText(TRtfReadState& r) {
    TRtfObjectState& o = *r.ObjectState;
    if (!o.Shape || o.Shape->Props.GetValue(kSpShapeType) != kShapeTypeTextBox) {
        SkipRtfGroupRest(r);
        return;
    }
    TShape* const shape = o.Shape;
    // With no current shape, pictures and shapes inside the text are handled on their own instead
    // of filling the text box.
    o.Shape = nullptr;
    const uint16_t flag = r.Flags & kRtfInShape;
    r.Flags &= uint16_t(~kRtfInShape);
    const int8_t inTable = r.Read.Par->Format.InTable;
    // Index of the current paragraph, which also receives text from the box. With 5 paragraphs
    // before and 8 after, items 4 to 7 get the table level of the surrounding text.
    const int32_t first = r.Read.ParList->Count - 1;
    // Rows inside the box get a table state of their own, so they cannot disturb the table around
    // the shape. The outer state must be moved back before reading goes on.
    TRtfTableStatePtr table = std::move(r.TableState);
    r.TableState = NewRtfTableState(r);
    r.Doc.PushState(kStateNoTables);
    ReadRtfGroupContent(r, true);
    r.Doc.PopState();
    r.TableState = std::move(table);
    for (int32_t i = std::max(first, 0); i < r.Read.ParList->Count; ++i)
        r.Read.ParList->Item(i)->Format.InTable = inTable;
    r.Flags = uint16_t(r.Flags | flag);
    o.Shape = shape;
}

}  // namespace

// Null when the instruction is not usable or there is no current paragraph. Otherwise the field is
// left open: the caller has to write its end code and take it out of OpenFields.
TField* CreateFieldFromInstruction(TDocReadState& state, std::u16string_view instruction) {
    std::u16string instr(instruction);
    const int32_t type = NormaliseFieldInstruction(instr);
    if (type < 0 || !state.Par) return nullptr;
    return NewFieldAtCurrentPar(state, type, std::move(instr));
}

bool FieldStartsInCurrentPar(TDocReadState& state, TField* field) {
    return state.Par && field && FindFieldCode(*state.Par, kEscFieldStart, *field) >= 0;
}

void DispatchRtfObjectWord(TRtfReadState& r, TRtfWord word) {
    TShape* shape = r.ObjectState->Shape;
    const int32_t param = r.Param();
    // Comes before the shape test, because binary bytes must be passed over wherever they stand.
    if (word == W::Bin) {
        RtfSkipBytes(r, param);
        return;
    }
    if (!shape) return;
    switch (word) {
        case W::Shpleft: shape->Props.Bounds.Left = param; break;
        case W::Shptop: shape->Props.Bounds.Top = param; break;
        case W::Shpright: shape->Props.Bounds.Right = param; break;
        case W::Shpbottom: shape->Props.Bounds.Bottom = param; break;
        case W::Shpleftpg: shape->PageRect.Left = param; break;
        case W::Shptoppg: shape->PageRect.Top = param; break;
        case W::Shprightpg: shape->PageRect.Right = param; break;
        case W::Shpbottompg: shape->PageRect.Bottom = param; break;
        // Stored as read; ReadShape brings wrap type and side into range after the group.
        case W::Shpwr: shape->Props.WrapType = param; break;
        case W::Shpwrk: shape->Props.WrapSide = param; break;
        case W::Shpz: shape->Props.ZOrder = param; break;
        default: break;
    }
}

void ReadRtfObjectDestination(TRtfReadState& r, TRtfWord word) {
    // A header table puts nothing into the text: of its objects only the
    // pictures of the list table are read.
    if (r.InHeaderTable && !((r.Flags & kRtfListPictures) && (word == W::Pict || word == W::Shppict))) {
        SkipRtfGroupRest(r);
        return;
    }
    switch (word) {
        case W::Field: ReadField(r); return;
        case W::Fldinst: ReadFieldInstruction(r); return;
        // The result is read as ordinary text, which lands between the start code from \fldinst
        // and the end code from ReadField.
        case W::Fldrslt: ReadRtfGroupContent(r, true); return;
        case W::Bkmkstart: ReadBookmarkStart(r); return;
        case W::Bkmkend: ReadBookmarkEnd(r); return;
        case W::Xe: ReadIndexEntry(r); return;
        case W::Pict: ReadPicture(r); return;
        case W::Shp: ReadShape(r); return;
        case W::Shpinst:
        case W::Sp:
        case W::Shppict:
        case W::Result: ReadRtfGroupContent(r, true); return;
        case W::Sn: ReadRtfDestinationText8(r, r.ObjectState->PropName); return;
        case W::Sv: ReadShapeProperty(r); return;
        case W::Shptxt: ReadShapeText(r); return;
        case W::Object:
            if (r.Skipping() || (r.Flags & kRtfFieldInstruction)) {
                SkipRtfGroupRest(r);
                return;
            }
            ReadRtfGroupContent(r, true);
            return;
        default: SkipRtfGroupRest(r); return;
    }
}

}  // namespace vlx
