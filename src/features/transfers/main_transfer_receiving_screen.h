#pragma once

#include <QWidget>

#include <functional>

namespace tovera {

class MainAuthController;
class MainRuntime;
class Scheduler;

// "/main/transfers/receive": one sentence while no Main runtime is open, else
// the transfer receiving page of the open runtime, whose controller and
// backend live as long as the page does; a new runtime gets a page of its own.
class MainTransferReceivingScreen : public QWidget {
    Q_OBJECT
public:
    MainTransferReceivingScreen(MainAuthController& auth, std::function<void()> onRecovery, Scheduler& scheduler,
                                QWidget* parent = nullptr);

private:
    void render();

    MainAuthController& auth_;
    std::function<void()> onRecovery_;
    Scheduler& scheduler_;
    MainRuntime* runtime_ = nullptr;
    QWidget* shown_ = nullptr;
};

}  // namespace tovera
