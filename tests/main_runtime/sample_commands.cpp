/*
 * Builds commands and commit bodies from small integers, so that a test can predict the ids a
 * commit carries.
 */
#include "main_runtime/sample_commands.h"

#include <cstdio>

namespace tovera::test {

std::string testUuid(std::int64_t n) {
    char text[37];
    // The fixed part takes 24 characters and n is padded to twelve, so 7 ends in 000000000007;
    // with thirteen digits snprintf would drop the last.
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012lld", static_cast<long long>(n));
    return text;
}

MainCommitIntent commandIntent(const std::string& type, const std::string& version, std::int64_t request,
                               const std::string& actor) {
    // Request and operation ids stay apart while request numbers are below 100000.
    return MainCommitIntent{testUuid(request), actor, testUuid(100000 + request),
                            SupportedOperation::parse(type, version), Json{{"request", request}}};
}

CommitBody evidenceBody(int documents) {
    return [documents](const MainTransaction& transaction) {
        for (int n = 0; n < documents; ++n) {
            transaction.putDocument("EVIDENCE", transaction.operationId() + "/" + std::to_string(n),
                                    R"({"evidence":true})");
        }
        return CommitProjection{Json{{"operation", transaction.operationId()}},
                                Json{{"sequence", transaction.localSequence().toWire()}}};
    };
}

}  // namespace tovera::test
