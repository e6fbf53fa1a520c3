/*
 * Runs BatchedRows against an in-memory SQLite table and compares what reaches the table with what
 * was added. One test moves the row count across the batch boundaries, the other covers a
 * conflicting row and a row of the wrong width. Rows short of a full batch wait until flush, so
 * the tests flush before they compare the final content.
 */
#include "main_runtime/storage/batched_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovera {
namespace {

class BatchedRowsTest : public ::testing::Test {
protected:
    void SetUp() override { db_.exec("CREATE TABLE t(n INTEGER PRIMARY KEY, label TEXT, note TEXT)"); }

    // The rows of t as "n:label:note", NULL written as "-".
    std::vector<std::string> rows() {
        auto select = db_.prepare("SELECT n,label,ifnull(note,'-') FROM t ORDER BY n");
        std::vector<std::string> found;
        while (select.step()) found.push_back(select.text(0) + ":" + select.text(1) + ":" + select.text(2));
        return found;
    }

    SqliteConnection db_ = SqliteConnection::open(":memory:");
};

TEST_F(BatchedRowsTest, EveryRowIsWrittenOnceWhateverTheBatchBoundaries) {
    struct Case {
        std::size_t batchRows;
        int rows;
    };
    // Empty, one short of a batch, exactly one, one over, several and a tail,
    // and a batch wider than the parameter limit lets one statement hold.
    const std::vector<Case> cases{{3, 0}, {3, 2}, {3, 3}, {3, 4}, {3, 10}, {1, 5}, {1000, 700}};
    for (const Case& c : cases) {
        db_.exec("DELETE FROM t");
        BatchedRows batch(db_, "INSERT INTO t(n,label,note)", 3, c.batchRows);
        std::vector<std::string> expected;
        for (int n = 1; n <= c.rows; ++n) {
            // Odd rows have no note, so NULL and text values meet within one batch.
            const bool noted = n % 2 == 0;
            batch.add({std::int64_t{n}, "row " + std::to_string(n),
                       BatchedRows::optional(noted ? std::optional<std::string>("even") : std::nullopt)});
            expected.push_back(std::to_string(n) + ":row " + std::to_string(n) + ":" + (noted ? "even" : "-"));
        }
        const std::size_t written = rows().size();
        const auto rowCount = static_cast<std::size_t>(c.rows);
        // Ten rows in batches of 3 give 10 - 1 = 9 before the flush. At three columns a row, 333
        // rows bind 999 parameters, so the batch of 1000 is cut to 333 and 700 rows give 700 - 34
        // = 666.
        EXPECT_EQ(written, rowCount - rowCount % std::min<std::size_t>(c.batchRows, 333))
            << c.batchRows << "/" << c.rows << ": only full batches are written before the flush";
        batch.flush();
        // The second flush finds nothing waiting and must neither repeat rows nor raise the count.
        batch.flush();
        EXPECT_EQ(rows(), expected) << c.batchRows << "/" << c.rows;
        EXPECT_EQ(batch.changed(), c.rows) << c.batchRows << "/" << c.rows;
    }
}

TEST_F(BatchedRowsTest, TheTailClauseDecidesAConflictAndOnlyRowsWrittenCount) {
    db_.exec("INSERT INTO t(n,label) VALUES(2,'kept')");
    // Rows 1 and 2 fill the first batch, where 2 meets the kept row; row 3 goes out with the
    // flush. Three rows added, two written.
    BatchedRows batch(db_, "INSERT INTO t(n,label)", 2, 2, "ON CONFLICT(n) DO NOTHING");
    for (int n = 1; n <= 3; ++n) batch.add({std::int64_t{n}, std::string("new")});
    batch.flush();
    EXPECT_EQ(rows(), (std::vector<std::string>{"1:new:-", "2:kept:-", "3:new:-"}));
    EXPECT_EQ(batch.changed(), 2);
    // One value for a two-column insert is refused at add, before it can shift the values of later
    // rows.
    EXPECT_THROW(batch.add({std::int64_t{4}}), std::logic_error);
}

}  // namespace
}  // namespace tovera
