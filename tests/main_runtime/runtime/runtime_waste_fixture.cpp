/*
 * Sets up a seeded Main against a fake branch service and a fake waste service that work as a
 * pair, and gives tests a way to sync and look at the stored result. The waste service is built on
 * the branch service and supplies the changes echoed for each upload.
 */
#include "main_runtime/runtime/runtime_waste_fixture.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/runtime/quiet_branch.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

void RuntimeWasteTest::SetUp() {
    SellingRuntimeTest::SetUp();
    branch_ = quietBranch(cloud_, scope(), activeLogin().token());
    waste_ = std::make_unique<FakeMainWasteService>(cloud_, *branch_, scope(), activeLogin().token());
    branch_->echoWith([this](const OperationEnvelope& envelope) { return waste_->changes(envelope); });
}

// Takes things down in the reverse order of their making, with the runtime closed first while both
// services can still answer it.
void RuntimeWasteTest::TearDown() {
    if (runtime_) runTask(runtime_->close());
    waste_.reset();
    branch_.reset();
    SellingRuntimeTest::TearDown();
}

// Reads the lot from a fresh seed, so earlier write-offs do not show in it; null means the seed
// has no such lot.
Json RuntimeWasteTest::lateLot() const {
    const SeededMainDatabase seed;
    for (const Json& lot : seed.records().kinds.at("inventory.inventory_lots")) {
        if (lot.at("id") == kLateLot) return Json::parse(inScope(WireJson::javascript(lot)));
    }
    return nullptr;
}

void RuntimeWasteTest::syncUntilSettled(MainRuntime& runtime, std::size_t uploads) {
    // Applied uploads alone are not enough, since their echoes may still wait on the feed. After
    // four passes it returns either way, so the caller checks the outcome.
    for (int pass = 0; pass < 4; ++pass) {
        EXPECT_EQ(errorOf(runTask(runtime.refresh())), "none") << pass;
        if (branch_->applied().size() >= uploads && branch_->acknowledged() == branch_->revision()) return;
    }
}

std::string RuntimeWasteTest::working() { return runTask(storage().workingQuantity(kLateLot)).toWire(); }

std::optional<Json> RuntimeWasteTest::document(const std::string& kind, const std::string& id) {
    const auto kept = runTask(LocalDocuments::read(storage(), kind, id));
    return kept ? std::optional<Json>(syncObject(*kept)) : std::nullopt;
}

}  // namespace tovera::test
