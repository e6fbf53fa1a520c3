#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"

namespace tovera::test {

class FakeHumanService;

// The pharmacy's own catalogue, its names of central products, batches and
// recalls, served beside a FakeHumanService (set up after it, handing every
// other route on). Each call needs a live token of that service and its
// pharmacy; the pharmacy's products need the setup section, the recalls the
// recall section. A scripted refusal is served only to a live token. A packaging unit or product creation answers 201 with what it
// made; a unit code taken on the product answers 409. A recall is made once
// per request_id: the same body again answers 201 with the first recall,
// another body under it 409.
class FakeSetupCatalogue {
public:
    FakeSetupCatalogue(FakeCloud& cloud, FakeHumanService& human);
    ~FakeSetupCatalogue();
    FakeSetupCatalogue(const FakeSetupCatalogue&) = delete;
    FakeSetupCatalogue& operator=(const FakeSetupCatalogue&) = delete;

    // A pharmacy-only product; returns its identifier.
    std::string addLocalProduct(std::string name, std::optional<std::string> code = std::nullopt,
                                std::string status = "ACTIVE", std::optional<std::string> nameAr = std::nullopt);
    // A central product the pharmacy stocks, with the pharmacy's row; returns the product's identifier.
    std::string addCentralProduct(std::string name, std::optional<std::string> gtin = std::nullopt);
    // A batch of a central or local product; returns its identifier.
    std::string addBatch(const std::string& productId, std::string number, std::string status = "ACTIVE");
    // A batch row as the central catalogue holds it, under its own identifier, of the product named `productName`.
    void addCatalogueBatch(const Json& batch, std::string productName);
    // From now on only the recall routes are its own; the catalogue's go on to the handler it found.
    void servesRecallsOnly() { recallsOnly_ = true; }
    // From now on each recall made is told here: its root, as answered.
    void followRecalls(std::function<void(const Json& root)> follow) { followRecalls_ = std::move(follow); }

    const std::vector<Json>& localProducts() const { return products_; }
    std::vector<Json> packagingOf(const std::string& productId) const;
    const Json* rowOf(const std::string& productId) const;
    const std::vector<Json>& recalls() const { return recalls_; }
    // How many product-row lists were read whole.
    int rowListReads() const { return rowListReads_; }

    // The next request to `path` (exact, without query) is applied and its answer lost.
    void loseNext(std::string path) { lost_.insert(std::move(path)); }
    // The next request to `path` that passes the token and section checks gets `answer` and changes nothing.
    void refuseNext(std::string path, FakeAnswer answer) { refusals_.insert_or_assign(std::move(path), std::move(answer)); }
    // The pharmacy row search answers 404 without a code, as a service without that route.
    void withoutRowSearch() { rowSearch_ = false; }

    std::string localProductsPath() const;
    std::string recallsPath() const { return "/api/v1/inventory/recalls"; }

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer route(const RecordedRequest& request, const std::string& userId);
    FakeAnswer localProductRoute(const RecordedRequest& request, const std::string& rest);
    FakeAnswer createProduct(const Json& body);
    FakeAnswer createUnit(const std::string& productId, const Json& body);
    FakeAnswer rowRoute(const RecordedRequest& request, const std::string& rest);
    FakeAnswer issueRecall(const RecordedRequest& request, const std::string& userId);
    Json* localProduct(const std::string& id);
    const Json* batch(const std::string& id) const;
    std::string newId();

    FakeCloud& cloud_;
    FakeHumanService& human_;
    FakeCloud::Handler next_;
    std::vector<Json> products_;
    std::map<std::string, std::vector<Json>> packaging_;
    std::vector<Json> central_;
    std::vector<Json> rows_;
    std::map<std::string, std::vector<Json>> batches_;
    std::vector<Json> recalls_;
    std::map<std::string, std::string> recallBodies_;
    // Product names of catalogue batches, by lower-case batch id.
    std::map<std::string, std::string> batchProducts_;
    bool recallsOnly_ = false;
    std::function<void(const Json&)> followRecalls_;
    std::set<std::string> lost_;
    std::map<std::string, FakeAnswer> refusals_;
    bool rowSearch_ = true;
    int rowListReads_ = 0;
    int nextId_ = 1;
};

}  // namespace tovera::test
