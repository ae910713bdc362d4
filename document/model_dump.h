#pragma once
// The model dump: a stable, readable text of everything a document holds,
// used by the tests and by "vlxtool info --dump" to look into documents and
// to compare them. Two documents are equal when their dumps are.
//
// The dump names nothing by address or handle: fonts by their names,
// sections, fields and table rows by their index in the document's lists,
// tab tables, border sets, lists and shapes by the order in which the dump
// meets them. Paragraph text shows its escapes as named attributes in
// braces, "{bold 1}", "{par}"; the characters "{", "}" and "\" of the text
// are escaped with "\", and control characters written as "\u{XXXX}". A
// paragraph whose text is damaged shows where, and the dump goes on.
//
// After the paragraphs come the fields (class, kind, instruction or name,
// range as paragraph:position), the table rows with their cells, the lists
// the document uses with their levels, the shapes with their properties and
// pictures (kind, size and a hash of the bytes), the tab tables and the
// border sets.
//
// Layout, view and undo state (zoom, scroll position, laid-out lines and
// pages, the undo history and the mark of shapes held by it, caret and
// selection) are not part of a document's content and stay out.

#include <cstdint>
#include <string>

#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TPar;

// Options. All but kDumpNoTimes are normalisations for comparing a document
// with the one read back from its saved RTF: each shows the document the way
// the RTF writer can express it, so that what the format itself changes
// does not count as a difference.
inline constexpr int32_t kDumpNoTimes = 1;  // leave out the creation and modification times
// A run of attribute escapes and field markers with no text between them
// shows the field markers in their order, then only the attributes whose
// values the run changes, in attribute order: the writer writes an
// attribute only when it differs from the state in force, and around a
// field start it writes the format before the field, then the format at
// the next position inside the field's groups; so neither the order of such
// escapes, nor their place among the field markers of one position, nor
// the escapes without effect survive.
inline constexpr int32_t kDumpEscapeChanges = 2;
// A style shows its complete formats (through its base styles, less the
// program's defaults) instead of the attributes it defines itself: the
// writer writes those complete formats, and its own paragraph format only as
// a difference from the defaults. The outline level of heading styles and a
// body-text outline level are left out, as the writer leaves them out.
inline constexpr int32_t kDumpStyleFormatsResolved = 4;
// Built-in style names are shown as the writer names them (the ones it
// writes in lower case, in lower case).
inline constexpr int32_t kDumpStyleNamesAsWritten = 8;
// Empty headers and footers of the first section are left out with their
// paragraphs and fields: the writer does not write them.
inline constexpr int32_t kDumpNoEmptyFirstHeaders = 16;
// Pictures show their size and scale but not their kind and bytes: the
// writer converts every picture to a Windows metafile (or, writing native
// pictures, to PNG).
inline constexpr int32_t kDumpPicturesAsWritten = 32;
// Table rows show only what the writer writes of them: no row borders, no
// pattern colours and shading percentages, no preferred width type; a cell
// with padding of its own shows all four sides, taking the row's padding
// where it has none. Rows are numbered in the order the text holds them.
inline constexpr int32_t kDumpRowsAsWritten = 64;
// The character-style attribute (attribute 8) is left out of escapes and
// formats: the writer never writes it.
inline constexpr int32_t kDumpNoCharStyle = 128;
// The column gap of a section of one column, and the gap after the last
// column of unequal columns, are left out: the writer writes neither.
inline constexpr int32_t kDumpColumnsAsWritten = 256;
// The attribute escapes in front of the paragraph end of a note's last
// paragraph are left out: the writer writes that paragraph without its
// paragraph end, and the format given there ends with the note's group.
inline constexpr int32_t kDumpNoteEndsAsWritten = 512;
// Shapes taken out of the text and held by an undo step (kShapeRemoved) are
// left out: they are no longer part of the text, and the writer writes only
// the shapes the text holds.
inline constexpr int32_t kDumpNoRemovedShapes = 1024;
// Every normalisation of the RTF round trip.
inline constexpr int32_t kDumpRtfRoundTrip = kDumpNoTimes | kDumpEscapeChanges | kDumpStyleFormatsResolved |
                                             kDumpStyleNamesAsWritten | kDumpNoEmptyFirstHeaders |
                                             kDumpPicturesAsWritten | kDumpRowsAsWritten | kDumpNoCharStyle |
                                             kDumpColumnsAsWritten | kDumpNoteEndsAsWritten | kDumpNoRemovedShapes;

std::string DumpDocument(TDoc& doc, int32_t options = 0);
bool SameDocuments(TDoc& a, TDoc& b, int32_t options = 0);
// A dump with every field name "F<n>" made "F#" and without the list of
// fields (which goes by their numbers), for comparing documents whose
// readers number the same fields in another order.
std::string DumpWithoutFieldNumbers(const std::string& dump);

// Pieces of the dump, for tests that look at one paragraph or format.
// A paragraph's text with its escapes named (handles as their raw values
// where no document names them).
std::string DumpParText(const TPar& par);
// The attributes of a format that differ from base, or (without base) that
// are defined, as "name value" items joined by ", ".
std::string DumpCharFormat(const TCharFormat& format, const TCharFormat* base);
std::string DumpParFormat(const TParFormat& format, const TParFormat* base);
// The 64-bit FNV-1a hash of some bytes, as the dump shows picture data.
uint64_t DumpHash(const uint8_t* data, size_t size);

}  // namespace vlx
