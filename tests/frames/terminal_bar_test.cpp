/*
 * Checks how a TerminalBar lays itself out on either side of two widths, 600 and 1280, then draws
 * it in both languages and themes. A fresh bar is built for each width, and the tests look its
 * button, chip and toggles up again through the bar. Bars of one test share one preferences
 * object, so a look set on it holds for those built next.
 */
#include <gtest/gtest.h>

#include <memory>

#include "frames/terminal_bar.h"
#include "support/screen_images.h"
#include "ui/controls/status_chip.h"
#include "ui/controls_fixture.h"
#include "ui/design/tv_button.h"
#include "ui/preferences_fixture.h"
#include "ui/theme_locale_buttons.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using test::settle;
using test::showAt;

class TerminalBarTest : public test::PreferencesTest {
protected:
    void SetUp() override {
        test::PreferencesTest::SetUp();
        preferences_ = loadFollowed(file());
    }
    // The button and the chip go in as parentless raw pointers and the fixture keeps neither, so
    // tests find one by object name and the other by type.
    std::unique_ptr<TerminalBar> bar() {
        auto* logout = new TvButton(tvButton(TvButtonKind::secondary),
                                    ToveraLanguage::tr(QStringLiteral("Sign out"), QStringLiteral("تسجيل الخروج")));
        logout->setObjectName(QStringLiteral("till-logout"));
        return std::make_unique<TerminalBar>(
            ToveraLanguage::tr(QStringLiteral("Secondary terminal"), QStringLiteral("المحطة الثانوية")),
            ToveraLanguage::tr(QStringLiteral("Paired with the Main"), QStringLiteral("مقترنة بالمحطة الرئيسية")),
            new StatusChip(ToveraLanguage::tr(QStringLiteral("Connected"), QStringLiteral("متصل")), TvTone::ok),
            logout, *preferences_);
    }
    std::unique_ptr<AppPreferences> preferences_;
};

TEST_F(TerminalBarTest, TheTogglesTurnFullAt1280AndTheBarTakesTwoRowsBelow600) {
    struct Case {
        int width;
        bool compactToggles;
        bool twoRows;
    };
    // Each limit is tried from both sides: 1279 still has compact toggles and 1280 has not, 599
    // has two rows and 600 has one.
    for (const Case c : {Case{1279, true, false}, Case{1280, false, false}, Case{599, true, true}, Case{600, true, false}}) {
        SCOPED_TRACE(c.width);
        auto shown = bar();
        showAt(*shown, c.width, 120);
        settle();
        auto* toggles = shown->findChild<ThemeLocaleButtons*>();
        ASSERT_NE(toggles, nullptr);
        EXPECT_EQ(toggles->compact(), c.compactToggles);
        auto* logout = shown->findChild<TvButton*>(QStringLiteral("till-logout"));
        auto* status = shown->findChild<StatusChip*>();
        ASSERT_NE(logout, nullptr);
        ASSERT_NE(status, nullptr);
        // y() alone is relative to the direct parent, which may differ between the two, so both
        // are mapped into the bar.
        const int logoutY = logout->mapTo(shown.get(), QPoint(0, 0)).y();
        const int statusY = status->mapTo(shown.get(), QPoint(0, 0)).y();
        if (c.twoRows) {
            EXPECT_GT(statusY, logoutY + logout->height() / 2) << "the status goes to the second row";
        } else {
            EXPECT_GE(shown->height(), 72);
            // Centres are compared because the heights may differ; a gap of up to 2 pixels passes.
            EXPECT_LT(std::abs(statusY + status->height() / 2 - (logoutY + logout->height() / 2)), 3);
        }
    }
}

TEST_F(TerminalBarTest, EveryFormInBothLanguagesAndThemes) {
    for (bool arabic : {false, true}) {
        for (bool dark : {false, true}) {
            ASSERT_TRUE(test::useLook(*preferences_, arabic, dark));
            for (const auto& [width, name] : {std::pair{480, "phone"}, std::pair{1000, "regular"}, std::pair{1400, "wide"}}) {
                auto shown = bar();
                showAt(*shown, width, shown->sizeHint().height());
                settle();
                // The first hint was read before the bar had this width, so it is read again after
                // the layout.
                shown->resize(width, shown->sizeHint().height());
                settle();
                test::expectButtonLabelsFit(*shown);
                EXPECT_TRUE(test::saveScreenImage(shown.get(), QStringLiteral("terminal-bar"), QString::fromLatin1(name)));
            }
        }
    }
}

}  // namespace
}  // namespace tovera
