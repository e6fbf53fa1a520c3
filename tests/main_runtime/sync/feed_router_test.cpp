/*
 * Checks which owner a feed change reaches, by its entity type and schema version and by the
 * outbox envelope its correlation id names. Changes pass through a real FeedApplier and the Main's
 * full owner table, while the router's document owners merely record their names. Each test shapes
 * a change, sends it as a one-change page and compares the recorded name or the refusal text. The
 * fixture's revision moves on only when a change is accepted, so accepted changes follow one
 * another without gaps.
 */
#include "main_runtime/sync/feed_router.h"

#include <gtest/gtest.h>

#include <memory>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::feedChange;
using test::feedPage;
using test::refusalOf;
using test::runTask;
using test::testUuid;

// Expected when a business document names no envelope in the outbox, as opposed to an envelope
// whose operation has no owner for such echoes.
const std::string kLacksOwner = "UnsupportedFeedOwner: Unsupported feed owner: Business echo lacks retained original Main owner";
const std::string kNoCommandOwner = "UnsupportedFeedOwner: Unsupported feed owner: Original scoped command owner unavailable";
// This stock is seeded under another branch and kForeignLot hangs on it, so the lot exists but its
// ancestry leads away from this branch.
const std::string kOtherStock = test::countedId(0xa, 9);
const std::string kForeignLot = test::countedId(9, 9);

// The applier gives this text for a key missing from the table, and the router gives it for a
// route whose owner is empty.
std::string unknownKey(const std::string& key) { return "UnsupportedFeedOwner: Unsupported feed owner: " + key; }

// The change's owner key set to `key`.
std::function<void(Json&)> keyed(std::string key) {
    // "POS_ORDER/2" becomes entity type "POS_ORDER" and schema version "2". The key must hold a
    // slash: without one, slash + 1 wraps to 0 and both fields get the whole key.
    return [key](Json& change) {
        const std::size_t slash = key.find('/');
        change["entity_type"] = key.substr(0, slash);
        change["schema_version"] = key.substr(slash + 1);
    };
}

// The Main's owner table over a router whose document owners only say that they were reached.
class FeedRouterTest : public test::FeedFixture {
protected:
    // The seed has to be complete before install(), and the services need the installed storage.
    // Services, owner table and applier are then built in that order, since each one takes the one
    // before.
    void SetUp() override {
        FeedFixture::SetUp();
        seed.with("inventory.inventory_lots", test::SeededMainDatabase::lot(kForeignLot, kOtherStock, "2026-05-31", "5.000000"));
        // The stock record is made for this branch's shape and then moved to the other branch by
        // overwriting branch_id.
        seed.change([](test::SaleCatalogueRecords& records) {
            Json stock = test::SaleCatalogueRecords::stock(kOtherStock, test::kCentralBatch, "50.0000");
            stock["branch_id"] = test::sample::kOther;
            records.kinds["inventory.branch_batch_stocks"].push_back(stock);
        });
        install();
        services_ = std::make_unique<test::MainFeedServices>(*storage_, clock_, recordingOwners());
        owners_.emplace(services_->owners());
        applier_ = std::make_unique<FeedApplier>(*storage_, *owners_);
    }

    // The list is positional and its entries share one type, so two swapped names would still
    // compile and the tests would then report the wrong owner.
    MainFeedRouteOwners recordingOwners() {
        const auto reaching = [reached = reached_](const char* name) -> FeedOwner {
            // Each owner holds the same shared vector as the fixture, so routeOf must clear that
            // vector and not replace it.
            return [reached, name](const BranchChange&, const FeedTransaction&) { reached->push_back(name); };
        };
        return {reaching("recall"),          reaching("waste"),          reaching("transferCommand"),
                reaching("transferMetadata"), reaching("countApplication"), reaching("countTerminal"),
                reaching("countInventory"),  reaching("sale"),           reaching("paidReturn"),
                reaching("receipt"),         reaching("transfer")};
    }

