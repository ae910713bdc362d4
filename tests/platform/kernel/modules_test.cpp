// Libraries loaded by name: the Windows libraries the program asks for are
// reported missing, so callers take their path for a missing library.

#include <gtest/gtest.h>

#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"

namespace {

TEST(Modules, WindowsLibrariesAreNotFound) {
    for (const char* name : {"uxtheme.dll", "UXTHEME", "dwmapi.dll"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
    }
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetProcAddress(nullptr, "IsThemeActive"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
