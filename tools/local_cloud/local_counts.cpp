/*
 * Answers the Main's requests about stock counts in front of the handler the cloud already had,
 * and passes on what it does not answer itself. A sealed count goes to the human service for
 * review, and the decision comes back as a command kept in `commands_`. The Main lists or fetches
 * that command, then either sends an application, which `changes()` acknowledges before it opens
 * the day again, or reports a failure, which makes `notApplied()` cancel the command and queue a
 * cancellation. Commands stay in the list after they end, so later reads still find them in their
 * last state.
 */
#include "local_cloud/local_counts.h"

#include <QTimer>

#include <chrono>
#include <utility>

#include "local_cloud/service_clock.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"
#include "support/fake_main_login.h"
#include "support/fake_main_waste_service.h"
#include "support/seeded_pharmacy.h"

namespace tovera::local {
namespace {

constexpr std::string_view kOperations = test::FakeMainWasteService::kTerminalOperations;

test::FakeAnswer jsonAnswer(const Json& body) { return test::FakeAnswer::json(200, WireJson::javascript(body)); }

// How many lines of the count were counted other than expected.
int varianceLines(const Json& count) {
    int lines = 0;
    for (const Json& line : count.at("lines")) {
        // A line without a variance text is left out, and the rest are compared as quantities
        // rather than as text: "0" and "0.000000" both count as no variance, while "-1" counts as
        // one line whatever its size.
        const std::string* variance = textMember(line, "variance_base_quantity");
        if (variance != nullptr && Quantity(*variance).units() != 0) ++lines;
    }
    return lines;
}

}  // namespace

// `above_` takes the cloud's handler before the body installs this one, so requests can fall
// through to it. The callbacks hold `this` and work on the services passed in by reference.
LocalCounts::LocalCounts(test::FakeCloud& cloud, test::FakeBranchService& branch, test::FakeFullSyncService& fullSync,
                         test::FakeCountService& counts, test::FakeHumanService& humans)
    : cloud_(cloud), above_(cloud.handler()), branch_(branch), fullSync_(fullSync), counts_(counts), humans_(humans) {
    openings_.push_back(test::pharmacyDayOpening());
    fullSync_.keepBranchDay(test::pharmacyDayControl(), [this](const Json& locked) {
        // The day's lock is sent to the Main as a change of its own, tied to the count that holds
        // the day. `lock_` is set before the hinting starts.
        lock_ = branch_.appendChange({{"entity_type", "BRANCH_DAY_CONTROL"},
                                      {"entity_id", locked.at("id")},
                                      {"schema_version", "1"},
                                      {"payload", locked}},
                                     locked.at("active_stock_count_id").get<std::string>());
        hintUntilLockRead();
    });
    counts_.followSeals([this](const Json& count) { sealed(count); });
    humans_.followCountDecisions([this](const Json& count, const std::string& decision) { decided(count, decision); });
    cloud_.handleWith([this](const test::RecordedRequest& request) { return handle(request); });
}

// Puts back the handler found at construction, so the cloud does not call into a destroyed object.
LocalCounts::~LocalCounts() { cloud_.handleWith(above_); }

void LocalCounts::hintUntilLockRead() {
    if (dayLockRead()) return;
    branch_.hint("SYNC_CHANGES");
    // The next hint comes a second later and repeats until the lock is read. `hints_` is the
    // timer's context, so a shot still waiting is dropped once that object is destroyed.
    QTimer::singleShot(1000, &hints_, [this] { hintUntilLockRead(); });
}

std::optional<test::FakeAnswer> LocalCounts::handle(const test::RecordedRequest& request) {
    const std::string path = request.path();
    if (request.method == "POST" && path == test::FakeFullSyncService::kCountStart) return started(request);
    const std::string failures = std::string(kOperations) + "/";
    constexpr std::string_view failure = "/failure";
    if (request.method == "POST" && path.starts_with(failures) && path.ends_with(failure)) {
        const std::string commandId = path.substr(failures.size(), path.size() - failures.size() - failure.size());
        // Only a command kept here is answered. A failure report for another id falls through to
        // the handler below.
        if (command(commandId) != nullptr) {
            if (auto refused = test::FakeAnswer::refusedBearer(request, test::FakeMainLogin::kToken)) return refused;
            return notApplied(commandId, request);
        }
    }
    // A request with a refused bearer counts as not ours, so the handler below gives the answer.
    const bool operations = request.method == "GET" && path.starts_with(kOperations) &&
                            !test::FakeAnswer::refusedBearer(request, test::FakeMainLogin::kToken);
    if (!operations || commands_.empty()) return above_ ? above_(request) : std::nullopt;
    if (path.size() > kOperations.size()) {
        if (const Json* found = command(path.substr(kOperations.size() + 1))) return jsonAnswer(*found);
        return above_ ? above_(request) : std::nullopt;
    }
    // The Waste's commands as the service below lists them, then the Count's.
    const std::optional<std::string> after = test::queryValue(request, "after_id");
    const Json* afterCount = after ? command(*after) : nullptr;
    Json page = Json::array();
    // Paging runs across two lists. An `after_id` that names no count command belongs to the list
    // below, which is asked first, and the count commands follow its page. One that names a count
    // command means the list below was already read, so it is skipped.
    if (afterCount == nullptr) {
        std::optional<test::FakeAnswer> below = above_ ? above_(request) : std::nullopt;
        if (!below || below->status != 200) return below;
        page = parseJsonText(below->body);
    }
    bool passed = afterCount == nullptr;
    // The flag is set after the push, so the named command is itself left out: with A, B and C
    // held, `after_id` A gives B and C, and C gives an empty page.
    for (const Json& each : commands_) {
        if (passed) page.push_back(each);
        if (&each == afterCount) passed = true;
    }
    return jsonAnswer(page);
}

std::optional<test::FakeAnswer> LocalCounts::started(const test::RecordedRequest& request) {
    std::optional<test::FakeAnswer> answer = above_ ? above_(request) : std::nullopt;
    // Only a successful start is rewritten; a refusal goes back unchanged.
    if (!answer || answer->status != 201) return answer;
    // The service answers a start with the count alone: its lines are read with the count's detail.
    Json count = parseJsonText(answer->body);
    count.erase("lines");
    answer->body = WireJson::javascript(count);
    return answer;
}

Json* LocalCounts::command(const std::string& commandId) {
    return const_cast<Json*>(std::as_const(*this).command(commandId));
}

const Json* LocalCounts::command(const std::string& commandId) const {
    for (const Json& each : commands_) {
        if (sameIdText(stringField(each, "id"), commandId)) return &each;
    }
    return nullptr;
}

test::FakeAnswer LocalCounts::notApplied(const std::string& commandId, const test::RecordedRequest& request) {
    Json& failed = *command(commandId);
    const Json sent = syncObject(request.body);
    // The report must name the same version, hash, retry count and terminal as the stored command.
    // A member missing from the report compares as null, so it does not match a stored value.
    const bool attempt = sent.value("payload_version", Json()) == failed.at("payload_version") &&
                         sent.value("payload_hash", Json()) == failed.at("payload_hash") &&
                         sent.value("retry_count", Json()) == failed.at("retry_count") &&
                         sent.value("terminal_id", Json()) == failed.at("terminal_id");
    if (!attempt) return test::FakeAnswer::problem(409, "STALE_ATTEMPT", "Report does not name the current attempt");
    const Json answer{{"id", failed.at("id")}, {"state", "FAILED"}, {"retry_count", failed.at("retry_count")}};
    // A repeated report gets the same answer without queuing a second cancellation. This comes
    // before the state check, because the first report left the command CANCELLED and the repeat
    // would otherwise get a 409.
    if (notApplied_.contains(commandId)) return jsonAnswer(answer);
    if (!memberIs(failed, "state", "PENDING") && !memberIs(failed, "state", "SENT")) {
        return test::FakeAnswer::problem(409, "COMMAND_NOT_OPEN", "The command is no longer open");
    }
    // Failed, the command is withdrawn with its count: the Main finds it cancelled from now on.
    notApplied_.insert(commandId);
    // The answer says FAILED while the stored command becomes CANCELLED.
    failed["state"] = "CANCELLED";
    const std::string countId = stringField(failed, "aggregate_id");
    Json cancel = counts_.notApplied(countId);
    cancel["expires_at"] = utcIsoText(serviceNow() + std::chrono::days(1));
    commands_.push_back(std::move(cancel));
    return jsonAnswer(answer);
}

void LocalCounts::sealed(const Json& count) {
    Json row = count;
    row["line_count"] = count.at("lines").size();
    row["variance_line_count"] = varianceLines(count);
    row["sealed_at"] = utcIsoText(serviceNow());
    humans_.takeSealedCount(std::move(row));
}

void LocalCounts::decided(const Json& count, const std::string& decision) {
    const std::string countId = stringField(count, "id");
    // A decision on a count this service does not hold is ignored. Any decision other than
    // "APPROVE" cancels the count.
    if (!counts_.count(countId)) return;
    Json next = decision == "APPROVE" ? counts_.approve(countId, counts_.decisionAsCounted(countId)) : counts_.cancel(countId);
    // The Main has a day to apply it, by the service's clock.
    next["expires_at"] = utcIsoText(serviceNow() + std::chrono::days(1));
    commands_.push_back(std::move(next));
}

// Takes in the Main's application of a command and returns the changes to echo. Other operations,
// and commands not kept here, give an empty list. The day is opened again for a cancellation as
// well as for an approval, since the kind of command is not looked at.
std::vector<Json> LocalCounts::changes(const OperationEnvelope& envelope) {
    if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION") return {};
    const Json payload = envelope.payload();
    const std::string* commandId = textMember(payload, "command_id");
    Json* applied = commandId != nullptr ? command(*commandId) : nullptr;
    if (applied == nullptr) return {};
    const std::string countId = stringField(*applied, "aggregate_id");
    std::vector<Json> echoed = counts_.applied(countId, envelope);
    (*applied)["state"] = "ACKNOWLEDGED";
    // The user account reads the count as the service holds it now.
    const Json now = *counts_.count(countId);
    // Read after `applied()`, so the review row gets the status and row version that the
    // application left.
    Json& reviewed = humans_.changeReviewCount(countId);
    for (const char* key : {"status", "row_version", "terminal_acknowledged_at"}) reviewed[key] = now.at(key);
    reopenDay();
    return echoed;
}

// The day and its new opening share one id and one time, so the two records agree.
void LocalCounts::reopenDay() {
    Json day = *fullSync_.branchDay();
    const std::string openingId = newId();
    const std::string openedAt = utcIsoText(serviceNow());
    day["state"] = "OPEN";
    day["active_stock_count_id"] = nullptr;
    day["business_day_opening_id"] = openingId;
    day["opened_at"] = openedAt;
    // The version is a number kept as text: "7" becomes "8".
    day["row_version"] = std::to_string(std::stoll(stringField(day, "row_version")) + 1);
    // The first opening, put in by the constructor, serves as the template; it is copied, so the
    // earlier record stays as it was.
    Json opening = openings_.front();
    opening["id"] = openingId;
    opening["business_date"] = day.at("current_business_date");
    opening["opened_at"] = openedAt;
    opening["opening_kind"] = "COUNT_SUCCESSOR";
    openings_.push_back(std::move(opening));
    fullSync_.branchDayChanged(std::move(day));
}

// The returned function reads `commands_` through `this`, so it must not outlive this object. An
// unknown command gives no moves.
CommandMoves LocalCounts::moves() const {
    return [this](const std::string& commandId) {
        std::vector<LotMove> moved;
        const Json* applied = command(commandId);
        if (applied == nullptr) return moved;
        for (const Json& allocation : applied->at("payload").at("allocations")) {
            const std::string quantity = stringField(allocation, "allocated_base_quantity");
            // Direction becomes a sign: "1" going OUT is "-1", and any other direction keeps "1".
            moved.push_back({stringField(allocation, "inventory_lot_id"),
                             memberIs(allocation, "direction", "OUT") ? "-" + quantity : quantity});
        }
        return moved;
    };
}

void LocalCounts::holdDay(test::SaleCatalogueRecords& records) const {
    // The day and its openings replace what the records held, but the counts below are appended,
    // so filling the same records twice would list each count twice.
    records.kinds["inventory.branch_day_controls"] = {*fullSync_.branchDay()};
    records.kinds["inventory.business_day_openings"] = openings_;
    std::vector<Json>& counts = records.kinds["inventory.stock_counts"];
    for (const std::string& id : counts_.countIds()) counts.push_back(*counts_.count(id));
}

}  // namespace tovera::local
