#include "editing/paste.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "document/table_geometry.h"
#include "document/text_ranges.h"
#include "document/undo_steps.h"
#include "editing/clipboard_manager.h"
#include "editing/editing_state.h"
#include "editing/insert_document.h"
#include "editing/list_commands.h"
#include "editing/picture_files.h"
#include "editing/table_insert.h"
#include "editing/table_moves.h"
#include "editing/typing.h"
#include "editing/vezare_bank.h"
#include "formats/transfer.h"
#include "foundation/memory.h"
#include "foundation/message_boxes.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/pictures/picture_files.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/user_api.h"

namespace vlx {

namespace {

// The writers' save flag of a copy (the document's saved state stays).
constexpr uint8_t kSaveAsCopy = 0x01;

// How long a paste waits for the clipboard to be free.
constexpr DWORD kClipboardTimeout = 10000;

// The program's drop state: a dragged fragment is being dropped, and the
// pasted content ends up selected.
bool DropInProgress = false;

// What the clipboard offered, read through the clipboard manager while it
// was open: its "Rich Text Format" and Unicode text, the program's flags
// and the locale.
struct TClipboardContent {
    bool Opened = false;
    bool HasRtf = false;
    bool HasText = false;
    std::string Rtf;
    std::u16string Text;
    uint16_t NativeFlags = 0;
    uint32_t Locale = 0;
};

std::string BlockBytes(HANDLE block) {
    std::string out;
    if (!block) return out;
    const size_t size = GlobalSize(block);
    if (const void* p = GlobalLock(block)) out.assign(static_cast<const char*>(p), size);
    GlobalUnlock(block);
    return out;
}

TClipboardContent ReadClipboard() {
    TClipboardContent c;
    TClipboardManager& clipboard = *ClipboardManager();
    const bool wasOpen = clipboard.IsOpen();
    if (!clipboard.Open(kClipboardTimeout)) return c;
    c.Opened = true;
    // A format listed but gone by now reads as absent.
    if (HANDLE block = clipboard.GetData(clipboard.RtfFormat)) {
        c.Rtf = BlockBytes(block);
        // The block ends at its terminating zero.
        if (const size_t zero = c.Rtf.find('\0'); zero != std::string::npos) c.Rtf.resize(zero);
        c.HasRtf = !c.Rtf.empty();
    }
    if (HANDLE block = clipboard.GetData(CF_UNICODETEXT)) {
        const std::string bytes = BlockBytes(block);
        c.Text.resize(bytes.size() / 2);
        if (!c.Text.empty()) std::memcpy(c.Text.data(), bytes.data(), c.Text.size() * 2);
        if (const size_t zero = c.Text.find(u'\0'); zero != std::u16string::npos) c.Text.resize(zero);
        c.HasText = true;
    }
    c.NativeFlags = clipboard.NativeFlags();
    c.Locale = clipboard.ClipboardLocale();
    if (!wasOpen) clipboard.Close();
    return c;
}

// The result of loading the content into a hidden document.
struct TLoaded {
    std::unique_ptr<TDoc> Doc;
    bool Empty = true;
    bool Picture = false;
    bool Tables = false;
    bool WholeTable = false;
    bool AsText = false;
    std::u16string Text;  // the content as text, when AsText
    int32_t ParBreaks = 0;
};

std::span<const uint8_t> Utf16Bytes(const std::u16string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size() * 2};
}

// The main text of a loaded document as plain text (paragraphs ended by
// CR LF), without its last paragraph mark.
std::u16string MainText(TDoc& doc) {
    std::u16string text;
    const int32_t count = doc.StoryParCounts[kStoryMain];
    const int32_t closed = ParBreaksRead(doc);
    for (int32_t p = 0; p < count; ++p) {
        TDocRange r = ParRange(doc, p);
        if (p < closed) r.End.Offset = std::max(0, r.End.Offset - 1);
        text += TextBetween(doc, r, kTextKeepNbsp | kTextKeepHyphens);
        if (p + 1 < count) text += u"\r\n";
    }
    return text;
}

// Fills in the flags of a loaded document.
void Examine(TLoaded& load) {
    TDoc& doc = *load.Doc;
    const int32_t count = doc.StoryParCounts[kStoryMain];
    load.ParBreaks = ParBreaksRead(doc);
    // One paragraph with no position before its mark (when it has one) is
    // nothing.
    load.Empty = count <= 0 || (count == 1 && doc.Par(0)->Length - load.ParBreaks <= 0);
    if (load.Empty) return;
    for (int32_t p = 0; p < count; ++p)
        if (IsTablePar(doc, p)) load.Tables = true;
    // One table from the first paragraph to the last (before the closing
    // empty paragraph).
    if (load.Tables && IsTablePar(doc, 0)) {
        int32_t last = count - 1;
        if (!IsTablePar(doc, last) && doc.Par(last)->Length <= 1) --last;
        bool whole = last >= 0 && IsRowEndPar(doc, last);
        for (int32_t p = 0; p <= last && whole; ++p) whole = IsTablePar(doc, p);
        load.WholeTable = whole;
    }
}

// Reads a block of RTF or a file into a new hidden document; a reader that
// fails or throws gives an empty load.
// targetBookmarks: whether the document pasted into holds a bookmark of a
// name; the content's bookmarks of such names are renamed.
bool LoadInto(TLoaded& load, const TDocOpenFlags& restrictions, const TBookmarkNameTaken& targetBookmarks,
              std::u16string_view fileName, const uint8_t* data, int32_t size, int32_t format) {
    load.Doc = CreateHiddenDoc();
    load.Doc->OpenOptions = restrictions;
    load.Doc->InsertionTargetBookmarks = targetBookmarks;
    int32_t result = 0;
    try {
        result = LoadDocumentData(*load.Doc, fileName, data, size, format);
    } catch (const std::exception&) {
        result = 0;
    }
    if (!result) {
        load.Doc = CreateHiddenDoc();
        return false;
    }
    Examine(load);
    return true;
}

// The character at the start of the document, in a symbol font, enclosed
// in a SYMBOL field that names its code and font.
void EncloseInSymbolField(TDoc& doc, char16_t c, std::u16string_view fontName) {
    std::unique_ptr<TField> field = CreateFieldOfType(kFieldTypeSymbol);
    field->Text = u"SYMBOL " + Utf8ToUtf16(std::to_string(int32_t(c))) + u" \\f \"" + std::u16string(fontName) + u"\"";
    if (c >= 128) field->Text += u" \\u";
    auto step = std::make_unique<TInsDelFieldOperation>(doc, field->Handle);
    step->State = 0;
    step->StartPos = TDocPos{0, 0, 0, 0};
    step->StartBefore = TInsDelFieldOperation::kBehindAll;
    step->EndPos = TDocPos{0, 1, 0, 0};
    step->EndBefore = 0;
    doc.AdoptField(std::move(field));
    TSubOperation::Do(std::move(step));
}

// One paste at work: loading its content (the clipboard has been read
// already) and inserting it.
struct TPasteRun {
    TDoc& Doc;
    const TPasteData& Data;
    TClipboardContent Clip;
    // What the place pasted into cannot hold.
    TDocOpenFlags Restrictions{};

