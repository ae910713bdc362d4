/*
 * Defines an empty TDoc::Open on top of both lower layers' headers.
 */
#include "high/b.h"
#include "low/a.h"

void TDoc::Open() {}
