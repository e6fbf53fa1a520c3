/*
 * Applies hand-built pages of the change feed to a real database and checks what is kept, what is
 * passed over and what is rolled back. A page goes to the applier, which hands each unrecorded
 * change to the owner registered for its type and schema version; the owner writes a document
 * through a transaction object that is valid for that page. Records, documents and the applied
 * revision have to move together, so tests compare them after both success and refusal.
 * Acknowledging and pulling are driven by callbacks that play the service, and the pull tests
 * reuse the applier's fixture.
 */
#include "main_runtime/sync/feed_applier.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_fixture.h"
#include "main_runtime/sync/feed_pull.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::feedChange;
using test::feedPage;
using test::refusalOf;
using test::runTask;

class FeedTransactionTest : public test::WritePathTest {};

// Covers both ways the right to write can end: an explicit expire, and the end of the storage
// transaction beneath it.
TEST_F(FeedTransactionTest, AFeedTransactionWritesProjectionsOnlyWhileItsPageLasts) {
    // Declared outside the job so that the feed transaction outlives the storage transaction it
    // was made from.
    std::optional<FeedTransaction> kept;
    inJob([&kept](StorageTransaction& transaction) {
        FeedTransaction feed(transaction);
        feed.putProjection("b", "BRANCH_DAY_CONTROL", R"({"v":1})");
        // The same id and kind again replaces the first document, so one row with v 2 remains.
        feed.putProjection("b", "BRANCH_DAY_CONTROL", R"({"v":2})");
        feed.expire();
        try {
            feed.putProjection("c", "BRANCH_DAY_CONTROL", "{}");
            ADD_FAILURE();
        } catch (const StateError& failure) {
            EXPECT_EQ(failure.message(), "Feed transaction capability expired");
        }
        kept.emplace(transaction);
    });
    EXPECT_THROW(kept->putProjection("d", "K", "{}"), StateError) << "the page's transaction has ended";
    // The refused writes for c and d left no row.
    EXPECT_EQ(scalar("SELECT group_concat(id||'='||raw_json) FROM local_documents"), R"(b={"v":2})");
}

// Type and version "1" together form the owner key, as in TEST_ENTITY/1. The same revision gives
// the same change again, which is how tests replay one.
Json testChange(std::int64_t revision, const std::string& type = "TEST_ENTITY") {
    return feedChange(revision, type, "1", {{"n", revision}});
}

// An applier whose one owner stores each change's payload and counts its calls.
class FeedApplierTest : public test::FeedFixture {
protected:
    // The base set-up has to run first, because the applier is built on the storage it opens. That
    // is also why the applier is an optional filled here.
    void SetUp() override {
        FeedFixture::SetUp();
        FeedOwner store = [this](const BranchChange& change, const FeedTransaction& transaction) {
            ++calls_;
            transaction.putProjection(change.entityId(), "TEST_ENTITY", WireJson::javascript(change.payload()));
        };
        FeedOwner refuse = [](const BranchChange&, const FeedTransaction&) { throw StateError("Refused by owner"); };
        applier_.emplace(*storage_, FeedOwners({{"TEST_ENTITY/1", store}, {"REFUSED/1", refuse}}));
    }

    void apply(std::int64_t since, const std::vector<Json>& changes) {
        runTask(applier_->apply(feedPage(since, changes)));
    }
    // Answers "accepted" when the page goes through, so one comparison covers refusals and
    // successes alike.
    std::string applyRefusal(std::int64_t since, const std::vector<Json>& changes) {
        return refusalOf([&] { apply(since, changes); });
    }
    std::int64_t applied() { return runTask(applier_->appliedRevision()).value(); }
    std::int64_t acknowledged() { return runTask(applier_->acknowledgedRevision()).value(); }
    // Recorded revisions in numeric order, a bar, then the number of documents: "1,2,3|3" after
    // three changes. With no records group_concat gives null, so an empty database reads "|0".
    std::string stored() {
        return scalar("SELECT group_concat(branch_revision,',') FROM (SELECT branch_revision FROM local_feed_records "
                      "ORDER BY CAST(branch_revision AS INTEGER))").value_or("") + "|" +
               scalar("SELECT count(*) FROM local_documents WHERE kind='TEST_ENTITY'").value_or("");
    }

