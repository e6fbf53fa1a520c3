#pragma once

#include <QLocale>

#include <gtest/gtest.h>

#include "ui/design/tovera_look.h"

namespace tovera::test {

// Each test starts in English and light, without text enlargement, and leaves
// the look that way for the next.
class LookTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void show(const char* locale, bool dark) { ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark); }

private:
    static void reset() {
        ToveraLook::instance().setTextScaler({});
        show("en", false);
    }
};

}  // namespace tovera::test
