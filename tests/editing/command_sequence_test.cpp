// Random sequences of document commands on random selections of corpus
// documents, each run as an edit-script line through the command entry.
// After every step one undo gives back the document from before it and one
// redo the document after it; the tables stay sound (every row closed,
// normalised) after every step; every intermediate document saved as RTF
// reads back as the same document, and the field index that followed the
// edits agrees with a scan of the text. Commands the command entry does not
// serve yet are skipped: a command joins the test with one row of kCommands.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/save.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "tests/document/field_index_check.h"
#include "tests/document/model_check.h"
#include "tests/document/table_test_support.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tools/edit_script.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// A small generator with the same sequence on every platform.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : State(seed) {}
    uint32_t Next() {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(State >> 33);
    }
    int32_t Below(int32_t n) { return n <= 0 ? 0 : int32_t(Next() % uint32_t(n)); }
    int32_t Between(int32_t lo, int32_t hi) { return lo + Below(hi - lo + 1); }
    template <typename T>
    const T& Pick(std::initializer_list<T> items) {
        return items.begin()[Below(int32_t(items.size()))];
    }
    bool Coin() { return Next() & 1; }

private:
    uint64_t State;
};

std::string Bit(TRandom& r) { return r.Coin() ? "1" : "0"; }
std::string Num(int32_t v) { return Format("%d", {v}); }
std::string Words(TRandom& r) {
    return r.Pick<std::string>({"x", "Zeta 9", "two words", "\u00e9t\u00e9 \u4e2d", "tab\tstop", "long line of text"});
}

// Mostly the usual value; now and then one out of range, which the command
// clamps or refuses.
int32_t Sometimes(TRandom& r, int32_t usual, std::initializer_list<int32_t> extremes) {
    return r.Below(8) == 0 ? r.Pick(extremes) : usual;
}

// One command of the test: its script name, random options for it, why
// RTF cannot hold its change (empty when it can), and whether it works on
// table rows (its selection is then mostly made in a table).
struct TCommandRow {
    const char* Name;
    std::function<std::string(TRandom&)> Options;
    const char* RtfCannotHold = "";
    bool InTable = false;
};

