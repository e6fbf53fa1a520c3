/*
 * Shows the transfer receiving page and turns presses and typed values into calls on the
 * controller. The controller's changed signal leads to render(), which builds a whole new page
 * from the controller's state and swaps it for the old one. Input fields are not part of that
 * throwaway page: they belong to the screen, are lent to each build and are taken back before the
 * next, so typed text survives. Loading runs from load() through the controller's inspect() back
 * to render(), which makes new fields once the controller is idle. The list of incoming transfers
 * is read separately and may arrive after the screen is gone.
 */
#include "features/transfers/transfer_receiving_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <chrono>

#include "features/receiving/receiving_line_rules.h"
#include "features/receiving/receiving_page_parts.h"
#include "features/receiving/receiving_screen_kit.h"
#include "features/transfers/transfer_receiving_controller.h"
#include "features/transfers/transfer_receiving_words.h"
#include "main_runtime/catalogue/product_names.h"
#include "platform/scheduler.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_place.h"
#include "ui/tovera_language.h"

namespace tovera {

using receiving::button;
using receiving::column;
using receiving::q;
using receiving::row;

namespace {

// Compared with the width left after the page's side margins, not with the width of the window.
constexpr int kWidePage = 1000;
constexpr auto kRefreshEvery = std::chrono::seconds(15);

// Lets the child grow to the given width and leaves the rest of the line empty after it: in a
// holder 600 wide, a cap of 260 leaves 340 unused. The layout hands the child to the holder, so it
// is deleted with the page unless it is moved out first, as render() does with the kept fields.
QWidget* capped(QWidget* child, int width) {
    child->setMaximumWidth(width);
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(child, 1);
    line->addStretch();
    return holder;
}

// The language is read at each call, so after a language change a new render is enough to change
// the names.
QString productName(const Json& line) { return q(productRowName(&line, ToveraLanguage::isArabic())); }

}  // namespace

// The kept fields and the layout must exist before the first render(), which moves the fields
// around and needs the layout. That render comes before the controller's load() is started, so the
// page already stands when the first signals arrive.
TransferReceivingScreen::TransferReceivingScreen(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    numberField_ = plainField({}, ToveraLanguage::tr("Transfer number", "رقم التحويل"));
    numberField_->setParent(this);
    numberField_->setObjectName(QStringLiteral("transfer-reference"));
    numberField_->setLayoutDirection(Qt::LeftToRight);
    numberField_->setMinimumHeight(48);
    numberField_->hide();
    connect(numberField_, &QLineEdit::returnPressed, this, [this] {
        // The load button is disabled while the page is locked, but the return key does not go
        // through the button, so the same condition is checked here.
        if (!locked()) load();
    });
    receiptNumberField_ = keptField(QStringLiteral("transfer-number"));
    // Typing refreshes just the parts that depend on typed text. A full render() on each key would
    // rebuild the page and take the field out from under the cursor.
    connect(receiptNumberField_, &QLineEdit::textEdited, this, [this] { typed_.refresh(); });
    arrivedBox_ = new QCheckBox(this);
    arrivedBox_->setObjectName(QStringLiteral("transfer-physical"));
    arrivedBox_->hide();
    connect(arrivedBox_, &QCheckBox::toggled, this, [this](bool ticked) {
        // The tick is copied into arrived_ because render() works from that flag and clears it
        // when another action becomes pending.
        arrived_ = ticked;
        render();
    });

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&inputs_.controller, &TransferReceivingController::changed, this, [this] { render(); });
    onLookChanged(this, [this] {
        // This field is made once and not by render(), so its label keeps the old language unless
        // it is replaced here. The rest of the page's words are made anew by the render() below.
        if (auto* trailing = numberField_->findChild<TextView*>()) {
            trailing->setText(ToveraLanguage::tr("Transfer number", "رقم التحويل"));
        }
        // The result is ignored because a new look needs a render() even when no layout limit was
        // crossed; the call is still needed first so that render() uses the current shape.
        reshape(width());
        render();
    });
    render();
    // Dropping the returned task does not stop the operation: a QCoro task starts at once and runs
    // on after its handle is gone. The result comes back through the changed signal.
    QCoro::Task<void> loading = inputs_.controller.load();
    Q_UNUSED(loading);
    QPointer<TransferReceivingScreen> self(this);
    // A tick asks for the receipts again just while waitingToApply() finds one that still waits,
    // so a settled list causes no reads. The guarded pointer covers a tick that comes after the
    // screen was deleted.
    refreshTimer_ = inputs_.scheduler.every(kRefreshEvery, [self] {
        if (!self || !transfer_receiving::waitingToApply(self->inputs_.controller.receipts())) return;
        QCoro::Task<void> refreshing = self->inputs_.controller.refreshReceipts();
        Q_UNUSED(refreshing);
    });
    readIncoming();
}

