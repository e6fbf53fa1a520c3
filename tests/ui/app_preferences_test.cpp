/*
 * Checks that the stored language and theme are read strictly, saved when toggled, and carried on
 * to the request language and the look of the application. Loading sets the request language at
 * once, while the look follows only after followPreferences has been called. A toggle writes to
 * the store first, and only a successful write changes the values and sends the notice. The tests
 * share the process-wide request language, so each one starts from a known value.
 */
#include "ui/app_preferences.h"

#include <QFile>
#include <QGuiApplication>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include "platform/preferences_store.h"
#include "transport/request_language.h"
#include "ui/design/tovera_look.h"
#include "ui/look_fixture.h"
#include "ui/preferences_fixture.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

class AppPreferencesTest : public test::PreferencesTest {
protected:
    void SetUp() override {
        test::PreferencesTest::SetUp();
        // The request language is static and outlives a test, so a code left by an earlier one
        // would otherwise leak into the next.
        RequestLanguage::setCode("en");
    }

    // Writes the bytes as they are, so a test can also load text that is not JSON or has the wrong
    // shape.
    std::unique_ptr<AppPreferences> loadWith(const QByteArray& json) {
        QFile out(file());
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(json);
        // Closing flushes the file before the store opens it; without this the store could read an
        // empty or partial file.
        out.close();
        return AppPreferences::load(std::make_unique<PreferencesStore>(file()));
    }

    // Makes every later write fail.
    std::unique_ptr<AppPreferences> loadUnwritable() {
        EXPECT_TRUE(blockWrites());
        return AppPreferences::load(std::make_unique<PreferencesStore>(unwritableFile()));
    }
};

TEST_F(AppPreferencesTest, NothingStoredIsEnglishAndLight) {
    // Starts from the other language, so the last check can pass only if loading itself sets the
    // code to "en".
    RequestLanguage::setCode("ar");
    const auto preferences = AppPreferences::load(std::make_unique<PreferencesStore>(file()));
    EXPECT_EQ(preferences->locale(), QStringLiteral("en"));
    EXPECT_FALSE(preferences->dark());
    EXPECT_EQ(RequestLanguage::code(), "en");
}

TEST_F(AppPreferencesTest, OnlyExactlyArIsArabic) {
    struct Case {
        const char* json;
        const char* locale;
        bool dark;
    };
    // The locale must be the exact text "ar"; other case, a region suffix or another type falls
    // back to English. dark needs a real boolean, so "true" and 1 both read as false. Text that is
    // not JSON, or not an object, gives the defaults and no failure.
    const Case cases[] = {
        {R"({"locale":"ar","dark":true})", "ar", true},
        {R"({"locale":"AR"})", "en", false},
        {R"({"locale":"ar_EG"})", "en", false},
        {R"({"locale":"ar-EG","dark":false})", "en", false},
        {R"({"locale":"fr"})", "en", false},
        {R"({"locale":true,"dark":"true"})", "en", false},
        {R"({"dark":1})", "en", false},
        {R"(not json)", "en", false},
        {R"(["ar"])", "en", false},
    };
    for (const Case& c : cases) {
        const auto preferences = loadWith(c.json);
        EXPECT_EQ(preferences->locale(), QString::fromLatin1(c.locale)) << c.json;
        EXPECT_EQ(preferences->dark(), c.dark) << c.json;
        EXPECT_EQ(RequestLanguage::code(), c.locale) << c.json;
    }
}

