/*
 * Checks the pair of buttons that switch language and theme: what they show for stored
 * preferences, the order they take focus in, and what a press changes. A test loads preferences
 * from a file, builds the buttons on them, then reads the widgets and the application-wide
 * language, theme and request language. Stored values are read back through a new PreferencesStore
 * on the same path, not from the loaded preferences. The local that holds the preferences is
 * declared before the buttons, so it outlives them.
 */
#include <QApplication>
#include <QFile>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

#include "platform/preferences_store.h"
#include "transport/request_language.h"
#include "ui/app_preferences.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls_fixture.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/preferences_fixture.h"
#include "ui/theme_locale_buttons.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using test::showAt;

class ThemeLocaleButtonsTest : public test::PreferencesTest {};

TEST_F(ThemeLocaleButtonsTest, LabelsInEveryLanguageThemeAndForm) {
    struct Case {
        bool arabic;
        bool dark;
        bool compact;
        // The full form names the language in use, the compact form the code of the one a press
        // would switch to: with English in use they read "English" and "AR".
        QString language;
        // Empty in the compact form, where the glyph stands for the theme and spokenTheme gives
        // the words for a screen reader. The full form is the reverse: a visible word, no glyph
        // and no accessible name of its own.
        QString theme;
        QString themeGlyph;
        QString spokenTheme;
        QString languageTip;
        QString themeTip;
    };
    const QString englishTips[] = {QStringLiteral("Switch language"), QStringLiteral("Switch light or dark")};
    const QString arabicTips[] = {QStringLiteral("تغيير اللغة"), QStringLiteral("التبديل بين الفاتح والداكن")};
    const Case cases[] = {
        {false, false, false, "English", "Light", {}, {}, englishTips[0], englishTips[1]},
        {false, true, false, "English", "Dark", {}, {}, englishTips[0], englishTips[1]},
        {true, false, false, "العربية", "فاتح", {}, {}, arabicTips[0], arabicTips[1]},
        {true, true, false, "العربية", "داكن", {}, {}, arabicTips[0], arabicTips[1]},
        {false, false, true, "AR", {}, "light_mode", "Change theme", englishTips[0], englishTips[1]},
        {false, true, true, "AR", {}, "dark_mode", "Change theme", englishTips[0], englishTips[1]},
        {true, true, true, "EN", {}, "dark_mode", "تغيير المظهر", arabicTips[0], arabicTips[1]},
    };
    for (const Case& c : cases) {
        // Rows share one path, so the file goes first: a row then starts from its two seeded
        // values and not from those of the row before.
        QFile::remove(file());
        PreferencesStore seed(file());
        ASSERT_TRUE(seed.setText(QStringLiteral("locale"), c.arabic ? QStringLiteral("ar") : QStringLiteral("en")));
        ASSERT_TRUE(seed.setBoolean(QStringLiteral("dark"), c.dark));
        // Loading comes after both seeds are written, because the buttons take their first labels
        // from what is loaded here.
        auto preferences = loadFollowed(file());
        ThemeLocaleButtons buttons(*preferences, c.compact);
        const std::string label = (c.language + u' ' + c.theme + u' ' + c.themeGlyph).toStdString();
        EXPECT_EQ(buttons.localeButton()->text(), c.language) << label;
        EXPECT_EQ(buttons.themeButton()->text(), c.theme) << label;
        auto* glyph = qobject_cast<IconGlyph*>(buttons.themeButton()->leading());
        // A missing glyph reads as an empty name, which is what the full form's rows expect.
        EXPECT_EQ(glyph ? glyph->name() : QString(), c.themeGlyph) << label;
        EXPECT_EQ(buttons.themeButton()->accessibleName(), c.spokenTheme) << label;
        EXPECT_EQ(buttons.localeButton()->toolTip(), c.languageTip) << label;
        EXPECT_EQ(buttons.themeButton()->toolTip(), c.themeTip) << label;
        EXPECT_EQ(buttons.localeButton()->objectName(), QStringLiteral("locale-toggle"));
        EXPECT_EQ(buttons.themeButton()->objectName(), QStringLiteral("theme-toggle"));
        EXPECT_EQ(buttons.localeButton()->minimumSizeHint().height(), 48) << "padded tap target";
        EXPECT_GE(buttons.localeButton()->sizeHint().width(), c.compact ? 48 : 100) << label;
    }
}

