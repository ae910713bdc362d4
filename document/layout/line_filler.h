#pragma once
// The state of filling one line (TLine::Fill): the line filler walks the
// paragraph's text from the line's first byte, adds one position per
// character or object, records where the line may break and ends the line
// at the last such place when a position does not fit. Shared by the files
// of line filling (line_fill.cpp, line_tabs.cpp, line_hyphenate.cpp); not a
// public interface.
//
// Everything here is in layout units (sixteenths of a screen pixel at 100 %
// zoom), or device pixels while a line is measured for the screen, except
// where a name says twips.

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/layout/line.h"
#include "foundation/tab_tables.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TKerningPairs;
class TPar;
class TSharedFont;
class TShape;

// A place where the line may end, with what the line held there.
struct TLineBreakPoint {
    int32_t Count = -1;  // positions before the break; -1: no break recorded
    int32_t StreamLength = 0;
    int32_t Ascent = 0;
    int32_t TextAscent = 0;
    int32_t Descent = 0;
    TField* LastFootnoteMark = nullptr;
    TField* LastEndnoteMark = nullptr;
    bool Space = false;       // after a breakable space
    bool Hyphenated = false;  // a hyphenation point of the word being broken
    // The format in force there: written with the break (and for the line
    // start before filling begins), read only from a recorded break. Left
    // unset until then, as a filler is made for every line.
    TCharFormat Format;
};

class TLineFiller {
public:
    TLineFiller(TLine& line, const uint8_t* text, int32_t bytes, const char16_t* plain, TWrapContext* wrap);

    // Fills the line; the bytes it consumed are then line.StreamLength.
    void Run();

    // ---- adding positions (line_fill.cpp) ----
    // Adds a position after the fit test; false when the line ends before
    // it (the line is then finished).
    bool AddChar(char16_t type, int32_t width, int32_t ascent, int32_t textAscent, int32_t descent);
    // Adds a position without a fit test.
    void AddPosition(char16_t type, int32_t width, int32_t ascent, int32_t textAscent, int32_t descent);
    void RecordBreak(bool space, bool hyphenated);
    void RestoreBreak(const TLineBreakPoint& at);
    // Ends the line because a position did not fit; true when filling goes
    // on (from the last break, with the points of a word to hyphenate).
    bool EndLine(bool mayHyphenate);
    void AppendTrailingHyphen();
    void Finish();
    // A right-aligned or centred list label moves left by its shift.
    void ShiftLabel();
    int32_t StartX() const;
    bool Fits(int32_t end, int32_t ascent, int32_t descent, int32_t textAscent);

    // ---- fonts ----
    void SelectFont();
    int32_t WidthOf(char16_t c) const;
    int32_t TextWidth(std::u16string_view text) const;
    char16_t ToUpper(char16_t c) const;

    // ---- special items ----
    // false: the line ended.
    bool AddText(char16_t c);
    bool AddSpecial(int32_t kind, int32_t value);
    bool AddBreak(int32_t kind);
    bool AddShape(int32_t handle);
    void ApplyAttribute(uint8_t code, int32_t value);
    void FieldStart(int32_t handle);
    void FieldEnd(int32_t handle);
    int32_t NoteNumberWidth();

    // ---- tabs (line_tabs.cpp) ----
    bool AddTab();
    void ResolveAlignedTab();

    // ---- hyphenation (line_hyphenate.cpp) ----
    // Finds the points of the word that did not fit; true when filling
    // resumes from the last break with them.
    bool TryHyphenate();
    bool HyphenSessionHere() const;
    bool HyphenPointAfter(int32_t pos) const;

    // ---- conversions ----
    int32_t TwipsToUnits(int32_t twips) const;
    int32_t UnitsToTwips(int32_t units) const;

    TLine& Line;
    TPar& Par;
    TDoc& Doc;
    const uint8_t* Text;  // the line's first byte
    int32_t Bytes;        // bytes from there to the paragraph's end
    const char16_t* Plain;
    TWrapContext* Wrap;
    int32_t Dpi;
    bool Measuring;

    // Fonts of the current format.
    bool FontDirty = true;
    TSharedFont* Font = nullptr;      // measures the characters
    TSharedFont* FullFont = nullptr;  // small capitals: the full-size font
    TKerningPairs* Kerning = nullptr;
    int32_t FontAscent = 0;
    int32_t FontDescent = 0;
    int32_t Spacing = 0;         // character spacing in layout units
    int32_t RaiseBy = 0;         // vertical offset in layout units
    char16_t PrevText = 0;       // the previous character as measured, for kerning; 0 after other items
    int32_t PendingKerning = 0;  // added to the previous boundary with the next position

    // The item being added: its size in bytes and where it starts.
    int32_t ItemBytes = 2;

    // Breaks.
    TLineBreakPoint LastBreak;
    TLineBreakPoint LineStart;  // the line as it began, for resuming without a break
    bool Overflowing = false;   // a space or tab hangs beyond the right limit
    bool Forced = false;        // an item that did not fit went alone on the line
    bool RulePlaced = false;
    bool Ended = false;

    // An aligned tab waiting for the text after it.
    int32_t TabPosition = -1;  // position index, -1 none
    int32_t TabAlignment = 0;
    int32_t TabDistance = 0;  // from the tab's x to its stop
    char16_t DecimalChar = u'.';

    // The word being broken at hyphenation points.
    bool BreakingWord = false;
    int32_t WordStart = 0;
    int32_t WordEnd = 0;
    bool PointsUsable = false;
    // Paragraph positions after which the word may be hyphenated; ascending.
    std::vector<int32_t>& Points;

    // A SYMBOL field's font for the next character.
    int32_t SymbolFont = 0;       // handle, 0 none
    int32_t FontAfterSymbol = 0;  // the font to restore after that character
};

// The tab stop that a tab at twips position `at` goes to: the next stop of
// the tab manager's working table (prepared for the paragraph), or on a
// first line with a hanging indent the left indent; a label's tabs are left
// tabs.
TTabStop ParTabStopAfter(const TPar& par, int32_t at, bool firstLine);

// Whole-unit conversions of filling (dpi: the screen's).
int32_t LayoutTwipsToUnits(const TDoc* doc, int32_t twips, int32_t dpi);
int32_t LayoutUnitsToTwips(const TDoc* doc, int32_t units, int32_t dpi);

// c upper-cased in a language (capitals and small capitals), one unit for
// one: measuring and painting agree on every character's case.
char16_t UpperCaseChar(char16_t c, int32_t language);

// The font that a SYMBOL field's instruction names with \f, or empty; the
// filler measures the symbol in it and the painter draws it so.
std::u16string_view SymbolFieldFontName(std::u16string_view instruction);

}  // namespace vlx
