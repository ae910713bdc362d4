#pragma once
// The XML tree shared by every XML-based format: the DOCX reader and writer,
// the ODT reader, the EPUB and PDF metadata writers and the clipboard HTML
// reader.
//
// TXML is an element node whose list items are its children in document
// order. Nodes are pooled; element and attribute names are 8-bit strings
// (UTF-8 bytes); the attribute names and values of all nodes of one job live
// in four shared pools, so a node holds only the range of its attributes.
// Look-ups that find nothing return XmlNullNode(), a shared empty node, so
// chains of look-ups need no nil tests.
//
// A job (one document read or written) calls BeginXmlPools, parses or
// builds its trees, releases them with ReleaseXml and calls EndXmlPools;
// its trees cannot read their attributes afterwards. The attributes of one
// node must all be added before another node receives one. Everything here
// belongs to the main thread.
//
// The parser is forgiving and non-validating: it never fails on bad markup
// but makes the best tree it can. It is safe on hostile input: nesting is
// limited (a deeper document gives no tree), references never overflow,
// malformed UTF-8 becomes U+FFFD, nothing is expanded or fetched, and names
// that are not XML names are not taken. The writer writes well-formed XML
// whatever the tree holds: characters XML cannot carry are dropped or
// replaced.
//
// Metadata comments: a comment whose content is " vlx:name=value " inside
// an element becomes a child node named "vlx:name" with the text value and
// Kind 1; the writer writes a node whose Kind has a low byte other than 0
// back as such a comment.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/list.h"
#include "foundation/memory.h"

namespace vlx {

class TXML;

// Process-wide switches that a job sets before its work and clears after.
// The parser trims spaces around character data outside xml:space="preserve".
extern uint8_t XmlTrimText;
// The writer puts CR LF before every element and after an element's children.
extern uint8_t XmlLineBreaks;
// The parser keeps each run of character data as a child named "content:vlx".
extern uint8_t XmlMixedContent;
// The parser follows the whitespace rules of OpenDocument and ignores xml:space.
extern uint8_t XmlOdfMode;

// The deepest nesting of elements the parser accepts.
inline constexpr int32_t kXmlMaxDepth = 1000;
// The name of the character-data children of mixed content.
inline constexpr std::string_view kXmlContentName = "content:vlx";

// Flags of SaveXml.
inline constexpr int32_t kXmlSaveToZip = 1;     // hand the bytes to the zip writer
inline constexpr int32_t kXmlSaveToMemory = 2;  // return the bytes

class TXML final : public TList {
public:
    std::string Name;  // the qualified name as written, e.g. "w:p"
    // The character data; empty when there is none. A text whose first unit
    // is U+0000 is raw markup for the writer.
    std::u16string Text;
    int32_t FirstAttr = -1;  // the node's range in the attribute pools; -1 none
    int32_t LastAttr = -1;
    // 1 inside xml:space="preserve"; on the root given to the writer, 1
    // switches on the xml:space rule.
    uint8_t PreserveSpace = 0;
    std::u16string Path;     // a root's file path or zip entry name
    TXML* Parent = nullptr;  // set by readers that need it, not by the parser
    int32_t Kind = 0;        // 0 element; low byte set: a metadata comment
    int32_t Data1 = 0;       // for the use of a reader
    int32_t Data2 = 0;

    int32_t ChildCount() const { return Count; }
    TXML* ChildAt(int32_t i) const { return ItemAs<TXML>(i); }
    bool IsNull() const;

    // Look-up: exact, case-sensitive, first match; XmlNullNode() when none.
    TXML* Child(std::string_view name) const;
    TXML* ChildEither(std::string_view name1, std::string_view name2) const;
    TXML* ChildWithAttr(std::string_view name, std::string_view attrName, std::u16string_view value) const;
    TXML* ChildOfKind(int32_t kind) const;

    // The first attribute of that name: its value in the pools, nullptr when
    // absent.
    const char16_t* FindAttr(std::string_view name) const;
    // The value as 8-bit text (each unit's low byte) or UTF-16; false, Value
    // untouched, when absent.
    bool GetAttr(std::string_view name, std::string& value) const;
    bool GetAttrW(std::string_view name, std::u16string& value) const;
    // The same for "w:" + name; value cleared when absent.
    bool GetWAttr(std::string_view name, std::string& value) const;
    bool GetWAttrW(std::string_view name, std::u16string& value) const;
    // The attribute (or "w:" + name) exists and its 8-bit form equals value.
    bool AttrIs(std::string_view name, std::string_view value) const;
    bool WAttrIs(std::string_view name, std::string_view value) const;
    // The text as a decimal integer that fits 32 bits; def otherwise.
    int32_t TextAsInt(int32_t def) const;

    // Building.
    TXML* AddChild(std::string_view name);
    TXML* AddWChild(std::string_view name);
    TXML* AddChildText(std::string_view name, std::u16string_view text);
    TXML* AddChildInt(std::string_view name, int32_t value);
    void AddAttr(std::string_view name, std::string_view value);
    void AddAttrW(std::string_view name, std::u16string_view value);
    void AddAttrInt(std::string_view name, int32_t value);
    void AddWAttr(std::string_view name, std::string_view value);
    void AddWAttrW(std::string_view name, std::u16string_view value);
    void AddWAttrInt(std::string_view name, int32_t value);
    void AddWVal(std::string_view value) { AddWAttr("val", value); }
    void AddWValW(std::u16string_view value) { AddWAttrW("val", value); }
    // Like AddAttr, but a value beginning with "/" is first expanded by
    // OoxmlSchemaUri.
    void AddUriAttr(std::string_view name, std::string_view value);
};

// The shared empty node: no children, no text, no attributes.
TXML* XmlNullNode();
// A node from the pool (or a new one) with everything cleared.
TXML* NewXmlNode();
// Releases the node and its children into the pool (XmlNullNode stays).
void ReleaseXml(TXML* node);
// Frees every pooled node and shrinks the pool.
void TrimXmlNodePool();
// The number of free nodes in the pool.
int32_t XmlPoolCount();
// The most free nodes the pool keeps after a job.
inline constexpr int32_t kXmlPoolKeep = 16384;

// The attribute pools of one job. EndXmlPools also trims the node pool to
// kXmlPoolKeep free nodes.
void BeginXmlPools();
void EndXmlPools();
int32_t XmlAttrCount();
const char* XmlAttrName(int32_t i);
const char16_t* XmlAttrValue(int32_t i);

// The schema base URI followed by path (beginning with "/").
std::string OoxmlSchemaUri(std::string_view path);

// Parses UTF-8 text followed by at least four zero bytes; the parser never
// reads past the first zero byte. The result is the first element of the
// text, or nullptr when there is none or the nesting is too deep (or the
// pools run out of room). The caller releases the tree.
TXML* ParseXml(const uint8_t* buffer);

// Writes the tree as UTF-8 after header (the XML declaration) into a buffer
// of at least capacity bytes. kXmlSaveToZip: an empty file is written at
// the root's Path and the buffer handed to the zip writer; the result is
// nullptr. kXmlSaveToMemory: the result is the buffer, which the caller
// deletes. Otherwise the buffer is saved at the root's Path (its folder
// made) and the result is nullptr.
TMemory* SaveXml(TXML* root, std::string_view header, int32_t capacity, int32_t flags);
// Appends the tree's UTF-8 form (no header) to out.
void WriteXml(const TXML& root, TMemory& out);

}  // namespace vlx
