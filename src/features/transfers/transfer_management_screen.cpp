/*
 * Draws the transfer management page of a login and turns clicks into calls on the controller,
 * which holds the data and decides which actions are open. The controller's changed signal leads
 * to render(), which saves the focus and has draw() rebuild the outer frame only when its shape
 * changes, then refill the slots inside it. Typed text and choices live in state_, and the list,
 * the allocations view and the release box are made once, so these outlast redraws. They have to
 * be taken back from the old content before new content replaces it. Most handlers that would
 * redraw from inside a control's own signal wait for the next event loop pass.
 */
#include "features/transfers/transfer_management_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "features/auth/user_account_parts.h"
#include "features/transfers/transfer_allocations_view.h"
#include "features/transfers/transfer_list_view.h"
#include "features/transfers/transfer_management_controller.h"
#include "features/transfers/transfer_request_panels.h"
#include "features/transfers/transfer_words.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/text.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/content_width_combo_box.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/held_slot.h"
#include "ui/layout_helpers.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

// The chooser's list names each transfer with its state; the box, in its narrow column, shows the number alone.
constexpr int kListedRole = Qt::UserRole + 1;

// Qt's combo box paints its closed box from the display role and uses the item delegate for the
// popup list, so replacing the text here changes the list without touching the box.
class ListedWithStateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills the option from the display role, so it has to run first or it would
    // overwrite the text set after it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // An item without this role gives an empty string and would show as a blank row, so
        // whoever fills the box must set it on each item.
        option->text = index.data(kListedRole).toString();
    }
};

using L = ToveraLanguage;
using transfer_words::member;

constexpr std::string_view kLogTag = "transfer_management_screen";
// Weights of the two columns, not pixels. With the 24 pixel gap, a content width of 1232 leaves
// 1208 to share, which gives exactly 860 and 348.
constexpr int kMainFlex = 860;
constexpr int kSideFlex = 348;
constexpr int kPanelGap = 24;
// Compared with the width of the main column rather than of the window, so a wide page with two
// columns can still get the narrow list.
constexpr int kNarrowTableBelow = 560;
const QString kDot = QStringLiteral(" · ");
const QString kArrow = QStringLiteral(" → ");

QString text(const std::string& value) { return QString::fromStdString(value); }

// Used to compare branch and transfer identifiers regardless of letter case. Both sides of a
// comparison have to go through it.
std::string lowered(const std::string& value) { return text(value).toLower().toStdString(); }

// Lays the widgets side by side at their own width. The stretch takes up the spare room: after the
// widgets it keeps them at the leading edge, before them it pushes them to the far edge.
QWidget* row(std::vector<QWidget*> widgets, int spacing = 12, bool stretchFirst = false) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (stretchFirst) layout->addStretch(1);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    if (!stretchFirst) layout->addStretch(1);
    return holder;
}

// The enabled state is fixed when the button is built and follows the controller only because a
// change redraws the page. The key becomes the object name, by which render() finds the successor
// of a button that had the focus.
TvButton* actionButton(const QString& label, const QString& key, TvButtonKind kind, bool enabled,
                       std::function<void()> onClick) {
    auto* button = new TvButton(transferAction(kind), label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    // The button is also the context of the connection, so the handler goes away together with the
    // button.
    QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    return button;
}

// Like actionButton(), but for an action that returns a task to wait for. A disabled button is
// made by handing over an empty action instead of the real one.
BusyButton* busyAction(const QString& label, const QString& key, TvButtonKind kind, bool enabled,
                       BusyButton::Action action, int height = 44) {
    auto* button = new BusyButton(label, kind, enabled ? std::move(action) : BusyButton::Action());
    button->setButtonKey(key);
    button->setButtonStyle(transferAction(kind, height));
    return button;
}

QWidget* progressLine(const QString& key) {
    auto* track = new QWidget;
    track->setFixedHeight(2);
    auto* progress = new BusyBar(track, true);
    progress->setBarKey(key);
    return progress;
}

// An empty key leaves the chip without an object name.
StatusChip* chip(const std::pair<QString, TvTone>& status, const QString& key = {}) {
    auto* shown = new StatusChip(status.first, status.second);
    if (!key.isEmpty()) shown->setObjectName(key);
    return shown;
}

// Gives none when the id is absent or is not a string. Callers skip such an allocation, since
// without an id it can be neither released nor received.
std::optional<std::string> idOf(const Json& map) {
    const Json* id = member(map, "id");
    return id && id->is_string() ? std::optional(id->get<std::string>()) : std::nullopt;
}

}  // namespace

