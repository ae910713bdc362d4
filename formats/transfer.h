#pragma once
// Installs the document model's reading and writing of content as file data
// (document/doc_transfer.h) on the readers and writers of this layer.

namespace vlx {

void InstallDocumentTransfer();

}  // namespace vlx
