/*
 * Expands printf-like directives into UTF-8 or UTF-16 text without consulting the C locale. One
 * template scans the format string, draws arguments through a shared cursor, builds each piece,
 * pads it and appends it. Number text comes from std::to_chars by way of helpers that reshape it,
 * and Traits turns the pieces into the output's character type. A mismatch raises EConvertError,
 * so a partial result is never returned.
 */
#include "foundation/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/exception.h"
#include "foundation/unicode.h"

namespace vlx {

namespace {

// Has to be noreturn: asInt ends in this call with no value to return.
[[noreturn]] void BadFormat() { throw EConvertError("Format string invalid or incompatible with its argument"); }

std::string DecimalDigits(uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string HexDigits(uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(buf, r.ptr);
    // to_chars writes hexadecimal letters in lower case.
    for (char& c : s)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Fixed notation with exactly `decimals` digits after the point.
std::string FixedDigits(double v, int decimals) {
    // The largest double has 309 digits before the point; with the 18 decimals that callers ask
    // for at most, it fits.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

// Groups only the digits between the sign and the point: "-1234567.50" becomes "-1,234,567.50".
std::string GroupThousands(const std::string& fixed) {
    size_t start = fixed[0] == '-' ? 1 : 0;
    size_t point = fixed.find('.');
    if (point == std::string::npos) point = fixed.size();
    std::string out = fixed.substr(0, start);
    const std::string intPart = fixed.substr(start, point - start);
    for (size_t i = 0; i < intPart.size(); ++i) {
        // A comma goes in where the digits left before the point are a multiple of three; i > 0
        // prevents a leading one for 123456.
        if (i > 0 && (intPart.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(intPart[i]);
    }
    out += fixed.substr(point);
    return out;
}

std::string ScientificDigits(double v, int precision) {
    // Mantissa with precision significant digits, exponent sign and 3 digits.
    if (precision < 1) precision = 1;
    if (precision > 18) precision = 18;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
    std::string s(buf, r.ptr);
    // Only the exponent is rebuilt: 1234.5 at precision 3 arrives as "1.23e+03" and leaves as
    // "1.23E+003".
    const size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e);
    int exp = std::atoi(s.c_str() + e + 1);
    std::string expDigits = DecimalDigits(static_cast<uint64_t>(exp < 0 ? -exp : exp));
    while (expDigits.size() < 3) expDigits.insert(expDigits.begin(), '0');
    return mant + "E" + (exp < 0 ? "-" : "+") + expDigits;
}

std::string GeneralDigits(double v, int precision) {
    if (precision <= 0 || precision > 15) precision = 15;
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    // Negative zero ends here too, and so loses its sign.
    if (v == 0) return "0";
    char buf[64];
    // The exponent is taken from the rounded text, so rounding can change the notation: 999.9 at
    // precision 3 gives "1.00e+03" and is written as "1E3".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
    std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    const int exp = std::atoi(s.c_str() + e + 1);
    std::string mant = s.substr(0, e);
    auto trim = [](std::string m) {
        // Without a point the zeros are significant: "100" stays, while "2.500" becomes "2.5" and
        // "3.00" becomes "3".
        if (m.find('.') != std::string::npos) {
            while (!m.empty() && m.back() == '0') m.pop_back();
            if (!m.empty() && m.back() == '.') m.pop_back();
        }
        return m;
    };
    if (exp >= precision || exp < -4) {
        return trim(mant) + "E" + (exp < 0 ? "-" : "") + DecimalDigits(static_cast<uint64_t>(exp < 0 ? -exp : exp));
    }
    // There are exp + 1 digits before the point, so this keeps precision significant digits:
    // 1234.5 at 15 has exp 3 and gets 11 decimals before trimming.
    return trim(FixedDigits(v, std::max(0, precision - 1 - exp)));
}

// The formatter works on UTF-8; the UTF-16 variant converts its pieces.
template <class Char>
struct Traits;

template <>
struct Traits<char> {
    static std::string FromArgString(const TFormatArg& a) {
        // The 's' case has already refused kinds other than Str and WStr, so the second branch
        // means UTF-16.
        return a.kind == TFormatArg::Kind::Str ? std::string(a.s) : Utf16ToUtf8(a.w);
    }
    static std::string Ascii(const std::string& s) { return s; }
};

template <>
struct Traits<char16_t> {
    static std::u16string FromArgString(const TFormatArg& a) {
        return a.kind == TFormatArg::Kind::WStr ? std::u16string(a.w) : Utf8ToUtf16(a.s);
    }
    // Widening byte by byte is right only for ASCII; just number text comes this way.
    static std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }
};

template <class Char>
std::basic_string<Char> FormatImpl(std::basic_string_view<Char> fmt, std::initializer_list<TFormatArg> argList) {
    using String = std::basic_string<Char>;
    const TFormatArg* args = argList.begin();
    const size_t argCount = argList.size();
    size_t next = 0;
    String out;
    out.reserve(fmt.size() + 16);

    // Values and '*' numbers draw from the same cursor, in the order in which they stand in the
    // directive.
    auto take = [&]() -> const TFormatArg& {
        if (next >= argCount) BadFormat();
        return args[next++];
    };
    // Returns whether a number was read. Without digits value becomes 0, so "%.s" has precision 0
    // and not the default.
    auto readNumber = [&](size_t& pos, int& value) -> bool {
        if (pos < fmt.size() && fmt[pos] == '*') {
            const TFormatArg& a = take();
            if (a.kind != TFormatArg::Kind::Int && a.kind != TFormatArg::Kind::UInt) BadFormat();
            value = static_cast<int>(a.i);
            ++pos;
            return true;
        }
        bool any = false;
        value = 0;
        while (pos < fmt.size() && fmt[pos] >= '0' && fmt[pos] <= '9') {
            // Further digits are consumed but not added, so value stays at or below 999999 and
            // cannot overflow.
            if (value < 100000) value = value * 10 + (fmt[pos] - '0');
            ++pos;
            any = true;
        }
        return any;
    };

    size_t pos = 0;
    while (pos < fmt.size()) {
        const Char c = fmt[pos];
        if (c != '%') {
            out.push_back(c);
            ++pos;
            continue;
        }
        ++pos;
        if (pos >= fmt.size()) BadFormat();
        if (fmt[pos] == '%') {
            out.push_back('%');
            ++pos;
            continue;
        }
        // [index:]
        int number = 0;
        // "%5d" and "%5:d" begin alike; without the colon the position goes back and the digits
        // are read again as the width.
        size_t save = pos;
        if (fmt[pos] != '*' && readNumber(pos, number) && pos < fmt.size() && fmt[pos] == ':') {
            if (number < 0 || size_t(number) >= argCount + 1) BadFormat();
            // The cursor stays moved: after "%0:d" a plain "%d" takes argument 1. An index equal
            // to the argument count passes the test above and fails in take.
            next = static_cast<size_t>(number);
            ++pos;
        } else {
            pos = save;
        }
        bool left = false;
        if (pos < fmt.size() && fmt[pos] == '-') {
            left = true;
            ++pos;
        }
        int width = 0;
        readNumber(pos, width);
        // Only '*' can give a negative width, and it means left alignment.
        if (width < 0) {
            left = true;
            width = -width;
        }
        int precision = -1;
        if (pos < fmt.size() && fmt[pos] == '.') {
            ++pos;
            readNumber(pos, precision);
        }
        if (pos >= fmt.size()) BadFormat();
        Char type = fmt[pos++];
        if (type >= 'A' && type <= 'Z') type = static_cast<Char>(type - 'A' + 'a');

        String piece;
        // Taken after width and precision: "%*.*f" with 8, 2 and 3.14159 gives "3.14" after four
        // spaces.
        const TFormatArg& a = take();
        auto asInt = [&]() -> int64_t {
            if (a.kind == TFormatArg::Kind::Int) return a.i;
            if (a.kind == TFormatArg::Kind::UInt) return static_cast<int64_t>(a.u);
            BadFormat();
        };
        switch (type) {
            case 'd': {
                if (a.kind != TFormatArg::Kind::Int && a.kind != TFormatArg::Kind::UInt) BadFormat();
                const bool neg = a.kind == TFormatArg::Kind::Int && a.i < 0;
                // Unsigned negation also gives the right magnitude for the lowest int64_t. The
                // sign is added after the zero fill, so -42 at precision 5 is "-00042".
                uint64_t mag = a.kind == TFormatArg::Kind::UInt ? a.u : neg ? 0 - uint64_t(a.i) : uint64_t(a.i);
                std::string digits = DecimalDigits(mag);
                while (precision > 0 && int(digits.size()) < precision) digits.insert(digits.begin(), '0');
                piece = Traits<Char>::Ascii((neg ? "-" : "") + digits);
                break;
            }
            case 'u': {
                int64_t v = asInt();
                // A negative int wraps at 32 bits and a wide one at 64: -1 gives 4294967295 or
                // 18446744073709551615.
                uint64_t mag = (a.kind == TFormatArg::Kind::Int && !a.wide && v < 0) ? uint32_t(v) : uint64_t(v);
                std::string digits = DecimalDigits(mag);
                while (precision > 0 && int(digits.size()) < precision) digits.insert(digits.begin(), '0');
                piece = Traits<Char>::Ascii(digits);
                break;
            }
            case 'x': {
                int64_t v = asInt();
                // An int shows just its own 32 bits: -1 prints as FFFFFFFF, but as a long long it
                // prints sixteen Fs.
                uint64_t bits = (a.kind == TFormatArg::Kind::Int && !a.wide) ? uint32_t(v) : uint64_t(v);
                std::string digits = HexDigits(bits);
                while (precision > 0 && int(digits.size()) < precision) digits.insert(digits.begin(), '0');
                piece = Traits<Char>::Ascii(digits);
                break;
            }
            case 's': {
                if (a.kind != TFormatArg::Kind::Str && a.kind != TFormatArg::Kind::WStr) BadFormat();
                piece = Traits<Char>::FromArgString(a);
                if (precision >= 0 && piece.size() > size_t(precision)) piece.resize(size_t(precision));
                break;
            }
            case 'f':
            case 'n':
            case 'g':
            case 'e': {
                double v;
                if (a.kind == TFormatArg::Kind::Float)
                    v = a.f;
                else
                    v = static_cast<double>(asInt());
                std::string text;
                // to_chars spells these in lower case, so they are named here, alike for all four
                // types.
                if (!std::isfinite(v)) {
                    text = std::isnan(v) ? "NAN" : (v < 0 ? "-INF" : "INF");
                } else if (type == 'f') {
                    text = FixedDigits(v, precision < 0 ? 2 : std::min(precision, 18));
                } else if (type == 'n') {
                    text = GroupThousands(FixedDigits(v, precision < 0 ? 2 : std::min(precision, 18)));
                } else if (type == 'g') {
                    text = GeneralDigits(v, precision < 0 ? 15 : precision);
                } else {
                    text = ScientificDigits(v, precision < 0 ? 15 : precision);
                }
                piece = Traits<Char>::Ascii(text);
                break;
            }
            case 'p': {
                if (a.kind != TFormatArg::Kind::Pointer) BadFormat();
                std::string digits = HexDigits(reinterpret_cast<uintptr_t>(a.p));
                while (digits.size() < 16) digits.insert(digits.begin(), '0');
                piece = Traits<Char>::Ascii(digits);
                break;
            }
            default: BadFormat();
        }
        // The width is a minimum; a longer piece is not cut.
        if (width > 0 && piece.size() < size_t(width)) {
            const String pad(size_t(width) - piece.size(), Char(' '));
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}

}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<TFormatArg> args) { return FormatImpl<char>(fmt, args); }

std::u16string FormatW(std::u16string_view fmt, std::initializer_list<TFormatArg> args) {
    return FormatImpl<char16_t>(fmt, args);
}

// The cast picks the long long constructor of TFormatArg whichever type int64_t is.
std::string IntToStr(int64_t value) { return Format("%d", {static_cast<long long>(value)}); }

std::u16string IntToStrW(int64_t value) { return FormatW(u"%d", {static_cast<long long>(value)}); }

std::string IntToHex(uint64_t value, int digits) {
    // A minimum as well: IntToHex(10, 4) is "000A", while IntToHex(0xABC, 2) stays "ABC".
    std::string s = HexDigits(value);
    while (int(s.size()) < digits) s.insert(s.begin(), '0');
    return s;
}

}  // namespace vlx
