/*
 * Saves a document's pictures as files, both singly in a given type and as a numbered series from
 * the selection. SavePictures gathers the selected shapes that hold picture data, asks
 * ChoosePictureFileName for a name and type, and hands each picture to SavePictureAs. That
 * function copies the picture's own bytes where it can and otherwise converts through a metafile
 * or a bitmap; file output goes through WriteFile. The naming pattern is shared state behind
 * PictureNaming: TakeNaming sets it from the chosen name, NumberedName reads it, and it carries
 * over to the next save.
 */
#include "ui/shell/save_pictures.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/selection_formats.h"
#include "foundation/format.h"
#include "foundation/list.h"
#include "foundation/streams.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/gif_image.h"
#include "graphics/pictures/graphics.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/picture_files.h"
#include "graphics/pictures/png_image.h"
#include "platform/kernel/files.h"
#include "ui/preferences/sound_manager.h"

namespace vlx {

// While this is not set, SavePictures saves nothing and returns 0.
std::function<bool(TPictureSaveRequest& request)> ChoosePictureFileName;

namespace {

constexpr int32_t kSoundSaveDocument = 2060;

// A folder of that name counts as existing too, so its number is passed over.
bool Exists(const std::u16string& path) {
    return GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.c_str())) != INVALID_FILE_ATTRIBUTES;
}

// Writes what `write` puts into the stream to the file; the target is
// replaced only when everything was written.
bool WriteFile(std::u16string_view fileName, const std::function<void(TStream&)>& write) {
    std::unique_ptr<TFileStream> file(TryCreateFileStream(fileName));
    if (!file) return false;
    try {
        write(*file);
        // Closing belongs inside the try: an exception thrown here also leads to Abandon and a
        // false result.
        file->Close();
        return true;
    } catch (const std::exception&) {
        file->Abandon();
        return false;
    }
}

bool WriteBytes(std::u16string_view fileName, const std::vector<uint8_t>& bytes) {
    // Refused before a stream is created, so empty data cannot replace an existing file.
    if (bytes.empty()) return false;
    return WriteFile(fileName, [&](TStream& s) { s.WriteBuffer(bytes.data(), int32_t(bytes.size())); });
}

// The picture's own bytes when it is of the kind.
bool OwnData(TDocGraphic& picture, uint8_t kind, std::vector<uint8_t>& bytes) {
    // A metafile that came from a WMF does not count as own data, so saving it as EMF goes through
    // MetafileOf instead of copying its bytes.
    return picture.Kind == kind && !(kind == kPictureMetafile && picture.FromWmf) && picture.ReadData(bytes);
}

// An enhanced metafile holding the picture: its own, else its pixels drawn
// into a new one.
std::unique_ptr<TMetafile> MetafileOf(TDocGraphic& picture) {
    auto metafile = std::make_unique<TMetafile>();
    std::vector<uint8_t> bytes;
    if (picture.Kind == kPictureMetafile && picture.ReadData(bytes)) {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
        // Writing left the position at the end; loading has to start from the first byte.
        stream.SetPosition(0);
        try {
            metafile->LoadFromStream(stream);
            if (!metafile->GetEmpty()) return metafile;
        } catch (const std::exception&) {}
        // A load that failed or gave an empty metafile may have left something behind, so the
        // drawing below starts with a new object.
        metafile = std::make_unique<TMetafile>();
    }
    std::unique_ptr<TBitmap> bitmap = picture.CreateBitmap();
    if (!bitmap || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return nullptr;
    metafile->SetPixelSize(bitmap->GetWidth(), bitmap->GetHeight());
    {
        // The inner block destroys the canvas, and so ends the drawing, before the metafile is
        // examined and returned.
        TMetafileCanvas canvas(metafile.get(), nullptr);
        canvas.StretchDraw(RECT{0, 0, bitmap->GetWidth(), bitmap->GetHeight()}, bitmap.get());
    }
    return metafile->GetEmpty() ? nullptr : std::move(metafile);
}

}  // namespace

