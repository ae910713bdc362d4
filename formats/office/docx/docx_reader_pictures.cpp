// The DOCX reader's pictures: DrawingML pictures (w:drawing, in line or
// floating) and VML pictures (w:pict, w:object) become picture shapes made
// from the package's entries in memory; linked pictures become
// INCLUDEPICTURE fields and nothing is fetched.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "formats/office/docx/docx_reader_state.h"
#include "formats/office/zip/zip.h"
#include "formats/picture_pixels.h"
#include "foundation/exception.h"
#include "foundation/streams.h"
#include "graphics/pictures/graphics.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"

namespace vlx {

namespace {

// The largest picture entry read, and the picture bytes one read takes in
// all (an entry used many times counts each time).
constexpr uint32_t kMaxPictureBytes = 64u << 20;
// Eight entries of 64 MiB reach this total exactly and pass, because the test against it is a
// strict greater-than; a ninth picture is refused.
constexpr int64_t kMaxPictureTotal = int64_t(512) << 20;
// Eight times 31680 twips at 635 EMU to the twip, 160,934,400 EMU in all. The bound keeps later
// arithmetic small: multiplied by 1440 in ScaleOf it stays far inside int64_t, and divided by 635
// it fits an int32_t.
constexpr int64_t kMaxEmu = int64_t(31680) * 635 * 8;
constexpr size_t kMaxWrapPoints = 4096;

// The length test must come first, because std::equal reads as many bytes from d as the signature
// has.
bool StartsWith(const std::vector<uint8_t>& d, std::initializer_list<uint8_t> bytes) {
    if (d.size() < bytes.size()) return false;
    return std::equal(bytes.begin(), bytes.end(), d.begin());
}

// Searches the first 1024 bytes for the tag, so an XML declaration or a comment may stand before
// it. A root element that starts later is not found.
bool LooksLikeSvg(const std::vector<uint8_t>& d) {
    const std::string_view head(reinterpret_cast<const char*>(d.data()), std::min<size_t>(d.size(), 1024));
    return head.find("<svg") != std::string_view::npos;
}

// An attribute as a whole number held within plus or minus kMaxEmu. Absent, empty or malformed
// text gives 0, so a caller that must tell absent from zero has to test FindAttr itself.
int64_t Int64Attr(const TXML& node, std::string_view name) {
    const char16_t* text = node.FindAttr(name);
    if (!text) return 0;
    std::string digits;
    // A character beyond ASCII becomes '?', which makes the parse stop early and the result 0,
    // where a plain narrowing cast could have turned it into a digit.
    for (; *text && digits.size() < 24; ++text) digits.push_back(*text > 0x7F ? '?' : char(*text));
    int64_t v = 0;
    const char* first = digits.data();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over.
    if (!digits.empty() && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, digits.data() + digits.size(), v);
    // The whole text must be consumed: "12px" gives 0, not 12. A number too large for int64_t also
    // gives 0 and not the limit.
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return 0;
    return std::clamp<int64_t>(v, -kMaxEmu, kMaxEmu);
}

// A scale in percent from a size in EMU and the natural size in twips, to
// the nearest percent (a size written from a scale gives that scale back); a
// natural size of 0 keeps 100 %.
int32_t ScaleOf(int64_t emu, int32_t natural) {
    // Also keeps the division below from having a zero divisor.
    if (natural <= 0 || emu <= 0) return 100;
    // A twip is 635 EMU, and 9144 / 1440 is 6.35, so the quotient comes out in percent. For a
    // natural size of 1440 twips and 457200 EMU, 658,368,000 / 13,167,360 gives 50. Adding half
    // the divisor first rounds to the nearest; the result is held to 1 to 1000.
    const int64_t whole = int64_t(natural) * 9144;
    return int32_t(std::clamp<int64_t>((emu * 1440 + whole / 2) / whole, 1, 1000));
}

// The picture shape of the entry's bytes; null when they are no picture
// this program reads.
TShape* ShapeOfBytes(TDocxReadState& s, std::vector<uint8_t>& bytes) {
    // Kind, size and ok are settled before a shape is made, so unknown bytes or a picture whose
    // size can't be read leave the document untouched.
    uint8_t kind = kPictureNone;
    bool wmf = false;
    int32_t width = 0, height = 0;
    bool ok = false;
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G'})) {
        kind = kPicturePng;
        ok = PixelSizeOf<TPNGImage>(bytes, width, height);
    } else if (StartsWith(bytes, {0xFF, 0xD8, 0xFF})) {
        kind = kPictureJpeg;
        ok = PixelSizeOf<TJPEGImage>(bytes, width, height);
    } else if (bytes.size() > 44 && bytes[40] == ' ' && bytes[41] == 'E' && bytes[42] == 'M' && bytes[43] == 'F') {
        kind = kPictureMetafile;
        ok = PixelSizeOf<TMetafile>(bytes, width, height);
    } else if (StartsWith(bytes, {0xD7, 0xCD, 0xC6, 0x9A}) || StartsWith(bytes, {1, 0, 9, 0}) ||
               StartsWith(bytes, {2, 0, 9, 0})) {
        kind = kPictureMetafile;
        wmf = true;
        ok = PixelSizeOf<TMetafile>(bytes, width, height);
    } else if (LooksLikeSvg(bytes)) {
        // Tried last, because it looks for text anywhere in the first kilobyte while the tests
        // above match fixed positions.
        kind = kPictureSvg;
        ok = PixelSizeOf<TSVGImage>(bytes, width, height);
    }
    if (!ok) return nullptr;
    auto shape = std::make_unique<TShape>(&s.Doc);
    TDocGraphic& graphic = *shape->Graphic;
    if (!graphic.AssignData(bytes)) return nullptr;
    graphic.Kind = kind;
    graphic.FromWmf = wmf ? 1 : 0;
    shape->PictureWidth = width;
    shape->PictureHeight = height;
    // Pixels become twips at 96 to the inch, 1440 / 96 = 15, so 100 pixels give 1500 twips. The
    // product is formed in 64 bits and capped, since a very wide picture would overflow an
    // int32_t. SetScales measures against these values.
    shape->Props.NaturalWidth = int32_t(std::min<int64_t>(int64_t(width) * 15, INT32_MAX));
    shape->Props.NaturalHeight = int32_t(std::min<int64_t>(int64_t(height) * 15, INT32_MAX));
    if (s.InHeaderFooter) shape->Layer = kShapeLayerHeaderFooter;
    return s.Doc.AddShape(std::move(shape));
}

// A linked picture: an INCLUDEPICTURE field naming its target, with a
// space as its result. The target is quoted so that nothing in it reads as
// a switch.
void AppendPictureLink(TDocxReadState& s, std::u16string target) {
    // Each pass replaces three characters with one, so the loop ends. Other percent escapes stay
    // as they are.
    for (size_t at; (at = target.find(u"%20")) != std::u16string::npos;) target.replace(at, 3, u" ");
    std::u16string escaped;
    EscapeFieldArgument(target, escaped);
    // The order matters: the field is created first, then its one-space result is appended, then
    // the end code with the field's handle. If no field comes back, the space stays as plain text
    // and no end code is written.
    TField* field = CreateFieldFromInstruction(s.Read, u"INCLUDEPICTURE \"" + escaped + u"\"");
    AppendChar(s.Read, u' ');
    if (!field) return;
    s.Read.Par->AppendCode(kEscFieldEnd, int32_t(field->Handle));
    // The end code is already in the paragraph, so the field must no longer be listed as open.
    s.Read.OpenFields.Remove(field);
}

void SetScales(TShape& shape, int64_t cx, int64_t cy) {
    // A size of 0 means that none was given, and the scale is then left as it was. NaturalWidth
    // and NaturalHeight must be set before this runs.
    if (cx > 0) shape.Props.ScaleX = ScaleOf(cx, shape.Props.NaturalWidth);
    if (cy > 0) shape.Props.ScaleY = ScaleOf(cy, shape.Props.NaturalHeight);
}

// A size of a VML style ("72pt", "1in") in EMU; 0 when absent.
int64_t VmlStyleSize(std::u16string_view style, std::u16string_view name) {
    // Walks the items between semicolons. The first item with the wanted name decides, even if its
    // value is unusable and gives 0. Names are compared exactly, without trimming spaces.
    for (size_t start = 0; start < style.size();) {
        size_t end = style.find(u';', start);
        if (end == std::u16string_view::npos) end = style.size();
        const std::u16string_view item = style.substr(start, end - start);
        // Moved on before the test below, so that its continue can't repeat the same item.
        start = end + 1;
        const size_t colon = item.find(u':');
        if (colon == std::u16string_view::npos || item.substr(0, colon) != name) continue;
        const std::u16string_view value = item.substr(colon + 1);
        // The last two characters are taken as the unit, so a value needs at least three to hold a
        // number.
        if (value.size() <= 2) return 0;
        std::string number;
        for (const char16_t c : value.substr(0, value.size() - 2)) number.push_back(c > 0x7F ? '?' : char(c));
        double v = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
        if (ec != std::errc() || v <= 0) return 0;
        // A point is 12700 EMU and an inch is 72 points: "72pt" and "1in" both give 914400.
        double emu = v * 12700 * (value.substr(value.size() - 2) == u"in" ? 72 : 1);
        return int64_t(std::min<double>(emu, double(kMaxEmu)));
    }
    return 0;
}

void ReadWrap(TShapeProps& props, const TXML& anchor) {
    // Stands when the anchor has none of the wrap elements below.
    props.WrapType = 2;
    static constexpr std::pair<const char*, int32_t> kWraps[] = {{"wp:wrapThrough", 5},
                                                                 {"wp:wrapTight", 4},
                                                                 {"wp:wrapNone", 3},
                                                                 {"wp:wrapSquare", 2},
                                                                 {"wp:wrapTopAndBottom", 1}};
    // The first name in table order that the anchor holds decides, and the return below ends the
    // search there.
    for (const auto& [name, kind] : kWraps) {
        const TXML* wrap = anchor.Child(name);
        if (wrap->IsNull()) continue;
        props.WrapType = kind;
        if (const char16_t* side = wrap->FindAttr("wrapText")) {
            const std::u16string_view t(side);
            // Any other value of the attribute, such as bothSides, gives 0.
            props.WrapSide = t == u"left" ? 1 : t == u"right" ? 2 : t == u"largest" ? 3 : 0;
        }
        const TXML* polygon = wrap->Child("wp:wrapPolygon");
        // Points skipped below don't use up the limit, which counts the points stored.
        for (int32_t i = 0; i < polygon->ChildCount() && props.WrapPolygon.size() < kMaxWrapPoints; ++i) {
            const TXML* point = polygon->ChildAt(i);
            if (point->Name != "wp:lineTo" || !point->FindAttr("x") || !point->FindAttr("y")) continue;
            props.WrapPolygon.push_back({int32_t(std::clamp<int64_t>(Int64Attr(*point, "x"), 0, 21600)),
                                         int32_t(std::clamp<int64_t>(Int64Attr(*point, "y"), 0, 21600))});
        }
        return;
    }
}

// Sets the position, the bounds in twips and the wrap distances. On both axes an alignment wins
// over an offset, and an axis with neither keeps its bounds.
void ReadPosition(TShape& shape, const TXML& anchor, int64_t cx, int64_t cy) {
    TShapeProps& props = shape.Props;
    bool hasLeft = false, hasTop = false;
    const TXML* h = anchor.Child("wp:positionH");
    if (!h->IsNull()) {
        if (const TXML* align = h->Child("wp:align"); !align->IsNull()) {
            const std::u16string_view a(align->Text);
            // Any text not listed, not just "outside", falls to 5. The edge is set to 0 below, so
            // the bounds then carry the width alone.
            props.SetValue(kSpPosH, a == u"left" ? 1 : a == u"center" ? 2 : a == u"right" ? 3 : a == u"inside" ? 4 : 5);
            props.Bounds.Left = 0;
            hasLeft = true;
        } else if (const TXML* offset = h->Child("wp:posOffset"); !offset->IsNull()) {
            // EMU to twips: an offset of 914400 gives 1440. The clamp comes before the narrowing
            // to int32_t, so a huge offset can't wrap round.
            props.Bounds.Left = int32_t(std::clamp<int64_t>(offset->TextAsInt(0) / 635, -31680, 31680 * 2));
            hasLeft = true;
        }
        if (const char16_t* from = h->FindAttr("relativeFrom")) {
            static constexpr const char16_t* kFrom[] = {u"margin",       u"page",         u"column",
                                                        u"character",    u"leftMargin",   u"rightMargin",
                                                        u"insideMargin", u"outsideMargin"};
            // The index in the table is the stored value, so the order of the names matters:
            // "column" gives 2. An unknown name leaves the property unset.
            for (int32_t i = 0; i < 8; ++i)
                if (std::u16string_view(from) == kFrom[i]) props.SetValue(kSpPosRelH, i);
        }
    }
    const TXML* v = anchor.Child("wp:positionV");
    if (!v->IsNull()) {
        if (const TXML* align = v->Child("wp:align"); !align->IsNull()) {
            const std::u16string_view a(align->Text);
            props.SetValue(kSpPosV, a == u"top" ? 1 : a == u"center" ? 2 : a == u"bottom" ? 3 : a == u"inside" ? 4 : 5);
            props.Bounds.Top = 0;
            hasTop = true;
        } else if (const TXML* offset = v->Child("wp:posOffset"); !offset->IsNull()) {
            props.Bounds.Top = int32_t(std::clamp<int64_t>(offset->TextAsInt(0) / 635, -31680, 31680 * 2));
            hasTop = true;
        }
        if (const char16_t* from = v->FindAttr("relativeFrom")) {
            // Differs from the horizontal table in entries 2 to 5; the index is again the stored
            // value.
            static constexpr const char16_t* kFrom[] = {u"margin",       u"page",         u"paragraph",
                                                        u"line",         u"topMargin",    u"bottomMargin",
                                                        u"insideMargin", u"outsideMargin"};
            for (int32_t i = 0; i < 8; ++i)
                if (std::u16string_view(from) == kFrom[i]) props.SetValue(kSpPosRelV, i);
        }
    }
    // Computed after the edge is known. An axis without a position gets no far edge from the
    // extent either.
    if (hasLeft) props.Bounds.Right = props.Bounds.Left + int32_t(cx / 635);
    if (hasTop) props.Bounds.Bottom = props.Bounds.Top + int32_t(cy / 635);
    static constexpr std::pair<const char*, int32_t> kDistances[] = {{"distL", kSpWrapDistLeft},
                                                                     {"distT", kSpWrapDistTop},
                                                                     {"distR", kSpWrapDistRight},
                                                                     {"distB", kSpWrapDistBottom}};
    // Set only when the attribute is present, so a missing distance isn't stored as an explicit 0.
    // The values stay in EMU, unlike the bounds.
    for (const auto& [name, id] : kDistances)
        if (anchor.FindAttr(name))
            props.SetValue(id, int32_t(std::clamp<int64_t>(Int64Attr(anchor, name), 0, kMaxEmu)));
}

// Ties field and shape to each other, then writes the field's start and end codes side by side
// with the same handle, so the anchor encloses no text.
void AnchorShape(TDocxReadState& s, TShape& shape) {
    TField* anchor = s.Doc.AdoptField(CreateFieldOfClass(kFieldShapeAnchor));
    anchor->Object = &shape;
    shape.AnchorField = anchor;
    s.Read.Par->AppendCode(kEscFieldStart, int32_t(anchor->Handle));
    s.Read.Par->AppendCode(kEscFieldEnd, int32_t(anchor->Handle));
}

// A VML horizontal rule (o:hr): a shape with no picture, its width given
// or a share of the column, its height, alignment and colour.
TShape* ReadHorizontalRule(TDocxReadState& s, const TXML& rect, std::u16string_view style) {
    // Checked before anything is allocated; the caller then gets null, as it does for a shape that
    // is no rule.
    if (s.Doc.OpenOptions.NoShapes) return nullptr;
    auto shape = std::make_unique<TShape>(&s.Doc);
    TShapeProps& p = shape->Props;
    // At most the widest page.
    const auto twips = [](int64_t emu) { return int32_t(std::min<int64_t>(emu * 20 / 12700, 31680)); };
    const int64_t width = VmlStyleSize(style, u"width");
    const int64_t height = VmlStyleSize(style, u"height");
    if (width > 0) p.SetValue(kSpWidthHR, twips(width));
    if (height > 0) p.SetValue(kSpHeightHR, twips(height));
    // Kept when the share is absent or isn't a whole number; a number outside the range is clamped
    // to 0 to 1000.
    int32_t percent = 1000;
    if (const char16_t* pct = rect.FindAttr("o:hrpct")) {
        std::string digits;
        for (const char16_t* c = pct; *c && digits.size() < 12; ++c) digits.push_back(*c < 0x80 ? char(*c) : '?');
        int32_t value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc() && end == digits.data() + digits.size()) percent = std::clamp(value, 0, 1000);
    }
    p.SetValue(kSpPctHR, percent);
    if (const char16_t* align = rect.FindAttr("o:hralign")) {
        const std::u16string_view a(align);
        p.SetValue(kSpAlignHR, a == u"center" ? 1 : a == u"right" ? 2 : 0);
    }
    if (const char16_t* fill = rect.FindAttr("fillcolor")) {
        const std::u16string_view f(fill);
        int32_t color = kUndefined32;
        // Needs exactly '#' and six hex digits; anything else is looked up as a colour name. The
        // test for ASCII must come before std::isxdigit, whose behaviour is undefined for values
        // beyond an unsigned char.
        if (f.size() == 7 && f[0] == u'#' &&
            std::all_of(f.begin() + 1, f.end(), [](char16_t c) { return c < 0x80 && std::isxdigit(int(c)); }))
            color = DocxTextToColor(f.substr(1));
        else
            color = VmlNamedColor(f);
        // An unresolved colour leaves the fill property unset.
        if (color != kUndefined32) p.SetValue(kSpFillColor, color);
    }
    shape->InitHorizontalRuleShape();
    if (s.InHeaderFooter) shape->Layer = kShapeLayerHeaderFooter;
    return s.Doc.AddShape(std::move(shape));
}

}  // namespace

