// Tables of contents: generating and regenerating them from the headings
// of the main text, their entries (a copy of the heading, a hyperlink to a
// bookmark on the heading, a page reference to it), their page-number
// layout and their styles "TOC Title" and "TOC 1" to "TOC 9".

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editing/table_of_contents.h"

#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/formatting.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "editing/bookmarks.h"
#include "editing/index_generation.h"
#include "editing/paste.h"
#include "editing/style_commands.h"
#include "formats/writer_output.h"
#include "foundation/char_classes.h"
#include "foundation/format.h"
#include "foundation/strings.h"
#include "foundation/tab_tables.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

// The copy option of the heading copy: the text with its formatting.
constexpr int32_t kCopyWithFormatting = 0x400;
// The message paragraph's font colour (dark red).
constexpr int32_t kTocMessageColor = 0xC0;

std::span<const uint8_t> Utf16Bytes(std::u16string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size() * 2};
}

bool IsTocStyle(const TStyle& style) { return style.BuiltIn >= kStyleTOC1 && style.BuiltIn <= kStyleTOC9; }

// The style's own outline level, resolved through its bases; without one
// a heading style's level, else 9 (body text).
int32_t ResolvedOutlineLevel(const TStyle& style) {
    TParFormat format = UndefinedParFormat();
    ResolveStyleFormats(style, nullptr, &format, kResolveFromUndefined);
    if (!IsParAttrUndefined(format, kParOutlineLevel)) return format.OutlineLevel;
    return IsHeadingStyle(style) ? style.BuiltIn - kStyleHeading1 : 9;
}

int32_t ResolvedLeftIndent(const TStyle& style) {
    TParFormat format = DefaultParFormat();
    ResolveStyleFormats(style, nullptr, &format, 0);
    return format.LeftIndent;
}

// The first bookmark whose start marker stands in the paragraph.
TField* FirstBookmarkStartingIn(const TPar& par) {
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
        if (ItemSizeAt(t, at) != kEscapeSize || EscapeCode(t.Data + at) != kEscFieldStart) continue;
        TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
        if (f && f->Class == kFieldBookmark) return f;
    }
    return nullptr;
}

// Column, line and page breaks, tabs and note numbers leave an entry.
bool LeavesEntry(char16_t c) { return (c >= kCharColumnBreak && c <= kCharTab) || c == kCharNoteNumber; }
bool BecomesBlank(char16_t c) { return c >= kCharColumnBreak && c <= kCharTab; }

// Object placeholders and the special characters before a heading's
// first character stay out of its bookmark.
bool IsPlaceholder(char16_t c) { return (c >= 2 && c <= 8) || c == kPlainObject; }

// "_" and the user-interface name of tables of contents, made a bookmark
// name: word delimiters, quotation characters and a leading digit become
// "_".
std::u16string TocBookmarkBase() {
    std::u16string name = u"_" + TxtW(TText::UndoTableOfContents);
    for (size_t i = 1; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (IsWordDelimiter(c) || c == u'"' || c == u'\'' || c == 0x201C || c == 0x201D || c == 0x2018 || c == 0x2019 ||
            c == 0xAB || c == 0xBB)
            name[i] = u'_';
    }
    if (name.size() > 1 && name[1] >= u'0' && name[1] <= u'9') name[1] = u'_';
    return name;
}

// The message shown instead of entries: why there are none and how to
// make headings.
std::u16string NoEntriesMessage(const TDoc& doc, const TTOC_Options& options, bool bookmarkMissing,
                                const std::vector<int32_t>& styleLevels, bool fromStyleList) {
    std::string text;
    const std::string bookmark = Utf16ToUtf8(options.Bookmark);
    if (bookmarkMissing)
        text = Format("The \"%s\" bookmark could not be found in this document.", {bookmark});
    else if (!options.Bookmark.empty())
        text = Format("No heading paragraphs can be found in the document fragment marked with bookmark \"%s\".",
                      {bookmark});
    else
        text = "No heading paragraphs can be found in this document.";
    std::string styles;
    if (fromStyleList) {
        for (size_t s = 0; s < styleLevels.size(); ++s) {
            if (styleLevels[s] == 0) continue;
            if (!styles.empty()) styles += ", ";
            styles += Utf16ToUtf8(doc.Styles.Style(int32_t(s))->DisplayName);
        }
    } else {
        styles = "commonly \"Heading 1\", \"Heading 2\", etc";
    }
    text += Format(" Please create headings by applying outline styles (%s).", {styles});
    return Utf8ToUtf16(text);
}

}  // namespace

