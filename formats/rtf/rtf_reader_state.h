#pragma once
// The RTF reader's own state beside the shared read state, and the
// operations its parts share: the group stack, the reading loops, text and
// code pages, formatting, and the dispatch of control words and
// destinations.
//
// The reader is split by topic: rtf_reader.cpp (the frame, groups, text,
// character and paragraph formatting), rtf_reader_fonts.cpp (fonts,
// colours, styles, lists and tab stops), rtf_reader_sections.cpp (document
// settings, sections, headers, footers and notes), rtf_reader_tables.cpp
// (tables, borders and shading) and rtf_reader_fields.cpp (fields,
// bookmarks, index entries, pictures and shapes). The last three keep their
// own state in the records they define (TRtfSectionState, TRtfTableState,
// TRtfObjectState), which this state holds through the factories below.
//
// Reading a group. Every routine that reads a group is entered with the
// read pointer after the group's first token (destinations) or at its "{"
// (ReadRtfGroup, SkipRtfGroup) and returns with the read pointer after the
// group's "}" (or at the end of the input). Routines that read nested groups
// go through ReadRtfGroup, ReadRtfDestination or ReadRtfDestinationText,
// which count the depth: a document nested deeper than kMaxRtfGroupDepth
// ends the reading with an error instead of overflowing the stack.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "formats/read_state.h"
#include "formats/rtf/rtf_words.h"
#include "foundation/exception.h"
#include "foundation/list.h"
#include "graphics/format_records.h"

namespace vlx {

class TAutoList;
class TDoc;
class TField;
class TPar;
class TShape;
class TStyle;
struct TListLevel;

// Groups nested deeper than this end the reading.
inline constexpr int32_t kMaxRtfGroupDepth = 2000;

// The document is nested too deeply or otherwise cannot be read; reading
// ends with failure.
class ERtfReadError final : public Exception {
public:
    using Exception::Exception;
};

// A font of the font table.
struct TDocFontInfo {
    int32_t Number = 0x7FFFFFFF;
    int32_t Font = 0;  // handle of the font manager's TRegFont
    std::u16string Name;
    int32_t Charset = INT32_MIN;  // undefined until \fcharset
};

// Bits of TRtfReadState::Flags.
enum TRtfReadFlags : uint16_t {
    kRtfMacText = 0x0001,
    kRtfStyleSheet = 0x0002,  // formatting goes to the style or list level being read
    kRtfInNote = 0x0004,
    kRtfEndnote = 0x0008,
    kRtfInHeaderFooter = 0x0010,
    kRtfSkipText = 0x0020,  // deleted revision text is dropped
    kRtfTocResult = 0x0040,
    kRtfFieldInstruction = 0x0080,
    kRtfListPictures = 0x0100,
    kRtfListOverride = 0x0200,
    kRtfOverrideStart = 0x0400,
    kRtfInShape = 0x0800,
    kRtfPictureProps = 0x1000,
    kRtfBorderPending = 0x2000,
    kRtfDropCapContinues = 0x4000,
    kRtfDestinationText = 0x8000,
};

// One entry of the group stack.
struct TRtfGroupEntry {
    TCharFormat Chars;
    int32_t Charset = 0;
    TParFormat ParFormat;
    int32_t UnicodeSkip = 1;
    bool SkipText = false;
};

// The drop-cap words of the paragraph being read.
struct TRtfDropCap {
    int32_t Kind = 0;      // \dropcapt: 1 in the text, 2 in the margin
    int32_t Lines = 0;     // \dropcapli
    int32_t Distance = 0;  // \dxfrtext
};

// A list override being read: its list id, number and nine levels whose
// values start undefined.
struct TRtfListOverride;

// What the reader knows of an automatic list beside the list itself: its
// list id, the \ls numbers that refer to it and the levels read so far.
struct TRtfListInfo {
    TAutoList* List = nullptr;
    int32_t Id = INT32_MIN;
    std::vector<int32_t> Numbers;
    int32_t LevelsRead = 0;
};

// The state of the other reader parts, defined in their own files.
struct TRtfSectionState;
struct TRtfTableState;
struct TRtfObjectState;
struct TRtfSectionStateDeleter {
    void operator()(TRtfSectionState* p) const;
};
struct TRtfTableStateDeleter {
    void operator()(TRtfTableState* p) const;
};
struct TRtfObjectStateDeleter {
    void operator()(TRtfObjectState* p) const;
};
using TRtfSectionStatePtr = std::unique_ptr<TRtfSectionState, TRtfSectionStateDeleter>;
using TRtfTableStatePtr = std::unique_ptr<TRtfTableState, TRtfTableStateDeleter>;
using TRtfObjectStatePtr = std::unique_ptr<TRtfObjectState, TRtfObjectStateDeleter>;
// Fresh states, made when the reader starts (and by the parts themselves
// when a story is read with its own table state).
TRtfSectionStatePtr NewRtfSectionState(struct TRtfReadState& r);
TRtfTableStatePtr NewRtfTableState(struct TRtfReadState& r);
TRtfObjectStatePtr NewRtfObjectState(struct TRtfReadState& r);

struct TRtfReadState {
    explicit TRtfReadState(TDocReadState& state);
    ~TRtfReadState();
    TRtfReadState(const TRtfReadState&) = delete;
    TRtfReadState& operator=(const TRtfReadState&) = delete;

