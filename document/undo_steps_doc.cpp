// The steps that change the document's own records: properties, page
// settings and sections, notes, fields and their markers, automatic lists,
// shapes, the default language and the hyphenation options.

#include <algorithm>
#include <utility>

#include "document/content_stream.h"
#include "document/field.h"
#include "document/field_index_follow.h"
#include "document/layout/shape.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/undo_steps.h"
#include "foundation/tab_tables.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

void RequestSectionControlsRefresh(TDoc& doc) { doc.RequestUiRefresh(); }

void InvalidateAll(TDoc& doc) {
    if (doc.Pars.Count > 0) doc.InvalidateFromPar(0);
}

// After the page settings or the sections changed: the cached tab table
// (its width) and a zoom that fits the page follow the new pages.
void PageSetupChanged(TDoc& doc) {
    TabManager().ResetCache();
    doc.SetZoomMode(doc.ZoomMode);
}

bool SameNoteSettings(const TNoteSettings& a, const TNoteSettings& b) {
    return a.Position == b.Position && a.NumberFormat == b.NumberFormat && a.Start == b.Start && a.Restart == b.Restart;
}

}  // namespace

// ---- small exchanges ----

void TNullOperation::Undo() {
    TPostActions& post = Doc.CurrentPostActions();
    post.FirstPage = Page;
    post.FirstChangedPar = TPostActions::kUnknownPar;
    ClearRange(post.RepaintRange);
}

void TDeactivate_OvertypeMulSelection_Operation::Undo() { Doc.StateFlags[kStateOvertypeMultiSelection] = 0; }

void TChangeDocPropsOperation::Undo() {
    // The automatically maintained part keeps the document's values.
    TDocProps& p = Doc.Props;
    for (std::u16string TDocProps::*field :
         {&TDocProps::Title, &TDocProps::Subject, &TDocProps::Author, &TDocProps::Manager, &TDocProps::Company,
          &TDocProps::Category, &TDocProps::Keywords, &TDocProps::Comments})
        std::swap(p.*field, Props.*field);
    Doc.StateFlags[kStateAutoFieldsStale] = 1;
}

void TChangeDefLangOperation::Undo() { std::swap(Doc.DefaultLanguage, Language); }

void TNoteSeparatorOperation::Undo() {
    InvalidateAll(Doc);
    std::swap(Doc.NoteSeparator, Flags);
}

void TChangeHyphOptionsOperation::Undo() {
    InvalidateAll(Doc);
    std::swap(Doc.HyphOptions, Options);
    Doc.DiscardLines();
}

// ---- page settings and sections ----

void TChangePageParamsOperation::Undo() {
    TDoc& doc = Doc;
    TStateFlag noCaretRefresh(doc, kStateCaretRefresh, false);
    TStateFlag viewChanging(doc, kStateViewChanging);
    TStateFlag noWindow(doc, kStateNoWindow);
    if (Params.empty()) return;
    // Two byte fields of the first record hold document-wide settings.
    const uint8_t b40 = Params[0].ByteAt(40);
    const uint8_t b41 = Params[0].ByteAt(41);
    const size_t n = std::min(Sections.size(), Params.size());
    for (size_t k = 0; k < n; ++k) {
        TSection* s = HandleTo<TSection>(Sections[k]);
        if (s) std::swap(s->PageParams, Params[k]);
    }
    for (int32_t i = 0; i < doc.Sections.Count; ++i) {
        TPageParams& p = doc.Sections.Item(i)->PageParams;
        p.SetByteAt(40, b40);
        p.SetByteAt(41, b41);
    }
    doc.SectionsChanged();
    doc.UpdateUnits();
    PageSetupChanged(doc);
    doc.CurrentPostActions().FirstPage = 0;
    doc.CurrentPostActions().FirstChangedPar = TPostActions::kUnknownPar;
    doc.StoreSelectionInPostActions();
}

