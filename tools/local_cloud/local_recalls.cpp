/*
 * Carries a recall issued in the user account over to the Main. The constructor fills the recall
 * page's catalogue and hooks in the issuing callback; an issued root then has its batch's stock
 * held in the Main's service and is placed there as a recall. The upload, held-stock and proof
 * calls work on that same service, so they see what the callback put there.
 */
#include "local_cloud/local_recalls.h"

#include <map>

#include "support/directive_checkpoints.h"
#include "support/fake_main_login.h"

namespace tovera::local {

LocalRecalls::LocalRecalls(test::FakeCloud& cloud, test::FakeHumanService& users, const MainStoreScope& main,
                           std::string sessionId, const test::SeededMainDatabase& installed)
    : installed_(installed),
      issuance_(cloud, users),
      main_(cloud, main, std::move(sessionId), test::FakeMainLogin::kToken) {
    // The recall page lists the batches of the transfer catalogue; the recall names them as the Main knows them.
    issuance_.servesRecallsOnly();
    const auto& kinds = installed.records().kinds;
    std::map<std::string, std::string> names;
    for (const Json& product : kinds.at("catalog.central_products")) {
        names[product.at("id").get<std::string>()] = product.at("canonical_name").get<std::string>();
    }
    for (const Json& batch : kinds.at("catalog.manufacturing_batches")) {
        // A batch without a scope reads as "" here and is left out like one of another scope.
        if (batch.value("catalog_scope", "") != "CENTRAL") continue;
        // A batch whose product is not listed gets an empty name, since operator[] adds a missing
        // entry instead of throwing.
        issuance_.addCatalogueBatch(batch, names[batch.at("product_id").get<std::string>()]);
    }
    issuance_.followRecalls([this](const Json& root) { issued(root); });
}

void LocalRecalls::issued(const Json& root) {
    const std::string batchId = root.at("manufacturing_batch_id").get<std::string>();
    // A batch may have several stock rows, and all that match are held. With no match the recall
    // is still placed.
    for (const Json& stock : installed_.records().kinds.at("inventory.branch_batch_stocks")) {
        if (stock.at("manufacturing_batch_id") == batchId) {
            test::holdSeedStock(main_.service(), installed_, stock.at("id").get<std::string>());
        }
    }
    // The counter rises before use, so the first recall takes number 1 and no two from this object
    // share an id.
    main_.place(test::countedId(0x19, ++issued_), batchId, root.at("reason").get<std::string>());
}

test::SeededMainDatabase LocalRecalls::held(test::SeededMainDatabase installed) const {
    return test::withHeldStock(main_.service(), std::move(installed));
}

void LocalRecalls::prove(std::int64_t appliedThrough, test::CheckpointPages& pages) const {
    test::proveApplications(main_.service(), appliedThrough, pages);
}

}  // namespace tovera::local
