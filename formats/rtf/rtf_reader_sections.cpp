// The RTF reader's document settings, sections, headers, footers and notes.
// Headers and footers become text blocks (fields of class 5) in the section
// slots, notes a reference field (class 3) in the text and a text block
// (class 2); their paragraphs go to the story lists of the read state that
// TDoc::Open appends after the main text.

#include <algorithm>
#include <memory>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/rtf/rtf_reader_objects.h"
#include "formats/rtf/rtf_reader_state.h"
#include "foundation/date_time.h"
#include "foundation/file_utils.h"

namespace vlx {

void TRtfSectionStateDeleter::operator()(TRtfSectionState* p) const { delete p; }

TRtfSectionStatePtr NewRtfSectionState(TRtfReadState& r) {
    // The first section starts without the mark that places endnotes at its
    // end; \endnhere sets it.
    r.Doc.LastSection()->PageParams.SetByteAt(kSuppressEndnotesByte, 1);
    return TRtfSectionStatePtr(new TRtfSectionState);
}

void FinishRtfSections(TRtfReadState& r) { FinishReadSections(r.Doc); }

namespace {

using W = TRtfWord;

bool InStory(const TRtfReadState& r) { return (r.Flags & (kRtfInNote | kRtfInHeaderFooter)) != 0; }

// A Safe Copy of this program: a ".vsc" file directly in the temporary
// folder. Only such a file may name the document it was made of.
bool IsOwnSafeCopy(std::u16string_view path) {
    constexpr std::u16string_view kExt = u".vsc";
    if (path.size() <= kExt.size()) return false;
    std::u16string ext(path.substr(path.size() - kExt.size()));
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (ext != kExt) return false;
    const std::u16string folder = GetTempFolder();
    if (folder.empty() || path.size() <= folder.size() || path.substr(0, folder.size()) != folder) return false;
    return path.substr(folder.size()).find(u'/') == std::u16string_view::npos;
}

int32_t FormatOfTag(std::u16string_view tag) {
    constexpr std::u16string_view kTags[] = {u"RTF", u"DOC", u"DOCX", u"ODT", u"COD", u"WRI", u"TXT"};
    for (int32_t i = 0; i < int32_t(std::size(kTags)); ++i)
        if (tag == kTags[i]) return i;
    return kNoAutosavedFormat;
}

TDateTime ComposeTime(const TRtfSectionState& s) {
    SYSTEMTIME t{};
    t.wYear = WORD(std::clamp(s.Year, 0, 0xFFFF));
    t.wMonth = WORD(std::clamp(s.Month, 0, 0xFFFF));
    t.wDay = WORD(std::clamp(s.Day, 0, 0xFFFF));
    t.wHour = WORD(std::clamp(s.Hour, 0, 0xFFFF));
    t.wMinute = WORD(std::clamp(s.Minute, 0, 0xFFFF));
    t.wSecond = WORD(std::clamp(s.Second, 0, 0xFFFF));
    const TDateTime value = SystemTimeToDateTime(t);
    return value < 1 ? Now() : value;
}

void ReadTimeGroup(TRtfReadState& r, TDateTime* target) {
    TRtfSectionState& s = *r.SectionState;
    s.Year = s.Month = s.Day = s.Hour = s.Minute = s.Second = 0;
    ReadRtfGroupContent(r, true);
    const TDateTime value = ComposeTime(s);
    if (target) *target = value;
}

// A new story paragraph with the default paragraph format and the
// document's widow-control default.
std::unique_ptr<TPar> NewStoryPar(TRtfReadState& r) {
    std::unique_ptr<TPar> par = r.Doc.NewPar();
    par->Format = r.Read.DefaultParFormat;
    par->Format.WidowControl = int8_t(r.DefaultWidowControl ? 1 : 0);
    // The character formatting in force carries into the story.
    for (int32_t a = kCharAttrCount - 1; a >= 0; --a)
        if (r.Chars[a] != r.Read.DefaultCharFormat[a]) par->AppendCode(uint8_t(a), r.Chars[a]);
    return par;
}

// What reading a story replaces in the reader and puts back afterwards.
class TStoryScope {
public:
    TStoryScope(TRtfReadState& r, uint16_t flag) : R(r), Flag(flag) {
        R.Doc.PushStateOff(kStateNoTables);
        R.Flags |= Flag;
        PushRtfState(R);
        SavedTable = std::move(R.TableState);
        R.TableState = NewRtfTableState(R);
        SavedList = R.Read.ParList;
        SavedPar = R.Read.Par;
        TPar* first = List.Add(NewStoryPar(R));
        R.Read.ParList = &List;
        R.Read.Par = first;
    }
    ~TStoryScope() {
        R.Read.ParList = SavedList;
        R.Read.Par = SavedPar;
        R.TableState = std::move(SavedTable);
        List.Clear();
        PopRtfState(R);
        R.Flags &= uint16_t(~Flag);
        R.Doc.PopState();
    }
    TStoryScope(const TStoryScope&) = delete;
    TStoryScope& operator=(const TStoryScope&) = delete;

