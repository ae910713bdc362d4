// The DOCX writer's pictures: picture files in word/media with their
// relationships, in-line and floating pictures as DrawingML, picture
// bullets as VML, SVG pictures as a PNG rendering with the SVG blip
// extension, horizontal rules as VML rectangles.
//
// Picture bytes come through TDocGraphic::ReadData (backing files are kept
// enciphered) and go into the package from memory. Equal pictures are
// stored once: candidates are found by a hash of their bytes and then
// compared byte for byte. A picture whose data cannot be read is left out,
// as the RTF writer leaves it out.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "document/layout/shape.h"
#include "formats/office/docx/docx_writer_parts.h"
#include "formats/office/docx/docx_writer_state.h"
#include "foundation/streams.h"
#include "graphics/pictures/graphics.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"

namespace vlx {

namespace {

// An inch is 914400 EMU and 1440 twips, so one twip is exactly 635 EMU and converting whole twips
// never rounds.
constexpr int64_t kEmuPerTwip = 635;
constexpr std::string_view kSvgBlipUri = "{96DAC541-7B7A-43D3-8B79-37D633B846F1}";
constexpr std::string_view kSvgNamespace = "http://schemas.microsoft.com/office/drawing/2016/SVG/main";

// Copies each char into one char16_t, which is right for ASCII only; the callers pass file
// extensions, digits and alignment words.
std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// The hash only narrows the search. RegisterMedia compares the bytes themselves afterwards, so two
// pictures with the same hash stay separate files.
uint64_t HashBytes(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (const uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h ^ bytes.size();
}

// Points with a full stop and at most three decimals, whatever the locale.
std::string Points(int64_t twips) {
    // A point is 20 twips, hence 0.05: 250 twips give "12.5". ShownSize stops at 316800 twips,
    // which is 15840 points, so six significant digits hold its sizes without an exponent.
    const double value = double(twips) * 0.05;
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

// The file's name in the package for bytes with that extension, an earlier
// equal file's name when there is one.
std::u16string RegisterMedia(TDocxWriteState& s, std::vector<uint8_t> bytes, std::string_view extension) {
    // The number is taken before the search for an equal file, so a reused picture leaves a gap:
    // image1, the same picture again, then a new one named image3. Names stay unique all the same.
    const int32_t number = ++s.NextImageNo;
    const uint64_t hash = HashBytes(bytes);
    auto& candidates = s.MediaByHash[hash];
    // Only the bytes are compared, not the extension; on a match the earlier name, with its own
    // extension, is returned and the new bytes are dropped.
    for (const size_t index : candidates)
        if (s.Media[index].second == bytes) return s.Media[index].first;
    const std::u16string name = u"word/media/image" + Widen(DocxInt(number)) + u"." + Widen(extension);
    // The size of Media before the append is the index the new entry gets, so this line has to
    // come before the emplace_back.
    candidates.push_back(s.Media.size());
    s.Media.emplace_back(name, std::move(bytes));
    return name;
}

// The index found here is also the content type's bit in WrittenDefaults; -1 means the extension
// is not in the table.
int32_t DefaultTypeOf(std::string_view extension) {
    for (int32_t n = 0; n < int32_t(std::size(kDocxDefaultTypes)); ++n)
        if (extension == kDocxDefaultTypes[n].Extension) return n;
    return -1;
}

// The relationship Id of a media file from the part being written.
std::string RelateMedia(TDocxWriteState& s, const std::u16string& name) {
    // A relationship belongs to the part that uses it, so a picture in another part, such as the
    // numbering, must be related from that part's root. WriteDocxNumbering sets CurrentPartRoot
    // for this; the document is used when none is set.
    TXML* owner = s.CurrentPartRoot ? s.CurrentPartRoot : s.DocumentRoot;
    // Targets are relative to the owner's folder: dropping the five characters of "word/" turns
    // "word/media/image1.png" into "media/image1.png".
    return AddDocxRelationship(owner, OoxmlRelationshipType("image"), name.substr(5), false, s);
}

struct TMediaIds {
    std::string Main;  // the PNG or JPEG file
    std::string Svg;   // the SVG source of an SVG picture
};

// Registers the picture's files; false when the picture cannot be read.
bool WriteMediaFile(TShape& shape, TDocxWriteState& s, TMediaIds& ids) {
    TDocGraphic* g = shape.Graphic.get();
    std::vector<uint8_t> data;
    // Nothing is registered or related until the bytes to show are known, so each false return
    // leaves the package as it was.
    if (!g || !g->HasData() || !g->ReadData(data) || data.empty()) return false;
    std::vector<uint8_t> main;
    std::string_view extension = "png";
    std::vector<uint8_t> svg;
    switch (g->Kind) {
        case kPicturePng: main = std::move(data); break;
        case kPictureJpeg:
            main = std::move(data);
            extension = "jpeg";
            break;
        // An SVG yields two files: its PNG rendering, which becomes the main file, and its source.
        // If loading or rendering throws, or gives no PNG, main stays empty and the whole picture
        // is left out, source included.
        case kPictureSvg: {
            TSVGImage image;
            try {
                TMemoryStream stream;
                stream.Write(data.data(), int32_t(data.size()));
                // Writing leaves the position at the end of the data, so it goes back to the start
                // before the image is loaded.
                stream.Position = 0;
                image.LoadFromStream(stream);
                if (TMemoryStream* png = image.PngStream()) main.assign(png->Memory, png->Memory + png->Size);
            } catch (...) {
                main.clear();
            }
            svg = std::move(data);
            break;
        }
        case kPictureMetafile:
            // A metafile goes in as its rendering at its natural size.
            g->MetafilePng();
            // PngData is read only after MetafilePng has been called, and it is copied rather than
            // moved, so the graphic keeps its rendering.
            main = g->PngData;
            break;
        // A kind not listed leaves main empty and fails at the check below.
        default: break;
    }
    if (main.empty()) return false;
    AddDefaultContentType(DefaultTypeOf(extension), s);
    ids.Main = RelateMedia(s, RegisterMedia(s, std::move(main), extension));
    if (!svg.empty()) {
        AddDefaultContentType(DefaultTypeOf("svg"), s);
        ids.Svg = RelateMedia(s, RegisterMedia(s, std::move(svg), "svg"));
    }
    return true;
}

// The size a picture is shown at: natural size times its scales, in twips.
void ShownSize(const TShape& shape, int64_t& width, int64_t& height) {
    const TShapeProps& p = shape.Props;
    int32_t scaleX = p.ScaleX, scaleY = p.ScaleY;
    // A fit scale other than zero replaces both scales, so the picture keeps its natural
    // proportions.
    if (p.FitToWidth && p.FitScale != 0) scaleX = scaleY = p.FitScale;
    // Without a natural size the picture's own dimensions count 15 twips a unit, which is a pixel
    // at 96 to the inch. A width of 200 gives 3000 twips, and at a scale of 50 it is shown at
    // 1500.
    const int64_t naturalW = p.NaturalWidth > 0 ? p.NaturalWidth : int64_t(std::max(shape.PictureWidth, 0)) * 15;
    const int64_t naturalH = p.NaturalHeight > 0 ? p.NaturalHeight : int64_t(std::max(shape.PictureHeight, 0)) * 15;
    // The result is kept between 0 and 316800 twips (220 inches); a negative scale therefore gives
    // 0.
    width = std::clamp<int64_t>(std::llround(double(naturalW) * scaleX / 100.0), 0, 31680 * 10);
    height = std::clamp<int64_t>(std::llround(double(naturalH) * scaleY / 100.0), 0, 31680 * 10);
}

std::u16string Description(const TShape& shape) {
    std::u16string text = shape.Props.Description;
    // Line breaks are held as carriage returns in the model's text; the change is made on a copy,
    // so the shape keeps its own.
    std::replace(text.begin(), text.end(), u'\r', u'\n');
    return text;
}

void WriteHorizontalRule(TShape& shape, TXML& run) {
    const TShapeProps& p = shape.Props;
    TXML* rect = run.AddWChild("pict")->AddChild("v:rect");
    std::string style;
    // A size that is not positive is left out of the style. The semicolon is added only after a
    // width: 1440 by 30 twips gives "width:72pt;height:1.5pt", and a height alone has no leading
    // semicolon.
    const int32_t width = p.GetValue(kSpWidthHR), height = p.GetValue(kSpHeightHR);
    if (width > 0) style = "width:" + Points(width) + "pt";
    if (height > 0) style += (style.empty() ? "" : ";") + std::string("height:") + Points(height) + "pt";
    if (!style.empty()) rect->AddAttr("style", style);
    // Zero is written as well; the attribute is left out only when the property is missing or
    // negative.
    if (p.Has(kSpPctHR) && p.GetValue(kSpPctHR) >= 0) rect->AddAttr("o:hrpct", DocxInt(p.GetValue(kSpPctHR)));
    const int32_t align = p.GetValue(kSpAlignHR);
    rect->AddAttr("o:hralign", align == 1 ? "center" : align == 2 ? "right" : "left");
    rect->AddAttr("o:hrstd", "t");
    rect->AddAttr("o:hrnoshade", "t");
    rect->AddAttr("o:hr", "t");
    rect->AddAttr("fillcolor", "#" + DocxColorToText(p.Has(kSpFillColor) ? p.GetValue(kSpFillColor) : 0xA0A0A0));
    rect->AddAttr("stroked", "f");
}

void WritePolygon(TXML& element, const std::vector<TWrapPoint>& points) {
    if (points.empty()) return;
    // The outline starts at the last point and then runs through every point in turn, so it ends
    // where it began and is closed without repeating a point in the list.
    TXML* start = element.AddChild("wp:start");
    start->AddAttrInt("x", points.back().X);
    start->AddAttrInt("y", points.back().Y);
    for (const TWrapPoint& point : points) {
        TXML* line = element.AddChild("wp:lineTo");
        line->AddAttrInt("x", point.X);
        line->AddAttrInt("y", point.Y);
    }
}

}  // namespace

bool WriteDocxVmlPicture(TShape& picture, TXML& parent, TDocxWriteState& s) {
    TMediaIds ids;
    // The files come first, so a failure adds nothing to the parent. WriteDocxNumbering relies on
    // the false result to take its bullet element out again.
    if (!WriteMediaFile(picture, s, ids)) return false;
    int64_t width = 0, height = 0;
    ShownSize(picture, width, height);
    TXML* shape = parent.AddWChild("pict")->AddChild("v:shape");
    shape->AddAttr("style", "width:" + Points(width) + "pt;height:" + Points(height) + "pt");
    TXML* data = shape->AddChild("v:imagedata");
    // VML is given the PNG or JPEG file only; ids.Svg is not used for bullets.
    data->AddAttr("r:id", ids.Main);
    data->AddAttr("o:title", "");
    return true;
}

void WriteDocxShape(TShape& shape, TXML& run, TDocxWriteState& s) {
    // A rule is described by attributes alone, so it is handled before WriteMediaFile, which
    // refuses a shape without picture data.
    if (shape.IsHorizontalRule()) {
        WriteHorizontalRule(shape, run);
        return;
    }
    TMediaIds ids;
    // The run is still untouched here and no drawing id has been used, so an unreadable picture
    // leaves no empty w:drawing behind.
    if (!WriteMediaFile(shape, s, ids)) return;
    const TShapeProps& p = shape.Props;
    const bool floating = p.WrapType != kWrapInLine;
    TXML* drawing = run.AddWChild("drawing");
    TXML* frame = drawing->AddChild(floating ? "wp:anchor" : "wp:inline");
    int64_t width = 0, height = 0;
    if (floating) {
        // A floating shape takes its size from its bounds, not from the natural size and scales
        // that ShownSize uses for in-line pictures.
        width = std::max(p.Bounds.Width(), 0);
        height = std::max(p.Bounds.Height(), 0);
        // The wrap distances are written as they are held, without the factor for twips that
        // offsets and extents get, so these properties have to be in EMU.
        frame->AddAttrInt("distT", p.GetValue(kSpWrapDistTop));
        frame->AddAttrInt("distB", p.GetValue(kSpWrapDistBottom));
        frame->AddAttrInt("distL", p.GetValue(kSpWrapDistLeft));
        frame->AddAttrInt("distR", p.GetValue(kSpWrapDistRight));
        frame->AddAttr("simplePos", "0");
        frame->AddAttrInt("relativeHeight", std::max(p.ZOrder, 0));
        frame->AddAttr("behindDoc", p.GetValue(kSpBehindDocument) ? "1" : "0");
        frame->AddAttr("locked", "0");
        frame->AddAttr("layoutInCell", p.GetValue(kSpLayoutInCell) ? "1" : "0");
        frame->AddAttr("allowOverlap", "1");
        // The schema requires this child even though simplePos="0" above turns it off. The
        // anchor's children have a fixed order: simplePos, positionH, positionV, extent, wrap,
        // docPr, then the graphic.
        TXML* simple = frame->AddChild("wp:simplePos");
        simple->AddAttr("x", "0");
        simple->AddAttr("y", "0");
        static constexpr std::string_view kRelH[4] = {"margin", "page", "column", "character"};
        static constexpr std::string_view kAlignH[6] = {"", "left", "center", "right", "inside", "outside"};
        static constexpr std::string_view kRelV[4] = {"margin", "page", "paragraph", "line"};
        static constexpr std::string_view kAlignV[6] = {"", "top", "center", "bottom", "inside", "outside"};
        // An alignment of 1 to 5 wins over the offset; with other values the offset is written in
        // EMU, so 720 twips become 457200. A reference outside 0 to 3 falls back to 2, the column
        // or the paragraph.
        const auto position = [&](std::string_view name, int32_t rel, int32_t align, int32_t offset,
                                  const std::string_view(&rels)[4], const std::string_view(&aligns)[6]) {
            TXML* e = frame->AddChild(name);
            e->AddAttr("relativeFrom", rels[rel >= 0 && rel < 4 ? rel : 2]);
            if (align > 0 && align < 6)
                e->AddChildText("wp:align", Widen(aligns[align]));
            else
                e->AddChildText("wp:posOffset", Widen(DocxInt(int64_t(offset) * kEmuPerTwip)));
        };
        position("wp:positionH", p.Has(kSpPosRelH) ? p.GetValue(kSpPosRelH) : 2, p.GetValue(kSpPosH), p.Bounds.Left,
                 kRelH, kAlignH);
        position("wp:positionV", p.Has(kSpPosRelV) ? p.GetValue(kSpPosRelV) : 2, p.GetValue(kSpPosV), p.Bounds.Top,
                 kRelV, kAlignV);
    } else {
        ShownSize(shape, width, height);
    }
    TXML* extent = frame->AddChild("wp:extent");
    extent->AddAttr("cx", DocxInt(width * kEmuPerTwip));
    extent->AddAttr("cy", DocxInt(height * kEmuPerTwip));
    if (floating) {
        static constexpr std::string_view kWraps[6] = {
                "", "wp:wrapTopAndBottom", "wp:wrapSquare", "wp:wrapNone", "wp:wrapTight", "wp:wrapThrough"};
        // An unknown wrap type becomes 3, wrapNone, so the empty name at index 0 is never used as
        // an element.
        const int32_t kind = p.WrapType >= 1 && p.WrapType <= 5 ? p.WrapType : 3;
        TXML* wrap = frame->AddChild(kWraps[kind]);
        if (kind == 2 || kind == 4 || kind == 5) {
            static constexpr std::string_view kSides[4] = {"bothSides", "left", "right", "largest"};
            wrap->AddAttr("wrapText", kSides[p.WrapSide >= 0 && p.WrapSide < 4 ? p.WrapSide : 0]);
        }
        // Tight and through wrapping need an outline. Without one of its own the shape gets the
        // full rectangle, in units where 21600 is the whole width or height; its last point (0, 0)
        // is where WritePolygon starts.
        if (kind == 4 || kind == 5) {
            const bool own = p.HasWrapPolygon();
            TXML* polygon = wrap->AddChild("wp:wrapPolygon");
            polygon->AddAttr("edited", own ? "1" : "0");
            static const std::vector<TWrapPoint> kDefault = {{21600, 0}, {21600, 21600}, {0, 21600}, {0, 0}};
            WritePolygon(*polygon, own ? p.WrapPolygon : kDefault);
        }
    }
    const std::u16string description = Description(shape);
    const int32_t id = ++s.NextDrawingId;
    TXML* docPr = frame->AddChild("wp:docPr");
    docPr->AddAttrInt("id", id);
    docPr->AddAttr("name", "Picture " + DocxInt(id));
    if (!description.empty()) docPr->AddAttrW("descr", description);
    const std::string drawingMain = OoxmlSchemaUri("/drawingml/2006/main");
    const std::string pictureUri = OoxmlSchemaUri("/drawingml/2006/picture");
    if (p.GetValue(kSpLockAspectRatio)) {
        // The "a" prefix is declared here as well because a:graphic, which declares it for the
        // picture, is a sibling and not a parent of this element.
        TXML* locks = frame->AddChild("wp:cNvGraphicFramePr")->AddChild("a:graphicFrameLocks");
        locks->AddAttr("xmlns:a", drawingMain);
        locks->AddAttr("noChangeAspect", "1");
    }
    TXML* graphic = frame->AddChild("a:graphic");
    graphic->AddAttr("xmlns:a", drawingMain);
    TXML* data = graphic->AddChild("a:graphicData");
    data->AddAttr("uri", pictureUri);
    TXML* pic = data->AddChild("pic:pic");
    pic->AddAttr("xmlns:pic", pictureUri);
    TXML* nv = pic->AddChild("pic:nvPicPr");
    TXML* cNvPr = nv->AddChild("pic:cNvPr");
    cNvPr->AddAttr("id", "0");
    cNvPr->AddAttr("name", "");
    if (!description.empty()) cNvPr->AddAttrW("descr", description);
    nv->AddChild("pic:cNvPicPr");
    TXML* fill = pic->AddChild("pic:blipFill");
    TXML* blip = fill->AddChild("a:blip");
    blip->AddAttr("r:embed", ids.Main);
    // The blip itself embeds the PNG, which is what a reader shows if it does not know this
    // extension; one that does can take the SVG source.
    if (!ids.Svg.empty()) {
        TXML* ext = blip->AddChild("a:extLst")->AddChild("a:ext");
        ext->AddAttr("uri", kSvgBlipUri);
        TXML* svgBlip = ext->AddChild("asvg:svgBlip");
        svgBlip->AddAttr("xmlns:asvg", kSvgNamespace);
        svgBlip->AddAttr("r:embed", ids.Svg);
    }
    fill->AddChild("a:srcRect");
    fill->AddChild("a:stretch")->AddChild("a:fillRect");
    TXML* spPr = pic->AddChild("pic:spPr");
    spPr->AddAttr("bwMode", "auto");
    TXML* xfrm = spPr->AddChild("a:xfrm");
    TXML* off = xfrm->AddChild("a:off");
    off->AddAttr("x", "0");
    off->AddAttr("y", "0");
    TXML* ext = xfrm->AddChild("a:ext");
    // The same size as in wp:extent; the two have to change together.
    ext->AddAttr("cx", DocxInt(width * kEmuPerTwip));
    ext->AddAttr("cy", DocxInt(height * kEmuPerTwip));
    TXML* geometry = spPr->AddChild("a:prstGeom");
    geometry->AddAttr("prst", "rect");
    geometry->AddChild("a:avLst");
    spPr->AddChild("a:noFill");
    // For an in-line picture the extent already includes the fit scale; this element records the
    // setting itself.
    if (p.FitToWidth) frame->AddChildText("vlx:zoomToFitPage", u"1")->Kind = 1;
}

}  // namespace vlx
