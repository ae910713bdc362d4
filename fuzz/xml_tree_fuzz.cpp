// The XML parser on arbitrary bytes: whatever tree it makes, the writer's
// text of it parses again to the same tree.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/office/xml/xml_tree.h"
#include "foundation/memory.h"

namespace {

// Everything the tree holds that the writer writes.
void Flatten(const vlx::TXML& node, std::u16string& out) {
    out.append(node.Name.begin(), node.Name.end());
    out += u'\x01';
    out += char16_t(node.Kind & 0xFF);
    if (node.FirstAttr >= 0)
        for (int32_t i = node.FirstAttr; i <= node.LastAttr; ++i) {
            const char* name = vlx::XmlAttrName(i);
            out.append(name, name + std::strlen(name));
            out += u'\x02';
            out += vlx::XmlAttrValue(i);
            out += u'\x03';
        }
    out += u'\x04';
    out += node.Text;
    out += u'\x05';
    for (int32_t i = 0; i < node.Count; ++i) Flatten(*node.ChildAt(i), out);
    out += u'\x06';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> input(data, data + size);
    input.resize(size + 4, 0);
    vlx::BeginXmlPools();
    vlx::TXML* root = vlx::ParseXml(input.data());
    if (root) {
        // The xml:space rule of the writer adds attributes: off here.
        root->PreserveSpace = 0;
        std::u16string once;
        Flatten(*root, once);
        vlx::TMemory text;
        vlx::WriteXml(*root, text);
        text.Append("\0\0\0\0", 4);
        vlx::TXML* again = vlx::ParseXml(text.Data);
        if (!again) std::abort();
        std::u16string twice;
        Flatten(*again, twice);
        if (once != twice) std::abort();
        vlx::ReleaseXml(again);
        vlx::ReleaseXml(root);
    }
    vlx::EndXmlPools();
    return 0;
}