    TOwnedList<TPar>& Pars() { return List; }
    TPar* Last() { return List.Last(); }
    // Hands the paragraphs to a story list.
    void MoveParsTo(TOwnedList<TPar>& story) { story.TakeAll(List); }

private:
    TRtfReadState& R;
    uint16_t Flag;
    TRtfTableStatePtr SavedTable;
    TOwnedList<TPar>* SavedList = nullptr;
    TPar* SavedPar = nullptr;
    TOwnedList<TPar> List;
};

void AppendFieldCode(TPar& par, uint8_t code, TField& field) { par.AppendCode(code, int32_t(field.Handle)); }

void ReadHeaderFooter(TRtfReadState& r, int32_t slot) {
    // Stories do not nest, and a header table holds none.
    if (r.Doc.OpenOptions.NoStories || r.Doc.OpenOptions.NoSections || InStory(r) || r.InHeaderTable) {
        SkipRtfGroupRest(r);
        return;
    }
    std::unique_ptr<TField> block = CreateFieldOfClass(kFieldHeaderFooter);
    TStoryScope story(r, kRtfInHeaderFooter);
    // The text begins with the block's start, before the character
    // formatting that carries into it, as the writer's reset puts it.
    InsertCodeEscape(*r.Read.Par->Text, 0, kEscFieldStart, int32_t(block->Handle));
    ReadRtfGroupContent(r, false);
    TOwnedList<TPar>& pars = story.Pars();
    if (pars.Count >= 2 && !pars.Item(pars.Count - 2)->Format.InTable && story.Last()->Length == 0)
        pars.Delete(pars.Count - 1);
    if (pars.Count == 0) return;
    TPar& last = *story.Last();
    last.Format.InTable = 0;
    if (last.LastChar() != kCharParEnd) last.AppendSpecialChar(kCharParEnd);
    AppendFieldCode(last, kEscFieldEnd, *block);
    TField* field = r.Doc.AdoptField(std::move(block));
    r.Doc.LastSection()->HeaderFooter[slot] = field;
    story.MoveParsTo(r.Read.HeaderFooterPars);
}

bool IsNoteReferenceStyle(const TRtfReadState& r, int32_t style) {
    return style >= 0 && (style == r.NoteReferenceStyles[0] || style == r.NoteReferenceStyles[1]);
}

// The first position of the run of positions written in a note reference
// style that ends the paragraph's text (the mark text the writer puts in
// that style); -1 when the text does not end in such a run. Field markers
// end a run.
int32_t ReferenceRunStart(const TRtfReadState& r, const TPar& par) {
    const TMemory& t = *par.Text;
    int32_t style = -1;
    int32_t pos = 0;
    int32_t runStart = -1;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize) {
            const uint8_t code = EscapeCode(t.Data + at);
            if (code == kCharStyle) {
                style = EscapeValue(t.Data + at);
            } else if (IsFieldMarkerCode(code)) {
                runStart = -1;
            } else if (IsPositionCode(code)) {
                if (!IsNoteReferenceStyle(r, style))
                    runStart = -1;
                else if (runStart < 0)
                    runStart = pos;
                ++pos;
            }
        } else {
            if (!IsNoteReferenceStyle(r, style))
                runStart = -1;
            else if (runStart < 0)
                runStart = pos;
            ++pos;
        }
        at += size;
    }
    return IsNoteReferenceStyle(r, style) ? runStart : -1;
}

