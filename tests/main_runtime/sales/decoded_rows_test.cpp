#include "main_runtime/sales/decoded_rows.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <vector>


namespace tovera::test {
namespace {

// Flat rows numbered from 0, with the texts of `replaced` in their places.
std::vector<std::string> rowTexts(std::size_t count, const std::map<std::size_t, std::string>& replaced = {}) {
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < count; ++at) {
        const auto found = replaced.find(at);
        texts.push_back(found != replaced.end() ? found->second : R"({"n":")" + std::to_string(at) + R"("})");
    }
    return texts;
}

// The database worker decoding while the shared pool's only thread is busy
// with other work: the worker decodes every part itself, as it must when a
// small shop computer's pool is taken.
TEST(DecodedRowTextsTest, RowsAreDecodedWhileEveryPooledThreadIsBusy) {
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    std::promise<void> release;
    pool.start([held = release.get_future().share()] { held.wait(); });
    std::future<std::vector<Json>> decoding =
        std::async(std::launch::async, [] { return decodedRowTexts(rowTexts(3 * 4096 + 7)); });
    // A bound for a fault only: waiting on the held pool would never end.
    const bool decoded = decoding.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    pool.setMaxThreadCount(threads);
    ASSERT_TRUE(decoded) << "the rows waited for the busy shared pool";
    const std::vector<Json> rows = decoding.get();
    ASSERT_EQ(rows.size(), 3u * 4096u + 7u);
    EXPECT_EQ(rows.front().at("n"), "0");
    EXPECT_EQ(rows.back().at("n"), std::to_string(3 * 4096 + 6));
}

// Parts decoded side by side fail as decoding one by one would: at the first bad row.
TEST(DecodedRowTextsTest, TheFirstUnreadableRowInTheRowsOrderIsTheFailure) {
    const auto failureOf = [](const std::map<std::size_t, std::string>& replaced) {
        try {
            decodedRowTexts(rowTexts(3 * 4096, replaced));
        } catch (const std::exception& failure) {
            return std::string(failure.what());
        }
        return std::string("decoded");
    };
    const std::string cut = failureOf({{4096 + 3, R"({"n":)"}});
    const std::string list = failureOf({{2 * 4096 + 1, "[1]"}});
    ASSERT_NE(cut, "decoded");
    ASSERT_NE(list, "decoded");
    ASSERT_NE(cut, list);
    EXPECT_EQ(failureOf({{4096 + 3, R"({"n":)"}, {2 * 4096 + 1, "[1]"}}), cut);
    EXPECT_EQ(failureOf({{2 * 4096 + 1, "[1]"}, {4096 * 3 - 1, R"({"n":)"}}), list);
    EXPECT_TRUE(decodedRowTexts({}).empty());
}

}  // namespace
}  // namespace tovera::test