std::u16string_view PictureTypeExtension(int32_t type) {
    // The order must match the type codes, as the code is the index: 3 gives ".jpg", 5 gives
    // ".png". A code outside 0 to 6 falls back to ".png".
    static constexpr std::u16string_view kExtensions[] = {u".bmp", u".emf", u".wmf", u".jpg",
                                                          u".gif", u".png", u".svg"};
    return type >= 0 && type < int32_t(std::size(kExtensions)) ? kExtensions[type] : u".png";
}

bool SavePictureAs(TDocGraphic& picture, std::u16string_view fileName, int32_t type) {
    std::vector<uint8_t> bytes;
    try {
        // This first switch settles what needs no bitmap. A case that breaks goes on to the pixel
        // conversion below, while an unknown type returns before any file is opened.
        switch (type) {
            case kPictureFileSvg: return OwnData(picture, kPictureSvg, bytes) && WriteBytes(fileName, bytes);
            case kPictureFileJpeg:
                // Copying the original bytes avoids compressing a JPEG a second time.
                if (OwnData(picture, kPictureJpeg, bytes)) return WriteBytes(fileName, bytes);
                break;
            case kPictureFilePng:
                if (OwnData(picture, kPicturePng, bytes)) return WriteBytes(fileName, bytes);
                break;
            case kPictureFileEmf:
            case kPictureFileWmf: {
                // Only EMF has this shortcut; WMF is always written from a loaded or newly drawn
                // metafile.
                if (type == kPictureFileEmf && OwnData(picture, kPictureMetafile, bytes))
                    return WriteBytes(fileName, bytes);
                std::unique_ptr<TMetafile> metafile = MetafileOf(picture);
                if (!metafile) return false;
                metafile->Enhanced = type == kPictureFileEmf ? 1 : 0;
                return WriteFile(fileName, [&](TStream& s) { metafile->SaveToStream(s); });
            }
            // These two have no own-data shortcut: even a picture that is already a GIF is made
            // again from its pixels.
            case kPictureFileBmp:
            case kPictureFileGif: break;
            default: return false;
        }
        // The rest is made from the picture's pixels.
        std::unique_ptr<TBitmap> bitmap = picture.CreateBitmap();
        if (!bitmap || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return false;
        switch (type) {
            case kPictureFileBmp: return WriteFile(fileName, [&](TStream& s) { bitmap->WriteBMP(s, false); });
            case kPictureFileJpeg: {
                TJPEGImage jpeg;
                jpeg.Assign(bitmap.get());
                return WriteFile(fileName, [&](TStream& s) { jpeg.SaveToStream(s); });
            }
            case kPictureFileGif: {
                TGIFImage gif;
                gif.Assign(bitmap.get());
                return WriteFile(fileName, [&](TStream& s) { gif.SaveToStream(s); });
            }
            case kPictureFilePng: {
                TPNGImage png;
                png.Assign(bitmap.get());
                return WriteFile(fileName, [&](TStream& s) { png.SaveToStream(s); });
            }
            default: return false;
        }
    } catch (const std::exception&) {
        // Catches failures of reading and converting; those raised while writing are already
        // turned into false by WriteFile.
        return false;
    }
}

TPictureNaming& PictureNaming() {
    static TPictureNaming naming;
    return naming;
}

namespace {

std::u16string NumberedName(const std::u16string& folder, const TPictureNaming& naming, int32_t type) {
    // Digits is a minimum width: 7 with 3 digits gives "007", while 100 with 2 digits stays "100".
    std::u16string number = FormatW(u"%d", {naming.Number});
    while (int32_t(number.size()) < naming.Digits) number.insert(number.begin(), u'0');
    return folder + naming.Prefix + number + std::u16string(PictureTypeExtension(type));
}

// The chosen name's stem: trailing digits become the running number and
// its digit count, the text before them the prefix; a stem without digits
// is the prefix and the numbering starts at 1.
void TakeNaming(std::u16string_view stem, TPictureNaming& naming) {
    size_t digits = 0;
    // At most nine digits are taken, so the number fits an int32_t. "Photo007" gives prefix
    // "Photo", number 7 and 3 digits; in "1234567890" the leading 1 stays in the prefix.
    while (digits < stem.size() && digits < 9 && stem[stem.size() - 1 - digits] >= u'0' &&
           stem[stem.size() - 1 - digits] <= u'9')
        ++digits;
    if (digits > 0) {
        int32_t number = 0;
        for (size_t i = stem.size() - digits; i < stem.size(); ++i) number = number * 10 + (stem[i] - u'0');
        naming.Prefix = std::u16string(stem.substr(0, stem.size() - digits));
        naming.Number = number;
        naming.Digits = int32_t(digits);
    } else {
        naming.Prefix = std::u16string(stem);
        // The first file keeps its bare name and counts as number 1, so after "Cat.png" the next
        // candidate is "Cat2.png".
        naming.Number = 1;
        naming.Digits = 1;
    }
}

}  // namespace

int32_t SavePictures(TDoc& doc) {
    TList list;
    CollectSelectedShapes(doc, &list, nullptr, kShapesSelectedToo | kShapesPictures);
    std::vector<TShape*> pictures;
    // Shapes without picture data are dropped here, so Graphic can be dereferenced freely below.
    for (int32_t i = 0; i < list.Count; ++i)
        if (TShape* shape = list.ItemAs<TShape>(i); shape && shape->Graphic && shape->Graphic->HasData())
            pictures.push_back(shape);
    if (pictures.empty() || !ChoosePictureFileName) return 0;
    const bool svg =
            std::all_of(pictures.begin(), pictures.end(), [](TShape* s) { return s->Graphic->Kind == kPictureSvg; });
    TPictureNaming& naming = PictureNaming();
    TPictureSaveRequest request;
    request.SvgAllowed = svg;
    request.Type = svg ? kPictureFileSvg : kPictureFilePng;
    request.FileName = NumberedName(u"", naming, request.Type);
    if (!ChoosePictureFileName(request) || request.FileName.empty()) return 0;
    // SavePictureAs refuses SVG for other kinds of picture, so a mixed selection is written as
    // PNG.
    if (request.Type == kPictureFileSvg && !svg) request.Type = kPictureFilePng;
    const size_t slash = request.FileName.find_last_of(u'/');
    // The folder keeps its final slash, because NumberedName joins the parts without adding one.
    const std::u16string folder = slash == std::u16string::npos ? u"" : request.FileName.substr(0, slash + 1);
    std::u16string stem = request.FileName.substr(folder.size());
    // Only the last extension is cut: "a.b.png" leaves "a.b". A dot at the very start is part of
    // the name.
    if (const size_t dot = stem.find_last_of(u'.'); dot != std::u16string::npos && dot > 0) stem.resize(dot);
    // The pattern is taken before the first save, so it stays changed even when that save fails.
    TakeNaming(stem, naming);
    if (!SavePictureAs(*pictures[0]->Graphic, request.FileName, request.Type)) return 0;
    int32_t saved = 1;
    // The others follow under the next free numbers.
    for (size_t i = 1; i < pictures.size(); ++i) {
        std::u16string name;
        for (int32_t tries = 0; tries < 100000; ++tries) {
            // The number rises before the test, so the search starts after the previous picture's
            // number. With "Img1.png" chosen and "Img2.png" already there, the second picture
            // becomes "Img3.png".
            ++naming.Number;
            name = NumberedName(folder, naming, request.Type);
            if (!Exists(name)) break;
        }
        // A picture that fails is not counted, but its number stays used and the rest still
        // follow.
        if (SavePictureAs(*pictures[i]->Graphic, name, request.Type)) ++saved;
    }
    // Moves past the last number used, so the next proposal after "Img3.png" is number 4.
    ++naming.Number;
    PlayEventSound(kSoundSaveDocument);
    return saved;
}

}  // namespace vlx
