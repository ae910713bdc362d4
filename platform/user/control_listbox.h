#pragma once
// Inside the window layer: the record of a "ListBox" control, shared by
// its messages (control_listbox.cpp) and its view and input
// (control_listbox_view.cpp).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/user/controls.h"

namespace vlx::platform::user {

struct TListItem {
    std::u16string Text;
    std::string SortKey;  // sorted lists of strings: made when first compared
    ULONG_PTR Data = 0;
    int Height = 0;  // owner-drawn variable lists
    bool Selected = false;
    bool HasSortKey = false;
};

// The items of a list in blocks of pointers, so that inserting into a long
// sorted list moves a few hundred pointers, not the whole list's items.
class TListItems {
public:
    TListItems() = default;
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;
    ~TListItems();
    size_t size() const { return Size; }
    bool empty() const { return Size == 0; }
    TListItem& operator[](size_t i);
    const TListItem& operator[](size_t i) const;
    void Insert(size_t i, TListItem item);  // i <= size()
    void Erase(size_t i);
    // Every item came with its sort key.
    bool AllKeyed() const { return Keyed == Size; }
    // With every item keyed: the index of the first item whose key sorts
    // after `key`.
    size_t UpperBoundOfKey(const std::string& key) const;
    template <class F>
    void ForEach(F f) {
        for (auto& block : Blocks)
            for (auto& slot : block) f(*slot.Item);
    }

private:
    // An item with the first bytes of its sort key beside it, so that a
    // search decides most comparisons without reaching the item.
    // The slots own their items; plain pointers let a block move its slots
    // as bytes.
    struct TSlot {
        uint64_t KeyHead = 0;
        TListItem* Item = nullptr;
    };
    static constexpr size_t kBlock = 128;
    static uint64_t HeadOf(const std::string& key);
    std::pair<size_t, size_t> Locate(size_t i) const;  // block and place in it
    std::vector<std::vector<TSlot>> Blocks;
    std::vector<size_t> Starts;  // the index of each block's first item
    size_t Size = 0;
    size_t Keyed = 0;  // items that came with their sort key
};

// Selected ranges [first, last) of a list without item records.
class TSelectionRanges {
public:
    bool Contains(int64_t i) const;
    void Set(int64_t first, int64_t last, bool on);
    void Clear() { Ranges.clear(); }
    int64_t Count() const;
    // Up to `max` selected indexes in order.
    std::vector<int> Items(size_t max) const;

private:
    std::map<int64_t, int64_t> Ranges;  // first -> last
};

struct TListBoxState final : TControlState {
    TListItems Items;          // not used with LBS_NODATA
    int64_t VirtualCount = 0;  // LBS_NODATA
    TSelectionRanges VirtualSelection;
    int Current = -1;  // single selection
    int Caret = 0;     // the focus item
    int Anchor = 0;    // the fixed end of an extended selection
    int Top = 0;
    int ItemHeight = 0;  // fixed height; 0 until measured
    int ColumnWidth = 0;
    bool Focused = false;
    bool MouseDown = false;
    bool Redraw = true;
    bool InFrame = false;  // a drop-down list tracks its own scroll bar
    std::u16string Typed;  // type-ahead
    LONG TypedTime = 0;

    int Count() const { return VirtualCount ? int(VirtualCount) : int(Items.size()); }
};

DWORD ListStyle(HWND hwnd);
inline bool IsMultiSelect(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
inline bool IsOwnerDrawn(DWORD style) { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
inline bool HasStrings(DWORD style) { return !IsOwnerDrawn(style) || (style & LBS_HASSTRINGS); }

// ---- selection (control_listbox.cpp)
bool ListIsSelected(const TListBoxState& s, int i);
void ListSelect(TListBoxState& s, int first, int last, bool on);  // [first, last]
void ListSelectOnly(TListBoxState& s, int i);

// ---- the view and input (control_listbox_view.cpp)
int ListItemHeight(TListBoxState& s, int i);
RECT ListItemRect(TListBoxState& s, int i);
// The item at a client point (clamped to the nearest), and whether the
// point lies outside every item.
int ListItemAt(TListBoxState& s, POINT p, bool& outside);
int ListRowsShown(TListBoxState& s);
void ListSetTop(TListBoxState& s, int top);
void ListShowItem(TListBoxState& s, int i);
void ListInvalidate(TListBoxState& s);
void ListUpdateScrollBar(TListBoxState& s);
void ListPaint(TListBoxState& s, HDC hdc);
LRESULT ListKeyDown(TListBoxState& s, WPARAM vk);
LRESULT ListChar(TListBoxState& s, WPARAM ch);
LRESULT ListMouse(TListBoxState& s, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace vlx::platform::user
