#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/main/main_session_fixture.h"
#include "support/fake_count_service.h"
#include "support/new_branch_checkpoint.h"

namespace tovera::test {

// A signed-in Main of a new branch against the fake cloud, whose checkpoints
// carry the branch, its Main and one product of its own ("Gauze", no batch
// numbers, no expiry), with the count service beside the Full Sync service.
// `recordedDay_` adds the branch's open business day to the checkpoint.
class MainCountTest : public MainSessionTest {
protected:
    static constexpr const char* kGauze = NewBranchCatalogue::kGauze;
    static constexpr const char* kGauzeBatch = NewBranchCatalogue::kGauzeBatch;
    static constexpr const char* kCotton = NewBranchCatalogue::kCotton;
    static constexpr const char* kPanadol = NewBranchCatalogue::kPanadol;
    static constexpr const char* kBandage = NewBranchCatalogue::kBandage;
    static constexpr const char* kPanadolGtin = NewBranchCatalogue::kPanadolGtin;

    void SetUp() override;
    void TearDown() override;

    // Signs in and runs the first Full Sync, so the Main holds its checkpoint.
    void signInSynced();
    // Signs in, synchronizes and starts a Count of this type through the controller.
    void startCount(const std::string& type = "INITIAL");
    // The active count's id and row version as the controller's snapshot has them.
    std::string countId() const;
    std::string rowVersion() const;
    // The error text of the controller's failure, or "none".
    std::string failureText() const;
    // Requests the cloud received on this route, so far.
    int requestsTo(const std::string& fragment) const;

    std::unique_ptr<FakeCountService> counts_;
    bool recordedDay_ = false;
    // Adds a second product of the pharmacy's own, "Cotton", to the checkpoints.
    bool extraProduct_ = false;
    // Adds "Panadol" (batch numbers, expiry, a box of 20 tablets, GTIN kPanadolGtin) and
    // "Bandage" (no batch numbers, a box of 10 of no named base unit).
    bool boxedProducts_ = false;
    // Further checkpoint datasets; fields a row leaves out are served null.
    std::map<std::string, std::vector<Json>> moreDatasets_;
};

// A starting-stock row of `boxes` boxes of Gauze at box cost 2 and price 3.
StartingStockInput gauzeRow(const std::string& boxes);

}  // namespace tovera::test
