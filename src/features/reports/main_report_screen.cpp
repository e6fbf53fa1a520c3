/*
 * Shows the three report kinds on one page, loads the chosen one through the report controller and
 * redraws whenever the controller changes. On first show it asks whether a shift still has to be
 * closed: if so it opens that shift directly, otherwise it opens Sales. build() replaces the
 * toolbar and page body for a new kind or look, while render() refills the kept inner page, so the
 * panel for counting cash can survive both. The coroutines hold the report data by shared pointer
 * and test a QPointer to the screen after a wait before touching it again.
 */
#include "features/reports/main_report_screen.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "features/counter/counter_choice_dialog.h"
#include "features/reports/closing_shift_view.h"
#include "features/reports/counted_cash_panel.h"
#include "features/reports/filter_button.h"
#include "features/reports/local_main_report_data.h"
#include "features/reports/report_controller.h"
#include "features/reports/views/expiration_report_view.h"
#include "features/reports/views/sales_report_view.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/time_picker.h"
#include "ui/controls/tv_spinner.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/kept_page_content.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr const char* kTag = "main_report_screen";

QString q(const std::string& text) { return QString::fromStdString(text); }

struct KindInfo {
    MainReport kind;
    // Used in object names and scroll keys, such as report-kind-sales and report-scroll-sales, so
    // it does not change with the language.
    const char* key;
    Words label;
    Words subtitle;
};

const std::vector<KindInfo>& kindInfos() {
    // infoOf() indexes this list by the enum's numeric value and render() matches it to the
    // buttons by position, so the entries must stay in the order of the MainReport values.
    static const std::vector<KindInfo> infos = {
        {MainReport::sales, "sales", {"Sales", "المبيعات"},
         {"Worked out on this computer from the last 30 days.", "محسوبة على هذا الجهاز من آخر 30 يومًا."}},
        {MainReport::expiration, "expiration", {"Expiration", "الصلاحية"},
         {"Worked out on this computer from its own stock.", "محسوبة على هذا الجهاز من مخزونه."}},
        {MainReport::closingShift, "closingShift", {"Closing shift", "تقفيل الوردية"},
         {"Payments taken on every terminal of this branch, to hand over to the next shift.",
          "المدفوعات المحصلة على كل محطات هذا الفرع، للتسليم إلى الوردية التالية."}},
    };
    return infos;
}

const KindInfo& infoOf(MainReport kind) { return kindInfos()[static_cast<std::size_t>(kind)]; }

// The required shift's day among the days read, without repeats, newest first.
std::vector<std::string> withDay(const std::string& day, const std::vector<std::string>& days) {
    std::set<std::string, std::greater<>> all(days.begin(), days.end());
    // The required day may be older than the days read. Adding 2025-01-10 to 2025-03-05 and
    // 2025-03-04 puts it last, and a day already listed stays single.
    all.insert(day);
    return {all.begin(), all.end()};
}

// The days and the day start, read one after the other.
struct ShiftChoices {
    std::vector<std::string> days;
    std::string dayStart;
};

// The shared pointer is a by-value parameter, so the data lives until both reads end even if the
// screen has closed.
QCoro::Task<ShiftChoices> readChoices(std::shared_ptr<LocalMainReportData> data) {
    QCoro::Task<std::vector<std::string>> listing = data->shiftDays();
    std::vector<std::string> days = co_await std::move(listing);
    QCoro::Task<std::string> starting = data->dayStart();
    std::string dayStart = co_await std::move(starting);
    co_return ShiftChoices{std::move(days), std::move(dayStart)};
}

// Empties the layout; its widgets go after the current event, since the press
// that changed the page may come from one of them.
void dropLater(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once because deletion waits for the event loop, and until then the old
            // widget would still be drawn beside the new content.
            widget->hide();
            widget->deleteLater();
        }
        // Deleting a layout item does not delete the widget it managed, which is why the widget is
        // handled separately above.
        delete item;
    }
}

QWidget* keyed(QWidget* widget, const QString& key) {
    widget->setObjectName(key);
    return widget;
}

}  // namespace

