/*
 * Drives the payment policy panel and its controller against a service double, checking the words
 * on screen as well as the request bodies sent. A test first puts terminals on a branch, then
 * reads that branch through the controller, and only then expects enable buttons, because the
 * panel draws what the controller last read. The tests share the idea of one retained change: its
 * id goes out with the request, comes back unchanged on every repeat, and holds off other changes
 * until it settles. Moving a change on in the service has no effect on the panel until the next
 * read.
 */
#include <QSignalSpy>

#include "features/auth/owner_flow_fixture.h"
#include "features/configuration/payment_policy_panel.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// Compared as a whole string in shows(), so a change of wording in the panel must be made here
// too. It appears when a request got no answer, and stays away while a change is merely pending.
const QString kUnfinished = QStringLiteral("The last change did not finish. Try it again to see its result.");

class PaymentPolicyPanelTest : public OwnerFlowFixture {
protected:
    std::string branch() const { return service_.branches().front().id; }
    std::string path(const std::string& branchId) const {
        return "/api/v1/pos/branches/" + branchId + "/payment-configuration";
    }
    // Runs the read to its end before returning. The ASSERT leaves only this helper, so after a
    // failed read the calling test still goes on to its next line; the controller's English
    // message is printed with the failure.
    void read(const std::string& branchId) {
        runTask(controller_->readPaymentConfiguration(branchId));
        ASSERT_TRUE(controller_->paymentConfiguration()) << english().toStdString();
    }
    // Builds the object name from the terminal's id, not its name, so two unnamed terminals still
    // get different keys.
    static QString enableKey(const std::string& terminal) {
        return QStringLiteral("payment-policy-enable-") + QString::fromStdString(terminal);
    }
    // The visible texts of the panel's muted lines and notes.
    static bool shows(QWidget& panel, const QString& text) {
        for (TextView* view : panel.findChildren<TextView*>()) {
            // isHidden() looks at the view's own flag, so a text counts even when the panel itself
            // was never put on screen. A view inside a hidden parent would count as well.
            if (view->text() == text && !view->isHidden()) return true;
        }
        return false;
    }
    // Collects by name prefix in the order findChildren() returns them. The table test below pairs
    // the result by index with the terminals in the order they were added.
    static std::vector<TvButton*> enableButtons(QWidget& panel) {
        std::vector<TvButton*> buttons;
        for (TvButton* button : panel.findChildren<TvButton*>()) {
            if (button->objectName().startsWith(QStringLiteral("payment-policy-enable-"))) buttons.push_back(button);
        }
        return buttons;
    }
};

TEST_F(PaymentPolicyPanelTest, OneEnableButtonPerTerminalNamedOnlyAmongSeveral) {
    struct Row {
        std::vector<std::optional<std::string>> names;
        std::vector<QString> labels;
    };
    // A name is added to the label only when the branch has several terminals: \"Front\" alone
    // gives the plain label, \"Front\" and \"Back\" give two named ones. An unnamed terminal among
    // several keeps the plain label.
    const std::vector<Row> rows = {
        {{std::nullopt}, {QStringLiteral("Enable Payment terminal")}},
        {{"Front"}, {QStringLiteral("Enable Payment terminal")}},
        {{"Front", "Back"}, {QStringLiteral("Enable Payment terminal: Front"), QStringLiteral("Enable Payment terminal: Back")}},
        {{"Front", std::nullopt}, {QStringLiteral("Enable Payment terminal: Front"), QStringLiteral("Enable Payment terminal")}},
        {{}, {}},
    };
    // One panel serves all the rows, so each read of another branch must also clear away the
    // buttons of the row before.
    PaymentPolicyPanel panel(*controller_);
    for (const Row& row : rows) {
        // The index comes from the element's address, which works only while row is a reference
        // into rows. The third row gives \"Branch 2\".
        const std::string id = service_.addBranch("Branch " + std::to_string(&row - rows.data()));
        std::vector<std::string> terminals;
        for (const auto& name : row.names) terminals.push_back(service_.addPaymentTerminal(id, name));
        read(id);
        const std::vector<TvButton*> buttons = enableButtons(panel);
        // Stops the test before the loop indexes labels and terminals by the button count.
        ASSERT_EQ(buttons.size(), row.labels.size());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->objectName(), enableKey(terminals[i]));
            EXPECT_EQ(buttons[i]->text(), row.labels[i]);
            EXPECT_TRUE(buttons[i]->isEnabled());
        }
        // The two texts exclude each other: the hint to add a terminal belongs to the empty row,
        // the explanation of what enabling does to the other four.
        const bool none = row.names.empty();
        EXPECT_EQ(shows(panel, QStringLiteral("This branch has no Payment terminal. Add one in the admin panel first.")), none);
        EXPECT_EQ(shows(panel, QStringLiteral("When it is on, payment and closing orders happen only on the Payment terminal; "
                                              "Main and Secondary terminals no longer take payment.")),
                  !none);
        EXPECT_EQ(keyed<TextView>(panel, QStringLiteral("payment-policy-effective"))->text(),
                  QStringLiteral("Operating policy: Payment terminal disabled"));
    }
}

