// The Main's first count through a real runtime against the stateful fake
// cloud: started by a COUNT Full Sync, given its starting stock and sealed,
// with answers lost and edits refused on the way, then applied once approved
// and settled by the checkpoint that shows it finished.
#include <gtest/gtest.h>

#include "main_runtime/counts/count_fixtures.h"
#include "main_runtime/counts/initial_count_fixture.h"
#include "main_runtime/counts/starting_stock.h"
#include "main_runtime/counts/starting_stock_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/quote_builder.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera::test {
namespace {

const std::string kTabs = testUuid(760001);
const std::string kGauze = testUuid(760002);
const std::string kKnownBatch = testUuid(760003);
const std::string kGauzeBatch = testUuid(760004);
const std::string kStock = testUuid(760005);
const std::string kCustomer = testUuid(760006);

constexpr char kHeader[] = "product_name,local_name,batch_number,quantity,unit_cost,box_selling_price,expiry\n";

class CountRuntimeTest : public InitialCountTest {
protected:
    std::string record(int entry, const std::string& counted = "3") {
        const CountEntryRequest line({}, testUuid(761000 + entry), serviceVersion(), false, std::nullopt, counted,
                                     kStock);
        return errorOf(runTask(runtime_->recordCount(line)));
    }

    std::string recover() { return errorOf(runTask(runtime_->recoverCountEdits())); }

