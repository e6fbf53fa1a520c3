/*
 * Chooses between an English and an Arabic text by asking ToveraLook on each call, so a string
 * fetched before a language switch has to be fetched again.
 */
#include "ui/tovera_language.h"

#include "ui/design/tovera_look.h"

namespace tovera {

bool ToveraLanguage::isArabic() { return ToveraLook::instance().arabic(); }

// Only the language is compared, so ar_EG and ar_SA both count as Arabic.
bool ToveraLanguage::isArabic(const QLocale& locale) { return locale.language() == QLocale::Arabic; }

QString ToveraLanguage::tr(const QString& english, const QString& arabic) { return isArabic() ? arabic : english; }

QString ToveraLanguage::tr(const Words& words) { return tr(words.en, words.ar); }

QString ToveraLanguage::copy(const QString& english, const QString& arabic) { return tr(english, arabic); }

QString cancelWords() { return ToveraLanguage::tr(QStringLiteral("Cancel"), QStringLiteral("إلغاء")); }

}  // namespace tovera