TEST_F(PaymentPolicyPanelTest, APendingChangeBlocksEveryChangeUntilTheMainAppliesIt) {
    const std::string terminal = service_.addPaymentTerminal(branch());
    read(branch());
    PaymentPolicyPanel panel(*controller_);
    press(panel, enableKey(terminal));
    const std::vector<std::string> sent = bodiesTo(path(branch()));
    ASSERT_EQ(sent.size(), 1u);
    const Json body = Json::parse(sent[0]);
    // The id is kept to show later that the repeated request carries it and that the next change
    // gets a new one.
    const std::string changeId = body.at("change_id");
    // The version travels as a JSON string, so it is compared with \"0\" and not with a number.
    EXPECT_EQ(body.at("expected_effective_version"), "0");
    EXPECT_EQ(body.at("payment_terminal_id"), terminal);
    EXPECT_EQ(controller_->paymentIntent()->request.changeId(), changeId);

    // The pointer is used again after several reads, so the panel has to update this banner in
    // place; rebuilding it would leave the pointer dangling.
    auto* pending = keyed<NoticeBanner>(panel, QStringLiteral("payment-policy-pending"));
    EXPECT_FALSE(pending->isHidden());
    EXPECT_EQ(pending->detail()->text(), QStringLiteral("Saved, waiting for Main to apply it"));
    EXPECT_EQ(pending->reason()->text(),
              QStringLiteral("Requested: enabled. Pending settings do not change operating permissions."));
    EXPECT_TRUE(shows(panel, QStringLiteral("Saved, waiting to be sent to Main at its next sync.")));
    EXPECT_FALSE(keyed(panel, enableKey(terminal))->isEnabled());
    EXPECT_FALSE(shows(panel, kUnfinished));

    // Asked for directly, the controller refuses before anything is retained or sent.
    runTask(controller_->requestEnabledPaymentPolicy(terminal));
    EXPECT_EQ(english(), "The earlier payment setup change is not settled yet. Check its result or refresh the branch "
                         "settings before another change.");
    // Still one body, so the refusal came from the controller and not from an answer of the
    // service.
    EXPECT_EQ(bodiesTo(path(branch())).size(), 1u);

    for (const auto& [state, words] : std::vector<std::pair<std::string, QString>>{
             {"SENT", QStringLiteral("Sent to Main, waiting for it to apply the change.")},
             {"FAILED", QStringLiteral("Main could not apply it yet. Check again later.")}}) {
        service_.setPaymentCommand(branch(), state);
        read(branch());
        EXPECT_TRUE(shows(panel, words)) << state;
    }

    // The service no longer shows it pending: the read asks the same change again and learns it applied.
    service_.applyPaymentChange(branch());
    read(branch());
    EXPECT_EQ(controller_->paymentIntent()->state(), "APPLIED");
    // Two equal bodies: the press and the repeat made by the last read. The reads that found SENT
    // and FAILED added none, since the service still showed the change there.
    EXPECT_EQ(bodiesTo(path(branch())), std::vector<std::string>(2, sent[0]));
    EXPECT_TRUE(pending->isHidden());
    EXPECT_EQ(keyed<TextView>(panel, QStringLiteral("payment-policy-effective"))->text(),
              QStringLiteral("Operating policy: Payment terminal enabled"));
    EXPECT_EQ(panel.findChild<StatusChip*>()->label()->text(), QStringLiteral("Enabled"));
    EXPECT_TRUE(enableButtons(panel).empty());

    press(panel, QStringLiteral("payment-policy-change"));
    // The newest body is the last one. Applying the first change moved the version from 0 to 1,
    // and this request must name the new version.
    const Json off = Json::parse(bodiesTo(path(branch())).back());
    EXPECT_NE(off.at("change_id"), changeId);
    EXPECT_EQ(off.at("enabled"), false);
    EXPECT_EQ(off.at("expected_effective_version"), "1");
    // at() throws on a missing key, so the field has to be present and null when switching off.
    EXPECT_TRUE(off.at("payment_terminal_id").is_null());
    // Three bodies were sent but two changes recorded: the repeat under the same id did not count
    // again.
    EXPECT_EQ(service_.paymentPolicy(branch()).changes.size(), 2u);
}

