// Copying a selection to the clipboard in the formats the paste reads back,
// copying plain text, and a clipboard another program holds.

#include "editing/clipboard_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "document/command_entry.h"
#include "document/doc_transfer.h"
#include "document/document.h"
#include "document/selection.h"
#include "editing/paste.h"
#include "formats/transfer.h"
#include "foundation/memory.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/user_api.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

std::unique_ptr<TDoc> DocFromRtf(std::string_view rtf) {
    auto doc = CreateHiddenDoc();
    EXPECT_NE(DocTransfer().Load(*doc, u"", reinterpret_cast<const uint8_t*>(rtf.data()), int32_t(rtf.size()), 0), 0);
    return doc;
}

std::u16string MainText(TDoc& doc) { return doc.RangeTextMulti(doc.MainTextRange(), 0); }

// The Unicode text on the clipboard; nothing when it holds none.
std::u16string ClipboardText() {
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        const auto* p = static_cast<const char16_t*>(GlobalLock(block));
        const size_t units = GlobalSize(block) / 2;
        for (size_t i = 0; p && i < units && p[i]; ++i) text += p[i];
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

bool ClipboardHasRtf() { return IsClipboardFormatAvailable(RegisterClipboardFormatA("Rich Text Format")) != 0; }

void SelectAll(TDoc& doc) {
    TDocRange all = doc.MainTextRange();
    all.End.Offset = std::max(0, all.End.Offset - 1);
    doc.SelectDocRange(all, 0);
}

void PasteFromClipboard(TDoc& doc) {
    TPasteData data;
    data.Source = kPasteFromClipboard;
    doc.PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
}

struct ClipboardManagerTest : ::testing::Test {
    void SetUp() override {
        savedTransfer = DocTransfer();
        InstallDocumentTransfer();
        ClipboardManager()->Close();
    }
    // The clipboard is left empty and the transfer as it was for the tests
    // that follow.
    void TearDown() override {
        DocTransfer() = savedTransfer;
        ClipboardManager()->Close();
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    TDocTransfer savedTransfer;
    bool Copy(TDoc& doc) {
        TClipboardManager& m = *ClipboardManager();
        EXPECT_TRUE(m.Open(0));
        const bool copied = m.CopySelection(doc);
        m.Close();
        return copied;
    }
};

// Whole documents of other programs go to the clipboard and paste back into
// an empty document with the same text, rich text winning over plain text.
TEST_F(ClipboardManagerTest, CorpusDocumentsCopyAndPasteBackWithTheirText) {
    for (const char* name :
         {"pandoc__formatting.rtf", "jsword__odt_pandoc_unicode.odt.rtf", "pandoc__table_simple.rtf"}) {
        SCOPED_TRACE(name);
        auto source = DocFromRtf(ReadFileBytes(std::string(VLX_CORPUS) + "/rtf/" + name));
        SelectAll(*source);
        ASSERT_TRUE(Copy(*source));
        EXPECT_TRUE(ClipboardHasRtf());
        const std::u16string text = ClipboardText();
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find(u'\0'), std::u16string::npos);

        auto target = DocFromRtf("{\\rtf1\\ansi \\par}");
        PasteFromClipboard(*target);
        std::u16string want = MainText(*source), got = MainText(*target);
        // The pasted copy ends with the target's own closing mark.
        while (!want.empty() && (want.back() == u'\r' || want.back() == u'\n')) want.pop_back();
        while (!got.empty() && (got.back() == u'\r' || got.back() == u'\n')) got.pop_back();
        EXPECT_EQ(got, want);
    }
}

TEST_F(ClipboardManagerTest, APartOfAParagraphAndSeveralRanges) {
    auto doc = DocFromRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 one {\\b two}\\par three four\\par}");
    doc->SelectRange(0, 4, 0, 7, 0);
    TClipboardManager::TRendered one = TClipboardManager::RenderSelection(*doc);
    EXPECT_EQ(one.Text, u"two");
    EXPECT_NE(one.Rtf.find("\\b"), std::string::npos);
    EXPECT_NE(one.Rtf.find("two"), std::string::npos);

    // A multiple selection: its ranges as paragraphs, in document order.
    doc->SelectRange(1, 6, 0, 10, 1);
    doc->Selection->Add(TDocRange{{0, 0, 0, 0}, {0, 3, 0, 0}});
    ASSERT_EQ(doc->Selection->Count(), 2);
    ASSERT_TRUE(Copy(*doc));
    EXPECT_EQ(ClipboardText(), u"one\r\nfour");

    // Nothing selected: nothing is copied and the clipboard keeps its text.
    doc->ClearSelection(0);
    EXPECT_FALSE(Copy(*doc));
    EXPECT_EQ(ClipboardText(), u"one\r\nfour");
}

TEST_F(ClipboardManagerTest, CopyTextPutsUnicodeTextAndIgnoresEmptyText) {
    ClipboardManager()->CopyText(u"caf\u00E9 \U0001F600", true);
    EXPECT_EQ(ClipboardText(), u"caf\u00E9 \U0001F600");
    EXPECT_FALSE(ClipboardHasRtf());
    ClipboardManager()->CopyText(u"", true);
    EXPECT_EQ(ClipboardText(), u"caf\u00E9 \U0001F600");
    EXPECT_FALSE(ClipboardManager()->IsOpen());
}

// Another thread stands for a program holding the clipboard open.
TEST_F(ClipboardManagerTest, AClipboardHeldElsewhereIsNotTakenAndNothingIsCopied) {
    ClipboardManager()->CopyText(u"before", true);
    std::atomic<int> state{0};  // 1 held, 2 could not open, 3 released
    std::thread other([&] {
        state = OpenClipboard(nullptr) ? 1 : 2;
        while (state.load() != 3) std::this_thread::yield();
        CloseClipboard();
    });
    while (state.load() == 0) std::this_thread::yield();
    const bool held = state.load() == 1;
    auto doc = DocFromRtf("{\\rtf1\\ansi one\\par}");
    SelectAll(*doc);
    EXPECT_FALSE(ClipboardManager()->Open(30));
    EXPECT_FALSE(ClipboardManager()->CopySelection(*doc));
    ClipboardManager()->CopyText(u"after", true);
    state = 3;
    other.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(ClipboardText(), u"before");
}

}  // namespace
}  // namespace vlx
