/*
 * Checks the role step of sale admission by running verifyMainSaleAdmission on an order quoted
 * from the sample catalogue. The outcome is turned into text inside a storage read, so a test
 * compares strings instead of catching failures. The test first asks as the published child
 * terminal, then swaps that terminal's replica row for a Payment one and asks again.
 */
#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/sales/catalogue_authority.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

class SaleAdmissionTest : public AuthorityTest {
protected:
    // An order quoted over the in-memory sample catalogue.
    static CommercialOrder sampleOrder() {
        const SaleCatalogueSnapshot catalogue = SaleCatalogueRecords().snapshot();
        const MainQuoteBuilder builder(catalogue, ProtocolInstant::parse("2025-03-01T09:00:00Z"));
        return builder.order({.businessDate = "2025-03-01", .customerId = kCustomer, .orderId = countedId(0x7, 1),
                              .orderType = "PICK_UP"},
                             {builder.line({.id = countedId(0x9, 1), .discount = "0", .saleQuantity = "1",
                                            .stockId = kCentralStock, .packagingUnitId = kStrip})});
    }

    // The failure's type, or "admitted".
    std::string admissionOf(const MainSaleContext& context) {
        const MainExecutionAuthority checked = authority();
        const CommercialOrder order = sampleOrder();
        // The catch sits inside the read callback, so a ToveraFailure becomes the read's result
        // and does not leave the task as an exception. Other exception types still propagate and
        // fail the test.
        return runTask(storage_->read([&](StorageTransaction& transaction) {
            try {
                verifyMainSaleAdmission(transaction, *storage_, checked, context, order);
                return std::string("admitted");
            } catch (const ToveraFailure& failure) {
                // The message is appended for a role refusal alone; other failures give just their
                // type name.
                return std::string(failure.typeName()) + (dynamic_cast<const FrontendRoleRefused*>(&failure)
                                                              ? ": " + failure.message()
                                                              : std::string());
            }
        }));
    }

    MainSaleContext childContext() {
        const MainExecutionAuthority checked = authority();
        return runTask(storage_->read([&](StorageTransaction& transaction) {
            return checked.childContextInTransaction(transaction.connection(), kChild);
        }));
    }
};

TEST_F(SaleAdmissionTest, APaymentFrontendCannotChangeOrders) {
    lan_->publish({kChild});
    // A Secondary passes the role step and reaches the catalogue (which this Main does not carry).
    EXPECT_NE(admissionOf(childContext()).rfind("FrontendRoleRefused", 0), 0u);

    // The published row goes first, so that the row added below does not stand beside an older one
    // with another role for the same terminal.
    inJob([this](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("DELETE FROM local_replica_rows WHERE kind='identity.terminals' AND raw_json LIKE ?")
            .bindText(1, "%" + kChild + "%")
            .run();
    });
    addReplicaRow(kCheckpoint, "identity.terminals", terminalRow(kChild, "PAYMENT", scope().terminalId()));
    EXPECT_EQ(admissionOf(childContext()), "FrontendRoleRefused: A Payment frontend cannot change order state");
}

}  // namespace
}  // namespace tovera::test
