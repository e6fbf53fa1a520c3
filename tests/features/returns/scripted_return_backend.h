/*
 * Answers paid return calls from memory, so a test can steer each outcome without a service. The
 * operations that change something, saveUi aside, first pass through one private step, which
 * records the name, waits if a hold is armed and throws if a failure is set; only then do they
 * store arguments or answer. Reading the view and reading or saving the UI state bypass that step.
 * Test and backend share one script object, so a change made between two calls shows in the next
 * one.
 */
#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/returns/paid_return_backend.h"
#include "protocol/core/json.h"

namespace tovera::test {

// A return backend whose view and answers the test sets; it records each call
// by name. A held call waits until the test lets it go.
class ScriptedReturnBackend final : public PaidReturnBackend {
public:
    struct Script {
        std::vector<Json> sales;
        std::vector<Json> returns;
        std::optional<std::string> blocked;
        bool needApproval = false;
        std::optional<std::string> ownerUserId;
        std::optional<Json> approval;
        std::optional<Json> ui;
        std::string preparedId = "prepared-return";
        // Thrown by the next call of any operation but read and readUi.
        std::exception_ptr failNext;
    };

    explicit ScriptedReturnBackend(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    // The next operation call waits until `release` is called.
    void holdNext() { hold_ = std::make_shared<QPromise<void>>(); hold_->start(); }
    // Without a waiting call this does nothing, and a hold that is armed but not yet taken stays
    // armed.
    void release() {
        if (!held_) return;
        held_->finish();
        held_.reset();
    }
    const std::vector<std::string>& calls() const noexcept { return calls_; }
    // The arguments of the last call that took them.
    std::optional<ReturnDraft> lastDraft;
    std::vector<Json> lastLines;
    std::optional<bool> lastCash;
    std::optional<std::string> lastOpened;

    QCoro::Task<PaidReturnView> read(std::optional<std::string> opened) override {
        calls_.push_back("read");
        lastOpened = std::move(opened);
        co_return PaidReturnView(script_->sales, script_->returns, script_->blocked, script_->needApproval,
                                 script_->ownerUserId, script_->approval);
    }
    // Leaves no entry in calls_, unlike read.
    QCoro::Task<std::optional<Json>> readUi() override {
        std::optional<Json> saved = script_->ui;
        co_return saved;
    }
    QCoro::Task<void> saveUi(Json state) override {
        calls_.push_back("saveUi");
        script_->ui = std::move(state);
        co_return;
    }
    // The draft is kept only once the step has passed: after a scripted failure lastDraft still
    // holds the earlier one.
    QCoro::Task<std::string> prepare(ReturnDraft draft) override {
        QCoro::Task<void> stepping = step("prepare");
        co_await std::move(stepping);
        lastDraft = std::move(draft);
        co_return script_->preparedId;
    }
    QCoro::Task<void> requestApproval(ReturnDraft draft, std::vector<Json> lines,
                                      std::optional<std::string>) override {
        QCoro::Task<void> stepping = step("requestApproval");
        co_await std::move(stepping);
        lastDraft = std::move(draft);
        lastLines = std::move(lines);
    }
    QCoro::Task<void> checkApproval() override { QCoro::Task<void> stepping = step("checkApproval");
        co_await std::move(stepping); }
    QCoro::Task<std::string> prepareApproved() override {
        QCoro::Task<void> stepping = step("prepareApproved");
        co_await std::move(stepping);
        co_return script_->preparedId;
    }
    // A failed drop leaves the approval in the script, so the next read still shows it.
    QCoro::Task<void> dropApproval() override {
        QCoro::Task<void> stepping = step("dropApproval");
        co_await std::move(stepping);
        script_->approval.reset();
    }
    QCoro::Task<std::string> execute(std::string, bool cashConfirmed) override {
        QCoro::Task<void> stepping = step("execute");
        co_await std::move(stepping);
        lastCash = cashConfirmed;
        co_return std::string(R"({"result":"done"})");
    }
    QCoro::Task<void> recover(std::string) override { QCoro::Task<void> stepping = step("recover");
        co_await std::move(stepping); }
    QCoro::Task<void> cancel(std::string) override { QCoro::Task<void> stepping = step("cancel");
        co_await std::move(stepping); }

private:
    // The name is recorded before the wait and the failure, so calls() also lists a call that is
    // still held or that threw.
    QCoro::Task<void> step(std::string name) {
        calls_.push_back(std::move(name));
        if (hold_) {
            // Moving the promise empties hold_, so one hold stops one call: after holdNext,
            // prepare waits while a following cancel runs through.
            held_ = std::move(hold_);
            QFuture<void> released = held_->future();
            co_await std::move(released);
        }
        // Checked after the wait, so a failure set while the call is held still hits it. The
        // exchange clears it first, and the call after that succeeds.
        if (std::exception_ptr failure = std::exchange(script_->failNext, nullptr)) std::rethrow_exception(failure);
    }

    std::shared_ptr<Script> script_;
    std::shared_ptr<QPromise<void>> hold_;
    std::shared_ptr<QPromise<void>> held_;
    std::vector<std::string> calls_;
};

}  // namespace tovera::test
