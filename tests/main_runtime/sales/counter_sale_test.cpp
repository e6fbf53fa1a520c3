/*
 * Runs whole counter sales through the service, from opening to closure, and then feeds the
 * answers back. Commands go in a fixed order, and each names the order version left by the one
 * before it. The first test collects the outbox envelopes, has SaleEchoes turn them into feed
 * changes and applies those through the Main's feed owners, once tampered with and once unchanged.
 * The second follows an order priced for insurance through a refused capture, a copay and the
 * insurer's share.
 */
#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/payment_fixture.h"
#include "main_runtime/sales/sale_echoes.h"
#include "main_runtime/sales/sale_feed_owner.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_samples.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The line number becomes part of the line id, so lines of one order need different numbers; an
// edit reuses the number to change the same line.
SaleLineRequest boxes(unsigned long long line, const std::string& count) {
    return {.id = countedId(0x9, line), .discount = "0", .saleQuantity = count, .stockId = kCentralStock,
            .packagingUnitId = kBox};
}

// The service's echo of each envelope sent, in order, as the changes after revision 0.
std::vector<Json> echoesOf(const std::vector<OperationEnvelope>& sent) {
    SaleEchoes echoes(SeededMainDatabase::scope().terminalId());
    std::vector<Json> page;
    for (const OperationEnvelope& envelope : sent) {
        for (const Json& echo : echoes.changes(envelope)) {
            // Taking the revision from the page size keeps the numbers unbroken from 1, even if
            // one envelope produces several changes.
            const auto revision = static_cast<std::int64_t>(page.size()) + 1;
            Json change = feedChange(revision, echo.at("entity_type").get<std::string>(),
                                     echo.at("schema_version").get<std::string>(), echo.at("payload"), envelope.id());
            // feedChange is not told which entity the echo is about, so the id is put in
            // afterwards.
            change["entity_id"] = echo.at("entity_id");
            page.push_back(std::move(change));
        }
    }
    return page;
}

TEST_F(PaymentEventTest, AWholeCounterSaleLeavesItsEnvelopesWithoutAGapAndOnlyMatchingEchoesApply) {
    runTask(service_->open(quote({boxes(1, "1")}), at("09:10:00"), requestId(1)));
    runTask(service_->edit(quote({boxes(1, "2")}), at("09:15:00"), "1", requestId(2)));
    const StoredLocalResult approval = runTask(service_->approve(at("09:30:00"), "2", kPaidOrder, requestId(3)));
    // The later shares are stated relative to this total in units of 0.0001, so it has to be set
    // before the payment is put together.
    grand_ = Money(approval.envelope().payload().at("order").at("grand_total").get<std::string>()).units();

    const Json card = methodObject(1, "Visa");
    const Json account = methodObject(2, "On account", "DEFERRED_COLLECTION");
    // Cash of 10 and a card share of 20 leave the total minus 30.0000, which is 300000 units. The
    // three shares therefore cover the order exactly, and the receipt shows no overpayment.
    const std::string onAccount = grandPlus(-300000);
    pay({cash("10.0000", 1), share(card, "20.0000", "20.0000", 2),
         share(account, onAccount, onAccount, 3, Json{{"on_account", {{"customer_id", kCustomer}}}})},
        "3", 4);
    const StoredLocalResult closed = close("4", 5);

    const Json receipt = Json::parse(closed.resultJson()).at("receipt");
    EXPECT_EQ(receipt.at("captured_total"), grandPlus(0));
    EXPECT_EQ(receipt.at("overpayment"), "0.0000");
    EXPECT_EQ(receipt.at("lines"), approval.envelope().payload().at("lines"));
    EXPECT_EQ(receipt.at("payments").size(), 3u);
    EXPECT_EQ(receipt.at("payments").at(2).at("credit"), "ON_ACCOUNT");

    EXPECT_EQ(outboxOperations(), (std::vector<std::string>{"ORDER_STATE/2", "ORDER_STATE/2", "ORDER_APPROVAL/2",
                                                            "ORDER_PAYMENT/3", "ORDER_CLOSURE/2"}));
    // The five commands must have left sequences 1 to 5, in outbox order and with none skipped or
    // repeated.
    long long expected = 0;
    for (const OperationEnvelope& envelope : outbox()) {
        EXPECT_EQ(envelope.localSequence().value(), ++expected);
    }
    EXPECT_EQ(outbox().back().id(), closed.envelope().id());

    // The echoes come back through the Main's owner table to the sale owner.
    const SetMainClock clock("2025-03-01T10:00:00Z");
    const MainSaleFeedOwner sales(*storage_);
    MainFeedRouteOwners routes;
    // The route holds a reference to sales, which therefore has to outlive the services and the
    // applier built from these routes.
    routes.saleFeeds = [&sales](const BranchChange& change, const FeedTransaction& feed) { sales.apply(change, feed); };
    const MainFeedServices services(*storage_, clock, routes);
    const FeedApplier applier(*storage_, services.owners());
    const std::vector<Json> echoes = echoesOf(outbox());
    const auto kept = [this] { return runTask(LocalDocuments::read(*storage_, "POS_ORDER", kPaidOrder)); };

    // The closure's echo names a card capture of another amount: the whole page goes.
    std::vector<Json> tampered = echoes;
    // Entry 1 is the card share, raised by a single unit from 20.0000. The four changes before it
    // are correct, so a revision still at 0 and no kept document prove that the page is applied as
    // a whole or not at all.
    tampered.back()["payload"]["captured_payments"][1]["amount"] = "20.0001";
    EXPECT_EQ(refusalOf([&] { runTask(applier.apply(feedPage(0, tampered))); }),
              "StateError: Capture echo differs from original evidence");
    EXPECT_EQ(runTask(applier.appliedRevision()).value(), 0);
    EXPECT_EQ(kept(), std::nullopt);

    // The unchanged page starts from revision 0 again, which works because the refused one left
    // nothing behind.
    runTask(applier.apply(feedPage(0, echoes)));
    EXPECT_EQ(runTask(applier.appliedRevision()).value(), 5);
    EXPECT_EQ(kept(), WireJson::javascript(echoes.back().at("payload")));
    EXPECT_EQ(echoes.back().at("payload").at("status"), "CLOSED");
}