// Encloses the mark text of a note's first paragraph (the first run of
// positions in a note reference style after the text block's start, as
// the writer puts the number mark) in a number mark field.
void MarkNoteNumber(TRtfReadState& r, TPar& par, const TField& block) {
    TMemory& t = *par.Text;
    int32_t style = -1;
    int32_t afterBlock = -1;     // the byte behind the block's start
    int32_t afterPosition = -1;  // the byte behind the last position before the run
    int32_t startByte = -1;
    int32_t endByte = -1;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        bool position = size != kEscapeSize;
        if (size == kEscapeSize) {
            const uint8_t code = EscapeCode(t.Data + at);
            const int32_t value = EscapeValue(t.Data + at);
            if (code == kCharStyle) {
                style = value;
                if (startByte >= 0 && !IsNoteReferenceStyle(r, style)) break;
            } else if (code == kEscFieldStart && afterBlock < 0 && value == int32_t(block.Handle)) {
                afterBlock = afterPosition = at + size;
            } else if (IsFieldMarkerCode(code)) {
                if (startByte >= 0) break;
            } else if (code == kEscSpecialChar && value == kCharParEnd) {
                break;
            }
            position = IsPositionCode(code);
        }
        if (position && afterBlock >= 0) {
            if (IsNoteReferenceStyle(r, style)) {
                if (startByte < 0) startByte = afterPosition;
                endByte = at + size;
            } else if (startByte >= 0) {
                break;
            }
            afterPosition = at + size;
        }
        at += size;
    }
    if (startByte < 0 || endByte < 0) return;
    TField* number = r.Doc.AdoptField(CreateFieldOfClass(kFieldNoteNumber));
    InsertCodeEscape(t, endByte, kEscFieldEnd, int32_t(number->Handle));
    InsertCodeEscape(t, startByte, kEscFieldStart, int32_t(number->Handle));
}

// The byte offset of the paragraph's last position (its last character),
// found from the end: a paragraph holding many notes grows with each one.
int32_t OffsetOfLastPos(const TPar& par) {
    const TMemory& t = *par.Text;
    for (int32_t end = t.Size; end > 0;) {
        const int32_t size = ItemSizeBefore(t, end);
        if (size <= 0 || size > end) break;
        end -= size;
        if (size == 2 || IsPositionCode(EscapeCode(t.Data + end))) return end;
    }
    return par.OffsetOfPos(par.Length - 1);
}

