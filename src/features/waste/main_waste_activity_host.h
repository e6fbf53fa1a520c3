#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "features/main/main_runtime_host.h"
#include "frames/pharmacy_time.h"

namespace tovera {

class MainAuthController;
class MainRuntime;
class MainWasteActivityController;

// The Waste activity of one open runtime: owns its controller, which reads at
// once and after every snapshot the runtime publishes, and is disposed with it.
class BoundMainWaste : public QWidget {
    Q_OBJECT
public:
    // `isCurrent`: whether the Main still holds this very runtime; times read on `pharmacyClock`.
    BoundMainWaste(MainRuntime& runtime, std::function<bool()> isCurrent, PharmacyClockSource pharmacyClock,
                   QWidget* parent = nullptr);
    ~BoundMainWaste() override;

    MainWasteActivityController& controller() const noexcept { return *controller_; }

private:
    std::unique_ptr<MainWasteActivityController> controller_;
};

// "/main/waste": "Main service unavailable." without an open runtime; else
// the activity bound to it, made anew for each runtime the Main opens.
class MainWasteActivityHost : public MainRuntimeHost {
    Q_OBJECT
public:
    explicit MainWasteActivityHost(MainAuthController& main, QWidget* parent = nullptr);
};

}  // namespace tovera
