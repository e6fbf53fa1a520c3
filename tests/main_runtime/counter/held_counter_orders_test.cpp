#include "main_runtime/counter/held_counter_orders.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"
#include "support/temp_folder.h"

namespace tovera {
namespace {

class HeldCounterOrdersTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        create("orders.sqlite");
    }

    // A database of two orders, the older one with an operation waiting to be sent.
    void create(const QString& name) {
        file_ = path(name).toStdString();
        db_ = SqliteConnection::open(file_);
        made_.clear();
        // The tables of a Main database the order rows and their sync status are read from.
        db_.exec("CREATE TABLE t(id INTEGER PRIMARY KEY)");
        db_.exec("CREATE TABLE main_metadata(id INTEGER PRIMARY KEY,incorporated_sequence TEXT NOT NULL DEFAULT '0',"
                 "checkpoint_id TEXT)");
        db_.exec("INSERT INTO main_metadata(id,checkpoint_id) VALUES(1,'c1')");
        db_.exec("CREATE TABLE local_documents(kind TEXT NOT NULL,id TEXT NOT NULL,raw_json TEXT NOT NULL,"
                 "PRIMARY KEY(kind,id))");
        db_.exec("CREATE TABLE local_requests(request_id TEXT PRIMARY KEY,result_json TEXT,operation_id TEXT)");
        db_.exec("CREATE TABLE local_outbox(operation_id TEXT PRIMARY KEY,local_sequence TEXT)");
        db_.exec("CREATE TABLE local_cloud_receipts(operation_id TEXT PRIMARY KEY,status TEXT,raw_json TEXT)");
        order("a", "1");
        order("b", "1");
        operation("a", "op-a");
    }

    void order(const std::string& id, const std::string& version) {
        LocalDocuments(db_).put("MAIN_LOCAL_ORDER", id, R"({"version":")" + version + R"("})");
    }
    void operation(const std::string& orderId, const std::string& operationId) {
        db_.exec("INSERT INTO local_requests VALUES('" + operationId + "','{\"order_id\":\"" + orderId + "\"}','" +
                 operationId + "')");
        db_.exec("INSERT INTO local_outbox VALUES('" + operationId + "','1')");
    }

    // "<id>:<document>:<sync state>#<making>" of each row, newest first.
    std::vector<std::string> read() {
        std::vector<std::string> shown;
        const auto make = [this](const LocalDocument& stored, const OrderSyncStatus& sync) {
            if (failing_) throw FormatException("Expected direct Full Sync object");
            const Json row{{"order_id", stored.id},
                           {"made", stored.id + ":" + stored.rawJson + ":" + std::string(orderSyncStateName(sync.state)) +
                                        "#" + std::to_string(++made_[stored.id])}};
            return CounterOrder(row);
        };
        for (const CounterOrder& row : HeldCounterOrders::of(db_, {}, make)) {
            shown.push_back(row.order().at("made").get<std::string>());
        }
        return shown;
    }

    std::string file_;
    SqliteConnection db_ = SqliteConnection::open(":memory:");
    std::map<std::string, int> made_;
    bool failing_ = false;
};

