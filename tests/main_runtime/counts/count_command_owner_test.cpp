/*
 * Runs the count command owner against a real Main database, while its three outside dependencies
 * (the count readback, the failure report and the id source) are lambdas over fixture fields. A
 * test shapes the authoritative count in a JSON field and sends a command through the owner, then
 * compares the returned text and the rows left in the tables. The feed tests first apply an
 * initial count, because an echo is judged against what that application stored. The gates and the
 * running Full Sync must be in place before a command is applied.
 */
#include "main_runtime/counts/count_command_owner.h"

#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/counts/count_fixtures.h"
#include "main_runtime/retention/journal_compaction.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/write_failures.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_count_service.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

const std::string kCount = testUuid(690001);
const std::string kCommand = testUuid(690002);
// Uses the same two ids that SetUp gives to runningFullSync, the second of which also owns the
// LEASE gate, so the permit agrees with the sync that is running.
const FullSyncTechnicalPermit kPermit{testUuid(900), testUuid(901), 2};

class CountCommandOwnerTest : public test::WritePathTest {
protected:
    // The base SetUp comes first because exec and storage_ depend on it. The COUNT gate is given
    // to kCount here, so a test about a gate that is absent or held by another count has to change
    // that row itself.
    void SetUp() override {
        WritePathTest::SetUp();
        exec("INSERT INTO local_business_gates VALUES('LEASE','" + testUuid(901) + "')");
        runningFullSync(testUuid(900), testUuid(901));
        exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "')");
        // The callbacks capture this and read the fixture fields when they are called, not now. A
        // test can therefore change detail_, gateDuringRead_ or reportRefused_ after SetUp and the
        // next applyCommand sees it.
        owner_ = std::make_unique<CountCommandOwner>(
            *storage_,
            [this](std::string) -> QCoro::Task<StockCountReadback> {
                if (gateDuringRead_) {
                    // The gate is moved in a transaction of its own that is awaited before the
                    // readback is returned. When the owner receives the detail, the gate already
                    // names the other count, which is the race the last refusal case needs.
                    QCoro::Task<void> moving = storage_->serialized([owner = *gateDuringRead_](StorageTransaction& t) {
                        t.connection().prepare("UPDATE local_business_gates SET owner=? WHERE name='COUNT'").bindText(1, owner).run();
                    });
                    co_await std::move(moving);
                }
                const MainStoreScope s = scope();
                co_return StockCountReadback(WireJson::javascript(detail_), s.pharmacyId(), s.branchId(),
                                             s.terminalId());
            },
            [this](MainCommandFailureRequest request) -> QCoro::Task<MainCommandFailureResult> {
                // The report is recorded before the refusal is thrown, so reports_ counts attempts
                // to tell the service, including those that did not get through.
                reports_.push_back(request.toJson(scope().terminalId()));
                // A problem with status 0 and an empty body plays the service that cannot be
                // reached.
                if (reportRefused_) throw ProblemFailure(ProblemDetails::fromJson(0, Json::object()));
                co_return MainCommandFailureResult(
                    Json{{"id", request.id()}, {"state", "FAILED"}, {"retry_count", request.retryCount()}}, request);
            },
            [this] { return testUuid(691000 + ++ids_); }, clock_);
        // The starting detail is one that an INITIAL apply accepts: the right type, the right
        // status and this terminal's scope. Other tests change just the field they are about.
        detail_ = {{"id", kCount},           {"count_type", "INITIAL"},       {"status", "PENDING_TERMINAL_APPLY"},
                   {"business_date", "2025-03-01"}, {"row_version", "4"},     {"pharmacy_id", scope().pharmacyId()},
                   {"branch_id", scope().branchId()}, {"terminal_id", scope().terminalId()},
                   {"workflow_version", 2},          {"lines", Json::array()}};
    }

    // The count id and command id are fixed, so two calls describe the same command again and not
    // a second one. The tests use version 1 for a cancellation or a FULL count and version 2 for
    // an initial count.
    Json command(int version, const std::string& action, Json payload, const std::string& state = "PENDING") const {
        return test::countCommand(scope(), kCount, kCommand, version, action, std::move(payload), state);
    }

    Json cancel(const std::string& state = "PENDING") const {
        return command(1, "CANCEL", {{"lines", Json::array()}, {"allocations", Json::array()}}, state);
    }

    // The JSON is turned into text and handed over as text, so the command passes through the same
    // parsing as work that arrives in wire form.
    RemoteRequiredWork work(const Json& raw) const {
        return RemoteRequiredWork::command(WireJson::javascript(raw), scope(), true);
    }

    // The failure's text, or "applied" / "none".
    std::string applied(const Json& raw) {
        // An empty result is not a failure: the owner had nothing to do, and the text is "none". A
        // conflict is reported by its type name and other failures by their message, so one string
        // comparison covers each outcome.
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
        // Parsing stays outside the try. A change that cannot be parsed escapes and fails the
        // test, so it can't pass for a refusal by the feed function.
        const BranchChange parsed = BranchChange::fromJson(change);
        try {
            runTask(storage_->serialized([&](StorageTransaction& transaction) {
                const FeedTransaction feeds(transaction);
                ((*owner_).*feed)(parsed, feeds);
                // Reached only when the feed function accepted the change; a refusal leaves the
                // lambda by exception before this line.
                feeds.expire();
            }));
        } catch (const RequestIntentConflict&) {
            return "RequestIntentConflict";
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "projected";
    }

    // The fixed time matters to the expiry case, which sets expires_at to this same instant.
    test::SetMainClock clock_{"2025-03-01T10:00:00Z"};
    // Another count that takes the COUNT gate while the count's detail is read.
    std::optional<std::string> gateDuringRead_;
    Json detail_;
    // One counter serves the owner's new ids and the changes built by the tests. It is raised
    // before use, so the first owner id is testUuid(691001). Branch revisions taken from it rise
    // but need not start at 1.
    int ids_ = 0;
    // The failure reports the owner sent, and whether the service is out of reach for them.
    std::vector<Json> reports_;
    bool reportRefused_ = false;
    // Declared after the clock and the fields its callbacks use, so it is destroyed before them.
    std::unique_ptr<CountCommandOwner> owner_;
};

