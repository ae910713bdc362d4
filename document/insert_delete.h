#pragma once
// Insertion and deletion: the two primitives through which all text enters
// and leaves a document, and plain text turned into a content stream. Each
// records a TInsDelOperation in the open operation; bad positions, ranges
// across stories and deletions that would cut a table row apart are
// refused with EEditRefused before anything changes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/position.h"
#include "foundation/exception.h"
#include "foundation/handles.h"
#include "foundation/memory.h"

namespace vlx {

class TDoc;
class TCompoundFragment;
class TField;
class TSection;
class TTableRow;

class EEditRefused final : public Exception {
public:
    using Exception::Exception;
};

// Flags of InsertContent.
enum TInsertFlags : uint8_t {
    kInsertFormatAppended = 0x01,  // the stream already ends with the format behind the position
    kInsertSelect = 0x02,          // select the inserted content afterwards
    kInsertKeepObjects = 0x04,     // do not link or unlink embedded objects
    // Whole paragraphs at a paragraph's start, in front of the field markers
    // that stand there (which stay with that paragraph's text).
    kInsertInFrontOfMarkers = 0x08,
    kInsertSmartSpaces = 0x40,
};

// Flags of DeleteRange.
enum TDeleteFlags : int32_t {
    kDeleteKeepObjects = 0x4,
    kDeleteKeepLastFormat = 0x8,  // the joined paragraph keeps the last one's format
    kDeleteKeepNotes = 0x10,      // no note texts deleted (main text)
    kDeleteSmartSpaces = 0x40,    // apply the smart-space rule at the junction
    kDeleteSmartPerRange = 0x80,  // decide 0x40 per range: on when neither end cuts a word
    kDeleteKey = 0x100,           // the Delete key
    kDeleteNoParMark = 0x200,     // never extend the range over a paragraph mark
    kDeleteBackspace = 0x800,     // the Backspace key
    // Sections losing their breaks keep their headers and page setup.
    kDeleteNoSectionMerge = 0x1000,
};

// What AdjustSmartSpaces did at a position.
struct TSmartSpaceResult {
    int32_t DeletedBefore = 0;
    int32_t DeletedAfter = 0;
    bool Inserted = false;
};

// The smart-space classes at a position: 0 a space, 1 a character that
// wants a space before it, 2 one that wants a space after it, 3 another
// delimiter, 4 a word character or separator.
struct TSmartSpaceClasses {
    uint8_t Before = 0;
    uint8_t After = 0;
    uint8_t AfterWantsSpaceBefore = 0;    // the character after is in the space-before list
    uint8_t AtEndOrBeforeSpaceAfter = 0;  // the paragraph end, or before a space-after character
    uint8_t Neither = 0;
};

class TAutocorrectLangOptions;

// Options of InsertText that only the program's own callers give.
enum TInsertTextOptions : uint8_t {
    // A page break, the code unit 0 and one break-kind byte make a section
    // break. Text from outside never carries this option.
    kTextSectionMarkers = 0x01,
};

// The field markers that cross an edit, taken out for the edit's lifetime
// (TDoc::DetachFieldMarkers) when active; PutBack puts them back
// (TDoc::ReattachFieldMarkers). Should the edit fail before that, only the
// list of taken-out markers goes: the failed operation's steps are taken
// back, and with them the markers' removal.
class TCrossingFields {
public:
    TCrossingFields(TDoc& doc, const TDocPos& start, const TDocPos& end, bool inserting, bool active);
    ~TCrossingFields();
    TCrossingFields(const TCrossingFields&) = delete;
    TCrossingFields& operator=(const TCrossingFields&) = delete;
    void PutBack(const TDocPos& first, const TDocPos& second);

private:
    TDoc& Doc;
    size_t Depth;
    bool Open;
};

// Hyperlinks whose shown text is their address follow edits of that text:
// made before an insertion at a point (start = end) or a deletion, it notes
// the links of one paragraph that the edit meets and that show their
// address (and "#" and the bookmark); Update, after the edit, gives each
// one still in the document whose text changed that text as its address,
// as one recorded step. A link the deletion takes whole is left alone.
class TAddressLinks {
public:
    TAddressLinks(TDoc& doc, const TDocPos& start, const TDocPos& end);
    void Update();

private:
    TDoc& Doc;
    int32_t Par;  // where the links stand after the edit
    std::vector<THandle> Links;
};

// The new sections and table rows of a content stream on its way into a
// document. They belong to no list until the insertion links them, and the
// insertion's step takes none it did not link: this record frees, as it
// goes, those that are not in the document's lists by then (a refused or
// dropped insertion), unless Keep says the insertion went in.
class TIncomingObjects {
public:
    explicit TIncomingObjects(TDoc& doc) : Doc(doc) {}
    ~TIncomingObjects();
    TIncomingObjects(const TIncomingObjects&) = delete;
    TIncomingObjects& operator=(const TIncomingObjects&) = delete;

