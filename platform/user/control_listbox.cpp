// The "ListBox" class: its items (strings, or data of owner-drawn lists,
// or only a count with LBS_NODATA), sorting, selection in single, multiple
// and extended modes, and the LB_ messages. Indexes from callers are
// checked: out of range they answer LB_ERR.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>

#include "platform/gdi/gdi_api.h"
#include "platform/locale/collation.h"
#include "platform/locale/languages.h"
#include "platform/locale/mapping.h"
#include "platform/user/control_listbox.h"

namespace vlx::platform::user {

namespace {

// Window messages enter through ListBoxProc, which finds the control's state record and hands the
// work to helpers that change it and then ask the view to repaint. Item records live in a chain of
// small blocks; a list without data keeps a count and a map of selected ranges instead, so the
// selection helpers branch on VirtualCount. Calls to the parent for comparing, measuring or
// deleting can destroy the list or change its items, so helpers read the Dead flag and check
// indexes again before going on. Items must be inserted or erased before the caret, anchor and top
// index are adjusted, because those are clamped to the new count.
constexpr int kMaxItemHeight = 255;
// Leaves room for kMaxItems + 1, which is 0x7FFFFFFF, to fit in an int. That value serves as an
// index past any item and as the open end of a selection range.
constexpr size_t kMaxItems = 0x7FFFFFFE;

std::u16string_view StringParam(LPARAM lParam) {
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Case-insensitive order of the user's locale, as sorted lists show it.
int CompareText(std::u16string_view a, std::u16string_view b) {
    // CompareStringW answers 1, 2 or 3 for less, equal or greater, so subtracting 2 gives -1, 0 or
    // 1. Its failure value 0 becomes -2 and reads as less.
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), int(a.size()), b.data(), int(b.size())) - 2;
}

// The sort key of the item's text under CompareText's order: keys compare
// bytewise as CompareText compares the texts. Made once per item; false
// when the locale gives none.
bool MakeSortKey(TListItem& item) {
    if (item.HasSortKey) return true;
    const std::u16string& text = item.Text;
    // An empty text is passed with its terminator: a length of 0 is refused.
    const LPCWSTR source = text.c_str();
    // A length of -1 tells LCMapStringW to read up to the terminator. The cap keeps a huge size
    // from turning negative in the cast.
    const int length = text.empty() ? -1 : int(std::min<size_t>(text.size(), INT32_MAX));
    char buffer[512];
    // With LCMAP_SORTKEY the output is bytes and its size is counted in bytes, although the
    // parameter is typed as wide characters. The stack buffer spares keys of up to 512 bytes the
    // second pass.
    int n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, source, length,
                         reinterpret_cast<LPWSTR>(buffer), int(sizeof buffer));
    if (n > 0) {
        item.SortKey.assign(buffer, size_t(n));
    } else {
        // With no output buffer the call returns the size needed. The key is then made directly in
        // the string and trimmed to the length really written.
        n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, source, length, nullptr, 0);
        if (n <= 0) return false;
        item.SortKey.resize(size_t(n));
        n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, source, length,
                         reinterpret_cast<LPWSTR>(item.SortKey.data()), n);
        if (n <= 0) return false;
        item.SortKey.resize(size_t(n));
    }
    item.HasSortKey = true;
    return true;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    // Only as many code units as the prefix has are compared, so a text shorter than the prefix is
    // rejected before the locale is asked.
    if (prefix.size() > text.size()) return false;
    return CompareText(text.substr(0, prefix.size()), prefix) == 0;
}

// Owner-drawn sorted lists without strings ask the parent to compare.
int CompareItems(TListBoxState& s, const TListItem& a, int indexA, const TListItem& b, int indexB) {
    const DWORD style = ListStyle(s.Hwnd);
    // Lists with strings are compared here without any message. Otherwise the parent's answer is
    // used by its sign, and without a parent all items count as equal, so a new one goes to the
    // end.
    if (HasStrings(style)) return CompareText(a.Text, b.Text);
    COMPAREITEMSTRUCT cis;
    cis.CtlType = ODT_LISTBOX;
    cis.CtlID = ControlId(s.Hwnd);
    cis.hwndItem = s.Hwnd;
    cis.itemID1 = UINT(indexA);
    cis.itemData1 = a.Data;
    cis.itemID2 = UINT(indexB);
    cis.itemData2 = b.Data;
    cis.dwLocaleId = LOCALE_USER_DEFAULT;
    const HWND parent = ControlParent(s.Hwnd);
    return parent ? int(SendMessageW(parent, WM_COMPAREITEM, WPARAM(cis.CtlID), reinterpret_cast<LPARAM>(&cis))) : 0;
}

