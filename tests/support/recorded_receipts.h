#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "protocol/core/decode.h"
#include "protocol/core/json.h"

namespace tovera::test {

// Checks a receiving controller's history against the receipt operations of
// the outbox: every entry carried out ("action" with its "raw_result") names
// its own operation, and together they are exactly the outbox's. Answers the
// ids of the actions carried out.
inline std::set<std::string> expectEachReceiptRecordedOnce(const std::vector<Json>& history,
                                                           const std::vector<std::string>& outbox) {
    std::set<std::string> operations;
    std::set<std::string> actions;
    std::size_t carriedOut = 0;
    for (const Json& entry : history) {
        if (!entry.contains("raw_result")) continue;
        ++carriedOut;
        const std::string operation =
            parseJsonText(entry.at("raw_result").get<std::string>()).at("operation_id").get<std::string>();
        EXPECT_TRUE(operations.insert(operation).second) << operation;
        actions.insert(entry.at("action").at("id").get<std::string>());
    }
    EXPECT_EQ(carriedOut, outbox.size());
    EXPECT_EQ(std::set<std::string>(outbox.begin(), outbox.end()), operations);
    return actions;
}

}  // namespace tovera::test
