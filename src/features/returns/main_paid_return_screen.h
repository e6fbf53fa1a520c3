#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tovera {

class MainAuthController;
class MainRuntime;
class Scheduler;

// "/main/returns": the paid return page of the open Main runtime. Each new
// runtime gets a page of its own, with its own backend and controller.
class MainPaidReturnScreen : public QWidget {
    Q_OBJECT
public:
    MainPaidReturnScreen(MainAuthController& main, std::function<void()> onMainStatus, std::optional<QString> userId,
                         std::optional<QString> userName, Scheduler& scheduler, QWidget* parent = nullptr);

private:
    void render();

    MainAuthController& main_;
    std::function<void()> onMainStatus_;
    std::optional<QString> userId_;
    std::optional<QString> userName_;
    Scheduler& scheduler_;
    MainRuntime* runtime_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
};

// The business day picker of the return page: only the given days can be
// picked; none when it is dismissed.
QCoro::Task<std::optional<QString>> pickBusinessDay(QWidget* context, QString current, QStringList days);

}  // namespace tovera
