/*
 * Drives the app through its router to the reports hub and the report pages, then checks where
 * each address lands, which crumbs and cards show, and how the screens look. The fixture puts a
 * single sample page, the balance sheet, in place of the app's page map, so an address of another
 * report has nothing to open and ends at the hub. Tests sign the owner in first, open an address,
 * wait for a keyed control and then compare. The image tests build on the same fixture and change
 * the program-wide look, which they put back at the end.
 */
#include <QAbstractButton>
#include <QMouseEvent>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/reports/report_samples.h"
#include "features/accounting/reports/reports_hub_screen.h"
#include "features/accounting/shell/accounting_frame.h"
#include "support/screen_images.h"
#include "ui/controls/tap_feedback.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

class ReportRoutes : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        // The page factory in this map keeps the address of report_, so the sample is a member
        // that lives through the whole test and not a local of SetUp.
        reportScreens_ = report_.screens();
        // This is the answer to the sample page's request; it is set before a test opens the page.
        accounting_.setReport("balance-sheet", salesByBranch());
    }
    // Joins each crumb's text and path with a space. A crumb without a path gives "-", so the page
    // being shown reads "Balance sheet -". Without a frame the list holds one marker text, and a
    // comparison then fails with a readable message.
    QStringList crumbs() const {
        QStringList texts;
        auto* frame = find<AccountingFrame>(QStringLiteral("accounting-frame"));
        if (frame == nullptr) return {QStringLiteral("<no frame>")};
        for (const Crumb& crumb : frame->crumbs()) texts << crumb.text() + QStringLiteral(" ") + crumb.path.value_or("-");
        return texts;
    }
    // Taps a card tile or list card by its key, as the user does.
    void tapCard(const QString& key) {
        QWidget* card = find(QStringLiteral("report-card-") + key);
        // A failed ASSERT returns from this helper alone and the test goes on, so callers still
        // check the result of the tap themselves.
        ASSERT_NE(card, nullptr) << key.toStdString();
        // Looks at direct children, so the feedback of a control nested deeper in the card does
        // not count. The lookup proves that the card has one; the events below go to the card
        // itself.
        auto* tap = card->findChild<TapFeedback*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(tap, nullptr);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // In a release event the button is already up, so the set of held buttons is empty, while
        // in the press event it holds the left button.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &press);
        QCoreApplication::sendEvent(card, &release);
        settle();
    }

    SampleReport report_;
};