// A list read may still be suspended at this point. It holds its own share of alive_, so it can
// see the false written here and leave without touching the deleted screen.
TransferReceivingScreen::~TransferReceivingScreen() {
    *alive_ = false;
    refreshTimer_.reset();
}

// Makes a field that outlives page builds: it is a child of the screen and hidden until a build
// places it. Numbers read left to right in Arabic too, hence the fixed direction. A field made
// here must also be returned by keptFields(), or it is deleted together with the page that last
// held it.
QLineEdit* TransferReceivingScreen::keptField(const QString& key) {
    auto* made = new QLineEdit(this);
    made->setObjectName(key);
    made->setLayoutDirection(Qt::LeftToRight);
    made->setMinimumHeight(48);
    made->hide();
    return made;
}

void TransferReceivingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A render replaces the whole page, so dragging the window edge causes one just when reshape()
    // reports that a limit was crossed.
    if (reshape(event->size().width())) render();
}

// Works out the three layout choices and returns true when at least one differs from the last
// build. On a wide page the lines share the width with the side panel, 960 parts to 248 after a
// gap of 24. At a content width of 1000 they get 976 * 960 / 1208 = 775, while at 999 the page is
// not wide and they get all 999. The table can therefore stop fitting as the window grows, which
// is why each choice is tested on the lines' own width.
bool TransferReceivingScreen::reshape(int width) {
    const int content = std::max(0, width - 2 * pageSide(this));
    const bool wide = content >= kWidePage;
    const int linesWidth = wide ? (content - 24) * 960 / (960 + 248) : content;
    const bool table = tableFits(linesWidth);
    const bool controlsRow = fitsScaled(linesWidth, 560);
    if (wide == wideShape_ && table == tableShape_ && controlsRow == controlsRow_) return false;
    wideShape_ = wide;
    tableShape_ = table;
    controlsRow_ = controlsRow;
    return true;
}

// Locked also before the controller has loaded, since an unfinished receipt may still turn up, and
// while an action is pending, since the reviewed receipt must not change under the user.
bool TransferReceivingScreen::locked() const {
    const TransferReceivingController& controller = inputs_.controller;
    return controller.busy() || !controller.loaded() || controller.pending().has_value();
}

void TransferReceivingScreen::readIncoming() {
    QCoro::Task<void> reading = readIncomingList();
    Q_UNUSED(reading);
}

// Uses the screen's members after the await only once alive_ has been checked, because the screen
// may be deleted while the read is suspended. The flag is copied into the coroutine for that
// reason. A failed read is logged and leaves the earlier list, selection and reached flag as they
// were.
QCoro::Task<void> TransferReceivingScreen::readIncomingList() {
    const std::shared_ptr<bool> alive = alive_;
    std::optional<IncomingTransfers> listed;
    try {
        QCoro::Task<IncomingTransfers> reading = inputs_.controller.incoming();
        listed = co_await std::move(reading);
    } catch (...) {
        logFailure("transfer_receiving_screen", std::current_exception());
    }
    if (!*alive || !listed) co_return;
    const std::vector<IncomingTransfer>& transfers = listed->transfers;
    // A selected transfer that is no longer listed is dropped, so that a later load does not ask
    // for it and the picker falls back to its placeholder. This has to come before the list is
    // moved away below, because transfers refers into it.
    if (selected_ && std::none_of(transfers.begin(), transfers.end(),
                                  [this](const IncomingTransfer& transfer) { return transfer.id == *selected_; })) {
        selected_.reset();
    }
    incomingUnreached_ = !listed->serviceReached;
    incoming_ = std::move(listed->transfers);
    render();
}

