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
    EXPECT_EQ(failureSummary(FormatException("Samir")), "FormatException");
}

TEST(FailureLog, WritesOneEntryOnTheTaggedChannel) {
    const FailureLogCapture capture;
    logFailure("inbox_controller", FormatException("Customer Samir Haddad"));
    logFailure("report_host.autoNewDay", std::make_exception_ptr(problem(409, {{"code", "CONFLICT"}})));
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].channel, "tovera.inbox_controller");
    EXPECT_EQ(entries[0].summary, "FormatException");
    EXPECT_EQ(entries[1].channel, "tovera.report_host.autoNewDay");
    EXPECT_EQ(entries[1].summary, "ProblemDetails 409 CONFLICT");
}

class CountingSink final : public FailureLogSink {
public:
    void write(const std::string&, const std::string&) noexcept override { ++writes; }
    int writes = 0;
};

TEST(FailureLog, CapturesNestAndGiveTheSinkBack) {
    const auto installed = std::make_shared<CountingSink>();
    const auto before = installFailureLogSink(installed);
    {
        const FailureLogCapture outer;
        {
            const FailureLogCapture inner;
            logFailure("inner", StateError("x"));
            EXPECT_EQ(inner.entries().size(), 1u);
        }
        logFailure("outer", StateError("x"));
        EXPECT_EQ(outer.entries().size(), 1u);
    }
    logFailure("after", StateError("x"));
    EXPECT_EQ(installed->writes, 1);
    EXPECT_EQ(installFailureLogSink(before), installed);
}

}  // namespace
}  // namespace tovera
