#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/scheduler.h"
#include "protocol/core/problem_details.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class CancelSignal;
class MainCloudClient;
class MainHintStream;

enum class HintRecoveryState {
    stopped,                 // not listening: before start and after close
    connecting,              // the event stream is being opened
    connected,               // the event stream is open
    disconnected,            // the stream dropped or could not be opened; a reconnect is scheduled
    authenticationRequired,  // the service answered 401; no reconnect until resumed
    forbidden,               // the service answered 403; no reconnect until resumed
};

// Keeps the cloud service's event stream open and lets each hint trigger
// work: "SYNC_CHANGES" wakes routine sync, every other hint runs a recovery
// pass of the runtime. It reconnects 5 s after a drop and stops on a 401 or
// 403 until resumed. Each connect and each drop advance the generation, so
// late callbacks of an abandoned connection change nothing.
class MainHintRecovery final : public QObject {
    Q_OBJECT

public:
    // Opens the event stream; raising the signal ends the opening at once.
    using Open = std::function<QCoro::Task<std::unique_ptr<MainHintStream>>(std::shared_ptr<CancelSignal>)>;
    // The runtime's automatic pass; a 401 or 403 problem from it stops the listener.
    using Recovery = std::function<QCoro::Task<void>()>;
    using Surface = std::function<void(ProblemDetails)>;
    using Wake = std::function<void()>;

    static constexpr std::chrono::seconds kReconnectDelay{5};

    MainHintRecovery(Open open, Recovery recovery, Surface surface, Wake wakeRoutine, Scheduler& scheduler);
    ~MainHintRecovery() override;

    // The client's event stream under the Main's sign-in answer; the client must outlive the listener.
    static Open openWith(MainCloudClient& client, MainLoginResponse login);

    HintRecoveryState state() const { return state_; }

    // "Main hint listener already started or closed" unless it is the first call.
    void start();
    // Asks for a recovery pass; wakes during a pass collapse into one more pass.
    void wake();
    // After a 401 or 403 stop, connects again.
    void resume();
    // Stops everything and waits for the open stream and the running pass.
    QCoro::Task<void> close();

signals:
    void stateChanged(tovera::HintRecoveryState state);

private:
    void connectStream();
    QCoro::Task<void> connection(std::uint64_t generation);
    // A refusal (401 or 403) stops the listener; anything else reconnects later.
    void drop(std::uint64_t generation, std::optional<ProblemDetails> refusal);
    QCoro::Task<void> recoveryPasses();
    void setState(HintRecoveryState state);
    void stopListening();

    Open open_;
    Recovery recovery_;
    Surface surface_;
    Wake wakeRoutine_;
    Scheduler& scheduler_;
    HintRecoveryState state_ = HintRecoveryState::stopped;
    std::shared_ptr<MainHintStream> stream_;
    // The open connection's: raised by a drop and by close.
    std::shared_ptr<CancelSignal> cancel_;
    std::unique_ptr<ScheduledTimer> reconnect_;
    std::optional<QCoro::Task<void>> listening_;
    std::optional<QCoro::Task<void>> pass_;
    bool passRunning_ = false;
    bool started_ = false;
    bool closed_ = false;
    bool rerun_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace tovera
