// The insertion and deletion step and the helpers every step uses.
//
// TInsDelOperation moves text between a paragraph range and its Content
// stream. Its first run works from positions: an insertion goes in behind
// the field markers standing at its position (they are kept there); a
// deletion takes the text from its start position to its end position,
// leaves in place the end markers of fields that closed just before the
// range, and takes along the end markers just behind the range of fields
// that the deleted text opens. A first-run deletion then puts in escapes
// for the attributes whose value at the range end differs from the value in
// force before it, so that the following text keeps its format. Every later
// run replays the byte offsets of the run before, taking those escapes out
// again, and gives back the paragraph formats that the previous run
// replaced, so that undo and redo are exact. Run resolution may tidy the
// paragraph between two runs; each run keeps the escapes standing at the
// places the next one addresses and the next run puts them back first, so
// the replay finds exactly the bytes it left.

#include "document/undo_steps.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "document/content_stream.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/field_index_follow.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "graphics/format_attributes.h"

namespace vlx {

// ---- helpers ----

void MarkListLabelsStale(TDoc& doc) { doc.ListLabelsStale = true; }

void ParTextChanged(TPar& par) {
    // The lines stay in their boxes, marked stale: re-laying the paragraph
    // in place and finding the page to repaginate from need their places.
    // Formatting gives them back.
    par.Flags &= uint16_t(~(kParLaidOut | kParRunsResolved));
    par.Flags &= uint16_t(~kParWordsCurrent);
    // The misspellings' places changed with the text: it is checked again.
    par.ForgetSpellCheck();
    if (CachedTextPar() == &par) ClearParTextCache();
}

int32_t EscapeRunEnd(const TMemory& text, int32_t at) {
    while (at < text.Size && ItemSizeAt(text, at) == kEscapeSize && !IsPositionCode(EscapeCode(text.Data + at)))
        at += kEscapeSize;
    return at;
}

bool SamePositionItem(const uint8_t* a, const uint8_t* b, int32_t n) {
    if (std::memcmp(a, b, size_t(n)) == 0) return true;
    // A tab escape's layout byte may differ (see kTabLayoutByte).
    if (n != kEscapeSize || ReadUnit(a) != 0 || EscapeCode(a) != kEscSpecialChar) return false;
    if ((EscapeValue(a) & 0xFF) != kCharTab) return false;
    return std::memcmp(a, b, kTabLayoutByte) == 0 &&
           std::memcmp(a + kTabLayoutByte + 1, b + kTabLayoutByte + 1, size_t(n - kTabLayoutByte - 1)) == 0;
}

namespace {

// Calls f(offset, code, value) for each escape of checked paragraph text or
// content stream bytes (format records skipped).
template <class F>
void ForEachEscape(const uint8_t* data, int32_t size, F&& f) {
    for (int32_t at = 0; at + 2 <= size;) {
        const uint16_t u = ReadUnit(data + at);
        if (u == kStreamParFormat) {
            at += kStreamFormatRecordSize;
            continue;
        }
        if (u > 1) {
            at += 2;
            continue;
        }
        if (at + kEscapeSize > size) return;
        f(at, EscapeCode(data + at), EscapeValue(data + at));
        at += kEscapeSize;
    }
}

// A special character of kind 6 or 8 (column or page break) among the bytes.
bool HasHardBreak(const uint8_t* data, int32_t size) {
    bool found = false;
    ForEachEscape(data, size, [&](int32_t, uint8_t code, int32_t value) {
        if (code == kEscSpecialChar && ((value & 0xFF) == kCharColumnBreak || (value & 0xFF) == kCharPageBreak))
            found = true;
    });
    return found;
}

// A field start of a shape anchor or drop cap among the bytes.
bool HasAnchorField(const uint8_t* data, int32_t size) {
    bool found = false;
    ForEachEscape(data, size, [&](int32_t, uint8_t code, int32_t value) {
        if (code != kEscFieldStart) return;
        const TField* f = HandleTo<TField>(THandle(value));
        if (f && (f->Class == kFieldShapeAnchor || f->Class == kFieldDropCap)) found = true;
    });
    return found;
}

bool IsEscapeAt(const TMemory& text, int32_t at) {
    return at >= 0 && at + kEscapeSize <= text.Size && ReadUnit(text.Data + at) == 0 &&
           ReadUnit(text.Data + at + 7) == 1;
}

TShape* ShapeOfField(const TField& f) {
    return f.Class == kFieldShapeAnchor ? dynamic_cast<TShape*>(f.Object) : nullptr;
}

void SetShapeRemoved(TShape* shape, bool removed) {
    if (!shape) return;
    if (removed)
        shape->Flags |= kShapeRemoved;
    else
        shape->Flags &= uint8_t(~kShapeRemoved);
}

[[noreturn]] void Mismatch() { throw EContentStream("The undo information does not match the document"); }

TParFormat WithoutCollapsed(TParFormat f) {
    f.Collapsed = 0;
    return f;
}

}  // namespace

// ---- the insertion and deletion step ----

TInsDelOperation::~TInsDelOperation() { FreeContentObjects(); }

void TInsDelOperation::FreeContentObjects() {
    // While the content that a run took out is outside the document (the
    // next run inserts it) the step owns the objects it carries. Objects
    // that are in the document's lists belong to the document and stay.
    if (!RelinkObjects || !HoldsObjects || Mode != 0 || Content.Size == 0) return;
    ForEachEscape(Content.Data, Content.Size, [&](int32_t, uint8_t code, int32_t value) {
        const THandle h = THandle(value);
        if (code == kEscSectionBreak) {
            TSection* s = HandleTo<TSection>(h);
            if (s && s->Doc == &Doc && Doc.Sections.IndexOf(s) < 0) delete s;
        } else if (code == kEscRowEnd) {
            TTableRow* r = HandleTo<TTableRow>(h);
            if (r && Doc.TableRows.IndexOf(r) < 0) delete r;
        } else if (code == kEscObject) {
            RemoveHeldShape(HandleTo<TShape>(h));
        } else if (code == kEscFieldStart) {
            TField* f = HandleTo<TField>(h);
            if (f && Doc.Fields.IndexOf(f) < 0) {
                // A shape anchor's shape goes first: it is out of the text
                // with its field.
                if (TShape* shape = ShapeOfField(*f)) {
                    if (shape->AnchorField == f) shape->AnchorField = nullptr;
                    RemoveHeldShape(shape);
                }
                Doc.ForgetField(f);
                delete f;
            }
        }
    });
}

void TInsDelOperation::RemoveHeldShape(TShape* shape) {
    // Only a shape of this document whose anchor is out of the text (held
    // here) goes; a shape still in the text belongs to the document.
    if (shape && shape->Doc == &Doc && (shape->Flags & kShapeRemoved)) Doc.RemoveShape(shape);
}

namespace {

// The fields of which the content holds both markers, in the order of
// their starts; empty when some marker's partner is not in it.
std::vector<TField*> WholeFieldsIn(const TMemory& content) {
    std::vector<TField*> fields;
    std::unordered_map<const TField*, bool> ended;
    bool whole = true;
    ForEachEscape(content.Data, content.Size, [&](int32_t, uint8_t code, int32_t value) {
        if (!whole || !IsFieldMarkerCode(code)) return;
        TField* f = HandleTo<TField>(THandle(value));
        if (!f) {
            whole = false;
        } else if (code == kEscFieldStart) {
            whole = ended.emplace(f, false).second;
            fields.push_back(f);
        } else {
            const auto it = ended.find(f);
            whole = it != ended.end() && !it->second;
            if (whole) it->second = true;
        }
    });
    for (const auto& [f, done] : ended) whole = whole && done;
    if (!whole) fields.clear();
    return fields;
}

}  // namespace

namespace {

// Whether the document's field list holds the field. While the field index
// is current and holds every field of the list, a field is in the list
// exactly when it stands at the slot the index knows for it, so that no
// search of the list is needed.
bool FieldListHolds(const TDoc& doc, const TField& f) {
    const TFieldIndex& index = doc.FieldIndex();
    if (index.IsStale() || index.RestrictFirst != TFieldIndex::kNoRestriction || index.IndexedCount != doc.Fields.Count)
        return doc.Fields.IndexOf(&f) >= 0;
    const int32_t at = index.SlotOf(f);
    return at >= 0 && at < doc.Fields.Count && doc.Fields.Item(at) == &f;
}

}  // namespace

void TInsDelOperation::CheckObjects(const uint8_t* data, int32_t size, bool insert) const {
    const bool relink = insert && RelinkObjects;
    ForEachEscape(data, size, [&](int32_t, uint8_t code, int32_t value) {
        const THandle h = THandle(value);
        switch (code) {
            case kEscSectionBreak: {
                const TSection* s = HandleTo<TSection>(h);
                if (!s || s->Doc != &Doc) throw EContentStream("The content names a section that does not exist");
                if (relink && Doc.Sections.IndexOf(s) >= 0)
                    throw EContentStream("The content holds a section that is already in the document");
                break;
            }
            case kEscRowEnd: {
                const TTableRow* r = HandleTo<TTableRow>(h);
                if (!r) throw EContentStream("The content names a table row that does not exist");
                if (relink && Doc.TableRows.IndexOf(r) >= 0)
                    throw EContentStream("The content holds a table row that is already in the document");
                break;
            }
            case kEscObject:
                if (!HandleTo<TShape>(h)) throw EContentStream("The content names an object that does not exist");
                break;
            case kEscFieldStart:
            case kEscFieldEnd: {
                const TField* f = HandleTo<TField>(h);
                if (!f) throw EContentStream("The content names a field that does not exist");
                if (relink && code == kEscFieldStart && FieldListHolds(Doc, *f))
                    throw EContentStream("The content holds a field that is already in the document");
                break;
            }
            default: break;
        }
    });
}

void TInsDelOperation::LinkObjects(const uint8_t* data, int32_t size, TPar* par) {
    if (!RelinkObjects) return;
    // Objects that a deletion took out go back to their old places (in
    // ascending order, which rebuilds each list exactly), but for fields
    // that the index is to take in where they stand; new ones go where
    // they belong: a section in front of the section it is inserted into,
    // rows and fields at the end.
    struct TPending {
        TList* List;
        int32_t Index;
        TObject* Object;
    };
    std::vector<TPending> restored;
    std::vector<TSection*> newSections;
    bool sectionsChanged = false;
    // The first recorded slot of each object.
    std::unordered_map<uint64_t, int32_t> slots;
    slots.reserve(Slots.size());
    auto keyOf = [](uint8_t kind, THandle h) { return (uint64_t(uint32_t(h)) << 8) | kind; };
    for (const TSlot& s : Slots) slots.try_emplace(keyOf(s.Kind, s.Object), s.Index);
    auto slotOf = [&](uint8_t kind, THandle h) -> int32_t {
        const auto at = slots.find(keyOf(kind, h));
        return at == slots.end() ? -1 : at->second;
    };
    ForEachEscape(data, size, [&](int32_t, uint8_t code, int32_t value) {
        const THandle h = THandle(value);
        switch (code) {
            case kEscSectionBreak: {
                TSection* s = HandleTo<TSection>(h);
                sectionsChanged = true;
                const int32_t slot = slotOf(code, h);
                if (slot >= 0)
                    restored.push_back({&Doc.Sections.List(), slot, s});
                else
                    newSections.push_back(s);
                break;
            }
            case kEscRowEnd: {
                TTableRow* r = HandleTo<TTableRow>(h);
                const int32_t slot = slotOf(code, h);
                restored.push_back({&Doc.TableRows.List(), slot >= 0 ? slot : INT32_MAX, r});
                break;
            }
            case kEscObject: SetShapeRemoved(HandleTo<TShape>(h), false); break;
            case kEscFieldStart: {
                TField* f = HandleTo<TField>(h);
                const int32_t slot = AppendLinkedFields ? -1 : slotOf(code, h);
                restored.push_back({&Doc.Fields, slot >= 0 ? slot : INT32_MAX, f});
                Doc.StateFlags[kStateFieldIndexStale] = 1;
                SetShapeRemoved(ShapeOfField(*f), false);
                if (par && (f->Class == kFieldShapeAnchor || f->Class == kFieldDropCap)) par->Flags |= kParFlowsAround;
                break;
            }
            default: break;
        }
    });
    if (!newSections.empty()) {
        int32_t at = Doc.Sections.Count > 0 ? Doc.Sections.Count - 1 : 0;
        if (StartPar < Doc.Pars.Count && Doc.StoryOfPar(StartPar) == kStoryMain) {
            const int32_t i = Doc.Sections.IndexOf(Doc.SectionOfPar(StartPar));
            if (i >= 0) at = i;
        }
        for (TSection* s : newSections) Doc.Sections.List().Insert(at++, s);
    }
    std::stable_sort(restored.begin(), restored.end(),
                     [](const TPending& a, const TPending& b) { return a.Index < b.Index; });
    for (const TPending& p : restored) p.List->Insert(std::min(p.Index, p.List->Count), p.Object);
    Slots.clear();
    HoldsObjects = 0;
    if (sectionsChanged) Doc.SectionsChanged();
}

void TInsDelOperation::UnlinkObjects(const uint8_t* data, int32_t size) {
    if (!RelinkObjects) return;
    Slots.clear();
    HoldsObjects = 1;
    struct TFound {
        TList* List;
        TSlot Slot;
    };
    struct TNamed {
        TList* List;
        TObject* Object;
        uint8_t Code;
        THandle Handle;
    };
    std::vector<TNamed> named;
    bool sectionsChanged = false;
    ForEachEscape(data, size, [&](int32_t, uint8_t code, int32_t value) {
        const THandle h = THandle(value);
        TList* list = nullptr;
        TObject* object = nullptr;
        switch (code) {
            case kEscSectionBreak:
                list = &Doc.Sections.List();
                object = HandleTo<TSection>(h);
                sectionsChanged = true;
                break;
            case kEscRowEnd:
                list = &Doc.TableRows.List();
                object = HandleTo<TTableRow>(h);
                break;
            case kEscObject: SetShapeRemoved(HandleTo<TShape>(h), true); break;
            case kEscFieldStart: {
                TField* f = HandleTo<TField>(h);
                list = &Doc.Fields;
                object = f;
                Doc.StateFlags[kStateFieldIndexStale] = 1;
                if (f) SetShapeRemoved(ShapeOfField(*f), true);
                break;
            }
            default: break;
        }
        if (list && object) named.push_back({list, object, code, h});
    });
    // Each object's index in its list: a few are looked up one by one, many
    // through a table of the list made once (first occurrence, as IndexOf).
    std::vector<TFound> found;
    found.reserve(named.size());
    std::unordered_map<const TList*, std::unordered_map<intptr_t, int32_t>> tables;
    const TFieldIndex& fieldIndex = Doc.FieldIndex();
    for (const TNamed& n : named) {
        int32_t index = -1;
        // A field's slot in the index, when the list holds it there, spares
        // a search of the document's fields (a list held once each).
        const int32_t slot = n.List == &Doc.Fields ? fieldIndex.SlotOf(*static_cast<const TField*>(n.Object)) : -1;
        if (slot >= 0 && slot < n.List->Count && n.List->Items[slot] == reinterpret_cast<intptr_t>(n.Object)) {
            index = slot;
        } else if (named.size() <= 16) {
            index = n.List->IndexOf(n.Object);
        } else {
            auto [table, made] = tables.try_emplace(n.List);
            if (made) {
                table->second.reserve(size_t(n.List->Count));
                for (int32_t i = 0; i < n.List->Count; ++i) table->second.try_emplace(n.List->Items[i], i);
            }
            const auto at = table->second.find(reinterpret_cast<intptr_t>(n.Object));
            if (at != table->second.end()) index = at->second;
        }
        if (index >= 0) found.push_back({n.List, {n.Code, n.Handle, index}});
    }
    // Take them out from the highest index down, so that the recorded
    // indexes are those of the list before the deletion.
    std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
        return a.List != b.List ? a.List < b.List : a.Slot.Index > b.Slot.Index;
    });
    for (size_t first = 0; first < found.size();) {
        TList& list = *found[first].List;
        size_t last = first;
        bool distinct = true;
        while (last + 1 < found.size() && found[last + 1].List == &list) {
            if (found[last + 1].Slot.Index == found[last].Slot.Index) distinct = false;
            ++last;
        }
        if (distinct && last - first >= 16) {
            // One pass closes every gap.
            std::vector<bool> drop(size_t(list.Count), false);
            for (size_t k = first; k <= last; ++k) drop[size_t(found[k].Slot.Index)] = true;
            int32_t kept = 0;
            for (int32_t i = 0; i < list.Count; ++i)
                if (!drop[size_t(i)]) list.Items[kept++] = list.Items[i];
            list.SetCount(kept);
        } else {
            for (size_t k = first; k <= last; ++k) list.Delete(found[k].Slot.Index);
        }
        for (size_t k = first; k <= last; ++k) Slots.push_back(found[k].Slot);
        first = last + 1;
    }
    if (sectionsChanged) Doc.SectionsChanged();
}

