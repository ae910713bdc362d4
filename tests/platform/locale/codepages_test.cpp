/*
 * Converts text between UTF-16 and code pages in both directions and compares it with known
 * mappings, round trips and expected errors. ToWide and ToBytes ask for the length first and then
 * convert, so most checks also prove that the two steps agree. Invalid input is tried twice, once
 * leniently, where replacement characters appear, and once with the strict flag, where the call
 * fails. Tests that change the default or thread locale put English back, as the pseudo pages and
 * the best-known page numbers depend on it.
 */
#include "platform/locale/codepages.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/locale/languages.h"
#include "tests/platform/locale/locale_fixture.h"

namespace {

class CodePages : public vlx::test::TEnglishLocaleTest {};

// A failed call returns 0 and gives an empty string here, so the caller sees a mismatch. The view
// carries its own length: a plain literal ends at its first zero byte, so UTF-16 samples are
// passed as std::string with a size.
std::u16string ToWide(UINT codePage, std::string_view bytes, DWORD flags = 0) {
    const int n = MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), nullptr, 0);
    std::u16string out(size_t(n > 0 ? n : 0), u'\0');
    if (n > 0) {
        EXPECT_EQ(MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), out.data(), n), n);
    }
    return out;
}

// The usedDefault pointer goes to both calls, and the caller sees what the last one wrote. It must
// stay null for UTF-8, which refuses it.
std::string ToBytes(UINT codePage, std::u16string_view text, DWORD flags = 0, BOOL* usedDefault = nullptr,
                    const char* defaultChar = nullptr) {
    const int n =
            WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), nullptr, 0, defaultChar, usedDefault);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) {
        EXPECT_EQ(WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), out.data(), n, defaultChar,
                                      usedDefault),
                  n);
    }
    return out;
}

TEST_F(CodePages, EverySinglePageRoundTripsItsBytes) {
    const UINT pages[] = {1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,  874,   437,      720,   737,
                          775,   850,   852,   855,   857,   858,   860,   861,   862,   863,   864,      865,   866,
                          869,   10000, 10006, 10007, 10010, 10017, 10029, 10079, 10081, 20127, 20866,    21866, 28591,
                          28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, CP_SYMBOL};
    for (UINT cp : pages) {
        ASSERT_TRUE(IsValidCodePage(cp)) << cp;
        std::string sample;
        // Control codes below 0x20 are left out, so a full page can give at most 224 bytes.
        for (int b = 0x20; b <= 0xFF; ++b) {
            const char byte = char(b);
            char16_t unit = 0;
            // The strict flag makes the call fail for a byte that the page leaves undefined, and
            // that byte is then skipped.
            if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &byte, 1, &unit, 1) == 1) sample.push_back(byte);
        }
        // Page 20127 is plain ASCII, so only 0x20 to 0x7F count: 0x80 - 0x20 = 96. The lower bound
        // keeps a nearly empty table from passing the round trip.
        EXPECT_GE(sample.size(), cp == 20127 ? 96u : 150u) << cp;
        const std::u16string wide = ToWide(cp, sample);
        ASSERT_EQ(wide.size(), sample.size()) << cp;
        // It starts as TRUE, so the check below passes only if the conversion clears it.
        BOOL usedDefault = TRUE;
        // Best fit is switched off, so a byte comes back only through an exact reverse mapping.
        // Two bytes sharing one character would fail here.
        EXPECT_EQ(ToBytes(cp, wide, WC_NO_BEST_FIT_CHARS, &usedDefault), sample) << cp;
        EXPECT_FALSE(usedDefault) << cp;
    }
}

TEST_F(CodePages, MultiBytePagesRoundTripWords) {
    struct Case {
        UINT CodePage;
        std::u16string Text;
    };
    // The samples mix one-byte and two-byte characters and reach beyond the BMP for UTF-8 and both
    // UTF-16 byte orders.
    const Case cases[] = {
            {932, u"日本語のテキスト、ｶﾀｶﾅ ABC"}, {936, u"中文简体字，汉语"},           {949, u"한국어 텍스트입니다"},
            {950, u"中文繁體字，漢語"},           {65001, u"A\u00e9\u20ac\U0001F600z"}, {65000, u"Hi Mom -\u263A-!"},
            {1200, u"A\u00e9\U0001F600"},         {1201, u"A\u00e9\U0001F600"},
    };
    for (const Case& c : cases) {
        // UTF-8 and UTF-7 can encode every character, so they take no pointer for a used default.
        const bool unicode = c.CodePage == 65001 || c.CodePage == 65000;
        BOOL usedDefault = TRUE;
        const std::string bytes = ToBytes(c.CodePage, c.Text, 0, unicode ? nullptr : &usedDefault);
        ASSERT_FALSE(bytes.empty()) << c.CodePage;
        if (!unicode) {
            EXPECT_FALSE(usedDefault) << c.CodePage;
        }
        EXPECT_EQ(ToWide(c.CodePage, bytes), c.Text) << c.CodePage;
    }
}

