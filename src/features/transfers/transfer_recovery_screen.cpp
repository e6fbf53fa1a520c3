/*
 * Draws the saved transfer actions of an account as a list beside the details of one entry, and
 * offers to recover a warehouse receipt that is still in doubt. The controller owns the entries,
 * the busy flag and the problem code; the screen itself keeps just the chosen id and rebuilds the
 * whole page on each controller change, look change or choice. render() sets up the page,
 * content() picks the entry through shownEntry(), and listPanel() and entryPanel() draw it, with
 * drawReceipt() adding the quantities and the recover button for receipts. Widgets are therefore
 * short-lived, and their handlers hold ids instead of entries.
 */
#include "features/transfers/transfer_recovery_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "features/auth/user_account_parts.h"
#include "features/transfers/transfer_page_state.h"
#include "features/transfers/transfer_recovery_controller.h"
#include "features/transfers/transfer_words.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr std::string_view kLogTag = "transfer_recovery_screen";
constexpr int kPanelGap = 24;

QString text(const std::string& value) { return QString::fromStdString(value); }

bool isReceipt(const StoredTransferIntent& entry) { return entry.kind() == "WAREHOUSE_RECEIVE"; }

// Both languages are stored and L::tr() chooses between them at each call, so the static table
// does not freeze the language it was first used in. A kind without a row is shown as a general
// transfer decision.
QString kindLabel(const std::string& kind) {
    struct Row {
        const char* kind;
        Words words;
    };
    static const Row rows[] = {
        {"WAREHOUSE_RECEIVE", {QStringLiteral("Warehouse receipt"), QStringLiteral("إيصال المخزن")}},
        {"CREATE", {QStringLiteral("Transfer request"), QStringLiteral("طلب التحويل")}},
        {"APPROVE", {QStringLiteral("Approval at source"), QStringLiteral("الاعتماد من المصدر")}},
        {"DISPATCH", {QStringLiteral("Dispatch"), QStringLiteral("الإرسال")}},
        {"CANCEL", {QStringLiteral("Source reservation cancelled"), QStringLiteral("إلغاء حجز المصدر")}},
        {"RELEASE", {QStringLiteral("Remainder released"), QStringLiteral("الإفراج عن المتبقي")}},
    };
    for (const Row& row : rows) {
        if (kind == row.kind) return L::tr(row.words);
    }
    return L::tr(QStringLiteral("Transfer decision"), QStringLiteral("قرار التحويل"));
}

// Any state other than the two settled ones, including one this screen does not know, reads as not
// confirmed, so an unfamiliar state is never shown as a success.
std::pair<QString, TvTone> stateChip(const std::string& state) {
    if (state == "CONFIRMED") return {L::tr(QStringLiteral("Confirmed"), QStringLiteral("مؤكد")), TvTone::ok};
    if (state == "REJECTED") return {L::tr(QStringLiteral("Refused"), QStringLiteral("مرفوض")), TvTone::error};
    return {L::tr(QStringLiteral("Not confirmed"), QStringLiteral("غير مؤكد")), TvTone::warn};
}

// The codes come from the controller, which stops with WAREHOUSE_ACCESS_UNAVAILABLE when recover()
// finds no destination. RECOVERY_UNRESOLVED and REQUEST_UNAVAILABLE have no row and get the
// closing words, which tell the user that the request is still saved and can be tried again. A new
// code belongs here when retrying later is not the right advice.
QString problemWords(const std::string& code) {
    struct Row {
        const char* code;
        Words words;
    };
    static const Row rows[] = {
        {"PERMISSION_DENIED",
         {QStringLiteral("Your account is not permitted to recover this receipt."),
          QStringLiteral("لا يملك حسابك صلاحية استعادة هذا الاستلام.")}},
        {"AUTHENTICATION_REQUIRED",
         {QStringLiteral("Sign in again to recover the original receipt."),
          QStringLiteral("سجل الدخول مجددًا لاستعادة الاستلام الأصلي.")}},
        {"WAREHOUSE_ACCESS_UNAVAILABLE",
         {QStringLiteral("Warehouse access could not be verified."),
          QStringLiteral("تعذر التحقق من صلاحية الوصول إلى المستودع.")}},
        {"HISTORY_UNAVAILABLE",
         {QStringLiteral("The saved transfer history could not be read."),
          QStringLiteral("تعذر قراءة سجل التحويلات المحفوظ.")}},
        {"RESPONSE_UNSUPPORTED",
         {QStringLiteral("The answer could not confirm the receipt. It stays saved on this computer."),
          QStringLiteral("لم يؤكد الرد الاستلام. ويبقى محفوظًا على هذا الجهاز.")}},
    };
    for (const Row& row : rows) {
        if (code == row.code) return L::tr(row.words);
    }
    return L::tr(QStringLiteral("Recovery did not finish. The request stays saved on this computer; try again when the "
                                "service is available."),
                 QStringLiteral("لم تكتمل الاستعادة. يبقى الطلب محفوظًا على هذا الجهاز؛ حاول مجددًا عند توفر الخدمة."));
}

