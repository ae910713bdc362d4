/*
 * Moves document content to and from the Windows clipboard and keeps a history of captured clips.
 * Copying saves the selection into memory as RTF and UTF-16 text, joining several ranges in a
 * hidden document first, and then places the blocks on the clipboard. Reading happens between
 * Open, which takes a snapshot of the formats on offer, and Close, which drops it. The same
 * reading code serves an attached IDataObject, whose media are held until Close so that the
 * handles given out stay valid. History items keep their bytes in temporary files that are wiped
 * when the item is destroyed.
 */
#include "editing/clipboard_manager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/selection.h"
#include "editing/paste.h"
#include "formats/save.h"
#include "formats/text/text_encodings.h"
#include "formats/transfer.h"
#include "formats/writer_output.h"
#include "foundation/exception.h"
#include "foundation/file_utils.h"
#include "foundation/memory.h"
#include "foundation/settings.h"
#include "foundation/shell_helpers.h"
#include "foundation/streams.h"
#include "graphics/format_records.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/colour_reduction.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_api.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"
#include "platform/kernel/global_memory.h"
#include "platform/ole/drag_drop.h"
#include "platform/shell/drop_files.h"
#include "platform/user/user_api.h"

#include <memory>
#include <random>
#include <utility>

namespace vlx {

namespace {

// shapesOnly: only the shapes selected by themselves.
void SaveRangeAs(TDoc& doc, const TDocRange& range, int32_t format, TMemory& out, bool shapesOnly = false) {
    TDocSavingOptions options;
    options.ToMemory = 1;
    options.Flags = shapesOnly ? soCopy | soShapesOnly : soCopy;
    options.Range = range;
    options.Format = format;
    options.Encoding = kEncodingUtf16LE;
    options.LineEnds = 0;
    options.Dest = &out;
    // Any other result raises, so no caller goes on with a half-written block.
    if (Save(doc, options) != kSaveDone) throw EEditRefused("The selection cannot be copied");
}

std::string RtfOf(TDoc& doc, const TDocRange& range) {
    TMemory block;
    SaveRangeAs(doc, range, kFormatRtf, block);
    return std::string(reinterpret_cast<const char*>(block.Data), size_t(block.Size));
}

std::u16string TextOf(TDoc& doc, const TDocRange& range) {
    TMemory block;
    SaveRangeAs(doc, range, kFormatTxt, block);
    // The saver delivers UTF-16LE bytes, two to a character; memcpy moves them without assuming
    // anything about the alignment of the block.
    std::u16string text(size_t(block.Size) / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), block.Data, text.size() * 2);
    // No byte-order mark goes to memory, but a writer may still put one.
    if (!text.empty() && text.front() == u'\xFEFF') text.erase(0, 1);
    return text;
}

// Places a copy of the data, followed by `zeros` terminator bytes, on the clipboard, which the
// caller must already have opened and emptied. UTF-16 text needs 2 zeros, RTF 1 and plain binary
// 0. Once SetClipboardData succeeds the system owns the block, so it is freed here only on
// failure.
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

// A bitmap of its own for the clipboard, which takes it over: a copy of
// the picture's pixels.
HBITMAP DetachedCopy(TBitmap& bitmap) {
    HBITMAP source = bitmap.GetHandle();
    BITMAP info{};
    if (!source || !GetObjectW(source, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP copy = CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (copy && from && to) {
        HGDIOBJ oldFrom = SelectObject(from, source);
        HGDIOBJ oldTo = SelectObject(to, copy);
        BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
        // The old objects go back first: a bitmap still selected into a device context cannot be
        // used freely by its next owner.
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    return copy;
}

// A shape's picture as a handle of its own in one of the picture formats:
// CF_ENHMETAFILE gives a copy of a metafile picture (or, with `drawn`, a
// metafile that draws a raster picture), CF_BITMAP a bitmap of any
// picture. None when the picture cannot be loaded or rendered.
HANDLE ShapePicture(TShape& shape, UINT format, bool drawn) {
    TDocGraphic* graphic = shape.Graphic.get();
    if (!graphic || !graphic->HasData()) return nullptr;
    // Asks for the picture's data before Kind and Metafile are looked at; UnloadIfOverBudget below
    // is the counterpart.
    graphic->SetUnloaded(false);
    HANDLE out = nullptr;
    try {
        if (format == CF_ENHMETAFILE && graphic->Kind == kPictureMetafile && graphic->Metafile) {
            out = CopyEnhMetaFileW(graphic->Metafile, nullptr);
        } else if (format == CF_ENHMETAFILE && drawn) {
            if (std::unique_ptr<TBitmap> bitmap = graphic->CreateBitmap()) out = BitmapToMetafile(bitmap.get());
        } else if (format == CF_BITMAP) {
            if (std::unique_ptr<TBitmap> bitmap = graphic->CreateBitmap()) out = DetachedCopy(*bitmap);
        }
    } catch (const std::exception&) {
        out = nullptr;
    }
    // Reached after a failure as well, since the handler above swallows the exception and only
    // clears the result.
    graphic->UnloadIfOverBudget();
    return out;
}

// The picture of a shape copied alone: a metafile picture as an enhanced
// metafile, and every picture as a bitmap. A picture that cannot be loaded
// or rendered is left out.
void PutShapePicture(TShape& shape) {
    // The clipboard owns each handle it accepts; a refused one still belongs to this function and
    // must be deleted with the call that fits its kind.
    if (auto copy = static_cast<HENHMETAFILE>(ShapePicture(shape, CF_ENHMETAFILE, false)))
        if (!SetClipboardData(CF_ENHMETAFILE, copy)) DeleteEnhMetaFile(copy);
    if (auto copy = static_cast<HBITMAP>(ShapePicture(shape, CF_BITMAP, false)))
        if (!SetClipboardData(CF_BITMAP, copy)) DeleteObject(copy);
}

// The shape a copy carries as a picture: the one object character that is
// the selection (not a horizontal rule) or, with no text selected, the
// first shape selected by itself.
TShape* LoneShapeOf(TDoc& source) {
    if (SelectionIsObject(source)) {
        TShape* shape = ShapeAt(source, source.Selection->GetRange(0)->Start);
        return shape && !shape->IsHorizontalRule() ? shape : nullptr;
    }
    if (!source.HasSelection() && source.SelectedShapes.Count > 0) return source.SelectedShapes.Item(0);
    return nullptr;
}

// The bytes of a block, at most `limit` of them; nothing for a larger
// block.
std::string BlockBytes(HANDLE block, size_t limit) {
    std::string out;
    if (!block) return out;
    // GlobalSize reports the allocated size, which can exceed what the writer asked for. Text
    // callers therefore cut the result with CutAtZero, and the others must not take the length as
    // exact.
    const size_t size = GlobalSize(block);
    if (size == 0 || size > limit) return out;
    if (const void* p = GlobalLock(block)) {
        out.assign(static_cast<const char*>(p), size);
        GlobalUnlock(block);
    }
    return out;
}

// Text bytes cut at the first terminator (UTF-16 zero or byte zero).
void CutAtZero(std::string& bytes, bool wide) {
    if (wide) {
        // Drops an odd last byte, then looks for the terminator in steps of whole characters. The
        // bytes 41 00 00 01 are "A" and U+0100: the two zeros in the middle belong to different
        // characters and must not end the text.
        bytes.resize(bytes.size() & ~size_t(1));
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            if (bytes[i] == 0 && bytes[i + 1] == 0) {
                bytes.resize(i);
                return;
            }
        return;
    }
    if (const size_t zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
}

std::u16string WideOf(const std::string& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

bool IsPictureFormat(UINT format) {
    return format == CF_BITMAP || format == CF_METAFILEPICT || format == CF_DIB || format == CF_ENHMETAFILE;
}

// Reads four bytes, lowest first, so 28 00 00 00 gives 40. The caller must make sure that `at` + 4
// lies within the bytes.
uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// A captured picture as the history keeps it: a DIB (the clipboard makes
// one of a bitmap) as a BMP file, reduced to a palette when it has at most 256 colours; an enhanced
// metafile as its bits. Empty when it cannot be read.
std::string HistoryPicture(UINT format, HANDLE data) {
    if (format == CF_ENHMETAFILE) {
        auto* metafile = static_cast<HENHMETAFILE>(data);
        // The first call only asks for the size; the second must deliver exactly that many bytes,
        // or the picture counts as unreadable.
        const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
        if (size == 0 || size > kMaxCapturedBytes) return {};
        std::string bits(size, '\0');
        if (GetEnhMetaFileBits(metafile, size, reinterpret_cast<BYTE*>(bits.data())) != size) return {};
        return bits;
    }
    const std::string dib = BlockBytes(data, kMaxCapturedBytes);
    // With at least 40 bytes present, the fixed header fields read below, the last of them at
    // offset 32, are all in range.
    if (dib.size() < sizeof(BITMAPINFOHEADER)) return {};
    // The file header: the bits follow the header, its masks and its colours.
    const uint32_t headerSize = Le32(dib, 0);
    if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > dib.size()) return {};
    // The 32 bits at offset 12 hold the plane count in the low half and the bit count in the high
    // half, hence the shift.
    const uint32_t bitCount = Le32(dib, 12) >> 16, compression = Le32(dib, 16), used = Le32(dib, 32);
    // A colour count of zero means a full palette for depths up to 8 bits (8 bits give 256
    // entries) and no palette for deeper pictures.
    const uint64_t colours = used != 0 ? used : bitCount <= 8 ? uint64_t(1) << bitCount : 0;
    // Only the plain 40-byte header is followed by three separate 4-byte colour masks; longer
    // headers carry the masks inside themselves.
    const uint64_t masks = compression == BI_BITFIELDS && headerSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
    // Where the pixels start in the BMP file. An 8-bit picture with a 40-byte header and a full
    // palette gives 14 + 40 + 0 + 4 * 256 = 1078. The 64-bit arithmetic keeps large header values
    // from wrapping before the check below.
    const uint64_t offBits = 14 + uint64_t(headerSize) + masks + 4 * std::min<uint64_t>(colours, 256);
    if (offBits - 14 > dib.size()) return {};
    std::string file = "BM";
    // "BM" and these three little-endian values (file size, a reserved zero and the pixel offset)
    // make up the 14 bytes of the file header, 2 + 3 * 4.
    for (uint64_t v : {uint64_t(14 + dib.size()), uint64_t(0), offBits})
        for (int i = 0; i < 4; ++i) file.push_back(char(v >> (8 * i)));
    file += dib;
    try {
        TMemoryStream in;
        in.WriteBuffer(file.data(), int32_t(file.size()));
        // The write left the position at the end; without this the bitmap would be read from
        // there.
        in.Position = 0;
        TBitmap bitmap;
        bitmap.LoadFromStream(in);
        if (bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1) return {};
        ReduceToPaletteBitmap(&bitmap);
        TMemoryStream out;
        bitmap.SaveToStream(out);
        return std::string(reinterpret_cast<const char*>(out.Memory), size_t(out.Size));
    } catch (const std::exception&) {
        // A damaged picture: the item keeps its caption only.
        return {};
    }
}

// Writes bytes into a new file of the private temporary folder; its name,
// or empty.
std::u16string WriteTempFile(const std::string& bytes) {
    const std::u16string name = CreateTempFileOfKind(0);
    if (name.empty()) return {};
    // OPEN_EXISTING relies on CreateTempFileOfKind having made the file already, not just its
    // name. The zero share mode keeps others out while it is written.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    if (ok) {
        DWORD written = 0;
        // Empty input succeeds without a write. A short write counts as a failure, and the file is
        // then deleted, so a returned name stands for complete contents.
        ok = bytes.empty() ||
             (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size());
        CloseHandle(file);
    }
    if (ok) return name;
    DeleteFileW(name.c_str());
    return {};
}

// Gives the contents of a file, or nothing at all when it cannot be opened or grows beyond
// `limit`: an oversized file is dropped, not truncated. The check follows each chunk, so the
// string exceeds the limit by at most one buffer.
std::string ReadWholeFile(const std::u16string& name, size_t limit) {
    std::string out;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return out;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof(buffer), &got, nullptr) || got == 0) break;
        out.append(buffer, got);
        if (out.size() > limit) {
            out.clear();
            break;
        }
    }
    CloseHandle(file);
    return out;
}

// Overwrites the file with zeros and deletes it.
void WipeFile(const std::u16string& name) {
    // Items that kept only a caption have no file and come here with an empty name.
    if (name.empty()) return;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size{};
        if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
            static const char zeros[65536] = {};
            int64_t left = size.QuadPart;
            // Zeros go out in blocks of up to 64 KB: a file of 100000 bytes takes 65536 and then
            // 34464. A failed write ends the loop, and the file is deleted all the same, as it is
            // when it could not be opened.
            while (left > 0) {
                DWORD written = 0;
                const DWORD n = DWORD(std::min<int64_t>(left, int64_t(sizeof(zeros))));
                if (!WriteFile(file, zeros, n, &written, nullptr) || written == 0) break;
                left -= written;
            }
        }
        CloseHandle(file);
    }
    DeleteFileW(name.c_str());
}