void MeasureItem(TListBoxState& s, int index, TListItem& item) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = ControlId(s.Hwnd);
    mis.itemID = UINT(index);
    // The request starts with the list's default height, so a parent that doesn't answer leaves a
    // usable value.
    mis.itemHeight = UINT(ListItemHeight(s, -1));
    mis.itemData = item.Data;
    if (const HWND parent = ControlParent(s.Hwnd))
        SendMessageW(parent, WM_MEASUREITEM, WPARAM(mis.CtlID), reinterpret_cast<LPARAM>(&mis));
    // Keeps the height in 1 to 255: an answer of 0 becomes 1 and 300 becomes 255.
    item.Height = std::clamp(int(mis.itemHeight), 1, kMaxItemHeight);
}

// Items after a change at `index` by `delta` keep their selection marks;
// the indexes the list keeps move with them.
void Shifted(TListBoxState& s, int index, int delta) {
    // An insert at 2 (delta 1) moves index 2 to 3 and 3 to 4. A delete at 2 (delta -1) leaves
    // index 2 on the item that took the place, while 3 becomes 2.
    auto shift = [&](int& i) {
        if (i >= index) i = std::max(delta < 0 && i < index - delta ? index : i + delta, 0);
    };
    // The single selection follows its item and is dropped when that item is deleted, whereas the
    // caret and anchor pass to the neighbour.
    if (s.Current >= 0) {
        if (delta < 0 && s.Current == index)
            s.Current = -1;
        else
            shift(s.Current);
    }
    shift(s.Caret);
    shift(s.Anchor);
    // The count is already the new one. The first insert into an empty list shifts the caret from
    // 0 to 1, and this brings it back to 0. Top is only clamped, not shifted.
    s.Caret = std::min(s.Caret, std::max(0, s.Count() - 1));
    s.Anchor = std::min(s.Anchor, std::max(0, s.Count() - 1));
    s.Top = std::clamp(s.Top, 0, std::max(0, s.Count() - 1));
}

