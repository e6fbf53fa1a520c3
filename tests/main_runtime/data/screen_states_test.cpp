/*
 * Checks how screen states are kept as JSON objects under a text key, at two levels. The static
 * functions work inside a connection the caller already holds, while a ScreenStates object runs
 * each read, save and remove as a storage job that has to be awaited. Both levels replace on save
 * and give an empty optional for an absent key.
 */
#include "main_runtime/data/screen_states.h"

#include <gtest/gtest.h>

#include "main_runtime/migrated_database.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "protocol/core/failures.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::runTask;

class ScreenStatesTest : public test::MigratedDatabaseTest {};

TEST_F(ScreenStatesTest, SavedObjectsReadBackInTheirOwnMemberOrder) {
    const std::string key = "COUNTER_UI/p/b/t";
    const Json first = Json::parse(R"({"zeta":"1","alpha":[true,null],"note":"\u062f\u0648\u0627\u0621"})");
    ScreenStates::saveInTransaction(db_, key, first);
    // The stored text keeps zeta ahead of alpha, and the escaped letters become plain UTF-8 bytes.
    EXPECT_EQ(scalar("SELECT raw_json FROM local_runtime_state WHERE state_key='COUNTER_UI/p/b/t'"),
              "{\"zeta\":\"1\",\"alpha\":[true,null],\"note\":\"\xD8\xAF\xD9\x88\xD8\xA7\xD8\xA1\"}");
    const auto read = ScreenStates::readInTransaction(db_, key);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->dump(), first.dump());

    // A second save replaces the whole object; nothing of the earlier members is merged in, and
    // the row count stays at one.
    ScreenStates::saveInTransaction(db_, key, Json{{"lines", Json::array()}});
    EXPECT_EQ(ScreenStates::readInTransaction(db_, key)->dump(), R"({"lines":[]})");
    EXPECT_EQ(count("SELECT count(*) FROM local_runtime_state"), 1);
}

TEST_F(ScreenStatesTest, RemoveTouchesOnlyItsKeyAndAcceptsAnAbsentOne) {
    ScreenStates::saveInTransaction(db_, "RECEIVING_UI/s", Json::object());
    db_.exec("INSERT INTO local_runtime_state(state_key,raw_json) VALUES('MAIN_SESSION','{\"state\":\"ACTIVE\"}')");

    ScreenStates::removeInTransaction(db_, "RECEIVING_UI/s");
    // The key is already gone, so this shows that removing an absent state does not throw.
    ScreenStates::removeInTransaction(db_, "RECEIVING_UI/s");
    EXPECT_EQ(ScreenStates::readInTransaction(db_, "RECEIVING_UI/s"), std::nullopt);
    EXPECT_EQ(ScreenStates::readInTransaction(db_, "MAIN_SESSION")->dump(), R"({"state":"ACTIVE"})");
}

// A list is valid JSON, but a state has to be an object, so reading fails instead of giving an
// empty state.
TEST_F(ScreenStatesTest, StoredTextThatIsNotAnObjectIsRefused) {
    db_.exec("INSERT INTO local_runtime_state(state_key,raw_json) VALUES('PAID_RETURN_UI/s','[1,2]')");
    try {
        ScreenStates::readInTransaction(db_, "PAID_RETURN_UI/s");
        ADD_FAILURE() << "a list was read as a state";
    } catch (const FormatException& failure) {
        EXPECT_STREQ(failure.what(), "Expected direct Full Sync object");
    }
}

class ScreenStatesStorageTest : public test::MainStorageFixture {};

TEST_F(ScreenStatesStorageTest, SaveAndRemoveEachCommitAJobOfTheirOwn) {
    auto storage = openStorage();
    const ScreenStates states(*storage);
    const std::string key = "TRANSFER_RECEIVING_UI/" + scope().key();

    EXPECT_EQ(runTask(states.read(key)), std::nullopt);
    // The whole number 2 is accepted here, while the fraction 1.5 below is refused.
    runTask(states.save(key, Json{{"step", "LINES"}, {"count", 2}}));
    EXPECT_EQ(runTask(states.read(key))->dump(), R"({"step":"LINES","count":2})");

    // A state the writer refuses fails only its own job.
    EXPECT_THROW(runTask(states.save(key, Json{{"amount", 1.5}})), FormatException);
    // The failed save left the earlier state in place, and the storage still takes further jobs.
    EXPECT_EQ(runTask(states.read(key))->dump(), R"({"step":"LINES","count":2})");

    runTask(states.remove(key));
    EXPECT_EQ(runTask(states.read(key)), std::nullopt);
    runTask(states.remove(key));

    // Closing is awaited first, so the save below meets a storage that is fully closed and must
    // report it, not drop the state silently.
    runTask(storage->close());
    try {
        runTask(states.save(key, Json::object()));
        ADD_FAILURE() << "saved after close";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "Storage is closed");
    }
}

}  // namespace
}  // namespace tovera