TEST_F(PaymentPolicyPanelTest, ALostAnswerIsSettledUnderTheSameChangeAfterARestart) {
    const std::string terminal = service_.addPaymentTerminal(branch());
    read(branch());
    // Held by pointer so that it can be destroyed before restart() and built again on the
    // controller as it is afterwards.
    auto panel = std::make_unique<PaymentPolicyPanel>(*controller_);
    // Set before the press because it applies to the next request on this path. The service takes
    // the request, as the one recorded change below shows, but the answer is lost.
    service_.deliverNext(path(branch()), FakeAnswer::Delivery::closeAfterRequest);
    press(*panel, enableKey(terminal));
    EXPECT_TRUE(shows(*panel, kUnfinished));
    EXPECT_TRUE(keyed(*panel, QStringLiteral("payment-policy-retry"))->isEnabled());
    EXPECT_FALSE(keyed(*panel, enableKey(terminal))->isEnabled());
    ASSERT_EQ(service_.paymentPolicy(branch()).changes.size(), 1u);

    panel.reset();
    restart();
    read(branch());
    panel = std::make_unique<PaymentPolicyPanel>(*controller_);
    // The unfinished change outlived the restart, and reading the branch did not settle it; the
    // retry does.
    EXPECT_TRUE(shows(*panel, kUnfinished));
    press(*panel, QStringLiteral("payment-policy-retry"));
    EXPECT_EQ(controller_->paymentIntent()->state(), "PENDING");
    EXPECT_FALSE(shows(*panel, kUnfinished));

    service_.applyPaymentChange(branch());
    read(branch());
    EXPECT_EQ(controller_->paymentIntent()->state(), "APPLIED");
    EXPECT_TRUE(keyed(*panel, QStringLiteral("payment-policy-change"))->isEnabled());
    const std::vector<std::string> sent = bodiesTo(path(branch()));
    // However many times the request went out, each body must equal the first, change id included.
    // The service then holds a single change.
    EXPECT_EQ(sent, std::vector<std::string>(sent.size(), sent.front()));
    EXPECT_EQ(service_.paymentPolicy(branch()).changes.size(), 1u);
    EXPECT_TRUE(service_.paymentPolicy(branch()).enabled);
}

TEST_F(PaymentPolicyPanelTest, SigningOutDuringARequestDropsItsResults) {
    const std::string terminal = service_.addPaymentTerminal(branch());
    read(branch());
    service_.deliverNext(path(branch()), FakeAnswer::Delivery::held);
    // The task is kept rather than run, so the sign-out can happen between the request and its
    // answer.
    QCoro::Task<void> requesting = controller_->requestEnabledPaymentPolicy(terminal);
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    runTask(controller_->logout());
    // Released only after the sign-out is complete. The request is then run to its end, so a late
    // result would already have been written when the checks below look for it.
    cloud_.releaseHeld();
    runTask(std::move(requesting));
    EXPECT_FALSE(controller_->paymentConfiguration());
    EXPECT_FALSE(controller_->paymentIntent());
    EXPECT_FALSE(controller_->paymentBranch());
    EXPECT_FALSE(controller_->busy());
    // The dropped answer must not surface as an error either.
    EXPECT_FALSE(controller_->failure());
}

TEST_F(PaymentPolicyPanelTest, PendingAndUnfinishedInEveryLook) {
    const std::string first = service_.addPaymentTerminal(branch(), "Front desk");
    service_.addPaymentTerminal(branch(), "Drive-through");
    read(branch());
    PaymentPolicyPanel panel(*controller_);
    saveInEveryLook(panel, QStringLiteral("payment-policy-off"));
    press(panel, enableKey(first));
    service_.setPaymentCommand(branch(), "SENT");
    read(branch());
    saveInEveryLook(panel, QStringLiteral("payment-policy-pending"));

    // A second branch is used because the change pending on the first one blocks further changes
    // there.
    const std::string other = service_.addBranch("Harbour");
    const std::string terminal = service_.addPaymentTerminal(other);
    read(other);
    service_.deliverNext(path(other), FakeAnswer::Delivery::closeAfterRequest);
    press(panel, enableKey(terminal));
    ASSERT_TRUE(shows(panel, kUnfinished));
    saveInEveryLook(panel, QStringLiteral("payment-policy-unfinished"));
}

}  // namespace
}  // namespace tovera::test
