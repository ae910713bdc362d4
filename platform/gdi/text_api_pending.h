#pragma once
// Text output and fonts come with their own part of the drawing layer. The
// metafile players call them under their Windows names; until that part is
// in the tree, text records are read and checked but draw nothing, and
// VLX_HAVE_TEXT_OUTPUT is 0. This header goes once the text part is there.

#if __has_include("platform/gdi/text_api.h")
#include "platform/gdi/text_api.h"
#define VLX_HAVE_TEXT_OUTPUT 1
#else
#define VLX_HAVE_TEXT_OUTPUT 0
#endif