    // The next change after the applied one, as `shape` makes it: the owner it reached, or the refusal.
    std::string routeOf(const std::function<void(Json&)>& shape, std::optional<std::string> correlation = std::nullopt,
                        Json payload = Json::object()) {
        // The change takes the revision right after the last accepted one, and the page starts at
        // that last one. Without a correlation the change names its own entity, which matches no
        // envelope committed by these tests.
        Json change = feedChange(revision_ + 1, "TEST", "1", std::move(payload), std::move(correlation));
        shape(change);
        reached_->clear();
        const std::string refusal = refusalOf([&] { runTask(applier_->apply(feedPage(revision_, {change}))); });
        // A refusal returns before the revision advances, so the next call uses the same number
        // again. After revision 7, a refused change at 8 is followed by another change at 8.
        if (refusal != "accepted") return refusal;
        ++revision_;
        // "applied" means the change was accepted by an owner that does not record, such as the
        // source effect owner.
        return reached_->empty() ? "applied" : reached_->back();
    }

    // The operation id of a committed envelope of that operation.
    std::string envelopeOf(const std::string& operation, std::int64_t request, const std::string& actor = "MAIN_ORDER/test") {
        // The request number also makes the command_id in the payload, so an envelope's content
        // can be told from its request.
        const std::size_t slash = operation.find('/');
        return commitEnvelope(operation.substr(0, slash), operation.substr(slash + 1), request,
                              {{"command_id", testUuid(request)}}, actor)
            .envelope()
            .id();
    }

    // A directive application, as a directive slot writes it.
    std::string directiveEnvelope(std::int64_t request) {
        // The offsets set this envelope's numbers apart from the small request numbers the tests
        // use: request 7 gives testUuid(100007) and local sequence 1007.
        const OperationEnvelope envelope = OperationEnvelope::create(
            testUuid(100000 + request), test::sample::kPharmacyId, test::sample::kBranchId, test::sample::kTerminalId,
            ProtocolInt64::fromValue(1000 + request), SupportedOperation::parse("RETAIL_DIRECTIVE_APPLICATION", "1"),
            Json::object());
        // The row is inserted directly, without BranchWriter. The sequence is bound as text and
        // the envelope as a blob of its wire bytes.
        inJob([envelope](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,?)")
                .bindText(1, envelope.id())
                .bindText(2, envelope.localSequence().toWire())
                .bindBlob(3, envelope.wireBytes())
                .run();
        });
        return envelope.id();
    }

    // The id is the entity id of the change routeOf will build next, so call this just before
    // routeOf. An accepted change in between would leave the payload's id one revision behind its
    // entity.
    Json sourceEffect(const std::string& lot) const {
        return {{"id", test::entityIdAt(revision_ + 1)},
                {"inventory_lot_id", lot},
                {"quantity", "2.000000"},
                {"occurred_at", "2025-03-05T10:00:00Z"},
                {"business_date", "2025-03-05"},
                {"business_day_opening_id", nullptr},
                {"receipt_id", test::countedId(3, 1)},
                {"transfer_id", test::countedId(4, 1)},
                {"movement_type", "TRANSFER_OUT"},
                {"from_bucket", "ON_HOLD"},
                {"to_bucket", "OUTSIDE"}};
    }

    test::SetMainClock clock_{"2025-03-05T12:00:00Z"};
    // Created with the fixture object, so it is there when SetUp copies the pointer into the
    // owners.
    std::shared_ptr<std::vector<std::string>> reached_ = std::make_shared<std::vector<std::string>>();
    // These three are destroyed in reverse order, the applier first, so none of them outlives what
    // it refers to.
    std::unique_ptr<test::MainFeedServices> services_;
    std::optional<FeedOwners> owners_;
    std::unique_ptr<FeedApplier> applier_;
    // The last revision accepted, 0 before the first change.
    std::int64_t revision_ = 0;
};

