/*
 * Carries the bytes of a save to a memory block or, through a buffer, to a file, and gathers the
 * fonts, colours and lists that the writers refer to by number. File output collects in Buffer
 * until FlushOutput enciphers it where the format needs that and WriteBlock places it at FilePos;
 * a final flush is required, since the destructor discards what is left. CollectFontsAndColors
 * builds the tables, and an active TSharedWriterTables lets several range saves of one document
 * build on the same numbering.
 */
#include "formats/writer_output.h"

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "formats/save.h"
#include "formats/text/text_encodings.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/handles.h"
#include "foundation/message_boxes.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "platform/kernel/files.h"

namespace vlx {

// Can be replaced by assignment. True makes WriteBlock try the same block again; false makes it
// give up with EAbort.
std::function<bool(std::u16string_view fileName)> AskRetryWrite = [](std::u16string_view fileName) {
    return FileErrorMsg(fileName, 1) == kResultRetry;
};

namespace {

constexpr int32_t kSymbolCharset = 2;

// The character-set indexes 1..8 and their code pages' encodings, in the
// order in which a character is placed: Western first, so that characters
// every page has count as Western.
struct TCharsetPage {
    int32_t Index;
    int32_t Encoding;
};
constexpr TCharsetPage kCharsetPages[] = {
        {3, kEncodingCp1252}, {1, kEncodingCp1250}, {2, kEncodingCp1251}, {4, kEncodingCp1253},
        {5, kEncodingCp1254}, {6, kEncodingCp1255}, {7, kEncodingCp1256}, {8, kEncodingCp1257},
};

TRegFont* FontOf(int32_t value) {
    // Both values mean that no font is named. The null result may go straight to MarkFontUsed,
    // which ignores it.
    if (value == kUndefined32 || value == 0) return nullptr;
    return HandleTo<TRegFont>(THandle(value));
}

TAutoList* ListOfFormat(const TParFormat& format) {
    const int32_t list = format.List;
    if (list == 0 || list == kUndefined32) return nullptr;
    return HandleTo<TAutoList>(THandle(list));  // a stale handle reads as none
}

}  // namespace

int32_t CharsetIndexOfChar(char16_t ch) {
    if (ch < 128) return -1;
    for (const TCharsetPage& page : kCharsetPages) {
        const uint8_t byte = EncodeCodePageUnit(page.Encoding, ch);
        // The byte must decode back to the same character, so a substitute does not count as a
        // match. U+00E9 is found in code page 1252 at once and gives 3; the Cyrillic U+0416 fails
        // there and in 1250 and gives 2 from 1251.
        if (byte >= 128 && DecodeCodePageByte(page.Encoding, byte) == ch) return page.Index;
    }
    return -1;
}

DocWriterOutput::DocWriterOutput(TDoc& doc, const TDocSavingOptions& options) : Doc(&doc), Options(options) {
    if (ToFile()) {
        Buffer = AcquireMemory();
        Buffer->SetSize(kBufferCapacity);
    }
}

DocWriterOutput::~DocWriterOutput() {
    // Progress still shown here means that the save was left early, for example by an exception,
    // so it is closed as unsuccessful.
    if (ProgressShown) EndSaveProgress(false);
    if (Buffer) {
        Buffer->SetSize(0);
        RecycleMemory(Buffer);
    }
}

// ---- emission ----

void DocWriterOutput::EmitBytes(const void* data, int32_t n) {
    if (n <= 0) return;
    if (!ToFile()) {
        if (!Options.Dest) throw Exception("No destination block for the document's text");
        // Extend makes room for n more bytes at the end of the block, so what it already held
        // stays in front.
        std::memcpy(Options.Dest->Extend(n), data, size_t(n));
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // With a buffer of 100 bytes holding 90, a piece of 20 flushes the 90 and starts again at 0. A
    // piece of 150 also enlarges the buffer, which is empty by then, so no content has to survive
    // the resize.
    if (Buffered + n > Buffer->Size) {
        FlushOutput();
        if (n > Buffer->Size) Buffer->SetSize(n);
    }
    if (n <= 4) {
        for (int32_t i = 0; i < n; ++i) Buffer->Data[Buffered + i] = bytes[i];
    } else {
        std::memcpy(Buffer->Data + Buffered, bytes, size_t(n));
    }
    Buffered += n;
}

void DocWriterOutput::FlushOutput() {
    if (!ToFile() || Buffered == 0) return;
    uint8_t* data = Buffer->Data;
    if (Options.Format == kFormatCod) {
        if (!Encipher) throw Exception("The document cipher is not set up");
        // The header stays readable and is left out only in the flush at file position 0, so it
        // must be complete in the buffer by then. With a header of 10 bytes and 100 buffered,
        // bytes 10 to 99 are enciphered.
        const int32_t plain = FilePos == 0 ? std::min(Buffered, kEncipheredHeaderSize) : 0;
        // Enciphers in place, once, before the write loop, so a retry writes the same bytes and
        // does not run the cipher over them again.
        if (Buffered > plain) Encipher(data + plain, Buffered - plain);
    }
    WriteBlock(data, Buffered);
    // Moves on only after the whole block is written; WriteBlock throws otherwise.
    FilePos += Buffered;
    Buffered = 0;
}

void DocWriterOutput::WriteBlock(const uint8_t* data, int32_t n) {
    for (;;) {
        // Every attempt starts where the block belongs: after a failed or
        // short write the file position has moved on.
        DWORD written = 0;
        const bool placed = SetFilePointer(File, FilePos, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
        if (placed && WriteFile(File, data, DWORD(n), &written, nullptr) && written == DWORD(n)) return;
        // Taken before the question is asked, because showing a message can change the last system
        // error.
        Doc->FailureReason = platform::LastErrorText();
        if (!AskRetryWrite(FileName)) throw EAbort();
    }
}

// ---- progress ----

void DocWriterOutput::BeginSaveProgress() {
    // When progress is not begun, ProgressShown stays false and the later report and end calls do
    // nothing.
    if (!ToFile() || SaveMarks.RunsHidden || SaveMarks.ClipboardCopy) return;
    TUndoWindowServices& ui = UndoWindowServices();
    if (!ui.BeginProgress) return;
    TText caption = TText::SavingDocument;
    std::u16string name = Doc->FileName;
    if (SaveMarks.Backup || SaveMarks.SafeCopy) {
        caption = SaveMarks.Backup ? TText::CreatingBackup : TText::CreatingSafeCopy;
        name = Options.DisplayName;
    }
    // Long paths are shortened from the front to fit the status bar.
    constexpr size_t kMaxShown = 60;
    if (name.size() > kMaxShown) {
        std::u16string shown(u"...");
        // A name of 80 units keeps its last 57 after the three dots, which makes 60 and leaves the
        // file name end visible.
        shown.append(name, name.size() - (kMaxShown - 3));
        name = std::move(shown);
    }
    // Both end paragraphs count: 4 to 9 gives 6.
    const int32_t maximum = Options.Range.End.Par - Options.Range.Start.Par + 1;
    ui.BeginProgress(std::max(maximum, 1), Utf8ToUtf16(Format(Txt(caption), {name})));
    ProgressShown = true;
}

void DocWriterOutput::ReportProgress() {
    // Reports only when the low eight bits are zero, at 256, 512 and so on, so the count must be
    // raised by one per paragraph before the call.
    if (!ProgressShown || (ParCount & 0xFF) != 0) return;
    if (const auto& set = UndoWindowServices().SetProgress) set(ParCount);
}

void DocWriterOutput::EndSaveProgress(bool success) {
    if (!ProgressShown) return;
    // Cleared before the callback, so a later call, such as the destructor's, does not end the
    // progress twice.
    ProgressShown = false;
    if (const auto& end = UndoWindowServices().EndProgress) end(success);
}

// ---- fonts, colours and lists ----

void DocWriterOutput::AddColor(int32_t color) {
    // Keeping duplicates out gives each colour one position, which serves as its number.
    if (color == kUndefined32 || Colors.IndexOf(intptr_t(color)) >= 0) return;
    Colors.Add(intptr_t(color));
}

int32_t DocWriterOutput::ColorNumber(int32_t color) const {
    const int32_t i = Colors.IndexOf(intptr_t(color));
    // An unlisted colour falls back to 0, the place of the automatic colour, which
    // CollectFontsAndColors adds first.
    return i < 0 ? 0 : i;
}

bool DocWriterOutput::IsFontUsed(const TRegFont* font) const { return font && FontMasks.contains(font); }

uint32_t DocWriterOutput::FontCharsetMask(const TRegFont* font) const {
    const auto it = FontMasks.find(font);
    return it == FontMasks.end() ? 0 : it->second;
}

void DocWriterOutput::MarkFontUsed(const TRegFont* font) {
    if (!font) return;
    // try_emplace inserts only a new font and leaves an existing mask alone, so FontOrder holds
    // each font once, in the order met.
    if (FontMasks.try_emplace(font, 0).second) FontOrder.push_back(font);
}

void DocWriterOutput::AddFontCharset(const TRegFont* font, int32_t charsetIndex) {
    // Drops the -1 that CharsetIndexOfChar gives for characters without a page, and keeps the
    // shift inside 32 bits. Index 2 sets the bit of value 4.
    if (!font || charsetIndex < 0 || charsetIndex > 31) return;
    // Must come before the mask is changed: the map's own insertion would add the font without an
    // entry in FontOrder.
    MarkFontUsed(font);
    FontMasks[font] |= uint32_t(1) << charsetIndex;
}

int32_t DocWriterOutput::ListNumber(const TAutoList* list) const {
    const auto it = ListNumbers.find(list);
    // Zero means that the list is not used, since the numbers start at 1.
    return it == ListNumbers.end() ? 0 : it->second;
}

void DocWriterOutput::MarkListUsed(const TAutoList* list) {
    if (!list || ListNumbers.contains(list)) return;
    ListOrder.push_back(list);
    // Taken after the push, so the list at ListOrder[k] has number k + 1.
    ListNumbers[list] = int32_t(ListOrder.size());
}

// ---- tables shared by range saves ----

struct TSharedWriterTables::TTables {
    // Character sets are gathered from text only for RTF and the enciphered format, so tables are
    // reused only by a save with the same setting.
    bool Rtf = false;
    TList Colors;
    std::unordered_map<const TRegFont*, uint32_t> FontMasks;
    std::vector<const TRegFont*> FontOrder;
    std::unordered_map<const TAutoList*, int32_t> ListNumbers;
    std::vector<const TAutoList*> ListOrder;
};

namespace {

// The innermost scope on this thread; saves on other threads do not see it.
thread_local TSharedWriterTables* ActiveSharedTables = nullptr;

}  // namespace

// Scopes nest: each remembers the one it replaces and the destructor puts it back, so they must
// end in the reverse order of their creation.
TSharedWriterTables::TSharedWriterTables(TDoc& doc) : Doc(doc), Outer(ActiveSharedTables) { ActiveSharedTables = this; }

TSharedWriterTables::~TSharedWriterTables() { ActiveSharedTables = Outer; }

// ---- collecting ----

namespace {

void AddBorderColors(DocWriterOutput& out, int32_t borderSet) {
    // Set 0 and numbers outside the table have no borders to collect.
    if (borderSet <= 0 || borderSet >= BorderSetCount()) return;
    const TBorderSet set = GetBorderSet(borderSet);
    for (const TBorder& b : set.Sides)
        if (b.Style != kNoBorderStyle) out.AddColor(b.Color);
}

void AddShading(DocWriterOutput& out, int32_t shading) {
    // A negative value means no shading, so it must not enter the colour table.
    if (shading >= 0) out.AddColor(shading);
}

void AddCharColors(DocWriterOutput& out, const TCharFormat& f) {
    out.AddColor(f[kCharColor]);
    out.AddColor(f[kCharUnderlineColor]);
    if (f[kCharHighlight] != kNoHighlight) out.AddColor(f[kCharHighlight]);
}

}  // namespace

void DocWriterOutput::CollectStyles() {
    // Every style is visited, whether or not the saved range uses it.
    for (int32_t i = 0; i < Doc->Styles.Count; ++i) {
        const TStyle* style = Doc->Styles.Style(i);
        if (!style) continue;
        AddBorderColors(*this, style->ParFormat.Borders);
        AddShading(*this, style->ParFormat.Shading);
        MarkFontUsed(FontOf(style->CharFormat[kCharFont]));
        AddCharColors(*this, style->CharFormat);
        MarkListUsed(ListOfFormat(style->ParFormat));
    }
}

void DocWriterOutput::CollectTableRows() {
    for (int32_t i = 0; i < Doc->TableRows.Count; ++i) {
        const TTableRow* row = Doc->TableRows.Item(i);
        if (!row) continue;
        AddShading(*this, row->BackgroundColor);
        const int32_t cells = CellCountOf(*row);
        for (int32_t c = 0; c < cells; ++c) {
            const TTableCell& cell = row->Cells[c];
            // Only the borders a row definition writes: an unset one
            // (style 0, width 0) is left out there.
            for (const TBorder& b : cell.Borders)
                if (b.Style != kNoBorderStyle && (b.Style != 0 || b.Width != 0)) AddColor(b.Color);
            AddShading(*this, cell.Shading);
        }
    }
}

void DocWriterOutput::CollectPar(TPar& par, bool rtf) {
    // The writers see the text with its escapes settled; a colour or
    // font that only a restated or overridden escape names is not used.
    try {
        par.ResolveRuns();
    } catch (const EDamagedParagraph&) {
        // A damaged text stays as it is; the escapes that could be read count.
    }
    MarkListUsed(ListOfFormat(par.Format));
    AddBorderColors(*this, par.Format.Borders);
    AddShading(*this, par.Format.Shading);
    // Text before the first font escape is in the default font, so its characters count for that
    // one.
    TRegFont* font = FontOf(DefaultCharFormat()[kCharFont]);
    const TMemory& text = *par.Text;
    for (int32_t at = 0; at < text.Size;) {
        const int32_t size = ItemSizeAt(text, at);
        const uint8_t* item = text.Data + at;
        at += size;
        // Items of two bytes are text units; the other sizes are escapes that carry a code and a
        // value.
        if (size == 2) {
            const char16_t unit = ReadUnit(item);
            // Characters below 128 need no particular character set, and those of symbol fonts are
            // not assigned to a code page.
            if (rtf && unit >= 128 && font && font->Charset != kSymbolCharset)
                AddFontCharset(font, CharsetIndexOfChar(unit));
            continue;
        }
        const uint8_t code = EscapeCode(item);
        const int32_t value = EscapeValue(item);
        switch (code) {
            case kCharFont:
                // An escape without a usable font leaves the current one in force, and marking
                // that again changes nothing.
                if (TRegFont* f = FontOf(value)) font = f;
                MarkFontUsed(font);
                break;
            case kCharColor:
            case kCharUnderlineColor: AddColor(value); break;
            case kCharHighlight:
                if (value != kNoHighlight) AddColor(value);
                break;
            default: break;
        }
    }
}

void DocWriterOutput::CollectListLevels(size_t fromList) {
    // Lists met later are numbered on, so the loop reads the order as it grows.
    for (size_t k = fromList; k < ListOrder.size(); ++k)
        for (const TListLevel& level : ListOrder[k]->Levels) {
            MarkFontUsed(FontOf(level.LabelCharFormat[kCharFont]));
            AddCharColors(*this, level.LabelCharFormat);
        }
}

void DocWriterOutput::CollectFontsAndColors() {
    const bool rtf = Options.Format == kFormatRtf || Options.Format == kFormatCod;
    TSharedWriterTables* shared = ActiveSharedTables;
    // Sharing applies only to text-only saves of the scope's own document in formats before plain
    // text. Other saves collect from scratch and leave the shared tables untouched.
    if (!shared || &shared->Doc != Doc || !(Options.Flags & soTextOnly) || Options.Format >= kFormatTxt)
        shared = nullptr;
    if (shared && shared->Tables && shared->Tables->Rtf == rtf) {
        // What the document used when the tables were first collected, and
        // what the styles, the rows written and the range use now.
        TSharedWriterTables::TTables& t = *shared->Tables;
        // Starting from copies keeps the earlier entries at their positions, and new ones are
        // appended, so the numbers used by earlier range saves still hold.
        Colors.Assign(t.Colors);
        FontMasks = t.FontMasks;
        FontOrder = t.FontOrder;
        ListNumbers = t.ListNumbers;
        ListOrder = t.ListOrder;
        // Must be read before the collecting below adds lists, as it marks where the new ones
        // begin.
        const size_t lists = ListOrder.size();
        CollectStyles();
        if (WriteTables) CollectTableRows();
        const int32_t last = std::min(Options.Range.End.Par, Doc->Pars.Count - 1);
        for (int32_t p = std::max(Options.Range.Start.Par, 0); p <= last; ++p)
            if (TPar* par = Doc->Par(p)) CollectPar(*par, rtf);
        CollectListLevels(lists);
    } else {
        Colors.Clear();
        FontMasks.clear();
        FontOrder.clear();
        ListNumbers.clear();
        ListOrder.clear();
        // Added first so that it has position 0, which ColorNumber returns for unknown colours.
        Colors.Add(intptr_t(kAutoColor));
        MarkFontUsed(FontOf(DefaultCharFormat()[kCharFont]));
        CollectStyles();
        CollectTableRows();
        // Covers the whole document even when a range is saved, so the first shared tables already
        // know what later ranges use.
        for (int32_t p = 0; p < Doc->Pars.Count; ++p)
            if (TPar* par = Doc->Par(p)) CollectPar(*par, rtf);
        // The fonts and colours of the used lists' levels (lists found
        // above are numbered in document order as they were met).
        CollectListLevels(0);
    }

    const int32_t undefined = Colors.IndexOf(intptr_t(kUndefined32));
    if (undefined > 0) Colors.Delete(undefined);
    // Stores the grown tables, so the next range save in this scope continues from them.
    if (shared) {
        if (!shared->Tables) shared->Tables = std::make_unique<TSharedWriterTables::TTables>();
        TSharedWriterTables::TTables& t = *shared->Tables;
        t.Rtf = rtf;
        t.Colors.Assign(Colors);
        t.FontMasks = FontMasks;
        t.FontOrder = FontOrder;
        t.ListNumbers = ListNumbers;
        t.ListOrder = ListOrder;
    }
}

bool DocWriterOutput::IsEmptyTextBlock(TField* field) const {
    if (!field || (field->Class != 5 && field->Class != 2)) return false;
    const TDocRange& range = Doc->FieldRange(*field);
    if (range.Start.Par != range.End.Par) return false;
    const TPar* par = Doc->Par(range.Start.Par);
    // One unit is no more than the paragraph's end mark, so such a block has no text. A block of
    // several paragraphs is never empty here, even if each of them is.
    return par && par->Length <= 1;
}

}  // namespace vlx