void TInsDelOperation::KeepCluster(TCluster& c, int32_t par, int32_t pos) {
    const TMemory& t = *Doc.Par(par)->Text;
    c.Par = par;
    c.Pos = pos;
    c.At = PosBoundary(t, pos);
    c.Bytes.assign(t.Data + c.At, t.Data + EscapeRunEnd(t, c.At));
}

void TInsDelOperation::PutBackCluster(const TCluster& c) {
    if (c.Par < 0) return;
    if (c.Par >= Doc.Pars.Count) Mismatch();
    TPar& par = *Doc.Par(c.Par);
    TMemory& t = *par.Text;
    const int32_t at = PosBoundary(t, c.Pos);
    const int32_t size = EscapeRunEnd(t, at) - at;
    const int32_t kept = int32_t(c.Bytes.size());
    if (size == kept && (kept == 0 || std::memcmp(t.Data + at, c.Bytes.data(), size_t(kept)) == 0)) return;
    t.Delete(at, size);
    if (kept > 0) t.Insert(c.Bytes.data(), at, kept);
    ParTextChanged(par);
}

// Puts back the escapes that run resolution may have dropped or reordered
// since the last run, then moves the recorded byte offsets by as much as
// the text in front of them shrank.
void TInsDelOperation::PutBackClusters() {
    if (StartByte < 0 || StartCluster.Par < 0) return;
    const bool withEnd = EndCluster.Par >= 0;
    const bool within = EndCluster.Par == StartCluster.Par;
    int32_t endByte = within ? StartByte + TailBytes : TailBytes;
    // The later place first, so that the earlier one's offset stays valid.
    PutBackCluster(EndCluster);
    PutBackCluster(StartCluster);
    StartByte += PosBoundary(*Doc.Par(StartCluster.Par)->Text, StartCluster.Pos) - StartCluster.At;
    if (!withEnd) return;
    endByte += PosBoundary(*Doc.Par(EndCluster.Par)->Text, EndCluster.Pos) - EndCluster.At;
    TailBytes = within ? endByte - StartByte : endByte;
}