int32_t PageNumberTabWidth(TDoc& doc, int32_t par) {
    const TSection* section = doc.SectionOfPar(par);
    if (!section) return 0;
    const int32_t text = section->PageParams[kTextWidth];
    const TSectionFormat& f = section->Format;
    if (f.ColumnCount <= 1) return text;
    if (!f.EqualColumns) return f.Columns[0].Width;
    const int64_t gaps = int64_t(f.ColumnGap) * (f.ColumnCount - 1);
    return int32_t(std::max<int64_t>(0, (text - gaps) / f.ColumnCount));
}

// ---- entries ----

namespace {

// The bookmark an entry links to: the heading's first, else a new one over
// its text (Make), named as suggested against the names taken.
struct THeadingMark {
    std::u16string Name;
    TDocRange Range;
    bool Make = false;
};

THeadingMark HeadingMark(TDoc& doc, int32_t heading, const TBookmarkNameTaken& taken) {
    THeadingMark mark;
    if (const TField* first = FirstBookmarkStartingIn(*doc.Par(heading))) {
        mark.Name = first->Text;
        return mark;
    }
    const int32_t textEnd = doc.ParLength(heading) - 1;
    int32_t from = 0;
    while (from < textEnd && IsPlaceholder(doc.Par(heading)->CharAt(from))) ++from;
    mark.Range = TDocRange{TDocPos{heading, from, 0, 0}, TDocPos{heading, textEnd, 0, 0}};
    mark.Name = SuggestBookmarkName(doc, mark.Range, taken);
    mark.Make = true;
    return mark;
}

// A character that the copy through RTF gives back as it is: not a
// control character, and none of those that reading RTF turns into special
// characters (no-break space, soft hyphen, non-breaking hyphen).
bool KeptThroughRtf(char16_t c) { return c >= 0x20 && c != 0x7F && c != 0xA0 && c != 0xAD && c != 0x2011; }

// Copies the text of a heading that holds nothing but such characters, in
// fonts other than symbol fonts, and bookmark markers, to `at`, as the copy
// through RTF would: the characters with their formats, less the character
// style (which RTF does not carry), in the document's default language when
// it has one, and no bookmarks. The copy through RTF costs a writing and a
// reading of the document's style sheet for every heading; this one costs
// the heading's text. False, changing nothing, for any other heading (tabs,
// breaks, objects, note marks, fields, headings in tables).
bool CopyPlainHeading(TDoc& doc, int32_t heading, int32_t length, const TDocPos& at) {
    if (IsTablePar(doc, heading) || IsTablePar(doc, at.Par)) return false;
    const TPar& par = *doc.Par(heading);
    const TMemory& t = *par.Text;
    const int32_t end = par.OffsetAfterPos(length - 1);
    TCharFormat format = DefaultCharFormat();
    TCharFormat written = DefaultCharFormat();
    TMemory stream;
    AppendCharFormatCodes(stream, written, nullptr);
    for (int32_t offset = 0; offset < end;) {
        const int32_t size = ItemSizeAt(t, offset);
        const uint8_t* item = t.Data + offset;
        offset += size;
        if (size == kEscapeSize) {
            const uint8_t code = EscapeCode(item);
            const int32_t value = EscapeValue(item);
            if (IsAttributeCode(code)) {
                if (value != kUndefined32) format[code] = value;
                continue;
            }
            const TField* field = IsFieldMarkerCode(code) ? HandleTo<TField>(THandle(value)) : nullptr;
            if (!field || field->Class != kFieldBookmark) return false;
            continue;
        }
        if (!KeptThroughRtf(char16_t(ReadUnit(item)))) return false;
        TCharFormat wanted = format;
        wanted[kCharStyle] = DefaultCharFormat()[kCharStyle];
        if (doc.DefaultLanguage != 0) wanted[kCharLanguage] = doc.DefaultLanguage;
        if (const TRegFont* font = RegFontOf(THandle(wanted[kCharFont])); font && font->Symbol) return false;
        if (!SameCharFormat(wanted, written)) {
            AppendCharFormatCodes(stream, wanted, &written);
            written = wanted;
        }
        stream.Append(item, size);
    }
    doc.Selection->Clear();
    doc.Caret = at;
    doc.InsertContent(stream, at, DocSettings.SmartCutPaste ? kInsertSmartSpaces : 0, uint8_t(doc.StoryOfPar(at.Par)),
                      0);
    return true;
}

void MakeHeadingBookmark(TDoc& doc, const THeadingMark& mark) {
    if (!mark.Make) return;
    const TDocRange& r = mark.Range;
    doc.Selection->SetRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
    doc.Caret = r.Start;
    InsertBookmark(doc, mark.Name);
    doc.Selection->Clear();
}

}  // namespace

