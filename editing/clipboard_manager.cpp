#include "editing/clipboard_manager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/command_entry.h"
#include "document/doc_transfer.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/selection.h"
#include "editing/paste.h"
#include "formats/text/text_encodings.h"
#include "formats/writer_output.h"
#include "foundation/memory.h"
#include "foundation/shell_helpers.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/user_api.h"

namespace vlx {

namespace {

// The selection's non-empty ranges in document order.
std::vector<TDocRange> SelectedRanges(const TDoc& doc) {
    std::vector<TDocRange> ranges;
    for (const TDocRange& r : doc.Selection->Ranges())
        if (CompareDocPos(r.Start, r.End) < 0) ranges.push_back(r);
    std::sort(ranges.begin(), ranges.end(),
              [](const TDocRange& a, const TDocRange& b) { return CompareDocPos(a.Start, b.Start) < 0; });
    return ranges;
}

void SaveRangeAs(TDoc& doc, const TDocRange& range, int32_t format, TMemory& out) {
    TDocSavingOptions options;
    options.ToMemory = 1;
    options.Flags = soCopy;
    options.Range = range;
    options.Format = format;
    options.Encoding = kEncodingUtf16LE;
    options.LineEnds = 0;
    options.Dest = &out;
    if (doc.Save(options) != kSaveDone) throw EEditRefused("The selection cannot be copied");
}

std::string RtfOf(TDoc& doc, const TDocRange& range) {
    TMemory block;
    SaveRangeAs(doc, range, kFormatRtf, block);
    return std::string(reinterpret_cast<const char*>(block.Data), size_t(block.Size));
}

std::u16string TextOf(TDoc& doc, const TDocRange& range) {
    TMemory block;
    SaveRangeAs(doc, range, kFormatTxt, block);
    std::u16string text(size_t(block.Size) / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), block.Data, text.size() * 2);
    // No byte-order mark goes to memory, but a writer may still put one.
    if (!text.empty() && text.front() == u'\xFEFF') text.erase(0, 1);
    return text;
}

// The clip of several ranges: each range's RTF appended to a hidden
// document, one paragraph after another.
std::unique_ptr<TDoc> ClipOfRanges(TDoc& source, const std::vector<TDocRange>& ranges) {
    auto clip = CreateHiddenDoc();
    for (size_t k = 0; k < ranges.size(); ++k) {
        TMemory block;
        SaveRangeAs(source, ranges[k], kFormatRtf, block);
        if (k == 0) {
            // The clip always ends with a paragraph mark of its own, which
            // the copy leaves out.
            clip->OpenOptions.MarkLastParEnd = 1;
            if (!DocTransfer().Load || !DocTransfer().Load(*clip, u"", block.Data, block.Size, kFormatRtf))
                throw EEditRefused("The selection cannot be copied");
            continue;
        }
        const TDocRange all = clip->MainTextRange();
        TDocPos end = all.End;
        end.Offset = std::max(0, end.Offset - 1);
        clip->PlaceCaret(end, 0);
        TMemory parEnd;
        parEnd.Append(u"\r", 2);
        clip->PerformCmdData(kCmdTypeText, reinterpret_cast<intptr_t>(&parEnd));
        TPasteData data;
        data.Source = kPasteRtfBlock;
        data.Options = kPasteAtCaret | kPasteNotOneFragment;
        data.Data = &block;
        clip->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
    }
    return clip;
}

bool PutBlock(UINT format, const void* data, size_t bytes, size_t zeros) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes + zeros);
    if (!block) return false;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    if (bytes) std::memcpy(p, data, bytes);
    std::memset(p + bytes, 0, zeros);
    GlobalUnlock(block);
    if (SetClipboardData(format, block)) return true;
    GlobalFree(block);
    return false;
}

}  // namespace

bool TClipboardManager::Open(uint32_t timeout) {
    if (Open_) return true;
    const uint64_t start = GetTickCount64();
    while (!OpenClipboard(nullptr)) {
        if (GetTickCount64() - start >= timeout) return false;
        Sleep(10);
    }
    Open_ = true;
    return true;
}

void TClipboardManager::Close() {
    if (!Open_) return;
    CloseClipboard();
    Open_ = false;
}

void TClipboardManager::CopyText(std::u16string_view text, bool close) {
    if (text.empty()) return;
    if (!Open(0)) return;
    EmptyClipboard();
    PutBlock(CF_UNICODETEXT, text.data(), text.size() * 2, 2);
    if (close) Close();
}

TClipboardManager::TRendered TClipboardManager::RenderSelection(TDoc& source) {
    TRendered out;
    const std::vector<TDocRange> ranges = SelectedRanges(source);
    if (ranges.empty()) return out;
    if (ranges.size() == 1) {
        out.Rtf = RtfOf(source, ranges[0]);
        out.Text = TextOf(source, ranges[0]);
        return out;
    }
    std::unique_ptr<TDoc> clip = ClipOfRanges(source, ranges);
    TDocRange all = clip->MainTextRange();
    // The closing paragraph mark of the clip is not part of the copy.
    all.End.Offset = std::max(0, all.End.Offset - 1);
    out.Rtf = RtfOf(*clip, all);
    out.Text = TextOf(*clip, all);
    return out;
}

bool TClipboardManager::CopySelection(TDoc& source) {
    if (!Open_) return false;
    const TRendered rendered = RenderSelection(source);
    if (rendered.Rtf.empty() && rendered.Text.empty()) return false;
    EmptyClipboard();
    bool ok = true;
    if (!rendered.Rtf.empty())
        ok = PutBlock(RegisterClipboardFormatA("Rich Text Format"), rendered.Rtf.data(), rendered.Rtf.size(), 1);
    ok = PutBlock(CF_UNICODETEXT, rendered.Text.data(), rendered.Text.size() * 2, 2) && ok;
    if (!ok) {
        EmptyClipboard();
        throw EEditRefused("The clipboard refused the data");
    }
    return true;
}

TClipboardManager* ClipboardManager() {
    static TClipboardManager manager;
    return &manager;
}

void InstallClipboardManager() {
    LinkServices().CopyText = [](std::u16string_view text) { ClipboardManager()->CopyText(text, true); };
}

}  // namespace vlx
