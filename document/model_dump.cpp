// The model dump of a document.

#include "document/model_dump.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/char_classes.h"
#include "foundation/format.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

// Turns a document into indented plain text, so that two documents can be compared by comparing
// strings. A numbering pass runs first: it finds the field markers in the text, decides what the
// options leave out, and numbers paragraphs, fields and rows. The parts are then written in a
// fixed order. Lists, shapes, tab tables and border sets get their numbers when a line first
// mentions them and are queued in the shared TDumpNames, so their definitions follow the parts
// that mention them. The functions at the end dump a single paragraph or format with the same
// helpers and without a document.
constexpr const char* kCharAttrNames[kCharAttrCount] = {
        "font",      "size",       "bold",  "italic",  "strike",  "double-strike", "underline", "underline-colour",
        "cstyle",    "small-caps", "caps",  "shadow",  "outline", "emboss",        "engrave",   "colour",
        "highlight", "script",     "scale", "spacing", "offset",  "kerning",       "language"};

// Indexed by attribute number, so the order is fixed: entry 18 is "list" and entry 19 "level", the
// attributes that tie a paragraph to its list. A new attribute needs its name at the same index;
// an entry left out would be a null pointer that ParFormatText appends to a string.
constexpr const char* kParAttrNames[kParAttrCount] = {
        "first",       "left",  "spacing",   "rule",   "right",    "align",      "keep-next",       "keep-together",
        "page-before", "widow", "no-hyphen", "before", "after",    "contextual", "no-line-numbers", "style",
        "outline",     "tabs",  "list",      "level",  "in-table", "collapsed",  "borders",         "shading"};

// Indexed by the story number that StoryOfPar returns.
constexpr const char* kStoryNames[] = {"main", "footnotes", "endnotes", "headers and footers", "none"};

// The two named values are tested before the sign, so neither can be taken for a system colour or
// an RGB value. Red is the low byte: 0xFF8040 gives rgb(64,128,255).
std::string Colour(int32_t value) {
    if (value == kAutoColor) return "auto";
    if (value == kNoHighlight) return "none";
    if (value < 0) return Format("system %d", {value & 0xFF});
    return Format("rgb(%d,%d,%d)", {value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF});
}

std::string Quoted(std::u16string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += Format("\\u{%.4x}", {unsigned(c)});
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i skips the low half, which would otherwise be written again as a
            // lone surrogate.
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += Format("\\u{%.4x}", {unsigned(c)});
        } else {
            AppendUtf8(out, c);
        }
    }
    return out + "\"";
}

// Names of the objects the dump refers to: by index in the document's own
// lists where there is one, else by the order in which the dump meets them.
class TDumpNames {
public:
    // The document may be null, as for the dump of a single format; sections are then named by
    // first meeting.
    explicit TDumpNames(TDoc* doc) : Doc(doc) {}

    // S3 is the section at index 3 of the document. A live section outside that list is S?0, S?1
    // and so on, counted apart from the indexes, and a handle that leads to no section gives
    // "gone".
    std::string Section(int32_t handle) {
        TSection* s = HandleTo<TSection>(THandle(handle));
        if (!s) return "gone";
        const int32_t i = Doc ? Doc->Sections.IndexOf(s) : -1;
        return i >= 0 ? Format("S%d", {i}) : "S?" + NumberOf('S', s);
    }
    std::string Field(int32_t handle) { return FieldName(HandleTo<TField>(THandle(handle))); }
    // Three kinds of answer: F12 for a numbered field, "F-" for one the dump leaves out, F?0 for
    // one FieldNumbers does not hold. Sections and Fields compare the result with "F-" to skip a
    // field, so that spelling must stay the same in all three places.
    std::string FieldName(const TField* f) {
        if (!f) return "gone";
        const auto it = FieldNumbers.find(f);
        if (it != FieldNumbers.end()) return it->second >= 0 ? Format("F%d", {it->second}) : "F-";
        return "F?" + NumberOf('F', f);
    }
    // Depends on RowNumbers, which the numbering pass fills; before that, or without a document, a
    // live row comes out as R?0, R?1 and so on.
    std::string Row(int32_t handle) {
        TTableRow* r = HandleTo<TTableRow>(THandle(handle));
        if (!r) return "gone";
        const auto it = RowNumbers.find(r);
        const int32_t i = it != RowNumbers.end() ? it->second : -1;
        return i >= 0 ? Format("R%d", {i}) : "R?" + NumberOf('R', r);
    }
    std::string Shape(int32_t handle) { return ShapeName(HandleTo<TShape>(THandle(handle))); }
    std::string ShapeName(TShape* s) {
        if (!s) return "gone";
        // The shape is queued at the moment it gets its number, so Shapes[k] is the shape called
        // Ok. The definitions are printed by index and rely on this; the lists, tab tables and
        // border sets below work the same way.
        if (Met('O', reinterpret_cast<intptr_t>(s))) Shapes.push_back(s);
        return "O" + Seen('O', reinterpret_cast<intptr_t>(s));
    }
    // The handle itself is the key, not the object behind it. A list that no longer exists
    // therefore still gets a number here, and its definition later reads "gone".
    std::string List(int32_t handle) {
        if (handle == 0) return "none";
        if (Met('L', handle)) Lists.push_back(handle);
        return "L" + Seen('L', handle);
    }
    // A font is shown by its name, so its handle value, which may differ between two equal
    // documents, does not reach the dump.
    std::string Font(int32_t handle) {
        const TRegFont* f = RegFontOf(THandle(handle));
        return f ? Quoted(f->Name) : "none";
    }
    // Index 0 means no table. Other indexes are replaced by the order of meeting: if a dump meets
    // tables 7 and then 3, they are T0 and T1, and a document that stores the same stops under
    // other indexes reads alike.
    std::string TabTable(int32_t index) {
        if (index == 0) return "none";
        if (Met('T', index)) TabTables.push_back(index);
        return "T" + Seen('T', index);
    }
    std::string BorderSet(int32_t index) {
        if (index == 0) return "none";
        if (Met('B', index)) BorderSets.push_back(index);
        return "B" + Seen('B', index);
    }
    // The dump's number of a paragraph ("P-" for one left out).
    std::string Par(int32_t index) const {
        // Without a numbering, or for a negative index, the index is shown as it stands.
        if (index < 0 || ParNumbers.empty()) return Format("P%d", {index});
        // An index at or past the end is moved down by the number of paragraphs left out: with 10
        // paragraphs of which 8 are kept, index 10 gives 10 - 10 + 8, so P8, which is one past the
        // last paragraph shown.
        if (index >= int32_t(ParNumbers.size())) return Format("P%d", {index - int32_t(ParNumbers.size()) + ParCount});
        return ParNumbers[size_t(index)] >= 0 ? Format("P%d", {ParNumbers[size_t(index)]}) : "P-";
    }

