// The starting stock save in a child process killed between its steps: after
// every restart the save resumes under the same count id, and the service
// holds one INITIAL count of the warehouse, approved once.

#include <gtest/gtest.h>

#include <iostream>

#include "support/fake_human_service.h"
#include "support/fake_human_warehouse.h"
#include "support/fake_setup_catalogue.h"
#include "support/kill_rounds.h"
#include "support/served_child_fixture.h"

namespace tovera::test {
namespace {

constexpr int kRounds = 10;
// A step takes some milliseconds here: the kill falls anywhere in the save.
constexpr int kMostPause = 60;
const std::string kCount = "e3000000-0000-4000-8000-000000000001";

class StartingStockProcessTest : public ServedChildTest {
protected:
    // The lines of one child, killed `pause` ms after its `progress`-th line past "open".
    QList<QByteArray> child(int progress, int pause) {
        return killedChild(TOVERA_STARTING_STOCK_CHILD,
                           {QString::fromStdString(store_), QString::fromStdString(kCount),
                            QString::fromStdString(pharmacyProduct_), QString::fromStdString(product_)},
                           pause, progress);
    }
    void expectOneCountApprovedAtMostOnce() {
        const std::vector<Json> counts = service_.warehouse().initialCounts(store_);
        ASSERT_LE(counts.size(), 1u);
        if (counts.empty()) return;
        EXPECT_EQ(counts[0].at("id"), kCount);
        EXPECT_LE(service_.warehouse().approvals(kCount), 1);
    }

    FakeHumanService service_{cloud_};
    FakeSetupCatalogue catalogue_{cloud_, service_};
    const std::string store_ = service_.addBranch("Central store", "WAREHOUSE");
    const std::string product_ = catalogue_.addCentralProduct("Calmol");
    const std::string pharmacyProduct_ = catalogue_.rowOf(product_)->at("id");
};

TEST_F(StartingStockProcessTest, EveryRestartResumesUnderTheSameIdIntoOneCountApprovedOnce) {
    const int closed = killRounds(
        kRounds, 0, kMostPause, [this](int, int progress, int pause) { return child(progress, pause).contains("saved"); },
        [this](std::mt19937&) { expectOneCountApprovedAtMostOnce(); });
    // A last child saves to the end.
    EXPECT_TRUE(child(1, 0).contains("saved"));
    const std::vector<Json> counts = service_.warehouse().initialCounts(store_);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].at("status"), "CONFIRMED");
    EXPECT_EQ(service_.warehouse().approvals(kCount), 1);
    std::cout << kRounds << " children (" << closed << " saved before their kill)" << std::endl;
}

}  // namespace
}  // namespace tovera::test
