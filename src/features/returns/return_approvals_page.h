#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/auth/login_bound_page.h"
#include "features/returns/cloud_return_approvals.h"
#include "ui/tovera_language.h"

class QVBoxLayout;

namespace tovera {

class HumanAuthController;

// The user workspace's paid return approvals: the requests that wait, with a
// decision on each, and those decided lately. It keeps nothing but what it
// last read; every list comes from the service and every decision is one
// call to it.
class ReturnApprovalsPage : public QWidget {
    Q_OBJECT
public:
    // Starts reading at once.
    explicit ReturnApprovalsPage(CloudReturnApprovals approvals, QWidget* parent = nullptr);

    const std::optional<std::vector<ReturnRequest>>& waitingRequests() const noexcept { return waiting_; }
    const std::optional<std::vector<ReturnRequest>>& decidedRequests() const noexcept { return decided_; }
    bool working() const noexcept { return working_; }
    const std::optional<Words>& failureText() const noexcept { return failure_; }

    // Reads the waiting, then the decided requests.
    QCoro::Task<void> load();
    // To refuse, asks for the reason first; then decides and reads both lists again.
    QCoro::Task<void> decide(ReturnRequest request, bool approve);

    // The words of an entry, in the language in force.
    static QString title(const ReturnRequest& request);
    static QString line(const ReturnRequestLine& line);
    static QString money(const std::optional<std::string>& amount);
    static QString refunds(const ReturnRequest& request);
    static QString decision(const ReturnRequest& request);

private:
    void render();
    QWidget* content();
    QWidget* waitingPanel();
    QWidget* decidedPanel();
    QWidget* entry(const ReturnRequest& request, bool waiting);

    CloudReturnApprovals approvals_;
    std::optional<std::vector<ReturnRequest>> waiting_;
    std::optional<std::vector<ReturnRequest>> decided_;
    bool working_ = false;
    std::optional<Words> failure_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
};

// What one login's approvals page calls the service through. The page does
// all the work and goes with its bound page, so ending it leaves nothing to stop.
class ReturnApprovalsSession : public QObject {
    Q_OBJECT
public:
    explicit ReturnApprovalsSession(CloudReturnApprovals approvals) : approvals_(std::move(approvals)) {}

    const CloudReturnApprovals& approvals() const noexcept { return approvals_; }
    void dispose() {}

private:
    CloudReturnApprovals approvals_;
};

// The approvals page of the signed-in login, built afresh for every sign-in
// (the same user signing in again included); empty while the session has no
// client or no login answer.
class ReturnApprovalsHost : public LoginBoundHost {
    Q_OBJECT
public:
    explicit ReturnApprovalsHost(HumanAuthController& controller, QWidget* parent = nullptr);

    // None while no login is bound.
    ReturnApprovalsPage* approvals() const;
};

}  // namespace tovera
