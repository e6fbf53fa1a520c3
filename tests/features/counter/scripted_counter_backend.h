#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "transport/counter_backend.h"

namespace tovera::test {

// A gate a scripted call waits at until the test opens it.
class CallGate {
public:
    CallGate() { promise_->start(); }
    QFuture<void> future() const { return promise_->future(); }
    void open() { promise_->finish(); }

private:
    std::shared_ptr<QPromise<void>> promise_ = std::make_shared<QPromise<void>>();
};

// A counter backend that answers as the test scripts it and records what it was asked.
class ScriptedCounterBackend final : public CounterBackend {
public:
    // What execute, committed and saveUi do next; none answers normally.
    std::function<void()> executeFails;
    std::function<bool()> committedAnswer = [] { return false; };
    std::function<void()> saveFails;
    // What the next reads do instead of answering; none answers normally.
    std::function<void()> readFails;
    std::optional<Json> storedUi;
    CounterView nextView;
    // Gates the reads and the executions wait at while set.
    std::optional<CallGate> readGate;
    std::optional<CallGate> executeGate;
    // The hits of each search, and a gate each search waits at (one per search, in order).
    std::function<std::vector<CatalogueHit>(const std::string&)> searchHits;
    std::vector<CallGate> searchGates;

    std::vector<CounterPreparation> prepared;
    std::vector<std::string> executed;  // action ids
    int committedAsked = 0;
    int reads = 0;
    int readsDone = 0;
    std::vector<Json> saved;
    std::vector<std::string> searches;

    QCoro::Task<CounterView> read(std::optional<std::string> orderId) override {
        ++reads;
        if (readGate) {
            QFuture<void> gate = readGate->future();
            co_await gate;
        }
        if (readFails) readFails();
        CounterView view = nextView;
        ++readsDone;
        if (orderId && !view.order) view.order = CounterOrder(Json{{"order_id", *orderId}, {"order_type", "PICK_UP"}});
        co_return view;
    }
    QCoro::Task<CounterAction> prepare(CounterPreparation preparation) override {
        prepared.push_back(preparation);
        co_return CounterAction(Json{{"id", preparation.actionId},
                                     {"kind", preparation.kind},
                                     {"order_id", preparation.orderId.value_or("order-new")}});
    }
    QCoro::Task<CounterResult> execute(CounterAction action) override {
        executed.push_back(action.id());
        if (executeGate) {
            QFuture<void> gate = executeGate->future();
            co_await gate;
        }
        if (executeFails) executeFails();
        co_return CounterResult{action.orderId(), "{\"version\":\"1\"}"};
    }
    QCoro::Task<bool> committed(CounterAction) override {
        ++committedAsked;
        co_return committedAnswer();
    }
    QCoro::Task<std::optional<Json>> readUi() override { co_return storedUi; }
    QCoro::Task<void> saveUi(Json state) override {
        if (saveFails) saveFails();
        saved.push_back(state);
        storedUi = state;
        co_return;
    }
    QCoro::Task<std::vector<CatalogueHit>> searchCatalogue(std::string text) override {
        searches.push_back(text);
        if (searches.size() <= searchGates.size()) {
            QFuture<void> gate = searchGates[searches.size() - 1].future();
            co_await gate;
        }
        co_return searchHits ? searchHits(text) : std::vector<CatalogueHit>{};
    }
    QCoro::Task<AlternativesAnswer> alternatives(std::string) override { throw StateError("not scripted"); }
    QCoro::Task<ProductMedical> productMedical(std::string) override { throw StateError("not scripted"); }
    QCoro::Task<std::string> addCustomer(CounterNewCustomer customer) override { co_return customer.requestId; }
    QCoro::Task<std::string> addCustomerWithIdNumber(CounterNewCustomer customer, std::string) override {
        co_return customer.requestId;
    }
    QCoro::Task<Json> changeCustomer(std::string, std::optional<std::string>, std::optional<std::string>) override {
        co_return Json::object();
    }
    QCoro::Task<Json> readCustomer(std::string) override { co_return Json::object(); }
};

}  // namespace tovera::test