    // Whether the document pasted into holds a bookmark of the name
    // (without regard to case), leaving out the bookmarks a move takes along
    // (wholly inside its source range), which keep their names as their
    // originals go. A look-up in the document's own name index, so that a
    // paste costs nothing per bookmark of the document. The hidden typing
    // markers are not in that index: their names begin with a control
    // character, which no name read for a bookmark keeps.
    bool TargetHasBookmark(std::u16string_view name) const {
        Doc.RebuildFieldIndex();
        const TStringList& sorted = *Doc.FieldIndex().SortedBookmarkNames;
        int32_t at = 0;
        if (!sorted.FindW(name, at)) return false;
        const TDocRange* moved = Data.MovedFrom;
        for (; at < sorted.Count && sorted.CompareW(sorted.StringsW[at], name, sorted.FindMode()) == 0; ++at) {
            if (!moved) return true;
            const TDocRange& r = Doc.FieldRange(*static_cast<const TField*>(sorted.GetObject(at)));
            if (CompareDocPos(moved->Start, r.Start) > 0 || CompareDocPos(r.End, moved->End) > 0) return true;
        }
        return false;
    }
    TBookmarkNameTaken TargetBookmarks() const {
        return [this](std::u16string_view name) { return TargetHasBookmark(name); };
    }

    void SetRestrictions(const std::vector<TDocRange>& ranges) {
        TDocOpenFlags& r = Restrictions;
        r.SuppressOpenError = 1;
        const int32_t par = std::clamp(Doc.Caret.Par, 0, Doc.Pars.Count - 1);
        const int32_t story = Doc.StoryOfPar(par);
        r.NoStories = story != kStoryMain;
        r.NoBookmarks = story == kStoryHeaderFooter;
        r.NoShapes = story == kStoryFootnotes || story == kStoryEndnotes;
        bool inTable = (ranges.empty() || (Data.Options & kPasteAtCaret)) && IsTablePar(Doc, par);
        for (const TDocRange& range : ranges) inTable = inTable || IsTablePar(Doc, range.Start.Par);
        r.NoSections = inTable;
    }

    TLoaded Load(bool asText) {
        TLoaded load;
        load.AsText = asText;
        switch (Data.Source) {
            case kPasteFromFile: {
                if (PictureTypeOfFile(Data.Name) != kPictureFileDetect) {
                    load.Doc = CreateHiddenDoc();
                    load.Doc->InitNewDocument();
                    if (TShape* shape = CreateShapeFromFile(*load.Doc, Data.Name, 7, 0)) {
                        TMemory stream;
                        AppendCodeEscape(stream, kEscObject, int32_t(shape->Handle));
                        load.Doc->BeginOperation(kUndoOperation);
                        load.Doc->InsertContent(stream, TDocPos{0, 0, 0, 0}, 0, kStoryMain, 0);
                        load.Doc->PopOperation();
                        load.Picture = true;
                        Examine(load);
                        load.ParBreaks = 0;
                    }
                    return load;
                }
                // A whole file holds the end of its last section, whose
                // settings belong to it whatever program wrote the file.
                if (LoadInto(load, Restrictions, TargetBookmarks(), Data.Name, nullptr, 0, Data.FileFormat) &&
                    load.Doc->LastSection())
                    load.Doc->LastSection()->FullySaved = 1;
                break;
            }
            case kPasteRtfBlock:
                if (Data.Data)
                    LoadInto(load, Restrictions, TargetBookmarks(), u"", Data.Data->Data, Data.Data->Size, 0);
                break;
            case kPasteCharacter: {
                load.Doc = CreateHiddenDoc();
                TDoc& hidden = *load.Doc;
                hidden.InitNewDocument();
                hidden.TypingFormat = Doc.TypingFormat;
                // Style indexes are the target's: the character takes the
                // formats, not the style.
                hidden.TypingFormat[kCharStyle] = -1;
                if (!Data.Name.empty())
                    if (TRegFont* font = FontManager().FindRegFont(Data.Name, 1))
                        hidden.TypingFormat[kCharFont] = int32_t(font->Handle);
                const char16_t c = char16_t(Data.CharCode);
                hidden.BeginOperation(kUndoOperation);
                hidden.InsertText(std::span(reinterpret_cast<const uint8_t*>(&c), 2), TDocPos{0, 0, 0, 0}, 0);
                if (const TRegFont* font = RegFontOf(THandle(hidden.TypingFormat[kCharFont]));
                    font && font->Symbol && c >= 32 && hidden.ParLength(0) == 2)
                    EncloseInSymbolField(hidden, c, Data.Name);
                hidden.PopOperation();
                Examine(load);
                // The character goes in without the paragraph mark.
                load.ParBreaks = 0;
                break;
            }
            default:
                if (Clip.HasRtf && !asText) {
                    LoadInto(load, Restrictions, TargetBookmarks(), u"",
                             reinterpret_cast<const uint8_t*>(Clip.Rtf.data()), int32_t(Clip.Rtf.size()), 0);
                    if (!load.Empty) break;
                }
                // Rich text that reads as nothing is pasted as text.
                load = TLoaded{};
                load.AsText = true;
                load.Text = Clip.Text;
                load.Empty = Clip.Text.empty();
                return load;
        }
        if (!load.Doc) load.Doc = CreateHiddenDoc();
        if (asText && !load.Empty) {
            load.Text = MainText(*load.Doc);
            load.Empty = load.Text.empty();
        }
        if (!load.Empty && Doc.DefaultLanguage != 0) {
            TCharFormat language = UndefinedCharFormat();
            language[kCharLanguage] = Doc.DefaultLanguage;
            const TDocRange whole = MainTextRange(*load.Doc);
            load.Doc->FormatFont(nullptr, &whole, language);
        }
        return load;
    }

    // A cell holds no table: content with table rows that goes into a cell
    // is loaded again flat, its cells and rows becoming plain paragraphs.
    void FlattenForCell(TLoaded& load, bool asText) {
        if (!load.Tables || load.AsText || load.Picture) return;
        Restrictions.NoTables = 1;
        // The first load lets go of its file before the file is read again.
        load = TLoaded{};
        load = Load(asText);
        Restrictions.NoTables = 0;
    }

