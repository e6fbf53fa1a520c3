/*
 * Checks how a text is picked from its English and Arabic forms, and how a change of look reaches
 * widgets that are already built. The fixture's show() sets locale and darkness; callbacks
 * registered with onLookChanged are then counted against the changes made. A callback is tied to
 * the widget it was registered with and ends with it.
 */
#include "ui/tovera_language.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "ui/design/tovera_look.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

using ToveraLanguageTest = test::LookTest;

TEST_F(ToveraLanguageTest, ArabicOnlyForLocalesWhoseLanguageIsArabic) {
    // Both separators count, "ar_EG" and "ar-SA". "fa" guards against judging by script: Persian
    // uses Arabic letters, yet gets the English text.
    const std::pair<const char*, bool> cases[] = {
        {"ar", true}, {"ar_EG", true}, {"ar-SA", true}, {"en", false},
        {"en_US", false}, {"fr", false}, {"fa", false}, {"C", false},
    };
    for (const auto& [name, arabic] : cases) {
        show(name, false);
        EXPECT_EQ(ToveraLanguage::isArabic(), arabic) << name;
        EXPECT_EQ(ToveraLanguage::tr(q("Save"), q("حفظ")), arabic ? q("حفظ") : q("Save")) << name;
        EXPECT_EQ(ToveraLanguage::tr(Words{q("Save"), q("حفظ")}), arabic ? q("حفظ") : q("Save")) << name;
    }
}

TEST_F(ToveraLanguageTest, ArabicGivesTheSecondTextEvenWhenItIsEmpty) {
    show("ar", false);
    // An empty Arabic text is given as it is, with no fall back to the English one.
    EXPECT_EQ(ToveraLanguage::tr(q("Save"), QString()), QString());
    EXPECT_EQ(ToveraLanguage::copy(q("Save"), QString()), QString());
    EXPECT_EQ(cancelWords(), q("إلغاء"));
    show("en", false);
    EXPECT_EQ(cancelWords(), q("Cancel"));
    EXPECT_EQ(ToveraLanguage::copy(q("Save"), q("حفظ")), q("Save"));
}

TEST_F(ToveraLanguageTest, SwitchingTurnsTheWholeApplicationAndTellsEveryScreenOnce) {
    QWidget screen;
    auto* row = new QHBoxLayout(&screen);
    auto* first = new QLabel();
    row->addWidget(first);
    row->addWidget(new QLabel(QStringLiteral("second")));
    screen.resize(400, 40);
    const auto refresh = [first] { first->setText(ToveraLanguage::tr(QStringLiteral("First"), QStringLiteral("الأول"))); };
    int refreshes = 0;
    onLookChanged(&screen, [&] {
        ++refreshes;
        refresh();
    });
    // Called directly, past the counter, so refreshes counts just the calls a look change makes.
    refresh();
    screen.show();

    show("ar", false);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(first->text(), q("الأول"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(first->layoutDirection(), Qt::RightToLeft);
    // The first label stands at the right edge now, without being rebuilt.
    row->activate();
    // Right to left, the row fills from the right, so the first of two labels starts beyond the
    // middle, 200 of 400.
    EXPECT_GT(first->geometry().left(), screen.width() / 2);

    show("ar", false);
    EXPECT_EQ(refreshes, 1) << "nothing changed, nobody is told";

    // Language and theme change together here, yet the screen is told once: the count goes from 1
    // to 2.
    show("en", true);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(first->text(), q("First"));
    EXPECT_EQ(first->layoutDirection(), Qt::LeftToRight);
}

TEST_F(ToveraLanguageTest, AScreenThatIsGoneIsNoLongerTold) {
    int refreshes = 0;
    auto screen = std::make_unique<QWidget>();
    onLookChanged(screen.get(), [&] { ++refreshes; });
    screen.reset();
    show("ar", true);
    EXPECT_EQ(refreshes, 0);
}

}  // namespace
}  // namespace tovera