// Line breaks are not in the set, so a run of these characters ends with its header line. Space is
// in it, which is why SourceUrlOf trims both ends afterwards.
bool IsUrlChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]_~ ", c) != nullptr;
}

// The text after "SourceURL:" of an HTML clipboard header, trimmed.
std::string SourceUrlOf(const std::string& html) {
    const size_t at = html.find("SourceURL:");
    if (at == std::string::npos) return {};
    // 10 is the length of "SourceURL:". The first occurrence counts, and an empty value gives an
    // empty result just like a missing one.
    size_t end = at + 10;
    while (end < html.size() && IsUrlChar(html[end])) ++end;
    std::string url = html.substr(at + 10, end - at - 10);
    while (!url.empty() && url.front() == ' ') url.erase(0, 1);
    while (!url.empty() && url.back() == ' ') url.pop_back();
    return url;
}

bool IsWordCharAt(const std::u16string& text, size_t i) {
    if (i >= text.size()) return false;
    const char16_t c = text[i];
    // From U+00C0 on everything counts as a word character except the multiplication and division
    // signs, the punctuation and symbol blocks U+2000 to U+2BFF and the CJK punctuation U+3000 to
    // U+303F. Surrogate halves therefore count too, so no boundary falls inside a pair.
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0x3000 && c <= 0x303F));
}

