/*
 * Builds the two panels of the loyalty settings, one for the points program and one for medicines,
 * plus the notices shown inside each. The panels share one LoyaltySettingsController: they read
 * settings, busy state, problems and the last save from it, send saves back to it, and redraw when
 * it emits changed. The program panel keeps its input widgets alive so that typing survives a
 * redraw, while the medicines panel holds no typing and is built anew on each refresh. Notices
 * listen to no signal of their own, so the owning panel must call their refresh().
 */
#include "features/loyalty/loyalty_panels.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

#include "features/auth/user_account_parts.h"
#include "features/loyalty/loyalty_settings_controller.h"
#include "features/loyalty/loyalty_words.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// A minimum rather than a fixed width: a short label such as "Save" still gets a broad button, and
// a longer one can grow past it.
constexpr int kSaveWidth = 160;

const Words kProgramSaved{QStringLiteral("Saved. Every Main follows it within a few minutes once online."),
                          QStringLiteral("تم الحفظ. تتبعه كل محطة رئيسية خلال دقائق متى كانت متصلة.")};

// Stacks widgets top to bottom, each with the gap to leave above it. The first item's gap is
// ignored: {a, 20}, {b, 12} gives a at the very top and b 12 below it. The returned holder becomes
// the parent of the widgets and has no parent itself until the caller places it.
QWidget* column(std::vector<std::pair<QWidget*, int>> items) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [widget, gap] : items) {
        if (layout->count() > 0) layout->addSpacing(gap);
        layout->addWidget(widget);
    }
    return holder;
}

// A switch with its label beside it, read as one element.
QWidget* switchRow(QCheckBox* box, TextView* label) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 0);
    line->setSpacing(12);
    // Top alignment keeps the box level with the label's first line when the label needs more
    // height.
    line->addWidget(box, 0, Qt::AlignTop);
    line->addWidget(label, 1);
    box->setAccessibleName(label->text());
    return row;
}

// What a save ends with stands beside its button, which stays where it was pressed and in sight with it.
QWidget* saveRow(QWidget* save, QWidget* notices) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    save->setMinimumWidth(kSaveWidth);
    line->addWidget(save, 0, Qt::AlignTop);
    // The notices take the spare width and start at the top, so a tall notice grows downwards and
    // does not push the button.
    line->addWidget(notices, 1, Qt::AlignTop);
    return row;
}

// Comes without a parent; the row it is placed in takes it over.
TextView* switchLabel(const QString& text) {
    return new TextView(text, TvTextStyle{.size = 15, .weight = QFont::DemiBold});
}

// The key becomes the object name. The input hints only suggest a keyboard to the input method and
// block nothing, so LoyaltyProgramPanel::check() has to judge whatever was typed.
QLineEdit* numberField(const char* key, bool decimals) {
    auto* field = new QLineEdit;
    field->setObjectName(QLatin1String(key));
    field->setMinimumHeight(44);
    // The suffix inside would hold two fields side by side wider than a narrow window.
    field->setMinimumWidth(120);
    // Set explicitly so that the number does not take on the right-to-left direction of an Arabic
    // window.
    field->setLayoutDirection(Qt::LeftToRight);
    field->setInputMethodHints(decimals ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    return field;
}

// Accepts 1 to 15 digits, then optionally a point and 1 to 4 decimals. "0.25" passes; ".5", "5.",
// "1,000" and "1.23456" fail on shape. "0.0000" has the right shape and is refused by the test for
// above 0. The double serves that test only and is never the amount that gets saved.
bool amountRule(const QString& text) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("\\d{1,15}(\\.\\d{1,4})?")));
    return shape.match(text).hasMatch() && text.toDouble() > 0;
}

