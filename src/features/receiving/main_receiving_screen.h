#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace tovera {

class MainAuthController;
class MainRuntime;
class Scheduler;
struct ReceivingPageDraft;

// "/main/receive": one sentence while no Main runtime is open, else the
// receiving page of the open runtime. Each runtime gets a page of its own,
// with its own controller; the unfinished receipt of a runtime is kept while
// that runtime lives, so leaving the page and coming back shows it again.
class MainReceivingScreen : public QWidget {
    Q_OBJECT
public:
    MainReceivingScreen(MainAuthController& auth, std::function<void()> onRecovery, Scheduler& scheduler,
                        QWidget* parent = nullptr);

    // The runtime's page draft ("receipt draft"), made empty on first use; it goes with the runtime.
    static std::shared_ptr<ReceivingPageDraft> draftOf(MainRuntime& runtime);

private:
    void render();

    MainAuthController& auth_;
    std::function<void()> onRecovery_;
    Scheduler& scheduler_;
    MainRuntime* runtime_ = nullptr;
    QWidget* shown_ = nullptr;
};

}  // namespace tovera
