/*
 * Shows a tree by writing its nodes as markup into an inner hyper box and placing two scroll bars
 * beside it. Clicks and bar movements change the state (collapsed flags, SelectedId, the scroll
 * position) and then call Rebuild, which writes the markup anew, lays it out and sizes box, bars
 * and control. Each shown node is one unwrapped line, so its index in WalkVisible's order is also
 * its line number. TopLineVar and HorzOffsetVar point to the stored scroll position, and either
 * may be null.
 */
#include "ui/framework/tree_view.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <utility>

#include "foundation/format.h"
#include "foundation/unicode.h"
#include "platform/gdi/gdi_api.h"
#include "ui/framework/hyper_box.h"
#include "ui/framework/hyper_markup.h"
#include "ui/framework/scroll_bar_ex.h"
#include "ui/framework/ui_services.h"

namespace vlx {

namespace {

constexpr char16_t kMinusBox = 6, kPlusBox = 7, kBlankBox = 11, kBoldCode = 12, kLineEnd = 13, kColourCode = 14,
                   kBackCode = 16;

// The number stands between two copies of the code: 14 with colour 0x0000FF gives code 14, "255",
// code 14. The mask drops the top byte, so no minus sign can appear.
void AppendColour(std::u16string& out, char16_t code, COLORREF colour) {
    out += code;
    out += IntToStrW(int32_t(colour & 0xFFFFFF));
    out += code;
}

// Calls visit(node, level) for the nodes shown, in display order, without
// recursion (a chain thousands deep is walked in constant stack).
template <class Visit>
void WalkVisible(const TTreeNode& root, Visit&& visit) {
    // Holds the path from the root to the current node, which is why its size gives the level: 0
    // for the root's children.
    std::vector<std::pair<const TTreeNode*, size_t>> stack;  // node, next child
    stack.push_back({&root, 0});
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        // The root itself is not visited, and its own Collapsed flag is ignored.
        if (next >= node->Items.size() || (node != &root && node->Collapsed)) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the push below, which may reallocate the stack and invalidate
        // the references node and next.
        const TTreeNode* child = node->Items[next++];
        const int32_t level = int32_t(stack.size()) - 1;
        if (!visit(child, level)) return;
        stack.push_back({child, 0});
    }
}

}  // namespace

// ---------------------------------------------------------------- TTreeNode

TTreeNode::~TTreeNode() { Clear(); }

void TTreeNode::Clear() {
    // Freed without recursion: a deep chain is unlinked level by level.
    std::vector<TTreeNode*> pending;
    pending.swap(Items);
    while (!pending.empty()) {
        TTreeNode* node = pending.back();
        pending.pop_back();
        for (TTreeNode* child : node->Items) pending.push_back(child);
        // The children are already in pending. With the list emptied, the node's destructor finds
        // nothing to free and does not recurse.
        node->Items.clear();
        delete node;
    }
}

// The child now belongs to this node, whose Clear deletes it, so it must come from new and not sit
// in another node's list.
TTreeNode* TTreeNode::Add(TTreeNode* child) {
    child->Parent = this;
    Items.push_back(child);
    return child;
}

// Searches collapsed branches too, but not this node itself. The order differs from
// VisibleIndexOf's, so ids should be unique within a tree for both to mean the same node.
TTreeNode* TTreeNode::FindById(int32_t id) {
    std::vector<TTreeNode*> stack(Items.begin(), Items.end());
    while (!stack.empty()) {
        TTreeNode* node = stack.back();
        stack.pop_back();
        if (node->Id == id) return node;
        // The last child is examined first, each child before its children.
        for (TTreeNode* child : node->Items) stack.push_back(child);
    }
    return nullptr;
}

// Changes only the flags; the new lines appear with the next Rebuild.
void TTreeNode::ExpandParents() {
    for (TTreeNode* p = Parent; p; p = p->Parent) p->Collapsed = false;
}

// ---------------------------------------------------------------- TTreeView

TTreeView::TTreeView(TComponent* owner) : TCustomControl(owner) {
    NoEraseBackground = true;
    ControlStyle |= csAcceptsControls;
    HorzBar = CreateChildControl<TScrollBarEx>(this);
    HorzBar->SmallChange = 16;
    HorzBar->Visible = false;
    HorzBar->OnChange = {static_cast<TNotifyMethod::TCode>(&TTreeView::HorzBarChanged), this};
    VertBar = CreateChildControl<TScrollBarEx>(this);
    VertBar->Vertical = true;
    VertBar->Visible = false;
    VertBar->OnChange = {static_cast<TNotifyMethod::TCode>(&TTreeView::VertBarChanged), this};
    Box = CreateChildControl<THyperBox>(this);
    Box->UnderlineHot = false;
    Box->ShowBorder = false;
    Box->WheelTarget = this;
    Box->OwnerRef = this;
    Box->OnLinkClick = {static_cast<THyperLinkClickEvent::TCode>(&TTreeView::LinkClicked), this};
    WheelTarget = VertBar;
}

