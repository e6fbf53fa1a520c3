/*
 * Drives the Count policy panel through the controller against a fake service. The tests read a
 * scope's policy first, build the panel on what the controller then holds, choose a policy and
 * press save. They compare the bodies the service received with the intent the controller retains
 * and with the texts on the panel. An intent ends as CONFIRMED, REJECTED or UNKNOWN, and that
 * state decides whether the same request may be sent again or a fresh read must come first.
 */
#include <QCheckBox>

#include "features/auth/owner_flow_fixture.h"
#include "features/counts/count_policy_panel.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

const QString kNotReceived = QStringLiteral("Sent, but the answer was not received.");

class CountPolicyPanelTest : public OwnerFlowFixture {
protected:
    // No branch id means the pharmacy default, which has a path of its own without a branch part.
    static std::string path(const std::optional<std::string>& branchId) {
        return branchId ? "/api/v1/inventory/branches/" + *branchId + "/count-policy" : "/api/v1/inventory/count-policy";
    }
    // Only the row version and the active flag vary between the tests; the ids are fixed and the
    // policy is AUTO_APPROVE, so choosing auto-cancel is a real change.
    static FakeHumanService::CountPolicy policyAt(std::int64_t version, bool active = true) {
        return {.id = "c0000000-0000-4000-8000-000000000001", .policy = "AUTO_APPROVE", .active = active,
                .configuredBy = "c0000000-0000-4000-8000-000000000002", .rowVersion = version};
    }
    void read(const std::optional<std::string>& branchId) {
        runTask(controller_->readCountPolicy(branchId));
        ASSERT_TRUE(controller_->countPolicyLoaded()) << english().toStdString();
    }
    // isHidden asks whether the view itself was hidden, so this also works on a panel that is not
    // on screen, where isVisible would be false for every view.
    static bool shows(QWidget& panel, const QString& text) {
        for (TextView* view : panel.findChildren<TextView*>()) {
            if (view->text() == text && !view->isHidden()) return true;
        }
        return false;
    }
    QAbstractButton* button(QWidget& panel, const char* key) { return keyed(panel, QString::fromLatin1(key)); }
};

TEST_F(CountPolicyPanelTest, ASaveIsBuiltOnTheScopeReadAtItsOwnRowVersion) {
    struct Row {
        const char* name;
        bool branch;
        std::optional<FakeHumanService::CountPolicy> pharmacyDefault;
        std::optional<FakeHumanService::CountPolicy> own;
        // The row version the save must send. It belongs to the scope itself: a branch under a
        // default at version 4 has no row of its own yet and sends "0", not "4".
        std::string expected;
        bool switchOn;
        bool inheritedNote;
    };
    const std::vector<Row> rows = {
        {"branch without any policy", true, std::nullopt, std::nullopt, "0", true, false},
        {"branch under the default", true, policyAt(4), std::nullopt, "0", true, true},
        {"branch with its own policy", true, policyAt(4), policyAt(7), "7", true, false},
        {"pharmacy default, turned off", false, policyAt(2, false), std::nullopt, "2", false, false},
    };
    // The rows share one service, and a pharmacy default set by one row stays for the next. The
    // row without any policy therefore has to run first; the last row replaces the default with
    // its own.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<std::string> branchId;
        if (row.branch) branchId = service_.addBranch(row.name);
        if (row.pharmacyDefault) service_.setCountPolicy(std::nullopt, *row.pharmacyDefault);
        if (row.own) service_.setCountPolicy(branchId, *row.own);
        read(branchId);
        CountPolicyPanel panel(*controller_);
        EXPECT_EQ(keyed<QCheckBox>(panel, QStringLiteral("count-policy-active"))->isChecked(), row.switchOn);
        EXPECT_EQ(shows(panel, QStringLiteral("Inherited from the pharmacy default. Saving creates a branch override.")),
                  row.inheritedNote);
        // An inactive policy still counts as returned, so the last row expects the switch off but
        // not this text.
        EXPECT_EQ(shows(panel, QStringLiteral("No active policy was returned. Choose explicitly before saving.")),
                  !row.pharmacyDefault && !row.own);
        // Nothing is chosen yet, even with a policy read.
        EXPECT_FALSE(button(panel, "count-policy-save")->isEnabled());
        button(panel, "count-policy-auto-cancel")->click();
        EXPECT_TRUE(button(panel, "count-policy-auto-cancel")->isChecked());
        EXPECT_FALSE(button(panel, "count-policy-auto-approve")->isChecked());
        press(panel, QStringLiteral("count-policy-save"));
        const std::vector<std::string> sent = bodiesTo(path(branchId));
        ASSERT_EQ(sent.size(), 1u);
        // The switch is sent as it was read, though only the policy was chosen. The last row sends
        // {"policy":"AUTO_CANCEL","is_active":false,"expected_row_version":"2"}.
        EXPECT_EQ(sent[0], R"({"policy":"AUTO_CANCEL","is_active":)" + std::string(row.switchOn ? "true" : "false") +
                               R"(,"expected_row_version":")" + row.expected + R"("})");
        ASSERT_TRUE(controller_->countPolicy());
        // The controller now holds the saved policy one version on: "7" becomes "8", and a first
        // save turns "0" into "1".
        EXPECT_EQ(controller_->countPolicy()->rowVersion().toWire(), std::to_string(std::stoi(row.expected) + 1));
        EXPECT_EQ(controller_->countPolicyIntent()->state, "CONFIRMED");
        EXPECT_TRUE(keyed<NoticeBanner>(panel, QString())->isHidden());
        EXPECT_FALSE(controller_->failure());
    }
}

