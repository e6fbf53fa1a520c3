#pragma once

#include <gtest/gtest.h>

#include <string>

class QWidget;

namespace tovera {
class CloudTransport;
}

namespace tovera::test {

// While it lives, the whole exchanges of `transport` are the reads of the
// pages under test: a window is not settled while one of them waits for its
// answer. The Main's background sync runs on a transport of its own, never
// watched.
class WatchedReads {
public:
    explicit WatchedReads(const CloudTransport& transport);
    ~WatchedReads();
    WatchedReads(const WatchedReads&) = delete;
    WatchedReads& operator=(const WatchedReads&) = delete;

private:
    const CloudTransport& transport_;
};

// What a settled window shows: what it read, or, held loading on purpose,
// its load, whose spinners and reads are left running.
enum class Shows { whatItRead, itsLoad };

// What still keeps the window from showing whole what `shows` says, in
// words: a widget of it waiting for the show its layout queued, and for what
// it read, a spinner or busy line on show or a watched read waiting for its
// answer. Empty when nothing does.
std::string unsettledBy(QWidget& window, Shows shows = Shows::whatItRead);

// Runs the loop until nothing keeps the window unsettled, and nothing does a
// turn later either: a page that an answer of that turn hides or loads again
// is waited for too. Fails naming what it still waited for.
[[nodiscard]] ::testing::AssertionResult waitSettled(QWidget& window, Shows shows = Shows::whatItRead);

}  // namespace tovera::test
