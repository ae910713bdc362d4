// Undo after the view laid the edited text out again: the history must
// still find and give back what the edit changed.

#include <gtest/gtest.h>

#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "foundation/memory.h"
#include "graphics/style_sheets.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// A document read from RTF, laid out and shown in a window, with its whole
// main text selected.
struct TShownDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    explicit TShownDoc(const std::string& rtf) {
        InstallListDescriptions();
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.PaginateToEnd();
        Doc.Form = &Window;
        const int32_t last = Doc.StoryParCounts[kStoryMain] - 1;
        Doc.Selection->Clear();
        MakeDocRange(0, 0, last, Doc.Par(last)->Length, *Doc.Selection->GetRange(0));
    }
    ~TShownDoc() { Doc.Form = nullptr; }
    // Undo gives back the values of the text, not the escapes without
    // effect that layout drops.
    std::string Dump() {
        Doc.RebuildFieldIndex();
        return DumpDocument(Doc, kDumpNoTimes | kDumpEscapeChanges);
    }
};

// Giving "Heading 1" with its formats takes away the right-aligned dotted
// tab stops of contents entries; laying the text out again rewrites how
// each tab is aligned. Undo must still recognise the text.
TEST(UndoAfterLayout, StyleThatChangesTabStopsIsUndone) {
    const std::string inCode =
            "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}}"
            "\\pard\\tqr\\tldot\\tx8000 Entry one\\tab 1\\par\\pard\\tqr\\tldot\\tx8000 Entry two\\tab 2\\par}";
    const std::string corpus = ReadFileBytes(std::string(VLX_CORPUS) + "/rtf/rtfpipe__rtf2xml_toc.rtf");
    for (const std::string* rtf : {&inCode, &corpus}) {
        TShownDoc d(*rtf);
        const int32_t heading = d.Doc.Styles.IndexOfBuiltIn(kStyleHeading1);
        ASSERT_GE(heading, 0);
        const std::string before = d.Dump();
        d.Doc.PerformCmdValue(kCmdApplyStyle, heading, 1);
        const std::string after = d.Dump();
        ASSERT_NE(after, before);
        ASSERT_NO_THROW(d.Doc.Undo());
        EXPECT_EQ(d.Dump(), before);
        d.Doc.Redo();
        EXPECT_EQ(d.Dump(), after);
    }
}

// Replacing text whose range starts or ends where the character format
// changes, then undoing after the view laid the text out: the exact
// escapes come back (compared without folding escapes that change
// nothing, so that a duplicated or lost escape shows).
TEST(UndoAfterLayout, ReplacingAtFormatChangesGivesBackTheExactEscapes) {
    for (const char* name : {"rtfpipe__Issue46.rtf", "pandoc__formatting.rtf", "tika__testRTFHyperlinkAndStyles.rtf"}) {
        SCOPED_TRACE(name);
        TShownDoc d(ReadFileBytes(std::string(VLX_CORPUS) + "/rtf/" + name));
        TDoc& doc = d.Doc;
        int32_t checked = 0;
        for (int32_t p = 0; p < doc.StoryParCounts[kStoryMain] && checked < 12; ++p) {
            const int32_t length = doc.Par(p)->Length;
            TCharFormat previous;
            TCharFormat current;
            doc.Par(p)->RawCharFormatAt(1, previous);
            for (int32_t at = 1; at + 1 < length && checked < 12; ++at) {
                doc.Par(p)->RawCharFormatAt(at + 1, current);
                const bool change = DumpCharFormat(current, &previous) != "";
                previous = current;
                if (!change) continue;
                ++checked;
                // Starting at the change, then ending at it.
                for (const auto& [from, to] : {std::pair{at, std::min(at + 2, length - 1)}, std::pair{0, at}}) {
                    TDocPos start{p, from, 0, 0};
                    TDocPos end{p, to, 0, 0};
                    TMemory text;
                    text.AppendWideString(checked % 2 ? u"tab\tstop" : u"\u00e9t\u00e9 \u4e2d");
                    doc.RebuildFieldIndex();
                    const std::string before = DumpDocument(doc, kDumpNoTimes);
                    doc.PerformCmdFlags(kCmdReplaceText, reinterpret_cast<intptr_t>(&start), 0,
                                        reinterpret_cast<intptr_t>(&text), reinterpret_cast<intptr_t>(&end));
                    doc.Undo();
                    doc.RebuildFieldIndex();
                    ASSERT_EQ(DumpDocument(doc, kDumpNoTimes), before) << p << ":" << from << ".." << to;
                }
            }
        }
        EXPECT_GT(checked, 0);
    }
}

}  // namespace
}  // namespace vlx
