/*
 * Implements string lists that hold their items as UTF-16, as UTF-8 bytes, or as bytes in the code
 * page of the list's language. The Wide and Ansi flags pick the form, and calls in another form
 * convert through DecodeItem and EncodeItem. TStrings builds text, stream, resource and search
 * operations on a few item primitives, which TStringList supplies over a string array with a
 * parallel object list made on demand. Incoming text is split into lines and fed through Add or
 * AddW, so a sorted list places each line by binary search. The flags decide how stored items are
 * read, so they must be set before items go in.
 */
#include "foundation/strings.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/encoding.h"
#include "foundation/exception.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"
#include "platform/locale/nls.h"

namespace vlx {

// While this is above zero, LoadFromStream on the same thread takes text without a UTF-8 mark as
// UTF-8 instead of code-page text.
thread_local int32_t AssumeUtf8 = 0;

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
// Compressed text resources are word lists and tables; anything that
// inflates beyond this is damage.
constexpr size_t kMaxInflatedResource = 64u << 20;

// Calls add for each line of text: a line ends at CR, LF or NUL; CR LF and
// LF CR count as one break; NUL ends the text; a break at the very end adds
// no empty line.
template <class Char, class AddLine>
void SplitLines(std::basic_string_view<Char> text, AddLine&& add) {
    size_t pos = 0;
    const size_t n = text.size();
    while (pos < n && text[pos] != 0) {
        const size_t start = pos;
        while (pos < n && text[pos] != Char(kCR) && text[pos] != Char(kLF) && text[pos] != 0) ++pos;
        add(text.substr(start, pos - start));
        if (pos < n && (text[pos] == Char(kCR) || text[pos] == Char(kLF))) {
            const Char first = text[pos++];
            // Only a different second character belongs to the same break, so CR LF is one break
            // while LF LF is two and yields an empty line: "a\n\nb" gives "a", "" and "b".
            if (pos < n && (text[pos] == Char(kCR) || text[pos] == Char(kLF)) && text[pos] != first) ++pos;
        }
    }
}

template <class Char>
int32_t OrdinalCompare(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        using U = std::make_unsigned_t<Char>;
        // Comparing as unsigned makes bytes from 0x80 up sort after ASCII even where char is
        // signed.
        const U x = static_cast<U>(a[i]), y = static_cast<U>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // When one string is the beginning of the other, the shorter sorts first: "ab" comes before
    // "abc".
    return a.size() < b.size() ? -1 : 1;
}

// Inflates a complete zlib stream through a 16 KB buffer, appending each filled part to the
// result. Each error path calls inflateEnd before it throws, because z has no destructor to
// release zlib's state.
std::string InflateAll(const uint8_t* data, size_t size) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw EConvertError("Cannot decompress resource");
    std::string out;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    char chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw EConvertError("Damaged compressed resource");
        }
        out.append(chunk, sizeof chunk - z.avail_out);
        // Checked after every chunk, so the result can pass the limit by less than one chunk
        // before the call gives up.
        if (out.size() > kMaxInflatedResource) {
            inflateEnd(&z);
            throw EConvertError("Compressed resource too large");
        }
        // Input used up with room left in the output means zlib has nothing more to deliver, yet
        // the end of the stream was not seen. A full output buffer proves nothing, since more data
        // may still be pending, so the loop then goes round again.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            throw EConvertError("Truncated compressed resource");
        }
    }
    inflateEnd(&z);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- TStrings

void TStrings::DefineProperties(TReader* reader) {
    // The callback captures this list, so the list must still exist when the reader calls it.
    reader->ClaimProperty("Strings", [this](TReader* r) { ReadItems(r); });
}