const std::vector<TCommandRow> kCommands = {
        {"next-cell", [](TRandom&) { return std::string(); }, "", true},
        {"page-settings",
         [](TRandom& r) {
             return "margin-left=" + Num(Sometimes(r, r.Between(360, 2880), {0, 40000})) +
                    " margin-top=" + Num(r.Between(360, 2160)) + (r.Coin() ? " landscape=" + Bit(r) : "");
         }},
        {"format-paragraph",
         [](TRandom& r) {
             return r.Pick<std::string>({"align=centre", "align=right", "align=justify", "align=left"}) +
                    " left-indent=" + Num(Sometimes(r, r.Between(0, 2000), {-32000, 32000})) +
                    " space-after=" + Num(r.Between(0, 400)) + (r.Coin() ? " keep-with-next=" + Bit(r) : "");
         }},
        {"format-font",
         [](TRandom& r) {
             return r.Pick<std::string>({"bold=", "italic=", "strike=", "small-caps="}) + Bit(r) +
                    " size=" + Num(Sometimes(r, r.Between(6, 36), {0, 2000})) + (r.Coin() ? " colour=#1f6b3a" : "") +
                    (r.Coin() ? " font=Arial" : "");
         }},
        {"step-font-size",
         [](TRandom& r) {
             return "attr=" + r.Pick<std::string>({"size", "spacing", "offset"}) + " step=" + Num(r.Between(-2, 2));
         }},
        {"format-brush", [](TRandom&) { return std::string(); }},
        {"shrink-page-count", [](TRandom&) { return std::string(); }},
        {"format-tabs",
         [](TRandom& r) {
             return "default=" + Num(r.Pick({360, 720, 1000})) + " stops=" + Num(r.Between(100, 3000)) + "," +
                    Num(r.Between(3001, 6000)) + r.Pick<std::string>({"", "r", "c", "d"});
         }},
        {"reset-format", [](TRandom& r) { return "paragraph=" + Bit(r); }},
        {"step-paragraph-attr",
         [](TRandom& r) {
             return "mode=" + Num(r.Between(0, 7)) + " step=" + Num(r.Pick({120, 360}));
         }},
        {"apply-style", [](TRandom& r) { return "style=" + Num(r.Between(0, 3)) + " with-formats=" + Bit(r); }},
        {"format-style-list",
         [](TRandom& r) {
             return "style=" + r.Pick<std::string>({"Normal", "\"Heading 1\"", "Mine"}) + " bold=" + Bit(r) +
                    " space-before=" + Num(r.Between(0, 240));
         }},
        {"update-style", [](TRandom& r) { return "apply=" + Bit(r); }},
        {"insert-text", [](TRandom& r) { return "text=\"" + Words(r) + (r.Coin() ? "\\nnext " : "") + "\""; }},
        {"type-text", [](TRandom& r) { return "text=\"" + Words(r) + "\""; }},
        {"delete-text", [](TRandom&) { return std::string(); }},
        {"replace-text", [](TRandom& r) { return "text=\"" + Words(r) + "\""; }},
        {"join-paragraphs", [](TRandom&) { return std::string(); }},
        {"split-paragraphs", [](TRandom&) { return std::string(); }},
        {"sort-paragraphs", [](TRandom& r) { return "descending=" + Bit(r); }},
        {"move-paragraphs",
         [](TRandom& r) {
             return "direction=" + r.Pick<std::string>({"up", "down"});
         }},
        {"change-case",
         [](TRandom& r) {
             return "kind=" + r.Pick<std::string>({"upper", "lower", "invert", "sentence", "heading"});
         }},
        {"change-default-language",
         [](TRandom& r) {
             return "language=" + Num(r.Pick({1031, 1036, 2057}));
         }},
        // hyperlinks
        {"deactivate-hyperlink", [](TRandom&) { return std::string(); }},
        {"deactivate-hyperlinks", [](TRandom&) { return std::string(); }},
        {"insert-hyperlink",
         [](TRandom& r) {
             return r.Pick<std::string>({"address=http://example.org/a", "address=someone@example.org", "bookmark=Top",
                                         "address=www.example.org bookmark=part"}) +
                    (r.Coin() ? " text=\"" + Words(r) + "\"" : "") + (r.Below(4) == 0 ? " tip=\"a tip\"" : "");
         }},
        {"hyperlink-texts-to-addresses", [](TRandom&) { return std::string(); }},
        {"change-section-break", [](TRandom& r) { return "kind=" + Num(r.Between(0, 4)); }},
        {"format-sections",
         [](TRandom& r) {
             return (r.Coin() ? "columns=" + Num(Sometimes(r, r.Between(1, 4), {0, 100})) + " " : std::string()) +
                    "equal=" + Num(r.Between(-1, 1)) + (r.Coin() ? " line=" + Bit(r) : "") +
                    (r.Coin() ? " break=" + Num(r.Between(0, 4)) : "");
         },
         "a file gives one column no custom width and no line between columns"},
        // Two sections then share their header and footer texts, which a
        // file gives each section a copy of.
        {"assign-section-format", [](TRandom& r) { return "target=" + Num(r.Below(3)) + " source=" + Num(r.Below(3)); },
         "a file gives each section its own header and footer texts"},
        {"set-page-numbering",
         [](TRandom& r) {
             return "style=" +
                    r.Pick<std::string>({"decimal", "lower-letter", "upper-letter", "lower-roman", "upper-roman"}) +
                    " start=" + Num(Sometimes(r, r.Between(-1, 20), {-5}));
         }},
        {"insert-envelope",
         [](TRandom& r) {
             return "address=\"" + Words(r) + "\\n" + Words(r) + "\"" +
                    (r.Coin() ? " sender=\"" + Words(r) + "\"" : std::string()) + (r.Coin() ? " reuse=1" : "");
         },
         "a file gives the header and footer texts in the order of their sections"},
        {"hyphenation-options",
         [](TRandom& r) {
             return "auto=" + Bit(r) + " zone=" + Num(r.Between(100, 720)) + " limit=" + Num(r.Below(4));
         }},
        {"format-picture", [](TRandom& r) { return "depth=" + Num(r.Between(0, 4)); }},
        // A tab in a title does not come back from RTF: titles are single lines.
        // No header-row: reading a file keeps a header row below another
        // one only when it continues a vertical merge, so most second
        // header rows do not come back from RTF.
        {"format-rows",
         [](TRandom& r) {
             return "align=" + r.Pick<std::string>({"left", "centre", "right"}) +
                    " height=" + Num(r.Pick({0, 400, -600})) +
                    " left-edge=" + Num(Sometimes(r, r.Between(-200, 600), {-40000, 40000})) +
                    (r.Coin() ? " cell-valign=" + r.Pick<std::string>({"top", "centre", "bottom"}) : "") +
                    (r.Coin() ? " cell-align=" + r.Pick<std::string>({"left", "right", "justify"}) : "") +
                    " no-break=" + Bit(r) + " normalize=" + Bit(r);
         },
         "", true},
        {"distribute-rows", [](TRandom&) { return std::string(); }, "", true},
        {"distribute-columns", [](TRandom&) { return std::string(); }, "", true},
        {"table-fix-up", [](TRandom&) { return std::string(); }, "", true},
        {"merge-cells", [](TRandom&) { return std::string(); }, "", true},
        {"split-cells",
         [](TRandom& r) {
             return "columns=" + Num(Sometimes(r, r.Between(1, 3), {0, 63, 64})) + " rows=" + Num(r.Between(1, 3));
         },
         "", true},
        {"split-table", [](TRandom&) { return std::string(); }, "", true},
        {"delete-cells",
         [](TRandom& r) {
             return "kind=" + r.Pick<std::string>({"up", "left", "rows", "table"});
         },
         "", true},
        {"insert-table",
         [](TRandom& r) {
             return "rows=" + Num(r.Between(1, 3)) + " columns=" + Num(Sometimes(r, r.Between(1, 4), {0, 64})) +
                    " join=" + Bit(r);
         }},
        {"insert-rows-above", [](TRandom&) { return std::string(); }, "", true},
        {"insert-rows-below", [](TRandom&) { return std::string(); }, "", true},
        {"insert-columns-left", [](TRandom&) { return std::string(); }, "", true},
        {"insert-columns-right", [](TRandom&) { return std::string(); }, "", true},
        {"insert-cells", [](TRandom& r) { return "down=" + Bit(r); }, "", true},
        {"insert-column-at", [](TRandom& r) { return "x=" + Num(r.Between(0, 8000)); }, "", true},
        {"table-to-text",
         [](TRandom& r) {
             return "separator=" + r.Pick<std::string>({"paragraphs", "tabs", "commas", "-"});
         },
         "", true},
        {"text-to-table",
         [](TRandom& r) {
             return "columns=" + Num(Sometimes(r, r.Between(1, 4), {0, 63, 64})) + " rows=" + Num(r.Between(1, 5)) +
                    " separator=" + r.Pick<std::string>({"paragraphs", "tabs", "commas", "x"});
         }},
        {"document-properties",
         [](TRandom& r) {
             return "title=\"" + r.Pick<std::string>({"x", "two words", "\u00e9t\u00e9"}) + "\" keywords=k" +
                    Num(r.Below(9));
         }},
        {"lock-selection", [](TRandom&) { return std::string(); }, "RTF keeps no locked ranges"},
        {"set-note-separator", [](TRandom& r) { return "flags=" + Num(r.Below(4)); },
         "RTF has no word for the kind of note separator"},
        // lists: the document's list N, or the caret paragraph's list
        {"apply-list", [](TRandom& r) { return "list=" + Num(r.Below(4)); }},
        {"remove-list-format", [](TRandom&) { return std::string(); }},
        {"remove-list", [](TRandom& r) { return r.Coin() ? std::string() : "list=" + Num(r.Below(4)); }},
        {"restart-list", [](TRandom& r) { return r.Coin() ? std::string() : "list=" + Num(r.Below(4)); }},
        {"convert-list-to-text", [](TRandom& r) { return r.Coin() ? std::string() : "list=" + Num(r.Below(4)); },
         "a bullet of a symbol font made text (U+F0B7) reads back from RTF as U+00B7"},
        {"change-list-label-size",
         [](TRandom& r) {
             return "step=" + r.Pick<std::string>({"smaller", "larger"});
         }},
        {"format-auto-list",
         [](TRandom& r) {
             return "list=" + Num(r.Below(4)) + " level=" + Num(r.Below(9)) +
                    " start=" + Num(Sometimes(r, r.Between(1, 9), {0, -3, 32767})) +
                    " left-indent=" + Num(r.Between(0, 2880));
         }},
        {"format-shapes",
         [](TRandom& r) {
             return "shapes=0 " + (r.Coin() ? "order=" + r.Pick<std::string>({"forward", "back"})
                                            : "scale-x=" + Num(r.Between(20, 200)) +
                                                      " wrap=" + r.Pick<std::string>({"square", "inline"}));
         }},
        {"sort-table-rows",
         [](TRandom& r) {
             return "keys=" + Num(r.Pick({1, -1, 2, -2, 3})) + (r.Coin() ? "," + Num(r.Pick({1, -2, 3})) : "") +
                    " case-sensitive=" + Bit(r);
         },
         "", true},
        // fields and bookmarks
        {"insert-bookmark",
         [](TRandom& r) {
             return "name=" + r.Pick<std::string>({"mark", "Mark", "m_2", "Zeta"});
         }},
        {"remove-bookmark",
         [](TRandom& r) {
             return "name=" + r.Pick<std::string>({"mark", "Zeta"});
         }},
        {"edit-field-text",
         [](TRandom& r) {
             return r.Coin() ? "bookmark=mark text=" + r.Pick<std::string>({"Zeta", "renamed"})
                             : "field=" + Num(r.Below(3)) + " text=\"PAGE \\\\* roman\"";
         }},
        {"remove-toc-field", [](TRandom&) { return std::string(); }},
        {"insert-field",
         [](TRandom& r) {
             return "kind=" + Num(r.Pick({17, 31, 33}));
         },
         "the reader gives a field without a result one"},
        {"insert-field-of-kind",
         [](TRandom& r) {
             return "kind=" + Num(r.Pick({27, 29, 33})) + (r.Coin() ? " switches=\"\\\\* Upper\"" : "");
         }},
        {"remove-fields", [](TRandom& r) { return "fields=" + Num(r.Below(3)); }},
        {"generate-toc",
         [](TRandom& r) {
             return "levels=" + Num(r.Between(1, 4)) + (r.Coin() ? " page-numbers=0" : "") +
                    (r.Coin() ? " leader=" + Num(r.Between(0, 2)) : "") + (r.Below(3) == 0 ? " regenerate=1" : "");
         }},
        {"update-fields",
         [](TRandom& r) {
             return r.Coin() ? std::string() : "kinds=" + Num(r.Pick({26, 29, 33}));
         }},
        // paste, symbols, fragments
        {"insert-symbol",
         [](TRandom& r) {
             return "code=" + Num(r.Pick({65, 0x3A9, 9, 0xA0, 0x2011})) + (r.Coin() ? " font=Arial" : "");
         }},
        {"paste-rtf",
         [](TRandom& r) {
             return "file=" + std::string(VLX_CORPUS) + "/rtf/" +
                    r.Pick<std::string>(
                            {"pandoc__formatting.rtf", "pandoc__footnote.rtf", "pandoc__table_simple.rtf"}) +
                    (r.Coin() ? " at-caret=1" : "") + (r.Below(4) == 0 ? " mode=environment" : "");
         }},
        {"set-field-props",
         [](TRandom& r) {
             return "fields=" + Num(r.Below(3)) + " kind=" + Num(r.Pick({26, 33, 65}));
         }},
        // notes, headers and drop caps
        {"insert-note",
         [](TRandom& r) {
             return "kind=" + r.Pick<std::string>({"footnote", "endnote"}) +
                    (r.Below(3) == 0 ? " mark=" + r.Pick<std::string>({"*", "ab"}) : "");
         }},
        {"convert-notes", [](TRandom& r) { return "all=" + Bit(r); }},
        {"same-as-previous", [](TRandom&) { return std::string(); }},
        {"set-drop-caps",
         [](TRandom& r) {
             return r.Below(5) == 0 ? std::string("remove=1")
                                    : "kind=" + Num(r.Between(1, 2)) + " lines=" + Num(r.Between(2, 5)) +
                                              " distance=" + Num(r.Pick({0, 72, 144}));
         }},
        // index entries and fragments
        {"insert-index-entry",
         [](TRandom& r) {
             return "instruction=\"XE \\\"" + r.Pick<std::string>({"Apple", "Apple:Red", "Zeta"}) + "\\\"\"";
         }},
        {"mark-index-entries",
         [](TRandom& r) {
             return "text=" + r.Pick<std::string>({"the", "a", "x"});
         }},
        {"generate-index", [](TRandom&) { return std::string(); }},
        {"copy-fragment", [](TRandom& r) { return "par=" + Num(r.Below(4)) + " offset=0 move=" + Bit(r); }},
};

