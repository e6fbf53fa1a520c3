/*
 * Checks how the owners of lot price and lot discount changes turn a feed change into the local
 * document the catalogue reads, and which changes they refuse. A change is built as JSON, altered
 * where a case asks for it, decoded as part of a feed page and applied in a job, and the stored
 * text is then fetched with SQL. Comparing that text fixes the members, their order and their
 * form. The price owner also stamps the time from a clock the test sets.
 */
#include "main_runtime/sales/lot_price_feed_owner.h"

#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/sales/lot_change_readers.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_fixture.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::entityIdAt;
using test::feedChange;
using test::refusalOf;

// The payload carries both the former percent, a fixed "5", and new_percent. Only the new one may
// reach the stored row, where it is named percent.
Json discountChange(const Json& percent, const Json& version) {
    return feedChange(1, "LOT_DISCOUNT_CHANGE", "1",
                      {{"id", entityIdAt(1)},
                       {"branch_batch_stock_id", test::kCentralStock},
                       {"percent", "5"},
                       {"new_percent", percent},
                       {"version", version}});
}

class LotPriceFeedOwnerTest : public test::FeedFixture {
protected:
    // What the owner stores for the change: the document under its entity, or the refusal.
    template <typename Owner>
    std::string stored(const Owner& owner, const Json& change, const std::string& kind) {
        // Decoded as a page of the change's own branch, so the owner is the one to judge it.
        const BranchChange decoded =
            test::feedPage(0, {change}, change.at("branch_id").get<std::string>()).changes().front();
        // A refusal comes back as text made of the exception's type and message, and "accepted"
        // stands for a change that went through. Only then is there a document worth fetching.
        const std::string refusal = refusalOf([&] {
            inJob([&](StorageTransaction& transaction) { owner.applyFeed(decoded, FeedTransaction(transaction)); });
        });
        if (refusal != "accepted") return refusal;
        // An accepted change that stored nothing under its entity id shows up as "none", which no
        // case expects.
        return scalar("SELECT raw_json FROM local_documents WHERE kind='" + kind + "' AND id='" + decoded.entityId() + "'")
            .value_or("none");
    }

    // The price owner holds this clock, so setting it between two changes moves the applied_at of
    // the second.
    test::SetMainClock clock_{"2025-03-05T12:00:00.250Z"};
};

TEST_F(LotPriceFeedOwnerTest, APriceChangeIsStoredAsTheCatalogueReadsItStampedWhenApplied) {
    const LotPriceFeedOwner owner(*storage_, clock_);
    const std::string record = R"({"id":")" + entityIdAt(1) + R"(","branch_batch_stock_id":")" + test::kCentralStock +
                               R"(","old_price":"10.0000","new_price":"12.5000","row_version":"11",)"
                               R"("changed_at":"2025-03-05T10:59:00Z","applied_at":)";
    // The price owner's document ends with applied_at, taken from the clock and not from the feed.
    // Across the three times set here the fraction has at least three digits, .250 and .000, and
    // grows to .250001 when there are microseconds.
    EXPECT_EQ(stored(owner, test::lotPriceFeedChange(1), "LOT_PRICE_CHANGE"), record + R"("2025-03-05T12:00:00.250Z"})");
    clock_.set("2025-03-05T12:00:00.250001Z");
    EXPECT_EQ(stored(owner, test::lotPriceFeedChange(1), "LOT_PRICE_CHANGE"), record + R"("2025-03-05T12:00:00.250001Z"})")
        << "a later change of the same id replaces it";
    clock_.set("2025-03-05T12:00:00Z");
    EXPECT_EQ(stored(owner, test::lotPriceFeedChange(1), "LOT_PRICE_CHANGE"), record + R"("2025-03-05T12:00:00.000Z"})");
    // Reads the stored document with the catalogue's own reader, which shows that the two agree on
    // its form. One change comes back, since all three were applied under the same id.
    const std::vector<LotPriceChange> read = test::runTask(storage_->read(
        [](StorageTransaction& transaction) { return readLotPriceChanges(transaction); }));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().newPrice().toWire(), "12.5000");

    // Each row spoils one thing in an otherwise good change. The exception is the null old price,
    // which must be accepted. The price 12.50001 is refused for its fifth decimal instead of being
    // rounded.
    const std::vector<test::NamedMutation> rows = {
        {"a tombstone", [](Json& change) { change["operation"] = "TOMBSTONE"; },
         "FormatException: Unsupported lot price change"},
        {"another correlation", [](Json& change) { change["correlation_id"] = test::countedId(3, 1); },
         "FormatException: Unsupported lot price change"},
        {"a payload about another entity", [](Json& change) { change["payload"]["id"] = test::countedId(3, 1); },
         "FormatException: Unsupported lot price change"},
        {"another branch", [](Json& change) { change["branch_id"] = test::sample::kOther; },
         "FormatException: Unsupported lot price change"},
        {"another schema version", [](Json& change) { change["schema_version"] = "2"; },
         "FormatException: Unsupported lot price change"},
        {"no old price", [](Json& change) { change["payload"]["old_price"] = nullptr; }, "accepted"},
        {"a price that is no money", [](Json& change) { change["payload"]["new_price"] = "12.50001"; },
         "FormatException: Excess decimal scale"},
        {"a row version of zero", [](Json& change) { change["payload"]["row_version"] = "0"; },
         "FormatException: Protocol integer out of range"},
        {"no changed time", [](Json& change) { change["payload"].erase("changed_at"); },
         "FormatException: Expected string changed_at"},
    };
    for (const test::NamedMutation& row : rows) {
        // A new change is built for every row, so one mutation cannot carry over into the next.
        Json change = test::lotPriceFeedChange(2);
        row.mutate(change);
        const std::string outcome = stored(owner, change, "LOT_PRICE_CHANGE");
        // An accepted change yields its whole document, which starts with a brace. It is reduced
        // to "accepted" here, because this table is about the verdict and not the text.
        EXPECT_EQ(outcome.starts_with("{") ? "accepted" : outcome, row.expected) << row.fault;
    }
}

