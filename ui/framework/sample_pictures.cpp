/*
 * Draws each gallery sample on a large page, scales it down once and keeps the result in one of
 * two static arrays. BuildSamplePictures fills the empty slots, and WrapSample and PositionSample
 * only look into them, so building must come first. The arrays own the bitmaps; a pointer from a
 * lookup ends with FreeSamplePictures. The interface's colours are read while drawing, so a change
 * of colours shows only after freeing and building again.
 */
#include "ui/framework/sample_pictures.h"

#include <array>
#include <memory>

#include "graphics/canvas.h"
#include "graphics/pictures/png_image.h"
#include "ui/framework/ui_services.h"

namespace vlx {

namespace {

// A static inside a function is made at the first call, so it does not depend on the start-up
// order of other files.
std::array<std::unique_ptr<TBitmap>, kWrapSampleCount>& WrapSamples() {
    static std::array<std::unique_ptr<TBitmap>, kWrapSampleCount> samples;
    return samples;
}

std::array<std::unique_ptr<TBitmap>, kPositionSampleCount>& PositionSamples() {
    static std::array<std::unique_ptr<TBitmap>, kPositionSampleCount> samples;
    return samples;
}

// The picture, drawn through its mask (its background is the colour of
// its bottom left pixel); nullptr when the resource cannot be read.
std::unique_ptr<TBitmap> LoadCat() {
    std::unique_ptr<TPNGImage> image = LoadPngResource(u"CAT");
    if (image) image->SetTransparent(true);
    return image;
}

std::unique_ptr<TBitmap> NewPage(int32_t width, int32_t height) {
    auto page = std::make_unique<TBitmap>();
    page->Set24BitFormat();
    page->SetSize(width, height);
    // The whole page gets a background, as the bars and the picture cover only parts of it.
    page->GetCanvas()->FillRectWithColor(int32_t(UIColours().Background), RECT{0, 0, width, height});
    return page;
}

// Takes a right edge but a height, not a bottom.
void Bar(TBitmap& page, int32_t left, int32_t top, int32_t right, int32_t height) {
    page.GetCanvas()->FillRectWithColor(int32_t(UIColours().Text), RECT{left, top, right, top + height});
}

// The text bars of a wrapping style: rows 2 to 7 leave room for the
// picture as the style wraps text around it.
void WrapBars(TBitmap& page, int32_t style) {
    for (int32_t row = 0; row < 10; ++row) {
        // Rows start at 25, 62 and so on to 358, where the last bar ends at 373 on the page of
        // 400.
        const int32_t y = 25 + 37 * row;
        auto bar = [&](int32_t left, int32_t right) { Bar(page, left, y, right, 15); };
        // The two rows above and the two below the picture are full in every style; styles 5 and 6
        // run text across all ten.
        if (row < 2 || row > 7 || style == 5 || style == 6) {
            bar(20, 380);
            continue;
        }
        switch (style) {
            case 0:
                // The picture stands at the left, and only the last row beside it has text.
                if (row == 7) bar(224, 380);
                break;
            case 1:
                // A rectangular gap from 76 to 324, with 56 pixels of text on either side.
                bar(20, 76);
                bar(324, 380);
                break;
            case 2:
            case 3: {
                // One entry for each of rows 2 to 7, indexed by row - 2, so the gap follows an
                // outline. Style 3 has the same gap and adds short bars inside it.
                static constexpr int32_t kLeftEnds[] = {80, 80, 90, 93, 130, 140};
                static constexpr int32_t kRightStarts[] = {310, 315, 310, 302, 297, 285};
                bar(20, kLeftEnds[row - 2]);
                bar(kRightStarts[row - 2], 380);
                if (style == 3) {
                    if (row == 2) bar(175, 260);
                    if (row == 3) bar(170, 270);
                    if (row == 6) bar(193, 225);
                    if (row == 7) bar(190, 235);
                }
                break;
            }
            default: break;  // style 4: nothing beside the picture
        }
    }
}

std::unique_ptr<TBitmap> BuildWrapSample(int32_t style, TBitmap* cat) {
    std::unique_ptr<TBitmap> page = NewPage(400, 400);
    auto drawCat = [&] {
        if (!cat) return;
        // Style 0 puts the picture near the left edge; the others centre it, so one 200 wide
        // starts at 100.
        const int32_t x = style == 0 ? 25 : (400 - cat->GetWidth()) / 2;
        page->GetCanvas()->Draw(x, (400 - cat->GetHeight()) / 2, cat);
    };
    // In style 5 the bars are painted over the picture, in the others the picture over the bars.
    // Without a picture only the bars remain.
    if (style == 5) {
        drawCat();
        WrapBars(*page, style);
    } else {
        WrapBars(*page, style);
        drawCat();
    }
    return std::unique_ptr<TBitmap>(page->CreateResampled(kWrapSampleSize, kWrapSampleSize, false));
}

std::unique_ptr<TBitmap> BuildPositionSample(int32_t position, TBitmap* cat) {
    std::unique_ptr<TBitmap> page = NewPage(600, 800);
    for (int32_t row = 0; row < 12; ++row) Bar(*page, 80, 75 + 57 * row, 520, 20);
    if (cat) {
        const int32_t w = cat->GetWidth(), h = cat->GetHeight();
        // Positions run down each column first: 5 is column 1, place 2, the bottom centre.
        const int32_t column = position / 3, place = position % 3;
        // The columns align with the text from 80 to 520; a picture 200 wide starts at 80, 200 or
        // 320.
        const int32_t x = column == 0 ? 80 : column == 1 ? 80 + (440 - w) / 2 : 520 - w;
        const int32_t y = place == 0 ? 75 : place == 1 ? (800 - h) / 2 : 725 - h;
        // Clears the middle half of the picture's area, so that the bars do not show through its
        // transparent parts there. For 200 x 200 at (80, 75) that is 130..230 by 125..225.
        page->GetCanvas()->FillRectWithColor(int32_t(UIColours().Background),
                                             RECT{x + w / 4, y + h / 4, x + w - w / 4, y + h - h / 4});
        page->GetCanvas()->Draw(x, y, cat);
    }
    std::unique_ptr<TBitmap> sample(page->CreateResampled(kPositionSampleWidth, kPositionSampleHeight, false));
    // The border is drawn after the scaling, so that it is not shrunk with the page.
    if (sample) {
        TCanvas* canvas = sample->GetCanvas();
        canvas->Brush->SetColor(int32_t(UIColours().Border));
        canvas->FrameRect(RECT{0, 0, kPositionSampleWidth, kPositionSampleHeight});
    }
    return sample;
}

}  // namespace

void BuildSamplePictures() {
    std::unique_ptr<TBitmap> cat;
    bool loaded = false;
    auto picture = [&] {
        // The picture is read only if some sample is missing. The flag is separate from the
        // pointer, so a failed read is not repeated for each sample.
        if (!loaded) cat = LoadCat(), loaded = true;
        return cat.get();
    };
    for (int32_t style = kWrapSampleCount - 1; style >= 0; --style)
        if (!WrapSamples()[size_t(style)]) WrapSamples()[size_t(style)] = BuildWrapSample(style, picture());
    for (int32_t position = kPositionSampleCount - 1; position >= 0; --position)
        if (!PositionSamples()[size_t(position)])
            PositionSamples()[size_t(position)] = BuildPositionSample(position, picture());
}

void FreeSamplePictures() {
    // Empty slots mark the samples as missing, so a later build makes them again.
    for (auto& sample : WrapSamples()) sample.reset();
    for (auto& sample : PositionSamples()) sample.reset();
}

TBitmap* WrapSample(int32_t style) {
    // The index is tested while still signed, before the cast could turn a negative one into a
    // huge one.
    return style >= 0 && style < kWrapSampleCount ? WrapSamples()[size_t(style)].get() : nullptr;
}

TBitmap* PositionSample(int32_t position) {
    return position >= 0 && position < kPositionSampleCount ? PositionSamples()[size_t(position)].get() : nullptr;
}

}  // namespace vlx
