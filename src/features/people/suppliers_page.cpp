/*
 * Shows the suppliers, or the stock returned to them, and draws the whole page anew from its state
 * at each change. The supplier list, its failure and its busy flag belong to the controller, whose
 * changed() signal leads to render(). The returns are read by the page itself through
 * setup_.returns, with their own loading and failed states. Widgets are rebuilt each time, so what
 * must survive a redraw, such as the open tab and the chosen branch, is kept in members and set
 * again on the new widgets.
 */
#include "features/people/suppliers_page.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/auth/user_account_parts.h"
#include "features/loyalty/row_parts.h"
#include "features/credit/supplier_form_dialog.h"
#include "features/people/people_controller.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr char kLogTag[] = "people_screens";

TvRowCell cellOf(const QString& text, std::optional<Qt::LayoutDirection> direction = std::nullopt, int maxLines = 1) {
    TvCellPart part = TvCellPart::textOf(text, TvTextStyle{.size = 14}, maxLines);
    part.direction = direction;
    return TvRowCell{.lines = {TvCellLine{.parts = {std::move(part)}}}};
}

QWidget* mutedPanel(const QString& text, const QString& key) {
    auto* view = new TextView(text, TvTextStyle{.size = 14, .color = &ToveraColors::mutedText});
    view->setObjectName(key);
    return new ToveraPanel(view);
}

}  // namespace

SuppliersPage::SuppliersPage(PeopleController& controller, SuppliersPageSetup setup, QWidget* parent)
    : QWidget(parent), controller_(controller), setup_(std::move(setup)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // Connected before the load, because loadSuppliers() runs up to its first wait at once and
    // emits changed() on the way; layout_ must exist by then for the same reason.
    connect(&controller_, &PeopleController::changed, this, [this] { render(); });
    onLookChanged(this, [this] { render(); });
    // Letting the task go does not stop it: a QCoro coroutine runs on without its handle, and the
    // result arrives through changed(). The render() below still draws the page when the
    // controller was busy and dropped the load without a signal.
    QCoro::Task<bool> first = controller_.loadSuppliers();
    render();
}

// Shown in the computer's own time zone: 21:30 UTC reads 00:30 of the next day at UTC+3. Text that
// does not parse is shown as it came rather than left out.
QString SuppliersPage::madeOn(const std::string& at) {
    const QString text = QString::fromStdString(at);
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) return text;
    return moment.toLocalTime().toString(QStringLiteral("dd/MM HH:mm"));
}

QString SuppliersPage::lineWords(const SupplierReturnRecordLine& line) {
    QString words = QString::fromStdString(line.productName()) + QStringLiteral(" · ") +
                    displayDecimal(QString::fromStdString(line.quantity()), 0);
    if (line.fromQuarantine()) words += QStringLiteral(" · ") + L::tr("quarantine", "الحجر");
    return words;
}

void SuppliersPage::resizeEvent(QResizeEvent* event) {
    const int before = event->oldSize().width() < 0 ? -1 : pageSide(this);
    QWidget::resizeEvent(event);
    if (before != pageSide(this)) render();
}

QCoro::Task<void> SuppliersPage::loadReturns() {
    const QPointer<SuppliersPage> shown(this);
    // Each read takes a new number, so that only the latest may change the page. If one branch is
    // asked as read 1 and another as read 2, a late answer to 1 finds generation_ at 2 and is
    // dropped.
    const int reading = ++generation_;
    readingReturns_ = true;
    // Emptied before render(), so the page says that it is loading instead of showing the rows of
    // the branch chosen before.
    returns_.reset();
    returnsFailed_ = false;
    render();
    try {
        QCoro::Task<std::vector<SupplierReturnRecord>> asking = setup_.returns(branchId_);
        std::vector<SupplierReturnRecord> records = co_await std::move(asking);
        // `shown` is tested first because generation_ is a member and gone with the page. An
        // outdated read also leaves readingReturns_ alone, since the newer read is still running
        // and will clear it.
        if (!shown || reading != generation_) co_return;
        returns_ = std::move(records);
    } catch (...) {
        // Logged ahead of the check, so the failure of an outdated read is recorded too, though
        // the page does not show it. This needs no member, so it works after the page has gone.
        logFailure(kLogTag, std::current_exception());
        if (!shown || reading != generation_) co_return;
        returnsFailed_ = true;
    }
    readingReturns_ = false;
    render();
}