// An approved count whose line could never be applied is refused with the line, recorded and told to the service
// once; from then on the command is settled on this Main and writes nothing.
TEST_F(CountCommandOwnerTest, AnApprovedCountThatCanNeverApplyIsToldToTheServiceAndSettledWithoutStock) {
    const std::string stock = testUuid(690010);
    // The line asks for a variance of 100 (190 counted less 90 expected), but the command carries
    // no allocations to make it up. No later attempt can change that, which is why the refusal is
    // final.
    const Json line{{"id", testUuid(690011)},
                    {"branch_batch_stock_id", stock},
                    {"expected_base_quantity_snapshot", "90.000000"},
                    {"counted_base_quantity", "190.000000"},
                    {"variance_base_quantity", "100.000000"},
                    {"line_status", "COUNTED_POSITIVE"}};
    const Json raw = command(1, "APPLY", {{"lines", Json::array({line})}, {"allocations", Json::array()}});
    detail_["count_type"] = "FULL";
    // The refused stock is deliberately the second line. The expected position is 2, so positions
    // count from one, and the product and batch must come from the matching line, not the first.
    detail_["lines"] = Json::array({{{"branch_batch_stock_id", testUuid(690012)}},
                                    {{"branch_batch_stock_id", stock}, {"product_name", "Calmol"}, {"batch_number", "1001"}}});
    // The stored copy is written from detail_ as it is now, so both edits above have to come
    // before it.
    exec("INSERT INTO local_documents(kind,id,raw_json) VALUES('STOCK_COUNT','" + kCount + "','" +
         WireJson::javascript(detail_) + "')");
    // Gives back the refusal itself, because the test needs its line, reason and told flag and not
    // just its text. Nullopt means that applyCommand returned normally; a failure of another type
    // escapes and fails the test.
    const auto refusal = [&]() -> std::optional<CountNotApplied> {
        try {
            runTask(owner_->applyCommand(work(raw), kPermit));
        } catch (const CountNotApplied& refused) {
            return refused;
        }
        return std::nullopt;
    };

    // Out of reach, the service is not told: the refusal says so and the failure stays recorded.
    reportRefused_ = true;
    std::optional<CountNotApplied> first = refusal();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->told());
    ASSERT_TRUE(first->line());
    EXPECT_EQ(first->line()->position, 2);
    EXPECT_EQ(first->line()->product, "Calmol");
    EXPECT_EQ(first->line()->batch, "1001");
    EXPECT_EQ(first->reason(), "Count allocations do not replace exact target");
    EXPECT_EQ(first->businessDate(), "2025-03-01");
    // An untold refusal does not settle the command. Were it already prepared here, the next
    // attempt would not report it again.
    EXPECT_FALSE(runTask(owner_->prepared(kCommand)));

    // The next attempt tells it, with the same report.
    reportRefused_ = false;
    const std::optional<CountNotApplied> second = refusal();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->told());
    // Two reports for two attempts: the first was recorded although the service refused it. The
    // whole JSON must be equal, so the retry count may not move between the attempts.
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_.at(0), reports_.at(1));
    EXPECT_EQ(reports_.at(0).at("code"), "COUNT_NOT_APPLICABLE");
    EXPECT_EQ(reports_.at(0).at("message"), "Count allocations do not replace exact target");
    EXPECT_EQ(reports_.at(0).at("retry_count"), 2);

    // Told, the command is settled: no refusal, no report, no stock and nothing to upload.
    EXPECT_EQ(applied(raw), "none");
    EXPECT_TRUE(runTask(owner_->prepared(kCommand)));
    EXPECT_EQ(reports_.size(), 2u);
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM local_effects"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='COUNT_LOCAL_APPLICATION'"), 0);
}