// Keeps the escapes at the places the next run addresses by byte offsets:
// the start of the range, and its end when the next run deletes.
void TInsDelOperation::KeepClusters() {
    StartCluster.Par = -1;
    EndCluster.Par = -1;
    StartCluster.Bytes.clear();
    EndCluster.Bytes.clear();
    if (StartByte < 0 || StartPar >= Doc.Pars.Count) return;
    KeepCluster(StartCluster, StartPar, StartOffset);
    if (Mode == 1 && EndPar < Doc.Pars.Count) KeepCluster(EndCluster, EndPar, EndOffset);
}

int32_t TInsDelOperation::InsertionOffset(TPar& par) {
    const TMemory& t = *par.Text;
    if (StartByte >= 0) {
        if (StartOffset > par.Length || !IsItemBoundary(t, StartByte)) Mismatch();
        return StartByte;
    }
    int32_t at = PosBoundary(t, StartOffset);
    // Attribute escapes in front of field markers (a paragraph's first
    // format stands before markers at its start) do not part the text from
    // the markers: the insertion goes behind the markers there as anywhere.
    int32_t behindAttributes = at;
    while (behindAttributes < t.Size && ItemSizeAt(t, behindAttributes) == kEscapeSize &&
           IsAttributeCode(EscapeCode(t.Data + behindAttributes)))
        behindAttributes += kEscapeSize;
    if (behindAttributes < t.Size && ItemSizeAt(t, behindAttributes) == kEscapeSize &&
        IsFieldMarkerCode(EscapeCode(t.Data + behindAttributes)))
        at = behindAttributes;
    KeptMarkers.clear();
    while (at < t.Size && ItemSizeAt(t, at) == kEscapeSize && IsFieldMarkerCode(EscapeCode(t.Data + at))) {
        KeptMarkers.push_back({EscapeCode(t.Data + at), THandle(EscapeValue(t.Data + at))});
        at += kEscapeSize;
    }
    return at;
}

