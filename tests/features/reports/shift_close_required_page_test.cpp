/*
 * Exercises the page shown in place of selling until the last shift is counted: its wording, its
 * button and its fit at two widths. The page takes its action as a callback, and the tests reach
 * its notice and button by object name. Language and theme live in one shared look object, so
 * switching that object is what drives the page's texts.
 */
#include "features/reports/shift_close_required_page.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>

#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

class ShiftCloseRequiredPageTest : public ::testing::Test {
protected:
    // The look outlives each test, so it goes back to light English here; otherwise a test ending
    // in dark Arabic would pass that on to the next one.
    void TearDown() override { ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false); }
};

TEST_F(ShiftCloseRequiredPageTest, TellsWhyNothingSellsInBothLanguagesAndItsButtonRunsTheAction) {
    int opened = 0;
    ShiftCloseRequiredPage page([&opened] { ++opened; });
    page.resize(1000, 600);
    page.show();
    auto* notice = page.findChild<NoticeBanner*>(QStringLiteral("shift-close-required"));
    auto* open = page.findChild<TvButton*>(QStringLiteral("shift-close-open"));
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(open, nullptr);

    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    EXPECT_EQ(notice->detail()->text(), "Close the last shift to start the new day");
    EXPECT_EQ(notice->reason()->text(),
              "Money was taken after the last counted shift. Count the cash at Closing shift; Main opens the new day "
              "once the count is saved. Until then Main makes no other sale or operation.");
    EXPECT_EQ(open->text(), "Go to Closing shift");
    // The page is already open and the same pointers are read again, so the widgets must
    // retranslate in place.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), true);
    EXPECT_EQ(notice->detail()->text(), QStringLiteral("أغلق الوردية الأخيرة لبدء اليوم الجديد"));
    EXPECT_EQ(notice->reason()->text(),
              QStringLiteral("حُصّلت أموال بعد آخر وردية معدودة. عُدّ النقدية في تقفيل الوردية؛ تفتح المحطة الرئيسية "
                             "اليوم الجديد بعد حفظ العدّ. وحتى ذلك لا تُجري المحطة الرئيسية أي بيع أو عملية أخرى."));
    EXPECT_EQ(open->text(), QStringLiteral("اذهب إلى تقفيل الوردية"));

    EXPECT_TRUE(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    // The second click must count too: the action runs once per click, and the button stays usable
    // after the first.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, 2);
}

TEST_F(ShiftCloseRequiredPageTest, ImagesInBothLanguagesAndThemesNarrowAndWide) {
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            for (const auto& [width, form] :
                 {std::pair{1280, QStringLiteral("wide")}, std::pair{400, QStringLiteral("narrow")}}) {
                ShiftCloseRequiredPage page([] {});
                page.show();
                ASSERT_TRUE(resizeForImage(page, {width, 640}));
                auto* notice = page.findChild<NoticeBanner*>(QStringLiteral("shift-close-required"));
                ASSERT_NE(notice, nullptr);
                // At 1280 the notice must stop growing well short of the window's width.
                EXPECT_LE(notice->width(), 560) << "the page is at most 560 wide";
                expectTextsWhole(page);
                expectButtonLabelsFit(page);
                EXPECT_TRUE(saveScreenImage(&page, QStringLiteral("shift-close-required"), form));
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