TEST_F(CodePages, KnownMappings) {
    struct Case {
        UINT CodePage;
        std::string Bytes;
        std::u16string Text;
    };
    // Page 1252 leaves 0x81 undefined, and it passes through as U+0081. The symbol page adds
    // 0xF000 to printable bytes, so 0x41 gives U+F041, while the control code 0x10 stays. The
    // bytes AC 20 read low byte first give U+20AC on page 1200, and page 1201 needs them the other
    // way round.
    const Case cases[] = {
            {1252, "\x80", u"\u20AC"},
            {1252, "\x81", u"\u0081"},
            {1251, "\xC0", u"\u0410"},
            {1250, "\x8A", u"\u0160"},
            {1253, "\xC1", u"\u0391"},
            {1254, "\xD0", u"\u011E"},
            {1255, "\xE0", u"\u05D0"},
            {1256, "\xC7", u"\u0627"},
            {1257, "\xC0", u"\u0104"},
            {874, "\xA1", u"\u0E01"},
            {437, "\xB0", u"\u2591"},
            {437, "\x1A\x1C\x7F", u"\x1A\x1C\x7F"},  // control codes keep their values
            {850, "\x80", u"\u00C7"},
            {866, "\x80", u"\u0410"},
            {932, "\x93\xFA\x96\x7B", u"日本"},
            {932, "\xB1", u"\uFF71"},
            {936, "\xD6\xD0", u"中"},
            {949, "\xC7\xD1", u"한"},
            {950, "\xA4\xA4", u"中"},
            {10000, "\xA5", u"\u2022"},
            {10000, "\x80", u"\u00C4"},
            {10079, "\xA0\xDE", u"\u00DD\u00DE"},
            {10010, "\xAE\xBF", u"\u0102\u015F"},
            {10007, "\x80", u"\u0410"},
            {10029, "\x80", u"\u00C4"},
            {CP_SYMBOL, "\x41\x10", u"\uF041\x10"},
            {1200, std::string("A\0\xAC\x20", 4), u"A\u20AC"},
            {1201, std::string("\0A\x20\xAC", 4), u"A\u20AC"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToWide(c.CodePage, c.Bytes), c.Text) << c.CodePage;
}

TEST_F(CodePages, PseudoPagesFollowTheLocale) {
    // These values come from the English default locale, as no page is set directly.
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_EQ(ToWide(CP_MACCP, "\xA5"), u"\u2022");
    EXPECT_EQ(ToWide(CP_ACP, "\x80"), u"\u20AC");

    // A new default locale takes effect at once for both the ANSI and the OEM page.
    vlx::platform::SetDefaultLocales(0x0419, 0x0419, 0);
    EXPECT_EQ(GetACP(), 1251u);
    EXPECT_EQ(GetOEMCP(), 866u);
    EXPECT_EQ(ToWide(CP_ACP, "\xC0"), u"\u0410");
    // English comes back first, so that the next check can succeed only through the thread's own
    // locale.
    vlx::platform::SetDefaultLocales(0x0409, 0x0409, 0);

    ASSERT_TRUE(SetThreadLocale(0x041F));
    // The default page 1252 would give U+00D0 for this byte, so U+011E shows that the Turkish
    // thread locale was used.
    EXPECT_EQ(ToWide(CP_THREAD_ACP, "\xD0"), u"\u011E");  // 1254
    // The thread goes on to run other tests, so its locale is restored.
    SetThreadLocale(0x0409);
}

TEST_F(CodePages, TerminatedInputCountsTheTerminator) {
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
    // The filler x in the fourth place shows that the terminator is really written.
    char16_t out[8] = {u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, out, 8), 4);
    EXPECT_EQ(std::u16string(out), u"abc");
    // The accented letter takes two bytes in UTF-8, and the terminator makes three.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", -1, nullptr, 0, nullptr, nullptr), 3);
    // UTF-16 bytes end at an aligned zero unit.
    const char bytes[] = {'a', 0, 0, 1, 0, 0};
    // The units are 0x0061, 0x0100 and 0. The second and third bytes are both zero but belong to
    // different units, so they do not end the text.
    EXPECT_EQ(MultiByteToWideChar(1200, 0, bytes, -1, nullptr, 0), 3);
}

