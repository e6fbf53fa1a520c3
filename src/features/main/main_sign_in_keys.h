#pragma once

#include <QFuture>

#include <QCoro/QCoroTask>

#include <string>
#include <string_view>

namespace tovera {

class SecureStore;

// The secure-storage names of the Main's acquisition and session records of
// one server origin, and of the pharmacy time its sessions learned.
struct MainSignInKeys {
    std::string acquisition;
    std::string session;
    std::string pharmacyTime;

    // Scoped by the SHA-256 of the origin's text exactly as configured, so a
    // differently written origin is a different scope.
    static MainSignInKeys forOrigin(std::string_view originText);
    // The names used when no origin is configured, and by earlier versions.
    static MainSignInKeys unscoped();
};

// Carries entries found under the unscoped names over to the scoped names of
// the origin they belong to, once: the origin inside the unscoped session
// record when it names one, else `originText`. Nothing moves when scoped
// entries already exist. The store must outlive the returned task.
QCoro::Task<void> moveUnscopedMainSignIn(SecureStore* store, std::string originText);

// The pending one-time move that every sign-in store operation waits for.
class MainSignInReady {
public:
    // Nothing to wait for: no origin is configured.
    MainSignInReady();
    explicit MainSignInReady(QFuture<void> move) : move_(std::move(move)) {}

    // Starts the move and keeps its outcome for every later wait.
    static MainSignInReady moving(SecureStore* store, std::string originText);

    // Completes when the move has; fails with the move's failure.
    QCoro::Task<void> wait() const;

private:
    QFuture<void> move_;
};

}  // namespace tovera
