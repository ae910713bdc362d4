#pragma once
// Reading RTF from memory into a document through TDoc::Open, and saving a
// document as RTF to see the bytes it writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "document/document.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "formats/save.h"
#include "foundation/unicode.h"

namespace vlx {

// Nonzero when the document was read.
inline int32_t ReadRtfText(TDoc& doc, std::string_view rtf) {
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = 0;
    options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
    options.Size = int32_t(rtf.size());
    return Open(doc, options);
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes as lower-case hexadecimal digits, the form of picture data in RTF.
inline std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Saves the document as RTF under a fresh temporary name (the document takes
// that name, as saving under a new name does), lets go of the file and gives
// its bytes.
inline std::string SavedRtf(TDoc& doc) {
    static int32_t serial = 0;
    const std::string path =
            ::testing::TempDir() + "vlx_saved_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".rtf";
    EXPECT_EQ(SaveUnderName(doc, Utf8ToUtf16(path), kFormatRtf), 0);
    doc.CloseFileHandle();
    std::string bytes = ReadFileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// Saves see one fixed time while it lives, so that two saves can be compared
// byte for byte.
struct TFixedSaveClock {
    decltype(SaveClock) Kept = SaveClock;
    TFixedSaveClock() {
        SaveClock = [] { return TDateTime(45100.75); };
    }
    ~TFixedSaveClock() { SaveClock = Kept; }
};

}  // namespace vlx