TEST_F(CodePages, BufferProtocolAndErrors) {
    char16_t small[2];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcd", 4, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char tiny[1];
    // The character needs two bytes on page 932, and half of it is never an acceptable result.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"日", 1, tiny, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    struct Bad {
        UINT CodePage;
        DWORD Flags;
        const char* Bytes;
        int Length;
        DWORD Error;
    };
    // The rows are run without an output buffer, so each error comes from checking the arguments
    // and not from a lack of room.
    const Bad bad[] = {
            {1252, 0, "abc", 0, ERROR_INVALID_PARAMETER},  // empty input
            {1252, 0, nullptr, 3, ERROR_INVALID_PARAMETER},
            {1252, 0, "abc", -2, ERROR_INVALID_PARAMETER},
            {12345, 0, "abc", 3, ERROR_INVALID_PARAMETER},  // no such page
            {10001, 0, "abc", 3, ERROR_INVALID_PARAMETER},  // a page ICU lacks
            {1252, 0x100, "abc", 3, ERROR_INVALID_FLAGS},
            {1252, MB_PRECOMPOSED | MB_COMPOSITE, "abc", 3, ERROR_INVALID_FLAGS},
            {CP_UTF8, MB_COMPOSITE, "abc", 3, ERROR_INVALID_FLAGS},
    };
    for (const Bad& b : bad) {
        // Clearing the error first keeps a code left by the previous row from passing for this
        // one.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(b.CodePage, b.Flags, b.Bytes, b.Length, nullptr, 0), 0) << b.CodePage;
        EXPECT_EQ(GetLastError(), b.Error) << b.CodePage;
    }
    BOOL used = FALSE;
    // UTF-8 has no default character, so asking whether one was used is a wrong parameter.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The strict flag is refused for page 1252, though UTF-8 accepts it.
    EXPECT_EQ(WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // MB_PRECOMPOSED is accepted alone; only the pair with MB_COMPOSITE was refused above.
    EXPECT_EQ(MultiByteToWideChar(1252, MB_PRECOMPOSED, "a", 1, nullptr, 0), 1);
}

