#pragma once
// The documents of the open and save dialogs' preview: opened as a preview
// (no recent-file entry, no questions) and laid out as one continuous
// column, as pages, or as a list of the file's properties.

#include <memory>

#include "ui/framework/ext_dialogs.h"

namespace vlx {

class TDoc;

// Sets the framework's OpenPreviewDocument.
void InstallFilePreview();
std::unique_ptr<TPreviewDocument> OpenFilePreview(const TPreviewRequest& request);
// The document a preview shows (the properties list in that mode).
TDoc* PreviewedDocument(TPreviewDocument& preview);

}  // namespace vlx
