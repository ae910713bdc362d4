// Field values and field update: the result of each kind the program
// computes, the update command as one undoable step, header and footer
// fields computed per page while pages are laid out, and hostile
// instructions, numbers and dates.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/field_update.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "foundation/date_time.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

std::string Rtf(const std::string& body) {
    return "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}" + body + "}";
}

// A field; the backslashes of the instruction are escaped for RTF.
std::string Field(const std::string& instr, const std::string& result = "x") {
    std::string escaped;
    for (const char c : instr) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return "{\\field{\\*\\fldinst " + escaped + "}{\\fldrslt " + result + "}}";
}

// A document read from RTF with a window, so that commands are recorded.
struct TUpdateDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    explicit TUpdateDoc(const std::string& rtf) {
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.PaginateToEnd();
        Doc.Form = &Window;
    }
    ~TUpdateDoc() { Doc.Form = nullptr; }

    std::string Dump() {
        Doc.RebuildFieldIndex();
        return DumpDocument(Doc, kDumpNoTimes);
    }
    // The instruction fields in text order.
    std::vector<TField*> InstructionFields() {
        Doc.RebuildFieldIndex();
        std::vector<TField*> out;
        for (int32_t i = 0; i < Doc.FieldIndex().IndexedCount; ++i)
            if (Doc.Fields.Item(i)->Class == kFieldInstruction) out.push_back(Doc.Fields.Item(i));
        return out;
    }
    std::string Result(const TField& field) {
        Doc.RebuildFieldIndex();
        return Utf16ToUtf8(RangeTextMulti(Doc, Doc.FieldRange(field), 0));
    }
    std::string Result(size_t k) {
        const std::vector<TField*> fields = InstructionFields();
        return k < fields.size() ? Result(*fields[k]) : "<no field>";
    }
    void Update(const TFieldKindSet* kinds = nullptr) {
        Doc.Selection->Clear();
        Doc.Perform(kCmdUpdateFields, reinterpret_cast<intptr_t>(kinds), 0, 0, 0, 0);
    }
};

std::string PageBreaks(int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) out += "p\\page ";
    return out;
}

struct TValueCase {
    const char* Name;
    std::string Body;  // the RTF body; the field whose result is checked is the last instruction field
    std::function<void(TDoc&)> Setup;
    std::string Expected;
};

