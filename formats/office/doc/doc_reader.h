#pragma once
// The Word binary reader's shared pieces: the FIB, the property records
// and the conversions of Word values into the model's.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/office/doc/doc_bytes.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TSection;

// The FIB's product field (FibRgLw97, where Word kept the product that
// last saved the file) holds this value in the files our writer writes.
inline constexpr size_t kFibProductOffset = 0x48;
inline constexpr uint32_t kOwnWordProduct = 0x584C5605;

// What the reader takes from the FIB.
struct TWordFib {
    bool Word97 = false;
    bool OwnFile = false;  // written by our writer
    bool Complex = false;
    bool Encrypted = false;
    bool TableOne = false;  // fWhichTblStm
    uint16_t Lid = 0x0409;
    uint32_t FcMin = 0;
    uint32_t StoryLength[7]{};  // main, footnotes, headers, annotations, endnotes, text boxes, header text boxes
    // fc/lcb pairs by what they locate.
    enum TPair : int32_t {
        kStshf,
        kFndRef,
        kFndTxt,
        kSed,
        kHdd,
        kBteChpx,
        kBtePapx,
        kFfn,
        kFldMom,
        kFldHdr,
        kFldFtn,
        kBkmk,
        kBkf,
        kBkl,
        kDop,
        kAssoc,
        kClx,
        kEndRef,
        kEndTxt,
        kFldEdn,
        kLst,
        kLfo,
        kSpaMom,
        kSpaHdr,
        kDggInfo,
        kTxbxTxt,
        kHdrTxbxTxt,
        kPairCount
    };
    uint32_t Fc[kPairCount]{};
    uint32_t Lcb[kPairCount]{};
};

// Parses the FIB; EWordFormat when it is too short for its version.
TWordFib ParseWordFib(const TDocBytes& fib);

// The total length of the sprm at `at` in a property list (opcode
// included): Word 97 opcodes of two bytes, Word 6 opcodes of one. 0 when
// the length cannot be known (an unknown Word 6 opcode).
size_t WordSprmLength(const TDocBytes& grpprl, size_t at, bool word97);

// Colour of a Word palette index: 1..16 the 16 colours, others automatic.
int32_t WordIcoColor(int32_t ico);

// Page-number kinds and section breaks.
int32_t WordNfcToPageNumberKind(int32_t nfc);
int32_t PageNumberKindToWordNfc(int32_t kind);
int32_t SectionBreakToBkc(int32_t kind);

}  // namespace vlx
