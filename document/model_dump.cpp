// The model dump of a document.

#include "document/model_dump.h"

#include <map>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/font_manager.h"
#include "foundation/format.h"
#include "foundation/format_attributes.h"
#include "foundation/style_sheets.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"

namespace vlx {

namespace {

constexpr const char* kCharAttrNames[kCharAttrCount] = {
    "font",      "size",       "bold",  "italic",  "strike",  "double-strike", "underline", "underline-colour",
    "cstyle",    "small-caps", "caps",  "shadow",  "outline", "emboss",        "engrave",   "colour",
    "highlight", "script",     "scale", "spacing", "offset",  "kerning",       "language"};

constexpr const char* kParAttrNames[kParAttrCount] = {
    "first",       "left",  "spacing",   "rule",   "right",    "align",      "keep-next",       "keep-together",
    "page-before", "widow", "no-hyphen", "before", "after",    "contextual", "no-line-numbers", "style",
    "outline",     "tabs",  "list",      "level",  "in-table", "collapsed",  "borders",         "shading"};

constexpr const char* kStoryNames[] = {"main", "footnotes", "endnotes", "headers and footers", "none"};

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
    explicit TDumpNames(TDoc* doc) : Doc(doc) {}

    std::string Section(int32_t handle) {
        TSection* s = HandleTo<TSection>(THandle(handle));
        if (!s) return "gone";
        const int32_t i = Doc ? Doc->Sections.IndexOf(s) : -1;
        return i >= 0 ? Format("S%d", {i}) : "S?" + NumberOf('S', s);
    }
    std::string Field(int32_t handle) {
        TField* f = HandleTo<TField>(THandle(handle));
        if (!f) return "gone";
        const int32_t i = Doc ? Doc->Fields.IndexOf(f) : -1;
        return i >= 0 ? Format("F%d", {i}) : "F?" + NumberOf('F', f);
    }
    std::string Row(int32_t handle) {
        TTableRow* r = HandleTo<TTableRow>(THandle(handle));
        if (!r) return "gone";
        const int32_t i = Doc ? Doc->TableRows.IndexOf(r) : -1;
        return i >= 0 ? Format("R%d", {i}) : "R?" + NumberOf('R', r);
    }
    std::string Shape(int32_t handle) {
        TShape* s = HandleTo<TShape>(THandle(handle));
        return s ? "O" + NumberOf('O', s) : "gone";
    }
    std::string List(int32_t handle) {
        return handle == 0 ? "none" : "L" + NumberOf('L', reinterpret_cast<void*>(intptr_t(handle)));
    }
    std::string Font(int32_t handle) {
        const TRegFont* f = RegFontOf(THandle(handle));
        return f ? Quoted(f->Name) : "none";
    }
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

    std::vector<int32_t> TabTables;
    std::vector<int32_t> BorderSets;

private:
    // The number of an object by first meeting; true when this is the first.
    bool Met(char kind, intptr_t key) {
        auto [it, inserted] = Numbers.try_emplace({kind, key}, int32_t(0));
        if (inserted) it->second = Counts[kind]++;
        return inserted;
    }
    std::string NumberOf(char kind, const void* object) {
        Met(kind, reinterpret_cast<intptr_t>(object));
        return Seen(kind, reinterpret_cast<intptr_t>(object));
    }
    std::string Seen(char kind, intptr_t key) { return IntToStr(Numbers[{kind, key}]); }