TEST(FieldValues, EachKindGivesItsResult) {
    const TDateTime created = SystemTimeToDateTime(SYSTEMTIME{2021, 3, 0, 9, 14, 30, 0, 0});
    const std::vector<TValueCase> cases = {
            {"page", PageBreaks(2) + Field("PAGE"), nullptr, "3"},
            {"page roman", PageBreaks(13) + Field("PAGE \\* roman"), nullptr, "xiv"},
            {"page in the section's format", "\\pgnucrm " + PageBreaks(3) + Field("PAGE"), nullptr, "IV"},
            {"page restarted", "a\\sect\\sectd\\pgnrestart\\pgnstarts7 " + PageBreaks(1) + Field("PAGE"), nullptr, "8"},
            {"numpages alphabetic", PageBreaks(27) + Field("NUMPAGES \\* ALPHABETIC"), nullptr, "BB"},
            {"numpages arabic", Field("NUMPAGES \\* Arabic") + PageBreaks(2) + "end", nullptr, "3"},
            {"section", "a\\sect b\\sect " + Field("SECTION"), nullptr, "3"},
            {"sectionpages", "a\\sect " + PageBreaks(2) + Field("SECTIONPAGES") + "\\sect c", nullptr, "3"},
            {"pageref", "{\\*\\bkmkstart t}t{\\*\\bkmkend t}" + PageBreaks(2) + Field("PAGEREF t"), nullptr, "1"},
            {"pageref later page", Field("PAGEREF t") + PageBreaks(3) + "{\\*\\bkmkstart t}t{\\*\\bkmkend t}", nullptr,
             "4"},
            {"pageref missing", Field("PAGEREF nowhere"), nullptr, "?"},
            {"pageref above", "{\\*\\bkmkstart t}t{\\*\\bkmkend t}\\par " + Field("PAGEREF t \\p"), nullptr, "above"},
            {"pageref below", Field("PAGEREF t \\p") + "\\par {\\*\\bkmkstart t}t{\\*\\bkmkend t}", nullptr, "below"},
            {"pageref other page", Field("PAGEREF t \\p") + "\\page {\\*\\bkmkstart t}t{\\*\\bkmkend t}", nullptr,
             "on page 2"},
            {"styleref", "{\\s1 Chapter One\\par}body " + Field("STYLEREF \"heading 1\""), nullptr, "Chapter One"},
            {"styleref after", Field("STYLEREF \"heading 1\" \\* Upper") + "\\par {\\s1 Later\\par}", nullptr, "LATER"},
            {"styleref missing paragraph", Field("STYLEREF \"heading 1\" \\* Upper"), nullptr,
             "No paragraph with style \"Heading 1\" could be found!"},
            {"styleref unknown style", Field("STYLEREF Nothing"), nullptr,
             "No paragraph with style \"Nothing\" could be found!"},
            {"title", Field("TITLE"), [](TDoc& d) { d.Props.Title = u"The Title"; }, "The Title"},
            {"subject upper", Field("SUBJECT \\* Upper"), [](TDoc& d) { d.Props.Subject = u"sub"; }, "SUB"},
            {"author caps", Field("AUTHOR \\* Caps"), [](TDoc& d) { d.Props.Author = u"ann o'neil"; }, "Ann O'Neil"},
            {"keywords firstcap", Field("KEYWORDS \\* FirstCap"), [](TDoc& d) { d.Props.Keywords = u"A B"; }, "A b"},
            {"comments", Field("COMMENTS"), [](TDoc& d) { d.Props.Comments = u"line one\nline two"; }, "line one"},
            {"lastsavedby falls back to author", Field("LASTSAVEDBY"),
             [](TDoc& d) {
                 d.Props.Author = u"Ann";
                 d.Props.LastSavedBy.clear();
             },
             "Ann"},
            {"lastsavedby", Field("LASTSAVEDBY"), [](TDoc& d) { d.Props.LastSavedBy = u"Bob"; }, "Bob"},
            {"empty title", Field("TITLE"), [](TDoc& d) { d.Props.Title.clear(); }, "(None)"},
            {"createdate", Field("CREATEDATE \\@ \"yyyy-MM-dd HH:mm\""),
             [created](TDoc& d) { d.Props.CreationTime = created; }, "2021-03-09 14:30"},
            {"savedate", Field("SAVEDATE \\@ \"d MMM yy\""), [created](TDoc& d) { d.Props.ModificationTime = created; },
             "9 Mar 21"},
            {"printdate never", Field("PRINTDATE \\@ \"yyyy\""), [](TDoc& d) { d.FileInfo.PrintTime = 0; }, "(None)"},
            {"date", Field("DATE \\@ \"yyyy\""), nullptr, std::to_string(DateTimeToSystemTime(Now()).wYear)},
            {"numwords", "one two three " + Field("NUMWORDS", ""), nullptr, "3"},
            {"numchars", "ab cd " + Field("NUMCHARS", "9"), nullptr, "5"},
            {"filename", Field("FILENAME \\* Lower"), [](TDoc& d) { d.FileName = u"/tmp/dir/Report.RTF"; },
             "report.rtf"},
            {"filename with path", Field("FILENAME \\p"), [](TDoc& d) { d.FileName = u"/tmp/dir/a.rtf"; },
             "/tmp/dir/a.rtf"},
            {"filesize", Field("FILESIZE"), [](TDoc& d) { d.StoredFileSize = 3000000; }, "3000000"},
            {"filesize k", Field("FILESIZE \\k"), [](TDoc& d) { d.StoredFileSize = 3000000; }, "2929"},
            {"filesize m", Field("FILESIZE \\m"), [](TDoc& d) { d.StoredFileSize = 3000000; }, "2"},
            {"other kinds keep their result", Field("MERGEFIELD name", "kept"), nullptr, "kept"},
    };
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUpdateDoc d(Rtf(c.Body));
        if (c.Setup) c.Setup(d.Doc);
        d.Update();
        const std::vector<TField*> fields = d.InstructionFields();
        ASSERT_FALSE(fields.empty());
        EXPECT_EQ(d.Result(*fields.back()), c.Expected);
    }
}

