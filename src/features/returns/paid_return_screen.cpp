/*
 * Draws the paid return page and turns presses, scans and timer ticks into controller operations.
 * A controller change or a local choice rebuilds the page: render() lets choose() repair the
 * selected day, order, line and lot against the latest view, then page() builds the panels from
 * it. The quantity and note fields outlive a rebuild and move from one tree to the next. Where
 * approval is needed a draft becomes a request that a timer follows up; otherwise it is prepared,
 * confirmed in a dialog and executed in one run. A shared flag tells resumed coroutines whether
 * the screen still exists.
 */
#include "features/returns/paid_return_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "features/counter/sale_notice.h"
#include "features/printing/code128.h"
#include "features/printing/receipt_document.h"
#include "features/receiving/receiving_page_parts.h"
#include "features/returns/paid_return_controller.h"
#include "features/returns/paid_return_words.h"
#include "features/returns/return_quantities.h"
#include "features/scanning/scanner_listener.h"
#include "platform/scheduler.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/returns/paid_return_quote.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tick_words.h"
#include "ui/controls/tv_table.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_place.h"
#include "ui/widget_stacks.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

constexpr int kSidePadding = 24;
// Pixel widths at which the page changes shape. shapeAt() compares them with the room left after
// padding and the column split, not with the window's own width.
constexpr int kWideFrom = 900;
constexpr int kToolbarRowFrom = 620;
constexpr int kWideTableFrom = 560;
constexpr int kEditorRowFrom = 680;
constexpr int kWideNoticesFrom = 600;
// Room kept between a refusal scrolled into sight and the window's edge.
constexpr int kFailureMargin = 16;
// The refund panel's share of a wide page: room at a desk window for its longest reason, "Doctor changed the medicine".
constexpr int kMainShare = 960;
constexpr int kRefundShare = 570;
// The refresh tick reloads while a committed return still waits for its upload. The approval tick
// asks again while a request has no final answer. Both skip their turn when the controller is
// busy.
constexpr auto kRefreshPeriod = std::chrono::seconds(15);
constexpr auto kApprovalPeriod = std::chrono::seconds(20);

bool arabic() { return ToveraLook::instance().arabic(); }

QString q(const std::string& text) { return QString::fromStdString(text); }

// Anything but an object yields nothing, so a lookup can follow member() through parts of the
// document that may be missing.
std::optional<std::string> text(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    return textOrNone(object, key);
}

QString qtext(const Json& object, const char* key) {
    const std::optional<std::string> found = text(object, key);
    return found ? q(*found) : QString();
}

// The reference may point into the given object, so it must not be used after that object is gone.
// A non-object gives one shared null value.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    return object.is_object() ? memberOrNull(object, key) : none;
}

// Returns copies of the entries. An address taken from the result is good only while the local
// vector lives, unlike the pointers that chosenSale() hands out into the view.
std::vector<Json> listOf(const Json& object, const char* key) {
    const Json& list = member(object, key);
    if (!list.is_array()) return {};
    return {list.begin(), list.end()};
}

// A missing value gives an empty text and not a zero, so an unknown amount does not look like a
// known one. money() keeps the same rule.
QString count(const std::optional<std::string>& value) {
    return value ? displayDecimal(q(*value), 0) : QString();
}

QString money(const std::optional<std::string>& value) { return value ? displayDecimal(q(*value), 2) : QString(); }

QString orderWord() { return ToveraLanguage::tr("Order", "طلب"); }

// A sale without a number is shown by the bare word for an order. findScanned() compares scanned
// codes with this same text.
QString number(const Json& sale) {
    const std::optional<std::string> found = text(member(sale, "order"), "order_number");
    return found ? q(*found) : orderWord();
}

std::optional<std::string> dayOf(const Json& sale) { return text(member(sale, "order"), "business_date"); }

TextView* muted(const QString& words, const QString& key = {}) { return noteText(words, key); }

// The limit is both the note field's maximum length and the number shown in the counter under it.
constexpr int kNoteLimit = 200;

TvButton* button(TvButtonKind kind, const QString& label, const QString& key, std::function<void()> press,
                 bool enabled = true) {
    TvButtonStyle style = actionStyle(kind, 48);
    // The refund panel is narrow at a desk window: a long label breaks onto a second line rather than being cut.
    style.maxLines = 2;
    auto* made = new TvButton(style, label);
    if (!key.isEmpty()) made->setObjectName(key);
    made->setEnabled(enabled);
    // The button is the context of its own connection, so the press action ends with the button
    // when a rebuild replaces it.
    QObject::connect(made, &QPushButton::clicked, made, [press = std::move(press)] { press(); });
    return made;
}

NoticeBanner* notice(TvTone tone, const QString& headline, const QString& second, const QString& key) {
    auto* banner = new NoticeBanner(tone, headline, second);
    banner->setObjectName(key);
    return banner;
}

// A labelled drop-down of entries (id, text); without a change action it is disabled.
QWidget* select(const QString& key, const QString& label, const std::optional<std::string>& chosen,
                const std::vector<std::pair<std::string, QString>>& entries,
                std::function<void(const std::string&)> onChange) {
    auto* box = new QComboBox;
    box->setObjectName(key);
    box->setMinimumHeight(48);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    for (const auto& [id, words] : entries) box->addItem(words, q(id));
    // findData() gives -1 for an id that is not among the entries, which leaves the box blank and
    // does not show another entry as if it were chosen.
    if (chosen) box->setCurrentIndex(box->findData(q(*chosen)));
    box->setEnabled(static_cast<bool>(onChange) && !entries.empty());
    if (onChange) {
        // activated comes from the user's choice and not from setCurrentIndex(), so filling the
        // box during a build does not call back into render().
        QObject::connect(box, &QComboBox::activated, box, [box, onChange = std::move(onChange)](int index) {
            onChange(box->itemData(index).toString().toStdString());
        });
    }
    return labeledField(label, box);
}

// The value of a key-value row, left to right, selectable.
// A copyable value in the page's direction, in its own: a number or code left to right, words in their language.
QWidget* value(const QString& text, const QString& key = {}) {
    return selectableValue(firstStrongIsolate(text), key, false);
}

QString lineName(int position) {
    return ToveraLanguage::tr(QStringLiteral("Line %1").arg(position), QStringLiteral("السطر %1").arg(position));
}

QString lineTitle(const Json& line, int position) {
    QString title = lineName(position);
    const std::optional<std::string> arabicName = text(line, "name_ar");
    const std::optional<std::string> name = arabic() && arabicName ? arabicName : text(line, "name");
    if (name && !QString::fromStdString(*name).trimmed().isEmpty()) {
        // Isolation keeps a name written in the other direction from reordering the position and
        // the dot beside it.
        title += QStringLiteral(" · ") + firstStrongIsolate(q(*name));
    }
    return title;
}

std::optional<QString> unitName(const Json& line) {
    const std::optional<std::string> name = text(line, "unit_name");
    return name ? std::optional<QString>(q(*name)) : std::nullopt;
}

QString unitOf(const Json& line) {
    return firstStrongIsolate(unitWord(arabic(), qtext(line, "sale_unit_code_snapshot"), unitName(line)));
}

QString units(const Json& line, const QString& countText) {
    return firstStrongIsolate(unitCountWord(countText, arabic(), qtext(line, "sale_unit_code_snapshot"), unitName(line)));
}

QString lotCount(std::size_t many) {
    // English needs two forms, Arabic more: one, two, a few, and larger counts, for which the last
    // two entries use the same word.
    return counted(static_cast<std::int64_t>(many), {QStringLiteral("1 lot"), QStringLiteral("%1 lots")},
                   {QStringLiteral("تشغيلة واحدة"), QStringLiteral("تشغيلتان"), QStringLiteral("%1 تشغيلات"),
                    QStringLiteral("%1 تشغيلة"), QStringLiteral("%1 تشغيلة")});
}

QString lots(const std::vector<Json>& allocations) {
    if (allocations.empty()) return QStringLiteral("—");
    if (allocations.size() > 1) return lotCount(allocations.size());
    const std::optional<std::string> batch = text(allocations[0], "batch_number");
    return batch ? ltrIsolate(q(*batch)) : ToveraLanguage::tr("1 lot", "تشغيلة واحدة");
}

// The narrow table puts this after the unit in one cell, so the batch carries its own word and an
// unknown lot adds nothing. lots() fills a cell of its own and shows a dash there.
QString batchOf(const std::vector<Json>& allocations) {
    if (allocations.empty()) return {};
    if (allocations.size() > 1) return lotCount(allocations.size());
    const std::optional<std::string> batch = text(allocations[0], "batch_number");
    return batch ? ToveraLanguage::tr("Batch", "التشغيلة") + u' ' + ltrIsolate(q(*batch)) : QString();
}

// The lots keep the order the sale lists them in, so the first one, which choose() falls back to,
// stays the same from one refresh to the next as long as the sale does.
std::vector<Json> allocationsOf(const Json& sale, const std::string& lineId) {
    std::vector<Json> found;
    for (const Json& allocation : listOf(sale, "allocations")) {
        if (memberIs(allocation, "order_line_id", lineId)) found.push_back(allocation);
    }
    return found;
}

// A lot without a batch number is named by its place among the lots of its own line. With lots A
// and B on one line and C on the next, B is "Lot 2" and C is "Lot 1". An id that is not in the
// list gives an empty text.
QString lotName(const std::vector<Json>& lots, const std::string& allocationId) {
    int position = 0;
    for (const Json& lot : lots) {
        if (!memberIs(lot, "id", allocationId)) continue;
        if (const std::optional<std::string> batch = text(lot, "batch_number")) {
            const std::optional<std::string> expiry = text(lot, "expiry");
            return ToveraLanguage::tr("Batch", "التشغيلة") + u' ' + ltrIsolate(q(*batch)) + QStringLiteral(" · ") +
                   expiryWords(expiry ? std::optional<QString>(q(*expiry)) : std::nullopt);
        }
        const std::optional<std::string> lineId = text(lot, "order_line_id");
        for (const Json& other : lots) {
            // Counting runs over the sale's allocations up to and including the wanted one, and
            // just those of the same line raise the position.
            if (text(other, "order_line_id") == lineId) ++position;
            if (memberIs(other, "id", allocationId)) break;
        }
        return ToveraLanguage::tr(QStringLiteral("Lot %1").arg(position), QStringLiteral("التشغيلة %1").arg(position));
    }
    return {};
}

// Passes the lot's base unit quantity and the line's conversion factor on as text, whether the
// document holds them as strings or numbers. Any other type counts as missing, and callers must be
// ready for no result.
std::optional<std::string> soldFrom(const Json& line, const Json& lot) {
    const auto textOf = [](const Json& value) -> std::optional<std::string> {
        if (value.is_string()) return value.get<std::string>();
        if (value.is_number()) return value.dump();
        return std::nullopt;
    };
    return ReturnQuantities::soldFrom(textOf(member(lot, "base_unit_quantity")),
                                      textOf(member(line, "conversion_factor_snapshot")));
}

// The payment's own name comes first. Without one the method gives the label, and a payment that
// names no method is labelled as cash.
QString paymentName(const Json& payment) {
    if (const std::optional<std::string> name = text(payment, "name")) return q(*name);
    return paymentLabel(q(text(payment, "method").value_or("CASH")), arabic());
}

BigInteger moneyRefund(const Json& quote) { return PaidReturnQuote::moneyRefundOf(quote); }

QString shownMoney(const BigInteger& units) { return displayDecimal(q(moneyText(units))); }

}  // namespace

