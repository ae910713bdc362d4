#pragma once
// The XML tree shared by every XML-based format: the DOCX reader and writer,
// the ODT reader, the EPUB and PDF metadata writers and the clipboard HTML
// reader.
//
// TXML is an element node whose children are kept in document order. The
// memory of every tree of one job (one document read or written) comes from
// the job's arena: nodes, child arrays, texts and attribute values are
// carved from large blocks, so building a tree makes no heap allocation per
// node, and the whole arena is given back at once when the job ends. A node
// is 48 bytes: its name is an index into the job's table of distinct names,
// its text a pointer and length into the arena, and its attributes a range
// of the job's attribute table. Look-ups that find nothing return
// XmlNullNode(), a shared empty node, so chains of look-ups need no nil
// tests.
//
// A job calls BeginXmlPools, parses or builds its trees, releases them with
// ReleaseXml and calls EndXmlPools; its trees must not be used afterwards.
// Jobs may nest: the memory goes back when the outermost one ends. Trees
// made outside any job live until the next job ends. The attributes of one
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

// An element name: an index into the job's table of distinct names, read
// as the name's bytes. Assigning enters the name into the table.
class TXmlName {
public:
    TXmlName() = default;
    TXmlName& operator=(std::string_view name);
    std::string_view View() const;
    operator std::string_view() const { return View(); }
    const char* data() const { return View().data(); }
    size_t size() const { return View().size(); }
    bool empty() const { return Id == 0; }
    auto begin() const { return View().begin(); }
    auto end() const { return View().end(); }
    friend bool operator==(const TXmlName& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const TXmlName& a, const TXmlName& b) { return a.Id == b.Id; }

    uint32_t Id = 0;  // 0 is the empty name
};

// A node's character data: UTF-16 units in the job's arena. Assigning or
// appending copies into the arena.
class TXmlText {
public:
    TXmlText() = default;
    TXmlText(const TXmlText&) = delete;
    TXmlText& operator=(const TXmlText& other) { return *this = other.View(); }
    TXmlText& operator=(std::u16string_view text);
    TXmlText& operator+=(std::u16string_view text);
    void clear() { Len = 0; }
    // Shortens the text to its units from..from+count (no copy).
    void Narrow(size_t from, size_t count);

    std::u16string_view View() const { return {Ptr, Len}; }
    operator std::u16string_view() const { return View(); }
    std::u16string str() const { return std::u16string(View()); }
    const char16_t* data() const { return Ptr; }
    size_t size() const { return Len; }
    bool empty() const { return Len == 0; }
    char16_t operator[](size_t i) const { return Ptr[i]; }
    char16_t front() const { return Ptr[0]; }
    char16_t back() const { return Ptr[Len - 1]; }
    const char16_t* begin() const { return Ptr; }
    const char16_t* end() const { return Ptr + Len; }
    size_t find(char16_t c, size_t from = 0) const { return View().find(c, from); }
    size_t find(std::u16string_view s, size_t from = 0) const { return View().find(s, from); }
    std::u16string_view substr(size_t from, size_t count = std::u16string_view::npos) const {
        return View().substr(from, count);
    }
    friend bool operator==(const TXmlText& a, std::u16string_view b) { return a.View() == b; }

private:
    const char16_t* Ptr = u"";
    uint32_t Len = 0;
};

class TXML final {
public:
    TXML() = default;
    TXML(const TXML&) = delete;
    TXML& operator=(const TXML&) = delete;

    // The character data; empty when there is none. A text whose first unit
    // is U+0000 is raw markup for the writer.
    TXmlText Text;
    TXmlName Name;           // the qualified name as written, e.g. "w:p"
    int32_t Count = 0;       // the number of children
    TXML** Items = nullptr;  // the children
    int32_t FirstAttr = -1;  // the node's range in the attribute table; -1 none
    int32_t LastAttr = -1;
    int32_t Kind = 0;  // 0 element; low byte set: a metadata comment
    // 1 inside xml:space="preserve"; on the root given to the writer, 1
    // switches on the xml:space rule.
    uint8_t PreserveSpace = 0;
    uint8_t Flags = 0;  // the tree's own bookkeeping

    int32_t ChildCount() const { return Count; }
    TXML* ChildAt(int32_t i) const { return Items[i]; }
    bool IsNull() const;

    // The children as a list.
    void Add(TXML* child);
    void Insert(int32_t index, TXML* child);
    void Delete(int32_t index);  // the child is not released
    void Clear();                // the children are not released

    // A root's file path or zip entry name; empty when none.
    const std::u16string& Path() const;
    void SetPath(std::u16string_view path);
    // An upward link that readers set where they need one (the parser and
    // the writer do not); nullptr when none. XmlNullNode()'s is itself.
    TXML* Parent() const;
    void SetParent(TXML* parent);

    // Look-up: exact, case-sensitive, first match; XmlNullNode() when none.
    TXML* Child(std::string_view name) const;
    TXML* ChildEither(std::string_view name1, std::string_view name2) const;
    TXML* ChildWithAttr(std::string_view name, std::string_view attrName, std::u16string_view value) const;
    TXML* ChildOfKind(int32_t kind) const;

    // The first attribute of that name: its value, nullptr when absent.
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
// A node from the job's arena with everything cleared.
TXML* NewXmlNode();
// Releases the node and its children: their nodes are used again by the
// job; the rest of their memory returns when the job ends.
void ReleaseXml(TXML* node);
// Gives back the memory of trees made outside any job, and the blocks that
// ended jobs keep for the next one (the idle timer's).
void TrimXmlNodePool();
// The number of released nodes waiting to be used again.
int32_t XmlPoolCount();
// The bytes the trees of the present job (or outside any job) hold.
int64_t XmlArenaBytes();

// The jobs. EndXmlPools of the outermost job gives back all its memory but
// a few large blocks (at most 32 MB), which the next job grows into without
// the cost of mapping fresh memory.
void BeginXmlPools();
void EndXmlPools();
int32_t XmlAttrCount();
const char* XmlAttrName(int32_t i);
const char16_t* XmlAttrValue(int32_t i);

// The parser's building blocks. The index of a name in the job's table
// (0 for the empty name); a new name is entered, or with add false gives
// kXmlNoName.
inline constexpr uint32_t kXmlNoName = 0xFFFFFFFF;
uint32_t XmlNameId(std::string_view name, bool add = true);
// Appends an attribute (its name by index) to the node's range.
void XmlPushAttribute(TXML& node, uint32_t name, std::u16string_view value);
// The number of the node's first attribute with that name index; -1 none.
int32_t XmlFindAttribute(const TXML& node, uint32_t name);
// Gives the node a child array of exactly these items.
void XmlSetItems(TXML& node, TXML* const* items, int32_t count);

// The schema base URI followed by path (beginning with "/").
std::string OoxmlSchemaUri(std::string_view path);

// Parses UTF-8 text followed by at least four zero bytes; the parser never
// reads past the first zero byte. The result is the first element of the
// text, or nullptr when there is none or the nesting is too deep. The
// caller releases the tree.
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
