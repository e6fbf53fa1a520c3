#include "support/screen_images.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QPixmap>
#include <QWidget>

#include <cmath>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tovera_theme.h"
#include "ui/design/tv_button.h"

namespace tovera::test {

::testing::AssertionResult saveScreenImage(QWidget* widget, const QString& name, const QString& variant) {
    const ToveraLook& look = ToveraLook::instance();
    QString file = name + (look.arabic() ? QStringLiteral("-ar") : QStringLiteral("-en")) +
                   (look.theme().dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    if (!variant.isEmpty()) file += u'-' + variant;
    const QDir folder(QStringLiteral(TOVERA_SCREENS_DIR));
    const QString path = folder.filePath(file + QStringLiteral(".png"));
    if (widget == nullptr) return ::testing::AssertionFailure() << "no widget to save as " << path.toStdString();
    const QPixmap image = widget->grab();
    if (image.isNull()) return ::testing::AssertionFailure() << "the widget shows nothing for " << path.toStdString();
    if (!folder.mkpath(QStringLiteral(".")) || !image.save(path)) {
        return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult resizeForImage(QWidget& window, QSize size) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        window.resize(size);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    if (window.size() != size) {
        return ::testing::AssertionFailure() << "the window is " << window.width() << " by " << window.height()
                                             << ", not " << size.width() << " by " << size.height();
    }
    return ::testing::AssertionSuccess();
}

void expectButtonLabelsFit(QWidget& screen) {
    for (TvButton* button : screen.findChildren<TvButton*>()) {
        if (!button->isVisibleTo(&screen)) continue;
        const TvButtonStyle& style = button->buttonStyle();
        const int room = button->width() - style.paddingStart - style.paddingEnd -
                         (button->leading() ? button->leading()->width() + 8 : 0);
        const QFontMetricsF metrics(ToveraDesign::font(style.fontSize, style.fontWeight));
        if (style.maxLines > 1) {
            // A label that may wrap fits when its lines are no more than allowed and none is wider than the room.
            const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, button->text());
            EXPECT_LE(wrapped.width(), room) << button->text().toStdString();
            EXPECT_LE(std::lround(wrapped.height() / metrics.lineSpacing()), style.maxLines) << button->text().toStdString();
        } else {
            EXPECT_LE(metrics.horizontalAdvance(button->text()), room) << button->text().toStdString();
        }
    }
}

void expectTextsWhole(QWidget& screen) {
    for (TextView* text : screen.findChildren<TextView*>()) {
        if (!text->isVisibleTo(&screen) || text->maxLines() != 0) continue;
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
    }
}

}  // namespace tovera::test