// Looks the typed number or the picked transfer up in the list already held, without waiting for
// the fresh list it asks for at the end; that one serves the next press. With no match, a typed
// number is kept for the notice, while an empty field gives no notice.
void TransferReceivingScreen::load() {
    const QString text = trimmedText(numberField_->text());
    const std::optional<std::string> id = transfer_receiving::transferToLoad(text, selected_, incoming_);
    if (!id) {
        unknownNumber_ = text.isEmpty() ? std::nullopt : std::optional(text);
    } else {
        unknownNumber_.reset();
        // The controller drops a call made while it is busy, so the flag is raised just when an
        // inspection can start. It must be up before the call, because the task begins inside it
        // and may signal a change at once.
        if (!inputs_.controller.busy()) {
            inspecting_ = true;
            QCoro::Task<void> inspecting = inputs_.controller.inspect(*id);
            Q_UNUSED(inspecting);
        }
    }
    // Reading the list is not an operation of the controller, so it may run beside the inspection
    // started above.
    readIncoming();
    render();
}

// Throws away the old line fields with their text and makes new ones for this view. Each line gets
// a quantity field, and each product new to the branch gets one price field however many lines
// carry it: two lines of one new product give two quantity fields and one price field. It must run
// while no page is being assembled, since it deletes the fields outright; render() calls it after
// taking them back.
void TransferReceivingScreen::buildFields(const TransferReceivingView& view) {
    for (auto& [id, field] : portionFields_) delete field;
    for (auto& [id, field] : priceFields_) delete field;
    portionFields_.clear();
    priceFields_.clear();
    shownView_ = view.id;
    // Kept next to the fields so that unitOf() answers for the lines the fields were made from,
    // even if the controller's view has since changed.
    shownLines_ = view.lines;
    for (const Json& line : view.lines) {
        const std::string lineId = textOrNone(line, "id").value_or("");
        QLineEdit* portion = keptField(QStringLiteral("transfer-portion-") + q(lineId));
        portion->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(portion, &QLineEdit::textEdited, this, [this] { typed_.refresh(); });
        portionFields_.emplace_back(lineId, portion);
        const std::string* product = textMember(line, "product_id");
        // A line without the initialized mark counts as new to the branch and gets a price field.
        // A line without a product has nothing to attach a price to.
        if (memberIsTrue(line, "initialized") || product == nullptr) continue;
        const bool known = std::any_of(priceFields_.begin(), priceFields_.end(),
                                       [&](const auto& entry) { return entry.first == *product; });
        if (known) continue;
        QLineEdit* price = keptField(QStringLiteral("transfer-price-") + q(*product));
        price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Starts from the price the line brings, if there is one, and the user can overwrite it.
        // Setting text from code does not emit textEdited, so no refresh is caused here.
        if (const std::string* box = textMember(line, "box_selling_price")) price->setText(receiving::shortPrice(*box));
        priceFields_.emplace_back(*product, price);
    }
}

// Gives nothing both for an id that is not among the shown lines and for a line whose unit cannot
// be made, so a caller cannot tell the two apart.
std::optional<TransferUnit> TransferReceivingScreen::unitOf(const std::string& lineId) const {
    for (const Json& line : shownLines_) {
        if (memberIs(line, "id", lineId)) return TransferUnit::of(line);
    }
    return std::nullopt;
}

// The fields render() must rescue from the old page. The arrival checkbox is handled beside this
// list because it is not a line edit.
std::vector<QLineEdit*> TransferReceivingScreen::keptFields() const {
    std::vector<QLineEdit*> kept{numberField_, receiptNumberField_};
    for (const auto& [id, field] : portionFields_) kept.push_back(field);
    for (const auto& [id, field] : priceFields_) kept.push_back(field);
    return kept;
}

