// Page snapshots record a box only when it first changes after they were
// taken. Restoring one must still give back exactly the tree it was taken
// of: checked directly on nested snapshots, and with the checking mode of
// box.h over documents whose layout backtracks (keep chains, widows, rows
// that may not break, notes, shapes, columns, mixed generated documents).

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/box_tree.h"
#include "tests/support/layout_documents.h"

namespace vlx {
namespace {

using test::AddBox;
using test::TPageTree;

// A box given some height, as layout grows it.
void Grow(TBox& box, int32_t bottom) {
    box.WillChange();
    box.Bounds.Bottom = bottom;
    box.ContentHeight = bottom - box.Bounds.Top;
}

TEST(BoxSnapshotTest, AStateKeptByAPoppedSnapshotPassesToTheOneBelow) {
    TPageTree t;
    Grow(*t.Story, 100);
    t.Page->PushSnapshot();  // outer
    Grow(*t.Column, 500);
    t.Page->PushSnapshot();  // inner: the story first changes here
    Grow(*t.Story, 300);
    TBox* later = AddBox(*t.Story, kBoxText, {0, 100, 9360, 300});
    t.Page->PopSnapshot();  // kept: the outer snapshot now answers for the story

    Grow(*t.Story, 400);
    t.Page->RestoreSnapshot();
    EXPECT_EQ(t.Story->Bounds.Bottom, 100);
    EXPECT_EQ(t.Story->ContentHeight, 100);
    EXPECT_EQ(t.Column->Bounds.Bottom, 0);
    EXPECT_EQ(t.Story->ChildCount(), 0);
    EXPECT_EQ(later->Parent, nullptr);  // given back
    t.Page->PopSnapshot();
    EXPECT_EQ(t.Page->SnapshotStamp, 0u);
}

TEST(BoxSnapshotTest, ABoxRestoredByAnInnerSnapshotIsRecordedAgainByTheOuter) {
    TPageTree t;
    Grow(*t.Story, 100);
    t.Page->PushSnapshot();  // outer
    t.Page->PushSnapshot();  // inner
    Grow(*t.Story, 200);
    t.Page->RestoreSnapshot();
    t.Page->PopSnapshot();
    // Back in the outer try the story changes again: restoring the outer
    // snapshot must undo that too.
    Grow(*t.Story, 700);
    t.Page->RestoreSnapshot();
    EXPECT_EQ(t.Story->Bounds.Bottom, 100);
    // A second restore of the same snapshot finds the same states.
    Grow(*t.Story, 900);
    t.Page->RestoreSnapshot();
    EXPECT_EQ(t.Story->Bounds.Bottom, 100);
    t.Page->PopSnapshot();
}

TEST(BoxSnapshotTest, DroppingAMiddleSnapshotKeepsBothNeighboursRight) {
    TPageTree t;
    t.Page->PushSnapshot();  // bottom
    Grow(*t.Region, 1600);
    t.Page->PushSnapshot();  // middle
    Grow(*t.Column, 150);
    t.Page->PushSnapshot();  // top
    Grow(*t.Story, 120);
    Grow(*t.Column, 250);
    t.Page->DropSnapshot(t.Page->Snapshots[1].get());
    ASSERT_EQ(t.Page->Snapshots.size(), 2u);

    t.Page->RestoreSnapshot();  // the top: as it was taken
    EXPECT_EQ(t.Story->Bounds.Bottom, 0);
    EXPECT_EQ(t.Column->Bounds.Bottom, 150);
    EXPECT_EQ(t.Region->Bounds.Bottom, 1600);
    t.Page->PopSnapshot();
    t.Page->RestoreSnapshot();  // the bottom
    EXPECT_EQ(t.Column->Bounds.Bottom, 0);
    EXPECT_EQ(t.Region->Bounds.Bottom, 1440);
    t.Page->PopSnapshot();
}

std::string Generated(uint32_t seed, bool hostile, bool shapes) {
    std::mt19937 random(seed);
    return MixedDocumentRtf([&random] { return uint32_t(random()); }, 30, hostile, shapes);
}

std::string KeepChainsAndWidows() {
    std::string body;
    for (int32_t i = 0; i < 6; ++i)
        body += FixedLinePars(3, "\\keepn") + FixedLinePars(1) + "\\pard\\widctlpar " + RepeatedWords(120) + "\\par ";
    return FixedLineRtf(body);
}

std::string UnbreakableRows() {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}";
    for (int32_t r = 0; r < 60; ++r) {
        rtf += "\\trowd\\trkeep";
        if (r == 0) rtf += "\\trhdr";
        for (int32_t c = 0; c < 4; ++c) rtf += "\\cellx" + std::to_string(2000 * (c + 1));
        for (int32_t c = 0; c < 4; ++c) rtf += "\\intbl " + RepeatedWords(c * 7 + r % 5) + "\\par line\\cell";
        rtf += "\\row\n";
    }
    return rtf + "\\pard after\\par}";
}

std::string NotesAndColumns() {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\cols2 ";
    for (int32_t i = 0; i < 80; ++i)
        rtf += RepeatedWords(30) + "{\\chftn{\\footnote\\pard\\plain\\chftn " + RepeatedWords(i % 9 * 12) + "}}\\par ";
    return rtf + "}";
}

TEST(BoxSnapshotTest, EveryRestoreDuringLayoutGivesBackTheTreeItSaved) {
    const struct {
        const char* name;
        std::string rtf;
    } cases[] = {
            {"keep chains and widows", KeepChainsAndWidows()},
            {"rows that may not break, header row", UnbreakableRows()},
            {"footnotes in two columns", NotesAndColumns()},
            {"floating shapes, tight wrap", FloatingShapePagesRtf(6, 4)},
            {"generated", Generated(11, false, false)},
            {"generated with shapes", Generated(12, false, true)},
            {"generated hostile", Generated(13, true, false)},
            {"generated hostile with shapes", Generated(14, true, true)},
    };
    int32_t restores = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetSnapshotChecking(true);
        TDoc doc;
        ASSERT_NE(ReadRtfText(doc, c.rtf), 0);
        doc.Paginate(0, 200);
        EXPECT_GT(doc.PageCount(), 1);
        EXPECT_EQ(SnapshotRestoresDiffering(), 0) << FirstSnapshotDifference();
        restores += SnapshotRestoresChecked();
        SetSnapshotChecking(false);
    }
    // The documents do make layout go back.
    EXPECT_GT(restores, 50);
}

}  // namespace
}  // namespace vlx