// The commands of the edit table that only the long scripts run.
const std::vector<TCommandRow> kMoreCommands = {
        {"insert-file",
         [](TRandom& r) {
             return "file=" + std::string(VLX_CORPUS) + "/rtf/" +
                    r.Pick<std::string>({"pandoc__formatting.rtf", "pandoc__table_simple.rtf"});
         }},
        {"start-overtype-multi-selection", [](TRandom&) { return std::string(); }},
};

const char* const kDocuments[] = {
        "pandoc__formatting.rtf",
        "pandoc__footnote.rtf",
        "rtfpipe__rtf2xml_headers_footers.rtf",
        "pandoc__table_simple.rtf",
        "rtfpipe__phprtflite_document_sections.rtf",
        "pandoc__image.rtf",
        "jsword__doc_apachepoi_Lists.doc.rtf",
        "rtfpipe__RtfTestDocument.rtf",
};
constexpr int32_t kStepsPerDocument = 40;

constexpr int32_t kCompared = kDumpNoTimes;

const char* const kStoryWords[] = {"main", "footnotes", "endnotes", "headers"};

// A random position in the story.
TDocPos RandomPos(TDoc& doc, TRandom& r, int32_t story) {
    const int32_t par = doc.StoryFirstPar(story) + r.Below(doc.StoryParCounts[story]);
    return TDocPos{par, r.Below(doc.ParLength(par) + 1), 0, 0};
}

