#pragma once
// The document commands: the handler of each command code of TDoc::Perform.

namespace vlx {

// Installs the handler of every command code the program serves. The
// start-up calls it before a document runs its first command; tools and
// tests that run commands call it too.
void InstallDocCommands();

}  // namespace vlx
