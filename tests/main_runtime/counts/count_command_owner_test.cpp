#include "main_runtime/counts/count_command_owner.h"

#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/counts/count_fixtures.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/write_failures.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

const std::string kCount = testUuid(690001);
const std::string kCommand = testUuid(690002);
const FullSyncTechnicalPermit kPermit{testUuid(900), testUuid(901), 2};

class CountCommandOwnerTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        exec("INSERT INTO local_business_gates VALUES('LEASE','" + testUuid(901) + "')");
        runningFullSync(testUuid(900), testUuid(901));
        exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "')");
        owner_ = std::make_unique<CountCommandOwner>(
            *storage_,
            [this](std::string) -> QCoro::Task<StockCountReadback> {
                const MainStoreScope s = scope();
                co_return StockCountReadback(WireJson::javascript(detail_), s.pharmacyId(), s.branchId(),
                                             s.terminalId());
            },
            [this] { return testUuid(691000 + ++ids_); }, clock_);
        detail_ = {{"id", kCount},           {"count_type", "INITIAL"},       {"status", "PENDING_TERMINAL_APPLY"},
                   {"business_date", "2025-03-01"}, {"row_version", "4"},     {"pharmacy_id", scope().pharmacyId()},
                   {"branch_id", scope().branchId()}, {"terminal_id", scope().terminalId()},
                   {"workflow_version", 2},          {"lines", Json::array()}};
    }

    Json command(int version, const std::string& action, Json payload, const std::string& state = "PENDING") const {
        return test::countCommand(scope(), kCount, kCommand, version, action, std::move(payload), state);
    }

    Json cancel(const std::string& state = "PENDING") const {
        return command(1, "CANCEL", {{"lines", Json::array()}, {"allocations", Json::array()}}, state);
    }

    RemoteRequiredWork work(const Json& raw) const {
        return RemoteRequiredWork::command(WireJson::javascript(raw), scope(), true);
    }

    // The failure's text, or "applied" / "none".
    std::string applied(const Json& raw) {
        try {
            return runTask(owner_->applyCommand(work(raw), kPermit)) ? "applied" : "none";
        } catch (const RequestIntentConflict&) {
            return "RequestIntentConflict";
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
    }

    // The failure of a feed function over the change, or "projected".
    std::string fed(void (CountCommandOwner::*feed)(const BranchChange&, const FeedTransaction&) const,
                    const Json& change) {
        const BranchChange parsed = BranchChange::fromJson(change);
        try {
            runTask(storage_->serialized([&](StorageTransaction& transaction) {
                const FeedTransaction feeds(transaction);
                ((*owner_).*feed)(parsed, feeds);
                feeds.expire();
            }));
        } catch (const RequestIntentConflict&) {
            return "RequestIntentConflict";
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "projected";
    }

    test::SetMainClock clock_{"2025-03-01T10:00:00Z"};
    Json detail_;
    int ids_ = 0;
    std::unique_ptr<CountCommandOwner> owner_;
};

TEST_F(CountCommandOwnerTest, ACancellationCommitsOnceWithItsDocumentsAndNoStock) {
    detail_["status"] = "CANCELLED";
    EXPECT_EQ(applied(cancel()), "applied");
    EXPECT_EQ(applied(cancel("SENT")), "applied");  // answered from the stored result
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM local_effects"), 0);
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.local_state')||'|'||json_extract(raw_json,'$.action')||'|'||"
                     "json_array_length(json_extract(raw_json,'$.application.effects')) FROM local_documents "
                     "WHERE kind='COUNT_LOCAL_APPLICATION' AND id='" + kCommand + "'"),
              "APPLIED_PENDING_UPLOAD|CANCEL|0");
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.status') FROM local_documents WHERE kind='STOCK_COUNT'"),
              "CANCELLED");
}

