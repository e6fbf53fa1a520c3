/*
 * Builds a recall activity controller whose reads and recovery actions are lambdas over plain
 * public fields, so a test scripts the answers by setting fields and checks the calls by its
 * counters. The lambdas hold the script's address, so it must stay in place and outlive the
 * controller and a suspended action. A held action is logged first, then waits on gate until
 * release() finishes it.
 */
#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>
#include <string>
#include <vector>

#include "features/recall/main_recall_activity_controller.h"
#include "protocol/core/failures.h"

namespace tovera::test {

inline MainRecallActivityRecord recallRecord(std::string id, std::string serverState) {
    return {.id = std::move(id), .serverState = std::move(serverState), .syncState = "NOT_RECEIVED"};
}

// The controller over scripted reads and runtime actions: reads answer the
// records in force or fail while told to; an action is counted, can be held
// until released and fails while told to.
class ScriptedRecalls {
public:
    std::unique_ptr<MainRecallActivityController> controller() {
        const auto action = [this](const char* name) {
            return [this, name](std::string directiveId) -> QCoro::Task<void> {
                actions.push_back(std::string(name) + " " + directiveId);
                if (holdActions) {
                    // A new promise for each held action, so gate stands for the latest one only.
                    gate = std::make_shared<QPromise<void>>();
                    gate->start();
                    QFuture<void> opened = gate->future();
                    co_await opened;
                }
                // Looked at after the wait, so a test can hold an action, set actionsFail
                // meanwhile and see that same action fail.
                if (actionsFail) throw StateError("Active known Main Recall required");
            };
        };
        return std::make_unique<MainRecallActivityController>(
            [this]() -> QCoro::Task<std::vector<MainRecallActivityRecord>> {
                ++reads;
                if (readsFail) throw FormatException("Expected direct Full Sync object");
                // A copy goes out, so a later change to records shows only at the next read.
                co_return std::vector<MainRecallActivityRecord>(records);
            },
            [this] { return current; }, action("recover"), action("retry"));
    }
    // gate is null until an action has reached its hold, so wait for it before calling this.
    void release() { gate->finish(); }

    std::vector<MainRecallActivityRecord> records;
    bool current = true;
    bool readsFail = false;
    bool actionsFail = false;
    bool holdActions = false;
    int reads = 0;
    std::vector<std::string> actions;
    std::shared_ptr<QPromise<void>> gate;
};

}  // namespace tovera::test
