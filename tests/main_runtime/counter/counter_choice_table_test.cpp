#include "main_runtime/counter/counter_choice_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/counter/counter_view_reader.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

std::vector<std::string> texts(const CounterChoices& choices) {
    std::vector<std::string> texts;
    for (const CounterChoice& choice : choices) texts.push_back(WireJson::canonical(choice.toJson()));
    return texts;
}

class CounterChoiceTableTest : public CounterRuntimeTest {
protected:
    // The choices a Main opening makes for its tills, as texts.
    std::vector<std::string> opening() {
        runTask(runtime_->close());
        runtime_.reset();
        return texts(runTask(MainCounterBackend(counterServices(open())).makeChoices()));
    }
    // The choices made from the catalogue as it is, none kept read: made inside a write.
    std::vector<std::string> afresh() {
        MainStorage& storage = runtime_->services().storage();
        const MainExecutionAuthority execution = runtime_->services().execution();
        return runTask(storage.serialized([&](StorageTransaction& transaction) {
            const MainSaleContext context = execution.contextInTransaction(transaction.connection());
            const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
            return texts(counterChoices(transaction, storage, snapshot, context, std::nullopt));
        }));
    }
    void document(const char* kind, const Json& object) {
        inRuntime([&](SqliteConnection& db) { LocalDocuments(db).add(kind, "1", WireJson::javascript(object)); });
    }
    // Marks the first kept row, so an opening that lists the mark read the kept rows.
    void markKept() {
        inRuntime([](SqliteConnection& db) { db.exec("UPDATE local_counter_choices SET name='kept' WHERE place=0"); });
    }
    static bool listsMark(const std::vector<std::string>& choices) {
        return !choices.empty() && choices.front().find("\"name\":\"kept\"") != std::string::npos;
    }
};

// What a Main opening lists comes from its kept rows while nothing they are
// made from was written: orders and their stock move none of them.
TEST_F(CounterChoiceTableTest, AnOpeningReadsTheKeptRowsWhileOnlyOrdersAndStockMoved) {
    open();
    const std::vector<std::string> first = opening();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, afresh());
    markKept();
    EXPECT_TRUE(listsMark(opening()));

    MainCounterBackend main(counterServices(*runtime_));
    approvedSale(main, {box(kCentralStock)});
    const std::vector<std::string> afterSale = opening();
    EXPECT_TRUE(listsMark(afterSale)) << "a sale moved the kept rows";
    EXPECT_NE(afterSale, first) << "the sale's stock figures are made at the opening";
}

// After every kind of change to what the choices are made from, an opening
// lists what choices made afresh from the catalogue list, and the next opening
// reads them kept again.
TEST_F(CounterChoiceTableTest, AfterEveryKindOfChangeAnOpeningListsTheChoicesMadeAfresh) {
    open();
    display_["places"] = Json::array({{{"id", "shelf-4"}, {"name", "Shelf 4"}}});
    display_["products"] = Json::array({{{"pharmacy_product_id", kAdoption}, {"storage_place_id", "shelf-4"}}});
    // The stamp tax ends an hour after the fixture's clock.
    const auto stampEnding = [&] {
        replaceInstalledRow("catalog.tax_rules", kStampRule,
                            [](Json& rule) { rule["effective_to"] = "2025-03-05T13:00:00Z"; });
    };
    struct Case {
        const char* change;
        std::function<void()> step;
    };
    const std::vector<Case> cases = {
        {"a lot price change",
         [&] {
             document("LOT_PRICE_CHANGE", {{"branch_batch_stock_id", kCentralStock}, {"old_price", "50.0000"},
                                           {"new_price", "61.0000"}, {"row_version", "5"},
                                           {"applied_at", "2025-03-01T08:00:00Z"}});
         }},
        {"a lot discount change",
         [&] { document("LOT_DISCOUNT_CHANGE", {{"branch_batch_stock_id", kOwnStock}, {"percent", "12.5"}, {"version", "3"}}); }},
        {"an installed stock row replaced", [&] { replaceStockRow(kCentralStock, "70.0000"); }},
        {"a unit no longer sellable",
         [&] { replaceInstalledRow("catalog.packaging_units", kStrip, [](Json& unit) { unit["is_sellable"] = false; }); }},
        {"an own product renamed",
         [&] { replaceInstalledRow("catalog.pharmacy_products", kOwnProduct, [](Json& product) { product["local_name"] = "Night cream"; }); }},
        {"a storage place set on the display", [&] { storeDisplay(); }},
        {"a tax rule ending between two openings",
         [&] {
             stampEnding();
             opening();
             utc_.advance(std::chrono::hours(2));
         }},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = opening();
        c.step();
        const std::vector<std::string> after = opening();
        EXPECT_NE(after, before) << c.change << ": the change shows in no choice";
        EXPECT_EQ(after, afresh()) << c.change;
        markKept();
        EXPECT_TRUE(listsMark(opening())) << c.change << ": the choices made again were not kept";
    }
}

// Rows of another format, or none at all, are made again from the catalogue.
TEST_F(CounterChoiceTableTest, RowsOfAnotherFormatOrNoneAreMadeAgain) {
    open();
    opening();
    for (const char* sql : {"UPDATE local_counter_choice_state SET format=format+1",
                            "DELETE FROM local_counter_choices; UPDATE local_counter_choice_state SET made_writes=NULL"}) {
        markKept();
        inRuntime([sql](SqliteConnection& db) { db.exec(sql); });
        const std::vector<std::string> made = opening();
        EXPECT_FALSE(listsMark(made)) << sql;
        EXPECT_EQ(made, afresh()) << sql;
        markKept();
        EXPECT_TRUE(listsMark(opening())) << sql;
    }
}

}  // namespace
}  // namespace tovera::test