    TDoc* Doc;
    std::map<std::pair<char, intptr_t>, int32_t> Numbers;
    std::map<char, int32_t> Counts;
};

std::string CharAttrValue(int32_t n, int32_t v, TDumpNames& names) {
    if (v == kUndefined32) return "?";
    switch (n) {
        case kCharFont:
            return names.Font(v);
        case kCharUnderlineColor:
        case kCharColor:
        case kCharHighlight:
            return Colour(v);
        default:
            return IntToStr(v);
    }
}

std::string ParAttrValue(int32_t n, const TParFormat& f, TDumpNames& names) {
    if (IsParAttrUndefined(f, n)) return "?";
    const int32_t v = GetParAttr(f, n);
    switch (n) {
        case kParTabTable:
            return names.TabTable(v);
        case kParList:
            return names.List(v);
        case kParBorders:
            return names.BorderSet(v);
        case kParShading:
            return Colour(v);
        default:
            return IntToStr(v);
    }
}

std::string CharFormatText(const TCharFormat& f, const TCharFormat* base, TDumpNames& names) {
    std::string out;
    for (int32_t n = 0; n < kCharAttrCount; ++n) {
        if (base ? f[n] == (*base)[n] : f[n] == kUndefined32) continue;
        if (!out.empty()) out += ", ";
        out += kCharAttrNames[n];
        out += ' ';
        out += CharAttrValue(n, f[n], names);
    }
    return out;
}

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

std::string SpecialCharText(int32_t kind) {
    switch (kind) {
        case kCharParEnd:
            return "{par}";
        case kCharColumnBreak:
            return "{column-break}";
        case kCharLineBreak:
            return "{line-break}";
        case kCharPageBreak:
            return "{page-break}";
        case kCharTab:
            return "{tab}";
        case kCharNonBreakingSpace:
            return "{nbsp}";
        case kCharNonBreakingHyphen:
            return "{nb-hyphen}";
        case kCharOptionalHyphen:
            return "{opt-hyphen}";
        case kCharNoteNumber:
            return "{note-number}";
        default:
            return Format("{special %d}", {kind});
    }
}

std::string ParText(const TPar& par, TDumpNames& names) {
    std::string out;
    const TMemory& t = *par.Text;
    int32_t at = 0;
    try {
        while (at < t.Size) {
            const int32_t size = ItemSizeAt(t, at);
            if (size == 2) {
                const char16_t c = ReadUnit(t.Data + at);
                if (c == u'{' || c == u'}' || c == u'\\') {
                    out += '\\';
                    out += char(c);
                } else if (c >= 0xD800 && c <= 0xDBFF && at + 4 <= t.Size && ReadUnit(t.Data + at + 2) >= 0xDC00 &&
                           ReadUnit(t.Data + at + 2) <= 0xDFFF) {
                    const char16_t low = ReadUnit(t.Data + at + 2);
                    AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                    at += 2;
                } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
                    out += Format("\\u{%.4x}", {unsigned(c)});
                } else {
                    AppendUtf8(out, c);
                }
            } else {
                const uint8_t code = EscapeCode(t.Data + at);
                const int32_t value = EscapeValue(t.Data + at);
                if (IsAttributeCode(code)) {
                    out += '{';
                    out += kCharAttrNames[code];
                    out += ' ';
                    out += CharAttrValue(code, value, names);
                    out += '}';
                } else {
                    switch (code) {
                        case kEscSpecialChar:
                            out += SpecialCharText(value & 0xFF);
                            break;
                        case kEscSectionBreak:
                            out += "{section-break " + names.Section(value) + "}";
                            break;
                        case kEscCellEnd:
                            out += "{cell}";
                            break;
                        case kEscRowEnd:
                            out += "{row " + names.Row(value) + "}";
                            break;
                        case kEscObject:
                            out += "{object " + names.Shape(value) + "}";
                            break;
                        case kEscFieldStart:
                            out += "{field " + names.Field(value) + "}";
                            break;
                        case kEscFieldEnd:
                            out += "{/field " + names.Field(value) + "}";
                            break;
                        default:
                            out += Format("{code %d %d}", {int(code), value});
                            break;
                    }
                }
            }
            at += size;
        }
    } catch (const EDamagedParagraph&) {
        out += Format("{damaged at byte %d}", {at});
    }
    return out;
}

class TDumper {
public:
    TDumper(TDoc& doc, int32_t options) : Doc(doc), Options(options), Names(&doc) {}