    std::vector<int32_t> TabTables;
    std::vector<int32_t> BorderSets;
    std::vector<int32_t> Lists;
    std::vector<TShape*> Shapes;
    // Set by the dumper: the dump's numbers of fields and paragraphs, -1 for
    // those it leaves out.
    std::map<const TField*, int32_t> FieldNumbers;
    // Indexed by the paragraph's index in the document.
    std::vector<int32_t> ParNumbers;
    // The rows of the document in the dump's order, and their numbers.
    std::vector<const TTableRow*> RowOrder;
    std::map<const TTableRow*, int32_t> RowNumbers;
    int32_t ParCount = 0;

private:
    // The number of an object by first meeting; true when this is the first.
    bool Met(char kind, intptr_t key) {
        // The kind is part of the key, because pointers, handles and table indexes share this one
        // map and could have equal values. Each kind counts from 0, and the counter moves only
        // when the key is new.
        auto [it, inserted] = Numbers.try_emplace({kind, key}, int32_t(0));
        if (inserted) it->second = Counts[kind]++;
        return inserted;
    }
    std::string NumberOf(char kind, const void* object) {
        Met(kind, reinterpret_cast<intptr_t>(object));
        return Seen(kind, reinterpret_cast<intptr_t>(object));
    }
    // Call Met for the key first: for an unknown key the map would add an entry with number 0,
    // which may already belong to another object.
    std::string Seen(char kind, intptr_t key) { return IntToStr(Numbers[{kind, key}]); }

    TDoc* Doc;
    std::map<std::pair<char, intptr_t>, int32_t> Numbers;
    std::map<char, int32_t> Counts;
};

// Fonts and colours are put into words; other attributes appear as their stored number. An
// undefined value is "?", which CharFormatText can reach only when it compares with a base.
std::string CharAttrValue(int32_t n, int32_t v, TDumpNames& names) {
    if (v == kUndefined32) return "?";
    switch (n) {
        case kCharFont: return names.Font(v);
        case kCharUnderlineColor:
        case kCharColor:
        case kCharHighlight: return Colour(v);
        default: return IntToStr(v);
    }
}

// Tab tables, lists and border sets go through names, which also queues their definitions.
// Printing a format therefore changes the numbers given afterwards, and the order of the calls
// decides the numbering.
std::string ParAttrValue(int32_t n, const TParFormat& f, TDumpNames& names) {
    if (IsParAttrUndefined(f, n)) return "?";
    const int32_t v = GetParAttr(f, n);
    switch (n) {
        case kParTabTable: return names.TabTable(v);
        case kParList: return names.List(v);
        case kParBorders: return names.BorderSet(v);
        case kParShading: return Colour(v);
        default: return IntToStr(v);
    }
}

// Works in two ways. With a base it lists the attributes that differ from it, an undefined one as
// "?"; without one it lists the attributes that are defined. Size 24 against a base of size 20
// gives "size 24" and nothing for the equal attributes. An empty result means there is nothing to
// tell, and some callers then drop the line.
std::string CharFormatText(const TCharFormat& f, const TCharFormat* base, TDumpNames& names, int32_t options = 0) {
    std::string out;
    for (int32_t n = 0; n < kCharAttrCount; ++n) {
        if (base ? f[n] == (*base)[n] : f[n] == kUndefined32) continue;
        if (n == kCharStyle && (options & kDumpNoCharStyle)) continue;
        if (!out.empty()) out += ", ";
        out += kCharAttrNames[n];
        out += ' ';
        out += CharAttrValue(n, f[n], names);
    }
    return out;
}

// The paragraph counterpart of CharFormatText, with the same two ways of choosing attributes. No
// option reaches it, so a caller that wants an attribute left out must clear it in the format
// beforehand, as Styles does.
std::string ParFormatText(const TParFormat& f, const TParFormat* base, TDumpNames& names) {
    std::string out;
    for (int32_t n = 0; n < kParAttrCount; ++n) {
        if (base ? GetParAttr(f, n) == GetParAttr(*base, n) : IsParAttrUndefined(f, n)) continue;
        if (!out.empty()) out += ", ";
        out += kParAttrNames[n];
        out += ' ';
        out += ParAttrValue(n, f, names);
    }
    return out;
}

// The names stand in braces. ParText puts a backslash before a brace that belongs to the text, so
// a typed "{tab}" reads \{tab\} and cannot be mistaken for a tab.
std::string SpecialCharText(int32_t kind) {
    switch (kind) {
        case kCharParEnd: return "{par}";
        case kCharColumnBreak: return "{column-break}";
        case kCharLineBreak: return "{line-break}";
        case kCharPageBreak: return "{page-break}";
        case kCharTab: return "{tab}";
        case kCharNonBreakingSpace: return "{nbsp}";
        case kCharNonBreakingHyphen: return "{nb-hyphen}";
        case kCharOptionalHyphen: return "{opt-hyphen}";
        case kCharNoteNumber: return "{note-number}";
        default: return Format("{special %d}", {kind});
    }
}

// A field marker met in the text: the field, start or end, and the position.
struct TFieldMark {
    const TField* Field;
    bool Start;
    // Counted in text positions, not bytes: attribute escapes in front of the marker add nothing,
    // and a surrogate pair adds two.
    int32_t Position;
};

// The code of an attribute escape is the attribute number, so it also indexes the name table:
// attribute 2 with value 1 gives "{bold 1}". The remaining codes are tested after that. Sections,
// rows, shapes and fields are named through names, which may hand out a new number.
std::string EscapeText(uint8_t code, int32_t value, TDumpNames& names) {
    if (IsAttributeCode(code))
        return std::string("{") + kCharAttrNames[code] + ' ' + CharAttrValue(code, value, names) + '}';
    switch (code) {
        case kEscSpecialChar: return SpecialCharText(value & 0xFF);
        case kEscSectionBreak: return "{section-break " + names.Section(value) + "}";
        case kEscCellEnd: return "{cell}";
        case kEscRowEnd: return "{row " + names.Row(value) + "}";
        case kEscObject: return "{object " + names.Shape(value) + "}";
        case kEscFieldStart: return "{field " + names.Field(value) + "}";
        case kEscFieldEnd: return "{/field " + names.Field(value) + "}";
        default: return Format("{code %d %d}", {int(code), value});
    }
}