PaidReturnScreen::PaidReturnScreen(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    // This holds the signed-in user's id, not the name. recorder() passes it to the draft as the
    // account the return is recorded under.
    recorderField_ = inputs_.userId.value_or(QString());
    quantityField_ = new QLineEdit;
    quantityField_->setObjectName(QStringLiteral("return-quantity"));
    quantityField_->setLayoutDirection(Qt::LeftToRight);
    quantityField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    quantityField_->setMinimumHeight(48);
    noteField_ = new QLineEdit;
    noteField_->setObjectName(QStringLiteral("return-reason-note"));
    noteField_->setMaxLength(kNoteLimit);
    noteField_->setMinimumHeight(48);
    // Owned by the screen while no render holds them.
    quantityField_->setParent(this);
    noteField_->setParent(this);
    quantityField_->hide();
    noteField_->hide();
    // Typing refreshes the parts that the last build registered in typed_ and does not render the
    // page, so the field being edited stays where it is.
    for (QLineEdit* typed : {quantityField_, noteField_}) {
        connect(typed, &QLineEdit::textChanged, this, [this] { typed_.refresh(); });
    }

    auto* inner = new QWidget;
    layout_ = new QVBoxLayout(inner);
    layout_->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("return-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(inner);
    auto* listener = new ScannerListener(scroll_, [this](const QString& code) { findScanned(code); }, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(listener);

    connect(&inputs_.controller, &PaidReturnController::changed, this, [this] { render(); });
    onLookChanged(this, [this] { render(); });
    refreshTimer_ = inputs_.scheduler.every(kRefreshPeriod, [this] { onRefreshTick(); });
    // The shape has to be known before the first render. That render usually has no view to show;
    // the changes the controller reports during load() bring the page up to date.
    shape_ = shapeAt(width());
    render();
    // The task is not awaited. Nothing is lost by that: the controller keeps a failure of its
    // steps, and failureNotice() shows it once there is a view.
    QCoro::Task<void> loading = inputs_.controller.load();
    Q_UNUSED(loading);
}

// The flag is shared with coroutines that may still be suspended, so they can tell on waking that
// the screen is gone. The timers are released here too, because their callbacks use this screen.
PaidReturnScreen::~PaidReturnScreen() {
    *alive_ = false;
    approvalTimer_.reset();
    refreshTimer_.reset();
}

// Worked example for a width of 1200: 1152 remain inside the padding, which is wide, and the main
// column gets (1152 - 24) * 960 / 1530 = 707. That is enough for the toolbar row and wide notices,
// and 707 - 48 = 659 is enough for the wide table but not for the editor in one row. Below the
// wide limit the main column takes the whole inner width.
PaidReturnScreen::Shape PaidReturnScreen::shapeAt(int width) const {
    // A very narrow widget would give a negative width here, so it is held at zero.
    const int inner = std::max(0, width - 2 * kSidePadding);
    Shape shape;
    shape.wide = inner >= kWideFrom;
    const int main = shape.wide ? (inner - 24) * kMainShare / (kMainShare + kRefundShare) : inner;
    shape.toolbarRow = main >= kToolbarRowFrom;
    shape.wideNotices = main >= kWideNoticesFrom;
    shape.wideTable = main - 48 >= kWideTableFrom;
    shape.editorRow = main - 48 >= kEditorRowFrom;
    return shape;
}

void PaidReturnScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const Shape shape = shapeAt(event->size().width());
    // A resize that crosses none of the limits leaves the shape equal and costs no rebuild.
    if (shape == shape_) return;
    shape_ = shape;
    render();
}

// Asked while building: when it is false the selects and table rows are made without a change
// action, which disables the selects and makes the rows inert. An active return fixes the order,
// so its choices stay closed until it is cleared.
bool PaidReturnScreen::editable() const {
    return !inputs_.controller.busy() && !inputs_.controller.activeId();
}

// The pointer leads into the controller's view and is good until a refresh replaces that view, so
// code that waits must copy what it needs beforehand. With a day set, the order must also lie on
// that day, which keeps a left-over id from another day from counting as chosen.
const Json* PaidReturnScreen::chosenSale() const {
    const auto& view = inputs_.controller.view();
    if (!view || !orderId_) return nullptr;
    for (const Json& sale : view->sales()) {
        if (memberIs(sale, "id", *orderId_) && (!day_ || dayOf(sale) == day_)) return &sale;
    }
    return nullptr;
}

// There is no note until both a reason and a pack check are chosen; the typed text is optional.
// draftActions() relies on this to hold back the main button.
std::optional<ReturnNote> PaidReturnScreen::note() const {
    if (!reason_ || !pack_) return std::nullopt;
    return ReturnNote(reason_->toStdString(), pack_->toStdString(), noteField_->text().toStdString());
}

// The signed-in user comes first and the owner named by the view second. With neither, a return
// that needs no approval cannot be prepared.
std::optional<std::string> PaidReturnScreen::recorder() const {
    const QString trimmed = recorderField_.trimmed();
    if (!trimmed.isEmpty()) return trimmed.toStdString();
    const auto& view = inputs_.controller.view();
    if (view && view->ownerUserId()) return *view->ownerUserId();
    return std::nullopt;
}

// Runs at the start of a render and needs a view. It repairs the selection from the top down,
// since a refresh can take away what was chosen: first the day, then the order, the line and the
// lot. A choice that still exists is kept. Otherwise the day falls back to the latest one and the
// others to the first entry under the level above.
void PaidReturnScreen::choose() {
    const PaidReturnView& view = *inputs_.controller.view();
    // A pending request overrides the user's choice with the order it was made for, provided the
    // view still lists that sale. The day follows, since chosenSale() checks both.
    if (const std::optional<Json>& approval = view.pendingApproval()) {
        const std::optional<std::string> approvalOrder = text(*approval, "order_id");
        for (const Json& sale : view.sales()) {
            if (approvalOrder && memberIs(sale, "id", *approvalOrder)) {
                orderId_ = approvalOrder;
                if (dayOf(sale)) day_ = dayOf(sale);
            }
        }
        watchApproval();
    }
    std::set<std::string> days;
    for (const Json& sale : view.sales()) {
        if (const std::optional<std::string> day = dayOf(sale)) days.insert(*day);
    }
    // The set keeps ISO days in calendar order, so its last entry is the latest day. When no sale
    // carries a day, day_ is empty and the orders are not filtered by day.
    if (!day_ || !days.contains(*day_)) day_ = days.empty() ? std::nullopt : std::optional(*days.rbegin());
    std::vector<const Json*> ofDay;
    for (const Json& sale : view.sales()) {
        if (!day_ || dayOf(sale) == day_) ofDay.push_back(&sale);
    }
    const auto holds = [](const std::vector<Json>& entries, const std::optional<std::string>& id) {
        return id && std::any_of(entries.begin(), entries.end(), [&](const Json& e) { return memberIs(e, "id", *id); });
    };
    if (!orderId_ || std::none_of(ofDay.begin(), ofDay.end(), [&](const Json* s) { return memberIs(*s, "id", *orderId_); })) {
        orderId_ = ofDay.empty() ? std::nullopt : text(*ofDay.front(), "id");
    }
    // The list holds a sale in full only once it has been opened. The request ends when the
    // controller's opened id equals the chosen one, so later renders do not repeat it.
    if (orderId_ && orderId_ != inputs_.controller.openedOrderId()) openChosen();
    const Json* sale = chosenSale();
    const std::vector<Json> lines = sale ? listOf(*sale, "lines") : std::vector<Json>{};
    // Until the opened sale arrives there are no lines, so the line and the lot become empty here
    // and are filled with the first ones by a later render.
    if (!holds(lines, lineId_)) lineId_ = lines.empty() ? std::nullopt : text(lines.front(), "id");
    const std::vector<Json> options = sale && lineId_ ? allocationsOf(*sale, *lineId_) : std::vector<Json>{};
    if (!holds(options, allocationId_)) allocationId_ = options.empty() ? std::nullopt : text(options.front(), "id");
    // The quantity is filled in only when the lot changes, so an amount typed for the same lot
    // survives the rebuilds in between.
    if (allocationId_ != prefilledAllocationId_) {
        prefilledAllocationId_ = allocationId_;
        std::optional<std::string> filled;
        for (const Json& line : lines) {
            if (!lineId_ || !memberIs(line, "id", *lineId_)) continue;
            for (const Json& lot : options) {
                if (allocationId_ && memberIs(lot, "id", *allocationId_)) filled = soldFrom(line, lot);
            }
        }
        // Set after the build. setText() emits textChanged, which refreshes typed_, and typed_ has
        // just been cleared and is filled again while page() runs.
        QTimer::singleShot(0, this, [this, shown = count(filled)] {
            if (quantityField_) quantityField_->setText(shown);
        });
    }
}

void PaidReturnScreen::openChosen() {
    // After the frame: a build never starts an operation of the controller.
    QTimer::singleShot(0, this, [this] {
        // Both are looked at when the event loop gets here, because the order may have changed
        // since and a busy controller would drop the call. A later render still finds the two ids
        // different and schedules another try.
        if (!orderId_ || inputs_.controller.busy()) return;
        QCoro::Task<void> opening = inputs_.controller.open(*orderId_);
        Q_UNUSED(opening);
    });
}

void PaidReturnScreen::render() {
    // Taken before the kept fields leave the old build, which takes the keyboard from them.
    const PagePlace place(this);
    typed_.clear();
    // The kept fields are taken out of the old tree before it is replaced, because a widget is
    // deleted together with its parent.
    if (quantityField_) {
        quantityField_->setParent(this);
        quantityField_->hide();
    }
    if (noteField_) {
        noteField_->setParent(this);
        noteField_->hide();
    }
    // choose() must come before page(), which reads the ids it settles. Without a view there is
    // nothing to choose from.
    if (inputs_.controller.view()) choose();
    rebuildPage(layout_, shown_, page(), place);
    shown_->show();
    // A field whose parent is still the screen was not placed in this build, as when an active
    // return leaves out the editor. It stays hidden and does not float over the page.
    if (quantityField_ && quantityField_->parent() != this) quantityField_->show();
    if (noteField_ && noteField_->parent() != this) noteField_->show();
    bringNewFailureIntoView();
}

// The notice stands under the buttons, where the press was: with the button at the window's bottom edge it would
// show out of sight. Scrolled only as far as it needs, the button stays in view above it.
void PaidReturnScreen::bringNewFailureIntoView() {
    const std::exception_ptr failure = inputs_.controller.failure();
    // A failure is brought into view once. A new exception pointer sets the flag and it stays set
    // until a deferred call has scrolled; after that, renders with the same failure leave the
    // user's scroll position alone. A render without a failure clears it.
    revealFailure_ = failure && (revealFailure_ || failure != shownFailure_);
    shownFailure_ = failure;
    if (!revealFailure_) return;
    // Once this build is laid out and given back the place kept across it; a later build takes the turn.
    const int build = ++revealTurn_;
    QTimer::singleShot(0, this, [this, build] {
        // With three renders in quick succession three calls are waiting, but just the last one
        // matches the turn counter and scrolls to a notice of the current build.
        if (build != revealTurn_ || !revealFailure_) return;
        revealFailure_ = false;
        auto* notice = shown_ != nullptr ? shown_->findChild<NoticeBanner*>(QStringLiteral("return-failure")) : nullptr;
        if (notice != nullptr) scroll_->ensureWidgetVisible(notice, 0, kFailureMargin);
    });
}

QWidget* PaidReturnScreen::page() {
    PaidReturnController& controller = inputs_.controller;
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(kSidePadding, 17, kSidePadding, kSidePadding);
    layout->setSpacing(24);
    layout->addWidget(pageTitle(ToveraLanguage::tr("Paid returns and recovery", "المرتجعات المدفوعة والاسترداد"),
                                ToveraLanguage::tr("Return part or all of a paid order. Stock is restored and the "
                                                   "refund is capped by the original payment.",
                                                   "أرجع جزءًا من طلب مدفوع أو كله. يُستعاد المخزون ويُحدّ المبلغ "
                                                   "المسترد بالدفع الأصلي."),
                                QStringLiteral("return-title"), !shape_.wideNotices, false));
    // With no view yet, this button is the way to try again when the load started by the
    // constructor did not bring one.
    if (!controller.view()) {
        layout->addStretch(1);
        layout->addWidget(button(TvButtonKind::primary, ToveraLanguage::tr("Load paid returns", "تحميل المرتجعات المدفوعة"),
                                 QStringLiteral("return-load-all"), [this] { QCoro::Task<void> t = inputs_.controller.load(); Q_UNUSED(t); },
                                 !controller.busy()),
                          0, Qt::AlignCenter);
        layout->addStretch(2);
        return holder;
    }
    const Json* active = controller.activeReturn();
    const Json* sale = chosenSale();
    std::optional<std::string> key;
    // The tick is tied to the return's id and to the canonical text of its quote. A refresh that
    // brings the same quote gives the same key and keeps the tick; another return or a changed
    // amount clears it, so a confirmation cannot carry over to a sum the user has not seen.
    if (active) key = stringField(*active, "id") + "/" + WireJson::canonical(member(*active, "quote"));
    if (key != quoteKey_) {
        quoteKey_ = key;
        refundConfirmed_ = false;
    }
    // The left column shows either the active return's lines or the chosen sale's with the editor,
    // so a draft cannot be edited while a return is active.
    QWidget* main = column({toolbar(active), notices(), active ? activeLinesPanel(*active) : linesPanel(sale)}, 16);
    layout->addWidget(panelColumns({{kMainShare, main}, {kRefundShare, refundPanel(active, sale)}}, shape_.wide, 0));
    layout->addStretch(1);
    return holder;
}

QWidget* PaidReturnScreen::toolbar(const Json* active) {
    PaidReturnController& controller = inputs_.controller;
    const PaidReturnView& view = *controller.view();
    TvButton* load = button(TvButtonKind::secondary, ToveraLanguage::tr("Load order", "تحميل الطلب"),
                            QStringLiteral("return-load"), [this] { QCoro::Task<void> t = inputs_.controller.load(); Q_UNUSED(t); },
                            !controller.busy());
    load->setMinimumWidth(150);
    // An active return is tied to its order, so the day and order choices are left out and
    // reloading is what remains.
    if (active) {
        QWidget* line = row({load});
        if (shape_.toolbarRow) static_cast<QHBoxLayout*>(line->layout())->addStretch(1);
        return line;
    }
    bool anyDay = false;
    for (const Json& sale : view.sales()) anyDay = anyDay || dayOf(sale).has_value();
    TvButton* dayButton = button(TvButtonKind::secondary,
                                 day_ ? formatBusinessDate(q(*day_), arabic()) : ToveraLanguage::tr("Business date", "تاريخ العمل"),
                                 QStringLiteral("return-day"), [this] { QCoro::Task<void> t = pickDay(); Q_UNUSED(t); },
                                 !controller.busy() && anyDay);
    std::vector<std::pair<std::string, QString>> orders;
    for (const Json& sale : view.sales()) {
        // These are the orders of the chosen day, by the same test that choose() uses, so the
        // chosen id is among the entries.
        if (!day_ || dayOf(sale) == day_) orders.emplace_back(stringField(sale, "id"), number(sale));
    }
    std::function<void(const std::string&)> onOrder;
    if (editable()) {
        onOrder = [this](const std::string& id) {
            // A draft holds portions of one sale, so picking another order empties it. The line
            // and lot are reset because their ids belong to the old order; choose() then takes the
            // first ones of the new sale.
            inputs_.controller.clearDraft();
            orderId_ = id;
            lineId_.reset();
            allocationId_.reset();
            render();
        };
    }
    QWidget* order = select(QStringLiteral("return-order-field"), ToveraLanguage::tr("Original paid order", "الطلب المدفوع الأصلي"),
                            orderId_, orders, onOrder);
    auto* orderBox = order->findChild<QComboBox*>();
    orderBox->setObjectName(QStringLiteral("return-order"));
    // Blank until its lines arrive, so the order shown is always the one the panel below shows.
    if (const Json* sale = chosenSale(); sale != nullptr && !sale->contains("lines")) orderBox->setCurrentIndex(-1);
    if (shape_.toolbarRow) {
        order->setMaximumWidth(420);
        auto* line = row({dayButton, order, load});
        static_cast<QHBoxLayout*>(line->layout())->addStretch(1);
        return line;
    }
    return column({dayButton, order, load}, 12);
}

QCoro::Task<void> PaidReturnScreen::pickDay() {
    const PaidReturnView& view = *inputs_.controller.view();
    QStringList days;
    for (const Json& sale : view.sales()) {
        // Several sales share a day, so a day is added once. The picker sorts the list itself.
        if (const std::optional<std::string> day = dayOf(sale); day && !days.contains(q(*day))) days.push_back(q(*day));
    }
    // The flag is copied into the coroutine's own frame, because the screen may be gone by the
    // time the dialog answers. It is tested before any member is touched, and the view reference
    // from above is not used after the wait.
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<std::optional<QString>> picking = inputs_.pickDay(this, day_ ? q(*day_) : QString(), days);
    const std::optional<QString> picked = co_await std::move(picking);
    if (!*alive || !picked) co_return;
    inputs_.controller.clearDraft();
    day_ = picked->toStdString();
    // The order, line and lot belong to the old day. With them empty, choose() picks the first
    // order of the new day.
    orderId_.reset();
    lineId_.reset();
    allocationId_.reset();
    render();
}

QWidget* PaidReturnScreen::notices() {
    PaidReturnController& controller = inputs_.controller;
    std::vector<QWidget*> shown;
    // A problem code stops the draft from being added or sent and also holds back the execute
    // button in activeActions(). Cancelling, checking a result and opening another return stay
    // available.
    if (controller.view()->problemCode()) {
        TvButton* status = button(TvButtonKind::secondary, ToveraLanguage::tr("Sync and recovery", "المزامنة والاسترداد"),
                                  QStringLiteral("return-main-status"), inputs_.onMainStatus);
        NoticeBanner* paused = notice(
            TvTone::warn, ToveraLanguage::tr("New returns are paused", "المرتجعات الجديدة متوقفة"),
            ToveraLanguage::tr("Main sync, the business day or the branch state blocks new returns. Reading the "
                               "original result still works.",
                               "المزامنة أو يوم العمل أو حالة الفرع تمنع المرتجعات الجديدة. قراءة النتيجة الأصلية "
                               "ما زالت متاحة."),
            QStringLiteral("return-blocked"));
        if (shape_.wideNotices) {
            paused->setAction(status);
            shown.push_back(paused);
        } else {
            // On a narrow page the button goes under the banner and not inside it.
            shown.push_back(column({paused, row({status}, 0, Qt::AlignLeading)}, 8));
        }
    }
    if (shown.empty()) return nullptr;
    return column(shown, 8);
}

// Under the refund panel's buttons, where the refused press was: above them it would push the lines and buttons
// the person is about to press.
QWidget* PaidReturnScreen::failureNotice() {
    const std::exception_ptr failure = inputs_.controller.failure();
    if (!failure) return nullptr;
    const auto [headline, second] = failureWords(failure);
    // bringNewFailureIntoView() looks the banner up by this name, so the two must stay the same.
    NoticeBanner* failed = notice(TvTone::error, headline, second, QStringLiteral("return-failure"));
    announceAlert(failed, headline);
    return failed;
}

// The lines panel of a sale or of the active return: its parts, then the note that stock and refund go together.
QWidget* PaidReturnScreen::linesPanelOf(std::vector<QWidget*> parts) {
    parts.push_back(notice(TvTone::info, ToveraLanguage::tr("Stock and refund go together", "المخزون والمبلغ المسترد يُسجلان معًا"),
                           ToveraLanguage::tr("Stock goes back to the lot it was sold from and the refund is recorded "
                                              "in one step. Cancelling before saving leaves nothing behind.",
                                              "يعود المخزون إلى التشغيلة التي بيع منها ويُسجل المبلغ المسترد في خطوة "
                                              "واحدة. الإلغاء قبل الحفظ لا يترك أثرًا."),
                           QStringLiteral("return-atomic")));
    auto* panel = new ToveraPanel(new BusyBar(column(parts, 16), inputs_.controller.busy()));
    panel->setObjectName(QStringLiteral("return-lines-panel"));
    return panel;
}

QWidget* PaidReturnScreen::linesPanel(const Json* sale) {
    QString subtitle;
    if (sale) {
        // A partially returned sale is told apart by its status; a sale with another status reads
        // as paid.
        QStringList parts{number(*sale),
                          memberIs(*sale, "status", "RETURNED_PARTIALLY")
                              ? ToveraLanguage::tr("partially returned", "مرتجع جزئيًا")
                              : ToveraLanguage::tr("paid", "مدفوع")};
        if (dayOf(*sale)) parts.push_back(formatBusinessDate(q(*dayOf(*sale)), arabic()));
        subtitle = parts.join(QStringLiteral(" · "));
    }
    std::vector<QWidget*> parts{new PanelHeading(ToveraLanguage::tr("Original sale lines", "سطور البيع الأصلية"), subtitle)};
    if (!sale) {
        parts.push_back(muted(ToveraLanguage::tr("No paid order kept on this Main can be returned.",
                                                 "لا يوجد طلب مدفوع محفوظ على هذه المحطة الرئيسية يمكن إرجاعه.")));
    } else {
        parts.push_back(linesTable(*sale));
        parts.push_back(payments(*sale));
        parts.push_back(editor(*sale));
    }
    return linesPanelOf(std::move(parts));
}

QWidget* PaidReturnScreen::linesTable(const Json& sale) {
    std::vector<TvColumn> columns{{ToveraLanguage::tr("Original sale line", "سطر البيع الأصلي"), 300}};
    // The lot column exists on wide pages only, and the cells below test the same flag. Both must
    // agree, or the cells would shift under the wrong headings.
    if (shape_.wideTable) columns.push_back({ToveraLanguage::tr("Lot", "التشغيلة"), 120});
    columns.push_back({ToveraLanguage::tr("Sold", "المباع"), 90, true});
    columns.push_back({ToveraLanguage::tr("Return now", "أرجع الآن"), 150, true});
    columns.push_back({ToveraLanguage::tr("Line total", "إجمالي السطر"), 170, true});
    const std::vector<ReturnDraftPortion> portions = inputs_.controller.draftPortions();
    std::vector<TvTableRow> rows;
    int position = 0;
    for (const Json& line : listOf(sale, "lines")) {
        ++position;
        const std::string lineId = text(line, "id").value_or("");
        const std::vector<Json> allocations = allocationsOf(sale, lineId);
        QString second = unitOf(line);
        // Without a lot column the batch joins the unit under the line's title.
        if (!shape_.wideTable && !batchOf(allocations).isEmpty()) second += QStringLiteral(" · ") + batchOf(allocations);
        std::vector<QWidget*> cells{column({new TextView(lineTitle(line, position), TvTextStyle{14, QFont::DemiBold}),
                                            muted(second)},
                                           2)};
        if (shape_.wideTable) cells.push_back(new TextView(lots(allocations), TvTextStyle{14}));
        cells.push_back(isolatedText(count(text(line, "sale_quantity")), TvTextStyle{14}));
        // A line can have one portion for each of its lots, so 1 from one lot and 2 from another
        // show as 3. When there is no sum the chip shows a dash in the neutral tone, as a zero
        // does.
        std::vector<std::string> quantities;
        for (const ReturnDraftPortion& portion : portions) {
            if (portion.orderLineId == lineId) quantities.push_back(portion.quantity);
        }
        const std::optional<std::string> sum = ReturnQuantities::sum(quantities);
        const QString shown = sum ? count(sum) : QStringLiteral("—");
        cells.push_back(new StatusChip(shown, !sum || shown == u"0" ? TvTone::neutral : TvTone::info));
        cells.push_back(isolatedText(money(text(line, "line_total")), TvTextStyle{14}));
        std::function<void()> tap;
        if (editable()) {
            // The id is captured by value because the row is pressed long after this loop has
            // ended. Clearing the lot lets choose() take the first one of the new line.
            tap = [this, lineId] {
                lineId_ = lineId;
                allocationId_.reset();
                render();
            };
        }
        // The marked row is the line the editor works on, so the table and the line select stay in
        // step.
        rows.push_back({QStringLiteral("return-line-row-") + q(lineId), std::move(cells), lineId_ == lineId, tap});
    }
    return new TvTable(std::move(columns), std::move(rows));
}

QWidget* PaidReturnScreen::payments(const Json& sale) {
    const std::vector<Json> list = listOf(sale, "payments");
    // A sale that is listed but not yet opened may carry no payments; the block is then left out.
    if (list.empty()) return nullptr;
    std::vector<KeyValueRows::Row> rows;
    for (const Json& payment : list) {
        QString label = paymentName(payment);
        if (const std::optional<std::string> percent = text(payment, "percent")) {
            label += QStringLiteral(" · ") + displayDecimal(q(*percent), 0) + u'%';
        }
        rows.push_back({label, isolatedText(displayDecimal(qtext(payment, "amount")), TvTextStyle{14, QFont::DemiBold})});
    }
    QWidget* block = column({subheading(ToveraLanguage::tr("Order payments", "مدفوعات الطلب")), new KeyValueRows(rows, 200, 320)}, 8);
    block->setObjectName(QStringLiteral("return-order-payments"));
    return block;
}

// Says whose name the return will carry, in the order the code decides it: the approving account
// where approval is needed, then the signed-in user, then the owner. The last text tells the user
// that nobody is known yet, in which case the main button stays disabled.
QString PaidReturnScreen::recordingLine() const {
    const auto& view = inputs_.controller.view();
    if (!view || view->needsApproval()) {
        return ToveraLanguage::tr("A user account approves this return under Returns; it is recorded under that account.",
                                  "يوافق حساب مستخدم على هذا المرتجع في المرتجعات، ويُسجل باسم ذلك الحساب.");
    }
    if (!recorderField_.trimmed().isEmpty()) {
        // The recorder field holds an id, so the name is taken from the inputs. When it is blank a
        // general sentence stands in, and the id itself is not shown.
        const QString name = inputs_.userName.value_or(QString()).trimmed();
        if (!name.isEmpty()) {
            return ToveraLanguage::tr(QStringLiteral("Recorded under ") + name + u'.', QStringLiteral("يُسجل باسم ") + name + u'.');
        }
        return ToveraLanguage::tr("Recorded under the signed-in user account.", "يُسجل باسم حساب المستخدم الذي سجّل الدخول.");
    }
    if (view->ownerUserId()) {
        return ToveraLanguage::tr("Done on Main and recorded under the pharmacy owner.",
                                  "يتم على المحطة الرئيسية ويُسجل باسم مالك الصيدلية.");
    }
    return ToveraLanguage::tr("Sign in with a user account to prepare a return.", "سجّل الدخول بحساب مستخدم لتجهيز مرتجع.");
}

QWidget* PaidReturnScreen::editor(const Json& sale) {
    PaidReturnController& controller = inputs_.controller;
    const PaidReturnView& view = *controller.view();
    const std::vector<Json> lines = listOf(sale, "lines");
    const std::vector<Json> all = listOf(sale, "allocations");
    std::vector<std::pair<std::string, QString>> lineItems;
    // Points into the local copy of the lines made above, so it must not be kept after this method
    // returns.
    const Json* chosenLine = nullptr;
    int position = 0;
    for (const Json& line : lines) {
        ++position;
        const QString sold = count(text(line, "sale_quantity"));
        lineItems.emplace_back(text(line, "id").value_or(""),
                               QStringList{lineTitle(line, position), sold + u' ' + units(line, sold),
                                           money(text(line, "line_total"))}
                                   .join(QStringLiteral(" · ")));
        if (lineId_ && memberIs(line, "id", *lineId_)) chosenLine = &line;
    }
    std::vector<Json> options = lineId_ ? allocationsOf(sale, *lineId_) : std::vector<Json>{};
    std::vector<std::pair<std::string, QString>> lotItems;
    int lotPosition = 0;
    for (const Json& lot : options) {
        ++lotPosition;
        const std::string id = text(lot, "id").value_or("");
        QString name = lotName(all, id);
        // A lot without an id cannot be found by lotName(), so its place among this line's lots
        // names it here.
        if (name.isEmpty()) name = ToveraLanguage::tr(QStringLiteral("Lot %1").arg(lotPosition), QStringLiteral("التشغيلة %1").arg(lotPosition));
        const std::optional<std::string> sold = chosenLine ? soldFrom(*chosenLine, lot) : std::nullopt;
        // When the sold amount cannot be expressed in the line's sale unit, the lot's base unit
        // quantity is shown and labelled as such.
        const QString amount = sold ? count(sold) + u' ' + units(*chosenLine, count(sold))
                                    : count(text(lot, "base_unit_quantity")) + u' ' + ToveraLanguage::tr("base units", "وحدة أساسية");
        lotItems.emplace_back(id, name + QStringLiteral(" · ") + amount);
    }
    std::function<void(const std::string&)> onLine;
    std::function<void(const std::string&)> onLot;
    if (editable()) {
        // Choosing a line resets the lot, which belongs to the old line. Choosing a lot below
        // leaves the line alone. In both cases choose() then fills in the quantity for the new
        // lot.
        onLine = [this](const std::string& id) {
            lineId_ = id;
            allocationId_.reset();
            render();
        };
        onLot = [this](const std::string& id) {
            allocationId_ = id;
            render();
        };
    }
    QWidget* lineSelect = select(QStringLiteral("return-line-field"), ToveraLanguage::tr("Original sale line", "سطر البيع الأصلي"), lineId_, lineItems, onLine);
    lineSelect->findChild<QComboBox*>()->setObjectName(QStringLiteral("return-line"));
    QWidget* lotSelect = select(QStringLiteral("return-allocation-field"), ToveraLanguage::tr("Original lot", "التشغيلة الأصلية"), allocationId_, lotItems, onLot);
    lotSelect->findChild<QComboBox*>()->setObjectName(QStringLiteral("return-allocation"));
    QString quantityLabel = ToveraLanguage::tr("Quantity returned to stock", "الكمية المعادة للمخزون");
    // The 5 is a sample count that selects the plural form of the unit's name; it does not appear
    // in the label.
    if (chosenLine) quantityLabel += QStringLiteral(" (") + units(*chosenLine, QStringLiteral("5")) + u')';
    quantityField_->setEnabled(editable());
    std::optional<std::string> lotSold;
    for (const Json& lot : options) {
        // The sold amount of the chosen lot is the upper limit for the quantity check. It stays
        // empty when the line or the lot is not known.
        if (chosenLine && allocationId_ && memberIs(lot, "id", *allocationId_)) lotSold = soldFrom(*chosenLine, lot);
    }
    // The builders given to typed_ run again as the user types, after this method has returned.
    // They therefore capture this copy and not the pointer into the local list.
    const std::optional<Json> line = chosenLine ? std::optional(*chosenLine) : std::nullopt;
    // What is wrong with the quantity shows under it as it is typed, before anything is sent.
    const TvTextStyle refused{13, QFont::Normal, &ToveraColors::red};
    QWidget* quantityWords = typed_.addWords([this, line, lotSold, refused]() -> QWidget* {
        const std::optional<QString> problem = quantityProblem(line, lotSold);
        if (!problem) return nullptr;
        auto* words = new TextView(*problem, refused);
        words->setObjectName(QStringLiteral("return-quantity-error"));
        return words;
    }, refused, 2);
    QWidget* quantity = labeledField(quantityLabel, column({quantityField_, quantityWords}, 4));
    TextView* human = muted(recordingLine(), QStringLiteral("return-human"));
    // These conditions change with a render, so they are worked out once per build. The typed text
    // changes without one and is therefore checked inside the builder below.
    const bool canAdd = !controller.busy() && !view.problemCode() && !view.pendingApproval() && orderId_ && lineId_ &&
                        allocationId_;
    QWidget* add = typed_.add([this, canAdd, line, lotSold] {
        const bool typed = !quantityField_->text().trimmed().isEmpty() && !quantityProblem(line, lotSold);
        return button(TvButtonKind::secondary, ToveraLanguage::tr("Add to return", "إضافة إلى المرتجع"),
                      QStringLiteral("return-add-portion"),
                      [this] {
                          // The text is read at the press. The ids are set at that point because
                          // canAdd, which enables the button, requires the three of them.
                          inputs_.controller.addDraftPortion(
                              *orderId_, {*lineId_, *allocationId_, quantityField_->text().trimmed().toStdString()});
                      },
                      canAdd && typed);
    });
    std::vector<QWidget*> parts{subheading(ToveraLanguage::tr("What comes back", "ما الذي يُرجع"))};
    if (shape_.editorRow) {
        quantity->setFixedWidth(200);
        auto* selects = row({lineSelect, lotSelect, quantity});
        auto* selectsLayout = static_cast<QHBoxLayout*>(selects->layout());
        // The quantity has a fixed width, so the line and lot selects share the remaining room
        // equally.
        selectsLayout->setStretch(0, 1);
        selectsLayout->setStretch(1, 1);
        human->setMaximumWidth(420);
        auto* addRow = row({human, add});
        static_cast<QHBoxLayout*>(addRow->layout())->insertStretch(1, 1);
        parts.push_back(selects);
        parts.push_back(addRow);
    } else {
        parts.insert(parts.end(), {lineSelect, lotSelect, quantity, human, add});
    }
    const std::vector<ReturnDraftPortion> portions = controller.draftPortions();
    if (!portions.empty()) {
        parts.push_back(subheading(ToveraLanguage::tr("Reviewed portions", "الأجزاء المراجعة")));
        for (const ReturnDraftPortion& portion : portions) {
            // The portions come from the controller and not from the fields, so they stay listed
            // while the user looks at another line or lot.
            parts.push_back(portionRow(sale, portion.orderLineId, portion.saleAllocationId, portion.quantity));
        }
    }
    return column(parts, 12);
}

// Returns what to show under the field, or nothing when the quantity fits. It runs again as the
// user types, and the add button uses the same answer, so a message and an enabled button do not
// appear together.
std::optional<QString> PaidReturnScreen::quantityProblem(const std::optional<Json>& line,
                                                        const std::optional<std::string>& sold) const {
    const QString typed = quantityField_->text().trimmed();
    // An empty field is not reported as a mistake. The add button tests for it separately and
    // stays disabled.
    if (typed.isEmpty() || !line) return std::nullopt;
    switch (ReturnQuantities::fit(typed.toStdString(), sold, text(*line, "conversion_factor_snapshot"))) {
        case ReturnQuantities::Fit::fits: return std::nullopt;
        case ReturnQuantities::Fit::notWhole: {
            const QString many = units(*line, QStringLiteral("5"));
            return ToveraLanguage::tr(QStringLiteral("Enter a whole number of ") + many,
                                      QStringLiteral("أدخل عددًا صحيحًا من ") + many);
        }
        case ReturnQuantities::Fit::pastSold: {
            // For a lot of which 2 were sold, a larger entry reads "Only 2" with the unit and "of
            // this lot were sold"; a single one takes the singular verb.
            const QString most = count(sold);
            const QString unit = units(*line, most);
            return ToveraLanguage::tr(QStringLiteral("Only ") + most + u' ' + unit +
                                          (most == QStringLiteral("1") ? QStringLiteral(" of this lot was sold")
                                                                       : QStringLiteral(" of this lot were sold")),
                                      QStringLiteral("بيع من هذه التشغيلة ") + most + u' ' + unit + QStringLiteral(" فقط"));
        }
    }
    return std::nullopt;
}

QWidget* PaidReturnScreen::portionRow(const Json& sale, const std::string& lineId, const std::string& allocationId,
                                      const std::string& quantity) {
    // Stands when the sale on screen has no line with this id, for instance because its lines have
    // not arrived yet.
    QString first = ToveraLanguage::tr("A line", "سطر") + QStringLiteral(" · ") + count(quantity);
    int position = 0;
    for (const Json& line : listOf(sale, "lines")) {
        ++position;
        if (memberIs(line, "id", lineId)) {
            first = lineTitle(line, position) + QStringLiteral(" · ") + count(quantity) + u' ' + units(line, count(quantity));
        }
    }
    const QString lot = lotName(listOf(sale, "allocations"), allocationId);
    // The lot's id is enough to remove a portion, because the draft holds one portion per lot.
    TvButton* remove = button(TvButtonKind::ghost, ToveraLanguage::tr("Remove", "إزالة"), {},
                              [this, allocationId] { inputs_.controller.removeDraftPortion(allocationId); },
                              !inputs_.controller.busy());
    remove->setObjectName(QStringLiteral("return-remove-") + q(allocationId));
    QWidget* words = column({new TextView(first, TvTextStyle{14, QFont::DemiBold}), lot.isEmpty() ? nullptr : muted(lot)}, 2);
    auto* line = row({words, remove}, 12, Qt::AlignVCenter);
    static_cast<QHBoxLayout*>(line->layout())->setStretch(0, 1);
    return column({line, thinDivider()}, 8);
}

QWidget* PaidReturnScreen::reasonAndPack() {
    const bool enabled = !inputs_.controller.busy();
    std::vector<std::pair<std::string, QString>> reasons;
    for (const char* code : {"WRONG_MEDICINE", "DOCTOR_CHANGED", "NOT_NEEDED", "SIDE_EFFECTS", "OTHER"}) {
        reasons.emplace_back(code, returnReasonWords(QString::fromLatin1(code), arabic()));
    }
    std::function<void(const std::string&)> onReason;
    if (enabled) {
        onReason = [this](const std::string& code) {
            reason_ = q(code);
            render();
        };
    }
    QWidget* reasonSelect = select(QStringLiteral("return-reason-field"), ToveraLanguage::tr("Reason for return", "سبب الإرجاع"),
                                   reason_ ? std::optional(reason_->toStdString()) : std::nullopt, reasons, onReason);
    auto* box = reasonSelect->findChild<QComboBox*>();
    box->setObjectName(QStringLiteral("return-reason"));
    box->setPlaceholderText(ToveraLanguage::tr("Choose a reason", "اختر السبب"));
    // A combo box takes its first entry as current while it is being filled. Going back to -1
    // shows the placeholder, so no reason looks chosen before the user has picked one.
    if (!reason_) box->setCurrentIndex(-1);
    noteField_->setEnabled(enabled);
    // The note's limit shows as it fills, so nothing typed past it goes unseen.
    QWidget* noteCount = typed_.add([this] {
        // The size counts UTF-16 units, so a character outside the basic plane, such as many
        // emoji, adds two.
        const QString used = QString::number(noteField_->text().size());
        return muted(ToveraLanguage::tr(used + QStringLiteral(" of ") + QString::number(kNoteLimit) + QStringLiteral(" characters"),
                                        used + QStringLiteral(" من ") + QString::number(kNoteLimit) + QStringLiteral(" حرف")),
                     QStringLiteral("return-reason-note-count"));
    });
    QWidget* noteBox = labeledField(ToveraLanguage::tr("Note (optional)", "ملاحظة (اختياري)"), column({noteField_, noteCount}, 4));
    std::vector<QWidget*> packs;
    for (const char* code : {"SEALED", "OPENED", "DAMAGED"}) {
        const QString packCode = QString::fromLatin1(code);
        // pack_ is compared with each code, so at most one toggle is down. Before a choice none
        // is, and note() then yields nothing.
        ToggleButton* toggle = toggleButton(pack_ == packCode, QStringLiteral("return-pack-") + packCode, packWords(packCode),
                                            [this, packCode] {
                                                pack_ = packCode;
                                                render();
                                            },
                                            60);
        toggle->setEnabled(enabled);
        packs.push_back(toggle);
    }
    // The side panel is too narrow for three labels in one row: one under another.
    QWidget* packRow = column(packs, 8);
    std::vector<QWidget*> parts{reasonSelect, noteBox, subheading(ToveraLanguage::tr("Pack check", "حالة العلبة")), packRow};
    // Any choice other than SEALED brings the warning; while nothing has been chosen it stays out.
    if (pack_ && *pack_ != u"SEALED") {
        parts.push_back(notice(TvTone::warn,
                               ToveraLanguage::tr("This box is written off, not put back on sale", "تُشطب هذه العلبة ولا تعود للبيع"),
                               ToveraLanguage::tr("Recording the return refunds the customer and writes the box off. Set it aside for disposal.",
                                                  "تسجيل المرتجع يرد المبلغ للعميل ويشطب العلبة. ضعها جانبًا للتخلص منها."),
                               QStringLiteral("return-pack-warning")));
    }
    parts.push_back(thinDivider());
    return column(parts, 12);
}

// Says whether the draft gives back a whole sale that was paid at least partly by a named method
// other than cash. refundKv() then lists the sale's own payments where it would otherwise show
// cash. It affects what the page shows before a return exists; the request itself does not use it.
bool PaidReturnScreen::draftIsWholeSale(const Json& sale) const {
    const std::vector<Json> lines = listOf(sale, "lines");
    // A sale that has been partly returned has another status and does not count as whole, even if
    // the draft takes back what is left.
    if (!memberIs(sale, "status", "CLOSED") || lines.empty()) return false;
    const std::vector<Json> list = listOf(sale, "payments");
    const bool named = std::any_of(list.begin(), list.end(), [](const Json& payment) {
        return text(payment, "name") && text(payment, "method").value_or("CASH") != "CASH";
    });
    if (!named) return false;
    std::vector<std::pair<std::string, std::string>> sold;
    for (const Json& line : lines) sold.emplace_back(text(line, "id").value_or(""), text(line, "sale_quantity").value_or("0"));
    std::vector<std::pair<std::string, std::string>> back;
    // Portions stay separate here, so a line split over two lots appears twice, for example with 2
    // and 3 against one sold entry of 5.
    for (const ReturnDraftPortion& portion : inputs_.controller.draftPortions()) back.emplace_back(portion.orderLineId, portion.quantity);
    try {
        return ReturnQuantities::everyLineWhole(sold, back);
    } catch (const std::exception&) {
        // A quantity that cannot be read counts as not whole, so the page shows cash and the build
        // goes on.
        return false;
    }
}

// Collects labels with optional amounts first and turns them into rows at the end, so that "Refund
// to" stands beside the first row alone. An amount that is not known yet leaves the label on its
// own.
QWidget* PaidReturnScreen::refundKv(const Json* active, const Json* sale) {
    std::vector<std::pair<QString, std::optional<QString>>> rows;
    const auto onAccountSale = [](const Json& chosen) {
        const std::vector<Json> list = listOf(chosen, "payments");
        return std::any_of(list.begin(), list.end(), [](const Json& p) { return memberIs(p, "credit", "ON_ACCOUNT"); });
    };
    if (!active) {
        // Before a return exists this is a forecast. The account choice counts only if the sale
        // has an on-account payment, and it goes before the whole-sale case; cash is what remains.
        if (sale && onAccountSale(*sale) && toAccount_) {
            rows.emplace_back(ToveraLanguage::tr("To the account", "إلى الحساب"), std::nullopt);
        } else if (sale && draftIsWholeSale(*sale)) {
            for (const Json& payment : listOf(*sale, "payments")) rows.emplace_back(paymentName(payment), qtext(payment, "amount"));
        } else {
            rows.emplace_back(ToveraLanguage::tr("Cash", "نقدًا"), std::nullopt);
        }
    } else {
        const Json& intent = member(*active, "intent");
        const Json& quote = member(*active, "quote");
        const Json& split = member(intent, "refund_split");
        if (split.is_array()) {
            for (const Json& entry : split) {
                const std::string paymentId = text(entry, "payment_id").value_or("");
                QString label;
                // The label is looked for in three places: the names kept with the return, then
                // the payments in the return's own copy of the order, and last a general word.
                if (const std::optional<std::string> name = text(member(*active, "payment_names"), paymentId.c_str())) label = q(*name);
                const Json* order = member(*active, "order").is_object() ? &member(*active, "order") : nullptr;
                for (const Json& payment : order ? listOf(*order, "payments") : std::vector<Json>{}) {
                    if (label.isEmpty() && memberIs(payment, "id", paymentId)) label = paymentName(payment);
                }
                if (label.isEmpty()) label = ToveraLanguage::tr("Payment", "دفع");
                rows.emplace_back(label, qtext(entry, "amount"));
            }
        } else {
            // Without a split the refund is listed by its parts, and a part appears only when the
            // quote or the intent carries it.
            if (const auto share = text(quote, "insurance_share")) rows.emplace_back(ToveraLanguage::tr("Stays with the insurance company", "يبقى على شركة التأمين"), q(*share));
            if (const auto account = text(intent, "account_amount")) rows.emplace_back(ToveraLanguage::tr("To the account", "إلى الحساب"), q(*account));
            if (const auto points = text(quote, "points_refund")) {
                const QString back = member(quote, "points_back").is_null() ? QString() : q(WireJson::canonical(member(quote, "points_back")));
                rows.emplace_back(ToveraLanguage::tr(QStringLiteral("Back as points (%1)").arg(back), QStringLiteral("تعود نقاطًا (%1)").arg(back)), q(*points));
            }
            if (const auto taken = text(quote, "points_taken")) rows.emplace_back(ToveraLanguage::tr("Points taken back", "نقاط مسترجعة"), q(*taken));
            // The money row is left out when there is a quote but the intent has no refund id.
            // Before a quote exists the row stands without an amount.
            if (!(quote.is_object() && !text(intent, "refund_id"))) {
                const QString label = memberIs(intent, "refund_method", "CARD") ? ToveraLanguage::tr("Card", "بطاقة") : ToveraLanguage::tr("Cash", "نقدًا");
                std::optional<QString> amount;
                if (quote.is_object()) amount = q(moneyText(moneyRefund(quote)));
                rows.emplace_back(label, amount);
            }
        }
    }
    std::vector<KeyValueRows::Row> shown;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const auto& [label, amount] = rows[index];
        const QString words = amount ? label + QStringLiteral(" · ") + ltrIsolate(displayDecimal(*amount)) : label;
        // Only the first row carries the heading; the others leave it blank and read as a
        // continuation.
        shown.push_back({index == 0 ? ToveraLanguage::tr("Refund to", "الرد إلى") : QString(),
                         value(words, QStringLiteral("return-refund-to-%1").arg(index))});
    }
    return new KeyValueRows(shown, 96, 0);
}