// One change at a time between two reads: the rows the second read shows, in
// their order, and which of them it made again.
TEST_F(HeldCounterOrdersTest, OnlyTheRowsWhoseDocumentSyncOrCatalogueMovedAreMadeAgain) {
    using Step = std::function<void()>;
    const auto exec = [this](const char* sql) { return Step([this, sql] { db_.exec(sql); }); };
    struct Case {
        const char* change;
        Step step;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, {"b:{\"version\":\"1\"}:unknown#1", "a:{\"version\":\"1\"}:pending#1"}},
        {"a read-only transaction", exec("BEGIN; SELECT count(*) FROM local_documents; COMMIT"),
         {"b:{\"version\":\"1\"}:unknown#1", "a:{\"version\":\"1\"}:pending#1"}},
        {"one order edited", [this] { order("a", "2"); },
         {"b:{\"version\":\"1\"}:unknown#1", "a:{\"version\":\"2\"}:pending#2"}},
        {"an order added", [this] { order("c", "1"); },
         {"c:{\"version\":\"1\"}:unknown#1", "b:{\"version\":\"1\"}:unknown#1", "a:{\"version\":\"1\"}:pending#1"}},
        {"an order's first operation", [this] { operation("b", "op-b"); },
         {"b:{\"version\":\"1\"}:pending#2", "a:{\"version\":\"1\"}:pending#1"}},
        {"an order's first operation under foreign keys",
         [this] {
             db_.exec("PRAGMA foreign_keys=ON");
             operation("b", "op-b");
         },
         {"b:{\"version\":\"1\"}:pending#2", "a:{\"version\":\"1\"}:pending#1"}},
        {"an order's earlier result removed", exec("DELETE FROM local_requests WHERE request_id='op-a'"),
         {"b:{\"version\":\"1\"}:unknown#1", "a:{\"version\":\"1\"}:unknown#2"}},
        {"an order's receipt", exec("INSERT INTO local_cloud_receipts VALUES('op-a','APPLIED','{}')"),
         {"b:{\"version\":\"1\"}:unknown#2", "a:{\"version\":\"1\"}:applied#2"}},
        {"the checkpoint taking in an applied order",
         exec("INSERT INTO local_cloud_receipts VALUES('op-a','APPLIED','{}');"
              "UPDATE main_metadata SET incorporated_sequence='1'"),
         {"b:{\"version\":\"1\"}:unknown#2", "a:{\"version\":\"1\"}:incorporated#2"}},
        // Written around the documents' writer, so nothing is known of what moved.
        {"an order deleted", exec("DELETE FROM local_documents WHERE id='b'"), {"a:{\"version\":\"1\"}:pending#2"}},
        {"an order's edit rolled back",
         [this] {
             db_.exec("BEGIN");
             order("a", "2");
             db_.exec("ROLLBACK");
         },
         {"b:{\"version\":\"1\"}:unknown#2", "a:{\"version\":\"1\"}:pending#2"}},
        {"a catalogue row", exec("INSERT INTO t VALUES(NULL)"),
         {"b:{\"version\":\"1\"}:unknown#2", "a:{\"version\":\"1\"}:pending#2"}},
        {"a customer document", [this] { LocalDocuments(db_).put("MAIN_TERMINAL_CUSTOMER", "x", "{}"); },
         {"b:{\"version\":\"1\"}:unknown#2", "a:{\"version\":\"1\"}:pending#2"}},
        {"a commit by another connection",
         [this] {
             SqliteConnection other = SqliteConnection::open(file_);
             other.exec("INSERT INTO t VALUES(NULL)");
         },
         {"b:{\"version\":\"1\"}:unknown#2", "a:{\"version\":\"1\"}:pending#2"}},
        {"an order edited by another connection",
         [this] {
             SqliteConnection other = SqliteConnection::open(file_);
             LocalDocuments(other).put("MAIN_LOCAL_ORDER", "a", R"({"version":"2"})");
         },
         {"b:{\"version\":\"1\"}:unknown#2", "a:{\"version\":\"2\"}:pending#2"}},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        create(QStringLiteral("case-%1.sqlite").arg(n));
        read();
        c.step();
        EXPECT_EQ(read(), c.rows) << c.change;
        EXPECT_EQ(read(), c.rows) << c.change << ", read again";
    }
}

TEST_F(HeldCounterOrdersTest, AFailingRowFailsTheReadAndLeavesNothingStale) {
    read();
    order("a", "2");
    failing_ = true;
    EXPECT_THROW(read(), FormatException);
    failing_ = false;
    EXPECT_EQ(read(), (std::vector<std::string>{"b:{\"version\":\"1\"}:unknown#2", "a:{\"version\":\"2\"}:pending#2"}));
}

TEST_F(HeldCounterOrdersTest, RowsReadInsideAWriteAreMadeAfreshAndNotKept) {
    read();
    db_.exec("BEGIN IMMEDIATE");
    order("a", "2");
    EXPECT_EQ(read(), (std::vector<std::string>{"b:{\"version\":\"1\"}:unknown#2", "a:{\"version\":\"2\"}:pending#2"}));
    EXPECT_EQ(read().front(), "b:{\"version\":\"1\"}:unknown#3");
    db_.exec("ROLLBACK");
    EXPECT_EQ(read().back().substr(0, 17), "a:{\"version\":\"1\"}");
}

}  // namespace
}  // namespace tovera
