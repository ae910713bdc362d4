// The DOCX reader's package level: finding parts by content type and by
// relationship, the settings, the theme fonts, the document properties, the
// note separators and the order of the whole read.

#include <algorithm>
#include <charconv>
#include <cstring>

#include "document/document.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/docx/docx_reader.h"
#include "formats/office/docx/docx_reader_state.h"
#include "formats/office/xml/xml_dates.h"
#include "formats/office/zip/zip.h"
#include "foundation/date_time.h"
#include "foundation/exception.h"
#include "platform/kernel/clock.h"

namespace vlx {

namespace {

constexpr std::u16string_view kContentTypesPart = u"[Content_Types].xml";

// Each byte becomes one UTF-16 unit with no decoding, so the input has to be ASCII.
std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// A decimal integer of the whole text that fits 32 bits.
bool ParseInt(std::u16string_view text, int32_t& value) {
    // Units above 0x7F are refused, which keeps the narrowing to char lossless. value is written
    // only on success, and blanks are not skipped, so " 5" and "12pt" both fail.
    std::string digits;
    for (const char16_t c : text) {
        if (c > 0x7F) return false;
        digits.push_back(char(c));
    }
    const char* first = digits.data();
    const char* last = first + digits.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
    if (first != last && *first == '+') ++first;
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || first == last) return false;
    value = v;
    return true;
}

// An absent attribute and one that is no whole number both give def; the range is left to the
// caller.
int32_t IntAttr(const TXML& node, std::string_view name, int32_t def) {
    const char16_t* v = node.FindAttr(name);
    int32_t value = def;
    return v && ParseInt(v, value) ? value : def;
}

// The folder part of a package path, with its final "/".
std::u16string FolderOf(std::u16string_view part) {
    const size_t slash = part.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(part.substr(0, slash + 1));
}

// Parses the package part (a path without the leading "/") and its
// relationships.
TXML* ParsePart(TDocxReadState& s, std::u16string_view part, bool trim) {
    // An empty path is what ResolvePackageTarget returns for a target it rejects, so such targets
    // end here as the null node.
    if (part.empty()) return XmlNullNode();
    // XmlTrimText is a global switch read by the parser. It is on for this one parse and off again
    // before the relationships are read; should the parse throw, the destructor of TDocxReadState
    // resets it.
    XmlTrimText = trim ? 1 : 0;
    TXML* root = ParseZipEntryXml(s.Zip, s.Prefix + std::u16string(part), *s.Trees, &s.Inflated);
    XmlTrimText = 0;
    if (root->IsNull()) return root;
    // The path is kept on the root because FindRelatedPart resolves relative targets against it.
    root->SetPath(part);
    const size_t slash = part.rfind(u'/');
    const std::u16string file(slash == std::u16string_view::npos ? part : part.substr(slash + 1));
    // The relationships tree is hung on the root as its parent, where FindRelatedPart looks for
    // it. For word/document.xml it is read from word/_rels/document.xml.rels.
    root->SetParent(
            ParseZipEntryXml(s.Zip, s.Prefix + FolderOf(part) + u"_rels/" + file + u".rels", *s.Trees, &s.Inflated));
    return root;
}

}  // namespace

// ---------------------------------------------------------------- parts

std::u16string ResolvePackageTarget(std::u16string_view sourcePart, std::u16string_view target) {
    // Turns a relationship target into a package path without a leading "/". An empty result means
    // there is no such path inside the package. From word/document.xml, "../media/a.png" first
    // becomes "word/../media/a.png" and then "media/a.png".
    if (target.empty()) return {};
    // A scheme ("http:", "file:", "mailto:") names something outside.
    const size_t colon = target.find(u':');
    // A colon counts as the end of a scheme only when no "/" stands before it, so "a/b:c" remains
    // a path. With no "/" at all find gives npos, which is greater than any colon position, so
    // "mailto:x" is rejected.
    if (colon != std::u16string_view::npos && target.find(u'/') > colon) return {};
    std::u16string path;
    // A target with a leading separator starts at the package root and ignores the source part's
    // folder.
    if (target[0] == u'/' || target[0] == u'\\')
        path = std::u16string(target.substr(1));
    else
        path = FolderOf(sourcePart) + std::u16string(target);
    // Fragment and query are no part of a part's name.
    path = path.substr(0, path.find_first_of(u"#?"));
    std::vector<std::u16string> parts;
    size_t start = 0;
    // The loop runs one step past the last character so that the final segment, which no separator
    // follows, is closed too. Both kinds of slash separate segments.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != u'/' && path[i] != u'\\') continue;
        const std::u16string segment = path.substr(start, i - start);
        start = i + 1;
        if (segment.empty() || segment == u".") continue;
        if (segment == u"..") {
            if (parts.empty()) return {};  // above the package root
            parts.pop_back();
            continue;
        }
        parts.push_back(segment);
    }
    std::u16string out;
    for (const std::u16string& p : parts) out += (out.empty() ? u"" : u"/") + p;
    return out;
}