QWidget* PaidReturnScreen::refundPanel(const Json* active, const Json* sale) {
    PaidReturnController& controller = inputs_.controller;
    const PaidReturnView& view = *controller.view();
    std::vector<QWidget*> parts{new PanelHeading(ToveraLanguage::tr("Refund", "المبلغ المسترد"))};
    const QString stage = active ? qtext(*active, "stage") : QString();
    // The stage becomes part of the banner's object name, so the state on screen can be found by
    // name.
    if (active) parts.push_back(notice(stageTone(stage), stageWords(stage), {}, QStringLiteral("return-state-") + stage));
    std::vector<KeyValueRows::Row> rows;
    // Gives the reference below something to refer to when no return is active. The is_object()
    // tests then skip the quote's rows and the large total.
    static const Json noQuote;
    const Json& quote = active ? member(*active, "quote") : noQuote;
    if (!active && view.pendingApproval()) {
        // The draft went with the request: its lines are the request's.
        const std::size_t sent = listOf(member(*view.pendingApproval(), "intent"), "lines").size();
        rows.push_back({ToveraLanguage::tr("Lines", "السطور"), value(QString::number(sent), QStringLiteral("return-lines"))});
    } else if (!active) {
        std::set<std::string> distinct;
        // Lines are counted, not portions: two lots of the same line make one.
        for (const ReturnDraftPortion& portion : controller.draftPortions()) distinct.insert(portion.orderLineId);
        rows.push_back({ToveraLanguage::tr("Lines", "السطور"), value(QString::number(distinct.size()), QStringLiteral("return-lines"))});
    } else {
        rows.push_back({ToveraLanguage::tr("Lines", "السطور"), value(QString::number(listOf(member(*active, "intent"), "lines").size()))});
        // Reason and pack come from the note the controller holds for this id. A return without
        // such a note shows neither row.
        if (const std::optional<ReturnNote> kept = controller.noteOf(text(*active, "id"))) {
            QString reasonText = returnReasonWords(q(kept->reason()), arabic());
            if (kept->note()) reasonText += QStringLiteral(" · ") + q(*kept->note());
            rows.push_back({ToveraLanguage::tr("Reason", "السبب"), selectableValue(reasonText, {}, false)});
            rows.push_back({ToveraLanguage::tr("Pack", "العلبة"), selectableValue(packWords(q(kept->pack())), {}, false)});
        }
        if (quote.is_object()) {
            rows.push_back({ToveraLanguage::tr("Refund now", "المسترد الآن"), value(displayDecimal(qtext(quote, "grand_total")), QStringLiteral("return-refund-now"))});
            rows.push_back({ToveraLanguage::tr("Original tax portion", "حصة الضريبة الأصلية"), value(displayDecimal(qtext(quote, "tax_total")))});
        }
    }
    parts.push_back(new KeyValueRows(rows, 96, 0));
    parts.push_back(refundKv(active, sale));
    if (quote.is_object()) {
        auto* total = new TextView(displayDecimal(qtext(quote, "grand_total")), TvTextStyle{28, QFont::Bold});
        total->setObjectName(QStringLiteral("return-total"));
        total->setTextDirection(moneyDirection());
        total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        parts.push_back(total);
    }
    // One of three blocks is shown. An active return goes before a pending request, and the
    // draft's actions appear when there is neither.
    if (active) {
        parts.push_back(activeActions(*active));
    } else if (view.pendingApproval()) {
        parts.push_back(approvalState(*view.pendingApproval()));
    } else {
        parts.push_back(draftActions(sale));
    }
    // The failure follows the buttons directly and stands before the recovery block, whatever
    // state the panel is in.
    if (QWidget* failed = failureNotice()) parts.push_back(failed);
    parts.push_back(recovery(active));
    parts.push_back(muted(ToveraLanguage::tr("A whole order goes back the way it was paid; anything else is refunded in cash. "
                                             "Recording a refund is not proof from a payment machine.",
                                             "يُرد الطلب كاملًا بنفس طرق دفعه؛ وغير ذلك يُرد نقدًا. تسجيل الرد ليس إثباتًا "
                                             "من ماكينة دفع.")));
    auto* panel = new ToveraPanel(column(parts, 14));
    panel->setObjectName(QStringLiteral("return-refund-panel"));
    return panel;
}