TEST_F(ReportRoutes, ReportAddressesOpenTheirPageOrGoToTheHub) {
    struct Case {
        const char* asked;
        const char* lands;
        const char* shows;
    };
    const Case cases[] = {
        {"/accounting/reports", "/accounting/reports", "reports-title"},
        {"/accounting/reports/balance-sheet", "/accounting/reports/balance-sheet", "report-title-balance-sheet"},
        {"/accounting/reports/balance-sheet?contact=c1", "/accounting/reports/balance-sheet?contact=c1",
         "report-title-balance-sheet"},
        // A card that leads elsewhere, the wrong case and a report without its page yet.
        {"/accounting/reports/ledger", "/accounting/reports", "reports-title"},
        {"/accounting/reports/Balance-Sheet", "/accounting/reports", "reports-title"},
        {"/accounting/reports/trial-balance", "/accounting/reports", "reports-title"},
        {"/accounting/reports/", "/accounting/reports", "reports-title"},
    };
    signInOwner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        open(QString::fromUtf8(c.asked));
        EXPECT_EQ(router_->location(), QString::fromUtf8(c.lands));
        EXPECT_TRUE(waitFor(QString::fromUtf8(c.shows)));
    }
    open(QStringLiteral("/accounting/reports/balance-sheet"));
    // Parents carry their path and the page itself does not. On the hub, Reports becomes the last
    // crumb, so its path gives way to "-".
    EXPECT_EQ(crumbs(), (QStringList{QStringLiteral("Accounting /accounting"),
                                     QStringLiteral("Reports /accounting/reports"), QStringLiteral("Balance sheet -")}));
    open(QStringLiteral("/accounting/reports"));
    EXPECT_EQ(crumbs(), (QStringList{QStringLiteral("Accounting /accounting"), QStringLiteral("Reports -")}));
    // The reports entry of the sidebar leads to the hub.
    auto* entry = find<QWidget>(QStringLiteral("accounting-nav-reports"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
}

TEST_F(ReportRoutes, TheHubShowsTheCardsInOrderAndACardReplacesTheAddress) {
    signInOwner();
    open(QStringLiteral("/accounting/reports"));
    ASSERT_TRUE(waitFor(QStringLiteral("reports-title")));
    EXPECT_EQ(textOf(QStringLiteral("reports-title")), u"Reports");
    std::vector<QWidget*> shown;
    for (const accounting::ReportCard& card : accounting::reportCards()) {
        QWidget* widget = find(QStringLiteral("report-card-") + card.key);
        ASSERT_NE(widget, nullptr) << card.key.toStdString();
        shown.push_back(widget);
    }
    // A card added to or removed from reportCards() changes this count, and the number here must
    // change with it.
    ASSERT_EQ(shown.size(), 23u);
    // Display order: each card starts after the one before it in reading order.
    for (std::size_t at = 1; at < shown.size(); ++at) {
        // Positions are mapped into the view because cards may have different parents, whose own
        // coordinates do not compare. For example, (300, 100) follows (20, 100) in the same row,
        // and (20, 260) follows (300, 100) as the next row. The x test holds for a left-to-right
        // layout.
        const QPoint before = shown[at - 1]->mapTo(view_.get(), QPoint());
        const QPoint next = shown[at]->mapTo(view_.get(), QPoint());
        EXPECT_TRUE(next.y() > before.y() || (next.y() == before.y() && next.x() > before.x())) << at;
    }
    tapCard(QStringLiteral("balance-sheet"));
    EXPECT_EQ(router_->location(), u"/accounting/reports/balance-sheet");
    // Cards of pages not built yet lead nowhere: a report's without its page.
    open(QStringLiteral("/accounting/reports"));
    EXPECT_FALSE(find(QStringLiteral("report-card-cash-drawer"))->isEnabled());
    // The fixture has a page for the balance sheet alone, so the other three cards are enabled
    // without an entry in the page map.
    for (const char* key : {"balance-sheet", "journal", "ledger", "supplier-statement"}) {
        EXPECT_TRUE(find(QStringLiteral("report-card-") + QString::fromLatin1(key))->isEnabled()) << key;
    }
}

TEST(ReportHubColumns, FollowTheWidthOfThePageBody) {
    // The pairs stand on both sides of each limit: 1100 gives four columns and 1099 three, 760
    // gives three and 759 two. A width of 300 still gives two.
    const std::pair<int, int> cases[] = {{1100, 4}, {1099, 3}, {760, 3}, {759, 2}, {300, 2}};
    for (const auto& [width, columns] : cases) EXPECT_EQ(accounting::reportHubColumns(width), columns) << width;
}

class ReportImages : public ReportRoutes {
protected:
    void TearDown() override {
        // The look belongs to the whole program and would carry over into the next test. TearDown
        // also runs after a failed ASSERT, so the reset does not depend on the test reaching its
        // end.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ReportRoutes::TearDown();
    }
    // Each language and theme at 1280 x 720 and, narrow, 390 x 844.
    void saveEveryLook(const QString& location, const QString& shown, const QString& name) {
        // Two languages, two themes and two sizes give eight images for each call.
        for (const char* language : {"en", "ar"}) {
            for (const bool dark : {false, true}) {
                // The look is set before the page opens because the sample page picks its texts
                // for the current language while it is being built.
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
                for (const QSize size : {QSize(1280, 720), QSize(390, 844)}) {
                    // Going elsewhere first makes the next open a real change of address, also
                    // when the previous round ended on the same page.
                    open(QStringLiteral("/accounting"));
                    open(location);
                    ASSERT_TRUE(waitFor(shown));
                    ASSERT_TRUE(resizeForImage(*view_, size));
                    settle();
                    expectTextsWhole(*view_);
                    expectButtonLabelsFit(*view_);
                    EXPECT_TRUE(saveScreenImage(view_.get(), name, size.width() < 640 ? QStringLiteral("narrow") : QString()));
                }
            }
        }
    }
};

TEST_F(ReportImages, TheHubInBothLanguagesAndThemesWideAndNarrow) {
    signInOwner();
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    open(QStringLiteral("/accounting/reports"));
    ASSERT_TRUE(waitFor(QStringLiteral("reports-title")));
    EXPECT_EQ(textOf(QStringLiteral("reports-title")), u"التقارير");
    ASSERT_TRUE(resizeForImage(*view_, QSize(390, 844)));
    settle();
    // The title is read again after the resize, since the narrow layout must keep it too.
    EXPECT_EQ(textOf(QStringLiteral("reports-title")), u"التقارير");
    saveEveryLook(QStringLiteral("/accounting/reports"), QStringLiteral("report-card-audit"),
                  QStringLiteral("accounting-reports-hub"));
}

TEST_F(ReportImages, AReportBodyWithASmallTableInBothLanguagesAndThemesWideAndNarrow) {
    signInOwner();
    // The sample's body makes this row key from the answer, so waiting for it means that the table
    // is drawn, not just the page frame.
    saveEveryLook(QStringLiteral("/accounting/reports/balance-sheet"), QStringLiteral("sales-row-Cairo"),
                  QStringLiteral("accounting-report-body"));
}

}  // namespace
}  // namespace tovera::test