TransferManagementScreen::TransferManagementScreen(TransferManagementController& controller,
                                                   std::function<void()> onActivity,
                                                   std::optional<std::string> warehouseId, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      onActivity_(std::move(onActivity)),
      warehouseId_(std::move(warehouseId)),
      state_(this, warehouseId_),
      panels_(std::make_unique<TransferRequestPanels>(*this)),
      layout_(new QVBoxLayout(this)),
      listModel_(new TransferListModel(this)),
      list_(new TransferListView(*listModel_, this)),
      allocationsModel_(new TransferAllocationsModel(this)),
      allocations_(new TransferAllocationsView(*allocationsModel_, this)),
      releaseBox_(new QComboBox(this)) {
    // The kept views start out hidden with the screen as parent. They become visible once a draw
    // has put them into a panel and shown them explicitly.
    setObjectName(QStringLiteral("transfer-management-screen"));
    layout_->setContentsMargins(0, 0, 0, 0);
    list_->hide();
    allocations_->hide();
    releaseBox_->hide();
    releaseBox_->setObjectName(QStringLiteral("transfer-release-allocation"));
    releaseBox_->setMinimumHeight(44);
    // Sizing by a minimum of eight characters instead of the longest entry keeps a long allocation
    // text from widening the side column.
    releaseBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    releaseBox_->setMinimumContentsLength(8);
    // The activated signal comes from a choice by the user, not from setCurrentIndex(), so
    // restoring the selection during a redraw does not trigger another redraw.
    connect(releaseBox_, &QComboBox::activated, this, [this](int index) {
        state_.releaseAllocation = releaseBox_->itemData(index).toString().toStdString();
        // Drawing moves this box to another parent, so it waits until the box has finished
        // handling its own signal.
        QTimer::singleShot(0, this, &TransferManagementScreen::render);
    });
    // The busy check is made again at the tap, whatever the list was last told about being
    // tappable.
    connect(list_, &TransferListView::tapped, this, [this](const std::string& id) {
        if (!controller_.busy()) openTransfer(id);
    });
    connect(&controller_, &TransferManagementController::changed, this, &TransferManagementScreen::render);
    // Clearing the remembered shape makes the next draw rebuild the frame, because an empty
    // optional differs from any shape. Without that, titles and other frame parts would keep the
    // old language or look.
    onLookChanged(this, [this] {
        frame_.reset();
        render();
    });
    // The page is drawn once from whatever the controller already holds. The loads start on the
    // next event loop pass, after the constructor has returned, and their results arrive through
    // the changed signal.
    render();
    const QPointer<TransferManagementScreen> shown(this);
    QTimer::singleShot(0, this, [this, shown] {
        if (!shown) return;
        controller_.load();
        // Neither load is awaited. The transfer list may load beside the journal, and
        // openByItself() later waits until both are there.
        controller_.loadTransfers();
    });
}

// Defined here because deleting the panels through their unique pointer needs the complete type,
// which this file includes.
TransferManagementScreen::~TransferManagementScreen() = default;

// ---- Page state operations ----

void TransferManagementScreen::openTransfer(const std::string& id) {
    // The selection is recorded before the read starts, so redraws during the read already mark
    // the chosen row and openByItself() sees that a transfer was chosen.
    state_.selectedTransferId = id;
    controller_.read(id);
}

// Sends the warehouse receipt and empties the input fields only once the journal holds a newly
// confirmed one. After a refusal or an unclear outcome the typed values stay, so the user can try
// again without typing them a second time.
QCoro::Task<void> TransferManagementScreen::receive() {
    if (!controller_.detail()) co_return;
    // The screen can be destroyed while the receipt is on its way, and the coroutine would then
    // resume with a dangling this.
    const QPointer<TransferManagementScreen> shown(this);
    QSet<QString> noted;
    // Remembers the identifiers present before sending. If the history holds a and b, and
    // afterwards a, b and a confirmed receipt c, only c counts as the outcome of this call.
    for (const StoredTransferIntent& entry : controller_.history()) noted.insert(text(entry.id()));
    std::optional<std::vector<std::pair<std::string, std::string>>> lines;
    // Leaving the optional empty asks for everything that remains. Partial mode fills it even when
    // no quantity was typed, so an empty list goes to the controller rather than a request for the
    // full remainder.
    if (state_.partialReceipt) {
        const TransferDetailUnits units(controller_.detail());
        lines.emplace();
        for (const Json& allocation : controller_.detail()->allocations()) {
            const std::optional<std::string> id = idOf(allocation);
            if (!id) continue;
            const auto field = state_.receiveQuantities.find(*id);
            // A blank field leaves its allocation out of the receipt instead of sending a zero for
            // it.
            if (field == state_.receiveQuantities.end() || !field->second || isBlankText(field->second->text())) continue;
            // The user types in the unit named on the field's label, while the controller expects
            // base quantities.
            lines->emplace_back(*id, units.toBase(*id, field->second->text()));
        }
    }
    const std::string number = state_.receiptNumberText->text().toStdString();
    QCoro::Task<void> receiving = controller_.receive(std::move(lines), number);
    co_await std::move(receiving);
    // From here on members are used again, so this check has to come directly after the wait.
    if (!shown) co_return;
    for (const StoredTransferIntent& entry : controller_.history()) {
        // Kind, state and identifier must all match. An older receipt, or a new one that is not
        // confirmed, leaves the fields as they are.
        if (entry.kind() == "WAREHOUSE_RECEIVE" && entry.state() == "CONFIRMED" && !noted.contains(text(entry.id()))) {
            state_.receiptNumberText->clear();
            for (const auto& [id, field] : state_.receiveQuantities) {
                if (field) field->clear();
            }
            break;
        }
    }
}

// Names the step this warehouse has to take next, or none. The source side waits for approval on
// DRAFT and for dispatch on APPROVED; the destination side waits for receipt on IN_TRANSIT and
// PARTIALLY_RECEIVED. An APPROVED transfer is thus waiting for its source but not for its
// destination. Without a warehouse nothing waits.
std::optional<QString> TransferManagementScreen::waitsFor(const TransferListItem& row) const {
    if (!warehouseId_) return std::nullopt;
    const std::string warehouse = lowered(*warehouseId_);
    const std::string& status = row.status();
    if (lowered(row.sourceBranchId()) == warehouse) {
        if (status == "DRAFT") return L::tr(QStringLiteral("Waiting for approval"), QStringLiteral("بانتظار الاعتماد"));
        if (status == "APPROVED") return L::tr(QStringLiteral("Waiting for dispatch"), QStringLiteral("بانتظار الإرسال"));
        // A transfer leaving this warehouse is settled here, whatever its destination is. In
        // transit it waits for the other side, so it gets no label.
        return std::nullopt;
    }
    if (lowered(row.destinationBranchId()) == warehouse && (status == "IN_TRANSIT" || status == "PARTIALLY_RECEIVED")) {
        return L::tr(QStringLiteral("Waiting for receipt"), QStringLiteral("بانتظار الاستلام"));
    }
    return std::nullopt;
}

// Prefers the name that came with the transfer, then the name of a branch the controller knows,
// and last a general word, so a route never shows a raw identifier.
QString TransferManagementScreen::place(const std::optional<std::string>& name, const std::string& id) const {
    if (name) return text(*name);
    if (const std::optional<OwnerBranch> branch = controller_.branch(id)) return text(branch->name());
    return L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع"));
}

QString TransferManagementScreen::routeOf(const TransferListItem& row) const {
    return place(row.sourceBranchName(), row.sourceBranchId()) + kArrow +
           place(row.destinationBranchName(), row.destinationBranchId());
}

// Builds the chooser's entries from two sources: confirmed creations in the journal that the
// loaded list does not contain yet, then the list itself. A request made a moment ago can
// therefore be opened before the list is refreshed.
std::vector<TransferManagementScreen::Choice> TransferManagementScreen::choices() const {
    std::vector<Choice> made;
    QSet<QString> seen;
    for (const TransferListItem& row : controller_.transfers()) seen.insert(text(row.id()));
    const std::vector<StoredTransferIntent>& history = controller_.history();
    // Walks the journal from its end, so the entries recorded last come first.
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        // The identifier of the new transfer is in the response to the creation, so an entry
        // without a stored response has nothing to open.
        if (entry->kind() != "CREATE" || entry->state() != "CONFIRMED" || !entry->rawResponse()) continue;
        std::string id;
        Json request;
        // One journal entry that cannot be decoded is logged and skipped, and the chooser still
        // offers the others.
        try {
            const Json response = syncObject(*entry->rawResponse());
            const Json* given = member(response, "id");
            if (given && given->is_string()) id = lowered(given->get<std::string>());
            request = syncObject(entry->rawRequest());
        } catch (...) {
            logFailure(kLogTag, std::current_exception());
            continue;
        }
        // Drops an entry that has no identifier, that the loaded list covers, or that an earlier
        // journal entry already added.
        if (id.empty() || seen.contains(text(id))) continue;
        seen.insert(text(id));
        const Json* number = member(request, "request_number");
        const bool named = number && number->is_string() && !isBlankText(text(number->get<std::string>()));
        // The stored request holds branch identifiers but no names are taken from it, so the name
        // goes in as none and place() looks the branch up. A missing identifier is looked up as an
        // empty one.
        const auto branchPlace = [&](const char* key) {
            const Json* branchId = member(request, key);
            return place(std::nullopt, branchId && branchId->is_string() ? branchId->get<std::string>() : std::string());
        };
        // The words for the state are fixed here, because the entry is built from the creation
        // alone and knows nothing of later steps.
        made.push_back({id, named ? text(number->get<std::string>()) : L::tr(QStringLiteral("Transfer"), QStringLiteral("تحويل")),
                        branchPlace("source_branch_id") + kArrow + branchPlace("destination_branch_id"),
                        L::tr(QStringLiteral("Requested"), QStringLiteral("مطلوب"))});
    }
    for (const TransferListItem& row : controller_.transfers()) {
        const QString number = isBlankText(text(row.requestNumber()))
                                   ? L::tr(QStringLiteral("Transfer"), QStringLiteral("تحويل"))
                                   : text(row.requestNumber());
        made.push_back({row.id(), number, routeOf(row), transfer_words::statusOf(row.status()).first});
    }
    // The open transfer was read after the list: its status is the newer one.
    if (const std::optional<StockTransferDetail>& detail = controller_.detail()) {
        for (Choice& entry : made) {
            if (lowered(entry.id) == lowered(detail->id())) entry.status = transfer_words::statusOf(detail->status()).first;
        }
    }
    return made;
}

