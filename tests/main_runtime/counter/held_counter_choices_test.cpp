#include "main_runtime/counter/held_counter_choices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/storage/sqlite_connection.h"
#include "support/temp_folder.h"

namespace tovera {
namespace {

ProtocolInstant at(const char* text) { return ProtocolInstant::parse(text); }

class HeldCounterChoicesTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        db_ = SqliteConnection::open(path("held.sqlite").toStdString());
        db_.exec("CREATE TABLE t(id INTEGER PRIMARY KEY)");
    }

    // The choices read at `instant` on `date`; each one made afresh carries the number of the making.
    std::string read(const char* instant, const std::string& date = "2026-05-01") {
        const auto make = [this] {
            CounterChoice choice;
            choice.name = "made " + std::to_string(++made_);
            return std::vector<CounterChoice>{choice};
        };
        // One rule in force from the 2nd of May, noon, to the 3rd.
        const auto boundaries = [] {
            return std::vector<ProtocolInstant>{at("2026-05-02T12:00:00Z"), at("2026-05-03T00:00:00+02:00")};
        };
        return HeldCounterChoices::of(db_, date, at(instant), make, boundaries).front().name;
    }

    SqliteConnection db_ = SqliteConnection::open(":memory:");
    int made_ = 0;
};

// What the choices are made from, one change at a time between two reads:
// whether the choices of the first still serve the second.
TEST_F(HeldCounterChoicesTest, ServeAgainOnlyWhileNothingTheyAreMadeFromMoved) {
    using Step = std::function<void()>;
    const Step none = [] {};
    const auto exec = [this](const char* sql) { return [this, sql] { db_.exec(sql); }; };
    struct Case {
        const char* change;
        const char* first;
        Step step;
        const char* then;
        std::string date;
        bool servedAgain;
    };
    const std::vector<Case> cases = {
        {"nothing, later the same day", "2026-05-01T10:00:00Z", none, "2026-05-01T23:00:00Z", "2026-05-01", true},
        {"nothing, an earlier instant", "2026-05-01T10:00:00Z", none, "2026-04-20T08:00:00Z", "2026-05-01", true},
        {"a row written", "2026-05-01T10:00:00Z", exec("INSERT INTO t(id) VALUES(NULL)"), "2026-05-01T10:00:00Z",
         "2026-05-01", false},
        {"a rolled-back write", "2026-05-01T10:00:00Z", exec("BEGIN; INSERT INTO t(id) VALUES(NULL); ROLLBACK"),
         "2026-05-01T10:00:00Z", "2026-05-01", false},
        {"every row deleted at once", "2026-05-01T10:00:00Z", exec("DELETE FROM t"), "2026-05-01T10:00:00Z",
         "2026-05-01", false},
        {"a read-only transaction", "2026-05-01T10:00:00Z", exec("BEGIN; SELECT count(*) FROM t; COMMIT"),
         "2026-05-01T10:00:00Z", "2026-05-01", true},
        {"another calendar day", "2026-05-01T10:00:00Z", none, "2026-05-01T10:00:00Z", "2026-05-02", false},
        {"a tax rule starting, at its start", "2026-05-01T10:00:00Z", none, "2026-05-02T12:00:00Z", "2026-05-01",
         false},
        {"within the rule, back to its start", "2026-05-02T13:00:00Z", none, "2026-05-02T12:00:00Z", "2026-05-01",
         true},
        {"back to before the rule", "2026-05-02T13:00:00Z", none, "2026-05-02T11:59:59Z", "2026-05-01", false},
        {"within the rule, just before its end", "2026-05-02T13:00:00Z", none, "2026-05-02T21:59:59Z", "2026-05-01",
         true},
        {"the rule ending, its end written in another zone", "2026-05-02T13:00:00Z", none, "2026-05-02T22:00:00Z",
         "2026-05-01", false},
        {"a commit by another connection", "2026-05-01T10:00:00Z",
         [this] {
             SqliteConnection other = SqliteConnection::open(path("held.sqlite").toStdString());
             other.exec("INSERT INTO t(id) VALUES(NULL)");
         },
         "2026-05-01T10:00:00Z", "2026-05-01", false},
    };
    for (const Case& c : cases) {
        // Each case starts from choices made afresh.
        db_.exec("INSERT INTO t(id) VALUES(NULL)");
        const std::string first = read(c.first);
        c.step();
        const std::string after = read(c.then, c.date);
        EXPECT_EQ(after == first, c.servedAgain) << c.change << ": " << first << " then " << after;
    }
}

TEST_F(HeldCounterChoicesTest, ChoicesReadInsideAWriteAreMadeAfreshAndNotKept) {
    const std::string before = read("2026-05-01T10:00:00Z");
    db_.exec("BEGIN IMMEDIATE");
    const std::string inside = read("2026-05-01T10:00:00Z");
    EXPECT_NE(inside, before);
    EXPECT_NE(read("2026-05-01T10:00:00Z"), inside);
    db_.exec("ROLLBACK");
}

}  // namespace
}  // namespace tovera