    // Smart spacing applies to a file, to a block that is one plain
    // fragment, and not to pictures.
    uint8_t InsertFlags(const TLoaded& load) const {
        if (!DocSettings.SmartCutPaste || load.Picture) return 0;
        if (Data.Source == kPasteRtfBlock && (Data.Options & kPasteNotOneFragment)) return 0;
        if (Data.Source == kPasteCharacter) return 0;
        return kInsertSmartSpaces;
    }

    // Plain paste over start..end (a collapsed range inserts); parts and
    // the ranges of a multiple selection go in without smart spacing.
    void PastePlain(TLoaded& load, const TDocPos& start, const TDocPos& end, bool inTable,
                    bool noSmartSpacing = false) {
        if (load.AsText) {
            if (load.Text.empty()) return;
            std::optional<TStateFlag> clipboard;
            if (Data.Source == kPasteFromClipboard) clipboard.emplace(Doc, kStateClipboardText);
            ReplaceWithText(Doc, start, end, 0, Utf16Bytes(load.Text));
            return;
        }
        TDoc& hidden = *load.Doc;
        // Content pasted into a cell stays in the cell.
        if (inTable && !load.Tables)
            for (int32_t p = 0; p < hidden.StoryParCounts[kStoryMain]; ++p) hidden.Par(p)->Format.InTable = 1;
        TMemory stream;
        int32_t breaks = load.ParBreaks;
        // Whole rows going in at the start of a row join its table: the
        // empty paragraph closing the content stays behind.
        const int32_t count = hidden.StoryParCounts[kStoryMain];
        if (load.WholeTable && count > 1 && IsTablePar(Doc, start.Par) && start.Offset == 0 &&
            RowFirstPar(Doc, start.Par) == start.Par && !IsTablePar(hidden, count - 1) &&
            hidden.Par(count - 1)->Length <= 1)
            breaks = std::min(breaks, count - 1);
        TIncomingObjects incoming(Doc);
        PrepareInsertion(Doc, hidden, breaks, stream, incoming);
        if (stream.Size == 0) return;
        // A table starting the content starts a paragraph of its own.
        if (load.Tables && hidden.StoryParCounts[kStoryMain] > 0 && start.Offset > 0 && !inTable) {
            TMemory withBreak;
            AppendCodeEscape(withBreak, kEscSpecialChar, kCharParEnd);
            AppendStreamBreak(withBreak, &Doc.Par(start.Par)->Format);
            withBreak.Append(stream.Data, stream.Size);
            stream.Swap(withBreak);
            ++breaks;
        }
        const uint8_t flags = uint8_t((noSmartSpacing ? 0 : InsertFlags(load)) | (DropInProgress ? kInsertSelect : 0));
        if (CompareDocPos(start, end) < 0)
            ReplaceRangeWithContent(Doc, start, end, flags, breaks, stream);
        else
            Doc.InsertContent(stream, start, flags, uint8_t(Doc.StoryOfPar(start.Par)), breaks);
        incoming.Keep();
    }

    // Puts a part of the loaded content over start..end of the target (a
    // collapsed range inserts), inside a cell: the part is written as RTF
    // and read again, so that it keeps its formats. A part with nothing in
    // it only deletes.
    void PastePart(TDoc& hidden, const TDocRange& part, const TDocPos& start, const TDocPos& end) {
        TLoaded piece;
        if (CompareDocPos(part.Start, part.End) < 0) {
            TMemory block;
            if (SaveRangeData(hidden, part, 0, kSaveAsCopy, block) == 0 && block.Size > 0)
                LoadInto(piece, Restrictions, TargetBookmarks(), u"", block.Data, block.Size, 0);
        }
        if (piece.Empty || !piece.Doc) {
            if (CompareDocPos(start, end) < 0) Doc.DeleteRange(start, 0, end);
            return;
        }
        PastePlain(piece, start, end, true, true);
    }

    // The lines of a column block go below one another at the horizontal
    // place of start: content line k goes into the k-th line of the target
    // from start's line on (row ends and covered cells left out), at the
    // character nearest that place; where the story or the cell runs out,
    // paragraph breaks make the lines still needed. The lines go in from
    // the last, so that the places found before stay valid.
    void PasteColumnBlock(TLoaded& load, const TDocPos& start) {
        std::vector<std::u16string> texts;
        std::vector<TDocRange> parts;
        if (load.AsText) {
            std::u16string line;
            for (size_t i = 0; i <= load.Text.size(); ++i) {
                const char16_t c = i < load.Text.size() ? load.Text[i] : u'\n';
                if (c == u'\r' || c == u'\n') {
                    if (c == u'\r' && i + 1 < load.Text.size() && load.Text[i + 1] == u'\n') ++i;
                    if (i < load.Text.size() || !line.empty()) texts.push_back(std::move(line));
                    line.clear();
                } else {
                    line += c;
                }
            }
        } else {
            TDoc& hidden = *load.Doc;
            const char16_t mark = PlainUnitOf(kEscSpecialChar, kCharParEnd);
            for (int32_t j = 0; j < hidden.StoryParCounts[kStoryMain] && j < hidden.Pars.Count; ++j) {
                TPar& par = *hidden.Par(j);
                const int32_t end = par.Length > 0 && par.LastChar() == mark ? par.Length - 1 : par.Length;
                TDocRange r;
                MakeParRange(j, 0, end, r);
                parts.push_back(r);
            }
        }
        const auto count = int32_t(load.AsText ? texts.size() : parts.size());
        if (count == 0) return;

        // Where each line goes.
        const bool inCell = IsTablePar(Doc, start.Par);
        const int32_t lastPar = inCell ? CellLastPar(Doc, start.Par) : Doc.StoryLastPar(Doc.StoryOfPar(start.Par));
        std::vector<TDocPos> targets;
        const TPar& first = *Doc.Par(start.Par);
        const bool laidOut = first.LineCount() > 0;
        int32_t x = 0;
        int32_t line = 0;
        if (laidOut) {
            line = first.LineOfChar(start.Offset, 0, false);
            TLine& l = *first.LineAt(line);
            x = l.CharX(start.Offset - l.First);
        }
        for (int32_t par = start.Par; par <= lastPar && int32_t(targets.size()) < count; ++par, line = 0) {
            if (IsRowEndPar(Doc, par)) continue;
            TPar& p = *Doc.Par(par);
            if (IsTablePar(Doc, par) && !inCell) {
                const TTableRow* row = TableRowOf(Doc, par);
                const int32_t c = CellIndexOfPar(Doc, par);
                if (row && c >= 0 && c < CellCountOf(*row) && IsCovered(row->Cells[c])) continue;
            }
            const int32_t textEnd = std::max(0, p.Length - 1);
            if (!laidOut || p.LineCount() == 0) {
                // Without lines each paragraph is one line, the place its
                // offset.
                TDocPos at;
                MakeDocPos(par, std::min(start.Offset, textEnd), at);
                targets.push_back(at);
                continue;
            }
            for (; line < p.LineCount() && int32_t(targets.size()) < count; ++line) {
                TLine& l = *p.LineAt(line);
                TDocPos at;
                MakeDocPos(par, std::min(l.First + l.CharAtX(x), textEnd), at);
                targets.push_back(at);
            }
        }
        // The lines still needed start new paragraphs after the last.
        const int32_t missing = count - int32_t(targets.size());
        if (missing > 0) {
            TDocPos end;
            PosAtParTextEnd(Doc, end, lastPar);
            std::u16string breaks;
            for (int32_t k = 0; k < missing; ++k) breaks += u"\r\n";
            ReplaceWithText(Doc, end, end, 0, Utf16Bytes(breaks));
            for (int32_t k = 1; k <= missing; ++k) {
                TDocPos at;
                MakeDocPos(lastPar + k, 0, at);
                targets.push_back(at);
            }
        }
        for (int32_t k = count; k-- > 0;) {
            const TDocPos& at = targets[size_t(k)];
            if (load.AsText) {
                if (!texts[size_t(k)].empty()) ReplaceWithText(Doc, at, at, 0, Utf16Bytes(texts[size_t(k)]));
            } else if (CompareDocPos(parts[size_t(k)].Start, parts[size_t(k)].End) < 0) {
                PastePart(*load.Doc, parts[size_t(k)], at, at);
            }
        }
    }