void TInsDelOperation::RemoveRestoreEscapes(TPar& par, int32_t at) {
    if (RestoreBytes == 0) return;
    TMemory& t = *par.Text;
    if (at + RestoreBytes > t.Size) Mismatch();
    for (int32_t k = at; k < at + RestoreBytes; k += kEscapeSize)
        if (!IsEscapeAt(t, k) || !IsAttributeCode(EscapeCode(t.Data + k))) Mismatch();
    t.Delete(at, RestoreBytes);
    RestoreBytes = 0;
}

int32_t TInsDelOperation::DeletionStart(TPar& par) {
    const TMemory& t = *par.Text;
    int32_t at = PosBoundary(t, StartOffset);
    // End markers of fields that closed before the range stay, and so do
    // markers kept at an insertion point.
    while (at < t.Size && ItemSizeAt(t, at) == kEscapeSize) {
        const uint8_t code = EscapeCode(t.Data + at);
        if (!IsFieldMarkerCode(code)) break;
        const THandle h = THandle(EscapeValue(t.Data + at));
        const bool kept = std::any_of(KeptMarkers.begin(), KeptMarkers.end(),
                                      [&](const TMarkerRef& m) { return m.Code == code && m.Field == h; });
        if (!kept && code != kEscFieldEnd) break;
        at += kEscapeSize;
    }
    return at;
}