// A word boundary at the position: not inside a run of word characters.
bool AtWordBoundary(TDoc& doc, const TDocPos& pos) {
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) return true;
    const std::u16string text = TextBetween(doc, ParRange(doc, pos.Par), 0);
    const size_t i = size_t(std::max(0, pos.Offset));
    // The start and end of a paragraph are boundaries whatever stands there. In "two words",
    // offset 3 is one as well, because a space follows the "o"; offset 1 is not, with "t" and "w"
    // on its two sides.
    if (i == 0 || i >= text.size()) return true;
    return !(IsWordCharAt(text, i - 1) && IsWordCharAt(text, i));
}

}  // namespace

// The selection's non-empty ranges in document order.
std::vector<TDocRange> SelectedRanges(const TDoc& doc) {
    std::vector<TDocRange> ranges;
    for (const TDocRange& r : doc.Selection->Ranges())
        if (CompareDocPos(r.Start, r.End) < 0) ranges.push_back(r);
    // JoinRanges appends the pieces in the order it is given, so this sort decides their order in
    // the copy.
    std::sort(ranges.begin(), ranges.end(),
              [](const TDocRange& a, const TDocRange& b) { return CompareDocPos(a.Start, b.Start) < 0; });
    return ranges;
}

// Builds one hidden document from several ranges of the source. The first range is loaded as the
// whole document; each later one is pasted at the end, in a new paragraph. Every piece travels as
// RTF, so the source's selection is left alone. The result keeps a closing paragraph mark that is
// not part of the copy, and callers must leave it out. Without ranges the document comes back as
// it was created.
std::unique_ptr<TDoc> JoinRanges(TDoc& source, const std::vector<TDocRange>& ranges) {
    auto clip = CreateHiddenDoc();
    for (size_t k = 0; k < ranges.size(); ++k) {
        TMemory block;
        SaveRangeAs(source, ranges[k], kFormatRtf, block);
        if (k == 0) {
            // The clip always ends with a paragraph mark of its own, which
            // the copy leaves out.
            clip->OpenOptions.MarkLastParEnd = 1;
            if (!LoadDocumentData(*clip, u"", block.Data, block.Size, kFormatRtf))
                throw EEditRefused("The selection cannot be copied");
            continue;
        }
        // Measured again for each piece, because the previous paste has moved the end.
        const TDocRange all = MainTextRange(*clip);
        TDocPos end = all.End;
        // One step back puts the caret before the closing paragraph mark, so that the new text
        // goes in front of it.
        end.Offset = std::max(0, end.Offset - 1);
        clip->PlaceCaret(end, 0);
        TMemory parEnd;
        // Two bytes are one UTF-16 character: the carriage return alone, without the literal's
        // terminator.
        parEnd.Append(u"\r", 2);
        clip->PerformCmdData(kCmdTypeText, reinterpret_cast<intptr_t>(&parEnd));
        TPasteData data;
        data.Source = kPasteRtfBlock;
        data.Options = kPasteAtCaret | kPasteNotOneFragment;
        // The command gets only addresses, so `block` and `data` must live until PerformCmdData
        // returns.
        data.Data = &block;
        clip->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
    }
    return clip;
}

