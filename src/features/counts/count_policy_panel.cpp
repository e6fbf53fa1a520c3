/*
 * Draws a form over the session controller's Count policy state and sends the user's choice back
 * through that controller. The constructor builds the widgets once with empty labels; refresh()
 * then fills in text, visibility and enabled state, and runs again on the controller's changed
 * signal, on a look change and after a choice. The panel itself holds two pieces of input,
 * selectedPolicy_ and active_, which Save sends together. Both outlive a refresh, because the
 * widgets are updated in place and not rebuilt.
 */
#include "features/counts/count_policy_panel.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QCheckBox>

#include "features/auth/auth_controller.h"
#include "features/auth/user_account_parts.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// These spellings are both what Save submits and what policyWords() compares with, so a changed
// spelling changes the request as well as the label.
constexpr char kApprove[] = "AUTO_APPROVE";
constexpr char kCancel[] = "AUTO_CANCEL";

TvButton* keyedButton(TvButtonKind kind, const QString& key) {
    auto* button = new TvButton(tvButton(kind));
    button->setObjectName(key);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

// REJECTED counts as unfinished so that the user still sees the notice, although refresh() then
// disables sending it again. A state outside these three hides the whole notice.
bool unfinishedState(const std::string& state) {
    return state == "UNKNOWN" || state == "PREPARED" || state == "REJECTED";
}

}  // namespace

Words CountPolicyPanel::policyWords(const std::string& value) {
    if (value == kApprove) return {QStringLiteral("Approve automatically"), QStringLiteral("اعتماد تلقائي")};
    if (value == kCancel) return {QStringLiteral("Cancel automatically"), QStringLiteral("إلغاء تلقائي")};
    return {QStringLiteral("Other setting"), QStringLiteral("إعداد آخر")};
}

// The last return is the wording for UNKNOWN: refresh() asks for these words only after
// unfinishedState() has accepted the state.
Words CountPolicyPanel::retainedWords(const std::string& state) {
    if (state == "PREPARED") {
        return {QStringLiteral("Saved on this computer, not sent yet."), QStringLiteral("محفوظ على هذا الجهاز ولم يُرسل بعد.")};
    }
    if (state == "REJECTED") {
        return {QStringLiteral("The server did not accept it. Read the current policy and choose again."),
                QStringLiteral("لم يقبله الخادم. اقرأ السياسة الحالية واختر مرة أخرى.")};
    }
    return {QStringLiteral("Sent, but the answer was not received."), QStringLiteral("أُرسل، لكن لم يصل الرد.")};
}