LRESULT Insert(TListBoxState& s, int index, LPARAM lParam, bool sorted) {
    // Returns the index where the item landed. With `sorted` false the caller's index decides even
    // in an LBS_SORT list, but the item still gets its key so that AllKeyed can hold.
    const DWORD style = ListStyle(s.Hwnd);
    if (style & LBS_NODATA) return LB_ERR;
    if (s.Items.size() >= kMaxItems) return LB_ERRSPACE;
    TListItem item;
    if (HasStrings(style))
        item.Text = StringParam(lParam);
    else
        item.Data = ULONG_PTR(lParam);
    const int count = s.Count();
    // The strings of a sorted list keep their sort keys, made once per item.
    const bool keyed = HasStrings(style) && (style & LBS_SORT) && MakeSortKey(item);
    // The key search needs every stored item to have a key. One item whose key could not be made
    // sends later sorted inserts to the slower search below until it is erased.
    if (sorted && (style & LBS_SORT) && keyed && s.Items.AllKeyed()) {
        index = int(s.Items.UpperBoundOfKey(item.SortKey));
    } else if (sorted && (style & LBS_SORT)) {
        // Binary search for the first item that sorts after the new one.
        int lo = 0, hi = count;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            const int order = CompareItems(s, s.Items[size_t(mid)], mid, item, -1);
            // The comparison may have run the parent's code, so the state is checked before the
            // list is touched again.
            if (s.Dead) return LB_ERR;
            // Equal items send the search to the right, so duplicates keep their order of arrival.
            // Inserting b into a, b, b tries mid 1, then mid 2, and ends at index 3.
            if (order <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        index = lo;
    } else if (index < 0 || index > count) {
        // LB_ADDSTRING on an unsorted list arrives here with -1 and appends.
        if (index != -1) return LB_ERR;
        index = count;
    }
    s.Items.Insert(size_t(index), std::move(item));
    Shifted(s, index, 1);
    if (style & LBS_OWNERDRAWVARIABLE) {
        // The local item has been moved from, so the stored one is measured. This comes after the
        // insert, when the index sent to the parent already names the item.
        MeasureItem(s, index, s.Items[size_t(index)]);
        if (s.Dead) return LB_ERR;
    }
    ListInvalidate(s);
    return index;
}

void SendDeleteItem(TListBoxState& s, int index) {
    const DWORD style = ListStyle(s.Hwnd);
    // The item is still in the list while the parent handles the message; removing it is the
    // caller's job. Lists that are not owner-drawn send it only for items with nonzero data.
    const ULONG_PTR data = s.Items[size_t(index)].Data;
    if (!IsOwnerDrawn(style) && !data) return;
    DELETEITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = ControlId(s.Hwnd);
    dis.itemID = UINT(index);
    dis.hwndItem = s.Hwnd;
    dis.itemData = data;
    if (const HWND parent = ControlParent(s.Hwnd))
        SendMessageW(parent, WM_DELETEITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

LRESULT Delete(TListBoxState& s, WPARAM wParam) {
    const int index = int(wParam);
    if (ListStyle(s.Hwnd) & LBS_NODATA) return LB_ERR;
    // The whole LONG_PTR is tested, not the truncated int: on a 64-bit system 0x100000000 would
    // otherwise pass as index 0.
    if (LONG_PTR(wParam) < 0 || LONG_PTR(wParam) >= s.Count()) return LB_ERR;
    SendDeleteItem(s, index);
    // The parent's handler may have destroyed the list or removed items itself, so the index is
    // tested again.
    if (s.Dead || index >= s.Count()) return LB_ERR;
    s.Items.Erase(size_t(index));
    Shifted(s, index, -1);
    ListInvalidate(s);
    return s.Count();
}

void Reset(TListBoxState& s) {
    // Deletes from the end, so three items are reported as 2, 1, 0 and no remaining item changes
    // its index on the way.
    while (!s.Items.empty() && !s.Dead) {
        const int last = s.Count() - 1;
        SendDeleteItem(s, last);
        if (s.Dead) return;
        // Skips the erase when the parent's handler has already shortened the list past this
        // index.
        if (last < s.Count()) s.Items.Erase(size_t(last));
    }
    s.VirtualCount = 0;
    s.VirtualSelection.Clear();
    s.Current = -1;
    s.Caret = s.Anchor = s.Top = 0;
    ListInvalidate(s);
}

// Item i's text; owner-drawn lists without strings answer their data.
LRESULT GetText(TListBoxState& s, WPARAM wParam, LPARAM lParam, bool lengthOnly) {
    if (LONG_PTR(wParam) < 0 || LONG_PTR(wParam) >= s.Count()) return LB_ERR;
    const DWORD style = ListStyle(s.Hwnd);
    if (style & LBS_NODATA) return lengthOnly ? LRESULT(sizeof(ULONG_PTR)) : LB_ERR;
    const TListItem& item = s.Items[size_t(wParam)];
    if (!HasStrings(style)) {
        // Copies bytewise, since the caller's buffer need not be aligned for a ULONG_PTR.
        if (!lengthOnly && lParam) std::memcpy(reinterpret_cast<void*>(lParam), &item.Data, sizeof item.Data);
        return LRESULT(sizeof(ULONG_PTR));
    }
    if (lengthOnly) return LRESULT(item.Text.size());
    auto* buffer = reinterpret_cast<char16_t*>(lParam);
    if (!buffer) return LB_ERR;
    std::copy(item.Text.begin(), item.Text.end(), buffer);
    // The message carries no buffer size: the caller must provide room for LB_GETTEXTLEN's answer
    // plus one unit. The returned length leaves out the terminator.
    buffer[item.Text.size()] = 0;
    return LRESULT(item.Text.size());
}

// The first item after `start` (wrapping round) whose text begins with, or
// is, the text given; owner-drawn lists without strings compare data.
LRESULT Find(TListBoxState& s, WPARAM start, LPARAM lParam, bool exact) {
    const int count = s.Count();
    const DWORD style = ListStyle(s.Hwnd);
    if (count == 0 || (style & LBS_NODATA)) return LB_ERR;
    // The search begins after `start` and examines that item last. With 5 items and start 3 the
    // order is 4, 0, 1, 2, 3; a start of -1 or past the end begins at 0.
    const int from = (LONG_PTR(start) < 0 || LONG_PTR(start) >= count) ? 0 : int(start) + 1;
    const std::u16string_view text = HasStrings(style) ? StringParam(lParam) : std::u16string_view();
    for (int k = 0; k < count; ++k) {
        const int i = (from + k) % count;
        const TListItem& item = s.Items[size_t(i)];
        const bool match = !HasStrings(style) ? item.Data == ULONG_PTR(lParam)
                           : exact            ? CompareText(item.Text, text) == 0
                                              : StartsWithNoCase(item.Text, text);
        if (match) return i;
    }
    return LB_ERR;
}

LRESULT SetCurSel(TListBoxState& s, WPARAM wParam) {
    const DWORD style = ListStyle(s.Hwnd);
    if (IsMultiSelect(style)) return LB_ERR;
    const bool valid = LONG_PTR(wParam) >= 0 && LONG_PTR(wParam) < s.Count();
    // An index out of range, -1 included, clears the selection and still answers LB_ERR. The caret
    // and anchor then stay where they were.
    s.Current = valid ? int(wParam) : -1;
    if (valid) {
        s.Caret = s.Anchor = s.Current;
        ListShowItem(s, s.Current);
    }
    ListInvalidate(s);
    return valid ? s.Current : LB_ERR;
}

LRESULT SetSel(TListBoxState& s, WPARAM on, LPARAM index) {
    if (!IsMultiSelect(ListStyle(s.Hwnd))) return LB_ERR;
    if (index == -1) {
        // Index -1 means all items. On an empty list the range is 0 to -1, which ListSelect
        // ignores, and the answer is still LB_OKAY. The caret and anchor move only when a single
        // item is named.
        ListSelect(s, 0, s.Count() - 1, on != 0);
    } else {
        if (index < 0 || index >= s.Count()) return LB_ERR;
        ListSelect(s, int(index), int(index), on != 0);
        s.Caret = s.Anchor = int(index);
    }
    ListInvalidate(s);
    return LB_OKAY;
}

LRESULT GetSelItems(TListBoxState& s, WPARAM max, LPARAM lParam) {
    if (!IsMultiSelect(ListStyle(s.Hwnd))) return LB_ERR;
    auto* out = reinterpret_cast<int*>(lParam);
    if (!out) return LB_ERR;
    // `max` is the number of ints the caller's array holds. Fewer may be written, and the return
    // value says how many.
    const size_t room = std::min<size_t>(max, kMaxItems);
    if (s.VirtualCount) {
        const auto items = s.VirtualSelection.Items(room);
        std::copy(items.begin(), items.end(), out);
        return LRESULT(items.size());
    }
    size_t n = 0;
    for (size_t i = 0; i < s.Items.size() && n < room; ++i)
        if (s.Items[i].Selected) out[n++] = int(i);
    return LRESULT(n);
}

LRESULT SelCount(TListBoxState& s) {
    if (!IsMultiSelect(ListStyle(s.Hwnd))) return LB_ERR;
    if (s.VirtualCount) return LRESULT(s.VirtualSelection.Count());
    LRESULT n = 0;
    s.Items.ForEach([&n](const TListItem& i) { n += i.Selected; });
    return n;
}

LRESULT SetItemHeight(TListBoxState& s, WPARAM index, LPARAM height) {
    if (height <= 0 || height > kMaxItemHeight) return LB_ERR;
    if (ListStyle(s.Hwnd) & LBS_OWNERDRAWVARIABLE) {
        // With variable heights the index must name a stored item. In the other lists the index is
        // ignored and the height applies to all rows.
        if (LONG_PTR(index) < 0 || LONG_PTR(index) >= s.Count() || s.VirtualCount) return LB_ERR;
        s.Items[size_t(index)].Height = int(height);
    } else {
        s.ItemHeight = int(height);
    }
    ListInvalidate(s);
    return LB_OKAY;
}

LRESULT SetCount(TListBoxState& s, WPARAM wParam) {
    if (!(ListStyle(s.Hwnd) & LBS_NODATA) || LONG_PTR(wParam) < 0 || wParam > kMaxItems) return LB_ERR;
    s.VirtualCount = int64_t(wParam);
    // Drops the marks at and past the new count, so that shrinking from 100 to 10 and growing
    // again doesn't bring back old selections. Marks below 10 stay.
    s.VirtualSelection.Set(s.VirtualCount, int64_t(kMaxItems) + 1, false);
    // A current item past the end is deselected, while the caret, anchor and top index move to the
    // last remaining item.
    if (s.Current >= s.Count()) s.Current = -1;
    s.Caret = std::clamp(s.Caret, 0, std::max(0, s.Count() - 1));
    s.Anchor = std::clamp(s.Anchor, 0, std::max(0, s.Count() - 1));
    s.Top = std::clamp(s.Top, 0, std::max(0, s.Count() - 1));
    ListInvalidate(s);
    return LB_OKAY;
}

LRESULT ItemFromPoint(TListBoxState& s, LPARAM lParam) {
    bool outside = false;
    const int i = ListItemAt(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, outside);
    // The index goes in the low word and the outside flag in the high word. A negative index is
    // reported as 0.
    return MAKELRESULT(std::max(i, 0), outside ? 1 : 0);
}

}  // namespace

std::pair<size_t, size_t> TListItems::Locate(size_t i) const {
    // Finds the last block starting at or before i. With Starts 0, 128, 200 and i = 130 the first
    // greater start is 200, so the result is block 1, place 2. This needs i < size() and strictly
    // rising starts.
    const auto it = std::upper_bound(Starts.begin(), Starts.end(), i);
    const size_t block = size_t(it - Starts.begin()) - 1;
    return {block, i - Starts[block]};
}

// The index is not checked. Items are allocated one by one, so a reference survives inserts and
// block splits and ends only when that item is erased or the list destroyed.
TListItem& TListItems::operator[](size_t i) {
    const auto [block, at] = Locate(i);
    return *Blocks[block][at].Item;
}

const TListItem& TListItems::operator[](size_t i) const {
    const auto [block, at] = Locate(i);
    return *Blocks[block][at].Item;
}

TListItems::~TListItems() {
    for (auto& block : Blocks)
        for (const TSlot& slot : block) delete slot.Item;
}

uint64_t TListItems::HeadOf(const std::string& key) {
    uint64_t head = 0;
    // Packs the first 8 bytes with the first one highest, so integer order matches byte order:
    // "AB" gives 0x4142000000000000. The uint8_t cast keeps bytes from 0x80 up from being
    // sign-extended over the others.
    for (size_t k = 0; k < 8; ++k) head = head << 8 | (k < key.size() ? uint8_t(key[k]) : 0);
    return head;
}

size_t TListItems::UpperBoundOfKey(const std::string& key) const {
    if (Size == 0) return 0;  // its one block may be empty
    const uint64_t head = HeadOf(key);
    // Whether the slot's item sorts after the key: the heads decide unless
    // they are equal (keys with a zero byte or shorter than a head read as
    // padded with zeros, which keeps the heads' order the keys' order).
    const auto after = [&](const TSlot& slot) {
        if (slot.KeyHead != head) return slot.KeyHead > head;
        return slot.Item->SortKey.compare(key) > 0;
    };
    // The last block whose first item does not sort after the key, then the
    // place in it.
    size_t lo = 0, hi = Blocks.size();
    // With blocks starting at keys B, F and K and the key G, lo ends at 2 and block 1 is searched.
    // Taking the last fitting block puts the new item behind equal keys that run over several
    // blocks. front() relies on no block being empty here.
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (after(Blocks[mid].front()))
            hi = mid;
        else
            lo = mid + 1;
    }
    // Even the first item sorts after the key.
    if (lo == 0) return 0;
    const std::vector<TSlot>& block = Blocks[lo - 1];
    const auto it = std::partition_point(block.begin(), block.end(), [&](const TSlot& slot) { return !after(slot); });
    return Starts[lo - 1] + size_t(it - block.begin());
}

void TListItems::Insert(size_t i, TListItem item) {
    if (Blocks.empty()) {
        Blocks.emplace_back();
        Starts.push_back(0);
    }
    // An index equal to Size appends to the last block.
    size_t block = Blocks.size() - 1, at = Blocks.back().size();
    if (i < Size) std::tie(block, at) = Locate(i);
    auto& items = Blocks[block];
    TSlot slot;
    // The key is read here because the item is moved away below.
    slot.KeyHead = item.HasSortKey ? HeadOf(item.SortKey) : 0;
    Keyed += item.HasSortKey;
    // Reserving before the allocation means the slot insert needs no memory, so it can't fail and
    // leave the new item without an owner.
    items.reserve(2 * kBlock);
    slot.Item = new TListItem(std::move(item));
    items.insert(items.begin() + ptrdiff_t(at), slot);
    for (size_t k = block + 1; k < Starts.size(); ++k) ++Starts[k];
    ++Size;
    if (items.size() < 2 * kBlock) return;
    // A full block splits in two.
    std::vector<TSlot> tail(items.begin() + kBlock, items.end());
    // At 256 slots each half keeps 128; the items themselves don't move.
    items.resize(kBlock);
    // This may reallocate Blocks, so `items` must not be used from here on.
    Blocks.insert(Blocks.begin() + ptrdiff_t(block) + 1, std::move(tail));
    // The new block begins kBlock after the one it came from: a full block starting at 300 becomes
    // blocks starting at 300 and 428. Later starts already count the new item.
    Starts.insert(Starts.begin() + ptrdiff_t(block) + 1, Starts[block] + kBlock);
}

void TListItems::Erase(size_t i) {
    const auto [block, at] = Locate(i);
    auto& items = Blocks[block];
    // The key flag must be read before the item is deleted.
    Keyed -= items[at].Item->HasSortKey;
    delete items[at].Item;
    items.erase(items.begin() + ptrdiff_t(at));
    for (size_t k = block + 1; k < Starts.size(); ++k) --Starts[k];
    --Size;
    // Empty blocks are removed so that starts keep rising and each block has a first item to
    // search by. A sole block stays, empty, for the next insert. Short blocks are not merged.
    if (items.empty() && Blocks.size() > 1) {
        Blocks.erase(Blocks.begin() + ptrdiff_t(block));
        Starts.erase(Starts.begin() + ptrdiff_t(block));
    }
}

bool TSelectionRanges::Contains(int64_t i) const {
    // Ranges don't overlap, so only the last one starting at or before i can hold it. With [3, 6)
    // the index 5 is inside and 6 is not.
    auto it = Ranges.upper_bound(i);
    if (it == Ranges.begin()) return false;
    --it;
    return i < it->second;
}

void TSelectionRanges::Set(int64_t first, int64_t last, bool on) {
    if (first >= last) return;
    // Cut the ranges that overlap [first, last), then add it back when on.
    auto it = Ranges.upper_bound(first);
    // The range before may reach into the new one, so the walk starts there.
    if (it != Ranges.begin()) --it;
    std::vector<std::pair<int64_t, int64_t>> keep;
    while (it != Ranges.end() && it->first < last) {
        // A range that only touches `first` is left as it is: [2, 5) and a new [5, 8) stay two
        // entries, which counting and listing handle alike.
        if (it->second <= first) {
            ++it;
            continue;
        }
        // Clearing [4, 9) from [2, 5) and [8, 12) leaves the pieces [2, 4) and [9, 12). They are
        // put back after the loop, so the walk doesn't meet them.
        if (it->first < first) keep.emplace_back(it->first, first);
        if (it->second > last) keep.emplace_back(last, it->second);
        if (on) {
            // When selecting, the new range swallows what it overlaps: adding [4, 9) to [2, 5) and
            // [8, 12) gives the single range [2, 12).
            first = std::min(first, it->first);
            last = std::max(last, it->second);
        }
        it = Ranges.erase(it);
    }
    if (on) {
        Ranges[first] = last;
        return;
    }
    for (const auto& [a, b] : keep) Ranges[a] = b;
}

int64_t TSelectionRanges::Count() const {
    int64_t n = 0;
    for (const auto& [a, b] : Ranges) n += b - a;
    return n;
}

std::vector<int> TSelectionRanges::Items(size_t max) const {
    std::vector<int> out;
    // Stops at `max`, since a single range can cover the whole list.
    for (const auto& [a, b] : Ranges)
        for (int64_t i = a; i < b && out.size() < max; ++i) out.push_back(int(i));
    return out;
}

DWORD ListStyle(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

bool ListIsSelected(const TListBoxState& s, int i) {
    // Rejecting negative indexes first keeps -1 from matching a Current of -1, which means no
    // selection.
    if (i < 0 || i >= s.Count()) return false;
    if (!IsMultiSelect(ListStyle(s.Hwnd))) return i == s.Current;
    if (s.VirtualCount) return s.VirtualSelection.Contains(i);
    return s.Items[size_t(i)].Selected;
}

void ListSelect(TListBoxState& s, int first, int last, bool on) {
    // Clamps rather than refuses, so callers may pass ends beyond the list. Repainting is left to
    // the caller.
    first = std::max(first, 0);
    last = std::min(last, s.Count() - 1);
    if (first > last) return;
    if (s.VirtualCount) {
        // The inclusive end becomes the exclusive end of a range, computed in 64 bits.
        s.VirtualSelection.Set(first, int64_t(last) + 1, on);
        return;
    }
    for (int i = first; i <= last; ++i) s.Items[size_t(i)].Selected = on;
}

void ListSelectOnly(TListBoxState& s, int i) {
    if (!IsMultiSelect(ListStyle(s.Hwnd))) {
        s.Current = i;
        return;
    }
    if (s.VirtualCount)
        s.VirtualSelection.Clear();
    else
        s.Items.ForEach([](TListItem& item) { item.Selected = false; });
    // In a multiple-selection list an index out of range just leaves nothing selected.
    ListSelect(s, i, i, true);
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto state = StateOf<TListBoxState>(hwnd);
    TListBoxState& s = *state;
    LRESULT result = 0;
    // WM_SETFONT is held back because the list must also drop its row height once the font is
    // stored; its own case below calls the handler.
    if (msg != WM_SETFONT && HandleFontMessage(s, msg, wParam, lParam, result)) return result;
    switch (msg) {
        case WM_NCCREATE: {
            // A combo box's list reports to the combo box, also when it drops down as a popup.
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            if (cs && (cs->style & LBS_COMBOBOX) && cs->lpCreateParams == cs->hwndParent) s.Listener = cs->hwndParent;
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        case WM_CREATE:
            if (ListStyle(hwnd) & LBS_OWNERDRAWFIXED) {
                // A fixed height is asked for once, at creation, when there are no items yet, so a
                // temporary item stands for index 0. Variable heights are asked for at each
                // insert.
                TListItem probe;
                MeasureItem(s, 0, probe);
                if (!s.Dead) s.ItemHeight = probe.Height;
            }
            ListUpdateScrollBar(s);
            return 0;
        case WM_NCDESTROY: DetachControlState(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
        // Comes before WM_NCDESTROY, while the state is still attached, so the parent gets its
        // WM_DELETEITEM messages.
        case WM_DESTROY: Reset(s); return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFONT:
            HandleFontMessage(s, msg, wParam, lParam, result);
            // Zero marks the height as unmeasured. Owner-drawn lists keep the height the parent or
            // LB_SETITEMHEIGHT gave.
            if (!IsOwnerDrawn(ListStyle(hwnd))) s.ItemHeight = 0;
            ListInvalidate(s);
            return 0;
        case WM_SETREDRAW:
            s.Redraw = wParam != 0;
            DefWindowProcW(hwnd, msg, wParam, lParam);
            if (s.Redraw) ListInvalidate(s);
            return 0;
        case WM_SIZE: ListInvalidate(s); return 0;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc) ListPaint(s, hdc);
            // The window may be gone after painting, and then there is nothing to end.
            if (!s.Dead) EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            if (wParam) ListPaint(s, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_SETFOCUS:
            s.Focused = true;
            InvalidateRect(hwnd, nullptr, FALSE);
            if (ListStyle(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s.Focused = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            if (ListStyle(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, LBN_KILLFOCUS);
            return 0;
        case WM_KEYDOWN: return ListKeyDown(s, wParam);
        case WM_CHAR: return ListChar(s, wParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
        case WM_MOUSEWHEEL:
        case WM_VSCROLL:
        case WM_HSCROLL: return ListMouse(s, msg, wParam, lParam);
        case LB_ADDSTRING: return Insert(s, -1, lParam, true);
        case LB_INSERTSTRING: {
            // -1 appends; other negative or too large indexes are refused.
            const LONG_PTR at = LONG_PTR(wParam);
            // Capping before the cast keeps a value such as 0x100000005 from turning into index 5.
            // Both -2 and the cap lie outside any list, so Insert refuses them.
            return Insert(s, at == -1 ? -1 : at < 0 ? -2 : int(std::min<LONG_PTR>(at, kMaxItems + 1)), lParam, false);
        }
        case LB_DELETESTRING: return Delete(s, wParam);
        case LB_RESETCONTENT: Reset(s); return LB_OKAY;
        case LB_GETCOUNT: return s.Count();
        case LB_GETTEXT: return GetText(s, wParam, lParam, false);
        case LB_GETTEXTLEN: return GetText(s, wParam, lParam, true);
        case LB_GETITEMDATA:
            if (LONG_PTR(wParam) < 0 || LONG_PTR(wParam) >= s.Count()) return LB_ERR;
            return s.VirtualCount ? 0 : LRESULT(s.Items[size_t(wParam)].Data);
        case LB_SETITEMDATA:
            if (LONG_PTR(wParam) < 0 || LONG_PTR(wParam) >= s.Count() || s.VirtualCount) return LB_ERR;
            s.Items[size_t(wParam)].Data = ULONG_PTR(lParam);
            return LB_OKAY;
        case LB_FINDSTRING: return Find(s, wParam, lParam, false);
        case LB_FINDSTRINGEXACT: return Find(s, wParam, lParam, true);
        case LB_SELECTSTRING: {
            // Sent as a message instead of calling Find directly, so a window procedure placed
            // before this one sees the search; it may also destroy the list, hence the Dead test.
            const LRESULT i = SendMessageW(hwnd, LB_FINDSTRING, wParam, lParam);
            if (i == LB_ERR || s.Dead) return LB_ERR;
            if (IsMultiSelect(ListStyle(hwnd))) return LB_ERR;
            return SetCurSel(s, WPARAM(i));
        }
        case LB_SETCURSEL: return SetCurSel(s, wParam);
        // Multiple-selection lists answer the caret, whether it is selected or not. In single
        // selection a Current of -1 equals LB_ERR.
        case LB_GETCURSEL: return IsMultiSelect(ListStyle(hwnd)) ? (s.Count() ? s.Caret : LB_ERR) : s.Current;
        case LB_SETSEL: return SetSel(s, wParam, lParam);
        case LB_GETSEL:
            if (LONG_PTR(wParam) < 0 || LONG_PTR(wParam) >= s.Count()) return LB_ERR;
            return ListIsSelected(s, int(wParam)) ? 1 : 0;
        case LB_GETSELCOUNT: return SelCount(s);
        case LB_GETSELITEMS: return GetSelItems(s, wParam, lParam);
        case LB_SELITEMRANGE:
            if (!IsMultiSelect(ListStyle(hwnd))) return LB_ERR;
            // Both ends are 16-bit words of lParam and may come in either order; the range
            // includes both.
            ListSelect(s, std::min(LOWORD(lParam), HIWORD(lParam)), std::max(LOWORD(lParam), HIWORD(lParam)),
                       wParam != 0);
            ListInvalidate(s);
            return LB_OKAY;
        case LB_SELITEMRANGEEX: {
            if (!IsMultiSelect(ListStyle(hwnd))) return LB_ERR;
            const LONG_PTR a = LONG_PTR(wParam), b = LONG_PTR(lParam);
            if (a < 0 || b < 0) return LB_ERR;
            const int first = int(std::min<LONG_PTR>(a, kMaxItems)), last = int(std::min<LONG_PTR>(b, kMaxItems));
            // The order of the ends chooses the action: 2 and 5 select items 2 to 5, 5 and 2
            // deselect them. Equal ends select the one item.
            if (first <= last)
                ListSelect(s, first, last, true);
            else
                ListSelect(s, last, first, false);
            ListInvalidate(s);
            return LB_OKAY;
        }
        case LB_GETTOPINDEX: return s.Top;
        case LB_SETTOPINDEX:
            // Index 0 is accepted even when the list is empty.
            if (LONG_PTR(wParam) < 0 || (LONG_PTR(wParam) >= s.Count() && wParam != 0)) return LB_ERR;
            ListSetTop(s, int(wParam));
            return LB_OKAY;
        case LB_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r || LONG_PTR(wParam) < 0 || (LONG_PTR(wParam) >= s.Count() && wParam != 0)) return LB_ERR;
            *r = ListItemRect(s, int(wParam));
            return 1;
        }
        case LB_ITEMFROMPOINT: return ItemFromPoint(s, lParam);
        case LB_SETITEMHEIGHT: return SetItemHeight(s, wParam, lParam);
        case LB_GETITEMHEIGHT:
            if ((ListStyle(hwnd) & LBS_OWNERDRAWVARIABLE) && (LONG_PTR(wParam) < 0 || LONG_PTR(wParam) >= s.Count()))
                return LB_ERR;
            // Passing -1 asks for the common height, so the index is ignored unless heights vary.
            return ListItemHeight(s, (ListStyle(hwnd) & LBS_OWNERDRAWVARIABLE) ? int(wParam) : -1);
        case LB_SETCOUNT: return SetCount(s, wParam);
        // Nothing is reserved ahead; blocks are allocated as items arrive.
        case LB_INITSTORAGE: return s.Count();
        case LB_SETCOLUMNWIDTH:
            s.ColumnWidth = std::clamp(int(wParam), 1, 32767);
            ListInvalidate(s);
            return LB_OKAY;
        case LB_SETANCHORINDEX:
            if (LONG_PTR(wParam) < 0 || LONG_PTR(wParam) >= s.Count()) return LB_ERR;
            s.Anchor = int(wParam);
            return LB_OKAY;
        case LB_GETANCHORINDEX: return s.Anchor;
        case LB_SETCARETINDEX:
            if (LONG_PTR(wParam) < 0 || LONG_PTR(wParam) >= s.Count()) return LB_ERR;
            s.Caret = int(wParam);
            // Moving the caret scrolls it into view, unlike setting the anchor, which changes
            // nothing on screen. Neither changes the selection.
            ListShowItem(s, s.Caret);
            ListInvalidate(s);
            return LB_OKAY;
        case LB_GETCARETINDEX: return s.Caret;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace vlx::platform::user
