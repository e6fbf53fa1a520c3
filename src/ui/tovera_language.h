#pragma once

#include <QLocale>
#include <QString>

namespace tovera {

// One screen text in both languages, as the screens show it.
struct Words {
    QString en;
    QString ar;
};

// The language of every screen: Arabic when the locale in force is Arabic,
// English for any other locale. Screens pick their texts through `tr` each
// time they build or refresh; none keeps a copy of the language. The locale in
// force is set through ToveraLook (design/tovera_look.h), which also turns the
// layout direction and tells screens to refresh.
class ToveraLanguage {
public:
    static bool isArabic();
    static bool isArabic(const QLocale& locale);

    // The Arabic text when Arabic is in force (even when it is empty), else the English.
    static QString tr(const QString& english, const QString& arabic);
    static QString tr(const Words& words);
    // The same choice under the name several screens use.
    static QString copy(const QString& english, const QString& arabic);
};

// "Cancel" / "إلغاء": the default label of every cancel button.
QString cancelWords();

}  // namespace tovera