// Ranges that cross from one note, header or footer text into another are
// not selected: deleting across them leaves marks and sections naming texts
// that are gone. Ranges outside the main text stay within one paragraph.
bool AvoidedRange(TDoc& doc, TDocPos a, TDocPos b) {
    if (CompareDocPos(b, a) < 0) std::swap(a, b);
    if (a.Par != b.Par && doc.StoryOfPar(a.Par) != kStoryMain) return true;
    return false;
}

// A caret, one range or two ranges, mostly in the main text, as a select
// line.
std::string RandomSelection(TDoc& doc, TRandom& r) {
    int32_t story = kStoryMain;
    if (r.Below(5) == 0) {
        const int32_t other = r.Between(1, 3);
        if (doc.StoryParCounts[other] > 0) story = other;
    }
    const int32_t count = r.Below(4) == 0 ? 1 : r.Below(4) == 0 ? 4 : 2;
    std::vector<TDocPos> positions;
    while (int32_t(positions.size()) < count) {
        const TDocPos a = RandomPos(doc, r, story);
        const TDocPos b = count == 1 ? a : RandomPos(doc, r, story);
        if (AvoidedRange(doc, a, b)) continue;
        positions.push_back(a);
        if (count > 1) positions.push_back(b);
    }
    std::string line = "select";
    const int32_t first = doc.StoryFirstPar(story);
    for (const TDocPos& p : positions)
        line += Format(" %s:%d:%d", {std::string(kStoryWords[story]), p.Par - first, p.Offset});
    return line;
}

