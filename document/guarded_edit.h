#pragma once
// The document whose guarded edit (TDoc::BeginGuardedEdit) an exception
// ended: the main window closes it as damaged.

namespace vlx {

class TDoc;

// That document, once; none afterwards or when no guarded edit failed.
TDoc* TakeDamagedEditDoc();

}  // namespace vlx
