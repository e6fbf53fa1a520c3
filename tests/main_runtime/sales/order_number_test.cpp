/*
 * Allocates order numbers of the form branch code, day and counter, and checks that each new one
 * lies above every number stored for that branch and day. Stored numbers can sit in local
 * documents, directly, under "order" or inside the "commercial" text, and in rows of the installed
 * checkpoint. Seed rows must be added before install(), while documents are written afterwards and
 * picked up by the next allocation. A request id ties an allocation to its order and day, so
 * repeating it returns the same number.
 */
#include "main_runtime/sales/order_number.h"

#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const std::string kDay = "2025-03-01";

// Orders and requests come from different id families, so order(1) and request(1) are different
// ids although tests use the same n for both.
std::string order(int n) { return countedId(3, n); }
std::string request(int n) { return countedId(4, n); }

class OrderNumbersTest : public SeededMainTest {
protected:
    // Builds a new allocator for every call, so nothing remembered in memory can carry over and
    // each answer has to come from the database.
    std::string allocate(const std::string& orderId, const std::string& requestId, const std::string& day = kDay,
                         const std::string& branchCode = kBranchCode) {
        MainOrderNumbers numbers(*storage_);
        return runTask(numbers.allocate(branchCode, day, orderId, requestId));
    }

    // The failure's type name and message, or "allocated".
    std::string failureOf(const std::function<void()>& step) {
        // Only a ToveraFailure is turned into text. Any other exception escapes and fails the
        // test.
        try {
            step();
            return "allocated";
        } catch (const ToveraFailure& failure) {
            return std::string(failure.typeName()) + ": " + failure.message();
        }
    }

    // Returns the single number the query yields, so it also serves to read a column such as
    // last_counter.
    std::int64_t countRows(const std::string& sql) {
        return runTask(storage_->read([sql](StorageTransaction& t) { return countOf(t.connection(), sql); }));
    }
};

TEST_F(OrderNumbersTest, CountsTheDayAndAnswersARequestAgain) {
    install();
    EXPECT_EQ(allocate(order(1), request(1)), "CAI01-20250301-000001");
    EXPECT_EQ(allocate(order(2), request(2)), "CAI01-20250301-000002");
    // Repeating request 1 returns its first number and does not advance the day, whose counter
    // still stands at 2 below.
    EXPECT_EQ(allocate(order(1), request(1)), "CAI01-20250301-000001");
    EXPECT_EQ(allocate(order(3), request(3), "2025-03-02"), "CAI01-20250302-000001");
    EXPECT_EQ(countRows("SELECT last_counter FROM local_order_number_days WHERE business_date='2025-03-01'"), 2);
}

