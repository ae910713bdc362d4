// Feeds arbitrary bytes to the program data file reader: validation, look-up
// of every tag and replacement of values.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/sys_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    if (size > (1u << 20)) return 0;
    TSysData sys;
    sys.AssignData(data, static_cast<int32_t>(size));
    sys.Validate();
    for (int tag = 0; tag < 256; ++tag) (void)sys.GetValue(static_cast<uint8_t>(tag));
    (void)sys.SaveTime();
    (void)sys.UiZoom();
    sys.SetValue(kSysDataHomeFolder, "/home/user");
    sys.SetValue(kSysDataUiZoom, std::string(size % 7, '1'));
    sys.Validate();
    return 0;
}
