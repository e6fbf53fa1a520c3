#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "protocol/core/problem_details.h"

namespace tovera {

// Runs one report load at a time for a report screen and holds what the
// screen shows: the last report, a stable failure code and whether a load
// runs. Only the newest load counts; once its owner stops being current or
// the controller is disposed, nothing changes and nobody is notified.
class ReportController : public QObject {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<std::any>()>;
    using AuthenticationProblem = std::function<QCoro::Task<void>(ProblemDetails)>;

    explicit ReportController(std::function<bool()> isCurrent, AuthenticationProblem onAuthenticationProblem = {},
                              QObject* parent = nullptr);

    // False once disposed, else whether the owner is still current.
    bool active() const;

    // Finishes when the load has been handled; only an error of the
    // authentication callback leaves it.
    QCoro::Task<void> load(Loader loader);
    // A loader of a typed report.
    template <typename Report>
    QCoro::Task<void> loadReport(std::function<QCoro::Task<Report>()> loader) {
        return load([loader = std::move(loader)]() -> QCoro::Task<std::any> {
            QCoro::Task<Report> loading = loader();
            co_return std::any(co_await std::move(loading));
        });
    }
    void clear();
    void dispose();

    // The report of the last successful load, when it is a Report.
    template <typename Report>
    const Report* reportAs() const {
        return std::any_cast<Report>(&report_);
    }
    bool hasReport() const noexcept { return report_.has_value(); }
    // "ACCESS_DENIED", "AUTHENTICATION_REQUIRED", "TRANSPORT_UNAVAILABLE",
    // "REPORT_FAILED" or "INVALID_REPORT_RESPONSE".
    const std::optional<std::string>& failure() const noexcept { return failure_; }
    bool loading() const noexcept { return loading_; }
    bool disposed() const noexcept { return disposed_; }

signals:
    void changed();

private:
    // Whether a load of that generation may still change what is shown.
    bool counts(std::uint64_t generation) const;

    std::function<bool()> isCurrent_;
    AuthenticationProblem onAuthenticationProblem_;
    std::any report_;
    std::optional<std::string> failure_;
    bool loading_ = false;
    bool disposed_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace tovera
