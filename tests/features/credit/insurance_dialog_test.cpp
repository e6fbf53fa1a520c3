/*
 * Runs the insurance dialog on its own, fed with a credit context built in the test instead of one
 * read through a route. A test opens it, types into keyed fields and presses use, then reads
 * either the errors beside the fields or the details handed to the callback. Money in the context
 * and the details is a whole number with 10000 to the pound, so 750000 is shown as 75.00. The
 * cases cover the ordinary split between customer and company, the market price rules at a co-pay
 * of zero, and where the starting values come from.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "features/counter/payment_fixture.h"
#include "features/credit/insurance_dialog.h"
#include "ui/controls/notice_banner.h"

namespace tovera {
namespace {

using namespace test;

const char* kMarketId = "c0000000-0000-4000-8000-000000000002";

class InsuranceDialogTest : public LookTest {
protected:
    // A second call destroys the dialog of the first, so a reference returned earlier must not be
    // used after it. The recorded result is not reset between calls.
    InsuranceDialog& open(CreditContext credit, std::optional<InsuranceDetails> initial = std::nullopt) {
        dialog_ = std::make_unique<InsuranceDialog>(
            InsuranceDialogRequest{std::move(credit), QStringLiteral("EGP"), std::move(initial), QStringLiteral("Mona Adel"), false, {}},
            [this](std::optional<InsuranceDetails> details) {
                // Kept apart from the details because an empty result alone could mean either
                // "still open" or "closed without a choice".
                closed_ = true;
                chosen_ = std::move(details);
            });
        showAt(*dialog_, 572, 1400);
        return *dialog_;
    }
    QLineEdit* field(const char* key) { return keyed<QLineEdit>(*dialog_, key); }
    void use() { QTest::mouseClick(keyed<TvButton>(*dialog_, "insurance-use"), Qt::LeftButton); }

    // A market-price company beside the plain one; lines with their last batch and market prices.
    static CreditContext marketCredit() {
        // The line is 1.5 units at 12.00, which is its total of 18.00. A box at 60.00 is five such
        // units; the last batch price is 70.00 a box and the market price 75.00, so the market
        // price is the higher of the two.
        CreditContext credit = insuredCredit();
        credit.companies.push_back(companyOf(kMarketId, "City Care", "سيتي كير", "5", false, true));
        InsuranceOrderLine line = insuredLine("Panadol", 180000);
        line.quantity = "1.500000";
        line.unitPrice = 120000;
        line.boxPrice = 600000;
        line.lastBatchPrice = 700000;
        line.marketPrice = 750000;
        credit.lines = {line};
        return credit;
    }

    std::unique_ptr<InsuranceDialog> dialog_;
    bool closed_ = false;
    std::optional<InsuranceDetails> chosen_;
};

TEST_F(InsuranceDialogTest, TheSplitFollowsTheCopayAndTheChoiceComesBackTrimmed) {
    InsuranceDialog& dialog = open(insuredCredit());
    EXPECT_EQ(field("insurance-copay")->text(), "");
    EXPECT_EQ(field("insurance-member")->text(), "Mona Adel") << "the order's customer by default";
    EXPECT_EQ(shownText(dialog, "insurance-copay-amount"), "EGP 0.00");
    // The order comes to 150.00: 12.5 percent of it is 18.75 for the customer, which leaves 131.25
    // as the company's share.
    typeInto(field("insurance-copay"), "12.50");
    EXPECT_EQ(shownText(dialog, "insurance-copay-amount"), "EGP 18.75");
    EXPECT_EQ(shownText(dialog, "insurance-claimed"), "EGP 118.12");
    EXPECT_FALSE(showing(dialog, "insurance-card-error")) << "no errors before the first use";
    use();
    EXPECT_FALSE(closed_);
    EXPECT_EQ(shownText(dialog, "insurance-card-error"), "Type the member card number.");
    typeInto(field("insurance-card"), "  CARD-9 ");
    EXPECT_FALSE(showing(dialog, "insurance-card-error")) << "errors follow the edits";
    use();
    ASSERT_TRUE(chosen_);
    // The percent comes back without its trailing zero, and the card number without its outer
    // spaces.
    EXPECT_EQ(chosen_->copayPercent, "12.5");
    EXPECT_EQ(chosen_->cardNumber, "CARD-9");
    EXPECT_EQ(chosen_->memberName, "Mona Adel");
    // An approval number left empty is absent from the result, not an empty string.
    EXPECT_EQ(chosen_->approvalNumber, std::nullopt);
    // 150.00 less 18.75 is 131.25, or 1312500 at 10000 to the pound.
    EXPECT_EQ(chosen_->amounts.share, 1312500);
}

TEST_F(InsuranceDialogTest, CopaysOutOfRangeAreComputedAtZeroAndBlockTheChoice) {
    InsuranceDialog& dialog = open(insuredCredit());
    // With the card filled in, the co-pay is what stands between the form and a choice.
    typeInto(field("insurance-card"), "C1");
    // Both an empty and a too large co-pay count as zero in the amounts while they are being
    // typed, yet neither is accepted as a zero when use is pressed.
    for (const char* copay : {"", "100.5"}) {
        typeInto(field("insurance-copay"), copay);
        EXPECT_EQ(shownText(dialog, "insurance-copay-amount"), "EGP 0.00") << copay;
        use();
        EXPECT_EQ(shownText(dialog, "insurance-copay-error"), "Type the co-pay from the card, 0 to 100.") << copay;
        EXPECT_FALSE(chosen_);
    }
    typeInto(field("insurance-copay"), "12a");
    EXPECT_EQ(field("insurance-copay")->text(), "12") << "an edit outside the pattern is not taken";
    // The upper end is allowed: the customer pays all 150.00 and nothing is claimed.
    typeInto(field("insurance-copay"), "100");
    EXPECT_EQ(shownText(dialog, "insurance-copay-amount"), "EGP 150.00");
    EXPECT_EQ(shownText(dialog, "insurance-claimed"), "EGP 0.00");
    typeInto(field("insurance-copay"), "7.1250");
    use();
    ASSERT_TRUE(chosen_);
    EXPECT_EQ(chosen_->copayPercent, "7.125");
}

TEST_F(InsuranceDialogTest, ACompanyThatNeedsApprovalAsksForIt) {
    CreditContext credit = insuredCredit();
    // No company is picked in this test; the error below names the one the dialog starts on.
    credit.companies.front().approvalRequired = true;
    InsuranceDialog& dialog = open(credit);
    typeInto(field("insurance-copay"), "10");
    typeInto(field("insurance-card"), "C1");
    use();
    EXPECT_EQ(shownText(dialog, "insurance-approval-error"), "Misr Health needs an approval number.");
    // The spaces around the approval number are dropped in the result.
    typeInto(field("insurance-approval"), " AP-1 ");
    use();
    ASSERT_TRUE(chosen_);
    EXPECT_EQ(chosen_->approvalNumber, "AP-1");
}

TEST_F(InsuranceDialogTest, ALockedMarketOrderUsesItsCompanyAtZero) {
    CreditContext credit = marketCredit();
    // An order already priced for a company has no company list at all, only the locked name.
    credit.pricedCompany = credit.companies.back();
    credit.lines.front().rule = "MARKET";
    // The same 1.5 units at the market price: 75.00 a box is 15.00 for each of its five units, so
    // 22.50 in all.
    credit.lines.front().lineTotal = 225000;
    // The card comes with the order, so use succeeds further down with nothing typed.
    credit.card = InsuranceCard{std::nullopt, "CARD-1", "Mona"};
    InsuranceDialog& dialog = open(credit);
    EXPECT_TRUE(showing(dialog, "insurance-company-locked"));
    EXPECT_EQ(keyed(dialog, "insurance-company"), nullptr);
    // The locked field shows a percent sign, but the result below holds a plain "0".
    EXPECT_EQ(field("insurance-copay")->text(), "0%");
    EXPECT_TRUE(field("insurance-copay")->isReadOnly());
    EXPECT_TRUE(showing(dialog, "insurance-market"));
    EXPECT_EQ(shownText(dialog, "insurance-why-0"), "Panadol 75.00 · latest market price (above the last batch price 70.00)");
    EXPECT_FALSE(showing(dialog, "insurance-market-blocked"));
    use();
    ASSERT_TRUE(chosen_);
    EXPECT_EQ(chosen_->copayPercent, "0");
    EXPECT_EQ(chosen_->company.id, kMarketId);
    // At a co-pay of zero the company's share is the whole line, 22.50.
    EXPECT_EQ(chosen_->amounts.share, 225000);
}

TEST_F(InsuranceDialogTest, AMarketCompanyAtZeroOnAnOrderAtItsOwnPricesCannotBeUsed) {
    InsuranceDialog& dialog = open(marketCredit());
    choose(keyed<QComboBox>(dialog, "insurance-company"), "City Care");
    typeInto(field("insurance-card"), "C1");
    // Market prices matter only at a co-pay of zero. The line still carries its own price here, so
    // 10 percent is an ordinary split, while zero asks for prices the order does not have and the
    // use button is disabled.
    typeInto(field("insurance-copay"), "10");
    EXPECT_FALSE(showing(dialog, "insurance-market")) << "a co-pay above 0 is an ordinary split";
    typeInto(field("insurance-copay"), "0");
    EXPECT_TRUE(showing(dialog, "insurance-market"));
    EXPECT_TRUE(showing(dialog, "insurance-market-blocked"));
    EXPECT_EQ(shownText(dialog, "insurance-why-0"), "Panadol 75.00 · latest market price (above the last batch price 70.00)");
    EXPECT_FALSE(keyed<TvButton>(dialog, "insurance-use")->isEnabled());
    EXPECT_FALSE(dialog.chosen());

    CreditContext unknown = marketCredit();
    // One line without a last batch price is enough: the two prices cannot be compared, so the
    // banner gives the reason and no line is explained.
    unknown.lines.front().lastBatchPrice.reset();
    // This replaces the first dialog; the reference to it is dead from here on.
    InsuranceDialog& fallback = open(unknown);
    choose(keyed<QComboBox>(fallback, "insurance-company"), "City Care");
    typeInto(field("insurance-copay"), "0");
    auto* banner = keyed<NoticeBanner>(fallback, "insurance-market");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->reason()->text(), "Main does not know the last batch price of every line. Run Sync, then try again.");
    EXPECT_FALSE(showing(fallback, "insurance-why-0"));
}

TEST_F(InsuranceDialogTest, StartsFromTheInitialChoiceThenTheOrdersStoredOne) {
    CreditContext credit = insuredCredit();
    // The stored "20.00" is shown as "20".
    credit.choice = InsuranceChoice{credit.companies.front(), "20.00"};
    credit.card = InsuranceCard{std::string("AP"), "CARD-7", "Mona Card"};
    open(credit);
    EXPECT_EQ(field("insurance-copay")->text(), "20");
    EXPECT_EQ(field("insurance-card")->text(), "CARD-7");
    EXPECT_EQ(field("insurance-member")->text(), "Mona Card");
    EXPECT_EQ(field("insurance-approval")->text(), "AP");
    // The initial choice wins over both the stored choice and the card. It wins as a whole: it has
    // no approval number, so that field is empty and does not fall back to the card's "AP".
    InsuranceDetails initial{credit.companies.front(), "5", "CARD-X", "Other", std::nullopt, {}};
    open(credit, initial);
    EXPECT_EQ(field("insurance-copay")->text(), "5");
    EXPECT_EQ(field("insurance-card")->text(), "CARD-X");
    EXPECT_EQ(field("insurance-approval")->text(), "");
}

}  // namespace
}  // namespace tovera
