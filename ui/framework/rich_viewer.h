#pragma once
// A short text with caret markup on the tooltip background, word-wrapped to
// the control's width: "^b", "^i" and "^u" switch bold, italic and underline,
// "^d" returns to the defaults, "^A", "^R", "^B", "^G", "^C" and "^D" choose
// a colour and "^p" breaks the line. A caret before any other character (or
// at the end of the text) shows nothing and changes nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/framework/custom_controls.h"

namespace vlx {

// The markup state: font flags and a colour index (0 the tooltip text
// colour, then red, blue, green, cornflower and crimson).
struct TRVState {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    uint8_t Colour = 0;
    bool operator==(const TRVState&) const = default;
};

struct TRVLine {
    TRVState Start;      // the markup in force where the line starts
    int32_t Pos = 0;     // the start in the text
    int32_t Length = 0;  // characters, tags included
    int32_t Width = 0;   // without a trailing space
};

// The text with its spaces adjusted so that no line starts with
// punctuation: a space before a character that may not begin a line becomes
// a no-break space (a run of spaces, a run of them); with the built-in
// interface language also the space after " The ", " An " and " A ".
std::u16string RichViewerText(std::u16string_view text, bool builtInLanguage);

class TRichViewer : public TCustomControl {
public:
    explicit TRichViewer(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // Adjusts, keeps and lays out the text, and repaints.
    void SetText(std::u16string_view text);
    const std::u16string& GetText() const { return Text; }
    // Narrows the control to the smallest width, not below minimum, that
    // keeps the number of lines.
    void FitWidth(int32_t minimum);

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void Paint() override;

    // A piece of a line's text between tags, with the markup it shows in.
    struct TRun {
        std::u16string Text;
        TRVState State;
    };
    std::vector<TRun> LineRuns(size_t line) const;

    std::vector<TRVLine> Lines;
    int32_t Margin = 0;
    int32_t LineHeight = 0;  // the tallest text met while laying out

private:
    void LayOut();
    int32_t LayOutLine(int32_t start, TRVState& state);
    SIZE Measure(std::u16string_view piece, const TRVState& state);

    std::u16string Text;
};

}  // namespace vlx