void TransferReceivingScreen::render() {
    if (layout_ == nullptr) return;
    TransferReceivingController& controller = inputs_.controller;
    // Taken before the kept fields leave the old build, which takes the keyboard from them.
    const PagePlace place(this);
    // The parts registered here belong to the old page; the new build registers its own, as
    // details() does for the missing receipt number.
    typed_.clear();
    // Making the screen the parent again takes each field off the old page, which would otherwise
    // delete it when replaced. Hiding keeps a field that the new build does not use from floating
    // over the page.
    for (QWidget* field : keptFields()) {
        field->setParent(this);
        field->hide();
    }
    arrivedBox_->setParent(this);
    arrivedBox_->hide();

    const std::optional<TransferReceivingView>& view = controller.view();
    // Waits until the controller is idle, since during an inspection the view may still be the
    // previous one. The flag covers loading the same transfer again: its id equals shownView_, yet
    // its lines may have changed, so the fields are made anew.
    if (view && !controller.busy() && (inspecting_ || shownView_ != view->id)) {
        inspecting_ = false;
        buildFields(*view);
    }
    // A load can end without a view, which skips the block above. If the flag stayed up, a later
    // render would rebuild the fields and lose what was typed.
    if (!controller.busy()) inspecting_ = false;
    const std::optional<std::string> pending =
        controller.pending() ? std::optional(controller.pending()->text()) : std::nullopt;
    // The tick vouches for one particular receipt, so it is withdrawn when the pending action's
    // text changes, appears or goes away. Renders with the same action pending keep it.
    if (pending != shownPending_) {
        shownPending_ = pending;
        arrived_ = false;
    }
    const bool isLocked = locked();
    std::optional<Json> review;
    if (controller.pending()) {
        // An action that cannot be decoded is logged and leaves review empty. The action is still
        // pending, so linesPane() shows the review panel and not the editable lines.
        try {
            const Json action = controller.pending()->toJson();
            if (const auto found = action.find("review"); found != action.end() && found->is_object()) review = *found;
        } catch (const std::exception& error) {
            logFailure("transfer_receiving_screen", error);
        }
    }

    ReceivingPageSetup setup;
    setup.title = ToveraLanguage::tr("Receive transfer", "استلام التحويل");
    setup.subtitle = ToveraLanguage::tr(
        "Receive goods dispatched from the warehouse or another branch. Partial receipts keep the remainder open.",
        "استلم البضاعة المرسلة من المخزن أو فرع آخر. الاستلام الجزئي يبقي المتبقي مفتوحًا.");
    setup.busy = controller.busy();
    setup.notices = notices();
    setup.controls = controls(isLocked);
    setup.controlsHeight = 72;
    QPointer<TransferReceivingScreen> self(this);
    // The page calls this back with the height it has for the pane. The lambda holds its own
    // copies of review and isLocked, and returns a blank widget if the screen is gone by then.
    setup.lines = [self, review, isLocked](int height) -> QWidget* {
        if (!self) return new QWidget;
        return self->linesPane(review, isLocked, height);
    };
    setup.side = [self, review, isLocked](int height) -> QWidget* {
        if (!self) return new QWidget;
        return self->confirmPanel(review, isLocked, height);
    };
    // The pointer is copied out first because setup is moved into the next call and must not be
    // read afterwards.
    QWidget* controlsBlock = setup.controls;
    QWidget* next = receivingPage(std::move(setup));
    controlsBlock->setParent(next);

    rebuildPage(layout_, shown_, next, place);
}

// The notices do not exclude each other, except the two about an unknown number, which share one
// object name. They appear in the order they are added.
std::vector<QWidget*> TransferReceivingScreen::notices() {
    const TransferReceivingController& controller = inputs_.controller;
    std::vector<QWidget*> shown;
    const auto add = [&shown](NoticeBanner* notice, const QString& key) {
        notice->setObjectName(key);
        shown.push_back(notice);
    };
    if (!controller.loaded()) {
        add(new NoticeBanner(TvTone::warn,
                             ToveraLanguage::tr("Main is still checking for an unfinished receipt. Wait for it before "
                                                "starting another.",
                                                "ما زالت المحطة الرئيسية تتحقق من وجود استلام غير مكتمل. انتظر قبل "
                                                "بدء استلام آخر.")),
            QStringLiteral("transfer-checking"));
    }
    if (badQuantity_) {
        add(new NoticeBanner(TvTone::warn, ToveraLanguage::tr("A quantity does not fit its unit. Check the number "
                                                              "entered on each line.",
                                                              "كمية لا تناسب وحدتها. راجع العدد المدخل في كل سطر.")),
            QStringLiteral("transfer-bad-quantity"));
    }
    if (unknownNumber_ && incomingUnreached_) {
        // Not found only because the service did not answer: that is not "not on its way".
        const QString number = *unknownNumber_;
        add(new NoticeBanner(
                TvTone::warn,
                ToveraLanguage::tr(QStringLiteral("Main could not reach Tovera to look for transfer ") + number +
                                       QStringLiteral(". Nothing changed."),
                                   QStringLiteral("تعذر على المحطة الرئيسية الوصول إلى توفيرا للبحث عن التحويل ") +
                                       ltrIsolate(number) + QStringLiteral(". لم يتغير شيء.")),
                ToveraLanguage::tr("Check the internet, then press Load transfer again.",
                                   "تحقق من الإنترنت، ثم اضغط «تحميل التحويل» مجددًا.")),
            QStringLiteral("transfer-unknown-number"));
    } else if (unknownNumber_) {
        const QString number = *unknownNumber_;
        add(new NoticeBanner(
                TvTone::warn,
                ToveraLanguage::tr(QStringLiteral("No transfer ") + number + QStringLiteral(" is on its way to this branch."),
                                   QStringLiteral("لا يوجد تحويل ") + ltrIsolate(number) +
                                       QStringLiteral(" في الطريق إلى هذا الفرع.")),
                ToveraLanguage::tr("Check the number, or ask the sending branch to dispatch it first. Main needs the "
                                   "internet to find transfers sent from the warehouse.",
                                   "راجع الرقم، أو اطلب من الفرع المرسل إرساله أولًا. تحتاج المحطة الرئيسية إلى "
                                   "الإنترنت لإيجاد التحويلات المرسلة من المخزن.")),
            QStringLiteral("transfer-unknown-number"));
    }
    // Operations store their failure and do not throw, so this notice is how the user learns of
    // one. It shows for as long as the controller holds the error.
    if (controller.error()) {
        const QString words = ToveraLanguage::tr("That did not finish. Any saved receipt stays below to review or finish.",
                                                 "لم يكتمل ذلك. يبقى أي استلام محفوظ أدناه للمراجعة أو الإكمال.");
        auto* failed = new NoticeBanner(TvTone::error, words);
        announceAlert(failed, words);
        add(failed, QStringLiteral("transfer-error"));
    }
    return shown;
}

