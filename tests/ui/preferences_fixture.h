#pragma once

#include <QFile>
#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

#include "platform/preferences_store.h"
#include "support/temp_folder.h"
#include "transport/request_language.h"
#include "ui/app_preferences.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// Preferences stored in a fresh folder. Each test leaves the look English and
// light, and requests in English, for the next.
class PreferencesTest : public TempFolderTest {
protected:
    void TearDown() override {
        RequestLanguage::setCode("en");
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }

    QString file() const { return path(QStringLiteral("preferences.json")); }

    // Makes every write to unwritableFile() fail: the store's folder is a file.
    ::testing::AssertionResult blockWrites() const {
        QFile block(path(QStringLiteral("blocked")));
        if (!block.open(QIODevice::WriteOnly)) return ::testing::AssertionFailure() << "cannot create the blocker";
        return ::testing::AssertionSuccess();
    }
    QString unwritableFile() const { return path(QStringLiteral("blocked")) + QStringLiteral("/preferences.json"); }

    static std::unique_ptr<AppPreferences> loadFollowed(const QString& storePath) {
        auto preferences = AppPreferences::load(std::make_unique<PreferencesStore>(storePath));
        followPreferences(*preferences);
        return preferences;
    }
};

// Toggles the language when it is not `locale` ("en" or "ar").
inline ::testing::AssertionResult useLocale(AppPreferences& preferences, const char* locale) {
    if (preferences.locale() != QString::fromLatin1(locale) && !preferences.toggleLocale()) {
        return ::testing::AssertionFailure() << "the language did not turn to " << locale;
    }
    return ::testing::AssertionSuccess();
}

// Toggles the language and the theme that differ from the look asked for.
inline ::testing::AssertionResult useLook(AppPreferences& preferences, bool arabic, bool dark) {
    if (auto spoken = useLocale(preferences, arabic ? "ar" : "en"); !spoken) return spoken;
    if (dark != preferences.dark() && !preferences.toggleTheme()) {
        return ::testing::AssertionFailure() << "the theme did not turn " << (dark ? "dark" : "light");
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tovera::test