TEST(FieldValues, NoteReferenceShowsTheNoteNumber) {
    const std::string note = "{\\*\\bkmkstart n}{\\chftn{\\footnote \\pard {\\chftn} note\\par}}{\\*\\bkmkend n}";
    TUpdateDoc d(Rtf("a" + note + " b" + note + " see " + Field("NOTEREF n") + " and " + Field("NOTEREF none")));
    d.Update();
    const std::vector<TField*> fields = d.InstructionFields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(d.Result(*fields[0]), "1");
    EXPECT_EQ(d.Result(*fields[1]), "Note reference not found!");
}

// The update replaces every result in one step: undo gives back the
// document from before, redo the one after, and the results survive RTF.
TEST(FieldUpdate, OneUndoableStepThatSavesAndReadsBack) {
    TUpdateDoc d(Rtf(Field("PAGE", "9") + " of " + Field("NUMPAGES", "99") + " by " + Field("AUTHOR", "old") +
                     PageBreaks(11) + Field("PAGE", "1") + Field("MERGEFIELD m", "keep")));
    d.Doc.Props.Author = u"Ann";
    const std::string before = d.Dump();
    d.Update();
    ASSERT_TRUE(d.Doc.CanUndo());
    EXPECT_EQ(d.Result(0), "1");
    EXPECT_EQ(d.Result(1), "12");
    EXPECT_EQ(d.Result(2), "Ann");
    EXPECT_EQ(d.Result(3), "12");
    EXPECT_EQ(d.Result(4), "keep");
    const std::string after = d.Dump();
    d.Doc.Undo();
    EXPECT_EQ(d.Dump(), before);
    d.Doc.Redo();
    EXPECT_EQ(d.Dump(), after);

    TUpdateDoc back(SavedRtf(d.Doc));
    back.Doc.Props.Author = u"Ann";
    EXPECT_EQ(back.Result(0), "1");
    EXPECT_EQ(back.Result(1), "12");
    EXPECT_EQ(back.Result(2), "Ann");
}

// Only the kinds asked for change; a field inside an updated field gets no
// update of its own.
TEST(FieldUpdate, KindSetAndEnclosedFields) {
    TUpdateDoc d(Rtf(Field("PAGE", "7") + Field("NUMPAGES", "7")));
    const TFieldKindSet pages{kFieldTypePage};
    d.Update(&pages);
    EXPECT_EQ(d.Result(0), "1");
    EXPECT_EQ(d.Result(1), "7");

    TUpdateDoc nested(Rtf("{\\field{\\*\\fldinst TITLE}{\\fldrslt a" + Field("PAGE", "5") + "b}}"));
    nested.Doc.Props.Title = u"T";
    nested.Update();
    const std::vector<TField*> fields = nested.InstructionFields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(nested.Result(*fields[0]), "T");
}

// The first paragraph with its field and bookmark markers: "[" and the
// field's text and "|" for a start marker, "]" for an end marker.
std::string ShowMarkers(const TDoc& doc) {
    std::string out;
    const TMemory& t = *doc.Par(0)->Text;
    for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
        if (ItemSizeAt(t, at) != kEscapeSize) {
            char16_t c;
            std::memcpy(&c, t.Data + at, 2);
            out += Utf16ToUtf8(std::u16string_view(&c, 1));
            continue;
        }
        const uint8_t code = EscapeCode(t.Data + at);
        if (!IsFieldMarkerCode(code)) continue;
        const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
        out += code == kEscFieldStart ? "[" + (f ? Utf16ToUtf8(f->Text) : "?") + "|" : "]";
    }
    return out;
}