    // Text into the selected cells: each cell, the last first, gets one
    // paragraph of the content (one tab-separated piece, when every
    // paragraph holds a tab), taken again from the first when the cells
    // outnumber them; covered cells of vertical merges are left out. The
    // cells keep their paragraph formats and end marks; their old text
    // goes.
    void PasteTextIntoCells(const std::vector<TDocRange>& ranges, bool asText) {
        Restrictions.NoTables = 1;
        TLoaded flat = Load(asText);
        Restrictions.NoTables = 0;
        if (flat.Empty) return;
        // The pieces: ranges of the loaded document, or texts.
        std::vector<TDocRange> parts;
        std::vector<std::u16string> texts;
        if (flat.AsText) {
            std::vector<std::u16string> lines;
            std::u16string line;
            for (size_t k = 0; k < flat.Text.size(); ++k) {
                const char16_t c = flat.Text[k];
                if (c == u'\r' || c == u'\n') {
                    if (c == u'\r' && k + 1 < flat.Text.size() && flat.Text[k + 1] == u'\n') ++k;
                    lines.push_back(std::move(line));
                    line.clear();
                } else {
                    line += c;
                }
            }
            if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
            const bool split = std::all_of(lines.begin(), lines.end(),
                                           [](const std::u16string& l) { return l.find(u'\t') != l.npos; });
            for (const std::u16string& l : lines) {
                if (!split) {
                    texts.push_back(l);
                    continue;
                }
                size_t from = 0;
                for (size_t tab; (tab = l.find(u'\t', from)) != l.npos; from = tab + 1)
                    texts.push_back(l.substr(from, tab - from));
                texts.push_back(l.substr(from));
            }
        } else {
            TDoc& hidden = *flat.Doc;
            const int32_t count = hidden.StoryParCounts[kStoryMain];
            const int32_t closed = ParBreaksRead(hidden);
            std::vector<TDocRange> pars;
            for (int32_t p = 0; p < count; ++p) {
                const int32_t length = hidden.Par(p)->Length - (p < closed ? 1 : 0);
                // The empty paragraph closing the content is none.
                if (p + 1 == count && p > 0 && length <= 0) break;
                pars.push_back(TDocRange{{p, 0, 0, 0}, {p, std::max(0, length), 0, 0}});
            }
            bool split = !pars.empty();
            std::vector<std::vector<int32_t>> tabs(pars.size());
            for (size_t k = 0; k < pars.size(); ++k) {
                TPar& par = *hidden.Par(pars[k].Start.Par);
                for (int32_t pos = 0; pos < pars[k].End.Offset; ++pos)
                    if (par.CharAt(pos) == kCharTab) tabs[k].push_back(pos);
                split = split && !tabs[k].empty();
            }
            for (size_t k = 0; k < pars.size(); ++k) {
                if (!split) {
                    parts.push_back(pars[k]);
                    continue;
                }
                TDocPos from = pars[k].Start;
                for (const int32_t tab : tabs[k]) {
                    parts.push_back(TDocRange{from, {from.Par, tab, 0, 0}});
                    from.Offset = tab + 1;
                }
                parts.push_back(TDocRange{from, pars[k].End});
            }
        }
        const size_t pieces = flat.AsText ? texts.size() : parts.size();
        if (pieces == 0) return;

        const std::vector<int32_t> firsts = TargetCells(ranges, false);
        for (size_t k = firsts.size(); k-- > 0;) {
            const int32_t last = CellLastPar(Doc, firsts[k]);
            const TDocPos from{firsts[k], 0, 0, 0};
            const TDocPos to{last, std::max(0, Doc.Par(last)->Length - 1), 0, 0};
            if (flat.AsText) {
                const std::u16string& text = texts[k % pieces];
                if (text.empty()) {
                    if (CompareDocPos(from, to) < 0) Doc.DeleteRange(from, 0, to);
                } else {
                    ReplaceWithText(Doc, from, to, 0, Utf16Bytes(text));
                }
            } else {
                PastePart(*flat.Doc, parts[k % pieces], from, to);
            }
        }
        if (!firsts.empty()) {
            Doc.Caret = TDocPos{firsts.front(), 0, 0, 0};
            Doc.CurrentPostActions().Caret = Doc.Caret;
        }
    }

    // The cells of the content's first table, row by row: each cell's text
    // without its end mark.
    struct TContentRow {
        const TTableRow* Row = nullptr;
        std::vector<TDocRange> Cells;
    };
    static std::vector<TContentRow> ContentRows(TDoc& hidden) {
        std::vector<TContentRow> rows;
        int32_t first = 0;
        const int32_t count = hidden.StoryParCounts[kStoryMain];
        while (first < count && !IsTablePar(hidden, first)) ++first;
        if (first >= count) return rows;
        for (const int32_t start : TableRowStarts(hidden, first)) {
            TContentRow row;
            row.Row = TableRowOf(hidden, start);
            if (!row.Row) continue;
            const int32_t end = RowEndPar(hidden, start);
            for (int32_t p = start; p < end && int32_t(row.Cells.size()) < kMaxRowCells;) {
                const int32_t last = CellLastPar(hidden, p);
                row.Cells.push_back(TDocRange{{p, 0, 0, 0}, {last, std::max(0, hidden.Par(last)->Length - 1), 0, 0}});
                p = last + 1;
            }
            if (!row.Cells.empty()) rows.push_back(std::move(row));
        }
        return rows;
    }

