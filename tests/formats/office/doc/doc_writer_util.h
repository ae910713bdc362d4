#pragma once
// Saving a document as a Word file to memory, reading one back, and a
// checker of our own that walks a written file's structures.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/office/doc/doc_reader.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "formats/save.h"
#include "platform/ole/storage.h"

namespace vlx {

// The main text saved as a Word file into bytes; the save's result.
inline uint8_t SaveAsWord(TDoc& doc, std::string& bytes, const TDocRange* range = nullptr) {
    TMemory saved;
    TDocSavingOptions options;
    options.ToMemory = 1;
    options.Dest = &saved;
    options.Format = kFormatDoc;
    options.Range = range ? *range : MainTextRange(doc);
    const uint8_t result = Save(doc, options);
    bytes.assign(reinterpret_cast<const char*>(saved.Data), size_t(saved.Size));
    return result;
}

inline bool ReadWord(TDoc& doc, const std::string& bytes) {
    doc.OpenOptions.SuppressOpenError = 1;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatDoc;
    options.Data = reinterpret_cast<const uint8_t*>(bytes.data());
    options.Size = int32_t(bytes.size());
    return Open(doc, options) != 0;
}

// The main text's characters, without objects and marks.
inline std::u16string MainText(TDoc& doc) {
    std::u16string text;
    for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain] && i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        const TPlainText plain(par);
        for (int32_t k = 0; k < par.Length; ++k)
            if (plain.Text[k] >= 32 && plain.Text[k] != 0xA0) text += plain.Text[k];
    }
    return text;
}

// A stream of a compound file in memory; empty when it is missing.
inline std::vector<uint8_t> WordStream(const std::string& file, const char16_t* name) {
    std::vector<uint8_t> out;
    ILockBytes* bytes = nullptr;
    if (CreateILockBytesOnMemory(file.data(), file.size(), &bytes) != S_OK) return out;
    IStorage* storage = nullptr;
    if (StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage) == S_OK) {
        IStream* stream = nullptr;
        if (storage->OpenStream(reinterpret_cast<LPCWSTR>(name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                &stream) == S_OK) {
            uint8_t buffer[4096];
            ULONG n = 0;
            while (stream->Read(buffer, sizeof buffer, &n) == S_OK && n > 0) out.insert(out.end(), buffer, buffer + n);
            stream->Release();
        }
        storage->Release();
    }
    bytes->Release();
    return out;
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size()
                   ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24
                   : 0;
}
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return at + 2 <= b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0;
}