void TStrings::Assign(TPersistent* source) {
    auto* strings = dynamic_cast<TStrings*>(source);
    if (!strings) {
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    Clear();
    AddStrings(*strings);
    EndUpdate();
}

std::string TStrings::Get(int32_t index) const { return Utf16ToUtf8(GetW(index)); }

void* TStrings::GetObject(int32_t) const { return nullptr; }

// Replaces the text by deleting the item and inserting a new one at the same index. Delete drops
// the attached object, so it is fetched first and handed to the new item. Equal text returns early
// and leaves the item untouched.
void TStrings::Put(int32_t index, std::string_view s) {
    if (Get(index) == s) return;
    void* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

void TStrings::PutW(int32_t index, std::u16string_view w) {
    if (GetW(index) == w) return;
    void* object = GetObject(index);
    Delete(index);
    InsertObjectW(index, w, object);
}

void TStrings::SetUpdateState(bool) {}

int32_t TStrings::Add(std::string_view s) {
    const int32_t index = GetCount();
    Insert(index, s);
    return index;
}

int32_t TStrings::AddW(std::u16string_view w) {
    const int32_t index = GetCount();
    InsertW(index, w);
    return index;
}

// Both texts and both objects are read before anything is written, since the first Put overwrites
// what the second one needs. The objects go last because Put carries along the object found at its
// index.
void TStrings::Exchange(int32_t i, int32_t j) {
    BeginUpdate();
    void* oi = GetObject(i);
    void* oj = GetObject(j);
    if (Wide) {
        const std::u16string wi = GetW(i), wj = GetW(j);
        PutW(i, wj);
        PutW(j, wi);
    } else {
        const std::string si = Get(i), sj = Get(j);
        Put(i, sj);
        Put(j, si);
    }
    PutObject(i, oj);
    PutObject(j, oi);
    EndUpdate();
}

// Byte lists in a code page are searched here and the others in IndexOfW. The two tests on Ansi
// are opposites, so the methods hand over to each other at most once.
int32_t TStrings::IndexOf(std::string_view s) const {
    if (!Ansi) return IndexOfW(DecodeItem(s));
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (CompareA(Get(i), s, LinearMode()) == 0) return i;
    return -1;
}

int32_t TStrings::IndexOfW(std::u16string_view w) const {
    if (Ansi) return IndexOf(EncodeItem(w));
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (CompareW(GetW(i), w, LinearMode()) == 0) return i;
    return -1;
}

int32_t TStrings::IndexOfObject(void* object) const {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

void TStrings::Insert(int32_t index, std::string_view s) { InsertW(index, Utf8ToUtf16(s)); }

// Calls nest: only the outermost pair reaches SetUpdateState, so a bulk operation made of smaller
// ones signals one start and one end. Each call needs its EndUpdate, also when an exception passes
// through.
void TStrings::BeginUpdate() {
    if (UpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (--UpdateCount == 0) SetUpdateState(false);
}

uint32_t TStrings::GetCodePage() const { return AnsiCodePageOfLanguage(Language); }

std::u16string TStrings::DecodeItem(std::string_view stored) const {
    return Ansi ? AnsiToWide(stored, GetCodePage()) : Utf8ToUtf16(stored);
}

std::string TStrings::EncodeItem(std::u16string_view w) const {
    return Ansi ? WideToAnsi(w, GetCodePage()) : Utf16ToUtf8(w);
}

// Stored bytes can be copied directly only when both lists are narrow, agree on Ansi and have the
// same language. Otherwise the same bytes could mean different characters, and the text must
// travel as UTF-16.
bool TStrings::NeedsWideTransfer(const TStrings& other) const {
    return Wide || other.Wide || Ansi != other.Ansi || Language != other.Language;
}

// Returns a negative, zero or positive value for a against b, where a is the list item and b the
// text sought. With prefixLength 3, item "abcdef" is cut to "abc" and matches "abc".
int32_t TStrings::CompareW(std::u16string_view a, std::u16string_view b, TCompare mode) const {
    int32_t shorter = 0;
    if (prefixLength > 0) {
        // Only the first prefixLength characters count; an item shorter than
        // that cannot match, and sorts before the text.
        if (a.size() < size_t(prefixLength)) shorter = -1;
        a = a.substr(0, std::min(a.size(), size_t(prefixLength)));
        b = b.substr(0, std::min(b.size(), size_t(prefixLength)));
    }
    int32_t result;
    if (mode == TCompare::Ordinal) {
        result = OrdinalCompare(a, b);
    } else {
        DWORD flags = SORT_STRINGSORT;
        if (mode == TCompare::WithoutCase) flags |= NORM_IGNORECASE;
        const int r = CompareStringW(ComparisonLocale(Language), flags, a.data(), static_cast<int>(a.size()), b.data(),
                                     static_cast<int>(b.size()));
        // CompareStringW returns 1, 2 or 3 for less, equal and greater, so subtracting 2 gives -1,
        // 0 or 1. It returns 0 on failure, and the code-unit order then stands in so that there is
        // still a usable result.
        result = r == 0 ? OrdinalCompare(a, b) : r - 2;
    }
    // A locale comparison can call strings of different length equal, so a too-short item that
    // compares equal is still reported as smaller.
    return result != 0 ? result : shorter;
}

int32_t TStrings::CompareA(std::string_view a, std::string_view b, TCompare mode) const {
    // Bytes are compared directly only without a prefix limit, because prefixLength counts UTF-16
    // units and would cut bytes at the wrong place.
    if (mode == TCompare::Ordinal && prefixLength == 0) return OrdinalCompare(a, b);
    const uint32_t cp = Ansi ? GetCodePage() : kCodePageUtf8;
    return CompareW(AnsiToWide(a, cp), AnsiToWide(b, cp), mode);
}

// Joins the items with CR LF between them and none after the last. An empty last item is therefore
// lost on a round trip: "a" and "" give "a\r\n", which SetTextStr reads back as the single line
// "a".
std::string TStrings::GetTextStr() const {
    if (Wide) return Utf16ToUtf8(GetTextW());
    std::string text;
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) text += "\r\n";
        text += Get(i);
    }
    return text;
}

std::u16string TStrings::GetTextW() const {
    if (!Wide) return DecodeItem(GetTextStr());
    std::u16string text;
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) text += u"\r\n";
        text += GetW(i);
    }
    return text;
}

