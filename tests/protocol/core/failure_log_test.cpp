/*
 * Checks how an exception is turned into a log entry and how that entry reaches the installed
 * sink. failureSummary reduces an exception to its kind, while logFailure and logNote add a
 * channel, a message where one may be kept, and the place of the call. The tests read entries back
 * through FailureLogCapture, which stands in for the sink for as long as it lives, so it has to
 * exist before the calls it should see. The installed sink is shared state, and a test that
 * replaces it puts the former one back at the end.
 */
#include "protocol/core/failure_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "protocol/core/business_days.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"

namespace tovera {
namespace {

ProblemFailure problem(int status, const Json& body) { return ProblemFailure(ProblemDetails::fromJson(status, body)); }

TEST(FailureSummary, NamesTheKindOfFailureNeverItsMessage) {
    // A problem adds its status and, when the body has one, its code, so 409 with CONFLICT gives
    // "ProblemDetails 409 CONFLICT" and an empty body at 500 gives just "ProblemDetails 500". The
    // names placed in the messages make the exact comparison fail if any message text leaks into a
    // summary. A thrown int and an empty pointer both end as "unknown failure".
    const struct {
        std::exception_ptr error;
        const char* summary;
    } cases[] = {
        {std::make_exception_ptr(problem(409, {{"code", "CONFLICT"}, {"detail", "Customer Samir"}})),
         "ProblemDetails 409 CONFLICT"},
        {std::make_exception_ptr(problem(500, {})), "ProblemDetails 500"},
        {std::make_exception_ptr(problem(0, {{"code", "TRANSPORT_UNAVAILABLE"}})), "ProblemDetails 0 TRANSPORT_UNAVAILABLE"},
        {std::make_exception_ptr(problem(0, {})), "ProblemDetails 0"},
        {std::make_exception_ptr(FormatException("Unknown customer Samir Haddad")), "FormatException"},
        {std::make_exception_ptr(StateError("Samir")), "StateError"},
        {std::make_exception_ptr(DayCountRequired()), "DayCountRequired"},
        {std::make_exception_ptr(std::out_of_range("Samir")), "std::out_of_range"},
        {std::make_exception_ptr(std::runtime_error("Samir")), "std::runtime_error"},
        {std::make_exception_ptr(42), "unknown failure"},
        {std::exception_ptr(), "unknown failure"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureSummary(c.error), c.summary);
    }
    // This overload takes the exception itself, without an exception_ptr around it.
    EXPECT_EQ(failureSummary(FormatException("Samir")), "FormatException");
}

TEST(FailureLog, WritesOneEntryOnTheTaggedChannel) {
    const FailureLogCapture capture;
    logFailure("inbox_controller", FormatException("Customer Samir Haddad"));
    logFailure("report_host.autoNewDay", std::make_exception_ptr(problem(409, {{"code", "CONFLICT"}})));
    const auto entries = capture.entries();
    // Stops the test here on a wrong count, since the lines below index into the entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].channel, "tovera.inbox_controller");
    EXPECT_EQ(entries[0].summary, "FormatException");
    // The channel is "tovera." plus the tag as given, so a dot inside the tag stays.
    EXPECT_EQ(entries[1].channel, "tovera.report_host.autoNewDay");
    EXPECT_EQ(entries[1].summary, "ProblemDetails 409 CONFLICT");
}

TEST(FailureLog, SaysWhatFailedInTheSystemsOwnWordsAndWhereItWasLogged) {
    const FailureLogCapture capture;
    // Holds the line number of the first log call below. The six calls must stay on consecutive
    // lines directly after this one, because the table expects line + 1 to line + 5 for the
    // others; a blank line or a comment between them breaks the test.
    const int line = __LINE__ + 1;
    logFailure("main_runtime", StateError("Main runtime is closed"));
    logFailure("main_runtime", std::make_exception_ptr(DayCountRequired()));
    logFailure("main_runtime", "Opening failed", std::make_exception_ptr(StateError("Main storage is locked")));
    logFailure("lan_host", std::runtime_error("order 42 of Mona Salem"));
    logFailure("sync", std::make_exception_ptr(problem(409, {{"code", "CONFLICT"}, {"detail", "Customer Samir"}})));
    logNote("medical", "Medical data kept");
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 6u);
    const std::string at = "failure_log_test.cpp:";
    // StateError and DayCountRequired keep their message, while std::runtime_error and a problem
    // leave it empty, so neither the order text nor the server's detail reaches the entry. A text
    // passed along with the error goes in front of the kind, as in "Opening failed: StateError".
    const struct {
        const char* summary;
        std::string message;
        int line;
    } expected[] = {
        {"StateError", "Main runtime is closed", line},
        {"DayCountRequired", DayCountRequired().message(), line + 1},
        {"Opening failed: StateError", "Main storage is locked", line + 2},
        {"std::runtime_error", "", line + 3},
        {"ProblemDetails 409 CONFLICT", "", line + 4},
        {"Medical data kept", "", line + 5},
    };
    for (std::size_t index = 0; index < entries.size(); ++index) {
        SCOPED_TRACE(expected[index].summary);
        EXPECT_EQ(entries[index].summary, expected[index].summary);
        EXPECT_EQ(entries[index].message, expected[index].message);
        // The place is the bare file name and the line of the logging call, with no directory.
        EXPECT_EQ(entries[index].place, at + std::to_string(expected[index].line));
    }
    EXPECT_EQ(entries[0].line(),
              "tovera.main_runtime: StateError: Main runtime is closed (" + at + std::to_string(line) + ")");
    // With an empty message the separator is left out too, so the place follows the summary
    // directly.
    EXPECT_EQ(entries[3].line(), "tovera.lan_host: std::runtime_error (" + at + std::to_string(line + 3) + ")");
}

// Counts entries and drops them, which is enough to tell whether a call got past the captures.
class CountingSink final : public FailureLogSink {
public:
    void write(const FailureLogEntry&) noexcept override { ++writes; }
    int writes = 0;
};

TEST(FailureLog, CapturesNestAndGiveTheSinkBack) {
    const auto installed = std::make_shared<CountingSink>();
    // Installing returns the sink that was there before; it is kept so that the last line can
    // restore it.
    const auto before = installFailureLogSink(installed);
    {
        const FailureLogCapture outer;
        {
            const FailureLogCapture inner;
            logFailure("inner", StateError("x"));
            EXPECT_EQ(inner.entries().size(), 1u);
        }
        logFailure("outer", StateError("x"));
        // One entry, not two: the inner capture kept its own entry to itself and handed the sink
        // back to the outer one when its scope ended.
        EXPECT_EQ(outer.entries().size(), 1u);
    }
    logFailure("after", StateError("x"));
    // Only the "after" entry counts, as both captures were gone by then.
    EXPECT_EQ(installed->writes, 1);
    // Restores the earlier sink, and the returned pointer proves that the captures had put this
    // one back.
    EXPECT_EQ(installFailureLogSink(before), installed);
}

}  // namespace
}  // namespace tovera