TEST_F(CountPolicyPanelTest, ARefusedChangeNeedsAFreshReadBeforeTheNext) {
    const std::string branchId = service_.addBranch("Harbour");
    service_.setCountPolicy(branchId, policyAt(3));
    read(branchId);
    auto panel = std::make_unique<CountPolicyPanel>(*controller_);
    button(*panel, "count-policy-auto-cancel")->click();
    service_.setCountPolicy(branchId, policyAt(4));  // changed elsewhere meanwhile
    press(*panel, QStringLiteral("count-policy-save"));
    EXPECT_EQ(controller_->countPolicyIntent()->state, "REJECTED");
    EXPECT_TRUE(shows(*panel, QStringLiteral("The server did not accept it. Read the current policy and choose again.")));
    // A refusal is a definite answer, so there is nothing to replay, and the choice rests on
    // version 3, which is out of date, so it cannot be saved either.
    EXPECT_FALSE(button(*panel, "count-policy-replay")->isEnabled());
    EXPECT_FALSE(button(*panel, "count-policy-save")->isEnabled());
    EXPECT_TRUE(controller_->failure());

    press(*panel, QStringLiteral("count-policy-refresh"));
    EXPECT_EQ(controller_->countPolicy()->rowVersion().toWire(), "4");
    // A new panel starts with nothing chosen, so the policy has to be picked again before the save
    // opens.
    panel = std::make_unique<CountPolicyPanel>(*controller_);
    button(*panel, "count-policy-auto-cancel")->click();
    press(*panel, QStringLiteral("count-policy-save"));
    EXPECT_EQ(controller_->countPolicyIntent()->state, "CONFIRMED");
    // The path has received two bodies by now; the last one must carry the version from the
    // refresh, 4, and not the 3 of the refused save.
    EXPECT_EQ(Json::parse(bodiesTo(path(branchId)).back()).at("expected_row_version"), "4");
    EXPECT_EQ(service_.countPolicy(branchId)->policy, "AUTO_CANCEL");
}

TEST_F(CountPolicyPanelTest, AnUnansweredChangeIsSentAgainByteForByte) {
    FakeAnswer lost = FakeAnswer::problem(500, "LOST", "Lost");
    lost.delivery = FakeAnswer::Delivery::closeAfterRequest;
    // Both rows leave open whether the change was applied, so an error status of 503 and a closed
    // connection must end in the same UNKNOWN state.
    const std::vector<std::pair<const char*, FakeAnswer>> rows = {
        {"server error", FakeAnswer::problem(503, "UNAVAILABLE", "Try later")},
        {"no answer", lost},
    };
    for (const auto& [name, refusal] : rows) {
        SCOPED_TRACE(name);
        const std::string branchId = service_.addBranch(name);
        read(branchId);
        CountPolicyPanel panel(*controller_);
        button(panel, "count-policy-auto-approve")->click();
        // This refuses one request only, so the replay below gets the normal answer.
        service_.refuseNext(path(branchId), refusal);
        press(panel, QStringLiteral("count-policy-save"));
        EXPECT_EQ(controller_->countPolicyIntent()->state, "UNKNOWN");
        EXPECT_TRUE(shows(panel, kNotReceived));
        EXPECT_EQ(keyed<NoticeBanner>(panel, QString())->detail()->text(),
                  QStringLiteral("The last Count policy change did not finish."));
        press(panel, QStringLiteral("count-policy-replay"));
        const std::vector<std::string> sent = bodiesTo(path(branchId));
        ASSERT_EQ(sent.size(), 2u);
        // Comparing the whole body shows that the retained request goes out again, with the same
        // expected version and the same choice.
        EXPECT_EQ(sent[1], sent[0]);
        EXPECT_EQ(controller_->countPolicyIntent()->state, "CONFIRMED");
        EXPECT_FALSE(shows(panel, kNotReceived));
    }
    // Applied with its answer lost: the same request again meets the version it moved, and nothing applies twice.
    const int applied = service_.countPolicyChanges();
    const std::string branchId = service_.addBranch("Lost after applying");
    read(branchId);
    CountPolicyPanel panel(*controller_);
    button(panel, "count-policy-auto-approve")->click();
    // Unlike refuseNext, this lets the service apply the change and drops only the answer. The new
    // branch's save expects version 0 and creates the row; the replay still expects 0 and is
    // refused, so the change counter rises by one.
    service_.deliverNext(path(branchId), FakeAnswer::Delivery::closeAfterRequest);
    press(panel, QStringLiteral("count-policy-save"));
    EXPECT_EQ(controller_->countPolicyIntent()->state, "UNKNOWN");
    press(panel, QStringLiteral("count-policy-replay"));
    EXPECT_EQ(controller_->countPolicyIntent()->state, "REJECTED");
    EXPECT_EQ(service_.countPolicyChanges(), applied + 1);
}

TEST_F(CountPolicyPanelTest, InheritedAndUnfinishedInEveryLook) {
    service_.setCountPolicy(std::nullopt, policyAt(4));
    const std::string branchId = service_.addBranch("Harbour");
    read(branchId);
    CountPolicyPanel panel(*controller_);
    // With a choice made, the first images show the inherited note together with an open save
    // button.
    button(panel, "count-policy-auto-cancel")->click();
    saveInEveryLook(panel, QStringLiteral("count-policy-inherited"));
    service_.refuseNext(path(branchId), FakeAnswer::problem(503, "UNAVAILABLE", "Try later"));
    press(panel, QStringLiteral("count-policy-save"));
    ASSERT_TRUE(shows(panel, kNotReceived));
    saveInEveryLook(panel, QStringLiteral("count-policy-unfinished"));
}

}  // namespace
}  // namespace tovera::test