QWidget* PaidReturnScreen::draftActions(const Json* sale) {
    PaidReturnController& controller = inputs_.controller;
    const PaidReturnView& view = *controller.view();
    std::vector<QWidget*> parts;
    const std::vector<Json> list = sale ? listOf(*sale, "payments") : std::vector<Json>{};
    // The choice between account and cash appears only for a sale with an on-account payment. For
    // other sales toAccount_ keeps its value but the page does not show it.
    if (std::any_of(list.begin(), list.end(), [](const Json& p) { return memberIs(p, "credit", "ON_ACCOUNT"); })) {
        auto* choice = row({toggleButton(toAccount_, QStringLiteral("return-to-account"), ToveraLanguage::tr("To the account", "إلى الحساب"),
                                         [this] { toAccount_ = true; render(); }, 150),
                            toggleButton(!toAccount_, QStringLiteral("return-to-money"), ToveraLanguage::tr("In cash", "نقدًا"),
                                         [this] { toAccount_ = false; render(); }, 150)},
                           8, Qt::Alignment());
        parts.push_back(column({subheading(ToveraLanguage::tr("Refund to", "الاسترداد إلى")), choice,
                                muted(ToveraLanguage::tr("To the account lowers what the customer owes, up to what of this sale is still on the account; the rest is paid in cash.",
                                                         "إلى الحساب يخفض ما على العميل، بحد أقصى ما بقي من هذا البيع على الحساب؛ والباقي يُدفع نقدًا."))},
                               8));
    }
    parts.push_back(reasonAndPack());
    // The button needs an idle controller, no active return, no problem code, at least one
    // portion, a reason with a pack check and, where no approval is needed, someone to record the
    // return under. prepare() returns early without portions or recorder, so a press would
    // otherwise seem to do nothing.
    const bool enabled = !controller.busy() && !controller.activeId() && !view.problemCode() &&
                         !controller.draftPortions().empty() && note() && (view.needsApproval() || recorder());
    // Both buttons call the same prepare(), which looks at needsApproval() again at the press.
    // Only the label and the name differ.
    TvButton* go = view.needsApproval()
                       ? button(TvButtonKind::primary, ToveraLanguage::tr("Send for approval · no stock change yet", "إرسال للموافقة · دون تغيير المخزون بعد"),
                                QStringLiteral("return-ask-approval"), [this] { QCoro::Task<void> t = prepare(); Q_UNUSED(t); }, enabled)
                       : button(TvButtonKind::primary, ToveraLanguage::tr("Record return", "تسجيل المرتجع"),
                                QStringLiteral("return-prepare"), [this] { QCoro::Task<void> t = prepare(); Q_UNUSED(t); }, enabled);
    parts.push_back(go);
    parts.push_back(muted(ToveraLanguage::tr("Only paid orders kept on this Main are listed. Recording checks the original lots online, then asks you to confirm the refund.",
                                             "تظهر فقط الطلبات المدفوعة المحفوظة على هذه المحطة الرئيسية. التسجيل يتحقق من التشغيلات الأصلية عبر الاتصال، ثم يطلب تأكيد رد المبلغ.")));
    return column(parts, 12);
}

