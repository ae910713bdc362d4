// The ODT reader's package level: the package test of the manifest
// (encrypted packages are refused), the parts, the settings, the document
// properties, the order of the whole read and the passes after the walk
// (the trailing section, table-of-contents links, chapter fields).

#include "formats/office/odt/odt_reader.h"
#include "formats/office/xml/xml_dates.h"

#include <algorithm>
#include <map>
#include <set>

#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/odt/odt_reader_state.h"
#include "formats/office/zip/zip.h"
#include "foundation/date_time.h"
#include "foundation/exception.h"
#include "foundation/unicode.h"
#include "platform/kernel/clock.h"

namespace vlx {

// Turns an OpenDocument text package into the document model. ReadOdt drives the work through one
// TOdtReadState, which holds the parsed trees, the style tables and the links gathered for later.
// Settings and styles are read before the body walk, while the passes that drop, relink or rename
// come after it, since they need the finished paragraphs and fields. Parser modes are globals, so
// the state's destructor resets them however the read ends. Errors are thrown inside and become a
// return of 0 in ReadOdt.
TOdtReadState::TOdtReadState(TDocReadState& read, TUnpackedZip& zip)
    : Read(read),
      Doc(read.Doc),
      Zip(zip),
      AutoParList(&read.Doc),
      AutoTextList(&read.Doc),
      ParStyles(read.Doc.Styles),
      TextStyles(read.CharStyles),
      AutoPar(AutoParList),
      AutoText(AutoTextList) {
    Prefix = read.PackageFolder;
    BeginXmlPools();
    Trees = NewXmlNode();
    // Parts not yet opened stand as the null node rather than nullptr, so chained lookups need no
    // pointer checks.
    Content = StylesPart = Settings = Meta = XmlNullNode();
    // The paragraph limit grows with the file size. A negative size counts as 0 and leaves just
    // the base limit; the cap of 2^40 bounds the multiplication for huge sizes.
    const int64_t size = std::max<int64_t>(read.FileSize, 0);
    MaxParagraphs = kOdtBaseParagraphs + std::min<int64_t>(size, int64_t(1) << 40) * kOdtParagraphsPerByte;
}

TOdtReadState::~TOdtReadState() {
    // The job's end gives back every tree at once.
    EndXmlPools();
    // An exception can leave the parser modes switched on, and being globals they would carry over
    // into the next XML read.
    XmlMixedContent = 0;
    XmlOdfMode = 0;
    XmlTrimText = 0;
}

namespace {

// Mixed mode is on for this one parse only, so each caller states its need and the next part
// starts from 0.
TXML* OpenPart(TOdtReadState& s, std::u16string_view name, bool mixed) {
    XmlMixedContent = mixed ? 1 : 0;
    TXML* root = ParseZipEntryXml(s.Zip, s.Prefix + std::u16string(name), *s.Trees, &s.Inflated);
    XmlMixedContent = 0;
    return root;
}

// The text of an element of mixed or plain content.
std::u16string TextOf(const TXML& e) {
    // Own text comes first, then that of the children, depth first.
    std::u16string t = e.Text.str();
    for (int32_t i = 0; i < e.ChildCount(); ++i) t += TextOf(*e.ChildAt(i));
    return t;
}

void CheckManifest(TOdtReadState& s) {
    // A single encrypted entry refuses the whole package, and this runs before the content is
    // parsed.
    const TXML* manifest = OpenPart(s, u"META-INF/manifest.xml", false);
    for (int32_t i = 0; i < manifest->ChildCount(); ++i) {
        const TXML& entry = *manifest->ChildAt(i);
        if (entry.Name == "manifest:file-entry" && !entry.Child("manifest:encryption-data")->IsNull())
            throw Exception(
                    "The document is encrypted with a password; encrypted OpenDocument files cannot be opened.");
    }
}

// Looks at direct children only and takes the first match. A miss gives the null node, so lookups
// can be nested and a missing item ends up at the caller's default.
const TXML* ConfigItem(const TXML& parent, std::u16string_view name) {
    for (int32_t i = 0; i < parent.ChildCount(); ++i) {
        const TXML& c = *parent.ChildAt(i);
        const char16_t* n = c.FindAttr("config:name");
        if (n && std::u16string_view(n) == name) return &c;
    }
    return XmlNullNode();
}

void ReadSettings(TOdtReadState& s) {
    const TXML& settings = *s.Settings->Child("office:settings");
    const TXML* view = ConfigItem(settings, u"ooo:view-settings");
    const TXML* views = ConfigItem(*view, u"Views");
    const TXML* entry = views->Child("config:config-item-map-entry");
    // A missing type reads as 0 and so means percent, as does every value outside 1 to 3.
    const int32_t type = OdtInt(TextOf(*ConfigItem(*entry, u"ZoomType")), 0);
    s.Doc.ZoomMode = type == 1   ? kZoomTextWidth
                     : type == 2 ? kZoomWholePage
                     : type == 3 ? kZoomPageWidth
                                 : kZoomPercent;
    s.Doc.Zoom = std::clamp(OdtInt(TextOf(*ConfigItem(*entry, u"ZoomFactor")), 100), kMinZoom, kMaxZoom);
    const TXML* config = ConfigItem(settings, u"ooo:configuration-settings");
    // Only the exact text "false" turns this off; a missing item leaves it on.
    s.TabsRelativeToIndent = TextOf(*ConfigItem(*config, u"TabsRelativeToIndent")) != u"false";
}

void ReadMeta(TOdtReadState& s) {
    const TXML& meta = *s.Meta->Child("office:meta");
    TDocProps& props = s.Doc.Props;
    for (int32_t i = 0; i < meta.ChildCount(); ++i) {
        const TXML& c = *meta.ChildAt(i);
        const std::u16string text = TextOf(c);
        TDateTime date = 0;
        // Keywords accumulate: elements "a" and "b" give "a, b". A date that fails to convert
        // leaves its property as it was.
        if (c.Name == "dc:title")
            props.Title = text;
        else if (c.Name == "dc:subject")
            props.Subject = text;
        else if (c.Name == "dc:description")
            props.Comments = text;
        else if (c.Name == "dc:creator")
            props.LastSavedBy = text;
        else if (c.Name == "meta:initial-creator")
            props.Author = text;
        else if (c.Name == "meta:keyword")
            props.Keywords += (props.Keywords.empty() ? u"" : u", ") + text;
        else if (c.Name == "dc:date" && XmlDateTimeToLocal(text, date))
            props.ModificationTime = date;
        else if (c.Name == "meta:creation-date" && XmlDateTimeToLocal(text, date))
            props.CreationTime = date;
        else if (c.Name == "meta:print-date" && XmlDateTimeToLocal(text, date))
            s.Doc.FileInfo.PrintTime = date;
    }
}

// A last paragraph left empty after a section break goes with the section
// it would start.
void DropTrailingSection(TOdtReadState& s) {
    TDoc& doc = s.Doc;
    TOwnedList<TPar>& pars = doc.Pars;
    // Two paragraphs and two sections are the minimum, so that one of each remains after the
    // deletion.
    if (pars.Count < 2 || pars.Last()->Length != 0 || doc.Sections.Count < 2) return;
    TPar* before = pars.Item(pars.Count - 2);
    TSection* ended = before->SectionBreak();
    if (!ended) return;
    pars.Delete(pars.Count - 1);
    // The read position may be the paragraph just deleted, so it moves to the one before.
    s.Read.Par = before;
    // The section the break ended becomes the last one.
    const int32_t at = doc.Sections.IndexOf(ended);
    doc.Sections.Delete(doc.Sections.Count - 1);
    // With sections S1, S2, S3 and a break that ended S1, deleting S3 leaves S1, S2, and moving S1
    // gives S2, S1.
    if (at >= 0 && at != doc.Sections.Count - 1) doc.Sections.Add(doc.Sections.Extract(at));
    const TMemory& t = *before->Text;
    // Steps back over whole items, so bytes inside an escape are not mistaken for one. The last
    // section break is overwritten in place by a paragraph end, which keeps the text size.
    for (int32_t end = t.Size; end > 0;) {
        const int32_t size = ItemSizeBefore(t, end);
        if (size <= 0) break;
        end -= size;
        if (size == kEscapeSize && EscapeCode(t.Data + end) == kEscSectionBreak) {
            WriteEscape(before->Text->Data + end, kEscSpecialChar, kCharParEnd);
            break;
        }
    }
}

// Links of a table of contents name headings by text with "|outline"; they
// are pointed at bookmarks put at the headings instead.
void LinkTocEntriesToHeadings(TOdtReadState& s) {
    TDoc& doc = s.Doc;
    // Existing bookmark names serve twice: a link whose full target is a real bookmark is left
    // alone, and new names avoid them.
    std::set<std::u16string> names;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField* f = doc.Fields.Item(i);
        if (f && f->Class == kFieldBookmark) names.insert(f->Text);
    }
    std::vector<std::pair<TField*, int32_t>> links;
    for (const auto& [field, limit] : s.Links) {
        std::u16string address, bookmark;
        ParseHyperlinkField(field->Text, address, bookmark);
        // "|outline" has 8 characters, so a link needs some heading text before it to count.
        if (bookmark.size() > 8 && bookmark.ends_with(u"|outline") && !names.count(bookmark))
            links.emplace_back(field, limit);
    }
    int32_t number = 1;
    size_t next = 0;
    // Links and headings are paired by order, not by text. With two links of limit 2 and paragraph
    // levels 9, 0, 2, 1, the first link takes the second paragraph and the second link the fourth.
    // Links left over keep their old target.
    for (int32_t i = 0; i < doc.Pars.Count && next < links.size(); ++i) {
        TPar& par = *doc.Par(i);
        if (par.Format.OutlineLevel >= links[next].second) continue;
        std::u16string name;
        // If "h1" is taken, the first heading gets "h2".
        do name = u"h" + Utf8ToUtf16(std::to_string(number++));
        while (names.count(name));
        names.insert(name);
        TField* b = doc.AdoptField(CreateBookmark(name));
        // Both go in at position 0, so the end is inserted first and the start then lands before
        // it.
        InsertCodeEscape(*par.Text, 0, kEscFieldEnd, int32_t(b->Handle));
        InsertCodeEscape(*par.Text, 0, kEscFieldStart, int32_t(b->Handle));
        TField* link = links[next++].first;
        std::u16string address, bookmark, tip;
        // Parsed again to keep the address and tip; just the bookmark changes.
        ParseHyperlinkField(link->Text, address, bookmark, &tip);
        BuildHyperlinkField(address, name, tip, link->Text);
    }
}

// Chapter fields name "Heading N"; they take the style most used at that
// outline level.
void ResolveChapterStyleRefs(TOdtReadState& s) {
    TDoc& doc = s.Doc;
    const TStyleList& styles = doc.Styles;
    std::vector<int32_t> uses(size_t(styles.Count), 0);
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        const int32_t st = doc.Par(i)->Format.Style;
        if (st >= 0 && st < styles.Count) ++uses[size_t(st)];
    }
    int32_t pick[9];
    int32_t best[9];
    std::fill(std::begin(pick), std::end(pick), -1);
    std::fill(std::begin(best), std::end(best), 0);
    // A style must beat the best count strictly, so unused styles are never picked and a tie goes
    // to the higher index: styles 2 and 5, each used 3 times at one level, give 5.
    for (int32_t i = styles.Count - 1; i >= 0; --i) {
        // A style without an entry gets 9, which the range test below rejects.
        const int32_t level = s.ParStyles.Pars.size() > size_t(i) ? s.ParStyles.Pars[size_t(i)].OutlineLevel : 9;
        if (level < 0 || level > 8 || uses[size_t(i)] <= best[level]) continue;
        best[level] = uses[size_t(i)];
        pick[level] = i;
    }
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        TField* f = doc.Fields.Item(i);
        if (!f || f->Class != kFieldInstruction || f->Type != kFieldTypeStyleRef) continue;
        const size_t open = f->Text.find(u'"');
        if (open == std::u16string::npos) continue;
        const size_t close = f->Text.find(u'"', open + 1);
        const std::u16string name = f->Text.substr(open + 1, close == std::u16string::npos ? close : close - open - 1);
        if (name.empty() || styles.IndexOfName(name) < 0) continue;
        // The last character gives the level: "Heading 3" gives 2. Names ending in something other
        // than 1 to 9 are left as they are.
        const int32_t level = int32_t(name.back()) - u'1';
        if (level < 0 || level > 8 || pick[level] < 0) continue;
        f->Text = u"STYLEREF \"" + styles.Style(pick[level])->DisplayName + u"\"";
    }
}

}  // namespace

