#include "app/human_window_fixture.h"
#include "features/accounting/home/home_answers.h"
#include "support/fake_accounting_service.h"

namespace tovera::test {
namespace {

// Accounting opened from the workspace chooser in the real window.
class AccountingEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.setHome(sampleHome());
        accounting_.setAttention({attentionItem("a1", "UNBALANCED")});
        accounting_.setReport("aged-receivables", {{"ledgerCheck", {{"difference", "0.0000"}}}});
    }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
};

TEST_F(AccountingEndToEndTest, AnOwnerSignsInFromTheChooserAndSeesTheHomeFigures) {
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    EXPECT_EQ(app_->router().location(), "/accounting");
    signIn("owner", FakeHumanService::kOwnerPassword);
    ASSERT_TRUE(waitUntil([this] { return shown("home-sales") && shown("home-owe"); }));
    EXPECT_TRUE(shown("accounting-frame"));
    EXPECT_TRUE(shown("attention-item-a1"));
    EXPECT_EQ(accounting_.requestsTo("/settings").size(), 1u);
    // The owe card checks its total against the ledger through the aged receivables report.
    ASSERT_TRUE(waitUntil([this] { return shown("home-owe-ledger"); }));
    EXPECT_TRUE(showsText(QStringLiteral("From Credit and insurance; equals 1130 Customer receivables in the ledger")));
}

TEST_F(AccountingEndToEndTest, AnAccountWithoutAccountingGetsTheClosedPageAlsoByTypingTheRoute) {
    service_.addStaff("clerk", "clerk-password", {"overview"});
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("clerk", "clerk-password");
    ASSERT_TRUE(waitUntil([this] { return shown("accounting-closed"); }));
    go("/accounting/attention");
    ASSERT_TRUE(waitUntil([this] { return shown("accounting-closed"); }));
    EXPECT_TRUE(accounting_.requests().empty());
}

}  // namespace
}  // namespace tovera::test
