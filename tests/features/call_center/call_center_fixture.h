#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/call_center/human_call_center_controller.h"
#include "features/call_center/human_call_center_journal.h"
#include "support/event_loop_wait.h"
#include "support/fake_cloud.h"
#include "support/fake_human_call_center.h"
#include "support/fake_human_people.h"
#include "support/fake_human_service.h"
#include "support/fake_transfer_service.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/settled_window.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

namespace tovera::test {

// The owner signed in against the user-account fakes, with a call-centre
// journal on the fixture's store and a controller on the manual clock. The
// branch "Downtown" holds two medicines, Warfarin and Aspirin, each with a
// box unit and one batch in stock.
class CallCenterFixture : public ::testing::Test {
protected:
    static constexpr const char* kCustomerName = "Mona Adel";

    void SetUp() override {
        callCenter().setClock(clock_);
        branch_ = accounts_.branches().front().id;
        branchChoices_ = {{branch_, "Downtown"}};
        warfarin_ = medicine("Warfarin", warfarinUnit_, warfarinBatch_);
        aspirin_ = medicine("Aspirin", aspirinUnit_, aspirinBatch_);
        callCenter().addStock(branch_, warfarinStock_, warfarinBatch_, "10");
        callCenter().addStock(branch_, aspirinStock_, aspirinBatch_, "10");
        customerId_ = accounts_.people().addCustomer({{"name", kCustomerName}, {"phone_normalized", "01000000001"}});
        login_ = runTask(client_.login(
            {FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword}));
        rebuild();
    }
    void TearDown() override { controller_.reset(); }

    // A new controller over the same journal, as a new page makes.
    void rebuild() {
        controller_.reset();
        HumanCallCenterSetup setup{
            .branchChoices = [this] { return branchChoices_; },
            .isCurrent = [this] { return current_; },
            .currencyOf = [](const std::string&) { return std::string("EGP"); },
            .readPoints = [this](std::string id) { return client_.customerLoyalty(*login_, std::move(id)); },
            .clock = &clock_,
            .scheduler = &scheduler_};
        controller_ = std::make_unique<HumanCallCenterController>(CloudCallCenterPort(client_, *login_), journal_,
                                                                  std::move(setup));
    }
    std::string medicine(const std::string& name, std::string& unit, std::string& batch) {
        const std::string id = catalogue_.addProduct(name);
        unit = catalogue_.addUnit(id, "Box", "1", "BOX");
        batch = catalogue_.addBatch(id, name.substr(0, 1) + "-1");
        return id;
    }

    FakeHumanCallCenter& callCenter() { return accounts_.callCenter(); }
    HumanCallCenterController& cc() { return *controller_; }
    // Waits for the controller's operation to end.
    void settled() { ASSERT_TRUE(waitUntil([this] { return !cc().busy(); })); }
    // Waits until `state` holds or the controller's step ended on a problem, as a
    // failed exchange ends it: such a step fails the test at once, naming the problem.
    ::testing::AssertionResult reached(const std::function<bool()>& state) {
        waitUntil([&] { return state() || (!cc().busy() && cc().problem()); });
        if (state()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the step ended on the problem " << *cc().problem();
    }
    template <typename Step>
    void runStep(Step step) {
        QCoro::Task<void> running = step();
        settled();
    }
    // Moves the manual clock on, letting what falls due run.
    void pass(std::chrono::microseconds span) {
        scheduler_.advance(span);
        QCoreApplication::processEvents();
    }
    // Waits until the stock poll (or another step) has set its timer.
    void awaitTimer() { ASSERT_TRUE(waitUntil([this] { return scheduler_.activeTimers() > 0 || !cc().busy(); })); }
    // Lets the stock poll wait out its pause and read the view once more.
    void nextRead() {
        awaitTimer();
        pass(HumanCallCenterController::kPollWait);
    }
    // Loads, checks the branch's stock (completed at once) and chooses the customer.
    void ready() {
        runStep([this] { return cc().load(); });
        runStep([this] { return cc().checkStock(); });
        ASSERT_TRUE(cc().stockCheck()) << cc().problem().value_or("no problem");
        runStep([this] { return cc().pickCustomer({customerId_, kCustomerName, std::nullopt}); });
    }
    // Chooses the medicine and adds a line of its only choice.
    void addMedicine(const std::string& productId, const std::string& quantity = "2") {
        runStep([&] { return cc().selectMedicine("CENTRAL", productId); });
        ASSERT_EQ(cc().choices().size(), 1u) << cc().problem().value_or("no problem");
        ASSERT_TRUE(cc().addLine(cc().choices().front(), cc().units().front(), quantity));
    }
    std::string problem() const { return controller_->problem().value_or("none"); }
    // How many requests went to `path` with `method`.
    int sentTo(const std::string& path, const std::string& method = "POST") const {
        int sent = 0;
        for (const RecordedRequest& request : cloud_.requests()) sent += request.path() == path && request.method == method;
        return sent;
    }
    std::string ordersPath() const { return "/api/v1/pos/call-center/branches/" + branch_ + "/orders"; }

    FakeCloud cloud_;
    FakeHumanService accounts_{cloud_};
    FakeTransferService catalogue_{cloud_, accounts_};
    HumanCloudClient client_{cloud_.origin(), untimedCloudSettings(cloud_.clientTls())};
    // Its reads are the pages' reads, which a settled window has had answered.
    WatchedReads pageReads_{client_.client()};
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    MemorySecureStore store_;
    HumanCallCenterJournal journal_{store_, cloud_.origin(), clock_};
    std::optional<HumanLoginResponse> login_;
    bool current_ = true;
    std::unique_ptr<HumanCallCenterController> controller_;
    std::string branch_;
    // What the controller is told of the user's retail branches.
    std::vector<std::pair<std::string, std::string>> branchChoices_;
    std::string customerId_;
    std::string warfarin_, warfarinUnit_, warfarinBatch_;
    std::string aspirin_, aspirinUnit_, aspirinBatch_;
    const std::string warfarinStock_ = "5a000000-0000-4000-8000-000000000001";
    const std::string aspirinStock_ = "5a000000-0000-4000-8000-000000000002";
};

}  // namespace tovera::test
