#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"

namespace tovera::test {

// The stock transfers and transfer catalogue of the user-account service, over
// the fake cloud and the accounts of a FakeHumanService, whose bearer tokens it
// checks. As strict as the service: a transfer moves DRAFT, APPROVED,
// IN_TRANSIT, PARTIALLY_RECEIVED, RECEIVED only by its own rules, approval
// sets one allocation per line aside, and every answer is made from its own
// state. A creation is recognised by its request number (the same body gets
// the first transfer, another 409), a release or cancellation by its `id` and
// a receipt by warehouse and number, so a request sent again is applied once;
// a creation with a member the service does not know is refused 400.
// The transfer routes need the transfers section; the list holds only the
// transfers of the caller's branches, and approval and dispatch need the
// source branch. Other routes go on to the handler that was there before.
class FakeTransferService {
public:
    struct Product {
        Json row;
        std::vector<Json> units;
        std::vector<Json> batches;
    };

    FakeTransferService(FakeCloud& cloud, FakeHumanService& accounts);
    ~FakeTransferService();
    FakeTransferService(const FakeTransferService&) = delete;
    FakeTransferService& operator=(const FakeTransferService&) = delete;

    // A central product; returns its identifier.
    std::string addProduct(std::string name, std::string status = "ACTIVE");
    // A central product as the catalogue holds it, under the identifiers its rows carry.
    void addProduct(Product product);
    // The stock an approval sets aside for a line, from the source branch's lots: the allocation's members
    // naming its lot (source_inventory_lot_id, manufacturing_batch_id, unit_cost_snapshot, the expiry), or
    // none when the source holds too little, and the approval is refused 409.
    using Allocator = std::function<std::optional<Json>(const std::string& sourceBranchId, const Json& line)>;
    void allocateWith(Allocator allocator) { allocator_ = std::move(allocator); }
    // Told each transfer a request changed, as it stands after it.
    void followChanges(std::function<void(const Json& row)> follower) { follower_ = std::move(follower); }
    // A packaging unit of `factor` base units, coded as its name in lower case unless told; returns its identifier.
    std::string addUnit(const std::string& productId, std::string name, std::string factor,
                        std::optional<std::string> code = std::nullopt, bool base = false, bool sellable = true);
    // A batch of the product; returns its identifier.
    std::string addBatch(const std::string& productId, std::string number, std::string status = "ACTIVE");

    // A transfer made as another device made it; returns its identifier.
    std::string addTransfer(const std::string& sourceId, const std::string& destinationId, std::string status,
                            std::vector<std::string> remaining = {}, bool dispatched = false);
    // The transfer as the service holds it now.
    const Json& transfer(const std::string& id) const { return transfers_.at(id).row; }
    // The transfer as another device changes it.
    Json& changeTransfer(const std::string& id) { return transfers_.at(id).row; }
    std::vector<std::string> transferIds() const;
    // How many creations, releases, cancellations and receipts the service applied.
    int applied(const std::string& kind) const;
    // The source terminal's command version the terminal-application route reports.
    void setHoldVersion(int version) { holdVersion_ = version; }

    // The next request to `path` (exact) is applied and its answer delivered `how`.
    void deliverNext(std::string path, FakeAnswer::Delivery how) { deliveries_[std::move(path)] = how; }
    // The next request to `path` that passes the token and section checks gets `answer` and changes nothing.
    void refuseNext(std::string path, FakeAnswer answer) { refusals_.insert_or_assign(std::move(path), std::move(answer)); }
    // The path of a transfer route: "" for the transfer, else "/approve", "/receive", ...
    static std::string path(const std::string& transferId, const std::string& rest = "");
    static constexpr const char* kTransfers = "/api/v1/inventory/transfers";
    // The pharmacy's own medicines.
    static std::string localProducts(const std::string& pharmacyId = FakeHumanService::kPharmacy);

private:
    struct Transfer {
        Json row;
        std::string createdFrom;
    };
    struct Seen {
        std::string body;
        Json answer;
    };

    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer route(const RecordedRequest& request, const FakeHumanService::Account& caller);
    FakeAnswer catalogue(const RecordedRequest& request) const;
    FakeAnswer create(const RecordedRequest& request, const FakeHumanService::Account& caller);
    FakeAnswer act(Transfer& transfer, const std::string& action, const RecordedRequest& request,
                   const FakeHumanService::Account& caller);
    FakeAnswer approve(Transfer& transfer);
    FakeAnswer release(Transfer& transfer, const Json& body, const std::string& raw,
                       const FakeHumanService::Account& caller);
    FakeAnswer cancel(Transfer& transfer, const Json& body, const std::string& raw);
    FakeAnswer receive(Transfer& transfer, const Json& body, const std::string& raw,
                       const FakeHumanService::Account& caller);
    const FakeHumanService::Branch* branch(const std::string& id) const;
    Json listRow(const Json& row) const;
    std::string newId();

    FakeCloud& cloud_;
    FakeHumanService& accounts_;
    FakeCloud::Handler next_;
    std::map<std::string, Product> products_;
    std::map<std::string, Transfer> transfers_;
    std::vector<std::string> order_;
    std::map<std::string, Seen> releases_;
    std::map<std::string, Seen> cancels_;
    std::map<std::string, Seen> receipts_;
    std::map<std::string, FakeAnswer::Delivery> deliveries_;
    std::map<std::string, FakeAnswer> refusals_;
    Allocator allocator_;
    std::function<void(const Json&)> follower_;
    int holdVersion_ = 1;
    int nextId_ = 1;
};

}  // namespace tovera::test
