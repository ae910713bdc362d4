/*
 * Gives each kernel test an empty folder of its own and short ways to fill and inspect it. SetUp
 * builds Root from TMPDIR, or /tmp without it, and the helpers take names relative to Root. Put,
 * Get, Exists and ModeOf use the standard library and lstat, while Open goes through CreateFileW
 * and returns a handle that the test must close or hand to an owner.
 */
#pragma once
// Shared helpers of the kernel tests: a fresh folder per test and quick
// file helpers that do not go through the layer under test.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/unicode.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"

namespace vlx::test {

inline std::u16string U16(std::string_view text) { return Utf8ToUtf16(text); }

class TKernelFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = getenv("TMPDIR");
        Root = std::filesystem::path(tmp ? tmp : "/tmp") /
               ("kernel-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that broke off may have left files under the same name, so the folder is emptied
        // first.
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root);
    }
    void TearDown() override {
        // With an error code, iterating over a missing Root yields nothing instead of throwing.
        std::error_code ec;
        // Give back write permission so that everything can be removed.
        for (auto& e : std::filesystem::recursive_directory_iterator(Root, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(Root, ec);
    }

    // An empty name gives Root with a trailing slash, which tests rely on when they append a file
    // name directly.
    std::string Native(std::string_view name) const { return (Root / name).string(); }
    std::u16string Path(std::string_view name) const { return U16(Native(name)); }

    void Put(std::string_view name, std::string_view content) const {
        std::ofstream out(Native(name), std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string Get(std::string_view name) const {
        std::ifstream in(Native(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(std::string_view name) const {
        struct stat st {};
        // lstat looks at the link itself, so a dangling symbolic link counts as existing.
        return lstat(Native(name).c_str(), &st) == 0;
    }
    mode_t ModeOf(std::string_view name) const {
        struct stat st {};
        lstat(Native(name).c_str(), &st);
        // The mask drops the file type and keeps the permission bits together with set-user-id,
        // set-group-id and sticky.
        return st.st_mode & 07777;
    }

    HANDLE Open(std::string_view name, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) const {
        return CreateFileW(Path(name).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    std::filesystem::path Root;
};

}  // namespace vlx::test