TEST_F(CountCommandOwnerTest, ACancellationCommitsOnceWithItsDocumentsAndNoStock) {
    // A cancellation is checked against a count that is already CANCELLED, not one that waits to
    // be applied.
    detail_["status"] = "CANCELLED";
    EXPECT_EQ(applied(cancel()), "applied");
    EXPECT_EQ(applied(cancel("SENT")), "applied");  // answered from the stored result
    // One row after two calls: the second call, with the command in state SENT, queued no second
    // upload.
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM local_effects"), 0);
    // Joins three values of the stored application with bars so that one comparison checks them
    // all. The final 0 is the number of effects, as a cancellation moves no stock.
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.local_state')||'|'||json_extract(raw_json,'$.action')||'|'||"
                     "json_array_length(json_extract(raw_json,'$.application.effects')) FROM local_documents "
                     "WHERE kind='COUNT_LOCAL_APPLICATION' AND id='" + kCommand + "'"),
              "APPLIED_PENDING_UPLOAD|CANCEL|0");
    // The test stored no STOCK_COUNT document, so the one found here was written by the owner
    // along with the cancellation.
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.status') FROM local_documents WHERE kind='STOCK_COUNT'"),
              "CANCELLED");
}

TEST_F(CountCommandOwnerTest, RefusesWhatTheCountAndTheMainDoNotBear) {
    const Json initial = command(2, "APPLY", test::initialCountCommand(kCount, 1));
    Json foreign = initial;
    foreign["aggregate_type"] = "STOCK_TRANSFER";
    Json changedText = initial;
    // Only the text is replaced; the payload beside it remains that of the initial count. The two
    // then disagree, and the owner must refuse instead of choosing one.
    changedText["payload_text"] = WireJson::javascript(cancel().at("payload"));
    Json expired = initial;
    // Equal to the clock's time, not earlier, so the case fixes the boundary: a command is expired
    // at the very instant of expires_at.
    expired["expires_at"] = "2025-03-01T10:00:00Z";
    struct Case {
        const char* name;
        Json command;
        std::function<void()> arrange;
        const char* expected;
    };
    // The cases share one fixture and their arrangements add up, so the order matters. The "gate"
    // case, for example, still has the FULL type set before it, yet expects the gate message,
    // which shows that the gate is judged before the count type.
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
        {"gate moved while the count is read", initial,
         [this] {
             // Undoes the two earlier changes, the FULL type and the deleted gate. The command
             // would now be accepted, so only the move during the read can refuse it, and the
             // owner has to look at the gate again once the read is done.
             detail_["count_type"] = "INITIAL";
             exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "')");
             gateDuringRead_ = testUuid(690099);
         },
         "Count command is not the locally active exclusive Count"},
    };
    for (const Case& c : cases) {
        // Cases without an arrangement hold an empty function, and calling an empty std::function
        // throws.
        if (c.arrange) c.arrange();
        EXPECT_EQ(applied(c.command), c.expected) << c.name;
    }
    // Neither the refusals nor the acknowledged command, which gives "none", may have queued an
    // upload.
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 0);
}