// ---- Drawing ----

void TransferManagementScreen::keepViews() {
    // Hands the long-lived views back to the screen. A Qt parent deletes its children, so a view
    // still inside old content would be deleted along with it. It also hides them, which is why
    // each one has to be shown again after a panel has taken it.
    for (QWidget* kept : {static_cast<QWidget*>(list_), static_cast<QWidget*>(allocations_),
                          static_cast<QWidget*>(releaseBox_)}) {
        kept->hide();
        kept->setParent(this);
    }
}

void TransferManagementScreen::render() {
    // The redraw replaces or disables the control in focus; had the focus gone on to the next control (Source),
    // the page would scroll to it. The screen holds it meanwhile, and the control of the same key takes it back.
    QWidget* focused = QApplication::focusWidget();
    // Focus inside the page is remembered by object name, and focus elsewhere clears the memory.
    // When the screen itself holds the focus, an earlier redraw has not given it back yet, so the
    // key is kept and two redraws in a row do not lose the user's place.
    if (focused != nullptr && focused != this && isAncestorOf(focused)) focusKey_ = focused->objectName();
    else if (focused != this) focusKey_.clear();
    if (!focusKey_.isEmpty()) setFocus(Qt::OtherFocusReason);
    draw();
    if (focusKey_.isEmpty()) return;
    // Once the new controls are laid out and shown.
    QMetaObject::invokeMethod(this, [self = QPointer<TransferManagementScreen>(this)] {
        // If the user has moved the focus elsewhere in the meantime, it is left there.
        if (!self || QApplication::focusWidget() != self.data()) return;
        // More than one widget can carry the name, for example when a replaced control has not
        // been deleted yet, so the first one that is visible and enabled takes the focus.
        for (QWidget* control : self->findChildren<QWidget*>(self->focusKey_)) {
            if (control->isVisible() && control->isEnabled()) return control->setFocus(Qt::OtherFocusReason);
        }
    }, Qt::QueuedConnection);
}

// One full pass over the page: take back what must survive, settle the shape of the frame, fill
// its slots, and last consider opening a transfer. The slots belong to the frame, so they can be
// filled only after buildFrame() had its chance to replace them.
void TransferManagementScreen::draw() {
    state_.takeBackFields(this);
    keepViews();
    const std::optional<std::string>& code = controller_.problemCode();
    // A line refused before it was sent shows beside Add line, not here.
    std::optional<QString> failure;
    if (code) failure = transfer_words::error(*code, controller_.problem());
    // Whether there is a notice is part of the shape, its text is not. A failure appearing or
    // going away rebuilds the frame, while a different failure only refills the notice slot.
    const FrameShape shape{.requesting = state_.requesting, .notices = failure.has_value()};
    if (frame_ != shape) buildFrame(shape);
    // The slot exists here because the shape was built from the same condition, so notices_ is
    // null only when there is no failure.
    if (failure) notices_->hold(userFailure(*failure, QStringLiteral("transfer-failure")));
    toolbar_->hold(state_.requesting ? panels_->routeRow() : listToolbar());
    // The cast holds because buildFrame() puts nothing but a PageBody in this place, and it has
    // run by now: on the first draw the remembered shape is empty.
    static_cast<PageBody*>(body_)->setBusy(controller_.busy());
    // Does nothing while the page has not asked for its content yet. In that case content() does
    // the filling.
    fillContent();
    // Comes last, after the page shows the current state, and not in request mode, where opening a
    // transfer unasked would disturb the user.
    if (!state_.requesting) openByItself();
}

