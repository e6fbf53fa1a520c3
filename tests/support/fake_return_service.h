#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_cloud.h"
#include "protocol/core/business_days.h"

namespace tovera::test {

// The cloud service's paid-return preparations of one Main session, served
// through a FakeCloud. A preparation is made once per intent id (the same
// intent again answers it again, another intent under that id is refused
// 409) with the quote the test's quoter prices (a null quote, for an order
// the service does not know, is refused 404; a quoter's state error, for a
// return the sale does not allow, 422 "RETURN_NOT_ALLOWED"); it is read back (404 while
// unknown), authorized once per request id (the same request id answers the
// same window, issued at the service's time plus the scripted lead, 60 s long),
// and cancelled until it is applied. It refuses a call without the Main's
// bearer token, an intent of another terminal and a hash that is not the
// preparation's. Requests to other routes go on to the handler it found.
class FakeReturnService {
public:
    static constexpr const char* kPreparations = "/api/v1/pos/return-preparations";

    using Quoter = std::function<Json(const Json& intent)>;
    using Now = std::function<UtcDateTime()>;

    FakeReturnService(FakeCloud& cloud, MainStoreScope scope, std::string token, std::string sessionId, Now now);
    // Gives the cloud back the handler it had before.
    ~FakeReturnService();
    FakeReturnService(const FakeReturnService&) = delete;
    FakeReturnService& operator=(const FakeReturnService&) = delete;

    void quoteWith(Quoter quoter) { quoter_ = std::move(quoter); }
    // Authorizations made from now on are issued this far ahead of the fake's clock.
    void issueAhead(std::chrono::microseconds lead) { lead_ = lead; }
    // The next call of this name ("prepare", "recover", "authorize", "cancel")
    // is refused with this status and code before any work.
    void refuseNext(std::string call, int status, std::string code = "REFUSED") {
        refusals_[std::move(call)] = {status, std::move(code)};
    }
    // The next call of this name does its work and its answer is lost.
    void loseNextAnswer(std::string call) { lost_[std::move(call)] = true; }
    // The return was uploaded and applied.
    void apply(const std::string& preparationId);

    // The feed changes the service appends once it applied an uploaded
    // SALE_RETURN, built from its own preparation and the times the upload
    // carries: the return, its lines, allocations, refunds, the original
    // order and the stock movements (no lot or stock rows: it keeps no
    // stock). Applying marks the preparation APPLIED.
    std::vector<Json> changes(const OperationEnvelope& envelope);

    std::optional<Json> preparation(const std::string& id) const;
    // How many calls of this name reached the service.
    int callsOf(const std::string& call) const;

private:
    struct Preparation {
        Json answer;
        std::map<std::string, Json> authorizations;
    };
    struct Refusal {
        int status;
        std::string code;
    };

    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer serve(const std::string& call, const std::string& id, const RecordedRequest& request);
    FakeAnswer prepare(const Json& intent);
    FakeAnswer authorize(Preparation& preparation, const Json& body);
    FakeAnswer cancel(Preparation& preparation, const Json& body);

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    MainStoreScope scope_;
    std::string token_;
    std::string sessionId_;
    Now now_;
    Quoter quoter_;
    std::chrono::microseconds lead_{0};
    std::map<std::string, Preparation> preparations_;
    std::map<std::string, Refusal> refusals_;
    std::map<std::string, bool> lost_;
    std::map<std::string, int> calls_;
};

}  // namespace tovera::test
