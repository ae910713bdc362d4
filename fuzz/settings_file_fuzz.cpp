// Feeds arbitrary bytes to the settings file reader as the settings file of
// the run: the configuration loads every section from it (the compressed
// per-document lists, the custom word data, colour schemes, date formats),
// the word data of a language is asked for, and every section is written
// again into a writer that is then dropped.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/config_manager.h"
#include "foundation/settings_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    if (size > (1u << 20)) return 0;
    ResetSettingsToDefaults();
    SetSettingsStore(TIniFile::FromBytes({reinterpret_cast<const char*>(data), size}));
    ReadStartupSettings();
    ConfigMan().Load();
    ConfigMan().OverusedLangData(1031);
    TIniFile writer(u"", true);
    ConfigMan().Write(GlobalDynamicOptions, writer);
    (void)writer.FileText();
    writer.Abandon();
    SetSettingsStore(nullptr);
    return 0;
}
