// The XML tree: nodes and their pool, the attribute pools, look-ups and
// building.

#include <charconv>
#include <cstring>
#include <memory>

#include "formats/office/xml/xml_tree.h"

namespace vlx {

uint8_t XmlTrimText = 0;
uint8_t XmlLineBreaks = 0;
uint8_t XmlMixedContent = 0;
uint8_t XmlOdfMode = 0;

namespace {

// The free nodes (kept for the whole run: never destroyed, so that the
// nodes in it stay reachable).
TList& NodePool() {
    static TList* const pool = new TList;
    return *pool;
}

// The four attribute pools: names (NUL-terminated bytes) and their offsets,
// values (NUL-terminated UTF-16) and their offsets.
struct TAttrPools {
    TMemory Names;
    TMemory NameOffsets;
    TMemory Values;
    TMemory ValueOffsets;
    int32_t Count = 0;
};
TAttrPools& Pools() {
    static TAttrPools pools;
    return pools;
}

bool SameName(const char* pooled, std::string_view name) {
    return std::strncmp(pooled, name.data(), name.size()) == 0 && pooled[name.size()] == 0;
}

// Appends one attribute to the pools and to the node's range.
void PushAttr(TXML& node, std::string_view name, std::u16string_view value) {
    TAttrPools& p = Pools();
    const int32_t nameAt = p.Names.Size;
    p.Names.Append(name.data(), int32_t(name.size()));
    p.Names.AppendByte(0);
    const int32_t valueAt = p.Values.Size;
    p.Values.Append(value.data(), int32_t(value.size() * 2));
    p.Values.AppendWord(0);
    p.NameOffsets.AppendInt(nameAt);
    p.ValueOffsets.AppendInt(valueAt);
    const int32_t number = p.Count++;
    if (node.FirstAttr < 0) node.FirstAttr = number;
    node.LastAttr = number;
}

std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string DecimalText(int32_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::u16string(digits, end);
}

}  // namespace

// ---------------------------------------------------------------- nodes

TXML* XmlNullNode() {
    static TXML* const null = [] {
        auto* node = new TXML;
        node->Parent = node;
        return node;
    }();
    return null;
}

bool TXML::IsNull() const { return this == XmlNullNode(); }

TXML* NewXmlNode() {
    TList& pool = NodePool();
    if (pool.Count == 0) return new TXML;
    auto* node = reinterpret_cast<TXML*>(pool.Last());
    pool.DeleteLast();
    node->SetCountRaw(0);
    node->PreserveSpace = 0;
    node->Parent = nullptr;
    node->Kind = 0;
    node->Data1 = node->Data2 = 0;
    node->FirstAttr = node->LastAttr = -1;
    return node;
}

void ReleaseXml(TXML* node) {
    if (!node || node->IsNull()) return;
    // Iteratively, so that a deep tree cannot exhaust the stack: a node's
    // children go on the work list before it goes to the pool.
    TList work;
    work.Add(node);
    TList& pool = NodePool();
    while (work.Count > 0) {
        auto* n = reinterpret_cast<TXML*>(work.Last());
        work.DeleteLast();
        for (int32_t i = n->Count - 1; i >= 0; --i)
            if (auto* child = n->ChildAt(i); child && !child->IsNull()) work.Add(child);
        n->Name.clear();
        n->Text.clear();
        n->Path.clear();
        if (n->Text.capacity() > 64) std::u16string().swap(n->Text);
        if (n->Capacity > 8)
            n->Clear();
        else
            n->SetCountRaw(0);
        pool.Add(n);
    }
}

namespace {
void FreePooledNodes(int32_t keep) {
    TList& pool = NodePool();
    while (pool.Count > keep) {
        delete reinterpret_cast<TXML*>(pool.Last());
        pool.DeleteLast();
    }
}
}  // namespace

void TrimXmlNodePool() {
    FreePooledNodes(0);
    NodePool().SetCapacity(32);
}

int32_t XmlPoolCount() { return NodePool().Count; }

// ---------------------------------------------------------------- pools

void BeginXmlPools() {
    TAttrPools& p = Pools();
    p.Names.SetSize(0);
    p.NameOffsets.SetSize(0);
    p.Values.SetSize(0);
    p.ValueOffsets.SetSize(0);
    p.Count = 0;
}

void EndXmlPools() {
    BeginXmlPools();
    FreePooledNodes(kXmlPoolKeep);
}

int32_t XmlAttrCount() { return Pools().Count; }

const char* XmlAttrName(int32_t i) {
    const TAttrPools& p = Pools();
    int32_t at = 0;
    std::memcpy(&at, p.NameOffsets.Data + size_t(i) * 4, 4);
    return reinterpret_cast<const char*>(p.Names.Data + at);
}

const char16_t* XmlAttrValue(int32_t i) {
    const TAttrPools& p = Pools();
    int32_t at = 0;
    std::memcpy(&at, p.ValueOffsets.Data + size_t(i) * 4, 4);
    return reinterpret_cast<const char16_t*>(p.Values.Data + at);
}

std::string OoxmlSchemaUri(std::string_view path) {
    return std::string("http://schemas.openxmlformats.org").append(path);
}

// ---------------------------------------------------------------- look-up

TXML* TXML::Child(std::string_view name) const {
    for (int32_t i = 0; i < Count; ++i)
        if (ChildAt(i)->Name == name) return ChildAt(i);
    return XmlNullNode();
}

TXML* TXML::ChildEither(std::string_view name1, std::string_view name2) const {
    TXML* found = Child(name1);
    return found->IsNull() ? Child(name2) : found;
}

TXML* TXML::ChildWithAttr(std::string_view name, std::string_view attrName, std::u16string_view value) const {
    for (int32_t i = 0; i < Count; ++i) {
        TXML* c = ChildAt(i);
        if (c->Name != name) continue;
        const char16_t* v = c->FindAttr(attrName);
        if (v && std::u16string_view(v) == value) return c;
    }
    return XmlNullNode();
}

TXML* TXML::ChildOfKind(int32_t kind) const {
    for (int32_t i = 0; i < Count; ++i)
        if (ChildAt(i)->Kind == kind) return ChildAt(i);
    return XmlNullNode();
}

const char16_t* TXML::FindAttr(std::string_view name) const {
    if (FirstAttr < 0) return nullptr;
    for (int32_t i = FirstAttr; i <= LastAttr; ++i)
        if (SameName(XmlAttrName(i), name)) return XmlAttrValue(i);
    return nullptr;
}

bool TXML::GetAttr(std::string_view name, std::string& value) const {
    const char16_t* v = FindAttr(name);
    if (!v) return false;
    value.clear();
    for (; *v; ++v) value.push_back(char(*v & 0xFF));
    return true;
}

bool TXML::GetAttrW(std::string_view name, std::u16string& value) const {
    const char16_t* v = FindAttr(name);
    if (!v) return false;
    value = v;
    return true;
}

bool TXML::GetWAttr(std::string_view name, std::string& value) const {
    if (GetAttr(std::string("w:").append(name), value)) return true;
    value.clear();
    return false;
}

bool TXML::GetWAttrW(std::string_view name, std::u16string& value) const {
    if (GetAttrW(std::string("w:").append(name), value)) return true;
    value.clear();
    return false;
}

bool TXML::AttrIs(std::string_view name, std::string_view value) const {
    const char16_t* v = FindAttr(name);
    if (!v) return false;
    size_t i = 0;
    for (; v[i]; ++i)
        if (i >= value.size() || char(v[i] & 0xFF) != value[i]) return false;
    return i == value.size();
}

bool TXML::WAttrIs(std::string_view name, std::string_view value) const {
    return AttrIs(std::string("w:").append(name), value);
}

int32_t TXML::TextAsInt(int32_t def) const {
    std::string digits;
    for (const char16_t c : Text) {
        if (c > 0x7F) return def;
        digits.push_back(char(c));
    }
    int32_t value = 0;
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last ? value : def;
}

// ---------------------------------------------------------------- building

TXML* TXML::AddChild(std::string_view name) {
    TXML* node = NewXmlNode();
    node->Name = name;
    Add(node);
    return node;
}

TXML* TXML::AddWChild(std::string_view name) { return AddChild(std::string("w:").append(name)); }

TXML* TXML::AddChildText(std::string_view name, std::u16string_view text) {
    TXML* node = AddChild(name);
    node->Text = text;
    return node;
}

TXML* TXML::AddChildInt(std::string_view name, int32_t value) { return AddChildText(name, DecimalText(value)); }

void TXML::AddAttr(std::string_view name, std::string_view value) { PushAttr(*this, name, Widen(value)); }
void TXML::AddAttrW(std::string_view name, std::u16string_view value) { PushAttr(*this, name, value); }
void TXML::AddAttrInt(std::string_view name, int32_t value) { PushAttr(*this, name, DecimalText(value)); }
void TXML::AddWAttr(std::string_view name, std::string_view value) { AddAttr(std::string("w:").append(name), value); }
void TXML::AddWAttrW(std::string_view name, std::u16string_view value) {
    AddAttrW(std::string("w:").append(name), value);
}
void TXML::AddWAttrInt(std::string_view name, int32_t value) { AddAttrInt(std::string("w:").append(name), value); }

void TXML::AddUriAttr(std::string_view name, std::string_view value) {
    if (!value.empty() && value[0] == '/')
        AddAttr(name, OoxmlSchemaUri(value));
    else
        AddAttr(name, value);
}

}  // namespace vlx
