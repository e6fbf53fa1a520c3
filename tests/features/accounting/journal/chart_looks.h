#pragma once

#include <QLocale>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

#include "support/screen_images.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// Shows a page in each language and theme, 1280 x 720 and phone-wide, and
// saves each image as `name`, the phone ones with the variant "narrow".
// `show` opens the page; `shown` readies it at the window's size.
inline void saveEveryLook(QWidget& view, const QString& name, const std::function<void()>& show,
                          const std::function<void()>& shown) {
    for (const QSize size : {QSize(1280, 720), QSize(480, 820)}) {
        for (const char* language : {"en", "ar"}) {
            for (const bool dark : {false, true}) {
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
                show();
                ASSERT_TRUE(resizeForImage(view, size));
                shown();
                expectTextsWhole(view);
                expectButtonLabelsFit(view);
                expectTableButtonsWhole(view);
                EXPECT_TRUE(saveScreenImage(&view, name, size.width() < 600 ? QStringLiteral("narrow") : QString()));
            }
        }
    }
}

}  // namespace tovera::test
