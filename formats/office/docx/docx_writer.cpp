// The DOCX writer's package level: content types, relationships, the core
// and extended properties, the settings, the notes parts and the order of
// the whole write. The package is zipped into memory and handed to the
// save's output, so a save to a file goes through the save procedure's
// replacement file like every other format's.

#include "formats/office/docx/docx_writer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <memory>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/docx/docx_writer_parts.h"
#include "formats/office/docx/docx_writer_state.h"
#include "formats/office/zip/zip.h"
#include "formats/save.h"
#include "foundation/date_time.h"
#include "foundation/exception.h"
#include "foundation/settings.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"
#include "platform/kernel/clock.h"

namespace vlx {

namespace {

// ZipPackage hands this one declaration to SaveXml for each tree, so content types, relationships
// and document parts all begin alike.
constexpr std::string_view kXmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Each byte becomes one UTF-16 unit, which is right for ASCII only. Pass digits, dates and fixed
// names; UTF-8 text beyond ASCII would come out garbled.
std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// The file name of a package path ("word/header1.xml" gives "header1.xml").
std::u16string_view FileNameOf(std::u16string_view path) {
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// A stored local date-time as W3C text in UTC.
std::string DateTimeToIsoText(TDateTime value) {
    SYSTEMTIME time = DateTimeToSystemTime(value);
    // Win32 shifts between local time and UTC on FILETIME values, hence the way there and back.
    // The result replaces the time only when all three conversions succeed.
    FILETIME local{}, utc{};
    if (SystemTimeToFileTime(&time, &local) && LocalFileTimeToFileTime(&local, &utc)) {
        SYSTEMTIME converted{};
        if (FileTimeToSystemTime(&utc, &converted)) time = converted;
    }
    // Each SYSTEMTIME field is a 16-bit word of at most five digits, so the text cannot exceed 36
    // characters and the buffer cannot truncate it.
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute, time.wSecond);
    return text;
}

void AddComment(TXML& parent, std::string_view name, int64_t value) {
    TXML* c = parent.AddChildText(name, Widen(DocxInt(value)));
    // This kind turns the child into a metadata comment, the carrier of the program's own "vlx:"
    // values.
    c->Kind = 1;
}

// ---------------------------------------------------------------- properties

void WriteDocxProperties(TDocxWriteState& s) {
    TDoc& doc = s.Doc;
    const TDocProps& p = doc.Props;
    // The package default for "xml" is plain application/xml, so a part with a more specific type
    // needs an override of its own.
    AddContentOverride("/docProps/core.xml", std::string(kPackagePrefix).append("core-properties+xml"), s);
    TXML* core = s.NewRoot("cp:coreProperties", u"docProps/core.xml");
    AddDocxNamespaces(*core, TDocxNamespaceSet::CoreProperties);
    // The last to save is kept also when the document has no author.
    if (!p.Author.empty()) core->AddChildText("dc:creator", p.Author);
    if (!p.Author.empty() || !p.LastSavedBy.empty())
        core->AddChildText("cp:lastModifiedBy", p.LastSavedBy.empty() ? p.Author : p.LastSavedBy);
    // The two dcterms dates need the xsi:type attribute that names their format. The print time
    // below is added directly because it carries none.
    const auto date = [&](std::string_view name, TDateTime value) {
        TXML* e = core->AddChildText(name, Widen(DateTimeToIsoText(value)));
        e->AddAttr("xsi:type", "dcterms:W3CDTF");
    };
    if (p.CreationTime != 0) date("dcterms:created", p.CreationTime);
    // A modification time equal to or before the creation time is left out. With no creation time
    // (0), any positive modification time is written.
    if (p.ModificationTime > 0 && p.ModificationTime > p.CreationTime) date("dcterms:modified", p.ModificationTime);
    if (doc.FileInfo.PrintTime != 0)
        core->AddChildText("cp:lastPrinted", Widen(DateTimeToIsoText(doc.FileInfo.PrintTime)));
    if (!p.Title.empty()) core->AddChildText("dc:title", p.Title);
    if (!p.Subject.empty()) core->AddChildText("dc:subject", p.Subject);
    if (!p.Category.empty()) core->AddChildText("cp:category", p.Category);
    if (!p.Keywords.empty()) core->AddChildText("cp:keywords", p.Keywords);
    if (doc.FileInfo.Version != 0 && !SaveMarks.ClipboardCopy)
        core->AddChildText("cp:revision", Widen(DocxInt(doc.FileInfo.Version)));
    if (!p.Comments.empty()) core->AddChildText("dc:description", p.Comments);

    AddContentOverride("/docProps/app.xml", std::string(kOfficeDocumentPrefix).append("extended-properties+xml"), s);
    TXML* app = s.NewRoot("Properties", u"docProps/app.xml");
    AddDocxNamespaces(*app, TDocxNamespaceSet::ExtendedProperties);
    const TDocFileInfo& info = doc.FileInfo;
    // Zero or negative counts are left out rather than written as 0. The paragraph count further
    // down bypasses this and is always written.
    const auto count = [&](std::string_view name, int32_t value) {
        if (value > 0) app->AddChildText(name, Widen(DocxInt(value)));
    };
    count("Characters", info.Chars);
    count("CharactersWithSpaces", info.CharsWithSpaces);
    count("Words", info.Words);
    count("Pages", info.Pages);
    if (!p.Manager.empty()) app->AddChildText("Manager", p.Manager);
    if (!p.Company.empty()) app->AddChildText("Company", p.Company);
    app->AddChildText("Paragraphs", Widen(DocxInt(doc.StoryParCounts[kStoryMain])));
    app->AddChildText("Application", u"Vellumix");
    app->AddChildText("vlx:appVersion", Widen(kDocxAppVersion))->Kind = 1;

    const bool copy = (s.Out.Options.Flags & soCopy) != 0;
    // The main text's caret: while a header or footer is edited, the place
    // kept to go back to; while a note is edited, none.
    const TDocPos caret = doc.HeaderFooterMode() ? doc.HeaderFooterReturn : doc.Caret;
    // A caret inside a note fails the story test, so nothing is stored for it. Zero is expressed
    // by absence: paragraph 12 at offset 0 writes only vlx:caretPosPar, and the very start of the
    // text writes neither.
    if (SaveCaretPosition() && !copy && doc.StoryOfPar(caret.Par) == kStoryMain) {
        if (caret.Par > 0) AddComment(*app, "vlx:caretPosPar", caret.Par);
        if (caret.Offset > 0) AddComment(*app, "vlx:caretPosChar", caret.Offset);
    }
    // An ordinary copy does not take the writing target along, but backups and safe copies do. The
    // values 0 and INT32_MAX both suppress all three comments.
    if ((!copy || SaveMarks.Backup || SaveMarks.SafeCopy) && info.WritingTarget != 0 &&
        info.WritingTarget != INT32_MAX) {
        AddComment(*app, "vlx:wrtTargType", info.WritingTargetType);
        AddComment(*app, "vlx:wrtTarg", info.WritingTarget);
        AddComment(*app, "vlx:wrtTargRelTo", info.WritingTargetRelativeTo);
    }
    // A range that differs from the whole main text means that only a part is being saved. The
    // table selection kind is then recorded, as it is for a clipboard copy.
    const bool selection = !SameRange(s.Range, MainTextRange(doc));
    if (SaveMarks.ClipboardCopy || selection) AddComment(*app, "vlx:tblSelType", TableSelectionKind(doc));
}

// ---------------------------------------------------------------- settings

void WriteDocxSettings(TDocxWriteState& s) {
    TDoc& doc = s.Doc;
    AddContentOverride("/word/settings.xml", WordprocessingContentType("settings"), s);
    // The target is relative to the folder of the owning part, word/document.xml, so it has no
    // "word/" in front. DocumentRoot must therefore exist before this function runs.
    AddDocxRelationship(s.DocumentRoot, OoxmlRelationshipType("settings"), u"settings.xml", false, s);
    TXML* root = s.NewRoot("w:settings", u"word/settings.xml");
    AddDocxNamespaces(*root, TDocxNamespaceSet::Settings);
    // While a temporary view is active the document's own zoom mode is kept in PreviewSaved, so
    // the file gets that one and not the temporary mode.
    const int32_t zoomMode = doc.TempViewMode ? doc.PreviewSaved.ZoomMode : doc.ZoomMode;
    static constexpr std::string_view kZoomNames[5] = {"none", "bestFit", "textFit", "fullPage", "fullPage"};
    TXML* zoom = root->AddWChild("zoom");
    // The clamp keeps the index inside the table: -1 gives "none" and 7 gives "fullPage". Modes 3
    // and 4 share one name, so the file does not tell them apart.
    zoom->AddWVal(kZoomNames[std::clamp(zoomMode, 0, 4)]);
    zoom->AddWAttrInt("percent", doc.Zoom);
    // The children in the order of the published schema.
    const TSection* first = doc.FirstSection();
    // DOCX holds this switch once for the whole document while the model holds it per section, so
    // the first section decides. The odd and even headers switch below works the same way.
    if (first && first->PageParams.ByteAt(kMirrorMarginsByte)) root->AddWChild("mirrorMargins");
    root->AddWChild("defaultTabStop")->AddWAttrInt("val", doc.DefaultTabStop);
    if (doc.HyphOptions.Auto) root->AddWChild("autoHyphenation");
    root->AddWChild("hyphenationZone")->AddWAttrInt("val", doc.HyphOptions.Zone);
    // The element states the opposite of the option, so it appears when hyphenating capitals is
    // off. An on/off element without w:val counts as on, which is why none of these carries a
    // value.
    if (!doc.HyphOptions.Capitals) root->AddWChild("doNotHyphenateCaps");
    if (first && first->PageParams.ByteAt(kOddEvenHeadersByte)) root->AddWChild("evenAndOddHeaders");
    // The note formats go with every package, so that they read back; the
    // separator notes are named only when the range holds notes.
    if (first) {
        TXML* footnotes = root->AddWChild("footnotePr");
        WriteDocxNotePr(first->FootnoteSettings, *footnotes, false);
        // Ids 0 and 1 are the separator and continuation separator notes that EnsureDocxNotesPart
        // creates; the two places must keep the same numbers.
        if (s.FootnotesInRange) {
            footnotes->AddWChild("footnote")->AddWAttr("id", "0");
            footnotes->AddWChild("footnote")->AddWAttr("id", "1");
        }
        TXML* endnotes = root->AddWChild("endnotePr");
        WriteDocxNotePr(first->EndnoteSettings, *endnotes, true);
        if (s.EndnotesInRange) {
            endnotes->AddWChild("endnote")->AddWAttr("id", "0");
            endnotes->AddWChild("endnote")->AddWAttr("id", "1");
        }
    }
}

// ---------------------------------------------------------------- zipping

// The bytes of every part and media file as one archive, handed to the
// output in blocks.
void ZipPackage(TDocxWriteState& s) {
    // Checked before anything is serialized. Roots already includes the relationship parts here,
    // because WritePackage appends them first.
    if (s.Roots.size() + s.Media.size() > size_t(kZipMaxEntries))
        throw Exception("The document has more parts and pictures than a DOCX package can hold");
    TMemoryStream stream;
    TZipFile zip;
    zip.CreateArchive(stream);
    bool ok = true;
    try {
        for (size_t i = 0; ok && i < s.Roots.size(); ++i) {
            TXML* root = s.Roots[i];
            // The serialized bytes belong to this pointer and are freed at the end of each pass,
            // so only one part at a time is held beside the growing archive.
            const std::unique_ptr<TMemory> bytes(SaveXml(root, kXmlHeader, 0, kXmlSaveToMemory));
            ok = zip.AddData(root->Path(), {bytes->Data, size_t(bytes->Size)});
        }
        for (size_t i = 0; ok && i < s.Media.size(); ++i) {
            // The flag stays on the archive until changed, so it is set for each file and cleared
            // after it. Formats such as emf, wmf and svg are compressed.
            const auto& [name, bytes] = s.Media[i];
            // Compressed pictures are stored as they are.
            zip.Stored = name.ends_with(u".png") || name.ends_with(u".jpeg") ? 1 : 0;
            ok = zip.AddData(name, {bytes.data(), bytes.size()});
            zip.Stored = 0;
        }
    } catch (const std::exception&) {
        // An exception while serializing or adding ends up in the same path as a refused entry, so
        // the caller sees one message for both.
        ok = false;
    }
    // The archive must be marked before Finish, which stands first in the condition below so that
    // it runs after a failure too.
    if (!ok) zip.Failed = 1;
    if (!zip.Finish() || !ok) throw Exception("The document is too large for a DOCX package");
    // The output receives its first byte only here, once the archive is complete; a failure above
    // throws before anything is emitted. The last block may be shorter than the buffer capacity.
    for (int32_t at = 0; at < stream.Size;) {
        const int32_t n = std::min(stream.Size - at, DocWriterOutput::kBufferCapacity);
        s.Out.EmitBytes(stream.Memory + at, n);
        at += n;
    }
}

}  // namespace

// ---------------------------------------------------------------- state

TDocxWriteState::TDocxWriteState(DocWriterOutput& out) : Out(out), Doc(*out.Doc), Range(out.Options.Range) {}

// The trees go with the write's XML job, which ends after the state.
TDocxWriteState::~TDocxWriteState() = default;

// Creates the tree of a part and registers it. The order of calls is the order of the parts in the
// archive. The node comes from the XML pools, so the pointer must not be deleted or used after
// they end.
TXML* TDocxWriteState::NewRoot(std::string_view rootName, std::u16string_view name) {
    TXML* root = NewXmlNode();
    root->Name = std::string(rootName);
    root->SetPath(name);
    Roots.push_back(root);
    return root;
}

// The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
// of room and its error code needs no check. No terminator is written, hence the explicit end.
std::string DocxInt(int64_t value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Each extension has one bit in WrittenDefaults: number 3 (rels) is 8 and number 6 (xml) is 64.
// Repeated or out-of-range numbers do nothing, so callers may ask again freely. An eighth type
// would need bit 7 and a new upper limit here.
void AddDefaultContentType(int32_t number, TDocxWriteState& s) {
    if (number < 0 || number > 6 || (s.WrittenDefaults & (1 << number))) return;
    s.WrittenDefaults = uint8_t(s.WrittenDefaults | 1 << number);
    TXML* e = s.ContentTypesRoot->AddChild("Default");
    e->AddAttr("Extension", kDocxDefaultTypes[number].Extension);
    e->AddAttr("ContentType", kDocxDefaultTypes[number].ContentType);
}

// Nothing filters duplicates here, so call it once for each part. The part name starts with a
// slash, unlike the paths given to NewRoot.
void AddContentOverride(std::string_view partName, std::string_view contentType, TDocxWriteState& s) {
    TXML* e = s.ContentTypesRoot->AddChild("Override");
    e->AddAttr("PartName", partName);
    e->AddAttr("ContentType", contentType);
}

// Returns the id by which the owner's XML refers to the target. The owner needs its path set
// already, since the relationship part's name is derived from it.
std::string AddDocxRelationship(TXML* owner, std::string_view type, std::u16string_view target, bool external,
                                TDocxWriteState& s) {
    // A reference to the map's slot, so the assignment below also stores the new tree. A part
    // without relationships never gets a relationship part.
    TXML*& rels = s.RelsOf[owner];
    if (!rels) {
        const std::u16string path = owner->Path();
        const size_t slash = path.rfind(u'/');
        const std::u16string folder = slash == std::u16string::npos ? u"" : path.substr(0, slash + 1);
        rels = NewXmlNode();
        rels->Name = "Relationships";
        // For "word/document.xml" this gives "word/_rels/document.xml.rels". The tree is not
        // registered in Roots here; WritePackage moves it there after the content is written.
        rels->SetPath(folder + u"_rels/" + std::u16string(FileNameOf(path)) + u".rels");
        rels->AddUriAttr("xmlns", "/package/2006/relationships");
        AddDefaultContentType(3, s);
    }
    // An internal target already listed for this owner returns its existing id. The match is on
    // the target alone, not the type, and skips entries with a TargetMode. External targets get a
    // new entry each time.
    if (!external) {
        for (int32_t i = rels->ChildCount() - 1; i >= 0; --i) {
            const TXML* r = rels->ChildAt(i);
            std::u16string existing;
            if (r->GetAttrW("Target", existing) && existing == target && !r->FindAttr("TargetMode")) {
                std::string id;
                r->GetAttr("Id", id);
                return id;
            }
        }
    }
    // One counter serves all owners, so these ids do not repeat between relationship parts.
    const std::string id = "rId" + DocxInt(s.NextRelId++);
    TXML* r = rels->AddChild("Relationship");
    r->AddAttr("Id", id);
    r->AddAttr("Type", type);
    r->AddAttrW("Target", target);
    if (external) r->AddAttr("TargetMode", "External");
    return id;
}

// Gives the notes part, building it on the first call and returning the same root afterwards. Kind
// 2 means endnotes and any other value footnotes; k is the matching index into NotesRoots and
// NextNoteId.
TXML* EnsureDocxNotesPart(int32_t kind, TDocxWriteState& s) {
    const int32_t k = kind == 2 ? 1 : 0;
    if (s.NotesRoots[k]) return s.NotesRoots[k];
    const std::string_view plural = k ? "endnotes" : "footnotes";
    const std::string_view single = k ? "endnote" : "footnote";
    const std::u16string file = Widen(plural) + u".xml";
    TXML* root = s.NewRoot(k ? "w:endnotes" : "w:footnotes", u"word/" + file);
    root->PreserveSpace = 1;
    AddDocxNamespaces(*root, TDocxNamespaceSet::Document);
    AddContentOverride("/word/" + Utf16ToUtf8(file), WordprocessingContentType(plural), s);
    AddDocxRelationship(s.DocumentRoot, OoxmlRelationshipType(plural), file, false, s);
    // Bit 0 stands for the footnote separator and bit 1 for the endnote separator. When the bit is
    // clear both special notes are still written, but with an empty paragraph, so no line is
    // shown.
    const bool shown = (s.Doc.NoteSeparator & (1 << k)) != 0;
    for (int32_t id = 0; id < 2; ++id) {
        TXML* note = root->AddWChild(single);
        note->AddWAttr("type", id == 0 ? "separator" : "continuationSeparator");
        note->AddWAttrInt("id", id);
        TXML* p = note->AddWChild("p");
        TXML* spacing = p->AddWChild("pPr")->AddWChild("spacing");
        spacing->AddWAttr("after", "0");
        spacing->AddWAttr("line", "240");
        spacing->AddWAttr("lineRule", "auto");
        if (shown) p->AddWChild("r")->AddWChild(id == 0 ? "separator" : "continuationSeparator");
    }
    s.NotesRoots[k] = root;
    // Ids 0 and 1 are taken by the separators, so the document's own notes start at 2.
    s.NextNoteId[k] = 2;
    return root;
}

// ---------------------------------------------------------------- the write

namespace {

// The XML pools of one write, ended on every way out.
struct TXmlPoolsScope {
    TXmlPoolsScope() { BeginXmlPools(); }
    ~TXmlPoolsScope() { EndXmlPools(); }
};

// Builds all part trees first and zips them last. The content types root must come first because
// the helpers add to it, and the document root must precede the settings, which attach their
// relationship to it.
void WritePackage(DocWriterOutput& out) {
    TDoc& doc = *out.Doc;
    // Declared before the state so that it is destroyed after it: the state holds bare pointers
    // into these pools.
    const TXmlPoolsScope pools;
    TDocxWriteState s(out);
    // Text only writes no notes.
    const bool textOnly = (out.Options.Flags & soTextOnly) != 0;
    s.FootnotesInRange = out.HasFootnotes != 0 && !textOnly;
    s.EndnotesInRange = out.HasEndnotes != 0 && !textOnly;
    s.RangeHasTables = out.WriteTables != 0;

    s.ContentTypesRoot = s.NewRoot("Types", u"[Content_Types].xml");
    s.ContentTypesRoot->AddUriAttr("xmlns", "/package/2006/content-types");
    AddDefaultContentType(3, s);
    AddDefaultContentType(6, s);
    TXML* packageRels = s.NewRoot("Relationships", u"_rels/.rels");
    packageRels->AddUriAttr("xmlns", "/package/2006/relationships");
    // These relationships belong to the package itself and not to a part, so they have fixed ids
    // and do not go through AddDocxRelationship.
    const auto relation = [&](std::string_view id, const std::string& type, std::string_view target) {
        TXML* r = packageRels->AddChild("Relationship");
        r->AddAttr("Id", id);
        r->AddAttr("Type", type);
        r->AddAttr("Target", target);
    };
    relation("rId1", OoxmlRelationshipType("officeDocument"), "word/document.xml");
    relation("rId2", OoxmlSchemaUri(kCorePropertiesRelationship), "docProps/core.xml");
    relation("rId3", OoxmlRelationshipType("extended-properties"), "docProps/app.xml");
    AddContentOverride("/word/document.xml", WordprocessingContentType("document.main"), s);
    s.DocumentRoot = s.NewRoot("w:document", u"word/document.xml");
    s.DocumentRoot->PreserveSpace = 1;
    AddDocxNamespaces(*s.DocumentRoot, TDocxNamespaceSet::Document);

    WriteDocxSettings(s);
    WriteDocxProperties(s);
    WriteDocxContent(s);

    // If either separator is switched off, both notes parts are written even without any notes,
    // since the empty separator notes are what records the choice.
    if ((doc.NoteSeparator & 3) != 3) {
        EnsureDocxNotesPart(1, s);
        EnsureDocxNotesPart(2, s);
    }
    // The relationship parts follow the parts in the package.
    const size_t parts = s.Roots.size();
    // The count is taken beforehand because the loop appends to Roots, and indexing stays valid
    // when the vector reallocates.
    for (size_t i = 0; i < parts; ++i)
        if (const auto it = s.RelsOf.find(s.Roots[i]); it != s.RelsOf.end()) {
            s.Roots.push_back(it->second);
            s.RelsOf.erase(it);
        }
    ZipPackage(s);
}

}  // namespace

// Only a missing document is reported by the return value; failures during the write leave as
// exceptions.
uint8_t WriteDocx(DocWriterOutput& out) {
    if (!out.Doc) return kSaveFailed;
    // Notes, headers and footers are written from their fields' ranges,
    // which edits since the last look-up may have moved.
    try {
        // A damaged paragraph met while rebuilding does not stop the save; the write goes on with
        // the index as it then stands.
        out.Doc->RebuildFieldIndex();
    } catch (const EDamagedParagraph&) {}
    WritePackage(out);
    return kSaveDone;
}

}  // namespace vlx