    // The first paragraphs of the cells the ranges touch, in order; the
    // covered cells of vertical merges only with covered.
    std::vector<int32_t> TargetCells(const std::vector<TDocRange>& ranges, bool covered) const {
        std::vector<int32_t> firsts;
        if (ranges.empty()) return firsts;
        TPooledFragment cut(AcquireFragment());
        cut->Clear();
        *cut->GetRange(0) = ranges.front();
        for (size_t k = 1; k < ranges.size(); ++k) cut->Add(ranges[k]);
        TPooledFragment cells(SplitRangesAtRows(Doc, *cut));
        ExpandRangesToCells(Doc, *cells);
        for (const TDocRange& r : cells->Ranges())
            if (IsTablePar(Doc, r.Start.Par) && !IsRowEndPar(Doc, r.Start.Par) &&
                (covered || !IsVMergeContinuation(Doc, r.Start.Par)))
                firsts.push_back(CellFirstPar(Doc, r.Start.Par));
        std::sort(firsts.begin(), firsts.end());
        firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
        return firsts;
    }

    // A table into the selected cells: the content's cells in row order,
    // one per selected cell, taken again from the first when the cells
    // outnumber them. Each cell takes the content cell's properties but
    // keeps its edge, and its text is replaced by the content cell's.
    void PasteTableIntoCells(TLoaded& load, const std::vector<TDocRange>& ranges) {
        TDoc& hidden = *load.Doc;
        std::vector<TDocRange> texts;
        std::vector<const TTableCell*> records;
        for (const TContentRow& row : ContentRows(hidden))
            for (size_t j = 0; j < row.Cells.size(); ++j) {
                texts.push_back(row.Cells[j]);
                records.push_back(&row.Row->Cells[int32_t(j)]);
            }
        const std::vector<int32_t> firsts = TargetCells(ranges, true);
        if (texts.empty() || firsts.empty()) return;
        TFormatRowsParams request;
        request.TablePar = TableFirstPar(Doc, firsts.front());
        request.Pos = Doc.Caret;
        std::vector<std::unique_ptr<TTableRow>> blocks;
        for (size_t k = 0; k < firsts.size(); ++k) {
            TTableRow* row = TableRowOf(Doc, firsts[k]);
            const int32_t index = CellIndexOfPar(Doc, firsts[k]);
            if (!row || index < 0 || index >= CellCountOf(*row)) continue;
            const auto at = std::find(request.Rows.begin(), request.Rows.end(), row->Handle);
            TTableRow* block;
            if (at == request.Rows.end()) {
                blocks.push_back(CopyOfRow(*row));
                block = blocks.back().get();
                request.Rows.push_back(row->Handle);
                request.NewFormats.push_back(block);
            } else {
                block = blocks[size_t(at - request.Rows.begin())].get();
            }
            TTableCell& cell = block->Cells[index];
            const int32_t keep = cell.RightEdge;
            cell = *records[k % records.size()];
            cell.RightEdge = keep;
        }
        {
            TStateFlag noNormalize(Doc, kStateNoTableNormalize);
            if (!request.Rows.empty()) Doc.FormatRows(request);
            for (size_t k = firsts.size(); k-- > 0;) {
                const int32_t last = CellLastPar(Doc, firsts[k]);
                const TDocPos from{firsts[k], 0, 0, 0};
                const TDocPos to{last, std::max(0, Doc.Par(last)->Length - 1), 0, 0};
                PastePart(hidden, texts[k % texts.size()], from, to);
            }
        }
        Doc.Caret = TDocPos{firsts.front(), 0, 0, 0};
        Doc.CurrentPostActions().Caret = Doc.Caret;
    }

    // The width of cell c of a content row; an unplaced cell counts as an
    // inch.
    static int32_t ContentCellWidth(const TTableRow& row, int32_t c) {
        const int32_t left = c == 0 ? row.LeftEdge : row.Cells[c - 1].RightEdge;
        const int32_t right = row.Cells[c].RightEdge;
        if (left == kUndefined32 || right == kUndefined32) return 1440;
        return int32_t(std::clamp<int64_t>(int64_t(right) - left, 1, kMaxPageSize));
    }

