#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "main_runtime/branch_writer.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "protocol/core/json.h"

namespace tovera::test {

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