// The instant a change was made, as the shared time formatters take it.
ProtocolInstant instantOf(const IsoDateTime& at) {
    using namespace std::chrono;
    // floor rounds towards the past, so a moment before 1970 still falls on its own day and leaves
    // a time of day that is not negative.
    const local_days day = floor<days>(at.wallClock);
    const year_month_day date{day};
    const hh_mm_ss<microseconds> time{at.wallClock - day};
    // A time without an offset is written as +00:00.
    const int offset = at.offsetMinutes.value_or(0);
    // The sign is taken off before splitting into hours and minutes, because / and % on a negative
    // number would put a minus in both parts. An offset of -90 gives magnitude 90 and prints as
    // "-01:30".
    const int magnitude = offset < 0 ? -offset : offset;
    char text[48];
    // Fixed-width ISO text, for example "2025-03-04T09:05:07.000000+02:00" for an offset of 120.
    // That is 32 characters, so it fits the buffer with its ending null.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06d%c%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()),
                  offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return ProtocolInstant::parse(text);
}

// One line of the change history: what was done, by whom and when. An empty name reads as
// "someone". In the Arabic line the name is isolated, so a name in Latin letters does not reorder
// the words and the time around it.
QString changeLine(bool on, const std::string& name, const IsoDateTime& at) {
    const QString who = name.empty() ? L::tr(QStringLiteral("someone"), QStringLiteral("مستخدم")) : QString::fromStdString(name);
    const QString when = formatLocalDayTime(instantOf(at), L::isArabic());
    return L::tr((on ? QStringLiteral("Turned on by ") : QStringLiteral("Turned off by ")) + who + QStringLiteral(" · ") + when,
                 (on ? QStringLiteral("فعّله ") : QStringLiteral("أوقفه ")) + firstStrongIsolate(who) + QStringLiteral(" · ") + when);
}

}  // namespace

// The panel is both the filter for what refresh() shows and a part of the object names, so the
// notices of two panels can be told apart. The top margin belongs to this widget and disappears
// with it when it is hidden.
LoyaltyNotices::LoyaltyNotices(LoyaltySettingsController& controller, LoyaltyPanel panel, int top, QWidget* parent)
    : QWidget(parent), controller_(controller), panel_(panel) {
    const QString name = loyaltyPanelName(panel);
    TvButtonStyle again = tvButton(TvButtonKind::secondary);
    again.minimumHeight = 40;
    openAgain_ = new TvButton(again);
    openAgain_->setObjectName(QStringLiteral("loyalty-open-again-") + name);
    // The task starts running when load() is called and carries on after its Task object goes out
    // of scope, so nothing has to keep it.
    connect(openAgain_, &QPushButton::clicked, this, [this] { QCoro::Task<void> reading = controller_.load(); });
    problem_ = new NoticeBanner(TvTone::error, QString());
    problem_->setObjectName(QStringLiteral("loyalty-problem-") + name);
    saved_ = new NoticeBanner(TvTone::ok, QString());
    saved_->setObjectName(QStringLiteral("loyalty-saved-") + name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(problem_);
    layout->addWidget(openAgain_, 0, Qt::AlignLeading);
    layout->addWidget(saved_);
}

// Shows a problem, a saved notice or nothing, never both notices. The caller passes the saved
// words because they can depend on the current setting.
void LoyaltyNotices::refresh(const Words& saved) {
    const std::optional<LoyaltyProblem>& problem = controller_.problem();
    // A problem tied to no panel counts as ours in every panel; one tied to the other panel is
    // left for that panel to show.
    const bool ours = problem && (!controller_.problemPanel() || *controller_.problemPanel() == panel_);
    // Opening again is offered only for these three problems. The dereference is reached only when
    // ours is true, which means that a problem exists.
    const bool again = ours && (*problem == LoyaltyProblem::changedFirst || *problem == LoyaltyProblem::unreadable ||
                                *problem == LoyaltyProblem::offline);
    const bool showSaved = !ours && controller_.savedPanel() == panel_;
    problem_->setVisible(ours);
    if (ours) problem_->setDetail(loyaltyProblemWords(*problem));
    openAgain_->setVisible(again);
    openAgain_->setText(L::tr(QStringLiteral("Open again"), QStringLiteral("افتح مرة أخرى")));
    // Held back while the controller is busy, so that a click can't start a load on top of a
    // running operation.
    openAgain_->setEnabled(!controller_.busy());
    saved_->setVisible(showSaved);
    saved_->setDetail(L::tr(saved));
    // With nothing to say the whole widget hides, so its margin leaves no gap in the panel.
    setVisible(ours || showSaved);
}

// Creates the lasting widgets once, without placing them; retranslate() builds the frame around
// them. It has to run before any refresh(), since refresh() uses the bar_ that retranslate()
// creates. Only then does fill() load the stored values, and the last refresh() shows them.
LoyaltyProgramPanel::LoyaltyProgramPanel(LoyaltySettingsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    switch_ = new QCheckBox;
    switch_->setObjectName(QStringLiteral("loyalty-enabled"));
    switchLabel_ = switchLabel(QString());
    explanation_ = userMuted(QString());
    earn_ = numberField("loyalty-earn-amount", true);
    value_ = numberField("loyalty-point-value", true);
    minPoints_ = numberField("loyalty-min-points", false);
    expiry_ = numberField("loyalty-expiry-months", false);
    preview_ = new TextView(QString(), TvTextStyle{.size = 14, .weight = QFont::DemiBold, .color = &ToveraColors::brand});
    preview_->setObjectName(QStringLiteral("loyalty-percent-back"));
    invalidNotice_ = new NoticeBanner(TvTone::error, QString());
    invalidNotice_->setObjectName(QStringLiteral("loyalty-invalid"));
    notices_ = new LoyaltyNotices(controller_, LoyaltyPanel::program, 0);
    saveButton_ = new BusyButton(QString(), TvButtonKind::primary, [this] { return save(); });
    saveButton_->setButtonKey(QStringLiteral("loyalty-save"));
    for (QLineEdit* field : {earn_, value_, minPoints_, expiry_}) {
        // The marks are added in field order, and retranslate() hands out the suffixes by the same
        // index.
        marks_.push_back(fieldEndMark(field, QString(), TvTextStyle{.size = 14, .color = &ToveraColors::mutedText}));
    }
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);

    // clicked comes only from the user, so the setChecked() in refresh() does not lead back here.
    // The choice stays in enabled_ and reaches the controller only with save().
    connect(switch_, &QCheckBox::clicked, this, [this](bool on) {
        enabled_ = on;
        refresh();
    });
    for (QLineEdit* field : {earn_, value_, minPoints_, expiry_}) {
        // textEdited fires for typing but not for setText(), so fill() sets the fields without a
        // refresh for each one. Typing updates the preview, while an invalid notice stays until
        // the next save checks again or fill() takes new settings.
        connect(field, &QLineEdit::textEdited, this, [this] { refresh(); });
    }
    // fill() goes first because refresh() draws from the fields and enabled_ that it sets.
    connect(&controller_, &LoyaltySettingsController::changed, this, [this] {
        fill();
        refresh();
    });
    onLookChanged(this, [this] { retranslate(); });
    retranslate();
    fill();
    refresh();
}

