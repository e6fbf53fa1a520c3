#include "main_runtime/sync/feed_applier.h"

#include <gtest/gtest.h>

#include <optional>

#include "main_runtime/write_path_fixture.h"

namespace tovera {
namespace {

class FeedTransactionTest : public test::WritePathTest {};

TEST_F(FeedTransactionTest, AFeedTransactionWritesProjectionsOnlyWhileItsPageLasts) {
    std::optional<FeedTransaction> kept;
    inJob([&kept](StorageTransaction& transaction) {
        FeedTransaction feed(transaction);
        feed.putProjection("b", "BRANCH_DAY_CONTROL", R"({"v":1})");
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
    EXPECT_EQ(scalar("SELECT group_concat(id||'='||raw_json) FROM local_documents"), R"(b={"v":2})");
}

}  // namespace
}  // namespace tovera