MainReportScreen::MainReportScreen(ReportController& controller, std::shared_ptr<LocalMainReportData> data,
                                   QWidget* parent)
    : QWidget(parent), controller_(controller), data_(std::move(data)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("main-report-screen"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // Made once and kept for the life of the screen; build() moves it from one page body to the
    // next.
    page_ = new QWidget;
    pageLayout_ = new QVBoxLayout(page_);
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    pageLayout_->setSpacing(20);
    build();
    connect(&controller_, &ReportController::changed, this, [this] { render(); });
    // A new look or language needs new toolbar texts and a new title, hence a full build, while a
    // controller change only needs the inner page redrawn.
    onLookChanged(this, [this] { build(); });
}

MainReportScreen::~MainReportScreen() {
    // Between two bodies the page has no parent, so Qt would not delete it; with a parent it is
    // deleted there.
    if (page_ && page_->parent() == nullptr) delete page_;
}

void MainReportScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events repeat each time the page comes back into view; the flag keeps the opening
    // choice from running again over what the user has chosen since.
    if (started_) return;
    started_ = true;
    // Waits until the show event has been handled, and with this screen as the context the call is
    // dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { static_cast<void>(start()); });
}

QCoro::Task<void> MainReportScreen::start() {
    QPointer<MainReportScreen> self(this);
    const std::shared_ptr<LocalMainReportData> data = data_;
    std::optional<ShiftToClose> required;
    try {
        QCoro::Task<std::optional<ShiftToClose>> reading = data->shiftToCloseNow();
        required = co_await std::move(reading);
    } catch (...) {
        // When the question fails, required stays unset and the screen goes on as if no shift were
        // waiting.
        logFailure(kTag, std::current_exception());
    }
    if (!self) co_return;
    if (!required) {
        // A kind the pharmacist chose before the gate was read stays.
        if (self->opened_) co_return;
        QCoro::Task<void> opening = self->open(MainReport::sales);
        co_await std::move(opening);
        co_return;
    }
    // A shift that must be closed takes over even when another kind was chosen during the read;
    // opened_ matters only in the branch above.
    try {
        QCoro::Task<void> opening = self->openShiftToClose(*required);
        co_await std::move(opening);
    } catch (...) {
        logFailure(kTag, std::current_exception());
    }
}

QCoro::Task<void> MainReportScreen::open(MainReport kind) {
    QPointer<MainReportScreen> self(this);
    // Set before the first wait, so that start(), if still reading, sees the choice and does not
    // replace it with Sales.
    opened_ = true;
    kind_ = kind;
    note_.reset();
    controller_.clear();
    build();
    const std::shared_ptr<LocalMainReportData> data = data_;
    if (kind == MainReport::sales) {
        // The loader captures the data and not the screen, so it does not depend on the screen
        // while the report is worked out.
        QCoro::Task<void> loading = controller_.loadReport<SalesReport>([data] { return data->sales(); });
        co_await std::move(loading);
        co_return;
    }
    if (kind == MainReport::expiration) {
        QCoro::Task<void> loading = controller_.loadReport<ExpirationReport>([data] { return data->expiration(); });
        co_await std::move(loading);
        co_return;
    }
    // Opening the closing shift loads no report; that waits for Show. The days are read once, so
    // coming back keeps the chosen day and times.
    if (!days_.empty()) co_return;
    try {
        QCoro::Task<ShiftChoices> reading = withSpinner(this, readChoices(data));
        const ShiftChoices choices = co_await std::move(reading);
        // Checked again after the wait, because the required shift or a second press may have
        // filled the choices meanwhile, and those stay.
        if (!self || !self->days_.empty()) co_return;
        self->days_ = choices.days;
        // The first day is the newest. From starts at the day start, and To keeps the value it
        // has.
        self->day_ = choices.days.empty() ? std::nullopt : std::optional<std::string>(choices.days.front());
        self->from_ = choices.dayStart;
        self->dayStart_ = choices.dayStart;
        self->render();
    } catch (...) {
        // The days stay empty after a failure, so choosing the closing shift again repeats the
        // read.
        logFailure(kTag, std::current_exception());
    }
}