    // The content's first table goes into the caret's table from the
    // caret's row down: as new columns before the caret's cell (columns),
    // or over the cells from the caret's cell on. Rows the table lacks are
    // appended. False, with the limit message shown and nothing changed,
    // when a row would get more cells than a row can hold.
    bool PasteTableCells(TLoaded& load, const TDocPos& caret, bool columns) {
        TDoc& hidden = *load.Doc;
        const std::vector<TContentRow> content = ContentRows(hidden);
        if (content.empty()) return true;
        const int32_t tableFirst = TableFirstPar(Doc, caret.Par);
        std::vector<int32_t> starts = TableRowStarts(Doc, tableFirst);
        const int32_t caretRow = RowFirstPar(Doc, caret.Par);
        const auto found = std::find(starts.begin(), starts.end(), caretRow);
        const TTableRow* row0 = TableRowOf(Doc, caretRow);
        if (found == starts.end() || !row0) throw EEditRefused("The caret's row is not in its table");
        const size_t r0 = size_t(found - starts.begin());
        const int32_t column = IsRowEndPar(Doc, caret.Par) ? CellsOfRow(Doc, caretRow) : CellIndexOfPar(Doc, caret.Par);
        // The limit: the target's cells (from the caret's cell on, for
        // cells) with the content row's cells; cells also may not reach
        // past the last cell a row holds.
        for (size_t k = 0; k < content.size(); ++k) {
            const int32_t target = r0 + k < starts.size() ? starts[r0 + k] : starts.back();
            const int32_t have = CellsOfRow(Doc, target) - (columns ? 0 : std::min(column, CellsOfRow(Doc, target)));
            const int32_t m = int32_t(content[k].Cells.size());
            if (have + m > kMaxRowCells || (!columns && column + m > kMaxRowCells)) {
                ShowMsg(kRowCellLimitMessage, kMsgInformation, kButtonsOK);
                return false;
            }
        }
        // The insertion edge of new columns: the left edge of the caret's
        // cell.
        const int32_t edge = column == 0 ? row0->LeftEdge : row0->Cells[std::min(column, kMaxRowCells) - 1].RightEdge;

        TStateFlag noNormalize(Doc, kStateNoTableNormalize);
        TStateFlag tableEdit(Doc, kStateTableEditRunning);
        // Rows the table lacks: copies of its last row, empty.
        while (starts.size() < r0 + content.size()) {
            TTableRow* last = TableRowOf(Doc, starts.back());
            if (!last) throw EEditRefused("A row of the table has no record");
            EditingState(Doc).TableInsertState = TTableInsertState{1, tableFirst, 0, last->Handle, kNoHandle};
            InsertRowOrColumnAt(Doc);
            const size_t before = starts.size();
            starts = TableRowStarts(Doc, tableFirst);
            if (starts.size() <= before) throw EEditRefused("No row could be appended to the table");
        }

        // The cells each row takes, and the new row formats; from the last
        // row up, so that the rows above keep their paragraphs.
        std::vector<int32_t> firsts(content.size());
        std::vector<std::unique_ptr<TTableRow>> blocks(content.size());
        std::vector<THandle> handles(content.size());
        for (size_t k = content.size(); k-- > 0;) {
            const int32_t start = starts[r0 + k];
            TTableRow* row = TableRowOf(Doc, start);
            if (!row) throw EEditRefused("A row of the table has no record");
            const TTableRow& source = *content[k].Row;
            const int32_t m = int32_t(content[k].Cells.size());
            const int32_t n = CellsOfRow(Doc, start);
            auto block = CopyOfRow(*row);
            TTableRow& b = *block;
            b.CellCount = n;
            int32_t at = n;
            int32_t add = 0;
            int32_t first = column;
            if (columns) {
                at = 0;
                while (at < n && b.Cells[at].RightEdge != kUndefined32 &&
                       (b.Cells[at].RightEdge < edge || AlmostEqual(b.Cells[at].RightEdge, edge)))
                    ++at;
                add = m;
                first = at;
            } else {
                add = std::max(0, column + m - n);
            }
            if (add > 0) {
                const int32_t model = std::clamp(at < n ? at : n - 1, 0, std::max(0, n - 1));
                const int32_t modelLast = CellLastPar(Doc, CellStart(Doc, start, model));
                TCharFormat chars;
                Doc.CharFormatInPar(modelLast, std::max(0, Doc.Par(modelLast)->Length - 1), chars);
                const TParFormat par = Doc.Par(modelLast)->Format;
                const TTableCell modelCell = b.Cells[model];
                const int32_t left = at == 0 ? b.LeftEdge : b.Cells[at - 1].RightEdge;
                OpenCellSlots(b, at, add, modelCell);
                int64_t x = left;
                for (int32_t j = 0; j < add; ++j) {
                    const int32_t c = at + j - first;
                    x += ContentCellWidth(source, std::clamp(c, 0, m - 1));
                    b.Cells[at + j].RightEdge =
                            left == kUndefined32 ? kUndefined32 : int32_t(std::min<int64_t>(x, kMaxPageSize));
                    b.Cells[at + j].Merged = b.Cells[at + j].MergeFirst = 0;
                }
                if (left != kUndefined32) ShiftCells(b, at + add, int32_t(std::min<int64_t>(x - left, kMaxPageSize)));
                InsertEmptyCells(Doc, start, at, add, chars, par);
            }
            // The cells take the content cells' properties but keep their
            // edges.
            for (int32_t j = 0; j < m; ++j) {
                TTableCell& cell = b.Cells[first + j];
                const int32_t keep = cell.RightEdge;
                cell = source.Cells[j];
                cell.RightEdge = keep;
            }
            firsts[k] = first;
            handles[k] = row->Handle;
            blocks[k] = std::move(block);
        }
        TFormatRowsParams request;
        request.TablePar = tableFirst;
        request.Pos = caret;
        for (size_t k = 0; k < blocks.size(); ++k) {
            request.Rows.push_back(handles[k]);
            request.NewFormats.push_back(blocks[k].get());
        }
        Doc.FormatRows(request);

        // The texts, from the last cell back.
        starts = TableRowStarts(Doc, tableFirst);
        TDocPos landing = caret;
        for (size_t k = content.size(); k-- > 0;) {
            const int32_t start = starts[r0 + k];
            for (size_t j = content[k].Cells.size(); j-- > 0;) {
                const int32_t cellFirst = CellStart(Doc, start, firsts[k] + int32_t(j));
                if (IsRowEndPar(Doc, cellFirst)) continue;
                const int32_t cellLast = CellLastPar(Doc, cellFirst);
                const TDocPos from{cellFirst, 0, 0, 0};
                const TDocPos to{cellLast, std::max(0, Doc.Par(cellLast)->Length - 1), 0, 0};
                PastePart(hidden, content[k].Cells[j], from, to);
                landing = from;
            }
        }
        Doc.Caret = landing;
        Doc.CurrentPostActions().Caret = landing;
        return true;
    }
};

// The selection holds the last paragraph mark of a note text.
bool SelectionTakesNoteEnd(const TDoc& doc, const std::vector<TDocRange>& ranges) {
    for (const TDocRange& r : ranges) {
        const int32_t story = doc.StoryOfPar(r.End.Par);
        if (story != kStoryFootnotes && story != kStoryEndnotes) continue;
        if (r.End.Offset < doc.Par(r.End.Par)->Length) continue;
        const int32_t next = r.End.Par + 1;
        if (next > doc.StoryLastPar(story)) return true;
        // The next paragraph starts another note's text.
        if (TField* f = doc.FindFieldOfClassAt(TDocPos{next, 0, 0, 0}, kFieldNoteText))
            if (doc.FieldRange(*f).Start.Par == next) return true;
    }
    return false;
}

}  // namespace