// Replaces the whole page body for a new shape. The shape is stored first, so draws that follow
// with the same shape go straight to filling the slots.
void TransferManagementScreen::buildFrame(FrameShape shape) {
    frame_ = shape;
    PageBodySetup setup;
    if (shape.requesting) {
        setup.title = L::tr(QStringLiteral("Request transfer"), QStringLiteral("طلب تحويل"));
        setup.subtitle = L::tr(QStringLiteral("Build the request line by line. Nothing moves until the source approves "
                                              "and dispatches."),
                               QStringLiteral("أنشئ الطلب سطرًا سطرًا. لا شيء يتحرك حتى يعتمد المصدر ويرسل."));
    } else {
        setup.title = L::tr(QStringLiteral("Transfers"), QStringLiteral("التحويلات"));
        setup.subtitle = L::tr(QStringLiteral("Approve, dispatch and receive the transfers of this warehouse."),
                               QStringLiteral("اعتمد وأرسل واستلم تحويلات هذا المخزن."));
    }
    // Without a failure the pointer is reset to null rather than left on the slot of the previous
    // frame, which goes away with the old body.
    notices_ = shape.notices ? new HeldSlot : nullptr;
    if (notices_) setup.notices.push_back(notices_);
    toolbar_ = new HeldSlot;
    setup.toolbar = toolbar_;
    setup.titleKey = QStringLiteral("transfer-management-title");
    setup.busy = controller_.busy();
    // The old columns go with the old body. Null makes fillContent() wait until the callback below
    // has made new ones.
    content_ = nullptr;
    // The page passes in the size it has for the content. The columns are built from that size,
    // since their widths depend on it.
    setup.content = [this](PageContentSize size) { return content(size); };
    rebuildPage(layout_, body_, new PageBody(std::move(setup)));
}

QWidget* TransferManagementScreen::content(PageContentSize size) {
    // The kept views leave the content about to go before the new one takes them.
    state_.takeBackFields(this);
    keepViews();
    // The size is stored before filling, because fillContent() computes the column widths from it.
    size_ = size;
    columns_ = new HeldSlot;
    // Watches the slot itself, so later width changes reach eventFilter() without the page
    // building the content again.
    columns_->installEventFilter(this);
    content_ = columns_;
    fillContent();
    return columns_;
}