int32_t ReadOdt(TDocReadState& state) {
    try {
        TUnpackedZip* zip = OpenedPackage(state);
        if (!zip) throw Exception("The file is no zip package.");
        // Declared inside the try block, so its destructor has run before a handler below returns.
        TOdtReadState s(state, *zip);
        CheckManifest(s);
        XmlOdfMode = 1;
        s.Content = OpenPart(s, u"content.xml", true);
        s.StylesPart = OpenPart(s, u"styles.xml", true);
        const TXML* text = s.Content->Child("office:body")->Child("office:text");
        if (text->IsNull()) throw Exception("The package holds no readable text content.");
        s.Settings = OpenPart(s, u"settings.xml", false);
        ReadSettings(s);
        ReadOdtStyles(s);
        SetDefaultCharFormat(s.CurChars);
        SetDefaultCharFormat(s.LastChars);
        s.ParChars = s.DefaultChar;
        state.ParList = &s.Doc.Pars;
        // A paragraph already set by the caller stays the starting point.
        if (!state.Par) state.Par = s.Doc.Par(0);
        ReadOdtElements(s, *text, true);
        XmlOdfMode = 0;
        s.Meta = OpenPart(s, u"meta.xml", false);
        ReadMeta(s);
        CloseOpenFields(state);
        // Comes before the linking pass, which could otherwise put a bookmark into a paragraph
        // that is then deleted.
        DropTrailingSection(s);
        LinkTocEntriesToHeadings(s);
        if (s.ChapterField) ResolveChapterStyleRefs(s);
        return 1;
    } catch (const EAbort&) {
        // An abort returns 0 without setting a failure message here.
        return 0;
    } catch (const std::exception& e) {
        state.Failure = e.what();
        return 0;
    }
}

}  // namespace vlx
