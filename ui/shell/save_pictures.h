#pragma once
// Saving pictures of a document to picture files: one picture in one of the
// picture file types (BMP, EMF, WMF, JPEG, GIF, PNG, SVG: the codes of
// TPictureFileType), and "Save Picture As", which saves the selected
// pictures, the first under the name given in the picture save dialog and
// the others beside it under the following numbers.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vlx {

class TDoc;
class TDocGraphic;

// Writes the picture as a file of the type: the picture's own data when it
// is already of that type, else the type made from its pixels (a metafile
// drawn at the shape's size first). SVG is written only from an SVG
// picture. False when nothing was written (the file, if any, is left as it
// was).
bool SavePictureAs(TDocGraphic& picture, std::u16string_view fileName, int32_t type);

// What the picture save dialog is asked and answers.
struct TPictureSaveRequest {
    std::u16string FileName;  // in: the proposal; out: the chosen name
    int32_t Type = 5;         // in and out: the file type (0..6)
    bool SvgAllowed = false;  // the SVG type is offered
};
// The picture save dialog; false when cancelled.
extern std::function<bool(TPictureSaveRequest& request)> ChoosePictureFileName;

// The name pattern of saved pictures: a prefix, then the running number
// padded to its digits ("Img" and 1 with 1 digit at first).
struct TPictureNaming {
    std::u16string Prefix = u"Img";
    int32_t Number = 1;
    int32_t Digits = 1;
};
TPictureNaming& PictureNaming();

// "Save Picture As": the selected pictures are saved; the first through
// the dialog, then, only when it was saved, the others into the same folder
// under the next free numbers. The number of pictures saved.
int32_t SavePictures(TDoc& doc);

// The file extensions of the types, with their dots.
std::u16string_view PictureTypeExtension(int32_t type);

}  // namespace vlx