QWidget* PaidReturnScreen::activeActions(const Json& active) {
    PaidReturnController& controller = inputs_.controller;
    const QString stage = qtext(active, "stage");
    const Json& quote = member(active, "quote");
    // AUTHORIZE_UNKNOWN and STARTED can be executed too, which is how a return that was
    // interrupted gets finished. CANCEL_UNKNOWN keeps the two buttons but leaves only cancelling
    // enabled.
    const bool executable = isOneOf(stage.toStdString(), {"PREPARED", "AUTHORIZED", "AUTHORIZE_UNKNOWN", "STARTED"});
    const bool open = executable || stage == u"CANCEL_UNKNOWN";
    const bool moneyBack = quote.is_object() && moneyRefund(quote) > 0;
    const bool byPayments = memberIs(member(active, "intent"), "refund_method", "ORDER_PAYMENTS");
    std::vector<QWidget*> parts;
    // While recordInOneStep() runs, its dialog asks for the confirmation, so the tick box is
    // hidden here and the two buttons further down as well; the user is not asked twice. With
    // nothing to pay back there is no tick to make.
    if (!recording_ && executable && moneyBack) {
        auto* box = new QCheckBox;
        const QString words = byPayments ? ToveraLanguage::tr("Confirm the refund to each payment method", "تأكيد رد المبلغ إلى كل طريقة دفع")
                                         : ToveraLanguage::tr("Confirm the cash refund for this amount", "تأكيد رد النقد لهذا المبلغ");
        box->setAccessibleName(words);
        box->setObjectName(QStringLiteral("return-confirm-box"));
        box->setChecked(refundConfirmed_);
        box->setEnabled(!controller.busy());
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            refundConfirmed_ = on;
            // The render replaces this very box, so it waits until the box has finished delivering
            // its signal.
            QTimer::singleShot(0, this, [this] { render(); });
        });
        auto* label = new TickWords(words, box);
        label->setObjectName(QStringLiteral("return-confirm-label"));
        auto* confirm = new QWidget;
        auto* line = new QHBoxLayout(confirm);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(box, 0, Qt::AlignTop);
        line->addWidget(label, 1);
        parts.push_back(confirm);
    }
    if (stage == u"COMMITTED_PENDING_UPLOAD") {
        parts.push_back(notice(TvTone::ok, ToveraLanguage::tr("Return recorded", "تم تسجيل المرتجع"),
                               ToveraLanguage::tr("The refund and the stock are recorded on Main. It syncs with the server by itself.",
                                                  "تم تسجيل المبلغ المسترد والمخزون على المحطة الرئيسية. يُزامن مع الخادم تلقائيًا."),
                               QStringLiteral("return-recorded")));
    }
    if (!recording_ && open) {
        // The tick is required only when money goes back; a return whose refund is zero can be
        // recorded without it. Cancelling below asks for neither the tick nor a clear problem
        // code.
        const bool canExecute = !controller.busy() && !controller.view()->problemCode() && executable && (!moneyBack || refundConfirmed_);
        parts.push_back(button(TvButtonKind::primary,
                               stage == u"STARTED" ? ToveraLanguage::tr("Finish the saved return", "إكمال المرتجع المحفوظ")
                                                   : ToveraLanguage::tr("Record refund and restore stock", "تسجيل المسترد واستعادة المخزون"),
                               QStringLiteral("return-execute"),
                               [this] { QCoro::Task<void> t = inputs_.controller.execute(refundConfirmed_); Q_UNUSED(t); }, canExecute));
        parts.push_back(button(TvButtonKind::secondary, ToveraLanguage::tr("Cancel before saving", "إلغاء قبل الحفظ"),
                               QStringLiteral("return-cancel"), [this] { QCoro::Task<void> t = inputs_.controller.cancel(); Q_UNUSED(t); },
                               !controller.busy()));
    }
    // Offered once the return has reached an end stage, the same test that clearResolved() makes
    // before it lets the return go.
    if (PaidReturnController::resolvedStage(stage.toStdString())) {
        parts.push_back(button(TvButtonKind::ghost, ToveraLanguage::tr("New return", "مرتجع جديد"), QStringLiteral("return-new"),
                               [this] {
                                   // The coroutine takes the screen and the flag as parameters
                                   // because parameters are copied into its frame. Captures would
                                   // stay in the lambda object, which is gone as soon as the first
                                   // wait returns control.
                                   [](PaidReturnScreen* screen, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
                                       QCoro::Task<void> clearing = screen->inputs_.controller.clearResolved();
                                       co_await std::move(clearing);
                                       if (!*alive) co_return;
                                       // The reason, pack check and note describe the return just
                                       // closed, so the next draft starts without them. The
                                       // controller has already emptied the portions.
                                       screen->reason_.reset();
                                       screen->pack_.reset();
                                       if (screen->noteField_) screen->noteField_->clear();
                                       screen->render();
                                   }(this, alive_);
                               },
                               !controller.busy()));
    }
    return column(parts, 10);
}