QCoro::Task<void> SuppliersPage::add() {
    const QPointer<SuppliersPage> shown(this);
    // The form's parent is the page and not the body, which a render() during the wait would
    // replace.
    QCoro::Task<std::optional<SupplierFormResult>> asking = showSupplierForm(this, supplierNames(controller_.suppliers()));
    const std::optional<SupplierFormResult> result = co_await std::move(asking);
    // No result means there is nothing to add; the page may also have gone while the form was
    // open.
    if (!result || !shown) co_return;
    QCoro::Task<bool> adding =
        controller_.addSupplier(result->name.toStdString(), result->phone.isEmpty() ? std::nullopt
                                                                                    : std::optional(result->phone.toStdString()));
    // Nothing follows this wait, so the page needs no further check: the new row or the failure is
    // drawn when the controller emits changed().
    co_await std::move(adding);
}

QWidget* SuppliersPage::tools() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    const auto tab = [this, line](const Words& label, const char* key, bool selected, bool returns) {
        TvButtonStyle style = tvButton(selected ? TvButtonKind::primary : TvButtonKind::secondary);
        // The 170 px of a choice leave room for its longest label.
        style.paddingStart = 12;
        style.paddingEnd = 12;
        auto* button = new TvButton(style, L::tr(label));
        button->setObjectName(QLatin1String(key));
        button->setFixedWidth(170);
        button->setCheckable(true);
        button->setChecked(selected);
        // The tab is stored first because both ways end in a redraw that reads it. loadReturns()
        // draws by itself, so only the other tab calls render(). Tapping the returns tab while it
        // is open reads the returns again.
        connect(button, &QPushButton::clicked, this, [this, returns] {
            showReturns_ = returns;
            if (returns) {
                QCoro::Task<void> reading = loadReturns();
            } else {
                render();
            }
        });
        line->addWidget(button);
    };
    tab({QStringLiteral("Suppliers"), QStringLiteral("الموردون")}, "suppliers-tab-list", !showReturns_, false);
    tab({QStringLiteral("Supplier returns"), QStringLiteral("مرتجعات الموردين")}, "suppliers-tab-returns", showReturns_, true);
    if (showReturns_) {
        auto* branch = new QComboBox;
        branch->setObjectName(QStringLiteral("supplier-returns-branch"));
        branch->setFixedWidth(260);
        branch->setMinimumHeight(44);
        // Item 0 carries no id and stands for every branch.
        branch->addItem(L::tr("All branches", "كل الفروع"));
        for (const auto& [id, name] : setup_.branches) {
            branch->addItem(name, QString::fromStdString(id));
            // The box is new at each redraw, so the choice is put back from branchId_. The item
            // just added is the last: with two branches, the second sits at index 2, after item 0
            // and the first. An unset branchId_ equals no id and leaves item 0 chosen.
            if (branchId_ == id) branch->setCurrentIndex(branch->count() - 1);
        }
        // `activated` comes only from a choice by the user, so setting the index in code starts no
        // read. Choosing the same branch again does send it and reads the returns afresh.
        connect(branch, &QComboBox::activated, this, [this, branch](int index) {
            const QString id = branch->itemData(index).toString();
            branchId_ = index == 0 ? std::nullopt : std::optional(id.toStdString());
            QCoro::Task<void> reading = loadReturns();
        });
        line->addWidget(branch);
    } else {
        auto* addButton = new TvButton(tvButton(TvButtonKind::primary), L::tr("New supplier", "مورد جديد"));
        addButton->setObjectName(QStringLiteral("suppliers-new"));
        // The controller drops an operation asked for while it is busy, so the button is off for
        // that time; the changed() at the end draws it enabled again.
        addButton->setEnabled(!controller_.busy());
        connect(addButton, &QPushButton::clicked, this, [this] { QCoro::Task<void> adding = add(); });
        line->addWidget(addButton);
    }
    line->addStretch(1);
    return row;
}

QWidget* SuppliersPage::suppliersList() {
    // Says that it is loading only while there are no rows: during a later reload the old table
    // stays on show.
    if (controller_.suppliers().empty()) {
        return mutedPanel(controller_.busy() ? L::tr("Loading…", "جارٍ التحميل…") : L::tr("No suppliers yet.", "لا يوجد موردون بعد."),
                          QStringLiteral("suppliers-empty"));
    }
    auto* table = new TvRowsTable({{L::tr("Supplier", "المورد"), 3}, {L::tr("Code", "الرمز"), 2}, {L::tr("Phone", "الهاتف"), 2}});
    table->setObjectName(QStringLiteral("suppliers-list"));
    std::vector<TvRowData> rows;
    for (const Json& supplier : controller_.suppliers()) {
        const QString display = rowText(supplier, "display_name");
        const QString phone = rowText(supplier, "phone");
        // A supplier without a display name is listed under the legal name. Code and phone are set
        // left to right so that their characters keep their order on an Arabic page.
        rows.push_back({.key = QStringLiteral("supplier-row-") + rowText(supplier, "id"),
                        .cells = {cellOf(display.isEmpty() ? rowText(supplier, "legal_name") : display),
                                  cellOf(rowText(supplier, "code"), Qt::LeftToRight),
                                  cellOf(phone.isEmpty() ? QStringLiteral("—") : phone, Qt::LeftToRight)}});
    }
    table->setRows(std::move(rows));
    return table;
}