    // The service answers `answer` to an acknowledgement and counts the calls.
    FeedApplier::Confirm confirmAs(std::int64_t answer, std::function<void()> during = {}) {
        // The captures live in the lambda object and not in the coroutine, so that object has to
        // outlast the task. The optional hook runs while the applier is waiting for the answer,
        // which lets a test change the database at that moment.
        return [this, answer, during](ProtocolInt64 revision) -> QCoro::Task<ProtocolInt64> {
            confirmed_.push_back(revision.value());
            if (during) during();
            co_return ProtocolInt64::fromValue(answer);
        };
    }

    std::optional<FeedApplier> applier_;
    int calls_ = 0;
    std::vector<std::int64_t> confirmed_;
};

TEST_F(FeedApplierTest, EachChangeIsAppliedOnceAndRecordedChangesArePassedOver) {
    apply(0, {});
    EXPECT_EQ(applied(), 0);
    EXPECT_EQ(stored(), "|0");

    apply(0, {testChange(1), testChange(2)});
    apply(0, {testChange(1), testChange(2)});
    EXPECT_EQ(calls_, 2) << "a replayed page applies nothing";
    // Two recorded changes are passed over and the third is new, so the call count rises from 2 to
    // 3.
    apply(0, {testChange(1), testChange(2), testChange(3)});
    EXPECT_EQ(calls_, 3);
    EXPECT_EQ(applied(), 3);
    EXPECT_EQ(stored(), "1,2,3|3");
    // The record holds the change's own raw text, which is the same whether its page began after 0
    // or after 2.
    EXPECT_EQ(scalar("SELECT raw_json FROM local_feed_records WHERE branch_revision='3'"),
              feedPage(2, {testChange(3)}).changes().front().rawText());

    // The cursor stands at 3, so a page starting after 4 would leave revision 4 out unnoticed.
    EXPECT_EQ(applyRefusal(4, {testChange(5)}), "StateError: Feed starts beyond committed cursor");
    // The page starts at the cursor and is empty, so the branch is the one thing wrong with it.
    EXPECT_EQ(refusalOf([&] { runTask(applier_->apply(feedPage(3, {}, test::sample::kOther))); }),
              "StateError: Feed belongs to another branch");
    EXPECT_EQ(applied(), 3);
}

TEST_F(FeedApplierTest, AChangeContradictingARecordedOneRollsTheWholePageBack) {
    apply(0, {testChange(1), testChange(2)});
    // Each row turns the valid page after 2 (changes 3 and 4) into one that contradicts the records.
    const Json valid = {{"since", 2}, {"changes", {testChange(3), testChange(4)}}};
    const std::string conflict = "FeedIdentityConflict: FeedIdentityConflict";
    // Faults placed in the second change follow a valid first one, so they also prove that work
    // already done for the page is undone. Rows starting after 0 or 1 send recorded revisions
    // again with something altered, such as n 7 where 2 was recorded. The faultless row has to
    // stay last, because it is accepted and moves the records on from "1,2|2".
    const std::vector<test::NamedMutation> rows = {
        {"an id recorded at another revision", [](Json& page) { page["changes"][1]["id"] = test::changeIdAt(1); },
         conflict},
        {"a revision recorded with another id",
         [](Json& page) { page = {{"since", 1}, {"changes", {testChange(2)}}}; page["changes"][0]["id"] = test::changeIdAt(9); },
         conflict},
        {"a revision recorded with other content",
         [](Json& page) { page = {{"since", 0}, {"changes", {testChange(1), testChange(2)}}}; page["changes"][1]["payload"]["n"] = 7; },
         conflict},
        {"an id of one record at the revision of another",
         [](Json& page) { page = {{"since", 1}, {"changes", {testChange(2)}}}; page["changes"][0]["id"] = test::changeIdAt(1); },
         conflict},
        {"an owner key without owner", [](Json& page) { page["changes"][1]["entity_type"] = "NOPE"; },
         "UnsupportedFeedOwner: Unsupported feed owner: NOPE/1"},
        {"an owner refusing", [](Json& page) { page["changes"][1]["entity_type"] = "REFUSED"; },
         "StateError: Refused by owner"},
        {"nothing wrong", [](Json&) {}, "accepted"},
    };
    for (const test::NamedMutation& row : rows) {
        SCOPED_TRACE(row.fault);
        // A fresh copy for each row, so that one fault does not carry over into the next.
        Json page = valid;
        row.mutate(page);
        const std::vector<Json> changes(page["changes"].begin(), page["changes"].end());
        // The start is read from the mutated page, since some rows replace it.
        const std::string outcome = applyRefusal(page["since"].get<std::int64_t>(), changes);
        EXPECT_EQ(outcome, row.expected);
        if (outcome != "accepted") {
            EXPECT_EQ(stored(), "1,2|2") << "nothing of the page stays";
            EXPECT_EQ(applied(), 2);
        }
    }
    EXPECT_EQ(stored(), "1,2,3,4|4");

    // A new change at or below the cursor, which a checkpoint moved past the records.
    inJob([](StorageTransaction& transaction) {
        // Puts the cursor at 9 while the records end at 4. Change 5 then lies below the cursor
        // without a record, so it can be neither passed over as known nor applied as new.
        transaction.connection().exec("UPDATE local_sync_state SET applied_revision='9' WHERE id=1");
    });
    EXPECT_EQ(applyRefusal(4, {testChange(5)}), conflict);
}

