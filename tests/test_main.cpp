// Test entry: every test process gets its own home, config, data and
// temporary folders, so tests never touch the user's files or each other's.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vlx-test-" + std::to_string(getpid()));
    fs::create_directories(root);
    for (const char* sub : {"home", "config", "data", "cache", "docs", "tmp"}) fs::create_directories(root / sub);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root / "docs").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    setenv("VLX_DISPLAY", "headless", 1);
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