// For a table command: mostly a caret or a range within one table of the
// main text; otherwise, or in a document without tables, any selection.
std::string RandomSelectionFor(const TCommandRow& row, TDoc& doc, TRandom& r) {
    std::vector<int32_t> pars;
    const int32_t first = doc.StoryFirstPar(kStoryMain);
    for (int32_t i = first; row.InTable && i < first + doc.StoryParCounts[kStoryMain]; ++i)
        if (IsTablePar(doc, i)) pars.push_back(i);
    if (pars.empty() || r.Below(4) == 0) return RandomSelection(doc, r);
    const int32_t p = pars[size_t(r.Below(int32_t(pars.size())))];
    std::vector<int32_t> same;
    for (const int32_t q : pars)
        if (SameTable(doc, p, q)) same.push_back(q);
    const int32_t q = r.Coin() ? p : same[size_t(r.Below(int32_t(same.size())))];
    const TDocPos a{p, r.Below(doc.ParLength(p) + 1), 0, 0};
    const TDocPos b{q, r.Below(doc.ParLength(q) + 1), 0, 0};
    if (AvoidedRange(doc, a, b)) return RandomSelection(doc, r);
    return Format("select %d:%d %d:%d", {a.Par - first, a.Offset, b.Par - first, b.Offset});
}

