/*
 * Sets up an order service on the seeded storage and gives tests short ways to drive and inspect
 * it. quote builds the order a command takes, while document, outboxTypes and working read back
 * what a command stored, queued and took from stock. failureOf runs a step and turns its outcome
 * into text.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/seeded_orders.h"

namespace tovera::test {

// An order service over the seeded Main whose sale verifier is the catalogue authority.
class OrderServiceTest : public SeededMainTest {
protected:
    // The service is built last because it dereferences storage_. Its ids come from a counter that
    // starts at 1, so they are the same on each run.
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
        service_ = std::make_unique<MainOrderService>(*storage_, [this] { return countedId(0x5, ++issuedIds_); },
                                                      catalogueVerifier(*storage_), LeaseCheck{});
    }

    CommercialOrder quote(const std::vector<SaleLineRequest>& requests,
                          std::optional<std::string> orderNumber = std::nullopt,
                          const std::string& orderId = kOrder) {
        return quoteOn(*storage_, requests, std::move(orderNumber), orderId);
    }

    Json document(const std::string& orderId = kOrder) {
        const auto text = runTask(LocalDocuments::read(*storage_, "MAIN_LOCAL_ORDER", orderId));
        // An order that was never stored reads as JSON null, which tests use to show that nothing
        // was written.
        return text ? Json::parse(*text) : Json();
    }

    std::vector<std::string> outboxTypes() {
        std::vector<std::string> types;
        for (const OperationEnvelope& envelope : runTask(storage_->outbox())) {
            types.push_back(envelope.operation().operationType());
        }
        return types;
    }

    std::string working(const std::string& lotId) { return runTask(storage_->workingQuantity(lotId)).toWire(); }

    // The failure's type and message, or "done".
    template <typename Step>
    std::string failureOf(Step step, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        try {
            runTask(step(), bound);
            return "done";
        } catch (const ToveraFailure& failure) {
            return std::string(failure.typeName()) + ": " + failure.message();
        }
    }

    // Uses the same quote, context and request id each time, so a second call in one test is a
    // replay of the first.
    StoredLocalResult openSample() { return runTask(service_->open(quote({strips(1, "1")}), kCounter, request(1))); }

    std::unique_ptr<MainOrderService> service_;
    unsigned long long issuedIds_ = 0;
};

}  // namespace tovera::test