int32_t TInsDelOperation::DeletionEnd(const TPar& startPar, int32_t startByte, TPar& endPar, int32_t endPos) {
    const TMemory& t = *endPar.Text;
    int32_t y = PosBoundary(t, endPos);
    if (&startPar == &endPar && y < startByte) y = startByte;
    // End markers right behind the range whose fields start inside it go
    // with the text.
    std::vector<THandle> opened;
    auto collect = [&](const uint8_t* data, int32_t size) {
        ForEachEscape(data, size, [&](int32_t, uint8_t code, int32_t value) {
            if (code == kEscFieldStart) opened.push_back(THandle(value));
        });
    };
    if (&startPar == &endPar) {
        collect(t.Data + startByte, y - startByte);
    } else {
        collect(Content.Data, Content.Size);
        collect(t.Data, y);
    }
    while (y < t.Size && ItemSizeAt(t, y) == kEscapeSize && EscapeCode(t.Data + y) == kEscFieldEnd &&
           std::find(opened.begin(), opened.end(), THandle(EscapeValue(t.Data + y))) != opened.end())
        y += kEscapeSize;
    return y;
}

void TInsDelOperation::InsertRestoreEscapes(TPar& par, int32_t at, const TCharFormat& before, const TCharFormat& end) {
    TMemory escapes;
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (end[n] != before[n]) AppendCodeEscape(escapes, uint8_t(n), end[n]);
    if (escapes.Size > 0) par.Text->Insert(escapes.Data, at, escapes.Size);
    RestoreBytes = escapes.Size;
}

void TInsDelOperation::Undo() {
    TDoc& doc = Doc;
    const bool inserting = Mode == 0;
    if (!Started) CreatedAsDelete = !inserting;
    if (StartPar < 0 || StartPar > doc.Pars.Count || StartOffset < 0)
        throw EContentStream("A position lies outside the document");
    PutBackClusters();
    TDocRange removed;
    TDocRange inserted;
    // Whether the field index can follow the edit: no field marker comes
    // or goes, and no paragraph is added at or taken from the very end.
    auto carriesMarkers = [this] {
        bool markers = false;
        ForEachEscape(Content.Data, Content.Size,
                      [&](int32_t, uint8_t code, int32_t) { markers = markers || IsFieldMarkerCode(code); });
        return markers;
    };
    bool followed = !inserting || (StartPar < doc.Pars.Count && !carriesMarkers());
    // Content that carries whole fields, which the step links in or out:
    // the index takes them in or out where they stand.
    const bool indexCurrent = RelinkObjects && !doc.State(kStateFieldIndexStale);
    std::vector<TField*> wholeFields;
    if (inserting && !followed && indexCurrent && StartPar < doc.Pars.Count) wholeFields = WholeFieldsIn(Content);
    // Fields the index takes in where they stand come in at the end of the
    // field list, from where each moves once to its place: put back at
    // their old places first, each would move the list's tail twice more.
    struct TAppendScope {
        bool& Flag;
        ~TAppendScope() { Flag = false; }
    } appendScope{AppendLinkedFields};
    AppendLinkedFields = !wholeFields.empty();
    if (!inserting) {
        if (RecordEditPos) {
            TDocPos end;
            MakeDocPos(EndPar, EndOffset, end);
            doc.RecordEditPos(end);
        }
        if (EndPar < StartPar || EndPar > doc.Pars.Count || (EndPar == StartPar && EndOffset < StartOffset))
            throw EContentStream("A position lies outside the document");
        if (EndPar == doc.Pars.Count) {
            followed = false;
            if (StartOffset == 0 && StartPar < doc.Pars.Count) {
                DeleteToEnd();
            } else {
                // The end of the last paragraph, its end mark kept.
                EndPar = doc.Pars.Count - 1;
                EndOffset = std::max(doc.Par(EndPar)->Length - 1, 0);
            }
        }
        if (EndPar < doc.Pars.Count) {
            if (StartPar >= doc.Pars.Count || EndPar < StartPar)
                throw EContentStream("A position lies outside the document");
            if (EndPar > StartPar)
                DeleteAcross();
            else
                DeleteWithin(*doc.Par(StartPar));
        }
        MakeDocRange(StartPar, StartOffset, EndPar, EndOffset, removed);
        MakeCollapsedRange(StartPar, StartOffset, inserted);
    } else {
        if (RecordEditPos) {
            TDocPos start;
            MakeDocPos(StartPar, StartOffset, start);
            doc.RecordEditPos(start);
        }
        if (StartPar == doc.Pars.Count)
            AppendAtEnd();
        else if (ParBreaks > 0)
            InsertAcross();
        else
            InsertWithin(*doc.Par(StartPar));
        MakeCollapsedRange(StartPar, StartOffset, removed);
        MakeDocRange(StartPar, StartOffset, EndPar, EndOffset, inserted);
    }
    Started = true;
    // The other pane of a split view and the edit history keep pointing at
    // the same text.
    if (doc.SplitPane) {
        doc.SplitPane->AdjustForEdit(removed, inserted);
        TDocRange caret;
        MakeRangeFromPositions(doc.SplitPane->PaneCaret, doc.SplitPane->PaneCaret, caret);
        AdjustRangeForEdit(caret, removed, inserted);
        MakeDocPos(caret.Start.Par, caret.Start.Offset, doc.SplitPane->PaneCaret);
    }
    doc.ShiftEditPositions(removed, inserted);
    Mode ^= 1;
    KeepClusters();
    if (followed && !inserting && carriesMarkers()) {
        followed = false;
        if (indexCurrent) wholeFields = WholeFieldsIn(Content);
        if (!wholeFields.empty()) {
            // The fields left the list from these places.
            std::vector<std::pair<TField*, int32_t>> places;
            for (const TSlot& slot : Slots)
                if (slot.Kind == kEscFieldStart) places.emplace_back(HandleTo<TField>(slot.Object), slot.Index);
            doc.StateFlags[kStateFieldIndexStale] = 0;
            FollowContentDeleted(doc.FieldIndex(), StartPar, EndPar, wholeFields, places);
        } else {
            doc.FieldIndex().MarkStale();
        }
    } else if (followed) {
        FollowTextEdit(doc.FieldIndex(), StartPar, inserting ? StartPar : EndPar, inserting ? EndPar : StartPar);
    } else if (!wholeFields.empty()) {
        // Linking the fields marked the index stale; it follows instead.
        doc.StateFlags[kStateFieldIndexStale] = 0;
        FollowContentInserted(doc.FieldIndex(), StartPar, EndPar, wholeFields, {});
    } else {
        doc.FieldIndex().MarkStale();
    }
    doc.RestartSpellCheck();
    if (inserting)
        MakeDocPos(EndPar, EndOffset, PosAfter);
    else
        MakeDocPos(StartPar, StartOffset, PosAfter);
    const bool inTable = StartPar < doc.Pars.Count && doc.Par(StartPar)->Format.InTable;
    if (ParBreaks > 0 || inTable) doc.ClearTableCaches();
    if (RecordEditPos) doc.RecordEditPos(PosAfter);
}