TEST_F(LotPriceFeedOwnerTest, ADiscountChangeKeepsOnlyTheRowTheCatalogueReads) {
    // Unlike the price owner this one takes no clock, and its stored row holds no time.
    const LotDiscountFeedOwner owner(*storage_);
    const std::string stock = R"({"branch_batch_stock_id":")" + test::kCentralStock + R"(",)";
    // The version arrives as the number 7 here and as the text "8" below, and both are stored as
    // text.
    EXPECT_EQ(stored(owner, discountChange("12.5", 7), "LOT_DISCOUNT_CHANGE"), stock + R"("percent":"12.5","version":"7"})");
    EXPECT_EQ(stored(owner, discountChange(nullptr, "8"), "LOT_DISCOUNT_CHANGE"), stock + R"("percent":null,"version":"8"})");

    // A null new_percent was stored above, but leaving the member out is refused, so absence and
    // null are different things. The version -3 is refused for its range, whereas true is refused
    // for its type.
    const std::vector<test::NamedMutation> rows = {
        {"a tombstone", [](Json& change) { change["operation"] = "TOMBSTONE"; },
         "FormatException: Unsupported lot discount change"},
        {"another branch", [](Json& change) { change["branch_id"] = test::sample::kOther; },
         "FormatException: Unsupported lot discount change"},
        {"a percent of zero", [](Json& change) { change["payload"]["new_percent"] = "0"; },
         "FormatException: Invalid lot discount percent"},
        {"no new percent", [](Json& change) { change["payload"].erase("new_percent"); },
         "FormatException: Unknown lot discount row shape"},
        {"a negative version", [](Json& change) { change["payload"]["version"] = -3; },
         "FormatException: Expected canonical nonnegative int64 text"},
        {"a version that is no number", [](Json& change) { change["payload"]["version"] = true; },
         "FormatException: Expected string version"},
        {"a stock that is no UUID", [](Json& change) { change["payload"]["branch_batch_stock_id"] = "stock"; },
         "FormatException: Expected UUID branch_batch_stock_id"},
    };
    for (const test::NamedMutation& row : rows) {
        Json change = discountChange("3", 9);
        row.mutate(change);
        // Every row of this table expects a refusal, so the outcome is compared as it is.
        EXPECT_EQ(stored(owner, change, "LOT_DISCOUNT_CHANGE"), row.expected) << row.fault;
    }
}

}  // namespace
}  // namespace tovera