void AddTocEntry(TDoc& doc, int32_t heading, int32_t entry, int32_t level, const TTOC_Options& options,
                 std::u16string_view name) {
    // 1. The heading's bookmark is made by the caller (the heading copy
    // leaves bookmarks out).

    // 2. The heading's text with its formatting, its list label in front.
    const TDocPos entryStart{entry, 0, 0, 0};
    const int32_t headingLength = doc.ParLength(heading) - 1;
    if (headingLength > 0 && !CopyPlainHeading(doc, heading, headingLength, entryStart)) {
        CopyOrMoveFragment(doc, nullptr, TDocPos{heading, 0, 0, 0}, TDocPos{heading, headingLength, 0, 0}, entryStart,
                           kCopyWithFormatting);
    }
    std::u16string label;
    doc.Par(heading)->ListLabelText(label);
    if (!label.empty()) {
        if (label.back() != u' ') label += u' ';
        doc.InsertText(Utf16Bytes(label), entryStart, 0);
    }

    // 3. Breaks, tabs and note numbers go; the breaks and tabs after the
    // start leave a blank.
    for (int32_t k = doc.ParLength(entry) - 2; k >= 0; --k) {
        const char16_t c = doc.Par(entry)->CharAt(k);
        if (!LeavesEntry(c)) continue;
        const TDocPos at{entry, k, 0, 0};
        doc.DeleteRange(at, kDeleteNoParMark, TDocPos{entry, k + 1, 0, 0});
        if (k > 0 && BecomesBlank(c)) doc.InsertText(Utf16Bytes(u" "), at, 0);
    }

    // 4. The separator and the page number's placeholder.
    const int32_t textEnd = doc.ParLength(entry) - 1;
    if (options.PageNumbers)
        doc.InsertText(Utf16Bytes(options.RightNumbers ? u"\t?" : u" ?"), TDocPos{entry, textEnd, 0, 0}, 0);

    // 5. The page reference around the placeholder.
    if (options.PageNumbers) {
        TField* ref = doc.AdoptField(CreateFieldOfType(kFieldTypePageRef));
        ref->Text = u"PAGEREF " + std::u16string(name);
        doc.InsertFieldMarkersAt(*ref, entry, textEnd + 2, entry, textEnd + 1);
    }

    // 6. The whole entry links to the bookmark. The link encloses every
    // field at the entry's ends, so that fields copied with the heading
    // stay nested inside it.
    const int32_t entryEnd = doc.ParLength(entry) - 1;
    if (entryEnd > 0) {
        std::u16string instruction;
        BuildHyperlinkField(u"", name, u"", instruction);
        TField* link = doc.AdoptField(std::make_unique<TField>(kFieldInstruction, kFieldTypeHyperlink));
        link->Text = instruction;
        doc.InsertFieldMarkersAt(*link, entry, entryEnd, entry, 0);
        const TDocRange linkRange{entryStart, TDocPos{entry, entryEnd, 0, 0}};
        doc.FormatFont(nullptr, &linkRange, HyperlinkCharFormat());
    }

    // 7. The TOC style of the level.
    const int32_t style = EnsureBuiltInStyle(doc, kStyleTOC1 + std::clamp(level, 1, 9) - 1);
    if (style >= 0) {
        const TDocRange range = ParRange(doc, entry);
        ApplyStyle(doc, nullptr, &range, nullptr, nullptr, false, style);
    }
}

// ---- generating ----

