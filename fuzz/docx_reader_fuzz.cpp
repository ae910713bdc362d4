// The DOCX reader on arbitrary bytes, opened as a memory block. Input that
// starts as a zip archive is read as the whole package; any other input is
// one XML part that the target packs into a package in memory, so that the
// fuzzer reaches the reader rather than the zip checks: the first byte
// chooses the part (document, styles, numbering, settings, properties) and
// the rest is its text. Whatever the bytes, reading ends and leaves a
// document whose paragraphs walk cleanly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/office/zip/zip.h"
#include "formats/open.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A zip archive of stored entries.
std::vector<uint8_t> StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> directory;
    for (const auto& [name, data] : entries) {
        const uint32_t crc = vlx::ZipCrc32Update(0, data.data(), int32_t(data.size()));
        const uint32_t offset = uint32_t(out.size());
        Put32(out, vlx::kZipLocalHeaderSignature);
        for (const uint32_t v : {20u, 0u, 0u, 0u, 0u}) Put16(out, v);
        Put32(out, crc);
        Put32(out, uint32_t(data.size()));
        Put32(out, uint32_t(data.size()));
        Put16(out, uint32_t(name.size()));
        Put16(out, 0);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());
        Put32(directory, vlx::kZipCentralHeaderSignature);
        for (const uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) Put16(directory, v);
        Put32(directory, crc);
        Put32(directory, uint32_t(data.size()));
        Put32(directory, uint32_t(data.size()));
        Put16(directory, uint32_t(name.size()));
        for (const uint32_t v : {0u, 0u, 0u, 0u}) Put16(directory, v);
        Put32(directory, 0);
        Put32(directory, offset);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    const uint32_t start = uint32_t(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    Put32(out, vlx::kZipEndRecordSignature);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(entries.size()));
    Put16(out, uint32_t(entries.size()));
    Put32(out, uint32_t(directory.size()));
    Put32(out, start);
    Put16(out, 0);
    return out;
}

std::vector<uint8_t> PackagedPart(const uint8_t* data, size_t size) {
    static const char* const kParts[][2] = {
            {"word/document.xml", "wordprocessingml.document.main"},
            {"word/styles.xml", "wordprocessingml.styles"},
            {"word/numbering.xml", "wordprocessingml.numbering"},
            {"word/settings.xml", "wordprocessingml.settings"},
            {"docProps/app.xml", "extended-properties"},
    };
    const size_t which = size > 0 ? data[0] % 5 : 0;
    const std::string part(reinterpret_cast<const char*>(data) + (size > 0), size - (size > 0));
    std::string types = "<Types>";
    std::vector<std::pair<std::string, std::string>> entries;
    for (size_t i = 0; i < 5; ++i) {
        types += std::string("<Override PartName=\"/") + kParts[i][0] +
                 "\" ContentType=\"application/vnd.openxmlformats-officedocument." + kParts[i][1] + "+xml\"/>";
        if (i == which)
            entries.emplace_back(kParts[i][0], part);
        else if (i == 0)
            entries.emplace_back(kParts[i][0],
                                 "<w:document><w:body><w:p><w:pPr><w:pStyle w:val=\"a\"/><w:numPr><w:ilvl w:val=\"1\"/>"
                                 "<w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>x</w:t></w:r></w:p></w:body>"
                                 "</w:document>");
    }
    entries.emplace_back("[Content_Types].xml", types + "</Types>");
    return StoredZip(entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    const bool whole = size >= 4 && std::memcmp(data, "PK\3\4", 4) == 0;
    std::vector<uint8_t> input = whole ? std::vector<uint8_t>(data, data + size) : PackagedPart(data, size);
    vlx::TDoc doc;
    vlx::TDocOpeningOptions options;
    options.Source = vlx::kSourceMemory;
    options.Format = vlx::kFormatDocx;
    options.Data = input.data();
    options.Size = int32_t(input.size());
    static_cast<void>(Open(doc, options));  // refusing an input is a normal outcome
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        vlx::TPar& par = *doc.Par(i);
        const vlx::TPlainText plain(par);
        (void)plain;
    }
    return 0;
}