TEST_F(FeedRouterTest, TheTableKeepsTheExplicitKeysFirstThenTheGeneratedFamiliesInOrder) {
    const std::vector<FeedOwners::Entry>& entries = owners_->entries();
    // The size is asserted, not just expected, because the loop below indexes up to 93.
    ASSERT_EQ(entries.size(), 94u);
    // The places mark where each run starts or ends. Slots 29 to 39 hold eleven keys, from
    // MAIN_RECEIPT_EVENT/2 to PURCHASE_ORDER_LINE/2; slots 40 to 83 hold 44, four times eleven,
    // and end at version 6.
    const std::vector<std::pair<std::size_t, std::string>> places = {
        {0, "BRANCH_PAYMENT_CONFIGURATION/1"}, {1, "BRANCH_DAY_CONTROL/1"},       {8, "SOURCE_TRANSFER_EFFECT/2"},
        {19, "LOT_PRICE_CHANGE/1"},            {21, "POS_ORDER/2"},               {22, "CUSTOMER_PAYMENT/1"},
        {23, "STOCK_COUNT_ALLOCATION/1"},      {24, "WASTE_OPERATION/1"},         {25, "WASTE_CANCELLATION/1"},
        {26, "MAIN_SUPPLIER_RETURN/1"},        {27, "CALL_CENTER_ORDER_REQUEST/1"}, {28, "MAIN_SHIFT_COUNT/1"},
        {29, "MAIN_RECEIPT_EVENT/2"},          {39, "PURCHASE_ORDER_LINE/2"},     {40, "MAIN_RECEIPT_EVENT/3"},
        {83, "PURCHASE_ORDER_LINE/6"},         {84, "SALE_RETURNS/2"},            {87, "REFUNDS/2"},
        {88, "TRANSFER_RECEIPT/2"},            {93, "STOCK_TRANSFER/3"}};
    for (const auto& [index, key] : places) EXPECT_EQ(entries[index].first, key) << index;

    // The first "A/1" has an empty owner and the second a callable one, so a true result below
    // proves that the later owner won.
    FeedOwners again({{"A/1", {}}, {"B/1", {}}, {"A/1", [](const BranchChange&, const FeedTransaction&) {}}});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again.entries()[0].first, "A/1") << "a key given again keeps its place";
    EXPECT_TRUE(*again.find("A/1")) << "and takes the later owner";
    EXPECT_EQ(again.find("C/1"), nullptr);
}

TEST_F(FeedRouterTest, EveryKeyWithoutACorrelatedEnvelopeReachesItsRouteOrIsRefused) {
    // With no envelope to name an owner, business documents are refused, while the keys that have
    // a default route still reach it. The version decides too: STOCK_TRANSFER/1 is routed but
    // STOCK_TRANSFER/2 is refused.
    const std::vector<test::NamedMutation> rows = {
        {"POS_ORDER/2", keyed("POS_ORDER/2"), kLacksOwner},
        {"SALE_RETURNS/2", keyed("SALE_RETURNS/2"), kLacksOwner},
        {"PURCHASE_RECEIPT/6", keyed("PURCHASE_RECEIPT/6"), kLacksOwner},
        {"TRANSFER_RECEIPT/3", keyed("TRANSFER_RECEIPT/3"), kLacksOwner},
        {"STOCK_TRANSFER/2", keyed("STOCK_TRANSFER/2"), kLacksOwner},
        {"BATCH_RECALL/4", keyed("BATCH_RECALL/4"), kLacksOwner},
        {"STOCK_MOVEMENT/1", keyed("STOCK_MOVEMENT/1"), "countInventory"},
        {"INVENTORY_LOT/1", keyed("INVENTORY_LOT/1"), "countInventory"},
        {"STOCK_TRANSFER/1", keyed("STOCK_TRANSFER/1"), "transferMetadata"},
        {"BATCH_RECALL/1", keyed("BATCH_RECALL/1"), "recall"},
        {"BATCH_RECALL_REQUEST/1", keyed("BATCH_RECALL_REQUEST/1"), "recall"},
        {"BATCH_RECALL_LINE/1", keyed("BATCH_RECALL_LINE/1"), kNoCommandOwner},
        {"SUPPLIER_RETURN/1", keyed("SUPPLIER_RETURN/1"), kNoCommandOwner},
        {"MAIN_COMMAND_APPLICATION/1", keyed("MAIN_COMMAND_APPLICATION/1"), "countApplication"},
        {"TERMINAL_APPLY_OPERATION/1", keyed("TERMINAL_APPLY_OPERATION/1"), "countTerminal"},
    };
    for (const test::NamedMutation& row : rows) EXPECT_EQ(routeOf(row.mutate), row.expected) << row.fault;

    // These types are known in other versions, which shows that the lookup takes the whole key and
    // does not fall back to a neighbouring version.
    for (const std::string key : {"POS_ORDER/1", "SALE_RETURNS/3", "TRANSFER_RECEIPT/4", "PURCHASE_RECEIPT/1",
                                  "SOURCE_TRANSFER_EFFECT/1"}) {
        EXPECT_EQ(routeOf(keyed(key)), unknownKey(key));
    }
    // Owners outside the router judge their own keys.
    EXPECT_EQ(routeOf(keyed("CUSTOMER_PAYMENT/1")),
              "UnsupportedFeedOwner: Unsupported feed owner: Customer payment echo lacks its original Main operation");
    // These owners are the real ones from MainFeedServices and get an empty payload, so the
    // refusals carry their own wording.
    EXPECT_EQ(routeOf(keyed("BRANCH_PAYMENT_CONFIGURATION/1")), "FormatException: Unsupported payment policy feed");
    EXPECT_EQ(routeOf(keyed("STOCK_COUNT_ALLOCATION/1")), "FormatException: Unsupported Count inventory feed");
    EXPECT_EQ(routeOf(keyed("WASTE_OPERATION/1")), "FormatException: Expected string id");
    // Seven rows of the table above are accepted; the other changes are refused and leave the
    // revision alone.
    EXPECT_EQ(revision_, 7) << "no refused change stays applied";
}