    // The count as the Main keeps it.
    Json keptCount() {
        return runTask(shared_->read([id = countId_](StorageTransaction& transaction) {
            auto row = transaction.connection().prepare(
                "SELECT raw_json FROM local_documents WHERE kind='STOCK_COUNT' AND id=?");
            row.bindText(1, id);
            return row.step() ? Json::parse(row.text(0)) : Json();
        }));
    }
};

StartingStockCatalogue shelf() {
    CatalogueRows rows;
    rows.ownProduct(kTabs, "Tabs", true, true)
        .batch(kKnownBatch, kTabs, "K1")
        .ownProduct(kGauze, "Gauze", false, false)
        .batch(kGauzeBatch, kGauze, nullptr, true);
    return rows.catalogue();
}

std::vector<Json> resolved(const std::string& csv) {
    int made = 0;
    return resolveStartingStock(StartingStockCsv::read(csv), shelf(), [&made] { return testUuid(762000 + ++made); });
}

std::vector<std::string> problemsOf(const std::string& csv) {
    std::vector<std::string> texts;
    try {
        resolved(csv);
    } catch (const StartingStockException& failure) {
        for (const StartingStockProblem& problem : failure.problems()) texts.push_back(problem.text());
    }
    return texts;
}

TEST_F(CountRuntimeTest, StartingStockIsPreviewedImportedAndSealedWithEachEditAppliedOnce) {
    EXPECT_EQ(errorOf(runTask(runtime_->readCount())), "none");
    EXPECT_EQ(keptCount().at("count_type"), "INITIAL");

    // The list with one bad row is refused with its problems before anything is sent.
    EXPECT_EQ(problemsOf(std::string(kHeader) + "Tabs,,K1,lots,10,15,2028-01-31\nGauze,,,4,2,3,\n"),
              (std::vector<std::string>{"Row 1: quantity: BAD_QUANTITY"}));
    const std::vector<Json> rows = resolved(std::string(kHeader) + "Tabs,,K1,6,10,15,2028-01-31\nGauze,,,4,2,3,\n");
    ASSERT_EQ(rows.size(), 2u);
    const CountInitializationSource source = CountInitializationSource::manual(rows);
    const CountInitializationPreview preview = runTask(runtime_->previewInitialization(source));
    EXPECT_EQ(preview.sourceHash(), source.contentHash());

    // The import is applied and its answer lost: nothing new passes until it is recovered.
    const std::string importId = testUuid(763001);
    counts_->deliverNext("import", FakeAnswer::Delivery::closeAfterRequest);
    EXPECT_NE(errorOf(runTask(runtime_->importInitialization(CountInitializationImport(importId, "1", source)))),
              "none");
    EXPECT_EQ(record(1), "Recover original uncertain Count edits before a new mutation");
    EXPECT_EQ(recover(), "none");
    EXPECT_EQ(counts_->applications(importId), 1);
    const Json sent = source.toJson().at("rows");
    EXPECT_EQ(runTask(runtime_->importedStartingStock()),
              (std::vector<std::vector<Json>>{std::vector<Json>(sent.begin(), sent.end())}));

    // The seal's answer is lost too; recovering keeps its identity and version.
    EXPECT_EQ(errorOf(runTask(runtime_->readCount())), "none");
    counts_->deliverNext("seal", FakeAnswer::Delivery::closeAfterRequest);
    EXPECT_NE(errorOf(runTask(runtime_->sealCount(testUuid(763002)))), "none");
    EXPECT_EQ(recover(), "none");
    EXPECT_EQ(counts_->count(countId_)->at("status"), "PENDING_REVIEW");
    EXPECT_EQ(counts_->statusesOf("seal"), (std::vector<int>{200, 200}));
    EXPECT_EQ(keptCount().at("status"), "PENDING_REVIEW");
    EXPECT_EQ(keptCount().at("lines").size(), 2u);

    // Approved, the count comes back as the command that establishes its items, applied inside a Full Sync.
    const Json command = counts_->approve(countId_, initialCountCommand(countId_, 2));
    const Json& decision = command.at("payload");
    const std::string commands = "/api/v1/sync/terminal-operations";
    branch_->requiredWork(commands, {command});
    // Once the Main's application is applied, the service echoes it, lists the command as acknowledged
    // and, from the next checkpoint on, shows the count confirmed and the day open again.
    std::optional<OperationEnvelope> application;
    branch_->echoWith([&](const OperationEnvelope& envelope) {
        if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION") return std::vector<Json>{};
        application = envelope;
        Json acknowledged = command;
        acknowledged["state"] = "ACKNOWLEDGED";
        branch_->requiredWork(commands, {acknowledged});
        return initialCountApplicationEchoes(scope(), countId_, decision, envelope);
    });
    moreCheckpointRows_ = [&] {
        if (!application) return std::map<std::string, std::vector<Json>>{};
        auto rows = confirmedInitialCountRows(scope(), {testUuid(764101), kOpening, testUuid(764102), "2025-03-01",
                                                        "2025-03-01T06:00:00Z"},
                                              countId_, decision, *application);
        rows.erase("inventory.business_day_openings");  // the checkpoint's usual opening is this day's
        rows["pos.customers"] = {
            {{"id", kCustomer}, {"pharmacy_id", scope().pharmacyId()}, {"name", "Walk-in"}, {"status", "ACTIVE"}}};
        return rows;
    };
    fullSync_->completeAt("2025-03-01T10:00:00Z");  // the day's sales need a synchronization of that day
    EXPECT_EQ(errorOf(runTask(runtime_->synchronize(FullSyncReason::user, testUuid(764001)))), "none");
    ASSERT_TRUE(application);
    EXPECT_EQ(branch_->uploadsOf(application->id()), 1);
    const std::string commandId = command.at("id").get<std::string>();
    const auto kept = [this](const std::string& sql) {
        return runTask(shared_->read([sql](StorageTransaction& transaction) {
            auto row = transaction.connection().prepare(sql);
            row.step();
            return row.text(0);
        }));
    };
    EXPECT_EQ(kept("SELECT count(*) FROM local_initialization_items WHERE command_id='" + commandId + "'"), "2");
    // Every echo was taken by the count's owner.
    EXPECT_EQ(branch_->acknowledged(), branch_->revision());
    EXPECT_EQ(kept("SELECT group_concat(kind,',') FROM (SELECT kind FROM local_documents WHERE kind IN "
                   "('MAIN_COMMAND_APPLICATION','TERMINAL_APPLY_OPERATION','STOCK_MOVEMENT') ORDER BY kind)"),
              "MAIN_COMMAND_APPLICATION,STOCK_MOVEMENT,STOCK_MOVEMENT,TERMINAL_APPLY_OPERATION");

    // The checkpoint after it proves the count finished: both gates are released with the stored proof.
    EXPECT_EQ(kept("SELECT group_concat(name,',') FROM local_business_gates"), "LEASE");
    EXPECT_EQ(kept("SELECT json_extract(raw_proof,'$.command_id')||' '||json_extract(raw_proof,'$.application_id') "
                   "FROM local_count_settlements WHERE count_id='" + countId_ + "'"),
              commandId + " " + application->id());

    // And the day sells again.
    const MainSaleContext context = runTask(runtime_->mainSaleContext());
    const CommercialOrder order = runTask(shared_->read([&](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(*shared_).snapshotInTransaction(transaction);
        return MainQuoteBuilder(catalogue, context.at())
            .order({.businessDate = context.businessDate(), .customerId = kCustomer, .orderId = testUuid(764201),
                    .orderNumber = std::nullopt, .orderType = "PICK_UP"},
                   {});
    }));
    EXPECT_EQ(errorOf(runTask(runtime_->execute([&]() -> QCoro::Task<void> {
                  co_await runtime_->orders().open(order, context, testUuid(764202));
              }))),
              "none");
}

TEST_F(CountRuntimeTest, ARefusedFirstLineIsRejectedWhileATimeoutOrLaterConflictStaysToRecover) {
    counts_->refuseNext("line", 422);
    EXPECT_NE(record(1), "none");
    EXPECT_EQ(record(1), "Rejected Count edit requires an explicit new request identity");
    EXPECT_EQ(record(2), "none");  // a rejected line blocks nothing

    counts_->refuseNext("line", 408);
    EXPECT_NE(record(3), "none");
    EXPECT_EQ(record(4), "Recover original uncertain Count edits before a new mutation");
    EXPECT_EQ(recover(), "none");
    EXPECT_EQ(counts_->applications(testUuid(761003)), 1);

    // Applied with the answer lost, then refused 409 on the retry: still only in doubt.
    counts_->deliverNext("line", FakeAnswer::Delivery::closeAfterRequest);
    EXPECT_NE(record(5, "7"), "none");
    counts_->refuseNext("line", 409);
    EXPECT_NE(recover(), "none");
    EXPECT_EQ(record(6), "Recover original uncertain Count edits before a new mutation");
    EXPECT_EQ(recover(), "none");
    EXPECT_EQ(counts_->applications(testUuid(761005)), 1);
    EXPECT_EQ(counts_->applications(testUuid(761001)), 0);
    EXPECT_EQ(counts_->count(countId_)->at("lines").at(0).at("counted_base_quantity"), "7.000000");
    EXPECT_EQ(record(6), "none");
}

}  // namespace
}  // namespace tovera::test