void TSectFormatting::ReadFrom(const TSection& s) {
    Format = s.Format;
    PageParams = s.PageParams;
    for (int32_t i = 0; i < kHeaderFooterSlots; ++i)
        HeaderFooter[i] = s.HeaderFooter[i] ? s.HeaderFooter[i]->Handle : kNoHandle;
    PageNumberFormat = s.PageNumberFormat;
    PageNumberStart = s.PageNumberStart;
    FootnoteSettings = s.FootnoteSettings;
    EndnoteSettings = s.EndnoteSettings;
}

void TSectFormatting::WriteTo(TSection& s) const {
    s.Format = Format;
    s.PageParams = PageParams;
    for (int32_t i = 0; i < kHeaderFooterSlots; ++i) s.HeaderFooter[i] = HandleTo<TField>(HeaderFooter[i]);
    s.PageNumberFormat = PageNumberFormat;
    s.PageNumberStart = PageNumberStart;
    s.FootnoteSettings = FootnoteSettings;
    s.EndnoteSettings = EndnoteSettings;
}

void TFormatSectOperation::Undo() {
    TDoc& doc = Doc;
    doc.RebuildSectionIndex();
    if (!Sections.empty())
        if (const TSection* first = HandleTo<TSection>(Sections[0]); first && first->FirstPar < doc.Pars.Count)
            doc.InvalidateFromPar(std::max(first->FirstPar, 0));
    for (size_t k = 0; k < Sections.size(); ++k) {
        TSection* s = HandleTo<TSection>(Sections[k]);
        if (!s) continue;
        if (PageNumbersOnly) {
            if (k >= PageNumbers.size()) break;
            std::swap(s->PageNumberFormat, PageNumbers[k].first);
            std::swap(s->PageNumberStart, PageNumbers[k].second);
        } else {
            if (k >= Formats.size()) break;
            std::swap(s->Format, Formats[k]);
        }
    }
    doc.SectionsChanged();
    PageSetupChanged(doc);
    RequestSectionControlsRefresh(doc);
}

void TExchangeSectFormattingOperation::Undo() {
    InvalidateAll(Doc);
    TSection* s = HandleTo<TSection>(Section);
    if (!s) return;
    TSectFormatting current;
    current.ReadFrom(*s);
    Copy.WriteTo(*s);
    Copy = current;
    Doc.SectionsChanged();
}

void TAssignSectOperation::Invalidate() {
    Doc.RebuildSectionIndex();
    const TSection* t = HandleTo<TSection>(Target);
    const TSection* s = HandleTo<TSection>(Source);
    int32_t first = INT32_MAX;
    if (t) first = std::min(first, t->FirstPar);
    if (s) first = std::min(first, s->FirstPar);
    if (first >= 0 && first < Doc.Pars.Count) Doc.InvalidateFromPar(first);
}

void TAssignSectOperation::Redo() {
    Invalidate();
    TSection* target = HandleTo<TSection>(Target);
    const TSection* source = HandleTo<TSection>(Source);
    if (!target || !source) return;
    Saved.ReadFrom(*target);
    TSectFormatting copy;
    copy.ReadFrom(*source);
    copy.WriteTo(*target);
    Doc.SectionsChanged();
}

void TAssignSectOperation::Undo() {
    Invalidate();
    TSection* target = HandleTo<TSection>(Target);
    if (!target) return;
    Saved.WriteTo(*target);
    Doc.SectionsChanged();
}

void TChangeSectHeadersOperation::Undo() {
    TSection* s = HandleTo<TSection>(Section);
    if (!s) return;
    for (int32_t i = 0; i < kHeaderFooterSlots; ++i) {
        const THandle old = s->HeaderFooter[i] ? s->HeaderFooter[i]->Handle : kNoHandle;
        s->HeaderFooter[i] = HandleTo<TField>(HeaderFooter[i]);
        HeaderFooter[i] = old;
    }
    Doc.RebuildSectionIndex();
    if (s->FirstPar >= 0 && s->FirstPar < Doc.Pars.Count) Doc.InvalidateFromPar(s->FirstPar);
    RequestSectionControlsRefresh(Doc);
}