// Gives the words for the first rule broken, in the order of the parameters, or nothing when all
// four values pass. The conversions in save() rely on these rules having passed.
std::optional<QString> LoyaltyProgramPanel::check(const QString& earnAmount, const QString& pointValue,
                                                  const QString& minPoints, const QString& expiryMonths) {
    static const QRegularExpression points(QRegularExpression::anchoredPattern(QStringLiteral("\\d{1,7}")));
    if (!amountRule(trimmedText(earnAmount))) {
        return L::tr(QStringLiteral("The amount for one point must be above 0, with at most 4 decimals."),
                     QStringLiteral("المبلغ المقابل لنقطة واحدة يجب أن يكون أكبر من 0 وبحد أقصى 4 أرقام عشرية."));
    }
    if (!amountRule(trimmedText(pointValue))) {
        return L::tr(QStringLiteral("The value of one point must be above 0, with at most 4 decimals."),
                     QStringLiteral("قيمة النقطة الواحدة يجب أن تكون أكبر من 0 وبحد أقصى 4 أرقام عشرية."));
    }
    const QString fewest = trimmedText(minPoints);
    // The shape allows up to 7 digits, which keeps the conversion far from overflowing, and the
    // second test sets the real limit: "1000001" has 7 digits and is refused, "1000000" passes,
    // and so does "0".
    if (!points.match(fewest).hasMatch() || fewest.toLongLong() > 1'000'000) {
        return L::tr(QStringLiteral("The fewest points to spend must be a whole number from 0 to 1,000,000."),
                     QStringLiteral("أقل عدد نقاط للاستخدام يجب أن يكون عددًا صحيحًا من 0 إلى 1,000,000."));
    }
    bool whole = false;
    const int months = trimmedText(expiryMonths).toInt(&whole);
    // The flag stays false for empty text, "12.5" or letters, so these are refused along with 0
    // and 61.
    if (!whole || months < 1 || months > 60) {
        return L::tr(QStringLiteral("Points expire after 1 to 60 months with no purchase."),
                     QStringLiteral("تنتهي النقاط بعد مدة من 1 إلى 60 شهرًا بدون شراء."));
    }
    return std::nullopt;
}