TEST_F(CodePages, InvalidUtf8) {
    struct Case {
        std::string In;
        std::u16string Want;
    };
    // Bytes that begin a valid sequence share one U+FFFD, and a byte that can't continue it is
    // read afresh. So E2 82 gives one replacement, but ED A0 80 gives three, because A0 may not
    // follow ED and neither A0 nor 80 can start a character.
    const Case cases[] = {
            {"a\x80"
             "b",
             u"a\uFFFDb"},
            {"\xC3"
             "b",
             u"\uFFFDb"},  // truncated: the next character survives
            {"\xE2\x82"
             "b",
             u"\uFFFDb"},                                       // one U+FFFD for the maximal part
            {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
            {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
            {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
            {"\xF0\x9F\x98", u"\uFFFD"},                        // truncated at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(CP_UTF8, c.In), c.Want) << c.In;
        SetLastError(0);
        // The strict call must refuse each sample that the lenient one repaired, even when only
        // the length is asked for.
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.In.data(), int(c.In.size()), nullptr, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
}

TEST_F(CodePages, InvalidDoubleByteAndUtf16Input) {
    // A lead byte before a byte that cannot follow it does not swallow it.
    EXPECT_EQ(ToWide(932, "\x81 A"), u"\uFFFD A");
    EXPECT_EQ(ToWide(932,
                     "\x81"
                     "A"),
              u"\u3001");                         // while 0x41 is a trail byte
    EXPECT_EQ(ToWide(932, "a\x81"), u"a\uFFFD");  // lead byte at the end
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x81", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // Odd byte count in UTF-16: the dangling byte is a replacement.
    EXPECT_EQ(ToWide(1200, std::string("A\0B", 3)), u"A\uFFFD");
    EXPECT_EQ(MultiByteToWideChar(1200, MB_ERR_INVALID_CHARS, "A\0B", 3, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(CodePages, DefaultCharAndBestFit) {
    BOOL used = FALSE;
    EXPECT_EQ(ToBytes(1252, u"a\u4E00b", 0, &used), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(ToBytes(1252, u"a\u4E00b", 0, &used, "*"), "a*b");
    // The two surrogates form one character and so give one question mark, not two.
    EXPECT_EQ(ToBytes(1252, u"\U0001F600", 0, &used), "?");  // one default per character
    EXPECT_EQ(ToBytes(1252, u"\xD800x", 0, &used), "?x");    // lone surrogate
    // Best fit: a letter with marks becomes its base letter.
    EXPECT_EQ(ToBytes(1252, u"\u0100\uFF21", 0, &used), "AA");
    EXPECT_FALSE(used);
    EXPECT_EQ(ToBytes(1252, u"\u0100", WC_NO_BEST_FIT_CHARS, &used), "?");
    EXPECT_TRUE(used);
    // Mapped characters never report the default.
    EXPECT_EQ(ToBytes(1251, u"\u0410", 0, &used), "\xC0");
    EXPECT_FALSE(used);
    // Composite check uses the precomposed character.
    EXPECT_EQ(ToBytes(1252, u"e\u0301", WC_COMPOSITECHECK), "\xE9");
    EXPECT_EQ(ToWide(1252, "\xE9", MB_COMPOSITE), u"e\u0301");
}

TEST_F(CodePages, LoneSurrogatesInUtf8) {
    // The lone surrogate becomes U+FFFD, whose UTF-8 form is the three bytes EF BF BD.
    EXPECT_EQ(ToBytes(CP_UTF8, u"\xDC00x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xDC00x", 2, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(CodePages, CodePageInformation) {
    CPINFO info{};
    ASSERT_TRUE(GetCPInfo(1252, &info));
    EXPECT_EQ(info.MaxCharSize, 1u);
    EXPECT_EQ(info.DefaultChar[0], '?');
    // A zero in the first place means that the page has no lead bytes.
    EXPECT_EQ(info.LeadByte[0], 0);
    ASSERT_TRUE(GetCPInfo(932, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    // The bytes are pairs of first and last value, here 0x81 to 0x9F and 0xE0 to 0xFC, and a pair
    // of zeros ends the list.
    const BYTE leads932[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(info.LeadByte, info.LeadByte + 6), std::vector<BYTE>(leads932, leads932 + 6));
    ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
    EXPECT_EQ(info.MaxCharSize, 4u);
    EXPECT_FALSE(GetCPInfo(10003, &info));

    CPINFOEXW ex{};
    // The pseudo page is resolved, so the structure reports the real number 1252.
    ASSERT_TRUE(GetCPInfoExW(CP_ACP, 0, &ex));
    EXPECT_EQ(ex.CodePage, 1252u);
    EXPECT_EQ(std::u16string(ex.CodePageName), u"1252  (ANSI - Latin I)");

    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 'A'));
    EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xFE));
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x81));
    // Without a page argument the ANSI page decides, and 1252 has no lead bytes.
    EXPECT_FALSE(IsDBCSLeadByte(0x81));
    EXPECT_TRUE(IsValidCodePage(CP_UTF8));
    EXPECT_FALSE(IsValidCodePage(CP_ACP));
    EXPECT_FALSE(IsValidCodePage(10001));
}

TEST_F(CodePages, CharacterSetsOfFonts) {
    CHARSETINFO cs{};
    // For a character set or a code page the pointer itself holds the number and is not followed.
    // Only the font signature below is read from memory.
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(204)), &cs, TCI_SRCCHARSET));
    EXPECT_EQ(cs.ciACP, 1251u);
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(1250)), &cs, TCI_SRCCODEPAGE));
    EXPECT_EQ(cs.ciCharset, 238u);
    // Bit 17 of the first word is the one that stands for page 932.
    DWORD signature[2] = {1u << 17, 0};
    ASSERT_TRUE(TranslateCharsetInfo(signature, &cs, TCI_SRCFONTSIG));
    EXPECT_EQ(cs.ciACP, 932u);
    EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(77)), &cs, TCI_SRCCHARSET));  // Mac
}

TEST_F(CodePages, ThreadsShareTablesBuiltOnFirstUse) {
    std::vector<std::thread> threads;
    // The vector gets its full size before the threads start, so each writes its own element and
    // nothing is moved meanwhile. The index is captured by value because the loop goes on changing
    // it.
    std::vector<std::u16string> results(4);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = ToWide(949, "\xC7\xD1\xB1\xB9"); });
    // Joining comes before reading, so the results are complete and no thread outlives the vectors
    // it refers to.
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, u"한국");
}

}  // namespace
