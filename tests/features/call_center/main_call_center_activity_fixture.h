/*
 * Puts a real activity controller on top of four scripted callbacks: the order read, the status
 * read, the check that the runtime is current, and the sync pass. A test steers them by changing
 * the script's public fields between or during loads, and reads the counters afterwards. While
 * hold is set, an order read parks on a promise in a queue, and release() lets the oldest one
 * continue.
 */
#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/call_center/main_call_center_activity_controller.h"
#include "protocol/core/failures.h"

namespace tovera::test {

// The defaults give an undecided order of this session with one line. Amounts and quantities are
// decimal strings, as the words under test have to format them.
inline CallCenterOrderRecord callCenterOrder(std::string number, bool thisSession = true,
                                             std::optional<std::string> decision = std::nullopt,
                                             std::string receipt = "NOT_RECEIVED") {
    return {.orderNumber = std::move(number),
            .grandTotal = "125.5000",
            .lineCount = 1,
            .ofThisSession = thisSession,
            .decisionType = std::move(decision),
            .receiptStatus = std::move(receipt),
            .customerName = "Mona Adel",
            .customerPhone = "01001234567",
            .currencyCode = "EGP",
            .items = {{"Panadol Extra", "بانادول إكسترا", "2.000000", "125.5000", "Box"}}};
}

// The controller over scripted reads: each read answers the orders and the
// status in force, fails while told to, and can be held until released.
class ScriptedCallCenter {
public:
    // The callbacks point back into this object, so it must outlive the controller and must not be
    // moved.
    std::unique_ptr<MainCallCenterActivityController> controller() {
        return std::make_unique<MainCallCenterActivityController>(
            [this]() -> QCoro::Task<std::vector<CallCenterOrderRecord>> {
                // Counted before the gate, so a held or failing read counts too.
                ++reads;
                if (hold) {
                    auto gate = std::make_shared<QPromise<void>>();
                    gate->start();
                    held.push_back(gate);
                    QFuture<void> opened = gate->future();
                    co_await opened;
                }
                // Checked after the gate: what failing and orders say at the release decides the
                // outcome of a held read.
                if (failing) throw StateError("Storage is closed");
                co_return std::vector<CallCenterOrderRecord>(orders);
            },
            [this]() -> QCoro::Task<std::optional<CallCenterActivity>> { co_return std::optional<CallCenterActivity>(status); },
            [this] { return current; },
            [this]() -> QCoro::Task<void> {
                ++passes;
                co_return;
            });
    }
    // Lets the oldest held read go on.
    void release() {
        // Needs a held read, since the queue must not be empty. It leaves hold as it is, so later
        // reads still park unless the test lowers it first.
        held.front()->finish();
        held.pop_front();
    }

    std::vector<CallCenterOrderRecord> orders;
    std::optional<CallCenterActivity> status;
    bool current = true;
    bool failing = false;
    bool hold = false;
    int reads = 0;
    int passes = 0;
    std::deque<std::shared_ptr<QPromise<void>>> held;
};

}  // namespace tovera::test