// The button is also the context of its own connection, so the handler is dropped with it when the
// page is rebuilt. The key becomes the object name.
TvButton* button(const QString& label, const QString& key, TvButtonKind kind, bool enabled, std::function<void()> onClick) {
    auto* made = new TvButton(transferAction(kind), label);
    made->setObjectName(key);
    made->setEnabled(enabled);
    QObject::connect(made, &QPushButton::clicked, made, std::move(onClick));
    return made;
}

}  // namespace

// The controller is held by reference and must outlive the screen. The first render runs before
// anything is asked of the controller, so the page can show its loading words at once.
TransferRecoveryScreen::TransferRecoveryScreen(TransferRecoveryController& controller, std::function<void()> back,
                                               std::function<void()> manage, bool warehouse, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      back_(std::move(back)),
      manage_(std::move(manage)),
      warehouse_(warehouse),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("transfer-recovery-screen"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&controller_, &TransferRecoveryController::changed, this, &TransferRecoveryScreen::render);
    // Colours and words are fixed when the widgets are made, so a change of look needs a full
    // rebuild.
    onLookChanged(this, [this] { render(); });
    render();
    const QPointer<TransferRecoveryScreen> shown(this);
    // The load waits for the next turn of the event loop, so the constructor has returned before
    // the controller starts work and reports changes. With `this` as the context, the call is
    // dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this, shown] {
        if (shown) controller_.load();
    });
}

// The user's choice comes first, then the newest entry still unsettled, then the newest of all.
// With A settled, B open and C settled, stored in that order, B is shown until another is chosen;
// once B settles, C is. The returned pointer lies inside the controller's vector and holds only
// until that vector changes.
const StoredTransferIntent* TransferRecoveryScreen::shownEntry() const {
    const std::vector<StoredTransferIntent>& entries = controller_.entries();
    if (entries.empty()) return nullptr;
    // A chosen id that is no longer in the history matches nothing and falls through to the
    // default pick, so a stale choice needs no clearing.
    if (chosen_) {
        for (const StoredTransferIntent& entry : entries) {
            if (entry.id() == *chosen_) return &entry;
        }
    }
    // Entries are stored oldest first, hence the walk from the back to meet the newest open one.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (!entry->settled()) return &*entry;
    }
    return &entries.back();
}

void TransferRecoveryScreen::choose(std::string id) {
    chosen_ = std::move(id);
    render();
}