// The Main can say which change stopped its feed; an apply that goes through, or fails on no change, names none.
TEST_F(FeedApplierTest, TheChangeAnOwnerRefusedIsNamedWithTheOwnersWords) {
    apply(0, {testChange(1)});
    // Change 2 is accepted and then rolled back with its page, so the cursor stays at 1 and the
    // next page can again start there.
    EXPECT_EQ(applyRefusal(1, {testChange(2), testChange(3, "REFUSED")}), "StateError: Refused by owner");
    EXPECT_EQ(applier_->lastRefusal(), (FeedRefusal{"REFUSED", test::entityIdAt(3), "Refused by owner"}));
    EXPECT_EQ(applyRefusal(1, {testChange(2, "NOPE")}), "UnsupportedFeedOwner: Unsupported feed owner: NOPE/1");
    EXPECT_EQ(applier_->lastRefusal(), (FeedRefusal{"NOPE", test::entityIdAt(2), "Unsupported feed owner: NOPE/1"}));
    // This refusal concerns the page's start and not a change, so it also clears the name left by
    // the refusal before it.
    EXPECT_EQ(applyRefusal(5, {testChange(6)}), "StateError: Feed starts beyond committed cursor");
    EXPECT_EQ(applier_->lastRefusal(), std::nullopt);
    apply(1, {testChange(2)});
    EXPECT_EQ(applier_->lastRefusal(), std::nullopt);
}

TEST_F(FeedApplierTest, TheCursorIsAcknowledgedOnlyAsTheServiceConfirmsIt) {
    apply(0, {testChange(1), testChange(2), testChange(3)});
    runTask(applier_->acknowledge(confirmAs(3)));
    runTask(applier_->acknowledge(confirmAs(3)));
    EXPECT_EQ(confirmed_, (std::vector<std::int64_t>{3, 3})) << "the service is asked every time";
    EXPECT_EQ(acknowledged(), 3);

    apply(3, {testChange(4)});
    // Revision 4 was applied but the service answers 5; an answer that differs from the revision
    // sent is not taken over.
    EXPECT_EQ(refusalOf([&] { runTask(applier_->acknowledge(confirmAs(5))); }),
              "StateError: Cloud cursor does not match committed boundary");
    const auto lowerApplied = [this] {
        inJob([](StorageTransaction& transaction) {
            transaction.connection().exec("UPDATE local_sync_state SET applied_revision='2' WHERE id=1");
        });
    };
    // The answer 4 matches what was sent, but the applied revision drops to 2 during the call. The
    // applier therefore has to look at the stored cursor again after the answer, not just before
    // asking.
    EXPECT_EQ(refusalOf([&] { runTask(applier_->acknowledge(confirmAs(4, lowerApplied))); }),
              "StateError: Cursor exceeds local applied work");
    // Neither refused confirmation moved the acknowledged revision from 3.
    EXPECT_EQ(acknowledged(), 3);
}

// A run of pulls against a scripted service: each pull answers the next page
// of changes after the revision asked for, until a pull that fails.
struct PullRow {
    std::string name;
    // One entry per pull, in order. An empty page tells the puller that the feed is caught up, and
    // it counts as a page in the outcome.
    std::vector<std::vector<Json>> pages;
    // The last entry of pages then stands for the pull that throws, and its content is not served.
    bool lastPullFails = false;
    int limit = 10;
    std::string outcome;
    std::string stored;
    std::int64_t applied = 0;
    // The revision each pull asked for. It shows pulling running ahead of applying: revisions
    // after a refused page may be asked for although nothing of them is kept.
    std::vector<std::int64_t> pulledAfter;
    // The page, counted from 0, that another branch's feed answers.
    std::optional<std::size_t> otherBranchPage;
};

