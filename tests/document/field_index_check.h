#pragma once
// Compares the document's field index, as the edits since the last scan
// left it, with a scan of the whole text: the field list's order, every
// field's range, place and enclosing fields, the bookmark names in document
// and sorted order and the locked fields. Empty when they agree, else the
// first difference.

#include <string>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "foundation/format.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"

namespace vlx {

inline std::string DescribeFieldIndex(TDoc& doc) {
    TFieldIndex& index = doc.FieldIndex();
    index.RebuildFieldIndex();
    std::string out = Format("indexed %d of %d\n", {index.IndexedCount, doc.Fields.Count});
    auto name = [&](const TField* f) -> std::string {
        if (!f) return "-";
        const int32_t at = doc.Fields.IndexOf(const_cast<TField*>(f));
        return at < 0 ? "(not held)" : Format("#%d", {at});
    };
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField* f = doc.Fields.Item(i);
        out += Format("#%d class %d type %d at %d", {i, int32_t(f->Class), int32_t(f->Type), index.SlotOf(*f)});
        if (i < index.IndexedCount)
            out += Format(" %d:%d-%d:%d ended %d in %s/%s",
                          {f->Range.Start.Par, f->Range.Start.Offset, f->Range.End.Par, f->Range.End.Offset,
                           f->ScanEnded ? 1 : 0, name(f->EnclosingAtStart), name(f->EnclosingAtEnd)});
        out += "\n";
    }
    for (const TStringList* names : {index.BookmarkNames.get(), index.SortedBookmarkNames.get()}) {
        out += "names:";
        for (int32_t i = 0; i < names->Count; ++i)
            out += " " + Utf16ToUtf8(names->StringsW[i]) + "=" + name(static_cast<const TField*>(names->GetObject(i)));
        out += "\n";
    }
    out += "locked:";
    for (int32_t i = 0; i < index.LockedFields.Count; ++i) out += " " + name(index.LockedFields.Get<TField*>(i));
    return out + "\n";
}

inline std::string FieldIndexDisagreement(TDoc& doc) {
    const std::string followed = DescribeFieldIndex(doc);
    doc.FieldIndex().MarkStale();
    const std::string scanned = DescribeFieldIndex(doc);
    if (followed == scanned) return "";
    return "the field index after the edits:\n" + followed + "a scan of the text:\n" + scanned;
}

}  // namespace vlx