TEST_F(OrderNumbersTest, CountsPastEveryNumberTheMainCanSee) {
    // The first row competes with the documents added below. The second holds the highest
    // six-digit counter, to test what follows it.
    seed.with("pos.orders", {{"id", order(8)}, {"order_number", "CAI01-20250301-000057"}})
        .with("pos.pos_orders", {{"id", order(9)}, {"order_number", "CAI01-20250302-999999"}});
    install();
    inJob([](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // The day already has a counter of 40, lower than the stored numbers, so continuing from
        // it alone would give 41 and collide later on.
        db.exec("INSERT INTO local_order_number_days VALUES('2025-03-01','CAI01','40')");
        // The commercial order is JSON text stored as a string inside the document, so its number
        // is found only by parsing twice.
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
    // The candidates for the day are 40, 57, 59 and 61, so the next is 62. The number ending in
    // 99A is not a plain counter, and the CAI02 number belongs to another branch.
    EXPECT_EQ(allocate(order(1), request(1)), "CAI01-20250301-000062");

    // The counter is padded to six digits but not limited to them: after 999999 it grows to seven
    // digits instead of wrapping. The document numbered 000500 for that day is lower and has no
    // effect.
    EXPECT_EQ(allocate(order(2), request(2), "2025-03-02"), "CAI01-20250302-1000000");
}

// Each case numbers a day of its own, so the cases do not see each other's numbers.
TEST_F(OrderNumbersTest, FindsTheHighestNumberWhereverItIsStored) {
    struct Case {
        const char* name;
        std::string branchCode;
        std::string day;
        std::string expected;
    };
    // Each expected number is one above the highest stored for that branch and day, such as 000042
    // after 000041, or 000001 where the stored numbers belong to something else.
    const std::vector<Case> cases = {
        {"a local order's number", "DT", "2025-04-01", "DT-20250401-000042"},
        {"an order object", "DT", "2025-04-02", "DT-20250402-000018"},
        {"a commercial order", "DT", "2025-04-03", "DT-20250403-000089"},
        {"a checkpoint order", "DT", "2025-04-04", "DT-20250404-000031"},
        {"a checkpoint POS order", "DT", "2025-04-05", "DT-20250405-000064"},
        {"only another day's number", "DT", "2025-04-06", "DT-20250406-000001"},
        {"only a longer branch code's number", "DT", "2025-04-07", "DT-20250407-000001"},
        {"the longer branch code itself", "DT1", "2025-04-11", "DT1-20250411-000501"},
        {"the prefix inside another number", "DT", "2025-04-08", "DT-20250408-000001"},
        {"a branch code written escaped", "D\"T", "2025-04-09", "D\"T-20250409-000071"},
        {"a commercial order of an escaped branch code", "D\\T", "2025-04-10", "D\\T-20250410-000013"},
    };
    // Both kinds of checkpoint row are covered, one with the number at the top level and one with
    // it under "order".
    seed.with("pos.orders", {{"id", order(20)}, {"order_number", "DT-20250404-000030"}})
        .with("pos.pos_orders", {{"id", order(21)}, {"order", {{"order_number", "DT-20250405-000063"}}}});
    install();
    inJob([](StorageTransaction& transaction) {
        const auto commercial = [](const std::string& number) {
            return WireJson::javascript(Json{{"order_number", number}});
        };
        // Several entries are there to be ignored. DT1-20250407-000500 must not raise branch DT,
        // DT-20250411-000900 must not raise DT1, and XDT-20250408-000900 contains the wanted
        // prefix without starting with it. A quote or backslash in a branch code is stored
        // escaped, and inside the commercial text it is escaped twice, so a plain search for the
        // prefix would miss it.
        const std::vector<std::pair<std::string, Json>> documents = {
            {"MAIN_LOCAL_ORDER", {{"order_number", "DT-20250401-000041"}}},
            {"POS_ORDER", {{"order", {{"order_number", "DT-20250402-000017"}}}}},
            {"MAIN_LOCAL_ORDER", {{"commercial", commercial("DT-20250403-000088")}}},
            {"POS_ORDER", {{"order_number", "DT-20250416-000300"}}},
            {"POS_ORDER", {{"order_number", "DT1-20250407-000500"}}},
            {"POS_ORDER", {{"order_number", "DT1-20250411-000500"}}},
            {"POS_ORDER", {{"order_number", "DT-20250411-000900"}}},
            {"POS_ORDER", {{"order_number", "XDT-20250408-000900"}}},
            {"POS_ORDER", {{"order_number", "D\"T-20250409-000070"}}},
            {"MAIN_LOCAL_ORDER", {{"commercial", commercial("D\\T-20250410-000012")}}},
        };
        int id = 0;
        for (const auto& [kind, document] : documents) {
            transaction.connection()
                .prepare("INSERT INTO local_documents(kind,id,raw_json) VALUES(?,?,?)")
                .bindText(1, kind)
                .bindText(2, std::to_string(++id))
                .bindText(3, WireJson::javascript(document))
                .run();
        }
    });
    // Gives each case its own order and request. A reused request id would be refused as a changed
    // intent.
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        EXPECT_EQ(allocate(order(n), request(n), c.day, c.branchCode), c.expected) << c.name;
    }
}

// Only a text holding the day's prefix can raise the counter, so only those are read,
// unless the branch code has a character the stored text may hold escaped.
TEST_F(OrderNumbersTest, RefusesAnOrderDocumentItReadsThatIsNotAnObject) {
    install();
    // Inserts the text as it stands, so a test can store a document that is valid JSON but not an
    // object.
    const auto addDocument = [this](const std::string& id, const std::string& text) {
        inJob([=](StorageTransaction& t) {
            t.connection()
                .prepare("INSERT INTO local_documents(kind,id,raw_json) VALUES('POS_ORDER',?,?)")
                .bindText(1, id)
                .bindText(2, text)
                .run();
        });
    };
    // This array mentions March 2 only, so numbering March 1 passes over it without reading it.
    addDocument("1", "[\"CAI01-20250302-\"]");
    EXPECT_EQ(allocate(order(1), request(1)), "CAI01-20250301-000001");
    // The quote in the branch code rules out the search by prefix, so the document is read and
    // refused although it holds nothing for that branch or day.
    EXPECT_EQ(failureOf([&] { allocate(order(2), request(2), "2025-03-03", "CA\"I"); }),
              "FormatException: Expected direct Full Sync object");

    // Now the text holds the prefix of March 1, and a day that was numbered a moment ago refuses
    // its next number.
    addDocument("2", "[\"CAI01-20250301-\"]");
    EXPECT_EQ(failureOf([&] { allocate(order(3), request(3)); }), "FormatException: Expected direct Full Sync object");
    EXPECT_EQ(countRows("SELECT count(*) FROM local_order_numbers"), 1);
}

TEST_F(OrderNumbersTest, RefusesWhatItCannotNumberAndChangesNothing) {
    install();
    // The later cases depend on this allocation: it supplies the request, the day's branch code
    // and the numbered order they conflict with.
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
        // Compares only as many characters as the case expects, so "SqliteError" matches whatever
        // message follows the type name.
        const std::string failure = failureOf(c.step);
        EXPECT_EQ(failure.substr(0, c.expected.size()), c.expected) << c.name;
    }
    EXPECT_EQ(countRows("SELECT count(*) FROM local_order_numbers"), 1);
    // The counter is still 1, so a refused attempt uses up no number.
    EXPECT_EQ(countRows("SELECT last_counter FROM local_order_number_days"), 1);

    // Without a last sequence even a well-formed new request is refused. This comes last because
    // the database can no longer number orders afterwards.
    inJob([](StorageTransaction& t) { t.connection().exec("UPDATE main_metadata SET last_sequence=NULL"); });
    EXPECT_EQ(failureOf([&] { allocate(order(3), request(3)); }), "MissingEstablishedBoundary: MissingEstablishedBoundary");
}