QWidget* SuppliersPage::returnsList() {
    if (!returns_ || returns_->empty()) {
        // The failure is tested first, because returns_ is unset after a failed read as well and
        // would pass for loading. Unset without a failure means that no answer has come yet; set
        // but empty means that the service holds no returns for this choice.
        const QString text = returnsFailed_ ? L::tr("The supplier returns could not be read. Check the internet and try again.",
                                                    "تعذر قراءة مرتجعات الموردين. تحقق من الإنترنت وحاول مجددًا.")
                             : !returns_    ? L::tr("Loading…", "جارٍ التحميل…")
                                            : L::tr("No supplier returns yet.", "لا توجد مرتجعات موردين بعد.");
        return mutedPanel(text, QStringLiteral("supplier-returns-empty"));
    }
    auto* table = new TvRowsTable({{L::tr("Return", "المرتجع"), 3},
                                   {L::tr("Made on", "تاريخ التسجيل"), 2},
                                   {L::tr("Branch", "الفرع"), 2},
                                   {L::tr("Supplier", "المورد"), 3},
                                   {L::tr("Lines", "السطور"), 5},
                                   {L::tr("Total cost", "إجمالي التكلفة"), 3, true}});
    table->setObjectName(QStringLiteral("supplier-returns-list"));
    const bool arabic = L::isArabic();
    std::vector<TvRowData> rows;
    for (const SupplierReturnRecord& record : *returns_) {
        TvRowCell number = cellOf(QString::fromStdString(record.number()), Qt::LeftToRight);
        // Notes of blanks alone add no second line under the number.
        if (record.notes() && !isBlankText(QString::fromStdString(*record.notes()))) {
            number.lines.push_back(TvCellLine{.parts = {TvCellPart::textOf(QString::fromStdString(*record.notes()),
                                                                           {.size = 12, .color = &ToveraColors::mutedText}, 0)}});
        }
        TvRowCell lines;
        // All products of a return share one cell, a line for each, so a return with three
        // products is still one row.
        for (const SupplierReturnRecordLine& line : record.lines()) {
            lines.lines.push_back(TvCellLine{.parts = {TvCellPart::textOf(lineWords(line), {.size = 14}, 0)}});
        }
        TvCellPart total = TvCellPart::textOf(displayMoney(setup_.currency, record.totalCost(), arabic), {.size = 14});
        // The amount follows the direction of the language, unlike the number of the return, which
        // stays left to right in both.
        total.direction = arabic ? Qt::RightToLeft : Qt::LeftToRight;
        total.alignment = Qt::AlignTrailing;
        rows.push_back({.key = QStringLiteral("supplier-return-") + QString::fromStdString(record.id()),
                        .cells = {number, cellOf(madeOn(record.at())),
                                  cellOf(QString::fromStdString(record.branchName().value_or(""))),
                                  cellOf(QString::fromStdString(record.supplierName())), lines,
                                  TvRowCell{.lines = {TvCellLine{.parts = {total}}}, .trailing = true}}});
    }
    table->setRows(std::move(rows));
    return table;
}

// Builds the new body completely before rebuildPage() puts it into the layout. No pointer to a
// widget inside it is kept in a named member here, so any state change can simply call this again.
void SuppliersPage::render() {
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QProgressBar* busy = userProgressLine(QStringLiteral("page-busy-bar"));
    // A read of the returns shows the line only on its own tab; the controller's work shows it on
    // both.
    busy->setVisible(controller_.busy() || (showReturns_ && readingReturns_));
    outer->addWidget(busy);
    QVBoxLayout* column = nullptr;
    outer->addWidget(pageScroll(&column), 1);
    const int side = pageSide(this);
    column->setContentsMargins(side, 17, side, 24);
    column->addWidget(pageTitle(L::tr("Suppliers", "الموردون"),
                                L::tr("Suppliers of the pharmacy, and the stock returned to them",
                                      "موردو الصيدلية، والمخزون المرتجع إليهم"),
                                QStringLiteral("suppliers-title"), window()->width() < 600, false));
    column->addWidget(tools());
    // The controller's failure stands above either tab. A failed read of the returns is not kept
    // there and is told inside returnsList() instead.
    if (controller_.failure()) {
        column->addWidget(userFailure(PeopleController::problemWords(controller_.failure()), QStringLiteral("suppliers-problem")));
    }
    column->addWidget(showReturns_ ? returnsList() : suppliersList());
    column->addStretch(1);
    rebuildPage(layout_, held_, body);
}

}  // namespace tovera