// Redraws when the content's width changes. It passes the event on in each case, so the slot still
// handles its own resize.
bool TransferManagementScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) {
        const int width = static_cast<QResizeEvent*>(event)->size().width();
        // A change in height alone is ignored. Filling the columns can itself change their height,
        // and reacting to that could set off one redraw after another.
        if (width != size_.width) {
            size_.width = width;
            // Several resizes before the timer fires share one redraw. Going from 900 to 880 and
            // then 860 in one go draws once, at 860, since the width is updated each time.
            if (!redrawQueued_) {
                redrawQueued_ = true;
                // The redraw is put off because it would replace the contents of the slot while
                // that slot is still being resized.
                QTimer::singleShot(0, this, [this] {
                    // Cleared before drawing, so a width change caused by the redraw can queue the
                    // next one.
                    redrawQueued_ = false;
                    render();
                });
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TransferManagementScreen::fillContent() {
    if (!content_) return;
    // Multiplies before dividing, as whole-number division of the weights alone would give zero. A
    // width of 1000 leaves 976 after the gap, and 976 * 860 / 1208 gives 694. When the columns are
    // stacked, the main one gets the full width.
    const int mainWidth =
        size_.wide ? (size_.width - kPanelGap) * kMainFlex / (kMainFlex + kSideFlex) : size_.width;
    // Both modes show the detail panel. The list stands beside it here; in request mode the panel
    // for adding lines takes that place and the detail moves below the confirmation.
    if (!state_.requesting) {
        QWidget* transfers = transfersPanel(mainWidth);
        columns_->hold(panelColumns({{kMainFlex, transfers}, {kSideFlex, detailPanel()}}, size_.wide, 0));
        return;
    }
    // One under the other, each measured at its width as it grows: a box layout kept the detail's height from
    // before a transfer was opened and squeezed the chooser to a sliver.
    QWidget* side = panelColumns({{1, panels_->confirmPanel()}, {1, detailPanel()}}, false, 0);
    columns_->hold(panelColumns({{kMainFlex, panels_->addLinePanel(mainWidth)}, {kSideFlex, side}}, size_.wide, 0));
}

// Built anew on each draw, so the pressed toggle and the state of the refresh button match the
// current values.
QWidget* TransferManagementScreen::listToolbar() {
    auto* waiting = toggleButton(state_.waitingOnly, QStringLiteral("warehouse-transfers-waiting"),
                                 L::tr(QStringLiteral("Waiting"), QStringLiteral("بانتظار")),
                                 [this] { state_.waitingOnly = true; render(); }, 120);
    auto* all = toggleButton(!state_.waitingOnly, QStringLiteral("warehouse-transfers-all"),
                             L::tr(QStringLiteral("All"), QStringLiteral("الكل")),
                             [this] { state_.waitingOnly = false; render(); }, 120);
    // Depends on the list load alone, not on the controller being busy, because loading the list
    // may run beside any other action.
    auto* refresh = actionButton(L::tr(QStringLiteral("Refresh list"), QStringLiteral("تحديث القائمة")),
                                 QStringLiteral("transfer-list-refresh"), TvButtonKind::secondary,
                                 !controller_.loadingTransfers(), [this] { controller_.loadTransfers(); });
    auto* activity = actionButton(L::tr(QStringLiteral("Transfer activity"), QStringLiteral("سجل التحويلات")),
                                  QStringLiteral("transfer-activity"), TvButtonKind::secondary, true,
                                  [this] { onActivity_(); });
    auto* request = actionButton(L::tr(QStringLiteral("Request transfer"), QStringLiteral("طلب تحويل")),
                                 QStringLiteral("warehouse-request-transfer"), TvButtonKind::primary, true, [this] {
                                     // This changes the shape of the frame, so the render that
                                     // follows rebuilds the title, toolbar and content for the
                                     // request.
                                     state_.requesting = true;
                                     render();
                                 });
    return transferButtonRow({waiting, all, refresh, activity, request});
}

QWidget* TransferManagementScreen::transfersPanel(int width) {
    // These pointers lead into the controller's own list. They are used up before this method
    // returns and must not be kept, as a later load can replace the items.
    std::vector<const TransferListItem*> shown;
    for (const TransferListItem& item : controller_.transfers()) {
        if (!state_.waitingOnly || waitsFor(item)) shown.push_back(&item);
    }
    std::vector<QWidget*> children;
    // Loading takes precedence over failure, and failure over the empty message. Rows already
    // present stay visible under the progress line or the failure text, because the list is added
    // by its own condition below.
    if (controller_.loadingTransfers()) {
        children.push_back(progressLine(QStringLiteral("warehouse-transfers-progress")));
    } else if (controller_.transfersFailed()) {
        children.push_back(userMuted(L::tr(QStringLiteral("The transfer list could not be loaded. Refresh the list to "
                                                          "try again."),
                                           QStringLiteral("تعذر تحميل قائمة التحويلات. حدّث القائمة للمحاولة مجددًا.")),
                                     QStringLiteral("warehouse-transfers-failed")));
    } else if (shown.empty()) {
        children.push_back(userMuted(state_.waitingOnly
                                         ? L::tr(QStringLiteral("Nothing is waiting for this warehouse."),
                                                 QStringLiteral("لا شيء بانتظار هذا المخزن."))
                                         : L::tr(QStringLiteral("No transfers yet."), QStringLiteral("لا توجد تحويلات بعد.")),
                                     QStringLiteral("warehouse-transfers-empty")));
    }
    std::vector<TransferListModel::Row> rows;
    for (const TransferListItem* item : shown) {
        const std::optional<QString> waits = waitsFor(*item);
        // A step this warehouse has to take replaces the general status and gets the warning tone,
        // so the same transfer can read differently for its source and its destination.
        const auto [state, tone] = waits ? std::pair{*waits, TvTone::warn} : transfer_words::statusOf(item->status());
        rows.push_back({.id = item->id(),
                        .number = isBlankText(text(item->requestNumber()))
                                      ? L::tr(QStringLiteral("Transfer"), QStringLiteral("تحويل"))
                                      : text(item->requestNumber()),
                        .day = transfer_words::creationDay(item->createdAt()),
                        .route = routeOf(*item),
                        .state = state,
                        .tone = tone,
                        .selected = state_.selectedTransferId == item->id()});
    }
    // The view and its model are kept and only the rows change, instead of making a new list on
    // each draw.
    listModel_->setRows(std::move(rows));
    list_->setNarrow(width < kNarrowTableBelow);
    list_->setTappable(!controller_.busy());
    std::vector<QWidget*> flush;
    // With no rows the view is not given to the panel and stays hidden under the screen.
    if (!shown.empty()) flush.push_back(list_);
    auto* panel = new UserPanel({.title = state_.waitingOnly ? L::tr(QStringLiteral("Waiting for this warehouse"),
                                                                     QStringLiteral("بانتظار هذا المخزن"))
                                                             : L::tr(QStringLiteral("All transfers"),
                                                                     QStringLiteral("كل التحويلات")),
                                 .subtitle = L::tr(QStringLiteral("Newest first"), QStringLiteral("الأحدث أولًا")),
                                 .children = std::move(children),
                                 .flushChildren = std::move(flush)});
    panel->setObjectName(QStringLiteral("warehouse-transfers-panel"));
    // keepViews() hid the list at the start of the draw, so it has to be shown again now that the
    // panel has taken it.
    list_->setVisible(!shown.empty());
    return panel;
}

// Opens the first waiting transfer in list order, at most once for this page state, so that the
// user arrives at work to do.
void TransferManagementScreen::openByItself() {
    // Until the list and the journal are both loaded and nothing is running, the attempt is not
    // used up and a later draw tries again.
    if (state_.autoOpened || !controller_.transfersLoaded() || !controller_.historyLoaded() || controller_.busy()) return;
    // Set before looking for a transfer, so the single attempt is spent even when nothing waits. A
    // refresh later on does not open something by surprise.
    state_.autoOpened = true;
    if (state_.selectedTransferId) return;
    for (const TransferListItem& item : controller_.transfers()) {
        if (!waitsFor(item)) continue;
        // Copied, because the list may have been replaced by the time the timer fires.
        const std::string id = item.id();
        const QPointer<TransferManagementScreen> shown(this);
        // This runs at the end of a draw, and starting a read here could cause another draw inside
        // it. When the timer fires the conditions are checked again, since the user may have
        // chosen a transfer or begun a request by then.
        QTimer::singleShot(0, this, [this, shown, id] {
            if (shown && !state_.requesting && !state_.selectedTransferId) openTransfer(id);
        });
        return;
    }
}

// Shows the open transfer, preceded in request mode by the chooser, because the list panel is
// absent there. Chooser and detail can appear together.
QWidget* TransferManagementScreen::detailPanel() {
    const std::optional<StockTransferDetail>& detail = controller_.detail();
    const std::optional<std::string> drawn = detail ? std::optional(detail->id()) : std::nullopt;
    // The allocation picked for release belongs to one transfer. Drawing another transfer, or
    // none, drops the choice, while a refresh of the same transfer keeps it.
    if (drawn != state_.shownDetailId) {
        state_.shownDetailId = drawn;
        state_.releaseAllocation.reset();
    }
    std::vector<QWidget*> children;
    if (state_.requesting) {
        children.push_back(chooser());
    } else if (!detail) {
        children.push_back(userMuted(L::tr(QStringLiteral("Choose a transfer in the list to approve, dispatch or receive "
                                                          "it."),
                                           QStringLiteral("اختر تحويلًا من القائمة لاعتماده أو إرساله أو استلامه.")),
                                     QStringLiteral("transfer-detail-empty")));
    }
    if (detail) drawDetail(children);
    auto* panel = new UserPanel({.title = L::tr(QStringLiteral("Transfer detail"), QStringLiteral("تفاصيل التحويل")),
                                 .children = std::move(children)});
    panel->setObjectName(QStringLiteral("transfer-detail"));
    // Shown under the same condition by which drawDetail() adds the view to the panel. It is done
    // here because the panel has to take the view first.
    allocations_->setVisible(detail && !detail->allocations().empty());
    return panel;
}

// Lets the user pick a transfer during a request. Picking only marks it; the read starts with the
// Open transfer button.
QWidget* TransferManagementScreen::chooser() {
    const std::vector<Choice> entries = choices();
    // As wide as its longest number, so none is cut in the box; the state shows in the list and under the box.
    auto* box = new ContentWidthComboBox;
    box->setObjectName(QStringLiteral("transfer-detail-reference"));
    box->setMinimumHeight(44);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setItemDelegate(new ListedWithStateDelegate(box));
    const QString hint = !entries.empty()            ? L::tr(QStringLiteral("Choose a transfer"), QStringLiteral("اختر تحويلًا"))
                         : controller_.loadingTransfers() ? L::tr(QStringLiteral("Loading transfers…"),
                                                                  QStringLiteral("جارٍ تحميل التحويلات…"))
                                                          : L::tr(QStringLiteral("No transfers yet"),
                                                                  QStringLiteral("لا توجد تحويلات بعد"));
    box->setPlaceholderText(hint);
    int current = -1;
    for (const Choice& entry : entries) {
        box->addItem(entry.number, text(entry.id));
        // Number and state for the popup, read by ListedWithStateDelegate. The plain number added
        // above remains what the closed box shows.
        box->setItemData(box->count() - 1, entry.number + kDot + entry.status, kListedRole);
        box->setItemData(box->count() - 1, entry.route, Qt::ToolTipRole);
        if (state_.selectedTransferId == entry.id) current = box->count() - 1;
    }
    // Stays at -1 when nothing is selected or the selection is not among the entries, and the box
    // then shows the placeholder.
    box->setCurrentIndex(current);
    box->setEnabled(!controller_.busy() && !entries.empty());
    connect(box, &QComboBox::activated, this, [this, box](int index) {
        state_.selectedTransferId = box->itemData(index).toString().toStdString();
        // Drawing replaces this box, so it waits until the box has finished its own signal.
        QTimer::singleShot(0, this, &TransferManagementScreen::render);
    });
    auto* open = busyAction(L::tr(QStringLiteral("Open transfer"), QStringLiteral("فتح التحويل")),
                            QStringLiteral("transfer-detail-read"), TvButtonKind::secondary,
                            !controller_.busy() && state_.selectedTransferId.has_value(),
                            [this]() -> QCoro::Task<void> {
                                // Reading the selection without a check relies on the action being
                                // handed over only while a transfer is selected.
                                QCoro::Task<void> reading = controller_.read(*state_.selectedTransferId);
                                co_await std::move(reading);
                            });
    auto* refresh = actionButton(L::tr(QStringLiteral("Refresh list"), QStringLiteral("تحديث القائمة")),
                                 QStringLiteral("transfer-list-refresh"), TvButtonKind::secondary,
                                 !controller_.loadingTransfers(), [this] { controller_.loadTransfers(); });
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(labeledField(L::tr(QStringLiteral("Transfer"), QStringLiteral("التحويل")), box));
    if (state_.selectedTransferId) {
        // A selected transfer that is not among the entries gets no line under the box.
        for (const Choice& entry : entries) {
            if (entry.id == *state_.selectedTransferId) column->addWidget(noteText(entry.status + kDot + entry.route));
        }
    }
    column->addWidget(transferButtonRow({open, refresh}));
    if (controller_.loadingTransfers()) {
        column->addWidget(progressLine(QStringLiteral("transfer-chooser-progress")));
    } else if (controller_.transfersFailed()) {
        column->addWidget(noteText(L::tr(QStringLiteral("The transfer list could not be loaded. Only transfers requested "
                                                        "on this computer are shown; refresh the list to try again."),
                                         QStringLiteral("تعذر تحميل قائمة التحويلات. تظهر فقط التحويلات المطلوبة على هذا "
                                                        "الجهاز؛ حدّث القائمة للمحاولة مجددًا."))));
    } else {
        column->addWidget(noteText(L::tr(QStringLiteral("Transfers of the branches you can reach, newest first."),
                                         QStringLiteral("تحويلات الفروع المتاحة لك، الأحدث أولًا."))));
    }
    return holder;
}

// Adds the open transfer's heading, status, route, requested lines and allocations, then its
// actions. The caller must have checked that a transfer is open, as it is dereferenced at once.
void TransferManagementScreen::drawDetail(std::vector<QWidget*>& children) {
    const StockTransferDetail& detail = *controller_.detail();
    const TransferDetailUnits units(controller_.detail());
    const Json whole = detail.toJson();
    const Json* number = member(whole, "request_number");
    children.push_back(thinDivider());
    // A missing request number, or one that is not a string, leaves the heading empty.
    auto* heading = selectableValue(number && number->is_string() ? text(number->get<std::string>()) : QString(),
                                    QStringLiteral("transfer-request-number-shown"));
    heading->setFont(TvTextStyle{.size = 18, .weight = QFont::Bold}.font());
    children.push_back(heading);
    auto* status = chip(transfer_words::statusOf(detail.status()), QStringLiteral("transfer-status"));
    announceAlert(status, status->label()->text());
    children.push_back(row({status}));

    // Each end of the route brings its own words for a branch the controller does not know, so the
    // reader can tell which end is unavailable.
    const auto branchName = [this](const std::string& id, const Words& unknown) {
        const std::optional<OwnerBranch> branch = controller_.branch(id);
        return branch ? text(branch->name()) : L::tr(unknown);
    };
    QStringList requested;
    for (const Json& line : detail.lines()) requested.push_back(TransferDetailUnits::requested(line));
    children.push_back(new KeyValueRows(
        {{L::tr(QStringLiteral("Route"), QStringLiteral("المسار")),
          new TextView(branchName(detail.sourceBranchId(), {QStringLiteral("Source unavailable"), QStringLiteral("المصدر غير متاح")}) +
                           kArrow +
                           branchName(detail.destinationBranchId(),
                                      {QStringLiteral("Destination unavailable"), QStringLiteral("الوجهة غير متاحة")}),
                       TvTextStyle{.size = 14, .weight = QFont::DemiBold})},
         {L::tr(QStringLiteral("Requested"), QStringLiteral("المطلوب")),
          isolatedText(requested.join(kDot), TvTextStyle{.size = 14, .weight = QFont::DemiBold})}},
        150, 280));
    std::vector<TransferAllocationsModel::Row> rows;
    // The cost is the source's, in its currency.
    const std::optional<OwnerBranch> source = controller_.branch(detail.sourceBranchId());
    const std::optional<std::string> currency = source ? source->currency() : std::nullopt;
    for (const Json& allocation : detail.allocations()) {
        const Json* cost = member(allocation, "unit_cost_snapshot");
        QString costText;
        // With a known source currency the cost is shown as money, otherwise as a bare number. A
        // cost that is not a string leaves the part after the label empty.
        if (cost && cost->is_string()) {
            costText = currency ? displayMoney(text(*currency), text(cost->get<std::string>()), L::isArabic())
                                : displayDecimal(text(cost->get<std::string>()));
        }
        // Quantity, expiry date and cost are isolated as one left-to-right run, so surrounding
        // Arabic text does not reorder them.
        rows.push_back({.setAside = ltrIsolate(units.inUnit(allocation, member(allocation, "base_unit_quantity")) + kDot +
                                               transfer_words::expiry(member(allocation, "effective_expiry_date")) + kDot +
                                               L::tr(QStringLiteral("Cost"), QStringLiteral("التكلفة")) +
                                               QStringLiteral(" ") + costText),
                        .progress = L::tr(QStringLiteral("Received"), QStringLiteral("المستلم")) + QStringLiteral(": ") +
                                    units.inUnit(allocation, member(allocation, "received_quantity")) + kDot +
                                    L::tr(QStringLiteral("Released"), QStringLiteral("المُفرج عنه")) + QStringLiteral(": ") +
                                    units.inUnit(allocation, member(allocation, "released_quantity")) + kDot +
                                    L::tr(QStringLiteral("Remaining"), QStringLiteral("المتبقي")) + QStringLiteral(": ") +
                                    units.inUnit(allocation, member(allocation, "remaining_quantity"))});
    }
    // The rows are replaced even when there are none, so the kept model does not hold on to the
    // allocations of the transfer shown before.
    allocationsModel_->setRows(std::move(rows));
    if (!detail.allocations().empty()) children.push_back(allocations_);
    children.push_back(thinDivider());
    drawActions(children);
}

// Updates the kept release box and returns it for the panel to take. The entries are put in again
// only when they differ, so a redraw with unchanged allocations leaves the box's items alone.
QComboBox* TransferManagementScreen::releaseChoice(const StockTransferDetail& detail) {
    const TransferDetailUnits units(controller_.detail());
    std::vector<std::pair<QString, QString>> items;
    int current = -1;
    for (const Json& allocation : detail.allocations()) {
        const std::optional<std::string> id = idOf(allocation);
        if (!id) continue;
        // The position is taken from the entries collected so far, not from the allocations. If
        // the first allocation has no id and is skipped, the second one gets index 0.
        if (state_.releaseAllocation == *id) current = static_cast<int>(items.size());
        items.emplace_back(transfer_words::expiry(member(allocation, "effective_expiry_date")) + kDot +
                               units.inUnit(allocation, member(allocation, "remaining_quantity")),
                           text(*id));
    }
    // The counts are compared first, and the loop stops as soon as something differs. That keeps
    // the index within both lists.
    bool same = releaseBox_->count() == static_cast<int>(items.size());
    for (int n = 0; same && n < releaseBox_->count(); ++n) {
        // The text counts as well as the id: after a partial release the id is the same but the
        // remaining quantity in the words has changed.
        same = releaseBox_->itemText(n) == items[n].first && releaseBox_->itemData(n).toString() == items[n].second;
    }
    if (!same) {
        releaseBox_->clear();
        for (const auto& [words, id] : items) releaseBox_->addItem(words, id);
    }
    // Filling or clearing the box disturbs its current entry, so the choice is set again after it.
    // An index of -1 shows no choice.
    releaseBox_->setCurrentIndex(current);
    releaseBox_->setEnabled(controller_.canRelease());
    return releaseBox_;
}

// Adds the buttons and fields for the open transfer. Which of them are enabled comes from the
// controller's can... methods at the time of drawing, so this code holds no rules of its own about
// roles or states.
void TransferManagementScreen::drawActions(std::vector<QWidget*>& children) {
    const StockTransferDetail& detail = *controller_.detail();
    const TransferDetailUnits units(controller_.detail());
    const bool busy = controller_.busy();
    children.push_back(row({busyAction(L::tr(QStringLiteral("Refresh status"), QStringLiteral("تحديث الحالة")),
                                       QStringLiteral("transfer-detail-refresh"), TvButtonKind::secondary, !busy,
                                       [this]() -> QCoro::Task<void> {
                                           QCoro::Task<void> refreshing = controller_.refresh();
                                           co_await std::move(refreshing);
                                       })}));
    if (controller_.unresolvedDetail()) {
        children.push_back(noteText(L::tr(QStringLiteral("An earlier action on this transfer is not confirmed yet. "
                                                         "Recover it before another action."),
                                          QStringLiteral("إجراء سابق على هذا التحويل لم يتأكد بعد. استرجعه قبل أي إجراء "
                                                         "آخر.")),
                                    QStringLiteral("transfer-unresolved")));
    }
    children.push_back(transferButtonRow({actionButton(L::tr(QStringLiteral("Approve at source"), QStringLiteral("الاعتماد من المصدر")),
                                         QStringLiteral("transfer-approve"), TvButtonKind::primary,
                                         controller_.canApprove(), [this] { controller_.approve(); }),
                            actionButton(L::tr(QStringLiteral("Confirm dispatch"), QStringLiteral("تأكيد الإرسال")),
                                         QStringLiteral("transfer-dispatch"), TvButtonKind::secondary,
                                         controller_.canDispatch(), [this] { controller_.dispatch(); })}));
    // One reason field serves both cancelling and releasing. Its text is read when the button is
    // clicked, not when it is drawn.
    children.push_back(transferField(state_.reasonText,
                                     L::tr(QStringLiteral("Cancellation or release reason"),
                                           QStringLiteral("سبب الإلغاء أو التحرير")),
                                     {.enabled = !busy}));
    TvButton* cancel = actionButton(L::tr(QStringLiteral("Cancel source reservation"), QStringLiteral("إلغاء حجز المصدر")),
                                    QStringLiteral("transfer-cancel"), TvButtonKind::delete_, controller_.canCancel(),
                                    [this] { controller_.cancel(state_.reasonText->text().toStdString()); });
    // The detail's column can be narrower than its label: it wraps whole rather than cut.
    TvButtonStyle twoLines = cancel->buttonStyle();
    twoLines.maxLines = 2;
    cancel->setButtonStyle(twoLines);
    children.push_back(row({cancel}));
    const std::optional<OwnerBranch> source = controller_.branch(detail.sourceBranchId());
    // The note appears only for a source known to be a warehouse. It explains the limit, while the
    // button itself follows canCancel().
    if (source && source->locationType() == "WAREHOUSE") {
        children.push_back(noteText(L::tr(QStringLiteral("A Warehouse transfer cannot be cancelled here. Release what was "
                                                         "set aside for it with Release remainder below."),
                                          QStringLiteral("لا يمكن إلغاء تحويل المستودع هنا. حرر ما حُجز له بزر الإفراج عن "
                                                         "المتبقي أدناه."))));
    }
    if (!detail.allocations().empty()) {
        QComboBox* allocations = releaseChoice(detail);
        children.push_back(labeledField(L::tr(QStringLiteral("Allocation to release"), QStringLiteral("التخصيص المطلوب تحريره")),
                                        allocations));
        // The label's holder has taken the box by now, and keepViews() had hidden it, so it needs
        // to be shown explicitly.
        allocations->show();
        children.push_back(transferField(state_.releaseQuantityText,
                                         L::tr(QStringLiteral("Quantity to release"), QStringLiteral("الكمية المطلوب تحريرها")),
                                         {.enabled = controller_.canRelease(), .numeric = true}));
        // Needs a chosen allocation in addition to the controller's permission, because the click
        // handler dereferences the choice.
        children.push_back(row({actionButton(
            L::tr(QStringLiteral("Release remainder"), QStringLiteral("الإفراج عن المتبقي")), QStringLiteral("transfer-release"),
            TvButtonKind::secondary, controller_.canRelease() && state_.releaseAllocation.has_value(), [this] {
                // Built again at the click from the detail open at that moment. The units made
                // during drawing are a local that no longer exists then.
                const TransferDetailUnits releasing(controller_.detail());
                const std::string allocation = *state_.releaseAllocation;
                controller_.release(allocation, releasing.toBase(allocation, state_.releaseQuantityText->text()),
                                    state_.reasonText->text().toStdString());
            })}));
    }
    // Read once: it decodes the whole detail.
    const bool receivable = controller_.canReceive();
    if (receivable) {
        auto* partial = new QCheckBox(L::tr(QStringLiteral("Choose partial allocation quantities"),
                                            QStringLiteral("اختيار كميات جزئية من التخصيصات")));
        partial->setObjectName(QStringLiteral("transfer-receive-partial"));
        partial->setChecked(state_.partialReceipt);
        connect(partial, &QCheckBox::toggled, this, [this](bool checked) {
            state_.partialReceipt = checked;
            // The quantity fields appear or go with this box, and the redraw also replaces the box
            // itself, so it waits for the signal to end.
            QTimer::singleShot(0, this, &TransferManagementScreen::render);
        });
        children.push_back(partial);
        if (state_.partialReceipt) {
            for (const Json& allocation : detail.allocations()) {
                const std::optional<std::string> id = idOf(allocation);
                if (!id) continue;
                // The label names the unit in which the user types. An allocation without a known
                // unit falls back to base units.
                const std::optional<TransferUnit> unit = units.unitOf(*id);
                const QString unitName = unit ? unitWord(L::isArabic(), text(unit->name())) : transfer_words::baseUnits();
                // The field comes from the page state by allocation id, so typed quantities
                // survive redraws and receive() finds them under the same id.
                children.push_back(transferField(
                    state_.receiveQuantity(*id, this),
                    L::tr(QStringLiteral("Receive"), QStringLiteral("استلام")) + QStringLiteral(" (") + unitName +
                        QStringLiteral(") · ") + transfer_words::expiry(member(allocation, "effective_expiry_date")),
                    {.numeric = true}));
            }
        }
    }
    // Drawn even when nothing can be received, but then disabled.
    children.push_back(transferField(state_.receiptNumberText,
                                     L::tr(QStringLiteral("Warehouse receipt number"), QStringLiteral("رقم استلام المستودع")),
                                     {.enabled = receivable}));
    // The label says which of the two receipts a click sends, matching the choice receive() makes
    // from the same flag.
    const QString receiveLabel =
        state_.partialReceipt ? L::tr(QStringLiteral("Receive selected quantities at Warehouse"),
                                      QStringLiteral("استلام الكميات المحددة في المستودع"))
                              : L::tr(QStringLiteral("Receive full remainder at Warehouse"),
                                      QStringLiteral("استلام المتبقي كاملًا في المستودع"));
    auto* receiving = busyAction(receiveLabel, QStringLiteral("transfer-warehouse-receive"), TvButtonKind::primary,
                                 receivable, [this]() -> QCoro::Task<void> {
                                     QCoro::Task<void> received = receive();
                                     co_await std::move(received);
                                 });
    // Replaces the style busyAction() set, because these labels are long and need a second line in
    // a narrow column.
    receiving->setButtonStyle([] {
        TvButtonStyle style = transferAction(TvButtonKind::primary);
        style.maxLines = 2;
        return style;
    }());
    children.push_back(receiving);
    const std::optional<OwnerBranch> destination = controller_.branch(detail.destinationBranchId());
    // A destination the controller does not know gets no note.
    if (destination && destination->locationType() == "RETAIL_BRANCH") {
        children.push_back(noteText(L::tr(QStringLiteral("Retail receipt is applied through the destination Main."),
                                          QStringLiteral("يطبق الاستلام في الفرع من خلال الرئيسي في الوجهة."))));
    }
}

}  // namespace tovera