TEST_F(ThemeLocaleButtonsTest, LanguageButtonStandsFirstButTabReachesTheThemeFirst) {
    auto preferences = loadFollowed(file());
    QWidget window;
    auto* before = new QWidget(&window);
    // A plain widget takes no focus by Tab, so this one needs the policy to be a starting point.
    // It is created before the buttons and so comes ahead of them in Qt's focus chain.
    before->setFocusPolicy(Qt::TabFocus);
    auto* buttons = new ThemeLocaleButtons(*preferences, false, &window);
    buttons->move(0, 40);
    showAt(window, 400, 200);
    EXPECT_LT(buttons->localeButton()->x(), buttons->themeButton()->x());
    // QRect::right() is the last column inside the rectangle, hence the extra 1: a button at 0 and
    // 100 wide has right 99, and a neighbour at 112 gives 112 - 99 - 1 = 12.
    EXPECT_EQ(buttons->themeButton()->x() - buttons->localeButton()->geometry().right() - 1, 12);

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), buttons->themeButton());
    QTest::keyClick(buttons->themeButton(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), buttons->localeButton());
}

TEST_F(ThemeLocaleButtonsTest, PressesSwitchLiveAndAreStored) {
    auto preferences = loadFollowed(file());
    ThemeLocaleButtons buttons(*preferences);
    showAt(buttons, 240, 60);

    QTest::mouseClick(buttons.localeButton(), Qt::LeftButton);
    EXPECT_TRUE(ToveraLanguage::isArabic());
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(RequestLanguage::code(), "ar");
    EXPECT_EQ(buttons.localeButton()->text(), QStringLiteral("العربية"));
    EXPECT_EQ(PreferencesStore(file()).text(QStringLiteral("locale")), QStringLiteral("ar"));

    QTest::mouseClick(buttons.themeButton(), Qt::LeftButton);
    EXPECT_TRUE(ToveraDesign::dark());
    EXPECT_EQ(buttons.themeButton()->text(), QStringLiteral("داكن"));
    EXPECT_EQ(PreferencesStore(file()).boolean(QStringLiteral("dark")), true);

    // Turning the language back leaves the theme alone, so its label goes from the Arabic word for
    // dark to "Dark", not to "Light".
    QTest::mouseClick(buttons.localeButton(), Qt::LeftButton);
    EXPECT_FALSE(ToveraLanguage::isArabic());
    EXPECT_EQ(buttons.themeButton()->text(), QStringLiteral("Dark"));
    EXPECT_EQ(PreferencesStore(file()).text(QStringLiteral("locale")), QStringLiteral("en"));
}

TEST_F(ThemeLocaleButtonsTest, ARefusedWriteChangesNothing) {
    // Stops the test if writes cannot be blocked, since the presses would then succeed and the
    // checks below would say nothing about a refusal.
    ASSERT_TRUE(blockWrites());
    auto preferences = loadFollowed(unwritableFile());
    ThemeLocaleButtons buttons(*preferences, true);
    showAt(buttons, 240, 60);

    QTest::mouseClick(buttons.localeButton(), Qt::LeftButton);
    QTest::mouseClick(buttons.themeButton(), Qt::LeftButton);
    EXPECT_FALSE(ToveraLanguage::isArabic());
    EXPECT_FALSE(ToveraDesign::dark());
    EXPECT_EQ(RequestLanguage::code(), "en");
    // "AR" is the compact label while English is in use, so the label agrees with the language
    // that stayed.
    EXPECT_EQ(buttons.localeButton()->text(), QStringLiteral("AR"));
    EXPECT_EQ(qobject_cast<IconGlyph*>(buttons.themeButton()->leading())->name(), QStringLiteral("light_mode"));
}

}  // namespace
}  // namespace tovera