// Copies the stored settings into the fields, once for each row version. The controller's changed
// signal also arrives for other reasons, and without the version test each one would overwrite
// what the user is typing. A new version does replace the typing and clears the invalid notice.
void LoyaltyProgramPanel::fill() {
    const std::optional<LoyaltySettings>& settings = controller_.settings();
    if (!settings || filledFrom_ == settings->rowVersion()) return;
    filledFrom_ = settings->rowVersion();
    const auto amount = [](const std::string& text) {
        // Commas are removed because amountRule() refuses them: "1,250.5" has to stand in the
        // field as "1250.5" to be saved again.
        return displayDecimal(QString::fromStdString(text)).remove(QLatin1Char(','));
    };
    earn_->setText(amount(settings->earnAmount()));
    value_->setText(amount(settings->pointValue()));
    minPoints_->setText(QString::number(settings->minPoints()));
    expiry_->setText(QString::number(settings->expiryMonths()));
    enabled_ = settings->enabled();
    invalid_.reset();
}

// Runs at construction and whenever the look changes.
void LoyaltyProgramPanel::retranslate() {
    // The panel's frame is made again; the fields and their typing stay.
    const QString egp = L::tr(QStringLiteral("EGP"), QStringLiteral("ج.م"));
    // The order must match marks_: amount for one point, value of one point, fewest points,
    // expiry.
    const QStringList suffixes{egp, egp, L::tr(QStringLiteral("points"), QStringLiteral("نقطة")),
                               L::tr(QStringLiteral("months without a purchase"), QStringLiteral("أشهر بدون شراء"))};
    for (std::size_t i = 0; i < marks_.size(); ++i) marks_[i]->setText(suffixes.at(static_cast<int>(i)));
    auto* amounts = new UserFieldPair(
        labeledField(L::tr(QStringLiteral("EGP paid for one point"), QStringLiteral("المبلغ المدفوع مقابل نقطة واحدة")), earn_),
        labeledField(L::tr(QStringLiteral("Value of one point when spent"), QStringLiteral("قيمة النقطة الواحدة عند الاستخدام")),
                     value_));
    auto* limits = new UserFieldPair(
        labeledField(L::tr(QStringLiteral("Fewest points to spend"), QStringLiteral("أقل عدد نقاط للاستخدام")), minPoints_),
        labeledField(L::tr(QStringLiteral("Points expire after"), QStringLiteral("تنتهي النقاط بعد")), expiry_));
    saveButton_->setLabel(L::tr(QStringLiteral("Save"), QStringLiteral("حفظ")));
    // These are taken out of the old frame before it is deleted, since deleting a widget deletes
    // its children. The four fields are not in the list because labeledField() was given them
    // above. A new lasting widget must move in one of these two ways.
    for (QWidget* kept : std::initializer_list<QWidget*>{switch_, switchLabel_, explanation_, preview_, invalidNotice_,
                                                          notices_, saveButton_}) {
        kept->setParent(this);
    }
    auto* panel = new UserPanel(UserPanelSetup{
        .title = L::tr(QStringLiteral("Loyalty points"), QStringLiteral("نقاط الولاء")),
        .subtitle = L::tr(QStringLiteral("For every branch and its Main"), QStringLiteral("لكل فرع ومحطته الرئيسية")),
        .children = {column({{switchRow(switch_, switchLabel_), 0},
                             {explanation_, 12},
                             {amounts, 20},
                             {limits, 16},
                             {preview_, 20},
                             {saveRow(saveButton_, column({{invalidNotice_, 0}, {notices_, 0}})), 20}})}});
    panel->setObjectName(QStringLiteral("loyalty-program-panel"));
    auto* bar = new BusyBar(panel);
    bar->setBarKey(QStringLiteral("busy-bar"));
    // The kept widgets have moved into the new frame; the old one goes empty of them.
    delete bar_;
    bar_ = bar;
    layout_->addWidget(bar);
    // The switch label, explanation, preview and notices get their words only in refresh(), so
    // without this call they would stay in the former language.
    refresh();
}