// Offers a picker when incoming transfers are known and the typed number field otherwise. A list
// not yet read and an empty list are treated alike, so a number can be typed while the first read
// is running.
QWidget* TransferReceivingScreen::controls(bool isLocked) {
    const std::optional<TransferReceivingView>& view = inputs_.controller.view();
    QWidget* choice = nullptr;
    if (incoming_ && !incoming_->empty()) {
        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("transfer-pick"));
        box->setMinimumHeight(48);
        // Sizes the box by the twelve characters set below and not by its longest entry, so a long
        // branch name cannot widen the page.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
        box->setPlaceholderText(ToveraLanguage::tr("Choose a transfer", "اختر تحويلًا"));
        for (const IncomingTransfer& transfer : *incoming_) {
            const QString source = isBlank(transfer.source) ? ToveraLanguage::tr("Another branch", "فرع آخر") : q(transfer.source);
            box->addItem(q(transfer.number) + QStringLiteral(" · ") + ToveraLanguage::tr("from", "من") + u' ' + source,
                         q(transfer.id));
        }
        box->setCurrentIndex(selected_ ? box->findData(q(*selected_)) : -1);
        box->setEnabled(!isLocked);
        // The activated signal comes from the user's choice and not from setCurrentIndex() above,
        // so rebuilding the page does not start a load.
        connect(box, &QComboBox::activated, this, [this, box](int index) {
            if (locked()) return;
            const QString id = box->itemData(index).toString();
            selected_ = id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
            if (selected_) load();
            else render();
        });
        choice = box;
    } else {
        numberField_->setEnabled(!isLocked);
        numberField_->show();
        choice = numberField_;
    }
    // The local variable hides the method of the same name, hence the explicit this in the lambda.
    TvButton* load = button(actionStyle(TvButtonKind::secondary, 48), ToveraLanguage::tr("Load transfer", "تحميل التحويل"),
                            QStringLiteral("transfer-load"), [this] { this->load(); }, !isLocked);
    StatusChip* chip = nullptr;
    if (view) {
        if (const std::optional<QString> words = transfer_receiving::statusWords(*view)) {
            chip = new StatusChip(*words, TvTone::warn);
            chip->setObjectName(QStringLiteral("transfer-status"));
        }
    }
    QWidget* block = nullptr;
    if (controlsRow_) {
        choice->setFixedWidth(360);
        load->setFixedWidth(150);
        block = row({choice, load, chip}, 16, Qt::AlignVCenter);
        static_cast<QHBoxLayout*>(block->layout())->addStretch(1);
    } else {
        // The number field lives on between builds and may still carry the fixed width of 360 from
        // a build with the controls in one row. Both limits are opened again so that it can follow
        // a narrow page.
        choice->setMinimumWidth(0);
        choice->setMaximumWidth(QWIDGETSIZE_MAX);
        QWidget* chipLine = chip != nullptr ? capped(chip, QWIDGETSIZE_MAX) : nullptr;
        block = column({choice, load, chipLine}, 12);
    }
    auto* holder = new QWidget;
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(0, 0, 0, 16);
    padded->addWidget(block);
    return holder;
}

