#pragma once
// OpenDocument text packages built in memory for the ODT reader's tests: a
// stored zip archive of the parts given, with the "mimetype" entry first.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/paragraph.h"
#include "formats/office/zip/zip.h"
#include "formats/open.h"
#include "formats/read_state.h"

namespace vlx {

inline void PutOdtWord(std::vector<uint8_t>& out, uint32_t v, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A zip archive of stored entries in the order given.
inline std::vector<uint8_t> StoredZipArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<uint8_t> out, directory;
    for (const auto& [name, data] : entries) {
        const uint32_t crc = ZipCrc32Update(0, data.data(), int32_t(data.size()));
        const uint32_t offset = uint32_t(out.size());
        PutOdtWord(out, kZipLocalHeaderSignature, 4);
        for (const uint32_t v : {20u, 0u, 0u, 0u, 0u}) PutOdtWord(out, v, 2);
        PutOdtWord(out, crc, 4);
        PutOdtWord(out, uint32_t(data.size()), 4);
        PutOdtWord(out, uint32_t(data.size()), 4);
        PutOdtWord(out, uint32_t(name.size()), 2);
        PutOdtWord(out, 0, 2);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());
        PutOdtWord(directory, kZipCentralHeaderSignature, 4);
        for (const uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) PutOdtWord(directory, v, 2);
        PutOdtWord(directory, crc, 4);
        PutOdtWord(directory, uint32_t(data.size()), 4);
        PutOdtWord(directory, uint32_t(data.size()), 4);
        PutOdtWord(directory, uint32_t(name.size()), 2);
        for (const uint32_t v : {0u, 0u, 0u, 0u}) PutOdtWord(directory, v, 2);
        PutOdtWord(directory, 0, 4);
        PutOdtWord(directory, offset, 4);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    const uint32_t start = uint32_t(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    PutOdtWord(out, kZipEndRecordSignature, 4);
    PutOdtWord(out, 0, 4);
    PutOdtWord(out, uint32_t(entries.size()), 2);
    PutOdtWord(out, uint32_t(entries.size()), 2);
    PutOdtWord(out, uint32_t(directory.size()), 4);
    PutOdtWord(out, start, 4);
    PutOdtWord(out, 0, 2);
    return out;
}

inline constexpr const char* kOdtNamespaces =
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
        " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
        " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
        " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"";

// The parts of a package by entry name; "mimetype" is added first.
using TOdtParts = std::map<std::string, std::string>;

// content.xml with the body text and the automatic styles given.
inline std::string OdtContent(const std::string& body, const std::string& automatic = {}) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content") + kOdtNamespaces +
           "><office:automatic-styles>" + automatic + "</office:automatic-styles><office:body><office:text>" + body +
           "</office:text></office:body></office:document-content>";
}

// styles.xml with the common styles, the automatic styles and the master
// styles given.
inline std::string OdtStyles(const std::string& common, const std::string& automatic = {},
                             const std::string& masters = {}) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles") + kOdtNamespaces +
           "><office:styles>" + common + "</office:styles><office:automatic-styles>" + automatic +
           "</office:automatic-styles><office:master-styles>" + masters +
           "</office:master-styles></office:document-styles>";
}

inline std::vector<uint8_t> OdtPackage(const TOdtParts& parts) {
    std::vector<std::pair<std::string, std::string>> entries = {
            {"mimetype", "application/vnd.oasis.opendocument.text"}};
    for (const auto& [name, text] : parts) entries.emplace_back(name, text);
    return StoredZipArchive(entries);
}

struct TOdtOpened {
    std::unique_ptr<TDoc> Doc;
    int32_t Result = 0;
};

inline TOdtOpened OpenOdtBytes(const std::vector<uint8_t>& bytes, bool fragment = false) {
    TOdtOpened o;
    o.Doc = std::make_unique<TDoc>(false);
    o.Doc->OpenOptions.SuppressOpenError = 1;
    if (fragment) o.Doc->OpenOptions.NoStories = o.Doc->OpenOptions.NoSections = 1;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatOdt;
    options.Data = bytes.data();
    options.Size = int32_t(bytes.size());
    o.Result = Open(*o.Doc, options);
    return o;
}

inline TOdtOpened OpenOdt(const TOdtParts& parts, bool fragment = false) {
    return OpenOdtBytes(OdtPackage(parts), fragment);
}

// Orders the document's field list by where each field starts (paragraph,
// then position in it), so that two readers that adopt the same fields in a
// different order (headers before or after the text) compare alike; and
// names the author as the last saver when none is known, as the RTF writer
// does.
inline void NormaliseForComparison(TDoc& doc) {
    std::vector<std::tuple<int32_t, int32_t, int32_t, TField*>> places;
    for (int32_t i = 0; i < doc.Fields.Count; ++i)
        if (TField* f = doc.Fields.Item(i)) places.emplace_back(INT32_MAX, 0, i, f);
    for (int32_t p = 0; p < doc.Pars.Count; ++p) {
        const TMemory& t = *doc.Par(p)->Text;
        for (int32_t at = 0; at < t.Size;) {
            if (ReadUnit(t.Data + at) > 1) {
                at += 2;
                continue;
            }
            if (EscapeCode(t.Data + at) == kEscFieldStart)
                for (auto& place : places)
                    if (int32_t(std::get<3>(place)->Handle) == EscapeValue(t.Data + at) &&
                        std::get<0>(place) == INT32_MAX) {
                        std::get<0>(place) = p;
                        std::get<1>(place) = at;
                    }
            at += kEscapeSize;
        }
    }
    std::sort(places.begin(), places.end());
    doc.Fields.Clear();
    for (const auto& place : places) doc.Fields.Add(std::get<3>(place));
    if (doc.Props.LastSavedBy.empty()) doc.Props.LastSavedBy = doc.Props.Author;
}

}  // namespace vlx