TEST_F(FeedRouterTest, AnEchoGoesToTheOwnerOfItsCorrelatedEnvelope) {
    const std::string closure = envelopeOf("ORDER_CLOSURE/3", 1);
    const std::string saleReturn = envelopeOf("SALE_RETURN/2", 2);
    const std::string receipt = envelopeOf("PURCHASE_RECEIPT/4", 3);
    const std::string transferReceipt = envelopeOf("TRANSFER_RECEIPT/3", 4);
    const std::string customerPayment = envelopeOf("CUSTOMER_PAYMENT/1", 5);
    const std::string approval = envelopeOf("ORDER_APPROVAL/2", 6);
    const std::string directive = directiveEnvelope(7);
    // These three envelopes share one operation type and version, so only the actor can tell
    // waste, transfer and count apart.
    const std::string waste = envelopeOf("MAIN_COMMAND_APPLICATION/1", 8, "MAIN_WASTE_COMMAND");
    const std::string transfer = envelopeOf("MAIN_COMMAND_APPLICATION/1", 9, "MAIN_TRANSFER_COMMAND");
    const std::string count = envelopeOf("MAIN_COMMAND_APPLICATION/1", 10, "MAIN_COUNT_COMMAND");

    // The envelope can override a key's default route: STOCK_MOVEMENT/1 goes to countInventory
    // without one, but to sale under an approval. It can also take a route away, as for
    // STOCK_TRANSFER/1 under a count command. The id in upper case must find the same envelope.
    const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
        {"POS_ORDER/2", closure, "sale"},
        {"POS_ORDER/2", test::upperAscii(closure), "sale"},
        {"POS_ORDER/2", saleReturn, "paidReturn"},
        {"PURCHASE_RECEIPT/4", receipt, "receipt"},
        {"STOCK_MOVEMENT/3", transferReceipt, "transfer"},
        {"POS_ORDER/2", customerPayment, "UnsupportedFeedOwner: Unsupported feed owner: Business echo owner unsupported"},
        {"STOCK_MOVEMENT/1", approval, "sale"},
        {"BATCH_RECALL_LINE/1", directive, "recall"},
        {"INVENTORY_LOT/1", directive, "recall"},
        {"MAIN_COMMAND_APPLICATION/1", waste, "waste"},
        {"STOCK_MOVEMENT/1", waste, "waste"},
        {"MAIN_COMMAND_APPLICATION/1", transfer, "transferCommand"},
        {"BRANCH_BATCH_STOCK/1", transfer, "transferCommand"},
        {"MAIN_COMMAND_APPLICATION/1", count, "countApplication"},
        {"STOCK_TRANSFER/1", count, kNoCommandOwner},
    };
    for (const auto& [key, correlation, expected] : rows) {
        EXPECT_EQ(routeOf(keyed(key), correlation), expected) << key << " echoing " << correlation;
    }

    // An owner not built yet refuses as a key without owner does.
    const MainFeedRouter bare({});
    inJob([&](StorageTransaction& transaction) {
        const FeedTransaction feed(transaction);
        // The change is copied out because the page is a temporary that ends with this statement.
        const BranchChange change = feedPage(0, {feedChange(1, "POS_ORDER", "2", Json::object(), closure)}).changes()[0];
        // The closure envelope selects the sale route, which is empty in this router, so the
        // refusal names the key.
        EXPECT_EQ(refusalOf([&] { bare.businessFeed(change, feed); }), unknownKey("POS_ORDER/2"));
    });
}

