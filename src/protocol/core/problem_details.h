#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera {

// The error value of every HTTP call to the cloud service. Status 0 means no
// answer came. Callers ask it for a stable refusal code or a named condition
// and choose their own words for it.
class ProblemDetails {
public:
    // Any body gives a problem: one that is not an object reads as an empty object.
    static ProblemDetails fromJson(int status, const Json& body,
                                   std::optional<std::string> serializedBody = std::nullopt);

    // "Request failed (HTTP <status>)".
    static std::string fallbackDetail(int status);

    // The problem's code when it is specific, else the service's reason in the
    // details, else a code read from the words of the detail, else the code as it came.
    static std::optional<std::string> refusalCode(const std::optional<std::string>& code, std::string_view detail,
                                                  int status, const std::optional<Json>& details = std::nullopt);
    static std::optional<std::string> legacyRefusalCode(int status, std::string_view detail);

    int status() const noexcept { return status_; }
    const std::string& detail() const noexcept { return detail_; }
    const std::optional<std::string>& code() const noexcept { return code_; }
    const std::optional<std::string>& title() const noexcept { return title_; }
    const std::optional<std::string>& type() const noexcept { return type_; }
    const std::optional<std::string>& rawResponse() const noexcept { return rawResponse_; }
    const std::optional<Json>& details() const noexcept { return details_; }

    // "HTTP <status>[ <code>]: <detail>".
    std::string toString() const;

    std::optional<std::string> refusal() const;
    bool uploadsPaused() const;
    bool staleCheckpoint() const;
    bool mainReleased() const;
    bool signedOutByPlatform() const;
    bool routeMissing() const;
    bool hasServerDetail() const;
    // "BRANCH_FULL_SYNC_PAUSED" or "BRANCH_DAY_CLOSED" of a 422 problem's details.
    std::optional<std::string> branchPausedReason() const;

private:
    ProblemDetails(int status, std::string detail, std::optional<std::string> code,
                   std::optional<std::string> title, std::optional<std::string> type,
                   std::optional<std::string> rawResponse, std::optional<Json> details);

    int status_;
    std::string detail_;
    std::optional<std::string> code_;
    std::optional<std::string> title_;
    std::optional<std::string> type_;
    std::optional<std::string> rawResponse_;
    std::optional<Json> details_;
};

// A problem thrown: what every client throws for an answer that is not the
// expected success.
class ProblemFailure final : public ToveraFailure {
public:
    explicit ProblemFailure(ProblemDetails problem);
    const char* typeName() const noexcept override { return "ProblemFailure"; }
    const ProblemDetails& problem() const noexcept { return problem_; }

private:
    ProblemDetails problem_;
};

}  // namespace tovera