    std::string Run() {
        Doc.RebuildSectionIndex();
        Document();
        Styles();
        Sections();
        Paragraphs();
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

    static std::string Time(TDateTime t) {
        const SYSTEMTIME s = DateTimeToSystemTime(t);
        return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d",
                      {int(s.wYear), int(s.wMonth), int(s.wDay), int(s.wHour), int(s.wMinute), int(s.wSecond)});
    }

    void Document() {
        Line(0, "document");
        const int32_t* c = Doc.StoryParCounts;
        Line(1,
             Format("stories: main %d, footnotes %d, endnotes %d, headers and footers %d", {c[0], c[1], c[2], c[3]}));
        Line(1, Format("default tab stop: %d", {Doc.DefaultTabStop}));
        Line(1, "footnote marks: " + CharFormatText(Doc.NoteFormats[0], nullptr, Names));
        Line(1, "endnote marks: " + CharFormatText(Doc.NoteFormats[1], nullptr, Names));
        Line(1, Format("note separator: %d", {int(Doc.NoteSeparator)}));
        const THyphOptions& h = Doc.HyphOptions;
        Line(1, Format("hyphenation: auto %d, capitals %d, zone %d, limit %d",
                       {int(h.Auto), int(h.Capitals), h.Zone, h.Limit}));
        const TDocProps& p = Doc.Props;
        const std::pair<const char*, const std::u16string*> props[] = {
            {"title", &p.Title},       {"subject", &p.Subject},   {"author", &p.Author},
            {"manager", &p.Manager},   {"company", &p.Company},   {"category", &p.Category},
            {"keywords", &p.Keywords}, {"comments", &p.Comments}, {"last saved by", &p.LastSavedBy}};
        for (const auto& [name, value] : props)
            if (!value->empty()) Line(1, std::string(name) + ": " + Quoted(*value));
        if (!(Options & kDumpNoTimes)) {
            Line(1, "created: " + Time(p.CreationTime));
            Line(1, "modified: " + Time(p.ModificationTime));
        }
    }

    void Styles() {
        Line(0, Format("styles: %d", {Doc.Styles.Count}));
        for (int32_t i = 0; i < Doc.Styles.Count; ++i) {
            const TStyle& s = *Doc.Styles.Style(i);
            std::string head = Format("%d %s", {i, Quoted(s.Name)});
            if (s.DisplayName != s.Name) head += " shown as " + Quoted(s.DisplayName);
            if (s.BuiltIn >= 0) head += Format(" (built-in %d)", {s.BuiltIn});
            head += ": base " + (s.BaseStyle >= 0 ? IntToStr(s.BaseStyle) : std::string("none"));
            head += Format(", next %d", {s.NextStyle});
            if (s.HotKey != 0) head += Format(", hot key %d", {s.HotKey});
            Line(1, head);
            Line(2, "char: " + CharFormatText(s.CharFormat, nullptr, Names));
            Line(2, "par: " + ParFormatText(s.ParFormat, nullptr, Names));
        }
    }

