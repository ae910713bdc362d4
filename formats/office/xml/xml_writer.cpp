// The XML writer: a tree as well-formed UTF-8 text. Characters that XML
// cannot carry (C0 controls other than TAB, LF and CR, lone surrogates,
// U+FFFE and U+FFFF) are dropped or replaced, and a comment never holds
// "--", so every part written reads back.

#include <cstring>
#include <memory>

#include "formats/office/xml/xml_tree.h"
#include "formats/office/zip/zip.h"
#include "foundation/folders.h"

namespace vlx {

namespace {

// Turns a TXML tree into UTF-8 text in memory, then returns it, saves it or hands it to the zip
// writer. SaveXml puts the header first and calls WriteXml, which walks the tree depth first
// through WriteNode. Text and attribute values pass through Escape, whose mode decides how markup
// characters come out, while element names are appended as they stand. For a zip job the buffer
// moves into the process-wide ZipMemorySource, which holds one part at a time.
enum class TEscape { Content, Attribute, Comment, Raw };

// Expects no surrogates, which Escape has already joined or replaced. U+20AC, for example, takes
// the three-byte branch and gives E2 82 AC.
void AppendUtf8(TMemory& out, char32_t cp) {
    if (cp < 0x80) {
        out.AppendByte(uint8_t(cp));
    } else if (cp < 0x800) {
        uint8_t* b = out.Extend(2);
        b[0] = uint8_t(0xC0 | cp >> 6);
        b[1] = uint8_t(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        uint8_t* b = out.Extend(3);
        b[0] = uint8_t(0xE0 | cp >> 12);
        b[1] = uint8_t(0x80 | (cp >> 6 & 0x3F));
        b[2] = uint8_t(0x80 | (cp & 0x3F));
    } else {
        uint8_t* b = out.Extend(4);
        b[0] = uint8_t(0xF0 | cp >> 18);
        b[1] = uint8_t(0x80 | (cp >> 12 & 0x3F));
        b[2] = uint8_t(0x80 | (cp >> 6 & 0x3F));
        b[3] = uint8_t(0x80 | (cp & 0x3F));
    }
}

// Writes the units up to the first U+0000 (or the end) in the mode.
void Escape(TMemory& out, std::u16string_view text, TEscape mode) {
    char16_t previous = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == 0) return;
        // A valid pair becomes one code point and uses up two units: D83D DE00 gives U+1F600. An
        // unpaired half falls to the next branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            c = 0xFFFD;
        }
        if (c < 0x20 && c != 9 && c != 10 && c != 13) continue;
        if (mode == TEscape::Raw) {
            AppendUtf8(out, c);
            continue;
        }
        if (mode == TEscape::Comment) {
            // The space splits a double hyphen, so "a--b" comes out as "a- -b" and cannot end the
            // comment early.
            if (c == '-' && previous == '-') out.AppendByte(' ');
            if (c == 9 || c == 10 || c == 13) c = ' ';
            previous = char16_t(c);
            AppendUtf8(out, c);
            continue;
        }
        switch (c) {
            case '&': out.AppendString("&amp;"); break;
            case '<': out.AppendString("&lt;"); break;
            case '>': out.AppendString("&gt;"); break;
            // The reader drops line ends written as they are.
            case 10: out.AppendString("&#xA;"); break;
            case 13: out.AppendString("&#xD;"); break;
            case 9:
                if (mode == TEscape::Attribute)
                    out.AppendString("&#x9;");
                else
                    out.AppendByte(9);
                break;
            case '"':
                if (mode == TEscape::Attribute)
                    out.AppendString("&quot;");
                else
                    out.AppendByte('"');
                break;
            case '\'':
                if (mode == TEscape::Attribute)
                    out.AppendString("&apos;");
                else
                    out.AppendByte('\'');
                break;
            default: AppendUtf8(out, c); break;
        }
    }
}

void WriteComment(TMemory& out, const TXML& node) {
    out.AppendString("<!-- ");
    Escape(out, std::u16string(node.Name.begin(), node.Name.end()), TEscape::Comment);
    out.AppendByte('=');
    Escape(out, node.Text, TEscape::Comment);
    out.AppendString(" -->");
}