TEST_F(CountCommandOwnerTest, AnInitialApplyEstablishesItsItemsAndItsEchoesAreChecked) {
    const Json raw = command(2, "APPLY", test::initialCountCommand(kCount, 2));
    ASSERT_EQ(applied(raw), "applied");
    EXPECT_EQ(count("SELECT count(*) FROM local_initialization_items WHERE command_id='" + kCommand + "'"), 2);
    // The owner chose this id while applying. The echoes have to carry it as their correlation id,
    // because that is how a change is matched to the local application.
    const std::string application = scalar("SELECT operation_id FROM local_outbox").value();

    const auto change = [&](const std::string& type, const std::string& entityId, Json payload) {
        // The braces are evaluated from left to right, so the counter is raised for the id and the
        // revision further down reads the same number: testUuid(692000 + n) goes with revision n.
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
    // Differs from the refused echo only in the retry count, 2 for 1, so that number alone decides
    // between conflict and projection.
    Json later = applicationEcho;
    later["applied_retry_count"] = 2;
    EXPECT_EQ(fed(&CountCommandOwner::applyApplicationFeed, change("MAIN_COMMAND_APPLICATION", application, later)),
              "projected");

    // Two correlations are in play: the payload's correlation_id names the count, while
    // sync_bundle_id and the change around it name the application's operation.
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
    // The buckets now describe stock going out while the type still says COUNT_ADJUSTMENT_IN, and
    // neither way matches the stored inward movement.
    Json outBuckets = movement;
    outBuckets["from_bucket"] = "AVAILABLE";
    outBuckets["to_bucket"] = "OUTSIDE";
    EXPECT_EQ(fed(&CountCommandOwner::applyInventoryFeed, change("STOCK_MOVEMENT", test::initialMovementId(1), outBuckets)),
              "RequestIntentConflict");
    Json orphan = change("STOCK_MOVEMENT", test::initialMovementId(1), movement);
    // With an operation this Main never applied there is nothing to compare against. The change is
    // refused as having no owner, which is a different answer from the conflict given for a known
    // application with other contents.
    orphan["correlation_id"] = testUuid(1);
    EXPECT_EQ(fed(&CountCommandOwner::applyInventoryFeed, orphan),
              "Unsupported feed owner: Inventory projection lacks original local Count application");
}

// An applied initial count of two products with the service's echoes of its application.
class CountEchoTest : public CountCommandOwnerTest {
protected:
    void SetUp() override {
        CountCommandOwnerTest::SetUp();
        const std::optional<StoredLocalResult> result =
            runTask(owner_->applyCommand(work(command(2, "APPLY", test::initialCountCommand(kCount, 2))), kPermit));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use result_
        // without checking it.
        ASSERT_TRUE(result);
        result_.emplace(*result);
        // Built by the same call as the applied command, so the echoes made from it describe
        // exactly what was applied.
        const Json decision = command(2, "APPLY", test::initialCountCommand(kCount, 2)).at("payload");
        for (const Json& echo : test::initialCountApplicationEchoes(scope(), kCount, decision, result->envelope())) {
            // These two types are left out because the echoes kept here are all fed to
            // applyInventoryFeed; the application echo has a feed function of its own.
            if (echo.at("entity_type") == "MAIN_COMMAND_APPLICATION" || echo.at("entity_type") == "TERMINAL_APPLY_OPERATION") {
                continue;
            }
            Json change{{"id", testUuid(693000 + ++ids_)},       {"branch_id", scope().branchId()},
                        {"operation", "UPSERT"},                  {"correlation_id", result->envelope().id()},
                        {"branch_revision", std::to_string(ids_)}, {"created_at", "2025-03-01T10:05:00Z"}};
            // The echo's own members are copied last and win over the envelope's where both have
            // the same key.
            for (const auto& [key, value] : echo.items()) change[key] = value;
            echoes_.push_back(std::move(change));
        }
    }

    // The echo of this type for the first product.
    Json echoOf(const std::string& type) const {
        // Returns a copy, so a case can damage it and leave echoes_ as it was for the next one.
        for (const Json& change : echoes_) {
            if (change.at("entity_type") == type) return change;
        }
        // A fatal assertion is possible only in a function that returns void, so this one records
        // the failure and still returns a value.
        ADD_FAILURE() << "no " << type << " echo";
        return Json::object();
    }

    std::string inventoryFed(const Json& change) { return fed(&CountCommandOwner::applyInventoryFeed, change); }

    std::optional<StoredLocalResult> result_;
    std::vector<Json> echoes_;
};

struct EchoCase {
    const char* type;
    const char* fault;
    // Must be set in every case, because the loop calls it without testing for an empty function.
    std::function<void(Json& change)> mutate;
    const char* expected;
};

// Changes one member of the echoed row.
std::function<void(Json&)> member(const char* key, Json value) {
    // The value is copied but the key is kept as a pointer, so callers pass string literals, which
    // live long enough.
    return [key, value](Json& change) { change["payload"][key] = value; };
}
// Sets the row's buckets to physical, hold, quarantine and available.
std::function<void(Json&)> buckets(const char* physical, const char* hold, const char* quarantine,
                                   const char* available) {
    return [=](Json& change) {
        Json& p = change["payload"];
        p["physical_on_hand_projection"] = physical;
        p["on_hold_projection"] = hold;
        p["quarantine_projection"] = quarantine;
        p["available_quantity"] = available;
    };
}
// Names another row of that type the count never touched.
std::function<void(Json&)> foreignRow(int n) {
    // Both ids change together. The row stays consistent in itself and is refused for being
    // unknown to the count, not because its two ids differ.
    return [n](Json& change) {
        change["entity_id"] = testUuid(n);
        change["payload"]["id"] = testUuid(n);
    };
}

TEST_F(CountEchoTest, TheLotStockAndAllocationEchoesMustBeWhatTheCountApplied) {
    ASSERT_EQ(echoes_.size(), 8u) << "a movement, an allocation and a lot per product and each stock";
    // The cases below keep pointers into this string, so it must outlive the list that holds them.
    const std::string invalid = "Invalid Count projection buckets";
    const std::vector<EchoCase> cases{
        {"INVENTORY_LOT", "another stock", member("branch_batch_stock_id", test::initialStockId(2)), "RequestIntentConflict"},
        {"INVENTORY_LOT", "another expiry", member("effective_expiry_date", "2030-11-16"), "RequestIntentConflict"},
        {"INVENTORY_LOT", "another precision", member("expiry_precision", "MONTH"), "RequestIntentConflict"},
        {"INVENTORY_LOT", "another printed expiry", member("original_expiry_value", "2030-11"), "RequestIntentConflict"},
        {"INVENTORY_LOT", "another cost", member("unit_acquisition_cost", "1.2600"), "RequestIntentConflict"},
        {"INVENTORY_LOT", "a lot the count did not touch", foreignRow(693901), "RequestIntentConflict"},
        {"INVENTORY_LOT", "held and quarantined, the rest available", buckets("3.000000", "1.000000", "1.000000", "1.000000"),
         "projected"},
        {"BRANCH_BATCH_STOCK", "held and quarantined, the rest available",
         buckets("3.000000", "1.000000", "1.000000", "1.000000"), "projected"},
        {"BRANCH_BATCH_STOCK", "another pharmacy", member("pharmacy_id", testUuid(693902)), "RequestIntentConflict"},
        {"BRANCH_BATCH_STOCK", "another branch", member("branch_id", testUuid(693903)), "RequestIntentConflict"},
        {"BRANCH_BATCH_STOCK", "another batch", member("manufacturing_batch_id", testUuid(693904)), "RequestIntentConflict"},
        {"BRANCH_BATCH_STOCK", "another price", member("box_selling_price", "12.6000"), "RequestIntentConflict"},
        {"BRANCH_BATCH_STOCK", "a stock the count did not touch", foreignRow(693905), "RequestIntentConflict"},
        {"STOCK_COUNT_ALLOCATION", "another lot", member("inventory_lot_id", test::initialLotId(2)), "RequestIntentConflict"},
        {"STOCK_COUNT_ALLOCATION", "another line", member("stock_count_line_id", test::initialLineId(2)),
         "RequestIntentConflict"},
        {"STOCK_COUNT_ALLOCATION", "another stock", member("branch_batch_stock_id", test::initialStockId(2)),
         "RequestIntentConflict"},
        {"STOCK_COUNT_ALLOCATION", "the other direction", member("direction", "OUT"), "RequestIntentConflict"},
        {"STOCK_COUNT_ALLOCATION", "an existing lot", member("is_new_lot", false), "RequestIntentConflict"},
        {"STOCK_COUNT_ALLOCATION", "another movement", member("adjustment_movement_id", test::initialMovementId(2)),
         "RequestIntentConflict"},
        {"STOCK_COUNT_ALLOCATION", "another quantity", member("allocated_base_quantity", "2.000000"),
         "RequestIntentConflict"},
        {"STOCK_COUNT_ALLOCATION", "the same quantity written otherwise", member("allocated_base_quantity", "1.0"),
         "projected"},
        {"STOCK_COUNT_ALLOCATION", "another pharmacy", member("pharmacy_id", testUuid(693906)), "RequestIntentConflict"},
        {"STOCK_COUNT_ALLOCATION", "another branch", member("branch_id", testUuid(693907)), "RequestIntentConflict"},
        {"STOCK_COUNT_ALLOCATION", "an allocation the count did not make", foreignRow(693908), "RequestIntentConflict"},
    };
    std::vector<EchoCase> all = cases;
    for (const char* type : {"INVENTORY_LOT", "BRANCH_BATCH_STOCK"}) {
        // Each bucket on its own, and negatives that still add up.
        for (const char* key :
             {"physical_on_hand_projection", "on_hold_projection", "quarantine_projection", "available_quantity"}) {
            // Physical stock must equal hold plus quarantine plus available. Changing one of the
            // four in a row that adds up breaks the sum, whichever it is. The accepted case above
            // shows that a full shift is allowed: 3 = 1 + 1 + 1.
            all.push_back({type, key, member(key, "0.500000"), invalid.c_str()});
        }
        all.push_back({type, "no row version", [](Json& c) { c["payload"].erase("row_version"); }, invalid.c_str()});
        // Here the sum holds, 1 = -1 + 1 + 1, so only a check of the sign can refuse it. The next
        // two cases move the minus to the other parts.
        all.push_back({type, "a negative hold", buckets("1.000000", "-1.000000", "1.000000", "1.000000"), invalid.c_str()});
        all.push_back(
            {type, "a negative quarantine", buckets("1.000000", "1.000000", "-1.000000", "1.000000"), invalid.c_str()});
        all.push_back(
            {type, "a negative availability", buckets("1.000000", "1.000000", "1.000000", "-1.000000"), invalid.c_str()});
    }
    for (const EchoCase& c : all) {
        Json change = echoOf(c.type);
        c.mutate(change);
        EXPECT_EQ(inventoryFed(change), c.expected) << c.type << ": " << c.fault;
    }
    // The untouched echoes are fed after all the refusals, which proves that the refused changes
    // left nothing behind that blocks the true ones.
    for (const Json& change : echoes_) {
        EXPECT_EQ(inventoryFed(change), "projected") << change.at("entity_type") << " " << change.at("entity_id");
    }
}

TEST_F(CountEchoTest, AMovementEchoedAfterCompactionIsCheckedAgainstItsProof) {
    // Compaction needs the command to be finished on both sides: an APPLIED receipt, and a
    // checkpoint and incorporated sequence that reach the command's local sequence.
    storeReceipt(*result_, "APPLIED");
    const std::string checkpoint = testUuid(693950);
    installCheckpoint(checkpoint, WireJson::javascript(test::sealedManifest(
                                      scope(), checkpoint, testUuid(693951), testUuid(693952), 0,
                                      result_->envelope().localSequence().toWire())));
    exec("UPDATE main_metadata SET incorporated_sequence='" + result_->envelope().localSequence().toWire() + "'");
    runTask(MainJournalCompactor(*storage_).compact());
    // Without this the checks below could still be answered from the live effects and would say
    // nothing about the proof.
    ASSERT_EQ(count("SELECT count(*) FROM local_effects"), 0);

    const Json movement = echoOf("STOCK_MOVEMENT");
    EXPECT_EQ(inventoryFed(movement), "projected");
    Json otherLot = movement;
    // The movement is the first product's and the lot the second's, so the proof must have kept
    // the lot and not merely the movement id.
    otherLot["payload"]["inventory_lot_id"] = test::initialLotId(2);
    EXPECT_EQ(inventoryFed(otherLot), "RequestIntentConflict");
    // The proof is stored under the movement's own id. Once it is gone, the echo that was accepted
    // a moment ago is refused.
    exec("DELETE FROM local_documents WHERE kind='LOCAL_COMPACTED_STOCK_EFFECT' AND id='" +
         movement.at("entity_id").get<std::string>() + "'");
    EXPECT_EQ(inventoryFed(movement), "RequestIntentConflict") << "a movement the Main holds no proof of";
}

}  // namespace
}  // namespace tovera
