/*
 * Draws one branch's payment policy from the session controller's state and sends the user's
 * requests back to it. The constructor builds a column of widgets and calls refresh(), which runs
 * again on the controller's changed signal and on a look change to show, hide, word and enable
 * them. The enable buttons are the changing part: showEnableButtons() makes one per Payment
 * terminal and remembers what it drew. A click only asks the controller for a change; the panel
 * itself moves on when changed is signalled.
 */
#include "features/configuration/payment_policy_panel.h"

#include <QBoxLayout>

#include "features/auth/auth_controller.h"
#include "features/auth/user_account_parts.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// The button has no parent until a layout of the panel takes it, so the caller must add it to one.
TvButton* keyedButton(TvButtonKind kind, const QString& key) {
    auto* button = new TvButton(tvButton(kind));
    button->setObjectName(key);
    return button;
}

// A change is unfinished when no answer settled it, or when the service no
// longer shows as pending the change the journal last saw pending.
bool unfinished(const HumanAuthController& controller) {
    const std::optional<StoredHumanPaymentIntent>& intent = controller.paymentIntent();
    if (!intent) return false;
    const std::string state = intent->state();
    if (state == "APPLIED") return false;
    if (state != "PENDING") return true;
    const std::optional<PaymentConfiguration>& configuration = controller.paymentConfiguration();
    // A PENDING intent needs no retry only while the configuration confirms a pending change. With
    // no configuration read, or one that shows nothing pending, it counts as unfinished.
    return !configuration || !configuration->pending();
}

// Not the opposite of unfinished(): a PENDING intent that the service also shows as pending is
// neither, so the panel then offers no retry and accepts no new change. No intent at all counts as
// settled.
bool settled(const HumanAuthController& controller) {
    const std::optional<StoredHumanPaymentIntent>& intent = controller.paymentIntent();
    return !intent || intent->state() == "APPLIED";
}

}  // namespace

Words PaymentPolicyPanel::pendingWords(const std::string& commandState) {
    if (commandState == "SENT") {
        return {QStringLiteral("Sent to Main, waiting for it to apply the change."),
                QStringLiteral("أُرسل إلى المحطة الرئيسية، بانتظار تطبيق التغيير.")};
    }
    if (commandState == "FAILED") {
        return {QStringLiteral("Main could not apply it yet. Check again later."),
                QStringLiteral("لم تتمكن المحطة الرئيسية من تطبيقه بعد. تحقق لاحقًا.")};
    }
    if (commandState == "ACKNOWLEDGED") {
        return {QStringLiteral("Applied by Main."), QStringLiteral("طبقته المحطة الرئيسية.")};
    }
    // Any state not named above ends here, an unknown one included, so the note always has words.
    return {QStringLiteral("Saved, waiting to be sent to Main at its next sync."),
            QStringLiteral("تم الحفظ، بانتظار إرساله إلى المحطة الرئيسية في مزامنتها التالية.")};
}

