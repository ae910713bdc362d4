#pragma once
// Typed lists over TList: the same items, growth and pool as a TList, read
// as T* (`Item(i)`, `for (TPar* p : doc.Pars)`), with the ownership in the
// type.
//
// TOwnedList<T> owns its items. Delete, DeleteRange and Clear free the items
// they take out, last first, and so does the destructor; Add and Insert take
// an item over from a std::unique_ptr and Extract hands one back. Routines
// written for any TList (they move items, or take them out and put them back
// without freeing them) reach the items through List(); an item they take
// out is theirs until they put it back.
//
// TRefList<T> only refers to its items: it is a TList with typed access,
// and deleting or clearing frees nothing.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "foundation/list.h"

namespace vlx {

// The items of a list, read as T*. Valid while the list keeps its items
// where they are (no insertion or removal meanwhile).
template <class T>
class TListIterator {
public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using reference = T*;

    TListIterator() = default;
    explicit TListIterator(const intptr_t* at) : At(at) {}

    T* operator*() const { return reinterpret_cast<T*>(*At); }
    TListIterator& operator++() {
        ++At;
        return *this;
    }
    TListIterator operator++(int) {
        TListIterator old = *this;
        ++At;
        return old;
    }
    bool operator==(const TListIterator&) const = default;

private:
    const intptr_t* At = nullptr;
};

template <class T>
class TOwnedList : private TList {
public:
    TOwnedList() = default;
    ~TOwnedList() override { FreeItems(0, Count); }

    using TList::Count;

    T* Item(int32_t i) const { return Get<T*>(i); }
    T* First() const { return Item(0); }
    T* Last() const { return Item(Count - 1); }
    TListIterator<T> begin() const { return TListIterator<T>(Items); }
    TListIterator<T> end() const { return TListIterator<T>(Items + Count); }
    // Searches from the end, as TList::IndexOf does; -1 if absent.
    int32_t IndexOf(const T* item) const { return TList::IndexOf(item); }
    bool Contains(const T* item) const { return TList::Contains(item); }

    // The list takes the item over and returns it. When the list cannot
    // grow, the item stays with the caller.
    T* Add(std::unique_ptr<T>&& item) {
        TList::Add(item.get());
        return item.release();
    }
    T* Insert(int32_t i, std::unique_ptr<T>&& item) {
        TList::Insert(i, item.get());
        return item.release();
    }
    // Takes item i out of the list and hands it to the caller.
    std::unique_ptr<T> Extract(int32_t i) {
        T* item = Item(i);
        TList::Delete(i);
        return std::unique_ptr<T>(item);
    }
    // Appends the items of another list, which is left empty. When the list
    // cannot grow, both stay as they were.
    void TakeAll(TOwnedList& from) {
        VLX_ASSERT(&from != this);
        TList::AddList(from);
        from.TList::Clear();
    }
    void Exchange(int32_t i, int32_t j) { TList::Exchange(i, j); }

    // Free the items, last first, then take them out of the list.
    void Delete(int32_t i) { DeleteRange(i, 1); }
    void DeleteRange(int32_t i, int32_t n) {
        VLX_ASSERT(i >= 0 && n >= 0 && int64_t(i) + n <= Count);
        FreeItems(i, n);
        TList::DeleteRange(i, n);
    }
    // Frees every item, last first; Count 0 and the heap block freed.
    void Clear() {
        FreeItems(0, Count);
        TList::Clear();
    }

    // The items as a plain list, for routines written for any TList.
    TList& List() { return *this; }
    const TList& List() const { return *this; }

private:
    // A nil item (an entry that stands for none) is skipped.
    void FreeItems(int32_t i, int32_t n) {
        static_assert(sizeof(T) > 0, "the items of an owned list must be complete where they are freed");
        for (int32_t k = i + n - 1; k >= i; --k) delete reinterpret_cast<T*>(Items[k]);
    }
};

template <class T>
class TRefList : public TList {
public:
    T* Item(int32_t i) const { return Get<T*>(i); }
    TListIterator<T> begin() const { return TListIterator<T>(Items); }
    TListIterator<T> end() const { return TListIterator<T>(Items + Count); }
};

}  // namespace vlx
