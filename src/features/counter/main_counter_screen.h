#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "features/counter/counter_screen_state.h"

class QPushButton;
class QStackedLayout;

namespace tovera {

class CounterController;
class CounterScreen;
class MainAuthController;
class MainCounterBackend;
enum class CounterViewOrders;
class MainRuntime;

// The Main's counter: the sign-in button while no runtime is open, else a
// counter on that runtime, made once per runtime and re-read quietly whenever
// its main-display switches change or sync settles an upload.
class MainCounterHost : public QWidget {
    Q_OBJECT
public:
    // Makes the page over the host's controller and backend, with the business date.
    using Build = std::function<QWidget*(CounterController&, MainCounterBackend&, std::optional<QString>)>;

    // `viewOrders`: the orders the page's views list.
    MainCounterHost(MainAuthController& auth, std::function<void()> onSignIn, CounterViewOrders viewOrders, Build build,
                    QWidget* parent = nullptr);
    ~MainCounterHost() override;

    // The counter shown now, if any.
    CounterScreen* screen() const;

    // The business date of the runtime's recorded day, or none.
    static std::optional<QString> businessDate(const MainAuthController& auth);

private:
    struct Hosted;

    void render();
    void drop();

    MainAuthController& auth_;
    std::function<void()> onSignIn_;
    CounterViewOrders viewOrders_;
    Build build_;
    QStackedLayout* pages_;
    QWidget* signIn_;
    QPushButton* signInButton_;
    std::unique_ptr<Hosted> hosted_;
};

// The counter page of "/main/sale".
class MainCounterScreen : public QWidget {
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString&)>;
    using OpenPrinter = std::function<QCoro::Task<void>(QWidget*)>;

    MainCounterScreen(MainAuthController& auth, std::function<void()> onMainStatus, Navigate navigate,
                      Scheduler& scheduler, std::function<QCoro::Task<ReceiptPrinter*>()> receiptPrinter,
                      OpenPrinter openPrinter, QWidget* parent = nullptr);

    MainCounterHost& host() const noexcept { return *host_; }

private:
    MainCounterHost* host_;
};

}  // namespace tovera
