/*
 * Builds one sample waste page from the activity parts and checks where its list, detail, filters
 * and actions land at several widths, in both languages and both themes. Each test takes a fresh
 * page from the same helper, gives the body an owner, shows it at a size and settles it before
 * measuring, since geometry read earlier would not be final. Positions are mapped into a shared
 * ancestor, because a widget's own x and y count from its direct parent.
 */
#include <QProgressBar>

#include <gtest/gtest.h>

#include "features/main/main_activity_parts.h"
#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/look_fixture.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using test::settle;
using test::showAt;

// The key becomes the object name, which is how the tests find a button inside the page with
// findChild.
TvButton* button(const QString& key, const QString& label, TvButtonKind kind = TvButtonKind::secondary) {
    auto* shown = new TvButton(activityActionStyle(kind), label);
    shown->setObjectName(key);
    return shown;
}

// The test owns the body through a unique_ptr; list and detail are borrowed from inside it and
// must not be used after it is gone. The detail is null on a page built without a record.
struct Page {
    MainActivityBody* body;
    ActivityListPanel* list;
    ActivityDetailPanel* detail;
};

// Words are picked from the current language while the page is built, so a test must set the
// language before calling this.
Page activityPage(bool withDetail, bool busy = false) {
    const bool arabic = ToveraLanguage::isArabic();
    auto* list = new ActivityListPanel(
        arabic ? QStringLiteral("سجلات الهالك") : QStringLiteral("Waste records"),
        arabic ? QStringLiteral("آخر 30 يومًا") : QStringLiteral("The last 30 days"), busy,
        activityEmpty(arabic ? QStringLiteral("لا توجد سجلات بعد.") : QStringLiteral("No records yet."),
                      QStringLiteral("waste-empty")),
        QStringLiteral("waste-list"));
    ActivityDetailPanel* detail = nullptr;
    if (withDetail) {
        detail = new ActivityDetailPanel(arabic ? QStringLiteral("سجل 12") : QStringLiteral("Record 12"),
                                         {new TextView(QStringLiteral("3 × 10 mg"), {})});
    }
    // Actions are passed first and filters second, yet on screen the filters come first, as the
    // width test checks.
    QWidget* toolbar = activityToolbar(
        {button(QStringLiteral("waste-new"), arabic ? QStringLiteral("تسجيل هالك") : QStringLiteral("Record waste"),
                TvButtonKind::primary)},
        {button(QStringLiteral("waste-filter-today"), arabic ? QStringLiteral("اليوم") : QStringLiteral("Today")),
         button(QStringLiteral("waste-filter-week"), arabic ? QStringLiteral("هذا الأسبوع") : QStringLiteral("This week"))});
    auto* body = new MainActivityBody(arabic ? QStringLiteral("الهالك") : QStringLiteral("Waste"),
                                      arabic ? QStringLiteral("ما تم إتلافه") : QStringLiteral("What was destroyed"),
                                      toolbar, list, detail, {});
    return {body, list, detail};
}

class MainActivityPartsTest : public test::LookTest {};

TEST_F(MainActivityPartsTest, WithoutARecordTheListTakesTheWholeWidth) {
    Page page = activityPage(false);
    std::unique_ptr<QWidget> owner(page.body);
    showAt(*page.body, 1280, 800);
    settle();
    // The bound is 1280 - 64 - 20 = 1196 pixels, which leaves no room for a second column.
    EXPECT_GT(page.list->width(), 1280 - 2 * 32 - 20);
    EXPECT_EQ(page.list->findChild<QProgressBar*>(), nullptr);
    EXPECT_GT(page.list->height(), 500) << "the list reaches down the page";
}

TEST_F(MainActivityPartsTest, ADetailStandsBesideTheListWhenWideAndBelowItWhenNot) {
    for (const auto& [width, beside] : {std::pair{1280, true}, std::pair{900, false}}) {
        SCOPED_TRACE(width);
        Page page = activityPage(true);
        std::unique_ptr<QWidget> owner(page.body);
        showAt(*page.body, width, 800);
        settle();
        const QPoint list = page.list->mapTo(page.body, QPoint(0, 0));
        const QPoint detail = page.detail->mapTo(page.body, QPoint(0, 0));
        if (beside) {
            EXPECT_EQ(list.y(), detail.y());
            EXPECT_GT(page.list->width(), 2 * page.detail->width());
        } else {
            // The list's last pixel row is y + height - 1: a list at y 100 that is 300 high ends
            // on row 399, so the detail has to start at 400 or lower.
            EXPECT_GT(detail.y(), list.y() + page.list->height() - 1);
            EXPECT_EQ(page.list->width(), page.detail->width());
        }
        auto* filter = page.body->findChild<QWidget*>(QStringLiteral("waste-filter-today"));
        auto* action = page.body->findChild<QWidget*>(QStringLiteral("waste-new"));
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(action, nullptr);
        // Filter and action may sit in different containers, so both left edges are taken in the
        // body's coordinates.
        const int filterX = filter->mapTo(page.body, QPoint(0, 0)).x();
        const int actionX = action->mapTo(page.body, QPoint(0, 0)).x();
        if (beside) {
            EXPECT_GT(actionX, width / 2) << "the actions stand at the end";
        } else {
            EXPECT_LT(actionX, width / 2) << "one wrap: the actions follow the filters";
        }
        EXPECT_LT(filterX, actionX);
    }
}

TEST_F(MainActivityPartsTest, ALoadingListShowsItsLineUnderTheHeading) {
    Page page = activityPage(false, true);
    std::unique_ptr<QWidget> owner(page.body);
    showAt(*page.body, 1280, 800);
    settle();
    auto* loading = page.list->findChild<QProgressBar*>(QStringLiteral("activity-list-loading"));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->height(), 2);
    // The empty message is still there while the list loads, and the loading line has to stand
    // above it.
    auto* empty = page.list->findChild<QWidget*>(QStringLiteral("waste-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_GT(empty->mapTo(page.list, QPoint(0, 0)).y(), loading->mapTo(page.list, QPoint(0, 0)).y());
}

TEST_F(MainActivityPartsTest, EveryWidthInBothLanguagesAndThemes) {
    for (const char* locale : {"en", "ar"}) {
        for (bool dark : {false, true}) {
            // Language and theme are set before the page is built, because the helper fixes its
            // words at construction.
            show(locale, dark);
            for (const auto& [width, name] : {std::pair{700, "narrow"}, std::pair{1280, "wide"}}) {
                Page page = activityPage(true);
                std::unique_ptr<QWidget> owner(page.body);
                showAt(*page.body, width, 800);
                settle();
                test::expectButtonLabelsFit(*page.body);
                test::expectTextsWhole(*page.body);
                EXPECT_TRUE(test::saveScreenImage(page.body, QStringLiteral("main-activity"), QString::fromLatin1(name)));
                // Right-to-left order shows only where the two stand side by side; at 900 they are
                // already stacked with equal widths, so the narrow page has no such order to
                // check.
                if (std::string_view(locale) == "ar" && width == 1280) {
                    EXPECT_GT(page.list->mapTo(page.body, QPoint(0, 0)).x(), page.detail->mapTo(page.body, QPoint(0, 0)).x())
                        << "the list stands at the right in Arabic";
                }
            }
        }
    }
}

}  // namespace
}  // namespace tovera