// Looking up the warehouse parses the saved request and may throw. The failure is caught here
// because the list calls this for each receipt, and one unreadable record would otherwise stop the
// whole page from being drawn.
QString TransferRecoveryScreen::warehouseName(const StoredTransferIntent& entry) const {
    std::optional<OwnerBranch> found;
    try {
        found = controller_.warehouse(entry);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    return found ? text(found->name()) : L::tr(QStringLiteral("Warehouse unavailable"), QStringLiteral("المستودع غير متاح"));
}

void TransferRecoveryScreen::render() {
    PageBodySetup setup{
        .title = L::tr(QStringLiteral("Transfer activity"), QStringLiteral("سجل التحويلات")),
        .subtitle = L::tr(QStringLiteral("Request, approve at source, dispatch and follow transfers between the warehouse "
                                         "and branches."),
                          QStringLiteral("اطلب واعتمد عند المصدر وأرسل وتابع التحويلات بين المخزن والفروع.")),
        .titleKey = QStringLiteral("transfer-recovery-title")};
    // The problem code is read afresh on each render, so the notice goes away by itself once the
    // controller clears the code.
    if (const std::optional<std::string>& code = controller_.problemCode()) {
        setup.notices.push_back(userFailure(problemWords(*code), QStringLiteral("transfer-recovery-failure")));
    }
    setup.toolbar = actions();
    setup.busy = controller_.busy();
    // Content is made through a callback because its layout depends on the size the page body
    // passes in; it reads the controller at the time of that call, not at the time of render().
    setup.content = [this](PageContentSize size) { return content(size); };
    rebuildPage(layout_, body_, new PageBody(std::move(setup)));
}

// Going back stays possible during a recovery, while refreshing is disabled as long as the
// controller is busy.
QWidget* TransferRecoveryScreen::actions() {
    std::vector<QWidget*> buttons;
    buttons.push_back(button(warehouse_ ? L::tr(QStringLiteral("Back to transfers"), QStringLiteral("العودة إلى التحويلات"))
                                     : L::tr(QStringLiteral("Back to overview"), QStringLiteral("العودة إلى نظرة عامة")),
                             QStringLiteral("transfer-recovery-back"), TvButtonKind::secondary, true, [this] { back_(); }));
    buttons.push_back(button(L::tr(QStringLiteral("Refresh history"), QStringLiteral("تحديث السجل")),
                             QStringLiteral("transfer-recovery-refresh"), TvButtonKind::secondary, !controller_.busy(),
                             [this] { controller_.load(); }));
    // The way to a new request appears only outside the warehouse and when a `manage` callback was
    // given; calling an empty std::function would throw.
    if (!warehouse_ && manage_) {
        buttons.push_back(button(L::tr(QStringLiteral("Request transfer"), QStringLiteral("طلب تحويل")),
                                 QStringLiteral("transfer-management-open"), TvButtonKind::primary, true,
                                 [this] { manage_(); }));
    }
    return transferButtonRow(buttons);
}

QWidget* TransferRecoveryScreen::content(PageContentSize size) {
    // Entries are not looked at until the history has loaded. No entry and no history yet share
    // one panel, and its words tell the two cases apart.
    const StoredTransferIntent* shown = controller_.historyLoaded() ? shownEntry() : nullptr;
    if (!shown) {
        auto* panel = new UserPanel(
            {.title = L::tr(QStringLiteral("Saved transfer actions"), QStringLiteral("إجراءات التحويل المحفوظة")),
             .children = {userMuted(controller_.historyLoaded()
                                        ? L::tr(QStringLiteral("No saved transfer decisions for this account."),
                                                QStringLiteral("لا توجد قرارات تحويل محفوظة لهذا الحساب."))
                                        : L::tr(QStringLiteral("Loading saved history…"),
                                                QStringLiteral("جارٍ تحميل السجل المحفوظ…")),
                                    QStringLiteral("transfer-recovery-empty"))}});
        panel->setObjectName(QStringLiteral("transfer-recovery-list"));
        return panel;
    }
    QWidget* entry = entryPanel(*shown);
    QWidget* list = listPanel(shown);
    // The wide layout puts the list at 860 beside the entry at 348. The narrow one stacks them
    // with the entry on top, so the outcome and the recover button come before a list that may be
    // long.
    if (size.wide) {
        auto* columns = panelColumns({{860, list}, {348, entry}}, true, 0);
        // The entry is read before the list.
        QWidget::setTabOrder(entry, list);
        return columns;
    }
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kPanelGap);
    column->addWidget(entry);
    column->addWidget(list);
    return holder;
}

// `shown` must point into the same entries() vector that is walked here, since the selected row is
// found by address. Passing a copy of the entry would leave no row marked.
QWidget* TransferRecoveryScreen::listPanel(const StoredTransferIntent* shown) {
    const std::vector<StoredTransferIntent>& entries = controller_.entries();
    std::vector<TvTableRow> rows;
    // Walks backwards to match the "Newest first" subtitle.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        auto* action = new TextView(kindLabel(entry->kind()), TvTextStyle{.size = 14, .weight = QFont::Bold});
        action->setMaxLines(2);
        auto* place = new TextView(isReceipt(*entry) ? warehouseName(*entry) : QStringLiteral("—"), TvTextStyle{.size = 14});
        const auto [label, tone] = stateChip(entry->state());
        auto* chip = new StatusChip(label, tone);
        // The tap handler keeps a copy of the id because the entry may have moved or gone by the
        // time the row is tapped.
        const std::string id = entry->id();
        rows.push_back({.key = QStringLiteral("transfer-record-") + text(id),
                        .cells = {action, place, chip},
                        .selected = &*entry == shown,
                        .onTap = [this, id] { choose(id); }});
    }
    auto* table = new TvTable({{L::tr(QStringLiteral("Action"), QStringLiteral("الإجراء")), 3},
                               {L::tr(QStringLiteral("Warehouse"), QStringLiteral("المخزن")), 3},
                               {L::tr(QStringLiteral("State"), QStringLiteral("الحالة")), 2}},
                              std::move(rows), 56);
    table->setObjectName(QStringLiteral("transfer-records"));
    auto* panel = new UserPanel({.title = L::tr(QStringLiteral("Saved transfer actions"), QStringLiteral("إجراءات التحويل المحفوظة")),
                                 .subtitle = L::tr(QStringLiteral("Newest first"), QStringLiteral("الأحدث أولاً")),
                                 .flushChildren = {table}});
    panel->setObjectName(QStringLiteral("transfer-recovery-list"));
    return panel;
}