void GenerateToc(TDoc& doc, TTOC_Options options) {
    // 1. The insertion position, and a table of contents already there.
    TDocPos pos = doc.HasSelection() ? doc.Selection->GetRange(doc.Selection->Count() - 1)->End : doc.Caret;
    pos.Page = pos.Line = 0;
    doc.CheckPos(pos);
    if (doc.StoryOfPar(pos.Par) != kStoryMain) throw EEditRefused("A table of contents goes into the main text");
    TField* old = nullptr;
    {
        // The character before the position; at the start of a table of
        // contents, the position itself.
        TDocPos before = pos;
        if (before.Offset > 0) {
            --before.Offset;
            old = doc.FindFieldOfTypeAt(before, kFieldTypeToc);
        } else if (before.Par > 0) {
            --before.Par;
            before.Offset = doc.ParLength(before.Par) - 1;
            old = doc.FindFieldOfTypeAt(before, kFieldTypeToc);
        }
        if (!old) old = doc.FindFieldOfTypeAt(pos, kFieldTypeToc);
    }
    doc.Selection->Clear();

    // 2. The old table goes: with regenerate it gives its instruction and
    // layout first. Its own bookmark goes with it, so that the new table
    // takes the same name.
    int32_t insertPar = pos.Par;
    std::u16string oldInstruction;
    if (old) {
        const TDocRange range = doc.FieldRange(*old);
        if (options.Regenerate) {
            RefreshTocStyles(doc, range);
            oldInstruction = old->Text;
            const bool regenerate = options.Regenerate;
            std::u16string templateName = options.Template;
            ParseTocField(oldInstruction, options);
            options.Regenerate = regenerate;
            options.Template = std::move(templateName);
            ReadTocLayout(doc, range, options);
        }
        const std::u16string base = TocBookmarkBase();
        std::vector<TField*> marks;
        for (int32_t i = 0; i < doc.Fields.Count; ++i) {
            TField* f = doc.Fields.Item(i);
            if (f->Class != kFieldBookmark || f->Text.compare(0, base.size(), base) != 0) continue;
            const TDocRange& r = doc.FieldRange(*f);
            if (SameDocPos(r.Start, range.Start) && SameDocPos(r.End, range.End)) marks.push_back(f);
        }
        for (TField* f : marks) doc.RemoveField(f);
        insertPar = range.Start.Par;
        const TDocPos start{insertPar, 0, 0, 0};
        // An end behind a paragraph mark is the start of the next paragraph.
        TDocPos end = range.End;
        if (end.Offset >= doc.ParLength(end.Par) && end.Par + 1 < doc.Pars.Count) end = TDocPos{end.Par + 1, 0, 0, 0};
        if (CompareDocPos(start, end) < 0) doc.DeleteRange(start, kDeleteKeepLastFormat, end);
        if (doc.Fields.IndexOf(old) >= 0) doc.RemoveField(old);
    }

    // 3. The TOC level of every style.
    std::vector<int32_t> styleLevels;
    const bool fromStyleList =
            !options.StyleList.empty() && doc.Styles.ParseTocStyleLevels(options.StyleList, styleLevels);
    int32_t highest = 0;
    if (!fromStyleList) {
        highest = !options.StyleList.empty() ? 3 : std::clamp(options.Levels, 1, 9);
        styleLevels.assign(size_t(doc.Styles.Count), 0);
        for (int32_t s = 0; s < doc.Styles.Count; ++s) {
            const TStyle& style = *doc.Styles.Style(s);
            if (IsTocStyle(style) || style.BuiltIn == kStyleTOCTitle) continue;
            const int32_t outline = ResolvedOutlineLevel(style);
            if (outline < highest) styleLevels[size_t(s)] = outline + 1;
        }
    }

    // 4, 5. The headings: the main text, or the bookmark's paragraphs.
    const int32_t mainFirst = doc.StoryFirstPar(kStoryMain);
    int32_t first = mainFirst;
    int32_t last = mainFirst + doc.StoryParCounts[kStoryMain] - 1;
    bool bookmarkMissing = false;
    if (!options.Bookmark.empty()) {
        if (const TField* mark = doc.FieldIndex().FindBookmark(options.Bookmark)) {
            const TDocRange& r = doc.FieldRange(*mark);
            first = r.Start.Par;
            last = std::min(r.End.Par, last);
        } else {
            bookmarkMissing = true;
            last = first - 1;
        }
    }
    struct THeading {
        int32_t Par;
        int32_t Level;
    };
    std::vector<THeading> headings;
    for (int32_t i = first; i <= last; ++i) {
        TPar& par = *doc.Par(i);
        if (IsRowEndPar(doc, i)) continue;
        const int32_t style = par.Format.Style;
        int32_t level = style >= 0 && size_t(style) < styleLevels.size() ? styleLevels[size_t(style)] : 0;
        if (level == 0 && !fromStyleList && options.UseOutlineLevels && par.Format.OutlineLevel >= 0 &&
            par.Format.OutlineLevel < highest)
            level = par.Format.OutlineLevel + 1;
        if (level == 0) continue;
        if (par.Length <= 1 && !par.IsNumbered()) continue;
        headings.push_back({i, level});
    }

    const TDocPos insertAt{insertPar, 0, 0, 0};
    int32_t entryPar = insertPar;  // where the next entry goes
    int32_t added = 0;             // paragraphs inserted before the headings after the position
    if (!headings.empty()) {
        // 6. The styles, an empty paragraph at the position (the markers
        // there stay with the text after it) and the title.
        int32_t levels = fromStyleList ? 9 : highest;
        if (fromStyleList) levels = *std::max_element(styleLevels.begin(), styleLevels.end());
        ImportTocStyles(doc, nullptr, nullptr, levels, options.Regenerate);
        // The paragraphs of all entries and the empty one after them are
        // made at once, so that the text after the position moves once and
        // not once per entry.
        const int32_t made = int32_t(headings.size()) + 1;
        const int16_t headingStyle = doc.Par(insertPar)->Format.Style;
        {
            TStateFlag language(doc, kStateLanguageUnchanged);
            // Dropped again when the insertion is refused.
            TCrossingFields crossing(doc, insertAt, insertAt, true, true);
            TStateFlag fieldsOut(doc, kStateFieldsTakenOut);
            doc.InsertText(Utf16Bytes(std::u16string(size_t(made), u'\r')), insertAt, 0);
            const TDocPos next{insertPar + made, 0, 0, 0};
            crossing.PutBack(next, next);
        }
        const TDocRange emptyPars{insertAt, TDocPos{insertPar + made - 1, 0, 0, 0}};
        ApplyStyle(doc, nullptr, &emptyPars, nullptr, nullptr, true, kStyleNormal);
        if (doc.Par(insertPar + made)->Format.Style != headingStyle) {
            const TDocRange moved = ParRange(doc, insertPar + made);
            ApplyStyle(doc, nullptr, &moved, nullptr, nullptr, true, headingStyle);
        }
        added = made;
        if (options.HasSeparator && !options.Separator.empty()) {
            std::u16string title = options.Separator;
            std::erase_if(title, [](char16_t c) { return c < 0x20; });
            title += u'\r';
            doc.InsertText(Utf16Bytes(title), insertAt, 0);
            const int32_t style = EnsureBuiltInStyle(doc, kStyleTOCTitle);
            if (style >= 0) {
                const TDocRange titlePar = ParRange(doc, insertPar);
                ApplyStyle(doc, nullptr, &titlePar, nullptr, nullptr, true, style);
            }
            ++entryPar;
            ++added;
        }

        // 7. The entries; the bookmark names in use are known up front, so
        // that naming a heading's bookmark needs no look-up in the field
        // index.
        // A sorted list compares names as the field index does.
        const std::unique_ptr<TStringList> taken(NewSortedWideStringList());
        {
            const TStringList& names = *doc.FieldIndex().BookmarkNames;
            for (int32_t k = 0; k < names.Count; ++k) taken->AddW(names.GetW(k));
        }
        const TBookmarkNameTaken isTaken = [&taken](std::u16string_view n) {
            int32_t at;
            return taken->FindW(n, at);
        };
        // The bookmarks to link to, named in the order of the headings.
        std::vector<THeadingMark> marks;
        marks.reserve(headings.size());
        for (const THeading& h : headings) {
            const int32_t heading = h.Par >= insertPar ? h.Par + added : h.Par;
            marks.push_back(HeadingMark(doc, heading, isTaken));
            if (!isTaken(marks.back().Name)) taken->AddW(marks.back().Name);
        }
        // The new bookmarks are made in text order around the entries (those
        // of the headings before the table first, the others after it), so
        // that each one comes in behind the fields the field index holds
        // before it and none has to move the places of many others.
        size_t marked = 0;
        for (; marked < headings.size() && headings[marked].Par < insertPar; ++marked)
            MakeHeadingBookmark(doc, marks[marked]);
        {
            // The heading copies share one collection of the document's
            // fonts and colours instead of reading every paragraph for each
            // heading.
            const TSharedWriterTables sharedTables(doc);
            for (size_t k = 0; k < headings.size(); ++k) {
                const THeading& h = headings[k];
                const int32_t heading = h.Par >= insertPar ? h.Par + added : h.Par;
                AddTocEntry(doc, heading, entryPar, h.Level, options, marks[k].Name);
                ++entryPar;
            }
        }
        for (; marked < headings.size(); ++marked) MakeHeadingBookmark(doc, marks[marked]);
    } else {
        // 8. The message instead of entries.
        std::u16string message = NoEntriesMessage(doc, options, bookmarkMissing, styleLevels, fromStyleList);
        message += u'\r';
        doc.InsertText(Utf16Bytes(message), insertAt, 0);
        const TDocRange text{insertAt, TDocPos{insertPar, doc.ParLength(insertPar) - 1, 0, 0}};
        ApplyStyle(doc, nullptr, &text, nullptr, nullptr, true, kStyleNormal);
        TCharFormat format = UndefinedCharFormat();
        format[kCharBold] = 1;
        format[kCharColor] = kTocMessageColor;
        doc.FormatFont(nullptr, &text, format);
        entryPar = insertPar + 1;
    }

    // 9. The range's styles' formats, right tabs for the page numbers.
    // The range ends behind the mark of its last paragraph.
    const TDocRange tocRange{insertAt, TDocPos{entryPar - 1, doc.ParLength(entryPar - 1), 0, 0}};
    if (!headings.empty()) {
        ResetToStyleFormat(doc, nullptr, &tocRange, 1);
        ResetToStyleFormat(doc, nullptr, &tocRange, 0);
        if (options.PageNumbers && options.RightNumbers) {
            for (int32_t i = insertPar; i < entryPar; ++i) {
                const int32_t width = PageNumberTabWidth(doc, i);
                if (width < kMinTabPosition) continue;
                const TTabTable* tabs = TabManager().Table(doc.Par(i)->Format.TabTable);
                int32_t leader = options.RightNumberValue;
                if (leader == 255)
                    leader = tabs && tabs->Count > 0 ? UnpackTabStop(tabs->Stop(tabs->Count - 1)).Leader : 1;
                if (tabs && tabs->Count == 1) {
                    const TTabStop stop = UnpackTabStop(tabs->Stop(0));
                    if (stop.Alignment == kTabRight && stop.Position <= width && stop.Leader == leader) continue;
                }
                TTabTable right;
                AddTabStop(right, width, kTabRight, leader);
                TParFormat format = UndefinedParFormat();
                SetParAttr(format, kParTabTable, TabManager().FindOrAddTable(right));
                const TDocRange par = ParRange(doc, i);
                doc.FormatParagraphs(nullptr, &par, format);
            }
        }
        RefreshTocStyles(doc, tocRange);
    }

    // 11. The empty paragraph that the old table left behind goes.
    if (old && !headings.empty() && doc.ParLength(entryPar) <= 1 &&
        entryPar + 1 < mainFirst + doc.StoryParCounts[kStoryMain])
        doc.DeleteRange(TDocPos{entryPar, 0, 0, 0}, kDeleteKeepLastFormat, TDocPos{entryPar + 1, 0, 0, 0});

    // 10. The field around the range.
    std::u16string instruction = oldInstruction;
    if (instruction.empty()) BuildTocField(options, instruction);
    TField* toc = doc.AdoptField(CreateFieldOfType(kFieldTypeToc));
    toc->Text = instruction;
    doc.InsertFieldMarkersAt(*toc, insertPar, tocRange.End.Offset, tocRange.End.Par, 0);

    // 12. The table's bookmark: the first free one of the name, "_2", ...
    std::u16string name = TocBookmarkBase();
    if (doc.BookmarkExists(name))
        for (int32_t n = 2;; ++n) {
            std::u16string numbered = name + Utf8ToUtf16(vlx::Format("_%d", {n}));
            if (!doc.BookmarkExists(numbered)) {
                name = std::move(numbered);
                break;
            }
        }
    TField* mark = doc.AdoptField(CreateBookmark(name));
    doc.InsertFieldMarkersAt(*mark, insertPar, tocRange.End.Offset, tocRange.End.Par, 0);

    // 13. The caret at the table's end, no selection.
    doc.Caret = TDocPos{entryPar, 0, 0, 0};
    doc.Selection->Clear();
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = doc.Caret;
    if (post.Selection) post.Selection->Clear();
    doc.StateFlags[kStateSelectionFieldsValid] = 0;
}

