#pragma once
// Numbering the note marks of long paragraphs during one pagination. Each
// page numbers the marks of a paragraph from its first line on that page to
// the paragraph's end (the number's width decides where the lines break);
// a paragraph holding thousands of notes over many pages would be numbered
// again for each page. While a TNoteNumbering lives (one call of
// TDoc::Paginate, which changes no paragraph text), each paragraph
// remembers where its last numbering started: a later numbering from there
// on stops at the first mark of each kind that already has its number,
// since every mark after it was numbered in the same run.

#include <cstdint>
#include <memory_resource>
#include <unordered_map>

namespace vlx {

class TDoc;
class TMemory;
class TPar;

class TNoteNumbering final {
public:
    explicit TNoteNumbering(const TDoc& doc);
    ~TNoteNumbering();
    TNoteNumbering(const TNoteNumbering&) = delete;
    TNoteNumbering& operator=(const TNoteNumbering&) = delete;

    // Where the paragraph's last numbering started, with the text it had.
    struct TRun {
        const TMemory* Text = nullptr;
        int32_t Size = -1;
        int32_t Start = 0;
        bool Footnotes = false;  // marks of each kind follow the start
        bool Endnotes = false;
    };
    // One pagination numbers thousands of paragraphs: their records come
    // from one arena, freed at once.
    std::pmr::monotonic_buffer_resource Arena;
    std::pmr::unordered_map<const TPar*, TRun> Runs{&Arena};

    // The numbering of the document's pagination under way; null when none.
    static TNoteNumbering* Of(const TDoc* doc);

private:
    static thread_local TNoteNumbering* Active;
    const TDoc& Doc;
    TNoteNumbering* Outer;
};

}  // namespace vlx
