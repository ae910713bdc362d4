#pragma once
// Language packs are zip files: this puts the zip reader behind the pack
// archive interface of the foundation (foundation/language_packs.h).

namespace vlx {

// Sets LangPackArchiveOpener to list packs with TUnpackedZip. The start-up
// calls it before the settings are loaded; tests that open packs call it
// too.
void InstallLangPackReader();

}  // namespace vlx
