#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"

namespace tovera::test {

// The warehouse and storage-place routes of the fake user-account service.
// Stock counts: an INITIAL count is started once per count id (a start under
// a known id answers the count as it stands) and only while no other count of
// the branch is open; it takes one import per import id, one line record per
// entry id, a seal once every line is counted and an approval of a sealed
// count, each at the count's row version (else 409). Counts of other types
// are made by the test as other users left them. A supplier receipt is taken
// once per id (the same body again answers the first receipt, another body
// 409), and only with batches made at its branch. A product holds starting
// stock once: an import naming one already stocked at the branch is refused
// 422 "ITEM_ALREADY_STOCKED" with its row. Storage places need the
// storage_places section; a name is unique in its branch (409) and an
// addition is made once per request id.
class FakeHumanWarehouse {
public:
    FakeHumanWarehouse(FakeHumanService& accounts, std::string pharmacyId);

    bool serves(const RecordedRequest& request) const;
    FakeAnswer route(const RecordedRequest& request, const FakeHumanService::Account& caller);

    // An open count another user left at the branch; returns its id.
    std::string addOpenCount(const std::string& branchId, std::string type, std::string status = "DRAFT");
    // The count as its user closes it.
    void cancelCount(const std::string& countId);
    const Json& count(const std::string& countId) const { return counts_.at(countId); }
    // The INITIAL counts of the branch, in the order they were started.
    std::vector<Json> initialCounts(const std::string& branchId) const;
    // How many approvals the count took.
    int approvals(const std::string& countId) const;

    // A batch made at the branch before; returns its id.
    std::string addBatch(const std::string& branchId, const std::string& pharmacyProductId, std::string number);
    const std::vector<Json>& batches() const { return batches_; }
    // The receipts taken, in order.
    std::vector<Json> receipts() const;

    // A product of the pharmacy as the storage-place routes list it: at the
    // branch that holds it when one is named, else at every branch.
    void addProduct(std::string pharmacyProductId, std::string name, std::optional<std::string> heldAt = std::nullopt);
    // The places of the branch, in the order the service lists them.
    std::vector<Json> places(const std::string& branchId) const;
    std::optional<std::string> placeOf(const std::string& branchId, const std::string& productId) const;

private:
    FakeAnswer countsRoute(const RecordedRequest& request, const FakeHumanService::Account& caller);
    FakeAnswer start(const Json& body, const FakeHumanService::Account& caller);
    FakeAnswer change(Json& count, const std::string& action, const Json& body);
    FakeAnswer import(Json& count, const Json& body);
    FakeAnswer record(Json& count, const Json& body);
    FakeAnswer receipt(const Json& body, const FakeHumanService::Account& caller);
    FakeAnswer batch(const std::string& branchId, const Json& body);
    FakeAnswer placesRoute(const RecordedRequest& request, const std::string& branchId, const std::string& rest);
    FakeAnswer setPlace(const std::string& branchId, const std::string& productId, const Json& body);
    bool nameTaken(const std::string& branchId, const std::string& name, const std::string& except) const;
    Json placeJson(const Json& place) const;
    void bump(Json& count) const;
    // A UUID-shaped id whose first hexadecimal digit names what it is.
    std::string newId(char kind);

    FakeHumanService& accounts_;
    std::string pharmacyId_;
    std::map<std::string, Json> counts_;
    std::vector<std::string> countOrder_;
    std::map<std::string, int> approvals_;
    // An edit's identity to the body it came with and its answer.
    std::map<std::string, std::pair<std::string, FakeAnswer>> edits_;
    // The products holding stock at a branch: branch id and pharmacy product id.
    std::set<std::pair<std::string, std::string>> stocked_;
    std::vector<Json> batches_;
    std::map<std::string, std::pair<std::string, FakeAnswer>> receipts_;
    std::vector<std::string> receiptOrder_;
    std::vector<Json> products_;
    // The branch a product is held at, for those held at one alone.
    std::map<std::string, std::string> productBranches_;
    std::vector<Json> places_;
    std::map<std::pair<std::string, std::string>, std::string> productPlaces_;
    std::map<std::string, std::pair<std::string, FakeAnswer>> placeRequests_;
    int nextId_ = 1;
};

}  // namespace tovera::test