TTreeView::~TTreeView() = default;

const TClassInfo& TTreeView::ClassInfo() {
    static const TClassInfo info{"TTreeView", &TCustomControl::ClassInfo(), {}};
    return info;
}

// Gives -1 also for a node hidden under a collapsed parent.
int32_t TTreeView::VisibleIndexOf(int32_t id) const {
    int32_t index = 0;
    int32_t found = -1;
    WalkVisible(*Root, [&](const TTreeNode* node, int32_t) {
        if (node->Id == id) {
            found = index;
            return false;
        }
        ++index;
        return true;
    });
    return found;
}

void TTreeView::EnsureVisible(int32_t id) {
    // A VisibleLines of INT32_MAX means no line limit, so there is no page to scroll.
    if (!TopLineVar || Box->VisibleLines < 1 || Box->VisibleLines == INT32_MAX) return;
    const int32_t index = VisibleIndexOf(id);
    if (index < 0) return;
    if (index < *TopLineVar)
        *TopLineVar = index;
    else if (int64_t(index) >= int64_t(*TopLineVar) + Box->VisibleLines)
        *TopLineVar = index - Box->VisibleLines + 1;
    Rebuild();
}

std::u16string TTreeView::NodesMarkup() const {
    const TUIColours& ui = UIColours();
    const TTreeNode* selected = SelectedId >= 0 ? Root->FindById(SelectedId) : nullptr;
    // The selected node's ancestors, found once.
    std::unordered_set<const TTreeNode*> ancestors;
    for (const TTreeNode* p = selected ? selected->Parent : nullptr; p; p = p->Parent) ancestors.insert(p);
    std::u16string out;
    WalkVisible(*Root, [&](const TTreeNode* node, int32_t level) {
        // Written between nodes, not after each, so that no empty last line is counted.
        if (!out.empty()) out += kLineEnd;
        const bool isSelected = node == selected;
        if (isSelected) {
            AppendColour(out, kBackCode, ui.Accent);
            AppendColour(out, kColourCode, ui.HighlightText);
        }
        // Nodes deeper than kTreeMaxDrawnLevel share its indent.
        for (int32_t i = std::min(level, kTreeMaxDrawnLevel); i > 0; --i) {
            out += u' ';
            out += kBlankBox;
            out += u' ';
        }
        out += u' ';
        if (node->Items.empty())
            out += kBlankBox;
        else {
            // The box is a link whose text is the plus or minus code itself.
            out += kMarkupLink;
            out += kMarkupLinkId;
            // Negative ids mark box links: node 0 becomes -1 and node 5 becomes -6. The extra 1
            // keeps node 0's box apart from its text link. LinkClicked reverses this with the same
            // formula, so node ids must not be negative.
            out += IntToStrW(int32_t(-int64_t(node->Id) - 1));
            out += kMarkupLinkText;
            out += node->Collapsed ? kPlusBox : kMinusBox;
            out += kMarkupLink;
        }
        out += u' ';
        const bool bold = ancestors.count(node) != 0;
        if (bold) out += kBoldCode;
        out += FormatHyperLink(node->Id, Utf8ToUtf16(node->Text));
        if (bold) out += kBoldCode;
        if (isSelected) {
            AppendColour(out, kBackCode, ui.Background);
            AppendColour(out, kColourCode, ui.Text);
        }
        return true;
    });
    return out;
}

