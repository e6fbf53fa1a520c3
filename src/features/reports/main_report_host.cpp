/*
 * Keeps one report page on show for the open runtime and swaps it when the authentication
 * controller reports another one. render() is the single place that chooses between a page and the
 * unavailable text; it runs once at construction and then on each change. The page owns its
 * controller and report data, so replacing the page ends both together.
 */
#include "features/reports/main_report_host.h"

#include <QVBoxLayout>

#include <memory>

#include "features/main/main_auth_controller.h"
#include "features/reports/main_report_screen.h"
#include "features/reports/report_controller.h"
#include "main_runtime/runtime/main_runtime.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// The page of one runtime: its controller stops taking results once the
// runtime is replaced or its session released, and is disposed with it.
class MainReportBound : public QWidget {
public:
    MainReportBound(MainAuthController& main, MainRuntime& runtime, LocalMainReportData::Printer printer)
        : controller_(
              [&main, bound = &runtime] {
                  // The runtime's address is only compared, never followed, so the check still
                  // works after that runtime is gone. A missing snapshot counts as not released.
                  const std::optional<MainRuntimeSnapshot>& snapshot = main.snapshot();
                  return main.runtime() == bound && !(snapshot && snapshot->released);
              },
              {}),
          data_(std::make_shared<LocalMainReportData>(runtime, std::move(printer))) {
        setObjectName(QStringLiteral("main-report-bound"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MainReportScreen(controller_, data_));
    }

    // The screen goes first: it holds the controller and the data by reference.
    ~MainReportBound() override {
        controller_.dispose();
        // Deleted here because QWidget's own destructor removes children only after this class's
        // members are gone, and the screen still refers to controller_.
        qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    }

private:
    ReportController controller_;
    // Shared with the screen, whose coroutines hold their own reference and may outlast this page.
    std::shared_ptr<LocalMainReportData> data_;
};

}  // namespace

MainReportHost::MainReportHost(MainAuthController& main, LocalMainReportData::Printer printer, QWidget* parent)
    : QWidget(parent), main_(main), printer_(std::move(printer)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("main-report-host"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&main_, &MainAuthController::changed, this, &MainReportHost::render);
    onLookChanged(this, [this] {
        // The pointer clears itself once the text has been deleted, so a language change while a
        // report page is shown does nothing here.
        if (unavailable_) unavailable_->setText(unavailableText());
    });
    render();
}

QString MainReportHost::unavailableText() {
    return ToveraLanguage::tr(QStringLiteral("Main is unavailable."), QStringLiteral("المحطة الرئيسية غير متاحة."));
}

void MainReportHost::render() {
    MainRuntime* runtime = main_.runtime();
    // The controller's signal also comes for changes that keep the same runtime; leaving then
    // preserves the page with its loaded report. The shown_ test lets the first call through when
    // there is no runtime, since both pointers are null then.
    if (shown_ != nullptr && runtime == runtime_) return;
    runtime_ = runtime;
    if (runtime == nullptr) {
        auto* unavailable = new TextView(unavailableText(), TvTextStyle{15, QFont::Normal, &ToveraColors::mutedText});
        unavailable->setObjectName(QStringLiteral("main-report-unavailable"));
        unavailable->setAlignment(Qt::AlignHCenter);
        replaceHeld(layout_, shown_, unavailable, Qt::AlignCenter);
        unavailable_ = unavailable;
        return;
    }
    // The printer function is copied, not moved, because the next runtime's page needs it too.
    replaceHeld(layout_, shown_, new MainReportBound(main_, *runtime, printer_));
}

}  // namespace tovera
