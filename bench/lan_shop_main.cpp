/*
 * Seeds a Main with a generated catalogue and two Secondaries beyond kChild, and opens a new
 * session for each pairing asked of it. Reopening closes the runtime, serves again and publishes
 * the extra tills as active.
 */
#include "lan_shop_main.h"

#include "bench_catalogue.h"
#include "main_runtime/runtime/main_runtime.h"
#include "support/run_task.h"
#include "support/sample_ids.h"

namespace tovera::bench {
namespace {

// The Secondaries besides the fixture's own.
const std::vector<std::string> kMoreTills = {test::countedId(0x6, 1), test::countedId(0x6, 2)};

}  // namespace

ShopMain::ShopMain(int products, int lotsPerProduct) : products(products) {
    LanHostTest::SetUp(catalogueOf(products, lotsPerProduct, true));
    for (const std::string& till : kMoreTills) addSecondary(till);
}

void ShopMain::reopen() {
    // The host, counter and pairing are released before the runtime they were served from is
    // closed.
    host_.reset();
    counter_.reset();
    pairing_.reset();
    test::runTask(runtime_->close());
    runtime_.reset();
    serve(open());
    ActiveLanTerminals active = *runtime_->lanSessions()->snapshot();
    active.insert(kMoreTills.begin(), kMoreTills.end());
    runtime_->lanSessions()->publish(std::move(active));
}

// Index 0 is kChild, 1 and 2 come from kMoreTills, and 3 throws std::out_of_range.
LanPairingResult ShopMain::pairing(std::size_t at) {
    const std::string till = at == 0 ? kChild : kMoreTills.at(at - 1);
    return {sessions().open({till, "SECONDARY"}), till, identity_->fingerprint()};
}

}  // namespace tovera::bench