// Builds the panel from top to bottom: receipt number and warehouse for a receipt, then the
// outcome, a note on what it means, and last the receipt's details or a hint. The order of
// `children` is the order on the page.
QWidget* TransferRecoveryScreen::entryPanel(const StoredTransferIntent& entry) {
    const bool receipt = isReceipt(entry);
    const QString id = text(entry.id());
    std::vector<QWidget*> children;
    if (receipt) {
        Json request;
        // A saved request that cannot be read is logged and `request` keeps its default value, so
        // the panel goes on to the outcome, which does not depend on the request.
        try {
            request = TransferRecoveryController::request(entry);
        } catch (...) {
            logFailure(kLogTag, std::current_exception());
        }
        const Json* number = transfer_words::member(request, "receipt_number");
        children.push_back(isolatedText(number && number->is_string() ? text(number->get<std::string>()) : QString(),
                                   TvTextStyle{.size = 20, .weight = QFont::Bold}));
        children.push_back(userMuted(warehouseName(entry)));
    }
    QString outcome;
    // The accent colour stays for an entry that is neither confirmed nor refused; the two settled
    // states replace it.
    TvColor colour = &ToveraColors::accent;
    if (entry.state() == "CONFIRMED") {
        outcome = receipt ? L::tr(QStringLiteral("Receipt confirmed"), QStringLiteral("تم تأكيد الاستلام"))
                          : L::tr(QStringLiteral("Decision recorded"), QStringLiteral("تم تسجيل القرار"));
        colour = &ToveraColors::green;
    } else if (entry.state() == "REJECTED") {
        outcome = L::tr(QStringLiteral("Refused · nothing changed"), QStringLiteral("مرفوض · لم يتغير شيء"));
        colour = &ToveraColors::red;
    } else {
        outcome = L::tr(QStringLiteral("Outcome not confirmed"), QStringLiteral("النتيجة غير مؤكدة"));
    }
    auto* outcomeText = new TextView(outcome, TvTextStyle{.size = 15, .weight = QFont::Bold, .color = colour});
    outcomeText->setObjectName(QStringLiteral("transfer-outcome-") + id);
    // The outcome is announced as well as drawn, so a change reaches users of a screen reader who
    // do not have the panel in focus.
    announceAlert(outcomeText, outcome);
    children.push_back(outcomeText);

    QString note;
    if (entry.state() == "REJECTED") {
        note = L::tr(QStringLiteral("Tovera did not accept it, so the transfer is as it was. You can try again from Transfers."),
                     QStringLiteral("لم يقبله توفيرا، فبقي التحويل كما هو. يمكنك المحاولة مجددًا من التحويلات."));
        const std::optional<StoredTransferIntent::Refusal>& refusal = entry.refusal();
        // A closed branch day has its own translated sentence, which takes the place of the
        // server's detail. For other reasons the detail is added as received, in whatever language
        // it came, and an absent or empty one adds nothing.
        if (refusal && refusal->reason == "BRANCH_DAY_CLOSED") {
            note += QStringLiteral(" ") + L::tr(QStringLiteral("A branch of this transfer was closed for a Count at the time."),
                                                QStringLiteral("كان أحد فرعي هذا التحويل مغلقًا للجرد وقتها."));
        } else if (refusal && refusal->detail && !refusal->detail->empty()) {
            note += QStringLiteral(" ") + L::tr(QStringLiteral("Tovera's answer: "), QStringLiteral("رد توفيرا: ")) +
                    text(*refusal->detail);
        }
    } else if (entry.state() == "CONFIRMED") {
        // Confirmed means that the decision was recorded, not that stock has moved everywhere, so
        // both wordings say that Main still has its part to do.
        note = receipt ? L::tr(QStringLiteral("The receipt is saved. Main settles the source stock at its next sync."),
                               QStringLiteral("الاستلام محفوظ. تسوي المحطة الرئيسية مخزون المصدر في مزامنتها التالية."))
                       : L::tr(QStringLiteral("This decision is recorded; Main may still need to apply it."),
                               QStringLiteral("تم تسجيل القرار؛ قد يحتاج الرئيسي إلى تطبيقه."));
    } else {
        note = L::tr(QStringLiteral("Recover the original result before submitting another request."),
                     QStringLiteral("استعد النتيجة الأصلية قبل إرسال طلب آخر."));
    }
    children.push_back(noteText(note, QStringLiteral("transfer-outcome-note-") + id));
    // Receipts can be recovered from this panel. Other kinds have no recovery here, so while
    // unsettled they get a pointer to the page where their status can be refreshed.
    if (receipt) {
        drawReceipt(entry, children);
    } else if (!entry.settled()) {
        children.push_back(noteText(L::tr(QStringLiteral("Open this transfer in Request transfer and refresh its status "
                                                         "before another action."),
                                          QStringLiteral("افتح هذا التحويل في طلب تحويل وحدّث حالته قبل أي إجراء آخر."))));
    }
    auto* panel = new UserPanel({.title = receipt ? L::tr(QStringLiteral("Warehouse receipt"), QStringLiteral("إيصال المخزن"))
                                                  : L::tr(QStringLiteral("Transfer decision"), QStringLiteral("قرار التحويل")),
                                 .children = std::move(children)});
    panel->setObjectName(QStringLiteral("transfer-record-detail"));
    return panel;
}

