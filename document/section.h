#pragma once
// TSection: the page settings, columns, headers and footers of a stretch of
// the main text; a section-break escape carries the section it ends (by
// handle).
//
// Stand-in: only the registry handle; the section record comes with the
// document object's issue (see docs/pending.md).

#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

class TDoc;

class TSection final : public TObject {
public:
    explicit TSection(TDoc* doc) : Doc(doc) { Handle = RegisterHandleOf(this); }
    ~TSection() override { UnregisterHandle(Handle); }

    THandle Handle = kNoHandle;
    TDoc* Doc = nullptr;
};

}  // namespace vlx