// Only complete CR LF pairs become "||", including any inside an item; a lone CR or LF is copied
// unchanged.
std::string TStrings::GetTextBarred() const {
    std::string text = GetTextStr();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kCR && i + 1 < text.size() && text[i + 1] == kLF) {
            out += "||";
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::u16string TStrings::GetTextBarredW() const {
    std::u16string text = GetTextW();
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out += u"||";
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The list is cleared before text is read, so text must not point into the list's own items.
void TStrings::SetTextStr(std::string_view text) {
    BeginUpdate();
    Clear();
    SplitLines<char>(text, [this](std::string_view line) { Add(line); });
    EndUpdate();
}

void TStrings::SetTextW(std::u16string_view text) {
    BeginUpdate();
    Clear();
    SplitLines<char16_t>(text, [this](std::u16string_view line) { AddW(line); });
    EndUpdate();
}

// The index comes from Add, because a sorted list chooses the position itself and the new item
// need not be the last.
int32_t TStrings::AddObject(std::string_view s, void* object) {
    const int32_t index = Add(s);
    PutObject(index, object);
    return index;
}

int32_t TStrings::AddObjectPChar(const char* p, void* object) {
    return AddObject(p ? std::string_view(p) : std::string_view(), object);
}

int32_t TStrings::AddObjectW(std::u16string_view w, void* object) {
    const int32_t index = AddW(w);
    PutObject(index, object);
    return index;
}

bool TStrings::AddUniqueW(std::u16string_view w) {
    // What counts as a duplicate follows the list's own comparison rules, so items that are not
    // identical can still match.
    if (IndexOfW(w) >= 0) return false;
    AddW(w);
    return true;
}

void TStrings::AddStrings(const TStrings& source) {
    BeginUpdate();
    const bool wide = NeedsWideTransfer(source);
    // The count is taken once, before anything is added, so the loop ends even when source is this
    // list.
    const int32_t count = source.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (wide)
            AddObjectW(source.GetW(i), source.GetObject(i));
        else
            AddObject(source.Get(i), source.GetObject(i));
    }
    EndUpdate();
}

// Compares exact UTF-16 text and object pointers, whatever case or locale rules the list searches
// with.
bool TStrings::IsEqual(const TStrings& other) const {
    const int32_t count = GetCount();
    if (count != other.GetCount()) return false;
    for (int32_t i = count - 1; i >= 0; --i)
        if (GetW(i) != other.GetW(i) || GetObject(i) != other.GetObject(i)) return false;
    return true;
}

void TStrings::AssignIfDifferent(TStrings& other) {
    if (!IsEqual(other)) Assign(&other);
}

void TStrings::InsertObject(int32_t index, std::string_view s, void* object) {
    Insert(index, s);
    PutObject(index, object);
}

void TStrings::InsertObjectW(int32_t index, std::u16string_view w, void* object) {
    InsertW(index, w);
    PutObject(index, object);
}

// Finds the first item that starts with w by setting prefixLength, which CompareW reads, and
// running the ordinary search. The member is changed although the method is const, so no other
// comparison may run on this list meanwhile. It is reset on an exception too, or later searches
// would still match by prefix.
int32_t TStrings::IndexOfPrefixW(std::u16string_view w) const {
    if (w.empty()) return -1;
    prefixLength = static_cast<int32_t>(w.size());
    int32_t index;
    try {
        index = IndexOfW(w);
    } catch (...) {
        prefixLength = 0;
        throw;
    }
    prefixLength = 0;
    return index;
}

void* TStrings::ObjectOf(std::string_view s) const {
    const int32_t index = IndexOf(s);
    return index >= 0 ? GetObject(index) : nullptr;
}

void* TStrings::ObjectOfW(std::u16string_view w) const {
    const int32_t index = IndexOfW(w);
    return index >= 0 ? GetObject(index) : nullptr;
}

// The target index counts positions before the removal, so the item lands in front of the one that
// stood at it. With A, B, C, D, moving 0 to 3 gives B, C, A, D: removing A shifts D to index 2,
// hence the to - 1.
void TStrings::Move(int32_t from, int32_t to) {
    if (from == to) return;
    BeginUpdate();
    void* object = GetObject(from);
    const int32_t at = from < to ? to - 1 : to;
    if (Wide) {
        const std::u16string w = GetW(from);
        Delete(from);
        InsertObjectW(at, w, object);
    } else {
        const std::string s = Get(from);
        Delete(from);
        InsertObject(at, s, object);
    }
    EndUpdate();
}

void TStrings::LoadFromFile(std::u16string_view fileName) {
    // An optional file that cannot be opened reads as empty, so the list ends up empty and no
    // exception is raised.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(stream);
}

// Reads from the current position to the end and picks the encoding: UTF-8 when a mark is present
// or AssumeUtf8 is above zero, otherwise the list's code page. Bytes already in the list's own
// form are stored directly; the rest goes through UTF-16.
void TStrings::LoadFromStream(TStream& stream) {
    BeginUpdate();
    try {
        const int32_t size = stream.GetSize() - stream.GetPosition();
        std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
        stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        std::string_view text = bytes;
        const bool mark = text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF";
        if (mark || AssumeUtf8 > 0) {
            if (mark) text.remove_prefix(3);
            if (!Wide && !Ansi)
                SetTextStr(text);
            else
                SetTextW(Utf8ToUtf16(text));
        } else if (Ansi) {
            SetTextStr(text);
        } else {
            SetTextW(AnsiToWide(text, GetCodePage()));
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::LoadFromResource(std::u16string_view name) {
    TResourceStream stream(name, u"TXT");
    // The bytes are taken as already being in the list's narrow form; unlike LoadFromStream, no
    // mark is looked for and no code page is applied to a UTF-8 list.
    SetTextStr(std::string_view(reinterpret_cast<const char*>(stream.Memory), static_cast<size_t>(stream.Size)));
}

void TStrings::LoadFromCompressedResource(std::u16string_view name) {
    TResourceStream stream(name, u"TXT");
    // A missing resource has size 0 and just empties the list; InflateAll would raise an error for
    // empty input.
    if (stream.Size == 0) {
        Clear();
        return;
    }
    SetTextStr(InflateAll(stream.Memory, static_cast<size_t>(stream.Size)));
}

void TStrings::SaveToFile(std::u16string_view fileName) const {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
    // The explicit Close puts the new file in place and reports failure as an exception. If
    // SaveToStream throws, this is not reached and the old file stays.
    stream.Close();
}

void TStrings::SaveToStream(TStream& stream) const {
    const std::string text = (Wide || Ansi) ? Utf16ToUtf8(GetTextW()) : GetTextStr();
    // The mark is written only when the text has bytes outside ASCII. Without it LoadFromStream
    // would normally decode such text by code page; plain ASCII needs no mark.
    const bool needsMark =
            std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
    if (needsMark) stream.WriteBuffer("\xEF\xBB\xBF", 3);
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TStrings::ReadItems(TReader* reader) {
    if (reader->ReadType() != vaList) Abort();
    BeginUpdate();
    try {
        Clear();
        while (!reader->IsListEnd()) Add(reader->ReadText());
        // Consumes the end marker so that the reader stands behind the list for whatever follows.
        reader->ReadType();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// ------------------------------------------------------------- TStringList

TStringList::~TStringList() {
    Clear();
    delete[] StringsA;
    delete[] StringsW;
}

// Copies into the existing slots by index instead of clearing and adding. Sorted is switched off
// meanwhile so that SetSorted at the end sees a change and sorts the new content by this list's
// own rules.
void TStringList::Assign(TPersistent* source) {
    auto* strings = dynamic_cast<TStrings*>(source);
    if (!strings) {
        TStrings::Assign(source);
        return;
    }
    if (strings == this) return;
    const bool wasSorted = Sorted;
    Sorted = 0;
    const int32_t count = strings->GetCount();
    SetCount(count);
    const bool wide = NeedsWideTransfer(*strings);
    for (int32_t i = count - 1; i >= 0; --i) {
        if (wide)
            PutW(i, strings->GetW(i));
        else
            Put(i, strings->Get(i));
        PutObject(i, strings->GetObject(i));
    }
    SetSorted(wasSorted);
}

std::string TStringList::Get(int32_t index) const { return Wide ? Utf16ToUtf8(StringsW[index]) : StringsA[index]; }

std::u16string TStringList::GetW(int32_t index) const { return Wide ? StringsW[index] : DecodeItem(StringsA[index]); }

void* TStringList::GetObject(int32_t index) const {
    return Objects ? reinterpret_cast<void*>(Objects->Items[index]) : nullptr;
}

// Overwrites the slot in place, keeping the object; a sorted list is not put in order again.
void TStringList::Put(int32_t index, std::string_view s) {
    if (Wide)
        StringsW[index] = Utf8ToUtf16(s);
    else
        StringsA[index] = s;
}

void TStringList::PutW(int32_t index, std::u16string_view w) {
    if (Wide)
        StringsW[index] = w;
    else
        StringsA[index] = EncodeItem(w);
}

void TStringList::PutObject(int32_t index, void* object) {
    // Without an object list each item already counts as having a null object, so storing null
    // needs no allocation.
    if (!object && !Objects) return;
    EnsureObjects();
    Objects->Items[index] = reinterpret_cast<intptr_t>(object);
}

int32_t TStringList::Add(std::string_view s) {
    int32_t index = Count;
    // The result of Find is ignored because only the insertion point matters: duplicates are
    // accepted, and a new one goes in front of its equals.
    if (Sorted) Find(s, index);
    Insert(index, s);
    return index;
}

int32_t TStringList::AddW(std::u16string_view w) {
    int32_t index = Count;
    if (Sorted) FindW(w, index);
    InsertW(index, w);
    return index;
}

// Gives back the object list but does not free the objects it points to. Count must be 0 before
// SetCapacity, which never goes below Count; the string array is then released as well.
void TStringList::Clear() {
    if (Objects) {
        RecycleList(Objects);
        Objects = nullptr;
    }
    for (int32_t i = Count - 1; i >= 0; --i) {
        if (Wide)
            StringsW[i] = std::u16string();
        else
            StringsA[i] = std::string();
    }
    Count = 0;
    SetCapacity(0);
}

void TStringList::Delete(int32_t index) {
    if (Wide) {
        std::move(StringsW + index + 1, StringsW + Count, StringsW + index);
        // Resetting the vacated slot keeps every slot beyond Count empty, which SetCount relies on
        // when it grows the list.
        StringsW[Count - 1] = std::u16string();
    } else {
        std::move(StringsA + index + 1, StringsA + Count, StringsA + index);
        StringsA[Count - 1] = std::string();
    }
    --Count;
    if (Objects) {
        Objects->Delete(index);
        if (Count == 0) {
            RecycleList(Objects);
            Objects = nullptr;
        }
    }
}

void TStringList::Exchange(int32_t i, int32_t j) {
    if (Wide)
        std::swap(StringsW[i], StringsW[j]);
    else
        std::swap(StringsA[i], StringsA[j]);
    if (Objects) Objects->Exchange(i, j);
}

TStrings::TCompare TStringList::FindMode() const {
    if (Ordinal) return TCompare::Ordinal;
    return CaseSensitive ? TCompare::WithCase : TCompare::WithoutCase;
}

int32_t TStringList::IndexOf(std::string_view s) const {
    if (!Sorted) return TStrings::IndexOf(s);
    int32_t index;
    return Find(s, index) ? index : -1;
}

int32_t TStringList::IndexOfW(std::u16string_view w) const {
    if (!Sorted) return TStrings::IndexOfW(w);
    int32_t index;
    return FindW(w, index) ? index : -1;
}

int32_t TStringList::IndexOfObject(void* object) const {
    if (Objects) return Objects->IndexOf(object);
    // With no object list all objects are null, so a search for null finds item 0 of a non-empty
    // list.
    return (!object && Count > 0) ? 0 : -1;
}

// Opens a gap at index in the strings and in the object list, keeping both in step; the caller
// fills in the text. Growing and shifting move the stored strings, so text passed to Insert or
// InsertW must not be a view of an item in this list.
void TStringList::InsertSlot(int32_t index) {
    if (Count == Capacity) Grow();
    if (Wide)
        std::move_backward(StringsW + index, StringsW + Count, StringsW + Count + 1);
    else
        std::move_backward(StringsA + index, StringsA + Count, StringsA + Count + 1);
    if (Objects) Objects->Insert(index, nullptr);
    ++Count;
}

void TStringList::Insert(int32_t index, std::string_view s) {
    InsertSlot(index);
    if (Wide)
        StringsW[index] = Utf8ToUtf16(s);
    else
        StringsA[index] = s;
}

void TStringList::InsertW(int32_t index, std::u16string_view w) {
    InsertSlot(index);
    if (Wide)
        StringsW[index] = w;
    else
        StringsA[index] = EncodeItem(w);
}

void TStringList::SetSorted(bool value) {
    if (bool(Sorted) == value) return;
    // Sorting comes before the flag is set, because Sort returns at once when the list is marked
    // as sorted.
    if (value) Sort();
    Sorted = value;
}

void TStringList::Sort() {
    if (Sorted || Count < 2) return;
    QuickSort(0, Count - 1);
}

// Partitions around the middle item, recurses into the left part and loops on the right one.
// Exchange moves the objects along with the strings. Equal items may change their relative order.
void TStringList::QuickSort(int32_t l, int32_t r) {
    // CaseSensitive is not consulted: a list whose searches ignore case is still sorted with case
    // taken into account.
    const TCompare mode = Ordinal ? TCompare::Ordinal : TCompare::WithCase;
    do {
        int32_t i = l, j = r;
        const int32_t p = l + (r - l) / 2;
        if (Wide) {
            // The pivot is a copy because the exchanges below can move the item at p.
            const std::u16string pivot = StringsW[p];
            do {
                while (CompareW(StringsW[i], pivot, mode) < 0) ++i;
                while (CompareW(StringsW[j], pivot, mode) > 0) --j;
                if (i <= j) {
                    if (i != j) Exchange(i, j);
                    ++i;
                    --j;
                }
            } while (i <= j);
        } else {
            const std::string pivot = StringsA[p];
            do {
                while (CompareA(StringsA[i], pivot, mode) < 0) ++i;
                while (CompareA(StringsA[j], pivot, mode) > 0) --j;
                if (i <= j) {
                    if (i != j) Exchange(i, j);
                    ++i;
                    --j;
                }
            } while (i <= j);
        }
        if (l < j) QuickSort(l, j);
        l = i;
    } while (l < r);
}

// Binary search that sets index to the first item not less than s, which is both the match
// position and the insertion point. A hit does not stop it: in "a", "b", "b", "c" the search for
// "b" hits index 1, goes on to the left and ends with index 1. For "aa" it returns false, also
// with index 1.
bool TStringList::Find(std::string_view s, int32_t& index) const {
    if (!Ansi) return FindW(Utf8ToUtf16(s), index);
    int32_t lo = 0, hi = Count - 1;
    bool found = false;
    const TCompare mode = FindMode();
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = CompareA(StringsA[mid], s, mode);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) found = true;
        }
    }
    index = lo;
    return found;
}

bool TStringList::FindW(std::u16string_view w, int32_t& index) const {
    if (Ansi) return Find(EncodeItem(w), index);
    int32_t lo = 0, hi = Count - 1;
    bool found = false;
    const TCompare mode = FindMode();
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = Wide ? CompareW(StringsW[mid], w, mode) : CompareW(Utf8ToUtf16(StringsA[mid]), w, mode);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) found = true;
        }
    }
    index = lo;
    return found;
}

void TStringList::SetCount(int32_t n) {
    if (n == Count) return;
    if (n < 0) n = 0;
    if (Capacity < n) SetCapacity(n);
    if (n > Count) {
        // New slots are empty strings already (released slots are reset).
        if (Objects) {
            const int32_t old = Objects->Count;
            Objects->SetCount(n);
            // The added object entries are zeroed explicitly so that new items start with a null
            // object.
            for (int32_t i = old; i < n; ++i) Objects->Items[i] = 0;
        }
    } else {
        for (int32_t i = Count - 1; i >= n; --i) {
            if (Wide)
                StringsW[i] = std::u16string();
            else
                StringsA[i] = std::string();
        }
        if (Objects) {
            if (n == 0) {
                RecycleList(Objects);
                Objects = nullptr;
            } else {
                Objects->SetCount(n);
            }
        }
    }
    Count = n;
}

void TStringList::SetCapacity(int32_t n) {
    // Capacity never drops below Count, so n is 0 only for an empty list and the move to a null
    // array then copies nothing.
    if (n < Count) n = Count;
    if (n == Capacity) return;
    if (Wide) {
        auto* items = n > 0 ? new std::u16string[static_cast<size_t>(n)] : nullptr;
        std::move(StringsW, StringsW + Count, items);
        delete[] StringsW;
        StringsW = items;
    } else {
        auto* items = n > 0 ? new std::string[static_cast<size_t>(n)] : nullptr;
        std::move(StringsA, StringsA + Count, items);
        delete[] StringsA;
        StringsA = items;
    }
    Capacity = n;
}

// Small lists grow by fixed steps and large ones by a quarter: from 0 the capacity runs 8, 16, 24,
// 56, 88, 120, 152, 190.
void TStringList::Grow() {
    int32_t delta;
    if (Capacity <= 16)
        delta = 8;
    else if (Capacity <= 128)
        delta = 32;
    else
        delta = Capacity / 4;
    SetCapacity(Capacity + delta);
}

void TStringList::EnsureObjects() {
    if (Objects) return;
    Objects = AcquireList();
    Objects->SetCount(Count);
    for (int32_t i = 0; i < Count; ++i) Objects->Items[i] = 0;
}

void TStringList::Remove(std::string_view s) {
    const int32_t index = IndexOf(s);
    if (index >= 0) Delete(index);
}

void TStringList::RemoveW(std::u16string_view w) {
    const int32_t index = IndexOfW(w);
    if (index >= 0) Delete(index);
}

void TStringList::DeleteEmpty() {
    // Going backwards keeps the indexes still to be visited valid after a deletion.
    for (int32_t i = Count - 1; i >= 0; --i)
        if (ItemIsEmpty(i)) Delete(i);
}

// Returns the indexes of items whose file name, ignoring case, occurs more than once; the caller
// takes over the list, which is empty when there are none. For "a/x.txt", "b/y.txt" and "c/X.TXT"
// it holds 0 and 2. Only "/" separates folders.
TList* TStringList::FindDuplicateFileNames() const {
    // The file-name part of each path, folded to upper case by code unit.
    std::vector<std::pair<std::u16string, int32_t>> names;
    names.reserve(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i) {
        std::u16string path = GetW(i);
        const size_t slash = path.find_last_of(u'/');
        std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
        if (!name.empty()) CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
        names.emplace_back(std::move(name), i);
    }
    // Sorting brings equal names together, and a stable sort keeps the indexes within each group
    // ascending.
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return OrdinalCompare<char16_t>(a.first, b.first) < 0; });
    TList* result = AcquireList();
    for (size_t i = 0; i < names.size();) {
        size_t j = i + 1;
        while (j < names.size() && names[j].first == names[i].first) ++j;
        if (j - i > 1)
            for (size_t k = i; k < j; ++k) result->Add(static_cast<intptr_t>(names[k].second));
        i = j;
    }
    return result;
}