std::string RtfOf(TDoc& doc) {
    TMemory out;
    TDocSavingOptions options;
    options.ToMemory = 1;
    options.Dest = &out;
    options.Format = kFormatRtf;
    options.Range = MainTextRange(doc);
    EXPECT_EQ(Save(doc, options), kSaveDone);
    return std::string(reinterpret_cast<const char*>(out.Data), size_t(out.Size));
}

TEST(CommandSequence, UndoRedoAndTheRtfRoundTripHoldAfterEveryStep) {
    const fs::path corpus = fs::path(VLX_CORPUS) / "rtf";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    std::vector<const TCommandRow*> served;
    TRandom check(1);
    for (const TCommandRow& row : kCommands) {
        const int32_t code = EditCommandCode(row.Name);
        ASSERT_GE(code, 0) << row.Name;
        // Every row makes lines the scripts read, served or not.
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_NO_THROW(TEditScript(std::string("perform ") + row.Name + " " + row.Options(check))) << row.Name;
        if (CommandAvailable(uint8_t(code))) served.push_back(&row);
    }
    ASSERT_FALSE(served.empty());
    // Saving names the user as the last one to save; without a name the
    // writer names the author instead, which the reader takes as the last
    // one to save.
    const TValueScope user(GeneralOptions.UsrName, std::u16string(u"Tester"));
    // As the program does at start-up: the commands that paste and copy
    // read and write through the formats.
    InstallListDescriptions();
    TRandom r(20261215);
    int32_t recorded = 0;
    for (const char* name : kDocuments) {
        TDoc doc(false);
        ASSERT_NE(ReadRtfText(doc, ReadFileBytes((corpus / name).string())), 0) << name;
        // Laid out first, as a document in a window is: laying out a
        // paragraph drops the escapes without effect that the reader leaves
        // (such as {font A}{font B}), which the first command would
        // otherwise seem to change.
        doc.PaginateToEnd();
        // The script so far, to repeat a failure with "vlxtool edit".
        std::string script;
        for (int32_t step = 0; step < kStepsPerDocument; ++step) {
            const TCommandRow& row = *served[size_t(r.Below(int32_t(served.size())))];
            const std::string options = row.Options(r);
            const std::string lines = RandomSelectionFor(row, doc, r) + "\nperform " + row.Name +
                                      (options.empty() ? "" : " " + options) + "\n";
            script += lines;
            SCOPED_TRACE(std::string(name) + ", script:\n" + script);

            const std::string before = DumpDocument(doc, kCompared);
            const int32_t undoIndex = doc.UndoIndex;
            const TEditScript parsed(lines);
            bool failed = false;
            try {
                parsed.Run(doc);
            } catch (const EEditScript& e) {
                // A refused command changes nothing and leaves no history.
                failed = true;
                script += "# refused: " + std::string(e.what()) + "\n";
            }
            ASSERT_EQ(FieldIndexDisagreement(doc), "") << "step " << step;
            const std::string after = DumpDocument(doc, kCompared);
            ASSERT_EQ(TableFaults(doc), "") << "the tables are not sound";
            if (failed || doc.UndoIndex == undoIndex) {
                ASSERT_EQ(doc.UndoIndex, undoIndex);
                ASSERT_EQ(after, before) << "a change left no history entry";
                continue;
            }
            ++recorded;
            RunEditScript(doc, "undo");
            ASSERT_EQ(FieldIndexDisagreement(doc), "") << "undo of step " << step;
            ASSERT_EQ(DumpDocument(doc, kCompared), before) << "undo";
            RunEditScript(doc, "redo");
            ASSERT_EQ(FieldIndexDisagreement(doc), "") << "redo of step " << step;
            ASSERT_EQ(DumpDocument(doc, kCompared), after) << "redo";
            if (*row.RtfCannotHold) {
                // Taken back, so that the later documents can be saved.
                RunEditScript(doc, "undo");
                script += "undo\n";
                continue;
            }
            const std::string rtf = RtfOf(doc);
            TDoc reopened(false);
            ASSERT_NE(ReadRtfText(reopened, rtf), 0);
            reopened.PaginateToEnd();  // laid out as the document is
            ASSERT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(doc, kDumpRtfRoundTrip))
                    << "the saved RTF reads back differently";
        }
    }
    EXPECT_GT(recorded, 100);  // most steps change the document
}