    void Sections() {
        Line(0, Format("sections: %d", {Doc.Sections.Count}));
        for (int32_t i = 0; i < Doc.Sections.Count; ++i) {
            const TSection& s = *Doc.Sections.ItemAs<TSection>(i);
            const TSectionFormat& f = s.Format;
            Line(1, Format("S%d: paragraphs %d..%d, break %d, columns %d%s, gap %d, line %d",
                           {i, s.FirstPar, s.LastPar, int(f.BreakByte()), f.ColumnCount, f.EqualColumns ? " equal" : "",
                            f.ColumnGap, f.ColumnLine}));
            if (!f.EqualColumns && f.ColumnCount >= 1 && f.ColumnCount <= kMaxColumns) {
                std::string columns;
                for (int32_t k = 0; k < f.ColumnCount; ++k)
                    columns += Format("%s%d+%d", {k ? " " : "", f.Columns[k].Width, f.Columns[k].GapAfter});
                Line(2, "column widths: " + columns);
            }
            const TPageParams& p = s.PageParams;
            Line(2, Format("page: %d x %d, margins %d %d %d %d, header %d, footer %d, text width %d",
                           {p[kPageWidth], p[kPageHeight], p[kMarginLeft], p[kMarginRight], p[kMarginTop],
                            p[kMarginBottom], p[kHeaderDistance], p[kFooterDistance], p[kTextWidth]}));
            std::string others;
            for (int32_t k = 0; k < kPageParamCount; ++k) {
                if (k <= kPageHeight || (k >= kMarginLeft && k <= kFooterDistance) || k == kTextWidth || p[k] == 0)
                    continue;
                others += Format("%sv%d %d", {others.empty() ? "" : ", ", k, p[k]});
            }
            if (!others.empty()) Line(2, "page values: " + others);
            Line(2, Format("page numbers: format %d, %s",
                           {int(s.PageNumberFormat), s.PageNumberStart < 0 ? std::string("continued")
                                                                           : Format("from %d", {s.PageNumberStart})}));
            const std::pair<const char*, const TNoteSettings*> notes[] = {{"footnotes", &s.FootnoteSettings},
                                                                          {"endnotes", &s.EndnoteSettings}};
            for (const auto& [name, n] : notes)
                Line(2, Format("%s: position %d, format %d, start %d, restart %d",
                               {name, n->Position, n->NumberFormat, n->Start, int(n->Restart)}));
            std::string slots;
            for (int32_t k = 0; k < kHeaderFooterSlots; ++k)
                if (s.HeaderFooter[k])
                    slots += Format("%s%d %s",
                                    {slots.empty() ? "" : ", ", k, Names.Field(int32_t(s.HeaderFooter[k]->Handle))});
            Line(2, "headers and footers: " + (slots.empty() ? std::string("none") : slots));
        }
    }

    void Paragraphs() {
        Line(0, Format("paragraphs: %d", {Doc.Pars.Count}));
        const TParFormat& base = DefaultParFormat();
        for (int32_t i = 0; i < Doc.Pars.Count; ++i) {
            const TPar& par = *Doc.Par(i);
            Line(1, Format("P%d %s: ", {i, kStoryNames[Doc.StoryOfPar(i)]}) + ParText(par, Names));
            const std::string format = ParFormatText(par.Format, &base, Names);
            if (!format.empty()) Line(2, "format: " + format);
        }
    }

    void TabTables() {
        if (Names.TabTables.empty()) return;
        Line(0, "tab tables");
        for (size_t k = 0; k < Names.TabTables.size(); ++k) {
            const TTabTable* table = TabManager().Table(Names.TabTables[k]);
            std::string stops;
            for (int32_t i = 0; table && i < table->Count; ++i) {
                const TTabStop s = UnpackTabStop(table->Stop(i));
                static constexpr const char* kAlign[] = {"left", "centre", "right", "decimal", "bar"};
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
            std::string sides;
            for (int32_t i = 0; i < 5; ++i) {
                const TBorder& b = set.Sides[i];
                if (b.Style == kNoBorderStyle) continue;
                sides += Format("%s%s style %d width %d colour %s spacing %d",
                                {sides.empty() ? "" : ", ", kSides[i], b.Style, b.Width, Colour(b.Color), b.Spacing});
            }
            Line(1, Format("B%d: ", {int(k)}) + (sides.empty() ? std::string("none") : sides));
        }
    }

    TDoc& Doc;
    int32_t Options;
    TDumpNames Names;
    std::string Out;
};

}  // namespace

std::string DumpDocument(TDoc& doc, int32_t options) { return TDumper(doc, options).Run(); }

bool SameDocuments(TDoc& a, TDoc& b, int32_t options) { return DumpDocument(a, options) == DumpDocument(b, options); }

std::string DumpParText(const TPar& par) {
    TDumpNames names(nullptr);
    return ParText(par, names);
}

std::string DumpCharFormat(const TCharFormat& format, const TCharFormat* base) {
    TDumpNames names(nullptr);
    return CharFormatText(format, base, names);
}

std::string DumpParFormat(const TParFormat& format, const TParFormat* base) {
    TDumpNames names(nullptr);
    return ParFormatText(format, base, names);
}

}  // namespace vlx