void TChangeSectBreakOperation::Undo() {
    TDoc& doc = Doc;
    if (Par < 0 || Par >= doc.Pars.Count) throw EContentStream("A paragraph index lies outside the document");
    TSection* s = doc.Par(Par)->SectionBreak();
    if (!s) throw EContentStream("No section break ends the paragraph");
    const int32_t old = s->Format.BreakKind;
    s->Format.BreakKind = Kind;
    Kind = old;
    doc.SectionsChanged();
    int32_t from = Par;
    if ((old & 0xFF) == kBreakContinuous || (s->Format.BreakKind & 0xFF) == kBreakContinuous) {
        doc.RebuildSectionIndex();
        from = std::clamp(s->FirstPar, 0, Par);
    }
    doc.InvalidateFromPar(from);
    RequestSectionControlsRefresh(doc);
}

// ---- notes ----

void TFormatNotesOperation::Undo() {
    TDoc& doc = Doc;
    doc.RebuildSectionIndex();
    const int32_t first = FirstPar >= 0 && FirstPar < doc.Pars.Count ? doc.SectionOfPar(FirstPar)->Number : 0;
    const int32_t last = LastPar >= 0 && LastPar < doc.Pars.Count ? doc.SectionOfPar(LastPar)->Number : first;
    TSection* changed = nullptr;
    for (int32_t n = first, k = 0; n <= last && n < doc.SectionLookup.Count && size_t(k) < Settings.size(); ++n, ++k) {
        TSection* s = doc.SectionLookup.Item(n);
        auto& [footnotes, endnotes] = Settings[size_t(k)];
        if (SameNoteSettings(s->FootnoteSettings, footnotes) && SameNoteSettings(s->EndnoteSettings, endnotes))
            continue;
        std::swap(s->FootnoteSettings, footnotes);
        std::swap(s->EndnoteSettings, endnotes);
        changed = s;
    }
    if (changed) {
        InvalidateAll(doc);
        // Where endnotes go is one setting of the whole document.
        const int32_t position = changed->EndnoteSettings.Position;
        for (int32_t i = 0; i < doc.Sections.Count; ++i) doc.Sections.Item(i)->EndnoteSettings.Position = position;
    }
    for (int32_t i = 0; i < 2; ++i)
        if (!SameCharFormat(doc.NoteFormats[i], NoteFormats[i])) std::swap(doc.NoteFormats[i], NoteFormats[i]);
    RequestSectionControlsRefresh(doc);
}

void TConvertNotesOperation::Undo() {
    TDoc& doc = Doc;
    InvalidateAll(doc);
    for (auto it = Notes.rbegin(); it != Notes.rend(); ++it) {
        TField* note = HandleTo<TField>(*it);
        if (!note) continue;
        note->NoteKind ^= 1;
        if (note->Linked) note->Linked->NoteKind ^= 1;
        const TField* mark = note->Class == kFieldNoteMark ? note : note->Linked;
        if (mark) doc.RelayoutParInPlace(doc.FieldRange(*mark).Start.Par);
    }
}

// ---- fields ----

TInsDelFieldOperation::~TInsDelFieldOperation() {
    if (State != 0 || Which != (kStartMarker | kEndMarker) || (Options & kKeepField)) return;
    TField* f = HandleTo<TField>(Field);
    if (!f || Doc.Fields.IndexOf(f) >= 0) return;
    if (f->Class == kFieldShapeAnchor)
        if (auto* shape = dynamic_cast<TShape*>(f->Object); shape && shape->AnchorField == f)
            shape->AnchorField = nullptr;
    Doc.ForgetField(f);
    delete f;
}

