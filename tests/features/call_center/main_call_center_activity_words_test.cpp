// What the Main's call-centre activity says of an order: its decision, the
// sync chip, the customer line, the order lines and the notes above the list.
#include <gtest/gtest.h>

#include "features/call_center/main_call_center_activity_words.h"

namespace tovera::test {
namespace {

// Sets only what the decision and the sync chip depend on. Customer, order type and items stay at
// their defaults, and tests that need them fill them in.
CallCenterOrderRecord orderOf(bool thisSession, std::optional<std::string> decision, std::string receipt) {
    return {.orderNumber = "B-0001",
            .grandTotal = "10.0000",
            .ofThisSession = thisSession,
            .decisionType = std::move(decision),
            .receiptStatus = std::move(receipt),
            .currencyCode = "EGP"};
}

// One order's inputs, followed by the English words, the accepted flag and the chip with its tone
// that they must produce.
struct DecisionCase {
    bool thisSession;
    std::optional<std::string> decision;
    std::string receipt;
    const char* words;
    bool accepted;
    const char* chip;
    TvTone tone;
};

// The decision comes before the session: an approval or refusal from an earlier sign-in reads the
// same as one from this session, and the session only matters while the order is undecided. The
// receipt affects the chip alone.
TEST(MainCallCenterActivityWordsTest, EachOrderReadsByItsSessionDecisionAndReceipt) {
    const std::optional<std::string> none;
    const std::string approval = "ORDER_APPROVAL";
    const std::string rejection = "CALL_CENTER_ORDER_REJECTION";
    const char* leftOver = "Left from Main's previous sign-in; it can no longer be accepted here";
    const char* accepted = "Accepted · collect the delivery payment on Main";
    const char* refused = "Refused · not enough stock";
    const char* waiting = "Waiting for Main to accept it";
    // For a decided order the chip reads APPLIED as synced, REJECTED as refused, and both RECEIVED
    // and NOT_RECEIVED as still waiting. Without a decision there is nothing to sync, so the chip
    // stays neutral.
    const std::vector<DecisionCase> cases = {
        {false, none, "NOT_RECEIVED", leftOver, false, "Not decided yet", TvTone::neutral},
        {false, approval, "APPLIED", accepted, true, "Synced", TvTone::ok},
        {false, rejection, "NOT_RECEIVED", refused, false, "Waiting to sync", TvTone::warn},
        {true, none, "NOT_RECEIVED", waiting, false, "Not decided yet", TvTone::neutral},
        {true, approval, "RECEIVED", accepted, true, "Waiting to sync", TvTone::warn},
        {true, approval, "NOT_RECEIVED", accepted, true, "Waiting to sync", TvTone::warn},
        {true, rejection, "REJECTED", refused, false, "Sync refused", TvTone::error},
        {true, rejection, "APPLIED", refused, false, "Synced", TvTone::ok},
    };
    for (const DecisionCase& row : cases) {
        const CallCenterOrderRecord record = orderOf(row.thisSession, row.decision, row.receipt);
        // Names the failing row by its inputs, for example "earlier undecided NOT_RECEIVED" for
        // the first one.
        SCOPED_TRACE(std::string(row.thisSession ? "this session " : "earlier ") + row.decision.value_or("undecided") +
                     " " + row.receipt);
        const CallCenterDecisionWords decision = callCenterDecision(record);
        EXPECT_EQ(decision.words.en, QString::fromUtf8(row.words));
        EXPECT_EQ(decision.accepted, row.accepted);
        const CallCenterSyncChip chip = callCenterSyncChip(record);
        EXPECT_EQ(chip.words.en, QString::fromUtf8(row.chip));
        EXPECT_EQ(chip.tone, row.tone);
    }
    // The table checks the English words only; these two lines sample the Arabic side of the same
    // results.
    EXPECT_EQ(callCenterDecision(orderOf(false, none, "NOT_RECEIVED")).words.ar,
              QString::fromUtf8("من تسجيل دخول سابق للمحطة الرئيسية؛ لم يعد يمكن قبوله هنا"));
    EXPECT_EQ(callCenterSyncChip(orderOf(true, approval, "RECEIVED")).words.ar, QString::fromUtf8("بانتظار المزامنة"));
}

TEST(MainCallCenterActivityWordsTest, TheCustomerLineJoinsTheTrimmedNameAndPhoneThatAreNotBlank) {
    // The separator appears only when both parts remain after trimming. A lone tab counts as blank
    // just as spaces do, and a missing value gives the same line as a blank one.
    const struct {
        std::optional<std::string> name;
        std::optional<std::string> phone;
        const char* line;
    } cases[] = {
        {"  Mona Adel ", " 0100 ", "Mona Adel · 0100"},
        {"   ", "0100", "0100"},
        {std::nullopt, "0100", "0100"},
        {"Mona", std::nullopt, "Mona"},
        {" ", "\t", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& row : cases) {
        CallCenterOrderRecord record = orderOf(true, std::nullopt, "NOT_RECEIVED");
        record.customerName = row.name;
        record.customerPhone = row.phone;
        EXPECT_EQ(callCenterCustomerLine(record), QString::fromUtf8(row.line));
    }
}

// A pick-up order has no delivery to collect on: its customer pays when collecting it.
TEST(MainCallCenterActivityWordsTest, AnAcceptedPickUpOrderIsPaidWhenCollectedAndADeliveryOnDelivery) {
    // Both orders are approved and applied, so the order type alone changes the words. The table
    // above leaves the type unset and expects the delivery wording, which makes delivery the
    // reading of an order without a type.
    for (const auto& [type, words] : {std::pair{"PICK_UP", "Accepted · take the payment on Main when the customer picks it up"},
                                      std::pair{"DELIVERY", "Accepted · collect the delivery payment on Main"}}) {
        CallCenterOrderRecord record = orderOf(true, "ORDER_APPROVAL", "APPLIED");
        record.orderType = type;
        EXPECT_EQ(callCenterDecision(record).words.en, QString::fromUtf8(words)) << type;
    }
}

TEST(MainCallCenterActivityWordsTest, AnOrderLineNamesItsProductInTheLanguageThenItsQuantityAndUnit) {
    // In Arabic, a blank or missing Arabic name falls back to the English one. An empty English
    // name leaves the line with its quantity and unit alone, even where an Arabic name is present.
    const struct {
        // Quantities lose their trailing zeros, so "12.250000" reads 12.25 and "3.000000" reads 3.
        // The English unit is singular for exactly 1 and plural for 2 or 12.25, and its code
        // matches in either case, as BOX shows.
        CallCenterOrderItem item;
        bool arabic;
        const char* line;
    } cases[] = {
        // The unit's word, as the counter counts it, never its code.
        {{"Panadol", "بانادول", "2.000000", "10.0000", "Box"}, false, "Panadol · 2 \u2068boxes\u2069"},
        {{"Panadol", "بانادول", "1.500000", "10.0000", "Box"}, true, "بانادول · 1.5 \u2068علبة\u2069"},
        {{"Panadol", "  ", "3.000000", "10.0000", "Strip"}, true, "Panadol · 3 \u2068شرائط\u2069"},
        {{"Panadol", std::nullopt, "3.000000", "10.0000", "Strip"}, true, "Panadol · 3 \u2068شرائط\u2069"},
        {{"", "بانادول", "1.000000", "10.0000", "Box"}, true, "1 \u2068علبة\u2069"},
        {{"", std::nullopt, "12.250000", "10.0000", "Box"}, false, "12.25 \u2068boxes\u2069"},
        {{"Panadol", std::nullopt, "1.000000", "10.0000", "BOX"}, false, "Panadol · 1 \u2068box\u2069"},
    };
    // The expected lines contain the invisible isolate characters around the unit, so a line that
    // looks right on screen can still fail this comparison.
    for (const auto& row : cases) {
        EXPECT_EQ(callCenterItemLine(row.item, row.arabic), QString::fromUtf8(row.line));
    }
}

// In the waiting note the verb and the pronoun change along with the noun, from "waits" and "it"
// to "wait" and "them". In the failure note only "order" changes, because the rest of the sentence
// speaks of Main.
TEST(MainCallCenterActivityWordsTest, TheNotesCountOrdersWithASingularInEnglishAndTheCountFirstInArabic) {
    EXPECT_EQ(callCenterWaitingNote(1).en, "1 order waits for a sync before Main can accept it.");
    EXPECT_EQ(callCenterWaitingNote(3).en, "3 orders wait for a sync before Main can accept them.");
    EXPECT_EQ(callCenterFailedNote(1).en, "Main could not accept 1 order on its last try; it tries again by itself.");
    EXPECT_EQ(callCenterFailedNote(2).en, "Main could not accept 2 orders on its last try; it tries again by itself.");
    for (const std::size_t count : {1u, 3u}) {
        // The number is wrapped in a left-to-right isolate, so it keeps its own direction inside
        // the right-to-left sentence. For a count of 3 the text searched for is the opening mark,
        // the digit 3 and the closing mark.
        const QString number = QString::fromUtf8("\u2066") + QString::number(count) + QString::fromUtf8("\u2069");
        // The waiting note must open with the count, while the failure note only has to contain
        // it. The Arabic text is printed on failure because the marks and the direction make a
        // mismatch hard to see.
        EXPECT_TRUE(callCenterWaitingNote(count).ar.startsWith(number)) << callCenterWaitingNote(count).ar.toStdString();
        EXPECT_TRUE(callCenterFailedNote(count).ar.contains(number));
    }
}

}  // namespace
}  // namespace tovera::test
