#pragma once

#include <gtest/gtest.h>

#include <QLocale>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>
#include <utility>

#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// Saves the widget's image in both languages and themes, narrow and wide, with
// its button labels whole (and its texts, with `textsWhole`); ends in English, light.
inline void saveEveryLook(QWidget& widget, const QString& name, int wideWidth, int height, bool textsWhole = true) {
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            for (const auto& [width, form] : {std::pair{420, "narrow"}, std::pair{wideWidth, "wide"}}) {
                SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                ASSERT_TRUE(resizeForImage(widget, QSize(width, height)));
                settle();
                expectButtonLabelsFit(widget);
                if (textsWhole) expectTextsWhole(widget);
                EXPECT_TRUE(saveScreenImage(&widget, name, QString::fromLatin1(form)));
            }
        }
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

}  // namespace tovera::test
