// Content streams and the byte walks over paragraph text.

#include "document/content_stream.h"

#include "document/paragraph.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// The size of the item at `at` of raw bytes, checked: 2 for a code unit,
// kEscapeSize for a whole escape with a known code.
int32_t CheckedItemSize(const uint8_t* data, int32_t size, int32_t at) {
    if (at > size - 2) throw EContentStream();
    const uint16_t u = ReadUnit(data + at);
    if (u > 1) return 2;
    if (u == 1 || at > size - kEscapeSize || ReadUnit(data + at + 7) != 1 || EscapeCode(data + at) > kLastEscapeCode)
        throw EContentStream();
    return kEscapeSize;
}

// The items that end a paragraph's text: its paragraph mark, a section
// break, a table cell's mark or a row's end.
bool EndsParagraph(const uint8_t* escape) {
    switch (EscapeCode(escape)) {
        case kEscSpecialChar: return (EscapeValue(escape) & 0xFF) == kCharParEnd;
        case kEscSectionBreak:
        case kEscCellEnd:
        case kEscRowEnd: return true;
        default: return false;
    }
}

}  // namespace

int32_t CountTextPositions(const uint8_t* data, int32_t size, bool forStream) {
    int32_t positions = 0;
    for (int32_t at = 0; at < size;) {
        const int32_t n = CheckedItemSize(data, size, at);
        if (n == 2) {
            const uint16_t u = ReadUnit(data + at);
            if (forStream && (u == kStreamParBreak || u == kStreamParFormat)) throw EContentStream();
            ++positions;
        } else if (IsPositionCode(EscapeCode(data + at))) {
            ++positions;
        }
        at += n;
    }
    return positions;
}

void SplitContentStream(const TMemory& stream, std::vector<TStreamSegment>& segments) {
    segments.clear();
    const uint8_t* data = stream.Data;
    const int32_t size = stream.Size;
    TStreamSegment current;
    // The segment's last position so far ends a paragraph: only escapes
    // without a position may follow it, up to the break.
    bool ended = false;
    for (int32_t at = 0; at < size;) {
        const int32_t n = CheckedItemSize(data, size, at);
        if (n == 2) {
            const uint16_t u = ReadUnit(data + at);
            if (u == kStreamParFormat) throw EContentStream();
            if (u == kStreamParBreak) {
                // A paragraph without its end would have no mark to stand
                // on (an empty one no position at all).
                if (!ended) throw EContentStream();
                ended = false;
                current.End = at;
                at += 2;
                if (at <= size - 2 && ReadUnit(data + at) == kStreamParFormat) {
                    if (at > size - kStreamFormatRecordSize) throw EContentStream();
                    current.HasFormat = true;
                    current.Format = LoadParFormat(data + at + 2);
                    at += kStreamFormatRecordSize;
                }
                segments.push_back(current);
                current = TStreamSegment{};
                current.Begin = at;
                continue;
            }
            if (ended) throw EContentStream();
            ++current.Positions;
        } else if (IsPositionCode(EscapeCode(data + at))) {
            if (ended) throw EContentStream();
            ended = EndsParagraph(data + at);
            ++current.Positions;
        }
        at += n;
    }
    // What follows the last break joins the paragraph it goes into, which
    // keeps its own end.
    if (ended) throw EContentStream();
    current.End = size;
    segments.push_back(current);
}

int32_t PosBoundary(const TMemory& text, int32_t pos) {
    if (pos < 0) throw EContentStream("A position lies outside its paragraph");
    if (pos == 0) return 0;
    int32_t count = 0;
    for (int32_t at = 0; at < text.Size;) {
        const int32_t n = ItemSizeAt(text, at);
        if (n == 2 || IsPositionCode(EscapeCode(text.Data + at))) {
            if (++count == pos) return at + n;
        }
        at += n;
    }
    throw EContentStream("A position lies outside its paragraph");
}

bool IsItemBoundary(const TMemory& text, int32_t offset) {
    if (offset < 0 || offset > text.Size) return false;
    int32_t at = 0;
    while (at < offset) at += ItemSizeAt(text, at);
    return at == offset;
}

void CharFormatAtOffset(const TMemory& text, int32_t offset, TCharFormat& format) {
    format = DefaultCharFormat();
    for (int32_t at = 0; at < offset && at < text.Size;) {
        const int32_t n = ItemSizeAt(text, at);
        if (n == kEscapeSize) {
            const uint8_t code = EscapeCode(text.Data + at);
            if (IsAttributeCode(code)) format[code] = EscapeValue(text.Data + at);
        }
        at += n;
    }
}

void AppendStreamBreak(TMemory& stream, const TParFormat* format) {
    if (format)
        AppendParBreakRecord(stream, *format);
    else
        stream.AppendWord(kStreamParBreak);
}

}  // namespace vlx
