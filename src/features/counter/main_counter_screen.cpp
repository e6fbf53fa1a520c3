/*
 * Hosts the counter page on the Main and ties its lifetime to the open runtime. Every change of
 * sign-in or look runs render, which shows the sign-in button, builds the backend, controller and
 * page for a new runtime, or updates the business date of the page already there. When the runtime
 * goes or is replaced, drop takes these parts down in a fixed order, waiting for a read that still
 * runs. MainCounterScreen supplies the function that builds the actual page.
 */
#include "features/counter/main_counter_screen.h"

#include <QCoreApplication>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_screen.h"
#include "features/counter/main_counter_refreshes.h"
#include "features/main/main_auth_controller.h"
#include "main_runtime/counter/main_counter_backend.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "protocol/core/new_id.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera {

// The counter of one runtime: its backend, its controller and the screen over them.
struct MainCounterHost::Hosted {
    // Only compared with the current runtime, to notice that another one was opened; not owned.
    MainRuntime* runtime = nullptr;
    std::unique_ptr<MainCounterBackend> backend;
    std::unique_ptr<MainCounterRefreshes> refreshes;
    // Declared after the backend and the refreshes it uses, because members are destroyed in
    // reverse order: the controller must go first.
    std::unique_ptr<CounterController> controller;
    // Not owned here: the widget belongs to its Qt parent, and the pointer turns null if Qt
    // deletes it first.
    QPointer<QWidget> screen;
};

MainCounterHost::MainCounterHost(MainAuthController& auth, std::function<void()> onSignIn,
                                 CounterViewOrders viewOrders, Build build, QWidget* parent)
    : QWidget(parent), auth_(auth), onSignIn_(std::move(onSignIn)), viewOrders_(viewOrders), build_(std::move(build)) {
    pages_ = new QStackedLayout(this);
    signIn_ = new QWidget;
    auto* centre = new QVBoxLayout(signIn_);
    signInButton_ = new TvButton(tvButton(TvButtonKind::primary));
    signInButton_->setObjectName(QStringLiteral("counter-sign-in"));
    connect(signInButton_, &QPushButton::clicked, this, [this] {
        if (onSignIn_) onSignIn_();
    });
    centre->addWidget(signInButton_, 0, Qt::AlignCenter);
    pages_->addWidget(signIn_);
    // Both connections can fire with nothing new to show, so render must be harmless to repeat.
    connect(&auth_, &MainAuthController::changed, this, &MainCounterHost::render);
    onLookChanged(this, [this] { render(); });
    render();
}

// The screen has to go here: left to the QWidget destructor, it would be deleted after `hosted_`
// and outlive the controller it reads.
MainCounterHost::~MainCounterHost() { drop(); }

// Null as well when the build function made a page that is not a CounterScreen.
CounterScreen* MainCounterHost::screen() const {
    return hosted_ ? qobject_cast<CounterScreen*>(hosted_->screen.data()) : nullptr;
}

std::optional<QString> MainCounterHost::businessDate(const MainAuthController& auth) {
    const auto& snapshot = auth.snapshot();
    if (!snapshot || !snapshot->businessDay) return std::nullopt;
    return QString::fromStdString(snapshot->businessDay->control.businessDate());
}

void MainCounterHost::drop() {
    if (!hosted_) return;
    // The screen goes before the controller it reads; the controller hears no more refreshes.
    delete hosted_->screen.data();
    // Taken as a reference up front, since `hosted_` is moved into the callback below while the
    // controller is still being called.
    CounterController& controller = *hosted_->controller;
    controller.dispose();
    if (controller.idle()) {
        hosted_.reset();
        return;
    }
    // A quiet read still runs in the backend: the parts go on the loop's next turn after it ends.
    controller.whenIdle([parts = std::shared_ptr<Hosted>(std::move(hosted_))]() mutable {
        // The empty callback exists for its capture: the parts are destroyed along with it. Doing
        // so directly would destroy the controller from within its own callback. Since `hosted_`
        // is already empty by then, render can set up a new runtime's counter meanwhile.
        QTimer::singleShot(0, qApp, [parts = std::move(parts)] {});
    });
}