void UpdateTocPageReferences(TDoc& doc) {
    if (doc.Caret.Par <= 0 && doc.Caret.Offset <= 0) return;
    TDocPos before = doc.Caret;
    if (before.Offset > 0) {
        --before.Offset;
    } else {
        --before.Par;
        before.Offset = doc.ParLength(before.Par) - 1;
    }
    const TField* toc = doc.FindFieldOfTypeAt(before, kFieldTypeToc);
    if (!toc) return;
    const TDocRange range = doc.FieldRange(*toc);
    // The bookmark of the last page reference: every heading before it is
    // laid out once it is.
    const TField* lastRef = nullptr;
    TList* inRange = doc.FieldsInRange(range);
    for (int32_t i = 0; i < inRange->Count; ++i) {
        const TField* f = inRange->ItemAs<TField>(i);
        if (f->Class != kFieldInstruction || f->Type != kFieldTypePageRef) continue;
        const TDocRange& r = doc.FieldRange(*f);
        if (CompareDocPos(r.Start, range.Start) >= 0 && CompareDocPos(r.Start, range.End) < 0) lastRef = f;
    }
    RecycleList(inRange);
    if (!lastRef) return;
    bool hyperlink = false;
    bool relative = false;
    std::u16string bookmark;
    ParsePageRefField(lastRef->Text, hyperlink, relative, bookmark);
    if (const TField* mark = doc.FieldIndex().FindBookmark(bookmark)) doc.PaginateToPar(doc.FieldRange(*mark).End.Par);
    doc.UpdateFields(nullptr, range, TFieldKindSet{kFieldTypePageRef});
}

