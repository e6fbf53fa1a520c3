/*
 * Checks which screen the report host shows as the login, the user's rights, the branch list and
 * the server's answers change. make() builds the host over the fixture's controller and shows it,
 * and settle() then runs the event loop until the host has caught up. Tests look the screen up
 * again through the host after each change, because another login or another branch list replaces
 * the page and a kept screen pointer would go stale.
 */
#include "features/reports/human_report_host.h"

#include <QApplication>

#include "features/reports/filter_button.h"
#include "features/reports/report_screen.h"
#include "report_fixture.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

namespace answers = report_answers;

class HumanReportHostTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        reports_.setReport("sales", answers::sales(north_));
        reports_.setReport("expiration", answers::expiration());
        // One supplier, so that a test can wait for the screen's supplier read to end.
        reports_.setSuppliers(Json::array({{{"id", "5a5a5a5a-1111-4222-8333-444444444444"}, {"display_name", "Pharma Co"}}}));
    }
    // The host was built over *controller_, so it is destroyed here, before the fixture's own
    // members go.
    void TearDown() override { host_.reset(); }

    void make(std::optional<UserReport> report = std::nullopt,
              std::optional<std::vector<std::string>> branchIds = std::nullopt) {
        host_ = std::make_unique<HumanReportHost>(*controller_, report, std::move(branchIds));
        host_->resize(1280, 900);
        host_->show();
        settle();
    }
    // Lets the host's screen start: its supplier read and, with `loads`, its first load end.
    void settle(bool loads = true) {
        QApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] {
            ReportScreen* shown = screen();
            // Without a screen there is nothing to wait for, so the sign-in state settles at once.
            // A failed wait only leaves this helper, not the test, which is why tests check
            // screen() themselves before using it.
            if (shown == nullptr) return true;
            if (shown->suppliers().empty()) return false;
            if (!loads) return true;
            return shown->applied().has_value() &&
                   !shown->findChild<QWidget*>(QStringLiteral("report-busy"))->isVisibleTo(shown);
        }));
        QApplication::processEvents();
        // Pages dropped with deleteLater() are deleted here, as processEvents() alone may leave
        // them waiting. Lookups by object name then can't find a replaced page.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ReportScreen* screen() const {
        return host_->page() != nullptr ? qobject_cast<ReportScreen*>(host_->page()->screen()) : nullptr;
    }
    QString branchesLabel() const { return screen()->findChild<FilterButton*>(QStringLiteral("report-branches"))->label(); }
    bool signInShown() const {
        auto* text = host_->findChild<TextView*>(QStringLiteral("report-sign-in"));
        return text != nullptr && text->isVisibleTo(host_.get()) &&
               text->text() == QStringLiteral("Sign in to a configured cloud service.");
    }

    std::unique_ptr<HumanReportHost> host_;
};

TEST_F(HumanReportHostTest, WithoutASignInItAsksForOneAndANewLoginGetsANewScreen) {
    runTask(controller_->logout());
    make();
    settle(false);
    EXPECT_TRUE(signInShown());
    EXPECT_EQ(screen(), nullptr);

    signInOwner();
    settle();
    ASSERT_NE(screen(), nullptr);
    // A QPointer turns null when its page is deleted. A raw pointer could match by accident if the
    // new page were allocated at the old address.
    QPointer<LoginBoundPage> first = host_->page();
    EXPECT_EQ(screen()->shownReports().size(), 7u) << "the owner reads every kind";

    signInOwner();
    settle();
    ASSERT_NE(host_->page(), nullptr);
    EXPECT_NE(host_->page(), first.data()) << "a new sign-in, even as the same user, is another login";

    runTask(controller_->logout());
    settle(false);
    EXPECT_TRUE(signInShown());
}

TEST_F(HumanReportHostTest, TheKindsFollowTheUsersReportRights) {
    // The staff user holds the general right and two of the per-kind rights, so exactly those two
    // kinds show, in this order, against the owner's seven.
    service_.addStaff("sara", "sara-password", {"reports", "report_sales", "report_expiration"}, {north_});
    runTask(controller_->logout());
    signIn("sara", "sara-password");
    make();
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->shownReports(), (std::vector<UserReport>{UserReport::sales, UserReport::expiration}));
}

TEST_F(HumanReportHostTest, ABranchListLimitsTheBranchesAndAnotherListGetsANewScreen) {
    make(UserReport::expiration, std::vector<std::string>{south_});
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->shownReports(), std::vector<UserReport>{UserReport::expiration});
    EXPECT_EQ(branchesLabel(), QStringLiteral("South"));
    // The limit must reach the server as a query parameter, not only change the label on the
    // screen.
    EXPECT_EQ(lastQuery("/api/v1/reports/expiration").find("branch_ids=" + south_) != std::string::npos, true)
        << lastQuery("/api/v1/reports/expiration");
    QPointer<LoginBoundPage> first = host_->page();

    // No settle() here: the same list must leave the page in place at once.
    host_->setBranchIds(std::vector<std::string>{south_});
    EXPECT_EQ(host_->page(), first.data()) << "the same list keeps the screen";

    host_->setBranchIds(std::vector<std::string>{north_});
    settle();
    ASSERT_NE(host_->page(), nullptr);
    EXPECT_NE(host_->page(), first.data());
    EXPECT_EQ(branchesLabel(), QString::fromStdString(controller_->branches().front().name()));

    // This id belongs to none of the user's branches, so the screen stays but shows its notice.
    // settle(false) is needed because it doesn't wait for a load to be applied.
    host_->setBranchIds(std::vector<std::string>{"99999999-9999-4999-8999-999999999999"});
    settle(false);
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(screen()->findChild<NoticeBanner*>(QStringLiteral("report-no-branches"))->isVisibleTo(screen()));
}

TEST_F(HumanReportHostTest, A401EndsTheSessionAndA403DoesNot) {
    make();
    ASSERT_NE(screen(), nullptr);
    // The 403 comes first because the session must survive it for the second half of the test; the
    // 401 then ends it.
    reports_.answerNext("/api/v1/reports/sales", FakeAnswer::problem(403, "FORBIDDEN", "no"));
    runTask(screen()->apply());
    settle();
    EXPECT_TRUE(controller_->signedIn());
    EXPECT_EQ(screen()->findChild<NoticeBanner*>(QStringLiteral("report-failure"))->detail()->text(),
              QStringLiteral("You can't open reports for this branch."));

    reports_.answerNext("/api/v1/reports/sales", FakeAnswer::problem(401, "UNAUTHENTICATED", "no"));
    runTask(screen()->apply());
    // The session may end a little after apply() returns, so the test waits for it before looking
    // for the sign-in text.
    ASSERT_TRUE(waitUntil([this] { return !controller_->signedIn(); }));
    settle(false);
    EXPECT_TRUE(signInShown());
}

}  // namespace
}  // namespace tovera::test