namespace {

// The escapes without a position that stand at pos, from the position's
// boundary on: their offsets.
std::vector<int32_t> EscapesAt(const TMemory& text, int32_t pos) {
    std::vector<int32_t> offsets;
    for (int32_t at = PosBoundary(text, pos); at < text.Size;) {
        const int32_t n = ItemSizeAt(text, at);
        if (n == 2 || IsPositionCode(EscapeCode(text.Data + at))) break;
        offsets.push_back(at);
        at += n;
    }
    return offsets;
}

// The offset of the field's marker among the escapes at pos and the number
// of escapes in front of it; -1 when it is not there.
int32_t FindMarker(const TMemory& text, int32_t pos, uint8_t code, THandle field, int32_t& before) {
    const std::vector<int32_t> at = EscapesAt(text, pos);
    for (size_t k = 0; k < at.size(); ++k)
        if (EscapeCode(text.Data + at[k]) == code && THandle(EscapeValue(text.Data + at[k])) == field) {
            before = int32_t(k);
            return at[k];
        }
    return -1;
}

// The field's slot in the document's field list: where the field index
// placed it when it stands there still, else searched for (an adopted
// field stands at the list's end, where the search begins); -1 when the
// list does not hold it. Without a search (search false) -1 also when the
// index does not know the slot.
int32_t FieldSlotOf(const TDoc& doc, const TField& f, bool search) {
    const int32_t at = doc.FieldIndex().SlotOf(f);
    if (at >= 0 && at < doc.Fields.Count && doc.Fields.Item(at) == &f) return at;
    return search ? doc.Fields.IndexOf(&f) : -1;
}

}  // namespace

void TInsDelFieldOperation::Remove(const TDocPos& pos, uint8_t code, int32_t& before) {
    TMemory& t = *Doc.Par(pos.Par)->Text;
    // The count is taken once, when the marker first goes: later the text
    // in front of it may differ by escapes without effect that layout has
    // dropped meanwhile and that redoing the steps before brings back.
    const uint8_t which = code == kEscFieldStart ? kStartMarker : kEndMarker;
    int32_t found = 0;
    const int32_t at = FindMarker(t, pos.Offset, code, Field, found);
    if (!(Counted & which)) before = found;
    Counted |= which;
    t.Delete(at, kEscapeSize);
    ParTextChanged(*Doc.Par(pos.Par));
}

void TInsDelFieldOperation::Insert(const TDocPos& pos, uint8_t code, int32_t& before) {
    TMemory& t = *Doc.Par(pos.Par)->Text;
    const std::vector<int32_t> at = EscapesAt(t, pos.Offset);
    const size_t k = size_t(std::clamp(before, 0, int32_t(at.size())));
    // The first insertion settles the count: redoing puts the marker back
    // among the same escapes as when it was first inserted. Behind all of
    // them stays behind all: redoing the steps before may bring back
    // escapes without effect that layout had dropped, and a count would put
    // the marker in front of the markers behind them.
    const uint8_t which = code == kEscFieldStart ? kStartMarker : kEndMarker;
    if (!(Counted & which) && before != kBehindAll) before = int32_t(k);
    Counted |= which;
    const int32_t offset = k < at.size() ? at[k] : (at.empty() ? PosBoundary(t, pos.Offset) : at.back() + kEscapeSize);
    InsertCodeEscape(t, offset, code, int32_t(Field));
    ParTextChanged(*Doc.Par(pos.Par));
}