namespace {

// Replaces a leading code 14..31 in column by the first (code - 13)
// characters of the same column of the previous item.
template <class String>
void ExpandColumn(String& column, const String& previous) {
    // Code 16 stands for 3 characters: after "apple", a column of code 16 followed by "ly" becomes
    // "app" + "ly", that is "apply". The codes lie above tab, LF and CR, so they survive the
    // splitting into lines and columns.
    if (column.empty()) return;
    const auto code = static_cast<uint32_t>(static_cast<std::make_unsigned_t<typename String::value_type>>(column[0]));
    if (code < 14 || code > 31) return;
    // The length is limited to what the previous column has, so a code that asks for more takes
    // all of it.
    const size_t reuse = std::min<size_t>(code - 13, previous.size());
    column = previous.substr(0, reuse) + column.substr(1);
}

// Splits each item at its first tab and expands both columns separately. The expanded text is
// remembered for the next item, so items must be handled in order from the first, which is taken
// literally. After an item without a tab the previous second column is empty, and a code there
// adds nothing.
template <class String>
void ExpandFrontCodedItems(String* items, int32_t count) {
    using Char = typename String::value_type;
    String prevFirst, prevSecond;
    for (int32_t i = 0; i < count; ++i) {
        String& item = items[i];
        const size_t tab = item.find(Char('\t'));
        String first = tab == String::npos ? item : item.substr(0, tab);
        String second = tab == String::npos ? String() : item.substr(tab + 1);
        if (i > 0) {
            ExpandColumn(first, prevFirst);
            if (tab != String::npos) ExpandColumn(second, prevSecond);
            item = tab == String::npos ? first : first + Char('\t') + second;
        }
        prevFirst = first;
        prevSecond = second;
    }
}

}  // namespace