TEST_F(PaymentEventTest, AnInsurancePricedOrderNeedsAnInsuranceCaptureOnceItIsCovered) {
    SaleLineRequest line = boxes(1, "1");
    // The market price of 60 lies above the last batch price of 50, so MARKET is the rule that
    // fits.
    line.insurancePrice = Json{{"rule", "MARKET"}, {"market_price", "60.0000"}, {"last_batch_price", "50.0000"}};
    approve({line});
    // Cash for the whole total would cover the order with no insurance share in it. The refusal
    // leaves the version alone, so the copay below names "2" again.
    EXPECT_EQ(failureOf([&] { return service_->capture(at("09:40:00"), "2", kPaidOrder, std::nullopt, "0",
                                                       {cash(grandPlus(0), 1)}, requestId(1)); }),
              "CreditPaymentRefused: INSURANCE_PRICE_WITHOUT_INSURANCE");
    // The copay handed over as the whole total in cash pays only its share: the company's share still comes.
    const Json drawer = methodObject(4, "Cash");
    const StoredLocalResult copay =
        pay({share(drawer, grandPlus(0), "1.0000", 1, std::nullopt, "09:35:00", true)}, "2", 2);
    EXPECT_EQ(Json::parse(copay.resultJson()).at("status"), "PAYMENT_PENDING");
    const Json insurer = methodObject(3, "Insurance", "DEFERRED_COLLECTION");
    const Json insurance{{"insurance", {{"company_id", countedId(0x1e, 1)}, {"copay_percent", "20"}}}};
    // The copay paid 1.0000, or 10000 units, so the insurer owes the total less that amount. Once
    // this share is captured, the order can be closed.
    pay({share(insurer, grandPlus(-10000), grandPlus(-10000), 2, insurance, "09:41:00")}, "3", 3, at("09:42:00"));
    EXPECT_EQ(Json::parse(close("4", 4).resultJson()).at("status"), "CLOSED");
}

}  // namespace
}  // namespace tovera::test