    TDocReadState& Read;
    TDoc& Doc;

    // ---- the current control word ----
    TRtfToken Token;
    TRtfWord Word = TRtfWord::None;
    int32_t Param() const { return ParamValue(Token); }
    bool HasParam() const { return vlx::HasParam(Token); }
    int32_t Toggle() const { return ToggleValue(Token); }

    // ---- formatting in force ----
    TCharFormat Chars{};
    int32_t Charset = 0;
    int32_t AnsiCodePage = 1252;
    int32_t UnicodeSkip = 1;
    int32_t DefaultLanguage = 1033;
    uint16_t Flags = 0;
    bool DefaultWidowControl = false;  // \widowctrl
    // Paragraph and character shading words waiting for their colour.
    int32_t Shading = 0;
    int32_t PatternColour = kAutoColor;
    int32_t CharShading = 0;
    int32_t CharPatternColour = kAutoColor;
    TRtfDropCap DropCap;
    // The alignment and leader of the next tab stop.
    int32_t TabAlignment = 0;
    int32_t TabLeader = 0;
    // The paragraph being read has an older-numbering label ({\pntext}).
    bool NumberTextSeen = false;
    // The paragraph's older numbering is a continuation (\pnlvlcont): it
    // shows no number, and the list goes on after it. Kept by the
    // paragraphs after it until \pard or numbering of their own.
    bool ListContinues = false;

    // ---- header tables ----
    std::vector<TDocFontInfo> Fonts;  // sorted by number once the table is read
    TDocFontInfo DefaultFont;
    std::vector<int32_t> Colours;
    TStyle* CurStyle = nullptr;      // the style entry being read
    TAutoList* CurList = nullptr;    // the list being read
    TListLevel* CurLevel = nullptr;  // the list level (or override level) being read
    TRtfListOverride* CurOverride = nullptr;
    std::vector<TRtfListInfo> ReadLists;  // the lists of the list table (in Read.AutoLists)
    std::vector<TRtfListInfo> DocLists;   // the lists given to the document
    std::vector<TShape*> ListPictures;    // pictures of \listpicture, in order (owned by the document's shapes)
    // The RTF numbers of the paragraph styles read (number, index in the
    // document's style list; once the sheet is read, ordered by number with
    // one entry for each) and of the character styles (parallel to
    // Read.CharStyles).
    std::vector<std::pair<int32_t, int32_t>> StyleNumbers;
    std::vector<int32_t> CharStyleNumbers;
    // The "Hyperlink" character style among them (for the table-of-contents
    // rule): its index in Read.CharStyles, -1 none.
    int32_t HyperlinkStyle = -1;
    // The RTF number of the "Default Paragraph Font" character style, which
    // stands for no character style (a note reference ends with it); none
    // when the style sheet has no such entry.
    std::optional<int32_t> NoCharStyleNumber;
    // The RTF numbers of the "Footnote Reference" and "Endnote Reference"
    // character styles, -1 none: a note's mark text is written in them.
    int32_t NoteReferenceStyles[2] = {-1, -1};

    // ---- the body ----
    // A header table is being read (TRtfHeaderScope): the body is closed.
    bool InHeaderTable = false;

    // ---- state of the other parts ----
    TRtfSectionStatePtr SectionState;
    TRtfTableStatePtr TableState;
    TRtfObjectStatePtr ObjectState;

    // ---- the group stack ----
    std::vector<TRtfGroupEntry> Groups;
    int32_t GroupDepth = 0;  // entries of Groups in use
    int32_t NestDepth = 0;   // groups being read by nested calls