// A pending action comes before a loaded view, so the lines cannot be edited while a receipt is
// under review or being carried out. With neither, the pane explains the first step and lists
// earlier receipts.
QWidget* TransferReceivingScreen::linesPane(const std::optional<Json>& review, bool isLocked, int height) {
    const TransferReceivingController& controller = inputs_.controller;
    if (controller.pending()) return reviewPanel(review, height);
    if (controller.view()) return details(*controller.view(), isLocked, height);
    return linesPanel(ToveraLanguage::tr("Transfer", "التحويل"),
                      ToveraLanguage::tr("Load the dispatched transfer and review the goods physically received. Draft "
                                         "and review do not move stock.",
                                         "حمّل التحويل المرسل وراجع البضاعة المستلمة فعليًا. لا تحرّك المسودة "
                                         "والمراجعة المخزون."),
                      {inset(history())}, height);
}

QWidget* TransferReceivingScreen::details(const TransferReceivingView& view, bool isLocked, int height) {
    using transfer_receiving::branch;
    // The arrow is turned for Arabic so that it still points from the source to the destination
    // when the heading runs from right to left.
    const QString arrow = ToveraLanguage::isArabic() ? QStringLiteral(" ← ") : QStringLiteral(" → ");
    const QString heading = branch(view.source, false) + arrow + branch(view.destination, true);
    const QString number = isBlank(view.number) ? ToveraLanguage::tr("Transfer", "تحويل") : q(view.number);
    std::vector<QWidget*> children;
    std::vector<QWidget*> below;
    if (view.blocked) {
        QWidget* action = nullptr;
        // Just this reason gets a button to the recovery page; the others are explained in words
        // alone. The callback may be unset, so it is checked when pressed.
        if (*view.blocked == "MAIN_BLOCKED") {
            action = button(actionStyle(TvButtonKind::secondary, 40, 14),
                            ToveraLanguage::tr("Sync and recovery", "المزامنة والاسترداد"),
                            QStringLiteral("transfer-recovery"), [this] {
                                if (inputs_.onRecovery) inputs_.onRecovery();
                            });
        }
        auto* blocked = new NoticeBanner(TvTone::error, transfer_receiving::reason(*view.blocked), {}, action);
        blocked->setObjectName(QStringLiteral("transfer-blocked"));
        children.push_back(inset(blocked));
    }
    children.push_back(tableShape_ ? lineTable(view, isLocked) : lineCards(view, isLocked));
    for (const Json& line : view.lines) {
        // A block on one line gives a notice below the lines, whereas a block on the whole view
        // stands above them and also closes the price and receipt number fields.
        const std::string* code = textMember(line, "blocked");
        if (code == nullptr) continue;
        auto* notice = new NoticeBanner(TvTone::warn, productName(line), transfer_receiving::reason(*code));
        notice->setObjectName(QStringLiteral("transfer-line-blocked-") + q(textOrNone(line, "id").value_or("")));
        below.push_back(notice);
    }
    const bool open = !isLocked && !view.blocked;
    for (auto& [product, field] : priceFields_) {
        QString name;
        // Price fields are kept per product and carry no name, so it is taken from the first line
        // with that product.
        for (const Json& line : view.lines) {
            if (memberIs(line, "product_id", product)) {
                name = productName(line);
                break;
            }
        }
        auto* notice = new NoticeBanner(
            TvTone::info, ToveraLanguage::tr("First-item BOX selling price", "سعر بيع العلبة للصنف الجديد"),
            ToveraLanguage::tr(name + QStringLiteral(" is new to this branch. Enter the box selling price once; later "
                                                     "receipts reuse it."),
                               name + QStringLiteral(" جديد على هذا الفرع. أدخل سعر بيع العلبة مرة واحدة؛ تعيد "
                                                     "الاستلامات اللاحقة استخدامه.")));
        notice->setObjectName(QStringLiteral("transfer-new-product-") + q(product));
        field->setEnabled(open);
        // An explicit hide() outlasts the move to a new parent, so a kept field has to be shown
        // again whenever a build places it.
        field->show();
        below.push_back(column({notice, capped(labeledField(ToveraLanguage::tr("Box selling price", "سعر بيع العلبة"), field), 260)},
                               8));
    }
    receiptNumberField_->setEnabled(open);
    receiptNumberField_->show();
    // The message needs both the missing flag and a blank field. Typing a character refreshes
    // typed_, which runs this again and removes the message without a render; spaces alone still
    // count as blank.
    QWidget* missing = typed_.add([this]() -> QWidget* {
        if (!receiptNumberMissing_ || !trimmedText(receiptNumberField_->text()).isEmpty()) return nullptr;
        auto* error = new TextView(ToveraLanguage::tr("Type the receipt number", "اكتب رقم الإيصال"),
                                   TvTextStyle{13, QFont::Normal, &ToveraColors::red});
        error->setObjectName(QStringLiteral("transfer-number-error"));
        return error;
    });
    below.push_back(capped(
        labeledField(ToveraLanguage::tr("Receipt number", "رقم الإيصال"), column({receiptNumberField_, missing}, 4)), 260));
    below.push_back(history());
    children.push_back(inset(column(below, 16)));
    return linesPanel(heading, number, children, height);
}

