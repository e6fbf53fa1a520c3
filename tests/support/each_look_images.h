#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QWidget>

#include <utility>

#include "support/screen_images.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// Saves the screen's images in English and Arabic, light and dark, narrow
// (480) and wide (1280), each checked for whole labels and texts; leaves the
// screen in English, light and wide.
inline void saveInEachLook(QWidget& screen, const QString& name, int height = 1400) {
    const auto settled = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            for (const auto& [width, form] : {std::pair{480, "narrow"}, std::pair{1280, "wide"}}) {
                ASSERT_TRUE(resizeForImage(screen, {width, height}));
                settled();
                expectButtonLabelsFit(screen);
                expectTextsWhole(screen);
                EXPECT_TRUE(saveScreenImage(&screen, name, QString::fromLatin1(form)));
            }
        }
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    ASSERT_TRUE(resizeForImage(screen, {1280, height}));
    settled();
}

}  // namespace tovera::test