// Taking an item out of the history is thus enough to remove its contents from the disk too.
TClipHistoryItem::~TClipHistoryItem() { WipeFile(FileName); }

TClipboardManager::TClipboardManager() {
    // Registering a name that the system already knows gives back the same number, which is how
    // programs agree on these formats.
    RtfFormat = RegisterClipboardFormatA("Rich Text Format");
    HtmlFormat = RegisterClipboardFormatA("HTML Format");
    FileGroupFormat = RegisterClipboardFormatA("FileGroupDescriptor");
    FileContentsFormat = RegisterClipboardFormatA("FileContents");
    // A name of this run alone: clips dragged from another running
    // instance (or an earlier one with the same process id) are no clips.
    std::random_device seed;
    // Two 32-bit draws fill the upper and lower halves of the 64-bit id.
    const uint64_t id = (uint64_t(seed()) << 32) ^ seed();
    const std::string clipLib = "VLMCLIPLIB" + std::to_string(id);
    ClipLibFormat = RegisterClipboardFormatA(clipLib.c_str());
    NativeFormat = RegisterClipboardFormatA("VLX Data");
}

TClipboardManager::~TClipboardManager() {
    Close();
    Detach();
}

// Makes a data object the source for reading, in place of the clipboard. It takes its own
// reference; the caller must hold one during the call, since Detach may drop the manager's
// reference to the very same object. Null only detaches. Open has to be called afterwards to list
// the formats.
void TClipboardManager::Attach(IDataObject* data) {
    Detach();
    if (!data) return;
    data->AddRef();
    Attached_ = data;
}

void TClipboardManager::Detach() {
    // Close comes before the release: it depends on Attached_ to know that no system clipboard was
    // opened, and it frees the media that came from the object.
    Close();
    if (Attached_) std::exchange(Attached_, nullptr)->Release();
}

// Frees the media behind the handles that Read took from an attached object. Those handles are
// invalid from here on.
void TClipboardManager::ReleaseHeld() const {
    for (STGMEDIUM* m : Held_) {
        ReleaseStgMedium(m);
        delete m;
    }
    Held_.clear();
}