// Without a usable unit the name stands alone and may wrap to two lines.
QWidget* TransferReceivingScreen::medicine(const Json& line) const {
    const QString name = productName(line);
    if (const std::optional<TransferUnit> unit = TransferUnit::of(line)) return new TwoLine(name, q(unit->label()));
    auto* shown = new TextView(name, TvTextStyle{15, QFont::DemiBold});
    shown->setMaxLines(2);
    return shown;
}

// Places the kept quantity field of this line, found by line id. In the table the unit is the
// field's placeholder, as the column heading already says what to enter; a card has no heading and
// gets a full label.
QWidget* TransferReceivingScreen::portion(const TransferReceivingView& view, const Json& line, bool isLocked, bool card) {
    const std::string lineId = textOrNone(line, "id").value_or("");
    QLineEdit* field = nullptr;
    for (auto& [id, kept] : portionFields_) {
        if (id == lineId) field = kept;
    }
    // Happens when the view has lines that buildFields() has not seen yet, for example while the
    // controller is still busy with a newly loaded transfer. The cell stays blank until the render
    // after it.
    if (field == nullptr) return new QWidget;
    field->setEnabled(!isLocked && transfer_receiving::receivable(view, line));
    field->show();
    const QString unit = transfer_receiving::unitName(line);
    if (!card) {
        field->setPlaceholderText(unit);
        return field;
    }
    // The field may come from a table build, where its placeholder was the unit, so it is cleared
    // to avoid showing the unit twice.
    field->setPlaceholderText({});
    return labeledField(ToveraLanguage::tr(QStringLiteral("Received (") + unit + QStringLiteral(") — leave blank to skip"),
                                           QStringLiteral("المستلم (") + unit + QStringLiteral(") — اتركه فارغًا للتخطي")),
                        field);
}

namespace {

// Quantities are held in base units and shown in the line's own unit. If the line gives no usable
// unit, the base amount is shown as it is.
QString inUnit(const Json& line, const char* key) {
    const Json& value = memberOrNull(line, key);
    if (const std::optional<TransferUnit> unit = TransferUnit::of(line)) return q(unit->fromBase(value));
    return transfer_receiving::amount(value);
}

QString batchWords(const Json& line) {
    const std::string* batch = textMember(line, "batch");
    return batch != nullptr ? q(*batch) : ToveraLanguage::tr("No batch", "بدون تشغيلة");
}

// Just a remainder equal to zero counts; lineTable() then shows a chip and leaves the line's
// quantity field hidden with the screen.
bool nothingLeft(const Json& line) {
    return transfer_receiving::units(memberOrNull(line, "remaining_quantity")) == BigInteger(0);
}

}  // namespace