// The outbox never rewrites an envelope; one damaged all the same routes nothing.
TEST_F(FeedRouterTest, AnEchoOfADamagedEnvelopeIsRefused) {
    const std::string closure = envelopeOf("ORDER_CLOSURE/3", 1);
    // The trigger blocks updates of outbox rows, so the damage below could not be written while it
    // exists.
    inJob([](StorageTransaction& transaction) { transaction.connection().exec("DROP TRIGGER immutable_outbox"); });
    // The damages build on one another: the first removes the type, and json_set then puts it back
    // as a number. The cut-off text must come last, because the JSON functions could not read it
    // afterwards. Its refusal comes from SQLite, not from the check of the type.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"json_remove(CAST(envelope AS TEXT),'$.operation_type')", "FormatException: Outbox envelope lacks its operation type"},
        {"json_set(CAST(envelope AS TEXT),'$.operation_type',3)", "FormatException: Outbox envelope lacks its operation type"},
        {"'{\"operation_type\":'", "SqliteError: malformed JSON"},
    };
    for (const auto& [damage, expected] : rows) {
        inJob([&](StorageTransaction& transaction) {
            // The envelope is cast back to a blob, the form in which it was stored.
            transaction.connection().exec("UPDATE local_outbox SET envelope=CAST(" + damage + " AS BLOB)");
        });
        EXPECT_EQ(routeOf(keyed("POS_ORDER/2"), closure), expected) << damage;
    }
}

TEST_F(FeedRouterTest, ASourceEffectOfThisBranchsLotIsKeptAsItsPayload) {
    const auto sourceKey = keyed("SOURCE_TRANSFER_EFFECT/2");
    const Json kept = sourceEffect(test::kLateLot);
    EXPECT_EQ(routeOf(sourceKey, std::nullopt, kept), "applied");
    // The kept text must equal the payload's wire form character for character, not just in
    // meaning.
    EXPECT_EQ(scalar("SELECT id||' '||raw_json FROM local_documents WHERE kind='SOURCE_TRANSFER_EFFECT'"),
              test::entityIdAt(1) + " " + WireJson::javascript(kept));

    // Each row spoils one thing in an otherwise acceptable effect, so the refusal can be traced to
    // it. The key is set first because routeOf starts from a "TEST" change. A foreign lot and an
    // unknown lot give the same refusal.
    const std::vector<test::NamedMutation> rows = {
        {"a tombstone", [&](Json& change) { sourceKey(change); change["operation"] = "TOMBSTONE"; },
         "UnsupportedFeedOwner: Unsupported feed owner: Source effect feed shape/scope unsupported"},
        {"another movement", [&](Json& change) { sourceKey(change); change["payload"]["id"] = test::countedId(3, 3); },
         "StateError: Source movement feed identity differs"},
        {"a lot of another branch's stock", [&](Json& change) { sourceKey(change); change["payload"]["inventory_lot_id"] = kForeignLot; },
         "StateError: Source feed lot ancestry differs"},
        {"an unknown lot", [&](Json& change) { sourceKey(change); change["payload"]["inventory_lot_id"] = test::countedId(9, 8); },
         "StateError: Source feed lot ancestry differs"},
        {"other buckets", [&](Json& change) { sourceKey(change); change["payload"]["to_bucket"] = "AVAILABLE"; },
         "FormatException: Original source transfer-out buckets required"},
    };
    for (const test::NamedMutation& row : rows) {
        // Every row is refused, so the revision stays at 1 and each fresh effect carries
        // entityIdAt(2), the id of its change.
        EXPECT_EQ(routeOf(row.mutate, std::nullopt, sourceEffect(test::kLateLot)), row.expected) << row.fault;
    }
}

}  // namespace
}  // namespace tovera
