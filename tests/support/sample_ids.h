#pragma once

#include <string>

// Sample identifiers that many protocol tests share.
namespace tovera::test::sample {

// The store, its Main terminal and the sync work around them.
inline const std::string kPharmacy = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline const std::string kBranch = "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e";
inline const std::string kTerminal = "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f";
inline const std::string kSession = "3d4e5f6a-7b8c-4d9e-bfa0-2b3c4d5e6f7a";
inline const std::string kRun = "4e5f6a7b-8c9d-4eaf-80b1-3c4d5e6f7a8b";
inline const std::string kCheckpoint = "5f6a7b8c-9dae-4fb0-91c2-4d5e6f7a8b9c";
inline const std::string kOther = "9f8e7d6c-5b4a-4392-8180-7f6e5d4c3b2a";

// Counted identifiers of a store scope and the people and requests in it.
inline const std::string kPharmacyId = "a0000000-0000-4000-8000-000000000001";
inline const std::string kBranchId = "b0000000-0000-4000-8000-000000000002";
inline const std::string kTerminalId = "c0000000-0000-4000-8000-000000000003";
inline const std::string kUserId = "d0000000-0000-4000-8000-000000000004";
inline const std::string kRequestId = "e0000000-0000-4000-8000-000000000005";
inline const std::string kWasteId = "a0000000-0000-4000-8000-00000000000a";

}  // namespace tovera::test::sample
