#include "main_runtime/sales/order_number.h"

#include <gtest/gtest.h>

#include "main_runtime/migrated_database.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const std::string kDay = "2025-03-01";

std::string order(int n) { return countedId(3, n); }
std::string request(int n) { return countedId(4, n); }

class OrderNumbersTest : public SeededMainTest {
protected:
    std::string allocate(const std::string& orderId, const std::string& requestId, const std::string& day = kDay,
                         const std::string& branchCode = kBranchCode) {
        MainOrderNumbers numbers(*storage_);
        return runTask(numbers.allocate(branchCode, day, orderId, requestId));
    }

    // The failure's type name and message, or "allocated".
    std::string failureOf(const std::function<void()>& step) {
        try {
            step();
            return "allocated";
        } catch (const ToveraFailure& failure) {
            return std::string(failure.typeName()) + ": " + failure.message();
        }
    }

    std::int64_t countRows(const std::string& sql) {
        return runTask(storage_->read([sql](StorageTransaction& t) { return countOf(t.connection(), sql); }));
    }
};

TEST_F(OrderNumbersTest, CountsTheDayAndAnswersARequestAgain) {
    install();
    EXPECT_EQ(allocate(order(1), request(1)), "CAI01-20250301-000001");
    EXPECT_EQ(allocate(order(2), request(2)), "CAI01-20250301-000002");
    EXPECT_EQ(allocate(order(1), request(1)), "CAI01-20250301-000001");
    EXPECT_EQ(allocate(order(3), request(3), "2025-03-02"), "CAI01-20250302-000001");
    EXPECT_EQ(countRows("SELECT last_counter FROM local_order_number_days WHERE business_date='2025-03-01'"), 2);
}

TEST_F(OrderNumbersTest, CountsPastEveryNumberTheMainCanSee) {
    seed.with("pos.orders", {{"id", order(8)}, {"order_number", "CAI01-20250301-000057"}})
        .with("pos.pos_orders", {{"id", order(9)}, {"order_number", "CAI01-20250302-999999"}});
    install();
    inJob([](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.exec("INSERT INTO local_order_number_days VALUES('2025-03-01','CAI01','40')");
        const Json commercial{{"order_number", "CAI01-20250301-000061"}};
        const std::vector<std::pair<std::string, Json>> documents = {
            {"MAIN_LOCAL_ORDER", {{"commercial", WireJson::javascript(commercial)}}},
            {"POS_ORDER", {{"order", {{"order_number", "CAI01-20250301-000059"}}}}},
            {"POS_ORDER", {{"order_number", "CAI01-20250301-000099A"}}},
            {"POS_ORDER", {{"order_number", "CAI02-20250301-000500"}}},
            {"POS_ORDER", {{"order_number", "CAI01-20250302-000500"}}},
        };
        int id = 0;
        for (const auto& [kind, document] : documents) {
            db.prepare("INSERT INTO local_documents(kind,id,raw_json) VALUES(?,?,?)")
                .bindText(1, kind)
                .bindText(2, std::to_string(++id))
                .bindText(3, WireJson::javascript(document))
                .run();
        }
    });
    EXPECT_EQ(allocate(order(1), request(1)), "CAI01-20250301-000062");

    EXPECT_EQ(allocate(order(2), request(2), "2025-03-02"), "CAI01-20250302-1000000");
}

TEST_F(OrderNumbersTest, RefusesWhatItCannotNumberAndChangesNothing) {
    install();
    allocate(order(1), request(1));
    struct Case {
        const char* name;
        std::function<void()> step;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"request not a UUID", [&] { allocate(order(2), "r-2"); }, "FormatException: Expected UUID id"},
        {"order not a UUID", [&] { allocate("o-2", request(2)); }, "FormatException: Expected UUID id"},
        {"date not a date", [&] { allocate(order(2), request(2), "2025-02-30"); },
         "FormatException: Invalid calendar date"},
        {"blank branch code", [&] { allocate(order(2), request(2), kDay, ""); },
         "StateError: Installed branch code required"},
        {"padded branch code", [&] { allocate(order(2), request(2), kDay, " CAI01"); },
         "StateError: Installed branch code required"},
        {"request for another order", [&] { allocate(order(2), request(1)); },
         "StateError: Number allocation intent changed"},
        {"request for another day", [&] { allocate(order(1), request(1), "2025-03-02"); },
         "StateError: Number allocation intent changed"},
        {"day of another branch code", [&] { allocate(order(2), request(2), kDay, "CAI02"); },
         "StateError: Branch code changed during numbered business day"},
        {"order numbered twice", [&] { allocate(order(1), request(2)); }, "SqliteError"},
    };
    for (const Case& c : cases) {
        const std::string failure = failureOf(c.step);
        EXPECT_EQ(failure.substr(0, c.expected.size()), c.expected) << c.name;
    }
    EXPECT_EQ(countRows("SELECT count(*) FROM local_order_numbers"), 1);
    EXPECT_EQ(countRows("SELECT last_counter FROM local_order_number_days"), 1);

    inJob([](StorageTransaction& t) { t.connection().exec("UPDATE main_metadata SET last_sequence=NULL"); });
    EXPECT_EQ(failureOf([&] { allocate(order(3), request(3)); }), "MissingEstablishedBoundary: MissingEstablishedBoundary");
}

}  // namespace
}  // namespace tovera::test