void Paste(TDoc& doc, const TPasteData& data) {
    if (data.Source > kPasteCharacter) throw EEditRefused("The paste source is not known");
    switch (data.Command) {
        case kPastePlain:
        case kPasteAsEnvironment:
        case kPasteNewRows:
        case kPasteNewColumns:
        case kPasteCells:
        case kPasteCellContents: break;
        default: throw EEditRefused("The paste variant is not known");
    }
    if (data.Source == kPasteRtfBlock && !data.Data) throw EEditRefused("The block to paste is missing");
    if (data.Source == kPasteCharacter && (data.CharCode <= 0 || data.CharCode > 0xFFFF))
        throw EEditRefused("The character to insert is not valid");

    std::vector<TDocRange> ranges;
    if (doc.HasSelection())
        for (const TDocRange& r : doc.Selection->Ranges())
            if (CompareDocPos(r.Start, r.End) != 0) ranges.push_back(r);
    if (!(data.Options & kPasteAtCaret) && SelectionTakesNoteEnd(doc, ranges))
        throw EEditRefused(
                "This operation is not possible when the selection includes the last paragraph mark of a "
                "footnote/endnote.");

    TPasteRun run{doc, data, {}};
    run.SetRestrictions(ranges);
    bool asText = false;
    if (data.Source == kPasteFromClipboard) {
        if (data.Format == 15) return;  // file lists come with the clipboard manager
        run.Clip = ReadClipboard();
        if (!run.Clip.Opened) return;
        asText = data.Command == kPasteAsEnvironment || data.Format == 13 || !run.Clip.HasRtf;
        if (!run.Clip.HasRtf && !run.Clip.HasText) return;
    } else if (data.Command == kPasteAsEnvironment) {
        asText = true;
    }
    TLoaded load = run.Load(asText);
    if (load.Empty) return;

    // The mode.
    int32_t mode = data.Command;
    bool rowsOverRows = false;
    const TDocPos caret = doc.Caret;
    const bool caretInTable = caret.Par >= 0 && caret.Par < doc.Pars.Count && IsTablePar(doc, caret.Par);
    const bool intoBank = VezareBankExists() && &VezareBank().Doc() == &doc;
    if (data.Source == kPasteFromClipboard && !doc.HeaderFooterMode() && !intoBank &&
        (run.Clip.NativeFlags & kNativeBlock)) {
        // A column block copied in &doc program goes in as a block.
        mode = kPasteColumnBlock;
    } else if (mode == kPastePlain && !load.AsText &&
               ((ranges.empty() && caretInTable) || ((data.Options & kPasteAtCaret) && caretInTable))) {
        // By what the content was copied as in its table.
        const uint8_t kind = load.Doc ? load.Doc->FileInfo.TableSelectionKind : 255;
        const bool firstRow = caretInTable && RowFirstPar(doc, caret.Par) == TableFirstPar(doc, caret.Par);
        if (load.Tables && (kind == 0 || kind == 1))
            mode = kind == 1 && firstRow ? kPasteNewColumns : kPasteCells;
        else if (load.Tables && (kind == 2 || kind == 3))
            mode = IsRowEndPar(doc, caret.Par) ? kPasteCells : kPasteNewRows;
        else if (load.Tables && !AtRowEnd(doc) && load.WholeTable)
            mode = kPasteNewRows;
        else
            mode = kPasteCellContents;
    } else if (!ranges.empty() && !(data.Options & kPasteAtCaret) && IsTablePar(doc, ranges.front().Start.Par) &&
               load.WholeTable) {
        // doc.Rows copied over one range of whole rows replace them; any other
        // table goes into the selected cells.
        const uint8_t kind = load.Doc ? load.Doc->FileInfo.TableSelectionKind : 255;
        const TDocRange& only = ranges.front();
        const int32_t lastPar = only.End.Offset == 0 ? only.End.Par - 1 : only.End.Par;
        const bool overRows = (kind == 2 || kind == 3) && ranges.size() == 1 && only.Start.Offset == 0 &&
                              RowFirstPar(doc, only.Start.Par) == only.Start.Par && lastPar >= only.Start.Par &&
                              IsRowEndPar(doc, lastPar) && SameTable(doc, only.Start.Par, lastPar) &&
                              (only.End.Offset == 0 || only.End.Offset >= doc.Par(lastPar)->Length);
        mode = overRows ? kPastePlain : kPasteTableIntoCells;
        rowsOverRows = overRows;
    } else if (!ranges.empty() && !(data.Options & kPasteAtCaret) && IsTablePar(doc, ranges.front().Start.Par) &&
               !load.WholeTable && IsCellSelection(doc) &&
               !SameCell(doc, ranges.front().Start.Par, ranges.back().End.Par)) {
        // Whole cells selected across cells: a piece of text per cell.
        mode = kPasteTextIntoCells;
    } else if (!ranges.empty() && !(data.Options & kPasteAtCaret) &&
               (ranges.size() > 1 || (IsTablePar(doc, ranges.front().Start.Par) &&
                                      !SameCell(doc, ranges.front().Start.Par, ranges.front().End.Par)))) {
        // Several ranges, or one that crosses cells: range by range, cell
        // by cell.
        mode = kPasteEachRange;
    }
    if ((mode == kPasteNewColumns || mode == kPasteCells) && (!caretInTable || !load.Tables || load.AsText))
        throw EEditRefused("This paste into a table is not available");
    if (mode == kPasteNewRows && !caretInTable) throw EEditRefused("This paste into a table is not available");

    TStateFlag clip(doc, kStateClipCollectionPaste);
    switch (mode) {
        case kPasteColumnBlock: {
            const TDocPos start = ranges.empty() ? caret : ranges.front().Start;
            run.PasteColumnBlock(load, start);
            break;
        }
        case kPasteNewColumns:
        case kPasteCells: {
            doc.Selection->Clear();
            if (!run.PasteTableCells(load, caret, mode == kPasteNewColumns)) return;
            doc.NormalizeTable(std::min(doc.Caret.Par, doc.Pars.Count - 1));
            break;
        }
        case kPasteNewRows: {
            TDocRange row;
            GetRowRange(doc, caret.Par, row);
            doc.Selection->Clear();
            run.PastePlain(load, row.Start, row.Start, false);
            doc.NormalizeTable(std::min(doc.Caret.Par, doc.Pars.Count - 1));
            break;
        }
        case kPasteTableIntoCells: {
            doc.Selection->Clear();
            run.PasteTableIntoCells(load, ranges);
            doc.NormalizeTable(std::min(doc.Caret.Par, doc.Pars.Count - 1));
            break;
        }
        case kPasteTextIntoCells: {
            doc.Selection->Clear();
            run.PasteTextIntoCells(ranges, asText);
            break;
        }
        case kPasteEachRange: {
            // Each range gets its own copy of the content, the last first so
            // that the earlier ranges keep their places.
            doc.Selection->Clear();
            std::sort(ranges.begin(), ranges.end(),
                      [](const TDocRange& a, const TDocRange& b) { return CompareDocPos(a.Start, b.Start) < 0; });
            // A range in a table goes cell by cell, each cell's piece
            // before its end mark.
            std::vector<TDocRange> pieces;
            for (const TDocRange& r : ranges) {
                if (!IsTablePar(doc, r.Start.Par)) {
                    pieces.push_back(r);
                    continue;
                }
                TDocPos at = r.Start;
                while (CompareDocPos(at, r.End) < 0 && at.Par < doc.Pars.Count) {
                    if (!IsTablePar(doc, at.Par)) {
                        pieces.push_back(TDocRange{at, r.End});
                        break;
                    }
                    if (IsRowEndPar(doc, at.Par)) {
                        at = TDocPos{at.Par + 1, 0, 0, 0};
                        continue;
                    }
                    const int32_t last = CellLastPar(doc, at.Par);
                    TDocPos end{last, std::max(0, doc.Par(last)->Length - 1), 0, 0};
                    if (CompareDocPos(r.End, end) < 0) end = r.End;
                    if (!IsVMergeContinuation(doc, at.Par) && CompareDocPos(at, end) < 0)
                        pieces.push_back(TDocRange{at, end});
                    at = TDocPos{last + 1, 0, 0, 0};
                }
            }
            for (size_t k = pieces.size(); k-- > 0;) {
                TLoaded piece = k + 1 == pieces.size() ? std::move(load) : run.Load(asText);
                const bool inCell = IsTablePar(doc, pieces[k].Start.Par);
                if (inCell) run.FlattenForCell(piece, asText);
                if (piece.Empty) break;
                // Smart spacing belongs to the paste of one range.
                run.PastePlain(piece, pieces[k].Start, pieces[k].End, inCell, true);
            }
            break;
        }
        default: {
            TDocPos start = caret;
            TDocPos end = caret;
            if (!ranges.empty() && !(data.Options & kPasteAtCaret)) {
                start = ranges.front().Start;
                end = ranges.front().End;
            }
            if (data.Options & kPasteAtCaret) doc.Selection->Clear();
            StepOffRowEnd(doc);
            if (ranges.empty() || (data.Options & kPasteAtCaret)) start = end = doc.Caret;
            const bool inCell = IsTablePar(doc, start.Par);
            // Whole rows over whole rows stay rows.
            if ((inCell || mode == kPasteCellContents) && !rowsOverRows) {
                run.FlattenForCell(load, asText);
                if (load.Empty) break;
            }
            run.PastePlain(load, start, end, inCell);
            break;
        }
    }
    // Whole rows pasted over whole rows leave the table to repair.
    if (rowsOverRows) {
        const int32_t at = std::min(ranges.front().Start.Par, doc.Pars.Count - 1);
        if (IsTablePar(doc, at)) doc.NormalizeTable(at);
    }
    ContinuePendingLists(doc);
}