// The column widths add up to 260 + 120 + 170 + 110 + 110 + 190 = 960, the same figure reshape()
// uses as the lines' part of a wide page. Check both places when changing a width.
QWidget* TransferReceivingScreen::lineTable(const TransferReceivingView& view, bool isLocked) {
    std::vector<TvColumn> columns{{ToveraLanguage::tr("Medicine", "الدواء"), 260},
                                  {ToveraLanguage::tr("Batch", "التشغيلة"), 120},
                                  {ToveraLanguage::tr("Cost / expiry", "التكلفة / الانتهاء"), 170},
                                  {ToveraLanguage::tr("Dispatched", "مُرسل"), 110, true},
                                  {ToveraLanguage::tr("Remaining", "المتبقي"), 110, true},
                                  {ToveraLanguage::tr("Receive now", "استلم الآن"), 190, true}};
    std::vector<TvTableRow> rows;
    for (const Json& line : view.lines) {
        const std::string* batch = textMember(line, "batch");
        QWidget* receive = nullptr;
        // The chip sits in a holder with a stretch before it, so it lines up with the end of the
        // column and keeps its own size.
        if (nothingLeft(line)) {
            auto* chip = new StatusChip(ToveraLanguage::tr("Received", "مستلم"), TvTone::ok);
            chip->setObjectName(QStringLiteral("transfer-received-") + q(textOrNone(line, "id").value_or("")));
            chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            receive = new QWidget;
            auto* end = new QHBoxLayout(receive);
            end->setContentsMargins(0, 0, 0, 0);
            end->addStretch(1);
            end->addWidget(chip);
        } else {
            receive = portion(view, line, isLocked, false);
        }
        rows.push_back(TvTableRow{
            QStringLiteral("transfer-row-") + q(textOrNone(line, "id").value_or("")),
            {medicine(line),
             batch != nullptr ? numberCell(q(*batch), false) : static_cast<QWidget*>(new TextView(batchWords(line), TvTextStyle{14})),
             new TextView(transfer_receiving::costExpiry(memberOrNull(line, "unit_cost_snapshot"),
                                                         memberOrNull(line, "original_expiry_value")),
                          TvTextStyle{14}),
             numberCell(inUnit(line, "base_unit_quantity")), numberCell(inUnit(line, "remaining_quantity")), receive}});
    }
    return new TvTable(std::move(columns), std::move(rows), 64);
}

// The narrow form of lineTable(), with the same values stacked for each line. The quantities are
// isolated as left to right text so that they do not change places with the Arabic words around
// them.
QWidget* TransferReceivingScreen::lineCards(const TransferReceivingView& view, bool isLocked) {
    std::vector<QWidget*> entries{thinDivider()};
    const TvTextStyle muted{14, QFont::Normal, &ToveraColors::mutedText};
    for (const Json& line : view.lines) {
        const QString quantities =
            ToveraLanguage::tr("Dispatched", "مُرسل") + u' ' + ltrIsolate(inUnit(line, "base_unit_quantity")) +
            QStringLiteral(" · ") + ToveraLanguage::tr("Remaining", "المتبقي") + u' ' + ltrIsolate(inUnit(line, "remaining_quantity"));
        QWidget* entry = column({medicine(line), transfer_receiving::raw(batchWords(line)),
                                 new TextView(transfer_receiving::costExpiry(memberOrNull(line, "unit_cost_snapshot"),
                                                                             memberOrNull(line, "original_expiry_value")),
                                              muted),
                                 new TextView(quantities, muted), portion(view, line, isLocked, true)},
                                6);
        // The same name as the line's row in the table, so a line can be found by it in either
        // shape.
        entry->setObjectName(QStringLiteral("transfer-row-") + q(textOrNone(line, "id").value_or("")));
        entries.push_back(inset(entry));
    }
    return column(entries, 16);
}

// Lists the controller's receipts(), not its history(), in the order given there. A receipt
// without a number gets a general word, so its sync state is still shown.
QWidget* TransferReceivingScreen::history() {
    const std::vector<Json>& receipts = inputs_.controller.receipts();
    std::vector<QWidget*> parts{sectionHeading(ToveraLanguage::tr("Earlier receipts", "الاستلامات السابقة"))};
    if (receipts.empty()) parts.push_back(mutedLine(ToveraLanguage::tr("No receipts yet.", "لا توجد استلامات بعد.")));
    for (const Json& receipt : receipts) {
        const std::optional<std::string> number = textOrNone(receipt, "receipt_number");
        parts.push_back(historyLine(number ? q(*number) : ToveraLanguage::tr("Receipt", "استلام"),
                                    transfer_receiving::syncWords(textOrNone(receipt, "sync_state"))));
    }
    QWidget* block = column(parts, 8);
    block->setObjectName(QStringLiteral("transfer-history"));
    auto* holder = new QWidget;
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(0, 20, 0, 0);
    padded->addWidget(block);
    return holder;
}

}  // namespace tovera
