/*
 * Shows one report under a toolbar and reloads it when its query changes. LoadedBody runs load(),
 * which reads and decodes the answer or calls the screen's own loader, and hands the value to
 * shown(), which keeps it and asks the screen for the widget. setFilters() swaps the pickers,
 * rebuilds the toolbar and then gives LoadedBody the new query key. runPrint() prints what shown()
 * kept last, not what the current filters ask for. The coroutines check a QPointer after waiting,
 * before they touch the page.
 */
#include "features/accounting/reports/report_body.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/reports/export_button.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/reports/reports_api.h"
#include "protocol/core/failure_log.h"
#include "protocol/identity/user_identity.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

ReportBody::ReportBody(const AccountingScope& scope, Setup setup, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      setup_(std::move(setup)),
      column_(nullptr),
      layout_(new QVBoxLayout(this)),
      printNote_(noteText({}, QStringLiteral("report-print-note"))),
      gap_(new QWidget) {
    layout_->setContentsMargins(0, 0, 0, 0);
    printNote_->setAlignment(Qt::AlignTrailing);
    loaded_ = new accounting::LoadedBody([this] { return load(); },
                                         [this](const std::any& value, accounting::LoadedBody::Reload) { return shown(value); });
    loaded_->setReloadKey(queryKey(setup_.query));
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    noteRow_ = new QWidget;
    noteRow_->hide();
    auto* noteLayout = new QVBoxLayout(noteRow_);
    noteLayout->setContentsMargins(0, 6, 0, 0);
    noteLayout->addWidget(printNote_);
    column_->addWidget(noteRow_);
    column_->addWidget(gap_);
    column_->addWidget(loaded_, 1);
    page_ = new AccountingPage(scope_, {.title = setup_.title,
                                             .subtitle = setup_.subtitle,
                                             .titleKey = QStringLiteral("report-title-") + setup_.reportKey,
                                             .children = {content}});
    layout_->addWidget(page_);
    // Runs last: it puts the toolbar at the top of column_ and sizes gap_, so both must exist by
    // now.
    rebuild();
}

void ReportBody::setFilters(std::vector<QWidget*> pickers, AccountingQuery query, std::optional<QString> subtitle,
                            std::optional<QString> fileName) {
    // Later, because the call may come from the change handler of one of these pickers, which is
    // then still running.
    for (QWidget* old : setup_.pickers) old->deleteLater();
    setup_.pickers = std::move(pickers);
    setup_.query = std::move(query);
    if (subtitle) {
        setup_.subtitle = *std::move(subtitle);
        page_->setSubtitle(setup_.subtitle);
    }
    if (fileName) setup_.fileName = *std::move(fileName);
    rebuild();
    // Comes after setup_ has the new query, because load() copies setup_ when the new key starts
    // it.
    loaded_->setReloadKey(queryKey(setup_.query));
}

void ReportBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a change between the phone and the wide layout rebuilds; other resizes leave the
    // toolbar and its pickers as they are.
    if (phoneLayout(this) != phone_) rebuild();
}

namespace {

// The width a drop-down needs to show its longest choice whole; 0 for another control.
int choicesWidth(QWidget& picker) {
    auto* choice = qobject_cast<QComboBox*>(&picker);
    if (choice == nullptr) return 0;
    int widest = 0;
    for (int at = 0; at < choice->count(); ++at) widest = std::max(widest, choice->fontMetrics().horizontalAdvance(choice->itemText(at)));
    // What the frame, padding and arrow take, measured on a wide box; the label is drawn 1 px in from each side.
    QStyleOptionComboBox option;
    option.initFrom(choice);
    option.rect = QRect(0, 0, 1000, std::max(choice->height(), choice->minimumHeight()));
    option.frame = true;
    const QRect field = choice->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, choice);
    // With a longest text of 150 px and an edit field of 960 px in the 1000 px box, the result is
    // 150 + 2 + 40 = 192.
    return widest + 2 + (option.rect.width() - field.width());
}

}  // namespace