void TInsDelOperation::InsertWithin(TPar& par) {
    std::vector<TStreamSegment> segments;
    SplitContentStream(Content, segments);
    if (segments.size() != 1) throw EContentStream("The content holds paragraph breaks that were not announced");
    CheckObjects(Content.Data, Content.Size, true);
    const int32_t at = InsertionOffset(par);
    RemoveRestoreEscapes(par, at);
    LinkObjects(Content.Data, Content.Size, &par);
    par.Text->Insert(Content.Data, at, Content.Size);
    const int32_t positions = segments[0].Positions;
    par.Length += positions;
    EndPar = StartPar;
    EndOffset = StartOffset + positions;
    StartByte = at;
    TailBytes = Content.Size;
    ParTextChanged(par);
    Doc.RelayoutParInPlace(StartPar);
    if (par.Format.List != 0 && HasHardBreak(Content.Data, Content.Size)) MarkListLabelsStale(Doc);
    if (par.Format.OutlineLevel != 9) Doc.StateFlags[kStateDocMapStale] = 1;
    Content.SetSize(0);
}

void TInsDelOperation::InsertAcross() {
    TDoc& doc = Doc;
    if (doc.StoryOfPar(StartPar) != Story) throw EContentStream("The paragraph lies in another story");
    TPar& start = *doc.Par(StartPar);
    std::vector<TStreamSegment> segments;
    SplitContentStream(Content, segments);
    const int32_t n = ParBreaks;
    if (int32_t(segments.size()) != n + 1) throw EContentStream("The content holds another number of paragraphs");
    CheckObjects(Content.Data, Content.Size, true);
    const int32_t at = InsertionOffset(start);
    RemoveRestoreEscapes(start, at);
    LinkObjects(Content.Data, Content.Size, nullptr);

    const TParFormat before = start.Format;
    const int32_t tailPositions = start.Length - StartOffset;
    TMemory& text = *start.Text;
    // The new last paragraph takes the text behind the insertion point. A
    // long buffer split near its start moves over whole and gives the head
    // back, which copies less.
    std::unique_ptr<TPar> last = doc.NewPar();
    const TStreamSegment& rest = segments[size_t(n)];
    if (text.Size >= 256 && at < text.Size / 2) {
        last->Text->Swap(*start.Text);
        start.Text->AssignData(last->Text->Data, at);
        last->Text->Delete(0, at);
    } else {
        last->Text->AssignData(text.Data + at, text.Size - at);
        text.SetSize(at);
    }
    last->Text->Insert(Content.Data + rest.Begin, 0, rest.End - rest.Begin);
    last->Length = rest.Positions + tailPositions;
    last->Format = HasSavedFormat ? SavedFormat : WithoutCollapsed(before);

    start.Text->Append(Content.Data + segments[0].Begin, segments[0].End - segments[0].Begin);
    start.Length = StartOffset + segments[0].Positions;
    start.Format = segments[0].HasFormat ? segments[0].Format : WithoutCollapsed(before);
    if (HasAnchorField(Content.Data + segments[0].Begin, segments[0].End - segments[0].Begin))
        start.Flags |= kParFlowsAround;

    std::vector<std::unique_ptr<TPar>> added;
    added.reserve(size_t(n));
    const TParFormat* previous = &start.Format;
    for (int32_t k = 1; k < n; ++k) {
        TPar* par = added.emplace_back(doc.NewPar()).get();
        const TStreamSegment& s = segments[size_t(k)];
        par->Text->AssignData(Content.Data + s.Begin, s.End - s.Begin);
        par->Length = s.Positions;
        par->Format = s.HasFormat ? s.Format : *previous;
        if (HasAnchorField(Content.Data + s.Begin, s.End - s.Begin)) par->Flags |= kParFlowsAround;
        previous = &par->Format;
    }
    if (HasAnchorField(Content.Data + rest.Begin, rest.End - rest.Begin)) last->Flags |= kParFlowsAround;
    added.push_back(std::move(last));
    // The room first: a list that cannot grow leaves the paragraphs to added.
    TList& pars = doc.Pars.List();
    pars.OpenGap(StartPar + 1, n);
    for (int32_t k = 0; k < n; ++k) pars.SetItem(StartPar + 1 + k, added[size_t(k)].release());
    SavedFormat = before;
    HasSavedFormat = true;

    doc.StoryParCounts[Story] += n;
    EndPar = StartPar + n;
    EndOffset = rest.Positions;
    StartByte = at;
    TailBytes = rest.End - rest.Begin;
    Content.SetSize(0);
    ParTextChanged(start);
    doc.InvalidateFromPar(StartPar);
    doc.SectionsChanged();
    for (int32_t p = StartPar; p <= EndPar; ++p)
        if (doc.Par(p)->Format.List != 0) {
            MarkListLabelsStale(doc);
            break;
        }
    doc.ParsInserted(StartPar + 1, n);
    doc.StateFlags[kStateDocMapStale] = 1;
    // Headings hide main text only.
    if (Story == kStoryMain) doc.StateFlags[kStateCollapsedBlocksStale] = 1;
}

