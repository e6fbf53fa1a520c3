/*
 * Keeps one widget in view: a sentence while the auth controller has no runtime, otherwise a
 * ReceivingHost for that runtime. The auth controller's changed signal leads to render(), which
 * swaps the widget when the runtime pointer differs. The host owns the controller and screen,
 * while the draft they work on hangs on the runtime, so a page can be torn down and rebuilt
 * without losing it.
 */
#include "features/receiving/main_receiving_screen.h"

#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/receiving/main_receiving_backend.h"
#include "features/receiving/new_product_popup.h"
#include "features/receiving/receiving_controller.h"
#include "features/receiving/receiving_records.h"
#include "features/receiving/receiving_screen.h"
#include "main_runtime/runtime/main_runtime.h"
#include "protocol/full_sync/full_sync_context.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// Holds a runtime's page draft as the runtime's child, so the draft goes with it.
class ReceiptDraft final : public QObject {
public:
    // The name is what draftOf() searches by, so both strings must stay equal. The class has no
    // Q_OBJECT, so the type in that search accepts any QObject, and no other direct child of the
    // runtime may use this name.
    explicit ReceiptDraft(MainRuntime& runtime) : QObject(&runtime) { setObjectName(QStringLiteral("receipt draft")); }

    const std::shared_ptr<ReceivingPageDraft> draft = std::make_shared<ReceivingPageDraft>();
};

// One runtime's receiving page: its controller lives as long as the page.
class ReceivingHost final : public QWidget {
public:
    ReceivingHost(MainRuntime& runtime, MainAuthController& auth, std::function<void()> onRecovery, Scheduler& scheduler)
        : draft_(MainReceivingScreen::draftOf(runtime)),
          addBackend_(runtime, [&auth]() -> QCoro::Task<bool> { return auth.synchronize(FullSyncReason::user); }) {
        controller_ = new ReceivingController(std::make_unique<MainReceivingBackend>(runtime));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        screen_ = new ReceivingScreen(ReceivingScreen::Inputs{.controller = *controller_,
                                                              .onRecovery = std::move(onRecovery),
                                                              .showScanner = true,
                                                              .draft = *draft_,
                                                              .addBackend = &addBackend_,
                                                              .scheduler = scheduler});
        layout->addWidget(screen_);
    }
    // The screen refers to draft_ and addBackend_. Left to ~QWidget, it would be deleted after
    // those members are gone, so it has to go here by hand.
    ~ReceivingHost() override {
        // The screen writes its draft back as it goes, before the controller does.
        delete screen_;
        controller_->release();
    }

private:
    std::shared_ptr<ReceivingPageDraft> draft_;
    MainProductAddBackend addBackend_;
    ReceivingController* controller_;
    ReceivingScreen* screen_;
};

}  // namespace

MainReceivingScreen::MainReceivingScreen(MainAuthController& auth, std::function<void()> onRecovery,
                                         Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), auth_(auth), onRecovery_(std::move(onRecovery)), scheduler_(scheduler) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&auth_, &MainAuthController::changed, this, &MainReceivingScreen::render);
    // The waiting sentence is worded when it is built, so a look change has to build it anew.
    // Clearing shown_ is what gets render() past its early return. An open receiving page is left
    // as it is.
    onLookChanged(this, [this] {
        if (runtime_ == nullptr) {
            delete shown_;
            shown_ = nullptr;
            render();
        }
    });
    render();
}

std::shared_ptr<ReceivingPageDraft> MainReceivingScreen::draftOf(MainRuntime& runtime) {
    auto* held = runtime.findChild<ReceiptDraft*>(QStringLiteral("receipt draft"), Qt::FindDirectChildrenOnly);
    if (held == nullptr) held = new ReceiptDraft(runtime);
    return held->draft;
}

void MainReceivingScreen::render() {
    MainRuntime* runtime = auth_.runtime();
    // The changed signal may come while the runtime is the same, and rebuilding then would drop
    // the open page. The first call has no shown_ yet, so it builds even when both runtimes are
    // null.
    if (shown_ != nullptr && runtime == runtime_) return;
    runtime_ = runtime;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (runtime == nullptr) {
        auto* waiting = new TextView(ToveraLanguage::tr("Authenticate Main to receive goods.",
                                                        "صادق المحطة الرئيسية لاستلام البضاعة."),
                                     TvTextStyle{15, QFont::Normal, &ToveraColors::mutedText});
        waiting->setObjectName(QStringLiteral("receive-authenticate"));
        waiting->setAlignment(Qt::AlignCenter);
        replaceHeld(layout, shown_, waiting, Qt::AlignCenter);
        return;
    }
    // onRecovery_ is copied, not moved, as the next runtime's page needs it again.
    replaceHeld(layout, shown_, new ReceivingHost(*runtime, auth_, onRecovery_, scheduler_));
}

}  // namespace tovera