// Returns a handle the caller may read but must not free. From the clipboard it belongs to the
// system; from an attached object it belongs to a medium kept in Held_. Either way it is good only
// until Close. Each read from an attached object asks for the data afresh and holds one more
// medium.
HANDLE TClipboardManager::Read(UINT format) const {
    if (!Attached_) return GetClipboardData(format);
    FORMATETC asked{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    auto medium = std::make_unique<STGMEDIUM>();
    if (Attached_->GetData(&asked, medium.get()) != S_OK) return nullptr;
    if (medium->tymed != TYMED_HGLOBAL || !medium->hGlobal) {
        ReleaseStgMedium(medium.get());
        return nullptr;
    }
    Held_.push_back(medium.release());
    return Held_.back()->hGlobal;
}

// Starts a reading session and lists the formats. A second call while open succeeds at once and
// keeps the old list. `timeout` is in milliseconds and matters only for the system clipboard,
// which another program may have open.
bool TClipboardManager::Open(uint32_t timeout) {
    if (Open_) return true;
    if (Attached_) {
        Open_ = true;
        Formats_.clear();
        platform::ole::TComPtr<IEnumFORMATETC> e;
        // A source that cannot list its formats still counts as open, with an empty list, so every
        // later query finds nothing.
        if (Attached_->EnumFormatEtc(DATADIR_GET, e.put()) != S_OK || !e) return true;
        FORMATETC f;
        ULONG got = 0;
        // Only formats offered as global memory are kept, because Read asks for no other medium.
        // HasFormat skips repeats, as a source may offer one format in several ways.
        while (Formats_.size() < 1024 && e->Next(1, &f, &got) == S_OK && got == 1)
            if ((f.tymed & TYMED_HGLOBAL) && !HasFormat(f.cfFormat)) Formats_.push_back(f.cfFormat);
        return true;
    }
    const uint64_t start = GetTickCount64();
    while (!OpenClipboard(nullptr)) {
        // There is at least one attempt: with a timeout of 0 the first failure ends the wait,
        // since 0 >= 0.
        if (GetTickCount64() - start >= timeout) return false;
        Sleep(10);
    }
    Open_ = true;
    Formats_.clear();
    // A desktop list of any length is read once; only a bounded number of
    // formats is kept.
    for (UINT f = EnumClipboardFormats(0); f != 0 && Formats_.size() < 1024; f = EnumClipboardFormats(f))
        Formats_.push_back(f);
    return true;
}

// Ends the session; calling it again does no harm. The list is cleared as well, so HasFormat
// answers no until the next Open.
void TClipboardManager::Close() {
    if (!Open_) return;
    ReleaseHeld();
    if (!Attached_) CloseClipboard();
    Open_ = false;
    Formats_.clear();
}

bool TClipboardManager::HasFormat(UINT format) const {
    // Registering a format gives 0 on failure, so a format that could not be registered counts as
    // absent.
    return format != 0 && std::find(Formats_.begin(), Formats_.end(), format) != Formats_.end();
}

// RTF wins over HTML, and both win wherever they stand in the list. After them the first picture
// or file format listed decides. Text is only noted on the way, so a list of text followed by a
// DIB is a picture.
TClipKind TClipboardManager::ContentKind() const {
    if (HasFormat(RtfFormat)) return kClipRtf;
    if (HasFormat(HtmlFormat)) return kClipHtml;
    bool text = false;
    for (UINT f : Formats_) {
        if (IsPictureFormat(f)) return kClipPicture;
        if (f == CF_HDROP) return kClipFiles;
        if (f == CF_UNICODETEXT) text = true;
    }
    return text ? kClipText : kClipNothing;
}

HANDLE TClipboardManager::GetData(UINT format) const {
    if (!Open_ || !HasFormat(format)) return nullptr;
    return Read(format);
}

// Tries the wanted format first and then a fixed order of substitutes, passing over those that are
// listed but give no data. `format` is set to the one actually delivered; on null it is unchanged,
// so callers must use its new value to interpret the handle.
HANDLE TClipboardManager::GetDataWithFallback(UINT& format) const {
    for (UINT f : {format, UINT(CF_UNICODETEXT), RtfFormat, HtmlFormat, UINT(CF_ENHMETAFILE), UINT(CF_DIB)}) {
        if (!HasFormat(f)) continue;
        if (HANDLE data = Read(f)) {
            format = f;
            return data;
        }
    }
    return nullptr;
}

int32_t TClipboardManager::TextFormat() const {
    // Being listed is not enough: the data must really arrive, as the owner may fail to supply it.
    if (HasFormat(CF_UNICODETEXT) && Open_ && Read(CF_UNICODETEXT)) return CF_UNICODETEXT;
    return -1;
}

UINT TClipboardManager::BestFormat() const {
    switch (ContentKind()) {
        case kClipText: {
            const int32_t f = TextFormat();
            return f < 0 ? 0 : UINT(f);
        }
        case kClipRtf: return RtfFormat;
        case kClipHtml: return HtmlFormat;
        case kClipFiles: return CF_HDROP;
        default: break;
    }
    // Pictures get here, but so does an empty clipboard, which ends at CF_METAFILEPICT. The result
    // therefore does not prove that there is data; callers find that out by reading.
    if (HasFormat(CF_BITMAP)) return CF_BITMAP;
    if (HasFormat(CF_ENHMETAFILE)) return CF_ENHMETAFILE;
    if (HasFormat(CF_DIB)) return CF_DIB;
    return CF_METAFILEPICT;
}

uint32_t TClipboardManager::ClipboardLocale() const {
    const std::string bytes = BlockBytes(GetData(CF_LOCALE), 64);
    if (bytes.size() < 4) return 0;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[size_t(i)]);
    // Only a language id (16 bits) is a locale the program knows.
    if (value == 0 || value > 0xFFFF) return 0;
    // Up to 1023 the value holds a primary language without a sublanguage. Adding 0x400 chooses
    // the default one: 9 becomes 0x409.
    if (value <= 1023) value |= 0x400;
    return value;
}

