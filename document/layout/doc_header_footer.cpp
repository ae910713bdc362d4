// Headers and footers of the laid-out pages. Each page lays out its header
// and footer once while it is built, to learn how much room they take; the
// lines are given back afterwards, as the text is laid out again for each
// page when it is painted (its page fields differ per page). The header or
// footer being edited keeps its lines on its page.

#include <algorithm>
#include <optional>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/box_fill.h"
#include "document/layout/line.h"
#include "document/layout/page_builder.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/section.h"

namespace vlx {

namespace {

// Header or footer text lays itself out again for a placed shape at most
// this often more than it has shapes.
constexpr int32_t kExtraShapeTries = 4;

bool IsFooterKind(int32_t kind) {
    return kind == TDoc::kEvenFooter || kind == TDoc::kFooter || kind == TDoc::kFirstFooter;
}

// The header/footer text of that kind for a page of the section: the
// section's own, else the nearest earlier section's.
TField* HeaderFooterOfKind(const TDoc& doc, const TSection* section, int32_t kind) {
    if (THeaderFooterLookup* lookup = THeaderFooterLookup::Active; lookup && &lookup->Doc == &doc)
        return lookup->Find(section, kind);
    int32_t s = section ? doc.Sections.IndexOf(section) : -1;
    for (; s >= 0; --s)
        if (TField* field = doc.Sections.Item(s)->HeaderFooter[kind]) return field;
    return nullptr;
}

TPageParams PageParamsOf(const TSection& section) {
    TPageParams params = section.PageParams;
    ClampPageParams(params);
    return params;
}

// A header or footer takes at most a third of the room between the header
// and footer distances.
int32_t MaxHeaderFooterHeight(const TPage& page, const TPageParams& params) {
    return std::max(0, (page.Height() - params[kHeaderDistance] - params[kFooterDistance]) / 3);
}

// Puts the empty box at its starting place: a header at the header
// distance, a footer at the bottom margin, growing downwards.
void ResetHeaderFooterBox(TDoc& doc, TPage& page, TBox& box, const TSection& section, bool footer) {
    const TPageParams params = PageParamsOf(section);
    int32_t left = 0;
    int32_t right = 0;
    doc.PageMargins(section, page.Index, left, right);
    const int32_t y = footer ? page.Height() - params[kMarginBottom] : params[kHeaderDistance];
    box.Flags = kBoxStory | (footer ? kBoxFooter : 0u);
    box.Story = kStoryHeaderFooter;
    box.WillChange();
    box.Bounds = {0, y, page.Width(), y};
    box.Insets = {left, 0, right, 0};
    box.MaxHeight = MaxHeaderFooterHeight(page, params);
}

// Lays the header/footer text into the box with this page's field results
// and stacks it: a header from the top and at least down to the top margin;
// a footer to the bottom, ending at the footer distance from the page
// bottom. Only the box itself counts against the page while it grows.
void LayOutHeaderFooterText(TDoc& doc, TPage& page, TBox& box, TField& field, const TSection& section, bool footer) {
    TDocRange range = doc.FieldRange(field);
    {
        TStateFlag values(doc, kStatePageFieldValues);
        doc.UpdatePageFields(&field, page.Index, range);
    }
    if (range.Start.Par < 0 || range.Start.Par >= doc.Pars.Count ||
        doc.StoryOfPar(range.Start.Par) != kStoryHeaderFooter)
        return;
    range.End.Par = std::min(range.End.Par, doc.Pars.Count - 1);

    TList others;
    others.Assign(page);
    page.WillChange();
    page.SetCount(0);
    page.AddChild(&box);
    // Floating shapes of the text are placed first, each asking for the
    // text again; the page's other shapes stand aside meanwhile and follow
    // the text's own ones.
    TList aside;
    aside.Assign(page.Shapes);
    page.Shapes.SetCount(0);
    page.PushSnapshot();
    const TDocRange given = range;
    std::optional<TShapePlacementHold> hold;
    for (int32_t tries = 0;; ++tries) {
        range = given;
        if (!(box.Paginate(range) & kLayoutShapeRestart)) break;
        page.Flags |= kBoxKeepShapes;
        page.RestoreSnapshot();
        page.Flags &= ~uint32_t(kBoxKeepShapes);
        // Past the bound the text is laid out once more around the shapes
        // it has.
        if (tries > page.Shapes.Count + kExtraShapeTries) hold.emplace();
    }
    page.PopSnapshot();
    const int32_t own = page.Shapes.Count;
    // (A header laid out again on its page finds its own shapes among them.)
    for (int32_t k = 0; k < aside.Count; ++k)
        if (auto* shape = aside.ItemAs<TShape>(k); page.Shapes.IndexOf(shape) < 0) page.Shapes.Add(shape);
    page.Assign(others);

    const TPageParams params = PageParamsOf(section);
    box.WillChange();
    if (!footer) {
        box.Bounds.Bottom = std::max(box.Bounds.Bottom, params[kMarginTop]);
        box.StackTop();
    } else {
        const int32_t limit = page.Height() - params[kFooterDistance];
        box.Bounds.Bottom = std::max(box.Bounds.Bottom, limit);
        const int32_t before = box.ChildCount() > 0 ? box.Child(0)->Bounds.Top : 0;
        box.StackBottom();
        // The text's shapes that follow their paragraph or line move with it.
        int32_t dy = box.ChildCount() > 0 ? box.Child(0)->Bounds.Top - before : 0;
        const int32_t excess = box.Bounds.Bottom - limit;
        if (excess > 0) {
            box.Bounds.Top -= excess;
            box.Bounds.Bottom -= excess;
            dy -= excess;
        }
        if (dy != 0)
            for (int32_t k = 0; k < own; ++k)
                if (auto* shape = page.Shapes.ItemAs<TShape>(k)) shape->ShiftWithAnchor(dy);
    }
}

}  // namespace

// ---- the lookup of one pagination ----

thread_local THeaderFooterLookup* THeaderFooterLookup::Active = nullptr;

THeaderFooterLookup::THeaderFooterLookup(const TDoc& doc) : Doc(doc), Outer(Active) { Active = this; }

THeaderFooterLookup::~THeaderFooterLookup() { Active = Outer; }

TField* THeaderFooterLookup::Find(const TSection* section, int32_t kind) {
    if (!section || kind < 0 || kind >= kHeaderFooterSlots) return nullptr;
    if (!Built) {
        // Each section's texts of every kind, its own or inherited, in one
        // pass over the sections (the first entry of a section listed twice
        // counts, as a search from the front finds it).
        Built = true;
        const int32_t count = Doc.Sections.Count;
        Fields.resize(size_t(count) * kHeaderFooterSlots);
        Places.reserve(size_t(count));
        for (int32_t s = 0; s < count; ++s) {
            const TSection* own = Doc.Sections.Item(s);
            Places.emplace(own, s);
            for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
                TField* field = own->HeaderFooter[k];
                if (!field && s > 0) field = Fields[size_t(s - 1) * kHeaderFooterSlots + size_t(k)];
                Fields[size_t(s) * kHeaderFooterSlots + size_t(k)] = field;
            }
        }
    }
    const auto at = Places.find(section);
    return at == Places.end() ? nullptr : Fields[size_t(at->second) * kHeaderFooterSlots + size_t(kind)];
}

