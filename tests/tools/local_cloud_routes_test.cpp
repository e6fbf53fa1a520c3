/*
 * Runs requests of a pharmacy's Main and of its user accounts against a cloud assembled in memory,
 * and compares what both sides read back. LocalRoutes wires the services together: an upload goes
 * in through the bundle route, and the applied operation then settles transfers, wastes and
 * supplier returns held by other services. The checkpoint tests skip the routes and lay hand-made
 * envelopes over the seed with heldAfterUploads, while the credit tests use a smaller cloud of
 * their own. Ids come from countedId, where the same two numbers give the same id, so tests name
 * records in advance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "local_cloud/held_branch_sales.h"
#include "local_cloud/local_back_office.h"
#include "local_cloud/local_counts.h"
#include "local_cloud/local_credit.h"
#include "local_cloud/local_main_work.h"
#include "local_cloud/local_purchases.h"
#include "local_cloud/local_transfers.h"
#include "local_cloud/local_waste.h"
#include "features/supplier_returns/cloud_warehouse_supplier_returns.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/accounting/expenses.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/new_id.h"
#include "protocol/counts/count_policy.h"
#include "protocol/counts/count_requests.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/returns/supplier_return.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/sync/required_work.h"
#include "support/fake_accounting_credit.h"
#include "support/fake_cloud.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_main_login.h"
#include "support/seeded_back_office.h"
#include "support/seeded_main_database.h"
#include "support/seeded_pharmacy.h"
#include "transport/main_work_answers.h"

namespace tovera::test {
namespace local_routes {

// The services and the uploads take their ids from this one scope, so an envelope made here is
// addressed to the branch that the cloud holds.
MainStoreScope mainScope() { return SeededMainDatabase::scope(); }
// Whole units in the form the wire uses, so payloads and expectations do not spell out the
// decimals themselves.
std::string quantity(int units) { return Quantity(std::to_string(units)).toWire(); }

// The services of the local cloud beside the Main's day and the user account's work, wired as the program wires
// them, without a Main or a window: the Main's uploads reach them through the branch service's bundle route.
class LocalRoutes {
public:
    // Members are built in the order of their declarations below, whatever the order of this list.
    // Later ones are handed parts of earlier ones: transfers_ takes from userServices_, mainWork_,
    // office_ and seed_, and counts_ from five members. Moving a declaration up past something it
    // uses would pass on an object that is not built yet.
    LocalRoutes()
        : today_(pharmacyBusinessDate()),
          seed_(local::withSupplierPurchases(seededPharmacy())),
          branch_(cloud_, mainScope(), FakeMainLogin::kToken),
          fullSync_(cloud_, mainScope(), session_, FakeMainLogin::kToken),
          mainWork_(cloud_, branch_, mainScope(), session_, seed_),
          belowBackOffice_(cloud_.handler()),
          office_(cloud_, today_),
          userServices_(cloud_, office_, mainScope(), today_, seed_),
          transfers_(cloud_, userServices_.transfers(), mainWork_.receiving(), office_.humans(), seed_, mainScope()),
          waste_(userServices_.waste(), mainWork_.waste(),
                 [this] { return held(); }),
          supplierReturns_(office_.humans(), office_.supplierBooks(), [this] { return held(); }),
          mainCounts_(cloud_, belowBackOffice_),
          counts_(cloud_, branch_, fullSync_, mainWork_.counts(), office_.humans()) {
        // Gives the Full Sync service the same business date that the back office was built with,
        // so that a count's day and the books' day agree.
        fullSync_.workOn(today_.toString(Qt::ISODate).toStdString());
        // The three services are handed the same envelope whatever its type, so each has to pass
        // over operations that are not its own, such as an ORDER_APPROVAL reaching
        // supplierReturns_.
        mainWork_.followApplied([this](const OperationEnvelope& envelope) {
            transfers_.applied(envelope);
            waste_.applied(envelope);
            supplierReturns_.applied(envelope);
        });
        // Counts read the seed's stocks and lots as installed, without later uploads. The
        // receiving callback further down differs: it lays the uploads over the seed first.
        mainWork_.counts().holdStocks([this] { return seed_.records().kinds.at("inventory.branch_batch_stocks"); });
        mainWork_.counts().holdLots([this] { return seed_.records().kinds.at("inventory.inventory_lots"); });
        // `through` is the last sequence to take in, so a receipt can be worked out from the stock
        // as earlier uploads left it. With seed rows alone, a sale made before the receipt would
        // be missing from the stock echoed for it.
        mainWork_.receiving().holdStocks([this](std::int64_t through) {
            return local::heldAfterUploads(seed_, branch_.appliedEnvelopes(), through, waste_.writeOffs())
                .records()
                .kinds.at("inventory.branch_batch_stocks");
        });
        // One operation can concern both the day's work and a count, so both lists of changes are
        // joined into a single echo, the count's changes after the others.
        branch_.echoWith([this](const OperationEnvelope& envelope) {
            std::vector<Json> changes = mainWork_.changes(envelope);
            for (Json& change : counts_.changes(envelope)) changes.push_back(std::move(change));
            return changes;
        });
        // The owner signs in through the real login route, which works only once the back office
        // is on the cloud, hence last. The empty token argument sends no Authorization header. A
        // refused login whose JSON has no token leaves ownerToken_ empty, and the owner's later
        // requests then go out without a header too.
        ownerToken_ = Json::parse(send("POST", "/api/v1/identity/auth/login",
                                       {{"accountNumber", FakeHumanService::kAccountNumber},
                                        {"username", FakeHumanService::kOwnerName},
                                        {"password", FakeHumanService::kOwnerPassword}},
                                       "")
                                      .body)
                          .value("token", "");
    }

    // Hands the request straight to the cloud's handler, with no network between. A null `body`
    // leaves the request's body empty, while an empty object is written out as one; approvals and
    // dispatches of transfers pass Json::object() for that reason.
    FakeAnswer send(const std::string& method, const std::string& target, const Json& body, const std::string& token) {
        RecordedRequest request{.method = method, .target = target, .headers = {{"Content-Type", "application/json"}}};
        if (!token.empty()) request.headers.push_back({"Authorization", "Bearer " + token});
        if (!body.is_null()) request.body = WireJson::javascript(body);
        // The handler answers nothing when no service takes the request. Turning that into 599
        // keeps it apart from a 404 that a service gave on purpose, and makes body() fail with the
        // text shown here.
        return cloud_.handler()(request).value_or(FakeAnswer::text(599, "text/plain", "no route answered"));
    }
    FakeAnswer asMain(const std::string& method, const std::string& target, const Json& body = nullptr) {
        return send(method, target, body, FakeMainLogin::kToken);
    }
    FakeAnswer asOwner(const std::string& method, const std::string& target, const Json& body = nullptr) {
        return send(method, target, body, ownerToken_);
    }
    // The body of a 2xx answer; the test fails on any other.
    static Json body(const FakeAnswer& answer) {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. After a failure with a status of 300 or more the caller goes on with an empty
        // object: value() then gives its default, and at() throws.
        EXPECT_TRUE(answer.status >= 200 && answer.status < 300) << answer.status << " " << answer.body;
        return answer.status < 300 ? Json::parse(answer.body) : Json::object();
    }

    // The Main uploads one operation; the answer is the branch service's receipt.
    FakeAnswer upload(const std::string& type, const std::string& schema, const Json& payload) {
        // The counter supplies both the envelope's id and its sequence, so the uploads of one
        // cloud run 1, 2, 3 without a gap. It moves before the answer is known, so a refused
        // upload uses up its number as well.
        ++uploads_;
        const OperationEnvelope envelope = OperationEnvelope::create(
            countedId(0x7e, uploads_), mainScope().pharmacyId(), mainScope().branchId(), mainScope().terminalId(),
            ProtocolInt64::fromValue(uploads_), SupportedOperation::parse(type, schema), payload);
        // The body is the envelope's own bytes rather than a Json passed through send(), so the
        // service reads exactly what the envelope encoded.
        RecordedRequest request{.method = "POST",
                                .target = FakeBranchService::kBundles,
                                .headers = {{"Authorization", std::string("Bearer ") + FakeMainLogin::kToken}},
                                .body = envelope.wireBytes()};
        return cloud_.handler()(request).value_or(FakeAnswer::text(599, "text/plain", "no route answered"));
    }

    // The Main starts a FULL count on the proof of a Full Sync it ran for it; answers the count's id, and gives
    // the service's answer to the start to `answered` when asked.
    std::string startCount(Json* answered = nullptr) {
        // The steps follow one another: open the run, pause, capture a checkpoint, complete the
        // run with that checkpoint, then start the count naming the run. The run, its checkpoint
        // and the count share the number in runs_ under different prefixes, so runs_ has to move
        // here, before the other ids are made. A second call on the same cloud gets a fresh set.
        const std::string run = countedId(0x7a, ++runs_);
        const std::string runPath = std::string(FakeFullSyncService::kRuns) + "/" + run;
        body(asMain("POST", FakeFullSyncService::kRuns, {{"run_id", run}, {"reason", "COUNT"}, {"branch_id", mainScope().branchId()}}));
        body(asMain("POST", runPath + "/pause", {{"retry_count", 0}, {"last_committed_local_sequence", "0"}, {"in_flight_zero", true}}));
        // The manifest is kept because completing the run has to repeat its figures.
        const Json manifest = body(asMain("POST", FakeFullSyncService::kCapture,
                                          {{"checkpoint_id", countedId(0x7b, runs_)}, {"run_id", run}, {"after_sequence", "0"}}));
        // Hash, sequence and revision are copied from the manifest instead of being fixed, so the
        // completion describes the checkpoint just captured, also when uploads came before the
        // count.
        body(asMain("POST", runPath + "/complete",
                    {{"retry_count", 0},
                     {"checkpoint_id", countedId(0x7b, runs_)},
                     {"checkpoint_hash", manifest.at("hash")},
                     {"last_committed_local_sequence", manifest.at("server_sequence")},
                     {"last_applied_branch_revision", manifest.at("branch_revision")},
                     {"outbox_empty", true},
                     {"in_flight_zero", true},
                     {"required_updates_applied", true}}));
        const std::string countId = countedId(0x7c, runs_);
        // Naming the run in sync_run_id ties the count to the Full Sync completed above, so this
        // request has to come last.
        const Json started = body(asMain("POST", FakeFullSyncService::kCountStart,
                                         {{"branch_id", mainScope().branchId()}, {"count_id", countId}, {"count_type", "FULL"}, {"sync_run_id", run}}));
        if (answered != nullptr) *answered = started;
        return countId;
    }

    const SeededMainDatabase& seed() const { return seed_; }
    SeededBackOffice& office() { return office_; }
    local::LocalMainWork& mainWork() { return mainWork_; }
    const local::LocalBackOffice& userServices() const { return userServices_; }
    const FakeBranchService& branch() const { return branch_; }
    const FakeFullSyncService& fullSync() const { return fullSync_; }
    // Takes the first branch whose location type is WAREHOUSE, and answers an empty id if the
    // pharmacy has none.
    std::string warehouseId() {
        for (const FakeHumanService::Branch& each : office_.humans().branches()) {
            if (each.locationType == "WAREHOUSE") return each.id;
        }
        return {};
    }

private:
    // The branch as the service holds it now, all the Main's uploads taken in.
    SeededMainDatabase held() const {
        // Worked out from the seed again at each call, so no second copy of the branch has to be
        // kept in step with the uploads. It reads waste_, whose constructor is given a callback to
        // this method; that callback may therefore run only after waste_ is built.
        return local::heldAfterUploads(seed_, branch_.appliedEnvelopes(), branch_.appliedThrough(), waste_.writeOffs());
    }

    QDate today_;
    // The Main's session.
    std::string session_ = countedId(0x5e, 1);
    // Stays as installed: uploads are laid over a separate result in held(), so tests can compare
    // against the starting quantities through seed() at any moment.
    SeededMainDatabase seed_;
    FakeCloud cloud_;
    FakeBranchService branch_;
    FakeFullSyncService fullSync_;
    local::LocalMainWork mainWork_;
    // Has to stay declared above office_. It keeps the handler the cloud has before the back
    // office is built on it, and mainCounts_ is given this one beside the cloud.
    FakeCloud::Handler belowBackOffice_;
    SeededBackOffice office_;
    local::LocalBackOffice userServices_;
    local::LocalTransfers transfers_;
    local::LocalWaste waste_;
    local::MainSupplierReturns supplierReturns_;
    local::MainCountCalls mainCounts_;
    local::LocalCounts counts_;
    std::string ownerToken_;
    unsigned uploads_ = 0;
    unsigned runs_ = 0;
};

// ---- Paid-return preparations -------------------------------------------------------------------------------

const std::string kOrder = countedId(0x0d, 1);
const std::string kOrderLine = countedId(0x0d, 2);

// The Main approved an order of one line: three units for 10.00.
Json approvedOrder(const std::string& orderId, const std::string& lineId) {
    // Ten does not divide evenly by three at four decimals: 3 x 3.3333 is 9.9999. The line total,
    // not the unit price, is therefore what returns of the whole line have to add up to, and the
    // refund cases further down depend on the 0.0001 between the two.
    return {{"order", {{"id", orderId}, {"grand_total", Money("10").toWire()}}},
            {"status", "APPROVED"},
            {"lines", Json::array({{{"id", lineId},
                                    {"line_total", Money("10").toWire()},
                                    {"sale_quantity", quantity(3)},
                                    {"unit_price_snapshot", Money("3.3333").toWire()},
                                    {"discount_snapshot", nullptr},
                                    {"tax_snapshot", Json::array()}}})},
            {"allocations", Json::array()}};
}

// A paid-return intent of `units` of the order's line, under identities counted from `n`.
Json returnIntent(unsigned n, const std::string& orderId, int units) {
    // `n` separates one intent from the next: the intent, its return, its line, its allocation and
    // its movement get ids of their own. The line returned is kOrderLine throughout, whatever
    // `orderId` says, so successive intents of one order draw on the same three units.
    const Json allocation{{"id", countedId(0x1a, n)},
                          {"sale_allocation_id", countedId(0x1b, n)},
                          {"inventory_lot_id", kEarlyLot},
                          {"movement_id", countedId(0x1c, n)},
                          {"base_unit_quantity", quantity(units)}};
    return {{"id", countedId(0x1d, n)},
            {"originating_terminal_id", mainScope().terminalId()},
            {"original_order_id", orderId},
            {"return_id", countedId(0x1e, n)},
            {"event_id", countedId(0x1f, n)},
            {"correlation_id", countedId(0x2a, n)},
            {"created_by_user_id", countedId(0x2b, 1)},
            {"business_date", "2026-06-17"},
            {"refund_id", nullptr},
            {"refund_method", nullptr},
            {"lines", Json::array({{{"id", countedId(0x2c, n)},
                                    {"original_order_line_id", kOrderLine},
                                    {"sale_quantity", quantity(units)},
                                    {"allocations", Json::array({allocation})}}})}};
}

// The Main confirmed the prepared return and uploaded it.
Json returnUpload(const Json& intent) {
    // The upload points at the preparation by id and repeats neither units nor amounts, so the
    // service has to take those from what it prepared. An intent that was not prepared first would
    // leave it nothing to look up.
    return {{"preparation_id", intent.at("id")},
            {"confirmed_at", "2026-06-17T10:00:00Z"},
            {"movements", Json::array({{{"occurred_at", "2026-06-17T10:00:00Z"}}})},
            {"refund_completed_at", nullptr}};
}

// The earlier returns are made in the order of the fields: the applied ones first, then those that
// stop at the preparation, then the one asked about.
struct ReturnCase {
    const char* name;
    std::vector<int> applied;      // units of each earlier return the service applied
    std::vector<int> notUploaded;  // units of each earlier return prepared and never uploaded
    int asked;
    const char* refund;  // the line's refund, or none when the preparation is refused
};

TEST(LocalCloudRoutesTest, AReturnPreparationOffersWhatTheAppliedReturnsOfTheLineLeftAndRefusesMore) {
    for (const ReturnCase& given : {
             ReturnCase{"first unit", {}, {}, 1, "3.3333"},
             ReturnCase{"second unit after the first", {1}, {}, 1, "3.3334"},
             ReturnCase{"the last unit after two returns", {1, 1}, {}, 1, "3.3333"},
             ReturnCase{"the last unit after one return of two", {2}, {}, 1, "3.3333"},
             ReturnCase{"the whole line", {}, {}, 3, "10.00"},
             ReturnCase{"the whole line after a preparation never uploaded", {}, {2}, 3, "10.00"},
             ReturnCase{"two when one is left", {2}, {}, 2, nullptr},
             ReturnCase{"more than sold", {}, {}, 4, nullptr},
         }) {
        SCOPED_TRACE(given.name);
        // A cloud for each case, so that units returned in one case do not lower what the next has
        // left.
        LocalRoutes cloud;
        ASSERT_EQ(cloud.upload("ORDER_APPROVAL", "2", approvedOrder(kOrder, kOrderLine)).status, 201);
        unsigned n = 0;
        // The preparation comes before its upload, since the upload refers to it by id. `n` runs
        // on through both loops and the final question, so no two intents of a case share ids.
        for (int units : given.applied) {
            const Json intent = returnIntent(++n, kOrder, units);
            LocalRoutes::body(cloud.asMain("POST", FakeReturnService::kPreparations, intent));
            ASSERT_EQ(cloud.upload("SALE_RETURN", "2", returnUpload(intent)).status, 201);
        }
        // These stay prepared and hold nothing back: after two units prepared this way, the case
        // still expects all three to be offered for 10.00.
        for (int units : given.notUploaded) {
            LocalRoutes::body(cloud.asMain("POST", FakeReturnService::kPreparations, returnIntent(++n, kOrder, units)));
        }
        const FakeAnswer answer =
            cloud.asMain("POST", FakeReturnService::kPreparations, returnIntent(++n, kOrder, given.asked));
        // A refusal carries a code and no quote, so the case ends here, before the checks that
        // read one.
        if (given.refund == nullptr) {
            EXPECT_EQ(answer.status, 422) << answer.body;
            EXPECT_EQ(Json::parse(answer.body).value("code", ""), "RETURN_NOT_ALLOWED");
            continue;
        }
        const Json quote = LocalRoutes::body(answer).at("quote");
        ASSERT_EQ(quote.at("lines").size(), 1U);
        // Amounts are compared as units and not as text, so "10.00" in the table equals an answer
        // written with more decimals.
        EXPECT_EQ(Money(quote["lines"][0].at("line_total").get<std::string>()).units(), Money(given.refund).units());
        EXPECT_EQ(Money(quote.at("grand_total").get<std::string>()).units(), Money(given.refund).units());
    }
}

TEST(LocalCloudRoutesTest, AReturnOfAnOrderTheServiceNeverReceivedIsRefusedAsNotFound) {
    LocalRoutes cloud;
    // Another order was approved; the one asked for was not uploaded.
    ASSERT_EQ(cloud.upload("ORDER_APPROVAL", "2", approvedOrder(countedId(0x0d, 9), kOrderLine)).status, 201);
    // The order that was uploaded has a line with the very id asked for, kOrderLine. A 404 here
    // therefore shows that the lookup goes by the order's id, and that a matching line under
    // another order does not count.
    const FakeAnswer answer = cloud.asMain("POST", FakeReturnService::kPreparations, returnIntent(1, kOrder, 1));
    EXPECT_EQ(answer.status, 404) << answer.body;
    EXPECT_EQ(Json::parse(answer.body).value("code", ""), "ORDER_NOT_FOUND");
}

// ---- Shift counts -------------------------------------------------------------------------------------------

Json shiftCount(const std::string& shiftId, int revision, const std::string& counted) {
    // The day is cut from the first ten characters of the shift's id: "2026-06-17/shift-00001"
    // gives the date 2026-06-17, opening at 08:00 and closing at 18:00. The id must therefore
    // begin with an ISO date. Each revision makes a shift_count_id of its own, while shift_id
    // stays the same and ties the revisions together.
    return {{"shift_count_id", countedId(0x3a, static_cast<unsigned>(revision))},
            {"shift_id", shiftId},
            {"business_date", shiftId.substr(0, 10)},
            {"business_day_opening_id", countedId(0x3b, 1)},
            {"occurred_at", shiftId.substr(0, 10) + "T18:00:00Z"},
            {"expected_cash", Money("150").toWire()},
            {"counted_cash", Money(counted).toWire()},
            {"revision", revision},
            {"opened_at", shiftId.substr(0, 10) + "T08:00:00Z"},
            {"closed_at", shiftId.substr(0, 10) + "T18:00:00Z"},
            {"cash_taken", Money("0").toWire()},
            {"payouts", Money("0").toWire()}};
}

TEST(LocalCloudRoutesTest, AShiftCountTheMainUploadsIsListedOnItsDayAndAnOlderRevisionIsRejected) {
    LocalRoutes cloud;
    const std::string shift = "2026-06-17/shift-00001";
    ASSERT_EQ(cloud.upload("SHIFT_COUNT", "2", shiftCount(shift, 2, "148")).status, 201);
    // Revision 1 arrives after revision 2, as a late upload would. It counts 150 where the newer
    // one counted 148, so the check on the amount further down shows which of the two was kept.
    const FakeAnswer stale = cloud.upload("SHIFT_COUNT", "2", shiftCount(shift, 1, "150"));
    EXPECT_EQ(stale.status, 422);
    EXPECT_EQ(Json::parse(stale.body).value("error_code", ""), "STALE_SHIFT_COUNT_REVISION");
    // Reads the list for one day as the Main does; the date in the query is what separates the
    // filled day from the empty one below.
    const auto listed = [&](const std::string& day) {
        return LocalRoutes::body(cloud.asMain("GET", std::string(FakeShiftCountService::kShiftCounts) + "?business_date=" + day))
            .at("items");
    };
    const Json items = listed("2026-06-17");
    // One item, because a revision replaces or loses to another of its shift and is not listed
    // beside it.
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].at("revision"), 2);
    EXPECT_EQ(Money(items[0].at("counted_cash").get<std::string>()).units(), Money("148").units());
    EXPECT_TRUE(listed("2026-06-18").empty());
}

// ---- Counts -------------------------------------------------------------------------------------------------

std::string countPath(const std::string& countId, const std::string& rest = "") {
    // Puts no slash between the parts, so `rest` has to bring its own, as "/seal" does.
    return std::string(FakeCountService::kCounts) + countId + rest;
}

// The start answers the count without its lines, so the Main reads them with the count's detail, which lists the
// branch's stocks.
TEST(LocalCloudRoutesTest, ACountStartAnswersTheCountWithoutLinesAndItsDetailListsThem) {
    LocalRoutes cloud;
    Json started;
    const std::string countId = cloud.startCount(&started);
    EXPECT_EQ(started.value("id", ""), countId);
    EXPECT_EQ(started.value("status", ""), "DRAFT");
    EXPECT_FALSE(started.contains("lines")) << started.dump();
    const Json detail = LocalRoutes::body(cloud.asMain("GET", countPath(countId)));
    ASSERT_TRUE(detail.contains("lines"));
    // Nothing was uploaded before the count, so the seed's stocks are the whole branch and each
    // gives one line.
    EXPECT_EQ(detail.at("lines").size(), cloud.seed().records().kinds.at("inventory.branch_batch_stocks").size());
    // Without this, a count with no lines over a seed with no stocks would pass the comparison
    // above.
    EXPECT_FALSE(detail.at("lines").empty());
}

// The Main starts a FULL count, counts every line as expected but the first, a base unit short off one of its lots,
// and seals it; answers the count's id.
std::string sealedCount(LocalRoutes& cloud) {
    const std::string countId = cloud.startCount();
    const Json started = LocalRoutes::body(cloud.asMain("GET", countPath(countId)));
    // Saving a line answers a new row version, and the next entry has to send that one back. The
    // version read with the detail serves the first line alone, and the version from the last line
    // goes into the seal.
    std::string version = started.value("row_version", "");
    bool first = true;
    for (const Json& line : started.at("lines")) {
        const std::string stockId = line.value("branch_batch_stock_id", "");
        BigInteger counted = Quantity(line.value("expected_base_quantity_snapshot", "")).units();
        std::vector<Json> allocations;
        // std::exchange gives true on the first pass and false afterwards, so one line differs and
        // the rest keep their expected quantity and an empty list of allocations. Tests that
        // expect one variance line and one movement rely on this.
        if (std::exchange(first, false)) {
            // The unit missing from the line has to come off some lot, so the allocation takes "1"
            // OUT of the first lot found for this stock. The test on allocations.empty() stops a
            // second lot from being added, which would make two units go out for a difference of
            // one.
            counted -= Quantity("1").units();
            for (const Json& lot : cloud.seed().records().kinds.at("inventory.inventory_lots")) {
                if (lot.value("branch_batch_stock_id", "") == stockId && allocations.empty()) {
                    allocations.push_back(CountAllocationRequest::existing("OUT", lot.value("id", ""), "1").toJson());
                }
            }
        }
        const CountEntryRequest entry(allocations, newId(), version, false, std::nullopt, Quantity::fromUnits(counted).toWire(),
                                      stockId);
        // The entry is encoded by the request type itself and parsed back, because asMain takes a
        // Json and writes it out again.
        version = LocalRoutes::body(cloud.asMain("POST", countPath(countId, "/lines"), Json::parse(entry.rawJson())))
                      .value("row_version", "");
    }
    LocalRoutes::body(cloud.asMain("POST", countPath(countId, "/seal"), {{"expected_row_version", version}}));
    return countId;
}

// The count as a user account or the Main reads it.
StockCountReadback reviewed(const FakeAnswer& answer) {
    // EXPECT notes a wrong status together with its body and carries on, so the report still shows
    // the service's answer if the readback cannot be built from it.
    EXPECT_EQ(answer.status, 200) << answer.body;
    return StockCountReadback(answer.body, mainScope().pharmacyId(), mainScope().branchId(), mainScope().terminalId());
}

// Asks as the owner and filters by status on the service, so a count leaves this list as soon as a
// decision changes its status. The rows are read with the program's own PendingCount, which checks
// the shape of the list along the way.
std::vector<PendingCount> waitingForReview(LocalRoutes& cloud) {
    const std::string path = "/api/v1/inventory/branches/" + mainScope().branchId() + "/counts?status=PENDING_REVIEW";
    std::vector<PendingCount> waiting;
    const Json listed = LocalRoutes::body(cloud.asOwner("GET", path));
    for (const Json& row : listed.at("counts")) {
        waiting.emplace_back(row, mainScope().pharmacyId(), mainScope().branchId());
    }
    return waiting;
}

// The route and the status drive a case, and the decision's name labels it in a failure. An
// approval still waits for the Main to apply it, hence PENDING_TERMINAL_APPLY, while a cancelled
// count is CANCELLED at once.
struct DecisionCase {
    const char* decision;  // "APPROVE" or "CANCEL"
    const char* route;
    const char* status;
};

TEST(LocalCloudRoutesTest, ACountTheMainSealedWaitsForReviewInTheUserAccountAndTakesOneDecisionOfTheOwner) {
    for (const DecisionCase& given : {DecisionCase{"APPROVE", "/approve", "PENDING_TERMINAL_APPLY"},
                                      DecisionCase{"CANCEL", "/cancel", "CANCELLED"}}) {
        SCOPED_TRACE(given.decision);
        // A count takes one decision, so approving and cancelling need a cloud each.
        LocalRoutes cloud;
        const std::string countId = sealedCount(cloud);
        const std::vector<PendingCount> waiting = waitingForReview(cloud);
        ASSERT_EQ(waiting.size(), 1U);
        EXPECT_EQ(waiting[0].id(), countId);
        EXPECT_EQ(waiting[0].countType(), "FULL");
        // One line, since sealedCount() leaves the first line a unit short and counts the others
        // as expected.
        EXPECT_EQ(waiting[0].varianceLineCount(), 1);
        const StockCountReadback offered = reviewed(cloud.asOwner("GET", countPath(countId)));
        EXPECT_EQ(offered.status(), "PENDING_REVIEW");
        // The list's summary and the count's detail come from different routes, so their line
        // counts are checked against each other. The cast avoids comparing a signed number with an
        // unsigned one.
        EXPECT_EQ(static_cast<std::int64_t>(offered.lines().size()), waiting[0].lineCount());
        EXPECT_FALSE(offered.lines().empty());

        // Only a user account that reviews counts decides, and only with its own token.
        const Json decision{{"expected_row_version", offered.rowVersion().toWire()}};
        // Signs in a real staff account, so that its refusal comes from what the account may do
        // and not from a token nobody issued.
        const std::string staff = Json::parse(cloud.send("POST", "/api/v1/identity/auth/login",
                                                         {{"accountNumber", FakeHumanService::kAccountNumber},
                                                          {"username", SeededBackOffice::kStaffName},
                                                          {"password", SeededBackOffice::kStaffPassword}},
                                                         "")
                                                  .body)
                                      .value("token", "");
        // The two refusals differ: 401 for a token the service does not know, 403 for a valid
        // account without the right to review. Both hold for reading the count as well as for
        // deciding it.
        for (const auto& [token, status] : {std::pair<std::string, int>{"not-a-token", 401}, {staff, 403}}) {
            EXPECT_EQ(cloud.send("GET", countPath(countId), nullptr, token).status, status) << token;
            EXPECT_EQ(cloud.send("POST", countPath(countId, given.route), decision, token).status, status) << token;
        }
        // The Main reads its count, but does not decide it.
        const FakeAnswer byMain = cloud.asMain("POST", countPath(countId, given.route), decision);
        // The Main's token is known to its own routes but is no user account's token, so the
        // answer is 401, as for a stranger, and not 403.
        EXPECT_EQ(byMain.status, 401) << byMain.body;
        // Reads the count again after the refused attempts. Had one of them gone through, the
        // status would have moved and the version in `decision` would no longer fit.
        EXPECT_EQ(reviewed(cloud.asOwner("GET", countPath(countId))).status(), "PENDING_REVIEW");

        const StockCountReadback decided = reviewed(cloud.asOwner("POST", countPath(countId, given.route), decision));
        EXPECT_EQ(decided.status(), given.status);
        // The version has to grow with the decision, because that is what lets the service tell a
        // repeated request from a new one.
        EXPECT_GT(decided.rowVersion().value(), offered.rowVersion().value());
        // The same decision sent again, or the other one at the new version, is refused and changes nothing.
        EXPECT_EQ(cloud.asOwner("POST", countPath(countId, given.route), decision).status, 409);
        // These requests carry the current version, so a 409 here rests on the count being decided
        // already and not on an outdated version. The request just above covers the outdated one.
        for (const char* other : {"/approve", "/cancel"}) {
            EXPECT_EQ(cloud.asOwner("POST", countPath(countId, other), {{"expected_row_version", decided.rowVersion().toWire()}}).status, 409)
                << other;
        }
        // Both sides read the same status after the refusals, the owner here and the Main next,
        // and the count is gone from the waiting list.
        EXPECT_EQ(reviewed(cloud.asOwner("GET", countPath(countId))).status(), given.status);
        EXPECT_EQ(reviewed(cloud.asMain("GET", countPath(countId))).status(), given.status);
        EXPECT_TRUE(waitingForReview(cloud).empty());
    }
}

// The Main's terminal operations, read the way the Main reads them: the pending list, then each by id.
std::vector<RemoteRequiredWork> terminalOperations(LocalRoutes& cloud, const std::optional<std::string>& after = std::nullopt) {
    // `after` is the id of the last operation already read; without it the list starts from the
    // beginning. The answer goes through MainWorkAnswers with the Main's scope, so the test reads
    // it with the code the Main itself uses.
    std::string target = std::string(FakeMainWasteService::kTerminalOperations) + "?terminal_id=" + mainScope().terminalId();
    if (after) target += "&after_id=" + *after;
    const FakeAnswer answer = cloud.asMain("GET", target);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return MainWorkAnswers::commands(answer.body, mainScope());
}

// A cancellation is also a command the Main has to apply, but with nothing to move. An approval
// moves one lot, because the sealed count is one unit off in one line.
struct ApplicationCase {
    const char* route;
    const char* status;  // of the count once the Main applied its command
    std::size_t moves;   // the command's allocations, each a movement of the application
};

// Puts a count command and a waste command into the Main's list together, then applies the count
// alone. The waste is there to show two things: that the list joins the work of two services, and
// that settling one command leaves the other pending.
TEST(LocalCloudRoutesTest, TheOwnersDecisionIsOneCountCommandBesideTheWastesAndItsApplicationSettlesTheCount) {
    for (const ApplicationCase& given : {ApplicationCase{"/approve", "CONFIRMED", 1}, ApplicationCase{"/cancel", "CANCELLED", 0}}) {
        SCOPED_TRACE(given.route);
        LocalRoutes cloud;
        const std::string countId = sealedCount(cloud);
        const StockCountReadback offered = reviewed(cloud.asOwner("GET", countPath(countId)));
        // The readback is not kept; the call is there because reviewed() fails the test when the
        // decision is refused.
        reviewed(cloud.asOwner("POST", countPath(countId, given.route), {{"expected_row_version", offered.rowVersion().toWire()}}));
        // A Waste confirmed in the user account at the same time.
        const Json lots = LocalRoutes::body(
            cloud.asOwner("GET", "/api/v1/inventory/branches/" + mainScope().branchId() + "/lots?batch=1001"));
        // Takes the first lot of the batch, as any one of them will do here; which of the Main's
        // lots a waste falls on is checked in the waste test.
        const Json waste = LocalRoutes::body(cloud.asOwner("POST", "/api/v1/inventory/waste",
                                                           {{"pharmacy_id", cloud.office().humans().pharmacyId()},
                                                            {"branch_id", mainScope().branchId()},
                                                            {"inventory_lot_id", lots.at("items").at(0).at("inventory_lot_id")},
                                                            {"base_unit_quantity", quantity(1)},
                                                            {"reason_code", "DAMAGED"}}));
        // Confirming answers the id of the command made for the Main, which is kept to recognise
        // the waste's row at the end.
        const std::string wasteCommand =
            LocalRoutes::body(cloud.asOwner("POST", "/api/v1/inventory/waste/" + waste.value("id", "") + "/confirm",
                                            {{"request_id", countedId(0x6c, 1)}}))
                .value("command_id", "");

        const std::vector<RemoteRequiredWork> listed = terminalOperations(cloud);
        // A multiset, so a second COUNT or WASTE command would show up where a set would hide it.
        std::multiset<std::string> kinds;
        std::optional<RemoteRequiredWork> countCommand;
        for (const RemoteRequiredWork& each : listed) {
            kinds.insert(each.operationType());
            if (each.operationType() == "COUNT") countCommand = each;
        }
        EXPECT_EQ(kinds, (std::multiset<std::string>{"COUNT", "WASTE"}));
        ASSERT_TRUE(countCommand.has_value());
        // Past the first, only the rest; past the last, nothing.
        EXPECT_EQ(terminalOperations(cloud, listed.front().id()).size(), listed.size() - 1);
        EXPECT_TRUE(terminalOperations(cloud, listed.back().id()).empty());
        // The identity of an operation read alone must equal the one from the list, so the Main
        // can take either as the same piece of work.
        for (const RemoteRequiredWork& each : listed) {
            const FakeAnswer read = cloud.asMain("GET", std::string(FakeMainWasteService::kTerminalOperations) + "/" + each.id());
            ASSERT_EQ(read.status, 200) << read.body;
            EXPECT_EQ(MainWorkAnswers::command(read.body, mainScope(), each.id()).identityText(), each.identityText());
        }

        // The payload travels as text inside the command and has to be parsed a second time.
        const Json decision = Json::parse(*countCommand->payloadText());
        // The decision names a movement id for each allocation, and the Main reports an effect
        // under that same id. One allocation gives one effect; a cancelled count has no
        // allocations and reports an empty list.
        Json effects = Json::array();
        for (const Json& allocation : decision.at("allocations")) {
            effects.push_back({{"movement_id", allocation.at("movement_id")}, {"occurred_at", "2026-06-17T12:00:00Z"}});
        }
        EXPECT_EQ(effects.size(), given.moves);
        // The application repeats the command's id, payload version and payload hash, which shows
        // the service which exact content the Main applied. All three come from the command just
        // read and not from constants.
        ASSERT_EQ(cloud.upload("MAIN_COMMAND_APPLICATION", "1",
                               {{"command_id", countCommand->id()},
                                {"payload_version", countCommand->payloadVersion()},
                                {"payload_hash", countCommand->payloadHash()},
                                {"expected_retry_count", 0},
                                {"applied_at", "2026-06-17T12:00:00Z"},
                                {"effects", effects}})
                      .status,
                  201);
        // An approved count becomes CONFIRMED only now, after the Main has applied it. The
        // cancelled one was CANCELLED from the decision on and has to stay so.
        EXPECT_EQ(reviewed(cloud.asMain("GET", countPath(countId))).status(), given.status);
        EXPECT_EQ(reviewed(cloud.asOwner("GET", countPath(countId))).status(), given.status);
        std::map<std::string, std::string> states;
        for (const RemoteRequiredWork& each : terminalOperations(cloud)) {
            // A map would quietly drop a second row with the same id, so the result of emplace is
            // checked to catch an operation listed twice.
            EXPECT_TRUE(states.emplace(each.id(), each.state()).second) << each.id() << " listed twice";
        }
        // The settled command remains in the list as ACKNOWLEDGED, so the expected map holds two
        // entries and not one.
        EXPECT_EQ(states, (std::map<std::string, std::string>{{countCommand->id(), "ACKNOWLEDGED"}, {wasteCommand, "PENDING"}}));
        // The branch's day, locked for the count, opens again.
        EXPECT_EQ(cloud.fullSync().branchDay()->value("state", ""), "OPEN");
    }
}

// ---- Suppliers ----------------------------------------------------------------------------------------------

TEST(LocalCloudRoutesTest, TheSeededSupplierHasAConfirmedReceiptOfTheLotsOfTheThreeProductsBoughtFromIt) {
    // Builds the same seed as LocalRoutes does, without a cloud, since the claim is about the
    // records alone.
    const SeededMainDatabase seed = local::withSupplierPurchases(seededPharmacy());
    const auto& kinds = seed.records().kinds;
    const local::LocalSupplier& supplier = local::localSupplier();
    ASSERT_EQ(kinds.at("inventory.suppliers").size(), 1U);
    EXPECT_EQ(kinds.at("inventory.suppliers")[0].at("display_name"), supplier.name);
    ASSERT_EQ(kinds.at("inventory.purchase_receipts").size(), 1U);
    const Json& receipt = kinds.at("inventory.purchase_receipts")[0];
    EXPECT_EQ(receipt.at("supplier_id"), supplier.id);
    EXPECT_EQ(receipt.at("status"), "CONFIRMED");
    // Every lot of each product bought, and no other, is on the receipt.
    std::set<std::string> stocks;
    // Lots refer to a stock and not to a product, so the products are turned into their stock ids
    // first. The size of 3 below also shows that no two of the products share a stock, which would
    // make the set smaller.
    for (const ShelfProduct* product : local::boughtFromSupplier()) stocks.insert(product->stockId);
    ASSERT_EQ(stocks.size(), 3U);
    // Both sides are multisets, so a lot that stands on two receipt lines fails the comparison, as
    // does one left out or one of a product not bought here.
    std::multiset<std::string> expected;
    for (const Json& lot : kinds.at("inventory.inventory_lots")) {
        if (stocks.contains(lot.at("branch_batch_stock_id").get<std::string>())) expected.insert(lot.at("id").get<std::string>());
    }
    std::multiset<std::string> received;
    for (const Json& line : kinds.at("inventory.purchase_receipt_lines")) {
        EXPECT_EQ(line.at("purchase_receipt_id"), receipt.at("id"));
        received.insert(line.at("inventory_lot_id").get<std::string>());
    }
    // Guards the comparison below, which two empty sets would pass.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(received, expected);
    for (const ShelfProduct* product : local::boughtFromSupplier()) EXPECT_FALSE(product->nearExpiry) << product->name;
}

// One list of the pharmacy's suppliers: what the Main adds is on the owner's list, and what either adds is in the
// checkpoint of a later setup, once however often it was sent.
TEST(LocalCloudRoutesTest, ASupplierTheMainOrTheOwnerAddsIsOnTheOwnersListAndInTheCheckpointOfALaterSetupOnce) {
    LocalRoutes cloud;
    // `n` decides the request's id, and the service uses that id for the supplier as well. Calling
    // this twice with the same `n` therefore repeats a request, while another `n` makes another
    // supplier.
    const auto add = [&cloud](unsigned n, const char* name) {
        return LocalRoutes::body(cloud.asMain("POST", "/api/v1/inventory/suppliers",
                                              {{"request_id", countedId(0x4a, n)},
                                               {"pharmacy_id", mainScope().pharmacyId()},
                                               {"legal_name", name},
                                               {"phone", "0100000000"}}));
    };
    const Json added = add(1, "Delta Drugs");
    EXPECT_EQ(added.value("id", ""), countedId(0x4a, 1));
    EXPECT_EQ(added.value("display_name", ""), "Delta Drugs");
    // The answer was lost and the Main asks again: the same supplier, not a second one.
    EXPECT_EQ(add(1, "Delta Drugs").value("id", ""), added.value("id", ""));
    add(2, "Sinai Medical");
    // The owner adds under the same scheme of ids as the Main, with a number not used above, so
    // the three additions stay apart.
    const std::string owners = countedId(0x4a, 3);
    LocalRoutes::body(cloud.asOwner("POST", "/api/v1/inventory/suppliers",
                                    {{"request_id", owners}, {"pharmacy_id", mainScope().pharmacyId()}, {"legal_name", "Cairo Medical"}}));

    std::multiset<std::string> listed;
    // This route answers a bare array, without an "items" field around it. The limit leaves ample
    // room for the five suppliers expected.
    for (const Json& row : LocalRoutes::body(cloud.asOwner("GET", "/api/v1/inventory/suppliers?limit=200"))) {
        listed.insert(row.value("id", "") + " " + row.value("display_name", ""));
    }
    // Two suppliers of the books and three additions. Id and name are joined into one text, so a
    // right name under a wrong id fails too, and the repeated request would show as a second Delta
    // Drugs.
    EXPECT_EQ(listed, (std::multiset<std::string>{std::string(SeededBackOffice::kNilePharma) + " Nile Pharma",
                                                  std::string(SeededBackOffice::kDeltaMedical) + " Delta Medical",
                                                  countedId(0x4a, 1) + " Delta Drugs", countedId(0x4a, 2) + " Sinai Medical",
                                                  owners + " Cairo Medical"}));
    std::multiset<std::string> held;
    // held() lays the suppliers known to the service over the seed, as the checkpoint of a Main
    // set up later would carry them. The seed itself has one supplier.
    const SeededMainDatabase checkpoint = cloud.userServices().suppliers().held(cloud.seed());
    for (const Json& row : checkpoint.records().kinds.at("inventory.suppliers")) {
        EXPECT_EQ(row.value("status", ""), "ACTIVE");
        EXPECT_EQ(row.value("pharmacy_id", ""), mainScope().pharmacyId());
        held.insert(row.value("id", "") + " " + row.value("display_name", ""));
    }
    // Comparing with `listed` and not with a second written list keeps the owner's view and the
    // checkpoint bound to each other, repeats included.
    EXPECT_EQ(held, listed);
}

// ---- Supplier returns ---------------------------------------------------------------------------------------

// The lots of a shelf product, as the Main installed them.
std::vector<Json> lotsOf(const SeededMainDatabase& seed, const ShelfProduct& product) {
    // Keeps the seed's order, which matters to the supplier return test: it compares the lots with
    // the return's lines by position.
    std::vector<Json> lots;
    for (const Json& lot : seed.records().kinds.at("inventory.inventory_lots")) {
        if (lot.value("branch_batch_stock_id", "") == product.stockId) lots.push_back(lot);
    }
    return lots;
}

// The Main's return `n` to the supplier of `units` base units of each lot, from `bucket`, at each lot's cost.
Json supplierReturn(unsigned n, const std::string& supplierId, const std::vector<Json>& lots, int units, const char* bucket,
                    const Json& notes) {
    // Line and movement ids count from ten times `n`: return 1 uses 10, 11 and so on, return 2
    // starts at 20. A return may therefore hold up to ten lots before its ids would meet those of
    // the next.
    Json lines = Json::array();
    for (const Json& lot : lots) {
        lines.push_back({{"id", countedId(0x4c, 10 * n + lines.size())},
                         {"movement_id", countedId(0x4d, 10 * n + lines.size())},
                         {"inventory_lot_id", lot.at("id")},
                         {"from_bucket", bucket},
                         {"base_unit_quantity", quantity(units)},
                         {"unit_cost_snapshot", lot.at("unit_acquisition_cost")}});
    }
    // `n` also becomes one digit of the time and of the number, so return 2 is
    // SR-CAI01-260617-0002 at 12:00. It has to stay a single digit for the time to be valid.
    return {{"supplier_return_id", countedId(0x4b, n)},
            {"supplier_id", supplierId},
            {"return_number", "SR-CAI01-260617-000" + std::to_string(n)},
            {"notes", notes},
            {"originating_terminal_id", mainScope().terminalId()},
            {"occurred_at", "2026-06-17T1" + std::to_string(n) + ":00:00Z"},
            {"business_date", "2026-06-17"},
            {"business_day_opening_id", countedId(0x3b, 1)},
            {"lines", lines}};
}

TEST(LocalCloudRoutesTest, AReturnToASupplierTheMainUploadsIsAmongItsBranchsSupplierReturnsInTheUserAccount) {
    LocalRoutes cloud;
    const std::vector<const ShelfProduct*> bought = local::boughtFromSupplier();
    const std::vector<Json> first = lotsOf(cloud.seed(), *bought[0]);
    const std::vector<Json> second = lotsOf(cloud.seed(), *bought[1]);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // The first return takes two units of each lot of one product, from AVAILABLE and with a note.
    // The second differs in supplier, product, bucket and number of lots and has no note, so
    // fields mixed up between the two would show.
    ASSERT_EQ(cloud.upload("SUPPLIER_RETURN", "1", supplierReturn(1, local::localSupplier().id, first, 2, "AVAILABLE", "Broken seals")).status,
              201);
    ASSERT_EQ(cloud.upload("SUPPLIER_RETURN", "1",
                           supplierReturn(2, SeededBackOffice::kDeltaMedical, {second.front()}, 1, "QUARANTINE", nullptr))
                  .status,
              201);
    // Another upload is no return.
    ASSERT_EQ(cloud.upload("ORDER_APPROVAL", "2", approvedOrder(kOrder, kOrderLine)).status, 201);

    // Reads the rows with the program's own supplierReturnFromServer, so the test covers what the
    // user account makes of the answer as well as the answer.
    const auto returns = [&cloud](const std::string& query) {
        const Json rows = LocalRoutes::body(cloud.asOwner("GET", "/api/v1/inventory/supplier-returns" + query));
        std::vector<SupplierReturnRecord> records;
        for (const Json& row : rows) records.push_back(supplierReturnFromServer(row));
        return records;
    };
    // In the order the service took them in.
    const std::vector<SupplierReturnRecord> listed = returns("");
    // Three uploads went in and two records come out, which shows that the order approval was
    // passed over.
    ASSERT_EQ(listed.size(), 2U);
    std::string branchName;
    // The upload carries no branch name, so the expected one is looked up in the user accounts'
    // list of branches.
    for (const FakeHumanService::Branch& branch : cloud.office().humans().branches()) {
        if (branch.id == mainScope().branchId()) branchName = branch.name;
    }
    const SupplierReturnRecord& later = listed[1];
    EXPECT_EQ(later.id(), countedId(0x4b, 2));
    EXPECT_EQ(later.number(), "SR-CAI01-260617-0002");
    EXPECT_EQ(later.supplierName(), "Delta Medical");
    EXPECT_EQ(later.branchName(), branchName);
    EXPECT_EQ(later.at(), "2026-06-17T12:00:00Z");
    // The upload's null note has to arrive as no note at all, not as an empty text.
    EXPECT_FALSE(later.notes().has_value());
    ASSERT_EQ(later.lines().size(), 1U);
    EXPECT_EQ(later.lines()[0].productName(), bought[1]->name);
    EXPECT_EQ(later.lines()[0].batchNumber(), bought[1]->batch);
    EXPECT_TRUE(later.lines()[0].fromQuarantine());
    // One unit was returned, so the total equals that lot's unit cost.
    EXPECT_EQ(later.totalCost().units(), Money(second.front().value("unit_acquisition_cost", "")).units());

    const SupplierReturnRecord& earlier = listed[0];
    EXPECT_EQ(earlier.supplierName(), local::localSupplier().name);
    EXPECT_EQ(earlier.notes(), "Broken seals");
    ASSERT_EQ(earlier.lines().size(), first.size());
    // Adds up two units at the cost of each lot, since lots of one product may have been bought at
    // different prices. The sum is kept in exact units, so there is no rounding on the way to the
    // total.
    BigInteger cost = 0;
    for (std::size_t at = 0; at < first.size(); ++at) {
        EXPECT_EQ(earlier.lines()[at].productName(), bought[0]->name);
        EXPECT_FALSE(earlier.lines()[at].fromQuarantine());
        EXPECT_EQ(Quantity(earlier.lines()[at].quantity()).units(), Quantity("2").units());
        cost += 2 * Money(first[at].value("unit_acquisition_cost", "")).units();
    }
    EXPECT_EQ(earlier.totalCost().units(), cost);

    // Narrowed to a branch: the Main's has both, the warehouse none.
    EXPECT_EQ(returns("?branch_id=" + mainScope().branchId()).size(), 2U);
    // An unknown filter that the service ignored would answer both returns here; the empty list
    // shows that branch_id takes effect.
    EXPECT_TRUE(returns("?branch_id=" + cloud.warehouseId()).empty());
}

// ---- Pay-later expenses -------------------------------------------------------------------------------------

struct OwedCase {
    const char* name;
    // Owns its text, unlike the other two fields, because some cases take the id from a function's
    // temporary result, which a plain pointer would outlive.
    std::string supplierId;
    const char* owedTo;  // the supplier the expense names, or none when it is refused
};

// Three suppliers reach the books by different ways: the seeded one, another the back office
// starts with, and one the Main adds during the test. A fourth id belongs to nobody and must be
// refused.
TEST(LocalCloudRoutesTest, APayLaterExpenseIsOwedToTheSupplierItNamesAndOneOfNoKnownSupplierIsRefused) {
    LocalRoutes cloud;
    // A supplier the Main adds is one of the books' too.
    const Json added = LocalRoutes::body(cloud.asMain("POST", "/api/v1/inventory/suppliers",
                                                      {{"request_id", countedId(0x4e, 1)},
                                                       {"pharmacy_id", mainScope().pharmacyId()},
                                                       {"legal_name", "Sinai Medical"}}));
    // Which category is used does not matter to the test, but it has to be one of the books' own,
    // so the first is taken.
    const std::string category = cloud.office().expenseCategories().front().value("id", "");
    // Counts the accepted expenses. Compared with the list at the end, it shows that the refused
    // one left nothing behind.
    unsigned made = 0;
    for (const OwedCase& given : {OwedCase{"the seeded supplier", local::localSupplier().id, "Nile Pharma"},
                                  OwedCase{"the books' second supplier", SeededBackOffice::kDeltaMedical, "Delta Medical"},
                                  OwedCase{"a supplier the Main added", added.value("id", ""), "Sinai Medical"},
                                  OwedCase{"no supplier of the pharmacy", countedId(0x4e, 9), nullptr}}) {
        SCOPED_TRACE(given.name);
        const FakeAnswer answer = cloud.asOwner("POST", "/api/v1/accounting/expenses",
                                                {{"categoryId", category},
                                                 {"amountNet", "120.00"},
                                                 {"vat", "0"},
                                                 {"branchId", mainScope().branchId()},
                                                 {"paidFrom", "PAY_LATER"},
                                                 {"supplierId", given.supplierId},
                                                 {"date", "2026-06-17"},
                                                 {"submit", true}});
        if (given.owedTo == nullptr) {
            EXPECT_EQ(answer.status, 400) << answer.body;
            continue;
        }
        ++made;
        const Expense expense = Expense::fromJson(LocalRoutes::body(answer));
        EXPECT_EQ(expense.paidFrom, "PAY_LATER");
        EXPECT_EQ(expense.supplierId, given.supplierId);
        EXPECT_EQ(expense.supplierName, given.owedTo);
        // Reads the expense again by its id, so the supplier's name is known to be on the stored
        // expense and not just in the answer to the request.
        const Expense read =
            Expense::fromJson(LocalRoutes::body(cloud.asOwner("GET", "/api/v1/accounting/expenses/" + LocalRoutes::body(answer).value("id", ""))));
        EXPECT_EQ(read.supplierName, given.owedTo);
    }
    const Json listed = LocalRoutes::body(cloud.asOwner("GET", "/api/v1/accounting/expenses?pageSize=50"));
    std::multiset<std::string> owed;
    for (const Json& row : listed.at("items")) {
        // Other ways of paying are left out, so expenses already in the books do not disturb the
        // comparison. One owed to no supplier would appear as an empty name and fail it.
        if (row.value("paidFrom", "") == "PAY_LATER") owed.insert(Expense::fromJson(row).supplierName.value_or(""));
    }
    EXPECT_EQ(owed.size(), made);
    EXPECT_EQ(owed, (std::multiset<std::string>{"Nile Pharma", "Delta Medical", "Sinai Medical"}));
}

// ---- Transfers ----------------------------------------------------------------------------------------------

// A transfer line of `base` base units of the shelf product, in a packaging unit the Main installed for it.
Json transferLine(const SeededMainDatabase& seed, const ShelfProduct& product, int base) {
    // Looks for the packaging unit with a factor of 1. In that unit the requested quantity and the
    // base quantity are the same number, so both fields below can be written from `base`; with a
    // box of ten they would differ by that factor.
    std::string unit;
    for (const Json& each : seed.records().kinds.at("catalog.packaging_units")) {
        if (each["product_id"] == product.productId && each["base_unit_factor"] == "1") unit = each.at("id");
    }
    EXPECT_FALSE(unit.empty()) << product.name;
    return {{"product_ref", {{"kind", "CENTRAL"}, {"id", product.productId}}},
            {"packaging_unit_id", unit},
            {"requested_quantity", quantity(base)},
            {"requested_base_quantity", quantity(base)}};
}

// The owner's request from the warehouse to the Main's branch; answers the transfer's id.
std::string requestTransfer(LocalRoutes& cloud, const std::string& number, const Json& lines) {
    // The request has to name the user who asks, so the owner's account is looked up and matches
    // the token that asOwner sends. The pharmacy needs an owner account for this, as the result of
    // the search is used directly.
    const FakeHumanService& humans = cloud.office().humans();
    const auto owner = std::find_if(humans.accounts().begin(), humans.accounts().end(),
                                    [](const FakeHumanService::Account& account) { return account.owner; });
    return LocalRoutes::body(cloud.asOwner("POST", FakeTransferService::kTransfers,
                                           {{"pharmacy_id", humans.pharmacyId()},
                                            {"source_branch_id", cloud.warehouseId()},
                                            {"destination_branch_id", mainScope().branchId()},
                                            {"request_number", number},
                                            {"requested_by_user_id", owner->id},
                                            {"lines", lines}}))
        .value("id", "");
}

// Shelf products the transfer on its way at the start does not bring: sold by the base unit.
std::vector<const ShelfProduct*> unboxedShelf() {
    // Answers pointers into the list pharmacyShelf() gives, which stay good only as long as that
    // list does. The order of the shelf is kept, so front() is the same product in each test.
    std::vector<const ShelfProduct*> found;
    for (const ShelfProduct& product : pharmacyShelf()) {
        if (product.perBox == 1 && !product.nearExpiry) found.push_back(&product);
    }
    return found;
}

// Follows a product to its batch through the stock row, and answers an empty text when the seed
// has no such stock.
std::string batchOf(const SeededMainDatabase& seed, const ShelfProduct& product) {
    for (const Json& stock : seed.records().kinds.at("inventory.branch_batch_stocks")) {
        if (stock.at("id") == product.stockId) return stock.at("manufacturing_batch_id");
    }
    return {};
}

// Reads the list with the Main's token, so it shows a transfer from the moment the Main itself
// would see it.
std::vector<std::string> incomingNumbers(LocalRoutes& cloud) {
    std::vector<std::string> numbers;
    const Json items = LocalRoutes::body(
        cloud.asMain("GET", "/api/v1/inventory/branches/" + mainScope().branchId() + "/incoming-transfers"))["items"];
    for (const Json& item : items) numbers.push_back(item.value("request_number", ""));
    return numbers;
}

TEST(LocalCloudRoutesTest, ATransferRequestIsApprovedFromTheWarehouseLotsAndOnItsWayToTheMainOnceDispatched) {
    LocalRoutes cloud;
    // The transfer on its way at the start.
    EXPECT_EQ(incomingNumbers(cloud), std::vector<std::string>{local::LocalTransfers::kOnItsWay});

    const std::vector<const ShelfProduct*> shelf = unboxedShelf();
    ASSERT_FALSE(shelf.empty());
    const ShelfProduct& product = *shelf.front();
    // Five units, well under the warehouse's holding, so the approval can be met from one lot.
    const std::string id = requestTransfer(cloud, "TR-0100", Json::array({transferLine(cloud.seed(), product, 5)}));
    ASSERT_FALSE(id.empty());
    // Asks the service again at each use, so the checks follow the stored transfer and not the
    // answer to the last request.
    const auto status = [&] { return LocalRoutes::body(cloud.asOwner("GET", FakeTransferService::path(id))).value("status", ""); };
    EXPECT_EQ(status(), "DRAFT");
    const Json approved = LocalRoutes::body(cloud.asOwner("POST", FakeTransferService::path(id, "/approve"), Json::object()));
    EXPECT_EQ(approved.value("status", ""), "APPROVED");
    // One line met from one lot gives one allocation, which the checks below may then read by
    // index.
    ASSERT_EQ(approved.at("allocations").size(), 1U);
    EXPECT_EQ(approved["allocations"][0].value("manufacturing_batch_id", ""), batchOf(cloud.seed(), product));
    // The latest expiry of the Main's lots of the batch.
    std::string latest;
    // Compares the expiries as text, which finds the latest date as long as they are written year
    // first.
    for (const ShelfLot& lot : product.lots) latest = std::max(latest, lot.expiry);
    EXPECT_EQ(approved["allocations"][0].value("effective_expiry_date", ""), latest);
    // Approved, it is not yet on its way.
    EXPECT_EQ(incomingNumbers(cloud), std::vector<std::string>{local::LocalTransfers::kOnItsWay});

    LocalRoutes::body(cloud.asOwner("POST", FakeTransferService::path(id, "/dispatch"), Json::object()));
    EXPECT_EQ(status(), "IN_TRANSIT");
    std::vector<std::string> incoming = incomingNumbers(cloud);
    // Sorted because the order of the list is not part of what is tested. The expected pair has to
    // be in sorted order too, with the number of the first transfer before "TR-0100".
    std::sort(incoming.begin(), incoming.end());
    EXPECT_EQ(incoming, (std::vector<std::string>{local::LocalTransfers::kOnItsWay, "TR-0100"}));
    // The Main reads it from the warehouse, with the lot the approval set aside.
    const Json detail = LocalRoutes::body(cloud.asMain("GET", FakeTransferService::path(id)));
    EXPECT_EQ(detail.value("source_branch_id", ""), cloud.warehouseId());
    ASSERT_EQ(detail.at("allocations").size(), 1U);
    EXPECT_EQ(detail["allocations"][0].at("source_inventory_lot_id"), approved["allocations"][0].at("source_inventory_lot_id"));
}

// Approval takes a transfer as a whole. The first line's 600 could be met and the second's 5000
// could not; had the refusal kept the 600, only 400 would be left and the next request for 600
// would fail. Once that one is approved 400 remain, so 401 is the smallest request that has to be
// refused.
TEST(LocalCloudRoutesTest, AnApprovalRefusedForOneLineSetsNothingAsideOfTheOthers) {
    LocalRoutes cloud;
    const std::vector<const ShelfProduct*> shelf = unboxedShelf();
    ASSERT_GE(shelf.size(), 2U);
    // The warehouse holds 1000 base units of each batch: the second line asks more.
    const std::string refused = requestTransfer(
        cloud, "TR-0200",
        Json::array({transferLine(cloud.seed(), *shelf[0], 600), transferLine(cloud.seed(), *shelf[1], 5000)}));
    EXPECT_EQ(cloud.asOwner("POST", FakeTransferService::path(refused, "/approve"), Json::object()).status, 409);
    // Still 1000 of the first: 600 more is set aside.
    const std::string next = requestTransfer(cloud, "TR-0201", Json::array({transferLine(cloud.seed(), *shelf[0], 600)}));
    const FakeAnswer approved = cloud.asOwner("POST", FakeTransferService::path(next, "/approve"), Json::object());
    EXPECT_EQ(approved.status, 200) << approved.body;
    // And no more than it holds.
    const std::string beyond = requestTransfer(cloud, "TR-0202", Json::array({transferLine(cloud.seed(), *shelf[0], 401)}));
    EXPECT_EQ(cloud.asOwner("POST", FakeTransferService::path(beyond, "/approve"), Json::object()).status, 409);
}

// What the Main receives of a dispatched transfer's one allocation, into a new stock unless given one.
Json transferReceipt(const Json& detail, int units, const std::string& stockId = countedId(0x5d, 1)) {
    // Reads the transfer's first allocation and uses fixed ids for the receipt, its line and its
    // movements, so it serves for one receipt on a cloud. The batch, cost and expiry are copied
    // from the allocation, which keeps what arrives the same as what was sent.
    const Json& allocation = detail.at("allocations").at(0);
    const std::string expiry = allocation.value("effective_expiry_date", "");
    return {{"stock_transfer_id", detail.at("id")},
            {"receipt", {{"id", countedId(0x5a, 1)},
                         {"receipt_number", "TRR-1"},
                         {"received_at", "2026-06-17T11:00:00Z"},
                         {"confirmed_at", "2026-06-17T11:00:00Z"}}},
            {"lines", Json::array({{{"id", countedId(0x5b, 1)},
                                    {"transfer_allocation_id", allocation.at("id")},
                                    {"inventory_lot_id", countedId(0x5c, 1)},
                                    {"branch_batch_stock_id", stockId},
                                    {"manufacturing_batch_id", allocation.at("manufacturing_batch_id")},
                                    {"source_out_movement_id", countedId(0x5e, 2)},
                                    {"destination_in_movement_id", countedId(0x5e, 3)},
                                    {"movement_correlation_id", countedId(0x5e, 4)},
                                    {"movement_occurred_at", "2026-06-17T11:00:00Z"},
                                    {"lot_received_at", "2026-06-17T11:00:00Z"},
                                    {"received_base_unit_quantity", quantity(units)},
                                    {"unit_cost_snapshot", allocation.at("unit_cost_snapshot")},
                                    {"effective_expiry_date", expiry},
                                    {"expiry_precision", "DAY"},
                                    {"original_expiry_value", expiry}}})}};
}

// The status and the presence in the Main's list change together: a transfer received in part is
// still on its way with the rest, and one received whole leaves the list.
struct ReceiptCase {
    bool whole;  // else one base unit of it
    const char* status;
    bool stillOnItsWay;
};

TEST(LocalCloudRoutesTest, WhatTheMainReceivesOfTheTransferOnItsWayIsTheTransfersReceiptInTheUserAccount) {
    for (const ReceiptCase& given : {ReceiptCase{false, "PARTIALLY_RECEIVED", true}, ReceiptCase{true, "RECEIVED", false}}) {
        SCOPED_TRACE(given.status);
        LocalRoutes cloud;
        const Json incoming = LocalRoutes::body(
            cloud.asMain("GET", "/api/v1/inventory/branches/" + mainScope().branchId() + "/incoming-transfers"))["items"];
        ASSERT_EQ(incoming.size(), 1U);
        const Json detail = LocalRoutes::body(cloud.asMain("GET", FakeTransferService::path(incoming[0].at("id"))));
        // Units of a Quantity are a finer count than whole base units, so dividing by the units of
        // "1" turns the remaining quantity back into a plain number. The transfer's size is thus
        // read from the service and not written into the test.
        const int sent = static_cast<int>(Quantity(detail["allocations"][0].at("remaining_quantity").get<std::string>()).units() /
                                          Quantity("1").units());
        const int received = given.whole ? sent : 1;
        // The default stock id of transferReceipt() is a new one, so this receipt does not touch a
        // stock that the Main already has.
        ASSERT_EQ(cloud.upload("TRANSFER_RECEIPT", "3", transferReceipt(detail, received)).status, 201);
        const Json row = LocalRoutes::body(cloud.asOwner("GET", FakeTransferService::path(detail.at("id"))));
        EXPECT_EQ(row.value("status", ""), given.status);
        ASSERT_EQ(row.at("allocations").size(), 1U);
        // Checks the quantity as well as the status, since PARTIALLY_RECEIVED would fit other
        // numbers than the one unit that came in.
        EXPECT_EQ(Quantity(row["allocations"][0].at("received_quantity").get<std::string>()).units(),
                  Quantity(std::to_string(received)).units());
        EXPECT_EQ(incomingNumbers(cloud).size(), given.stillOnItsWay ? 1U : 0U);
    }
}

// The Main sold part of a batch, then receives the transfer on its way of the same batch into its stock: the echo
// holds the stock as the sale left it plus what came in, as the Main's own records do.
TEST(LocalCloudRoutesTest, AReceiptIntoAStockTheMainSoldFromEchoesTheStockLessTheSale) {
    LocalRoutes cloud;
    const Json incoming = LocalRoutes::body(
        cloud.asMain("GET", "/api/v1/inventory/branches/" + mainScope().branchId() + "/incoming-transfers"))["items"];
    ASSERT_EQ(incoming.size(), 1U);
    const Json detail = LocalRoutes::body(cloud.asMain("GET", FakeTransferService::path(incoming[0].at("id"))));
    const std::string batch = detail["allocations"][0].at("manufacturing_batch_id");
    // Refers to records inside the cloud's seed, so the iterators found below stay good for as
    // long as `cloud` does. Uploads do not change these rows, which lets the last check use them
    // as the starting stock.
    const auto& kinds = cloud.seed().records().kinds;
    // Goes from the transfer's batch to the Main's stock of it, then to a lot of that stock, so
    // that the sale and the receipt are sure to meet on one stock row.
    const auto stock = std::find_if(kinds.at("inventory.branch_batch_stocks").begin(), kinds.at("inventory.branch_batch_stocks").end(),
                                    [&](const Json& row) { return row.at("manufacturing_batch_id") == batch; });
    ASSERT_NE(stock, kinds.at("inventory.branch_batch_stocks").end());
    const std::string stockId = stock->at("id");
    const auto lot = std::find_if(kinds.at("inventory.inventory_lots").begin(), kinds.at("inventory.inventory_lots").end(),
                                  [&](const Json& row) { return row.at("branch_batch_stock_id") == stockId; });
    ASSERT_NE(lot, kinds.at("inventory.inventory_lots").end());
    const std::string order = countedId(0x9a, 2);
    // The sale has to be uploaded before the receipt, because the receipt's echo is worked out
    // from the uploads taken in up to then.
    ASSERT_EQ(cloud.upload("ORDER_APPROVAL", "2",
                           {{"order", {{"id", order}, {"order_number", "A-0001"}, {"grand_total", Money("10").toWire()}}},
                            {"status", "APPROVED"},
                            {"lines", Json::array({{{"id", countedId(0x9b, 2)}}})},
                            {"allocations", Json::array({{{"id", countedId(0x9c, 2)},
                                                          {"order_line_id", countedId(0x9b, 2)},
                                                          {"inventory_lot_id", lot->at("id")},
                                                          {"base_unit_quantity", quantity(3)},
                                                          {"unit_cost_snapshot", Money("4").toWire()}}})}})
                  .status,
              201);
    // Passing `stockId` makes the receipt add to the stock that was sold from, where the default
    // would open a new one.
    ASSERT_EQ(cloud.upload("TRANSFER_RECEIPT", "3", transferReceipt(detail, 2, stockId)).status, 201);

    const Json feed = LocalRoutes::body(cloud.asMain(
        "GET", std::string(FakeBranchService::kChanges) + "?branch_id=" + mainScope().branchId() + "&since_revision=0&limit=1000"));
    // Takes the first change of this stock in the feed, which starts from revision 0. That one
    // already has to contain both the sale and the receipt.
    const auto echoed = std::find_if(feed.begin(), feed.end(), [&](const Json& change) {
        return change.value("entity_type", "") == "BRANCH_BATCH_STOCK" && change.value("entity_id", "") == stockId;
    });
    ASSERT_NE(echoed, feed.end());
    const auto units = [](const Json& value) { return Quantity(value.get<std::string>()).units(); };
    // Three sold and two received leave the stock one unit below the seed. An echo that forgot the
    // sale would be two units above it.
    EXPECT_EQ(units(echoed->at("payload").at("physical_on_hand_projection")),
              units(stock->at("physical_on_hand_projection")) - units(quantity(3)) + units(quantity(2)));
}

// ---- Waste --------------------------------------------------------------------------------------------------

TEST(LocalCloudRoutesTest, AWasteConfirmedInTheUserAccountAsksTheMainForItsLotOfThatExpiryAndIsConfirmedOnceApplied) {
    LocalRoutes cloud;
    // Narrowed to one batch, so the lots listed differ in expiry and not in product; that makes
    // the expiry the one thing that tells them apart.
    const std::string branchLots = "/api/v1/inventory/branches/" + mainScope().branchId() + "/lots?batch=1001";
    const Json lots = LocalRoutes::body(cloud.asOwner("GET", branchLots))["items"];
    // The seed's first batch is in three lots, each of its own expiry.
    ASSERT_EQ(lots.size(), 3U);
    unsigned n = 0;
    // Goes through the three lots on the same cloud, so a match that settled for the batch's first
    // lot would fail on the others. `n` gives each round its own request and movement ids.
    for (const Json& listed : lots) {
        const std::string expiry = listed.value("expiry_date", "");
        SCOPED_TRACE(expiry);
        ++n;
        const Json made = LocalRoutes::body(cloud.asOwner("POST", "/api/v1/inventory/waste",
                                                          {{"pharmacy_id", cloud.office().humans().pharmacyId()},
                                                           {"branch_id", mainScope().branchId()},
                                                           {"inventory_lot_id", listed.at("inventory_lot_id")},
                                                           {"base_unit_quantity", quantity(1)},
                                                           {"reason_code", "DAMAGED"}}));
        const std::string wasteId = made.value("id", "");
        const Json decision = LocalRoutes::body(
            cloud.asOwner("POST", "/api/v1/inventory/waste/" + wasteId + "/confirm", {{"request_id", countedId(0x6a, n)}}));
        const std::string commandId = decision.value("command_id", "");
        // The Main's command names the Main's own lot of the batch with that expiry.
        const Json& command = cloud.mainWork().waste().commandOf(commandId);
        // The id the user account used for the lot is not compared with this one. The two are
        // matched through the expiry, looked up in the Main's own records below.
        const std::string mainLot = command.at("payload").value("inventory_lot_id", "");
        std::string mainExpiry;
        for (const Json& lot : cloud.seed().records().kinds.at("inventory.inventory_lots")) {
            if (lot.at("id") == mainLot) mainExpiry = lot.value("effective_expiry_date", "");
        }
        EXPECT_EQ(mainExpiry, expiry);
        // Confirming in the user account moves no stock yet: the command and the waste both wait
        // until the Main reports that it applied them.
        EXPECT_EQ(command.value("state", ""), "PENDING");
        const auto userWaste = [&] { return LocalRoutes::body(cloud.asOwner("GET", "/api/v1/inventory/waste/" + wasteId)); };
        EXPECT_EQ(userWaste().value("status", ""), "PENDING");

        const std::string movement = countedId(0x6b, n);
        // The movement id is chosen by the Main's side here and sent up with the application; the
        // last check of the round finds it again on the waste.
        ASSERT_EQ(cloud.upload("MAIN_COMMAND_APPLICATION", "1",
                               {{"command_id", commandId},
                                {"effects", Json::array({{{"movement_id", movement}, {"occurred_at", "2026-06-17T12:00:00Z"}}})}})
                      .status,
                  201);
        // Asks for the command again, so the state is the one held after the upload.
        EXPECT_EQ(cloud.mainWork().waste().commandOf(commandId).value("state", ""), "ACKNOWLEDGED");
        const Json settled = userWaste();
        EXPECT_EQ(settled.value("status", ""), "CONFIRMED");
        EXPECT_EQ(settled.value("stock_movement_id", ""), movement);
    }
}

// ---- The branch as the service's checkpoint holds it ------------------------------------------------------------

OperationEnvelope envelopeOf(unsigned sequence, const std::string& type, const std::string& schema, const Json& payload) {
    // Makes uploads without a cloud, for tests that pass them on directly. The sequence decides
    // the id too, so envelopes with different sequences are different operations.
    return OperationEnvelope::create(countedId(0x8e, sequence), mainScope().pharmacyId(), mainScope().branchId(),
                                     mainScope().terminalId(), ProtocolInt64::fromValue(sequence),
                                     SupportedOperation::parse(type, schema), payload);
}

// The row of `kind` with this id, or null.
template <typename Kinds>
Json rowOf(const Kinds& kinds, const std::string& kind, const std::string& id) {
    // Answers null for a kind that has no rows at all as well as for an id that is not found, so
    // callers test one thing. The row is a copy and may outlive the records it came from. Rows of
    // the kind must have an "id", as at() throws without one.
    const auto rows = kinds.find(kind);
    if (rows == kinds.end()) return nullptr;
    const auto found = std::find_if(rows->second.begin(), rows->second.end(), [&](const Json& row) { return row.at("id") == id; });
    return found != rows->second.end() ? *found : Json();
}

// `through` is the last sequence taken in, so 0 stands for a checkpoint before the first upload.
struct HeldCase {
    const char* name;
    std::int64_t through;
    std::optional<std::string> status;  // of the order held, or none
    int sold;                           // base units off the lot and its stock
};

// One order goes through approval, payment and closure as sequences 1, 2 and 3, and the checkpoint
// is taken after each. The two units leave the lot at the approval and are not taken again later,
// so `sold` stays 2. The payment adds a row but leaves the status at APPROVED until the closure.
TEST(LocalCloudRoutesTest, TheCheckpointHoldsTheOrdersAndStockOfTheUploadsItTookInAndNoLaterOnes) {
    const SeededMainDatabase seed = seededPharmacy();
    const Json lot = rowOf(seed.records().kinds, "inventory.inventory_lots", kEarlyLot);
    ASSERT_TRUE(lot.is_object());
    const std::string stockId = lot.at("branch_batch_stock_id");
    const Json stock = rowOf(seed.records().kinds, "inventory.branch_batch_stocks", stockId);
    const std::string order = countedId(0x9a, 1);
    const Json header{{"id", order}, {"order_number", "A-0007"}, {"business_date", "2026-06-17"},
                      {"grand_total", Money("20").toWire()}, {"tax_total", Money("0").toWire()},
                      {"discount_total", Money("0").toWire()}};
    const std::vector<OperationEnvelope> applied{
        envelopeOf(1, "ORDER_APPROVAL", "2",
                   {{"order", header},
                    {"status", "APPROVED"},
                    {"lines", Json::array({{{"id", countedId(0x9b, 1)}}})},
                    {"allocations", Json::array({{{"id", countedId(0x9c, 1)},
                                                  {"order_line_id", countedId(0x9b, 1)},
                                                  {"inventory_lot_id", kEarlyLot},
                                                  {"base_unit_quantity", quantity(2)},
                                                  {"unit_cost_snapshot", Money("4").toWire()}}})}}),
        envelopeOf(2, "ORDER_PAYMENT", "2",
                   {{"order_id", order},
                    {"payments", Json::array({{{"id", countedId(0x9d, 1)}, {"method", "CASH"}, {"amount", Money("20").toWire()},
                                               {"captured_at", "2026-06-17T10:00:00Z"}}})}}),
        envelopeOf(3, "ORDER_CLOSURE", "2", {{"order_id", order}}),
    };
    const auto units = [](const Json& row) {
        return Quantity(row.at("physical_on_hand_projection").get<std::string>()).units();
    };
    for (const HeldCase& given : {HeldCase{"nothing taken in", 0, std::nullopt, 0},
                                  HeldCase{"approved", 1, "APPROVED", 2},
                                  HeldCase{"paid", 2, "APPROVED", 2},
                                  HeldCase{"closed", 3, "CLOSED", 2}}) {
        SCOPED_TRACE(given.name);
        // Starts from the same seed in each case, so the results depend on `through` alone and not
        // on the cases before.
        const SeededMainDatabase held = local::heldAfterUploads(seed, applied, given.through);
        const auto& kinds = held.records().kinds;
        const auto one = [&kinds](const char* kind, const std::string& id) { return rowOf(kinds, kind, id); };
        // The lot and its stock each hold a quantity of their own, and a sale has to lower both by
        // the same amount or the branch would no longer add up.
        EXPECT_EQ(units(one("inventory.inventory_lots", kEarlyLot)), units(lot) - Quantity(quantity(given.sold)).units());
        EXPECT_EQ(units(one("inventory.branch_batch_stocks", stockId)), units(stock) - Quantity(quantity(given.sold)).units());
        const Json orderRow = one("pos.pos_orders", order);
        // An order not yet taken in has no row at all, which differs from a row without a status,
        // so the remaining checks do not apply.
        if (!given.status) {
            EXPECT_TRUE(orderRow.is_null());
            continue;
        }
        ASSERT_TRUE(orderRow.is_object());
        EXPECT_EQ(orderRow.value("status", ""), *given.status);
        EXPECT_EQ(orderRow.value("order_number", ""), "A-0007");
        // The payment appears with the second upload and stays through the closure: false for 1,
        // true for 2 and 3.
        EXPECT_EQ(one("pos.payments", countedId(0x9d, 1)).is_object(), given.through >= 2);
    }
}

TEST(LocalCloudRoutesTest, ASuppliersNewBatchAndWhatWentBackToTheSupplierStayInTheCheckpoint) {
    const SeededMainDatabase seed = seededPharmacy();
    const std::string batch = countedId(0x9e, 1);
    const std::string stock = countedId(0x9e, 2);
    const std::string lot = countedId(0x9e, 3);
    // The receipt brings a batch, a stock and a lot that the seed does not have, and the return
    // then takes from that same lot. 50 units come in and 20 go back, so the checkpoint holds 50
    // through the first upload and 30 through the second.
    const std::vector<OperationEnvelope> applied{
        envelopeOf(1, "PURCHASE_RECEIPT", "6",
                   {{"receipt", {{"id", countedId(0x9e, 4)}, {"receipt_number", "INV-7001"}}},
                    {"lines", Json::array({{{"id", countedId(0x9e, 5)},
                                            {"manufacturing_batch_id", batch},
                                            {"branch_batch_stock_id", stock},
                                            {"inventory_lot_id", lot},
                                            {"product_ref", {{"kind", "CENTRAL"}, {"id", kCentralProduct}}},
                                            {"batch_number", "R-500"},
                                            {"box_selling_price", Money("45").toWire()},
                                            {"effective_expiry_date", "2028-03-31"},
                                            {"expiry_precision", "MONTH"},
                                            {"original_expiry_value", "2028-03"},
                                            {"lot_received_at", "2026-06-17T09:00:00Z"},
                                            {"unit_cost", Money("3").toWire()},
                                            {"received_base_quantity", quantity(50)}}})}}),
        envelopeOf(2, "SUPPLIER_RETURN", "1",
                   {{"supplier_return_id", countedId(0x9e, 6)},
                    {"lines", Json::array({{{"id", countedId(0x9e, 7)},
                                            {"inventory_lot_id", lot},
                                            {"from_bucket", "PHYSICAL_ON_HAND"},
                                            {"base_unit_quantity", quantity(20)}}})}}),
    };
    const auto units = [](const Json& row) {
        return Quantity(row.at("physical_on_hand_projection").get<std::string>()).units();
    };
    // Both steps check the complete set of new rows, so the return is known to lower the
    // quantities without dropping the batch, the stock or the lot.
    for (const auto& [through, left] : {std::pair{std::int64_t{1}, 50}, std::pair{std::int64_t{2}, 30}}) {
        SCOPED_TRACE(through);
        const SeededMainDatabase held = local::heldAfterUploads(seed, applied, through);
        const auto& kinds = held.records().kinds;
        const Json heldBatch = rowOf(kinds, "catalog.manufacturing_batches", batch);
        ASSERT_TRUE(heldBatch.is_object()) << "the receipt's new batch";
        // The batch's number and product come from the receipt's line, the only place that names
        // them, so they show that the row was built from the upload.
        EXPECT_EQ(heldBatch.at("batch_number"), "R-500");
        EXPECT_EQ(heldBatch.at("product_id"), kCentralProduct);
        const Json heldStock = rowOf(kinds, "inventory.branch_batch_stocks", stock);
        ASSERT_TRUE(heldStock.is_object());
        EXPECT_EQ(units(heldStock), Quantity(quantity(left)).units());
        // The version is "1" for both checkpoints, so the return that lowers the new stock does
        // not raise it.
        EXPECT_EQ(heldStock.at("row_version"), "1");
        const Json heldLot = rowOf(kinds, "inventory.inventory_lots", lot);
        ASSERT_TRUE(heldLot.is_object());
        EXPECT_EQ(units(heldLot), Quantity(quantity(left)).units());
        EXPECT_EQ(heldLot.at("unit_acquisition_cost"), Money("3").toWire());
        EXPECT_EQ(heldLot.at("effective_expiry_date"), "2028-03-31");
    }
}

// ---- The customers' accounts at the Main -----------------------------------------------------------------------

// The books' credit and the Main's side of it, on a cloud of their own.
class MainCreditRoutes : public ::testing::Test {
protected:
    // `known` is the fingerprint of the snapshot the Main already has, added to the query as it
    // is. An empty token leaves out the header altogether, which is how a request without a bearer
    // is tried.
    FakeAnswer snapshot(const std::string& token, const std::optional<std::string>& known = std::nullopt) {
        RecordedRequest request{.method = "GET",
                                .target = std::string(local::MainCredit::kSnapshot) + (known ? "?known=" + *known : "")};
        if (!token.empty()) request.headers.push_back({"Authorization", "Bearer " + token});
        return cloud_.handler()(request).value_or(FakeAnswer::text(599, "text/plain", "no route answered"));
    }
    // The Main's snapshot as the Main reads it.
    CreditSnapshot mainSnapshot() {
        const FakeAnswer answer = snapshot(FakeMainLogin::kToken);
        EXPECT_EQ(answer.status, 200) << answer.body;
        // Reads the directive with the Main's own parser, which would find nothing to read in the
        // null directive of an unchanged snapshot; this helper therefore asks without a
        // fingerprint.
        return CreditSnapshot::fromDirective(Json::parse(answer.body).at("directive"));
    }
    // Answers an empty text for a customer the snapshot does not have, so a comparison with a
    // balance fails with both values shown.
    static std::string balanceIn(const CreditSnapshot& credit, const std::string& customerId) {
        for (const auto& [id, figures] : credit.accounts()) {
            if (id == customerId) return moneyText(figures.balance);
        }
        return {};
    }
    // Hands the envelope straight to the credit service and returns its echo, without the bundle
    // route. The sequences in the test can for that reason start at 0x41 with nothing before them.
    std::vector<Json> take(const OperationEnvelope& envelope) { return credit_.changes(envelope); }

    const std::string today_ = pharmacyBusinessDate().toString(Qt::ISODate).toStdString();
    FakeCloud cloud_;
    // Declared after the cloud it is built on and before credit_, which is given both; the order
    // of these members is the order in which they are built.
    SeededBackOffice office_{cloud_, pharmacyBusinessDate()};
    local::MainCredit credit_{cloud_, office_, mainScope()};
};

TEST_F(MainCreditRoutes, TheSnapshotIsServedToTheMainsBearerAloneAndIsUnchangedUntilABalanceMoves) {
    // The empty text sends no Authorization header and the other sends a wrong one, so both ways
    // of not being the Main are covered.
    for (const std::string& stranger : {std::string(), std::string("not-the-main")}) {
        EXPECT_EQ(snapshot(stranger).status, 401) << "bearer '" << stranger << "'";
    }
    const FakeAnswer first = snapshot(FakeMainLogin::kToken);
    ASSERT_EQ(first.status, 200) << first.body;
    const CreditSnapshot credit = CreditSnapshot::fromDirective(Json::parse(first.body).at("directive"));
    EXPECT_EQ(credit.accounts().size(), 2u);
    EXPECT_EQ(balanceIn(credit, SeededBackOffice::kFirstCustomer), "850.0000");
    EXPECT_EQ(balanceIn(credit, SeededBackOffice::kSecondCustomer), "1240.0000");
    // The counter sells on account with the books' own method.
    ASSERT_TRUE(creditPaymentMethod(credit, "ON_ACCOUNT").has_value());
    EXPECT_FALSE(creditPaymentMethod(credit, "INSURANCE").has_value());

    // With the fingerprint of the current snapshot the answer is still a success, but its
    // directive is null, which spares the Main reading the same accounts again.
    const Json unchanged = Json::parse(snapshot(FakeMainLogin::kToken, credit.fingerprint()).body);
    EXPECT_TRUE(unchanged.at("directive").is_null()) << unchanged.dump();
    // The smallest change will do: one more unit of money on one account has to give a new
    // fingerprint, and so a full directive for the same question.
    office_.credit().takeSaleOnAccount(SeededBackOffice::kFirstCustomer, "1.0000", today_, "A-0001");
    const Json moved = Json::parse(snapshot(FakeMainLogin::kToken, credit.fingerprint()).body);
    ASSERT_TRUE(moved.at("directive").is_object()) << moved.dump();
    EXPECT_NE(moved.at("directive").at("fingerprint"), credit.fingerprint());
}

// A sale on account is owed once its order closes, when the Main's closure is what the snapshot counts; a payment
// the Main took is echoed under the service's number and lowers the same balance.
TEST_F(MainCreditRoutes, ASaleOnAccountRaisesTheBalanceWhenItsOrderClosesAndTheMainsPaymentLowersIt) {
    const std::string customer = SeededBackOffice::kFirstCustomer;
    const std::string order = countedId(0x0d, 0x41);
    // What makes this payment a debt is the customer named under on_account in its request
    // snapshot; the method itself just says OTHER.
    const Json onAccount{{"id", countedId(0x9d, 0x41)},
                         {"method", "OTHER"},
                         {"amount", Money("120").toWire()},
                         {"captured_at", "2026-06-17T10:00:00Z"},
                         {"request_snapshot", {{"allocated_amount", "120.0000"}, {"on_account", {{"customer_id", customer}}}}}};
    // Paid in the same upload as the part on account, to show that money taken at once adds
    // nothing to what the customer owes.
    const Json cash{{"id", countedId(0x9d, 0x42)}, {"method", "CASH"}, {"amount", Money("30").toWire()},
                    {"captured_at", "2026-06-17T10:00:00Z"}, {"request_snapshot", {{"allocated_amount", "30.0000"}}}};
    EXPECT_TRUE(take(envelopeOf(0x41, "ORDER_APPROVAL", "2", {{"order", {{"id", order}, {"order_number", "A-0041"}}}})).empty());
    // The payment gives no echo and moves no balance yet. The service has to remember it, together
    // with the order number from the approval, until the closure arrives.
    EXPECT_TRUE(take(envelopeOf(0x42, "ORDER_PAYMENT", "3", {{"order_id", order}, {"payments", {onAccount, cash}}})).empty());
    EXPECT_EQ(balanceIn(mainSnapshot(), customer), "850.0000") << "owed before the order closed";
    // The closure names the order alone, without amounts. The balance rises from 850 by the 120 on
    // account to 970, and the 30 in cash stays out of it.
    take(envelopeOf(0x43, "ORDER_CLOSURE", "2", {{"order_id", order}, {"business_date", today_}}));
    EXPECT_EQ(balanceIn(mainSnapshot(), customer), "970.0000");
    // The Main's snapshot and the books have to show the same balance, so it is read from both.
    EXPECT_EQ(office_.credit().balanceOf(customer), "970.0000");

    // Paid in cash the money is in the branch's drawer; by card, in the bank the card's money arrives in.
    struct Paid {
        const std::string& method;
        const char* amount;
        const char* balance;
        const char* into;
    };
    const std::string listed = "/api/v1/pos/credit/payments";
    unsigned n = 0;
    // The balances run on from the 970 above: 200 in cash leaves 770, then 50 by card leaves 720.
    // The cases share one fixture and have to stay in this order.
    for (const Paid& paid : {Paid{kCash, "200.00", "770.0000", "Main drawer"}, Paid{kCard, "50", "720.0000", "Cairo Bank"}}) {
        SCOPED_TRACE(paid.into);
        ++n;
        // 0x44 + n gives the sequences 0x45 and 0x46, past the closure's 0x43, and `n` also keeps
        // the payments' ids and numbers apart.
        const std::vector<Json> echo = take(envelopeOf(0x44 + n, "CUSTOMER_PAYMENT", "1",
                                                       {{"id", countedId(0xcf, n)},
                                                        {"number", "CP-2026-0000" + std::to_string(n)},
                                                        {"customer_id", customer},
                                                        {"payment_method_id", paid.method},
                                                        {"amount", paid.amount},
                                                        {"business_date", today_},
                                                        {"business_day_opening_id", countedId(0xce, 1)},
                                                        {"occurred_at", "2026-06-17T11:00:00Z"},
                                                        {"note", nullptr}}));
        ASSERT_EQ(echo.size(), 1u);
        // The number is taken from the echo and then looked for in the user account, so the Main
        // and the owner are known to speak of the payment by the same one.
        const std::string number = echo.front().at("payload").at("number").get<std::string>();
        EXPECT_NE(number, "CP-2026-0000" + std::to_string(n)) << "the echo carries the service's number";
        EXPECT_EQ(balanceIn(mainSnapshot(), customer), paid.balance);
        // The user account lists the payment, newest first, under the number the Main was given.
        const Json received = Json::parse(office_.credit().route({.method = "GET", .target = listed}, listed)->body);
        ASSERT_FALSE(received.at("items").empty());
        // The payment just made has to be first in the list, also in the second round, when the
        // cash payment is already there.
        EXPECT_EQ(received.at("items").front().value("number", ""), number);
        EXPECT_EQ(received.at("items").front().value("into", ""), paid.into);
    }
}

}  // namespace local_routes
}  // namespace tovera::test
