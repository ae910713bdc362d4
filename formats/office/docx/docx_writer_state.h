#pragma once
// The DOCX writer's working state, shared by its parts: the package
// (docx_writer.cpp), styles, numbering and formatting properties
// (docx_writer_styles.cpp) and the body (docx_writer_body.cpp). It lives
// for one WriteDocx.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/position.h"
#include "formats/office/docx/docx_vocabulary.h"
#include "formats/office/xml/xml_tree.h"
#include "graphics/format_records.h"

namespace vlx {

class DocWriterOutput;
class TDoc;
class TField;

struct TDocxWriteState {
    TDocxWriteState(DocWriterOutput& out);
    ~TDocxWriteState();
    TDocxWriteState(const TDocxWriteState&) = delete;
    TDocxWriteState& operator=(const TDocxWriteState&) = delete;

    DocWriterOutput& Out;
    TDoc& Doc;
    TDocRange Range{};
    // The part roots in order of creation; each one's Path is its name in
    // the package ("word/document.xml").
    std::vector<TXML*> Roots;
    // The relationships root of each part root that has one.
    std::unordered_map<const TXML*, TXML*> RelsOf;
    TXML* CurrentPartRoot = nullptr;
    TXML* ContentTypesRoot = nullptr;
    uint8_t WrittenDefaults = 0;  // bit n: default content type n written
    TXML* DocumentRoot = nullptr;
    TXML* Body = nullptr;
    int32_t NextRelId = 0;
    int32_t NextHeaderNo = 1;
    int32_t NextFooterNo = 1;
    int32_t NextImageNo = 0;
    TXML* NotesRoots[2] = {nullptr, nullptr};  // footnotes, endnotes
    int32_t NextNoteId[2] = {0, 0};
    bool FootnotesInRange = false;
    bool EndnotesInRange = false;
    bool RangeHasTables = false;
    uint8_t WritingStyle = 0;
    uint8_t InPBdr = 0;
    // The style ids by style index, and the resolved formats of the styles.
    std::vector<std::string> StyleIds;
    std::vector<TCharFormat> StyleChars;
    std::vector<TParFormat> StylePars;
    // The style linked with a list level (list handle, level).
    std::map<std::pair<int32_t, int32_t>, int32_t> LevelStyles;
    // Each field's index in the document's field list (bookmark ids).
    std::unordered_map<const TField*, int32_t> FieldIds;
    // How deep note and header or footer texts are nested while written.
    int32_t Depth = 0;
    // Media written: the entry name ("word/media/image1.png") and its bytes.
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> Media;
    // Indexes in Media by a hash of the bytes.
    std::unordered_map<uint64_t, std::vector<size_t>> MediaByHash;
    // The last wp:docPr id given; each drawing gets its own.
    int32_t NextDrawingId = 0;

    // A new part root named name ("word/styles.xml") with element rootName.
    TXML* NewRoot(std::string_view rootName, std::u16string_view name);
};

// Sets WritingStyle for its lifetime.
class TValueWritingStyle {
public:
    explicit TValueWritingStyle(TDocxWriteState& s) : State(s), Saved(s.WritingStyle) { s.WritingStyle = 1; }
    ~TValueWritingStyle() { State.WritingStyle = Saved; }

private:
    TDocxWriteState& State;
    uint8_t Saved;
};

// The character styles of note references: not styles of the document,
// written with the styles when the range holds notes.
inline constexpr int32_t kDocxFootnoteRefStyle = -2;
inline constexpr int32_t kDocxEndnoteRefStyle = -3;
inline constexpr std::string_view kDocxFootnoteRefId = "FootnoteReference";
inline constexpr std::string_view kDocxEndnoteRefId = "EndnoteReference";

// Default content type n (an index of kDocxDefaultTypes), once per package.
void AddDefaultContentType(int32_t number, TDocxWriteState& s);
void AddContentOverride(std::string_view partName, std::string_view contentType, TDocxWriteState& s);
// The Id of a relationship of owner (a part root) to target (relative to
// the owner's folder); an internal target already related from the owner
// gives its existing Id.
std::string AddDocxRelationship(TXML* owner, std::string_view type, std::u16string_view target, bool external,
                                TDocxWriteState& s);
// The notes part of kind 1 (footnotes) or 2 (endnotes), made with its two
// separator notes at the first call.
TXML* EnsureDocxNotesPart(int32_t kind, TDocxWriteState& s);

// A decimal number as text, whatever the locale.
std::string DocxInt(int64_t value);

}  // namespace vlx
