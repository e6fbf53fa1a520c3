#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"

namespace tovera::test {

// The service's supplier returns of the FakeHumanService's branches, as
// strict as the service: the bearer must sign in a user of the branch. A lot
// row is served as the test wrote it; a return takes its lines out of the
// rows' buckets, refusing 409 "NOT_ENOUGH_STOCK" where a bucket holds too
// little, and is known by its request id: the same body again answers the
// same return, another body under it is refused 409. Other routes go on to
// the handler it found.
class FakeSupplierReturnService {
public:
    FakeSupplierReturnService(FakeCloud& cloud, FakeHumanService& users);
    ~FakeSupplierReturnService();
    FakeSupplierReturnService(const FakeSupplierReturnService&) = delete;
    FakeSupplierReturnService& operator=(const FakeSupplierReturnService&) = delete;

    // A lot row of the branch, served as given; its "available" and
    // "quarantine" texts go down as returns take from them.
    void addLotRow(const std::string& branchId, Json row);
    // The next call of this name ("lots", "submit", "history") does its work and its answer is lost.
    void loseNextAnswer(std::string call) { lost_[std::move(call)] = true; }
    // The next call of this name gets `answer` and changes nothing.
    void refuseNext(std::string call, FakeAnswer answer) { refusals_.insert_or_assign(std::move(call), std::move(answer)); }

    // Every return made, in the order made.
    const std::vector<Json>& returns() const { return returns_; }
    // Every body a submit carried, in the order sent.
    const std::vector<Json>& submitted() const { return submitted_; }
    const Json& lotRow(std::size_t index) const { return lots_.at(index).second; }

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer serve(const std::string& call, const std::string& branchId, const RecordedRequest& request);
    FakeAnswer lots(const std::string& branchId, const RecordedRequest& request) const;
    FakeAnswer submit(const std::string& branchId, const Json& body);
    FakeAnswer history(const std::string& branchId) const;

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    FakeHumanService& users_;
    std::vector<std::pair<std::string, Json>> lots_;
    std::vector<Json> returns_;
    std::vector<Json> submitted_;
    // Returns by lower-case request id, with the body that made them.
    std::map<std::string, std::pair<Json, Json>> byRequest_;
    std::map<std::string, FakeAnswer> refusals_;
    std::map<std::string, bool> lost_;
};

}  // namespace tovera::test