// Takes an a:blip or a VML image element. Null can mean that nothing was made or that a link field
// was appended to the paragraph instead. A returned shape is in the document but not yet in the
// text; placing it is the caller's part.
TShape* ReadDocxPicture(TDocxReadState& s, const TXML& element) {
    const char16_t* id = nullptr;
    if (element.Name == "a:blip") {
        id = element.FindAttr("r:embed");
        // A linked target counts only where no embedded one is named.
        if (!id) id = element.FindAttr("r:link");
        // The picture's SVG form, where it has one.
        const TXML* extensions = element.Child("a:extLst");
        for (int32_t i = 0; i < extensions->ChildCount(); ++i) {
            const TXML* ext = extensions->ChildAt(i);
            if (!ext->AttrIs("uri", "{96DAC541-7B7A-43D3-8B79-37D633B846F1}")) continue;
            // Replaces the id found above, so the SVG is read in place of the blip's own picture.
            // An extension without an embedded id leaves that one standing.
            if (const char16_t* svg = ext->Child("asvg:svgBlip")->FindAttr("r:embed")) id = svg;
        }
    } else {
        id = element.FindAttr("r:id");
    }
    if (!id) return nullptr;
    bool external = false;
    const std::u16string target = DocxRelationshipTarget(*s.CurrentPart, id, &external);
    if (target.empty()) return nullptr;
    // Comes before the NoShapes test, so linked pictures still become fields when shapes are
    // switched off.
    if (external) {
        AppendPictureLink(s, target);
        return nullptr;
    }
    if (s.Doc.OpenOptions.NoShapes) return nullptr;
    // The target is resolved against the path of the part being read, so the same relative target
    // can name different entries from different parts.
    const std::u16string path = ResolvePackageTarget(s.CurrentPart->Path(), target);
    if (path.empty()) return nullptr;
    const std::u16string entry = s.Prefix + path;
    const ZipEntryRecord* record = s.Zip.FindEntry(entry);
    // Judged by the size in the entry's record, before anything is unpacked.
    if (!record || record->UncompressedSize > kMaxPictureBytes ||
        s.PictureBytes + record->UncompressedSize > kMaxPictureTotal)
        return nullptr;
    // Counted before the read, so an entry that fails to read still uses up its share of the
    // total.
    s.PictureBytes += record->UncompressedSize;
    TMemory data;
    if (!s.Zip.ReadEntry(entry, data)) return nullptr;
    std::vector<uint8_t> bytes(data.Data, data.Data + data.Size);
    return ShapeOfBytes(s, bytes);
}

