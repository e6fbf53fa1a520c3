/*
 * Builds the orders and contexts that sale tests run against a seeded database. Line requests are
 * priced inside one storage read, and the resulting order can go to a verifier that checks it
 * against the catalogue again. Quotes carry kQuotedAt, half an hour before the instant handed to a
 * context. Each kind of id made here passes its own first argument to countedId, so an order and a
 * line may share a counter.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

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

// A quote that mixes boxes and strips needs distinct line numbers, because both helpers build the
// line id from the same counter.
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

// Reads kOpening through the default argument while it is being initialised, so kOpening has to
// stay defined above it.
inline const MainSaleContext kCounter = contextOf("MAIN_DEVICE/" + countedId(0x1, 1) + "/" + countedId(0x2, 1));

// The lines priced against the Main's catalogue as the counter quotes them.
inline CommercialOrder quoteOn(MainStorage& storage, const std::vector<SaleLineRequest>& requests,
                               std::optional<std::string> orderNumber = std::nullopt,
                               const std::string& orderId = kOrder) {
    return runTask(storage.read([&](StorageTransaction& transaction) {
        // Declared before the builder made from it, so the catalogue stays alive for as long as
        // lines and order are being quoted.
        const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        const MainQuoteBuilder builder(catalogue, kQuotedAt);
        std::vector<QuotedSaleLine> lines;
        for (const SaleLineRequest& line : requests) lines.push_back(builder.line(line));
        return builder.order({.businessDate = "2025-03-01", .customerId = kCustomer, .orderId = orderId,
                              .orderNumber = orderNumber, .orderType = "PICK_UP"},
                             lines);
    }));
}

// The sale verifier of these tests: the catalogue authority recomputes prices and taxes at every command.
inline SaleVerifier catalogueVerifier(MainStorage& storage) {
    // Holds the storage by reference, so the storage must outlive the verifier. It returns
    // nothing, which leaves an exception as the way to report a refusal.
    return [&storage](const StorageTransaction& transaction, const MainSaleContext& context,
                      const CommercialOrder& order) {
        MainCatalogueAuthority(storage).verifyInTransaction(transaction, order, context.at());
    };
}

}  // namespace tovera::test
