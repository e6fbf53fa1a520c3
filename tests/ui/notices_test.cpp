/*
 * Checks the words of the clock warning and of the uploads-paused notice in English and Arabic,
 * then draws both in each language and theme. A signed offset is turned into gap words, which the
 * clock notice puts into a sentence saying behind or ahead. The words depend on the language in
 * force when they are made, so each test sets the look first and builds its notice afterwards.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

#include "support/screen_images.h"
#include "ui/clock_notice.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/look_fixture.h"
#include "ui/uploads_paused_notice.h"

namespace tovera {
namespace {

using std::chrono::microseconds;
using std::chrono::minutes;
using std::chrono::seconds;

class NoticesTest : public test::LookTest {};

TEST_F(NoticesTest, GapWordsInBothLanguages) {
    struct Row {
        // May be negative: the sign is left out of the words, and the notice itself says which way
        // the clock is off.
        microseconds offset;
        QString english;
        QString arabic;
    };
    // The rows sit on the edges between units. Minutes are cut, so 2 min 59 s is "2 minutes", and
    // they run up to 119. Hours are rounded to the nearest: 209 minutes is 3 h 29 and gives 3, 210
    // gives 4. 2850 minutes is 47 h 30, which rounds to 48 hours and so becomes 2 days. Arabic has
    // words without a digit for one and two, a plural for 3 to 10 and a singular from 11.
    const std::vector<Row> rows = {
        {seconds(1), "less than a minute", "أقل من دقيقة"},
        {-seconds(59), "less than a minute", "أقل من دقيقة"},
        {minutes(1), "1 minute", "دقيقة واحدة"},
        {-minutes(2) - seconds(59), "2 minutes", "دقيقتين"},
        {minutes(10), "10 minutes", "10 دقائق"},
        {minutes(11), "11 minutes", "11 دقيقة"},
        {minutes(119), "119 minutes", "119 دقيقة"},
        {minutes(120), "2 hours", "ساعتين"},
        {minutes(209), "3 hours", "3 ساعات"},
        {minutes(210), "4 hours", "4 ساعات"},
        {minutes(660), "11 hours", "11 ساعة"},
        {minutes(2849), "47 hours", "47 ساعة"},
        {-minutes(2850), "2 days", "يومين"},
        {minutes(1440 * 10), "10 days", "10 أيام"},
        {minutes(1440 * 11), "11 days", "11 يومًا"},
    };
    for (const Row& row : rows) {
        show("en", false);
        EXPECT_EQ(clockGapWords(row.offset), row.english) << row.offset.count();
        show("ar", false);
        EXPECT_EQ(clockGapWords(row.offset), row.arabic) << row.offset.count();
    }
}

TEST_F(NoticesTest, ClockNoticeSaysBehindOrAhead) {
    // A positive offset means the computer is behind and a negative one that it is ahead. Zero
    // falls on the behind side, so it still gives a full sentence.
    const std::unique_ptr<NoticeBanner> level(clockOffNotice(microseconds(0)));
    EXPECT_EQ(level->objectName(), "main-clock-off");
    EXPECT_EQ(level->detail()->text(), "This computer's clock is less than a minute behind the server.");
    const std::unique_ptr<NoticeBanner> ahead(clockOffNotice(-minutes(30)));
    EXPECT_EQ(ahead->detail()->text(), "This computer's clock is 30 minutes ahead of the server.");
    show("ar", false);
    const std::unique_ptr<NoticeBanner> behind(clockOffNotice(minutes(1)));
    EXPECT_EQ(behind->detail()->text(), "ساعة هذا الجهاز متأخرة دقيقة واحدة عن الخادم.");
}

TEST_F(NoticesTest, ClockNoticeSendsToThisSystemsDateAndTimeSettings) {
    struct Case {
        const char* locale;
        QString advice;
    };
    // The advice is compared as a whole in each language, so a change to its wording has to be
    // made here too. The size of the gap does not appear in it.
    for (const Case& each :
         {Case{"en",
               "Set the date and time on this computer: open the system's date and time settings, then turn on Set time "
               "automatically. Selling goes on, but sales, the business day and expiry follow this clock until it is "
               "right; this warning goes at the next sync."},
          Case{"ar",
               "اضبط التاريخ والوقت على هذا الجهاز: افتح إعدادات التاريخ والوقت في النظام، ثم فعّل ضبط الوقت تلقائيًا. "
               "يستمر البيع، لكن المبيعات ويوم العمل وانتهاء الصلاحية تتبع هذه الساعة حتى تُضبط؛ ويختفي هذا التنبيه عند "
               "المزامنة التالية."}}) {
        show(each.locale, false);
        const std::unique_ptr<NoticeBanner> notice(clockOffNotice(minutes(5)));
        EXPECT_EQ(notice->reason()->text(), each.advice);
    }
}

TEST_F(NoticesTest, UploadsPausedNotice) {
    const std::unique_ptr<NoticeBanner> notice(uploadsPausedNotice());
    EXPECT_EQ(notice->objectName(), "main-uploads-paused");
    EXPECT_EQ(notice->detail()->text(), "Uploads paused");
    // The banner is compared with the shared text and that text with its literal words, so a
    // failure tells whether the banner or the wording changed.
    EXPECT_EQ(notice->reason()->text(), uploadsPausedText());
    EXPECT_EQ(uploadsPausedText(),
              "Tovera has paused uploads for a short time. Keep working; uploads are sent when they resume.");
}

TEST_F(NoticesTest, ScreenImagesOfBothNotices) {
    for (const char* locale : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            show(locale, dark);
            QWidget page;
            auto* layout = new QVBoxLayout(&page);
            layout->setContentsMargins(24, 24, 24, 24);
            // The layout makes the notices children of the page, which deletes them at the end of
            // each round, so every look gets notices built in its own language.
            layout->addWidget(clockOffNotice(-std::chrono::hours(3)));
            layout->addWidget(uploadsPausedNotice());
            // Takes up the height left over, so the banners are not stretched to fill the 320 px.
            layout->addStretch();
            test::showAt(page, 720, 320);
            test::expectTextsWhole(page);
            EXPECT_TRUE(test::saveScreenImage(&page, "main-notices"));
        }
    }
}

}  // namespace
}  // namespace tovera
