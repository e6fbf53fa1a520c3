/*
 * Holds the table of Full Sync requests, each with the clock it runs at and the end state it must
 * leave, plus the checkpoint schemas those runs need. Tests take requests from the lists or look
 * them up by name, then performFullSyncRequest turns one into a single runtime operation. The
 * lists are built once and handed out by reference, so a looked-up request stays valid until the
 * process exits.
 */
#include "main_runtime/sync/full_sync_requests.h"

#include <stdexcept>

namespace tovera::test {
namespace {

constexpr char kOpenDay[] = "2025-03-01T10:00:00Z";
// Past the next day's start at 06:00, before the sign-in token ends at 08:00.
constexpr char kNextMorning[] = "2025-03-02T07:00:00Z";
// Compared as whole text with the records of the end state, so wording and punctuation here must
// match what the fixture writes.
constexpr char kUntouched[] = "0 counts, day authority no, session ACTIVE/READY";
constexpr char kDayOpened[] = "0 counts, day authority yes, session ACTIVE/READY";

// The nullable key is written only when true: field("uuid") gives {"type": "uuid"}, and
// field("uuid", true) adds "nullable": true.
Json field(const std::string& type, bool nullable = false) {
    Json schema{{"type", type}};
    if (nullable) schema["nullable"] = true;
    return schema;
}

Json keyedById(Json fields) { return Json{{"fields", std::move(fields)}, {"key", {"id"}}}; }

}  // namespace

CheckpointSchemas mainCheckpointSchemas() {
    const Json asset = mainCheckpointSchemaAsset();
    // The expected number of schemas is taken from the asset itself, so adding a dataset below
    // needs no second change here.
    return CheckpointSchemas::fromJson(asset, asset.at("schemas").size());
}

Json mainCheckpointSchemaAsset() {
    // The pair of columns shared by datasets that belong to one branch. Each update(scoped) must
    // come before schemas is built, since that copies the field lists as they are then.
    const Json scoped{{"pharmacy_id", field("uuid")}, {"branch_id", field("uuid")}};
    Json terminals{{"id", field("uuid")}, {"status", field("text")}, {"role", field("text")},
                   {"main_terminal_id", field("uuid", true)}};
    terminals.update(scoped);
    Json openings{{"id", field("uuid")}, {"main_terminal_id", field("uuid")}, {"business_date", field("date")},
                  {"opened_at", field("timestamp with time zone")}};
    openings.update(scoped);
    // Has no id of its own: the table is keyed by branch_id, which arrives only through the update
    // with scoped.
    Json policy{{"enabled", field("boolean")}, {"payment_terminal_id", field("uuid", true)},
                {"applied_change_id", field("uuid", true)}, {"effective_version", field("text")}};
    policy.update(scoped);
    // What the service keeps of a branch's counts and days.
    Json counts{{"id", field("uuid")}, {"terminal_id", field("uuid")}, {"count_type", field("text")},
                {"status", field("text")}, {"business_date", field("date")}, {"row_version", field("bigint")},
                {"workflow_version", field("integer")},
                {"terminal_acknowledged_at", field("timestamp with time zone", true)}};
    counts.update(scoped);
    Json controls{{"id", field("uuid")}, {"state", field("text")}, {"current_business_date", field("date")},
                  {"active_stock_count_id", field("uuid", true)}, {"business_day_opening_id", field("uuid", true)},
                  {"opened_at", field("timestamp with time zone", true)}, {"row_version", field("bigint")},
                  {"count_workflow_version", field("integer")}};
    controls.update(scoped);
    Json events{{"id", field("uuid")}, {"stock_count_id", field("uuid", true)}, {"event_type", field("text")},
                {"details", field("jsonb", true)}};
    events.update(scoped);
    // Not merged with scoped: these rows name their Main through main_terminal_id and carry no
    // pharmacy or branch column.
    const Json applications{{"id", field("uuid")},          {"main_terminal_id", field("uuid")},
                            {"command_id", field("uuid")},  {"payload_version", field("integer")},
                            {"command_payload_hash", field("text")}, {"local_sequence", field("bigint")},
                            {"payload", field("jsonb")},    {"applied_at", field("timestamp with time zone")},
                            {"applied_retry_count", field("integer")}, {"result", field("jsonb")}};
    Json initializations{{"id", field("uuid")}, {"status", field("text")}, {"source_kind", field("text")},
                         {"source_count_id", field("uuid", true)}, {"source_bundle_id", field("uuid", true)},
                         {"main_terminal_id", field("uuid")}, {"execution_business_date", field("date")},
                         {"source_payload", field("jsonb", true)}, {"establishment_manifest", field("jsonb", true)}};
    initializations.update(scoped);
    // Keyed by application and product together, so the same product may appear under several
    // applications but once in each.
    Json items{{"application_id", field("uuid")}, {"pharmacy_product_id", field("uuid")},
               {"catalog_scope", field("text")}, {"total_opening_quantity", field("numeric(20,6)")}};
    items.update(scoped);
    // Customers belong to a pharmacy rather than a branch, so pharmacy_id is listed by hand and
    // branch_id is left out.
    const Json customers{{"id", field("uuid")}, {"pharmacy_id", field("uuid")}, {"name", field("text", true)},
                         {"status", field("text")}};
    const Json schemas{
        {"identity.pharmacies", keyedById({{"id", field("uuid")},
                                           {"status", field("text")},
                                           {"country_code", field("text")},
                                           {"business_day_start_time", field("time without time zone")},
                                           {"dst_enabled", field("boolean")}})},
        {"identity.branches", keyedById({{"id", field("uuid")},
                                         {"pharmacy_id", field("uuid")},
                                         {"status", field("text")},
                                         {"location_type", field("text")}})},
        {"identity.terminals", keyedById(terminals)},
        {"pos.branch_payment_policy", Json{{"fields", policy}, {"key", {"branch_id"}}}},
        {"inventory.business_day_openings", keyedById(openings)},
        {"inventory.stock_counts", keyedById(counts)},
        {"inventory.branch_day_controls", keyedById(controls)},
        {"inventory.branch_day_events", keyedById(events)},
        {"sync.main_command_applications", keyedById(applications)},
        {"inventory.initialization_applications", keyedById(initializations)},
        {"inventory.item_initializations",
         Json{{"fields", items}, {"key", {"application_id", "pharmacy_product_id"}}}},
        {"pos.customers", keyedById(customers)},
    };
    return Json{{"schemaVersion", "1"}, {"schemas", schemas}};
}

// Entries are filled by position in the struct's field order, and the last strings are the time,
// the gates and the records; swapping two of them still compiles and shows up only as a failing
// test. The twist is omitted and so stays none. Only count passes a count type and leaves COUNT
// and DAY gates held, and only new_day runs on the next morning, when a new day is due.
const std::vector<FullSyncRequest>& everyFullSyncRequest() {
    static const std::vector<FullSyncRequest> requests{
        {"user", FullSyncReason::user, std::nullopt, kOpenDay, "LEASE=session", kUntouched},
        {"server", FullSyncReason::server, std::nullopt, kOpenDay, "LEASE=session", kUntouched},
        {"call_center", FullSyncReason::callCenter, std::nullopt, kOpenDay, "LEASE=session", kUntouched},
        {"count", FullSyncReason::count, "FULL", kOpenDay, "COUNT=consumer,DAY=consumer,LEASE=session",
         "1 counts, day authority no, session ACTIVE/READY"},
        {"new_day", FullSyncReason::newDay, std::nullopt, kNextMorning, "LEASE=session", kDayOpened},
        {"logout", FullSyncReason::logout, std::nullopt, kOpenDay, "LEASE=session",
         "0 counts, day authority no, session RELEASED/READY"},
        {"bootstrap", FullSyncReason::bootstrap, std::nullopt, kOpenDay, "LEASE=session", kUntouched},
    };
    return requests;
}

// Gates and records equal those of the plain user and new_day requests: a twist changes the path
// of the run, not what it leaves behind. Names must differ from the plain ones, because the lookup
// returns the first match.
const std::vector<FullSyncRequest>& twistedFullSyncRequests() {
    static const std::vector<FullSyncRequest> requests{
        {"user_stale_checkpoint", FullSyncReason::user, std::nullopt, kOpenDay, "LEASE=session", kUntouched,
         FullSyncRequest::Twist::staleCompletion},
        {"new_day_pending_settlement", FullSyncReason::newDay, std::nullopt, kNextMorning, "LEASE=session",
         kDayOpened, FullSyncRequest::Twist::settlementPending},
    };
    return requests;
}

// Searches the plain requests first, then the twisted ones. An unknown name throws, so a misspelt
// one cannot quietly run some other request.
const FullSyncRequest& fullSyncRequestNamed(const std::string& name) {
    for (const auto* requests : {&everyFullSyncRequest(), &twistedFullSyncRequests()}) {
        for (const FullSyncRequest& request : *requests) {
            if (request.name == name) return request;
        }
    }
    throw std::invalid_argument("No Full Sync request named " + name);
}

// Request and id are taken by value because the coroutine can outlive the caller's arguments while
// suspended. The runtime is held by reference and must live until the task is done.
QCoro::Task<MainRuntimeSnapshot> performFullSyncRequest(MainRuntime& runtime, FullSyncRequest request,
                                                        std::string requestId) {
    // The service has already started such a run, so a routine refresh is what finds it; the
    // request id is not used on this path.
    if (request.serverStarted()) co_return co_await runtime.refresh();
    QCoro::Task<MainRuntimeSnapshot> synchronizing =
        runtime.synchronize(request.reason, std::move(requestId), request.countType);
    co_return co_await std::move(synchronizing);
}

}  // namespace tovera::test
