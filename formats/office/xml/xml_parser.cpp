// The XML parser: one forward cursor over zero-terminated UTF-8 text,
// building a TXML tree. It never reads past the first zero byte.

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "formats/office/xml/xml_tree.h"
#include "foundation/exception.h"

namespace vlx {

namespace {

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes copied to text as they are: printable ASCII other than "&" and the
// byte that ends the text.
struct TPlainBytes {
    bool Plain[256] = {};
    constexpr explicit TPlainBytes(uint8_t terminator) {
        for (int c = 0x20; c < 0x80; ++c) Plain[c] = c != '&' && c != terminator;
        Plain['\t'] = true;
    }
};
constexpr TPlainBytes kPlainData('<');
constexpr TPlainBytes kPlainQuoted('"');
constexpr TPlainBytes kPlainApostrophed('\'');

// Bytes that end a tag's or an attribute's name.
struct TNameEnds {
    bool End[256] = {};
    constexpr TNameEnds() {
        for (const char c : {'\0', ' ', '\t', '\n', '\r', '/', '>', '='}) End[uint8_t(c)] = true;
    }
};
constexpr TNameEnds kNameEnds;

// One code point of strict UTF-8 at p (p[0] >= 0x80). Advances p past the
// sequence, or past the bytes of a malformed one (never past a byte below
// 0x80, so never past a terminator or a "<"), which gives U+FFFD, as do
// overlong forms, surrogates and code points above U+10FFFF.
char32_t DecodeUtf8(const uint8_t*& p) {
    const uint8_t lead = *p++;
    int32_t need = 0;
    char32_t cp = 0;
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0xFFFD;
    }
    for (int32_t i = 0; i < need; ++i) {
        const uint8_t c = *p;
        if (c < lo || c > hi) return 0xFFFD;
        ++p;
        cp = cp << 6 | (c & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return cp;
}

// Appends a character that XML may carry: TAB, LF, CR, U+0020 and above,
// surrogates excluded; U+FFFE and U+FFFF become U+FFFD. Others give nothing.
void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x20 && cp != 9 && cp != 10 && cp != 13) return;
    if (cp >= 0xD800 && cp <= 0xDFFF) return;
    if (cp == 0xFFFE || cp == 0xFFFF) cp = 0xFFFD;
    if (cp > 0x10FFFF) return;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(char16_t(cp));
    }
}