void TInsDelOperation::AppendAtEnd() {
    TDoc& doc = Doc;
    if (Story >= kStoryCount || doc.StoryFirstPar(Story) + doc.StoryParCounts[Story] != doc.Pars.Count)
        throw EContentStream("Paragraphs can be appended only to the last story");
    std::vector<TStreamSegment> segments;
    SplitContentStream(Content, segments);
    const int32_t n = int32_t(segments.size()) - 1;
    if (n < 1 || n != ParBreaks || segments.back().Begin != segments.back().End)
        throw EContentStream("Appended content must end with a paragraph break");
    CheckObjects(Content.Data, Content.Size, true);
    LinkObjects(Content.Data, Content.Size, nullptr);
    TParFormat previous = doc.Pars.Count > 0 ? doc.Par(doc.Pars.Count - 1)->Format : DefaultParFormat();
    const int32_t first = doc.Pars.Count;
    for (int32_t k = 0; k < n; ++k) {
        const TStreamSegment& s = segments[size_t(k)];
        std::unique_ptr<TPar> par = doc.NewPar();
        par->Text->AssignData(Content.Data + s.Begin, s.End - s.Begin);
        par->Length = s.Positions;
        par->Format = s.HasFormat ? s.Format : previous;
        if (HasAnchorField(Content.Data + s.Begin, s.End - s.Begin)) par->Flags |= kParFlowsAround;
        previous = par->Format;
        doc.Pars.Add(std::move(par));
    }
    doc.StoryParCounts[Story] += n;
    EndPar = doc.Pars.Count;
    EndOffset = 0;
    Content.SetSize(0);
    doc.SectionsChanged();
    doc.ParsInserted(first, n);
    for (int32_t p = first; p < doc.Pars.Count; ++p)
        if (doc.Par(p)->Format.List != 0) MarkListLabelsStale(doc);
    doc.StateFlags[kStateDocMapStale] = 1;
    doc.StateFlags[kStateCollapsedBlocksStale] = 1;
}

void TInsDelOperation::DeleteWithin(TPar& par) {
    TDoc& doc = Doc;
    if (EndOffset > par.Length) throw EContentStream("A position lies outside its paragraph");
    TMemory& t = *par.Text;
    int32_t x;
    int32_t y;
    if (StartByte >= 0 && TailBytes >= 0) {
        x = StartByte;
        y = x + TailBytes;
        if (!IsItemBoundary(t, x) || !IsItemBoundary(t, y)) Mismatch();
    } else {
        x = DeletionStart(par);
        y = DeletionEnd(par, x, par, EndOffset);
    }
    const int32_t positions = CountTextPositions(t.Data + x, y - x, true);
    TCharFormat before;
    TCharFormat end;
    if (CreatedAsDelete) {
        CharFormatAtOffset(t, x, before);
        CharFormatAtOffset(t, y, end);
    }
    bool noteNumber = false;
    {
        TPlainText plain(par);
        for (int32_t i = 0; i < par.Length; ++i)
            if (plain.Text[i] == kCharNoteNumber) noteNumber = true;
    }
    Content.AssignData(t.Data + x, y - x);
    UnlinkObjects(Content.Data, Content.Size);
    t.Delete(x, y - x);
    if (CreatedAsDelete) InsertRestoreEscapes(par, x, before, end);
    par.Length -= positions;
    StartByte = x;
    TailBytes = y - x;
    ParBreaks = 0;
    ParTextChanged(par);
    const bool hardBreak = HasHardBreak(Content.Data, Content.Size);
    if (!hardBreak && !noteNumber)
        doc.RelayoutParInPlace(StartPar);
    else
        doc.InvalidateFromPar(StartPar);
    if (par.Format.List != 0 && hardBreak) MarkListLabelsStale(doc);
    if (par.Format.OutlineLevel != 9) doc.StateFlags[kStateDocMapStale] = 1;
}

