#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/catalogue_authority.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/order_service.h"
#include "main_runtime/sales/quote_builder.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

inline const ProtocolInstant kQuotedAt = ProtocolInstant::parse("2025-03-01T09:00:00Z");
inline const std::string kOrder = countedId(0x7, 1);
inline const std::string kOpening = countedId(0x4, 1);

inline std::string request(unsigned long long n) { return countedId(0x3, n); }

inline SaleLineRequest boxes(unsigned long long line, const std::string& count) {
    return {.id = countedId(0x9, line), .discount = "0", .saleQuantity = count, .stockId = kCentralStock,
            .packagingUnitId = kBox};
}

inline SaleLineRequest strips(unsigned long long line, const std::string& count) {
    return {.id = countedId(0x9, line), .discount = "0", .saleQuantity = count, .stockId = kCentralStock,
            .packagingUnitId = kStrip};
}

inline MainSaleContext contextOf(const std::string& actor, const std::string& opening = kOpening) {
    return MainSaleContext(actor, sample::kTerminalId, "2025-03-01", opening, "2025-03-01",
                           ProtocolInstant::parse("2025-03-01T09:30:00Z"));
}

inline const MainSaleContext kCounter = contextOf("MAIN_DEVICE/" + countedId(0x1, 1) + "/" + countedId(0x2, 1));

// An order service over the seeded Main whose sale verifier is the catalogue
// authority, so prices and taxes are recomputed at every command.
class OrderServiceTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
        service_ = std::make_unique<MainOrderService>(
            *storage_, [this] { return countedId(0x5, ++issuedIds_); },
            [this](const StorageTransaction& transaction, const MainSaleContext& context,
                   const CommercialOrder& order) {
                MainCatalogueAuthority(*storage_).verifyInTransaction(transaction, order, context.at());
            },
            LeaseCheck{});
    }

    CommercialOrder quote(const std::vector<SaleLineRequest>& requests,
                          std::optional<std::string> orderNumber = std::nullopt,
                          const std::string& orderId = kOrder) {
        return runTask(storage_->read([&](StorageTransaction& transaction) {
            const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(*storage_).snapshotInTransaction(transaction);
            const MainQuoteBuilder builder(catalogue, kQuotedAt);
            std::vector<QuotedSaleLine> lines;
            for (const SaleLineRequest& line : requests) lines.push_back(builder.line(line));
            return builder.order({.businessDate = "2025-03-01", .customerId = kCustomer, .orderId = orderId,
                                  .orderNumber = orderNumber, .orderType = "PICK_UP"},
                                 lines);
        }));
    }

    Json document(const std::string& orderId = kOrder) {
        const auto text = runTask(LocalDocuments::read(*storage_, "MAIN_LOCAL_ORDER", orderId));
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
    std::string failureOf(Step step) {
        try {
            runTask(step());
            return "done";
        } catch (const ToveraFailure& failure) {
            return std::string(failure.typeName()) + ": " + failure.message();
        }
    }

    StoredLocalResult openSample() { return runTask(service_->open(quote({strips(1, "1")}), kCounter, request(1))); }

    std::unique_ptr<MainOrderService> service_;
    unsigned long long issuedIds_ = 0;
};

}  // namespace tovera::test