void TStringList::ExpandFrontCoding() {
    if (Wide)
        ExpandFrontCodedItems(StringsW, Count);
    else
        ExpandFrontCodedItems(StringsA, Count);
}

// Expands the comma-separated parts within each item, every part against the one before it:
// "apple," followed by code 16 and "ly" becomes "apple,apply". Nothing carries over between items,
// and narrow lists are left unchanged.
void TStringList::ExpandFrontCodedLists() {
    if (!Wide) return;
    for (int32_t i = 0; i < Count; ++i) {
        std::u16string& item = StringsW[i];
        std::u16string out, previous;
        size_t start = 0;
        bool firstPart = true;
        // Allowing start to equal the size yields the empty part after a trailing comma, so "a,"
        // keeps its comma.
        while (start <= item.size()) {
            size_t comma = item.find(u',', start);
            if (comma == std::u16string::npos) comma = item.size();
            std::u16string part = item.substr(start, comma - start);
            if (!firstPart) ExpandColumn(part, previous);
            if (!firstPart) out += u',';
            out += part;
            previous = part;
            firstPart = false;
            start = comma + 1;
        }
        item = out;
    }
}

// -------------------------------------------------------------- creation

TStringList* NewStringList() { return new TStringList(); }

TStringList* NewStringListFromText(std::string_view text) {
    auto* list = NewStringList();
    list->SetTextStr(text);
    return list;
}