// Redraws everything that depends on the controller or on the user's input, without touching the
// typed text. It may run at any time once bar_ exists.
void LoyaltyProgramPanel::refresh() {
    const bool held = controller_.settings().has_value();
    const bool busy = controller_.busy();
    // The bar runs for work tied to no panel. Saving the program shows on the save button instead,
    // and saving the medicines setting shows in the other panel.
    bar_->setBusy(busy && !controller_.busyPanel());
    switch_->setChecked(enabled_);
    switch_->setEnabled(held && !busy);
    switchLabel_->setText(enabled_ ? L::tr(QStringLiteral("Loyalty points are on"), QStringLiteral("نقاط الولاء مفعّلة"))
                                   : L::tr(QStringLiteral("Loyalty points are off"), QStringLiteral("نقاط الولاء موقوفة")));
    explanation_->setText(
        enabled_ ? L::tr(QStringLiteral("Customers earn points on what they pay and spend them at Payment. A customer has "
                                        "either a discount or points, never both. The walk-in customer earns nothing."),
                         QStringLiteral("يكسب العملاء نقاطًا على ما يدفعونه ويستخدمونها عند الدفع. للعميل خصم أو نقاط، "
                                        "ولا يجمع بينهما. العميل العابر لا يكسب نقاطًا."))
                 : L::tr(QStringLiteral("Off: nobody earns or spends points. Balances are kept and come back when loyalty "
                                        "points are turned on again."),
                         QStringLiteral("عند الإيقاف: لا يكسب أحد نقاطًا ولا يستخدمها. تبقى الأرصدة كما هي وتعود عند "
                                        "تفعيل نقاط الولاء مرة أخرى.")));
    // The fields stay closed until settings have been read, and stay open while the controller is
    // busy.
    for (QLineEdit* field : {earn_, value_, minPoints_, expiry_}) field->setEnabled(held);
    // Worked out from the text as it stands in the fields, not from the saved values, so the user
    // sees the effect before saving.
    preview_->setText(percentBackWords(earn_->text(), value_->text()));
    invalidNotice_->setVisible(invalid_.has_value());
    if (invalid_) invalidNotice_->setDetail(*invalid_);
    notices_->refresh(kProgramSaved);
    saveButton_->setEnabled(held && !busy);
    saveButton_->setBusy(controller_.busyPanel() == LoyaltyPanel::program);
}

// Checks first and sends nothing when a value is refused; refresh() then shows the reason, or
// removes that of an earlier try.
QCoro::Task<void> LoyaltyProgramPanel::save() {
    const QPointer<LoyaltyProgramPanel> shown(this);
    invalid_ = check(earn_->text(), value_->text(), minPoints_->text(), expiry_->text());
    refresh();
    if (invalid_) co_return;
    QCoro::Task<bool> saving =
        controller_.saveProgram(trimmedText(earn_->text()).toStdString(), enabled_, trimmedText(minPoints_->text()).toLongLong(),
                                trimmedText(expiry_->text()).toLongLong(), trimmedText(value_->text()).toStdString());
    co_await std::move(saving);
}

MedicinesDiscountPanel::MedicinesDiscountPanel(LoyaltySettingsController& controller, bool owner, QWidget* parent)
    : QWidget(parent), controller_(controller), owner_(owner) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&controller_, &LoyaltySettingsController::changed, this, [this] { refresh(); });
    onLookChanged(this, [this] { refresh(); });
    refresh();
}