// The counter keeps up with what is written between two numbers: a projected
// order replacing an earlier one, a row of the installed checkpoint; a row of a
// checkpoint that is not installed counts for nothing.
TEST_F(OrderNumbersTest, CountsPastNumbersWrittenSinceTheLastOne) {
    install();
    EXPECT_EQ(allocate(order(1), request(1)), "CAI01-20250301-000001");

    putDocument("POS_ORDER", order(20), {{"order_number", "CAI01-20250301-000040"}});
    EXPECT_EQ(allocate(order(2), request(2)), "CAI01-20250301-000041");

    // Replaces the document that held 40 and moves the number under "order", so a change to a
    // stored document must be noticed as well as a new one.
    putDocument("POS_ORDER", order(20), {{"order", {{"order_number", "CAI01-20250301-000050"}}}});
    // Written before a number for March 1 is taken but meant for March 2, so the allocation in
    // between must not lose it.
    putDocument("MAIN_LOCAL_ORDER", order(21),
                {{"commercial", WireJson::javascript(Json{{"order_number", "CAI01-20250302-000007"}})}});
    EXPECT_EQ(allocate(order(3), request(3)), "CAI01-20250301-000051");
    EXPECT_EQ(allocate(order(4), request(4), "2025-03-02"), "CAI01-20250302-000008");

    // The row with 70 belongs to the installed checkpoint and counts. The one with 90 belongs to
    // the checkpoint 'other' and does not, so the next number is 71.
    installRow("pos.orders", {{"id", order(22)}, {"order_number", "CAI01-20250301-000070"}});
    inJob([](StorageTransaction& transaction) {
        transaction.connection().exec(
            "INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES('other','{}');"
            "INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES('other','t');"
            "INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) "
            "VALUES('other','pos.pos_orders','k','{\"order_number\":\"CAI01-20250301-000090\"}')");
    });
    EXPECT_EQ(allocate(order(5), request(5)), "CAI01-20250301-000071");
}

