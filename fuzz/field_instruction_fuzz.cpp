// Field instructions as documents carry them: every parser must read any
// text without failing, in one pass, and the instructions the program
// builds from what it read must read back as themselves.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/field.h"
#include "document/field_instructions.h"

namespace {

class TNoStyles final : public vlx::TStyleNameLookup {
public:
    int32_t IndexOfName(std::u16string_view name) const override { return name == u"Normal" ? 0 : -1; }
    std::u16string NameOf(int32_t) const override { return u"Normal"; }
};

// Names the broken promise by its line before stopping.
void CheckAt(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "field_instruction_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

// What the builders may write for an instruction of n units.
size_t BuiltLimit(size_t n) { return 2 * n + 64; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    // UTF-16 little-endian, so that typographic quotes are reachable.
    std::u16string instr(size / 2, u'\0');
    for (size_t i = 0; i < instr.size(); ++i) instr[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));

    for (const std::u16string& token : SplitInstruction(instr)) Check(token.size() <= instr.size());

    // HYPERLINK: what was read builds an instruction that reads back the
    // same. (An address "#name" with an empty \l reads back as a bookmark
    // the first time round.)
    std::u16string address, bookmark, tip, built, a, b, t, rebuilt;
    ParseHyperlinkField(instr, address, bookmark, &tip);
    BuildHyperlinkField(address, bookmark, tip, built);
    Check(built.size() <= BuiltLimit(instr.size()) + 7);
    ParseHyperlinkField(built, a, b, &t);
    BuildHyperlinkField(a, b, t, rebuilt);
    if (!(bookmark.empty() && address.starts_with(u'#'))) Check(rebuilt == built);
    std::u16string again;
    ParseHyperlinkField(rebuilt, a, b, &t);
    BuildHyperlinkField(a, b, t, again);
    Check(again == rebuilt);

    // TOC.
    TTOC_Options toc, toc2, toc3;
    ParseTocField(instr, toc);
    BuildTocField(toc, built);
    Check(built.size() <= BuiltLimit(instr.size()) + 32);
    ParseTocField(built, toc2);
    BuildTocField(toc2, rebuilt);
    Check(rebuilt == built);
    ParseTocField(rebuilt, toc3);
    Check(toc3 == toc2);
    Check(toc.Levels >= 1 && toc.Levels <= 9 && toc.RightNumberValue >= 0 && toc.RightNumberValue <= 3);

    // SYMBOL.
    std::u16string font, font2;
    const int32_t code = ParseSymbolField(instr, font);
    Check(code >= 0 && code <= 0xFFFF);
    BuildSymbolField(code, font, built);
    Check(ParseSymbolField(built, font2) == code && font2 == font);

    // The readers without builders.
    TXEOptions xe;
    ParseXEField(instr, xe);
    TIndexOptions index;
    ParseIndexField(instr, index);
    Check(index.Columns >= 0 && index.Columns <= 4);
    int32_t style = 0;
    bool numberFlag = false;
    std::u16string name;
    ParseStyleRefField(TNoStyles(), instr, style, numberFlag, name);
    bool flag1 = false, flag2 = false;
    ParsePageRefField(instr, flag1, flag2, name);
    ParseNoteRefField(instr, flag1, flag2, name);
    const int32_t format = ParseNumberFormatWord(instr, 255);
    Check(format >= 0 && format <= 4);

    // Results stay short whatever the instruction says.
    TField field(kFieldInstruction, kFieldTypeDate);
    field.Text = instr;
    std::u16string text;
    field.FormatDate(1033, text, 45356.5);
    Check(text.size() <= 64 * kMaxDatePictureLength);
    for (int32_t n : {0, 7, 3999, INT32_MAX, INT32_MIN}) {
        field.FormatNumber(n, 255, text);
        Check(text.size() <= 300);
    }
    field.TypeName(name);
    return 0;
}