// A result replaced where markers of other fields stand at its start or its
// end: those markers keep their places and order, so that an enclosing
// field or bookmark still holds the updated field, whatever the lengths of
// the old and the new result.
TEST(FieldUpdate, MarkersOfOtherFieldsAtTheResultsEdgesKeepTheirOrder) {
    const std::string link = "{\\field{\\*\\fldinst HYPERLINK \\\\l \"x\"}{\\fldrslt ";
    const struct TCase {
        const char* Name;
        std::string Body;
        const char* Expected;
    } cases[] = {
            {"ends an enclosing field", link + "a " + Field("PAGE", "?") + "}}z", "[HYPERLINK \\l \"x\"|a [PAGE|1]]z"},
            {"starts an enclosing field", link + Field("PAGE", "?") + " a}}z", "[HYPERLINK \\l \"x\"|[PAGE|1] a]z"},
            {"is an enclosing field's whole result", link + Field("PAGE", "?") + "}}z",
             "[HYPERLINK \\l \"x\"|[PAGE|1]]z"},
            {"longer old result at the end", link + "a " + Field("PAGE", "old") + "}}z",
             "[HYPERLINK \\l \"x\"|a [PAGE|1]]z"},
            {"longer new result at the start", PageBreaks(3) + link + Field("PAGE \\* roman", "?") + "}}z",
             "ppp[HYPERLINK \\l \"x\"|[PAGE \\* roman|iv]]z"},
            {"inside a bookmark", "{\\*\\bkmkstart b}" + Field("PAGE", "?") + "{\\*\\bkmkend b}z", "[b|[PAGE|1]]z"},
            {"a field ends where it starts", Field("TITLE", "t") + Field("PAGE", "?") + "z", "[TITLE|T][PAGE|1]z"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUpdateDoc d(Rtf(c.Body));
        d.Doc.Props.Title = u"T";
        const std::string before = d.Dump();
        d.Update();
        EXPECT_EQ(ShowMarkers(d.Doc), c.Expected);
        const std::string after = d.Dump();
        d.Doc.Undo();
        EXPECT_EQ(d.Dump(), before);
        d.Doc.Redo();
        EXPECT_EQ(d.Dump(), after);
    }
}

// A change between two numbers of one length is made in place; a longer
// number replaces the old result; the caret behind the field follows.
TEST(FieldUpdate, ResultLengthChangesKeepTheCaretAfterTheField) {
    TUpdateDoc d(Rtf(PageBreaks(10) + Field("PAGE", "1") + "tail"));
    TField* page = d.InstructionFields().at(0);
    const TDocRange range = d.Doc.FieldRange(*page);
    d.Doc.Caret = TDocPos{range.End.Par, range.End.Offset + 2, 0, 0};
    d.Update();
    EXPECT_EQ(d.Result(*page), "11");
    EXPECT_EQ(d.Doc.Caret.Offset, range.End.Offset + 3);
    EXPECT_EQ(RangeTextMulti(d.Doc, TDocRange{d.Doc.Caret, TDocPos{d.Doc.Caret.Par, d.Doc.Caret.Offset + 2, 0, 0}}, 0),
              u"il");
}

// Page numbers far out of range, numerals too long to write, malformed
// instructions and dates past the year 9999 give a result, never a fault.
TEST(FieldUpdate, HostileNumbersInstructionsAndDates) {
    const TDateTime farFuture = 30000.0 * 365.25;
    TUpdateDoc d(Rtf("\\pgnrestart\\pgnstarts2147483647 " + PageBreaks(2) + Field("PAGE", "1") +
                     Field("PAGE \\* ROMAN") + Field("PAGE \\* \"unbalanced", "") + Field("PAGE \\q \\z \\* Nothing") +
                     Field("CREATEDATE \\@ \"yyyy") + Field("PAGEREF \"open")));
    d.Doc.Props.CreationTime = farFuture;
    d.Update();
    EXPECT_EQ(d.Result(0), "2147483647");  // 2147483647 + 3 - 1 would pass the limit
    EXPECT_EQ(d.Result(1), "2147483647");  // too many thousands for a numeral: the digits
    EXPECT_EQ(d.Result(2), "2147483647");
    EXPECT_EQ(d.Result(3), "2147483647");
    EXPECT_EQ(d.Result(4), "The date is out of range!");
    EXPECT_EQ(d.Result(5), "?");
    EXPECT_EQ(RestartedPageNumber(3, INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(RestartedPageNumber(1, INT32_MIN, 5), INT32_MIN);
    EXPECT_EQ(RestartedPageNumber(5, 10, 3), 12);
}

// The header or footer text of page i as it is laid out for that page.
std::string PageText(TDoc& doc, int32_t i, bool footer) {
    TPage& page = *doc.PageAt(i);
    TField* field = footer ? page.FooterField : page.HeaderField;
    if (!field) return {};
    page.RelayoutHeaderFooter(field);
    doc.RebuildFieldIndex();
    return Utf16ToUtf8(RangeTextMulti(doc, doc.FieldRange(*field), 0));
}
std::string FooterText(TDoc& doc, int32_t i) { return PageText(doc, i, true); }

// Header and footer fields take each page's own values while the pages are
// laid out and painted; updating them records nothing.
TEST(PageFields, EachPageFooterShowsItsOwnNumber) {
    TUpdateDoc d(Rtf("{\\footer \\pard Page " + Field("PAGE", "0") + " of " + Field("NUMPAGES", "0") + "\\par}" +
                     PageBreaks(10) + "end"));
    ASSERT_EQ(d.Doc.PageCount(), 11);
    d.Doc.UpdatePageCountFields(true);
    for (int32_t i = 0; i < d.Doc.PageCount(); ++i)
        EXPECT_EQ(FooterText(d.Doc, i), "Page " + std::to_string(i + 1) + " of 11\r\n");
    EXPECT_FALSE(d.Doc.CanUndo());
}

// Corpus documents with page numbers or page counts in their headers and
// footers: each page shows its own number and the count of all pages.
TEST(PageFields, CorpusHeadersAndFootersShowEachPagesNumber) {
    const std::filesystem::path corpus = std::filesystem::path(VLX_CORPUS) / "rtf";
    for (const char* name : {"rtfpipe__Issue23.rtf", "rtfpipe__phprtflite_document_sections.rtf",
                             "jsword__doc_apachepoi_test-fields.doc.rtf"}) {
        SCOPED_TRACE(name);
        TDoc doc;
        ASSERT_NE(ReadRtfText(doc, ReadFileBytes((corpus / name).string())), 0);
        doc.PaginateToEnd();
        doc.UpdatePageCountFields(true);
        const bool numbers = doc.HeaderFooterHasFieldOfKinds(TFieldKindSet{kFieldTypePage});
        const bool counts = doc.HeaderFooterHasFieldOfKinds(TFieldKindSet{kFieldTypeNumPages});
        ASSERT_TRUE(numbers || counts);
        const int32_t pages = doc.PageCount();
        ASSERT_GE(pages, 1);
        for (int32_t i = 0; i < pages; ++i) {
            const std::string text = PageText(doc, i, false) + "|" + PageText(doc, i, true);
            if (numbers) {
                EXPECT_NE(text.find(std::to_string(i + 1)), std::string::npos) << "page " << i + 1 << ": " << text;
            }
            if (counts) {
                EXPECT_NE(text.find(std::to_string(pages)), std::string::npos) << "page " << i + 1 << ": " << text;
            }
        }
    }
}

}  // namespace
}  // namespace vlx