void ReportBody::rebuild() {
    phone_ = phoneLayout(this);
    // The pickers are the screen's: they move to the new toolbar, at their own width only in the wide one.
    for (QWidget* picker : setup_.pickers) {
        // Out of the old toolbar first, which would otherwise delete the pickers along with
        // itself.
        picker->setParent(nullptr);
        // 0 means that no width was given through sized(); the picker's own limits then stay
        // untouched.
        const int width = sizedWidth(picker);
        if (width > 0 && !*phone_) {
            picker->setFixedWidth(std::max(width, choicesWidth(*picker)));
        } else if (width > 0) {
            // Undoes the fixed width of an earlier wide layout, which had set both limits.
            picker->setMinimumWidth(0);
            picker->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
    // Later: a pick in the old toolbar may be what set the new filters.
    if (toolbar_) {
        // Hidden at once, since the deletion waits for the event loop and both toolbars would show
        // until then.
        toolbar_->hide();
        toolbar_->deleteLater();
    }
    // Cleared before the early return below, so that neither pointer is left on a widget about to
    // be deleted.
    toolbar_ = nullptr;
    printButton_ = nullptr;
    gap_->setFixedHeight(*phone_ ? 16 : 24);
    gap_->setVisible(!everyBranch_);
    if (everyBranch_) return;
    toolbar_ = toolbar(*phone_);
    column_->insertWidget(0, toolbar_);
}

// Export gets the query and file name in force at this moment, which is why setFilters() has to
// rebuild the toolbar. On a phone the pickers stack above two buttons of equal stretch; in the
// wide form they wrap within the space the buttons leave.
QWidget* ReportBody::toolbar(bool phone) {
    auto* exportButton = new ExportButton(
        scope_, {.reportKey = setup_.reportKey, .query = setup_.query, .fileName = setup_.fileName, .stretch = phone});
    printButton_ = new BusyButton(ToveraLanguage::tr(QStringLiteral("Print"), QStringLiteral("طباعة")),
                                  TvButtonKind::secondary, [this] { return runPrint(); });
    printButton_->setButtonStyle(actionStyle(TvButtonKind::secondary, 48));
    printButton_->setButtonKey(QStringLiteral("report-print-") + setup_.reportKey);
    auto* bar = new QWidget;
    if (phone) {
        auto* column = new QVBoxLayout(bar);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        for (QWidget* picker : setup_.pickers) column->addWidget(picker);
        auto* actions = new QHBoxLayout;
        actions->setSpacing(10);
        actions->addWidget(exportButton, 1, Qt::AlignTop);
        actions->addWidget(printButton_, 1, Qt::AlignTop);
        column->addLayout(actions);
        return bar;
    }
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* pickers = new QWidget;
    auto* wrap = new WrapLayout(pickers, 12);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (QWidget* picker : setup_.pickers) wrap->addWidget(picker);
    row->addWidget(pickers, 1);
    row->addWidget(exportButton, 0, Qt::AlignTop);
    printButton_->setFixedWidth(110);
    row->addWidget(printButton_, 0, Qt::AlignTop);
    return bar;
}

QCoro::Task<std::any> ReportBody::load() {
    QPointer<ReportBody> self(this);
    const CloudReportsApi api = reportsApiOf(scope_);
    // Copied before the first wait: setFilters() may change setup_ meanwhile, and the value must
    // keep the subtitle it was read for.
    const Setup setup = setup_;
    try {
        if (setup.load) {
            QCoro::Task<std::any> loading = setup.load(api);
            std::any value = co_await std::move(loading);
            co_return std::any(Shown{std::move(value), setup.subtitle});
        }
        QCoro::Task<Json> reading = api.read(setup.reportKey.toStdString(), setup.query);
        const Json answer = co_await std::move(reading);
        // The screen's decoder may learn from the answer: a page left meanwhile is not touched.
        if (!self) co_return std::any();
        co_return std::any(Shown{setup.decode(answer), setup.subtitle});
    } catch (const AccountingFailure& failure) {
        // Three things must hold for the every-branch panel: the report covers every branch, the
        // service refused, and the code is BRANCH_REQUIRED. Any other AccountingFailure goes on to
        // LoadedBody.
        if (!setup.coversEveryBranch || failure.kind() != AccountingFailure::Kind::refused ||
            failure.code() != "BRANCH_REQUIRED") {
            throw;
        }
    }
    // Nothing to show but the every-branch panel, without the toolbar.
    if (self && !self->everyBranch_) {
        // Set before rebuild(), which then leaves out the toolbar and the gap. The empty value
        // returned below makes shown() build the panel.
        self->everyBranch_ = true;
        self->rebuild();
    }
    co_return std::any();
}

QWidget* ReportBody::shown(const std::any& value) {
    if (!value.has_value()) return everyBranchPanel(setup_.title);
    // The body gets a reference to this kept copy, not to the passed value, so it stays valid
    // until the next report is shown.
    lastShown_ = std::any_cast<const Shown&>(value);
    return setup_.body(lastShown_->value);
}

QCoro::Task<void> ReportBody::runPrint() {
    // A failed reload shows its panel, not the report read before it.
    if (!lastShown_ || !loaded_->showsValue()) co_return;
    QPointer<ReportBody> self(this);
    const AccountingSession::Login& login = scope_.workspace().session().login();
    // Filled before the wait, so that a reload during printing cannot mix two reports on one slip.
    PrintedSlip slip{.arabic = ToveraLanguage::isArabic(),
                     .title = setup_.title,
                     .subtitle = lastShown_->subtitle,
                     .rows = setup_.slipRows(lastShown_->value),
                     .footer = login ? QString::fromStdString(login->user().displayName()) : QString()};
    // A copy, so that the function object outlives the wait even if the page does not.
    const auto printSlip = scope_.workspace().device().printSlip;
    std::optional<QString> note;
    try {
        // Three outcomes: none when the device has no print function or the function answers none,
        // false when no printer is chosen yet, true when the slip was sent.
        std::optional<bool> sent;
        if (printSlip) {
            QCoro::Task<std::optional<bool>> printing = printSlip(std::move(slip));
            sent = co_await std::move(printing);
        }
        note = !sent    ? ToveraLanguage::tr(QStringLiteral("This device prints no receipts."),
                                             QStringLiteral("هذا الجهاز لا يطبع الإيصالات."))
               : !*sent ? ToveraLanguage::tr(QStringLiteral("Choose a receipt printer in Settings first."),
                                             QStringLiteral("اختر طابعة إيصالات من الإعدادات أولًا."))
                        : ToveraLanguage::tr(QStringLiteral("Sent to the printer."), QStringLiteral("أُرسل إلى الطابعة."));
    } catch (const std::exception& failure) {
        // The failure is logged and becomes a note instead of leaving the coroutine as an
        // exception.
        logFailure("report_parts", failure);
        note = ToveraLanguage::tr(QStringLiteral("The report could not be printed. Use Print again."),
                                  QStringLiteral("تعذرت طباعة التقرير. استخدم طباعة مرة أخرى."));
    }
    // The page may have closed while the slip was printing. The note itself is set on both paths
    // that lead here.
    if (!self) co_return;
    showNote(*note);
}

// The row starts hidden and stays visible after the first note. It lies outside the toolbar, so a
// rebuild keeps the note.
void ReportBody::showNote(const QString& note) {
    printNote_->setText(note);
    noteRow_->show();
}

}  // namespace tovera::accounting
