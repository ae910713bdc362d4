#pragma once
// The program's access to the clipboard: opening it with a time-out and
// listing what it offers, classifying the offer and handing out its data
// with fall-backs, copying a document's selection in the formats other
// programs and the program itself read back (rich text, Unicode text, the
// program's own flags and the locale), copying plain text, noticing new
// clipboard content and keeping the clipboard history. The paste operation
// (editing/paste.h) reads through it.
//
// Data another program offers is not trusted: every block is read within
// its size, text ends at its terminator or its block, and blocks past the
// manager's limits are skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/user_defs.h"

class IDataObject;
struct STGMEDIUM;

namespace vlx {

class TDoc;
struct TDocRange;

// The selection's non-empty ranges in document order.
std::vector<TDocRange> SelectedRanges(const TDoc& doc);
// Several ranges joined in a hidden document, one paragraph after another
// (the copy of a multiple selection). The document's last paragraph mark is
// its own, not part of the copy. Raises EEditRefused when a range cannot be
// written.
std::unique_ptr<TDoc> JoinRanges(TDoc& source, const std::vector<TDocRange>& ranges);

// The kinds of clipboard content.
enum TClipKind : int32_t {
    kClipNothing = 0,
    kClipText = 1,
    kClipRtf = 2,
    kClipHtml = 3,
    kClipPicture = 4,
    kClipFiles = 5
};

// The native format's flags (byte 0) of a copy.
inline constexpr uint8_t kNativeBlock = 1;        // a column block was copied
inline constexpr uint8_t kNativeTableCells = 2;   // whole table cells were copied (with RTF)
inline constexpr uint8_t kNativeNotOnePiece = 4;  // not one plain fragment between word boundaries

// "ClipFmts": formats left out of a copy (all four together count as none).
inline constexpr uint8_t kClipFmtsNoRtf = 1, kClipFmtsNoHtml = 2, kClipFmtsNoText = 4, kClipFmtsNoPicture = 8;

// The largest block the history and the change detection take (larger
// content is skipped by them; pasting reads it within the clipboard's own
// limit).
inline constexpr size_t kMaxCapturedBytes = size_t(64) << 20;
// The caption takes this many characters of a text.
inline constexpr size_t kCaptionLength = 75;

// One saved clipboard content: a file of the private temporary folder,
// overwritten with zeros and deleted when the item goes.
struct TClipHistoryItem {
    std::u16string FileName;
    UINT Format = 0x80000000u;  // none could be saved
    std::u16string Caption;
    std::string Html;
    std::string SourceUrl;
    TClipHistoryItem() = default;
    ~TClipHistoryItem();
    TClipHistoryItem(const TClipHistoryItem&) = delete;
    TClipHistoryItem& operator=(const TClipHistoryItem&) = delete;
};

class TClipboardManager {
public:
    TClipboardManager();
    ~TClipboardManager();
    TClipboardManager(const TClipboardManager&) = delete;
    TClipboardManager& operator=(const TClipboardManager&) = delete;

    // The registered formats.
    UINT RtfFormat = 0, HtmlFormat = 0, FileGroupFormat = 0, FileContentsFormat = 0, ClipLibFormat = 0,
         NativeFormat = 0;

    // The formats listed when the clipboard was opened, in the order
    // offered.
    const std::vector<UINT>& Formats() const { return Formats_; }
    TClipKind ContentKind() const;
    bool CanPaste() const { return ContentKind() != kClipNothing; }
    bool IsTextOnly() const { return ContentKind() == kClipText; }
    bool HasFormat(UINT format) const;
    // The open clipboard's block of a listed format; nullptr when it is
    // not listed or went away since it was listed.
    HANDLE GetData(UINT format) const;
    // The format, else Unicode text, rich text, HTML, enhanced metafile or
    // DIB, the first listed one with data; format becomes the one used.
    HANDLE GetDataWithFallback(UINT& format) const;
    UINT BestFormat() const;
    // CF_UNICODETEXT when listed with data, else -1.
    int32_t TextFormat() const;
    // CF_LOCALE's value (a primary language gets its default
    // sublanguage); 0 when none or not readable.
    uint32_t ClipboardLocale() const;
    // The native format's two bytes (flags, table-selection kind); 0 when
    // not offered or malformed.
    uint16_t NativeFlags() const;
    // True unless the best format's bytes equal those seen last time (a
    // file list always counts as new); the new bytes are kept.
    bool ContentChanged();