void TInsDelFieldOperation::Undo() {
    TDoc& doc = Doc;
    TField* f = HandleTo<TField>(Field);
    if (!f) return;
    const bool start = Which & kStartMarker;
    const bool end = Which & kEndMarker;
    for (const TDocPos* pos : {start ? &StartPos : nullptr, end ? &EndPos : nullptr})
        if (pos &&
            (pos->Par < 0 || pos->Par >= doc.Pars.Count || pos->Offset < 0 || pos->Offset > doc.Par(pos->Par)->Length))
            throw EContentStream("A field marker's position lies outside the document");
    // The markers of a bookmark or an index entry change nothing but the
    // lines of their paragraphs, which are laid out again in place when
    // they come out as before; other fields move what follows them.
    if (f->IsBookmarkLike())
        doc.RelayoutParsInPlace({start ? StartPos.Par : EndPos.Par, end ? EndPos.Par : StartPos.Par});
    else
        doc.InvalidateFromPar(start ? StartPos.Par : EndPos.Par);
    TShape* shape = (Options & kShapeAnchor) ? dynamic_cast<TShape*>(f->Object) : nullptr;
    bool held = true;
    if (State == 1) {
        // Both markers are found before either goes.
        int32_t before = 0;
        if ((end && FindMarker(*doc.Par(EndPos.Par)->Text, EndPos.Offset, kEscFieldEnd, Field, before) < 0) ||
            (start && FindMarker(*doc.Par(StartPos.Par)->Text, StartPos.Offset, kEscFieldStart, Field, before) < 0))
            throw EContentStream("The field marker is not where the undo information says");
        if (start != end) FollowMarkerLifting(doc.FieldIndex(), *f, start, start ? StartPos : EndPos);
        if (end) Remove(EndPos, kEscFieldEnd, EndBefore);
        if (start) Remove(StartPos, kEscFieldStart, StartBefore);
        if (start && end) {
            FieldSlot = FieldSlotOf(doc, *f, true);
            if (FieldSlot >= 0) doc.Fields.Delete(FieldSlot);
            FieldTaken = true;
        }
        if (shape) {
            shape->Flags |= kShapeRemoved;
            if (shape->AnchorField == f) shape->AnchorField = nullptr;
        }
        State = 0;
    } else {
        if (start) Insert(StartPos, kEscFieldStart, StartBefore);
        if (end) Insert(EndPos, kEscFieldEnd, EndBefore);
        if (start && end) {
            // Undo and redo replay the same states: a field this step took
            // out of the list is out of it still.
            held = FieldSlotOf(doc, *f, !FieldTaken) >= 0;
            if (!held) doc.Fields.Insert(FieldSlot >= 0 ? std::min(FieldSlot, doc.Fields.Count) : doc.Fields.Count, f);
        }
        if (shape) {
            shape->Flags &= uint8_t(~kShapeRemoved);
            if (start && end) shape->AnchorField = f;
        }
        State = 1;
    }
    const int32_t from = start ? StartPos.Par : EndPos.Par;
    const int32_t to = end ? EndPos.Par : StartPos.Par;
    for (int32_t p = std::min(from, to); p <= std::max(from, to); ++p) doc.Par(p)->ForgetSpellCheck();
    doc.RestartSpellCheck();
    // A whole field in or out: the index follows without a scan.
    if (start != end) {
        if (State == 1) FollowMarkerPut(doc.FieldIndex(), *f, start, start ? StartPos : EndPos);
    } else if (State == 1)
        FollowMarkersInserted(doc.FieldIndex(), *f, held, StartPos, EndPos);
    else
        FollowMarkersRemoved(doc.FieldIndex(), *f, FieldSlot);
}

void TEditFieldOperation::Undo() {
    TField* f = HandleTo<TField>(Field);
    if (f) std::swap(f->Text, Text);
    Doc.StateFlags[kStateFieldIndexStale] = 1;
}

void TChangeFieldPropsOperation::Undo() {
    TField* f = HandleTo<TField>(Field);
    if (!f) return;
    std::swap(f->Type, Type);
    std::swap(f->Text, Text);
}

// ---- automatic lists ----

void TFormatListLevelOperation::Undo() {
    TAutoList* list = HandleTo<TAutoList>(List);
    if (list && Level >= 0 && Level < kListLevelCount) std::swap(list->Levels[Level], Format);
    MarkListLabelsStale(Doc);
}

void TAddAutoListOperation::Undo() {
    if (Held) {
        Doc.AutoLists.Add(std::move(Held));
    } else {
        const int32_t i = Doc.AutoLists.IndexOf(HandleTo<TAutoList>(List));
        if (i >= 0) Held = Doc.AutoLists.Extract(i);
    }
    MarkListLabelsStale(Doc);
}

void TFormatAutoListOperation::Undo() {
    TAutoList* list = HandleTo<TAutoList>(List);
    if (list && Definition) {
        TAutoList held;
        held.Assign(*list);
        list->Assign(*Definition);
        Definition->Assign(held);
    }
    MarkListLabelsStale(Doc);
    Doc.StateFlags[kStateDocMapStale] = 1;
}

// ---- shapes ----

namespace {

// The anchor paragraph lays out again, from its lines on.
void RelayoutAnchor(TDoc& doc, int32_t par) {
    if (par < 0 || par >= doc.Pars.Count) return;
    doc.InvalidateFromPar(par);
    ParTextChanged(*doc.Par(par));
}

}  // namespace