QWidget* PaidReturnScreen::approvalState(const Json& request) {
    PaidReturnController& controller = inputs_.controller;
    const Json& answer = member(request, "answer");
    // A request without an answer has no state. An empty optional equals none of the texts below,
    // so it ends in the last branch together with a state that is not listed.
    const std::optional<std::string> state = text(answer, "state");
    const QString name = qtext(answer, "decided_by_name").trimmed();
    QString headline;
    QString second;
    TvTone tone = TvTone::warn;
    const QString waiting = ToveraLanguage::tr("A user account approves it under Returns. Nothing changes in stock until then.",
                                               "يوافق عليه حساب مستخدم في المرتجعات. لا يتغير المخزون حتى ذلك الحين.");
    if (state == "APPROVED") {
        tone = TvTone::ok;
        headline = name.isEmpty() ? ToveraLanguage::tr("Approved in the user account", "تمت الموافقة في حساب المستخدم")
                                  : ToveraLanguage::tr(QStringLiteral("Approved by ") + name, QStringLiteral("وافق عليه ") + name);
        second = ToveraLanguage::tr("Record it, then hand back the refund.", "سجّله، ثم رُد المبلغ.");
    } else if (state == "REFUSED") {
        tone = TvTone::error;
        headline = name.isEmpty() ? ToveraLanguage::tr("Refused in the user account", "رُفض في حساب المستخدم")
                                  : ToveraLanguage::tr(QStringLiteral("Refused by ") + name, QStringLiteral("رفضه ") + name);
        const std::optional<std::string> reason = text(answer, "reason");
        second = reason ? q(*reason) : ToveraLanguage::tr("Nothing was returned.", "لم يُرجع شيء.");
    } else if (state == "NOT_ACCEPTED") {
        tone = TvTone::error;
        headline = ToveraLanguage::tr("The server did not take this return", "لم يقبل الخادم هذا المرتجع");
        // This one code has its own advice, because the way on leads through the unfinished return
        // and not through a new draft.
        if (memberIs(answer, "code", "RETURN_UNRESOLVED")) {
            second = ToveraLanguage::tr("This order has a return that was not finished. Finish it under Recovery, then start again.",
                                        "لهذا الطلب مرتجع لم يكتمل. أكمله من الاسترداد، ثم ابدأ من جديد.");
        } else {
            const std::optional<std::string> reason = text(answer, "reason");
            const QString language = arabic() ? QStringLiteral("ar") : QStringLiteral("en");
            // The reason given in the answer is shown only if it is in the language on screen. The
            // general advice follows either way, so the notice is not left empty.
            if (reason && qtext(answer, "reason_language") == language) second = q(*reason) + u'\n';
            second += ToveraLanguage::tr("Nothing was returned. Check the order, then start again.", "لم يُرجع شيء. راجع الطلب ثم ابدأ من جديد.");
        }
    } else if (state == "WAITING") {
        headline = ToveraLanguage::tr("Waiting for approval in the user account", "بانتظار الموافقة في حساب المستخدم");
        second = waiting;
    } else {
        headline = ToveraLanguage::tr("Not sent yet · check again when online", "لم يُرسل بعد · تحقق مرة أخرى عند الاتصال");
        second = waiting;
    }
    // The state is part of the banner's name, with ASKING standing for a request that has no
    // state.
    std::vector<QWidget*> parts{notice(tone, headline, second, QStringLiteral("return-approval-") + (state ? q(*state) : QStringLiteral("ASKING")))};
    if (const std::optional<std::string> total = text(member(answer, "quote"), "grand_total")) {
        parts.push_back(new KeyValueRows({{ToveraLanguage::tr("Refund", "المبلغ المسترد"), value(displayDecimal(q(*total)))}}, 96, 0));
    }
    // An approval leads on to recording and a refusal to a new start. In the other cases the user
    // can ask for the answer without waiting for the timer.
    if (state == "APPROVED") {
        parts.push_back(button(TvButtonKind::primary, ToveraLanguage::tr("Record the approved return", "تسجيل المرتجع المعتمد"),
                               QStringLiteral("return-prepare-approved"), [this] { QCoro::Task<void> t = recordApproved(); Q_UNUSED(t); },
                               !controller.busy()));
    } else if (state == "REFUSED" || state == "NOT_ACCEPTED") {
        // Dropping the request also empties the draft in the controller, but the chosen reason and
        // pack check stay.
        parts.push_back(button(TvButtonKind::secondary, ToveraLanguage::tr("Start again", "البدء من جديد"), QStringLiteral("return-drop-approval"),
                               [this] { QCoro::Task<void> t = inputs_.controller.dropApproval(); Q_UNUSED(t); }, !controller.busy()));
    } else {
        parts.push_back(button(TvButtonKind::secondary, ToveraLanguage::tr("Check again", "تحقق مرة أخرى"), QStringLiteral("return-check-approval"),
                               [this] { QCoro::Task<void> t = inputs_.controller.checkApproval(); Q_UNUSED(t); }, !controller.busy()));
    }
    return column(parts, 12);
}

