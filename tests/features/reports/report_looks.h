#pragma once

#include <QCoreApplication>
#include <QLayout>
#include <QLocale>
#include <QWidget>
#include <QString>

#include <functional>

#include <gtest/gtest.h>

#include "support/screen_images.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// Runs `step` in English and Arabic, light and dark, tracing which, and leaves
// English and light in force.
inline void inEveryLook(const std::function<void(bool arabic, bool dark)>& step) {
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(arabic ? "ar" : "en") + (dark ? " dark" : " light"));
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            step(arabic, dark);
        }
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

// Shows the view at 480 and 1280 px wide, as tall as it needs, checks that
// its buttons and texts fit, and saves both images; `posed` runs on the
// laid-out view before each image (a pointer put on a row).
inline void saveNarrowAndWide(QWidget& view, const QString& name, const std::function<void()>& posed = {},
                              Shows shows = Shows::whatItRead) {
    for (const auto& [width, form] : {std::pair{480, "narrow"}, std::pair{1280, "wide"}}) {
        SCOPED_TRACE(form);
        view.resize(width, 400);
        view.show();
        QCoreApplication::processEvents();
        QLayout* layout = view.layout();
        const int height = layout != nullptr && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                                            : view.sizeHint().height();
        EXPECT_TRUE(resizeForImage(view, QSize(width, height), shows));
        expectButtonLabelsFit(view);
        expectTextsWhole(view);
        if (posed) posed();
        EXPECT_TRUE(saveScreenImage(&view, name, QString::fromLatin1(form)));
    }
}

}  // namespace tovera::test
