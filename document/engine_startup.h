#pragma once
// The document engine's start-up and shutdown, called once by the program's
// start-up and shutdown.

namespace vlx {

// Makes the process-wide default format records.
void InitDocumentEngine();
// Frees what the engine keeps for the process (nothing is left once the
// documents are gone).
void DoneDocumentEngine();

}  // namespace vlx
