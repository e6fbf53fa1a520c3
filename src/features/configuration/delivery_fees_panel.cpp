/*
 * Lists the delivery fees and lets the user add, edit and turn them off or on. Each of these
 * actions ends in `run`, which awaits a step, asks the service for the list again and puts the
 * answer in `rows_`. The rows are thus drawn from what the service returned, not from what was
 * typed. `drawRows` builds the row widgets from `rows_`, and `refresh` sets the enabled state, the
 * busy bar and the notice from `busy_`, `failure_` and `saved_`. Where both are called `drawRows`
 * comes first, because `refresh` acts on the buttons it has just made.
 */
#include "features/configuration/delivery_fees_panel.h"

#include <QBoxLayout>
#include <QPointer>

#include "features/auth/user_account_parts.h"
#include "features/configuration/delivery_fee_dialog.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr std::string_view kLogChannel = "delivery_fees_panel";

TvButton* smallButton(TvButtonKind kind, const QString& label, const QString& key) {
    TvButtonStyle style = tvButton(kind);
    style.minimumHeight = 36;
    style.paddingStart = 14;
    style.paddingEnd = 14;
    style.fontSize = 14;
    auto* button = new TvButton(style, label);
    button->setObjectName(key);
    return button;
}

// The steps a panel runs; each holds its own copies for its whole run.
QCoro::Task<void> listOnly() { co_return; }

// The arguments are taken by value so that they live in the coroutine's own frame; the backend and
// the row then last until the answer, even when the panel is gone. The returned JSON is dropped
// because `run` reads the whole list afterwards.
QCoro::Task<void> changeFee(std::shared_ptr<DeliveryFeesBackend> backend, DeliveryFeeRow row, DeliveryFeeChange change) {
    QCoro::Task<Json> changing = backend->change(std::move(row), std::move(change));
    co_await std::move(changing);
}

// Holds its own copies as `changeFee` does. The request id comes from the caller and must not be
// made here, or a second try would carry a new one.
QCoro::Task<void> addFee(std::shared_ptr<DeliveryFeesBackend> backend, std::string requestId, std::string name,
                         std::string price, DeliveryFeeRange range) {
    QCoro::Task<Json> adding = backend->add(std::move(requestId), std::move(name), std::move(price), std::move(range));
    co_await std::move(adding);
}

// The muted line under a fee's name. Bounds "0" and "5" give "0–5 km", and "0–5 km · Turned off"
// when the fee is not in use. Both bounds must be present for a range to show.
QString rangeLine(const DeliveryFee& fee, bool inUse) {
    QString line = L::tr(QStringLiteral("No radius"), QStringLiteral("بدون نطاق"));
    if (fee.fromKm() && fee.toKm()) {
        const QString range =
            QString::fromStdString(*fee.fromKm()) + QStringLiteral("–") + QString::fromStdString(*fee.toKm());
        // Isolated, the range keeps its order beside Arabic words.
        line = L::isArabic() ? ltrIsolate(range) + QStringLiteral(" كم") : range + QStringLiteral(" km");
    }
    if (!inUse) line += QStringLiteral(" · ") + L::tr(QStringLiteral("Turned off"), QStringLiteral("متوقفة"));
    return line;
}

}  // namespace

DeliveryFeeRow DeliveryFeeRow::fromJson(const Json& object) {
    DeliveryFee fee = DeliveryFee::fromJson(object);
    // A value that is not an object gives no version here, so it ends in the exception below
    // before its status is looked up.
    const std::optional<std::int64_t> version = object.is_object() ? jsonInt64Member(object, "row_version") : std::nullopt;
    if (!version) throw FormatException("Expected integer row_version");
    const auto status = object.find("status");
    // A missing status counts as turned off, not as an error, while a missing version refuses the
    // row: `change` cannot be sent without one.
    return {std::move(fee), status != object.end() && *status == "ACTIVE", *version};
}

// `client_` is a plain pointer that this class does not own, so the client must outlive the calls
// made here.
QCoro::Task<std::vector<Json>> CloudDeliveryFees::list() { return client_->deliveryFees(login_); }

QCoro::Task<Json> CloudDeliveryFees::add(std::string requestId, std::string name, std::string price,
                                         DeliveryFeeRange range) {
    return client_->addDeliveryFee(login_, std::move(requestId), std::move(name), std::move(price), std::move(range));
}

// Sends the version the row had when it was listed. A row kept from before a change would still
// carry the old number, one reason why the list is read again after each change.
QCoro::Task<Json> CloudDeliveryFees::change(DeliveryFeeRow row, DeliveryFeeChange change) {
    return client_->changeDeliveryFee(login_, row.id(), row.rowVersion, std::move(change));
}

