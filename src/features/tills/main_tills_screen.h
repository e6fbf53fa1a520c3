#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/main/main_runtime_host.h"
#include "frames/pharmacy_time.h"
#include "main_runtime/lan/lan_pairing.h"
#include "protocol/core/json.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class BusyButton;
class Clock;
class MainAuthController;
class MainLanController;
class MainRuntime;
class NoticeBanner;
class PageBody;
class ScheduledTimer;
class Scheduler;
class ServeSwitch;

// The Main's page of its Secondary and Payment terminals: the LAN service's
// switch and port, the addresses to type, the branch's terminals with their
// state, the waiting pairing code. It drives the runtime's LAN controller and
// changes nothing in the Main database; leaving it keeps the service running.
class MainTillsScreen : public QWidget {
    Q_OBJECT
public:
    using Addresses = std::function<QCoro::Task<std::vector<std::string>>()>;

    // The pairing code's end reads on `pharmacyClock`.
    MainTillsScreen(MainLanController& controller, Addresses addresses, const Clock& clock,
                    PharmacyClockSource pharmacyClock, Scheduler& scheduler, QWidget* parent = nullptr);
    ~MainTillsScreen() override;

    // The failure the switch stores in the controller for a port it will not try.
    static bool invalidPort(const std::exception_ptr& failure);

private:
    struct Parts;

    QCoro::Task<void> load();
    QCoro::Task<void> toggle(bool on);
    QCoro::Task<void> issue(std::string terminalId);
    void build();
    QWidget* content(bool wide);
    void render();
    void renderServe(const std::set<std::string>& connected);
    void renderCode(const std::optional<LanPairingCode>& waiting, const Json* waitingRow);
    void renderTerminals(const std::set<std::string>& connected, const std::optional<std::string>& waitingId);
    bool busy() const;

    MainLanController& controller_;
    Addresses addresses_;
    const Clock& clock_;
    PharmacyClockSource pharmacyClock_;
    QString portText_ = QStringLiteral("47470");
    std::vector<Json> rows_;
    bool loading_ = true;
    bool toggling_ = false;
    std::vector<std::string> addressList_;
    std::exception_ptr loadFailure_;
    std::set<std::string> issuing_;
    std::unique_ptr<ScheduledTimer> ticker_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    std::unique_ptr<Parts> parts_;
};

// "/main/tills": the tills page of the open runtime, fresh for each runtime,
// or a line saying the Main service is unavailable.
class MainTillsHost : public MainRuntimeHost {
    Q_OBJECT
public:
    using ControllerOf = std::function<MainLanController&(MainRuntime&)>;

    MainTillsHost(MainAuthController& auth, ControllerOf controllerOf, Scheduler& scheduler, QWidget* parent = nullptr);

    MainTillsScreen* screen() const;
};

}  // namespace tovera