bool HasXmlSpace(const TXML& node) { return node.FindAttr("xml:space") != nullptr; }

void WriteNode(TMemory& out, const TXML& node, bool spaceRule) {
    if (XmlLineBreaks) out.AppendString("\r\n");
    // A nonzero low byte of Kind makes the node a comment of the form name=text; its attributes
    // and children are not written.
    if ((node.Kind & 0xFF) != 0) {
        WriteComment(out, node);
        return;
    }
    out.AppendByte('<');
    out.AppendString(node.Name);
    // The attributes are an inclusive index range into storage reached through XmlAttrName and
    // XmlAttrValue; a negative FirstAttr means none.
    if (node.FirstAttr >= 0) {
        for (int32_t i = node.FirstAttr; i <= node.LastAttr; ++i) {
            out.AppendByte(' ');
            out.AppendPChar(XmlAttrName(i));
            out.AppendString("=\"");
            Escape(out, XmlAttrValue(i), TEscape::Attribute);
            out.AppendByte('"');
        }
    }
    const std::u16string_view text = node.Text;
    // An element that already carries xml:space is skipped, since a repeated attribute is not
    // well-formed.
    if (spaceRule && !text.empty() && (text.front() == u' ' || text.back() == u' ') && !HasXmlSpace(node))
        out.AppendString(" xml:space=\"preserve\"");
    if (text.empty() && node.Count == 0) {
        out.AppendString("/>");
        return;
    }
    out.AppendByte('>');
    // A leading U+0000 marks text that is already markup. It is written unescaped, and after the
    // children instead of before them.
    const bool raw = !text.empty() && text[0] == 0;
    if (!raw) Escape(out, text, TEscape::Content);
    for (int32_t i = 0; i < node.Count; ++i) WriteNode(out, *node.ChildAt(i), spaceRule);
    if (node.Count > 0 && XmlLineBreaks) out.AppendString("\r\n");
    if (raw) {
        // The marker must come off first, because Escape stops at the first U+0000 and would write
        // nothing.
        const std::u16string_view rest = text.substr(1);
        Escape(out, rest, TEscape::Raw);
        const std::u16string_view written = rest.substr(0, rest.find(u'\0'));
        if (written.empty() || written.back() != u'\n') out.AppendString("\r\n");
    }
    out.AppendString("</");
    out.AppendString(node.Name);
    out.AppendByte('>');
}

}  // namespace

void WriteXml(const TXML& root, TMemory& out) { WriteNode(out, root, root.PreserveSpace == 1); }

TMemory* SaveXml(TXML* root, std::string_view header, int32_t capacity, int32_t flags) {
    auto buffer = std::make_unique<TMemory>();
    // The buffer is sized for the larger of header and capacity, then emptied so that the header
    // lands at its start.
    buffer->SetSize(std::max(int32_t(header.size()), capacity));
    buffer->SetSize(0);
    buffer->AppendString(header);
    WriteXml(*root, *buffer);
    // This flag wins over kXmlSaveToZip: no file is touched and the caller owns the returned
    // buffer.
    if (flags & kXmlSaveToMemory) return buffer.release();
    const std::u16string& path = root->Path();
    if (const size_t slash = path.find_last_of(u"/\\"); slash != std::u16string::npos && slash > 0)
        CreateFolderPath(std::u16string_view(path).substr(0, slash));
    if (flags & kXmlSaveToZip) {
        // An empty file holds the part's place on disk; the real bytes wait in ZipMemorySource
        // until AddFile is asked for this path.
        TMemory().SaveToFile(path);
        ZipMemorySourcePath = ZipEntryPath(path);
        // A buffer still waiting from an earlier save is lost here, so each part must be added to
        // the archive before the next is saved this way.
        delete ZipMemorySource;
        ZipMemorySource = buffer.release();
        return nullptr;
    }
    buffer->SaveToFile(path);
    return nullptr;
}

}  // namespace vlx
