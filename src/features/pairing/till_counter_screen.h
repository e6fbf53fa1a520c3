#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QStackedLayout;
class QVBoxLayout;

namespace tovera {

class AppPreferences;
class BusyButton;
class CounterBackend;
class CounterController;
class CounterScreen;
class ReceiptPrinter;
class ScheduledTimer;
class Scheduler;
class StatusChip;

// The controller's quiet refresh, ticking on the scheduler.
class TillRefreshTicks final : public QObject {
    Q_OBJECT
signals:
    void tick();
};

// The words of a Main's refusal by its code.
QString tillRefusalWords(const std::string& code);

// The counter of a paired Secondary or Payment terminal: the terminal bar
// with the connection state and Logout, the paused card while the Main cannot
// be reached, is slow to answer or the session has ended (trying again by
// itself in the first two), and a card over the counter for each refusal of
// the Main until it is dismissed.
class TillCounterScreen : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        CounterBackend& backend;
        std::chrono::seconds refreshEvery;
        AppPreferences& preferences;
        std::string role;
        std::function<QCoro::Task<void>()> onLogout;
        Scheduler& scheduler;
        // This device's receipt printer, and its panel; the panel's button is left out without one.
        std::function<QCoro::Task<ReceiptPrinter*>()> receiptPrinter;
        std::function<QCoro::Task<void>(QWidget*)> openPrinter;
    };

    explicit TillCounterScreen(Inputs inputs, QWidget* parent = nullptr);
    ~TillCounterScreen() override;

    CounterController& controller() const noexcept { return *controller_; }
    // The Main announced itself: while it could not be reached, tries now rather than when its wait ends.
    void mainHeard();

private:
    enum class Shown { counter, unreachable, slow, sessionEnded, refused };

    QCoro::Task<void> retry();
    QCoro::Task<void> logout();
    Shown shown() const;
    void buildBar();
    void render();
    // While the Main cannot be reached or is slow, a try of its own after a while; else none.
    void retryLater(Shown now);
    QWidget* card(Shown shown);

    Inputs inputs_;
    std::unique_ptr<ScheduledTimer> ticker_;
    std::unique_ptr<TillRefreshTicks> ticks_;
    std::unique_ptr<ScheduledTimer> retryTimer_;
    std::unique_ptr<CounterController> controller_;
    // The refusal dismissed with "Back to order", kept until the controller's failure clears.
    std::exception_ptr dismissed_;
    // What the paused card said when the running try began.
    std::optional<Shown> trying_;
    bool loggingOut_ = false;
    QVBoxLayout* layout_;
    QWidget* bar_ = nullptr;
    StatusChip* chip_ = nullptr;
    BusyButton* barLogout_ = nullptr;
    QStackedLayout* pages_;
    CounterScreen* counter_;
    QWidget* cardPage_;
    QVBoxLayout* cardLayout_;
    QWidget* card_ = nullptr;
    std::optional<Shown> cardShown_;
    QString cardShape_;
};

}  // namespace tovera
