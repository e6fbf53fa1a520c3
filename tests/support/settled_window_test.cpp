/*
 * Checks which reads keep a window unsettled, using two transports to one fake cloud that holds
 * back both answers. Only the transport named by WatchedReads counts: its open exchange is
 * reported until the answers are released, while the other transport's exchange is ignored.
 */
#include "support/settled_window.h"

#include <QWidget>

#include <gtest/gtest.h>

#include "support/event_loop_wait.h"
#include "support/fake_cloud.h"
#include "support/untimed_transport_clock.h"

namespace tovera::test {
namespace {

// A shown window with nothing on it waits for nothing but the watched reads.
TEST(SettledWindow, AWatchedReadWaitingForItsAnswerKeepsTheWindowUnsettledUntilItIsAnswered) {
    FakeCloud cloud;
    // Held answers keep both exchanges open for as long as the checks below need them.
    cloud.answer(FakeAnswer::empty(204).delivered(FakeAnswer::Delivery::held));
    cloud.answer(FakeAnswer::empty(204).delivered(FakeAnswer::Delivery::held));
    CloudTransport page(untimedCloudSettings(cloud.clientTls()));
    CloudTransport background(untimedCloudSettings(cloud.clientTls()));
    const WatchedReads watched(page);
    QWidget window;
    window.show();
    ASSERT_TRUE(waitSettled(window));

    // The background read goes first and alone, so an empty reason here can only mean that its
    // open exchange was passed over.
    QCoro::Task<HttpAnswer> unwatched = background.exchange({"GET", cloud.origin() + "/sync", {}, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }));
    EXPECT_EQ(unsettledBy(window), "") << "a read of another transport is not the page's";

    QCoro::Task<HttpAnswer> reading = page.exchange({"GET", cloud.origin() + "/page", {}, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 2; }));
    EXPECT_EQ(unsettledBy(window), "GET " + cloud.origin() + "/page waits for its answer");
    EXPECT_EQ(unsettledBy(window, Shows::itsLoad), "") << "a page held loading leaves its reads running";

    cloud.releaseHeld();
    cloud.releaseHeld();
    EXPECT_TRUE(waitSettled(window));
    // Settling does not wait for the background read, so the end of both tasks is awaited here.
    EXPECT_TRUE(waitUntil([&] { return reading.isReady() && unwatched.isReady(); }));
}

}  // namespace
}  // namespace tovera::test