// ---- layout and styles ----

void ReadTocLayout(TDoc& doc, const TDocRange& range, TTOC_Options& options) {
    for (int32_t i = range.Start.Par; i <= range.End.Par && i < doc.Pars.Count; ++i) {
        const TPar& par = *doc.Par(i);
        const int32_t style = par.Format.Style;
        if (!doc.Styles.ValidIndex(style) || !IsTocStyle(*doc.Styles.Style(style))) continue;
        options.PageNumbers = false;
        options.RightNumbers = false;
        const TTabTable* tabs = TabManager().Table(par.Format.TabTable);
        bool hasTab = false;
        for (int32_t k = 0; k < par.Length - 1 && !hasTab; ++k) hasTab = doc.Par(i)->CharAt(k) == kCharTab;
        if (tabs && hasTab)
            for (int32_t k = tabs->Count - 1; k >= 0; --k) {
                const TTabStop stop = UnpackTabStop(tabs->Stop(k));
                if (stop.Alignment != kTabRight) continue;
                options.RightNumbers = true;
                options.RightNumberValue = stop.Leader;
                break;
            }
        TList* inRange = doc.FieldsInRange(range);
        for (int32_t k = 0; k < inRange->Count && !options.PageNumbers; ++k) {
            const TField* f = inRange->ItemAs<TField>(k);
            if (f->Class != kFieldInstruction || f->Type != kFieldTypePageRef) continue;
            const TDocRange& r = doc.FieldRange(*f);
            options.PageNumbers = CompareDocPos(r.Start, range.Start) >= 0 && CompareDocPos(r.Start, range.End) < 0;
        }
        RecycleList(inRange);
        return;
    }
}