// Reads back what NativeFlagsOf packed: flags in the low byte, the kind of table selection in the
// high byte. Without the format, or with fewer than two bytes, the result is 0.
uint16_t TClipboardManager::NativeFlags() const {
    const std::string bytes = BlockBytes(GetData(NativeFormat), 64);
    if (bytes.size() < 2) return 0;
    return uint16_t(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8);
}

// Compares the content with that of the previous call and remembers it for the next, so asking
// twice in a row can give different answers. The manager must be open. Copied files always count
// as changed.
bool TClipboardManager::ContentChanged() {
    UINT format = BestFormat();
    // A bitmap is a graphics handle whose bytes cannot be compared; the system offers the same
    // picture as a DIB in plain memory.
    if (format == CF_BITMAP) format = CF_DIB;
    if (format == CF_METAFILEPICT) format = CF_ENHMETAFILE;
    const HANDLE data = GetDataWithFallback(format);
    std::string bytes;
    if (format != CF_HDROP && format != CF_BITMAP && format != CF_ENHMETAFILE && format != CF_METAFILEPICT) {
        bytes = BlockBytes(data, kMaxCapturedBytes);
        // Whatever follows the terminator is leftover space in the block and could make equal
        // texts look different.
        if (format == CF_UNICODETEXT) CutAtZero(bytes, true);
        if (format == RtfFormat || format == HtmlFormat) CutAtZero(bytes, false);
    }
    const bool changed = format == CF_HDROP || format != LastFormat_ || bytes != LastBytes_;
    LastFormat_ = format;
    LastBytes_ = std::move(bytes);
    return changed;
}

// Makes a quoted title from the first line that is not blank. Spaces and line breaks at the front
// go first, so "  Hello \r\nWorld", if it fits in kCaptionLength, becomes "Hello" in quotes. The
// dots tell only that the text is longer than kCaptionLength, not that more lines follow. Blank
// text gives an empty caption, which AddHistoryItem replaces with a numbered one.
std::u16string ClipCaption(std::u16string_view text) {
    const size_t zero = text.find(u'\0');
    const std::u16string_view whole = text.substr(0, zero);
    std::u16string caption(whole.substr(0, kCaptionLength));
    size_t start = 0;
    while (start < caption.size() && caption[start] <= u' ') ++start;
    caption.erase(0, start);
    size_t cut = caption.find(u'\r');
    if (cut == std::u16string::npos) cut = caption.find(u'\n');
    if (cut != std::u16string::npos) caption.resize(cut);
    while (!caption.empty() && caption.back() <= u' ') caption.pop_back();
    if (caption.empty()) return {};
    if (whole.size() > kCaptionLength) caption += u"...";
    return u"\"" + caption + u"\"";
}

// Captures the open clipboard as the newest history item. The best format goes to a temporary
// file, while caption and HTML stay in memory. False means that nothing was added: the history is
// off, the clipboard is not open, or the data could not be read or stored.
bool TClipboardManager::AddHistoryItem() {
    if (GeneralOptions.Histories <= 0 || VezareBankCollects || !Open_) return false;
    auto item = std::make_unique<TClipHistoryItem>();
    UINT format = BestFormat();
    const HANDLE data = GetDataWithFallback(format);
    if (!data) return false;
    if (IsPictureFormat(format)) {
        // A picture that cannot be kept (an old-style metafile, a damaged
        // bitmap) leaves an item with its caption only.
        const std::string bytes = format == CF_METAFILEPICT ? std::string()
                                  : format == CF_BITMAP     ? HistoryPicture(CF_DIB, Read(CF_DIB))
                                                            : HistoryPicture(format, data);
        if (!bytes.empty()) {
            item->FileName = WriteTempFile(bytes);
            if (item->FileName.empty()) return false;
            // Set only along with a file, so an item that keeps just its caption stays without a
            // format of its own.
            item->Format = format;
        }
    } else {
        const std::string bytes = BlockBytes(data, kMaxCapturedBytes);
        if (bytes.empty()) return false;
        item->FileName = WriteTempFile(bytes);
        // A folder that cannot take the file: the item is skipped.
        if (item->FileName.empty()) return false;
        item->Format = format;
    }
    if (TextFormat() >= 0) {
        std::string bytes = BlockBytes(Read(CF_UNICODETEXT), kMaxCapturedBytes);
        // Only the caption's share of a long text is needed, and whether
        // there is more.
        CutAtZero(bytes, true);
        item->Caption = ClipCaption(WideOf(bytes));
    }
    if (item->Caption.empty()) {
        // The counter moves only for clips without usable text, giving names such as "Clip 3
        // (picture)".
        ++CaptionCounter;
        const bool picture = IsPictureFormat(format) || HasFormat(CF_BITMAP) || HasFormat(CF_DIB);
        const std::string caption =
                "Clip " + std::to_string(CaptionCounter) + (picture ? std::string(" (picture)") : std::string());
        item->Caption = std::u16string(caption.begin(), caption.end());
    }
    if (HasFormat(HtmlFormat)) {
        item->Html = BlockBytes(Read(HtmlFormat), kMaxCapturedBytes);
        CutAtZero(item->Html, false);
        item->SourceUrl = SourceUrlOf(item->Html);
    }
    // The newest item goes to the front, so that TrimHistory can drop the oldest from the back.
    History.insert(History.begin(), std::move(item));
    TrimHistory(size_t(GeneralOptions.Histories));
    return true;
}

