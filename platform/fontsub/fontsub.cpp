/*
 * Cuts a font held in memory down to the wanted glyphs and hands the result back in a block from
 * the caller's allocator. CreateFontPackage first checks its arguments and the leading tag, then
 * lets HarfBuzz open the face, fills a subset input with glyph ids or characters, and copies the
 * finished font out. The caller's output variables are written only in the last steps, after every
 * error return. HarfBuzz objects sit in owning pointers, so each early return releases what was
 * built so far.
 */
#include "platform/fontsub/fontsub.h"

#include <hb-subset.h>
#include <hb.h>

#include <cstring>
#include <memory>

namespace vlx::platform {
namespace {

struct TBlobFree {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct TFaceFree {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct TInputFree {
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
using TBlob = std::unique_ptr<hb_blob_t, TBlobFree>;
using TFace = std::unique_ptr<hb_face_t, TFaceFree>;
using TInput = std::unique_ptr<hb_subset_input_t, TInputFree>;

// The array reference takes a four-letter tag plus its terminator, and only the four letters are
// compared, after the size check.
bool StartsWith(const unsigned char* data, ULONG size, const char (&tag)[5]) {
    return size >= 4 && std::memcmp(data, tag, 4) == 0;
}

// Accepts single fonts only; a "ttcf" collection fails here and is recognised separately by the
// caller.
bool IsSfnt(const unsigned char* data, ULONG size) {
    static const unsigned char kTrueType[4] = {0, 1, 0, 0};
    return (size >= 4 && std::memcmp(data, kTrueType, 4) == 0) || StartsWith(data, size, "OTTO") ||
           StartsWith(data, size, "true");
}

// The face has outlines the subsetter can cut: TrueType or compact outlines.
bool HasOutlines(hb_face_t* face) {
    // HarfBuzz returns an empty blob for a table the face lacks, so the length tells presence, not
    // the pointer.
    for (const hb_tag_t tag : {HB_TAG('g', 'l', 'y', 'f'), HB_TAG('C', 'F', 'F', ' '), HB_TAG('C', 'F', 'F', '2')}) {
        TBlob table(hb_face_reference_table(face, tag));
        if (hb_blob_get_length(table.get()) > 0) return true;
    }
    return false;
}

}  // namespace
}  // namespace vlx::platform

ULONG CreateFontPackage(const unsigned char* puchSrcBuffer, ULONG ulSrcBufferSize,
                        unsigned char** ppuchFontPackageBuffer, ULONG* pulFontPackageBufferSize, ULONG* pulBytesWritten,
                        USHORT usFlag, USHORT usTTCIndex, USHORT usSubsetFormat, USHORT /*usSubsetLanguage*/,
                        USHORT /*usSubsetPlatform*/, USHORT /*usSubsetEncoding*/, const USHORT* pusSubsetKeepList,
                        USHORT usSubsetListCount, CFP_ALLOCPROC lpfnAllocate, CFP_REALLOCPROC lpfnReAllocate,
                        CFP_FREEPROC lpfnFree, void* lpvReserved) {
    using namespace vlx::platform;
    // The number added is the argument's position counted from 0: a missing keep list with a
    // nonzero count gives 1100 + 11 = 1111.
    if (!puchSrcBuffer) return ERR_PARAMETER0 + 0;
    if (!ppuchFontPackageBuffer) return ERR_PARAMETER0 + 2;
    if (!pulFontPackageBufferSize) return ERR_PARAMETER0 + 3;
    if (!pulBytesWritten) return ERR_PARAMETER0 + 4;
    // TTFCFP_FLAGS_COMPRESS is left out of the accepted bits, so asking for it ends here with
    // 1105.
    if (usFlag & ~(TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_TTC | TTFCFP_FLAGS_GLYPHLIST)) return ERR_PARAMETER0 + 5;
    if (usSubsetFormat != TTFCFP_SUBSET) return ERR_PARAMETER0 + 7;
    if (usSubsetListCount > 0 && !pusSubsetKeepList) return ERR_PARAMETER0 + 11;
    if (!lpfnAllocate) return ERR_PARAMETER0 + 13;
    if (!lpfnReAllocate) return ERR_PARAMETER0 + 14;
    if (!lpfnFree) return ERR_PARAMETER0 + 15;
    if (lpvReserved) return ERR_PARAMETER0 + 16;
    if (ulSrcBufferSize < 12) return ERR_READOUTOFBOUNDS;

    // The flag and the data must agree both ways: a collection without TTFCFP_FLAGS_TTC is refused
    // just as a single font with it. A single font has only face 0.
    const bool collection = StartsWith(puchSrcBuffer, ulSrcBufferSize, "ttcf");
    if (usFlag & TTFCFP_FLAGS_TTC) {
        if (!collection) return ERR_NOT_TTC;
    } else {
        if (collection) return ERR_FORMAT;
        if (!IsSfnt(puchSrcBuffer, ulSrcBufferSize)) return ERR_FORMAT;
        if (usTTCIndex != 0) return ERR_INVALID_TTC_INDEX;
    }

    // The blob borrows the caller's buffer without copying it, so the buffer must stay unchanged
    // until the function returns.
    TBlob source(hb_blob_create(reinterpret_cast<const char*>(puchSrcBuffer), ulSrcBufferSize, HB_MEMORY_MODE_READONLY,
                                nullptr, nullptr));
    // On failure HarfBuzz hands back its empty blob rather than null, hence the length test.
    if (!source || hb_blob_get_length(source.get()) == 0) return ERR_MEM;
    if (usTTCIndex >= hb_face_count(source.get())) return collection ? ERR_INVALID_TTC_INDEX : ERR_FORMAT;
    TFace face(hb_face_create(source.get(), usTTCIndex));
    const unsigned glyphCount = face ? hb_face_get_glyph_count(face.get()) : 0;
    if (glyphCount == 0 || !HasOutlines(face.get())) return ERR_FORMAT;

    TInput input(hb_subset_input_create_or_fail());
    if (!input) return ERR_MEM;
    // Glyph ids stay those of the source: text already turned into glyph ids
    // must draw with the subset as with the whole font.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    // Both sets belong to the input and go away with it; they must not be destroyed here.
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    hb_set_add(glyphs, 0);
    // Without the subset flag the keep list is ignored, even with TTFCFP_FLAGS_GLYPHLIST set. The
    // count was found nonzero above, so the last id cannot wrap: 300 glyphs keep 0 to 299.
    if (!(usFlag & TTFCFP_FLAGS_SUBSET)) {
        hb_set_add_range(glyphs, 0, glyphCount - 1);
    } else if (usFlag & TTFCFP_FLAGS_GLYPHLIST) {
        for (USHORT i = 0; i < usSubsetListCount; ++i)
            if (pusSubsetKeepList[i] < glyphCount) hb_set_add(glyphs, pusSubsetKeepList[i]);
    } else {
        // These are character codes; HarfBuzz finds their glyphs through the font's cmap while
        // subsetting.
        for (USHORT i = 0; i < usSubsetListCount; ++i) hb_set_add(unicodes, pusSubsetKeepList[i]);
    }
    // Adding to a set reports no error by itself; a failed allocation is remembered in the set and
    // asked for once here.
    if (!hb_set_allocation_successful(glyphs) || !hb_set_allocation_successful(unicodes)) return ERR_MEM;

    TFace subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset) return ERR_GENERIC;
    // The bytes belong to this blob, so it has to live until the copy below is done.
    TBlob packed(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* bytes = hb_blob_get_data(packed.get(), &length);
    if (!bytes || length == 0) return ERR_GENERIC;

    unsigned char* out = *ppuchFontPackageBuffer;
    // A null block is allocated, one too small is reallocated, and one large enough is reused. For
    // a package of 5000 bytes, a block of 4000 grows and a block of 6000 stays.
    if (!out) {
        out = static_cast<unsigned char*>(lpfnAllocate(length));
    } else if (*pulFontPackageBufferSize < length) {
        out = static_cast<unsigned char*>(lpfnReAllocate(out, length));
    }
    if (!out) return ERR_MEM;
    std::memcpy(out, bytes, length);
    // This value is the block's capacity, so a reused block of 6000 bytes keeps 6000 while
    // pulBytesWritten says 5000. The second test covers a reallocation that returned the same
    // address.
    if (out != *ppuchFontPackageBuffer || *pulFontPackageBufferSize < length) *pulFontPackageBufferSize = length;
    *ppuchFontPackageBuffer = out;
    *pulBytesWritten = length;
    return NO_ERROR;
}