TEST_F(AppPreferencesTest, TogglingStoresFirstThenSwitchesTellsAndSetsTheRequestLanguage) {
    auto preferences = AppPreferences::load(std::make_unique<PreferencesStore>(file()));
    int notices = 0;
    QObject::connect(preferences.get(), &AppPreferences::changed, [&] { ++notices; });

    ASSERT_TRUE(preferences->toggleLocale());
    EXPECT_EQ(preferences->locale(), QStringLiteral("ar"));
    EXPECT_EQ(RequestLanguage::code(), "ar");
    // A second store reads the file afresh, so this proves that the value was saved and not merely
    // held in memory.
    EXPECT_EQ(PreferencesStore(file()).text(QStringLiteral("locale")), QStringLiteral("ar"));
    ASSERT_TRUE(preferences->toggleLocale());
    EXPECT_EQ(preferences->locale(), QStringLiteral("en"));
    EXPECT_EQ(PreferencesStore(file()).text(QStringLiteral("locale")), QStringLiteral("en"));
    EXPECT_EQ(RequestLanguage::code(), "en");

    ASSERT_TRUE(preferences->toggleTheme());
    EXPECT_TRUE(preferences->dark());
    EXPECT_EQ(PreferencesStore(file()).boolean(QStringLiteral("dark")), true);
    // Two locale toggles and one theme toggle, with exactly one notice for each.
    EXPECT_EQ(notices, 3);

    // Both values survive a reload together, so saving the theme did not drop the locale saved
    // before it.
    const auto reloaded = AppPreferences::load(std::make_unique<PreferencesStore>(file()));
    EXPECT_EQ(reloaded->locale(), QStringLiteral("en"));
    EXPECT_TRUE(reloaded->dark());
}

TEST_F(AppPreferencesTest, AWriteTheStoreRefusesChangesNothing) {
    auto preferences = loadUnwritable();
    int notices = 0;
    QObject::connect(preferences.get(), &AppPreferences::changed, [&] { ++notices; });
    // The look is attached as well, so a change that slipped through despite the failed write
    // would show in the last two checks.
    followPreferences(*preferences);

    // Each refused toggle reports false and leaves the old value in place, with no notice and no
    // change of the request language.
    EXPECT_FALSE(preferences->toggleLocale());
    EXPECT_FALSE(preferences->toggleTheme());
    EXPECT_EQ(preferences->locale(), QStringLiteral("en"));
    EXPECT_FALSE(preferences->dark());
    EXPECT_EQ(RequestLanguage::code(), "en");
    EXPECT_EQ(notices, 0);
    EXPECT_FALSE(ToveraLanguage::isArabic());
    EXPECT_FALSE(ToveraDesign::dark());
}

TEST_F(AppPreferencesTest, TheLookFollowsThePreferences) {
    auto preferences = loadWith(R"({"locale":"ar"})");
    // Following applies the current values at once: Arabic and right-to-left hold here before
    // anything has been toggled.
    followPreferences(*preferences);
    EXPECT_TRUE(ToveraLanguage::isArabic());
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);

    // From here on the look has to move through the change notices alone, as followPreferences is
    // not called again.
    ASSERT_TRUE(preferences->toggleTheme());
    EXPECT_TRUE(ToveraDesign::dark());
    ASSERT_TRUE(preferences->toggleLocale());
    EXPECT_FALSE(ToveraLanguage::isArabic());
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(AppPreferencesTest, RequestsCarryTheLanguageUnlessTheCallerSetOne) {
    RequestLanguage::setCode("ar");
    EXPECT_EQ(RequestLanguage::header(), (std::map<std::string, std::string>{{"Accept-Language", "ar"}}));
    QNetworkRequest plain;
    RequestLanguage::stamp(plain);
    EXPECT_EQ(plain.rawHeader("Accept-Language"), QByteArray("ar"));
    QNetworkRequest chosen;
    // A language chosen by the caller wins: stamp fills the header only when it is absent, so "en"
    // stays although the current code is "ar".
    chosen.setRawHeader("Accept-Language", "en");
    RequestLanguage::stamp(chosen);
    EXPECT_EQ(chosen.rawHeader("Accept-Language"), QByteArray("en"));
    // An unsupported code does not keep the previous "ar" but falls back to "en".
    RequestLanguage::setCode("fr");
    EXPECT_EQ(RequestLanguage::code(), "en");
}

}  // namespace
}  // namespace tovera