// Only Override entries are searched, and the whole content type must match, with "+xml" added
// here. The first match decides: if it has no PartName the answer is the null node, and later
// entries are not tried. Callers get the null node, not a null pointer, when nothing is found.
TXML* FindPartByContentType(TDocxReadState& s, std::string_view prefix, std::string_view kind, bool trim) {
    const std::u16string type = Widen(std::string(prefix).append(kind).append("+xml"));
    const TXML* types = s.ContentTypes;
    for (int32_t i = 0; i < types->ChildCount(); ++i) {
        const TXML* o = types->ChildAt(i);
        if (o->Name != "Override") continue;
        const char16_t* t = o->FindAttr("ContentType");
        if (!t || std::u16string_view(t) != type) continue;
        const char16_t* name = o->FindAttr("PartName");
        if (!name) return XmlNullNode();
        // Part names are resolved from the package root, hence the empty source part; this also
        // strips their leading "/".
        return ParsePart(s, ResolvePackageTarget(u"", name), trim);
    }
    return XmlNullNode();
}

// Looks only in the relationships of the main part, so an id taken from another part must not be
// passed here. MainPart has to be set first.
TXML* FindRelatedPart(TDocxReadState& s, std::u16string_view id, bool trim) {
    const TXML* rels = s.MainPart->Parent();
    if (!rels || rels->IsNull()) return XmlNullNode();
    for (int32_t i = 0; i < rels->ChildCount(); ++i) {
        const TXML* r = rels->ChildAt(i);
        const char16_t* rid = r->FindAttr("Id");
        if (r->Name != "Relationship" || !rid || std::u16string_view(rid) != id) continue;
        // An external target is not a part of the package, so it is never looked up in the zip.
        if (r->AttrIs("TargetMode", "External")) return XmlNullNode();
        const char16_t* target = r->FindAttr("Target");
        return target ? ParsePart(s, ResolvePackageTarget(s.MainPart->Path(), target), trim) : XmlNullNode();
    }
    return XmlNullNode();
}

// ---------------------------------------------------------------- settings

void ReadDocxNotePr(TNoteSettings& format, const TXML& element) {
    // Changes only the fields whose elements are present. The caller therefore passes a format
    // already filled with the values that should hold otherwise.
    for (int32_t i = 0; i < element.ChildCount(); ++i) {
        const TXML& c = *element.ChildAt(i);
        const char16_t* v = c.FindAttr("w:val");
        const TDocxValue val = DocxValueCode(v);
        switch (DocxElementCode(c.Name)) {
            case TDocxTag::NumFmt:
                // Any format not listed here, plain decimal included, becomes 0.
                format.NumberFormat = val == TDocxValue::Chicago       ? 9
                                      : val == TDocxValue::LowerLetter ? 4
                                      : val == TDocxValue::LowerRoman  ? 2
                                      : val == TDocxValue::UpperLetter ? 3
                                      : val == TDocxValue::UpperRoman  ? 1
                                                                       : 0;
                break;
            case TDocxTag::NumRestart:
                // A missing or different value means 0, numbering that runs on without a restart.
                format.Restart = val == TDocxValue::EachPage ? 2 : val == TDocxValue::EachSect ? 1 : 0;
                break;
            case TDocxTag::NumStart: format.Start = IntAttr(c, "w:val", 1); break;
            case TDocxTag::Pos:
                // Unlike the number format and the restart, an unknown position leaves the field
                // as it was.
                if (val == TDocxValue::BeneathText) format.Position = 2;
                if (val == TDocxValue::DocEnd) format.Position = 3;
                if (val == TDocxValue::PageBottom) format.Position = 1;
                if (val == TDocxValue::SectEnd) format.Position = 0;
                break;
            default: break;
        }
    }
}

