/*
 * Copies the row records of a document's first table, together with the paragraph and character
 * format that open each cell, and hands them out as a shared template. The two InstallDefaultTable
 * overloads set the state that DefaultTableTemplate answers from: nothing, a fixed template, or
 * the file. For the file, LoadDefaultTableRows takes a document already open first, then the file
 * on disk, then the embedded table. A template that does not come from an open document is kept
 * and read again once the file's stamp differs.
 */
#include "formats/default_table.h"

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/table_geometry.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "foundation/config_manager.h"
#include "foundation/folders.h"
#include "foundation/memory.h"
#include "platform/kernel/files.h"
#include "platform/kernel/resources.h"

namespace vlx {

namespace {

// The default table that comes with the program, among its resources.
constexpr const char* kShippedDefaultTable = "tables/Default Table.rtf";

bool IsFile(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Appends the row records of the document's first table (of its main text)
// to rows, and the format pairs of their cells to formats.
void CopyFirstTable(TDoc& doc, TOwnedList<TTableRow>& rows, TMemory* formats) {
    // In a document without paragraphs Count - 1 is -1, so the search below does not run and
    // nothing is copied.
    const int32_t mainLast = std::min(doc.StoryLastPar(kStoryMain), doc.Pars.Count - 1);
    int32_t start = 0;
    while (start <= mainLast && !IsTablePar(doc, start)) ++start;
    if (start > mainLast) return;
    const int32_t last = TableLastPar(doc, start);
    std::vector<int32_t> pairs;  // the offsets of the current row's cell pairs
    bool cellStart = true;
    for (int32_t p = TableFirstPar(doc, start); p <= last; ++p) {
        if (IsRowEndPar(doc, p)) {
            // A row end without a record adds no row, yet its pairs are dropped below all the
            // same, so that the next row does not take them for its own cells.
            if (const TTableRow* source = TableRowOf(doc, p)) {
                auto row = std::make_unique<TTableRow>();
                CopyRowRecord(*row, *source);
                const int32_t cells = CellCountOf(*row);
                if (formats) {
                    // Record and paragraphs can disagree on the number of cells: with three cells
                    // in the record and two pairs collected, the third cell keeps what
                    // CopyRowRecord left in FormatPair.
                    const int32_t n = std::min(cells, int32_t(pairs.size()));
                    for (int32_t c = 0; c < n; ++c) row->Cells[c].FormatPair = pairs[size_t(c)];
                }
                rows.Add(std::move(row));
            }
            pairs.clear();
            cellStart = true;
            continue;
        }
        if (cellStart && formats) {
            // The size before appending is the offset of the pair: with pairs of 40 + 92 bytes the
            // first three cells get 0, 132 and 264.
            pairs.push_back(formats->Size);
            const TParFormat parFormat = doc.Par(p)->Format;
            formats->Append(&parFormat, kParFormatSize);
            TCharFormat charFormat;
            doc.CharFormatInPar(p, 0, charFormat);
            formats->Append(&charFormat, int32_t(sizeof(TCharFormat)));
        }
        // Only the paragraph after a cell end opens a new cell; further paragraphs of the same
        // cell add no pair.
        cellStart = doc.Par(p)->LastChar() == kPlainCellEnd;
    }
}

}  // namespace

std::unique_ptr<TOwnedList<TTableRow>> LoadDefaultTableRows(TMemory* formats) {
    auto rows = std::make_unique<TOwnedList<TTableRow>>();
    if (formats) formats->SetSize(0);
    const std::u16string path = DefaultTablePath();
    // The hook may be unset, hence the test before the call. An open document without a table
    // gives an empty list; the file is not tried after it.
    if (TDoc* open = OpenDocumentOfFile ? OpenDocumentOfFile(path) : nullptr) {
        CopyFirstTable(*open, *rows, formats);
        return rows;
    }
    auto doc = CreateHiddenDoc();
    TDocOpeningOptions options;
    if (IsFile(path)) {
        options.Source = kSourceFile;
        options.Format = kFormatDetect;
        options.FileName = path;
    } else if (const platform::TEmbeddedFile* shipped = platform::FindEmbeddedFile(kShippedDefaultTable)) {
        // No file of the user's own: the table the program ships.
        InitOpenRtfFromMemory(options, shipped->Data, int32_t(shipped->Size));
    } else {
        return rows;
    }
    // When opening fails the caller still gets a list, an empty one, and not null.
    if (Open(*doc, options)) CopyFirstTable(*doc, *rows, formats);
    return rows;
}

namespace {

// The file the kept template was read from: its name, size and time, or
// none for the shipped table.
struct TTemplateSource {
    std::u16string Path;
    bool Exists = false;
    uint64_t Size = 0;
    uint64_t Time = 0;
    bool operator==(const TTemplateSource&) const = default;
};

// A missing file and a directory both give a stamp with Exists false, the same cases in which
// IsFile sends the loader to the shipped table.
TTemplateSource SourceOf(const std::u16string& path) {
    TTemplateSource source;
    source.Path = path;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return source;
    FindClose(find);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return source;
    source.Exists = true;
    source.Size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    source.Time = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return source;
}

std::shared_ptr<const TDefaultTableTemplate> ReadTemplate() {
    auto t = std::make_shared<TDefaultTableTemplate>();
    t->Rows = LoadDefaultTableRows(&t->Formats);
    return t;
}

// What DefaultTableTemplate answers: nothing, the file, or a fixed template.
enum class TDefaultTableSource { kNone, kFile, kFixed };
TDefaultTableSource UsedSource = TDefaultTableSource::kNone;
std::shared_ptr<const TDefaultTableTemplate> FixedTemplate;

}  // namespace

std::shared_ptr<const TDefaultTableTemplate> DefaultTableTemplate() {
    if (UsedSource == TDefaultTableSource::kNone) return nullptr;
    if (UsedSource == TDefaultTableSource::kFixed) return FixedTemplate;
    static std::shared_ptr<const TDefaultTableTemplate> kept;
    static TTemplateSource keptSource;
    const std::u16string path = DefaultTablePath();
    // A document open in a window may have changed since it was saved.
    if (OpenDocumentOfFile && OpenDocumentOfFile(path)) return ReadTemplate();
    // Taken before the read: if the file is saved meanwhile, the next call sees another stamp and
    // reads again.
    const TTemplateSource source = SourceOf(path);
    if (!kept || !(source == keptSource)) {
        kept = ReadTemplate();
        keptSource = source;
    }
    return kept;
}

void InstallDefaultTable() { UsedSource = TDefaultTableSource::kFile; }

void InstallDefaultTable(std::shared_ptr<const TDefaultTableTemplate> fixed) {
    FixedTemplate = std::move(fixed);
    // Tests FixedTemplate, since fixed has been moved from by now; a null template switches back
    // to kNone.
    UsedSource = FixedTemplate ? TDefaultTableSource::kFixed : TDefaultTableSource::kNone;
}

}  // namespace vlx
