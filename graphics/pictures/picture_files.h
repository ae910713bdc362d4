#pragma once
// Picture files known by their extension.

#include <cstdint>
#include <string_view>

namespace vlx {

// Picture type codes of files.
enum TPictureFileType : int32_t {
    kPictureFileBmp = 0,
    kPictureFileEmf = 1,
    kPictureFileWmf = 2,
    kPictureFileJpeg = 3,
    kPictureFileGif = 4,
    kPictureFilePng = 5,
    kPictureFileSvg = 6,
    kPictureFileDetect = 7,  // 7 and 8 ask for detection
};

// The picture type code of a file by its extension (letters in any case);
// kPictureFileDetect for any other extension.
int32_t PictureTypeOfFile(std::u16string_view fileName);
// Whether a file's extension names a picture: IsPictureFile
// (foundation/shell_helpers.h); a type the reader knows: PictureTypeOfFile
// below kPictureFileDetect.

}  // namespace vlx