// GoogleTest prints a parameter through this operator, so a failing row is shown by its name.
std::ostream& operator<<(std::ostream& out, const PullRow& row) { return out << row.name; }

Json refusedChange(std::int64_t revision) { return testChange(revision, "REFUSED"); }

const std::vector<PullRow>& pullRows() {
    // In the row with a refused third page, change 3 is refused while pulls after 3 and 4 still
    // take place; change 4 is dropped and "1,2|2" remains. In the row with a refused first page,
    // change 1 was acceptable but shares its page with the refused change 2, so neither stays.
    static const std::vector<PullRow> rows = {
        {"pages waiting while one commits are applied after it in feed order",
         {{testChange(1), testChange(2)}, {testChange(3)}, {testChange(4)}, {}}, false, 10, "4 pages, caught up",
         "1,2,3,4|4", 4, {0, 2, 3, 4}},
        {"the limit ends the run before the feed is caught up",
         {{testChange(1)}, {testChange(2)}, {testChange(3)}}, false, 2, "2 pages, more", "1,2|2", 2, {0, 1}},
        {"a refused page keeps the pages before it and drops those after it",
         {{testChange(1)}, {testChange(2)}, {refusedChange(3)}, {testChange(4)}, {}}, false, 10,
         "StateError: Refused by owner", "1,2|2", 2, {0, 1, 2, 3, 4}},
        {"a refused first page keeps nothing",
         {{testChange(1), refusedChange(2)}, {testChange(3)}, {}}, false, 10, "StateError: Refused by owner", "|0", 0,
         {0, 2, 3}},
        {"a page of another branch keeps the pages before it and drops those after it",
         {{testChange(1)}, {testChange(2)}, {testChange(3)}, {testChange(4)}, {}}, false, 10,
         "StateError: Feed belongs to another branch", "1,2|2", 2, {0, 1, 2, 3, 4}, 2},
        {"a failed pull keeps the pages pulled before it",
         {{testChange(1)}, {testChange(2)}, {}}, true, 10, "StateError: Pull cut", "1,2|2", 2, {0, 1, 2}},
    };
    return rows;
}

class FeedPullTest : public FeedApplierTest, public ::testing::WithParamInterface<PullRow> {};

TEST_P(FeedPullTest, PagesPulledWhileOthersApplyEndAsIfAppliedOneByOne) {
    const PullRow& row = GetParam();
    std::vector<std::int64_t> pulledAfter;
    // Captures by reference, which holds because runTask finishes the whole run while these locals
    // are still alive. The number of pulls so far selects the page to answer.
    FeedPull pull = [&](ProtocolInt64 since) -> QCoro::Task<BranchFeedPage> {
        pulledAfter.push_back(since.value());
        const std::size_t turn = pulledAfter.size() - 1;
        if (row.lastPullFails && turn + 1 == row.pages.size()) throw StateError("Pull cut");
        // An empty optional differs from every index, so rows without a foreign page always take
        // this return.
        if (turn != row.otherBranchPage) co_return feedPage(since.value(), row.pages.at(turn));
        std::vector<Json> changes = row.pages.at(turn);
        // The changes are moved to the other branch along with the page, so the page agrees with
        // itself and is left for the applier to refuse.
        for (Json& change : changes) change["branch_id"] = test::sample::kOther;
        co_return feedPage(since.value(), changes, test::sample::kOther);
    };
    std::string outcome;
    try {
        const FeedPullRun run = runTask(pullAndApply(*applier_, pull, row.limit));
        outcome = std::to_string(run.pages) + " pages, " + (run.caughtUp ? "caught up" : "more");
    } catch (const StateError& failure) {
        // Result and failure end up in one string, so a row states either with a single field. An
        // exception of another type is not caught and fails the test.
        outcome = "StateError: " + failure.message();
    }
    EXPECT_EQ(outcome, row.outcome);
    EXPECT_EQ(stored(), row.stored);
    EXPECT_EQ(applied(), row.applied);
    // Compared in order, so a repeated, skipped or surplus pull fails the row even if the stored
    // result is right.
    EXPECT_EQ(pulledAfter, row.pulledAfter);
}

INSTANTIATE_TEST_SUITE_P(Runs, FeedPullTest, ::testing::ValuesIn(pullRows()));

}  // namespace
}  // namespace tovera
