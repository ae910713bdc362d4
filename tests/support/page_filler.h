#pragma once
// Lays a document's main text into pages for the tests, benchmarks and
// fuzzers, the way the layout driver builds pages: a page of the section's
// size and margins, one region, the section's columns (equal columns), a
// main-text story box per column filled with TBox::Paginate; the next column
// or page on a full box and on page, column and section breaks; footnotes
// still pending from the page before are laid into the next page's footnote
// box first. Headers, footers, endnotes and floating shapes are left out.
//
// Filling always ends: a page that holds no line stops it (Stalled), as
// does the page limit.

#include <cstdint>
#include <string>
#include <vector>

namespace vlx {

class TBox;
class TDoc;
class TPage;
class TSection;

class TPageFiller final {
public:
    static constexpr int32_t kNoPageLimit = 0x7FFFFFFF;

    explicit TPageFiller(TDoc& doc) : Doc(doc) {}
    ~TPageFiller();
    TPageFiller(const TPageFiller&) = delete;
    TPageFiller& operator=(const TPageFiller&) = delete;

    // Releases the pages of an earlier filling, then lays the main text
    // from its start into new pages until it and its footnotes are placed
    // or maxPages pages are made. Returns the page count.
    int32_t Fill(int32_t maxPages = kNoPageLimit);
    // Gives the pages back to their pool.
    void Clear();

    const std::vector<TPage*>& Pages() const { return PageList; }
    bool Finished() const { return Done; }  // all the main text and its footnotes were placed
    bool Stalled() const { return Stuck; }  // a page placed nothing, so filling stopped
    // DumpBoxTree of every page in order.
    std::string Dump() const;

private:
    TPage* NewPage(TSection& section, const TPage* previous);
    TBox* NewColumn(TBox& region, TSection& section, int32_t column);
    // Lays the page's pending footnotes into the column's footnote box.
    // True when some note text was placed.
    bool PlacePendingNotes(TBox& column);
    // The main-text story first, then the note box; restacked.
    static void FinishColumn(TBox& column);

    TDoc& Doc;
    std::vector<TPage*> PageList;
    bool Done = false;
    bool Stuck = false;
};

}  // namespace vlx