// Long scripts of every command, with undo and redo and refused commands
// among them: the model stays sound after every line, and undoing
// everything gives back the document as it was read.
TEST(CommandSequence, LongScriptsKeepTheModelSoundAndUndoToTheOriginal) {
    const fs::path corpus = fs::path(VLX_CORPUS) / "rtf";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    std::vector<const TCommandRow*> served;
    for (const std::vector<TCommandRow>* rows : {&kCommands, &kMoreCommands})
        for (const TCommandRow& row : *rows)
            if (CommandAvailable(uint8_t(EditCommandCode(row.Name)))) served.push_back(&row);
    // Every command of the edit table has its row.
    EXPECT_EQ(kCommands.size() + kMoreCommands.size(), EditCommandNames().size());
    const TValueScope user(GeneralOptions.UsrName, std::u16string(u"Tester"));
    InstallListDescriptions();
    struct TRun {
        const char* Document;
        uint64_t Seed;
        const std::vector<const TCommandRow*>* Commands;
    };
    constexpr int32_t kSteps = 300;
    for (const TRun run :
         {TRun{"pandoc__footnote.rtf", 56001, &served}, TRun{"rtfpipe__rtf2xml_headers_footers.rtf", 56002, &served},
          TRun{"pandoc__table_simple.rtf", 56003, &served}, TRun{"pandoc__formatting.rtf", 56004, &served}}) {
        TDoc doc(false);
        ASSERT_NE(ReadRtfText(doc, ReadFileBytes((corpus / run.Document).string())), 0) << run.Document;
        doc.PaginateToEnd();
        const std::string original = DumpDocument(doc, kCompared);
        TRandom r(run.Seed);
        std::string script;
        for (int32_t step = 0; step < kSteps; ++step) {
            std::string lines;
            const int32_t kind = r.Below(10);
            if (kind == 0) {
                lines = "undo " + Num(r.Between(1, 3)) + "\n";
            } else if (kind == 1) {
                lines = "redo\n";
            } else {
                const std::vector<const TCommandRow*>& commands = *run.Commands;
                const TCommandRow& row = *commands[size_t(r.Below(int32_t(commands.size())))];
                const std::string options = row.Options(r);
                lines = RandomSelectionFor(row, doc, r) + "\nperform " + row.Name +
                        (options.empty() ? "" : " " + options) + "\n";
            }
            script += lines;
            SCOPED_TRACE(std::string(run.Document) + ", script:\n" + script);
            try {
                TEditScript(lines).Run(doc);
            } catch (const EEditScript& e) {
                // Refused, or nothing to undo or redo: nothing changed.
                script += "# refused: " + std::string(e.what()) + "\n";
            }
            ASSERT_EQ(ModelFaults(doc), "") << "the model is not sound";
            ASSERT_EQ(FieldIndexDisagreement(doc), "") << "step " << step;
        }
        while (doc.CanUndo()) doc.Undo();
        ASSERT_EQ(ModelFaults(doc), "");
        EXPECT_EQ(DumpDocument(doc, kCompared), original) << run.Document;
    }
}

}  // namespace
}  // namespace vlx
