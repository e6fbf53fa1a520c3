/*
 * Keeps one child widget on show, chosen by whether the auth controller has a Main runtime open.
 * Each change signal leads to a render, which compares that runtime with the one last drawn and
 * puts in either a waiting sentence or a newly built host page. The host binds a controller, its
 * backend and the receiving screen to a single runtime, so a different runtime gets a new set of
 * all three.
 */
#include "features/transfers/main_transfer_receiving_screen.h"

#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/transfers/main_transfer_receiving_backend.h"
#include "features/transfers/transfer_receiving_controller.h"
#include "features/transfers/transfer_receiving_screen.h"
#include "main_runtime/runtime/main_runtime.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// One runtime's page: it owns the controller over that runtime's backend for its whole life.
class TransferHost final : public QWidget {
public:
    TransferHost(MainRuntime& runtime, std::function<void()> onRecovery, Scheduler& scheduler)
        : controller_(new TransferReceivingController(std::make_unique<MainTransferReceivingBackend>(runtime))) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        screen_ = new TransferReceivingScreen(
            TransferReceivingScreen::Inputs{.controller = *controller_, .onRecovery = std::move(onRecovery), .scheduler = scheduler});
        layout->addWidget(screen_);
    }
    // The screen was built on the controller, so it goes first; left to QWidget's own child
    // cleanup it would still be there after release().
    ~TransferHost() override {
        delete screen_;
        controller_->release();
    }

private:
    TransferReceivingController* controller_;
    TransferReceivingScreen* screen_;
};

}  // namespace

MainTransferReceivingScreen::MainTransferReceivingScreen(MainAuthController& auth, std::function<void()> onRecovery,
                                                         Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), auth_(auth), onRecovery_(std::move(onRecovery)), scheduler_(scheduler) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&auth_, &MainAuthController::changed, this, &MainTransferReceivingScreen::render);
    onLookChanged(this, [this] {
        // An open page stays through a look change, keeping its controller. The waiting sentence
        // is dropped and shown_ nulled, since render() returns early while something is shown for
        // the same runtime.
        if (runtime_ != nullptr) return;
        delete shown_;
        shown_ = nullptr;
        render();
    });
    render();
}

void MainTransferReceivingScreen::render() {
    MainRuntime* runtime = auth_.runtime();
    // On the first call without a runtime both pointers are null and equal; only the empty shown_
    // lets the sentence be built.
    if (shown_ != nullptr && runtime == runtime_) return;
    runtime_ = runtime;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (runtime == nullptr) {
        auto* waiting = new TextView(ToveraLanguage::tr("Authenticate Main to receive transfers.",
                                                        "صادق المحطة الرئيسية لاستلام التحويلات."),
                                     TvTextStyle{15, QFont::Normal, &ToveraColors::mutedText});
        waiting->setObjectName(QStringLiteral("transfer-authenticate"));
        waiting->setAlignment(Qt::AlignCenter);
        replaceHeld(layout, shown_, waiting, Qt::AlignCenter);
        return;
    }
    // onRecovery_ is copied, not moved, because a later runtime's page needs it again.
    replaceHeld(layout, shown_, new TransferHost(*runtime, onRecovery_, scheduler_));
}

}  // namespace tovera