void ImportTocStyles(TDoc& doc, const TStyleList* templateStyles, const TStyleList* defaultStyles, int32_t levels,
                     bool regenerate) {
    const int32_t n = std::clamp(levels, 1, 9);
    std::vector<int32_t> wanted{kStyleTOCTitle};
    for (int32_t k = 1; k <= n; ++k) wanted.push_back(kStyleTOC1 + k - 1);

    // 1. From the templates: the template's replace same-named styles
    // unless the table is regenerated.
    for (const TStyleList* source : {templateStyles, defaultStyles}) {
        if (!source) continue;
        TImportStylesInfo import(source);
        for (const int32_t builtIn : wanted) {
            const int32_t at = source->IndexOfBuiltIn(builtIn);
            if (at >= 0 && (doc.Styles.IndexOfBuiltIn(builtIn) < 0 || (source == templateStyles && !regenerate)))
                import.Queue.Add(at);
        }
        if (import.Queue.Count == 0) continue;
        if (source == templateStyles && !regenerate) import.Options = kImportReplace;
        auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
        info->Styles->ImportStyles(import, nullptr, false);
        FormatStyleList(doc, nullptr, nullptr, std::move(info));
    }

    // 2. The ones still missing, from the program's definitions: a level
    // below an existing one takes that one's base, next style and formats,
    // 240 twips further in.
    bool missing = false;
    for (const int32_t builtIn : wanted) missing |= doc.Styles.IndexOfBuiltIn(builtIn) < 0;
    if (!missing) return;
    const TStyleList& builtIns = StyleManager().DefaultSheet();
    auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
    TStyleList& sheet = *info->Styles;
    const int32_t normalIndent = sheet.IndexOfBuiltIn(kStyleNormal) >= 0
                                         ? ResolvedLeftIndent(*sheet.Style(sheet.IndexOfBuiltIn(kStyleNormal)))
                                         : 0;
    for (const int32_t builtIn : wanted) {
        if (sheet.IndexOfBuiltIn(builtIn) >= 0) continue;
        const int32_t from = builtIns.IndexOfBuiltIn(builtIn);
        if (from < 0) continue;
        TImportStylesInfo import(&builtIns);
        import.Queue.Add(from);
        sheet.ImportStyles(import, nullptr, false);
        const int32_t at = sheet.IndexOfBuiltIn(builtIn);
        if (at < 0 || builtIn == kStyleTOCTitle) continue;
        TStyle& made = *sheet.Style(at);
        const int32_t above = builtIn > kStyleTOC1 ? sheet.IndexOfBuiltIn(builtIn - 1) : -1;
        if (above >= 0) {
            const TStyle& upper = *sheet.Style(above);
            made.BaseStyle = upper.BaseStyle;
            made.NextStyle = upper.NextStyle;
            made.CharFormat = upper.CharFormat;
            TParFormat format = upper.ParFormat;
            format.Style = int16_t(at);
            format.LeftIndent = int16_t(std::clamp(ResolvedLeftIndent(upper) + 240, -31680, 31680));
            made.ParFormat = format;
        } else {
            made.ParFormat.LeftIndent = int16_t(std::clamp((builtIn - kStyleTOC1) * 240 + normalIndent, -31680, 31680));
        }
    }
    FormatStyleList(doc, nullptr, nullptr, std::move(info));
}