QCoro::Task<void> MainReportScreen::openShiftToClose(ShiftToClose required) {
    QPointer<MainReportScreen> self(this);
    controller_.clear();
    QCoro::Task<ShiftChoices> reading = readChoices(data_);
    // All reading comes before the first change to the choices, so a failure leaves the kind, day
    // and times as they were.
    const ShiftChoices choices = co_await std::move(reading);
    if (!self) co_return;
    self->kind_ = MainReport::closingShift;
    self->note_.reset();
    self->shiftToClose_ = required;
    self->days_ = withDay(required.businessDate, choices.days);
    self->day_ = required.businessDate;
    self->from_ = required.from;
    self->to_ = required.to;
    self->dayStart_ = choices.dayStart;
    self->build();
    // The required shift is worked out at once, without a press on Show.
    QCoro::Task<void> showing = self->showShift();
    co_await std::move(showing);
}

QCoro::Task<void> MainReportScreen::showShift() {
    if (!day_) co_return;
    note_.reset();
    const std::shared_ptr<LocalMainReportData> data = data_;
    // The day and times are copied into the loader, so a choice changed while it runs does not mix
    // into this report.
    QCoro::Task<void> loading = controller_.loadReport<ClosingShift>(
        [data, day = *day_, from = from_, to = to_] { return data->closingShift(day, from, to); });
    co_await std::move(loading);
}

QCoro::Task<void> MainReportScreen::chooseDay() {
    QPointer<MainReportScreen> self(this);
    std::vector<CounterOption> options;
    for (const std::string& day : days_) {
        options.push_back({formatBusinessDate(q(day), L::isArabic()), QStringLiteral("shift-day-") + q(day)});
    }
    // The dialog answers with a position, which has to be looked up in the list it was built from;
    // days_ may be replaced while the dialog is open.
    const std::vector<std::string> days = days_;
    QCoro::Task<std::optional<int>> choosing = showCounterChoice(
        this, L::tr(QStringLiteral("Business day"), QStringLiteral("يوم العمل")), QString(), std::move(options),
        QStringLiteral("shift-day-dialog"));
    const std::optional<int> chosen = co_await std::move(choosing);
    if (!self || !chosen) co_return;
    self->day_ = days[static_cast<std::size_t>(*chosen)];
    // Only the control changes. A report already loaded stays on view until Show is pressed.
    self->render();
}

// Edits From when the argument is true and To when it is false. The times are kept as 24-hour text
// although the picker has a twelve-hour face: 3:05 in the afternoon is stored as 15:05.
QCoro::Task<void> MainReportScreen::chooseTime(bool from) {
    QPointer<MainReportScreen> self(this);
    const QTime initial = QTime::fromString(q(from ? from_ : to_), QStringLiteral("HH:mm"));
    QCoro::Task<std::optional<QTime>> picking =
        pickTime(this, initial,
                 from ? L::tr(QStringLiteral("From"), QStringLiteral("من")) : L::tr(QStringLiteral("To"), QStringLiteral("إلى")),
                 QStringLiteral("shift-time-picker"), ClockFace::twelveHour);
    const std::optional<QTime> chosen = co_await std::move(picking);
    if (!self || !chosen) co_return;
    (from ? self->from_ : self->to_) = chosen->toString(QStringLiteral("HH:mm")).toStdString();
    self->render();
}