// Most widgets start without a parent and get one when the layouts in the body take them. Members
// are initialized in the order the header declares them, so enableButtons_ must stay declared
// before enableLayout_, which is installed on it.
PaymentPolicyPanel::PaymentPolicyPanel(HumanAuthController& controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      reading_(userMuted({})),
      effective_(new TextView({}, {.size = 16, .weight = QFont::DemiBold})),
      state_(new QWidget),
      stateLabel_(new TextView({}, {.size = 14, .weight = QFont::Medium, .color = &ToveraColors::mutedText})),
      chip_(new StatusChip({}, TvTone::neutral)),
      pending_(new NoticeBanner(TvTone::warn, {})),
      pendingNote_(userMuted({})),
      unreadable_(userMuted({})),
      enableButtons_(new QWidget),
      enableLayout_(new QVBoxLayout(enableButtons_)),
      enableNote_(userMuted({})),
      disable_(keyedButton(TvButtonKind::secondary, QStringLiteral("payment-policy-change"))),
      unfinished_(userMuted({})),
      retry_(keyedButton(TvButtonKind::secondary, QStringLiteral("payment-policy-retry"))) {
    effective_->setObjectName(QStringLiteral("payment-policy-effective"));
    pending_->setObjectName(QStringLiteral("payment-policy-pending"));
    auto* stateRow = new QHBoxLayout(state_);
    stateRow->setContentsMargins(0, 0, 0, 0);
    stateRow->setSpacing(12);
    stateRow->addWidget(stateLabel_);
    stateRow->addWidget(chip_);
    stateRow->addStretch(1);
    enableLayout_->setContentsMargins(0, 0, 0, 0);
    enableLayout_->setSpacing(8);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // This is the order on screen. A hidden part takes no room in the column, so refresh() only
    // has to switch visibility.
    for (QWidget* part : std::initializer_list<QWidget*>{reading_, effective_, state_, pending_, pendingNote_, unreadable_,
                                                         enableButtons_, enableNote_, disable_, unfinished_, retry_}) {
        column->addWidget(part);
    }
    disable_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    retry_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(disable_, &QPushButton::clicked, this, [this] { controller_.requestDisabledPaymentPolicy(); });
    connect(retry_, &QPushButton::clicked, this, [this] { controller_.retryPaymentIntent(); });
    connect(&controller_, &HumanAuthController::changed, this, &PaymentPolicyPanel::refresh);
    onLookChanged(this, [this] {
        // Emptying the record makes the comparison in showEnableButtons() see a difference when
        // there are terminals to draw, so their buttons are made anew even if ids and labels come
        // out the same.
        shownTerminals_.clear();
        refresh();
    });
    refresh();
}

void PaymentPolicyPanel::refresh() {
    const HumanAuthController& controller = controller_;
    const bool busy = controller.busy();
    const std::optional<PaymentConfiguration>& configuration = controller.paymentConfiguration();
    reading_->setVisible(busy);
    reading_->setText(L::tr(QStringLiteral("Reading the current branch policy…"),
                            QStringLiteral("جارٍ قراءة سياسة الفرع الحالية…")));
    unreadable_->setVisible(!configuration && !busy);
    unreadable_->setText(L::tr(QStringLiteral("The Payment terminal setting could not be read."),
                               QStringLiteral("تعذرت قراءة إعداد محطة الدفع.")));
    // False without a configuration too, but the policy line and the chip row are hidden then, so
    // an unread policy is not shown as disabled.
    const bool on = configuration && configuration->effective().enabled();
    effective_->setVisible(configuration.has_value());
    state_->setVisible(configuration.has_value());
    effective_->setText(on ? L::tr(QStringLiteral("Operating policy: Payment terminal enabled"),
                                   QStringLiteral("السياسة المطبقة: محطة الدفع مفعلة"))
                           : L::tr(QStringLiteral("Operating policy: Payment terminal disabled"),
                                   QStringLiteral("السياسة المطبقة: محطة الدفع غير مفعلة")));
    stateLabel_->setText(L::tr(QStringLiteral("Payment terminal"), QStringLiteral("محطة الدفع")));
    chip_->setLabel(on ? L::tr(QStringLiteral("Enabled"), QStringLiteral("مفعّل"))
                       : L::tr(QStringLiteral("Disabled"), QStringLiteral("معطّل")));
    chip_->setTone(on ? TvTone::ok : TvTone::neutral);

    // Points into the configuration the controller holds, so it is for this pass only and must not
    // be stored.
    const PendingPaymentChange* pending = configuration && configuration->pending() ? &*configuration->pending() : nullptr;
    pending_->setVisible(pending != nullptr);
    pendingNote_->setVisible(pending != nullptr);
    if (pending != nullptr) {
        pending_->setDetail(L::tr(QStringLiteral("Saved, waiting for Main to apply it"),
                                  QStringLiteral("تم الحفظ، بانتظار تطبيق المحطة الرئيسية له")));
        pending_->setReason(pending->desiredEnabled()
                                ? L::tr(QStringLiteral("Requested: enabled. Pending settings do not change operating "
                                                       "permissions."),
                                        QStringLiteral("المطلوب: التفعيل. الإعدادات المعلقة لا تغير صلاحيات التشغيل."))
                                : L::tr(QStringLiteral("Requested: disabled. Pending settings do not change operating "
                                                       "permissions."),
                                        QStringLiteral("المطلوب: التعطيل. الإعدادات المعلقة لا تغير صلاحيات التشغيل.")));
        pendingNote_->setText(L::tr(pendingWords(pending->commandState())));
    }

    // One condition for enabling and disabling alike: a payment journal is there, no request runs,
    // nothing is pending at the service and the last intent is settled. A PENDING intent keeps the
    // buttons locked even when the configuration no longer shows a pending change; the retry below
    // is then the way on.
    const bool canChange = controller.journals().payment != nullptr && !busy && pending == nullptr && settled(controller);
    showEnableButtons(configuration && !on, canChange);
    const bool anyTerminal = configuration && !configuration->paymentTerminals().empty();
    enableNote_->setVisible(configuration && !on);
    enableNote_->setText(anyTerminal ? L::tr(QStringLiteral("When it is on, payment and closing orders happen only on the "
                                                            "Payment terminal; Main and Secondary terminals no longer "
                                                            "take payment."),
                                             QStringLiteral("عند التفعيل، يتم الدفع وإغلاق الطلبات على محطة الدفع فقط؛ "
                                                            "ولا تحصّل المحطة الرئيسية والمحطات الثانوية الدفع."))
                                     : L::tr(QStringLiteral("This branch has no Payment terminal. Add one in the admin "
                                                            "panel first."),
                                             QStringLiteral("لا توجد محطة دفع لهذا الفرع. أضف واحدة من لوحة الإدارة "
                                                            "أولًا.")));
    disable_->setVisible(on);
    disable_->setText(L::tr(QStringLiteral("Disable Payment terminal"), QStringLiteral("تعطيل محطة الدفع")));
    disable_->setEnabled(canChange);

    // Does not depend on a configuration having been read: the retry can show beside the
    // unreadable note, and only a running request disables it.
    const bool open = unfinished(controller);
    unfinished_->setVisible(open);
    unfinished_->setText(L::tr(QStringLiteral("The last change did not finish. Try it again to see its result."),
                               QStringLiteral("لم يكتمل آخر تغيير. أعد المحاولة لمعرفة نتيجته.")));
    retry_->setVisible(open);
    retry_->setText(L::tr(QStringLiteral("Try the change again"), QStringLiteral("أعد محاولة التغيير")));
    retry_->setEnabled(!busy);
}

// shown may be true only while the controller has a configuration, because it is dereferenced
// unchecked; refresh() derives shown from it. The wanted buttons are first listed as id and label
// pairs and compared with those last drawn. A new terminal or another label rebuilds the row,
// while a mere change of busy state keeps the same button objects.
void PaymentPolicyPanel::showEnableButtons(bool shown, bool enabled) {
    std::vector<std::pair<std::string, QString>> terminals;
    if (shown) {
        const std::vector<PaymentTerminal>& all = controller_.paymentConfiguration()->paymentTerminals();
        for (const PaymentTerminal& terminal : all) {
            QString label = L::tr(QStringLiteral("Enable Payment terminal"), QStringLiteral("تفعيل محطة الدفع"));
            // A lone terminal needs no name: it gives "Enable Payment terminal", while two named A
            // and B give "Enable Payment terminal: A" and "Enable Payment terminal: B". Among
            // several, one without a name keeps the plain label.
            if (all.size() != 1 && terminal.name) {
                label = L::tr(QStringLiteral("Enable Payment terminal: "), QStringLiteral("تفعيل محطة الدفع: ")) +
                        QString::fromStdString(*terminal.name);
            }
            terminals.emplace_back(terminal.id, label);
        }
    }
    if (terminals != shownTerminals_) {
        // takeAt() only detaches the item, so the button and its layout item are both deleted
        // here.
        while (QLayoutItem* item = enableLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& [id, label] : terminals) {
            TvButton* button = keyedButton(TvButtonKind::primary, QStringLiteral("payment-policy-enable-") + QString::fromStdString(id));
            button->setText(label);
            button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            connect(button, &QPushButton::clicked, this, [this, id] { controller_.requestEnabledPaymentPolicy(id); });
            enableLayout_->addWidget(button);
        }
        // terminals must not be read after this move; the lines below use shownTerminals_.
        shownTerminals_ = std::move(terminals);
    }
    enableButtons_->setVisible(!shownTerminals_.empty());
    // Set on every pass, since the lock can change while the buttons stay.
    for (TvButton* button : enableButtons_->findChildren<TvButton*>()) button->setEnabled(enabled);
}

}  // namespace tovera