void ReadDocxSettings(TDocxReadState& s) {
    TDoc& doc = s.Doc;
    // The document must already have its first section, since several settings are stored in that
    // section and not in the document.
    TSection& first = *doc.FirstSection();
    // The note formats start from the section's own settings, so whatever the settings part leaves
    // out keeps its value. They are collected in the state and copied back to the section after
    // the loop.
    s.FootnoteFormat = first.FootnoteSettings;
    s.EndnoteFormat = first.EndnoteSettings;
    const TXML* part = FindPartByContentType(s, kOfficeDocumentPrefix, "wordprocessingml.settings", false);
    for (int32_t i = 0; i < part->ChildCount(); ++i) {
        const TXML& c = *part->ChildAt(i);
        switch (DocxElementCode(c.Name)) {
            case TDocxTag::AutoHyphenation: doc.HyphOptions.Auto = uint8_t(DocxOnOff(c, false)); break;
            // A missing or malformed value counts as 720. Values outside the range are moved to
            // its nearest end, so 0 becomes 15 and the tab stop distance can never be zero.
            case TDocxTag::DefaultTabStop: doc.DefaultTabStop = std::clamp(IntAttr(c, "w:val", 720), 15, 31680); break;
            // The element forbids hyphenating capitals while the option permits it, so the flag is
            // stored inverted: on gives 0, off gives 1.
            case TDocxTag::DoNotHyphenateCaps: doc.HyphOptions.Capitals = uint8_t(DocxOnOff(c, false) ? 0 : 1); break;
            case TDocxTag::EndnotePr: ReadDocxNotePr(s.EndnoteFormat, c); break;
            case TDocxTag::FootnotePr: ReadDocxNotePr(s.FootnoteFormat, c); break;
            case TDocxTag::EvenAndOddHeaders:
                first.PageParams.SetByteAt(kOddEvenHeadersByte, uint8_t(DocxOnOff(c, false)));
                break;
            case TDocxTag::HyphenationZone:
                doc.HyphOptions.Zone = std::clamp(IntAttr(c, "w:val", 360), 0, 31680);
                break;
            case TDocxTag::MirrorMargins:
                first.PageParams.SetByteAt(kMirrorMarginsByte, uint8_t(DocxOnOff(c, false)));
                break;
            case TDocxTag::Zoom: {
                const TDocxValue val = DocxValueCode(c.FindAttr("w:val"));
                // Any value other than these three, or none, means the percentage alone sets the
                // zoom.
                doc.ZoomMode = val == TDocxValue::BestFit    ? kZoomPageWidth
                               : val == TDocxValue::TextFit  ? kZoomTextWidth
                               : val == TDocxValue::FullPage ? kZoomWholePage
                                                             : kZoomPercent;
                // The percentage is stored for every mode. A value such as "85%" is not a whole
                // number for IntAttr and counts as 100.
                doc.Zoom = std::clamp(IntAttr(c, "w:percent", 100), kMinZoom, kMaxZoom);
                break;
            }
            default: break;
        }
    }
    first.FootnoteSettings = s.FootnoteFormat;
    first.EndnoteSettings = s.EndnoteFormat;
    // The theme's Latin typefaces.
    const TXML* theme = FindPartByContentType(s, kOfficeDocumentPrefix, "theme", false);
    // The chained lookups rely on a missing child being the null node and not a null pointer, so a
    // package without a theme needs no test of its own.
    const TXML* fonts = theme->Child("a:themeElements")->Child("a:fontScheme");
    fonts->Child("a:minorFont")->Child("a:latin")->GetAttrW("typeface", s.MinorLatin);
    fonts->Child("a:majorFont")->Child("a:latin")->GetAttrW("typeface", s.MajorLatin);
}

// ---------------------------------------------------------------- properties

