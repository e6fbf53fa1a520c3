/*
 * Tests the dialog that adds a rejected line to a company's payment, and the rule for which lines
 * of a claim it may offer. Each dialog test starts on the payment screen for one claim and opens
 * the dialog itself, so it can count how often the claim is read. Results are checked on the
 * payment screen behind the dialog, in the rejected rows and in the claim's open amount. Amounts
 * entered earlier on that screen reduce what a later opening allows.
 */
#include <QAbstractButton>

#include "features/credit/rejected_line_dialog.h"
#include "features/credit/insurance_fixture.h"

namespace tovera::test {
namespace {

class RejectedLineTest : public InsuranceFixture {
protected:
    void SetUp() override {
        InsuranceFixture::SetUp();
        openCredit(QStringLiteral("/human/credit/company-payment?company=ic-1&claim=cl-1"));
        ASSERT_TRUE(waitFor(QStringLiteral("pay-add-rejected-cl-1")));
    }
    // The button is pressed anew each time, so a test can open the dialog twice over the same
    // payment.
    void openDialog() {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("pay-add-rejected-cl-1")));
        ASSERT_TRUE(waitFor(QStringLiteral("rejected-line")));
    }
    QString problem() { return shows(QStringLiteral("rejected-problem")) ? textOf(QStringLiteral("rejected-problem")) : QString(); }
    // Counts requests for this one claim, which shows whether a second opening reads it again.
    std::size_t claimReads() const { return companies_.requestsTo("/api/v1/pos/credit/claims/cl-1"); }
};

TEST(RejectableLines, OffersSalesThatWereNeitherReturnedNorHaveAReturnLine) {
    const auto line = [](const char* id, const char* kind, const char* order, bool returned = false) {
        return Json{{"id", id}, {"kind", kind}, {"orderNumber", order}, {"returned", returned}};
    };
    // Only "a" and "e" remain: "b" was returned, "c" and "f" are returns, and "d" is a sale whose
    // order O-3 also has the return line "c". The last line has no order number and must neither
    // fail nor rule out another line.
    const Json claim{{"lines",
                      {line("a", "SALE", "O-1"), line("b", "SALE", "O-2", true), line("c", "RETURN", "O-3"),
                       line("d", "SALE", "O-3"), line("e", "SALE", "O-4"), Json{{"id", "f"}, {"kind", "RETURN"}}}}};
    std::vector<QString> offered;
    for (const Json& kept : rejectableLines(claim)) offered.push_back(QString::fromStdString(kept["id"].get<std::string>()));
    EXPECT_EQ(offered, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("e")}));
    EXPECT_TRUE(rejectableLines(Json{{"lines", {line("x", "RETURN", "O-9"), line("y", "SALE", "O-8", true)}}}).empty());
    // A claim without any lines gives an empty list instead of an error.
    EXPECT_TRUE(rejectableLines(Json::object()).empty());
}

TEST_F(RejectedLineTest, SaysTheFirstProblemOnceALineIsPickedOrAnAmountTyped) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    EXPECT_TRUE(problem().isEmpty()) << "nothing picked, nothing typed";
    // The button is disabled although no problem is shown yet; the text waits for a first pick or
    // amount.
    EXPECT_FALSE(enabled(QStringLiteral("rejected-add")));
    pick(QStringLiteral("rejected-line"), 0);
    EXPECT_EQ(problem(), QStringLiteral("Enter an amount above 0, with up to 2 decimals.")) << "at once, with nothing typed";
    for (const char* amount : {"0", "", "12.345", "5."}) {
        type(QStringLiteral("rejected-amount"), QString::fromLatin1(amount));
        EXPECT_EQ(problem(), QStringLiteral("Enter an amount above 0, with up to 2 decimals.")) << amount;
    }
    // The amount is judged before the reason, so the missing reason is reported only now. A reason
    // of spaces alone still counts as missing.
    type(QStringLiteral("rejected-amount"), QStringLiteral("12.5"));
    EXPECT_EQ(problem(), QStringLiteral("A reason is required."));
    type(QStringLiteral("rejected-reason"), QStringLiteral("   "));
    EXPECT_EQ(problem(), QStringLiteral("A reason is required."));
    type(QStringLiteral("rejected-reason"), QStringLiteral("not covered"));
    EXPECT_TRUE(problem().isEmpty());
    EXPECT_TRUE(enabled(QStringLiteral("rejected-add")));
}

TEST_F(RejectedLineTest, ASecondPickOfALineHasOnlyTheRoomTheFirstLeftAndReadsNothingAgain) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    EXPECT_EQ(claimReads(), 1U);
    pick(QStringLiteral("rejected-line"), 1);  // claimed 100, 30 rejected before
    // 100 claimed less 30 rejected before leaves 70.00, and this is 0.01 above it.
    type(QStringLiteral("rejected-amount"), QStringLiteral("70.01"));
    EXPECT_EQ(problem(), QStringLiteral("At most 70.00: what the line claimed, less what was already rejected on it."));
    type(QStringLiteral("rejected-amount"), QStringLiteral("50"));
    type(QStringLiteral("rejected-reason"), QStringLiteral("no approval"));
    click(QStringLiteral("rejected-add"));
    // The number at the end of the key counts the rejected lines of this claim from 0; the second
    // one below ends in 1.
    ASSERT_TRUE(waitUntil([this] { return rowsOf(QStringLiteral("pay-rejected-cl-1-0")).size() == 1; }));

    ASSERT_NO_FATAL_FAILURE(openDialog());
    EXPECT_EQ(claimReads(), 1U) << "the lines were read once";
    pick(QStringLiteral("rejected-line"), 1);
    type(QStringLiteral("rejected-reason"), QStringLiteral("price difference"));
    // The 50 added a moment ago is not saved yet but already counts: 70 less 50 leaves 20.00. The
    // limit itself is accepted just below.
    type(QStringLiteral("rejected-amount"), QStringLiteral("20.01"));
    EXPECT_EQ(problem(), QStringLiteral("At most 20.00: what the line claimed, less what was already rejected on it."));
    type(QStringLiteral("rejected-amount"), QStringLiteral("20"));
    EXPECT_TRUE(problem().isEmpty());
    click(QStringLiteral("rejected-add"));
    ASSERT_TRUE(waitUntil([this] { return rowsOf(QStringLiteral("pay-rejected-cl-1-1")).size() == 1; }));
    // The claim starts with 500.00 open, and the two rejections of 50 and 20 bring it to 430.00.
    EXPECT_EQ(textOf(QStringLiteral("pay-open-cl-1")), QStringLiteral("EGP\u00A0430.00"));
}

TEST_F(RejectedLineTest, ACancelledDialogAddsNothing) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    pick(QStringLiteral("rejected-line"), 0);
    click(QStringLiteral("credit-dialog-cancel"));
    // The prefix names no claim, so a line added under a different claim would be noticed too.
    EXPECT_TRUE(rowsOf(QStringLiteral("pay-rejected-")).isEmpty());
    EXPECT_EQ(textOf(QStringLiteral("pay-open-cl-1")), QStringLiteral("EGP\u00A0500.00"));
}

}  // namespace
}  // namespace tovera::test