void TTreeView::Rebuild() {
    Box->SetHyperText(NodesMarkup());
    const int32_t cx = GetSystemMetrics(SM_CXVSCROLL);
    const int32_t cy = GetSystemMetrics(SM_CYHSCROLL);
    // Laid out once, without wrapping or a line limit; the visible lines
    // and the first line are the tree's to set.
    Box->VisibleLines = INT32_MAX;
    Box->Updating = true;
    Box->Reflow(INT32_MAX / 2, TopLineVar);
    Box->Updating = false;
    const int32_t lh = Box->GetLineHeight();
    const int32_t lines = Box->LineCount();
    const int32_t margin = Box->MarginMetric();
    const int32_t top = Box->TopMargin;
    // Each bar takes room from the other. This first count ignores the horizontal bar and decides
    // whether the width is reduced; the second allows for it. With 200 usable pixels, lines of 20
    // and a bar of 17, 10 rows fit at first but only 9 beside the bar, so 10 lines then need the
    // vertical bar too.
    const int32_t rows = std::max(0, (MaxHeight - 2 - 2 * top) / lh);
    const int32_t widest = Box->MaxLineWidth + 2 * margin;
    const bool horz = Width - 2 - (rows < lines ? cx : 0) < widest;
    const int32_t visible = std::max(1, (MaxHeight - 2 - 2 * top - (horz ? cy : 0)) / lh);
    Box->VisibleLines = visible;
    int32_t* first = TopLineVar;
    // Collapsing a branch can leave the first line past the end, so it is pulled back here.
    if (first) *first = std::clamp(*first, 0, std::max(0, lines - visible));
    const bool vert = lines > visible;
    Box->SetBounds(1, 1, std::max(0, Width - 2 - (vert ? cx : 0)), lh * std::min(visible, std::max(lines, 1)) + top);
    int32_t left = HorzOffsetVar ? *HorzOffsetVar : Box->LeftMargin;
    // The offset runs from 0 down to minus the hidden width. It uses the box's new width, so
    // SetBounds must come first.
    left = std::clamp(left, -std::max(0, widest - Box->Width), 0);
    Box->LeftMargin = left;
    if (HorzOffsetVar) *HorzOffsetVar = left;
    Box->Invalidate();
    // Set before the bars are placed, since their bounds use the new Height.
    SetHeight(Box->Height + 2 + top + (horz ? cy : 0));
    if (horz) {
        HorzBar->SetBounds(1, Height - cy - 1, std::max(0, Width - 2 - (vert ? cx : 0)), cy);
        HorzBar->Max = widest;
        HorzBar->PageSize = Box->Width;
        HorzBar->LargeChange = Box->Width * 9 / 10;
        HorzBar->Position = -left;
        HorzBar->UpdateLayout(0);
        HorzBar->Invalidate();
        HorzBar->Show();
    } else {
        HorzBar->Hide();
    }
    if (vert) {
        VertBar->SetBounds(Width - cx - 1, 1, cx, std::max(0, Height - 2 - (horz ? cy : 0)));
        VertBar->Max = lines;
        VertBar->PageSize = visible;
        VertBar->LargeChange = std::max(1, visible - 1);
        if (TopLineVar) VertBar->Position = *TopLineVar;
        VertBar->UpdateLayout(0);
        VertBar->Invalidate();
        VertBar->Show();
    } else {
        VertBar->Hide();
    }
}

void TTreeView::PaintWindow(HDC dc) {
    RECT r = GetClientRect();
    HBRUSH border = CreateSolidBrush(UIColours().Border);
    FrameRect(dc, &r, border);
    DeleteObject(border);
    // The one-pixel frame is the margin that Rebuild leaves around box and bars.
    InflateRect(&r, -1, -1);
    HBRUSH inside = CreateSolidBrush(ColorToRGB(Color));
    FillRect(dc, &r, inside);
    DeleteObject(inside);
}

void TTreeView::HorzBarChanged(TObject*) {
    Box->LeftMargin = -HorzBar->Position;
    if (HorzOffsetVar) *HorzOffsetVar = Box->LeftMargin;
    Rebuild();
    Invalidate();
}

void TTreeView::VertBarChanged(TObject*) {
    // Without a stored first line there is nothing to scroll, so the movement is ignored.
    if (!TopLineVar) return;
    *TopLineVar = VertBar->Position;
    Rebuild();
    Invalidate();
}

void TTreeView::LinkClicked(const THyperBoxHLink& link, POINT, bool doubleClick) {
    // The handlers may destroy this tree; after each one the token is checked before any member is
    // touched.
    auto alive = AliveToken();
    const int32_t id = link.Id;
    if (id < 0) {
        if (TTreeNode* node = Root->FindById(int32_t(-int64_t(id) - 1))) {
            node->Collapsed = !node->Collapsed;
            // When collapsing hides the selected node, the selection moves to the collapsed one.
            // OnSelect is not called for this, so an OnToggle handler should look at SelectedId.
            if (SelectedId >= 0 && VisibleIndexOf(SelectedId) < 0) SelectedId = node->Id;
            OnToggle(this);
            if (!*alive) return;
        }
    } else if (doubleClick) {
        // The node is selected first, so that OnNodeDblClick finds it in SelectedId.
        if (id != SelectedId) {
            SelectedId = id;
            OnSelect(this);
            if (!*alive) return;
        }
        OnNodeDblClick(this);
        if (!*alive) return;
    } else if (id != SelectedId) {
        SelectedId = id;
        OnSelect(this);
        if (!*alive) return;
    }
    Rebuild();
    Invalidate();
}

}  // namespace vlx