// The text of a paragraph with its escapes named; the field markers are
// added to marks (with their positions) when it is given.
// With noteEnd (the last paragraph of a note, under kDumpNoteEndsAsWritten)
// the attribute escapes in front of the paragraph end are left out.
std::string ParText(const TPar& par, TDumpNames& names, int32_t options = 0, std::vector<TFieldMark>* marks = nullptr,
                    bool noteEnd = false) {
    std::string out;
    const TMemory& t = *par.Text;
    // Attribute escapes not yet shown: with kDumpEscapeChanges a run of them
    // is shown as the changes it makes to the format in force.
    TCharFormat inForce = DefaultCharFormat();
    std::vector<std::pair<uint8_t, int32_t>> pending;
    std::string pendingMarks;  // field markers inside such a run
    // Writes what has been held back, and must run before anything that takes its place in the
    // text, so that formatting stands in front of the characters it applies to. Held-back field
    // markers come out before the attributes: bold, field start, italic becomes field start, bold,
    // italic, and the place of a marker within such a run makes no difference.
    const auto flush = [&] {
        out += pendingMarks;
        pendingMarks.clear();
        if (pending.empty()) return;
        if (options & kDumpEscapeChanges) {
            TCharFormat after = inForce;
            // A later escape for the same attribute replaces an earlier one. If bold is off, the
            // run "bold 1, bold 0" ends where it began and shows nothing.
            for (const auto& [code, value] : pending) after[code] = value;
            for (int32_t n = 0; n < kCharAttrCount; ++n) {
                // Changes come out in the order of the attribute numbers, not in the order
                // written. A character style change that is left out here is still taken over into
                // inForce below.
                if (after[n] == inForce[n] || (n == kCharStyle && (options & kDumpNoCharStyle))) continue;
                out += EscapeText(uint8_t(n), after[n], names);
            }
            inForce = after;
        } else {
            for (const auto& [code, value] : pending)
                if (code != kCharStyle || !(options & kDumpNoCharStyle)) out += EscapeText(code, value, names);
        }
        pending.clear();
    };
    // The byte offset and the text position move separately. Both are declared outside the try
    // block, because the handler reports the byte offset.
    int32_t at = 0;
    int32_t position = 0;
    try {
        while (at < t.Size) {
            const int32_t size = ItemSizeAt(t, at);
            // An item of two bytes is a plain UTF-16 code unit; any other size is an escape with a
            // code and a value.
            if (size == 2) {
                flush();
                const char16_t c = ReadUnit(t.Data + at);
                if (c == u'{' || c == u'}' || c == u'\\') {
                    out += '\\';
                    out += char(c);
                } else if (c >= 0xD800 && c <= 0xDBFF && at + 4 <= t.Size && ReadUnit(t.Data + at + 2) >= 0xDC00 &&
                           ReadUnit(t.Data + at + 2) <= 0xDFFF) {
                    // The test above has made sure that two more bytes exist before the low half
                    // is read. Both steps below account for that half; the common steps at the end
                    // of the branch and of the loop account for the high one, so a pair moves 4
                    // bytes and 2 positions.
                    const char16_t low = ReadUnit(t.Data + at + 2);
                    AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                    at += 2;
                    ++position;
                } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
                    out += Format("\\u{%.4x}", {unsigned(c)});
                } else {
                    AppendUtf8(out, c);
                }
                ++position;
            } else {
                const uint8_t code = EscapeCode(t.Data + at);
                const int32_t value = EscapeValue(t.Data + at);
                if (IsAttributeCode(code)) {
                    pending.emplace_back(code, value);
                } else if (IsFieldMarkerCode(code) && (options & kDumpEscapeChanges)) {
                    // The marker waits with the run of attributes, but its mark is recorded at
                    // once. That gives the right position, since attributes do not move it. A
                    // handle that leads to no field is shown in the text and leaves no mark.
                    pendingMarks += EscapeText(code, value, names);
                    if (marks)
                        if (const TField* f = HandleTo<TField>(THandle(value)))
                            marks->push_back({f, code == kEscFieldStart, position});
                } else {
                    // Only the attributes are thrown away; field markers held back in the same run
                    // are still written by the flush that follows.
                    if (noteEnd && code == kEscSpecialChar && (value & 0xFF) == kCharParEnd) pending.clear();
                    flush();
                    out += EscapeText(code, value, names);
                    if (marks && IsFieldMarkerCode(code))
                        if (const TField* f = HandleTo<TField>(THandle(value)))
                            marks->push_back({f, code == kEscFieldStart, position});
                    if (IsPositionCode(code)) ++position;
                }
            }
            at += size;
        }
        // Attributes and markers at the very end have no character after them to trigger the
        // flush.
        flush();
    } catch (const EDamagedParagraph&) {
        // What was read before the damage is kept, followed by the byte offset of the item where
        // reading stopped. The exception ends here, so one damaged paragraph does not stop the
        // dump of the others.
        flush();
        out += Format("{damaged at byte %d}", {at});
    }
    return out;
}

class TDumper {
public:
    TDumper(TDoc& doc, int32_t options) : Doc(doc), Options(options), Names(&doc) {}

    // The order of the calls matters. Number comes first, because the other parts ask for its
    // numbers. Lists comes after the parts that mention lists and before Shapes, as a level may
    // name a picture bullet. Tab tables and border sets close the dump, since styles, paragraphs
    // and list levels can all add to them. The text is moved out at the end, so a dumper serves
    // for one run.
    std::string Run() {
        Doc.RebuildSectionIndex();
        Number();
        Document();
        Styles();
        Sections();
        Paragraphs();
        Fields();
        Rows();
        Lists();
        Shapes();
        TabTables();
        BorderSets();
        return std::move(Out);
    }

private:
    void Line(int32_t indent, const std::string& text) {
        Out.append(size_t(indent) * 2, ' ');
        Out += text;
        Out += '\n';
    }