namespace {

// The document's value of one property element.
void ReadProperty(TDocxReadState& s, const TXML& c) {
    TDoc& doc = s.Doc;
    TDocProps& props = doc.Props;
    const std::string_view n = c.Name;
    int32_t number = 0;
    // number stays 0 when the text is no integer, so each numeric property tests isNumber and
    // picks its own fallback: 1 for the revision, 255 for the table selection kind, 0 for the
    // others.
    const bool isNumber = ParseInt(c.Text, number);
    // The target is written only when the text converts, so a malformed date leaves the value that
    // was there before.
    const auto date = [&](TDateTime& target) {
        TDateTime value = 0;
        if (XmlDateTimeToLocal(c.Text, value)) target = value;
    };
    if (n == "dc:title")
        props.Title = c.Text;
    else if (n == "dc:subject")
        props.Subject = c.Text;
    else if (n == "dc:creator")
        props.Author = c.Text;
    else if (n == "Manager")
        props.Manager = c.Text;
    else if (n == "Company")
        props.Company = c.Text;
    else if (n == "cp:category")
        props.Category = c.Text;
    else if (n == "cp:keywords")
        props.Keywords = c.Text;
    else if (n == "dc:description")
        props.Comments = c.Text;
    else if (n == "cp:lastModifiedBy")
        props.LastSavedBy = c.Text;
    else if (n == "cp:revision")
        doc.FileInfo.Version = isNumber && number >= 0 ? number : 1;
    else if (n == "dcterms:created")
        date(props.CreationTime);
    else if (n == "dcterms:modified")
        date(props.ModificationTime);
    else if (n == "cp:lastPrinted")
        date(doc.FileInfo.PrintTime);
    else if (n == "Characters")
        doc.FileInfo.Chars = isNumber ? std::max(number, 0) : 0;
    else if (n == "CharactersWithSpaces")
        doc.FileInfo.CharsWithSpaces = isNumber ? std::max(number, 0) : 0;
    else if (n == "Words")
        doc.FileInfo.Words = isNumber ? std::max(number, 0) : 0;
    else if (n == "Pages")
        doc.FileInfo.Pages = isNumber ? std::max(number, 0) : 0;
    // The program's own values: a position or kind out of range is ignored.
    else if (n == "vlx:caretPosPar")
        s.Read.CaretPar = isNumber ? std::max(number, 0) : 0;
    else if (n == "vlx:caretPosChar")
        s.Read.CaretOffset = isNumber ? std::max(number, 0) : 0;
    else if (n == "vlx:tblSelType")
        doc.FileInfo.TableSelectionKind = isNumber && number >= 1 && number <= 3 ? uint8_t(number) : 255;
    else if (n == "vlx:wrtTarg")
        doc.FileInfo.WritingTarget = isNumber && number >= 0 ? number : 0;
    else if (n == "vlx:wrtTargRelTo")
        doc.FileInfo.WritingTargetRelativeTo = isNumber && number >= 0 && number <= 255 ? number : 0;
    else if (n == "vlx:wrtTargType")
        doc.FileInfo.WritingTargetType = isNumber && number >= 0 && number <= 255 ? number : 0;
}

}  // namespace

void ReadDocxProperties(TDocxReadState& s) {
    for (const char* kind : {"core-properties", "extended-properties"}) {
        // The core properties' content type begins with the package prefix, the extended ones'
        // with the office document prefix.
        const std::string_view prefix =
                std::string_view(kind) == "core-properties" ? kPackagePrefix : kOfficeDocumentPrefix;
        const TXML* part = FindPartByContentType(s, prefix, kind, false);
        // The first of repeated elements wins.
        for (int32_t i = part->ChildCount() - 1; i >= 0; --i) ReadProperty(s, *part->ChildAt(i));
    }
}

// ---------------------------------------------------------------- the read

TDocxReadState::TDocxReadState(TDocReadState& read, TUnpackedZip& zip)
    : Read(read), Doc(read.Doc), Zip(zip), NumberingStyles(&read.Doc) {
    Prefix = read.PackageFolder;
    // The pools are opened before the first node is made, and the destructor closes them. No node
    // reached through this state may be used after it is gone.
    BeginXmlPools();
    Trees = NewXmlNode();
    // These start as the null node, so code that looks into them before they are assigned finds no
    // children instead of following a null pointer.
    ContentTypes = MainPart = CurrentPart = Numbering = StylesPart = XmlNullNode();
    // A negative file size counts as 0, leaving the base allowance. The size is capped at 2^40
    // bytes before the multiplication to bound the product.
    const int64_t size = std::max<int64_t>(read.FileSize, 0);
    MaxParagraphs = kDocxBaseParagraphs + std::min<int64_t>(size, int64_t(1) << 40) * kDocxParagraphsPerByte;
}

TDocxReadState::~TDocxReadState() {
    // The job's end gives back every tree at once.
    EndXmlPools();
    // Needed when a parse throws inside ParsePart before it can switch trimming off; the global
    // would otherwise stay on for the next XML read.
    XmlTrimText = 0;
}

