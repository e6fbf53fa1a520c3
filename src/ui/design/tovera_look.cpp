/*
 * Holds the one look of the application and pushes it into Qt. A change is stored first, then
 * applyTheme() sets style, palette, font and style sheet, and only then does the signal go out, so
 * a receiver already reads the new state.
 */
#include "ui/design/tovera_look.h"

#include <QApplication>

#include "ui/controls/dialog_host.h"
#include "ui/controls/wheel_guard.h"
#include "ui/design/tovera_style.h"
#include "ui/tovera_language.h"

namespace tovera {

ToveraLook& ToveraLook::instance() {
    // Never destroyed: screens may still disconnect from it while the process ends.
    static ToveraLook* look = new ToveraLook();
    return *look;
}

ToveraLook::ToveraLook() : locale_(QLocale::English), theme_(ToveraDesign::theme(false, false)) {}

bool ToveraLook::arabic() const { return ToveraLanguage::isArabic(locale_); }

void ToveraLook::apply(const QLocale& locale, bool dark) {
    // Compared before the members are overwritten. The theme is applied even when this is false,
    // so a first call with the constructor's English and light still styles the application.
    const bool changed = locale != locale_ || dark != theme_.dark;
    locale_ = locale;
    theme_ = ToveraDesign::theme(arabic(), dark);
    // Every widget mirrors its layout on this, without being rebuilt.
    QGuiApplication::setLayoutDirection(arabic() ? Qt::RightToLeft : Qt::LeftToRight);
    applyTheme();
    // The local variable hides the signal, hence the this->.
    if (changed) emit this->changed();
}

void ToveraLook::setTextScaler(const ToveraTextScaler& scaler) {
    if (scaler == textScaler_) return;
    textScaler_ = scaler;
    applyTheme();
    emit changed();
}

void ToveraLook::applyTheme() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // With no QApplication the new state is still kept and announced, but no widget look is set.
    if (application == nullptr) return;
    if (qobject_cast<ToveraStyle*>(QApplication::style()) == nullptr) QApplication::setStyle(new ToveraStyle());
    DialogHost::install(*application);
    installWheelGuard(*application);
    QApplication::setPalette(theme_.palette());
    QApplication::setFont(theme_.font(textScaler_));
    application->setStyleSheet(theme_.styleSheet(textScaler_));
}

// Connecting does not call refresh, so the caller sets its first state itself.
QMetaObject::Connection onLookChanged(QObject* receiver, std::function<void()> refresh) {
    return QObject::connect(&ToveraLook::instance(), &ToveraLook::changed, receiver, std::move(refresh));
}

}  // namespace tovera
