#pragma once
// TTreeView: the framework's own tree (the style tree of the style dialogs,
// the group tree of the clip library). The nodes are written as link
// markup, one line per visible node, into a THyperBox; the plus and minus
// boxes and the node texts are links. Two TScrollBarEx scroll it, and the
// scroll position may live in the owner's variables, so that a panel can
// build its tree again without losing its place.
//
//   tree->Root->Add(new TTreeNode("Normal", 0));
//   tree->MaxHeight = 300;
//   tree->Rebuild();

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/custom_controls.h"

namespace vlx {

class THyperBox;
class TScrollBarEx;
struct THyperBoxHLink;

// The deepest level whose indentation is drawn; deeper nodes stand there.
inline constexpr int32_t kTreeMaxDrawnLevel = 32;

class TTreeNode {
public:
    TTreeNode() = default;
    TTreeNode(std::string text, int32_t id) : Text(std::move(text)), Id(id) {}
    ~TTreeNode();
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    // Takes the node as the last child.
    TTreeNode* Add(TTreeNode* child);
    int32_t Count() const { return int32_t(Items.size()); }
    // Depth-first below this node: children from the last to the first,
    // each before its own children; nullptr when absent.
    TTreeNode* FindById(int32_t id);
    // Clears Collapsed on every ancestor (not on the node).
    void ExpandParents();
    void Clear();

    std::vector<TTreeNode*> Items;  // owned
    TTreeNode* Parent = nullptr;
    std::string Text;  // UTF-8
    bool Collapsed = false;
    int32_t Id = 0;  // unique in the tree, not negative
};

class TTreeView : public TCustomControl {
public:
    explicit TTreeView(TComponent* owner);
    ~TTreeView() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // The visible nodes before the node in display order; -1 when it is
    // not visible.
    int32_t VisibleIndexOf(int32_t id) const;
    // Scrolls the node into view (only with TopLineVar).
    void EnsureVisible(int32_t id);
    // Writes the markup again and lays out the box and the bars.
    void Rebuild();
    // The markup of the visible nodes.
    std::u16string NodesMarkup() const;
    void PaintWindow(HDC dc) override;

    void HorzBarChanged(TObject* sender);
    void VertBarChanged(TObject* sender);
    void LinkClicked(const THyperBoxHLink& link, POINT point, bool doubleClick);

    TScrollBarEx* HorzBar = nullptr;
    TScrollBarEx* VertBar = nullptr;
    std::unique_ptr<TTreeNode> Root = std::make_unique<TTreeNode>();
    int32_t SelectedId = -1;
    THyperBox* Box = nullptr;
    int32_t* HorzOffsetVar = nullptr;  // negative pixels
    int32_t* TopLineVar = nullptr;
    int32_t MaxHeight = 0;
    TNotifyMethod OnSelect;
    TNotifyMethod OnNodeDblClick;
    TNotifyMethod OnToggle;
};

}  // namespace vlx