std::string TClipboardManager::ReadHistoryItem(const TClipHistoryItem& item) const {
    std::string bytes = ReadWholeFile(item.FileName, kMaxCapturedBytes);
    // The file holds the whole block with its terminator and any spare bytes after it, so text is
    // cut here. Zeros are ordinary data in a picture, which must stay whole.
    if (!IsPictureFormat(item.Format)) CutAtZero(bytes, item.Format == CF_UNICODETEXT);
    return bytes;
}

void TClipboardManager::TrimHistory(size_t count) {
    // The test matters: resizing a shorter list would fill it up with null items. The items cut
    // off are destroyed, which wipes their files.
    if (History.size() > count) History.resize(count);
}

// Waits up to ten seconds for the clipboard if it is to be emptied. The history is trimmed in
// either case, down to nothing unless the option to keep it is set.
void TClipboardManager::Shutdown(bool clearClipboard) {
    if (clearClipboard && Open(10000)) {
        EmptyClipboard();
        Close();
    }
    // A negative setting becomes 0 before the cast, which would otherwise turn it into a huge
    // count.
    TrimHistory((EditOptions.Flags & kEditKeepClipboardHistory) ? size_t(std::max(0, GeneralOptions.Histories)) : 0);
}

// Describes the selection for the program's own format, with flags in the low byte and the kind of
// table selection in the high byte. A kind of 2 gives 0x02 above the flags. Table cells are
// reported only when RTF goes along.
uint16_t TClipboardManager::NativeFlagsOf(TDoc& source, bool withRtf) {
    const std::vector<TDocRange> ranges = SelectedRanges(source);
    uint8_t flags = 0;
    uint8_t kind = 0;
    const bool block = source.Selection->ColumnBlock != 0;
    if (block) flags |= kNativeBlock;
    if (withRtf && IsCellSelection(source)) {
        flags |= kNativeTableCells;
        kind = uint8_t(std::clamp(TableSelectionKind(source), 0, 255));
    }
    // One piece means a single range that is neither a column block nor a lone object and that
    // starts and ends at word boundaries. The size test also guards the access to ranges[0] on the
    // next line.
    bool onePiece = !block && ranges.size() == 1 && !SelectionIsObject(source);
    if (onePiece) onePiece = AtWordBoundary(source, ranges[0].Start) && AtWordBoundary(source, ranges[0].End);
    if (!onePiece) flags |= kNativeNotOnePiece;
    return uint16_t(flags | kind << 8);
}

// Replaces the clipboard's content with plain text. Empty text leaves the clipboard alone, and so
// does one that is busy, as only one attempt is made. With `close` false the clipboard stays open,
// and the caller must close it.
void TClipboardManager::CopyText(std::u16string_view text, bool close) {
    if (text.empty()) return;
    if (!Open(0)) return;
    EmptyClipboard();
    PutBlock(CF_UNICODETEXT, text.data(), text.size() * 2, 2);
    if (close) Close();
}

// Produces RTF and text without touching the clipboard. A single range is saved straight from the
// source; several are joined first and saved from the joined document. Shapes selected by
// themselves give RTF only, and no selection leaves both empty.
TClipboardManager::TRendered TClipboardManager::RenderSelection(TDoc& source) {
    TRendered out;
    const std::vector<TDocRange> ranges = SelectedRanges(source);
    if (ranges.empty()) {
        // Shapes selected by themselves go as RTF of those shapes alone.
        if (source.SelectedShapes.Count > 0 && !source.HasSelection()) {
            TMemory block;
            SaveRangeAs(source, MainTextRange(source), kFormatRtf, block, true);
            out.Rtf.assign(reinterpret_cast<const char*>(block.Data), size_t(block.Size));
        }
        return out;
    }
    if (ranges.size() == 1) {
        out.Rtf = RtfOf(source, ranges[0]);
        out.Text = TextOf(source, ranges[0]);
        return out;
    }
    std::unique_ptr<TDoc> clip = JoinRanges(source, ranges);
    TDocRange all = MainTextRange(*clip);
    // The closing paragraph mark of the clip is not part of the copy.
    all.End.Offset = std::max(0, all.End.Offset - 1);
    out.Rtf = RtfOf(*clip, all);
    out.Text = TextOf(*clip, all);
    return out;
}