// Builds the whole panel again from the controller. Pointers to its inner widgets must not be kept
// beyond one refresh.
void MedicinesDiscountPanel::refresh() {
    const std::optional<LoyaltySettings>& settings = controller_.settings();
    // Reads as off until settings have arrived; the box is disabled during that time.
    const bool on = settings && settings->medicinesAllowed();
    auto* box = new QCheckBox;
    box->setObjectName(QStringLiteral("loyalty-medicines"));
    box->setChecked(on);
    box->setEnabled(owner_ && settings && !controller_.busy());
    // Qt has already flipped the box when this runs, so it is put back to the stored state first.
    // Clicking a box that is off shows it off again while change(true) asks, and it turns on only
    // when a later refresh reads the setting as allowed. setChecked() does not emit clicked, so
    // this does not repeat itself.
    connect(box, &QCheckBox::clicked, this, [this, box, on](bool wanted) {
        box->setChecked(on);
        QCoro::Task<void> changing = change(wanted);
    });
    std::vector<std::pair<QWidget*, int>> items{
        {switchRow(box, switchLabel(L::tr(QStringLiteral("Allow discounts and loyalty points on medicines"),
                                          QStringLiteral("السماح بالخصومات ونقاط الولاء على الأدوية")))),
         0},
        {userMuted(on ? L::tr(QStringLiteral("On: Medicine lines take customer and lot discounts and points can pay for them, "
                                             "like every other category."),
                              QStringLiteral("عند التفعيل: تحصل سطور الدواء على خصم العميل وخصم التشغيلة ويمكن الدفع لها "
                                             "بالنقاط مثل باقي الفئات."))
                      : L::tr(QStringLiteral("Off: Medicine lines get no discount of any kind (customer or lot) and points "
                                             "can't pay for them; they still earn points. Vitamins, Skincare, Medical "
                                             "devices, Medical supplies and Other keep every discount and points."),
                              QStringLiteral("عند الإيقاف: لا يحصل سطر الدواء على أي خصم (خصم العميل أو التشغيلة) ولا يُدفع "
                                             "بالنقاط، لكنه يكسب نقاطًا. الفيتامينات والعناية بالبشرة والأجهزة الطبية "
                                             "والمستلزمات الطبية والأخرى تحتفظ بكل الخصومات والنقاط."))),
         12}};
    // The box is disabled for anyone but the owner, and this notice says why.
    if (!owner_) {
        auto* only = new NoticeBanner(TvTone::info, L::tr(QStringLiteral("Only the pharmacy owner can change this."),
                                                          QStringLiteral("صاحب الصيدلية وحده يمكنه تغيير هذا الإعداد.")));
        only->setObjectName(QStringLiteral("loyalty-medicines-owner-only"));
        items.emplace_back(only, 12);
    }
    auto* notices = new LoyaltyNotices(controller_, LoyaltyPanel::medicines, 16);
    // The words follow the stored state that this refresh has read, not the click that led to it.
    notices->refresh(on ? Words{QStringLiteral("Turned on. Every Main follows it within a few minutes once online."),
                                QStringLiteral("تم التفعيل. تتبعه كل محطة رئيسية خلال دقائق متى كانت متصلة.")}
                        : Words{QStringLiteral("Turned off. Every Main follows it within a few minutes once online."),
                                QStringLiteral("تم الإيقاف. تتبعه كل محطة رئيسية خلال دقائق متى كانت متصلة.")});
    items.emplace_back(notices, 0);
    items.emplace_back(thinDivider(16), 0);
    items.emplace_back(new TextView(L::tr(QStringLiteral("Changes"), QStringLiteral("التغييرات")),
                                    TvTextStyle{.size = 15, .weight = QFont::DemiBold}),
                       0);
    const std::vector<LoyaltySettingChange>& changes = controller_.changes();
    // Three sources in order: up to five entries of the change list as the controller orders them,
    // else the single last change kept in the settings, else the line for never turned on.
    if (!changes.empty()) {
        for (std::size_t i = 0; i < changes.size() && i < 5; ++i) {
            const LoyaltySettingChange& change = changes[i];
            // Only the exact text "true" counts as turned on; any other value reads as turned off.
            // The index goes into the object name, and the first entry gets a slightly larger gap
            // below the heading.
            items.emplace_back(userMuted(changeLine(change.newValue() == "true", change.userName(), change.changedAt()),
                                         QStringLiteral("loyalty-medicines-change-%1").arg(i)),
                               i == 0 ? 8 : 6);
        }
    } else if (settings && settings->medicinesChange()) {
        const MedicinesChange& last = *settings->medicinesChange();
        // Uses the same object name as the first list entry, so the newest known line is found the
        // same way in both cases.
        items.emplace_back(userMuted(changeLine(last.on(), last.byName(), last.at()), QStringLiteral("loyalty-medicines-change-0")), 8);
    } else {
        items.emplace_back(userMuted(L::tr(QStringLiteral("Never turned on. Off since loyalty points started."),
                                           QStringLiteral("لم يُفعّل قط. موقوف منذ بدء نقاط الولاء.")),
                                     QStringLiteral("loyalty-medicines-never")),
                           8);
    }
    auto* panel = new UserPanel(UserPanelSetup{
        .title = L::tr(QStringLiteral("Discounts and points on medicines"), QStringLiteral("الخصومات والنقاط على الأدوية")),
        .subtitle = L::tr(QStringLiteral("The owner decides"), QStringLiteral("القرار لصاحب الصيدلية")),
        .children = {column(std::move(items))}});
    panel->setObjectName(QStringLiteral("loyalty-medicines-panel"));
    // Runs for a load as well as for a medicines save: an empty busyPanel() also differs from
    // program. The program panel shows its own save.
    auto* bar = new BusyBar(panel, controller_.busy() && controller_.busyPanel() != LoyaltyPanel::program);
    bar->setBarKey(QStringLiteral("busy-bar"));
    rebuildPage(layout_, held_, bar);
}

