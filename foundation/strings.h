#pragma once
// Lists of strings with an attached object per item. Each list has an
// encoding fixed when it is made: UTF-8 items, 8-bit items in the ANSI code
// page of a language, or UTF-16 items. Every operation has an 8-bit form and
// a wide form (ending in W); a list converts between its encoding and the
// caller's. Lists can be kept sorted, searched by language (with or without
// case) or by code unit, and loaded from and saved to text files.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/component.h"
#include "foundation/list.h"

namespace vlx {

class TStream;

// Raised around loads of files known to be UTF-8: while above 0, text without
// a byte-order mark is read as UTF-8. One counter per thread.
extern thread_local int32_t AssumeUtf8;

class TStrings : public TPersistent {
public:
    // How a comparison treats its texts.
    enum class TCompare : uint8_t { Ordinal, WithCase, WithoutCase };

    void DefineProperties(TReader* reader) override;
    void Assign(TPersistent* source) override;
    virtual int32_t GetCount() const = 0;
    virtual std::string Get(int32_t index) const;
    virtual std::u16string GetW(int32_t index) const = 0;
    virtual void* GetObject(int32_t index) const;
    virtual void Put(int32_t index, std::string_view s);
    virtual void PutW(int32_t index, std::u16string_view w);
    virtual void PutObject(int32_t index, void* object) = 0;
    virtual void SetUpdateState(bool updating);
    virtual int32_t Add(std::string_view s);
    virtual int32_t AddW(std::u16string_view w);
    virtual void Clear() = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void Exchange(int32_t i, int32_t j);
    virtual int32_t IndexOf(std::string_view s) const;
    virtual int32_t IndexOfW(std::u16string_view w) const;
    virtual int32_t IndexOfObject(void* object) const;
    virtual void Insert(int32_t index, std::string_view s);
    virtual void InsertW(int32_t index, std::u16string_view w) = 0;

    void BeginUpdate();
    void EndUpdate();
    uint32_t GetCodePage() const;
    std::string GetTextStr() const;
    std::u16string GetTextW() const;
    std::string GetTextBarred() const;
    std::u16string GetTextBarredW() const;
    void SetText(std::string_view text) { SetTextStr(text); }
    void SetTextStr(std::string_view text);
    void SetTextW(std::u16string_view text);
    int32_t AddPChar(const char* p) { return Add(p ? std::string_view(p) : std::string_view()); }
    int32_t AddObject(std::string_view s, void* object);
    int32_t AddObjectPChar(const char* p, void* object);
    int32_t AddObjectW(std::u16string_view w, void* object);
    bool AddUniqueW(std::u16string_view w);
    void AddStrings(const TStrings& source);
    bool IsEqual(const TStrings& other) const;
    void AssignIfDifferent(TStrings& other);
    void InsertObject(int32_t index, std::string_view s, void* object);
    void InsertObjectW(int32_t index, std::u16string_view w, void* object);
    int32_t IndexOfPChar(const char* p) const { return IndexOf(p ? std::string_view(p) : std::string_view()); }
    int32_t IndexOfPrefixW(std::u16string_view w) const;
    void* ObjectOf(std::string_view s) const;
    void* ObjectOfW(std::u16string_view w) const;
    void Move(int32_t from, int32_t to);
    void LoadFromFile(std::u16string_view fileName);
    void LoadFromStream(TStream& stream);
    void LoadFromResource(std::u16string_view name);
    void LoadFromCompressedResource(std::u16string_view name);
    void SaveToFile(std::u16string_view fileName) const;
    void SaveToStream(TStream& stream) const;
    void ReadItems(TReader* reader);

    // Compares two texts by this list's rules (language or code unit).
    int32_t CompareW(std::u16string_view a, std::u16string_view b, TCompare mode) const;
    int32_t CompareA(std::string_view a, std::string_view b, TCompare mode) const;

    int32_t UpdateCount = 0;
    uint8_t CaseSensitive = 0;
    uint8_t Ordinal = 0;
    uint8_t Ansi = 0;
    uint8_t Wide = 0;
    uint32_t Language = 0;

protected:
    // The converters between the caller's forms and this list's 8-bit form.
    std::u16string DecodeItem(std::string_view stored) const;
    std::string EncodeItem(std::u16string_view w) const;
    // True when items must pass between this and other as wide text.
    bool NeedsWideTransfer(const TStrings& other) const;
    TCompare LinearMode() const { return CaseSensitive ? TCompare::Ordinal : TCompare::WithoutCase; }

    // Compare only this many leading characters while IndexOfPrefixW runs.
    mutable int32_t prefixLength = 0;
};

class TStringList : public TStrings {
public:
    TStringList() = default;
    ~TStringList() override;

    void Assign(TPersistent* source) override;
    int32_t GetCount() const override { return Count; }
    std::string Get(int32_t index) const override;
    std::u16string GetW(int32_t index) const override;
    void* GetObject(int32_t index) const override;
    void Put(int32_t index, std::string_view s) override;
    void PutW(int32_t index, std::u16string_view w) override;
    void PutObject(int32_t index, void* object) override;
    int32_t Add(std::string_view s) override;
    int32_t AddW(std::u16string_view w) override;
    void Clear() override;
    void Delete(int32_t index) override;
    void Exchange(int32_t i, int32_t j) override;
    int32_t IndexOf(std::string_view s) const override;
    int32_t IndexOfW(std::u16string_view w) const override;
    int32_t IndexOfObject(void* object) const override;
    void Insert(int32_t index, std::string_view s) override;
    void InsertW(int32_t index, std::u16string_view w) override;

    void SetSorted(bool value);
    void Sort();
    bool Find(std::string_view s, int32_t& index) const;
    bool FindW(std::u16string_view w, int32_t& index) const;
    void SetCount(int32_t n);
    void SetCapacity(int32_t n);
    void Grow();
    void EnsureObjects();
    void Remove(std::string_view s);
    void RemoveW(std::u16string_view w);
    void DeleteEmpty();
    TList* FindDuplicateFileNames() const;
    void ExpandFrontCoding();
    void ExpandFrontCodedLists();

    int32_t Capacity = 0;
    std::string* StringsA = nullptr;     // the items of an 8-bit list
    std::u16string* StringsW = nullptr;  // the items of a wide list
    int32_t Count = 0;
    uint8_t Sorted = 0;
    TList* Objects = nullptr;

    // How Find and FindW compare: as the list is sorted.
    TCompare FindMode() const;

private:
    void QuickSort(int32_t l, int32_t r);
    void InsertSlot(int32_t index);
    bool ItemIsEmpty(int32_t index) const { return Wide ? StringsW[index].empty() : StringsA[index].empty(); }
};

TStringList* NewStringList();
TStringList* NewStringListFromText(std::string_view text);
TStringList* NewAnsiStringList();
TStringList* NewAnsiStringListFromText(std::string_view text);
TStringList* NewAnsiStringListForLanguage(uint32_t language);
TStringList* NewWideStringList();
TStringList* NewWideStringListFromText(std::u16string_view text);
TStringList* NewSortedWideStringList();

// A small sorted set of UTF-16 code units for fast membership tests. The
// ASCII members are also kept as bits, as most text is ASCII and line
// filling asks several sets about every character.
class TCharSetW final : public TList {
public:
    // chars must be in ascending order.
    TCharSetW(const char16_t* chars, int32_t count);
    bool Contains(char16_t ch) const {
        if (ch < 128) return Ascii[ch >> 6] >> (ch & 63) & 1;
        return IndexOfSorted(ch) >= 0;
    }

private:
    uint64_t Ascii[2] = {0, 0};
};

}  // namespace vlx
