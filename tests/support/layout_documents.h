#pragma once
// Documents for box layout, written as RTF from a stream of choices: the
// benchmark draws the choices from a seeded generator, the fuzzer from its
// input. Blocks of paragraphs (keep rules, page break before, widow control,
// sizes, spacing), paragraphs with footnotes, tables (header rows, rows
// that may not break, exact and minimum heights, vertical merges) and page,
// column and section breaks.
//
// Hostile documents go further: pages with 180 twips of text height,
// tables wider than the page, rows of 63 cells, cells and footnotes longer
// than a page.

#include <cstdint>
#include <functional>
#include <string>

namespace vlx {

// Each call gives the next choice.
using TChoices = std::function<uint32_t()>;

std::string MixedDocumentRtf(const TChoices& next, int32_t blocks, bool hostile);

}  // namespace vlx
