#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTime>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/main_sale_window_fixture.h"
#include "features/reports/closing_shift_view.h"
#include "features/reports/filter_button.h"
#include "features/reports/main_report_screen.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_main_payouts.h"
#include "support/fake_shift_count_service.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The Main's Reports page in the app's window, on a freshly installed pharmacy.
class MainReportsScreenTest : public MainFirstSaleEndToEndTest {
protected:
    void openReports() {
        startApp();
        ASSERT_NO_FATAL_FAILURE(signInAndInstall());
        app_->router().go(QStringLiteral("/main/reports"));
        ASSERT_TRUE(waitUntil([this] { return screen() != nullptr && shown(QStringLiteral("report-loaded")); }))
            << textOf(QStringLiteral("report-failure")).toStdString();
    }
    MainReportScreen* screen() const { return app_->window()->findChild<MainReportScreen*>(); }
    // The scroll area of the report shown; null while none shows.
    QScrollArea* reportScroll() const {
        for (const MainReportScreen* shown : app_->window()->findChildren<MainReportScreen*>()) {
            if (!shown->isVisible()) continue;
            for (QScrollArea* area : shown->findChildren<QScrollArea*>()) {
                if (area->isVisible()) return area;
            }
        }
        return nullptr;
    }
    FakeShiftCountService counts_{cloud_, scope_, FakeMainLogin::kToken};
    FakeMainPayouts payouts_{cloud_, scope_, FakeMainLogin::kToken};
};

TEST_F(MainReportsScreenTest, OpensOnSalesAndWorksAShiftOutOnlyOnShow) {
    ASSERT_NO_FATAL_FAILURE(openReports());
    EXPECT_EQ(screen()->kind(), MainReport::sales);
    EXPECT_TRUE(visible<QAbstractButton>(QStringLiteral("report-kind-sales"))->isChecked());
    saveLooks(QStringLiteral("main-reports-sales"));

    // Scrolled down the sales report, the pharmacist chooses another from the keyboard.
    ASSERT_TRUE(waitUntil([this] { return reportScroll() != nullptr; }));
    QScrollBar* sales = reportScroll()->verticalScrollBar();
    sales->setValue(sales->maximum());
    const int scrolled = sales->value();
    ASSERT_GT(scrolled, 0) << "the sales report is taller than the window";
    visible<QAbstractButton>(QStringLiteral("report-kind-expiration"))->setFocus();
    click(QStringLiteral("report-kind-expiration"));
    ASSERT_TRUE(waitUntil([this] { return screen()->kind() == MainReport::expiration && shown(QStringLiteral("report-loaded")); }));
    // The page puts back what the person held once its new build is laid out.
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_NE(reportScroll(), nullptr);
    EXPECT_EQ(reportScroll()->verticalScrollBar()->value(), 0) << "the report opens at its top, not at the sales report's "
                                                                << scrolled;
    EXPECT_TRUE(visible<QAbstractButton>(QStringLiteral("report-kind-expiration"))->hasFocus()) << "the toolbar keeps the keyboard";
    saveLooks(QStringLiteral("main-reports-expiration"));

    // The first switch to the closing shift reads the days and starts From at the day start; nothing is loaded.
    click(QStringLiteral("report-kind-closingShift"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("shift-show")) && !screen()->days().empty(); }));
    EXPECT_EQ(screen()->from(), "06:00");
    EXPECT_EQ(screen()->to(), "15:00");
    EXPECT_EQ(filterLabel(QStringLiteral("shift-from")), QStringLiteral("6:00 AM"));
    EXPECT_EQ(filterLabel(QStringLiteral("shift-to")), QStringLiteral("3:00 PM"));
    EXPECT_FALSE(shown(QStringLiteral("report-loaded")));
    EXPECT_FALSE(shown(QStringLiteral("shift-print")));
    EXPECT_EQ(textOf(QStringLiteral("shift-day-hint")),
              QStringLiteral("The business day runs from 6:00 AM to 6:00 AM the next morning. From and To are clock "
                             "times inside it, in any order."));

    // The same time at both ends is refused, and only under the closing shift.
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("shift-to"), QTime(6, 0)));
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("shift-from"), QTime(9, 30)));
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("shift-to"), QTime(9, 30)));
    EXPECT_FALSE(shown(QStringLiteral("report-loaded")));
    click(QStringLiteral("shift-show"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("report-failure")); }));
    EXPECT_EQ(textOf(QStringLiteral("report-failure")), QStringLiteral("Choose a To time different from From."));

    // A real shift loads with its counted-cash panel and a Print button.
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("shift-to"), QTime(18, 0)));
    click(QStringLiteral("shift-show"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("report-loaded")) && shown(QStringLiteral("count-field")); }));
    EXPECT_TRUE(shown(QStringLiteral("shift-print")));
    EXPECT_TRUE(shown(QStringLiteral("shift-empty")));
    click(QStringLiteral("shift-print"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("report-note")); }));
    EXPECT_EQ(textOf(QStringLiteral("report-note")), QStringLiteral("Choose a receipt printer first, on Sync and recovery."));
    saveLooks(QStringLiteral("main-reports-closing-shift"));

    // Save and print with no printer says so beside the button, where the press was: nothing above it moves.
    typeInto(QStringLiteral("count-field"), QStringLiteral("100"));
    const auto placed = [this](const QString& key) {
        QWidget* part = visible(key);
        return part ? QRect(part->mapTo(window_.get(), QPoint()), part->size()) : QRect();
    };
    const QRect save = placed(QStringLiteral("count-save"));
    click(QStringLiteral("count-save"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("count-print-note")); }));
    EXPECT_EQ(textOf(QStringLiteral("count-print-note")), QStringLiteral("Choose a receipt printer first, on Sync and recovery."));
    EXPECT_EQ(placed(QStringLiteral("count-save")), save);
    const QRect note = placed(QStringLiteral("count-print-note"));
    EXPECT_LT(std::abs(note.center().y() - save.center().y()), save.height()) << "the note stands beside the button";
    saveLooks(QStringLiteral("main-reports-closing-shift-saved"));

    // Another kind never shows the shift's figures.
    click(QStringLiteral("report-kind-sales"));
    ASSERT_TRUE(waitUntil([this] { return screen()->kind() == MainReport::sales && shown(QStringLiteral("report-loaded")); }));
    EXPECT_FALSE(shown(QStringLiteral("count-field")));
    EXPECT_FALSE(shown(QStringLiteral("report-failure")));
}

// The pharmacist picks the closing shift before the page's first read, whether a shift must be closed, has
// answered: with none to close, the page stays on the pick rather than turning to the sales.
TEST_F(MainReportsScreenTest, AKindChosenBeforeTheFirstReadStays) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    app_->router().go(QStringLiteral("/main/reports"));
    ASSERT_NE(screen(), nullptr);
    static_cast<void>(screen()->open(MainReport::closingShift));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("shift-show")) && !screen()->days().empty(); }));
    click(QStringLiteral("shift-show"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("count-field")); }));
    EXPECT_EQ(screen()->kind(), MainReport::closingShift);
}

}  // namespace
}  // namespace tovera::test
