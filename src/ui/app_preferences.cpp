/*
 * Loads the language and theme from the store, switches them, and keeps the look in step. Both
 * switches run in the same order: write the opposite value, return false with the members
 * untouched if that fails, then update the member and emit changed(). followPreferences() answers
 * that signal by applying both values again.
 */
#include "ui/app_preferences.h"

#include "platform/preferences_store.h"
#include "transport/request_language.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

const QString localeKey = QStringLiteral("locale");
const QString darkKey = QStringLiteral("dark");
const QString arabicCode = QStringLiteral("ar");
const QString englishCode = QStringLiteral("en");

}  // namespace

std::unique_ptr<AppPreferences> AppPreferences::load(std::unique_ptr<PreferencesStore> store) {
    const QString locale = store->text(localeKey) == arabicCode ? arabicCode : englishCode;
    // Loading emits no changed(), so the request language is set here directly.
    RequestLanguage::setCode(locale.toStdString());
    const bool dark = store->boolean(darkKey).value_or(false);
    return std::unique_ptr<AppPreferences>(new AppPreferences(std::move(store), locale, dark));
}

AppPreferences::AppPreferences(std::unique_ptr<PreferencesStore> store, QString locale, bool dark)
    : store_(std::move(store)), locale_(std::move(locale)), dark_(dark) {}

AppPreferences::~AppPreferences() = default;

bool AppPreferences::arabic() const { return locale_ == arabicCode; }

bool AppPreferences::toggleLocale() {
    const QString next = arabic() ? englishCode : arabicCode;
    if (!store_->setText(localeKey, next)) return false;
    locale_ = next;
    // Comes before changed(), so listeners run with the request language already switched.
    RequestLanguage::setCode(locale_.toStdString());
    emit changed();
    return true;
}

bool AppPreferences::toggleTheme() {
    if (!store_->setBoolean(darkKey, !dark_)) return false;
    dark_ = !dark_;
    emit changed();
    return true;
}

void followPreferences(const AppPreferences& preferences) {
    // Capturing a reference is enough: Qt drops the connection when `preferences`, its sender, is
    // destroyed.
    const auto show = [&preferences] {
        ToveraLook::instance().apply(QLocale(preferences.locale()), preferences.dark());
    };
    QObject::connect(&preferences, &AppPreferences::changed, &ToveraLook::instance(), show);
    show();
}

}  // namespace tovera
