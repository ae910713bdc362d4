/*
 * Maps a file name to a picture type by its extension alone, without opening the file, and answers
 * kPictureFileDetect when the extension is missing or not in the table.
 */
#include "graphics/pictures/picture_files.h"

#include <array>
#include <string>

namespace vlx {

int32_t PictureTypeOfFile(std::u16string_view fileName) {
    const size_t dot = fileName.rfind(u'.');
    const size_t slash = fileName.find_last_of(u"/\\");
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return kPictureFileDetect;
    // "PHOTO.JPG" becomes "jpg" once its ASCII capitals are lowered; a name ending in a dot gives
    // an empty extension, which matches no entry.
    std::u16string ext(fileName.substr(dot + 1));
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    struct TExt {
        std::u16string_view Name;
        int32_t Type;
    };
    static constexpr std::array<TExt, 10> kExts{{{u"bmp", kPictureFileBmp},
                                                 {u"dib", kPictureFileBmp},
                                                 {u"emf", kPictureFileEmf},
                                                 {u"wmf", kPictureFileWmf},
                                                 {u"jpg", kPictureFileJpeg},
                                                 {u"jpeg", kPictureFileJpeg},
                                                 {u"jpe", kPictureFileJpeg},
                                                 {u"gif", kPictureFileGif},
                                                 {u"png", kPictureFilePng},
                                                 {u"svg", kPictureFileSvg}}};
    for (const TExt& e : kExts)
        if (ext == e.Name) return e.Type;
    return kPictureFileDetect;
}

}  // namespace vlx
