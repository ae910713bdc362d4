#pragma once
// The program's start-up.

namespace vlx {

// Installs the upper layers' answers to the interfaces that the lower layers
// declare for them (the design of the layers is in docs/layers.md): the
// colour manager loads its palette when a colour mode is made current; the
// document dispatcher and the clipboard manager serve opening links, and the
// zip reader opens language packs (before the settings load them); the
// hyphenation module writes its exception words when the settings are saved.
// Tests and tools do without: the lower layers' headless answers stay in
// force.
void InstallServices();

}  // namespace vlx