void TInsDelOperation::DeleteAcross() {
    TDoc& doc = Doc;
    if (doc.StoryOfPar(StartPar) != Story || doc.StoryOfPar(EndPar) != Story)
        throw EContentStream("The range crosses a story");
    TPar& first = *doc.Par(StartPar);
    TPar& last = *doc.Par(EndPar);
    if (StartOffset > first.Length || EndOffset > last.Length)
        throw EContentStream("A position lies outside its paragraph");
    const bool replay = StartByte >= 0 && TailBytes >= 0;
    int32_t x;
    if (replay) {
        x = StartByte;
        if (!IsItemBoundary(*first.Text, x) || !IsItemBoundary(*last.Text, TailBytes)) Mismatch();
    } else {
        x = DeletionStart(first);
    }
    // The stream: the tail of the first paragraph and its break with its
    // format, each middle paragraph with its break (a format record where it
    // differs from the last one written), then the head of the last.
    Content.SetSize(0);
    const TMemory& head = *first.Text;
    CountTextPositions(head.Data + x, head.Size - x, true);
    Content.Append(head.Data + x, head.Size - x);
    AppendStreamBreak(Content, &first.Format);
    const TParFormat* written = &first.Format;
    for (int32_t p = StartPar + 1; p < EndPar; ++p) {
        const TPar& mid = *doc.Par(p);
        CountTextPositions(mid.Text->Data, mid.Text->Size, true);
        Content.Append(mid.Text->Data, mid.Text->Size);
        const bool same = SameParFormat(mid.Format, *written);
        AppendStreamBreak(Content, same ? nullptr : &mid.Format);
        if (!same) written = &mid.Format;
    }
    const int32_t y = replay ? TailBytes : DeletionEnd(first, x, last, EndOffset);
    TMemory& tail = *last.Text;
    CountTextPositions(tail.Data, y, true);
    const int32_t tailPositions = CountTextPositions(tail.Data + y, tail.Size - y, false);
    Content.Append(tail.Data, y);
    TCharFormat before;
    TCharFormat end;
    if (CreatedAsDelete) {
        CharFormatAtOffset(head, x, before);
        CharFormatAtOffset(tail, y, end);
    }

    UnlinkObjects(Content.Data, Content.Size);
    first.Text->SetSize(x);
    if (CreatedAsDelete) InsertRestoreEscapes(first, x, before, end);
    first.Text->Append(tail.Data + y, tail.Size - y);
    first.Length = StartOffset + tailPositions;
    const TParFormat lastFormat = last.Format;
    first.Format = HasSavedFormat ? SavedFormat : WithoutCollapsed(lastFormat);
    SavedFormat = lastFormat;
    HasSavedFormat = true;
    if (last.Flags & kParFlowsAround) first.Flags |= kParFlowsAround;
    const int32_t n = EndPar - StartPar;
    doc.Pars.DeleteRange(StartPar + 1, n);
    doc.StoryParCounts[Story] -= n;
    ParBreaks = n;
    StartByte = x;
    TailBytes = y;
    ParTextChanged(first);
    doc.InvalidateFromPar(StartPar);
    doc.SectionsChanged();
    doc.ParsRemoved(StartPar + 1, n);
    if (first.Format.List != 0) MarkListLabelsStale(doc);
    doc.StateFlags[kStateDocMapStale] = 1;
    if (Story == kStoryMain) doc.StateFlags[kStateCollapsedBlocksStale] = 1;
}

void TInsDelOperation::DeleteToEnd() {
    TDoc& doc = Doc;
    if (Story >= kStoryCount || doc.StoryOfPar(StartPar) != Story ||
        doc.StoryFirstPar(Story) + doc.StoryParCounts[Story] != doc.Pars.Count)
        throw EContentStream("Paragraphs can be taken from the end only in the last story");
    // Every paragraph whole with its break; a format record where the
    // format differs from the last one written (the first always).
    Content.SetSize(0);
    const TParFormat undefined = UndefinedParFormat();
    const TParFormat* written = &undefined;
    for (int32_t p = StartPar; p < doc.Pars.Count; ++p) {
        const TPar& par = *doc.Par(p);
        CountTextPositions(par.Text->Data, par.Text->Size, true);
        Content.Append(par.Text->Data, par.Text->Size);
        const bool same = SameParFormat(par.Format, *written);
        AppendStreamBreak(Content, same ? nullptr : &par.Format);
        if (!same) written = &par.Format;
    }
    UnlinkObjects(Content.Data, Content.Size);
    const int32_t n = doc.Pars.Count - StartPar;
    doc.InvalidateFromPar(StartPar > 0 ? StartPar - 1 : 0);
    doc.Pars.DeleteRange(StartPar, n);
    doc.StoryParCounts[Story] -= n;
    ParBreaks = n;
    EndPar = doc.Pars.Count + n;
    EndOffset = 0;
    doc.SectionsChanged();
    doc.StateFlags[kStateDocMapStale] = 1;
    doc.StateFlags[kStateCollapsedBlocksStale] = 1;
}

}  // namespace vlx
