#pragma once

#include <map>
#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The central catalogue's GTIN lookup, the Main's product creations and the
// branch's main-display document, over the fake cloud. As the service does,
// it refuses a call without the Main's bearer token, answers 400 for a code
// that is not 14 digits, makes a creation once per request id (a repeat with
// the same payload gets the first creation back, another payload 409) and
// serves the display of the Main's branch only. Other routes go on to the
// handler that was there before.
class FakeProductService {
public:
    static constexpr const char* kLookup = "/api/v1/catalog/lookup/gtin/";
    static constexpr const char* kCreations = "/api/v1/catalog/main-product-creations";

    FakeProductService(FakeCloud& cloud, MainStoreScope scope, std::string token);
    ~FakeProductService();
    FakeProductService(const FakeProductService&) = delete;
    FakeProductService& operator=(const FakeProductService&) = delete;

    // The central product row the lookup answers for the 14-digit GTIN.
    void know(const std::string& gtin, Json centralProduct) { central_.insert_or_assign(gtin, std::move(centralProduct)); }

    // The display document served from now on; the branch id is the Main's
    // unless the document names another.
    void display(Json document);
    std::string displayPath() const;

    // The next creation request gets this answer and makes nothing.
    void refuseNextCreation(FakeAnswer answer) { refusal_ = std::move(answer); }
    // The next creation is made and its connection closed before the answer.
    void loseNextCreationAnswer() { loseNext_ = true; }

    // The payload each creation was made from, by request id.
    const std::map<std::string, Json>& creations() const { return creations_; }
    // The pharmacy product id the creation of the request id answered.
    std::string pharmacyProductOf(const std::string& requestId) const {
        return made_.at(requestId).answer.at("pharmacy_product_id").get<std::string>();
    }

private:
    struct Made {
        Json payload;
        Json answer;
    };

    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer lookUp(const std::string& code) const;
    FakeAnswer create(const std::string& body);

    FakeCloud& cloud_;
    MainStoreScope scope_;
    std::string token_;
    FakeCloud::Handler next_;
    std::map<std::string, Json> central_;
    Json display_;
    std::optional<FakeAnswer> refusal_;
    bool loseNext_ = false;
    std::map<std::string, Made> made_;
    std::map<std::string, Json> creations_;
};

}  // namespace tovera::test