    // The clipboard history, newest first.
    std::vector<std::unique_ptr<TClipHistoryItem>> History;
    // Saves the open clipboard's content as a new history item (nothing
    // while "Histories" is 0 or the Rodovi Doze collects); false when
    // nothing could be saved.
    bool AddHistoryItem();
    // The item's saved bytes, cut at the first terminating zero (a UTF-16
    // zero for text); a bitmap's as a BMP file (with a palette when it has
    // at most 256 colours), a metafile's as its bits.
    std::string ReadHistoryItem(const TClipHistoryItem& item) const;
    // Keeps the newest `count` items; the others' files are wiped.
    void TrimHistory(size_t count);
    int32_t CaptionCounter = 0;
    // The Rodovi Doze collects what is copied (no history meanwhile).
    bool VezareBankCollects = false;

    // At exit: a clipboard the program owns is emptied when the option asks
    // for it; the history goes.
    void Shutdown(bool clearClipboard);
    // Opens the clipboard, trying again until it is free or `timeout`
    // milliseconds have passed; true when open (also when this manager
    // already holds it open).
    bool Open(uint32_t timeout);
    // Closes the clipboard if this manager opened it.
    void Close();
    // A drag's data object read instead of the clipboard: while attached,
    // Open lists its formats (without touching the clipboard) and the
    // reads take its data, held until Close. Attaching again replaces it;
    // an open manager is closed first.
    void Attach(IDataObject* data);
    void Detach();
    bool IsAttached() const { return Attached_ != nullptr; }
    bool IsOpen() const { return Open_; }
    // How long the copy and paste commands wait for a clipboard another
    // program holds (milliseconds).
    uint32_t CommandTimeout = 10000;

    // Empties the clipboard and puts the text on it as Unicode text (with
    // its terminating zero); an empty text does nothing. The clipboard is
    // opened without waiting when it is not open. close: close the
    // clipboard afterwards.
    void CopyText(std::u16string_view text, bool close);

    // The source's selection rendered into a medium in one of the formats
    // a drag offers: "Rich Text Format" or Unicode text in global memory,
    // or the picture of a lone shape as an enhanced metafile or a bitmap;
    // false when nothing is selected or the format is not one of those.
    static bool RenderSelectionInto(TDoc& source, UINT format, STGMEDIUM& medium);

    // Empties the open clipboard and puts the source's selection on it as
    // "Rich Text Format" and Unicode text (paragraphs ended by CR LF), the
    // program's "VLX Data" flags and CF_LOCALE (the language of the
    // source's current character format, when defined); "ClipFmts" leaves
    // formats out. The ranges of a multiple selection follow each other as
    // paragraphs. False when nothing is selected or the clipboard is not
    // open; raises when a writer fails, with the clipboard left empty.
    bool CopySelection(TDoc& source);
    // The native format's flags of the source's selection.
    static uint16_t NativeFlagsOf(TDoc& source, bool withRtf);

    // The selection as the clipboard gets it: RTF and text (shapes selected
    // by themselves: RTF of those shapes alone); empty when nothing is
    // selected.
    struct TRendered {
        std::string Rtf;
        std::u16string Text;
    };
    static TRendered RenderSelection(TDoc& source);

private:
    // A listed format's block, from the clipboard or the attached data.
    HANDLE Read(UINT format) const;
    void ReleaseHeld() const;
    IDataObject* Attached_ = nullptr;  // one reference held
    mutable std::vector<STGMEDIUM*> Held_;
    bool Open_ = false;
    std::vector<UINT> Formats_;
    UINT LastFormat_ = 0;
    std::string LastBytes_;
};

// The caption of a history item from the clipboard's text: its first 75
// characters, trimmed, cut at the first line end, "..." when longer, in
// double quotes; empty when nothing is left.
std::u16string ClipCaption(std::u16string_view text);

TClipboardManager* ClipboardManager();

// Gives the foundation's link services (foundation/shell_helpers.h) the
// clipboard manager's copying of text.
void InstallClipboardManager();

}  // namespace vlx