// What the checker finds wrong with a written Word file: the FIB's pairs
// inside "1Table", cbMac the stream's size, the stories' lengths those of
// the piece table, the field PLCs' CPs rising inside their story, the FKP
// pages covering the text's FCs in order, every property list made of whole
// sprms up to its exact end, the style sheet's STDs inside it, the list
// tables' levels and LFOs, and the CPs of the other PLCs rising.
inline std::vector<std::string> CheckWordFile(const std::string& file) {
    std::vector<std::string> faults;
    const std::vector<uint8_t> word = WordStream(file, u"WordDocument");
    const std::vector<uint8_t> table = WordStream(file, u"1Table");
    if (word.size() < 0x600 || table.empty()) return {"streams missing"};
    if (Le16(word, 0) != 0xA5EC || Le16(word, 2) <= 100) faults.push_back("not a Word 97 FIB");
    if (Le32(word, 0x40) != word.size()) faults.push_back("cbMac is not the stream's size");
    for (size_t at = 0x9A; at + 8 <= 0x5B6; at += 8) {
        const uint64_t fc = Le32(word, at), lcb = Le32(word, at + 4);
        if (lcb > 0 && fc + lcb > table.size()) faults.push_back("a table lies past 1Table at " + std::to_string(at));
    }
    auto whole = [&](const uint8_t* g, size_t size, const char* what) {
        const TDocBytes view(g, size);
        size_t at = 0;
        while (at + 2 <= size) {
            const size_t n = WordSprmLength(view, at, true);
            if (n == 0 || at + n > size) break;
            at += n;
        }
        if (at != size) faults.push_back(std::string("a property list of ") + what + " ends inside a sprm");
    };
    // Stories and the piece table.
    uint32_t total = 0;
    for (const size_t at : {0x4C, 0x50, 0x54, 0x5C, 0x60, 0x64, 0x68}) total += Le32(word, at);
    const uint32_t clx = Le32(word, 0x1A2);
    if (clx >= table.size() || table[clx] != 2) {
        faults.push_back("no piece table");
    } else {
        const uint32_t lcb = Le32(table, clx + 1);
        const size_t n = (lcb - 4) / 12;
        if (Le32(table, clx + 5 + 4 * n) != total) faults.push_back("the stories' lengths differ from the pieces'");
    }
    // Field PLCs: CPs rising inside the story.
    const uint32_t lengths[4] = {Le32(word, 0x4C), Le32(word, 0x54), Le32(word, 0x50), Le32(word, 0x60)};
    const size_t fields[4] = {0x11A, 0x122, 0x12A, 0x21A};
    for (int32_t k = 0; k < 4; ++k) {
        const uint32_t fc = Le32(word, fields[k]), lcb = Le32(word, fields[k] + 4);
        if (lcb == 0) continue;
        const size_t n = (lcb - 4) / 6;
        for (size_t i = 0; i <= n; ++i) {
            const uint32_t cp = Le32(table, fc + 4 * i);
            if ((i > 0 && cp <= Le32(table, fc + 4 * (i - 1))) || cp > lengths[k])
                faults.push_back("a field CP goes back or leaves its story");
        }
    }
    // FKPs: pages in the stream, runs covering the text in order.
    const uint32_t fcMac = Le32(word, 0x1C);
    for (const bool papx : {false, true}) {
        const uint32_t fc = Le32(word, papx ? 0x102 : 0xFA), lcb = Le32(word, papx ? 0x106 : 0xFE);
        const size_t n = lcb >= 4 ? (lcb - 4) / 8 : 0;
        uint32_t expected = 0x600;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t pn = Le32(table, fc + 4 * (n + 1) + 4 * i);
            if (size_t(pn + 1) * 512 > word.size()) {
                faults.push_back("a property page lies past the stream");
                break;
            }
            const uint8_t* page = word.data() + size_t(pn) * 512;
            const std::vector<uint8_t> p(page, page + 512);
            const size_t crun = page[511];
            if (Le32(table, fc + 4 * i) != Le32(p, 0)) faults.push_back("a bte FC differs from its page's");
            for (size_t r = 0; r < crun; ++r) {
                if (Le32(p, 4 * r) != expected) faults.push_back("the runs leave a gap or go back");
                expected = Le32(p, 4 * (r + 1));
                const size_t offset = size_t(page[4 * (crun + 1) + (papx ? 13 : 1) * r]) * 2;
                if (offset == 0) continue;
                if (papx) {
                    const size_t cw = page[offset] ? page[offset] : page[offset + 1];
                    const size_t start = page[offset] ? offset + 1 : offset + 2;
                    const size_t size = page[offset] ? 2 * cw - 1 : 2 * cw;
                    if (start + size > 511) {
                        faults.push_back("a PAPX leaves its page");
                        continue;
                    }
                    // Padding to whole words may leave one zero byte.
                    size_t used = size;
                    if (used > 2 && page[start + used - 1] == 0) {
                        const TDocBytes view(page + start, used);
                        size_t at = 2;
                        while (at + 2 <= used) {
                            const size_t len = WordSprmLength(view, at, true);
                            if (len == 0 || at + len > used) break;
                            at += len;
                        }
                        if (at == used - 1) used -= 1;
                    }
                    whole(page + start + 2, used - 2, "a paragraph");
                } else {
                    const size_t cb = page[offset];
                    if (offset + 1 + cb > 511) {
                        faults.push_back("a CHPX leaves its page");
                        continue;
                    }
                    whole(page + offset + 1, cb, "a run");
                }
            }
        }
        if (expected != fcMac) faults.push_back(papx ? "the PAPX runs end early" : "the CHPX runs end early");
    }
    // Sections: SEPXs of whole sprms.
    const uint32_t sedFc = Le32(word, 0xCA), sedLcb = Le32(word, 0xCE);
    const size_t seds = sedLcb >= 4 ? (sedLcb - 4) / 16 : 0;
    for (size_t i = 0; i < seds; ++i) {
        const uint32_t at = Le32(table, sedFc + 4 * (seds + 1) + 12 * i + 2);
        const size_t cb = Le16(word, at);
        if (at + 2 + cb > word.size())
            faults.push_back("a SEPX lies past the stream");
        else
            whole(word.data() + at + 2, cb, "a section");
    }
    // Style sheet: cstd STDs inside it.
    const uint32_t stsh = Le32(word, 0xA2), stshLcb = Le32(word, 0xA6);
    const size_t cstd = Le16(table, stsh + 2);
    size_t at = stsh + 2 + Le16(table, stsh);
    for (size_t i = 0; i < cstd; ++i) {
        if (at + 2 > stsh + stshLcb) {
            faults.push_back("the style sheet holds fewer STDs than cstd");
            break;
        }
        at += 2 + Le16(table, at);
    }
    if (at != stsh + stshLcb) faults.push_back("the style sheet's size is not its STDs'");
    // List tables: the LSTFs and their levels fill PlcfLst exactly, each
    // level's property lists made of whole sprms; PlfLfo holds its count
    // of LFOs, each naming a list.
    const uint32_t lst = Le32(word, 0x2E2), lstLcb = Le32(word, 0x2E6);
    std::vector<uint32_t> lsids;
    if (lstLcb > 0) {
        const size_t lists = Le16(table, lst);
        size_t lvl = lst + 2 + 28 * lists;
        for (size_t i = 0; i < lists && lvl <= lst + lstLcb; ++i) {
            const size_t lstf = lst + 2 + 28 * i;
            lsids.push_back(Le32(table, lstf));
            const int32_t levels = (lstf + 26 < table.size() && (table[lstf + 26] & 1)) ? 1 : 9;
            for (int32_t k = 0; k < levels && lvl + 28 <= lst + lstLcb; ++k) {
                const size_t chpx = table[lvl + 24], papx = table[lvl + 25];
                lvl += 28;
                if (lvl + papx + chpx + 2 > lst + lstLcb) {
                    lvl = SIZE_MAX;
                    break;
                }
                whole(table.data() + lvl, papx, "a list level's paragraph");
                whole(table.data() + lvl + papx, chpx, "a list level's number");
                lvl += papx + chpx;
                lvl += 2 + 2 * size_t(Le16(table, lvl));
            }
        }
        if (lvl != lst + lstLcb) faults.push_back("the list levels do not fill PlcfLst");
    }
    const uint32_t lfo = Le32(word, 0x2EA), lfoLcb = Le32(word, 0x2EE);
    if (lfoLcb > 0) {
        const size_t count = Le32(table, lfo);
        if (lfoLcb != 4 + 20 * count) faults.push_back("PlfLfo's size is not its count's");
        for (size_t i = 0; i < count; ++i)
            if (std::find(lsids.begin(), lsids.end(), Le32(table, lfo + 4 + 16 * i)) == lsids.end())
                faults.push_back("an LFO names no list");
    }
    // The other PLCs: CPs rising, all but the last inside the text.
    for (const size_t pair : {0xAA, 0xB2, 0xCA, 0xF2, 0x14A, 0x152, 0x20A, 0x212}) {
        const uint32_t fc = Le32(word, pair), lcb = Le32(word, pair + 4);
        if (lcb < 4) continue;
        const size_t element = pair == 0xCA ? 12 : pair == 0xAA || pair == 0x20A ? 2 : pair == 0x14A ? 4 : 0;
        const size_t n = (lcb - 4) / (4 + element);
        for (size_t i = 1; i <= n; ++i)
            if (Le32(table, fc + 4 * i) < Le32(table, fc + 4 * (i - 1)) || (i < n && Le32(table, fc + 4 * i) > total))
                faults.push_back("the CPs of the PLC at FIB offset " + std::to_string(pair) + " go back");
    }
    return faults;
}

}  // namespace vlx
