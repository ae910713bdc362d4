#pragma once
// A test under a known locale: English (United States) for the user, the
// system, the user interface and the thread while it runs, and the
// process's own locales again afterwards, so that a test which changes them
// leaves the tests after it as they were.

#include <gtest/gtest.h>

#include "platform/locale/languages.h"

namespace vlx::test {

class TEnglishLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        User_ = GetUserDefaultLCID();
        System_ = GetSystemDefaultLCID();
        Ui_ = GetUserDefaultUILanguage();
        Thread_ = GetThreadLocale();
        vlx::platform::SetDefaultLocales(0x0409, 0x0409, 0x0409);
        SetThreadLocale(0x0409);
    }
    void TearDown() override {
        vlx::platform::SetDefaultLocales(User_, System_, Ui_);
        SetThreadLocale(Thread_);
    }

private:
    LCID User_ = 0;
    LCID System_ = 0;
    LANGID Ui_ = 0;
    LCID Thread_ = 0;
};

}  // namespace vlx::test
