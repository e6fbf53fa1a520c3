/*
 * Keeps one page in place for whichever Main runtime is open. A change reported by the auth
 * controller runs a render that compares runtime pointers and swaps the held widget when the
 * pointer differs, so other changes leave the running page and its draft alone. With no runtime a
 * centred prompt fills the same slot. A runtime's page builds its own backend, controller and
 * return screen, and hands that screen the calendar picker defined at the end, which turns a modal
 * dialog into an answer a coroutine can wait for.
 */
#include "features/returns/main_paid_return_screen.h"

#include <QDate>
#include <QDialog>
#include <QFuture>
#include <QPromise>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

#include <memory>

#include "features/main/main_auth_controller.h"
#include "features/returns/main_paid_return_backend.h"
#include "features/returns/paid_return_controller.h"
#include "features/returns/paid_return_screen.h"
#include "ui/controls/tv_calendar.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// One Main runtime's page: the backend and controller live as long as it.
class ReturnHost : public QWidget {
public:
    ReturnHost(MainRuntime& runtime, std::function<void()> onMainStatus, std::optional<QString> userId,
               std::optional<QString> userName, Scheduler& scheduler) {
        // Created without a QObject parent, so Qt's deletion of child widgets does not reach it;
        // the destructor gives it up through release(). The screen below holds it by reference, so
        // it has to exist first.
        controller_ = new PaidReturnController(std::make_unique<MainPaidReturnBackend>(runtime));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new PaidReturnScreen(PaidReturnScreen::Inputs{.controller = *controller_,
                                                                         .onMainStatus = std::move(onMainStatus),
                                                                         .userId = std::move(userId),
                                                                         .userName = std::move(userName),
                                                                         .pickDay = pickBusinessDay,
                                                                         .scheduler = scheduler}));
    }
    // This body runs before the QWidget base deletes its children, so the return screen still
    // exists when release() is called.
    ~ReturnHost() override { controller_->release(); }

private:
    PaidReturnController* controller_;
};

}  // namespace

MainPaidReturnScreen::MainPaidReturnScreen(MainAuthController& main, std::function<void()> onMainStatus,
                                           std::optional<QString> userId, std::optional<QString> userName,
                                           Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), main_(main), onMainStatus_(std::move(onMainStatus)), userId_(std::move(userId)),
      userName_(std::move(userName)), scheduler_(scheduler) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&main_, &MainAuthController::changed, this, &MainPaidReturnScreen::render);
    render();
}

void MainPaidReturnScreen::render() {
    MainRuntime* runtime = main_.runtime();
    // The test on shown_ matters for the first call: runtime_ starts as null, so with no runtime
    // open the pointers already match although nothing stands in the layout yet.
    if (shown_ != nullptr && runtime == runtime_) return;
    runtime_ = runtime;
    if (runtime == nullptr) {
        auto* waiting = new TextView(ToveraLanguage::tr("Authenticate Main for paid-return recovery.",
                                                        "صادق المحطة الرئيسية لاسترداد المرتجع المدفوع."),
                                     TvTextStyle{15, QFont::Normal, &ToveraColors::mutedText});
        waiting->setObjectName(QStringLiteral("return-authenticate"));
        waiting->setAlignment(Qt::AlignCenter);
        replaceHeld(layout_, shown_, waiting, Qt::AlignCenter);
        return;
    }
    replaceHeld(layout_, shown_,
                new ReturnHost(*runtime, onMainStatus_, userId_, userName_, scheduler_));
}

QCoro::Task<std::optional<QString>> pickBusinessDay(QWidget* context, QString current, QStringList days) {
    // ISO days sort as text in calendar order, so after this the first and last entries are the
    // bounds of the calendar's range.
    days.sort();
    if (days.isEmpty()) co_return std::nullopt;
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("return-day-picker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new TextView(ToveraLanguage::tr("Business date of the sale", "تاريخ عمل البيع"), TvTextStyle{15}));
    auto* calendar = new TvCalendar;
    calendar->setDateRange(QDate::fromString(days.first(), Qt::ISODate), QDate::fromString(days.last(), Qt::ISODate));
    const QDate initial = QDate::fromString(current, Qt::ISODate);
    calendar->setSelectedDate(initial.isValid() ? initial : QDate::fromString(days.last(), Qt::ISODate));
    layout->addWidget(calendar);
    calendar->setFocus();

    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    // A picked day, the dialog's finish and its destruction can each settle the promise, and the
    // first one wins. A pick settles with its day before accept() emits finished, whose empty
    // answer is then ignored.
    auto settle = [promise](std::optional<QString> day) {
        if (promise->future().isFinished()) return;
        promise->addResult(std::move(day));
        promise->finish();
    };
    QObject::connect(calendar, &TvCalendar::activated, dialog, [dialog, days, settle](QDate date) {
        const QString day = date.toString(Qt::ISODate);
        // The calendar's range also covers the days between the given ones. Activating a day that
        // is not in the list leaves the dialog open.
        if (!days.contains(day)) return;
        settle(day);
        dialog->accept();
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [settle] { settle(std::nullopt); });
    // Covers a dialog deleted without finishing, for instance together with its parent window, so
    // the waiting coroutine still gets an answer.
    QObject::connect(dialog, &QObject::destroyed, [settle] { settle(std::nullopt); });
    dialog->open();
    QFuture<std::optional<QString>> picked = promise->future();
    co_return co_await std::move(picked);
}

}  // namespace tovera