QWidget* PaidReturnScreen::recovery(const Json* active) {
    PaidReturnController& controller = inputs_.controller;
    const PaidReturnView& view = *controller.view();
    std::vector<QWidget*> parts{thinDivider(), subheading(ToveraLanguage::tr("Recovery", "الاسترداد")),
                                muted(ToveraLanguage::tr("If the result of a return is not known, check it here before starting another return for this order.",
                                                         "إذا كانت نتيجة مرتجع غير معروفة، تحقق منها هنا قبل بدء مرتجع آخر لهذا الطلب."))};
    if (active) {
        const QString stage = qtext(*active, "stage");
        // In these two stages the preparation itself is still open, so the button speaks of trying
        // it again and not of a result. The action is recover() in both cases.
        const bool unprepared = stage == u"INTENT_STORED" || stage == u"PREPARE_UNKNOWN";
        parts.push_back(button(TvButtonKind::secondary,
                               unprepared ? ToveraLanguage::tr("Check or try the preparation again", "التحقق من التجهيز أو إعادة محاولته")
                                          : ToveraLanguage::tr("Check the result", "التحقق من النتيجة"),
                               QStringLiteral("return-recover"), [this] { QCoro::Task<void> t = inputs_.controller.recover(); Q_UNUSED(t); },
                               !controller.busy()));
    }
    int position = 0;
    for (const Json& entry : view.returns()) {
        const std::string id = text(entry, "id").value_or("");
        // The active return is skipped before counting, so the others are numbered from 1 without
        // a gap.
        if (controller.activeId() == id) continue;
        ++position;
        QString order = orderWord();
        if (member(entry, "order").is_object()) order = number(member(entry, "order"));
        // The press is enabled even while another return is active. selectOriginal() decides, and
        // it ignores the call as long as that return is unresolved.
        TvButton* open = button(TvButtonKind::ghost, ToveraLanguage::tr("Open this return", "فتح هذا المرتجع"),
                                QStringLiteral("return-open-") + q(id),
                                [this, id] { QCoro::Task<void> t = inputs_.controller.selectOriginal(id); Q_UNUSED(t); }, !controller.busy());
        parts.push_back(column({new TextView(stageWords(qtext(entry, "stage")), TvTextStyle{14, QFont::DemiBold}),
                                muted(ToveraLanguage::tr(QStringLiteral("Return %1 · %2").arg(position).arg(order),
                                                         QStringLiteral("مرتجع %1 · %2").arg(position).arg(order))),
                                row({open}, 0, Qt::AlignLeading)},
                               2));
    }
    return column(parts, 10);
}

QWidget* PaidReturnScreen::activeLinesPanel(const Json& active) {
    const PaidReturnView& view = *inputs_.controller.view();
    const std::string orderId = text(active, "order_id").value_or("");
    const Json* original = nullptr;
    for (const Json& sale : view.sales()) {
        if (memberIs(sale, "id", orderId)) original = &sale;
    }
    // The list holds most sales by their number alone: the return's own copy of its sale has the lines.
    if (!original || listOf(*original, "lines").empty()) {
        // If no copy with lines is found, original keeps the bare list entry or stays null. The
        // order's number can then still show, and the rows fall back to dashes.
        for (const Json& entry : view.returns()) {
            const Json& kept = member(entry, "order");
            if (kept.is_object() && memberIs(kept, "id", orderId) && !listOf(kept, "lines").empty()) original = &kept;
        }
    }
    std::vector<QWidget*> parts{new PanelHeading(ToveraLanguage::tr("Original sale lines", "سطور البيع الأصلية")),
                                new KeyValueRows({{ToveraLanguage::tr("Original paid order", "الطلب المدفوع الأصلي"),
                                                   value(original ? number(*original) : orderWord(), QStringLiteral("return-original-order"))}},
                                                 160, 320)};
    // What goes back is read from the intent. The original sale only adds the name, the sold
    // quantity and the total, so a return can be shown without it.
    const std::vector<Json> intentLines = listOf(member(active, "intent"), "lines");
    if (!intentLines.empty()) {
        std::vector<TvColumn> columns{{ToveraLanguage::tr("Original sale line", "سطر البيع الأصلي"), 300}};
        if (shape_.wideTable) columns.push_back({ToveraLanguage::tr("Lot", "التشغيلة"), 120});
        columns.insert(columns.end(), {{ToveraLanguage::tr("Sold", "المباع"), 90, true},
                                       {ToveraLanguage::tr("Return now", "أرجع الآن"), 150, true},
                                       {ToveraLanguage::tr("Line total", "إجمالي السطر"), 170, true}});
        std::vector<TvTableRow> rows;
        const std::vector<Json> originalLines = original ? listOf(*original, "lines") : std::vector<Json>{};
        for (const Json& intentLine : intentLines) {
            const std::string lineId = text(intentLine, "original_order_line_id").value_or("");
            const Json* found = nullptr;
            int position = 0;
            int at = 0;
            for (const Json& line : originalLines) {
                ++at;
                if (memberIs(line, "id", lineId)) {
                    found = &line;
                    position = at;
                }
            }
            std::vector<QWidget*> cells;
            if (found) {
                const std::vector<Json> allocations = allocationsOf(*original, lineId);
                QString second = unitOf(*found);
                if (!shape_.wideTable && !batchOf(allocations).isEmpty()) second += QStringLiteral(" · ") + batchOf(allocations);
                cells.push_back(column({new TextView(lineTitle(*found, position), TvTextStyle{14, QFont::DemiBold}), muted(second)}, 2));
                if (shape_.wideTable) cells.push_back(new TextView(lots(allocations), TvTextStyle{14}));
                cells.push_back(isolatedText(count(text(*found, "sale_quantity")), TvTextStyle{14}));
            } else {
                auto* missing = new TextView(ToveraLanguage::tr("A line", "سطر"), TvTextStyle{14, QFont::DemiBold});
                missing->setMaxLines(2);
                cells.push_back(missing);
                if (shape_.wideTable) {
                    // Stands in for the unknown lots with as many empty objects as the intent line
                    // has allocations, so lots() can count them: three read as "3 lots", one as "1
                    // lot" and none as a dash.
                    std::vector<Json> bare(listOf(intentLine, "allocations").size(), Json::object());
                    cells.push_back(new TextView(lots(bare), TvTextStyle{14}));
                }
                cells.push_back(isolatedText(QStringLiteral("—"), TvTextStyle{14}));
            }
            const QString back = count(text(intentLine, "sale_quantity"));
            cells.push_back(new StatusChip(back, back == u"0" ? TvTone::neutral : TvTone::info));
            cells.push_back(isolatedText(found ? money(text(*found, "line_total")) : QStringLiteral("—"), TvTextStyle{14}));
            // The rows have no press action and none is marked, because the lines of an active
            // return cannot be changed here.
            rows.push_back({QStringLiteral("return-line-row-") + q(lineId), std::move(cells), false, {}});
        }
        parts.push_back(new TvTable(std::move(columns), std::move(rows)));
    }
    return linesPanelOf(std::move(parts));
}