// Reads the first shape's picture and sizes it from the style. Without a picture shape, an element
// marked o:hr becomes a rule, and anything else gives null.
TShape* ReadDocxVmlPicture(TDocxReadState& s, const TXML& pict) {
    const TXML* shape = pict.ChildEither("v:shape", "v:rect");
    if (shape->IsNull()) return nullptr;
    const char16_t* style = shape->FindAttr("style");
    // A missing style becomes empty text, for which VmlStyleSize returns 0 and the scales stay
    // unchanged.
    const std::u16string_view styleText = style ? style : u"";
    const TXML* data = shape->Child("v:imagedata");
    TShape* picture = data->IsNull() ? nullptr : ReadDocxPicture(s, *data);
    if (!picture) return shape->AttrIs("o:hr", "t") ? ReadHorizontalRule(s, *shape, styleText) : nullptr;
    SetScales(*picture, VmlStyleSize(styleText, u"width"), VmlStyleSize(styleText, u"height"));
    if (shape->Child("o:lock")->AttrIs("aspectratio", "t")) picture->Props.SetValue(kSpLockAspectRatio, 1);
    return picture;
}

// Returns false when the drawing holds no picture, and true once one was found, even if no shape
// came of it, since a link field may have been written.
bool ReadDocxDrawing(TDocxReadState& s, const TXML& drawing) {
    const TXML* frame = drawing.Child("wp:inline");
    bool floating = false;
    if (frame->IsNull()) {
        frame = drawing.Child("wp:anchor");
        floating = true;
    }
    if (frame->IsNull()) return false;
    // Child gives a node that answers IsNull, not a null pointer, so the chain can run through
    // missing levels and one test at the end is enough.
    const TXML* blip =
            frame->Child("a:graphic")->Child("a:graphicData")->Child("pic:pic")->Child("pic:blipFill")->Child("a:blip");
    if (blip->IsNull()) return false;
    // In a note, a floating picture stands in line.
    if (s.InNote || s.Doc.OpenOptions.NoStories) floating = false;
    const TXML* extent = frame->Child("wp:extent");
    // A negative size becomes 0, which SetScales treats as not given.
    const int64_t cx = std::max<int64_t>(Int64Attr(*extent, "cx"), 0);
    const int64_t cy = std::max<int64_t>(Int64Attr(*extent, "cy"), 0);
    TShape* shape = ReadDocxPicture(s, *blip);
    if (!shape) return true;
    if (const char16_t* descr = frame->Child("wp:docPr")->FindAttr("descr")) {
        std::u16string text(descr);
        // Line breaks in the description are held as carriage returns.
        std::replace(text.begin(), text.end(), u'\n', u'\r');
        shape->Props.Description = std::move(text);
    }
    const TXML* locks = frame->Child("wp:cNvGraphicFramePr")->Child("a:graphicFrameLocks");
    // Without the attribute the shape keeps its own default for the lock.
    if (locks->FindAttr("noChangeAspect")) {
        int32_t lock = 0;
        DocxBool(*locks, "noChangeAspect", lock);
        shape->Props.SetValue(kSpLockAspectRatio, lock);
    }
    SetScales(*shape, cx, cy);
    if (!floating) {
        if (!frame->Child("vlx:zoomToFitPage")->IsNull()) shape->Props.FitToWidth = 1;
        // In line, the object code itself stands in the paragraph and carries the shape's handle;
        // a floating shape is reached through its anchor field instead.
        s.Read.Par->AppendCode(kEscObject, int32_t(shape->Handle));
        return true;
    }
    TShapeProps& props = shape->Props;
    int32_t flag = 0;
    DocxBool(*frame, "behindDoc", flag);
    if (flag) props.SetValue(kSpBehindDocument, 1);
    // Cleared again so that the answer for behindDoc can't carry over into this one.
    flag = 0;
    DocxBool(*frame, "layoutInCell", flag);
    // Stored whether on or off, while behindDoc above is stored only when on.
    props.SetValue(kSpLayoutInCell, flag);
    props.ZOrder = int32_t(std::clamp<int64_t>(Int64Attr(*frame, "relativeHeight"), INT32_MIN, INT32_MAX));
    ReadWrap(props, *frame);
    ReadPosition(*shape, *frame, cx, cy);
    // Comes last, when wrap and position are already set on the shape.
    AnchorShape(s, *shape);
    return true;
}

}  // namespace vlx