// The flag is set while the list is empty; setting it later would make stored UTF-8 bytes be read
// as code-page text.
TStringList* NewAnsiStringList() {
    auto* list = new TStringList();
    list->Ansi = 1;
    return list;
}

TStringList* NewAnsiStringListFromText(std::string_view text) {
    auto* list = NewAnsiStringList();
    list->SetTextStr(text);
    return list;
}

TStringList* NewAnsiStringListForLanguage(uint32_t language) {
    auto* list = NewAnsiStringList();
    // Values 1 to 1023 are primary language numbers without a sublanguage; adding 0x400 selects
    // the default one, so 0x09 becomes 0x409. Zero and complete identifiers pass unchanged.
    list->Language = (language >= 1 && language <= 1023) ? language | 0x400 : language;
    return list;
}

// Wide chooses which of the two string arrays is used, so it has to be set before any storage is
// allocated.
TStringList* NewWideStringList() {
    auto* list = new TStringList();
    list->Wide = 1;
    return list;
}

TStringList* NewWideStringListFromText(std::u16string_view text) {
    auto* list = NewWideStringList();
    list->SetTextW(text);
    return list;
}

TStringList* NewSortedWideStringList() {
    auto* list = NewWideStringList();
    // Setting the flag directly is enough because an empty list is in order, and later additions
    // find their place by binary search.
    list->Sorted = 1;
    return list;
}

// -------------------------------------------------------------- TCharSetW

TCharSetW::TCharSetW(const char16_t* chars, int32_t count) {
    SetCount(count);
    for (int32_t i = 0; i < count; ++i) {
        Items[i] = chars[i];
        // Characters below 128 are also recorded in a bitmap of 64-bit words: "A" is 65, so it
        // sets bit 1 of word 1. Repeated characters set the same bit again without harm.
        if (chars[i] < 128) Ascii[chars[i] >> 6] |= uint64_t(1) << (chars[i] & 63);
    }
}

}  // namespace vlx