TChangeShapeGraphicOperation::~TChangeShapeGraphicOperation() {
    if (!Picture) return;
    // The picture's shape may have gone before the step (a later step that
    // held it was freed first); a stand-in of this document takes its place,
    // so that the data file goes as this document's files go.
    TShape* shape = HandleTo<TShape>(Shape);
    std::unique_ptr<TShape> standIn;
    if (!shape) standIn = std::make_unique<TShape>(&Doc);
    Picture->Shape = shape ? shape : standIn.get();
    Picture.reset();
}

void TChangeShapeGraphicOperation::Undo() {
    TShape* shape = HandleTo<TShape>(Shape);
    if (shape && Picture) {
        std::swap(shape->Graphic, Picture);
        shape->Graphic->Shape = shape;
        // The picture that left keeps its data but not its decoded form;
        // the one that came counts in the picture memory as the document's
        // new pictures do.
        Picture->SetUnloaded(true);
        shape->Graphic->UnloadIfOverBudget();
        shape->Flags &= uint8_t(~kShapeWrapCacheValid);
    }
    if (Par >= 0 && Par < Doc.Pars.Count) Doc.RelayoutParInPlace(Par);
}

void TSelShapesOperation::Undo() {
    Doc.SelectedShapes.Clear();
    for (const THandle h : Shapes) {
        TShape* shape = HandleTo<TShape>(h);
        if (shape && shape->Doc == &Doc && Doc.Shapes.Contains(shape)) Doc.SelectedShapes.Add(shape);
    }
    if (Doc.ActiveShape && Doc.SelectedShapes.IndexOf(Doc.ActiveShape) < 0) Doc.ActiveShape = nullptr;
    Doc.StateFlags[kStateKeepSelectedShapes] = 1;
    Doc.ScheduleRepaint(0);
}

void TFormatShapeOperation::Undo() {
    TShape* shape = HandleTo<TShape>(Shape);
    if (shape) {
        std::swap(shape->Props, Props);
        std::swap(shape->Layer, Layer);
        if (shape->IsHorizontalRule()) shape->MakeFillPicture();
        shape->Flags &= uint8_t(~kShapeWrapCacheValid);
    }
    RelayoutAnchor(Doc, AnchorPar);
}

void TRemoveShapeFromZOrderOperation::Undo() {
    TShape* shape = HandleTo<TShape>(Shape);
    if (!shape) return;
    // Only the shapes of the shape's own group are numbered with it.
    const bool undoing = Doc.State(kStateUndoing);
    if (undoing)
        shape->Props.ZOrder = ZOrder;
    else
        ZOrder = shape->Props.ZOrder;
    const int32_t z = ZOrder;
    for (TShape* other : Doc.Shapes) {
        if (other == shape || !ShapeInZOrder(*other) || !SameZOrderGroup(*other, *shape)) continue;
        if (undoing && other->Props.ZOrder >= z)
            ++other->Props.ZOrder;
        else if (!undoing && other->Props.ZOrder > z)
            --other->Props.ZOrder;
    }
}

void TChangeShapeZOrderOperation::Undo() {
    TShape* shape = HandleTo<TShape>(Shape);
    if (!shape) return;
    Doc.SortShapes();
    const int32_t old = shape->Props.ZOrder;
    std::swap(shape->Props.ZOrder, ZOrder);
    const int32_t now = shape->Props.ZOrder;
    const int32_t low = std::min(old, now);
    const int32_t high = std::max(old, now);
    // The shapes between the two values close up around the new one, in
    // their drawing order.
    int32_t next = low;
    for (TShape* other : Doc.Shapes) {
        if (other == shape || !ShapeInZOrder(*other) || !SameZOrderGroup(*other, *shape)) continue;
        if (other->Props.ZOrder < low || other->Props.ZOrder > high) continue;
        if (next == now) ++next;
        other->Props.ZOrder = next++;
    }
    // The paragraph the runs last found the anchor in, when it is still one
    // of the document's.
    if (shape->AnchorPar) RelayoutAnchor(Doc, Doc.Pars.IndexOf(shape->AnchorPar));
}

}  // namespace vlx
