/*
 * Checks that MainCatalogueAuthority admits a quoted order only while the installed catalogue
 * still supports it. SetUp installs the seed and quotes one order at 09:00; the tests then alter
 * prices, records or the time of execution and ask for a verdict on that same order. The order is
 * not quoted again, so a changed verdict comes from the catalogue or the clock.
 */
#include "main_runtime/sales/catalogue_authority.h"

#include <gtest/gtest.h>

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const ProtocolInstant kQuotedAt = ProtocolInstant::parse("2025-03-01T09:00:00Z");

class CatalogueAuthorityTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
        // The quote reads the installed catalogue, so it can be made only after install(). That is
        // also why the order is held by pointer and not built with the fixture.
        order_ = std::make_unique<CommercialOrder>(quote());
    }

    // Two strips and a box of the central product, quoted at kQuotedAt.
    CommercialOrder quote() {
        return runTask(storage_->read([this](StorageTransaction& transaction) {
            // The snapshot is taken in the same read transaction in which the lines and the order
            // are built, so the whole quote rests on one state of the catalogue.
            const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(*storage_).snapshotInTransaction(transaction);
            const MainQuoteBuilder builder(catalogue, kQuotedAt);
            const std::vector<QuotedSaleLine> lines{
                builder.line({.id = countedId(0x9, 1), .discount = "0", .saleQuantity = "2", .stockId = kCentralStock,
                              .packagingUnitId = kStrip}),
                builder.line({.id = countedId(0x9, 2), .discount = "1.0000", .saleQuantity = "1",
                              .stockId = kCentralStock, .packagingUnitId = kBox})};
            return builder.order({.businessDate = "2025-03-01", .customerId = kCustomer, .orderId = countedId(0x7, 1),
                                  .orderType = "PICK_UP"},
                                 lines);
        }));
    }

    // "admitted", or the failure's type and message.
    std::string verdictAt(const std::string& instant) {
        return runTask(storage_->read([this, instant](StorageTransaction& transaction) {
            // Caught inside the read, so a refusal becomes a value to compare. Exceptions of other
            // types pass through and fail the test.
            try {
                MainCatalogueAuthority(*storage_).verifyInTransaction(transaction, *order_,
                                                                      ProtocolInstant::parse(instant));
                return std::string("admitted");
            } catch (const ToveraFailure& failure) {
                return std::string(failure.typeName()) + ": " + failure.message();
            }
        }));
    }

    // Using an id again replaces the earlier change, which lets a test move a change in time.
    void changeBoxPrice(const std::string& id, const std::string& oldPrice, const std::string& newPrice,
                        const std::string& appliedAt, const std::string& version) {
        putDocument("LOT_PRICE_CHANGE", id,
                    {{"id", id}, {"branch_batch_stock_id", kCentralStock}, {"old_price", oldPrice},
                     {"new_price", newPrice}, {"row_version", version}, {"applied_at", appliedAt},
                     {"changed_at", appliedAt}});
    }

    std::unique_ptr<CommercialOrder> order_;
};

TEST_F(CatalogueAuthorityTest, AdmitsWhatTheCatalogueStillSays) {
    // Execution at the very instant of the quote is allowed; one microsecond earlier, as in the
    // last check, is not.
    EXPECT_EQ(verdictAt("2025-03-01T09:00:00Z"), "admitted");
    EXPECT_EQ(verdictAt("2025-03-01T18:00:00Z"), "admitted");
    EXPECT_EQ(verdictAt("2025-03-01T08:59:59.999999Z"), "StateError: Tax evaluation cannot follow execution");
}

TEST_F(CatalogueAuthorityTest, AnEarlierBranchPriceHoldsOnlyForChangesAfterTheQuote) {
    // Both changes fall after the 09:00 quote. Going back from 70 through 60 gives 50 as the price
    // in force at the quote, so the order still holds at noon.
    changeBoxPrice("p1", "50.0000", "60.0000", "2025-03-01T10:00:00Z", "5");
    changeBoxPrice("p2", "60.0000", "70.0000", "2025-03-01T11:00:00Z", "6");
    EXPECT_EQ(verdictAt("2025-03-01T12:00:00Z"), "admitted");

    // With p1 moved to 08:00, the box already cost 60 at 09:00, so an order quoted at 50 no longer
    // matches.
    changeBoxPrice("p1", "50.0000", "60.0000", "2025-03-01T08:00:00Z", "5");
    EXPECT_EQ(verdictAt("2025-03-01T12:00:00Z"), "StateError: Commercial price differs from authoritative BOX pricing");
}

TEST_F(CatalogueAuthorityTest, RefusesWhatTheCatalogueNoLongerSays) {
    struct Case {
        const char* name;
        std::function<void(SaleCatalogueRecords&)> change;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"customer no longer active",
         [](SaleCatalogueRecords& r) { r.record("pos.customers", kCustomer)["status"] = "INACTIVE"; },
         "StateError: Active actual customer required"},
        {"strip of another size",
         [](SaleCatalogueRecords& r) { r.record("catalog.packaging_units", kStrip)["base_unit_factor"] = "12"; },
         "StateError: Commercial unit metadata differs from installed catalogue"},
        {"a new tax since the quote",
         [](SaleCatalogueRecords& r) {
             // The rule starts at 10:00, between the quote at 09:00 and the check at 12:00.
             r.record("catalog.tax_rules", kStampRule)["effective_from"] = "2025-03-01T10:00:00Z";
         },
         "StateError: Commercial tax differs from effective installed rules or exact calculation"},
    };
    for (const Case& c : cases) {
        // The metadata lets go of the checkpoint before its rows and baselines are deleted, and
        // the changed seed is installed in a job of its own afterwards.
        inJob([](StorageTransaction& transaction) {
            transaction.connection().exec(
                "UPDATE main_metadata SET checkpoint_id=NULL; DELETE FROM local_replica_rows; "
                "DELETE FROM stock_baselines");
        });
        // A fresh seed for each case keeps the change of one case from reaching the next.
        SeededMainDatabase changed;
        changed.change(c.change);
        inJob([&changed](StorageTransaction& transaction) {
            transaction.connection().exec("DELETE FROM local_checkpoint_installations; DELETE FROM local_checkpoint_stage");
            changed.installInto(transaction);
        });
        const std::string verdict = verdictAt("2025-03-01T12:00:00Z");
        // Only the start of the verdict is compared, so a message may go on after the expected
        // text. A shorter verdict such as "admitted" still fails.
        EXPECT_EQ(verdict.substr(0, c.expected.size()), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tovera::test
