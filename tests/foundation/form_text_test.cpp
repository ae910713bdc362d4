/*
 * Turns short text forms into binary data with ConvertFormText and compares the result byte for
 * byte. Convert folds success and refusal into one string, so both outcomes are checked with a
 * plain comparison. Text wraps a value in a small form and Data wraps the expected bytes in the
 * same form's binary frame, so a change to one needs the matching change in the other. Later tests
 * cover long strings, layout, malformed text, nesting depth and the embedded forms.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/forms.h"
#include "foundation/memory.h"
#include "platform/kernel/resources.h"

namespace vlx {
namespace {

// The binary form data of a text form, or "refused".
std::string Convert(std::string_view text) {
    TMemory out;
    if (!ConvertFormText({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, out)) return "refused";
    // The size is passed along because the data holds zero bytes, at which a plain C string would
    // end.
    return {reinterpret_cast<const char*>(out.Data), size_t(out.Size)};
}

// A one-property form around value, and its binary data around bytes.
std::string Text(std::string_view value) { return "object A: TB\n P = " + std::string(value) + "\nend\n"; }
std::string Data(std::string_view bytes) {
    // The literal is split because a hex escape takes in all hex digits after it: \x01A would be
    // one escape, not the byte 1 and the letter A. The 7 counts 02 T B 01 A 01 P, each name
    // preceded by its length.
    return std::string(
                   "\x02TB\x01"
                   "A\x01P",
                   7) +
           std::string(bytes) + std::string("\0\0", 2);
}

TEST(FormText, ValuesConvertToTheirTypes) {
    struct TCase {
        const char* Value;
        std::string Bytes;
    };
    // An integer takes the smallest signed size that holds it, low byte first: 100 fits one byte,
    // 200 needs two (c8 00), and -32769 is just below the two-byte range, so it needs four. True
    // and False match by exact case; the lower-case true becomes an ordinary name. Names in a set
    // and items in a list end with a zero byte, so an empty set is 0b 00.
    const TCase cases[] = {
            {"100", std::string("\x02\x64", 2)},
            {"-128", std::string("\x02\x80", 2)},
            {"200", std::string("\x03\xc8\x00", 3)},
            {"-32768", std::string("\x03\x00\x80", 3)},
            {"-32769", std::string("\x04\xff\x7f\xff\xff", 5)},
            {"2147483647", std::string("\x04\xff\xff\xff\x7f", 5)},
            {"-2147483648", std::string("\x04\x00\x00\x00\x80", 5)},
            {"True", "\x09"},
            {"False", "\x08"},
            {"true", std::string("\x07\x04true", 6)},
            {"alClient", std::string("\x07\x08"
                                     "alClient",
                                     10)},
            {"'it''s'", std::string("\x06\x04it's", 6)},
            {"''", std::string("\x06\x00", 2)},
            {"'a'#9'b' + ; comment\n  #13#10", std::string("\x06\x05"
                                                           "a\tb\r\n",
                                                           7)},
            {"'\tx'", std::string("\x06\x02\tx", 4)},
            {"[akLeft, akTop]", std::string("\x0b\x06"
                                            "akLeft\x05"
                                            "akTop\x00",
                                            15)},
            {"[]", std::string("\x0b\x00", 2)},
            {"( 1\n 'a'\n [x] ( ) )", std::string("\x01\x02\x01\x06\x01"
                                                  "a\x0b\x01x\x00\x01\x00\x00",
                                                  13)},
            {"('a')", std::string("\x01\x06\x01"
                                  "a\x00",
                                  5)},
    };
    for (const TCase& c : cases) EXPECT_EQ(Convert(Text(c.Value)), Data(c.Bytes)) << c.Value;
}

TEST(FormText, StringsOf256BytesOrMoreAreLong) {
    const std::string s255(255, 'x'), s300(300, 'y');
    // 255 is the largest length that fits the one-byte prefix after 06. At 300 the marker becomes
    // 0c with a four-byte length, low byte first: 2c 01 00 00 is 0x12c.
    EXPECT_EQ(Convert(Text("'" + s255 + "'")), Data(std::string("\x06\xff", 2) + s255));
    EXPECT_EQ(Convert(Text("'" + s300 + "'")), Data(std::string("\x0c\x2c\x01\x00\x00", 5) + s300));
    // Well beyond a small scratch buffer, up to the bound.
    const std::string big(kMaxFormString, 'z');
    EXPECT_NE(Convert(Text("'" + big + "'")), "refused");
    // The bound holds for the joined string, not for each quoted piece: one more character added
    // with + is already too much.
    EXPECT_EQ(Convert(Text("'" + big + "' + 'z'")), "refused");
}

TEST(FormText, LayoutAndCommentsDoNotChangeTheData) {
    const std::string plain =
            "object Dlg: TForm\nCaption = 'It''s'#13#10'here'\nobject B: TButton\nLeft = 1\nend\nend\n";
    const std::string dressed =
            "\xEF\xBB\xBF; a form\r\n  object   Dlg:\tTForm ; the dialog\r\n"
            "    Caption = 'It''s' #13 #10 +\r\n ; continued\r\n 'here'\r\n"
            "    object B: TButton\r\n      Left = 1 ; left\r\n    end\r\n  end\r\n; trailing";
    // The comparison below would also hold if both texts were refused, so conversion is checked
    // first.
    EXPECT_NE(Convert(plain), "refused");
    EXPECT_EQ(Convert(dressed), Convert(plain));
    // Two zero bytes close each object, one after its properties and one after its children. The
    // zero after "here" ends Dlg's properties; the last three end B's properties, B's children and
    // Dlg's children.
    EXPECT_EQ(Convert(plain), std::string("\x05TForm\x03"
                                          "Dlg\x07"
                                          "Caption\x06\x0aIt's\r\nhere\x00"
                                          "\x07TButton\x01"
                                          "B\x04"
                                          "Left\x02\x01\x00\x00\x00",
                                          51));
}

TEST(FormText, MalformedTextIsRefused) {
    const char* values[] = {
            "1.5",         // floating point
            "1e5",         //
            "$FF",         // hexadecimal
            "{00FF}",      // binary data
            "<item end>",  // collections
            "2147483648",  // beyond 32 bits
            "-",           //
            "12abc",       //
            "'open",       // the text ends inside a string
            "'a\x01'",     // a control byte inside quotes
            "#256",        // not one byte
            "'a' + 5",     // continued by no string
            "[a b]",       // elements need commas
            "(1",          // unclosed list
            "",            // no value
    };
    for (const char* v : values) EXPECT_EQ(Convert(Text(v)), "refused") << v;

    const char* texts[] = {
            "object A : TB\nend",          // a blank before the colon
            "object A: TB\n",              // no end
            "object A: TB\n P = 1\n",      //
            "object A:\nend",              // no class
            "objectA: TB\nend",            //
            "object A: TB\n P2 = 1\nend",  // digits in a property name
            "object A: TB\n P 1\nend",     // no "="
            "object A: TB\n object C: TD\n end\n stop\nend",
            "inherited A: TB\nend",
    };
    for (const char* t : texts) EXPECT_EQ(Convert(t), "refused") << t;

    // Every object has its end, so the text is balanced and it is the depth of 100 that is
    // refused. The nested lists below test the same for values.
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "object A: TB\n";
    for (int i = 0; i < 100; ++i) deep += "end\n";
    EXPECT_EQ(Convert(deep), "refused");
    EXPECT_EQ(Convert(Text(std::string(100, '(') + std::string(100, ')'))), "refused");
}

TEST(FormText, EveryBuiltInFormConverts) {
    for (size_t i = 0; i < platform::kEmbeddedFileCount; ++i) {
        const platform::TEmbeddedFile& file = platform::kEmbeddedFiles[i];
        if (std::string_view(file.Path).starts_with("forms/")) {
            EXPECT_NE(Convert({reinterpret_cast<const char*>(file.Data), file.Size}), "refused") << file.Path;
        }
    }
}

}  // namespace
}  // namespace vlx
