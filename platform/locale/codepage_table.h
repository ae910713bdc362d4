#pragma once
// The code pages that the conversions know. Single- and double-byte pages
// are tables built once from ICU's converters on first use and never changed
// afterwards, so every thread may read them without locking; the Unicode
// forms are coded directly.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/types.h"

namespace vlx::platform {

enum class TCodePageKind { Table, Utf8, Utf7, Utf16LE, Utf16BE, Symbol };

class TCodePage final {
public:
    static constexpr char16_t kUnmapped = 0xFFFF;

    UINT Number = 0;
    TCodePageKind Kind = TCodePageKind::Table;
    const char16_t* Name = u"";  // as GetCPInfoExW shows it
    UINT MaxCharSize = 1;

    // Table pages only.
    std::array<char16_t, 256> Single{};             // byte -> UTF-16 unit or kUnmapped
    std::array<uint8_t, 256> LeadSlot{};            // 0: not a lead byte; else index + 1 into Double
    std::vector<std::array<char16_t, 256>> Double;  // lead byte's trail byte -> unit
    std::array<bool, 256> ValidTrail{};             // a trail byte that some lead byte takes

    bool IsLead(uint8_t b) const { return LeadSlot[b] != 0; }
    // The byte sequence of a BMP unit (one byte, or lead << 8 | trail), or -1.
    int Encode(char16_t c) const;
    // The sequence of a unit that the page lacks but can stand in for it
    // (a best fit such as 'A' for U+0100), or -1.
    int BestFit(char16_t c) const;

private:
    friend class TCodePageBuilder;
    std::vector<uint16_t> mEncode;  // 65536 entries; 0 unmapped (U+0000 maps to 0)
    std::unordered_map<char16_t, uint16_t> mBestFit;
};

// The code page with this number (after CP_ACP and the other pseudo pages
// were replaced), or nullptr when it is not supported.
const TCodePage* FindCodePage(UINT number);

// The real code page that a pseudo code page stands for: CP_ACP, CP_OEMCP,
// CP_MACCP and CP_THREAD_ACP; other numbers are returned unchanged.
UINT ActualCodePage(UINT number);

}  // namespace vlx::platform
