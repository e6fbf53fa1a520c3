/*
 * Runs the signed-in sections of the app through its window against fake services: accounts, count
 * review, returns, payment and count policy, waste, product setup and recall. Several tests follow
 * one pattern: the service applies a change and its answer is dropped, the page shows the outcome
 * as unknown, and the user settles it there or after a restart. The proof is in the service's
 * counters and the recorded request bodies, which show that nothing was applied twice. Fakes held
 * by the fixture live through a restart of the app, and the helpers wait on the controller's busy
 * state between steps.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <memory>

#include "app/human_window_fixture.h"
#include "features/auth/auth_controller.h"
#include "features/auth/credential_vault.h"
#include "features/auth/user_accounts_list.h"
#include "features/main/main_auth_controller.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_service.h"
#include "support/fake_return_requests.h"
#include "support/fake_setup_catalogue.h"
#include "support/fake_waste_service.h"
#include "support/main_login_answer.h"
#include "support/sample_ids.h"
#include "protocol/returns/paid_return_fixtures.h"
#include "protocol/sync/main_login.h"
#include "transport/main_cloud_client.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/untimed_transport_clock.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// The whole app in its real window against the user-account service: the
// owner adds a staff account, the staff member works in what it was given.
class UserAccountEndToEndTest : public HumanWindowTest {
protected:
    // A row of the accounts list on screen.
    bool listed(const QString& key) const {
        // Asks the list for the row's key instead of looking for a widget by that name. It is also
        // false while the list itself is not on screen, which the closed-section check relies on.
        const auto* list = visible<UserAccountsList>(QStringLiteral("user-accounts-list"));
        return list != nullptr && list->rowKeyed(key).has_value();
    }
    // Does not wait for the control to be enabled; press does that. Replaced pages are dropped
    // first, so that the lookup does not have to choose between an old control and a new one of
    // the same name.
    void click(const QString& key) {
        dropReplacedPages();
        // A control of a page drawn anew is pressed once it was laid out.
        ASSERT_TRUE(waitUntil([&] { return shown(key) && !visible(key)->size().isEmpty(); })) << key.toStdString();
        // Looked up after the wait, because the event loop ran meanwhile and may have replaced the
        // control. The click goes to the middle: a control of 120 by 44 is pressed at 60, 22. One
        // of no size would have no middle to hit, hence the size check above.
        QWidget* target = visible(key);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
    }
    // A tick box answers a tap on its box or label only.
    void tick(const QString& key) {
        // click() on the button toggles it wherever its box is drawn, so a second tick undoes the
        // first. Qt ignores the call on a disabled button, and this wait checks just that it is
        // shown.
        ASSERT_TRUE(waitUntil([&] { return shown(key); })) << key.toStdString();
        visible<QAbstractButton>(key)->click();
    }
    // Clicks and waits until the flow the click started ended.
    void press(const QString& key) {
        // The wait before the click keeps it from falling into a flow still running, and the one
        // after it covers the flow it began. A lost answer ends the flow too, so returning from
        // press does not mean the change succeeded; the caller has to check that.
        ASSERT_TRUE(waitUntil([&] { return shown(key) && visible(key)->isEnabled() && !human().busy(); }))
            << key.toStdString();
        ASSERT_NO_FATAL_FAILURE(click(key));
        ASSERT_TRUE(waitUntil([this] { return !human().busy(); })) << key.toStdString();
    }
    // From the entry chooser to the owner's pharmacy configuration, typing the sign-in.
    void openConfigurationAsOwner() {
        // Ends with the branches' refresh control shown and no flow running, so a press may follow
        // directly. The restart test goes through it twice, as a new app needs the sign-in again.
        ASSERT_NO_FATAL_FAILURE(click("mode-human"));
        signIn("owner", FakeHumanService::kOwnerPassword);
        ASSERT_NO_FATAL_FAILURE(click("human-nav-configuration"));
        ASSERT_TRUE(waitUntil([this] { return shown("human-refresh-branches") && !human().busy(); }));
    }
    // The path must match in full, query aside or not as path() gives it, and the bodies are
    // returned as raw text: tests compare them byte for byte to show that a retry repeats its
    // request instead of building a new one.
    std::vector<std::string> bodiesTo(const std::string& path, const std::string& method = "POST") const {
        std::vector<std::string> bodies;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.path() == path && request.method == method) bodies.push_back(request.body);
        }
        return bodies;
    }
    QString location() const { return app_->router().location(); }
    void expectNoSecretStored(const std::string& password) const {
        // An absent entry passes, since a session need not have stored its token. When there is
        // one, it must differ from the password, and the size check rules out a second entry under
        // another name.
        for (const std::string& name : {std::string(SecureCredentialVault::kEntry)}) {
            const std::optional<std::string> token = secure_.entry(name);
            if (token) { EXPECT_NE(*token, password); }
        }
        EXPECT_LE(secure_.size(), 1u) << "the token is the one entry a user session keeps";
    }

    // Built on the fixture's cloud_ and owned by the test, not by the app, so accounts and changes
    // are still there after stopApp and startApp.
    FakeHumanService service_{cloud_};
};

TEST_F(UserAccountEndToEndTest, TheOwnerAddsAStaffAccountThatOpensOnlyWhatItWasGiven) {
    // With the branch the service starts with these make four, which the new account's count
    // relies on. Two are active warehouses, which the warehouse picker's count relies on at the
    // end.
    service_.addBranch("North store", "WAREHOUSE");
    service_.addBranch("South store", "WAREHOUSE");
    service_.addBranch("Old store", "WAREHOUSE", "INACTIVE");
    click("mode-human");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    EXPECT_EQ(location(), "/human");
    signIn("owner", FakeHumanService::kOwnerPassword);
    ASSERT_TRUE(waitUntil([this] { return shown("human-nav-user-accounts"); }));
    EXPECT_TRUE(saveScreenImage(window_.get(), "user-account-e2e", "owner-home"));

    click("human-nav-user-accounts");
    ASSERT_TRUE(waitUntil([this] { return listed("user-account-owner"); }));
    click("user-account-new");
    typeInto("user-account-name", "Nour");
    typeInto("user-account-username", "nour");
    typeInto("user-account-password", "nour-password");
    tick("user-account-section-overview");  // unticked: every new account starts with it
    tick("user-account-section-overview");
    // Ticking one report also grants the reports section around it: the saved account below lists
    // reports, though the test never ticks it.
    tick("user-account-section-report_sales");
    click("user-account-save");
    ASSERT_TRUE(waitUntil([this] { return listed("user-account-nour"); }));
    const FakeHumanService::Account* nour = service_.account("nour");
    ASSERT_NE(nour, nullptr);
    EXPECT_EQ(nour->sections, (std::vector<std::string>{"overview", "reports", "report_sales"}));
    EXPECT_EQ(nour->branchIds.size(), 4u) << "every given branch";

    // Leaving for the entry page ends the session, and the stored token must go with it; otherwise
    // the next user of this computer would find the owner's.
    click("return-to-entry");
    ASSERT_TRUE(waitUntil([this] { return location() == "/" && !human().signedIn(); }));
    EXPECT_FALSE(secure_.entry(SecureCredentialVault::kEntry));

    click("mode-human");
    signIn("nour", "nour-password");
    ASSERT_TRUE(waitUntil([this] { return shown("human-nav-overview"); }));
    EXPECT_TRUE(shown("human-nav-reports"));
    for (const char* hidden : {"human-nav-transfers", "human-nav-configuration", "human-nav-user-accounts",
                               "human-nav-inbox"}) {
        EXPECT_FALSE(shown(hidden)) << hidden;
    }
    EXPECT_TRUE(human().canReport("report_sales"));
    EXPECT_FALSE(human().canReport("report_profitability"));
    expectNoSecretStored("nour-password");

    // Goes to the route directly, as the menu has no entry for it. Hiding the entry is not enough:
    // the page itself must stay closed and must not build the accounts list.
    go("/human/user-accounts");
    ASSERT_TRUE(waitUntil([this] { return shown("section-closed"); }));
    EXPECT_FALSE(listed("user-account-owner"));
    EXPECT_TRUE(saveScreenImage(window_.get(), "user-account-e2e", "closed-section"));

    service_.revokeAll();
    go("/human");
    // Either outcome will do here. The overview may show figures or a problem once the sessions
    // are revoked, and the test needs just a page that has settled.
    ASSERT_TRUE(waitUntil([this] { return shown("overview-net-sales") || shown("overview-problem"); }));
    // The 401 is handed to the controller directly, together with the response it holds now, so
    // the expiry path runs whichever way the overview ended. It must lead back to the sign-in form
    // and clear the stored token.
    runTask(human().handleSetupAuthentication(human().response(),
                                              ProblemDetails::fromJson(401, {{"code", "UNAUTHENTICATED"}})));
    ASSERT_TRUE(waitUntil([this] { return shown("auth-error"); }));
    EXPECT_EQ(visible<NoticeBanner>("auth-error")->detail()->text(), "Session expired or revoked. Please sign in again.");
    EXPECT_TRUE(shown("human-login-submit"));
    EXPECT_FALSE(secure_.entry(SecureCredentialVault::kEntry));

    // The sign-in happens on the warehouse route and must lead on to the warehouse page, not to
    // the user account's home.
    go("/warehouse");
    signIn("owner", FakeHumanService::kOwnerPassword);
    ASSERT_TRUE(waitUntil([this] { return shown("warehouse-pick"); }));
    // North and South: the inactive Old store is left out, and so is the first branch.
    EXPECT_EQ(visible<QComboBox>("warehouse-pick")->count(), 2);
    EXPECT_TRUE(saveScreenImage(window_.get(), "user-account-e2e", "warehouse"));
}

TEST_F(UserAccountEndToEndTest, AStaffMemberApprovesASealedCountWhoseAnswerIsLostAndItAppliesOnce) {
    const std::string downtown = service_.branches().front().id;
    // The line is consistent in itself: 12 expected and 10 counted give a variance of -2.
    const std::string sealed = service_.addSealedCount(
        downtown, Json::array({{{"product_name", "Panadol 500"}, {"expected_base_quantity_snapshot", "12.000000"},
                                {"counted_base_quantity", "10.000000"}, {"variance_base_quantity", "-2.000000"},
                                {"line_status", "COUNTED_POSITIVE"}}}));
    service_.addStaff("sami", "sami-password", {"count_review"}, {downtown});
    click("mode-human");
    signIn("sami", "sami-password");
    click("human-nav-count-review");
    const QString row = QStringLiteral("count-review-pending-") + QString::fromStdString(sealed);
    click(row);
    // Opening the row loads the count, so the test waits for the loaded review as well as for the
    // flow to end before it ticks the box.
    ASSERT_TRUE(waitUntil([this] { return human().countReview() && !human().busy(); }));
    tick("count-review-checked");
    const std::string approve = "/api/v1/inventory/counts/" + sealed + "/approve";
    // Must be set before the approval is pressed. The service takes the request and applies it,
    // then the connection closes, so the app gets no answer to a decision that stands.
    service_.deliverNext(approve, FakeAnswer::Delivery::closeAfterRequest);
    click("count-review-approve");
    // The pending list loads apart from the main flow, so both have to be idle before the state is
    // read.
    ASSERT_TRUE(waitUntil([this] {
        return shown("count-review-recover") && !human().busy() && !human().pendingCountsLoading();
    }));
    EXPECT_EQ(human().countReviewIntent()->state, "UNKNOWN");
    EXPECT_EQ(service_.countDecisions(sealed), 1) << "applied, its answer lost";
    EXPECT_TRUE(saveScreenImage(window_.get(), "count-review-e2e", "answer-lost"));

    // The same body again meets the row version the decision moved on: refused, and nothing applied twice.
    click("count-review-recover");
    ASSERT_TRUE(waitUntil([this] { return !shown("count-review-recover") && !human().busy(); }));
    ASSERT_TRUE(waitUntil([this] { return !human().pendingCountsLoading(); }));
    // Rejected describes the repeated request, not the count: the first approval still stands, as
    // the status and the single decision below show.
    EXPECT_EQ(human().countReviewIntent()->state, "REJECTED");
    EXPECT_EQ(service_.countDecisions(sealed), 1);
    EXPECT_EQ(service_.reviewCount(sealed).at("status"), "PENDING_TERMINAL_APPLY");
    std::vector<std::string> bodies;
    for (const RecordedRequest& request : cloud_.requests()) {
        if (request.path() == approve) bodies.push_back(request.body);
    }
    // Two sends, both with version 3, the one the review was opened at. A body rebuilt from a
    // newer read would carry a later version and could be taken for a new decision.
    EXPECT_EQ(bodies, std::vector<std::string>(2, R"({"expected_row_version":"3"})"));
    EXPECT_TRUE(waitUntil([this] { return shown("count-review-pending-empty"); }));
    EXPECT_TRUE(saveScreenImage(window_.get(), "count-review-e2e", "settled"));
}

TEST_F(UserAccountEndToEndTest, AStaffMemberRefusesAReturnTheMainAskedToHaveApproved) {
    const MainStoreScope scope(sample::kPharmacy, sample::kBranch, sample::kTerminal);
    // The clock is a fixed value, so the request's times do not depend on when the test runs. The
    // token given here has to be the one in mainLogin below, or the two sides would not agree on
    // who is asking.
    FakeReturnRequests requests(cloud_, service_, scope, "main-token", [] { return UtcDateTime{}; });
    // A second client on the same cloud plays the Main beside the window: it files the request
    // here and reads the decision at the end.
    MainCloudClient main(cloud_.origin(), untimedCloudSettings(cloud_.clientTls()));
    const MainLoginResponse mainLogin = MainLoginResponse::fromJson(mainLoginAnswer(
        scope, {.sessionId = sample::kSession, .requestId = sample::kRequestId, .deviceId = sample::kOther,
                .token = "main-token"}));
    // The sample intent is fitted to this scope: its terminal becomes the one the login below is
    // made for, and the user who created it is taken out before it is sent.
    Json intent = paidReturnIntentJson();
    intent["originating_terminal_id"] = sample::kTerminal;
    intent.erase("created_by_user_id");
    const Json display{{"order_number", "A-17"},
                       {"lines", Json::array({Json{{"name", "Panadol 500"}, {"quantity", "2"}, {"unit", "Box"},
                                                   {"batch", "B-7"}, {"expiry", "2027-03"}}})}};
    // The id in the answer is also the tail of the page's control names, so it is kept for finding
    // this request's refuse button and decision.
    const std::string id = runTask(main.requestPaidReturnApproval(mainLogin, intent, display)).at("id");
    const QString key = QString::fromStdString(id);

    service_.addStaff("rana", "rana-password", {"returns"});
    click("mode-human");
    signIn("rana", "rana-password");
    click("human-nav-returns");
    click("return-refuse-" + key);
    typeInto("return-refuse-reason", "The box was opened");
    click("return-refuse-confirm");
    ASSERT_TRUE(waitUntil([&] { return shown("return-request-decision-" + key); }));
    EXPECT_EQ(location(), "/human/returns");
    // Read back through the Main's client and not from the page, which shows that the refusal, its
    // reason and the user who gave it reach the side that asked.
    const Json decided = runTask(main.paidReturnRequest(mainLogin, id));
    EXPECT_EQ(decided.at("state"), "REFUSED");
    EXPECT_EQ(decided.at("reason"), "The box was opened");
    EXPECT_EQ(decided.at("decided_by_user_id"), service_.account("rana")->id);
    EXPECT_TRUE(shown("returns-waiting-empty"));
    EXPECT_TRUE(saveScreenImage(window_.get(), "return-approvals-e2e", "refused"));
}

TEST_F(UserAccountEndToEndTest, TheOwnerEnablesAPaymentTerminalWhoseAnswerIsLostAndARestartSettlesIt) {
    // Checked three times: after the lost answer, after the restart, and as gone once the retry is
    // answered.
    const QString unfinished = QStringLiteral("The last change did not finish. Try it again to see its result.");
    const std::string branch = service_.branches().front().id;
    const std::string terminal = service_.addPaymentTerminal(branch);
    const std::string path = "/api/v1/pos/branches/" + branch + "/payment-configuration";
    const QString read = QStringLiteral("read-payment-") + QString::fromStdString(branch);
    const QString enable = QStringLiteral("payment-policy-enable-") + QString::fromStdString(terminal);
    ASSERT_NO_FATAL_FAILURE(openConfigurationAsOwner());
    // The branch's payment configuration has to be read first, as the enable control belongs to
    // what that read shows.
    ASSERT_NO_FATAL_FAILURE(press(read));
    // Set between the read and the press so that the next request on this path is the change
    // itself.
    service_.deliverNext(path, FakeAnswer::Delivery::closeAfterRequest);
    ASSERT_NO_FATAL_FAILURE(press(enable));
    ASSERT_TRUE(waitUntil([&] { return showsText(unfinished); }));
    // While the outcome is unknown the control stays disabled, so a second change under a new id
    // cannot be started from it.
    EXPECT_FALSE(visible(enable)->isEnabled());
    EXPECT_EQ(service_.paymentPolicy(branch).changes.size(), 1u) << "applied, its answer lost";
    EXPECT_TRUE(saveScreenImage(window_.get(), "payment-policy-e2e", "answer-lost"));

    // A new app over the same secure store finds the change it kept.
    stopApp();
    startApp();
    ASSERT_NO_FATAL_FAILURE(openConfigurationAsOwner());
    ASSERT_NO_FATAL_FAILURE(press(read));
    // Nothing has been enabled in this run of the app; the notice comes from the change kept by
    // the earlier one.
    ASSERT_TRUE(waitUntil([&] { return showsText(unfinished); }));
    // Sends the kept change again. The service already has it and answers with its state, which
    // stays pending until the Main applies it.
    ASSERT_NO_FATAL_FAILURE(press("payment-policy-retry"));
    EXPECT_EQ(human().paymentIntent()->state(), "PENDING");
    EXPECT_TRUE(waitUntil([this] { return shown("payment-policy-pending"); }));
    EXPECT_FALSE(showsText(unfinished));

    // The Main applied it; the read learns so under the same change.
    service_.applyPaymentChange(branch);
    ASSERT_NO_FATAL_FAILURE(press(read));
    EXPECT_EQ(human().paymentIntent()->state(), "APPLIED");
    // The page shows the panels it placed anew once the loop ran.
    EXPECT_TRUE(waitUntil([this] { return showsText(QStringLiteral("Operating policy: Payment terminal enabled")); }));
    ASSERT_TRUE(waitUntil([this] { return shown("payment-policy-change"); }));
    EXPECT_TRUE(visible("payment-policy-change")->isEnabled());
    EXPECT_EQ(service_.paymentPolicy(branch).changes.size(), 1u);
    EXPECT_TRUE(service_.paymentPolicy(branch).enabled);
    const std::vector<std::string> sent = bodiesTo(path);
    // At least two, the lost send and the retry; the count is left open, but every body has to
    // equal the first. The ASSERT also makes front() below valid.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent, std::vector<std::string>(sent.size(), sent.front())) << "one change id throughout";
    EXPECT_TRUE(saveScreenImage(window_.get(), "payment-policy-e2e", "settled"));
}

TEST_F(UserAccountEndToEndTest, TheOwnerSetsTheDefaultCountPolicyThenMeetsAConflictOnTheNewDayTime) {
    ASSERT_NO_FATAL_FAILURE(openConfigurationAsOwner());
    ASSERT_NO_FATAL_FAILURE(press("count-policy-default-read"));
    tick("count-policy-auto-approve");
    ASSERT_NO_FATAL_FAILURE(press("count-policy-save"));
    // nullopt asks for the default policy, the one that belongs to no branch. The pointer is null
    // when none was saved, so it is checked before it is read.
    ASSERT_NE(service_.countPolicy(std::nullopt), nullptr);
    EXPECT_EQ(service_.countPolicy(std::nullopt)->policy, "AUTO_APPROVE");

    // Meanwhile another owner's session moved the new-day time on.
    ASSERT_TRUE(waitUntil([this] { return shown("new-day-time-change") && visible("new-day-time-change")->isEnabled(); }));
    const std::string path = service_.pharmacyPath() + "/new-day-time";
    // The page must have read the time before this line. It then holds version 1 while the service
    // is at 2; changed any earlier, the page would start from 05:30 and no conflict would arise.
    service_.setSwitchSetting(path, {{"new_day_time", "05:30"}, {"row_version", 2}});
    click("new-day-time-change");
    QDialog* picker = nullptr;
    // The picker appears as a result of the click, so it is searched for under the main window
    // until it exists and is visible.
    ASSERT_TRUE(waitUntil([&] {
        picker = app_->window()->findChild<QDialog*>(QStringLiteral("new-day-time-picker"));
        return picker != nullptr && picker->isVisible();
    }));
    // The time is set and the dialog accepted in code, which skips the picker's own controls; what
    // matters here is what the page does with the chosen time.
    picker->findChild<QTimeEdit*>()->setTime(QTime(6, 0));
    picker->accept();
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("05:30")); }));
    EXPECT_TRUE(showsText(QStringLiteral("Someone changed it first. Here is the newer time; choose again.")));
    // One request and no more: it expected version 1, was refused at version 2, and was not
    // repeated with the newer version behind the user's back.
    EXPECT_EQ(bodiesTo(path, "PATCH"), std::vector<std::string>{R"({"new_day_time":"06:00","expected_row_version":1})"});
    EXPECT_EQ(service_.countPolicyChanges(), 1) << "the count policy kept what it saved through the page's redraws";
    EXPECT_TRUE(saveScreenImage(window_.get(), "pharmacy-configuration-e2e", "new-day-conflict"));
}

TEST_F(UserAccountEndToEndTest, AStaffMemberDraftsAWasteAndSettlesEveryAnswerLostOnTheWay) {
    // A local of this test, so it is gone before the fixture is. Whatever the page still asks of
    // it has to be answered before the test ends, which is why the last waits are there.
    FakeWasteService waste(cloud_, service_);
    const std::string downtown = service_.branches().front().id;
    const QString lot = QString::fromStdString(waste.addLot(downtown, "Panadol 500", "6221000000017", "B-7"));
    service_.addStaff("hala", "hala-password", {"waste"}, {downtown});
    click("mode-human");
    signIn("hala", "hala-password");
    click("human-nav-waste");
    EXPECT_EQ(location(), "/human/waste");
    ASSERT_TRUE(waitUntil([&] { return shown("waste-lot-" + lot); }));
    // The code scanned is the one the lot was added with, so the scan chooses it without a click
    // in the list.
    ASSERT_TRUE(driver().wedgeScan(QStringLiteral("6221000000017")));
    ASSERT_TRUE(waitUntil([&] { return shown("waste-lot-chosen"); }));
    typeInto("waste-reason", "DAMAGED");
    typeInto("waste-quantity", "2");
    tick("waste-create-review");
    click("waste-create");
    ASSERT_TRUE(waitUntil([&] { return shown("waste-decision-review"); }));
    ASSERT_EQ(waste.wastes().size(), 1u);
    const std::string made = waste.wastes().front().at("id");
    // The newest saved action's card comes first.
    const auto newest = [&] {
        // Takes the first visible toggle in child order and returns the part after the prefix:
        // waste-saved-toggle-abc gives abc. With no card shown it returns an empty string. Hidden
        // toggles are skipped, as a replaced page may still hold some.
        for (QWidget* toggle : app_->window()->findChildren<QWidget*>(QRegularExpression("^waste-saved-toggle-"))) {
            if (toggle->isVisible()) return toggle->objectName().mid(QStringLiteral("waste-saved-toggle-").size());
        }
        return QString();
    };
    // Gives an empty string when the card is not on the page, so a wait for a certain state goes
    // on instead of reading through a null pointer.
    const auto stateOf = [&](const QString& action) {
        auto* chip = visible<TextView>("waste-saved-state-" + action);
        return chip ? chip->text() : QString();
    };

    // The confirmation is applied and its answer lost; recovering sends the same request once more.
    tick("waste-decision-review");
    waste.loseNextAnswer("confirm");
    click("waste-confirm");
    ASSERT_TRUE(waitUntil([&] { return shown("waste-error"); }));
    // Kept now, because the retry and the second creation below each add a newer card and newest()
    // moves on with them.
    const QString confirmation = newest();
    EXPECT_EQ(stateOf(confirmation), QStringLiteral("Outcome unknown"));
    EXPECT_TRUE(saveScreenImage(window_.get(), "human-waste-e2e", "answer-lost"));
    // The card has to be opened before its recover button can be clicked.
    click("waste-saved-toggle-" + confirmation);
    click("waste-recover-" + confirmation);
    ASSERT_TRUE(waitUntil([&] { return stateOf(confirmation) == QStringLiteral("Response verified"); }));
    // Two calls but one effect: the repeated request is answered, and the waste stands where the
    // first confirmation put it.
    EXPECT_EQ(waste.callsOf("confirm"), 2);
    EXPECT_EQ(waste.waste(made)->at("status"), "PENDING") << "confirmed once";

    // Main's command failed: the four values it shows send it again.
    waste.failMainCommand(made);
    // Read after the failure, since the form is filled from it: the operation id and payload hash
    // are copied from this command, with version 1 and attempt 0 typed beside them.
    const Json command = waste.mainCommand(made);
    ASSERT_TRUE(waitUntil([&] { return shown("waste-decision-review"); }));
    tick("waste-decision-review");
    click("waste-retry-open");
    typeInto("waste-retry-command", QString::fromStdString(command.at("operation_id").get<std::string>()));
    typeInto("waste-retry-version", "1");
    typeInto("waste-retry-attempt", "0");
    typeInto("waste-retry-hash", QString::fromStdString(command.at("payload_hash").get<std::string>()));
    click("waste-retry");
    // The attempt typed was 0, so a count of 1 means the service accepted exactly one retry.
    ASSERT_TRUE(waitUntil([&] { return waste.mainCommand(made).at("retry_count") == 1; }));
    // The confirmation's card already reads verified, so the state alone would pass too early.
    // Requiring a different newest card ties the wait to the retry's own saved action.
    ASSERT_TRUE(waitUntil([&] { return newest() != confirmation && stateOf(newest()) == QStringLiteral("Response verified"); }));
    const auto enabled = [&](const QString& key) {
        auto* button = visible<QAbstractButton>(key);
        return button != nullptr && button->isEnabled();
    };

    // A creation whose answer is lost is taken from the branch's drafts, never sent again.
    tick("waste-create-review");
    // The create button is not enabled at once after the tick, and click does not wait for that,
    // so the wait is made here.
    ASSERT_TRUE(waitUntil([&] { return enabled("waste-create"); }));
    waste.loseNextAnswer("create");
    click("waste-create");
    ASSERT_TRUE(waitUntil([&] { return shown("waste-create-unknown"); }));
    // The lost creation did reach the service, so its draft is there to be found. The ASSERT comes
    // before back() is taken as that second draft.
    ASSERT_EQ(waste.wastes().size(), 2u);
    const QString creation = newest();
    const QString second = QString::fromStdString(waste.wastes().back().at("id").get<std::string>());
    click("waste-saved-toggle-" + creation);
    click("waste-settle-find-" + creation);
    // The control's name joins the saved action and the draft chosen for it, so this click says
    // which of the branch's drafts the lost creation made.
    click("waste-settle-" + creation + u'-' + second);
    ASSERT_TRUE(waitUntil([&] { return stateOf(creation) == QStringLiteral("Response verified"); }));
    EXPECT_FALSE(shown("waste-create-unknown"));
    // One call for each of the two drafts; settling by choice has added no third.
    EXPECT_EQ(waste.callsOf("create"), 2);
    EXPECT_EQ(waste.wastes().size(), 2u);
    EXPECT_TRUE(saveScreenImage(window_.get(), "human-waste-e2e", "settled"));

    // Signing in again, as the same user, opens a fresh page over the same journal.
    QPointer<QWidget> page = visible("waste-create-panel");
    click("return-to-entry");
    ASSERT_TRUE(waitUntil([this] { return location() == "/" && !human().signedIn(); }));
    click("mode-human");
    signIn("hala", "hala-password");
    click("human-nav-waste");
    ASSERT_TRUE(waitUntil([&] { return shown("waste-saved-state-" + creation); }));
    // The fresh page's lot and recent lists come in before the app ends.
    ASSERT_TRUE(waitUntil([&] { return shown("waste-lot-" + lot) && shown("waste-recent-open-" + second); }));
    // Runs the pending deletions, so the page left at sign-out is really gone before the pointer
    // is checked.
    dropReplacedPages();
    EXPECT_TRUE(page.isNull());
    // The settled state was not lost with the old page: the new one reads it from what was saved.
    EXPECT_EQ(stateOf(creation), QStringLiteral("Response verified"));
}

TEST_F(UserAccountEndToEndTest, AStaffMemberSettlesALostProductByChoosingItThenGivesItABoxAndNamesACentralProduct) {
    FakeSetupCatalogue catalogue(cloud_, service_);
    const std::string panadol = catalogue.addCentralProduct("Panadol 500 mg");
    service_.addStaff("mona", "mona-password", {"setup"});
    click("mode-human");
    signIn("mona", "mona-password");
    click("human-nav-setup");
    ASSERT_TRUE(waitUntil([this] { return shown("setup-create-product") && visible("setup-create-product")->isEnabled(); }));
    EXPECT_EQ(location(), "/human/setup");

    typeInto("setup-product-name", QStringLiteral("Syringe 5 ml"));
    // Set right before the press. The product is created on the service, and the app is left
    // without the answer that would have told it the id.
    catalogue.loseNext(catalogue.localProductsPath());
    click("setup-create-product");
    ASSERT_TRUE(waitUntil([this] { return shown("setup-state-UNKNOWN") && visible("setup-reload-history")->isEnabled(); }));
    EXPECT_TRUE(showsText(QStringLiteral("Outcome unknown · do not submit again")));
    QString observe;
    // The control's name ends in the id of the saved action, which the test does not know, so it
    // is found by its prefix among the visible widgets. If none were found, observe would stay
    // empty and the click after it would fail.
    for (QWidget* widget : app_->window()->findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->objectName().startsWith(QStringLiteral("setup-observe-"))) observe = widget->objectName();
    }
    click(observe);
    ASSERT_TRUE(waitUntil([this] { return shown("setup-product-choice-0"); }));
    EXPECT_TRUE(saveScreenImage(window_.get(), "sale-setup-e2e", "choice"));
    click("setup-product-choice-0");
    // Settled as existing and not as confirmed: the app learnt of the product by finding it, not
    // from the answer to its request. The packaging form opens for the chosen product.
    ASSERT_TRUE(waitUntil([this] { return shown("setup-state-AVAILABLE_EXISTING") && shown("setup-create-packaging"); }));
    EXPECT_TRUE(showsText(QStringLiteral("Found on the server · the original answer was lost")));
    ASSERT_EQ(catalogue.localProducts().size(), 1u) << "created once, never sent again";
    const std::string syringe = catalogue.localProducts().front().at("id");

    typeInto("setup-unit-code", QStringLiteral("BOX"));
    typeInto("setup-unit-name", QStringLiteral("Box of 10"));
    typeInto("setup-unit-factor", QStringLiteral("10"));
    click("setup-create-packaging");
    // This request's answer does arrive, so its state is confirmed, in contrast to the product's
    // above.
    ASSERT_TRUE(waitUntil([this] { return shown("setup-unit-0") && shown("setup-state-CONFIRMED"); }));
    ASSERT_EQ(catalogue.packagingOf(syringe).size(), 1u);
    // The factor typed as 10 is held with six decimals.
    EXPECT_EQ(catalogue.packagingOf(syringe).front().at("base_unit_factor"), "10.000000");

    typeInto("setup-central-search", QStringLiteral("Panadol"));
    click("setup-central-find");
    ASSERT_TRUE(waitUntil([this] { return shown("setup-central-heading"); }));
    typeInto("setup-central-name", QStringLiteral("Panadol tabs"));
    // Set as a whole rather than typed key by key like the other fields.
    visible<QLineEdit>("setup-central-name-ar")->setText(QStringLiteral("بنادول"));
    click("setup-save-central-names");
    // The row may not exist yet, hence the null check. The history control is enabled again once
    // the page is done, and the catalogue is a local that must not be left with a request under
    // way.
    ASSERT_TRUE(waitUntil([&] {
        const Json* row = catalogue.rowOf(panadol);
        return row != nullptr && row->at("local_name") == "Panadol tabs" && visible("setup-reload-history")->isEnabled();
    }));
    EXPECT_EQ(catalogue.rowOf(panadol)->at("local_name_ar"), "بنادول");
    EXPECT_TRUE(saveScreenImage(window_.get(), "sale-setup-e2e", "done"));
}

TEST_F(UserAccountEndToEndTest, AScannedBoxIsRecalledWhoseAnswerIsLostAndARestartSendsTheSameRequestOnce) {
    FakeSetupCatalogue catalogue(cloud_, service_);
    // The product has two batches, so choosing B12 shows that the batch came from the scan and not
    // from a list with a single entry.
    const std::string panadol = catalogue.addCentralProduct("Panadol 500 mg", std::string("06223000123454"));
    catalogue.addBatch(panadol, "B11");
    const std::string batch = catalogue.addBatch(panadol, "B12");
    click("mode-human");
    signIn("owner", FakeHumanService::kOwnerPassword);
    click("human-nav-recall");
    ASSERT_TRUE(waitUntil([this] { return shown("recall-medicine") && visible("recall-medicine")->isEnabled(); }));
    EXPECT_EQ(location(), "/human/recall");

    // With no field holding the focus, the scan cannot end up in one as typed text.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    // The scan reads as 01 and the 14 digits 06223000123454, the product's code above, then 10 and
    // B12, the batch.
    ASSERT_TRUE(driver().wedgeScan(QStringLiteral("010622300012345410B12")));
    ASSERT_TRUE(waitUntil([this] {
        auto* batches = visible<QComboBox>("recall-batch");
        return batches != nullptr && batches->isEnabled() && batches->currentText() == QStringLiteral("B12");
    }));
    typeInto("recall-reason", QStringLiteral("Supplier quality notice 7: take every box of this batch off the shelves"));
    tick("recall-reviewed");
    catalogue.loseNext(catalogue.recallsPath());
    click("recall-issue");
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("Outcome unknown")); }));
    ASSERT_EQ(catalogue.recalls().size(), 1u) << "applied, its answer lost";
    // Compares ids and not names: the recall went out for B12, the batch scanned, and not for B11.
    EXPECT_EQ(catalogue.recalls().front().at("root").at("manufacturing_batch_id"), batch);

    // A new app over the same secure store finds the recall it kept.
    stopApp();
    startApp();
    click("mode-human");
    signIn("owner", FakeHumanService::kOwnerPassword);
    click("human-nav-recall");
    QString recover;
    // The saved recall loads after the page opens, so the search is repeated until its button is
    // visible and enabled. The name carries an id the test does not know, so the prefix finds it.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* widget : app_->window()->findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->isEnabled() && widget->objectName().startsWith(QStringLiteral("recall-recover-"))) {
                recover = widget->objectName();
            }
        }
        return !recover.isEmpty();
    }));
    EXPECT_TRUE(saveScreenImage(window_.get(), "recall-e2e", "answer-lost"));
    click(recover);
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("Issuance confirmed")); }));
    EXPECT_EQ(catalogue.recalls().size(), 1u) << "the same request_id, held once";
    const std::vector<std::string> sent = bodiesTo(catalogue.recallsPath());
    // The lost send and the recovery, one from each run of the app, and their bodies are the same
    // text.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.front(), sent.back());
    EXPECT_TRUE(saveScreenImage(window_.get(), "recall-e2e", "verified"));

    // In the real window at both desk sizes, title bar aside, in each language and theme, the saved list's words
    // and its day and time show whole.
    for (const QSize desk : {QSize(1280, 680), QSize(1366, 728)}) {
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                // Two sizes, two languages and two themes make eight rounds; the trace names the
                // round in which a check failed.
                SCOPED_TRACE(QStringLiteral("%1x%2 %3 %4").arg(desk.width()).arg(desk.height())
                                 .arg(QLatin1String(arabic ? "ar" : "en"), QLatin1String(dark ? "dark" : "light")).toStdString());
                ASSERT_TRUE(useLook(*preferences_, arabic, dark));
                ASSERT_TRUE(resizeForImage(*window_, desk));
                dropReplacedPages();
                auto* table = visible<QWidget>("recall-table");
                ASSERT_NE(table, nullptr);
                // Goes through all the table's parents, because scroll areas may be nested and
                // each has to be moved for the table to come into view.
                for (QWidget* up = table->parentWidget(); up != nullptr; up = up->parentWidget()) {
                    if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(table, 0, 0);
                }
                // Lets the scrolling and layout take effect, so the checks measure the window as
                // it will be drawn.
                QCoreApplication::processEvents();
                expectWordsWhole(*window_);
                expectTableTextsWhole(*window_);
                // The 40 puts back the height taken off for the title bar, so the pictures are
                // named after the full desk: 680 becomes 1280x720 and 728 becomes 1366x768.
                EXPECT_TRUE(saveScreenImage(window_.get(), "recall-e2e-saved",
                                            QStringLiteral("%1x%2").arg(desk.width()).arg(desk.height() + 40)));
            }
        }
    }
    // Back to English and light, so the last round's Arabic and dark look is not what the
    // preferences are left with.
    ASSERT_TRUE(useLook(*preferences_, false, false));
}

}  // namespace
}  // namespace tovera::test
