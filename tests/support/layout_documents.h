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
// than a page, tables whose last row (or cell) is never closed.
//
// With shapes, paragraphs anchor floating shapes (pictures and horizontal
// rules: every wrap kind and side, position and relation, wrap distances
// and polygons), table cells, headers and footers anchor them too, and
// paragraphs hold in-line pictures and rules; hostile ones add shapes with
// zero, negative and huge sizes and offsets, wrap values out of range,
// wrap polygons of fewer than three points or far outside the shape,
// anchors in hidden text and paragraphs anchoring up to a thousand shapes.

#include <cstdint>
#include <functional>
#include <string>

namespace vlx {

// Each call gives the next choice.
using TChoices = std::function<uint32_t()>;

std::string MixedDocumentRtf(const TChoices& next, int32_t blocks, bool hostile, bool shapes = false);

// A document of the given number of Letter pages, each five paragraphs of
// text ending in a page break (about two thirds of the page), its first
// paragraph anchoring a floating picture of 2 by 1.5 inches at the left,
// middle or right of the column, wrapped by wrapType (tight and through
// with an octagonal wrap polygon); wrapType 0: the same text without
// shapes.
std::string FloatingShapePagesRtf(int32_t pages, int32_t wrapType);

// Small documents whose page breaks do not depend on font metrics: lines of
// exactly 240 twips and no paragraph spacing, on pages whose text height is
// given (1680: seven lines a page); extra is RTF placed before the body
// (section or document properties).
std::string FixedLineRtf(const std::string& body, int32_t textHeight = 1680, const std::string& extra = "");
// n short paragraphs of one line each, with the paragraph properties.
std::string FixedLinePars(int32_t n, const std::string& props = "", const std::string& word = "Line");
// "word " n times.
std::string RepeatedWords(int32_t n);

class TDoc;
// The page holding the first (last) line of paragraph i; -1 when it is not
// placed.
int32_t FirstPageOf(const TDoc& doc, int32_t i);
int32_t LastPageOf(const TDoc& doc, int32_t i);

}  // namespace vlx
