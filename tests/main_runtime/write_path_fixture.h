#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "main_runtime/branch_writer.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "protocol/core/json.h"

namespace tovera::test {

// The n-th identifier of a test, as UUID text.
std::string testUuid(int n);

// A command of the given type whose body writes `documents` evidence
// documents; its payload and result name the request.
MainCommitIntent commandIntent(const std::string& type, const std::string& version, int request,
                               const std::string& actor = "MAIN_ORDER/test");
CommitBody evidenceBody(int documents = 3);

// An open storage whose sequence boundary is established at 0.
class WritePathTest : public MainStorageFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const std::string& sql);
    std::optional<std::string> scalar(const std::string& sql);
    std::int64_t count(const std::string& sql);
    StoredLocalResult commit(const MainCommitIntent& intent, CommitBody body = evidenceBody(),
                             LeaseCheck leaseVerifier = {},
                             std::optional<FullSyncTechnicalPermit> permit = std::nullopt);

    std::unique_ptr<MainStorage> storage_;
};

}  // namespace tovera::test
