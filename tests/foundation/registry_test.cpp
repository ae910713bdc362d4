/*
 * Runs TRegistry and the raw registry functions against the current user's keys. The tests cover
 * path handling, values read back after a reload, removal of a whole tree and the use of closed
 * handles. Registry contents outlast a test, so the tests remove their Vlx keys at the end.
 */
#include "foundation/registry.h"

#include <gtest/gtest.h>

namespace vlx {
namespace {

TEST(Registry, AbsoluteAndRelativePaths) {
    TRegistry reg;
    // A leading backslash means a path from the root and is left out of CurrentPath. Without one,
    // the path is added to the key already open, as "Sub" shows next.
    reg.OpenKey("\\Software\\VlxTest");
    EXPECT_EQ(reg.CurrentPath, "Software\\VlxTest");
    reg.OpenKey("Sub");
    EXPECT_EQ(reg.CurrentPath, "Software\\VlxTest\\Sub");
    reg.WriteString("Name", "caf\xC3\xA9");
    reg.OpenKey("\\Software\\Other");
    EXPECT_EQ(reg.CurrentPath, "Software\\Other");
    reg.OpenKey("\\Software\\VlxTest\\Sub");
    EXPECT_EQ(reg.ReadString("Name"), "caf\xC3\xA9");
    // The accented letter takes two bytes: 3 + 2 + 1 for the NUL is 6.
    EXPECT_EQ(reg.GetDataSize("Name"), 6);  // as 8-bit text with its NUL
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_EQ(reg.ReadInteger("Missing"), 0);
    reg.DeleteKey("\\Software\\VlxTest");
    reg.CloseKey();
}

TEST(Registry, ValuesSurviveAReloadAndStopAtTheFirstNul) {
    {
        TRegistry reg;
        reg.OpenKey("\\Software\\VlxPersist");
        // The 32-bit value 42 with its lowest byte first.
        const uint8_t number[4] = {0x2A, 0, 0, 0};
        RegSetValueExA(reg.CurrentKey, "Count", 0, REG_DWORD, number, 4);
        // sizeof counts the embedded NUL, "def" and the final NUL, 16 bytes in all, so the part
        // after the first NUL really is stored.
        const char16_t withNuls[] = u"abc\0def";
        RegSetValueExW(reg.CurrentKey, u"Padded", 0, REG_SZ, reinterpret_cast<const BYTE*>(withNuls), sizeof withNuls);
    }
    // Follows the end of the inner block, so the first TRegistry is gone and the values are read
    // through a new one.
    platform::ReloadRegistry();
    TRegistry reg;
    reg.OpenKey("\\Software\\VlxPersist");
    EXPECT_EQ(reg.ReadInteger("Count"), 42);
    EXPECT_TRUE(reg.ReadBool("Count"));
    EXPECT_EQ(reg.ReadString("Padded"), "abc");
    reg.DeleteKey("\\Software\\VlxPersist");
}

TEST(Registry, DeleteKeyRemovesTheWholeTree) {
    TRegistry reg;
    reg.OpenKey("\\Software\\VlxTree\\A\\B\\C");
    reg.WriteString("x", "1");
    reg.OpenKey("\\Software\\VlxTree\\D");
    reg.CloseKey();
    reg.DeleteKey("\\Software\\VlxTree");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VlxTree", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    reg.OpenKey("\\Software");
    TRegKeyInfo info;
    EXPECT_TRUE(reg.GetKeyInfo(info));
}

TEST(Registry, StaleHandlesAreRefused) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VlxStale", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A second close must report an error rather than act on the old handle.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VlxStale"), ERROR_SUCCESS);
}

}  // namespace
}  // namespace vlx