    void Add(std::unique_ptr<TSection> section);
    void Add(std::unique_ptr<TTableRow> row);
    // The insertion linked them: the document holds them now.
    void Keep();

private:
    TDoc& Doc;
    std::vector<THandle> Sections;
    std::vector<THandle> Rows;
};

// Inserts a content stream at pos of the given story; parBreaks is the
// number of breaks in the stream. Returns the position behind the content.
// The content's new objects stay the caller's until it returns
// (TIncomingObjects).
TDocPos InsertContent(TDoc& doc, const TMemory& content, const TDocPos& pos, uint8_t flags, uint8_t story,
                      int32_t parBreaks);

// Deletes start..end (one story). Returns whether something was deleted.
bool DeleteRange(TDoc& doc, const TDocPos& start, int32_t flags, const TDocPos& end);

// The note reference marks whose both markers stand in start..end.
std::vector<TField*> NoteMarksWhollyIn(const TDoc& doc, const TDocPos& start, const TDocPos& end);
// Deletes the texts of notes whose reference marks went (found by
// NoteMarksWhollyIn before they did); a note text that ends its story
// stays. The caret is kept.
void DeleteNoteTexts(TDoc& doc, const std::vector<TField*>& marks);

// Where a field's marker (code 28 or 29) stands in the paragraphs
// first..last; false when it is not there.
bool FindFieldMarker(const TDoc& doc, THandle field, uint8_t code, int32_t first, int32_t last, TDocPos& pos);
// The first and last paragraph of a header or footer text, found from its
// markers in the header and footer story; false when a marker is missing.
bool HeaderFooterTextPars(const TDoc& doc, const TField& block, int32_t& first, int32_t& last);

// Deletes every range of the fragment, the last first (empty ones
// skipped). Every range is checked before anything changes. Returns
// whether something was deleted.
bool DeleteRanges(TDoc& doc, const TCompoundFragment& fragment, int32_t flags);

// The smart-space classes at (par, offset), with the language's lists (the
// rules of the language at the position when none are given).
TSmartSpaceClasses ClassifySmartSpace(TDoc& doc, int32_t par, int32_t offset,
                                      const TAutocorrectLangOptions* rules = nullptr);
// Leaves exactly the spaces the smart-space rule asks for at pos.
TSmartSpaceResult AdjustSmartSpaces(TDoc& doc, const TDocPos& pos);

// A section break put into section from starts a section (to) that ends
// the part of from before the break: to takes over from's headers and
// footers, as undoable steps.
void HandOverHeadersAndFooters(TDoc& doc, TSection& from, TSection& to);

// Turns UTF-16 text held as bytes into a stream (CR, LF and CR LF end
// paragraphs; control characters of a special kind become those; other
// control characters are dropped) and inserts it at pos.
TDocPos InsertText(TDoc& doc, std::span<const uint8_t> text, const TDocPos& pos, uint8_t flags, uint8_t options = 0);

}  // namespace vlx