TEST_F(CountCommandOwnerTest, RefusesWhatTheCountAndTheMainDoNotBear) {
    const Json initial = command(2, "APPLY", test::initialCountCommand(kCount, 1));
    Json foreign = initial;
    foreign["aggregate_type"] = "STOCK_TRANSFER";
    Json changedText = initial;
    changedText["payload_text"] = WireJson::javascript(cancel().at("payload"));
    Json expired = initial;
    expired["expires_at"] = "2025-03-01T10:00:00Z";
    struct Case {
        const char* name;
        Json command;
        std::function<void()> arrange;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"foreign", foreign, {}, "Foreign Count command identity/manifest"},
        {"payload text", changedText, {}, "Foreign Count command identity/manifest"},
        {"cancel with lines", command(1, "CANCEL", {{"lines", Json::array({1})}, {"allocations", Json::array()}}), {},
         "Count cancellation must have empty original effects"},
        {"version 3", command(3, "APPLY", test::initialCountCommand(kCount, 1)), {},
         "Count adjustment/initialization application owner is not implemented"},
        {"acknowledged", cancel("ACKNOWLEDGED"), {}, "none"},
        {"expired", expired, {}, "Count command expired"},
        {"still in review", initial, [this] { detail_["status"] = "PENDING_REVIEW"; },
         "Count command differs from authoritative decision"},
        {"not initial", initial, [this] { detail_["status"] = "PENDING_TERMINAL_APPLY", detail_["count_type"] = "FULL"; },
         "Only INITIAL can establish items"},
        {"gate", initial, [this] { exec("DELETE FROM local_business_gates WHERE name='COUNT'"); },
         "Count command is not the locally active exclusive Count"},
    };
    for (const Case& c : cases) {
        if (c.arrange) c.arrange();
        EXPECT_EQ(applied(c.command), c.expected) << c.name;
    }
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 0);
}

TEST_F(CountCommandOwnerTest, AnInitialApplyEstablishesItsItemsAndItsEchoesAreChecked) {
    const Json raw = command(2, "APPLY", test::initialCountCommand(kCount, 2));
    ASSERT_EQ(applied(raw), "applied");
    EXPECT_EQ(count("SELECT count(*) FROM local_initialization_items WHERE command_id='" + kCommand + "'"), 2);
    const std::string application = scalar("SELECT operation_id FROM local_outbox").value();

    const auto change = [&](const std::string& type, const std::string& entityId, Json payload) {
        return Json{{"id", testUuid(692000 + ++ids_)},
                    {"branch_id", scope().branchId()},
                    {"entity_type", type},
                    {"entity_id", entityId},
                    {"operation", "UPSERT"},
                    {"schema_version", "1"},
                    {"correlation_id", application},
                    {"branch_revision", std::to_string(ids_)},
                    {"created_at", "2025-03-01T10:05:00Z"},
                    {"payload", std::move(payload)}};
    };
    const Json applicationEcho = {{"command_id", kCommand},
                                  {"application_id", application},
                                  {"outcome", "APPLIED"},
                                  {"movement_ids", {test::initialMovementId(1), test::initialMovementId(2)}},
                                  {"applied_retry_count", 1}};
    EXPECT_EQ(fed(&CountCommandOwner::applyApplicationFeed, change("MAIN_COMMAND_APPLICATION", application, applicationEcho)),
              "RequestIntentConflict");  // applied in an earlier attempt than the one it was sent in
    Json later = applicationEcho;
    later["applied_retry_count"] = 2;
    EXPECT_EQ(fed(&CountCommandOwner::applyApplicationFeed, change("MAIN_COMMAND_APPLICATION", application, later)),
              "projected");

    const Json movement = {{"id", test::initialMovementId(1)},
                           {"pharmacy_id", scope().pharmacyId()},
                           {"inventory_lot_id", test::initialLotId(1)},
                           {"correlation_id", kCount},
                           {"sync_bundle_id", application},
                           {"movement_type", "COUNT_ADJUSTMENT_IN"},
                           {"from_bucket", "OUTSIDE"},
                           {"to_bucket", "PHYSICAL_ON_HAND"},
                           {"base_unit_quantity", "1.000000"},
                           {"occurred_at", "2025-03-01T10:00:00Z"}};
    EXPECT_EQ(fed(&CountCommandOwner::applyInventoryFeed, change("STOCK_MOVEMENT", test::initialMovementId(1), movement)),
              "projected");
    Json outBuckets = movement;
    outBuckets["from_bucket"] = "AVAILABLE";
    outBuckets["to_bucket"] = "OUTSIDE";
    EXPECT_EQ(fed(&CountCommandOwner::applyInventoryFeed, change("STOCK_MOVEMENT", test::initialMovementId(1), outBuckets)),
              "RequestIntentConflict");
    Json orphan = change("STOCK_MOVEMENT", test::initialMovementId(1), movement);
    orphan["correlation_id"] = testUuid(1);
    EXPECT_EQ(fed(&CountCommandOwner::applyInventoryFeed, orphan),
              "Unsupported feed owner: Inventory projection lacks original local Count application");
}

}  // namespace
}  // namespace tovera
