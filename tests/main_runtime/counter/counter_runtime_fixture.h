#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/counter/counter_refusals.h"
#include "main_runtime/counter/main_counter_backend.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/sample_commands.h"
#include "support/run_task.h"

namespace tovera::test {

// A second batch of the central product, expiring after every lot of the first.
inline const std::string kLaterBatch = countedId(0xe, 3);
inline const std::string kLaterStock = countedId(0xa, 3);
inline const std::string kLaterLot = countedId(9, 4);
// An admitted till taking payment only.
inline const std::string kPaymentChild = countedId(5, 1);

// "accepted", or what the task refused with.
template <typename T>
std::string outcome(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
        return "accepted";
    } catch (const PaymentNotHere& refused) {
        return std::string("PaymentNotHere ") + (refused.paymentTerminalOn() ? "on" : "off");
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

// The selling Main with two batches of its central product ("B-EARLY" with
// lots from 2026-03, "B-LATE" from 2027-01), its display document offering
// cash and card, and two admitted tills: the fixture's Secondary child and a
// Payment one.
class CounterRuntimeTest : public SellingRuntimeTest {
protected:
    void SetUp() override { SetUp(SeededMainDatabase()); }
    // The seed as given, with the counter's batches added.
    void SetUp(SeededMainDatabase seed);

    MainRuntime& open();
    CounterPreparation openSale(std::string actionId, std::vector<CounterCartLine> lines) const;
    // OPEN and APPROVE of a sale of the lines through the backend; its order id.
    std::string approvedSale(MainCounterBackend& backend, std::vector<CounterCartLine> lines);
    // Writes through the open runtime's storage.
    void inRuntime(const std::function<void(SqliteConnection&)>& step);
    // Stores display_ as the branch's display document, once the runtime is open.
    void storeDisplay();
    // The central stock's price from 50 to 61.
    void raiseCentralPrice();
    // Replaces the installed row of the stock with one of another box price,
    // as a feed does (installed rows never change in place), or only removes it.
    void replaceStockRow(const std::string& stockId, const std::optional<std::string>& boxPrice);
    // Replaces the installed row of the kind and id with the one `change` makes of it, or only removes it without one.
    void replaceInstalledRow(const std::string& kind, const std::string& id, const std::function<void(Json&)>& change);
    static CounterCartLine box(const std::string& stockId, std::string quantity = "1");

    Json display_;
    int actions_ = 0;
    std::string nextAction() { return testUuid(7000 + ++actions_); }
};

}  // namespace tovera::test
