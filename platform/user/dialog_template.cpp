// Reading dialog templates: little-endian fields in order, strings of
// UTF-16 units up to their NUL, items on 4-byte boundaries counted from
// the template's start, creation data on 2-byte boundaries.

#include "platform/user/dialog_template.h"

#include <algorithm>

namespace vlx::platform::user {

namespace {

constexpr WORD kExtendedSignature = 0xFFFF;

// A cursor over the bytes whose failure is sticky: after the first error, reads return zeros or
// empty values. Callers can therefore read a run of fields and check Failed() once. It holds only
// a view, so the bytes must outlive it.
class TReader {
public:
    explicit TReader(std::span<const uint8_t> bytes) : Bytes(bytes) {}

    bool Failed() const { return !Error.empty(); }
    const std::string& Why() const { return Error; }
    size_t Offset() const { return At; }
    size_t Left() const { return Failed() ? 0 : Bytes.size() - At; }

    void Fail(std::string why) {
        // The first reason is kept, since later ones would only follow from it. The text must not
        // be empty, because Failed() tests for exactly that.
        if (Error.empty()) Error = std::move(why);
        At = Bytes.size();
    }
    bool Need(size_t n, const char* what) {
        if (Failed()) return false;
        // At never passes the end, so the subtraction cannot wrap, while At + n could overflow for
        // a huge n.
        if (Bytes.size() - At < n) {
            Fail(std::string("the template ends inside ") + what);
            return false;
        }
        return true;
    }
    WORD Word(const char* what) {
        if (!Need(2, what)) return 0;
        // Building the value from single bytes makes it independent of the host's byte order and
        // alignment: 34 12 gives 0x1234.
        const WORD v = WORD(Bytes[At] | (Bytes[At + 1] << 8));
        At += 2;
        return v;
    }
    DWORD Dword(const char* what) {
        // Two separate statements fix the order of the reads; within one expression the order of
        // the two calls would be open.
        const DWORD lo = Word(what);
        const DWORD hi = Word(what);
        return lo | (hi << 16);
    }
    short Short(const char* what) { return short(Word(what)); }
    BYTE Byte(const char* what) {
        if (!Need(1, what)) return 0;
        return Bytes[At++];
    }
    void Align(size_t to) {
        if (Failed()) return;
        // Rounds up to the next multiple: 45 with `to` 4 becomes 48. If only 46 bytes exist, At
        // stops at 46, which keeps the subtractions in Need and Left valid.
        const size_t aligned = (At + to - 1) / to * to;
        // Padding past the last byte is allowed only at the very end.
        At = std::min(aligned, Bytes.size());
    }
    std::u16string String(const char* what) {
        std::u16string s;
        for (;;) {
            const char16_t c = char16_t(Word(what));
            if (Failed() || c == 0) return s;
            // The limit is checked before adding, so a string of exactly kMaxTemplateString units
            // passes if its NUL follows.
            if (s.size() >= kMaxTemplateString) {
                Fail(std::string("a string too long in ") + what);
                return {};
            }
            s.push_back(c);
        }
    }
    TNameOrOrdinal NameOrOrdinal(const char* what) {
        TNameOrOrdinal n;
        if (!Need(2, what)) return n;
        // The first word is only peeked at, since it may already be the first character of a name.
        // A zero word goes to String, which consumes it and returns an empty name.
        const WORD first = WORD(Bytes[At] | (Bytes[At + 1] << 8));
        if (first == 0xFFFF) {
            At += 2;
            n.Ordinal = Word(what);
            n.HasOrdinal = true;
            return n;
        }
        n.Name = String(what);
        return n;
    }
    std::vector<uint8_t> Take(size_t n, const char* what) {
        // The length is checked before the copy, so a false size cannot cause a large allocation.
        if (!Need(n, what)) return {};
        std::vector<uint8_t> out(Bytes.begin() + ptrdiff_t(At), Bytes.begin() + ptrdiff_t(At + n));
        At += n;
        return out;
    }

private:
    std::span<const uint8_t> Bytes;
    size_t At = 0;
    std::string Error;
};

// The fewest bytes an item can take, so that a count larger than the bytes
// left can hold is refused before anything is made.
constexpr size_t kMinItemBytes = 18 + 2 + 2 + 2;
// The 24 bytes are three DWORDs (12), four shorts (8) and a DWORD id (4). The class, the text and
// the creation data size take at least 2 each, 30 in all; the classic item has no help id and a
// 2-byte id, hence 18 and 24.
constexpr size_t kMinExItemBytes = 24 + 2 + 2 + 2;

}  // namespace

// Reads the fields strictly in file order and returns either a whole template or nothing; items
// already read are dropped on failure.
std::optional<TDialogTemplate> ReadDialogTemplate(std::span<const uint8_t> bytes, std::string* error) {
    TReader r(bytes);
    TDialogTemplate t;
    WORD count = 0;
    // Need must come first, as it guarantees that bytes[2] and bytes[3] exist. In a classic
    // template these two bytes are the high half of the style.
    if (r.Need(4, "the header") && bytes[2] == 0xFF && bytes[3] == 0xFF) {
        const WORD version = r.Word("the header");
        // Steps over the signature word that was just tested.
        r.Word("the header");
        if (version != 1) r.Fail("an extended template of an unknown version");
        t.Extended = true;
        t.HelpId = r.Dword("the header");
        t.ExStyle = r.Dword("the header");
        t.Style = r.Dword("the header");
    } else {
        t.Style = r.Dword("the header");
        t.ExStyle = r.Dword("the header");
    }
    count = r.Word("the header");
    t.X = r.Short("the header");
    t.Y = r.Short("the header");
    t.Cx = r.Short("the header");
    t.Cy = r.Short("the header");
    t.Menu = r.NameOrOrdinal("the menu");
    t.Class = r.NameOrOrdinal("the class");
    t.Title = r.String("the title");
    if (t.Style & DS_SETFONT) {
        t.PointSize = r.Word("the font");
        if (t.Extended) {
            t.Weight = r.Word("the font");
            t.Italic = r.Byte("the font") != 0;
            t.CharSet = r.Byte("the font");
        }
        t.FaceName = r.String("the font");
    }
    const size_t minItem = t.Extended ? kMinExItemBytes : kMinItemBytes;
    // A cheap bound before the loop; the reads inside do the exact check. With 50 bytes left, a
    // classic template passes with up to 50 / 24 + 1 = 3 items, and a count of 4 is refused.
    if (!r.Failed() && size_t(count) > r.Left() / minItem + 1) r.Fail("more items than the template has bytes for");
    for (WORD i = 0; i < count && !r.Failed(); ++i) {
        r.Align(4);
        TDialogItemTemplate item;
        if (t.Extended) {
            item.HelpId = r.Dword("an item");
            item.ExStyle = r.Dword("an item");
            item.Style = r.Dword("an item");
        } else {
            item.Style = r.Dword("an item");
            item.ExStyle = r.Dword("an item");
        }
        item.X = r.Short("an item");
        item.Y = r.Short("an item");
        item.Cx = r.Short("an item");
        item.Cy = r.Short("an item");
        // The id has 32 bits in the extended form; the classic 16-bit id is widened without a
        // sign.
        item.Id = t.Extended ? r.Dword("an item") : DWORD(r.Word("an item"));
        item.Class = r.NameOrOrdinal("an item's class");
        item.Text = r.NameOrOrdinal("an item's text");
        const WORD extra = r.Word("an item's creation data");
        if (extra) {
            r.Align(2);
            // The classic item counts its size word in the size.
            size_t n = extra;
            // A stored size of 6 means 4 bytes of data in a classic item and 6 in an extended one.
            // A classic size of 1 gives 0, as subtracting 2 would wrap.
            if (!t.Extended) n = extra >= 2 ? extra - 2u : 0u;
            item.CreationData = r.Take(n, "an item's creation data");
        }
        if (!r.Failed()) t.Items.push_back(std::move(item));
    }
    if (r.Failed()) {
        if (error) *error = r.Why();
        return std::nullopt;
    }
    // Size ends right after the last field read, without any padding that may follow.
    t.Size = r.Offset();
    return t;
}

}  // namespace vlx::platform::user
