/*
 * Drives the management payouts screen through its widgets, by key strokes and clicks on object
 * names, against a fake payout service, and checks both what the screen says and what the service
 * received. Tests that need categories, differences or short shifts seed them first, then sign in,
 * then open the page, because the page shows what it read while opening. Every step that reaches
 * the service is followed by a wait on a visible result, since answers arrive through the event
 * loop. The look is shared by the whole process, so teardown puts it back after the images test
 * has changed it.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "features/auth/human_session_fixture.h"
#include "features/journals/payout_intents.h"
#include "features/payouts/management_payouts_host.h"
#include "features/payouts/management_payouts_page.h"
#include "features/payouts/payouts_controller.h"
#include "support/event_loop_wait.h"
#include "support/fake_payout_service.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// Category buttons carry this id in their object names, so one constant seeds the service, finds
// the button and checks the body sent.
const std::string kRent = "c0000000-0000-4000-8000-000000000001";

class ManagementPayoutsPageTest : public HumanSessionFixture {
protected:
    // The journal is passed by address and stays owned by the fixture; the other journals keep
    // their defaults.
    void SetUp() override {
        controller_ = std::make_unique<HumanAuthController>(&client_, store_, HumanJournals{.payouts = &journal_});
    }
    // Waiting for an idle controller before the fixture goes keeps a late answer from reaching
    // destroyed members. If a test never opened the page, or the host shows another screen, the
    // pointer stays null and the checks pass at once.
    void TearDown() override {
        // The page's controller goes once its last call has ended, before the client goes.
        QPointer<ManagementPayoutsController> controller;
        if (host_ && host_->page() != nullptr) {
            if (auto* page = qobject_cast<ManagementPayoutsPage*>(host_->page()->screen())) controller = &page->controller();
        }
        // Destroying the host starts the end of the page. The QPointer turns null by itself when
        // the controller is deleted, so it can be tested afterwards without owning anything.
        host_.reset();
        EXPECT_TRUE(waitUntil([&] { return controller.isNull() || controller->idle(); }));
        settle();
        EXPECT_TRUE(controller.isNull());
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
    // Needs a signed-in user whose branch is settled: the draw button must show and the progress
    // must be gone, so the first reads have ended when a test starts to type.
    void openPage(int width = 1400) {
        host_ = std::make_unique<ManagementPayoutsHost>(*controller_);
        showAt(*host_, width, 1100);
        settle();
        ASSERT_TRUE(waitUntil([&] { return shown("payout-draw") && !busy(); }));
    }
    bool busy() const {
        // A missing progress widget counts as not busy. Visibility is asked relative to the host,
        // so the answer doesn't depend on the host's own window being shown.
        auto* progress = host_->findChild<QWidget*>(QStringLiteral("payouts-progress"));
        return progress != nullptr && progress->isVisibleTo(host_.get());
    }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        // The search covers all descendants by object name, which is how dialogs parented below
        // the host are found too. It gives null when the name is absent or belongs to another
        // type.
        return host_->findChild<T*>(key);
    }
    bool shown(const QString& key) const {
        QWidget* widget = find(key);
        return widget != nullptr && widget->isVisible();
    }
    void type(const QString& key, const QString& text) {
        auto* field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        // The old text is selected and deleted by key, then the new one typed, so the field sees
        // the same edits as from a user; setText would skip the textEdited signal.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    void press(const QString& key) {
        // A click on a disabled button does nothing, so the wait comes first. The name must belong
        // to a QPushButton, as the cast below is used unchecked.
        ASSERT_TRUE(waitUntil([&] { return shown(key) && find(key)->isEnabled(); })) << key.toStdString();
        qobject_cast<QPushButton*>(find(key))->click();
        settle();
    }
    // The reason field stands whole in the dialog's scroll area, with no bar over it.
    static void expectReasonInView(QDialog& dialog) {
        auto* scroll = dialog.findChild<QScrollArea*>();
        auto* reason = dialog.findChild<QLineEdit*>(QStringLiteral("short-payout-reason"));
        ASSERT_TRUE(scroll != nullptr && reason != nullptr);
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        // The field's corner is mapped into viewport coordinates, so all four edges are compared
        // with the visible part. A field 300 wide at x 250 ends at 549 and fails in a viewport 520
        // wide.
        const QRect inView(reason->mapTo(scroll->viewport(), QPoint()), reason->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inView))
            << inView.right() << " of " << scroll->viewport()->width() << ", " << inView.bottom() << " of "
            << scroll->viewport()->height();
    }
    // An absent or hidden banner reads as an empty string, so a non-empty result serves as the
    // wait condition for a notice.
    QString notice(const QString& key) const {
        auto* banner = find<NoticeBanner>(key);
        return banner != nullptr && banner->isVisible() ? banner->detail()->text() : QString();
    }

    FakePayoutService payouts_{cloud_, service_};
    HumanPayoutIntents journal_{store_, cloud_.origin()};
    std::string branch_ = service_.branches().front().id;
    std::unique_ptr<ManagementPayoutsHost> host_;
};

TEST_F(ManagementPayoutsPageTest, TheFormDrawsAConfirmedAmountAndTheChecksPanelHidesWhenEmpty) {
    signInOwner();
    openPage();
    EXPECT_FALSE(shown("payout-checks")) << "no differences and no short shifts";
    EXPECT_NE(host_->findChild<QWidget*>(QStringLiteral("payouts-") +
                                         QString::fromStdString(controller_->response()->user().id())),
              nullptr);
    // Two zeros, a third decimal, a comma as separator and thirteen whole digits each leave the
    // button disabled.
    for (const char* refused : {"0", "0.00", "1.234", "1,5", "1234567890123"}) {
        type("payout-amount", QString::fromLatin1(refused));
        EXPECT_FALSE(find("payout-draw")->isEnabled()) << refused;
    }
    type("payout-amount", "12.5");
    EXPECT_TRUE(find("payout-draw")->isEnabled());
    // The draw button only opens the confirmation; the confirming button inside it lets the draw
    // go on.
    press("payout-draw");
    ASSERT_TRUE(waitUntil([&] { return find<QDialog>("payout-confirm") != nullptr; }));
    press("payout-confirm-draw");
    ASSERT_TRUE(waitUntil([&] { return !notice("payouts-drawn").isEmpty(); }));
    EXPECT_EQ(notice("payouts-drawn"), QStringLiteral("EGP 12.50 drawn. Main's closing shift shows it."));
    ASSERT_EQ(payouts_.payouts().size(), 1u);
    // The list is read again after the notice shows.
    const QString drawn = QStringLiteral("payout-") + QString::fromStdString(payouts_.payouts().front().at("id"));
    EXPECT_TRUE(waitUntil([&] { return shown(drawn); })) << "the drawn payout is not listed";
    EXPECT_EQ(find<QLineEdit>("payout-amount")->text(), QString()) << "the form is cleared";
}

TEST_F(ManagementPayoutsPageTest, AnUnreachableDrawShowsItsWordsAndAUserWithoutABranchOnlyTheNote) {
    signInOwner();
    openPage();
    type("payout-amount", "30");
    // The answer is lost, not refused, so the page can't tell whether money was drawn and its
    // words must promise that a repeat is harmless.
    payouts_.loseNextAnswer("draw");
    press("payout-draw");
    press("payout-confirm-draw");
    ASSERT_TRUE(waitUntil([&] { return !notice("payouts-problem").isEmpty(); }));
    EXPECT_EQ(notice("payouts-problem"), QStringLiteral("Tovera cannot be reached. Check the internet and try again; "
                                                         "pressing again never draws twice."));

    // This user may see payouts but has an empty branch list. The sign-in happens under the open
    // page, which must replace the form without being opened again.
    service_.addStaff("sami", "sami-password", {"payouts"}, {});
    signIn("sami", "sami-password");
    settle();
    ASSERT_TRUE(waitUntil([&] { return shown("payouts-no-branch"); }));
    EXPECT_FALSE(shown("payout-amount"));
    EXPECT_EQ(find<TextView>("payouts-note")->text(), QStringLiteral("Choose a branch to see its payouts."));
}

TEST_F(ManagementPayoutsPageTest, TheShortPayoutDialogAllowsUpToWhatIsLeftWithAReason) {
    payouts_.addCategory(kRent, "Rent", "إيجار");
    const std::string shift = payouts_.addShortShift(branch_, "1000.00", "900.00");
    signInOwner();
    openPage();
    ASSERT_TRUE(shown("payout-checks"));
    press(QStringLiteral("payout-record-") + QString::fromStdString(shift));
    ASSERT_TRUE(waitUntil([&] { return find<QDialog>("short-payout-dialog") != nullptr; }));
    // The field starts at the whole shortage: 1000.00 - 900.00 = 100.00.
    EXPECT_EQ(find<QLineEdit>("short-payout-amount")->text(), QStringLiteral("100.00"));
    QWidget* save = find("short-payout-save");
    EXPECT_FALSE(save->isEnabled()) << "no reason yet";
    type("short-payout-reason", "Counted short");
    EXPECT_TRUE(save->isEnabled());
    // 150 is above the 100.00 left, so the warning shows and saving stops although a reason is
    // given.
    type("short-payout-amount", "150");
    EXPECT_TRUE(find("short-payout-too-much")->isVisible());
    EXPECT_FALSE(save->isEnabled());
    // Two separate checks meet here: 10.500 is below 100.00, so the warning goes, but its form is
    // still refused and saving stays off.
    type("short-payout-amount", "10.500");
    EXPECT_FALSE(find("short-payout-too-much")->isVisible());
    EXPECT_FALSE(save->isEnabled()) << "a third decimal, even 0, is no amount";
    type("short-payout-amount", "60");
    press(QStringLiteral("short-payout-category-") + QString::fromStdString(kRent));
    press("short-payout-save");
    ASSERT_TRUE(waitUntil([&] { return !notice("payouts-short-recorded").isEmpty(); }));
    EXPECT_EQ(notice("payouts-short-recorded"),
              QStringLiteral("EGP 60.00 recorded as a payout of the closing shift on 1 May 2024."));
    EXPECT_EQ(payouts_.drawBodies().back().at("category_id"), kRent);
    // 100.00 - 60.00 leaves 40.00 on the shift.
    EXPECT_EQ(payouts_.remaining(shift), "40.00");
}

TEST_F(ManagementPayoutsPageTest, ImagesOfThePayoutsPageWithItsChecksAndTheShortPayoutDialog) {
    payouts_.addCategory(kRent, "Rent", "إيجار");
    payouts_.addCategory("c0000000-0000-4000-8000-000000000002", "Fuel", "وقود");
    payouts_.addCategory("c0000000-0000-4000-8000-000000000003", "Office supplies", "أدوات مكتبية");
    payouts_.addDifference(branch_, "250.00", "200.00", "50.00");
    const std::string shift = payouts_.addShortShift(branch_, "1000.00", "875.50");
    signInOwner();
    openPage();
    type("payout-amount", "150");
    press(QStringLiteral("payout-category-") + QString::fromStdString(kRent));
    press("payout-draw");
    press("payout-confirm-draw");
    ASSERT_TRUE(waitUntil([&] { return !notice("payouts-drawn").isEmpty(); }));
    type("payout-amount", "40");
    press("payout-draw");
    press("payout-confirm-draw");
    // The first draw's notice may still be showing, so the second draw is awaited by the service's
    // count and the end of the reading.
    ASSERT_TRUE(waitUntil([&] { return payouts_.payouts().size() == 2 && !busy(); }));
    // Two languages, two looks and two widths make eight rounds with three images each. The page
    // stays open throughout, so the look must take effect on widgets already built.
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            for (const auto& [width, form] : {std::pair{520, "narrow"}, std::pair{1400, "wide"}}) {
                SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                showAt(*host_, width, 1500);
                settle();
                ASSERT_TRUE(resizeForImage(*host_, QSize(width, 1500)));
                expectButtonLabelsFit(*host_);
                expectTextsWhole(*host_);
                EXPECT_TRUE(shown("payout-checks"));
                EXPECT_TRUE(saveScreenImage(host_.get(), "payouts", QString::fromLatin1(form)));
                press(QStringLiteral("payout-record-") + QString::fromStdString(shift));
                ASSERT_TRUE(waitUntil([&] { return find<QDialog>("short-payout-dialog") != nullptr; }));
                auto* dialog = find<QDialog>("short-payout-dialog");
                settle();
                expectTextsWhole(*dialog);
                expectReasonInView(*dialog);
                EXPECT_TRUE(saveScreenImage(dialog, "payouts-short-dialog", QString::fromLatin1(form)));
                // 5000 is far above the 124.50 left, so the warning appears and takes room; the
                // reason field must still fit without a scroll bar.
                type("short-payout-amount", "5000");
                settle();
                EXPECT_TRUE(find("short-payout-too-much")->isVisible());
                expectReasonInView(*dialog);
                EXPECT_TRUE(saveScreenImage(dialog, "payouts-short-dialog-too-much", QString::fromLatin1(form)));
                // Rejecting records nothing, so the shift keeps its button for the next round, and
                // the closed dialog isn't found again by name.
                dialog->reject();
                settle();
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