void RefreshTocStyles(TDoc& doc, const TDocRange& range) {
    const TDocPos caret = doc.Caret;
    TPooledFragment selection(CloneFragment(*doc.Selection));
    const TParFormat parFormat = doc.CurParFormat;
    const TCharFormat charFormat = doc.CurCharFormat;
    TStateFlag noRepaint(doc, kStateNoSelectionRepaint);
    std::vector<int32_t> order{kStyleTOCTitle};
    for (int32_t builtIn = kStyleTOC9; builtIn >= kStyleTOC1; --builtIn) order.push_back(builtIn);
    for (const int32_t builtIn : order) {
        const int32_t style = doc.Styles.IndexOfBuiltIn(builtIn);
        if (style < 0) continue;
        for (int32_t i = range.Start.Par; i <= range.End.Par && i < doc.Pars.Count; ++i) {
            if (doc.Par(i)->Format.Style != style) continue;
            doc.Selection->SetRange(i, 0, i, doc.ParLength(i) - 1);
            doc.Caret = TDocPos{i, 0, 0, 0};
            doc.CurParFormat = doc.Par(i)->Format;
            doc.CharFormatInPar(i, 0, doc.CurCharFormat);
            UpdateStyle(doc, style, false);
            break;
        }
    }
    doc.Caret = caret;
    doc.Selection->Assign(*selection);
    doc.CurParFormat = parFormat;
    doc.CurCharFormat = charFormat;
}

}  // namespace vlx