CountPolicyPanel::CountPolicyPanel(HumanAuthController& controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      active_(!controller.countPolicy() || controller.countPolicy()->isActive()),
      note_(userMuted({})),
      none_(userMuted({})),
      stateChip_(new StatusChip({}, TvTone::neutral)),
      policyValue_(new TextView),
      rows_(new KeyValueRows({{QString(), policyValue_}, {QString(), stateChip_}}, 120, 360)),
      inherited_(userMuted({})),
      ownOff_(userMuted({})),
      approve_(keyedButton(TvButtonKind::secondary, QStringLiteral("count-policy-auto-approve"))),
      cancel_(keyedButton(TvButtonKind::secondary, QStringLiteral("count-policy-auto-cancel"))),
      activeSwitch_(new QCheckBox),
      save_(keyedButton(TvButtonKind::primary, QStringLiteral("count-policy-save"))),
      unfinished_(new NoticeBanner(TvTone::warn, {})),
      retained_(userMuted({})),
      replay_(keyedButton(TvButtonKind::secondary, QStringLiteral("count-policy-replay"))),
      reread_(keyedButton(TvButtonKind::secondary, QStringLiteral("count-policy-refresh"))) {
    // With no policy read, active_ starts as true; otherwise it copies the policy's own flag.
    // selectedPolicy_ starts empty even when a policy exists, so Save stays disabled until a
    // choice is clicked.
    activeSwitch_->setObjectName(QStringLiteral("count-policy-active"));
    activeSwitch_->setChecked(active_);
    auto* choices = new QWidget;
    // Side by side where they fit, one under the other on a narrow panel.
    auto* choiceRow = new WrapLayout(choices, 8);
    choiceRow->addWidget(approve_);
    choiceRow->addWidget(cancel_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The list order is the order on screen from top to bottom. Adding a part to the layout also
    // makes this panel its parent, which then owns it.
    for (QWidget* part : std::initializer_list<QWidget*>{note_, none_, rows_, inherited_, ownOff_, choices, activeSwitch_,
                                                         save_, unfinished_, retained_, replay_, reread_}) {
        column->addWidget(part);
    }
    const auto choose = [this](const char* value) {
        selectedPolicy_ = value;
        refresh();
    };
    connect(approve_, &QPushButton::clicked, this, [choose] { choose(kApprove); });
    connect(cancel_, &QPushButton::clicked, this, [choose] { choose(kCancel); });
    // No refresh is needed here, because nothing that refresh() draws depends on active_.
    connect(activeSwitch_, &QCheckBox::toggled, this, [this](bool on) { active_ = on; });
    connect(save_, &QPushButton::clicked, this, [this] {
        if (selectedPolicy_) controller_.submitCountPolicy(selectedPolicy_, active_);
    });
    connect(replay_, &QPushButton::clicked, this, [this] { controller_.replayCountPolicy(); });
    // Passes on the scope read last. Without a branch the value is empty, and the same empty scope
    // is read again.
    connect(reread_, &QPushButton::clicked, this, [this] { controller_.readCountPolicy(controller_.countPolicyBranch()); });
    connect(&controller_, &HumanAuthController::changed, this, &CountPolicyPanel::refresh);
    onLookChanged(this, [this] { refresh(); });
    refresh();
}

// Safe to repeat at any moment: it sets properties on existing widgets and leaves selectedPolicy_
// and the switch's checked state alone, so a change from the controller does not discard what the
// user has picked.
void CountPolicyPanel::refresh() {
    const HumanAuthController& controller = controller_;
    const bool busy = controller.busy();
    const std::optional<CountResolutionPolicy>& policy = controller.countPolicy();
    const bool branchShown = controller.countPolicyBranch().has_value();
    note_->setText(L::tr(QStringLiteral("This decides what happens at new-day to a sealed Count that is still waiting for "
                                        "review. Main applies the result at its next sync."),
                         QStringLiteral("تحدد هذه السياسة مصير الجرد المختوم الذي ما زال بانتظار المراجعة عند بدء اليوم "
                                        "الجديد. تطبق المحطة الرئيسية النتيجة في مزامنتها التالية.")));
    none_->setVisible(!policy);
    none_->setText(L::tr(QStringLiteral("No active policy was returned. Choose explicitly before saving."),
                         QStringLiteral("لم تعد الخدمة سياسة مفعلة. اختر السياسة صراحة قبل الحفظ.")));
    rows_->setVisible(policy.has_value());
    rows_->labelAt(0)->setText(L::tr(QStringLiteral("Policy"), QStringLiteral("السياسة")));
    rows_->labelAt(1)->setText(L::tr(QStringLiteral("State"), QStringLiteral("الحالة")));
    // The rows are hidden without a policy, and the value must not be dereferenced then.
    if (policy) {
        policyValue_->setText(L::tr(policyWords(policy->policy())));
        stateChip_->setLabel(policy->isActive() ? L::tr(QStringLiteral("Active"), QStringLiteral("مفعلة"))
                                                : L::tr(QStringLiteral("Inactive"), QStringLiteral("غير مفعلة")));
        stateChip_->setTone(policy->isActive() ? TvTone::ok : TvTone::neutral);
    }
    // A policy without a branch id, read while a branch is shown, is the pharmacy default. If the
    // policy carries a branch id, or no branch is shown, this is false.
    const bool inherits = branchShown && policy && !policy->branchId();
    inherited_->setVisible(inherits);
    inherited_->setText(L::tr(QStringLiteral("Inherited from the pharmacy default. Saving creates a branch override."),
                              QStringLiteral("موروثة من الإعداد الافتراضي للصيدلية. ينشئ الحفظ إعدادًا خاصًا بالفرع.")));
    // Wider than the inherited case: it also shows when a branch was read and no policy came back
    // at all.
    ownOff_->setVisible(branchShown && (!policy || !policy->branchId()));
    ownOff_->setText(L::tr(QStringLiteral("If this branch has its own policy that is turned off, saving may fail. Read the "
                                          "current policy and try again."),
                           QStringLiteral("إذا كان لهذا الفرع سياسة خاصة غير مفعلة فقد يفشل الحفظ. اقرأ السياسة الحالية "
                                          "وحاول مرة أخرى.")));

    const auto showChoice = [&](TvButton* button, const char* value, const Words& label) {
        // An empty selection equals neither value, so both buttons start unpressed. After
        // AUTO_CANCEL is chosen, cancel_ is soft and checked while approve_ is secondary and
        // unchecked.
        const bool selected = selectedPolicy_ == value;
        // A long choice wraps in a narrow column instead of being cut at the button's edge.
        TvButtonStyle style = tvButton(selected ? TvButtonKind::soft : TvButtonKind::secondary);
        style.maxLines = 2;
        button->setButtonStyle(style);
        button->setCheckable(true);
        // A checkable button flips itself on a click. Setting the state from selectedPolicy_
        // undoes that flip when the chosen button is pressed a second time.
        button->setChecked(selected);
        button->setText(L::tr(label));
        button->setEnabled(!busy);
    };
    showChoice(approve_, kApprove,
               {QStringLiteral("Automatically approve pending Count"), QStringLiteral("اعتماد الجرد المعلق تلقائيًا")});
    showChoice(cancel_, kCancel,
               {QStringLiteral("Automatically cancel pending Count"), QStringLiteral("إلغاء الجرد المعلق تلقائيًا")});
    activeSwitch_->setText(L::tr(QStringLiteral("Policy active"), QStringLiteral("السياسة مفعلة")));
    activeSwitch_->setEnabled(!busy);
    save_->setText(L::tr(QStringLiteral("Save Count policy"), QStringLiteral("حفظ سياسة الجرد")));
    // Saving needs an idle controller, a policy read that has completed, a journal for policy
    // changes and an explicit choice. A completed read that returned no policy does not block it.
    save_->setEnabled(!busy && controller.countPolicyLoaded() && controller.journals().countPolicy != nullptr &&
                      selectedPolicy_.has_value());

    const std::optional<StoredCountPolicyIntent>& intent = controller.countPolicyIntent();
    // The intent is tested first, so the dereferences inside the block below are reached only when
    // one exists.
    const bool open = intent && unfinishedState(intent->state);
    unfinished_->setVisible(open);
    retained_->setVisible(open);
    replay_->setVisible(open);
    if (open) {
        unfinished_->setDetail(L::tr(QStringLiteral("The last Count policy change did not finish."),
                                     QStringLiteral("لم يكتمل آخر تغيير لسياسة الجرد.")));
        unfinished_->setReason(L::tr(QStringLiteral("Read the current policy before making a new change. Sending the same "
                                                    "change again may fail if the policy changed meanwhile."),
                                     QStringLiteral("اقرأ السياسة الحالية قبل تغيير جديد. قد تفشل إعادة إرسال التغيير "
                                                    "نفسه إذا تغيرت السياسة في الأثناء.")));
        retained_->setText(L::tr(retainedWords(intent->state)));
        // A PREPARED or UNKNOWN change can be sent again. A REJECTED one cannot, which matches its
        // text asking the user to choose again.
        replay_->setEnabled(!busy && intent->state != "REJECTED");
    }
    replay_->setText(L::tr(QStringLiteral("Send the same change again"), QStringLiteral("أرسل التغيير نفسه مرة أخرى")));
    reread_->setText(L::tr(QStringLiteral("Read current Count policy"), QStringLiteral("قراءة سياسة الجرد الحالية")));
    reread_->setEnabled(!busy);
}

}  // namespace tovera
