#pragma once

#include <cstdint>
#include <string>

#include "support/checkpoint_pages.h"
#include "support/fake_directive_service.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

// A seeded pharmacy whose retail directives the directive service applies:
// the service holds one stock of the seed with its lots, moves them as the
// applications the Main uploads say, and proves those applications in the
// checkpoints it captures afterwards.

// The seed's stock and its lots, as the service holds them.
void holdSeedStock(FakeDirectiveService& service, const SeededMainDatabase& seed, const std::string& stockId);

// The seed with the held stock and lots as the applied directives left them.
SeededMainDatabase withHeldStock(const FakeDirectiveService& service, SeededMainDatabase seed);

// Once a directive is applied, the checkpoint holds each application with its
// roots, incorporates every command the branch service applied through
// `appliedThrough`, and is captured now: after what the Main applied, before
// it installs.
void proveApplications(const FakeDirectiveService& service, std::int64_t appliedThrough, CheckpointPages& pages);

}  // namespace tovera::test