// Appends to the caller's `children` instead of returning a widget, so the divider, the quantities
// and the button line up with the rest of the entry panel.
void TransferRecoveryScreen::drawReceipt(const StoredTransferIntent& entry, std::vector<QWidget*>& children) {
    Json request;
    try {
        request = TransferRecoveryController::request(entry);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    const Json* lines = transfer_words::member(request, "lines");
    children.push_back(thinDivider(4));
    // A request may leave out "lines", which stands for receiving all that remained; the heading
    // then says so and no quantities follow.
    children.push_back(subheading(lines ? L::tr(QStringLiteral("Quantities received"), QStringLiteral("الكميات المستلمة"))
                                        : L::tr(QStringLiteral("Everything remaining was received"),
                                                QStringLiteral("استُلم كل المتبقي"))));
    if (lines && lines->is_array()) {
        for (const Json& line : *lines) {
            children.push_back(isolatedText(transfer_words::units(transfer_words::member(line, "received_base_unit_quantity")) +
                                           QStringLiteral(" ") + transfer_words::baseUnits(),
                                       TvTextStyle{.size = 14}));
        }
    }
    // A confirmed or refused entry has nothing left to recover, so it ends with its quantities.
    if (entry.settled()) return;
    // Stays false both when no single active warehouse matches and when the lookup throws, and
    // either way the red line below explains why recovery is not on offer.
    bool known = false;
    try {
        known = controller_.warehouse(entry).has_value();
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    if (!known) {
        children.push_back(new TextView(L::tr(QStringLiteral("Warehouse access could not be verified."),
                                              QStringLiteral("تعذر التحقق من صلاحية الوصول إلى المستودع.")),
                                        TvTextStyle{.size = 14, .color = &ToveraColors::red}));
    }
    const std::string id = entry.id();
    // While busy, the label changes and canRecover() is false as well, so the button is rebuilt
    // without an action and a second recovery cannot be started from it.
    const bool busy = controller_.busy();
    auto* recover = new BusyButton(busy ? L::tr(QStringLiteral("Recovering…"), QStringLiteral("جارٍ الاستعادة…"))
                                        : L::tr(QStringLiteral("Recover original receipt"), QStringLiteral("استعادة الاستلام الأصلي")),
                                   TvButtonKind::primary,
                                   controller_.canRecover(entry) ? BusyButton::Action([this, id]() -> QCoro::Task<void> {
                                       QCoro::Task<void> recovering = controller_.recover(id);
                                       co_await std::move(recovering);
                                   })
                                                                 : BusyButton::Action());
    recover->setButtonKey(QStringLiteral("recover-receipt-") + text(id));
    recover->setButtonStyle(transferAction(TvButtonKind::primary, 48));
    children.push_back(recover);
}

}  // namespace tovera