void MainCounterHost::render() {
    signInButton_->setText(ToveraLanguage::tr("Sign in to Main", "تسجيل الدخول إلى المحطة الرئيسية"));
    MainRuntime* runtime = auth_.runtime();
    if (runtime == nullptr) {
        drop();
        pages_->setCurrentWidget(signIn_);
        return;
    }
    // A different runtime never reuses the parts of the old one; they are dropped and the next
    // block builds anew.
    if (hosted_ && hosted_->runtime != runtime) drop();
    if (!hosted_) {
        hosted_ = std::make_unique<Hosted>();
        hosted_->runtime = runtime;
        hosted_->backend = std::make_unique<MainCounterBackend>(counterServices(*runtime), std::nullopt, nullptr, viewOrders_);
        hosted_->refreshes = std::make_unique<MainCounterRefreshes>(*runtime);
        hosted_->controller = std::make_unique<CounterController>(
            *hosted_->backend, newId, [refreshes = hosted_->refreshes.get()](std::function<void()> onEvent) {
                // Without a receiver object, this connection lasts until it is disconnected or the
                // refreshes object is destroyed, so the controller is given the connection back.
                return QObject::connect(refreshes, &MainCounterRefreshes::due, onEvent);
            });
        hosted_->screen = build_(*hosted_->controller, *hosted_->backend, businessDate(auth_));
        // Adding the page to the stack gives it this host as its parent.
        pages_->addWidget(hosted_->screen);
    } else if (CounterScreen* counter = screen()) {
        // A rebuild hands the screen its configuration anew; only the business date can differ.
        CounterScreenConfig config = counter->state().config();
        config.businessDate = businessDate(auth_);
        if (config.businessDate != counter->state().config().businessDate) counter->setConfig(std::move(config));
    }
    pages_->setCurrentWidget(hosted_->screen);
}

// The same `onMainStatus` serves the host's sign-in button and the counter screen itself.
MainCounterScreen::MainCounterScreen(MainAuthController& auth, std::function<void()> onMainStatus, Navigate navigate,
                                     Scheduler& scheduler, std::function<QCoro::Task<ReceiptPrinter*>()> receiptPrinter,
                                     OpenPrinter openPrinter, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The counter on the Main shows only the count of the day's orders; the orders page lists them all.
    host_ = new MainCounterHost(
        auth, onMainStatus, CounterViewOrders::ofTheDay,
        [onMainStatus, navigate, &scheduler, receiptPrinter, openPrinter](
            CounterController& controller, MainCounterBackend& backend, std::optional<QString> businessDate) {
            // This runs again for each new runtime, so the callbacks are copied into the
            // configuration and not moved out. The scheduler is held by reference and must outlive
            // the host.
            CounterScreenConfig config;
            config.controller = &controller;
            config.onMainStatus = onMainStatus;
            config.loadOnStart = true;
            config.onOrders = [navigate] { navigate(QStringLiteral("/main/orders")); };
            config.onCustomerPayment = [navigate] { navigate(QStringLiteral("/main/customer-payment")); };
            // The reference to the backend holds because drop deletes the screen before the
            // backend.
            config.setInsurancePrice = [&backend](std::string orderId, std::optional<std::string> companyId,
                                                  std::string copay) {
                return backend.setInsurancePrice(std::move(orderId), std::move(companyId), std::move(copay));
            };
            config.businessDate = std::move(businessDate);
            config.receiptPrinter = receiptPrinter;
            config.openPrinter = openPrinter;
            return static_cast<QWidget*>(new CounterScreen(std::move(config), scheduler));
        });
    layout->addWidget(host_);
}

}  // namespace tovera
