#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/event_loop_wait.h"
#include "support/fake_cloud.h"
#include "support/manual_transport_clock.h"
#include "transport/cloud_transport.h"

namespace tovera::test {

// A fake cloud service and the settings of a transport that trusts it, on a
// manual clock.
class CloudFixture : public ::testing::Test {
protected:
    CloudTransport::Settings settings() const { return {clock_, cloud_.clientTls()}; }
    std::string url(const std::string& path) const { return cloud_.origin() + path; }
    // Runs the loop until the fake holds this many requests.
    void awaitRequests(std::size_t count) const {
        ASSERT_TRUE(waitUntil([&] { return cloud_.requests().size() >= count; }));
    }

    FakeCloud cloud_;
    std::shared_ptr<ManualTransportClock> clock_ = std::make_shared<ManualTransportClock>();
};

}  // namespace tovera::test