    // ---- the read pointer ----
    uint8_t*& P() { return Read.ReadPtr; }
    bool AtEnd() const { return Read.ReadPtr >= Read.DataEnd && Read.EndOfInput; }
    void Refill() { RefillIfNeeded(Read); }
    bool Skipping() const { return (Flags & kRtfSkipText) != 0; }
};

// Closes the body for the life of the object, while a header table (the
// style sheet, the list table, the list override table, the document
// information) is read: text and paragraph, section, cell and row marks that
// stray into the table go to a scratch paragraph list that is thrown away,
// table words to a table state of their own, and the destinations that
// would put fields, bookmarks, notes, headers, footers, shapes or pictures
// into the text are skipped (the pictures of the list table excepted). The
// scratch paragraph starts with the body paragraph's format and hands its
// format back at the end: a group read inside the table interns the pending
// tab stops and borders into the paragraph being read. (The font and colour
// tables read no words but their own.)
class TRtfHeaderScope {
public:
    explicit TRtfHeaderScope(TRtfReadState& r);
    ~TRtfHeaderScope();
    TRtfHeaderScope(const TRtfHeaderScope&) = delete;
    TRtfHeaderScope& operator=(const TRtfHeaderScope&) = delete;

private:
    TRtfReadState& R;
    bool SavedInHeaderTable;
    TPar* SavedPar;
    TOwnedList<TPar>* SavedParList;
    TRtfTableStatePtr SavedTable;
    TOwnedList<TPar> Scratch;  // the scratch paragraphs
};

// Counts one level of nesting for the life of the object; throws
// ERtfReadError beyond kMaxRtfGroupDepth.
class TRtfNesting {
public:
    explicit TRtfNesting(TRtfReadState& r);
    ~TRtfNesting() { --R.NestDepth; }
    TRtfNesting(const TRtfNesting&) = delete;
    TRtfNesting& operator=(const TRtfNesting&) = delete;

private:
    TRtfReadState& R;
};

// Inside a group: walks its tokens to the "}" that closes it (and past it)
// or to the end of the input, in a loop without recursion. At a "{" it
// calls onGroup() with the read pointer at the brace, which reads or skips
// the nested group. After a control word it calls onWord(token, word) with
// the read pointer past the word; with onWord nullptr words are passed over
// two bytes at a time, as control symbols are. Text bytes are passed over.
// The caller counts its nesting (TRtfNesting) as the reading routines do.
template <class TOnGroup, class TOnWord>
void WalkRtfGroup(TRtfReadState& r, TOnGroup&& onGroup, TOnWord&& onWord) {
    constexpr bool kWords = !std::is_same_v<std::decay_t<TOnWord>, std::nullptr_t>;
    for (;;) {
        if (!(r.Refill(), r.Read.ReadPtr < r.Read.DataEnd)) break;
        uint8_t*& p = r.P();
        const uint8_t c = *p;
        if (c == '}') {
            ++p;
            break;
        }
        if (c == '{') {
            onGroup();
            continue;
        }
        if constexpr (kWords) {
            if (c == '\\' && kRtfLetters[p[1]]) {
                const TRtfToken t = ScanControlWord(p + 1);
                const TRtfWord w = LookupControlWord(t);
                p += 1 + t.Length;
                onWord(t, w);
                continue;
            }
        }
        if (c == '\\')
            p += std::min<int64_t>(2, r.Read.DataEnd - p);
        else
            ++p;
    }
}

// ---- groups and destinations (rtf_reader.cpp) ----

// At "{": reads the group to its "}", pushing the group state when asked.
void ReadRtfGroup(TRtfReadState& r, bool push);
// At "{": skips past the matching "}" (a backslash makes the next byte
// ignored). Iterative, so any depth is safe.
void SkipRtfGroup(TRtfReadState& r);
// Inside a group: skips past the "}" that closes it.
void SkipRtfGroupRest(TRtfReadState& r);
// At "{": reads a destination group (its first word is word, or the group
// is a "{\*" group whose word is unknown, then word is None and the group is
// skipped).
void ReadRtfDestination(TRtfReadState& r, TRtfWord word);
// Inside a destination: reads its text to the closing "}" (and past it).
// With a stop character, reading ends as soon as the text ends with it.
void ReadRtfDestinationText(TRtfReadState& r, std::u16string& target, char16_t stop = 0);
// The 8-bit form: the bytes as they are.
void ReadRtfDestinationText8(TRtfReadState& r, std::string& target, char stop = 0);
// At "{": steps past the brace, an optional "\*" and the group's first
// control word, if any, which it returns (r.Token and r.Word hold it); None
// when the group starts otherwise. The caller reads the rest of the group.
TRtfWord RtfEnterGroup(TRtfReadState& r);
// Passes over n bytes of binary data (\bin), no further than the input.
void RtfSkipBytes(TRtfReadState& r, int64_t n);
// Reads the rest of the current group as content with its own pushed
// state: the loop of ReadRtfGroup from inside the group.
void ReadRtfGroupContent(TRtfReadState& r, bool push);
// One control word (r.Token, r.Word) on the given formats: the body's
// (r.Chars and the current paragraph's format), a style's or a level's.
void DispatchRtfControlWord(TRtfReadState& r, TCharFormat& chars, TParFormat& par);
void PushRtfState(TRtfReadState& r);
void PopRtfState(TRtfReadState& r);

// ---- text and paragraphs (rtf_reader.cpp) ----

// Appends a paragraph mark (unless asked not to) and begins a new paragraph.
void RtfNewParagraph(TRtfReadState& r);
// Appends a special character of that kind to the current paragraph.
void RtfAppendSpecial(TRtfReadState& r, uint8_t kind);
// Appends a UTF-16 character or text.
void RtfAppendChar(TRtfReadState& r, char16_t ch);
// Sets a character attribute of the body (appending its code) with the
// table-of-contents rule.
void RtfSetCharAttr(TRtfReadState& r, int32_t attr, int32_t value);
// The colour of a colour-table index (automatic outside the table).
int32_t RtfColour(const TRtfReadState& r, int32_t index);
// The font entry of a font number (the default entry when absent).
const TDocFontInfo& RtfFontEntry(const TRtfReadState& r, int32_t number);
// The code page of body text in force.
uint32_t RtfCurrentCodePage(const TRtfReadState& r);
// The document's code page (\ansicpg), under \mac its Macintosh page.
uint32_t RtfDocumentCodePage(const TRtfReadState& r);
// Interns pending tab stops and a pending border set into the paragraph
// format.
void RtfInternPending(TRtfReadState& r, TParFormat& par);
// The current paragraph's text holds something.
bool RtfParHasText(const TRtfReadState& r);

// ---- fonts, colours, styles, lists and tab stops (rtf_reader_fonts.cpp) ----

void ReadFontTable(TRtfReadState& r);
void ReadColourTable(TRtfReadState& r);
void ReadStyleSheet(TRtfReadState& r);
void ReadListTable(TRtfReadState& r);
void ReadListOverrideTable(TRtfReadState& r);
void ReadList(TRtfReadState& r);
void ReadListLevel(TRtfReadState& r);
void ReadLevelText(TRtfReadState& r);
void ReadListOverride(TRtfReadState& r);
void ReadListPicture(TRtfReadState& r);
void ReadOldNumbering(TRtfReadState& r, TParFormat& par);
// The tab-stop words; true when the word was one.
bool DispatchRtfTabWord(TRtfReadState& r, TRtfWord word);
// \ls N: the paragraph's list becomes the document's list (searched from
// the last) whose numbers hold N.
void RtfApplyListNumber(TRtfReadState& r, TParFormat& par, int32_t number);
// \s N: the index in the document's style list of the style numbered N, 0
// when there is none (N itself while the style sheet is read).
int32_t RtfStyleIndex(const TRtfReadState& r, int32_t number);
// While the style sheet or a list level is read: dispatches r.Word to the
// style's or level's formats; false when neither is being read.
bool RtfDispatchToHeaderTarget(TRtfReadState& r);

// ---- document settings, sections, headers, footers and notes
//      (rtf_reader_sections.cpp) ----

// The document, section and note words, and the time parts.
void DispatchRtfDocumentWord(TRtfReadState& r, TRtfWord word);
// The destinations \info's members, \creatim, \revtim, \printim,
// \autosavedorigfmt, \autosavedorigname, the header and footer slots,
// \footnote, \ftnsep and \aftnsep (the read pointer after the word).
void ReadRtfStoryDestination(TRtfReadState& r, TRtfWord word);
// After reading: the sections' page sizes and margins brought into range.
void FinishRtfSections(TRtfReadState& r);

// ---- tables, borders and shading (rtf_reader_tables.cpp) ----

// The row, cell, border and shading words (par: the paragraph format the
// paragraph words go to).
void DispatchRtfTableWord(TRtfReadState& r, TRtfWord word, TParFormat& par);

// ---- fields, bookmarks, index entries, pictures and shapes
//      (rtf_reader_fields.cpp) ----

// The picture and shape words outside their destinations (\picw, \shpleft,
// \bin and the like).
void DispatchRtfObjectWord(TRtfReadState& r, TRtfWord word);
// The destinations \field, \fldinst, \fldrslt, \bkmkstart, \bkmkend, \xe,
// \pict, \jpegdata, \svgdata, \picprop, \shp, \shpinst, \shppict, \shptxt,
// \sp, \sn, \sv, \object and \result (the read pointer after the word).
void ReadRtfObjectDestination(TRtfReadState& r, TRtfWord word);

// ---- which part a control word belongs to ----

enum class TRtfWordPart : uint8_t { Core, Document, Table, Object };
TRtfWordPart RtfWordPart(TRtfWord word);

}  // namespace vlx
