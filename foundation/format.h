#pragma once
// The program's general formatter: printf-like directives, independent of the
// C locale (decimal point ".", thousands separator ","), for UTF-8 and UTF-16.
//
// A directive is "%" [index ":"] ["-"] [width] ["." precision] type, where
// index, width and precision may be "*" (taken from the arguments) and type
// is one of:
//   d  signed decimal; the precision is the least number of digits (zeros fill)
//   u  unsigned decimal
//   x  hexadecimal, upper case; the precision is the least number of digits
//   s  string; the precision is the most characters taken
//   f  fixed point, precision digits after the point (2 by default)
//   n  like f with thousands separators
//   g  general: the shortest of fixed and scientific, up to precision (15)
//      significant digits, no trailing zeros
//   e  scientific, precision (15) significant digits, exponent of 3 digits
//   p  pointer as 16 hex digits
// "%%" is a percent sign. A directive whose argument is missing or of the
// wrong kind raises EConvertError.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vlx {

class TFormatArg {
public:
    enum class Kind : uint8_t { Int, UInt, Float, Str, WStr, Pointer };

    TFormatArg(int v) : kind(Kind::Int), i(v) {}
    TFormatArg(long v) : kind(Kind::Int), i(v), wide(true) {}
    TFormatArg(long long v) : kind(Kind::Int), i(v), wide(true) {}
    TFormatArg(unsigned v) : kind(Kind::UInt), u(v) {}
    TFormatArg(unsigned long v) : kind(Kind::UInt), u(v), wide(true) {}
    TFormatArg(unsigned long long v) : kind(Kind::UInt), u(v), wide(true) {}
    TFormatArg(double v) : kind(Kind::Float), f(v) {}
    TFormatArg(long double v) : kind(Kind::Float), f(static_cast<double>(v)) {}
    TFormatArg(const char* v) : kind(Kind::Str), s(v ? v : "") {}
    TFormatArg(std::string_view v) : kind(Kind::Str), s(v) {}
    TFormatArg(const std::string& v) : kind(Kind::Str), s(v) {}
    TFormatArg(const char16_t* v) : kind(Kind::WStr), w(v ? v : u"") {}
    TFormatArg(std::u16string_view v) : kind(Kind::WStr), w(v) {}
    TFormatArg(const std::u16string& v) : kind(Kind::WStr), w(v) {}
    TFormatArg(const void* v) : kind(Kind::Pointer), p(v) {}

    Kind kind;
    union {
        int64_t i;
        uint64_t u;
        double f;
        const void* p;
    };
    std::string_view s;
    std::u16string_view w;
    bool wide = false;  // came from a 64-bit integer (hex of negatives)
};

std::string Format(std::string_view fmt, std::initializer_list<TFormatArg> args);
std::u16string FormatW(std::u16string_view fmt, std::initializer_list<TFormatArg> args);

// Plain conversions used everywhere, all locale-independent.
std::string IntToStr(int64_t value);
std::u16string IntToStrW(int64_t value);
std::string IntToHex(uint64_t value, int digits);

}  // namespace vlx
