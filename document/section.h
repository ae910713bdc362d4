#pragma once
// TSection: the page settings, columns, headers and footers of a stretch of
// the main text; a section-break escape carries the section it ends (by
// handle).
//
// Stand-in: the registry handle and the note settings; the section record
// comes with the document object's issue (see docs/pending.md).

#include <cstdint>

#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

class TDoc;

struct TNoteSettings {
    int32_t Position = 0;
    int32_t NumberFormat = 0;  // a FormatNumberInStyle style
    int32_t Start = 1;
    uint8_t Restart = 0;
};

class TSection final : public TObject {
public:
    explicit TSection(TDoc* doc) : Doc(doc) { Handle = RegisterHandleOf(this); }
    ~TSection() override { UnregisterHandle(Handle); }

    THandle Handle = kNoHandle;
    TDoc* Doc = nullptr;
    TNoteSettings FootnoteSettings{1, 0, 1, 0};
    TNoteSettings EndnoteSettings{3, 2, 1, 0};
};

}  // namespace vlx
