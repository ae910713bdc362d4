#pragma once
// Hand-built layout trees for the box tests: a box added under a parent,
// and a letter-size page with one region, one column and its main-text
// story box.

#include <cstdint>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/list.h"

namespace vlx::test {

inline TBox* AddBox(TBox& parent, uint32_t flags, TRect bounds, TBoxKind kind = kKindBox) {
    TBox* box = TBox::Acquire(parent, kind);
    box->Flags = flags;
    box->Bounds = bounds;
    parent.AddChild(box);
    return box;
}

// A line of paragraph i laid into the box at top, height high: positions
// first .. first + count (to the paragraph's end when count is negative).
// The paragraph owns it.
inline TLine& PlaceLine(TBox& box, int32_t i, int32_t top, int32_t height, int32_t first = 0, int32_t count = -1) {
    TPar& par = *box.Doc->Par(i);
    TLine* line = par.AcquireLine();
    EnsureList(par.Lines);
    line->Index = par.Lines->Count;
    par.Lines->Add(line);
    line->First = first;
    line->Count = count < 0 ? par.Length - first : count;
    line->Top = top;
    line->Height = height;
    box.AddLine(line);
    return *line;
}

// A page with one column holding a main-text story box. The page belongs
// to its own document or to the one given.
struct TPageTree {
    TDoc OwnDoc;
    TDoc& Doc;
    TPage* Page = TPage::Acquire(Doc);
    TBox* Region;
    TBox* Column;
    TBox* Story;

    TPageTree() : TPageTree(OwnDoc) {}
    explicit TPageTree(TDoc& doc) : Doc(doc) {
        Page->Bounds = {0, 0, 12240, 15840};
        Region = AddBox(*Page, kBoxRegion, {0, 1440, 12240, 1440});
        Column = AddBox(*Region, kBoxColumn, {1440, 0, 10800, 0});
        Story = AddBox(*Column, kBoxStory | kBoxText, {0, 0, 9360, 0});
        Story->Story = 0;
    }
    ~TPageTree() {
        if (Page) Page->Release();
    }
    TPageTree(const TPageTree&) = delete;
    TPageTree& operator=(const TPageTree&) = delete;
};

}  // namespace vlx::test
