// The ODT reader on arbitrary bytes, opened as a memory block. Input that
// starts as a zip archive is read as the whole package; any other input is
// one XML part that the target packs into a package in memory, so that the
// fuzzer reaches the reader rather than the zip checks: the first byte
// chooses the part (content, styles, settings, meta, manifest) and the rest
// is its text. Whatever the bytes, reading ends and leaves a document whose
// paragraphs walk cleanly.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/office/zip/zip.h"
#include "formats/open.h"

namespace {

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A zip archive of stored entries.
std::vector<uint8_t> StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<uint8_t> out, directory;
    for (const auto& [name, data] : entries) {
        const uint32_t crc = vlx::ZipCrc32Update(0, data.data(), int32_t(data.size()));
        const uint32_t offset = uint32_t(out.size());
        Put(out, vlx::kZipLocalHeaderSignature, 4);
        for (const uint32_t v : {20u, 0u, 0u, 0u, 0u}) Put(out, v, 2);
        Put(out, crc, 4);
        Put(out, uint32_t(data.size()), 4);
        Put(out, uint32_t(data.size()), 4);
        Put(out, uint32_t(name.size()), 2);
        Put(out, 0, 2);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());
        Put(directory, vlx::kZipCentralHeaderSignature, 4);
        for (const uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) Put(directory, v, 2);
        Put(directory, crc, 4);
        Put(directory, uint32_t(data.size()), 4);
        Put(directory, uint32_t(data.size()), 4);
        Put(directory, uint32_t(name.size()), 2);
        for (const uint32_t v : {0u, 0u, 0u, 0u}) Put(directory, v, 2);
        Put(directory, 0, 4);
        Put(directory, offset, 4);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    const uint32_t start = uint32_t(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    Put(out, vlx::kZipEndRecordSignature, 4);
    Put(out, 0, 4);
    Put(out, uint32_t(entries.size()), 2);
    Put(out, uint32_t(entries.size()), 2);
    Put(out, uint32_t(directory.size()), 4);
    Put(out, start, 4);
    Put(out, 0, 2);
    return out;
}

std::vector<uint8_t> PackagedPart(const uint8_t* data, size_t size) {
    static const char* const kParts[] = {"content.xml", "styles.xml", "settings.xml", "meta.xml",
                                         "META-INF/manifest.xml"};
    const size_t which = size > 0 ? data[0] % 5 : 0;
    const std::string part(reinterpret_cast<const char*>(data) + (size > 0), size - (size > 0));
    std::vector<std::pair<std::string, std::string>> entries = {
            {"mimetype", "application/vnd.oasis.opendocument.text"}};
    for (size_t i = 0; i < 5; ++i) {
        if (i == which)
            entries.emplace_back(kParts[i], part);
        else if (i == 0)
            entries.emplace_back(
                    kParts[i],
                    "<office:document-content><office:body><office:text><text:list text:style-name=\"L\">"
                    "<text:list-item><text:p text:style-name=\"P\">x<text:note text:note-class=\"footnote\">"
                    "<text:note-body><text:p>n</text:p></text:note-body></text:note></text:p>"
                    "</text:list-item></text:list></office:text></office:body></office:document-content>");
        else if (i == 1)
            entries.emplace_back(kParts[i],
                                 "<office:document-styles><office:styles><style:style style:name=\"P\" "
                                 "style:family=\"paragraph\" style:master-page-name=\"M\"/><text:list-style "
                                 "style:name=\"L\"><text:list-level-style-number text:level=\"1\" "
                                 "style:num-format=\"1\"/></text:list-style></office:styles><office:master-styles>"
                                 "<style:master-page style:name=\"M\"><style:header><text:p>h</text:p></style:header>"
                                 "</style:master-page></office:master-styles></office:document-styles>");
    }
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
    options.Format = vlx::kFormatOdt;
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
