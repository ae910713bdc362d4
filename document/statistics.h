#pragma once
// Document statistics: pages, words, sentences, characters, paragraphs,
// lines, notes, tables and pictures of the selection, or of the body and
// the notes when nothing is selected (TDoc::Statistics, document.h). With
// kStateStatisticsBackground set the count runs in the cheap mode of the
// background word count: no pagination, words counted one by one, and no
// sentences, pages, paragraphs, lines, notes or tables.
//
// Characters are the code units of the counted text that are letters,
// digits, punctuation or spaces, the non-breaking space and the
// non-breaking hyphen; tabs, breaks, end marks and optional hyphens are
// not characters. Characters without spaces leave out the space set (the
// non-breaking space included).

#include <cstdint>

namespace vlx {

struct DocStatistics {
    int32_t Pages = 0;  // distinct pages touched by the ranges
    int32_t Words = 0;
    int32_t Sentences = 0;  // sentences that hold at least one letter
    int32_t CharsWithoutSpaces = 0;
    int32_t CharsWithSpaces = 0;
    int32_t Paragraphs = 0;  // distinct paragraphs visited
    int32_t Lines = 0;       // distinct (paragraph, line) pairs touched
    int32_t Footnotes = 0;   // note reference marks of footnotes in the ranges
    int32_t Endnotes = 0;
    int32_t Pictures = 0;  // in-line objects
    int32_t Tables = 0;    // distinct tables touched
    int32_t FileSize = 0;  // the document's stored file size
    int32_t Format = 0;    // the document's format code
};

}  // namespace vlx
