#pragma once

#include <QLocale>
#include <QObject>

#include <functional>

#include "ui/design/tovera_text_scaler.h"
#include "ui/design/tovera_theme.h"

namespace tovera {

// What every screen is shown through: the language, the theme and the text
// enlargement in force for the whole application, with one notification when
// any of them changes. A screen builds its texts through ToveraLanguage::tr and
// its colours and fonts from the tokens, and refreshes on `changed`
// (onLookChanged below); the layout direction and the standard controls follow
// by themselves.
class ToveraLook : public QObject {
    Q_OBJECT
public:
    static ToveraLook& instance();

    const QLocale& locale() const noexcept { return locale_; }
    bool arabic() const;
    const ToveraTheme& theme() const noexcept { return theme_; }
    const ToveraTextScaler& textScaler() const noexcept { return textScaler_; }

    // Puts a language and a brightness in force: the layout direction of the
    // whole application (right to left for Arabic), its palette, font and the
    // look of its standard controls. Notifies once when anything changed.
    void apply(const QLocale& locale, bool dark);
    // Notifies when the scaler differs from the one in force.
    void setTextScaler(const ToveraTextScaler& scaler);

signals:
    void changed();

private:
    ToveraLook();
    void applyTheme();

    QLocale locale_;
    ToveraTheme theme_;
    ToveraTextScaler textScaler_;
};

// Runs `refresh` after every change of the language, the theme or the text
// enlargement, for as long as `receiver` lives. Every screen refreshes this way.
QMetaObject::Connection onLookChanged(QObject* receiver, std::function<void()> refresh);

}  // namespace tovera
