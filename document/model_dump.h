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
// Layout, view and undo state (zoom, scroll position, laid-out lines and
// pages, the undo history, caret and selection) are not part of a document's
// content and stay out.

#include <cstdint>
#include <string>

#include "document/formats.h"

namespace vlx {

class TDoc;
class TPar;

// Options.
inline constexpr int32_t kDumpNoTimes = 1;  // leave out the creation and modification times

std::string DumpDocument(TDoc& doc, int32_t options = 0);
bool SameDocuments(TDoc& a, TDoc& b, int32_t options = 0);

// Pieces of the dump, for tests that look at one paragraph or format.
// A paragraph's text with its escapes named (handles as their raw values
// where no document names them).
std::string DumpParText(const TPar& par);
// The attributes of a format that differ from base, or (without base) that
// are defined, as "name value" items joined by ", ".
std::string DumpCharFormat(const TCharFormat& format, const TCharFormat* base);
std::string DumpParFormat(const TParFormat& format, const TParFormat* base);

}  // namespace vlx
