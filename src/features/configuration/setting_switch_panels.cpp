/*
 * Draws a titled on/off switch over one setting, read and saved through two functions the caller
 * gives, and supplies the words of three such switches. The state object runs the reads and saves
 * and signals each change; refresh() then redraws the widgets from it, so the checkbox never
 * decides what is shown. A click goes to change(), which asks the state for a save carrying the
 * row version last read.
 */
#include "features/configuration/setting_switch_panels.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPointer>

#include "features/auth/user_account_parts.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"

namespace tovera {

using L = ToveraLanguage;

// Members are initialised in the order the header declares them, so `texts_` is already filled
// when `state_` takes its failure text from it. Declaring `state_` before `texts_` would read an
// object not yet built.
SettingSwitchPanel::SettingSwitchPanel(SwitchPanelTexts texts, Read read, Save save, QWidget* parent)
    : QWidget(parent),
      texts_(std::move(texts)),
      save_(std::move(save)),
      state_(std::move(read), texts_.failed, VersionedSettingPanel<SwitchSetting>::kChangedFirstText, this),
      title_(new TextView({}, {.size = 15, .weight = QFont::DemiBold})),
      spinner_(new TvSpinner(18, 2)),
      switch_(new QCheckBox),
      description_(userMuted({})),
      noticesLayout_(new QVBoxLayout) {
    switch_->setObjectName(texts_.switchKey);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(title_, 1);
    row->addWidget(spinner_);
    row->addWidget(switch_);
    column->addLayout(row);
    column->addWidget(description_);
    noticesLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(noticesLayout_);
    // `clicked` comes only from the user, while `toggled` would also fire on the setChecked() in
    // refresh() and start a save from a mere redraw.
    connect(switch_, &QCheckBox::clicked, this, [this](bool on) { change(on); });
    connect(&state_, &VersionedSettingState::changed, this, &SettingSwitchPanel::refresh);
    onLookChanged(this, [this] { refresh(); });
    // Nothing has been read yet, so this first drawing shows the position in `texts_.before` with
    // the switch disabled.
    refresh();
}

void SettingSwitchPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the panel is shown again; the flag lets only the first one
    // start the state.
    if (started_) return;
    started_ = true;
    state_.start();
}

// Qt has already flipped the checkbox when this runs. With the setting off at row version 7, a
// click gives `on` = true, refresh() draws the switch off again, and save(true, 7) is handed to
// the state.
void SettingSwitchPanel::change(bool on) {
    const std::optional<SwitchSetting>& read = state_.setting();
    // The switch follows the setting until a save answers.
    refresh();
    // Without a read there is no row version to save against, and an equal value needs no save.
    if (!read || read->on == on) return;
    // The version and the function are copied, so the closure relies on neither this panel nor the
    // setting the state holds when it runs.
    const std::int64_t version = read->rowVersion;
    Save save = save_;
    state_.saveSetting([save, on, version] { return save(on, version); });
}

void SettingSwitchPanel::refresh() {
    const std::optional<SwitchSetting>& setting = state_.setting();
    const bool on = setting ? setting->on : texts_.before;
    title_->setText(L::tr(texts_.title));
    switch_->setAccessibleName(title_->text());
    switch_->setChecked(on);
    // Disabled during a read or save, so a second click cannot start a save with the same row
    // version.
    switch_->setEnabled(setting && !state_.busy());
    spinner_->setVisible(state_.busy());
    // True only for a setting that was read as off; before the first read the description for on
    // is shown, whatever `before` says.
    const bool off = setting && !setting->on;
    description_->setText(L::tr(off && texts_.offDescription ? *texts_.offDescription : texts_.onDescription));
    replaceHeld(noticesLayout_, notices_, state_.settingNotices(texts_.saved));
}

