#pragma once

#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"
#include "support/payment_method_rules.h"

namespace tovera::test {

class FakeHumanService;

// The point-of-sale payment methods as the accounting settings read and
// change them and the payment methods page adds and removes them: the list,
// the bank accounts money can arrive in, a PATCH of one method, which needs
// the method's "expected_row_version" (else 409 "ROW_VERSION_MISMATCH") and
// moves that version on, a POST that adds one (once per request id, refusing
// a taken name) and a DELETE that removes one that is neither built in nor
// has paid orders. Every request needs a bearer of the user-account service
// (else 401). Other requests go on to the handler it found.
class FakePosPaymentMethods {
public:
    FakePosPaymentMethods(FakeCloud& cloud, const FakeHumanService& humans);
    ~FakePosPaymentMethods();
    FakePosPaymentMethods(const FakePosPaymentMethods&) = delete;
    FakePosPaymentMethods& operator=(const FakePosPaymentMethods&) = delete;

    // The methods in order, as the list answers them.
    void setMethods(std::vector<Json> methods) { methods_ = std::move(methods); }
    const std::vector<Json>& methods() const noexcept { return methods_; }
    void setBanks(Json items) { banks_ = std::move(items); }
    // The next PATCH is applied, then its answer is lost.
    void loseNextChange() { loseNext_ = true; }
    // Each applied PATCH body, in order.
    const std::vector<Json>& changes() const noexcept { return changes_; }
    // Every request served, in order.
    const std::vector<RecordedRequest>& requests() const noexcept { return requests_; }

    static constexpr const char* kMethods = "/api/v1/pos/payment-methods";

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer change(const RecordedRequest& request, const std::string& id);
    FakeAnswer add(const RecordedRequest& request);
    FakeAnswer remove(const std::string& id);

    FakeCloud& cloud_;
    const FakeHumanService& humans_;
    FakeCloud::Handler next_;
    std::vector<Json> methods_;
    Json banks_ = Json::array();
    bool loseNext_ = false;
    KeptRequests added_;
    int additions_ = 0;
    std::vector<Json> changes_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace tovera::test