// A number takes every listed text it read off the list, and only those: what it
// could not read, and a row of a checkpoint that is not installed, stay listed.
TEST_F(OrderNumbersTest, KeepsListedOnlyWhatItDidNotTakeIn) {
    install();
    // Takes in whatever the installation itself put on the lists, so the counts below start from
    // zero.
    allocate(order(1), request(1));
    // Packs two counts into one number, documents in the tens and rows in the units, which stays
    // readable while there are fewer than ten rows.
    const auto listed = [this] {
        return countRows("SELECT count(*) FROM local_unmarked_order_documents") * 10 +
               countRows("SELECT count(*) FROM local_unmarked_order_rows");
    };
    EXPECT_EQ(listed(), 0);

    putDocument("POS_ORDER", order(20), {{"order_number", "CAI01-20250301-000040"}});
    putDocument("POS_ORDER", order(21), {{"order_number", "CAI01-20250301-000030"}});
    inJob([](StorageTransaction& transaction) {
        transaction.connection().exec(
            "INSERT INTO local_documents(kind,id,raw_json) VALUES('POS_ORDER','unread','[\"CAI01-20250305-\"]');"
            "INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES('other','{}');"
            "INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES('other','t');"
            "INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) "
            "VALUES('other','pos.pos_orders','k','{\"order_number\":\"CAI01-20250301-000090\"}')");
    });
    installRow("pos.orders", {{"id", order(22)}, {"order_number", "CAI01-20250301-000050"}});
    // Three documents, two numbered and one unreadable, and two rows, one from each checkpoint.
    EXPECT_EQ(listed(), 32);
    EXPECT_EQ(allocate(order(2), request(2)), "CAI01-20250301-000051");
    // One document and one row remain: the array that is not an order, and the row of the
    // checkpoint that is not installed. The array does not stop March 1 from being numbered.
    EXPECT_EQ(listed(), 11);
    EXPECT_EQ(countRows("SELECT count(*) FROM local_unmarked_order_documents WHERE id='unread'"), 1);

    // Overwriting the array with a proper order makes the entry readable, so the next number takes
    // it off the list and counts on from its 4.
    putDocument("POS_ORDER", "unread", {{"order_number", "CAI01-20250305-000004"}});
    EXPECT_EQ(allocate(order(3), request(3), "2025-03-05"), "CAI01-20250305-000005");
    EXPECT_EQ(listed(), 1);
}

// A file of the release before the marks: its stored orders are read once at
// the first number after the upgrade.
TEST_F(OrderNumbersTest, AnUpgradedDatabaseNumbersAsBefore) {
    seed.with("pos.pos_orders", {{"id", order(8)}, {"order_number", "CAI01-20250301-000057"}})
        .with("pos.orders", {{"id", order(9)}, {"order_number", "CAI01-20250302-000012"}});
    install();
    inJob([](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Turns the freshly installed database back into the older layout. The triggers on
        // documents must go along with the tables they fill, or the inserts further down would
        // fail on a missing table.
        db.exec("DROP TRIGGER report_order_document; DROP TRIGGER report_order_document_change;"
                "DROP TRIGGER report_order_document_removal; DROP VIEW local_report_order_view;"
                "DROP TABLE local_report_orders; DROP INDEX local_replica_rows_expiring;"
                "DROP TRIGGER return_order_document; DROP TRIGGER return_order_document_change;"
                "DROP TRIGGER return_order_document_removal; DROP TRIGGER return_order_approval; DROP VIEW local_return_order_view;"
                "DROP TABLE local_return_orders;");
        // Removes the marks and the lists of unread orders, then sets the schema version back to
        // 26 so that reopening runs the upgrade.
        db.exec("DROP TRIGGER unmarked_order_document; DROP TRIGGER unmarked_order_document_change;"
                "DROP TRIGGER unmarked_order_row; DROP TABLE local_order_number_marks;"
                "DROP TABLE local_unmarked_order_documents; DROP TABLE local_unmarked_order_rows;"
                "DROP TABLE local_medical_live_slots; DROP INDEX local_documents_transfer_receipts;"
                "PRAGMA user_version=26");
        dropCounterChoices(db);
        const Json commercial{{"order_number", "CAI01-20250301-000061"}};
        // Stored while the triggers are gone, so nothing lists these documents. The upgrade has to
        // find them by itself.
        LocalDocuments(db).put("MAIN_LOCAL_ORDER", order(10), WireJson::javascript(Json{
                                   {"commercial", WireJson::javascript(commercial)}}));
        LocalDocuments(db).put("POS_ORDER", order(11), "[\"CAI01-20250303-\"]");
    });
    reopen();
    // The checkpoint row holds 57 and the local order 61, so the upgraded file continues at 62.
    EXPECT_EQ(allocate(order(1), request(1)), "CAI01-20250301-000062");
    EXPECT_EQ(allocate(order(2), request(2), "2025-03-02"), "CAI01-20250302-000013");
    // The unreadable document still blocks its own day after the upgrade, while the two days
    // before it were numbered normally.
    EXPECT_EQ(failureOf([&] { allocate(order(3), request(3), "2025-03-03"); }),
              "FormatException: Expected direct Full Sync object");
}

}  // namespace
}  // namespace tovera::test
