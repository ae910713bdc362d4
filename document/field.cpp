/*
 * Gives a field its display name, the text for a number or date, the note mark it refers to and a
 * note mark's label. The instruction stays as plain Text and is parsed again on each call that
 * needs it. Numbers and dates are first formatted to a string, then passed through ApplyCaseSwitch
 * to ApplyCase. Instruction fields and note marks number their values by two different sets of
 * codes, FormatNumberByCode and FormatNumberInStyle, which must not be mixed.
 */
#include "document/field.h"

#include <iterator>
#include <string_view>

#include "document/field_index.h"
#include "document/field_instructions.h"
#include "document/section.h"
#include "foundation/date_formats.h"
#include "foundation/number_format.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/locale/chartype.h"
#include "platform/locale/languages.h"
#include "platform/locale/mapping.h"

namespace vlx {

namespace {

// The display names of the field types that have one.
struct TTypeName {
    uint8_t Type;
    TText Text;
};
// A type missing from this table is still named: TypeName falls back to the first word of the
// field's Text.
constexpr TTypeName kTypeNames[] = {
        {kFieldTypeStyleRef, TText::FieldStyleReference},   {kFieldTypeToc, TText::FieldToc},
        {kFieldTypeTitle, TText::FieldDocumentTitle},       {kFieldTypeSubject, TText::FieldDocumentSubject},
        {kFieldTypeAuthor, TText::FieldDocumentAuthor},     {kFieldTypeKeywords, TText::FieldDocumentKeywords},
        {kFieldTypeComments, TText::FieldDocumentComments}, {kFieldTypeLastSavedBy, TText::FieldLastSavedBy},
        {kFieldTypeCreateDate, TText::FieldCreationDate},   {kFieldTypeSaveDate, TText::FieldLastSaveDate},
        {kFieldTypePrintDate, TText::FieldPrintDate},       {kFieldTypeNumPages, TText::FieldPageCount},
        {kFieldTypeNumWords, TText::FieldWordCount},        {kFieldTypeNumChars, TText::FieldCharacterCount},
        {kFieldTypeFileName, TText::FieldDocumentFilename}, {kFieldTypeDate, TText::FieldCurrentDate},
        {kFieldTypeTime, TText::FieldCurrentTime},          {kFieldTypePage, TText::FieldCurrentPageNumber},
        {kFieldTypePageRef, TText::FieldPageReference},     {kFieldTypeSymbol, TText::FieldSymbol},
        {kFieldTypeSection, TText::FieldSectionNumber},     {kFieldTypeSectionPages, TText::FieldSectionPageCount},
        {kFieldTypeFileSize, TText::FieldDocumentFileSize}, {kFieldTypeNoteRef, TText::FieldNoteReference},
        {kFieldTypeHyperlink, TText::FieldHyperlink},       {kFieldTypeListNum, TText::FieldListElement},
};

// The first date format (or time format) that the language's format list
// offers, with the user's own format texts.
std::u16string FirstDateTimeFormat(uint32_t language, bool time) {
    const auto formats =
            DateTimeFormats().LangInfo(int32_t(language)).GetFormatList(time ? kTimeFormats : kDateFormats);
    // An empty string when the language offers no format; FormatDate then passes an empty picture
    // on.
    return formats->Count > 0 ? formats->GetW(0) : std::u16string();
}

}  // namespace

// Object is deleted only for a drop cap; for another class the destructor leaves it alone.
TField::~TField() {
    if (Class == kFieldDropCap) delete Object;
    UnregisterHandle(Handle);
}

void TField::TypeName(std::u16string& name) const {
    if (Class == kFieldInstruction) {
        for (const TTypeName& t : kTypeNames) {
            if (t.Type != Type) continue;
            name = TxtW(t.Text);
            return;
        }
    }
    // Text up to the first space, so "ABC x" gives "ABC". When Text starts with a space that word
    // is empty and the whole Text is the name.
    const std::u16string_view text(Text);
    const std::u16string_view word = text.substr(0, text.find(u' '));
    name = word.empty() ? Text : std::u16string(word);
}

// The number format named in Text wins over defaultFormat, and the case switch is applied to the
// finished digits or letters.
void TField::FormatNumber(int32_t n, int32_t defaultFormat, std::u16string& text) const {
    std::u16string digits;
    FormatNumberByCode(n, ParseNumberFormatWord(Text, defaultFormat), digits);
    ApplyCaseSwitch(digits, text);
}

void TField::FormatDate(uint32_t language, std::u16string& text, TDateTime date) const {
    text.clear();
    // A zero date counts as none and leaves the text empty.
    if (date == 0) return;
    std::u16string picture;
    ParseDateFormatSwitch(Text, picture);
    // Without a picture in the instruction the language's first format is used, from the time list
    // for a time field and from the date list otherwise.
    if (picture.empty()) picture = FirstDateTimeFormat(language, Type == kFieldTypeTime);
    const std::u16string formatted = FormatDatePicture(picture, language, DateTimeToSystemTime(date));
    ApplyCaseSwitch(formatted, text);
}

void TField::ApplyCaseSwitch(std::u16string_view text, std::u16string& result) const {
    // The order matters: the position plus one is the kind passed to ApplyCase (Caps, at index 3,
    // is kind 4), and the first word found in Text wins. The search is case-sensitive.
    static constexpr std::u16string_view kWords[] = {u"Upper", u"Lower", u"FirstCap", u"Caps"};
    for (int32_t i = 0; i < 4; ++i) {
        if (Text.find(kWords[i]) == std::u16string::npos) continue;
        ApplyCase(text, i + 1, result);
        return;
    }
    result.assign(text);
}

// Only page and note references are parsed; for other types the flag keeps its initial false.
bool TField::IsHyperlinkRef() const {
    if (Class != kFieldInstruction) return false;
    bool hyperlink = false;
    bool other = false;
    std::u16string bookmark;
    if (Type == kFieldTypePageRef)
        ParsePageRefField(Text, hyperlink, other, bookmark);
    else if (Type == kFieldTypeNoteRef)
        ParseNoteRefField(Text, hyperlink, other, bookmark);
    return hyperlink;
}

// Resolves the reference through its bookmark: the mark is looked for at the bookmark's start,
// then at the last position inside its end. For offsets 4 to 8 these are 4 and 7.
TField* TField::ReferencedNoteMark(TFieldIndex& index) const {
    if (Class != kFieldInstruction || Type != kFieldTypeNoteRef) return nullptr;
    bool hyperlink = false;
    bool markFormat = false;
    std::u16string name;
    ParseNoteRefField(Text, hyperlink, markFormat, name);
    const TField* bookmark = index.FindBookmark(name);
    if (!bookmark) return nullptr;
    const TDocRange range = index.FieldRange(*bookmark);
    if (TField* mark = index.FindFieldOfClassAt(range.Start, kFieldNoteMark)) return mark;
    // An end at offset 0 has no position before it in that paragraph, so stepping back would give
    // -1.
    if (IsCollapsedRange(range) || range.End.Offset <= 0) return nullptr;
    TDocPos before = range.End;
    --before.Offset;
    return index.FindFieldOfClassAt(before, kFieldNoteMark);
}

// Returns true only when the label changed; Number is stored either way.
bool TField::SetNoteNumber(const TSection* section, int32_t n) {
    Number = n;
    const bool endnote = Linked && Linked->NoteKind == 1;
    // Without a section, footnotes get style 0 and endnotes style 2; a section's own setting
    // replaces either.
    int32_t style = endnote ? 2 : 0;
    if (section) style = endnote ? section->EndnoteSettings.NumberFormat : section->FootnoteSettings.NumberFormat;
    if (style == 0) {
        // Arabic numbers (nearly every note) are compared without making a
        // string: pagination numbers every mark of a page it builds.
        char16_t digits[12];
        // Digits are written backwards from the buffer's end. The longest value, -2147483648,
        // takes 11 of the 12 places, and 64 bits let it be negated without overflow. The do loop
        // makes zero give one digit.
        char16_t* first = std::end(digits);
        int64_t v = n;
        const bool negative = v < 0;
        if (negative) v = -v;
        do {
            *--first = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        if (negative) *--first = u'-';
        const std::u16string_view text(first, size_t(std::end(digits) - first));
        if (text == MarkText) return false;
        MarkText = text;
        return true;
    }
    std::u16string text;
    FormatNumberInStyle(n, style, text);
    if (text == MarkText) return false;
    MarkText = std::move(text);
    return true;
}

std::unique_ptr<TField> CreateFieldOfClass(uint8_t fieldClass) { return std::make_unique<TField>(fieldClass, 0); }

std::unique_ptr<TField> CreateFieldOfType(uint8_t type) { return std::make_unique<TField>(kFieldInstruction, type); }

std::unique_ptr<TField> CreateBookmark(std::u16string_view name) {
    auto field = std::make_unique<TField>(kFieldBookmark, 0);
    field->Text = name;
    return field;
}

void FormatNumberInStyle(int32_t n, int32_t style, std::u16string& text) {
    switch (style) {
        case 0: text = Utf8ToUtf16(std::to_string(n)); break;
        case 1:
        case 2: text = Utf8ToUtf16(FormatRoman(n, style == 2)); break;
        // Symbols cycle and are repeated: 4 gives count 1 and the fourth symbol, 5 gives count 2
        // and "**". Zero and negative numbers give an empty label.
        case 9: {
            static constexpr char16_t kSymbols[4] = {u'*', 0x2020, 0x2021, 0x00A7};
            text.clear();
            if (n <= 0) break;
            // One more symbol every four numbers; past the longest label the
            // number is written in digits.
            const int64_t count = (int64_t(n) + 3) / 4;
            if (count > int64_t(kMaxNumeralLength))
                text = Utf8ToUtf16(std::to_string(n));
            else
                text.assign(size_t(count), kSymbols[(n - 1) % 4]);
            break;
        }
        default: text = Utf8ToUtf16(FormatLetters(n, style != 3)); break;
    }
}

// Here 1 and 2 are letters and 3 and 4 roman, unlike the styles of FormatNumberInStyle; an unknown
// code gives plain digits.
void FormatNumberByCode(int32_t n, int32_t code, std::u16string& text) {
    switch (code) {
        case 1:
        case 2: text = Utf8ToUtf16(FormatLetters(n, code == 1)); break;
        case 3:
        case 4: text = Utf8ToUtf16(FormatRoman(n, code == 3)); break;
        default: text = Utf8ToUtf16(std::to_string(n)); break;
    }
}

void ApplyCase(std::u16string_view text, int32_t kind, std::u16string& result) {
    result.assign(text);
    // An unknown kind leaves the copied text unchanged.
    if (result.empty() || kind < 1 || kind > 4) return;
    if (kind == 1) {
        CharUpperBuffW(result.data(), DWORD(result.size()));
        return;
    }
    // Kinds 3 and 4 also start from lower case, so "hELLO wORLD" becomes "Hello world" or "Hello
    // World".
    CharLowerBuffW(result.data(), DWORD(result.size()));
    if (kind == 3) {
        CharUpperBuffW(result.data(), 1);
    } else if (kind == 4) {
        // True while inside a run of letters and digits; only a run's first character is raised,
        // so "a-b 2nd" becomes "A-B 2nd".
        bool inRun = false;
        for (char16_t& c : result) {
            const bool alnum = IsCharAlphaNumericW(c) != 0;
            if (alnum && !inRun) CharUpperBuffW(&c, 1);
            inRun = alnum;
        }
    }
}

}  // namespace vlx
