#pragma once
// TDocPreviewer: renders a document file into a bitmap for thumbnails (the
// quick tables gallery, the clip library, the envelope dialog). The file is
// opened into a document of its own whose window is never shown, laid out
// in print layout at 100 % (or fitted to the text width) and painted into
// the caller's bitmap.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vlx {

class TBitmap;
class TDoc;

class TDocPreviewer {
public:
    TDocPreviewer() = default;
    ~TDocPreviewer();
    TDocPreviewer(const TDocPreviewer&) = delete;
    TDocPreviewer& operator=(const TDocPreviewer&) = delete;

    // Opens the file (format 7: detected); a document held before is
    // closed first. False when the file cannot be opened (then nothing is
    // held and callers draw no preview).
    bool Open(std::u16string_view fileName, int32_t format);
    // Without fit the bitmap becomes at least the monitor's size, larger
    // when the first page is larger, but never beyond what the painting
    // layer can make; with fit it keeps its size and the text width fills
    // it less 40 pixels (zoom 10 to 500 %).
    void Render(TBitmap& bitmap, bool fit);
    void Close();

    std::unique_ptr<TDoc> Doc;
    int32_t OpenCount = 0;
};

// The largest side a preview bitmap is given.
int32_t MaxPreviewSide();

// The main window keeps its status message across a previewer's open (the
// open's progress messages do not stay); set while the main window exists.
extern std::function<void()> SaveStatusMessageHook;
extern std::function<void()> RestoreStatusMessageHook;

}  // namespace vlx