// `list_` is created first because the busy bar and the rows layout are both built on it, and the
// header declares the members in that order. The column receives only `busyBar_`, which was given
// `list_`. With `rows_` still unset, the first drawing shows the reading line.
DeliveryFeesPanel::DeliveryFeesPanel(std::shared_ptr<DeliveryFeesBackend> backend, Money money, QWidget* parent)
    : QWidget(parent),
      backend_(std::move(backend)),
      money_(std::move(money)),
      list_(new QWidget),
      busyBar_(new BusyBar(list_)),
      rowsLayout_(new QVBoxLayout(list_)),
      noticesLayout_(new QVBoxLayout),
      add_(new TvButton(tvButton(TvButtonKind::primary))) {
    list_->setObjectName(QStringLiteral("delivery-fees"));
    busyBar_->setBarKey(QStringLiteral("busy-bar"));
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    add_->setObjectName(QStringLiteral("delivery-fee-add"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(busyBar_);
    noticesLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(noticesLayout_);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add_);
    addRow->addStretch(1);
    column->addLayout(addRow);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on by itself,
    // so nothing has to await it here.
    connect(add_, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    // The row texts are fixed when the widgets are built, so a new look or language needs new
    // rows. New buttons start enabled, and `refresh` must follow to disable them again if a step
    // is running.
    onLookChanged(this, [this] {
        drawRows();
        refresh();
    });
    drawRows();
    refresh();
}

// Only the first showing reads the list; hiding and showing the panel again keeps the rows it has.
void DeliveryFeesPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    run(listOnly, false);
}

// Runs one step and then always lists again. The panel may be destroyed during either await, so
// after the first one members are touched only behind `shown`, and the listing uses the local
// `backend`. `save` only decides whether success shows the saved notice.
QCoro::Task<void> DeliveryFeesPanel::run(Step step, bool save) {
    const QPointer<DeliveryFeesPanel> shown(this);
    const std::shared_ptr<DeliveryFeesBackend> backend = backend_;
    busy_ = true;
    // The notice of the previous run goes away as the next one starts, not when it ends.
    failure_.reset();
    saved_ = false;
    refresh();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> stepping = step();
        co_await std::move(stepping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (shown && failure) failure_ = deliveryFeesFailure(failure);
    if (shown && !failure && save) saved_ = true;
    // The list is read even when the step failed, since a refusal or a lost answer may mean that
    // the service holds something newer than the rows on screen.
    std::optional<std::vector<DeliveryFeeRow>> listed;
    try {
        QCoro::Task<std::vector<Json>> listing = backend->list();
        const std::vector<Json> objects = co_await std::move(listing);
        std::vector<DeliveryFeeRow> rows;
        // One object that cannot be read throws and drops the whole answer; the rows shown before
        // then stay, rather than a partial list.
        for (const Json& object : objects) rows.push_back(DeliveryFeeRow::fromJson(object));
        listed = std::move(rows);
    } catch (...) {
        logFailure(kLogChannel, std::current_exception());
    }
    if (!shown) co_return;
    if (listed) {
        rows_ = std::move(listed);
        drawRows();
    } else if (!failure_) {
        failure_ = deliveryFeesFailedText();
    }
    busy_ = false;
    refresh();
}

// Turns a fee in use to "STOPPED" and any other to "ACTIVE"; no other field of the change is set.
// The row is taken by value because the redraw at the end replaces the button whose handler held
// it.
QCoro::Task<void> DeliveryFeesPanel::toggle(DeliveryFeeRow row) {
    DeliveryFeeChange change;
    change.status = row.inUse ? "STOPPED" : "ACTIVE";
    const std::shared_ptr<DeliveryFeesBackend> backend = backend_;
    Step step = [backend, row, change] { return changeFee(backend, row, change); };
    co_await run(std::move(step), true);
}

// Opens the add dialog when `row` is none, else the edit dialog. The dialog does the saving itself
// through `save`, and the panel only lists again afterwards.
QCoro::Task<void> DeliveryFeesPanel::edit(std::optional<DeliveryFeeRow> row) {
    std::vector<DeliveryFee> others;
    for (const DeliveryFeeRow& listed : rows_.value_or(std::vector<DeliveryFeeRow>())) {
        // Gathers the fees the entry is checked against: those in use, without the edited one,
        // which would otherwise overlap itself. With A and B in use and C turned off, editing A
        // passes only B, and adding passes A and B.
        if (listed.inUse && (!row || listed.fee.id() != row->fee.id())) others.push_back(listed.fee);
    }
    const std::shared_ptr<DeliveryFeesBackend> backend = backend_;
    DeliveryFeeForm::Save save;
    if (!row) {
        // One request id for the dialog's whole life: saving again after a
        // lost answer asks for the same fee, which the service adds once.
        save = [backend, requestId = newId()](std::string name, std::string price, std::optional<std::string> from,
                                              std::optional<std::string> to) {
            return addFee(backend, requestId, std::move(name), std::move(price), {std::move(from), std::move(to)});
        };
    } else {
        // The row is copied as the dialog opens, so every save from this dialog sends the same id
        // and row version.
        save = [backend, edited = *row](std::string name, std::string price, std::optional<std::string> from,
                                        std::optional<std::string> to) {
            // An edit always sends the range, so clearing both bounds removes it.
            DeliveryFeeChange change{.name = std::move(name),
                                     .price = std::move(price),
                                     .range = DeliveryFeeRange{std::move(from), std::move(to)}};
            return changeFee(backend, edited, std::move(change));
        };
    }
    const QPointer<DeliveryFeesPanel> shown(this);
    std::optional<DeliveryFee> edited = row ? std::optional(row->fee) : std::nullopt;
    QCoro::Task<bool> dialog = showDeliveryFeeDialog(this, std::move(edited), std::move(others), std::move(save));
    const bool saved = co_await std::move(dialog);
    // The fee is already saved by now, so the step does nothing and `run` just lists; `true` makes
    // it show the saved notice. A cancelled dialog leaves the rows and notice as they were.
    if (saved && shown) co_await run(listOnly, true);
}

// Builds the widgets of one fee and adds its two buttons to `rowButtons_`, so it should be called
// only from a drawing that has cleared that list.
QWidget* DeliveryFeesPanel::rowBlock(const DeliveryFeeRow& row) {
    const QString id = QString::fromStdString(row.id());
    const TvTextStyle nameStyle{.size = 15,
                                .weight = QFont::DemiBold,
                                .color = row.inUse ? &ToveraColors::text : &ToveraColors::mutedText};
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(new TextView(QString::fromStdString(row.fee.name()), nameStyle));
    words->addWidget(userMuted(rangeLine(row.fee, row.inUse)));
    top->addLayout(words, 1);
    auto* price = new TextView(money_(row.fee.price()), nameStyle);
    price->setTextDirection(moneyDirection());
    top->addWidget(price, 0, Qt::AlignTop);
    column->addLayout(top);
    TvButton* edit = smallButton(TvButtonKind::secondary, L::tr(QStringLiteral("Edit"), QStringLiteral("تعديل")),
                                 QStringLiteral("delivery-fee-edit-") + id);
    TvButton* toggle = smallButton(TvButtonKind::secondary,
                                   row.inUse ? L::tr(QStringLiteral("Turn off"), QStringLiteral("إيقاف"))
                                             : L::tr(QStringLiteral("Turn on"), QStringLiteral("تشغيل")),
                                   QStringLiteral("delivery-fee-toggle-") + id);
    // The handlers copy the row, since `rows_` is replaced by each new listing and a reference
    // into it would dangle.
    connect(edit, &QPushButton::clicked, this, [this, row] { this->edit(row); });
    connect(toggle, &QPushButton::clicked, this, [this, row] { this->toggle(row); });
    rowButtons_.push_back(edit);
    rowButtons_.push_back(toggle);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(edit);
    buttons->addWidget(toggle);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(thinDivider(4));
    return block;
}

// Rebuilds the whole list. `rows_` has three states: none before the first answer, empty when the
// service has no fees, else one block for each row.
void DeliveryFeesPanel::drawRows() {
    // These pointers belong to the widgets about to be replaced; kept, they would be used by the
    // next `refresh` after their buttons are gone.
    rowButtons_.clear();
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(12);
    if (!rows_) {
        layout->addWidget(userMuted(L::tr(QStringLiteral("Reading the delivery fees…"),
                                          QStringLiteral("جارٍ قراءة رسوم التوصيل…"))));
    } else if (rows_->empty()) {
        layout->addWidget(userMuted(L::tr(QStringLiteral("No delivery fees yet. Without one in use, a Delivery order adds 0 "
                                                         "and still prints the delivery line."),
                                          QStringLiteral("لا توجد رسوم توصيل بعد. بدون رسوم مستخدمة يضيف طلب التوصيل صفرًا "
                                                         "ويُطبع سطر التوصيل."))));
    }
    for (const DeliveryFeeRow& row : rows_.value_or(std::vector<DeliveryFeeRow>())) layout->addWidget(rowBlock(row));
    replaceHeld(rowsLayout_, rowsHeld_, rows);
}

void DeliveryFeesPanel::refresh() {
    // During the first reading there are no rows yet and the reading line says so; the bar is for
    // later runs, over rows that stay visible.
    busyBar_->setBusy(busy_ && rows_.has_value());
    for (TvButton* button : rowButtons_) button->setEnabled(!busy_);
    add_->setText(L::tr(QStringLiteral("+  Add delivery fee"), QStringLiteral("+  إضافة رسوم توصيل")));
    // Adding waits for the first list, because without it the dialog would have no other fees to
    // check an overlap against.
    add_->setEnabled(!busy_ && rows_.has_value());
    QWidget* notices = nullptr;
    // A failure takes the place of the saved notice, so at most one banner shows.
    if (failure_) {
        notices = new NoticeBanner(TvTone::error, L::tr(*failure_));
    } else if (saved_) {
        notices = new NoticeBanner(TvTone::ok, L::tr(QStringLiteral("Saved. Main and its terminals follow it within a few "
                                                                    "minutes once online."),
                                                     QStringLiteral("تم الحفظ. تتبعه المحطة الرئيسية ومحطاتها خلال دقائق "
                                                                    "متى كانت متصلة.")));
    }
    replaceHeld(noticesLayout_, notices_, notices);
}

}  // namespace tovera
