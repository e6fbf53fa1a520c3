#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The cloud service's stock counts of one branch, served through a FakeCloud:
// a count is known once the Count start the handler before this one answers
// has created it; then it is read, counted line by line, given its starting
// stock (preview and import) and sealed for review. A FULL count lists each
// branch stock, expected as the branch held it when the count started, and a
// counted line carries its difference. Every edit is applied once by its
// identity (a line by its entry id, an import by its import id, a
// seal by the row version it sealed): a repeat answers what the first one was
// answered, a changed body under a used identity is refused 409, and an edit
// at another row version than the count's is refused 409. A line whose lot
// changes do not add up to its difference, and a seal while one is held, are
// refused 422, as the count could never be applied. It refuses a call without
// the Main's bearer token.
class FakeCountService {
public:
    static constexpr const char* kCounts = "/api/v1/inventory/counts/";

    FakeCountService(FakeCloud& cloud, MainStoreScope scope, std::string token);
    // Gives the cloud back the handler it had before.
    ~FakeCountService();
    FakeCountService(const FakeCountService&) = delete;
    FakeCountService& operator=(const FakeCountService&) = delete;

    // The next call of this name ("detail", "line", "preview", "import",
    // "seal") is served and its answer delivered `how`: closeAfterRequest
    // applies the edit and loses the answer.
    void deliverNext(std::string call, FakeAnswer::Delivery how) { drops_[std::move(call)] = how; }
    // The next call of this name is refused with this status before any work.
    void refuseNext(std::string call, int status) { refusals_[std::move(call)] = status; }
    // The branch's stocks as the service holds them now (rows with `id` and
    // `physical_on_hand_projection`, and the `product_name` and
    // `batch_number` that name their lines where given): a FULL count started
    // later lists them as its lines, uncounted.
    void holdStocks(std::function<std::vector<Json>()> stocks) { stocks_ = std::move(stocks); }
    // The branch's lots as the service holds them now (rows with `id`, their
    // stock, cost, expiry and buckets): a counted line's allocation to a lot
    // the Main names carries that lot's cost and expiry.
    void holdLots(std::function<std::vector<Json>()> lots) { lots_ = std::move(lots); }
    // Told each count the Main sealed, as the service answers it then.
    void followSeals(std::function<void(const Json&)> follower) { sealed_ = std::move(follower); }

    // The owner approves the sealed count: it waits for the Main to apply it,
    // and the answer is the Main's COUNT command with `decision` (its lines,
    // allocations and, for an INITIAL count, manifest) as the payload's
    // content: of version 2, which establishes the items, for an INITIAL
    // count, else of version 1, an adjustment.
    Json approve(const std::string& countId, Json decision);
    // The owner cancels the open count: the answer is the Main's COUNT
    // command of version 1 that records the cancellation, with no effect.
    Json cancel(const std::string& countId);
    // The decision of an owner who approves the count as it was counted. For
    // an INITIAL count each line with a quantity comes in as one new lot of
    // its product, at no cost and with no expiry, and the products' items;
    // for another, each counted line moves its difference over the lots the
    // Main allocated it to when it recorded the line.
    Json decisionAsCounted(const std::string& countId) const;
    // The decisions made from now on are `change` of the decision as counted, as an older service made them.
    void decideWith(std::function<Json(Json)> change) { decide_ = std::move(change); }
    // The Main reported that it can never apply the approved count: the service cancels it, and the answer is the
    // Main's COUNT command of version 1 that records the cancellation.
    Json notApplied(const std::string& countId);
    // The service applied the Main's application of the decided count's
    // command: the count is CONFIRMED (or stays CANCELLED), acknowledged at
    // the application's instant. Answers the changes the branch's feed echoes for it: its
    // outcome, the command acknowledged, one movement and allocation per
    // allocation of the decision, each moved lot and stock as the held ones
    // read now, and the count.
    std::vector<Json> applied(const std::string& countId, const OperationEnvelope& application);

    // The ids of the counts started so far, in id order.
    std::vector<std::string> countIds() const;
    // The count as the service would answer it now, with its lines.
    std::optional<Json> count(const std::string& countId) const;
    // How many times the edit with this identity changed the count.
    int applications(const std::string& editId) const;
    // The statuses the calls of this name were answered, in order.
    std::vector<int> statusesOf(const std::string& call) const;

private:
    struct Count {
        Json row;
        Json lines = Json::array();
        // The allocations the Main sent with each line it recorded, by line id.
        std::map<std::string, Json> allocated;
        // What the owner approved, once approved.
        Json decision;
        std::int64_t version = 1;
    };
    struct Edit {
        std::string canonicalBody;
        FakeAnswer answer;
    };

    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer serve(const std::string& call, Count& count, const RecordedRequest& request);
    FakeAnswer edit(const std::string& editId, const Json& body, Count& count, const std::string& call);
    // The count's lines could each be applied, with `entry` recorded when given: none of them has lot changes that
    // miss its difference, as the service refuses them.
    bool linesApply(const std::optional<Json>& entry, const Count& count) const;
    void applyLine(const Json& body, Count& count) const;
    // The COUNT command of the decision `action` ("APPLY" or "CANCEL") on the count, which it moves a version on.
    Json command(const std::string& countId, Count& count, const std::string& action, Json decision);
    Json initialDecision(const Count& count) const;
    Json adjustment(const Count& count) const;
    // An allocation of `line` as the Main sent it, with its lot's provenance.
    Json allocation(const Json& line, const Json& sent) const;
    void applyImport(const Json& body, Count& count) const;
    FakeAnswer importAnswer(const Json& body, const Count& count) const;
    FakeAnswer preview(const Json& body) const;
    FakeAnswer countAnswer(int status, const Count& count) const;
    void adoptStartedCount(const FakeAnswer& answer);
    Json stockLines(const Json& row) const;

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    std::function<Json(Json)> decide_;
    MainStoreScope scope_;
    std::string token_;
    std::function<std::vector<Json>()> stocks_;
    std::function<std::vector<Json>()> lots_;
    std::function<void(const Json&)> sealed_;
    std::map<std::string, Count> counts_;
    std::map<std::string, Edit> edits_;
    std::map<std::string, int> applied_;
    std::map<std::string, FakeAnswer::Delivery> drops_;
    std::map<std::string, int> refusals_;
    std::vector<std::pair<std::string, int>> calls_;
};

// The day a branch's first count keeps: its control, its opening and the
// count's start event.
struct InitialCountDay {
    std::string controlId;
    std::string openingId;
    std::string startEventId;
    std::string businessDate;
    std::string openedAt;
};

// The checkpoint datasets of a branch whose Main applied the APPLY command of
// its INITIAL count `countId` as `application` (applied in the attempt it was
// sent in), once the service has incorporated it: the count CONFIRMED and
// acknowledged at the application's instant, the day OPEN again with its
// opening, the count's start event, the service's record of the application,
// and the initialization with the items of `decision`'s manifest.
std::map<std::string, std::vector<Json>> confirmedInitialCountRows(const MainStoreScope& scope,
                                                                   const InitialCountDay& day,
                                                                   const std::string& countId, const Json& decision,
                                                                   const OperationEnvelope& application);

// The changes the service's feed echoes for that application: its outcome,
// the command acknowledged, one movement, allocation and lot per allocation of
// `decision`, and each stock of its manifest once.
std::vector<Json> initialCountApplicationEchoes(const MainStoreScope& scope, const std::string& countId,
                                                const Json& decision, const OperationEnvelope& application);

}  // namespace tovera::test