void CopyOrMoveFragment(TDoc& doc, const TCompoundFragment* selection, const TDocPos& start, const TDocPos& end,
                        const TDocPos& drop, int32_t flags) {
    std::vector<TDocRange> ranges;
    if (selection) {
        for (const TDocRange& r : selection->Ranges())
            if (CompareDocPos(r.Start, r.End) < 0) ranges.push_back(r);
    } else {
        ranges.push_back(TDocRange{start, end});
    }
    doc.CheckPos(drop);
    for (const TDocRange& r : ranges) doc.CheckRange(r, true);
    std::erase_if(ranges, [](const TDocRange& r) { return CompareDocPos(r.Start, r.End) >= 0; });
    if (ranges.empty()) return;
    std::sort(ranges.begin(), ranges.end(),
              [](const TDocRange& a, const TDocRange& b) { return CompareDocPos(a.Start, b.Start) < 0; });
    const bool move = (flags & 0x2000) != 0;
    // Moving onto a place inside the fragment does nothing.
    for (const TDocRange& r : ranges)
        if (CompareDocPos(r.Start, drop) <= 0 && CompareDocPos(drop, r.End) <= 0 && move) return;
    if (move && ranges.size() > 1) throw EEditRefused("Only one range can be moved at a time");

    // Each range as an RTF block.
    std::vector<TMemory> blocks(ranges.size());
    const uint8_t saveFlags = uint8_t(kSaveAsCopy | ((flags & 0x400) ? 0x10 : 0));
    for (size_t k = 0; k < ranges.size(); ++k)
        if (SaveRangeData(doc, ranges[k], 0, saveFlags, blocks[k]) != 0 || blocks[k].Size == 0)
            throw EEditRefused("The fragment cannot be copied");

    TPasteData data;
    data.Source = kPasteRtfBlock;
    data.Options = uint8_t(kPasteAtCaret | (ranges.size() > 1 ? kPasteNotOneFragment : 0));
    data.Command = kPastePlain;
    TDocPos at = drop;
    const TDocRange moved = ranges.front();
    const bool dropAfter = move && CompareDocPos(drop, moved.End) > 0;
    if (dropAfter) {
        // The fragment goes first; the drop position follows the text that
        // closes up behind it.
        doc.DeleteRange(moved.Start, flags & ~(kDeleteSmartSpaces | kDeleteSmartPerRange), moved.End);
        if (drop.Par == moved.End.Par) {
            at.Par = moved.Start.Par;
            at.Offset = moved.Start.Offset + drop.Offset - moved.End.Offset;
        } else {
            at.Par -= moved.End.Par - moved.Start.Par;
        }
    }
    doc.Selection->Clear();
    doc.Caret = at;
    // A fragment behind the drop position keeps its distance from the end
    // of its paragraph (same paragraph) or of the document.
    const TDocRange moved0 = moved;
    if (move && !dropAfter) data.MovedFrom = &moved0;
    int32_t fromEnd[2][2] = {};
    if (move && !dropAfter)
        for (int32_t e = 0; e < 2; ++e) {
            const TDocPos& p = e == 0 ? moved0.Start : moved0.End;
            fromEnd[e][0] = doc.StoryLastPar(doc.StoryOfPar(p.Par)) - p.Par;
            fromEnd[e][1] = doc.Par(p.Par)->Length - p.Offset;
        }
    {
        const bool dropping = DropInProgress;
        DropInProgress = (flags & 2) != 0;
        struct TRestore {
            bool Value;
            ~TRestore() { DropInProgress = Value; }
        } restore{dropping};
        for (size_t k = 0; k < blocks.size(); ++k) {
            data.Data = &blocks[k];
            Paste(doc, data);
        }
    }
    if (move && !dropAfter) {
        TDocPos p[2];
        for (int32_t e = 0; e < 2; ++e) {
            p[e].Par = doc.StoryLastPar(doc.StoryOfPar(moved0.Start.Par)) - fromEnd[e][0];
            p[e].Offset = doc.Par(p[e].Par)->Length - fromEnd[e][1];
        }
        const TDocPos caretAfter = doc.Caret;
        doc.DeleteRange(p[0], flags & (kDeleteSmartSpaces | kDeleteSmartPerRange), p[1]);
        doc.Caret = caretAfter;
        doc.CurrentPostActions().Caret = caretAfter;
    }
}

void InsertSymbol(TDoc& doc, int32_t code, std::u16string_view fontName) {
    TPasteData data;
    data.Source = kPasteCharacter;
    data.Command = kPastePlain;
    data.CharCode = code;
    data.Name = std::u16string(fontName);
    const TCharFormat before = doc.TypingFormat;
    Paste(doc, data);
    // Text typed next has the format of before the symbol.
    doc.TypingFormat = before;
}

void InsertFile(TDoc& doc, std::u16string_view fileName, int32_t format) {
    if (fileName.empty()) throw EEditRefused("The file name is missing");
    TPasteData data;
    data.Source = kPasteFromFile;
    data.Command = kPastePlain;
    data.FileFormat = format;
    data.Name = std::u16string(fileName);
    Paste(doc, data);
}

}  // namespace vlx
