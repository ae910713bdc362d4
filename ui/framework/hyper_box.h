#pragma once
// THyperBox: a box of word-wrapped text in the in-band markup of
// hyper_markup.h (links that carry a command id, bold and coloured runs,
// boxes, check boxes, images of the shared glyph strip, swatches,
// separators, indented, centred and right-aligned lines). Panels fill it with generated markup and run the
// command of the link the user clicks. With more lines than VisibleLines
// it scrolls by its own TScrollBarEx.
//
//   auto* box = CreateChildControl<THyperBox>(panel);
//   box->SetHyperText(u"Found 3 " + FormatHyperLink(4230, u"instances"));
//   box->Reflow(0, nullptr);
//   box->OnLinkClick = {static_cast<THyperLinkClickEvent::TCode>(&TPanel::LinkClicked), panel};

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/custom_controls.h"
#include "ui/framework/hyper_markup.h"

namespace vlx {

class TScrollBarEx;

struct THyperBoxHLink {
    bool Inactive = false;  // opened with code 5: shown as text, never hot
    int32_t Start = 0;      // index of the opening code
    int32_t End = 0;        // index of the closing code
    int32_t Id = 0;
    int32_t Parameter = 0;
    std::string Hint;  // UTF-8
};

// The markup state at a point of the text.
struct THBState {
    bool Bold = false;
    bool Highlight = false;
    uint8_t Toggles = 0;  // kHBIndent1 | kHBIndent2 | kHBCentre | kHBRight
    COLORREF TextColor = 0;
    COLORREF BackColor = 0;
};
inline constexpr uint8_t kHBIndent1 = 1;
inline constexpr uint8_t kHBIndent2 = 2;
inline constexpr uint8_t kHBCentre = 4;
inline constexpr uint8_t kHBRight = 8;

struct THBLine {
    int32_t Start = 0;  // index into the text
    int32_t Count = 0;
    int32_t Width = 0;
    THBState State;  // at the line's start
    COLORREF Back = 0;
    uint8_t Toggles = 0;
    bool Separator = false;
};

struct THintInfo;
class THyperBox;

using THyperLinkClickEvent = TEvent<const THyperBoxHLink&, POINT, bool>;
// The cursor (an index of CursorHandle) over an active link of an id.
using THyperLinkCursorEvent = TEvent<int32_t, int32_t&>;
// The colour of a link that is not hot; the handler may change it.
using THyperLinkColorEvent = TEvent<const THyperBoxHLink&, COLORREF&>;
// The hint over an active link of an id and parameter: the handler fills
// the record's HintStr (empty: no hint).
using THyperLinkHintEvent = TEvent<THintInfo&, int32_t, int32_t>;
// A move of a link drag; the handler sets the cursor to show.
using THyperDragEvent = TEvent<THyperBox*, int32_t&>;

class THyperBox : public TCustomControl {
public:
    explicit THyperBox(TComponent* owner);
    ~THyperBox() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // The markup (the control's Text holds the caption of a plain control,
    // not this).
    void SetHyperText(std::u16string text) { HyperText = std::move(text); }
    // Lays the text out for width (0: the client width) with the first line
    // kept in *firstLineVar (nullptr: the box's own).
    void Reflow(int32_t width, int32_t* firstLineVar);
    // The link at a client point or text index; nullptr when none.
    const THyperBoxHLink* LinkAt(int32_t x, int32_t y) const;
    const THyperBoxHLink* LinkAtIndex(int32_t index) const;
    void ApplyUIColors();
    int32_t GetLineHeight();
    int32_t LineCount() const { return int32_t(Lines.size()); }
    int32_t GetFirstLine() const { return *FirstLine; }
    // The text index at a client point; -1 outside the text.
    int32_t IndexAt(int32_t x, int32_t y) const;

    void Paint() override;
    void WMMouseMove(TMessage& m);
    void WMLButtonDown(TMessage& m);
    void WMLButtonUp(TMessage& m);
    void WMLButtonDblClk(TMessage& m);
    void WMCancelMode(TMessage& m);
    void WMTimer(TMessage& m);
    void FMMouseLeave(TMessage& m);
    void FMHintShow(TMessage& m);
    void DestroyWindowHandle() override;
    void ScrollChanged(TObject* sender);

    std::u16string HyperText;
    std::vector<THBLine> Lines;
    std::vector<THyperBoxHLink> Links;
    std::vector<int32_t> CharWidths;  // per text index, 0 for markup
    int32_t OwnFirstLine = 0;
    int32_t* FirstLine = &OwnFirstLine;
    int32_t VisibleLines = INT32_MAX;  // the maximum: no limit, no scrolling
    int32_t LayoutWidth = 0;
    int32_t MaxLineWidth = 0;
    int32_t LineHeight = 0;
    int32_t TopMargin = 0;
    int32_t LeftMargin = 0;
    COLORREF BackColor = 0xFFFFFF;
    COLORREF TextColor = 0;
    COLORREF LinkColor = 0xFF0000;
    COLORREF HotColor = 0x0000FF;
    COLORREF HighlightColor = 0xA0A0A0;
    bool UnderlineHot = true;
    bool ShowBorder = true;
    bool FlatBorder = false;
    bool Updating = false;
    bool HandCursor = false;
    // Images are drawn colour-inverted while the system runs a
    // high-contrast scheme.
    bool InvertImages = false;
    // A pressed link can be dragged (with OnDrag set); the box scrolls
    // while the pointer is above or below it.
    bool DragLinks = false;
    bool Dragging = false;
    int32_t HotLink = -1;  // index into Links
    int32_t PressedLink = -1;
    POINT DownPoint{};
    TScrollBarEx* ScrollBar = nullptr;
    TObject* OwnerRef = nullptr;  // the control the box serves (a tree view)
    THyperLinkClickEvent OnLinkClick;
    TNotifyMethod OnHotChange;
    THyperLinkCursorEvent OnLinkCursor;
    THyperLinkColorEvent OnLinkColor;
    THyperLinkHintEvent OnLinkHint;
    THyperDragEvent OnDrag;
    TNotifyMethod OnDragEnd;

    // Metrics at the screen's resolution.
    int32_t MarginMetric() const;
    int32_t BoxSize() const;

private:
    void LayOutLines(int32_t width);
    void LayOutLine(size_t& pos, int32_t width, THBState& state);
    void ParseLinks();
    int32_t CharWidth(char16_t c, bool bold);
    void SetHot(int32_t link);
    void StopDragging();
    int32_t LineLeft(const THBLine& line) const;
    bool laidOut = false;
    std::vector<int16_t> widthCache[2];  // plain and bold, by character
};

}  // namespace vlx