void TDoc::LayOutHeadersFooters(TPage& page) {
    TSection* section = page.Section;
    if (!section) return;
    int32_t header = kHeader;
    int32_t footer = kFooter;
    const TPageParams& params = section->PageParams;
    const int32_t first = std::clamp(section->FirstPar, 0, std::max(Pars.Count - 1, 0));
    const TPar* firstPar = Pars.Count > 0 ? Par(first) : nullptr;
    const bool firstPlaced = firstPar && firstPar->LineCount() > 0 && firstPar->LineAt(0)->Box;
    if (params.ByteAt(kTitlePageByte) && !firstPlaced) {
        header = kFirstHeader;
        footer = kFirstFooter;
    } else if (params.ByteAt(kOddEvenHeadersByte) && PageCount() % 2 == 0) {
        header = kEvenHeader;
        footer = kEvenFooter;
    }
    LayOutHeaderFooter(page, header);
    LayOutHeaderFooter(page, footer);
    if (page.Shapes.Count > 0) {
        // The header and footer shapes in their drawing order.
        std::vector<TShape*> shapes;
        for (int32_t k = 0; k < page.Shapes.Count; ++k) shapes.push_back(page.Shapes.ItemAs<TShape>(k));
        std::stable_sort(shapes.begin(), shapes.end(),
                         [](const TShape* a, const TShape* b) { return a->Props.ZOrder < b->Props.ZOrder; });
        for (int32_t k = 0; k < page.Shapes.Count; ++k) page.Shapes.SetItem(k, shapes[size_t(k)]);
        page.MakeShapeRectsPageRelative();
    }
}

void TDoc::LayOutHeaderFooter(TPage& page, int32_t kind) {
    if (kind < 0 || kind >= kHeaderFooterSlots || !page.Section) return;
    const bool footer = IsFooterKind(kind);
    if ((footer ? page.FooterBox : page.HeaderBox) != nullptr) return;
    TField* field = HeaderFooterOfKind(*this, page.Section, kind);
    if (!field) return;

    TBox* box = TBox::Acquire(page, kKindBox);
    ResetHeaderFooterBox(*this, page, *box, *page.Section, footer);
    page.AddChild(box);
    LayOutHeaderFooterText(*this, page, *box, *field, *page.Section, footer);

    const TPageParams params = PageParamsOf(*page.Section);
    if (footer) {
        page.FooterField = field;
        page.FooterBox = box;
        page.Insets.Bottom = params[kFooterDistance];
    } else {
        page.HeaderField = field;
        page.HeaderBox = box;
        page.Insets.Top = params[kHeaderDistance];
    }
    box->MaxHeight = box->Height();
    if (page.Shapes.Count > 0) page.MakeShapeRectsPageRelative();
    // The text is laid out again for each page when it is painted.
    box->ReleaseChildren();
    RestorePageFields(field);
}

void TPage::RelayoutHeaderFooter(TField* field) {
    if (!Doc || !field || !Section) return;
    const bool header = field == HeaderField && HeaderBox;
    const bool footer = !header && field == FooterField && FooterBox;
    if (!header && !footer) return;
    TBox& box = *(header ? HeaderBox : FooterBox);
    box.ReleaseChildren();
    ResetHeaderFooterBox(*Doc, *this, box, *Section, footer);
    LayOutHeaderFooterText(*Doc, *this, box, *field, *Section, footer);
    box.MaxHeight = box.Height();
    if (Shapes.Count > 0) MakeShapeRectsPageRelative();
    UpdateDeviceRects();
}

void TPage::ClearEditedHeaderFooter() {
    const TField* edited = Doc ? Doc->HeaderFooterText : nullptr;
    if (!edited) return;
    if (edited == HeaderField && HeaderBox) HeaderBox->ReleaseChildren();
    if (edited == FooterField && FooterBox) FooterBox->ReleaseChildren();
}

}  // namespace vlx
