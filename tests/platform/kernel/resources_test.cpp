/*
 * Looks up built-in resources by type and name, then reads one through the usual chain of
 * FindResourceW, LoadResource, LockResource and SizeofResource.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "platform/kernel/folders.h"
#include "platform/kernel/resources.h"

namespace {

TEST(Resources, FindByTypeAndName) {
    // Case does not matter, and the name matches with or without its .txt ending.
    for (const char16_t* name : {u"README", u"readme", u"README.txt", u"ReadMe.TXT"}) {
        const HRSRC res = FindResourceW(nullptr, name, u"TXT");
        ASSERT_NE(res, nullptr);
        const HGLOBAL data = LoadResource(GetModuleHandleW(nullptr), res);
        ASSERT_NE(data, nullptr);
        const DWORD size = SizeofResource(nullptr, res);
        const std::string_view text(static_cast<const char*>(LockResource(data)), size);
        EXPECT_EQ(text.substr(0, 14), "Built-in texts");
    }
    // The beginning of a name is not enough for a match.
    EXPECT_EQ(FindResourceW(nullptr, u"READ", u"TXT"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResourceW(nullptr, u"README", u"NOSUCHTYPE"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(FindResourceW(nullptr, u"README", RT_RCDATA), nullptr);  // forms/, not texts/
    // The address of a local variable stands for a handle that FindResourceW never returned, and
    // it must be refused.
    int notAResource = 0;
    EXPECT_EQ(LoadResource(nullptr, &notAResource), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, &notAResource), 0u);
}

}  // namespace