// Takes a scanned receipt code to its sale as if the order had been picked by hand. The first sale
// whose number matches is used; without a match a warning repeats the scanned text.
void PaidReturnScreen::findScanned(const QString& scanned) {
    const auto& view = inputs_.controller.view();
    const QString code = scanned.trimmed().toLower();
    // An active return fixes the order, so a scan is ignored then, as it is before the first view
    // and for a blank code.
    if (!view || code.isEmpty() || inputs_.controller.activeId()) return;
    for (const Json& sale : view->sales()) {
        if (!matchesReceiptCode(number(sale), code)) continue;
        inputs_.controller.clearDraft();
        // The day moves with the order. Left on another day, choose() would not find the order
        // among that day's sales and would replace it.
        if (dayOf(sale)) day_ = dayOf(sale);
        orderId_ = text(sale, "id");
        lineId_.reset();
        allocationId_.reset();
        render();
        return;
    }
    showSaleNotice(this,
                   ToveraLanguage::tr(QStringLiteral("No paid order ") + scanned.trimmed() + QStringLiteral(" can be returned here."),
                                      QStringLiteral("لا يوجد طلب مدفوع ") + scanned.trimmed() + QStringLiteral(" يمكن إرجاعه هنا.")),
                   QStringLiteral("return-scan-missing"), TvTone::warn);
}

// Both main buttons end here. Where approval is needed the draft is sent as a request and the
// method is done; otherwise the return is prepared, confirmed and recorded in one run.
QCoro::Task<void> PaidReturnScreen::prepare() {
    PaidReturnController& controller = inputs_.controller;
    const auto& view = controller.view();
    const Json* sale = chosenSale();
    const std::vector<ReturnDraftPortion> portions = controller.draftPortions();
    // The buttons were built from an earlier state, so the conditions are checked again at the
    // press.
    if (!view || !sale || portions.empty()) co_return;
    const std::optional<ReturnNote> kept = note();
    std::optional<Json> wire;
    if (kept) wire = kept->wire();
    // The id, note and lines are copied out of the view before the first wait, because a refresh
    // replaces the view and the sale pointer with it.
    const std::string orderId = stringField(*sale, "id");
    if (view->needsApproval()) {
        std::vector<Json> lines;
        const std::vector<Json> saleLines = listOf(*sale, "lines");
        for (const ReturnDraftPortion& portion : portions) {
            // The descriptive members start as null and are filled from the sale where the line
            // and the lot are found, so the request has the same members for each portion.
            Json line{{"name", nullptr}, {"quantity", portion.quantity}, {"unit", nullptr}, {"batch", nullptr}, {"expiry", nullptr}};
            int position = 0;
            for (const Json& saleLine : saleLines) {
                ++position;
                if (!memberIs(saleLine, "id", portion.orderLineId)) continue;
                const std::optional<std::string> name = text(saleLine, "name");
                // A missing or blank name is replaced by the line's position in the sale, in the
                // language of the screen.
                line["name"] = name && !QString::fromStdString(*name).trimmed().isEmpty()
                                   ? *name
                                   : (arabic() ? QStringLiteral("السطر %1") : QStringLiteral("Line %1")).arg(position).toStdString();
                // The false stands where the page's own labels pass arabic(), so the unit in the
                // request does not follow the screen's language.
                line["unit"] = unitCountWord(q(portion.quantity), false, qtext(saleLine, "sale_unit_code_snapshot"), unitName(saleLine)).toStdString();
            }
            for (const Json& lot : listOf(*sale, "allocations")) {
                if (!memberIs(lot, "id", portion.saleAllocationId)) continue;
                line["batch"] = member(lot, "batch_number");
                line["expiry"] = member(lot, "expiry");
            }
            lines.push_back(std::move(line));
        }
        const std::optional<std::string> orderNumber = text(member(*sale, "order"), "order_number");
        QCoro::Task<void> asking = controller.requestApproval(
            ReturnDraft(toAccount_, orderId, "00000000-0000-4000-8000-000000000000", portions, wire), std::move(lines), orderNumber);
        co_await std::move(asking);
        co_return;
    }
    const std::optional<std::string> by = recorder();
    if (!by) co_return;
    const ReturnDraft draft(toAccount_, orderId, *by, portions, wire);
    // Preparing and confirming form one step, so recording_ stays set across both and the buttons
    // of activeActions() do not appear between them.
    QCoro::Task<void> recordingTask = recordInOneStep([this, draft, kept]() -> QCoro::Task<void> {
        auto preparing = inputs_.controller.prepare(draft, kept);
        co_await std::move(preparing);
        QCoro::Task<void> confirming = confirmAndRecord();
        co_await std::move(confirming);
    });
    co_await std::move(recordingTask);
}

// Sets recording_ for as long as the step lasts and renders at both ends, so the page hides and
// then shows its own confirm controls.
QCoro::Task<void> PaidReturnScreen::recordInOneStep(std::function<QCoro::Task<void>()> step) {
    const std::shared_ptr<bool> alive = alive_;
    recording_ = true;
    render();
    // An exception is held back until the flag has been reset, since otherwise the page would stay
    // without its buttons. It is then passed on to the caller.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> stepping = step();
        co_await std::move(stepping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        recording_ = false;
        render();
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> PaidReturnScreen::recordApproved() {
    // Taken before the first wait, so later edits do not change it. Without a reason and a pack
    // check there is no note, and the approved return is recorded all the same.
    const std::optional<ReturnNote> kept = note();
    QCoro::Task<void> recordingTask = recordInOneStep([this, kept]() -> QCoro::Task<void> {
        auto preparing = inputs_.controller.prepareApproved(kept);
        co_await std::move(preparing);
        QCoro::Task<void> confirming = confirmAndRecord();
        co_await std::move(confirming);
    });
    co_await std::move(recordingTask);
}

// Asks for the refund and executes the active return. It expects that a prepare step has just
// finished, and looks at the controller for the outcome.
QCoro::Task<void> PaidReturnScreen::confirmAndRecord() {
    const std::shared_ptr<bool> alive = alive_;
    PaidReturnController& controller = inputs_.controller;
    const Json* active = controller.activeReturn();
    // The controller keeps a failed preparation in failure() and does not throw it, so this test
    // is what stops the dialog from opening after one.
    if (!*alive || controller.failure() || !active) co_return;
    const std::string stage = text(*active, "stage").value_or("");
    // A return in any other stage is left to the page's own buttons, which know how to finish,
    // cancel or check it.
    if (stage != "PREPARED" && stage != "AUTHORIZED") co_return;
    const Json& quote = member(*active, "quote");
    // Everything the dialog shows is worked out before the wait. A refresh may replace the view
    // while the dialog is open, and the active pointer is not used after it.
    const BigInteger back = quote.is_object() ? moneyRefund(quote) : BigInteger(0);
    const QString amount = shownMoney(back);
    QString message;
    if (back <= 0) {
        message = ToveraLanguage::tr("No money goes back for this return.", "لا يُرد أي مبلغ لهذا المرتجع.");
    } else if (memberIs(member(*active, "intent"), "refund_method", "ORDER_PAYMENTS")) {
        message = ToveraLanguage::tr(QStringLiteral("Hand back %1 the way the order was paid.").arg(amount),
                                     QStringLiteral("رد %1 بنفس طرق دفع الطلب.").arg(amount));
    } else {
        message = ToveraLanguage::tr(QStringLiteral("Hand back %1 in cash.").arg(amount), QStringLiteral("رد %1 نقدًا.").arg(amount));
    }
    QCoro::Task<bool> asking = showTvConfirm(this, TvConfirm{.title = ToveraLanguage::tr("Record this return?", "تسجيل هذا المرتجع؟"),
                                                            .message = message,
                                                            .confirmLabel = ToveraLanguage::tr("Record return", "تسجيل المرتجع"),
                                                            .confirmKey = QStringLiteral("return-confirm-record"),
                                                            .cancelLabel = ToveraLanguage::tr("Not now", "ليس الآن"),
                                                            .cancelKey = QStringLiteral("return-confirm-cancel"),
                                                            .confirmStyle = actionStyle(TvButtonKind::primary),
                                                            .messageStyle = TvTextStyle{15},
                                                            .key = QStringLiteral("return-confirm-refund")});
    const bool confirmed = co_await std::move(asking);
    // Declining leaves the return prepared. Once recording_ is reset, activeActions() offers its
    // tick box and buttons, so it can still be recorded or cancelled.
    if (!*alive || !confirmed) co_return;
    // The yes given in the dialog serves as the cash confirmation, and it is false when no money
    // goes back. Should a reload be running at this moment, execute() queues the refund and does
    // not drop it.
    auto executing = inputs_.controller.execute(back > 0);
    co_await std::move(executing);
}

// choose() calls this on each render with a pending request, so the check for an existing timer
// keeps it to one. The timer is not stopped when the answer comes; its ticks just find nothing to
// do and serve a later request again.
void PaidReturnScreen::watchApproval() {
    if (approvalTimer_) return;
    approvalTimer_ = inputs_.scheduler.every(kApprovalPeriod, [this] {
        PaidReturnController& controller = inputs_.controller;
        const auto& view = controller.view();
        if (controller.busy() || !view || !view->pendingApproval()) return;
        const Json& answer = member(*view->pendingApproval(), "answer");
        // A missing answer is still worth asking for, as is one in the state WAITING. With another
        // state the request is decided and waits for the user.
        if (answer.is_object() && !memberIs(answer, "state", "WAITING")) return;
        QCoro::Task<void> checking = controller.checkApproval();
        Q_UNUSED(checking);
    });
}

// Reloads while a committed return waits for its upload, so its stage on the page moves on without
// a press. When no return is in that stage, or no view has been read yet, the tick does nothing.
void PaidReturnScreen::onRefreshTick() {
    PaidReturnController& controller = inputs_.controller;
    const auto& view = controller.view();
    if (controller.busy() || !view) return;
    const bool waiting = std::any_of(view->returns().begin(), view->returns().end(),
                                     [](const Json& entry) { return memberIs(entry, "stage", "COMMITTED_PENDING_UPLOAD"); });
    if (!waiting) return;
    QCoro::Task<void> loading = controller.load();
    Q_UNUSED(loading);
}

}  // namespace tovera