// Turning on needs a confirmation first; turning off is saved straight away.
QCoro::Task<void> MedicinesDiscountPanel::change(bool on) {
    const QPointer<MedicinesDiscountPanel> shown(this);
    if (on) {
        QCoro::Task<bool> asking = showMedicinesWarning(this);
        const bool confirmed = co_await std::move(asking);
        // The panel can be destroyed while the dialog is open. controller_ is reached through this
        // panel, so shown has to be tested before going on, even after a yes.
        if (!confirmed || !shown) co_return;
    }
    QCoro::Task<bool> saving = controller_.setMedicines(on);
    co_await std::move(saving);
}

// Only asks; saving is left to the caller, which goes on when the answer is true. The context is
// the widget the dialog is opened for.
QCoro::Task<bool> showMedicinesWarning(QWidget* context) {
    return showTvConfirm(
        context,
        TvConfirm{.title = L::tr(QStringLiteral("Read before turning on"), QStringLiteral("اقرأ قبل التفعيل")) +
                           QStringLiteral(" · ") +
                           L::tr(QStringLiteral("Allow discounts and loyalty points on medicines?"),
                                 QStringLiteral("السماح بالخصومات ونقاط الولاء على الأدوية؟")),
                  .message = L::tr(QStringLiteral("Egyptian Drug Authority Decision 480 of 2026 allows discounts on medicines "
                                                  "only when the Authority has approved them in advance. By turning this on, "
                                                  "the pharmacy takes responsibility for discounts and loyalty points on "
                                                  "medicines.\n\ntovera keeps who turned this on and when."),
                                   QStringLiteral("يسمح قرار هيئة الدواء المصرية رقم 480 لسنة 2026 بالخصم على الأدوية فقط "
                                                  "بعد موافقة الهيئة المسبقة. بتفعيل هذا الخيار تتحمل الصيدلية مسؤولية "
                                                  "الخصومات ونقاط الولاء على الأدوية.\n\nيحتفظ توفيرا بمن فعّل هذا الخيار "
                                                  "ومتى.")),
                  .confirmLabel = L::tr(QStringLiteral("I take responsibility, turn on"), QStringLiteral("أتحمل المسؤولية، فعّل")),
                  .confirmKey = QStringLiteral("loyalty-medicines-accept"),
                  .cancelKey = QStringLiteral("loyalty-medicines-cancel"),
                  .key = QStringLiteral("loyalty-medicines-warning")});
}

}  // namespace tovera
