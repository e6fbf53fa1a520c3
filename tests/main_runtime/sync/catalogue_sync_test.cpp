/*
 * Drives the catalogue download of a Main against a scripted cloud that answers requests in the
 * order the answers were queued. A whole download arrives in pages that are staged until the last
 * one, after which a stored cursor lets later refreshes ask for changes only. The tests check both
 * sides of this: the query of each request, by its index, and the cursors left in storage.
 */
#include "main_runtime/sync/catalogue_sync.h"

#include <gtest/gtest.h>

#include "main_runtime/catalogue/catalogue_page_samples.h"
#include "main_runtime/sync/feed_fixture.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::cataloguePageText;
using test::catalogueUnit;
using test::FakeAnswer;
using test::runTask;

const std::string kGroupA = "C:" + test::countedId(0xc, 1);

// Each page holds the same single group. A null next marks the last page; afterA announces another
// one after that group.
FakeAnswer page(const std::string& cursor, bool full, const Json& next = nullptr) {
    return FakeAnswer::json(200, cataloguePageText(cursor, full, {{kGroupA, {catalogueUnit(1)}}}, next));
}
const Json afterA = {{"after", kGroupA}};

class CatalogueSyncTest : public test::SyncCloudFixture {
protected:
    void SetUp() override {
        SyncCloudFixture::SetUp();
        seed.separateCatalogue();
        install();
        sync_ = CatalogueSync::forMain(*storage_, login_, client_, test::catalogueSchemas(), clock_);
        QObject::connect(sync_.get(), &CatalogueSync::changed, [this] { ++changes_; });
    }

    // Reads through a separate StoredCatalogue, so it shows what was persisted and not what sync_
    // holds in memory.
    CatalogueState state() { return runTask(StoredCatalogue(*storage_, test::catalogueSchemas()).state()); }
    // The query of the request, "" for none.
    std::string query(std::size_t request) const {
        const std::string& target = cloud_.request(request).target;
        const std::size_t mark = target.find('?');
        return mark == std::string::npos ? "" : target.substr(mark + 1);
    }

    std::unique_ptr<CatalogueSync> sync_;
    int changes_ = 0;
};

// Request 0 has no query, request 1 continues the stage at cursor 9 after group A, and request 2
// asks for changes since 9.
TEST_F(CatalogueSyncTest, AWholeDownloadIsStagedAndThenOnlyChangesAreAskedAtMostEvery25Seconds) {
    cloud_.answer(page("9", true, afterA));
    cloud_.answer(page("9", true));
    EXPECT_FALSE(runTask(sync_->ready()));
    EXPECT_EQ(runTask(sync_->refreshIfDue()), std::optional<bool>(true));
    EXPECT_TRUE(runTask(sync_->ready()));
    EXPECT_EQ(query(0), "");
    EXPECT_NE(query(1).find("cursor=9"), std::string::npos) << query(1);
    EXPECT_NE(query(1).find("after="), std::string::npos) << query(1);
    EXPECT_EQ(changes_, 2);

    // 10 seconds is under the 25, so the answer is nullopt and no request is sent.
    clock_.advance(std::chrono::seconds(10));
    EXPECT_EQ(runTask(sync_->refreshIfDue()), std::nullopt);
    // 10 + 20 = 30 seconds since the download, so a refresh is due.
    clock_.advance(std::chrono::seconds(20));
    cloud_.answer(page("10", false));
    EXPECT_EQ(runTask(sync_->refreshIfDue()), std::optional<bool>(true));
    EXPECT_EQ(query(2), "since=9");
    EXPECT_EQ(state().cursor, std::optional<std::string>("10"));
    EXPECT_EQ(cloud_.requests().size(), 3u);
}

TEST_F(CatalogueSyncTest, ALostStageIsDroppedOnceAndTheDownloadStartsAgainFromTheStoredCursor) {
    // From scratch: the stage is dropped, and a second 404 ends the pass.
    cloud_.answer(page("9", true, afterA));
    // The first 404 answers the continuation, the second the restarted download.
    cloud_.answer(notFound());
    cloud_.answer(notFound());
    EXPECT_FALSE(runTask(sync_->refresh()));
    EXPECT_EQ(query(2), "") << "no cursor yet: a whole download again";
    EXPECT_FALSE(state().stageCursor);

    cloud_.answer(page("7", true));
    EXPECT_TRUE(runTask(sync_->refresh()));
    // A new whole download answered to a since-request, lost half way.
    cloud_.answer(page("9", true, afterA));
    cloud_.answer(notFound());
    cloud_.answer(page("8", false));
    EXPECT_TRUE(runTask(sync_->refresh()));
    // Requests 0 to 2 belong to the first pass and 3 fetched cursor 7. Request 4 asked since 7 and
    // got a whole download, 5 lost its stage, and 6 asks since 7 again because the stored cursor
    // had not moved.
    EXPECT_EQ(query(4), "since=7");
    EXPECT_EQ(query(6), "since=7");
    EXPECT_EQ(state().cursor, std::optional<std::string>("8"));

    cloud_.answer(notFound());
    EXPECT_FALSE(runTask(sync_->refresh()));
    EXPECT_EQ(state().cursor, std::optional<std::string>("8")) << "a 404 to a since-request keeps the cursor";

    cloud_.answer(page("9", true, afterA));
    // A page of changes cannot continue a staged whole download, so the pass is refused.
    cloud_.answer(page("9", false));
    EXPECT_EQ(test::refusalOf([&] { runTask(sync_->refresh()); }),
              "FormatException: Catalogue answered changes to a whole download");
    EXPECT_EQ(state().stageCursor, std::optional<std::string>("9")) << "the pages stored before stay";
}

TEST_F(CatalogueSyncTest, ARefreshWaitsForTheOneBeforeItWhateverItsOutcome) {
    cloud_.answer(FakeAnswer::json(500, R"({"detail":"down"})").delivered(FakeAnswer::Delivery::held));
    cloud_.answer(page("7", true));
    // QCoro tasks start when called, so both refreshes are under way before either is awaited.
    QCoro::Task<bool> first = sync_->refresh();
    QCoro::Task<bool> second = sync_->refresh();
    ASSERT_TRUE(test::waitUntil([&] { return cloud_.holding(); }));
    EXPECT_EQ(cloud_.requests().size(), 1u) << "the second refresh waits";
    cloud_.releaseHeld();
    // The held 500 makes the first refresh fail; the second must still run and send its own
    // request.
    EXPECT_NE(test::refusalOf([&] { runTask(std::move(first)); }), "accepted");
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_EQ(cloud_.requests().size(), 2u);
}

}  // namespace
}  // namespace tovera
