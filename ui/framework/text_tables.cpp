/*
 * Packs "id~text" lines into compact binary tables, looks texts up in them, and lets the active
 * language pack replace single texts. Tables and override files share one parser, but a table is
 * sorted for binary search while overrides stay in file order as two parallel lists. A lookup asks
 * the kind's override list first and then the table. The override lists live in one static object
 * and are filled on first request, so a reload only has to reset them. Texts are handed out as
 * views and pointers into the table or those lists, not as copies.
 */
#include "ui/framework/text_tables.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/language_packs.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"

namespace vlx {

namespace {

constexpr size_t kMaxTextFile = 4 * 1024 * 1024;
// The largest length that fits the ten low bits of an entry's word; a greater one would spill into
// the offset stored above it.
constexpr uint32_t kMaxTextLength = 1023;

// Joins single bytes, so offset needs no alignment. Gives 0 when fewer than four bytes are left;
// offset is compared with the size first because the subtraction would wrap around.
uint32_t ReadLE32(std::string_view data, size_t offset) {
    if (offset > data.size() || data.size() - offset < 4) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(data.data() + offset);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void AppendLE32(std::string& data, uint32_t value) {
    for (int i = 0; i < 4; ++i) data += char((value >> (8 * i)) & 0xFF);
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The text of a language pack file, empty when there is none; a file too
// large to be an override file reads as invalid text.
std::string PackFileText(std::u16string_view name) {
    std::u16string path;
    if (!GetLangPackFile(name, path)) return {};
    const std::filesystem::path file(Utf16ToUtf8(path));
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    // A size that cannot be read ends here too. The byte 0xFF occurs nowhere in UTF-8, so
    // ParseTextTableLines refuses the text and the override list stays empty.
    if (error || size > kMaxTextFile) return std::string(1, '\xFF');
    std::ifstream in(file, std::ios::binary);
    std::string text(size_t(size), '\0');
    in.read(text.data(), std::streamsize(size));
    text.resize(size_t(in.gcount()));
    return text;
}

// Indexed by kind, so the order must match kCommandTexts, kCommandHintTexts and kEventTexts.
constexpr std::array<const char16_t*, 3> kOverrideFiles = {u"Commands.txt", u"CommandHints.txt", u"Events.txt"};

struct TOverrideLists {
    std::array<TTextOverrides, 3> Lists;
    std::array<bool, 3> Read{};
    TTextOverrides None;  // for kinds without a list: always empty
};

TOverrideLists& OverrideLists() {
    static TOverrideLists lists;
    return lists;
}

// The entry at index of a table of n entries: its id and its text (empty
// when the word points outside the table).
std::string_view EntryText(std::string_view table, size_t n, size_t index) {
    const uint32_t word = ReadLE32(table, 4 + 4 * n + 4 * index);
    const size_t offset = word >> 10, length = word & 0x3FF;
    if (offset > table.size() || table.size() - offset < length) return {};
    return table.substr(offset, length);
}

}  // namespace

bool ParseTextTableLines(std::string_view text, std::vector<std::pair<int32_t, std::string>>& lines) {
    lines.clear();
    if (text.size() > kMaxTextFile || !IsValidUtf8(text)) return false;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The comment is cut before the "~" is looked for, so a ";" ahead of the "~" makes the
        // line one to skip, not an error.
        if (const size_t comment = line.find(';'); comment != std::string_view::npos) line = line.substr(0, comment);
        const size_t tilde = line.find('~');
        if (tilde == std::string_view::npos) continue;
        const std::string_view idText = TrimSpaces(line.substr(0, tilde));
        const std::string_view body = TrimSpaces(line.substr(tilde + 1));
        // Nine digits give at most 999999999, which keeps the sum below within 32 bits. A failure
        // leaves the lines read so far in the vector, so callers must go by the result.
        if (idText.empty() || idText.size() > 9 || body.empty()) return false;
        int32_t id = 0;
        for (char c : idText) {
            if (c < '0' || c > '9') return false;
            id = id * 10 + (c - '0');
        }
        lines.emplace_back(id, std::string(body));
    }
    return true;
}

std::string BuildTextTable(std::string_view text) {
    std::vector<std::pair<int32_t, std::string>> lines;
    if (!ParseTextTableLines(text, lines)) lines.clear();
    // The stable sort keeps equal ids in file order, so the erase that follows retains the first
    // text of each. LocalizedText depends on the ascending ids.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    lines.erase(
            std::unique(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            lines.end());
    std::string data;
    const uint32_t n = uint32_t(lines.size());
    AppendLE32(data, n);
    for (const auto& [id, body] : lines) AppendLE32(data, uint32_t(id));
    // Texts start after the count, n ids and n words. For "7~Open" and "3~Close" that is 4 + 8 * 2
    // = 20: Close gets the word 20 << 10 | 5 = 20485, and Open, five bytes later, 25 << 10 | 4 =
    // 25604.
    const uint32_t offset = 4 + 8 * n;
    std::string texts;
    for (const auto& [id, body] : lines) {
        // Cut at 1023 bytes, never inside a character.
        size_t length = std::min<size_t>(body.size(), kMaxTextLength);
        while (length < body.size() && length > 0 && (uint8_t(body[length]) & 0xC0) == 0x80) --length;
        AppendLE32(data, (offset + uint32_t(texts.size())) << 10 | uint32_t(length));
        texts.append(body, 0, length);
    }
    data += texts;
    return data;
}

bool TTextOverrides::Assign(std::string_view fileText) {
    Ids.clear();
    Texts.clear();
    std::vector<std::pair<int32_t, std::string>> lines;
    if (!ParseTextTableLines(fileText, lines)) return false;
    for (auto& [id, body] : lines) {
        // The first line of a repeated id wins, as in BuildTextTable.
        if (std::find(Ids.begin(), Ids.end(), id) != Ids.end()) continue;
        Ids.push_back(id);
        Texts.push_back(std::move(body));
    }
    return true;
}

// The pointer leads into Texts, so it holds only until the list is assigned or reset.
const std::string* TTextOverrides::Find(int32_t id) const {
    auto it = std::find(Ids.begin(), Ids.end(), id);
    return it == Ids.end() ? nullptr : &Texts[size_t(it - Ids.begin())];
}

TTextOverrides& LocalizedTextOverrides(int32_t kind) {
    TOverrideLists& lists = OverrideLists();
    if (kind < 0 || kind >= int32_t(lists.Lists.size())) {
        // The caller gets a changeable reference, so anything put into this list earlier is wiped
        // before it is handed out again.
        lists.None = {};
        return lists.None;
    }
    if (!lists.Read[size_t(kind)]) {
        // Marked before reading, so a missing or invalid file is not tried again until the next
        // reload.
        lists.Read[size_t(kind)] = true;
        lists.Lists[size_t(kind)].Assign(PackFileText(kOverrideFiles[size_t(kind)]));
    }
    return lists.Lists[size_t(kind)];
}

void ReloadLocalizedTextOverrides() {
    TOverrideLists& lists = OverrideLists();
    // Reads nothing itself: the next request for a kind does. Texts obtained from the old lists
    // must no longer be used after this.
    lists.Read = {};
    for (TTextOverrides& list : lists.Lists) list = {};
}

int32_t TextTableCount(std::string_view table) {
    // n ids and n words follow the count: more than fit are not there.
    const size_t fit = table.size() < 4 ? 0 : (table.size() - 4) / 8;
    // A 28-byte block that claims 100 entries counts as (28 - 4) / 8 = 3, which keeps the id and
    // word reads of the callers inside the block.
    return int32_t(std::min<size_t>(ReadLE32(table, 0), fit));
}

std::string_view LocalizedText(std::string_view table, int32_t id, int32_t kind) {
    if (kind != kNoTextOverrides)
        if (const std::string* text = LocalizedTextOverrides(kind).Find(id)) return *text;
    const size_t n = size_t(TextTableCount(table));
    // The range searched is low up to but not including high. It shrinks at every step, so the
    // loop ends even when the ids are out of order, though an id may then be missed.
    size_t low = 0, high = n;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const int32_t at = int32_t(ReadLE32(table, 4 + 4 * mid));
        if (at < id)
            low = mid + 1;
        else if (at > id)
            high = mid;
        else
            return EntryText(table, n, mid);
    }
    return {};
}

void FillFromTextTable(std::string_view table, TStrings& strings, int32_t kind) {
    strings.BeginUpdate();
    strings.Clear();
    const size_t n = size_t(TextTableCount(table));
    const TTextOverrides* overrides = kind != kNoTextOverrides ? &LocalizedTextOverrides(kind) : nullptr;
    for (size_t i = 0; i < n; ++i) {
        const int32_t id = int32_t(ReadLE32(table, 4 + 4 * i));
        const std::string* text = overrides ? overrides->Find(id) : nullptr;
        // Items come from the table's ids alone; an override for an id the table lacks adds
        // nothing. The object pointer is just the id in disguise and must not be dereferenced or
        // deleted.
        strings.AddObject(text ? std::string_view(*text) : EntryText(table, n, i),
                          reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    }
    strings.EndUpdate();
}

}  // namespace vlx