    // Shows whole seconds; two times that differ by less within the same second read alike.
    static std::string Time(TDateTime t) {
        const SYSTEMTIME s = DateTimeToSystemTime(t);
        return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d",
                      {int(s.wYear), int(s.wMonth), int(s.wDay), int(s.wHour), int(s.wMinute), int(s.wSecond)});
    }

    // A header or footer field that holds one paragraph with nothing but its
    // paragraph mark, as the writer finds empty text blocks.
    bool IsEmptyTextBlock(const TField* f) {
        if (!f || f->Class != kFieldHeaderFooter) return false;
        // Reads Marks, so it gives an answer only after the first loop of Number has filled it. A
        // block with a missing marker has -1 as a paragraph and does not count as empty.
        const auto [start, end] = MarkParagraphs(f);
        return start >= 0 && start == end && Doc.Par(start)->Length <= 1;
    }

    // The paragraphs of the field's start and end markers; -1 for a marker
    // the text does not hold.
    std::pair<int32_t, int32_t> MarkParagraphs(const TField* f) {
        const auto it = Marks.find(f);
        if (it == Marks.end()) return {-1, -1};
        return {it->second.StartPar, it->second.EndPar};
    }

    // Finds the field markers, the paragraphs and fields the dump leaves out
    // and numbers the others.
    void Number() {
        for (int32_t i = 0; i < Doc.Pars.Count; ++i) {
            std::vector<TFieldMark> marks;
            // These names are thrown away after each paragraph. With the real ones, shapes and
            // other objects would get their numbers here, before the dump mentions them. The
            // options are 0, so no marker is held back.
            TDumpNames scratch(&Doc);
            ParText(*Doc.Par(i), scratch, 0, &marks);
            for (const TFieldMark& m : marks) {
                // A new entry starts with -1 for both paragraphs, which tells "not found yet". The
                // first start and the first end win; a repeated marker of the same field changes
                // nothing.
                TMarkPlace& place = Marks[m.Field];
                if (m.Start && place.StartPar < 0) {
                    place.StartPar = i;
                    place.Start = m.Position;
                } else if (!m.Start && place.EndPar < 0) {
                    place.EndPar = i;
                    place.End = m.Position;
                }
            }
        }
        // A note's last paragraph is the one that holds the end marker of its text field.
        // Paragraphs looks it up to decide whether ParText gets noteEnd.
        for (const auto& [field, place] : Marks)
            if (field->Class == kFieldNoteText && place.EndPar >= 0) NoteEnds.insert(place.EndPar);
        std::vector<bool> leftOutPar(size_t(Doc.Pars.Count), false);
        std::map<const TField*, bool> leftOutField;
        if ((Options & kDumpNoEmptyFirstHeaders) && Doc.Sections.Count > 0) {
            const TSection& first = *Doc.Sections.Item(0);
            // Only the first section is looked at. Slots without a block are null, which
            // IsEmptyTextBlock answers with false.
            for (const TField* f : first.HeaderFooter) {
                if (!IsEmptyTextBlock(f)) continue;
                leftOutField[f] = true;
                const int32_t par = MarkParagraphs(f).first;
                leftOutPar[size_t(par)] = true;
                // Counted per story, so that Document can take these paragraphs off its totals.
                ++LeftOutPars[Doc.StoryOfPar(par)];
            }
        }
        // Numbers run on without gaps: of five paragraphs with the fourth left out, the numbers
        // are 0, 1, 2, -1, 3. A document that lacks the empty block then gives the same numbers.
        Names.ParNumbers.assign(size_t(Doc.Pars.Count), -1);
        for (int32_t i = 0; i < Doc.Pars.Count; ++i)
            if (!leftOutPar[size_t(i)]) Names.ParNumbers[size_t(i)] = Names.ParCount++;
        int32_t n = 0;
        for (int32_t i = 0; i < Doc.Fields.Count; ++i) {
            const TField* f = Doc.Fields.Item(i);
            // Fields follow the same rule: -1 for one left out, and the next field takes the
            // number it would have had.
            Names.FieldNumbers[f] = leftOutField.count(f) ? -1 : n++;
        }
        // Rows in the order of the list; as written, in the order the text
        // holds them (the writer writes each at its row end), the others
        // after them.
        if (Options & kDumpRowsAsWritten)
            for (int32_t i = 0; i < Doc.Pars.Count; ++i)
                if (const TTableRow* r = IsRowEndPar(Doc, i) ? TableRowOf(Doc, i) : nullptr)
                    if (Names.RowNumbers.emplace(r, int32_t(Names.RowOrder.size())).second) Names.RowOrder.push_back(r);
        // Adds the rows not numbered yet; without the option that is the whole list in its own
        // order. The number is the size of RowOrder before the row is added, so RowOrder[i] is the
        // row called Ri, which Rows relies on. A row already present is refused by emplace and
        // keeps its number.
        for (int32_t i = 0; i < Doc.TableRows.Count; ++i)
            if (Names.RowNumbers.emplace(Doc.TableRows.Item(i), int32_t(Names.RowOrder.size())).second)
                Names.RowOrder.push_back(Doc.TableRows.Item(i));
    }

    void Document() {
        Line(0, "document");
        int32_t c[kStoryCount];
        // The paragraphs left out are not counted, so these totals agree with the paragraphs
        // printed below.
        for (int32_t k = 0; k < kStoryCount; ++k) c[k] = Doc.StoryParCounts[k] - LeftOutPars[k];
        Line(1,
             Format("stories: main %d, footnotes %d, endnotes %d, headers and footers %d", {c[0], c[1], c[2], c[3]}));
        Line(1, Format("default tab stop: %d", {Doc.DefaultTabStop}));
        Line(1, "footnote marks: " + CharFormatText(Doc.NoteFormats[0], nullptr, Names, Options));
        Line(1, "endnote marks: " + CharFormatText(Doc.NoteFormats[1], nullptr, Names, Options));
        Line(1, Format("note separator: %d", {int(Doc.NoteSeparator)}));
        const THyphOptions& h = Doc.HyphOptions;
        Line(1, Format("hyphenation: auto %d, capitals %d, zone %d, limit %d",
                       {int(h.Auto), int(h.Capitals), h.Zone, h.Limit}));
        const TDocProps& p = Doc.Props;
        const std::pair<const char*, const std::u16string*> props[] = {
                {"title", &p.Title},       {"subject", &p.Subject},   {"author", &p.Author},
                {"manager", &p.Manager},   {"company", &p.Company},   {"category", &p.Category},
                {"keywords", &p.Keywords}, {"comments", &p.Comments}, {"last saved by", &p.LastSavedBy}};
        // An empty property gives no line, so the dump does not tell it from one that was never
        // set.
        for (const auto& [name, value] : props)
            if (!value->empty()) Line(1, std::string(name) + ": " + Quoted(*value));
        if (!(Options & kDumpNoTimes)) {
            Line(1, "created: " + Time(p.CreationTime));
            Line(1, "modified: " + Time(p.ModificationTime));
        }
    }

    void Styles() {
        Line(0, Format("styles: %d", {Doc.Styles.Count}));
        std::vector<TCharFormat> resolvedChars;
        std::vector<TParFormat> resolvedPars;
        // Filled only under this option, with one entry for each style at the style's own index.
        // The loop reads them under the same condition.
        if (Options & kDumpStyleFormatsResolved) ResolveSheetFormats(Doc.Styles, resolvedChars, resolvedPars, 0);
        for (int32_t i = 0; i < Doc.Styles.Count; ++i) {
            const TStyle& s = *Doc.Styles.Style(i);
            std::u16string name = s.Name, shown = s.DisplayName;
            // Both names are changed before they are compared below, so names that differ only in
            // the case of A to Z no longer bring a "shown as". Letters outside that range stay as
            // they are.
            if ((Options & kDumpStyleNamesAsWritten) && s.RtfNameInLowerCase())
                for (std::u16string* text : {&name, &shown})
                    for (char16_t& ch : *text)
                        if (ch >= u'A' && ch <= u'Z') ch = char16_t(ch + 32);
            std::string head = Format("%d %s", {i, Quoted(name)});
            if (shown != name) head += " shown as " + Quoted(shown);
            if (s.BuiltIn >= 0) head += Format(" (built-in %d)", {s.BuiltIn});
            head += ": base " + (s.BaseStyle >= 0 ? IntToStr(s.BaseStyle) : std::string("none"));
            head += Format(", next %d", {s.NextStyle});
            if (s.HotKey != 0) head += Format(", hot key %d", {s.HotKey});
            Line(1, head);
            if (Options & kDumpStyleFormatsResolved) {
                TCharFormat c = resolvedChars[size_t(i)];
                TParFormat p = resolvedPars[size_t(i)];
                // Attributes equal to the defaults are taken out, so a style that states a default
                // value itself reads like one that merely ends up with it.
                ExcludeEqualCharAttrs(c, DefaultCharFormat());
                ExcludeEqualParAttrs(p, DefaultParFormat());
                // The outline level is dropped when it is 9 or when the style is a heading style,
                // and the style attribute below is dropped for every style. Differences in these
                // do not count in the resolved form.
                if (!IsParAttrUndefined(p, kParOutlineLevel) && (p.OutlineLevel == 9 || IsHeadingStyle(s)))
                    ClearParAttr(p, kParOutlineLevel);
                ClearParAttr(p, kParStyle);
                Line(2, "complete char: " + CharFormatText(c, nullptr, Names, Options));
                Line(2, "complete par: " + ParFormatText(p, nullptr, Names));
            } else {
                Line(2, "char: " + CharFormatText(s.CharFormat, nullptr, Names, Options));
                Line(2, "par: " + ParFormatText(s.ParFormat, nullptr, Names));
            }
        }
    }

    void Sections() {
        Line(0, Format("sections: %d", {Doc.Sections.Count}));
        for (int32_t i = 0; i < Doc.Sections.Count; ++i) {
            const TSection& s = *Doc.Sections.Item(i);
            const TSectionFormat& f = s.Format;
            const bool asWritten = Options & kDumpColumnsAsWritten;
            // With one column or none there is no space between columns, so as written the stored
            // gap is replaced by "-" and cannot cause a difference.
            const std::string gap = asWritten && f.ColumnCount <= 1 ? std::string("-") : IntToStr(f.ColumnGap);
            // Par returns the number with a leading P, which substr(1) cuts off: P0 and P12 give
            // "paragraphs 0..12". For a paragraph left out, "-" remains.
            Line(1, Format("S%d: paragraphs %s..%s, break %d, columns %d%s, gap %s, line %d",
                           {i, Names.Par(s.FirstPar).substr(1), Names.Par(s.LastPar).substr(1), int(f.BreakByte()),
                            f.ColumnCount, f.EqualColumns ? " equal" : "", gap, f.ColumnLine}));
            // The count is checked against kMaxColumns before it is used to index Columns; outside
            // the range the widths are left out, while the line above still shows the count.
            if (!f.EqualColumns && f.ColumnCount >= 1 && f.ColumnCount <= kMaxColumns) {
                std::string columns;
                for (int32_t k = 0; k < f.ColumnCount; ++k) {
                    // As written, the gap after the last column is "-", since no column follows
                    // it: widths 3000 and 4000 with a gap of 720 give "3000+720 4000+-".
                    const bool last = k == f.ColumnCount - 1;
                    columns +=
                            Format("%s%d+%s", {k ? " " : "", f.Columns[k].Width,
                                               asWritten && last ? std::string("-") : IntToStr(f.Columns[k].GapAfter)});
                }
                Line(2, "column widths: " + columns);
            }
            const TPageParams& p = s.PageParams;
            Line(2, Format("page: %d x %d, margins %d %d %d %d, header %d, footer %d, text width %d",
                           {p[kPageWidth], p[kPageHeight], p[kMarginLeft], p[kMarginRight], p[kMarginTop],
                            p[kMarginBottom], p[kHeaderDistance], p[kFooterDistance], p[kTextWidth]}));
            std::string others;
            for (int32_t k = 0; k < kPageParamCount; ++k) {
                // Skips the values the page line has shown, and those that are 0. It tests ranges
                // of indexes, so a parameter added between kMarginLeft and kFooterDistance, or
                // before kPageHeight, appears nowhere unless it is also put into the page line.
                // The others are named by index, as in "v20 5".
                if (k <= kPageHeight || (k >= kMarginLeft && k <= kFooterDistance) || k == kTextWidth || p[k] == 0)
                    continue;
                others += Format("%sv%d %d", {others.empty() ? "" : ", ", k, p[k]});
            }
            if (!others.empty()) Line(2, "page values: " + others);
            // A negative start means that the numbering runs on from the section before.
            Line(2, Format("page numbers: format %d, %s",
                           {int(s.PageNumberFormat), s.PageNumberStart < 0 ? std::string("continued")
                                                                           : Format("from %d", {s.PageNumberStart})}));
            const std::pair<const char*, const TNoteSettings*> notes[] = {{"footnotes", &s.FootnoteSettings},
                                                                          {"endnotes", &s.EndnoteSettings}};
            for (const auto& [name, n] : notes)
                Line(2, Format("%s: position %d, format %d, start %d, restart %d",
                               {name, n->Position, n->NumberFormat, n->Start, int(n->Restart)}));
            std::string slots;
            for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
                const TField* block = s.HeaderFooter[k];
                if (!block) continue;
                const std::string name = Names.FieldName(block);
                // A block left out of the dump is not mentioned here either. If no other slot is
                // filled the line reads "none", just as for a section without blocks.
                if (name == "F-") continue;
                slots += Format("%s%d %s", {slots.empty() ? "" : ", ", k, name});
            }
            Line(2, "headers and footers: " + (slots.empty() ? std::string("none") : slots));
        }
    }

    void Paragraphs() {
        Line(0, Format("paragraphs: %d", {Names.ParCount}));
        const TParFormat& base = DefaultParFormat();
        for (int32_t i = 0; i < Doc.Pars.Count; ++i) {
            if (Names.ParNumbers[size_t(i)] < 0) continue;
            const TPar& par = *Doc.Par(i);
            // Looked up by the index in the document, not by the dump's number; the two differ
            // after a paragraph left out.
            const bool noteEnd = (Options & kDumpNoteEndsAsWritten) && NoteEnds.count(i);
            Line(1, Names.Par(i) + " " + kStoryNames[Doc.StoryOfPar(i)] + ": " +
                            ParText(par, Names, Options, nullptr, noteEnd));
            // Compared with the default format, so a paragraph without settings of its own gets no
            // second line.
            const std::string format = ParFormatText(par.Format, &base, Names);
            if (!format.empty()) Line(2, "format: " + format);
        }
    }

    // Gives P3:5 for position 5 in paragraph 3, and "?" for a marker that was not found.
    std::string Place(int32_t par, int32_t position) const {
        return par < 0 ? std::string("?") : Names.Par(par) + ":" + IntToStr(position);
    }

    void Fields() {
        // One block may serve several sections. Its slots are strung together, so it can read
        // "header/footer S0 slot 1 S1 slot 1".
        std::map<const TField*, std::string> blocks;  // the header/footer slots of the text blocks
        for (int32_t i = 0; i < Doc.Sections.Count; ++i) {
            const TSection& s = *Doc.Sections.Item(i);
            for (int32_t k = 0; k < kHeaderFooterSlots; ++k)
                if (s.HeaderFooter[k]) blocks[s.HeaderFooter[k]] += Format(" S%d slot %d", {i, k});
        }
        int32_t count = 0;
        // Counts the fields that have a number; those left out are -1 and add 0.
        for (const auto& [field, number] : Names.FieldNumbers) count += number >= 0;
        Line(0, Format("fields: %d", {count}));
        for (int32_t i = 0; i < Doc.Fields.Count; ++i) {
            const TField& f = *Doc.Fields.Item(i);
            const std::string name = Names.FieldName(&f);
            if (name == "F-") continue;
            std::string text = name + ": ";
            switch (f.Class) {
                case kFieldInstruction:
                    text += Format("field type %d %s, instruction %s",
                                   {int(f.Type), std::string(FieldTypeName(f.Type)), Quoted(f.Text)});
                    break;
                case kFieldBookmark:
                    text += "bookmark " + Quoted(f.Text) + (f.IsHiddenBookmark() ? " hidden" : "");
                    break;
                case kFieldNoteText:
                    text += f.NoteKind ? "endnote text" : "footnote text";
                    if (f.Linked) text += ", mark " + Names.FieldName(f.Linked);
                    break;
                case kFieldNoteMark:
                    text += "note mark";
                    if (f.FieldFlags & kFieldAutoNumbered) text += " auto-numbered";
                    if (f.Linked) text += ", text " + Names.FieldName(f.Linked);
                    break;
                case kFieldNoteNumber: text += "note number"; break;
                case kFieldHeaderFooter:
                    text += "header/footer" + (blocks.count(&f) ? blocks[&f] : std::string(" of no section"));
                    break;
                case kFieldLocked: text += "locked"; break;
                // An object that is missing or not a shape becomes null in the cast and reads
                // "gone". A shape that no earlier line named gets its number here.
                case kFieldShapeAnchor: text += "anchor of " + Names.ShapeName(dynamic_cast<TShape*>(f.Object)); break;
                case kFieldDropCap: text += "drop cap"; break;
                default: text += Format("class %d type %d", {int(f.Class), int(f.Type)}); break;
            }
            if (f.Class != kFieldInstruction && f.Type != 0) text += Format(", type %d", {int(f.Type)});
            const auto it = Marks.find(&f);
            if (it == Marks.end()) {
                text += ", not in the text";
            } else {
                const TMarkPlace& m = it->second;
                // When only one of the two markers was found, the other side is "?", as in
                // "P3:5..?".
                text += ", " + Place(m.StartPar, m.Start) + ".." + Place(m.EndPar, m.End);
            }
            Line(1, text);
        }
    }

    static std::string BorderText(const TBorder& b) {
        return Format("style %d width %d colour %s spacing %d", {b.Style, b.Width, Colour(b.Color), b.Spacing});
    }

    // "name style .. " for every side that has a border. A border of style
    // "none" and one never set (all zero) show nothing; with asWritten
    // neither does one of style 0 and width 0, which the writer leaves out.
    static std::string BordersText(const TBorder* borders, int32_t count, const char* const* sides,
                                   bool asWritten = false) {
        std::string out;
        for (int32_t i = 0; i < count; ++i) {
            const TBorder& b = borders[i];
            // A border of style 0 and width 0 with the colour value 255 is shown in the full dump,
            // because something was set, but not with asWritten.
            if (b.Style == kNoBorderStyle || (b.Style == 0 && b.Width == 0 && (asWritten || b.Color == 0))) continue;
            out += std::string(out.empty() ? "" : ", ") + sides[i] + " " + BorderText(borders[i]);
        }
        return out;
    }

    static std::string Padding(const int32_t* margins) {
        std::string out;
        for (int32_t k = 0; k < 4; ++k)
            out += (k ? " " : "") + (margins[k] == kUndefined32 ? std::string("?") : IntToStr(margins[k]));
        return out;
    }

    void Rows() {
        if (Doc.TableRows.Count == 0) return;
        const bool asWritten = Options & kDumpRowsAsWritten;
        static constexpr const char* kRowSides[] = {"left", "top", "right", "bottom", "inside-h", "inside-v"};
        static constexpr const char* kCellSides[] = {"left", "top", "right", "bottom"};
        Line(0, Format("rows: %d", {Doc.TableRows.Count}));
        // RowOrder is used rather than the document's own list, so that the index printed here is
        // the number under which the paragraphs name the row.
        for (int32_t i = 0; i < int32_t(Names.RowOrder.size()); ++i) {
            const TTableRow& r = *Names.RowOrder[size_t(i)];
            std::string head =
                    Format("R%d: left %d, gap %d, height %d, align %d, width %d",
                           {i, r.LeftEdge, r.DefaultMargins[kBorderLeft], r.HeightRule, r.Alignment, r.TableWidth});
            if (!asWritten) head += Format(" (type %d, preferred %d)", {r.WidthType, r.PreferredWidth});
            if (r.HeaderRow) head += ", header";
            if (r.NoBreak) head += ", no break";
            if (r.RelativeWidth) head += ", relative";
            head += ", padding " + Padding(r.DefaultMargins);
            head += ", shading " + Colour(r.BackgroundColor);
            if (!asWritten) {
                if (r.PatternColor != kUndefined32) head += ", pattern " + Colour(r.PatternColor);
                if (r.ShadingPercent != kUndefined32) head += Format(", shading %d", {r.ShadingPercent});
            }
            head += Format(", cells %d", {r.CellCount});
            Line(1, head);
            if (!asWritten) {
                // The row's own borders appear only in the full dump; as written, just the borders
                // of the cells are compared.
                const std::string borders = BordersText(r.Borders, 6, kRowSides);
                if (!borders.empty()) Line(2, "borders: " + borders);
            }
            // Cells store their right edge only, so a width is the distance from the edge before
            // it, starting at the left edge of the row. With left -108 and right edges 4500 and
            // 9000 the widths are 4608 and 4500.
            int32_t before = r.LeftEdge;
            for (int32_t c = 0; c < CellCountOf(r); ++c) {
                const TTableCell& cell = r.Cells[c];
                // Edges not yet placed are far from the left edge: the width wraps
                // rather than overflows.
                const auto width = int32_t(uint32_t(cell.RightEdge) - uint32_t(before));
                std::string text = Format("cell %d: right %d, width %d", {c, cell.RightEdge, width});
                before = cell.RightEdge;
                if (cell.MergeFirst)
                    text += ", merge first";
                else if (cell.Merged)
                    text += ", merged";
                if (cell.VerticalAlignment) text += Format(", vertical %d", {int(cell.VerticalAlignment)});
                if (cell.RelativeWidth) text += ", relative";
                if (cell.Span != 1) text += Format(", span %d", {cell.Span});
                bool ownPadding = false;
                int32_t padding[4];
                for (int32_t k = 0; k < 4; ++k) {
                    // One side of its own is enough to show the padding. As written, the other
                    // sides take the row's values: row defaults 108 0 108 0 and a cell value of 50
                    // for side 1 give "108 50 108 0", where the full dump has "? 50 ? ?". A cell
                    // with no value of its own shows nothing in either case.
                    ownPadding |= cell.Margins[k] != kUndefined32;
                    padding[k] = cell.Margins[k] == kUndefined32 && asWritten ? r.DefaultMargins[k] : cell.Margins[k];
                }
                if (ownPadding) text += ", padding " + Padding(padding);
                // The writer writes no cell shading of a system colour.
                if (cell.Shading != kAutoColor && !(asWritten && cell.Shading < 0))
                    text += ", shading " + Colour(cell.Shading);
                if (!asWritten) {
                    if (cell.PatternColor != kUndefined32) text += ", pattern " + Colour(cell.PatternColor);
                    if (cell.ShadingPercent != kUndefined32) text += Format(", shading %d", {cell.ShadingPercent});
                }
                const std::string borders = BordersText(cell.Borders, 4, kCellSides, asWritten);
                if (!borders.empty()) text += "; borders: " + borders;
                Line(2, text);
            }
        }
    }

    void Lists() {
        if (Names.Lists.empty()) return;
        Line(0, "lists");
        // Level formats may name further lists: the vector grows meanwhile.
        for (size_t k = 0; k < Names.Lists.size(); ++k) {
            const TAutoList* list = HandleTo<TAutoList>(THandle(Names.Lists[k]));
            if (!list) {
                Line(1, Format("L%d: gone", {int(k)}));
                continue;
            }
            Line(1, Format("L%d: %s", {int(k), list->SingleLevel ? "one level" : "nine levels"}));
            // The other eight levels of a single-level list are not used, so differences in them
            // do not show.
            const int32_t levels = list->SingleLevel ? 1 : kListLevelCount;
            for (int32_t i = 0; i < levels; ++i) {
                const TListLevel& l = list->Levels[i];
                std::string text = Format(
                        "level %d: start %d, format %d, align %d, text %s, follow %d",
                        {i, l.StartAt, l.NumberStyle, int(l.LabelAlignment), Quoted(l.NumberText), int(l.FollowChar)});
                if (l.NoRestart) text += ", no restart";
                if (l.LegalNumbering) text += ", legal";
                if (!l.TextBefore.empty() || !l.TextAfter.empty())
                    text += ", older text " + Quoted(l.TextBefore) + " " + Quoted(l.TextAfter);
                // May give the picture its number and queue it, which is why the lists are written
                // before the shapes.
                if (l.PictureBullet) text += ", picture " + Names.ShapeName(l.PictureBullet);
                if (l.DeferredPicture >= 0) text += Format(", deferred picture %d", {l.DeferredPicture});
                Line(2, text);
                const std::string c = CharFormatText(l.LabelCharFormat, nullptr, Names, Options);
                if (!c.empty()) Line(3, "char: " + c);
                const std::string p = ParFormatText(l.LabelParFormat, nullptr, Names);
                if (!p.empty()) Line(3, "par: " + p);
            }
        }
    }

    static std::string RectText(const TRect& r) { return Format("%d %d %d %d", {r.Left, r.Top, r.Right, r.Bottom}); }

    // Stands in for the content by its size and a hash of 16 hex digits; the buffer has one byte
    // more for the closing zero.
    static std::string Bytes(const std::vector<uint8_t>& data) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(DumpHash(data.data(), data.size())));
        return Format("%d bytes, hash %s", {int32_t(data.size()), std::string(hash)});
    }

    void Shapes() {
        // Shapes that nothing in the text names come last.
        for (int32_t i = 0; i < Doc.Shapes.Count; ++i) {
            TShape* s = Doc.Shapes.Item(i);
            // Applies to shapes not named so far. A removed shape that an earlier line has named
            // is already queued and is still printed.
            if ((Options & kDumpNoRemovedShapes) && (s->Flags & kShapeRemoved)) continue;
            if (std::find(Names.Shapes.begin(), Names.Shapes.end(), s) == Names.Shapes.end()) {
                // Called for its effect: it gives the shape the next number and queues it, so it
                // comes after those named earlier.
                Names.ShapeName(s);
                Unplaced.push_back(s);
            }
        }
        if (Names.Shapes.empty()) return;
        Line(0, "shapes");
        static constexpr const char* kKinds[] = {"metafile", "png", "jpeg", "svg"};
        for (size_t k = 0; k < Names.Shapes.size(); ++k) {
            const TShape& s = *Names.Shapes[k];
            std::string head = Format("O%d: type %d", {int(k), s.Props.GetValue(kSpShapeType)});
            if (std::find(Unplaced.begin(), Unplaced.end(), &s) != Unplaced.end()) head += ", not in the text";
            if (s.AnchorField) head += ", anchored by " + Names.FieldName(s.AnchorField);
            head += ", rect " + RectText(s.Rect);
            // A page rectangle of four zeros is not shown.
            if (s.PageRect.Left || s.PageRect.Top || s.PageRect.Right || s.PageRect.Bottom)
                head += ", page rect " + RectText(s.PageRect);
            head += Format(", layer %d", {int(s.Layer)});
            if (s.HorizontalRule) head += ", rule";
            Line(1, head);
            const TShapeProps& p = s.Props;
            std::string props = Format("natural %d x %d, scale %d x %d, wrap %d side %d, z %d, bounds %s",
                                       {p.NaturalWidth, p.NaturalHeight, p.ScaleX, p.ScaleY, p.WrapType, p.WrapSide,
                                        p.ZOrder, RectText(p.Bounds)});
            if (p.FitToWidth) props += Format(", fit scale %d", {p.FitScale});
            if (!p.WrapPolygon.empty()) {
                props += ", polygon";
                for (const TWrapPoint& w : p.WrapPolygon) props += Format(" (%d,%d)", {w.X, w.Y});
            }
            if (!p.Description.empty()) props += ", description " + Quoted(p.Description);
            Line(2, "props: " + props);
            std::string values;
            // A property without a known name is listed under its number, so its value still
            // counts in a comparison.
            for (const auto& [id, value] : p.Pairs()) {
                const std::string_view name = ShapePropNameOfId(id);
                values += (values.empty() ? "" : ", ") + (name.empty() ? IntToStr(id) : std::string(name)) + " " +
                          IntToStr(value);
            }
            if (!values.empty()) Line(2, "values: " + values);
            // At 96 pixels to the inch a pixel is 1440 / 96 = 15 twips, so 100 pixels give 1500.
            std::string picture = Format("picture: %d x %d pixels, %d x %d twips",
                                         {s.PictureWidth, s.PictureHeight, s.PictureWidth * 15, s.PictureHeight * 15});
            if (const TDocGraphic* g = s.Graphic.get(); g && !(Options & kDumpPicturesAsWritten)) {
                picture += ", ";
                // The kind is compared with 4 before it indexes kKinds; of the values beyond,
                // kPictureNone gives "none" and any other "?".
                picture += g->Kind < 4 ? kKinds[g->Kind] : g->Kind == kPictureNone ? "none" : "?";
                if (g->FromWmf) picture += " from wmf";
                if (g->Kind == kPictureMetafile)
                    picture += Format(", extent %d x %d, map mode %d", {g->ExtentX, g->ExtentY, g->MapMode});
                std::vector<uint8_t> data;
                static_cast<void>(g->ReadData(data));
                picture += ", " + Bytes(data);
            }
            Line(2, picture);
            if (!s.PictureData.empty() && !(Options & kDumpPicturesAsWritten))
                Line(2, "bullet picture: " + Bytes(s.PictureData));
        }
    }

    void TabTables() {
        if (Names.TabTables.empty()) return;
        Line(0, "tab tables");
        for (size_t k = 0; k < Names.TabTables.size(); ++k) {
            // The table may be null; the loop below then does not run, and the line says
            // "missing".
            const TTabTable* table = TabManager().Table(Names.TabTables[k]);
            std::string stops;
            for (int32_t i = 0; table && i < table->Count; ++i) {
                const TTabStop s = UnpackTabStop(table->Stop(i));
                static constexpr const char* kAlign[] = {"left", "centre", "right", "decimal", "bar"};
                // An alignment outside 0 to 4 has no name in the table and is shown as "?". The
                // leader is added only when it is not 0.
                stops += Format("%s%d %s", {i ? ", " : "", s.Position,
                                            s.Alignment >= 0 && s.Alignment <= 4 ? kAlign[s.Alignment] : "?"});
                if (s.Leader) stops += Format(" leader %d", {s.Leader});
            }
            Line(1, Format("T%d: ", {int(k)}) + (table ? stops : std::string("missing")));
        }
    }

    void BorderSets() {
        if (Names.BorderSets.empty()) return;
        Line(0, "border sets");
        static constexpr const char* kSides[] = {"left", "top", "right", "bottom", "inside"};
        for (size_t k = 0; k < Names.BorderSets.size(); ++k) {
            const TBorderSet set = GetBorderSet(Names.BorderSets[k]);
            const std::string sides = BordersText(set.Sides, 5, kSides);
            Line(1, Format("B%d: ", {int(k)}) + (sides.empty() ? std::string("none") : sides));
        }
    }

    // Where the start and end markers of a field stand. A paragraph of -1 means the marker was not
    // found, and its position then has no meaning.
    struct TMarkPlace {
        int32_t StartPar = -1;
        int32_t Start = 0;
        int32_t EndPar = -1;
        int32_t End = 0;
    };

    TDoc& Doc;
    int32_t Options;
    TDumpNames Names;
    std::string Out;
    std::map<const TField*, TMarkPlace> Marks;
    // Per story, the number of paragraphs the dump leaves out.
    int32_t LeftOutPars[kStoryCount] = {};
    std::set<int32_t> NoteEnds;  // the last paragraphs of notes
    // The shapes that no line before the shape list has named; they are marked "not in the text"
    // there.
    std::vector<const TShape*> Unplaced;
};

}  // namespace