// `offDescription` stays empty because the one description names both positions. Designated
// initialisers must keep the field order of SwitchPanelTexts, or the code does not compile.
DeliveryFeeRefundPanel::DeliveryFeeRefundPanel(Read read, Save save, QWidget* parent)
    : SettingSwitchPanel(
          {.switchKey = QStringLiteral("delivery-fee-refund-switch"),
           .title = {"Refund delivery fee on returns", "رد رسوم التوصيل مع المرتجعات"},
           .onDescription = {"On: when a return leaves no items on a Delivery order, its delivery fee is refunded with "
                             "that return, once. Off: the delivery fee is never refunded.",
                             "تشغيل: عندما لا يترك المرتجع أي أصناف في طلب توصيل، تُرد رسوم التوصيل مع هذا المرتجع "
                             "مرة واحدة. إيقاف: لا تُرد رسوم التوصيل أبدًا."},
           .saved = {"Saved. Main follows it within a few minutes once online.",
                     "تم الحفظ. تتبعه المحطة الرئيسية خلال دقائق متى كانت متصلة."},
           .failed = {"The delivery fee setting could not be read or saved.", "تعذر قراءة إعداد رسوم التوصيل أو حفظه."},
           .before = false},
          std::move(read), std::move(save), parent) {}

// `failed` is left out, so the general text from VersionedSettingPanel applies. Until the first
// read the switch is drawn on.
FirstExpiryPanel::FirstExpiryPanel(Read read, Save save, QWidget* parent)
    : SettingSwitchPanel(
          {.switchKey = QStringLiteral("first-expiry-switch"),
           .title = {"Force first expire first out", "فرض البيع بالأقرب انتهاءً أولًا"},
           .onDescription = {"On: a box whose code names a later batch is not sold while an earlier batch is in stock.",
                             "مفعّل: لا تُباع علبة يحمل رمزها تشغيلة أحدث ما دامت تشغيلة أقدم في المخزون."},
           .offDescription = Words{"Off: a box whose code names a later batch is sold as scanned. A plain box barcode "
                                   "still takes the batch that expires first.",
                                   "متوقف: تُباع العلبة بالتشغيلة التي يحملها رمزها. الباركود العادي يأخذ التشغيلة "
                                   "الأقرب انتهاءً كما هو."},
           .saved = {"Saved. Main and its Secondary terminals follow it within a few minutes once online.",
                     "تم الحفظ. تتبعه المحطة الرئيسية ومحطاتها الثانوية خلال دقائق متى كانت متصلة."},
           .before = true},
          std::move(read), std::move(save), parent) {}

// Each position has its own description here, so refresh() swaps the text when a save changes the
// setting.
ReturnApprovalPanel::ReturnApprovalPanel(Read read, Save save, QWidget* parent)
    : SettingSwitchPanel(
          {.switchKey = QStringLiteral("return-approval-switch"),
           .title = {"Returns need approval in the user account", "المرتجعات تحتاج موافقة في حساب المستخدم"},
           .onDescription = {"On: Main sends each paid return for approval. A user account with Returns approves or "
                             "refuses it, and the return is recorded under that account. Nothing changes in stock "
                             "until then.",
                             "مفعّل: ترسل المحطة الرئيسية كل مرتجع مدفوع للموافقة. يوافق عليه أو يرفضه حساب مستخدم "
                             "لديه المرتجعات، ويُسجل المرتجع باسم ذلك الحساب. لا يتغير المخزون حتى ذلك الحين."},
           .offDescription = Words{"Off: the cashier does paid returns on Main. A return is recorded under the user "
                                   "account signed in there, or under the owner.",
                                   "متوقف: يقوم الكاشير بالمرتجعات المدفوعة على المحطة الرئيسية. يُسجل المرتجع باسم "
                                   "حساب المستخدم المسجّل هناك، أو باسم المالك."},
           .saved = {"Saved. Main follows it within a few minutes once online.",
                     "تم الحفظ. تتبعه المحطة الرئيسية خلال دقائق متى كانت متصلة."},
           .before = true},
          std::move(read), std::move(save), parent) {}

}  // namespace tovera