void ReadNote(TRtfReadState& r) {
    if (r.Doc.OpenOptions.NoStories || InStory(r) || r.Skipping() || r.InHeaderTable) {
        SkipRtfGroupRest(r);
        return;
    }
    // The reference mark in the text.
    TPar& host = *r.Read.Par;
    if (host.Length == 0) host.AppendSpecialChar(kCharNoteNumber);
    TField* mark = r.Doc.AdoptField(CreateFieldOfClass(kFieldNoteMark));
    if (host.LastChar() == kCharNoteNumber) mark->FieldFlags |= kFieldAutoNumbered;
    // The mark is the last character, or the whole run of characters in a
    // note reference style before the note (a custom mark of several).
    int32_t markStart = host.Length - 1;
    if (!(mark->FieldFlags & kFieldAutoNumbered)) {
        const int32_t run = ReferenceRunStart(r, host);
        if (run >= 0 && run < markStart) markStart = run;
    }
    const int32_t markByte = markStart == host.Length - 1 ? OffsetOfLastPos(host) : host.OffsetOfPos(markStart);
    InsertCodeEscape(*host.Text, markByte, kEscFieldStart, int32_t(mark->Handle));
    AppendFieldCode(host, kEscFieldEnd, *mark);

    TField* text = r.Doc.AdoptField(CreateFieldOfClass(kFieldNoteText));
    text->Linked = mark;
    mark->Linked = text;
    bool endnote = false;
    {
        TStoryScope story(r, kRtfInNote);
        r.Flags &= uint16_t(~kRtfEndnote);
        // The text begins with the block's start, before the character
        // formatting that carries into it, as the writer's reset puts it.
        InsertCodeEscape(*r.Read.Par->Text, 0, kEscFieldStart, int32_t(text->Handle));
        ReadRtfGroupContent(r, false);
        if (story.Pars().Count > 0) MarkNoteNumber(r, *story.Pars().Item(0), *text);
        TPar& last = *story.Last();
        // The note's last paragraph ends with the group, without a paragraph
        // mark: the tab stops and borders read for it are its own, not the
        // host paragraph's.
        RtfInternPending(r, last.Format);
        last.Format.InTable = 0;
        last.AppendSpecialChar(kCharParEnd);
        AppendFieldCode(last, kEscFieldEnd, *text);
        endnote = (r.Flags & kRtfEndnote) != 0;
        text->NoteKind = endnote ? 1 : 0;
        story.MoveParsTo(endnote ? r.Read.EndnotePars : r.Read.FootnotePars);
    }
    r.Flags &= uint16_t(~kRtfEndnote);
}

// Scans a separator group for \chftnsep and \chftnsepc.
void ReadNoteSeparator(TRtfReadState& r, bool endnotes) {
    bool hasSeparator = false;
    int32_t depth = 1;
    while (depth > 0 && !r.AtEnd()) {
        r.Refill();
        uint8_t*& p = r.P();
        if (p >= r.Read.DataEnd) break;
        if (*p == '\\') {
            if (IsControlWordStart(p)) {
                const TRtfToken token = ScanControlWord(p + 1);
                const TRtfWord word = LookupControlWord(token);
                if (word == W::Chftnsep || word == W::Chftnsepc) hasSeparator = true;
                p += 1 + token.Length;
            } else {
                p += p + 1 < r.Read.DataEnd ? 2 : 1;
            }
        } else {
            if (*p == '{') ++depth;
            if (*p == '}') --depth;
            ++p;
        }
    }
    if (!hasSeparator) r.Doc.NoteSeparator &= uint8_t(endnotes ? ~2 : ~1);
}

// \info and its members (the read pointer after the word): a header table.
void ReadDocumentInfo(TRtfReadState& r, TRtfWord word) {
    TRtfHeaderScope header(r);
    TDocProps& props = r.Doc.Props;
    std::u16string text;
    const auto readText = [&](std::u16string& target) { ReadRtfDestinationText(r, target); };
    switch (word) {
        case W::Info: ReadRtfGroupContent(r, true); return;
        case W::Title: readText(props.Title); return;
        case W::Subject: readText(props.Subject); return;
        case W::Author: readText(props.Author); return;
        case W::Manager: readText(props.Manager); return;
        case W::Company: readText(props.Company); return;
        case W::Category: readText(props.Category); return;
        case W::Keywords: readText(props.Keywords); return;
        case W::Doccomm: readText(props.Comments); return;
        case W::Operator: readText(props.LastSavedBy); return;
        case W::Creatim: ReadTimeGroup(r, &props.CreationTime); return;
        case W::Revtim: ReadTimeGroup(r, &props.ModificationTime); return;
        case W::Printim: ReadTimeGroup(r, &r.Doc.FileInfo.PrintTime); return;
        case W::Autosavedorigfmt:
            readText(text);
            r.Read.AutosavedFormat = FormatOfTag(text);
            return;
        case W::Autosavedorigname:
            readText(text);
            // Only the program's own Safe Copies may say which file they
            // stand for; any other file would choose where later saves go.
            if (r.Read.Options.Source == kSourceFile && IsOwnSafeCopy(r.Read.Options.FileName)) r.Doc.FileName = text;
            return;
        default: SkipRtfGroupRest(r); return;
    }
}

}  // namespace