bool IsNameStart(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The bytes form an XML name (in valid UTF-8).
bool IsXmlName(std::string_view name) {
    if (name.empty()) return false;
    // ASCII names, nearly all of them, without copying.
    bool ascii = true;
    for (const char c : name) ascii &= uint8_t(c) < 0x80;
    if (ascii) {
        if (!IsNameStart(uint8_t(name[0]))) return false;
        for (const char c : name.substr(1))
            if (!IsNameChar(uint8_t(c))) return false;
        return true;
    }
    std::string copy(name);  // zero-terminated for the decoder
    const auto* p = reinterpret_cast<const uint8_t*>(copy.c_str());
    const uint8_t* end = p + copy.size();
    bool first = true;
    while (p < end) {
        char32_t c = *p;
        if (c < 0x80) {
            ++p;
        } else {
            const uint8_t* at = p;
            c = DecodeUtf8(p);
            if (c == 0xFFFD && !(at[0] == 0xEF && at[1] == 0xBF && at[2] == 0xBD)) return false;
        }
        if (first ? !IsNameStart(c) : !IsNameChar(c)) return false;
        first = false;
    }
    return true;
}

class TXmlParser {
public:
    explicit TXmlParser(const uint8_t* buffer) : P(buffer) {}

    TXML* Run() {
        try {
            for (;;) {
                if (Open.empty()) {
                    if (Root) return Root;
                    while (*P && *P != '<') ++P;
                    if (!*P) break;
                    ++P;
                    ParseAfterOpen(nullptr);
                } else if (*P == 0) {
                    // The text ends inside elements: they end here.
                    while (!Open.empty()) CloseElement();
                } else if (*P == '<') {
                    if (P[1] == '/') {
                        while (*P && *P != '>') ++P;
                        if (*P) ++P;
                        CloseElement();
                    } else {
                        ++P;
                        ParseAfterOpen(Open.back().Node);
                    }
                } else {
                    ReadData(*Open.back().Node);
                }
                if (Failed) break;
            }
        } catch (const std::exception&) {
            Failed = true;
        }
        ReleaseXml(Root);
        return nullptr;
    }

private:
    struct TOpen {
        TXML* Node;
        size_t FirstChild;  // its children's start in Kids
    };

    const uint8_t* P;
    TXML* Root = nullptr;
    bool Failed = false;
    std::vector<TOpen> Open;  // the elements open, outermost first
    std::vector<TXML*> Kids;  // the children of the open elements so far
    std::u16string Data;      // character data being read
    std::u16string Value;     // an attribute value being read
    std::unordered_set<uint32_t> SeenNames;
    const uint32_t XmlSpace = XmlNameId("xml:space");
    const uint32_t ContentName = XmlNameId(kXmlContentName);

    void CloseElement() {
        const TOpen& top = Open.back();
        XmlSetItems(*top.Node, Kids.data() + top.FirstChild, int32_t(Kids.size() - top.FirstChild));
        Kids.resize(top.FirstChild);
        Open.pop_back();
    }

    // A new node as the last child of parent (being parsed).
    TXML* NewChild(uint32_t name) {
        TXML* node = NewXmlNode();
        node->Name.Id = name;
        Kids.push_back(node);
        return node;
    }

    // Skips a construct after "<" up to the ">" that closes it, counting
    // nested "<" and ">".
    void SkipConstruct() {
        int32_t depth = 1;
        for (; *P; ++P) {
            if (*P == '<') ++depth;
            if (*P == '>' && --depth == 0) {
                ++P;
                return;
            }
        }
    }

    // Finds the terminator from P; returns the position of its first byte or
    // nullptr at the zero byte.
    const uint8_t* Find(std::string_view terminator) const {
        const auto* found = std::strstr(reinterpret_cast<const char*>(P), std::string(terminator).c_str());
        return reinterpret_cast<const uint8_t*>(found);
    }

    static bool TrimInOdf(std::string_view name) {
        if (name == "text:a" || name == "text:h" || name == "text:p" || name == "text:span" || name == "text:bookmark")
            return false;
        if (name.size() >= 15 &&
            (name.compare(0, 15, "text:bookmark-e") == 0 || name.compare(0, 15, "text:bookmark-s") == 0))
            return false;
        if (name.size() >= 14 && name.compare(0, 13, "text:ref-poin") == 0) return false;
        if (name.size() == 11 && (name.compare(0, 4, "numb") == 0 || name.compare(4, 4, "er:t") == 0)) return false;
        return true;
    }

    bool TrimFlag(const TXML& node) const {
        if (XmlOdfMode) return TrimInOdf(node.Name);
        return XmlTrimText && node.PreserveSpace == 0;
    }

    static void TrimSpaces(TXmlText& text) {
        const std::u16string_view v = text;
        const size_t first = v.find_first_not_of(u' ');
        if (first == std::u16string_view::npos) {
            text.clear();
            return;
        }
        text.Narrow(first, v.find_last_not_of(u' ') + 1 - first);
    }

    // Character data read into Data goes to node: to its text, or to a new
    // "content:vlx" child.
    void StoreData(TXML& node, bool trim) {
        if (Data.empty() && !XmlMixedContent) return;
        TXmlText& target = XmlMixedContent ? NewChild(ContentName)->Text : node.Text;
        target += Data;
        if (trim) TrimSpaces(target);
    }

    // A reference after "&" at P: appends its character and returns true,
    // or returns false (P unchanged) when the bytes are no reference.
    bool ReadReference(std::u16string& out) {
        const uint8_t* q = P;
        if (*q == '#') {
            ++q;
            const bool hex = *q == 'x';
            if (hex) ++q;
            const uint8_t* digits = q;
            uint32_t value = 0;
            for (;; ++q) {
                uint32_t d;
                if (*q >= '0' && *q <= '9')
                    d = *q - '0';
                else if (hex && *q >= 'a' && *q <= 'f')
                    d = *q - 'a' + 10;
                else if (hex && *q >= 'A' && *q <= 'F')
                    d = *q - 'A' + 10;
                else
                    break;
                // Past the last code point the value stays there.
                value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + d;
            }
            if (q == digits || *q != ';') return false;
            P = q + 1;
            if (value > 0) AppendCodePoint(out, value);
            return true;
        }
        const uint8_t* name = q;
        while (q - name < 8 && ((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || (*q >= '0' && *q <= '9'))) ++q;
        if (*q != ';' || q == name) return false;
        const std::string_view n(reinterpret_cast<const char*>(name), size_t(q - name));
        P = q + 1;
        if (n == "lt")
            out.push_back(u'<');
        else if (n == "gt")
            out.push_back(u'>');
        else if (n == "amp")
            out.push_back(u'&');
        else if (n == "apos")
            out.push_back(u'\'');
        else if (n == "quot")
            out.push_back(u'"');
        return true;
    }

    // Reads character data up to the zero byte or the terminator (left
    // unread) and appends it to out.
    void ReadText(std::u16string& out, uint8_t terminator, bool references) {
        const bool* plain = terminator == '<'   ? kPlainData.Plain
                            : terminator == '"' ? kPlainQuoted.Plain
                                                : kPlainApostrophed.Plain;
        for (;;) {
            const uint8_t c = *P;
            if (c == 0 || c == terminator) return;
            if (plain[c]) {
                const uint8_t* start = P;
                while (plain[*P]) ++P;
                const size_t n = size_t(P - start);
                const size_t at = out.size();
                out.resize(at + n);
                char16_t* to = out.data() + at;
                for (size_t i = 0; i < n; ++i) to[i] = char16_t(start[i]);
            } else if (c >= 0x80) {
                AppendCodePoint(out, DecodeUtf8(P));
            } else if (c == '&') {
                ++P;
                if (!references || !ReadReference(out)) out.push_back(u'&');
            } else {
                ++P;  // a control byte
            }
        }
    }

    // Character data of node up to the next "<".
    void ReadData(TXML& node) {
        Data.clear();
        ReadText(Data, '<', true);
        StoreData(node, TrimFlag(node));
    }

    // "<![CDATA[" at P: its content is character data.
    void ReadCData(TXML* parent) {
        P += 8;
        const uint8_t* end = Find("]]>");
        if (!parent) {
            P = end ? end + 3 : P + std::strlen(reinterpret_cast<const char*>(P));
            return;
        }
        const uint8_t* stop = end ? end : P + std::strlen(reinterpret_cast<const char*>(P));
        Data.clear();
        while (P < stop) {
            const uint8_t c = *P;
            if (c >= 0x80) {
                AppendCodePoint(Data, DecodeUtf8(P));
                if (P > stop) P = stop;
            } else {
                AppendCodePoint(Data, c);
                ++P;
            }
        }
        P = end ? end + 3 : stop;
        StoreData(*parent, TrimFlag(*parent));
    }

    // "!--" at P, followed by whitespace: a comment; a metadata comment
    // inside an element becomes a child.
    void ReadComment(TXML* parent) {
        P += 3;
        const uint8_t* start = P;
        const uint8_t* end = Find("-->");
        const size_t length = end ? size_t(end - start) : std::strlen(reinterpret_cast<const char*>(start));
        P = start + length + (end ? 3 : 0);
        if (!parent || !end) return;
        const std::string_view content(reinterpret_cast<const char*>(start), length);
        // A comment holding "--" is not well-formed: dropped.
        if (content.size() <= 4 || content.substr(1, 4) != "vlx:" || content.find("--") != std::string_view::npos)
            return;
        const std::string_view body = content.substr(1, content.size() - 2);
        const size_t eq = body.find('=');
        const std::string_view name = body.substr(0, eq);
        if (!IsXmlName(name)) return;
        TXML* node = NewChild(XmlNameId(name));
        node->Kind = 1;
        if (eq == std::string_view::npos) return;
        const std::string value(body.substr(eq + 1));
        const auto* v = reinterpret_cast<const uint8_t*>(value.c_str());
        Data.clear();
        while (*v) {
            if (*v >= 0x80)
                AppendCodePoint(Data, DecodeUtf8(v));
            else if (*v < 0x20)
                Data.push_back(u' '), ++v;  // as the writer writes line ends in comments
            else
                AppendCodePoint(Data, *v++);
        }
        node->Text = Data;
    }

    // The names met last, by their first sixteen bytes: a document uses a
    // few dozen names over and over.
    struct TNameCacheEntry {
        uint64_t Head[2] = {};
        uint32_t Length = 0;  // 0: empty
        uint32_t Id = 0;
    };
    static constexpr size_t kNameCacheSize = 64;
    TNameCacheEntry NameCache[kNameCacheSize];

    // The index of a name met in the text; kXmlNoName when it is no XML name.
    uint32_t NameOf(std::string_view name) {
        if (name.empty() || name.size() > 16) return LookUpName(name);
        // Two words that, with the length, tell names of up to 16 bytes
        // apart: overlapping loads from both ends.
        const auto* p = reinterpret_cast<const uint8_t*>(name.data());
        const size_t n = name.size();
        uint64_t head[2] = {0, 0};
        if (n >= 8) {
            std::memcpy(&head[0], p, 8);
            std::memcpy(&head[1], p + n - 8, 8);
        } else if (n >= 4) {
            uint32_t first;
            uint32_t last;
            std::memcpy(&first, p, 4);
            std::memcpy(&last, p + n - 4, 4);
            head[0] = first | uint64_t(last) << 32;
        } else {
            head[0] = p[0] | uint32_t(p[n / 2]) << 8 | uint32_t(p[n - 1]) << 16;
        }
        uint64_t h = (head[0] ^ (head[1] * 0x9E3779B97F4A7C15ull) ^ name.size()) * 0xFF51AFD7ED558CCDull;
        TNameCacheEntry& entry = NameCache[(h >> 40) & (kNameCacheSize - 1)];
        if (entry.Length == name.size() && entry.Head[0] == head[0] && entry.Head[1] == head[1]) return entry.Id;
        const uint32_t id = LookUpName(name);
        if (id != kXmlNoName) entry = {{head[0], head[1]}, uint32_t(name.size()), id};
        return id;
    }

    static uint32_t LookUpName(std::string_view name) {
        const uint32_t known = XmlNameId(name, false);
        if (known != kXmlNoName) return known;
        return IsXmlName(name) ? XmlNameId(name) : kXmlNoName;
    }

    void AddAttribute(TXML& node, uint32_t name, std::u16string_view value) {
        // A repeated name is not well-formed: the first one stays.
        const int32_t count = node.FirstAttr < 0 ? 0 : node.LastAttr - node.FirstAttr + 1;
        if (count > 0) {
            if (count <= 16) {
                if (XmlFindAttribute(node, name) >= 0) return;
            } else {
                if (count == 17) {
                    SeenNames.clear();
                    for (int32_t i = node.FirstAttr; i <= node.LastAttr; ++i)
                        SeenNames.insert(XmlNameId(XmlAttrName(i)));
                }
                if (!SeenNames.insert(name).second) return;
            }
        }
        if (!XmlOdfMode && name == XmlSpace) node.PreserveSpace = value == u"default" ? 0 : 1;
        if (node.FirstAttr >= 0 && node.LastAttr != XmlAttrCount() - 1) return;  // not the newest node
        XmlPushAttribute(node, name, value);
    }

    // Reads the attributes; true when content follows.
    bool ReadAttributes(TXML& node) {
        for (;;) {
            while (IsSpace(*P)) ++P;
            const uint8_t c = *P;
            if (c == 0) return false;
            if (c == '/') {
                while (*P && *P != '>') ++P;
                if (*P) ++P;
                return false;
            }
            if (c == '>') {
                ++P;
                return true;
            }
            const uint8_t* start = P;
            while (!kNameEnds.End[*P]) ++P;
            const std::string_view name(reinterpret_cast<const char*>(start), size_t(P - start));
            while (IsSpace(*P) || *P == '=') ++P;
            if (*P != '"' && *P != '\'') continue;
            const uint8_t quote = *P++;
            Value.clear();
            ReadText(Value, quote, true);
            if (*P == quote) ++P;
            if (const uint32_t id = NameOf(name); id != kXmlNoName) AddAttribute(node, id, Value);
        }
    }

    // After "<": an element (a child of parent, or the root), or a construct
    // that gives none.
    void ParseAfterOpen(TXML* parent) {
        if (*P == '!' && std::strncmp(reinterpret_cast<const char*>(P), "![CDATA[", 8) == 0) {
            ReadCData(parent);
            return;
        }
        const uint8_t* start = P;
        const uint8_t* q = P;
        while (!kNameEnds.End[*q] || *q == '=') ++q;
        const std::string_view tag(reinterpret_cast<const char*>(start), size_t(q - start));
        if (tag == "!--") {
            ReadComment(parent);
            return;
        }
        const uint32_t name = tag.empty() || tag[0] == '!' || tag[0] == '?' ? kXmlNoName : NameOf(tag);
        if (name == kXmlNoName) {
            SkipConstruct();
            return;
        }
        if (Open.size() >= size_t(kXmlMaxDepth)) {
            Failed = true;
            return;
        }
        P = q;
        TXML* node;
        if (parent) {
            node = NewChild(name);
            node->PreserveSpace = parent->PreserveSpace;
        } else {
            node = Root = NewXmlNode();
            node->Name.Id = name;
        }
        if (ReadAttributes(*node)) Open.push_back({node, Kids.size()});
    }
};

}  // namespace

TXML* ParseXml(const uint8_t* buffer) {
    if (!buffer) return nullptr;
    return TXmlParser(buffer).Run();
}

}  // namespace vlx
