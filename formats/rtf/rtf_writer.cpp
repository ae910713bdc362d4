// The RTF writer: emission primitives, the document skeleton, the font,
// colour, style and list tables, the information group and the document
// settings. The body is in rtf_writer_body.cpp.

#include "formats/rtf/rtf_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/rtf/rtf_writer_state.h"
#include "formats/save.h"
#include "foundation/date_time.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "foundation/value_scope.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "platform/locale/codepages.h"

namespace vlx {

namespace {

// Writes a document as RTF. WriteRtf decides whether binary data may go out raw, brings list
// labels and the field index up to date, and hands over to Run, which emits the header, the
// tables, the information group, the settings and the body in that order. CollectTables has to
// come before the tables, because it hands out the font numbers and picture positions they refer
// to. Output goes through a few small primitives that share Out.NeedSpace, which records that the
// last thing written was a control word and that plain text needs a space first.
constexpr std::string_view kGeneratorName = "Vellumix Word Processor";
constexpr std::string_view kGeneratorVersion = "0.1.0.0";

// Parallel to kCodePages: one index picks both the \fcharset number and the code page. Index 2,
// for example, is \fcharset204 with code page 1251. Index 0 is the entry symbol fonts get in
// CollectTables.
constexpr int32_t kCharsets[kRtfCharsetCount] = {2, 238, 204, 0, 161, 162, 177, 178, 186};
constexpr uint32_t kCodePages[kRtfCharsetCount] = {1252, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257};

// Per character-set index, the byte that encodes each UTF-16 unit from 128
// up (0: none), made from the code page's own table so that no best-fit
// mapping creeps in.
struct TEncodeTables {
    // One 64 KB table per character set, indexed directly by the UTF-16 unit, so a char16_t index
    // cannot run past the end.
    std::array<std::unique_ptr<uint8_t[]>, kRtfCharsetCount> Bytes;
    TEncodeTables() {
        for (int32_t k = 0; k < kRtfCharsetCount; ++k) {
            Bytes[size_t(k)] = std::make_unique<uint8_t[]>(65536);
            uint8_t* table = Bytes[size_t(k)].get();
            std::memset(table, 0, 65536);
            for (int32_t b = 128; b < 256; ++b) {
                const char in = char(b);
                char16_t unit = 0;
                // Bytes the code page leaves undefined fail here under MB_ERR_INVALID_CHARS and
                // get no entry.
                if (MultiByteToWideChar(kCodePages[k], MB_ERR_INVALID_CHARS, &in, 1, &unit, 1) != 1) continue;
                // When two bytes decode to the same unit, the lower byte wins. In code page 1251
                // byte 0xE0 decodes to U+0430, so table[0x0430] becomes 0xE0. Units below 128 stay
                // out because RtfEncodeChar answers them without the table.
                if (unit >= 128 && unit != 0xFFFD && table[unit] == 0) table[unit] = uint8_t(b);
            }
        }
    }
};

// The tables are built on the first call and kept until the program ends; the language makes that
// first construction thread-safe.
const TEncodeTables& EncodeTables() {
    static const TEncodeTables tables;
    return tables;
}

// Signed decimal digits of v into buf (at least 12 bytes); the length.
int32_t FormatInt(char* buf, int32_t v) {
    // Holds the digits in reverse order. The longest result, a sign and ten digits, takes 11
    // characters; no terminating zero is written, so callers must use the returned length.
    char tmp[12];
    int32_t n = 0;
    // The negation is done in unsigned arithmetic because -v would overflow for the smallest
    // int32_t; this way it yields 2147483648.
    uint32_t u = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
    // The test stands at the end so that 0 still gives one digit.
    do {
        tmp[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    int32_t len = 0;
    if (v < 0) buf[len++] = '-';
    while (n) buf[len++] = tmp[--n];
    return len;
}

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

// Above zero, \bin output is allowed. It is a global that Run reads once, so it has to be raised
// before Run starts.
int32_t RtfBinaryDataCounter = 0;

// ASCII encodes to itself in every character set, even with an index out of range. On failure the
// byte is not usable: a bad index leaves it as it was, and a unit without a mapping sets it to 0.
bool RtfEncodeChar(char16_t c, int32_t charsetIndex, uint8_t& byte) {
    if (c < 128) {
        byte = uint8_t(c);
        return true;
    }
    if (charsetIndex < 0 || charsetIndex >= kRtfCharsetCount) return false;
    byte = EncodeTables().Bytes[size_t(charsetIndex)][c];
    return byte != 0;
}

// ---------------------------------------------------------------- primitives

TRtfWriter::TRtfWriter(DocWriterOutput& out) : Out(out), Doc(*out.Doc) {
    CurChar = DefaultCharFormat();
    CurPar = DefaultParFormat();
}

// For text that does not end in a control word. Clearing NeedSpace after one would let the next
// letter or digit run into the word; Phrase is the counterpart for that case.
void TRtfWriter::Raw(std::string_view text) {
    Out.EmitBytes(text.data(), int32_t(text.size()));
    Out.NeedSpace = 0;
}

void TRtfWriter::Phrase(std::string_view text) {
    Out.EmitBytes(text.data(), int32_t(text.size()));
    Out.NeedSpace = 1;
}

bool CollapsedHeadingsKeptOut() { return EditOptions.CollapsibleHeadings == 1; }

void TRtfWriter::RawChar(char c) {
    Out.EmitBytes(&c, 1);
    Out.NeedSpace = 0;
}

// Writes no space after the word. A backslash or brace that follows ends it anyway, and TextChar8
// adds the space when text follows. The longest word in the table has 19 letters, so the buffer
// does not cut any of them. TRtfWord::None has an empty text and would leave a lone backslash.
void TRtfWriter::Word(TRtfWord w) {
    const std::string_view text = RtfWordText(w);
    char buf[40];
    buf[0] = '\\';
    const size_t n = std::min(text.size(), sizeof(buf) - 1);
    std::memcpy(buf + 1, text.data(), n);
    Out.EmitBytes(buf, int32_t(n + 1));
    Out.NeedSpace = 1;
}

// Leaves the group open; the caller must end it with Close or with a Raw text that holds the
// brace.
void TRtfWriter::Group(TRtfWord w) {
    RawChar('{');
    Word(w);
}

// The \* mark tells readers that do not know the word to skip the whole group instead of showing
// its content as text.
void TRtfWriter::StarGroup(TRtfWord w) {
    Raw("{\\*");
    Word(w);
}

// On is the bare word and off is the word with parameter 0, so bold gives \b and \b0.
void TRtfWriter::Toggle(TRtfWord w, bool on) {
    Word(w);
    if (!on) {
        Out.EmitBytes("0", 1);
        Out.NeedSpace = 1;
    }
}

void TRtfWriter::Value(TRtfWord w, int32_t value) {
    Word(w);
    char buf[12];
    Out.EmitBytes(buf, FormatInt(buf, value));
    // A space is still due after the number: without it, text that starts with a digit would
    // lengthen the parameter.
    Out.NeedSpace = 1;
}

void TRtfWriter::ValueGroup(TRtfWord w, int32_t value) {
    RawChar('{');
    Value(w, value);
    Close();
}

// An escape has exactly two digits, so text may follow at once without a space.
void TRtfWriter::Hex(uint8_t b) {
    const char buf[4] = {'\\', '\'', kHexDigits[b >> 4], kHexDigits[b & 15]};
    Out.EmitBytes(buf, 4);
    Out.NeedSpace = 0;
}

void TRtfWriter::Unicode(char16_t u) {
    char buf[16] = {'\\', 'u'};
    const int32_t n = FormatInt(buf + 2, int16_t(u));
    Out.EmitBytes(buf, n + 2);
    Out.NeedSpace = 1;
}

// Writes one 8-bit character as text. The special cases come first because their output starts
// with a backslash, which ends a preceding control word by itself; what is left is literal and may
// need the separating space.
void TRtfWriter::TextChar8(uint8_t c) {
    if (c == 9) {
        if (InListTable)
            Hex(9);
        else
            Word(TRtfWord::Tab);
        return;
    }
    // Control bytes must be escaped; readers ignore a bare CR or LF, for instance, so it would be
    // lost from the text.
    if (c < 32) {
        Hex(c);
        return;
    }
    if (c == '\\' || c == '{' || c == '}') {
        const char buf[2] = {'\\', char(c)};
        Out.EmitBytes(buf, 2);
        Out.NeedSpace = 0;
        return;
    }
    // In compact output bytes from 128 up go through unescaped, one byte instead of four.
    // Otherwise the text stays 7-bit.
    if (c >= 128 && !Compact) {
        Hex(c);
        return;
    }
    // The first character after a control word brings the space that ends the word. If that
    // character is itself a space, two go out: the reader takes the first as the delimiter and
    // keeps the second.
    if (Out.NeedSpace) {
        const char buf[2] = {' ', char(c)};
        Out.EmitBytes(buf, 2);
        Out.NeedSpace = 0;
        return;
    }
    const char ch = char(c);
    Out.EmitBytes(&ch, 1);
}

void TRtfWriter::Text8(std::string_view text) {
    for (char c : text) TextChar8(uint8_t(c));
}

void TRtfWriter::Text16(std::u16string_view text) {
    for (char16_t c : text) {
        if (c > 127)
            Unicode(c);
        else
            TextChar8(uint8_t(c));
    }
}

void TRtfWriter::Data(const uint8_t* data, int32_t n, bool allowBinary) {
    StreamData(n, allowBinary, [&](const TDataSink& sink) { sink(data, size_t(n)); });
}

// Lets the caller deliver the data in pieces through a sink. The pieces must add up to exactly n
// bytes, because the binary form writes the count before the data and a reader steps over that
// many bytes. Nothing is written when n is zero or negative.
void TRtfWriter::StreamData(int32_t n, bool allowBinary, const std::function<void(const TDataSink&)>& produce) {
    if (n <= 0) return;
    if (allowBinary && Binary) {
        Value(TRtfWord::Bin, n);
        // This one space ends the \bin word and is not part of the n bytes. It must be there even
        // if the data is short, or the first data byte would be taken for the delimiter.
        RawChar(' ');
        produce([&](const uint8_t* data, size_t k) {
            if (k > 0) Out.EmitBytes(data, int32_t(k));
        });
        return;
    }
    // Hex digits go out without a leading space, so the caller must already have ended a preceding
    // control word; otherwise the first digits would read as its parameter.
    produce([&](const uint8_t* data, size_t k) {
        char buf[4096];
        // Two characters per byte, so 2048 bytes fill the buffer. A piece of 5000 bytes goes out
        // as 2048, 2048 and 904 bytes, 10000 characters in all.
        constexpr size_t kChunk = sizeof(buf) / 2;
        for (size_t i = 0; i < k; i += kChunk) {
            const size_t m = std::min(kChunk, k - i);
            EncodeHex(data + i, int32_t(m), buf);
            Out.EmitBytes(buf, int32_t(2 * m));
        }
    });
    Out.NeedSpace = 0;
}

void TRtfWriter::PlainProperty(TRtfWord w, std::string_view text) {
    Group(w);
    // Ends the word and clears NeedSpace, so the text starts directly after this one space.
    RawChar(' ');
    Text8(text);
    Close();
}

void TRtfWriter::DestinationProperty(TRtfWord w, std::u16string_view text) {
    StarGroup(w);
    RawChar(' ');
    Text16(text);
    Close();
}

void TRtfWriter::DestinationProperty8(TRtfWord w, std::string_view text) {
    StarGroup(w);
    RawChar(' ');
    Text8(text);
    Close();
}

void TRtfWriter::UnicodeAwareProperty(TRtfWord w, std::u16string_view text) {
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 127; });
    if (!wide) {
        // Narrowing each unit to a char loses nothing here, since all of them are at most 127.
        std::string ascii(text.begin(), text.end());
        PlainProperty(w, ascii);
        return;
    }
    // The 8-bit form for readers without Unicode, then the Unicode form.
    std::string ansi;
    for (char16_t c : text) {
        uint8_t b = '?';
        // A failed encoding sets the byte to 0, so the question mark has to be put back. The loop
        // runs per UTF-16 unit, so a character outside the basic plane becomes two question marks.
        if (!RtfEncodeChar(c, kRtfWesternIndex, b)) b = '?';
        ansi += char(b);
    }
    Group(TRtfWord::Upr);
    PlainProperty(w, ansi);
    StarGroup(TRtfWord::Ud);
    Group(w);
    RawChar(' ');
    Text16(text);
    Close();
    Close();
    Close();
}

void TRtfWriter::LineBreak() {
    // A line break between tokens is not text in RTF; it just makes the file easier to read and is
    // dropped from compact output.
    if (!Compact) Raw("\r\n");
}

// ------------------------------------------------------------ numbering

int32_t TRtfWriter::ColorIndex(int32_t color) const { return Out.ColorNumber(color); }

// Turns a font and character set into the number written after \f. A null font, or one that
// CollectTables did not list, falls back to font 0, and a character set out of range to the
// western one.
int32_t TRtfWriter::FontNumberFor(const TRegFont* font, int32_t charset) const {
    if (!font) return 0;
    const auto it = FontByHandle.find(int32_t(font->Handle));
    if (it == FontByHandle.end()) return 0;
    const TFontEntry& e = Fonts[size_t(it->second)];
    return e.Numbers[charset >= 0 && charset < kRtfCharsetCount ? charset : kRtfWesternIndex];
}

int32_t TRtfWriter::FontNumber(int32_t fontHandle) const {
    return FontNumberFor(RegFontOf(THandle(fontHandle)), CurCharset);
}

bool TRtfWriter::IsSymbolFont(int32_t fontHandle) const {
    const TRegFont* f = RegFontOf(THandle(fontHandle));
    return f && f->Symbol;
}

int32_t TRtfWriter::ListNumber(int32_t listHandle) const {
    return Out.ListNumber(HandleTo<TAutoList>(THandle(listHandle)));
}

// ------------------------------------------------------- collecting tables

void TRtfWriter::CollectTables() {
    // The context collected the fonts, colours and lists in use; number the
    // fonts here: one entry per character set that a font's text needs, in
    // the order of the shared font list.
    DefaultFontHandle = DefaultCharFormat()[kCharFont];
    const std::vector<TRegFont*>& all = FontManager().Fonts();
    std::vector<std::pair<size_t, const TRegFont*>> used;
    for (const TRegFont* f : Out.UsedFonts()) {
        if (!f) continue;
        const auto pos = std::find(all.begin(), all.end(), f);
        // A font missing from the shared list gets the list's size as its position and so sorts
        // behind the listed ones.
        used.emplace_back(size_t(pos - all.begin()), f);
    }
    std::sort(used.begin(), used.end(), [](const auto& a, const auto& b) {
        // Positions tie for fonts outside the shared list; the name then decides, which keeps the
        // numbering independent of the order in which the fonts were collected.
        return a.first != b.first ? a.first < b.first : a.second->Name < b.second->Name;
    });
    int32_t next = 0;
    for (const auto& [order, font] : used) {
        TFontEntry e;
        e.Font = font;
        e.Symbol = font->Symbol;
        uint32_t mask = Out.FontCharsetMask(font);
        if (e.Symbol) {
            mask = 1;
        } else {
            // Drops bit 0, which is kept for symbol fonts, and bits beyond the known sets. A mask
            // of 0b0111 becomes 0b0110. If nothing is left, the font still gets a western entry,
            // so it has at least one number.
            mask &= ~1u & ((1u << kRtfCharsetCount) - 1);
            if (mask == 0) mask = 1u << kRtfWesternIndex;
        }
        e.Mask = mask;
        bool first = true;
        for (int32_t k = 0; k < kRtfCharsetCount; ++k) {
            if (!(mask & (1u << k))) continue;
            if (first) {
                // The font's first number is filled in for every character set, so a set the text
                // does not need still leads to a valid entry. With bits 1 and 2 set and next at 4,
                // Numbers[1] is 4, Numbers[2] is 5 and the others are 4; the following font starts
                // at 6.
                for (int32_t& n : e.Numbers) n = next;
                first = false;
            }
            e.Numbers[k] = next++;
        }
        // Must come before the push_back: the current size of Fonts is the index this entry is
        // about to get.
        FontByHandle.emplace(int32_t(font->Handle), int32_t(Fonts.size()));
        Fonts.push_back(e);
    }
    // Slot 0 is reserved for the automatic colour, and ColorTable does not write its value.
    if (Out.Colors.Count == 0) Out.Colors.Add(intptr_t(kAutoColor));
    for (const TAutoList* list : Out.UsedLists()) {
        if (!list) continue;
        const int32_t levels = list->SingleLevel ? 1 : kListLevelCount;
        for (int32_t k = 0; k < levels; ++k) {
            TShape* picture = list->Levels[k].PictureBullet;
            // Keeps a picture shared by several levels once. Its position in ListPictures is the
            // number \levelpicture refers to, so the order must not change before ListTable runs.
            if (picture && std::find(ListPictures.begin(), ListPictures.end(), picture) == ListPictures.end())
                ListPictures.push_back(picture);
        }
    }
}

// ------------------------------------------------------------ header tables

void TRtfWriter::FontTable() {
    Group(TRtfWord::Fonttbl);
    for (const TFontEntry& e : Fonts) {
        for (int32_t k = 0; k < kRtfCharsetCount; ++k) {
            // A font has one table entry per character set in its mask, all with the same name,
            // such as {\f4\fcharset238 Name;} and {\f5\fcharset204 Name;}.
            if (!(e.Mask & (1u << k))) continue;
            Group(TRtfWord::F);
            char buf[12];
            Out.EmitBytes(buf, FormatInt(buf, e.Numbers[k]));
            Value(TRtfWord::Fcharset, kCharsets[k]);
            RawChar(' ');
            Text16(e.Font->Name);
            Raw(";}");
        }
    }
    Close();
}

void TRtfWriter::ColorTable() {
    if (Out.Colors.Count == 0) Out.Colors.Add(intptr_t(kAutoColor));
    Group(TRtfWord::Colortbl);
    // The empty first entry stands for the automatic colour, which is why the loop starts at 1.
    RawChar(';');
    for (int32_t i = 1; i < Out.Colors.Count; ++i) {
        // Red is in the low byte: 0x00CC8040 gives \red64\green128\blue204.
        const int32_t c = int32_t(Out.Colors.Get<intptr_t>(i));
        Value(TRtfWord::Red, c & 0xFF);
        Value(TRtfWord::Green, c >> 8 & 0xFF);
        Value(TRtfWord::Blue, c >> 16 & 0xFF);
        RawChar(';');
    }
    Close();
}

void TRtfWriter::StyleSheet() {
    Group(TRtfWord::Stylesheet);
    const TValueScope inStylesheet(InStylesheet, true);
    const TCharFormat& defChar = DefaultCharFormat();
    const TParFormat& defPar = DefaultParFormat();
    std::vector<TCharFormat> resolvedChars;
    std::vector<TParFormat> resolvedPars;
    ResolveSheetFormats(Doc.Styles, resolvedChars, resolvedPars, 0);
    for (int32_t i = 0; i < Doc.Styles.Count; ++i) {
        const TStyle& s = *Doc.Styles.Style(i);
        CurCharset = kRtfWesternIndex;
        Open();
        if (i > 0) Value(TRtfWord::S, RtfStyleNumber(i));
        if (s.HotKey != 0) {
            StarGroup(TRtfWord::Keycode);
            // The low byte holds the modifiers (1 Shift, 2 Alt, 4 Ctrl) and the next byte the key
            // code. 0x7105 is Shift and Ctrl with key 113, written as \shift\ctrl\fn2.
            const int32_t shift = s.HotKey & 0xFF;
            if (shift & 1) Word(TRtfWord::Shift);
            if (shift & 4) Word(TRtfWord::Ctrl);
            if (shift & 2) Word(TRtfWord::Alt);
            const int32_t key = s.HotKey >> 8 & 0xFF;
            // Key codes 112 to 135 are F1 to F24, so subtracting 111 gives the number of the
            // function key. Other keys go out as a character.
            if (key >= 112 && key <= 135)
                Value(TRtfWord::Fn, key - 111);
            else
                TextChar8(uint8_t(key));
            Close();
        }
        if (Doc.Styles.ValidIndex(s.BaseStyle)) Value(TRtfWord::Sbasedon, RtfStyleNumber(s.BaseStyle));
        // A style without a valid next style names itself as the next one.
        Value(TRtfWord::Snext, RtfStyleNumber(Doc.Styles.ValidIndex(s.NextStyle) ? s.NextStyle : i));

        // Resolved values are written beside \sbasedon because a reader does not work out
        // inheritance from the base style: the entry must hold the full formatting.
        TCharFormat c = resolvedChars[size_t(i)];
        TParFormat p = resolvedPars[size_t(i)];
        ExcludeEqualCharAttrs(c, defChar);
        ExcludeEqualParAttrs(p, defPar);
        if (!IsParAttrUndefined(p, kParOutlineLevel) && (p.OutlineLevel == 9 || IsHeadingStyle(s)))
            ClearParAttr(p, kParOutlineLevel);
        WriteDefinedCharAttrs(c);
        // The exclusion above left attributes undefined; filling them from the defaults gives
        // WriteParAttrs a complete format to compare with those same defaults.
        FillUndefinedParAttrs(p, defPar);
        WriteParAttrs(p, defPar, true);

        // The style's own values, each one it defines, also those equal to
        // the defaults: reading them back restores which attributes the
        // style sets itself and which it inherits.
        StarGroup(TRtfWord::Stloverrides);
        WriteDefinedCharAttrs(s.CharFormat);
        TParFormat own = s.ParFormat;
        if (IsParAttrUndefined(own, kParList) || own.List == 0) {
            // No list: the reader gives every style without one these values.
            ClearParAttr(own, kParList);
            ClearParAttr(own, kParListLevel);
        }
        WriteParAttrs(own, UndefinedParFormat(), true);
        Raw("} ");

        std::u16string name = s.Name;
        if (s.RtfNameInLowerCase())
            for (char16_t& ch : name)
                if (ch >= u'A' && ch <= u'Z') ch = char16_t(ch + 32);
        Text16(name);
        Raw(";}");
    }
    // The first number after the document's own styles. If it is 12, the default character style
    // becomes \cs12, the footnote reference \cs13 and the endnote reference \cs14, the last two
    // based on \cs12.
    StyleCount = RtfStyleNumber(Doc.Styles.Count);
    if (!(Flags & soNoInfo)) {
        // The built-in character styles of note references.
        StarGroup(TRtfWord::Cs);
        char buf[12];
        Out.EmitBytes(buf, FormatInt(buf, StyleCount));
        Phrase("\\additive");
        Text8("Default Paragraph Font;");
        Close();
        static constexpr std::string_view kNames[2] = {"Footnote Reference", "Endnote Reference"};
        for (int32_t k = 0; k < 2; ++k) {
            StarGroup(TRtfWord::Cs);
            Out.EmitBytes(buf, FormatInt(buf, StyleCount + 1 + k));
            Phrase("\\additive");
            Value(TRtfWord::Sbasedon, StyleCount);
            WriteDefinedCharAttrs(Doc.NoteFormats[k]);
            RawChar(' ');
            Text8(kNames[k]);
            Raw(";}");
        }
    }
    Close();
    // Writing the styles may leave another character set current; the parts that follow start from
    // the western one.
    CurCharset = kRtfWesternIndex;
}

void TRtfWriter::ListTable() {
    const std::vector<const TAutoList*>& lists = Out.UsedLists();
    if (lists.empty()) return;
    const TValueScope inListTable(InListTable, true);
    StarGroup(TRtfWord::Listtable);
    if (!ListPictures.empty()) {
        StarGroup(TRtfWord::Listpicture);
        for (TShape* picture : ListPictures) {
            StarGroup(TRtfWord::Shppict);
            WritePicture(picture, false, true);
            Close();
        }
        Close();
    }
    const TParFormat& defPar = DefaultParFormat();
    for (size_t n = 0; n < lists.size(); ++n) {
        const TAutoList& list = *lists[n];
        Group(TRtfWord::List);
        if (list.SingleLevel) Word(TRtfWord::Listsimple);
        const int32_t levels = list.SingleLevel ? 1 : kListLevelCount;
        for (int32_t k = 0; k < levels; ++k) {
            const TListLevel& level = list.Levels[k];
            CurCharset = kRtfWesternIndex;
            Group(TRtfWord::Listlevel);
            Value(TRtfWord::Levelstartat, level.StartAt);
            Value(TRtfWord::Levelnfc, level.NumberStyle);
            if (level.PictureBullet) {
                const auto it = std::find(ListPictures.begin(), ListPictures.end(), level.PictureBullet);
                // The search succeeds because CollectTables went through the same lists and levels
                // when it filled ListPictures.
                Value(TRtfWord::Levelpicture, int32_t(it - ListPictures.begin()));
            }
            Value(TRtfWord::Leveljc, level.LabelAlignment);
            Group(TRtfWord::Leveltext);
            RawChar(' ');
            // The length goes in front of the text as a single \'hh byte, so it cannot exceed 255.
            const std::u16string_view text = std::u16string_view(level.NumberText).substr(0, 255);
            Hex(uint8_t(text.size()));
            for (char16_t c : text) {
                // Low values are the level placeholders of the RTF format. A label made of
                // placeholder 0 and a full stop becomes \'02\'00. with its length first.
                if (c < 32)
                    Hex(uint8_t(c));
                else if (c > 127)
                    Unicode(c);
                else
                    TextChar8(uint8_t(c));
            }
            Raw(";}");
            std::vector<uint8_t> positions;
            LevelNumberPositions(text, positions);
            Group(TRtfWord::Levelnumbers);
            RawChar(' ');
            for (uint8_t p : positions) Hex(p);
            Raw(";}");
            Value(TRtfWord::Levelfollow, level.FollowChar);
            if (level.NoRestart) Word(TRtfWord::Levelnorestart);
            if (level.LegalNumbering) Word(TRtfWord::Levellegal);
            WriteDefinedCharAttrs(level.LabelCharFormat);
            TParFormat p = level.LabelParFormat;
            FillUndefinedParAttrs(p, defPar);
            WriteParAttrs(p, defPar, true);
            Close();
        }
        Value(TRtfWord::Listid, Out.ListNumber(&list) + 65535);
        Close();
    }
    Raw("}");
    StarGroup(TRtfWord::Listoverridetable);
    for (size_t n = 0; n < lists.size(); ++n) {
        Group(TRtfWord::Listoverride);
        const int32_t number = Out.ListNumber(lists[n]);
        // Must be the same sum as in the list table above, since \listid ties the two together.
        // List 3 has \listid65538 in both places, and \ls3 is the number paragraphs use to refer
        // to it.
        Value(TRtfWord::Listid, number + 65535);
        // No level is overridden, so the entry serves just to map the \ls number to its list.
        Value(TRtfWord::Listoverridecount, 0);
        Value(TRtfWord::Ls, number);
        Close();
    }
    Close();
    CurCharset = kRtfWesternIndex;
}

// ---------------------------------------------------- information group

namespace {

void WriteTime(TRtfWriter& w, TRtfWord word, TDateTime t) {
    // A zero time means that none is set, and the group is left out.
    if (t == 0) return;
    const SYSTEMTIME s = DateTimeToSystemTime(t);
    w.Group(word);
    w.Value(TRtfWord::Yr, s.wYear);
    w.Value(TRtfWord::Mo, s.wMonth);
    w.Value(TRtfWord::Dy, s.wDay);
    w.Value(TRtfWord::Hr, s.wHour);
    w.Value(TRtfWord::Min, s.wMinute);
    w.Value(TRtfWord::Sec, s.wSecond);
    w.Close();
}

}  // namespace

void TRtfWriter::InfoGroup() {
    StarGroup(TRtfWord::Generator);
    RawChar(' ');
    Text8(kGeneratorName);
    RawChar(' ');
    Text8(kGeneratorVersion);
    Raw(";}");

    Group(TRtfWord::Info);
    if (SaveMarks.SafeCopy) {
        // The document's own name: while its copy is written the document
        // carries the copy's name.
        DestinationProperty(TRtfWord::Autosavedorigname,
                            Out.Options.DisplayName.empty() ? Doc.FileName : Out.Options.DisplayName);
        DestinationProperty8(TRtfWord::Autosavedorigfmt, FormatTag(Doc.Format));
    }
    const TDocProps& p = Doc.Props;
    // Without a last-saved name the author stands in as operator; if both are empty, no \operator
    // group is written.
    const std::u16string& op = p.LastSavedBy.empty() ? p.Author : p.LastSavedBy;
    if (!op.empty()) UnicodeAwareProperty(TRtfWord::Operator, op);
    WriteTime(*this, TRtfWord::Creatim, p.CreationTime);
    if (p.ModificationTime != p.CreationTime) WriteTime(*this, TRtfWord::Revtim, p.ModificationTime);
    if (!p.Title.empty()) UnicodeAwareProperty(TRtfWord::Title, p.Title);
    if (!p.Subject.empty()) UnicodeAwareProperty(TRtfWord::Subject, p.Subject);
    if (!p.Author.empty()) UnicodeAwareProperty(TRtfWord::Author, p.Author);
    if (!p.Manager.empty()) DestinationProperty(TRtfWord::Manager, p.Manager);
    if (!p.Company.empty()) DestinationProperty(TRtfWord::Company, p.Company);
    if (!p.Category.empty()) DestinationProperty(TRtfWord::Category, p.Category);
    if (!p.Keywords.empty()) UnicodeAwareProperty(TRtfWord::Keywords, p.Keywords);
    if (!p.Comments.empty()) UnicodeAwareProperty(TRtfWord::Doccomm, p.Comments);
    // The caret, when the user wants it kept in files.
    if (SaveMarks.SafeCopy || (SaveCaretPosition() && !(Flags & soCopy))) {
        if (Doc.Caret.Par > 0) Value(TRtfWord::Dskparnr, Doc.Caret.Par);
        if (Doc.Caret.Offset > 0) Value(TRtfWord::Dskcharnr, Doc.Caret.Offset);
    }
    Close();
}

void TRtfWriter::NoteSettingsWords(bool endnotes, bool sectionWords, const void* settingsPtr) {
    // The parameter is untyped, so the compiler cannot check it: callers must pass the address of
    // a TNoteSettings.
    const TNoteSettings& n = *static_cast<const TNoteSettings*>(settingsPtr);
    // Numbering words of formats 0..4 and 9 (symbols), per kind of word.
    static constexpr TRtfWord kDoc[2][6] = {{TRtfWord::Ftnnar, TRtfWord::Ftnnruc, TRtfWord::Ftnnrlc, TRtfWord::Ftnnauc,
                                             TRtfWord::Ftnnalc, TRtfWord::Ftnnchi},
                                            {TRtfWord::Aftnnar, TRtfWord::Aftnnruc, TRtfWord::Aftnnrlc,
                                             TRtfWord::Aftnnauc, TRtfWord::Aftnnalc, TRtfWord::Aftnnchi}};
    static constexpr TRtfWord kSect[2][6] = {{TRtfWord::Sftnnar, TRtfWord::Sftnnruc, TRtfWord::Sftnnrlc,
                                              TRtfWord::Sftnnauc, TRtfWord::Sftnnalc, TRtfWord::Sftnnchi},
                                             {TRtfWord::Saftnnar, TRtfWord::Saftnnruc, TRtfWord::Saftnnrlc,
                                              TRtfWord::Saftnnauc, TRtfWord::Saftnnalc, TRtfWord::Saftnnchi}};
    // The flag serves as the row index: false picks the footnote words, true the endnote words.
    const TRtfWord(&numbering)[6] = sectionWords ? kSect[endnotes] : kDoc[endnotes];
    // Format 9 moves to column 5, the symbol words. Values that end up outside 0 to 5, such as 7,
    // write no numbering word.
    const int32_t fmt = n.NumberFormat == 9 ? 5 : n.NumberFormat;
    if (!endnotes) {
        if (n.Position == 1) Word(sectionWords ? TRtfWord::Sftnbj : TRtfWord::Ftnbj);
        if (n.Position == 2) Word(sectionWords ? TRtfWord::Sftntj : TRtfWord::Ftntj);
        if (fmt >= 0 && fmt <= 5) Word(numbering[fmt]);
        // A section states its start number even when it is 1; at document level 1 is the default
        // and is left out.
        if (sectionWords || n.Start != 1) Value(sectionWords ? TRtfWord::Sftnstart : TRtfWord::Ftnstart, n.Start);
        // A section also names its restart rule explicitly, with any value other than 0 and 1
        // taken as restart on each page. At document level, continuous numbering is the default
        // and has no word here.
        if (sectionWords) {
            if (n.Restart == 1)
                Word(TRtfWord::Sftnrestart);
            else if (n.Restart == 0)
                Word(TRtfWord::Sftnrstcont);
            else
                Word(TRtfWord::Sftnrstpg);
        } else if (n.Restart == 1) {
            Word(TRtfWord::Ftnrestart);
        } else if (n.Restart == 2) {
            Word(TRtfWord::Ftnrstpg);
        }
    } else {
        // The place of endnotes is written at document level and has no section form here.
        if (!sectionWords) {
            if (n.Position == 0) Word(TRtfWord::Aendnotes);
            if (n.Position == 3) Word(TRtfWord::Aenddoc);
        }
        if (fmt >= 0 && fmt <= 5) Word(numbering[fmt]);
        if (sectionWords || n.Start != 1) Value(sectionWords ? TRtfWord::Saftnstart : TRtfWord::Aftnstart, n.Start);
        if (sectionWords) {
            // Endnotes have no per-page restart, so every value other than 1 is written as
            // continuous.
            Word(n.Restart == 1 ? TRtfWord::Saftnrestart : TRtfWord::Saftnrstcont);
        } else if (n.Restart == 1) {
            Word(TRtfWord::Aftnrestart);
        }
    }
}

void TRtfWriter::DocumentSettings() {
    if (Doc.Zoom != 100) Value(TRtfWord::Viewscale, Doc.Zoom);
    // In a temporary view mode the document's own zoom mode belongs to the preview, so the one
    // saved beforehand is written.
    const int32_t zoomMode = Doc.TempViewMode ? Doc.PreviewSaved.ZoomMode : Doc.ZoomMode;
    if (zoomMode == kZoomPageWidth)
        Value(TRtfWord::Viewzk, 2);
    else if (zoomMode == kZoomTextWidth)
        Value(TRtfWord::Viewzk, 3);
    else if (zoomMode == kZoomWholePage || zoomMode == kZoomTwoPages)
        Value(TRtfWord::Viewzk, 1);
    // 720 twips, half an inch, is the RTF default and needs no word. The hyphenation values below
    // are likewise written when they differ from their defaults.
    if (Doc.DefaultTabStop != 720) Value(TRtfWord::Deftab, Doc.DefaultTabStop);
    Word(TRtfWord::Htmautsp);
    Word(TRtfWord::Useltbaln);
    Word(TRtfWord::Alntblind);
    const TSection* first = Doc.FirstSection();
    // These words hold for the whole document, so the first section's settings stand in for it;
    // without a section they are left out.
    if (first) NoteSettingsWords(false, false, &first->FootnoteSettings);
    const THyphOptions& h = Doc.HyphOptions;
    if (h.Auto) Value(TRtfWord::Hyphauto, 1);
    if (!h.Capitals) Value(TRtfWord::Hyphcaps, 0);
    if (h.Zone != 360) Value(TRtfWord::Hyphhotz, h.Zone);
    if (h.Limit != 0) Value(TRtfWord::Hyphconsec, h.Limit);
    if (first) NoteSettingsWords(true, false, &first->EndnoteSettings);
}

// ---------------------------------------------------------------- skeleton

void TRtfWriter::Run() {
    const TDocSavingOptions& o = Out.Options;
    Flags = o.Flags;
    Range = o.Range;
    ToFile = !o.ToMemory;
    const bool compactOption = SaveCompactRtf();
    Compact = ToFile && (compactOption || o.Format == kFormatCod || SaveMarks.SafeCopy);
    // Read after WriteRtf has had the chance to raise the counter; a later change does not affect
    // this run.
    Binary = RtfBinaryDataCounter > 0;
    NativePictures = compactOption || o.Format == kFormatCod || SaveMarks.SafeCopy || Binary;

    Raw("{");
    Raw("\\rtf1\\ansi\\uc0");
    Out.NeedSpace = 1;
    // Shapes alone go out without font, colour or style tables: this branch closes the document
    // itself and returns before the tables are collected.
    if (Flags & soShapesOnly) {
        Word(TRtfWord::Shpsel);
        // Shapes selected by themselves are a copy of those alone; without
        // such a selection every shape goes.
        const bool selected = Doc.SelectedShapes.Count > 0;
        for (int32_t i = 0; i < Doc.Pars.Count; ++i) {
            TPar* par = Doc.Par(i);
            for (int32_t k = 0; k < par->Extra().AnchoredShapes.Count; ++k) {
                TShape* shape = par->Extra().AnchoredShapes.ItemAs<TShape>(k);
                if (!selected || Doc.SelectedShapes.IndexOf(shape) >= 0) WriteShape(shape, i);
            }
        }
        // A backslash before a line break reads as \par, so the fragment ends with a paragraph.
        Raw("\\\r");
        Close();
        return;
    }
    CollectTables();
    Value(TRtfWord::Deflang, DefaultCharFormat()[kCharLanguage]);
    if (Doc.DefaultLanguage != 0) Value(TRtfWord::Deflangcoding, Doc.DefaultLanguage);
    // Fonts and colours come before the styles and lists because those refer to them by number.
    FontTable();
    ColorTable();
    StyleSheet();
    ListTable();
    if (!(Flags & soNoInfo)) {
        InfoGroup();
        DocumentSettings();
    }
    LineBreak();
    Body();
    Close();
    if (ToFile) Out.FlushOutput();
}

uint8_t WriteRtf(DocWriterOutput& out) {
    const int32_t savedCounter = RtfBinaryDataCounter;
    // Raw binary needs a file as target and both user settings; output to memory does not raise
    // the counter.
    const bool raise = !out.Options.ToMemory && SaveCompactRtf() && SaveBinaryPictures();
    if (raise) ++RtfBinaryDataCounter;
    uint8_t result = kSaveDone;
    try {
        if (!out.Doc) return kSaveFailed;
        // The labels go out as \listtext for readers that do not number
        // lists themselves; numbering a stale document first costs one pass.
        if (out.Doc->ListLabelsStale) out.Doc->RenumberLists();
        // Notes, headers and footers are written from their fields' ranges,
        // which edits since the last look-up may have moved: a stale index
        // is rebuilt. A damaged paragraph keeps the ranges as they are; the
        // writer skips what it cannot follow.
        try {
            out.Doc->RebuildFieldIndex();
        } catch (const EDamagedParagraph&) {}
        TRtfWriter writer(out);
        writer.Run();
    } catch (...) {
        // An exception from renumbering, indexing or writing ends here and is reported as a failed
        // save; the counter is then put back as after a successful one.
        result = kSaveFailed;
    }
    RtfBinaryDataCounter = savedCounter;
    return result;
}

}  // namespace vlx