// Fills a medium for a receiver that asks for a single format, without opening the clipboard. Null
// in pUnkForRelease hands ownership to the receiver, who frees the content with ReleaseStgMedium.
// Unlike a copy, it also offers a raster picture as a metafile that draws it.
bool TClipboardManager::RenderSelectionInto(TDoc& source, UINT format, STGMEDIUM& medium) {
    const TClipboardManager& manager = *ClipboardManager();
    if (format == CF_ENHMETAFILE || format == CF_BITMAP) {
        TShape* shape = LoneShapeOf(source);
        HANDLE picture = shape ? ShapePicture(*shape, format, true) : nullptr;
        if (!picture) return false;
        medium.tymed = format == CF_BITMAP ? TYMED_GDI : TYMED_ENHMF;
        if (format == CF_BITMAP)
            medium.hBitmap = static_cast<HBITMAP>(picture);
        else
            medium.hEnhMetaFile = static_cast<HENHMETAFILE>(picture);
        medium.pUnkForRelease = nullptr;
        return true;
    }
    if (format != manager.RtfFormat && format != CF_UNICODETEXT) return false;
    const TRendered rendered = RenderSelection(source);
    if (rendered.Rtf.empty() && rendered.Text.empty()) return false;
    const bool rtf = format == manager.RtfFormat;
    const void* data = rtf ? static_cast<const void*>(rendered.Rtf.data()) : rendered.Text.data();
    const size_t bytes = rtf ? rendered.Rtf.size() : rendered.Text.size() * 2;
    // Two zero bytes end UTF-16 text and serve RTF as well, which needs only one.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes + 2);
    if (!block) return false;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    if (bytes) std::memcpy(p, data, bytes);
    p[bytes] = p[bytes + 1] = 0;
    GlobalUnlock(block);
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    medium.pUnkForRelease = nullptr;
    return true;
}

// Puts the selection on the clipboard, which the caller must have opened and has to close
// afterwards, also when this throws. Everything is rendered before EmptyClipboard, so a selection
// that cannot be saved leaves the earlier content in place.
bool TClipboardManager::CopySelection(TDoc& source) {
    if (!Open_) return false;
    const TRendered rendered = RenderSelection(source);
    TShape* shape = LoneShapeOf(source);
    if (rendered.Rtf.empty() && rendered.Text.empty() && !shape) return false;
    // Each bit leaves out one format; the value 15 is treated as leaving out nothing.
    const uint8_t leftOut = EditOptions.ClipFmts == 15 ? 0 : EditOptions.ClipFmts;
    const bool withRtf = !rendered.Rtf.empty() && !(leftOut & kClipFmtsNoRtf);
    const uint16_t native = NativeFlagsOf(source, withRtf);
    const int32_t language = source.CurCharFormat[kCharLanguage];
    EmptyClipboard();
    bool ok = true;
    if (withRtf) ok = PutBlock(RtfFormat, rendered.Rtf.data(), rendered.Rtf.size(), 1);
    // A lone shape goes as its picture instead of text.
    if (!shape && !(leftOut & kClipFmtsNoText))
        ok = PutBlock(CF_UNICODETEXT, rendered.Text.data(), rendered.Text.size() * 2, 2) && ok;
    if (shape && !(leftOut & kClipFmtsNoPicture)) PutShapePicture(*shape);
    const uint8_t nativeBytes[2] = {uint8_t(native), uint8_t(native >> 8)};
    // PutBlock stands to the left of &&, so it runs even after an earlier failure, and `ok` still
    // remembers that failure.
    ok = PutBlock(NativeFormat, nativeBytes, 2, 0) && ok;
    if (language > 0 && language <= 0xFFFF) {
        // Four bytes, lowest first, as ClipboardLocale reads them: 1033 becomes 09 04 00 00.
        const uint8_t locale[4] = {uint8_t(language), uint8_t(language >> 8), 0, 0};
        ok = PutBlock(CF_LOCALE, locale, 4, 0) && ok;
    }
    if (!ok) {
        // Empties the clipboard again, so that other programs do not find only some of the
        // formats.
        EmptyClipboard();
        throw EEditRefused("The clipboard refused the data");
    }
    return true;
}

TClipboardManager* ClipboardManager() {
    // Built on the first call, which also registers the formats, and shared by all callers from
    // then on.
    static TClipboardManager manager;
    return &manager;
}

// Gives the link code a way to copy text through a hook. Each call opens the clipboard, replaces
// its content and closes it again.
void InstallClipboardManager() {
    LinkServices().CopyText = [](std::u16string_view text) { ClipboardManager()->CopyText(text, true); };
}

}  // namespace vlx