// The 64-bit FNV-1a hash: each byte is combined by XOR before the multiplication, and the product
// wraps at 64 bits. With no data the result is the start value, so an empty picture shows "0
// bytes, hash cbf29ce484222325".
uint64_t DumpHash(const uint8_t* data, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string DumpDocument(TDoc& doc, int32_t options) { return TDumper(doc, options).Run(); }

// Equal means equal under these options: whatever they leave out, or the dump does not show, is
// not compared. Each document gets its own numbering, so differing handles and addresses do not
// matter.
bool SameDocuments(TDoc& a, TDoc& b, int32_t options) { return DumpDocument(a, options) == DumpDocument(b, options); }

// Works in two steps: field numbers become "F#", then the lines that define fields are dropped.
// "mark F12, text F3" becomes "mark F#, text F#". Dumps whose fields differ only in number then
// compare equal outside the field list; its heading with the count stays.
std::string DumpWithoutFieldNumbers(const std::string& dump) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto alnum = [&](char c) { return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    std::string named;
    named.reserve(dump.size());
    for (size_t i = 0; i < dump.size(); ++i) {
        named += dump[i];
        // The F must begin a word, so the F in "RTF8" is left alone.
        const bool starts = dump[i] == 'F' && (i == 0 || !alnum(dump[i - 1]));
        if (!starts || i + 1 >= dump.size() || !digit(dump[i + 1])) continue;
        size_t j = i + 1;
        while (j < dump.size() && digit(dump[j])) ++j;
        // Digits that run into a letter, as in "F1a", are no field number. Nothing has been
        // skipped yet, so the loop goes on to copy them unchanged.
        if (j < dump.size() && alnum(dump[j])) continue;
        named += '#';
        // The loop's own step then leads to the first character after the digits.
        i = j - 1;
    }
    std::string out;
    out.reserve(named.size());
    for (size_t start = 0; start < named.size();) {
        size_t end = named.find('\n', start);
        // The line end belongs to its line, so a dropped line leaves no empty one behind. A last
        // line without a line end runs to the end of the text.
        end = end == std::string::npos ? named.size() : end + 1;
        // Two spaces are the indent of a field's definition, and after the first step its name is
        // always "F#:". Mentions of fields inside other lines do not match at the line start and
        // stay.
        if (named.compare(start, 5, "  F#:") != 0) out.append(named, start, end - start);
        start = end;
    }
    return out;
}

std::string DumpParText(const TPar& par) {
    // With no document and no numbering pass, fields, rows and sections appear as F?0, R?0 and
    // S?0. The numbers begin anew with each call, and the definitions of lists, shapes and tables
    // are not printed.
    TDumpNames names(nullptr);
    return ParText(par, names);
}

std::string DumpCharFormat(const TCharFormat& format, const TCharFormat* base) {
    // Without a base the attributes that are defined are listed; with one, those that differ from
    // it.
    TDumpNames names(nullptr);
    return CharFormatText(format, base, names);
}

std::string DumpParFormat(const TParFormat& format, const TParFormat* base) {
    // Lists, tab tables and border sets are numbered from 0 within this one call, so L0 in two
    // results need not be the same list.
    TDumpNames names(nullptr);
    return ParFormatText(format, base, names);
}

}  // namespace vlx
