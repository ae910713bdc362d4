#pragma once
// Pictures of Word binary files: the inline picture blocks of the "Data"
// stream (a PICF header and OfficeArt records), the drawing group of the
// table stream (DggInfo) with the floating shapes' anchors (FSPA), and the
// BLIPs that hold the picture bytes. Reading turns them into the model's
// shapes; writing builds them from the model's shapes with TEscherRecord.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/office/doc/officeart.h"
#include "foundation/memory.h"

namespace vlx {

class TDoc;
class TShape;

// The most bytes an inflated metafile may take.
inline constexpr size_t kMaxWordMetafileBytes = size_t(64) << 20;
// The most pixels a DIB picture may have.
inline constexpr int64_t kMaxWordDibPixels = int64_t(1) << 26;
// Shapes per shape id cluster of a drawing.
inline constexpr int32_t kShapeIdCluster = 1024;

// A shape of a drawing as its records describe it.
struct TOfficeArtShape {
    uint32_t Spid = 0;
    int32_t ShapeType = 0;
    int32_t BlipId = 0;  // 1-based index of its FBSE, 0 none
    int32_t TextId = -1;
    int32_t LockAspect = -1;                         // 1 locked, 0 not, -1 not given
    std::vector<std::pair<int32_t, int32_t>> Props;  // the simple properties the model keeps
    std::u16string Name;
    std::vector<uint8_t> WrapPolygon;  // the vertex array without its 6-byte header
};

// Walks the records for the shape: SpgrContainer and SpContainer records
// are entered, others skipped. With spid above 0 only the OPT records that
// follow the FSP of that spid (and of shape type 75 when pictureOnly) are
// taken; with spid 0 every OPT record. The FBSE records met are added to
// blips when it is given. True when the shape was found (spid 0: always).
bool ReadShapeProperties(const std::vector<std::unique_ptr<TEscherRecord>>& records, uint32_t spid, bool pictureOnly,
                         TOfficeArtShape& shape, std::vector<const TEscherRecord*>* blips);

// A picture as the model keeps it.
struct TBlipPicture {
    uint8_t Kind = 255;  // the model's picture kinds
    bool FromWmf = false;
    int32_t ExtentX = 0;  // a metafile's size in hundredths of a millimetre
    int32_t ExtentY = 0;
    std::vector<uint8_t> Data;
};

// The picture of an FBSE: its BLIP follows the FBSE's own 36 bytes and name
// or, when delayed is given and foDelay is set, lies in delayed at foDelay.
// False for another BLIP type, data that do not fit or do not inflate, and
// a DIB that is not a sound bitmap.
bool ReadBlip(const TEscherRecord& fbse, std::span<const uint8_t> delayed, TBlipPicture& picture);

// Gives the shape the picture with its natural size (twips) and its scale
// (percent). False when the picture does not load; the shape is then left
// as it was.
bool LoadWordPicture(TBlipPicture& picture, TShape& shape, int32_t width, int32_t height, int32_t scaleX,
                     int32_t scaleY);

// Stores the properties read into the shape's properties.
void ApplyOfficeArtShape(const TOfficeArtShape& read, TShape& shape);

// The inline picture block at location of "Data": a new shape (not yet
// added to the document), or none when there is no picture (mm 98 or 99, a
// shape without picture, a damaged block).
std::unique_ptr<TShape> ReadInlinePicture(TDoc* doc, std::span<const uint8_t> data, uint32_t location);

// The drawing group of a Word 97 file, read once.
class TWordDrawings {
public:
    // Parses DggInfo: the FBSEs of its BStoreContainer, and the drawings
    // (main text 0, headers 1) behind their one-byte labels. Bytes that do
    // not start a record are skipped one at a time.
    void Load(std::span<const uint8_t> dggInfo);
    // The shape with the spid in the drawing (with a picture or a text id);
    // false when there is none.
    bool FindShape(uint32_t spid, bool header, TOfficeArtShape& shape) const;
    const TEscherRecord* Blip(int32_t id) const {
        return id >= 1 && size_t(id) <= Blips_.size() ? Blips_[size_t(id) - 1] : nullptr;
    }

private:
    std::vector<std::unique_ptr<TEscherRecord>> Records_;
    std::vector<const TEscherRecord*> Blips_;
    const TEscherRecord* Drawing_[2] = {nullptr, nullptr};
};

// A floating shape's anchor record (FSPA, 26 bytes).
struct TFspa {
    uint32_t Spid = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Bx = 0, By = 0, Wrap = 0, WrapSide = 0;
    bool BelowText = false;
    int32_t TextBoxes = 0;
};
TFspa ParseFspa(std::span<const uint8_t> bytes);
// Appends the anchor record of the shape with the spid.
void WriteFspa(const TShape& shape, uint32_t spid, TMemory& out);

// ---- writing

// The bytes and the BLIP type of a model picture: JPEG data as JPEG, PNG
// data and anything else as PNG (an SVG picture's PNG rendering).
uint8_t PictureBlipData(TShape& shape, std::vector<uint8_t>& data);

// The spid of the n-th (from 1) floating shape of the main text or of the
// headers, given the main text's count: ids run from 1024 in clusters of
// 1,024; the main drawing takes as many as its shapes need (its group and
// background shapes included), the header drawing the ones after.
uint32_t FloatingShapeId(int32_t n, bool header, int32_t mainCount);

// Appends the inline picture block of the shape to data (PICF, SpContainer,
// FBSE and BLIP); its location is data's size before the call.
void WriteInlineShape(TShape& shape, TMemory& data);

// Builds DggInfo for the floating shapes of the main text and the headers
// (each with its spid from FloatingShapeId in list order); their BLIPs are
// appended to wordDocument, which the FBSEs point into.
void WriteDrawingGroup(std::span<TShape* const> mainShapes, std::span<TShape* const> headerShapes,
                       TMemory& wordDocument, TMemory& dggInfo);

}  // namespace vlx
