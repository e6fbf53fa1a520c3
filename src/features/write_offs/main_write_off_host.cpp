#include "features/write_offs/main_write_off_host.h"

#include <QPointer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "features/main/main_auth_controller.h"
#include "features/write_offs/main_write_off_controller.h"
#include "features/write_offs/main_write_off_screen.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/waste/near_expiry_watch.h"
#include "main_runtime/waste/write_off_log.h"

namespace tovera {

namespace {

// The lots the page listed are marked shown once the forced refresh is over,
// whether or not the page is still open: the watch outlives it.
QCoro::Task<void> refreshAndMark(QPointer<NearExpiryWatch> watch) {
    if (!watch) co_return;
    QCoro::Task<void> refreshing = watch->refresh(true);
    co_await std::move(refreshing);
    if (!watch) co_return;
    QCoro::Task<void> marking = watch->markShown();
    co_await std::move(marking);
}

// The page bound to one runtime: its controller reads the log at start and
// after every published snapshot; the lots come from the runtime's watch.
class BoundWriteOffs : public QWidget {
public:
    BoundWriteOffs(MainAuthController& main, MainRuntime& runtime) {
        setObjectName(QStringLiteral("write-offs-page"));
        MainStorage& storage = runtime.services().storage();
        controller_ = new MainWriteOffController([&storage] { return WriteOffLog(storage).load(); },
                                                 [&main, current = &runtime] { return main.runtime() == current; },
                                                 this);
        screen_ = new MainWriteOffScreen(*controller_, [&main] { return main.pharmacyClock(); });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen_);
        static_cast<void>(controller_->load());
        subscription_ = connect(&runtime, &MainRuntime::updated, this, [this] { static_cast<void>(controller_->load()); });
        NearExpiryWatch& near = NearExpiryWatch::of(runtime);
        connect(&near, &NearExpiryWatch::changed, this, [this, watch = &near] { screen_->setLots(watch->lots()); });
        screen_->setLots(near.lots());
        static_cast<void>(refreshAndMark(&near));
    }

    ~BoundWriteOffs() override {
        disconnect(subscription_);
        controller_->dispose();
    }

private:
    MainWriteOffController* controller_;
    MainWriteOffScreen* screen_;
    QMetaObject::Connection subscription_;
};

}  // namespace

MainWriteOffHost::MainWriteOffHost(MainAuthController& main, QWidget* parent)
    : MainRuntimeHost(main, QStringLiteral("write-offs-unavailable"),
                      [&main](MainRuntime& runtime) { return new BoundWriteOffs(main, runtime); }, parent) {
    setObjectName(QStringLiteral("write-offs-host"));
}

}  // namespace tovera