namespace {

// The note-separator flag of a kind is cleared when its separator note is
// empty (no w:separator in any run).
TXML* ReadNoteSeparator(TDocxReadState& s, std::string_view kind, std::string_view element, uint8_t bit) {
    // The whole part is parsed with trimming on and returned, so that the caller can keep it in
    // the state and need not parse it again.
    TXML* part = FindPartByContentType(s, kOfficeDocumentPrefix, std::string("wordprocessingml.").append(kind), true);
    for (int32_t i = 0; i < part->ChildCount(); ++i) {
        const TXML* note = part->ChildAt(i);
        if (note->Name != element || !note->WAttrIs("type", "separator")) continue;
        bool shown = false;
        for (int32_t p = 0; p < note->ChildCount() && !shown; ++p) {
            const TXML* par = note->ChildAt(p);
            if (par->Name != "w:p") continue;
            // Only runs directly under a paragraph that is itself directly under the note are
            // searched; the first separator found ends both loops.
            for (int32_t r = 0; r < par->ChildCount() && !shown; ++r)
                shown = par->ChildAt(r)->Name == "w:r" && !par->ChildAt(r)->Child("w:separator")->IsNull();
        }
        // The bit is only ever cleared here. Without the part, or without a separator note in it,
        // the flag keeps its value. With both flags set (3), an empty footnote separator leaves 2.
        if (!shown) s.Doc.NoteSeparator &= uint8_t(~bit);
        // The first separator note decides, later ones are not looked at.
        break;
    }
    return part;
}

}  // namespace

// Returns 1 when the document was read and 0 when it was not. What was already stored in the
// document before a failure is not undone here.
int32_t ReadDocx(TDocReadState& state) {
    try {
        TUnpackedZip* zip = OpenedPackage(state);
        if (!zip) throw Exception("The file is no zip package.");
        // The state lives inside the try block, so its destructor has closed the XML pools before
        // either handler runs.
        TDocxReadState s(state, *zip);
        TDoc& doc = state.Doc;
        // The content types come first because each search by content type below goes through
        // them.
        s.ContentTypes = ParseZipEntryXml(*zip, s.Prefix + std::u16string(kContentTypesPart), *s.Trees, &s.Inflated);
        if (s.ContentTypes->ChildCount() == 0) throw Exception("The package lists no content types.");

        // The main part is sought as a document, then as a template, and last under its customary
        // path, which also serves packages whose content type entry is missing or different.
        s.MainPart = FindPartByContentType(s, kOfficeDocumentPrefix, "wordprocessingml.document.main", true);
        if (s.MainPart->IsNull())
            s.MainPart = FindPartByContentType(s, kOfficeDocumentPrefix, "wordprocessingml.template.main", true);
        if (s.MainPart->IsNull()) s.MainPart = ParsePart(s, u"word/document.xml", true);
        if (s.MainPart->ChildCount() == 0) throw Exception("The package holds no document part.");

        // The bits match the flags in NoteSeparator: 1 for footnotes, 2 for endnotes.
        s.FootnotesPart = ReadNoteSeparator(s, "footnotes", "w:footnote", 1);
        s.EndnotesPart = ReadNoteSeparator(s, "endnotes", "w:endnote", 2);

        // The styles the document already holds are freed before those of the file are read.
        // Settings come ahead of styles and body, so the theme typefaces and note formats are in
        // the state by then.
        doc.Styles.FreeObjects();
        ReadDocxSettings(s);
        ReadDocxProperties(s);
        ReadDocxNumbering(s);
        ReadDocxStyles(s);

        s.CurrentPart = s.MainPart;
        s.MainList = state.ParList;
        const TXML* body = s.MainPart->Child("w:body");
        ReadDocxBodyElements(s, *body, true);

        // This waits until the body is read, so the styles still hold their clearing tabs while
        // ReadDocxBodyElements runs.
        for (int32_t i = doc.Styles.Count - 1; i >= 0; --i) RemoveClearTabs(doc.Styles.Style(i)->ParFormat);
        CloseOpenFields(state);
        return 1;
    } catch (const EAbort&) {
        // An abort gives 0 without touching Failure, which sets it apart from an error. This
        // handler has to stay ahead of the general one, since handlers are tried in order.
        return 0;
    } catch (const std::exception& e) {
        state.Failure = e.what();
        return 0;
    }
}

}  // namespace vlx
