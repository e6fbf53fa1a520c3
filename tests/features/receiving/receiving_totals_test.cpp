/*
 * Checks the wording and arithmetic shown for draft receipt lines, for typed invoice and cash
 * amounts, and for failures and sync states. Amounts travel as decimal strings with four places
 * and come back as another such string or as display words, and an empty optional means there is
 * nothing to show. The words follow the language held by the shared ToveraLook instance, so a test
 * has to set it before it compares texts. One test switches to Arabic and leaves it to the fixture
 * to bring English back.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "features/receiving/receiving_screen_words.h"
#include "features/receiving/receiving_totals.h"
#include "protocol/core/failures.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

using namespace receiving;

// The factors count tablets: a box holds 20, a strip 10, and the tablet with factor 1 is the base
// unit. Drafts refer to these units by id. Their productId is pp-1 while the units carry cp-1, so
// a lookup that compared those two would find nothing.
ReceivingView unitsView() {
    ReceivingView view;
    view.units = {Json{{"id", "box"}, {"product_id", "cp-1"}, {"unit_code", "BOX"}, {"display_name", "Box"},
                       {"base_unit_factor", "20.000000"}},
                  Json{{"id", "strip"}, {"product_id", "cp-1"}, {"unit_code", "STRIP"}, {"display_name", "Strip"},
                       {"base_unit_factor", "10.000000"}},
                  Json{{"id", "tablet"}, {"product_id", "cp-1"}, {"unit_code", "TABLET"}, {"display_name", "Tablet"},
                       {"base_unit_factor", "1.000000"}}};
    return view;
}

// 10 boxes at 100 a box with 2 bonus boxes.
ReceivingLineDraft bonusBoxes() {
    ReceivingLineDraft line;
    line.productId = "pp-1";
    line.packagingUnitId = "box";
    line.paidQuantity = "10";
    line.bonusQuantity = "2";
    line.paidUnitCost = "100.0000";
    line.typedCost = "100";
    line.costUnitId = "box";
    // The cost per tablet once the bonus is spread: 10 × 100 = 1,000 paid over 12 × 20 = 240
    // tablets gives 4.1667. It is a fixed value here, so a change to the quantities or the typed
    // cost means working it out again.
    line.unitCost = "4.1667";
    line.batchNumber = "LOT-2";
    return line;
}

class ReceivingTotals : public ::testing::Test {
protected:
    void SetUp() override { ToveraLook::instance().apply(QLocale("en"), false); }
    // Runs even after a failed check, so the Arabic test cannot leave its language to the tests
    // that follow.
    void TearDown() override { ToveraLook::instance().apply(QLocale("en"), false); }

    ReceivingView view_ = unitsView();
};

TEST_F(ReceivingTotals, ABonusSpreadsThePaidAmountOverEveryBoxReceived) {
    const ReceivingLineDraft line = bonusBoxes();
    EXPECT_TRUE(hasBonus(line));
    EXPECT_EQ(receivedWords(line), QStringLiteral("12 (10 + 2 bonus)"));
    EXPECT_EQ(*bonusBasis(view_, line), QStringLiteral("12 boxes · 83.3333 a box (1,000.00 ÷ 12)"));
    // The unit name stands between the Unicode marks U+2068 and U+2069, which isolate it so that a
    // name in another script does not reorder the words around it.
    EXPECT_EQ(*lotCost(view_, line), QStringLiteral("Lot cost 4.1667 a \u2068Tablet\u2069"));
    EXPECT_EQ(costWords(view_, line), ltrIsolate(QStringLiteral("100.00")) + QStringLiteral(" / \u2068Box\u2069"));
    EXPECT_EQ(lineNote(line), QStringLiteral("New lot"));
    // Bonus units count as received: 12 boxes × 20 tablets, twice, is 480.
    EXPECT_EQ(*baseUnits(view_, {line, line}), QStringLiteral("480"));

    // The quantities and the typed cost stay, so the figures are still 12 and 83.3333, but the
    // text now carries the unit's own name where it said boxes.
    ReceivingLineDraft strips = line;
    strips.packagingUnitId = "strip";
    EXPECT_EQ(*bonusBasis(view_, strips), QStringLiteral("12 × \u2068Strip\u2069 · 10 · 83.3333 a \u2068Strip\u2069 · 10 (1,000.00 ÷ 12)"));

    // With a bonus of 0 there is nothing to spread, so the basis is empty and the received
    // quantity is the bare 10.
    ReceivingLineDraft plain = line;
    plain.bonusQuantity = "0";
    plain.batchNumber.reset();
    EXPECT_FALSE(hasBonus(plain));
    EXPECT_FALSE(bonusBasis(view_, plain));
    EXPECT_EQ(receivedWords(plain), QStringLiteral("10"));
    EXPECT_EQ(lineNote(plain), QStringLiteral("No batch · No expiry"));
    // The typed cost now equals unitCost, so a separate lot cost would repeat the same number.
    plain.typedCost = "4.1667";
    EXPECT_FALSE(lotCost(view_, plain)) << "the cost was typed per base unit";
    // No unit in the view has this id, so there is no factor to multiply by. The sum is then empty
    // instead of 0, and the unit's name falls back to a general word.
    plain.packagingUnitId = "gone";
    EXPECT_FALSE(baseUnits(view_, {plain}));
    EXPECT_EQ(baseUnitName(view_, plain), QStringLiteral("base unit"));
}

TEST_F(ReceivingTotals, TypedAmountsAreDigitsWithAtMostFourDecimalsAndCashPaidIsAboveZero) {
    // The expected results for one typed text: the amount brought to four decimals, or empty where
    // the text is refused as an invoice total or as cash paid.
    struct Case {
        const char* typed;
        std::optional<std::string> invoice;
        std::optional<std::string> cash;
    };
    // Zero is a valid invoice total but not a valid cash amount. Arabic digits with the Arabic
    // decimal mark give the same result as 1250.5, while a grouping comma, a fifth decimal,
    // sixteen digits or a minus sign is refused.
    for (const Case& c : {Case{"1250.5", "1250.5000", "1250.5000"}, Case{"0", "0.0000", std::nullopt},
                          Case{"١٢٥٠٫٥", "1250.5000", "1250.5000"}, Case{"1,250.00", std::nullopt, std::nullopt},
                          Case{"1.00001", std::nullopt, std::nullopt}, Case{"1234567890123456", std::nullopt, std::nullopt},
                          Case{"-5", std::nullopt, std::nullopt}, Case{"", std::nullopt, std::nullopt}}) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(invoiceTotal(typed), c.invoice) << c.typed;
        EXPECT_EQ(cashPaid(typed), c.cash) << c.typed;
        // An empty field has no amount and yet is not bad, because both fields may be left empty.
        EXPECT_EQ(invoiceTotalBad(typed), !typed.isEmpty() && !c.invoice) << c.typed;
        EXPECT_EQ(cashPaidBad(typed), !typed.isEmpty() && !c.cash) << c.typed;
    }
}

TEST_F(ReceivingTotals, CashPaidIsCappedByTheInvoiceTotalElseByTheLinesTotal) {
    // Cash equal to the cap passes. Above it the result is the cap itself, and the invoice total
    // wins over the lines' total even when that is higher, so 100.0001 is stopped at 100 and not
    // at 500.
    EXPECT_FALSE(cashPaidOver(std::string("100.0000"), std::string("100.0000"), std::nullopt));
    EXPECT_EQ(cashPaidOver(std::string("100.0001"), std::string("100.0000"), std::string("500.0000")), "100.0000");
    EXPECT_EQ(cashPaidOver(std::string("600.0000"), std::nullopt, std::string("500.0000")), "500.0000");
    EXPECT_FALSE(cashPaidOver(std::nullopt, std::string("1.0000"), std::nullopt));

    // The fields are the invoice number, the typed invoice total, the typed cash and the lines'
    // total. The faults below pile up in this one object, so the blocker's answers also show which
    // fault is named first.
    ReviewInputs inputs{"INV-1", "100", "100.0001", std::string("300.0000")};
    EXPECT_EQ(*reviewBlocker(inputs), QStringLiteral("The cash paid cannot be more than the invoice total."));
    EXPECT_EQ(*cashPaidError(inputs), QStringLiteral("More than the invoice total 100.00"));
    inputs.invoiceTotal = "";
    inputs.cashPaid = "300.5";
    EXPECT_EQ(*reviewBlocker(inputs), QStringLiteral("The cash paid cannot be more than the receipt's total."));
    EXPECT_EQ(*cashPaidError(inputs), QStringLiteral("More than the receipt's total 300.00"));
    inputs.cashPaid = "0";
    EXPECT_EQ(*reviewBlocker(inputs), QStringLiteral("Fix the cash paid or leave it empty to review the receipt."));
    EXPECT_EQ(*cashPaidError(inputs), QStringLiteral("Type an amount above 0 with up to 4 decimals, or leave it empty"));
    // The cash is still 0 and so still bad, but the invoice total is named before it.
    inputs.invoiceTotal = "1,250";
    EXPECT_EQ(*reviewBlocker(inputs), QStringLiteral("Fix the invoice total or leave it empty to review the receipt."));
    // All three fields are wrong by now, and the number comes first. A single space counts as no
    // number.
    inputs.invoiceNumber = " ";
    EXPECT_EQ(*reviewBlocker(inputs), QStringLiteral("Type the invoice number to review the receipt."));
    EXPECT_FALSE(reviewBlocker(ReviewInputs{"INV-1", "300", "300", std::string("1.0000")}))
        << "a difference only warns";
}

TEST_F(ReceivingTotals, TheInvoiceDifferenceHasNoTolerance) {
    EXPECT_FALSE(invoiceDifference(std::nullopt, std::string("1.0000")));
    const ToneWords same = *invoiceDifference(std::string("10.0000"), std::string("10.0000"));
    EXPECT_EQ(same.words, QStringLiteral("Matches the invoice"));
    EXPECT_EQ(same.tone, TvTone::ok);
    // One ten-thousandth is enough to warn, and the difference keeps its four decimals so that it
    // does not read as 0.00.
    const ToneWords more = *invoiceDifference(std::string("10.0001"), std::string("10.0000"));
    EXPECT_EQ(more.words, QStringLiteral("Invoice is 0.0001 more than the lines"));
    EXPECT_EQ(more.tone, TvTone::warn);
    EXPECT_EQ(invoiceDifference(std::string("0.0000"), std::string("1250.0000"))->words,
              QStringLiteral("Invoice is 1,250.00 less than the lines"));
    // When both flags are set, the first one decides the words.
    EXPECT_EQ(mainStatus(true, true).words, QStringLiteral("Recovery needed"));
    EXPECT_EQ(mainStatus(false, true).tone, TvTone::error);
    EXPECT_EQ(mainStatus(false, false).words, QStringLiteral("Ready"));
}

TEST_F(ReceivingTotals, AWaitingOrderLineReadsAsPartlyReceivedOnlyForAReadableNonZeroProjection) {
    EXPECT_EQ(waitingNote(Json{{"received_base_quantity_projection", "2.000000"}}), QStringLiteral("Not in this receipt"));
    // A zero, a JSON number instead of a string, a text that is no number and a null all read as
    // nothing received.
    for (const Json& projection : {Json("0.000000"), Json(2), Json("x"), Json(nullptr)}) {
        EXPECT_EQ(waitingNote(Json{{"received_base_quantity_projection", projection}}), QStringLiteral("Not received yet"));
    }
}

TEST_F(ReceivingTotals, ArabicNumbersStandLeftToRightInsideTheWords) {
    ToveraLook::instance().apply(QLocale("ar"), false);
    const ToneWords more = *invoiceDifference(std::string("12.0000"), std::string("10.0000"));
    EXPECT_EQ(more.words, QStringLiteral("الفاتورة أكثر من السطور بمقدار ") + ltrIsolate(QStringLiteral("2.00")));
    // Each number is isolated on its own, so the brackets and the plus sign stay part of the
    // Arabic sentence.
    EXPECT_EQ(receivedWords(bonusBoxes()), ltrIsolate("12") + QStringLiteral(" (") + ltrIsolate("10") +
                                               QStringLiteral(" + ") + ltrIsolate("2") + QStringLiteral(" بونص)"));
}

// This test has no fixture, so it sets English itself.
TEST(ReceivingScreenWords, ARefusalReadsAsTheFirstRowItsMessageHoldsAndOtherFailuresAsNothing) {
    ToveraLook::instance().apply(QLocale("en"), false);
    struct Case {
        std::exception_ptr failure;
        std::optional<QString> words;
    };
    const QString price = QStringLiteral("Two lines of one batch have different box prices. One batch has one price.");
    // The kind of exception counts as well as its message: UNIT_REMOVED has words as a StateError
    // and none as an ArgumentError. A StateError with an unlisted message and a null pointer also
    // give nothing.
    for (const Case& c :
         {Case{std::make_exception_ptr(StateError("UNIT_REMOVED: receive in another unit")),
               QStringLiteral("One of the lines uses a unit removed from this medicine. Remove that line and add it "
                              "again in another unit.")},
          Case{std::make_exception_ptr(StateError("First receipt requires explicit shared BOX selling price")),
               QStringLiteral("A medicine received here for the first time, or a new batch, needs its box selling price.")},
          Case{std::make_exception_ptr(StateError("Initialization batch ownership or shared price differs")), price},
          Case{std::make_exception_ptr(FormatException("Sale conversion must be exact at six decimals")),
               QStringLiteral("A quantity, cost or price on one of the lines is not a number Main can read.")},
          Case{std::make_exception_ptr(StateError("This product has no batch numbers on Main yet; synchronize first")),
               QStringLiteral("Main does not have this product's stock settings yet. Sync, then confirm again.")},
          Case{std::make_exception_ptr(ArgumentError("UNIT_REMOVED")), std::nullopt},
          Case{std::make_exception_ptr(StateError("Ambiguous batch stock")), std::nullopt}, Case{nullptr, std::nullopt}}) {
        EXPECT_EQ(failureWords(c.failure), c.words);
    }
    EXPECT_EQ(syncWords(std::string("incorporated")), QStringLiteral("Synced"));
    EXPECT_EQ(syncWords(std::string("applied")), QStringLiteral("Synced"));
    EXPECT_EQ(syncWords(std::string("server_too_old")), QStringLiteral("Kept on Main · sends after the server update"));
    EXPECT_EQ(syncWords(std::string("rejected")), QStringLiteral("Sync refused · ask Tovera support"));
    // A state without words of its own reads the same as no state at all.
    EXPECT_EQ(syncWords(std::string("later")), QStringLiteral("Waiting to sync"));
    EXPECT_EQ(syncWords(std::nullopt), QStringLiteral("Waiting to sync"));
}

}  // namespace
}  // namespace tovera::test
