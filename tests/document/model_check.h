#pragma once
// Whether a document model is sound, as every command expects to find it:
// every paragraph's text walks (whole escapes, as many positions as its
// length), every escape names a live object, every field of the document
// has its start marker before its one end marker, and every table is whole
// (closed by a row end).

#include <cstdint>
#include <map>
#include <string>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "graphics/format_attributes.h"

namespace vlx {

// What is wrong with the model, one fault per line; empty when it is sound.
inline std::string ModelFaults(TDoc& doc) {
    std::string faults;
    auto fault = [&](int32_t par, const std::string& what) {
        faults += "paragraph " + std::to_string(par) + ": " + what + "\n";
    };
    // Per field handle: the paragraph of its start and of its end marker.
    struct TMarkers {
        int32_t Starts = 0, Ends = 0;
        bool EndFirst = false;
    };
    std::map<THandle, TMarkers> markers;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        try {
            const TPlainText plain(par);
            const TMemory& text = *par.Text;
            for (int32_t at = 0; at < text.Size;) {
                const int32_t size = ItemSizeAt(text, at);
                if (size == kEscapeSize) {
                    const uint8_t code = EscapeCode(text.Data + at);
                    const THandle h = THandle(EscapeValue(text.Data + at));
                    if (code > kEscFieldEnd) fault(i, "escape code " + std::to_string(code));
                    if (code == kEscSectionBreak && !HandleTo<TSection>(h))
                        fault(i, "a section break names no section");
                    if (code == kEscRowEnd && !HandleTo<TTableRow>(h)) fault(i, "a row end names no row");
                    if (code == kEscObject && !HandleTo<TShape>(h)) fault(i, "an object names no shape");
                    if (code == kEscFieldStart || code == kEscFieldEnd) {
                        if (!HandleTo<TField>(h)) {
                            fault(i, "a field marker names no field");
                        } else {
                            TMarkers& m = markers[h];
                            if (code == kEscFieldStart) {
                                ++m.Starts;
                            } else {
                                if (m.Starts == 0) m.EndFirst = true;
                                ++m.Ends;
                            }
                        }
                    }
                }
                at += size;
            }
        } catch (const EDamagedParagraph&) {
            fault(i, "damaged text");
        }
    }
    for (const auto& [handle, m] : markers)
        if (m.Starts != 1 || m.Ends != 1 || m.EndFirst)
            faults += "field " + std::to_string(int64_t(handle)) + ": " + std::to_string(m.Starts) + " start and " +
                      std::to_string(m.Ends) + " end markers" + (m.EndFirst ? ", the end first" : "") + "\n";
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField* f = doc.Fields.Item(i);
        if (f && !markers.count(f->Handle)) faults += "field " + std::to_string(int64_t(f->Handle)) + ": no markers\n";
    }
    // Every table ends with a row end.
    doc.ClearTableCaches();
    for (int32_t i = 0; i < doc.Pars.Count; ++i)
        if (IsTablePar(doc, i) && (i + 1 == doc.Pars.Count || !IsTablePar(doc, i + 1) || !SameTable(doc, i, i + 1)) &&
            !IsRowEndPar(doc, i))
            fault(i, "a table ends without a row end");
    return faults;
}

}  // namespace vlx
