#pragma once
// Option records of the settings, loaded from and saved to the settings file.
//
// For now only the general record's option words exist, with their defaults;
// loading and saving come with the configuration manager.

#include <cstdint>

namespace vlx {

// Section "General".
struct TGeneralOptions {
    int32_t Flags = 0x250139F0;
    int32_t FlagsDOn = 0x7FFFFFFF;  // options that are on by default
    // Options that are off by default; bit 0x1: apostrophes separate words.
    int32_t FlagsDOff = 0;
};

extern TGeneralOptions GeneralOptions;

}  // namespace vlx