// Serves both the Print button, which passes no counted amount, and the panel's save, which passes
// the amount just counted. Each outcome, an exception included, ends as a note for the user.
QCoro::Task<void> MainReportScreen::printSlip(ClosingShift shift, std::optional<ReportAmount> counted) {
    QPointer<MainReportScreen> self(this);
    const std::shared_ptr<LocalMainReportData> data = data_;
    QString note;
    try {
        QCoro::Task<std::optional<bool>> printing = data->print(std::move(shift), L::isArabic(), counted);
        const std::optional<bool> sent = co_await std::move(printing);
        if (!sent) {
            note = L::tr(QStringLiteral("This device does not print."), QStringLiteral("هذا الجهاز لا يطبع."));
        } else if (*sent) {
            note = L::tr(QStringLiteral("Sent to the printer."), QStringLiteral("أُرسل إلى الطابعة."));
        } else {
            note = L::tr(QStringLiteral("Choose a receipt printer first, on Sync and recovery."),
                         QStringLiteral("اختر طابعة الإيصالات أولًا، من المزامنة والاسترداد."));
        }
    } catch (...) {
        logFailure(kTag, std::current_exception());
        note = L::tr(QStringLiteral("The printer did not print. Check it and try again."),
                     QStringLiteral("لم تطبع الطابعة. افحصها وحاول مرة أخرى."));
    }
    if (!self) co_return;
    // Beside the panel's save that asked for the slip, rather than above it pushing the page down.
    if (counted && self->panel_) {
        self->panel_->showPrintNote(note);
        co_return;
    }
    // Reached by the Print button, and also after a save whose panel has gone by now, so the
    // outcome is still told on the page.
    self->note_ = note;
    self->render();
}

void MainReportScreen::build() {
    // Must come before the list is cleared, because it looks for the focused button among the old
    // ones.
    holdKeyboard();
    kinds_.clear();
    auto* toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("report-kind"));
    // The buttons wrap on a narrow window rather than widen the page.
    auto* row = new WrapLayout(toolbar, 8);
    for (const KindInfo& info : kindInfos()) {
        const MainReport kind = info.kind;
        ToggleButton* button = toggleButton(kind_ == kind, QStringLiteral("report-kind-") + QLatin1String(info.key),
                                            L::tr(info.label), [this, kind] { static_cast<void>(open(kind)); }, 150);
        kinds_.push_back(button);
        row->addWidget(button);
    }
    // Taken out of the old body first; otherwise the page, and with it the panel, would be deleted
    // together with that body.
    if (page_) page_->setParent(nullptr);
    PageBodySetup setup{
        .title = L::tr(QStringLiteral("Reports"), QStringLiteral("التقارير")),
        .subtitle = L::tr(infoOf(kind_).subtitle),
        // Each report keeps its own scroll: the one chosen opens at its top, the toolbar keeping the keyboard.
        .scrollKey = QStringLiteral("report-scroll-") + QLatin1String(infoOf(kind_).key),
        .toolbar = toolbar,
        .content = keptPageContent([self = QPointer<MainReportScreen>(this), build = ++builds_]() -> QWidget* {
            // Only the latest body may claim the page: a function made as build 3 returns null
            // once builds_ is 4, so an older body cannot pull the page back.
            return self && self->builds_ == build ? self->page_.data() : nullptr;
        }),
    };
    rebuildPage(layout_, body_, new PageBody(std::move(setup)));
    render();
}

void MainReportScreen::holdKeyboard() {
    const QWidget* focus = QApplication::focusWidget();
    const auto held = std::find_if(kinds_.begin(), kinds_.end(), [focus](const ToggleButton* kind) { return kind == focus; });
    if (held == kinds_.end()) return;
    // The position is kept rather than the button, since build() replaces the buttons: with the
    // focus on Expiration, 1 is stored and finds the new Expiration button.
    keyboardKind_ = static_cast<std::size_t>(held - kinds_.begin());
    // The screen itself holds the focus meanwhile; a button that is disabled or deleted would lose
    // it, and Qt could pass it to some other control.
    setFocus(Qt::OtherFocusReason);
}

void MainReportScreen::returnKeyboard() {
    // Waits for loading to end, because the buttons are disabled until then and a disabled widget
    // cannot take the focus.
    if (!keyboardKind_ || controller_.loading()) return;
    // Whatever took the keyboard meanwhile keeps it.
    if (QApplication::focusWidget() == this && *keyboardKind_ < kinds_.size()) {
        kinds_[*keyboardKind_]->setFocus(Qt::OtherFocusReason);
    }
    // Forgotten even when the focus was not given back, so a later redraw does not pull it away
    // from where the user has moved.
    keyboardKind_.reset();
}