void DispatchRtfDocumentWord(TRtfReadState& r, TRtfWord word) {
    TDoc& doc = r.Doc;
    TRtfSectionState& s = *r.SectionState;
    const int32_t param = r.Param();
    switch (word) {
        case W::Yr: s.Year = param; return;
        case W::Mo: s.Month = param; return;
        case W::Dy: s.Day = param; return;
        case W::Hr: s.Hour = param; return;
        case W::Min: s.Minute = param; return;
        case W::Sec: s.Second = param; return;
        case W::Version: doc.FileInfo.Version = param; return;
        case W::Nofpages: doc.FileInfo.Pages = param; return;
        case W::Nofwords: doc.FileInfo.Words = param; return;
        case W::Nofchars: doc.FileInfo.Chars = param; return;
        case W::Nofcharsws: doc.FileInfo.CharsWithSpaces = param; return;
        case W::Deftab: doc.DefaultTabStop = param < 1 ? 720 : param; return;
        case W::Widowctrl:
            r.DefaultWidowControl = true;
            if (doc.Pars.Count > 0) doc.Par(0)->Format.WidowControl = 1;
            return;
        case W::Hyphauto: doc.HyphOptions.Auto = uint8_t(r.Toggle() != 0); return;
        case W::Hyphcaps: doc.HyphOptions.Capitals = uint8_t(r.Toggle() != 0); return;
        case W::Hyphconsec: doc.HyphOptions.Limit = std::max(param, 0); return;
        case W::Hyphhotz: doc.HyphOptions.Zone = std::max(param, 0); return;
        case W::Viewscale: doc.Zoom = std::clamp(param, kMinZoom, kMaxZoom); return;
        case W::Viewzk:
            if (param >= 0 && param <= 3) doc.ZoomMode = uint8_t(param == 0 ? 0 : param == 1 ? 3 : param == 2 ? 1 : 2);
            return;
        case W::Deflangcoding: doc.DefaultLanguage = param; return;
        case W::Dskparnr: r.Read.CaretPar = param; return;
        case W::Dskcharnr: r.Read.CaretOffset = param; return;
        case W::Vezarebank: r.Read.ClipCollection = true; return;
        case W::Wrttarg: doc.FileInfo.WritingTarget = param; return;
        case W::Wrttargrelto: doc.FileInfo.WritingTargetRelativeTo = param; return;
        case W::Wrttargtype: doc.FileInfo.WritingTargetType = param; return;
        case W::Tblseltype: doc.FileInfo.TableSelectionKind = uint8_t(param); return;
        case W::Shpsel:
            if (!doc.OpenOptions.NoShapes) doc.FileInfo.ShapeSelection = true;
            return;
        case W::Ftnalt: r.Flags |= kRtfEndnote; return;
        case W::Sectd:
            if (doc.Sections.Count > 1 && !InStory(r)) ResetSectionFormat(doc);
            return;
        case W::Sectfullsaved: doc.LastSection()->FullySaved = 1; return;
        default: ApplySectionWord(doc, s, word, param, r.Toggle()); return;
    }
}

void ReadRtfStoryDestination(TRtfReadState& r, TRtfWord word) {
    switch (word) {
        case W::Headerl: ReadHeaderFooter(r, kHeaderEven); return;
        case W::Header:
        case W::Headerr: ReadHeaderFooter(r, kHeaderOdd); return;
        case W::Footerl: ReadHeaderFooter(r, kFooterEven); return;
        case W::Footer:
        case W::Footerr: ReadHeaderFooter(r, kFooterOdd); return;
        case W::Headerf: ReadHeaderFooter(r, kHeaderFirst); return;
        case W::Footerf: ReadHeaderFooter(r, kFooterFirst); return;
        case W::Footnote: ReadNote(r); return;
        case W::Ftnsep: ReadNoteSeparator(r, false); return;
        case W::Aftnsep: ReadNoteSeparator(r, true); return;
        default: ReadDocumentInfo(r, word); return;
    }
}

}  // namespace vlx