void MainReportScreen::render() {
    if (!pageLayout_) return;
    // Before the buttons are disabled on the next line, while the pressed one still has the focus.
    if (controller_.loading()) holdKeyboard();
    for (ToggleButton* button : kinds_) button->setEnabled(!controller_.loading());
    for (std::size_t n = 0; n < kinds_.size(); ++n) kinds_[n]->setSelected(kindInfos()[n].kind == kind_);
    // After the buttons are enabled and before the content is replaced.
    returnKeyboard();

    // Taken out of the old content before that is dropped, so the panel and anything entered in it
    // survive a redraw. reportArea() then puts it back or discards it.
    if (panel_) panel_->setParent(nullptr);
    dropLater(pageLayout_);
    if (shiftToClose_ && kind_ == MainReport::closingShift) {
        auto* notice = new NoticeBanner(
            TvTone::warn,
            L::tr(QStringLiteral("Close the last shift to start the new day"),
                  QStringLiteral("أغلق الوردية الأخيرة لبدء اليوم الجديد")),
            L::tr(QStringLiteral("Count the cash for this shift. Main opens the new day once the count is saved."),
                  QStringLiteral("عُدّ النقدية لهذه الوردية. تفتح المحطة الرئيسية اليوم الجديد بعد حفظ العدّ.")));
        pageLayout_->addWidget(keyed(notice, QStringLiteral("shift-close-notice")));
    }
    // Under the shift's controls, so the Show that failed stays where it was pressed.
    if (kind_ == MainReport::closingShift) pageLayout_->addWidget(controls());
    if (const std::optional<std::string>& failure = controller_.failure()) {
        // For a closing shift this code is read as equal From and To times, which the user can
        // correct; other failures get the general text.
        const bool badTimes = *failure == "INVALID_REPORT_RESPONSE" && kind_ == MainReport::closingShift;
        const QString text = badTimes ? L::tr(QStringLiteral("Choose a To time different from From."),
                                              QStringLiteral("اختر وقت \"إلى\" مختلفًا عن \"من\"."))
                                      : L::tr(QStringLiteral("The report could not be worked out. Try again."),
                                              QStringLiteral("تعذر حساب التقرير. حاول مرة أخرى."));
        pageLayout_->addWidget(keyed(new NoticeBanner(TvTone::error, text), QStringLiteral("report-failure")));
    }
    pageLayout_->addWidget(reportArea());
}

QWidget* MainReportScreen::controls() {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* row = new QWidget;
    auto* wrap = new WrapLayout(row, 12);

    const QString dayText = day_ ? formatBusinessDate(q(*day_), L::isArabic())
                                 : L::tr(QStringLiteral("No business days"), QStringLiteral("لا أيام عمل"));
    std::function<void()> pickDay;
    // With no days to offer, the function stays empty and the button gets no dialog to open.
    if (!days_.empty()) pickDay = [this] { static_cast<void>(chooseDay()); };
    wrap->addWidget(labeledField(L::tr(QStringLiteral("Business day"), QStringLiteral("يوم العمل")),
                                 keyed(new FilterButton(dayText, pickDay, 220), QStringLiteral("shift-day"))));
    wrap->addWidget(labeledField(L::tr(QStringLiteral("From"), QStringLiteral("من")),
                                 keyed(new FilterButton(shiftTimeText(q(from_)), [this] { static_cast<void>(chooseTime(true)); }, 150),
                                       QStringLiteral("shift-from"))));
    wrap->addWidget(labeledField(L::tr(QStringLiteral("To"), QStringLiteral("إلى")),
                                 keyed(new FilterButton(shiftTimeText(q(to_)), [this] { static_cast<void>(chooseTime(false)); }, 150),
                                       QStringLiteral("shift-to"))));
    auto* show = new TvButton(tvButton(TvButtonKind::primary), L::tr(QStringLiteral("Show"), QStringLiteral("إظهار")));
    show->setObjectName(QStringLiteral("shift-show"));
    show->setEnabled(!controller_.loading() && day_.has_value());
    connect(show, &QPushButton::clicked, this, [this] { static_cast<void>(showShift()); });
    wrap->addWidget(besideField(show));
    // Print is offered only once a closing shift is loaded. The button holds a copy of that
    // report, so the slip matches the figures on view even when the day or times above have been
    // changed since.
    if (const ClosingShift* shift = controller_.reportAs<ClosingShift>()) {
        auto* print = new BusyButton(L::tr(QStringLiteral("Print"), QStringLiteral("طباعة")), TvButtonKind::secondary,
                                     [this, shown = *shift] { return printSlip(shown, std::nullopt); });
        print->setIcon(QStringLiteral("print"));
        print->setButtonKey(QStringLiteral("shift-print"));
        wrap->addWidget(besideField(print));
    }
    column->addWidget(row);
    // The same time stands at both ends of the hint, because the business day ends where the next
    // one starts: 06:00 to 06:00.
    const QString start = shiftTimeText(q(dayStart_));
    auto* hint = noteText(L::tr(QStringLiteral("The business day runs from ") + start + QStringLiteral(" to ") + start +
                                    QStringLiteral(" the next morning. From and To are clock times inside it, in any order."),
                                QStringLiteral("يوم العمل من ") + start + QStringLiteral(" حتى ") + start +
                                    QStringLiteral(" صباح اليوم التالي. \"من\" و\"إلى\" أوقات داخله بأي ترتيب.")),
                          QStringLiteral("shift-day-hint"));
    column->addWidget(hint);
    if (note_) column->addWidget(keyed(new NoticeBanner(TvTone::info, *note_), QStringLiteral("report-note")));
    return holder;
}

QWidget* MainReportScreen::reportArea() {
    // Counts as no shift while loading, so the panel of the previous report goes as soon as a new
    // one is requested.
    const ClosingShift* shift = controller_.loading() ? nullptr : controller_.reportAs<ClosingShift>();
    // The panel belongs to one report, recognized by its address: a redraw of the same report
    // keeps the panel, while another report, another kind or a running load discards it.
    if (panel_ && (shift == nullptr || kind_ != MainReport::closingShift || shift != panelShift_)) {
        // Deleted later, not at once, since the event being handled may come from the panel
        // itself.
        panel_->deleteLater();
        panel_ = nullptr;
        panelShift_ = nullptr;
    }
    if (controller_.loading()) {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 24, 0, 24);
        column->addWidget(keyed(new TvSpinner(), QStringLiteral("report-busy")), 0, Qt::AlignCenter);
        return holder;
    }
    // Both the report's type and the chosen kind must match, so a report is never drawn under
    // another kind's title.
    if (const SalesReport* sales = controller_.reportAs<SalesReport>(); sales && kind_ == MainReport::sales) {
        return keyed(new SalesReportView(*sales, Words{QStringLiteral("Last 30 days"), QStringLiteral("آخر 30 يومًا")},
                                         Words{QStringLiteral("Sales · last 30 days"), QStringLiteral("المبيعات · آخر 30 يومًا")}),
                     QStringLiteral("report-loaded"));
    }
    if (const ExpirationReport* expiry = controller_.reportAs<ExpirationReport>(); expiry && kind_ == MainReport::expiration) {
        return keyed(new ExpirationReportView(*expiry), QStringLiteral("report-loaded"));
    }
    // Nothing loaded yet, or a failed load, leaves an empty widget; the controls and the failure
    // notice are drawn by render().
    if (shift == nullptr || kind_ != MainReport::closingShift) return new QWidget;
    if (!panel_) {
        panelShift_ = shift;
        // The callback keeps its own copy of the shift, so the slip asked for after a save shows
        // the figures that were counted against.
        panel_ = new CountedCashPanel(*shift, data_, [this, shown = *shift](SavedShiftCount count) {
            return printSlip(shown, count.counted);
        });
    }
    auto* loaded = new QWidget;
    loaded->setObjectName(QStringLiteral("report-loaded"));
    auto* column = new QVBoxLayout(loaded);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new ClosingShiftView(*shift));
    column->addWidget(panel_, 0, Qt::AlignLeading);
    // Qt hides a widget when its parent changes, as render() does on each redraw, so a kept panel
    // has to be shown again.
    panel_->show();
    return loaded;
}

}  // namespace tovera
