/*
 * Builds the pharmacy's configuration page from the session controller's state and redraws it
 * whenever that state changes. refresh() either replaces the whole frame or redraws only the
 * columns, and content() lays the columns out anew each time. Panels that must outlast a redraw go
 * through KeptPanels: each is asked for under an identity, moved into the new columns, and dropped
 * by end() if it was not asked for. Each keep() therefore belongs between begin() and end(). The
 * loyalty controller is tied to the sign-in it was made for.
 */
#include "features/configuration/pharmacy_configuration_page.h"

#include <QBoxLayout>

#include "features/auth/auth_controller.h"
#include "features/auth/user_account_parts.h"
#include "features/configuration/delivery_fees_panel.h"
#include "features/configuration/medical_features_panel.h"
#include "features/configuration/new_day_time_panel.h"
#include "features/configuration/payment_policy_panel.h"
#include "features/configuration/setting_switch_panels.h"
#include "features/counts/count_policy_panel.h"
#include "features/loyalty/loyalty_panels.h"
#include "features/loyalty/loyalty_settings_controller.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// Also the gap between panels when the narrow layout puts them all in one column.
constexpr int kWideColumnsGap = 24;
// From this width on, the refresh button sits in the heading of the branches panel: 600 puts it
// there, 599 puts it under the list.
constexpr int kHeadingRefreshFrom = 600;

// busy is only the state at creation. A button that lives on in a kept panel must have its enabled
// state set again, as branchColumn() does. The button is the context of its own connection, so the
// handler goes with it.
TvButton* readButton(const QString& label, const QString& key, bool busy, std::function<void()> onPress) {
    auto* button = new TvButton(tvButton(TvButtonKind::secondary));
    button->setText(label);
    button->setObjectName(key);
    button->setEnabled(!busy);
    QObject::connect(button, &QPushButton::clicked, button, std::move(onPress));
    return button;
}

// Widgets one under another with the given gap after each but the last.
QWidget* stacked(const std::vector<std::pair<QWidget*, int>>& items) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [widget, gapBefore] : items) {
        // A null widget drops out together with its gap, so an optional panel can be passed
        // unchecked: {a, 0}, {null, 24}, {b, 24} leaves a single gap of 24.
        if (widget == nullptr) continue;
        // The gap stands before a widget, and the first one placed gets none, whatever its number.
        if (layout->count() > 0) layout->addSpacing(gapBefore);
        layout->addWidget(widget);
    }
    // A column stretched to the height left keeps its panels at their own height.
    layout->addStretch(1);
    return column;
}

using Login = HumanAuthController::Login;

// The switch settings as the service gives them; each call holds its own
// copies of the client pointer and the sign-in for its whole run.
QCoro::Task<SwitchSetting> readFirstExpiry(HumanCloudClient* client, Login login) {
    // The answer is cut down to the value and its row version, the number a save has to pass along
    // with the new value.
    const FirstExpiryFirstOut setting = co_await client->firstExpiryFirstOut(*login);
    co_return SwitchSetting{setting.forceFirstExpiryFirstOut(), setting.rowVersion()};
}
QCoro::Task<SwitchSetting> saveFirstExpiry(HumanCloudClient* client, Login login, bool on, std::int64_t version) {
    // Returns what the service answered, not the value asked for, so the caller goes on from that
    // setting and the row version that came with it.
    const FirstExpiryFirstOut setting = co_await client->setFirstExpiryFirstOut(*login, on, version);
    co_return SwitchSetting{setting.forceFirstExpiryFirstOut(), setting.rowVersion()};
}
QCoro::Task<SwitchSetting> readReturnApproval(HumanCloudClient* client, Login login) {
    const PaidReturnApproval setting = co_await client->paidReturnApproval(*login);
    co_return SwitchSetting{setting.needApproval(), setting.rowVersion()};
}
QCoro::Task<SwitchSetting> saveReturnApproval(HumanCloudClient* client, Login login, bool on, std::int64_t version) {
    const PaidReturnApproval setting = co_await client->setPaidReturnApproval(*login, on, version);
    co_return SwitchSetting{setting.needApproval(), setting.rowVersion()};
}
QCoro::Task<SwitchSetting> readFeeRefund(HumanCloudClient* client, Login login) {
    const DeliveryFeeRefund setting = co_await client->deliveryFeeRefund(*login);
    co_return SwitchSetting{setting.refund, setting.rowVersion};
}
QCoro::Task<SwitchSetting> saveFeeRefund(HumanCloudClient* client, Login login, bool on, std::int64_t version) {
    const DeliveryFeeRefund setting = co_await client->setDeliveryFeeRefund(*login, on, version);
    co_return SwitchSetting{setting.refund, setting.rowVersion};
}

// Joins one panel type with its read and save functions. The lambdas are not coroutines
// themselves: they call one that takes the client and the sign-in by value, so a running task
// relies on its own frame and not on the captures of a lambda that may be gone.
template <typename Panel>
QWidget* switchPanel(HumanCloudClient* client, const Login& login,
                     QCoro::Task<SwitchSetting> (*read)(HumanCloudClient*, Login),
                     QCoro::Task<SwitchSetting> (*save)(HumanCloudClient*, Login, bool, std::int64_t)) {
    return new Panel([client, login, read] { return read(client, login); },
                     [client, login, save](bool on, std::int64_t version) { return save(client, login, on, version); });
}

}  // namespace

// Marks the identity as used in this pass and makes the panel only if there is none, or if the
// earlier one was destroyed, which turns the QPointer null. The map only watches the panel and
// does not own it, so the caller has to place the returned widget in a layout.
QWidget* KeptPanels::keep(const QString& identity, const std::function<QWidget*()>& make) {
    used_.insert(identity);
    QPointer<QWidget>& kept = panels_[identity];
    if (kept.isNull()) kept = make();
    return kept;
}

// Gives the kept panels another parent before their present one is deleted, since Qt deletes
// children along with their parent.
void KeptPanels::holdIn(QWidget* holder) {
    for (auto& [identity, panel] : panels_) {
        if (!panel.isNull()) panel->setParent(holder);
    }
}

void KeptPanels::end() {
    for (auto it = panels_.begin(); it != panels_.end();) {
        if (used_.count(it->first) == 0) {
            if (!it->second.isNull()) {
                // Hidden at once, because deleteLater() acts only when control is back in the
                // event loop. A direct delete could destroy a panel whose own click led to this
                // redraw.
                it->second->hide();
                it->second->deleteLater();
            }
            it = panels_.erase(it);
        } else {
            ++it;
        }
    }
}

PharmacyConfigurationPage::PharmacyConfigurationPage(HumanAuthController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("pharmacy-configuration-page"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&controller_, &HumanAuthController::changed, this, &PharmacyConfigurationPage::refresh);
    // The page's own words are made with its body; the kept panels follow by themselves.
    onLookChanged(this, [this] {
        // With no remembered frame, refresh() cannot take its short path, so the title and the
        // notices are worded again.
        bodyFor_.reset();
        refresh();
    });
    refresh();
}

PharmacyConfigurationPage::~PharmacyConfigurationPage() { endLoyalty(); }

// Leaves loyaltyFor_ to the caller. The controller is made without a parent being passed, so the
// page has to end it itself, in its destructor too.
void PharmacyConfigurationPage::endLoyalty() {
    if (!loyalty_) return;
    // A load or save still running finishes without a listener.
    loyalty_->dispose();
    loyalty_->deleteLater();
    loyalty_ = nullptr;
}

// Gives the loyalty controller of the present sign-in, or null without a client or a sign-in,
// after ending one left over. The same sign-in gets the same controller back on each redraw, so
// its load is not started again; a different sign-in ends the old controller before a new one is
// made.
LoyaltySettingsController* PharmacyConfigurationPage::loyalty() {
    const Login& login = controller_.response();
    if (controller_.client() == nullptr || !login) {
        endLoyalty();
        loyaltyFor_ = nullptr;
        return nullptr;
    }
    if (loyalty_ && loyaltyFor_ == login) return loyalty_;
    endLoyalty();
    loyaltyFor_ = login;
    loyalty_ = new LoyaltySettingsController(CloudLoyaltySettings(*controller_.client(), *login));
    // A QCoro task starts when it is called and goes on after its Task object is destroyed, so
    // first may leave scope while the load is still waiting.
    QCoro::Task<void> first = loyalty_->load();
    return loyalty_;
}

Words PharmacyConfigurationPage::kindWords(const std::string& locationType) {
    if (locationType == "RETAIL_BRANCH") return {"Retail branch", "فرع تجزئة"};
    if (locationType == "WAREHOUSE") return {"Warehouse", "المخزن"};
    return {"Other location", "موقع آخر"};
}

Words PharmacyConfigurationPage::statusWords(const std::string& status) {
    if (status == "ACTIVE") return {"Active", "نشط"};
    if (status == "INACTIVE") return {"Inactive", "غير نشط"};
    if (status == "SUSPENDED") return {"Suspended", "موقوف"};
    if (status == "CLOSED") return {"Closed", "مغلق"};
    // An unknown status reads as not active rather than as its raw code.
    return {"Not active", "غير نشط"};
}

void PharmacyConfigurationPage::refresh() {
    const bool access = controller_.isOwner() || controller_.opens("configuration");
    const std::optional<QString> failure = controller_.localizedError(L::isArabic() ? "ar" : "en");
    // The frame is compared by these two values alone: whether the user has access, and the error
    // text. A mere change of busy state leaves both as they are and takes the short path below; a
    // new error, or its disappearance, replaces the frame.
    const std::pair<bool, std::optional<QString>> wanted{access, failure};
    if (bodyFor_ == wanted && contentHost_) {
        // The same frame: only the columns are drawn again, the scroll stays.
        QWidget* next = content(size_);
        // content() has already moved the panels still in use into next, so the columns replaced
        // here no longer contain them.
        rebuildPage(contentLayout_, contentHeld_, next);
        return;
    }
    bodyFor_ = wanted;
    // Must come before the old body is replaced: the panels lie inside it and would be destroyed
    // with it. The page holds them until content() places them again.
    panels_.holdIn(this);
    PageBodySetup setup{
        .title = L::tr(QStringLiteral("Pharmacy configuration"), QStringLiteral("إعدادات الصيدلية")),
        .subtitle = L::tr(QStringLiteral("Owner settings that every branch and its Main follow"),
                          QStringLiteral("إعدادات المالك التي يتبعها كل فرع ومحطته الرئيسية")),
        .titleKey = QStringLiteral("pharmacy-configuration-title")};
    if (access && failure) setup.notices.push_back(userFailure(*failure, QStringLiteral("auth-error")));
    if (!access) {
        setup.content = [](PageContentSize) -> QWidget* {
            return new UserPanel(
                {.title = L::tr(QStringLiteral("Owner only"), QStringLiteral("للمالك فقط")),
                 .children = {userMuted(L::tr(QStringLiteral("Only the pharmacy owner reads and changes the pharmacy configuration."),
                                              QStringLiteral("المالك وحده يقرأ إعدادات الصيدلية ويغيّرها.")))}});
        };
    } else {
        setup.content = [this](PageContentSize size) -> QWidget* {
            // Stored because a short-path refresh calls content() itself, with no size handed to
            // it.
            size_ = size;
            auto* host = new QWidget;
            contentHost_ = host;
            contentLayout_ = new QVBoxLayout(host);
            contentLayout_->setContentsMargins(0, 0, 0, 0);
            // The widget held before belonged to an earlier host. Forgetting it leaves
            // rebuildPage() nothing to replace in the new, empty layout.
            contentHeld_ = nullptr;
            rebuildPage(contentLayout_, contentHeld_, content(size));
            return host;
        };
    }
    // Without a host the next refresh cannot take the short path; the owner-only frame has no
    // columns to redraw.
    if (!access) contentHost_ = nullptr;
    rebuildPage(layout_, body_, new PageBody(std::move(setup)));
    if (!access) {
        // content() does not run without access, so an empty pass is made here: no identity is
        // asked for, and end() drops the panels parked on the page.
        panels_.begin();
        panels_.end();
    }
}

// Each way out calls end() once, after its last keep(); calling it sooner would drop panels that
// are about to be asked for again.
QWidget* PharmacyConfigurationPage::content(PageContentSize size) {
    panels_.begin();
    QWidget* branches = branchColumn(size.width);
    QWidget* pharmacy = pharmacyColumn();
    if (LoyaltySettingsController* loyalty = this->loyalty()) {
        // A new controller brings new panels.
        const QString identity = QString::number(reinterpret_cast<quintptr>(loyalty));
        QWidget* program =
            panels_.keep(QStringLiteral("loyalty-program-") + identity, [loyalty] { return new LoyaltyProgramPanel(*loyalty); });
        const bool owner = controller_.isOwner();
        QWidget* medicines = panels_.keep(QStringLiteral("loyalty-medicines-") + identity,
                                          [loyalty, owner] { return new MedicinesDiscountPanel(*loyalty, owner); });
        // Side by side, a loyalty panel heads each column. In the narrow layout both stand above
        // the columns instead, so the two loyalty panels stay together.
        if (size.wide) {
            branches = stacked({{program, 0}, {branches, kWideColumnsGap}});
            pharmacy = stacked({{medicines, 0}, {pharmacy, kWideColumnsGap}});
        } else {
            QWidget* columns = panelColumns({{760, branches}, {448, pharmacy}}, false, size.fillHeight);
            panels_.end();
            return stacked({{program, 0}, {medicines, kWideColumnsGap}, {columns, kWideColumnsGap}});
        }
    }
    QWidget* columns = panelColumns({{760, branches}, {448, pharmacy}}, size.wide, size.fillHeight);
    panels_.end();
    return columns;
}

// Gives nothing for a missing id and for one that is not among the listed branches; the callers
// then show an empty subtitle.
std::optional<QString> PharmacyConfigurationPage::branchName(const std::optional<std::string>& id) const {
    if (!id) return std::nullopt;
    for (const OwnerBranch& branch : controller_.branches()) {
        if (branch.id() == *id) return QString::fromStdString(branch.name());
    }
    return std::nullopt;
}

QWidget* PharmacyConfigurationPage::pharmacyColumn() {
    HumanAuthController& controller = controller_;
    const bool busy = controller.busy();
    QWidget* policy = nullptr;
    // The pharmacy default shows here only while no branch is chosen for the Count policy. With a
    // branch chosen, its policy belongs to branchColumn() and this place falls back to the hint.
    if (!controller.countPolicyBranch() && controller.countPolicyOpened()) {
        const QString version =
            controller.countPolicy() ? QString::fromStdString(controller.countPolicy()->rowVersion().toWire()) : QString();
        // The row version is part of the identity, so a policy at another version gets a new
        // panel: "default-" while none is held, then "default-7" for one whose version is written
        // as 7.
        policy = panels_.keep(QStringLiteral("default-") + version,
                              [&controller] { return new CountPolicyPanel(controller); });
    } else {
        policy = userMuted(L::tr(QStringLiteral("Read the policy to review or change it."),
                                 QStringLiteral("اقرأ السياسة لمراجعتها أو تغييرها.")));
    }
    TvButton* read = readButton(L::tr(QStringLiteral("Read Count policy"), QStringLiteral("قراءة سياسة الجرد")),
                                QStringLiteral("count-policy-default-read"), busy,
                                [&controller] { controller.readCountPolicy(std::nullopt); });
    auto* readRow = new QWidget;
    auto* readLayout = new QHBoxLayout(readRow);
    readLayout->setContentsMargins(0, 0, 0, 0);
    readLayout->addWidget(read);
    readLayout->addStretch(1);
    std::vector<QWidget*> countAndDayChildren = {policy, readRow};
    HumanCloudClient* client = controller.client();
    const Login login = controller.response();
    const bool pharmacyWide = client != nullptr && login;
    // The panels below are kept under this id, so redraws find them again with their state, while
    // a sign-in to another pharmacy makes new ones.
    const QString pharmacy = pharmacyWide ? QString::fromStdString(login->user().pharmacyId()) : QString();
    if (pharmacyWide) {
        auto* label = new TextView(L::tr(QStringLiteral("New-day time"), QStringLiteral("وقت بدء اليوم الجديد")),
                                   {.size = 14, .weight = QFont::DemiBold, .color = &ToveraColors::mutedText});
        QWidget* newDay = panels_.keep(QStringLiteral("new-day-time-") + pharmacy, [client, login] {
            return new NewDayTimePanel([client, login] { return client->newDayTime(*login); },
                                       [client, login](std::string time, std::int64_t version) {
                                           return client->setNewDayTime(*login, std::move(time), version);
                                       });
        });
        countAndDayChildren.insert(countAndDayChildren.end(), {thinDivider(), label, newDay});
    }
    auto* countAndDay = new UserPanel(
        {.title = L::tr(QStringLiteral("Count and day"), QStringLiteral("الجرد واليوم")),
         .subtitle = L::tr(QStringLiteral("Pharmacy default Count policy and new-day time"),
                           QStringLiteral("سياسة الجرد الافتراضية للصيدلية ووقت اليوم الجديد")),
         .children = std::move(countAndDayChildren)});
    // The panels below dereference login and use client, so they are built only when both exist.
    if (!pharmacyWide) return stacked({{countAndDay, 0}});
    auto* selling = new UserPanel(
        {.title = L::tr(QStringLiteral("Selling"), QStringLiteral("البيع")),
         .subtitle = L::tr(QStringLiteral("Which batch a scanned box sells from"),
                           QStringLiteral("من أي تشغيلة تُباع العلبة الممسوحة")),
         .children = {panels_.keep(QStringLiteral("first-expiry-") + pharmacy, [client, login] {
             return switchPanel<FirstExpiryPanel>(client, login, readFirstExpiry, saveFirstExpiry);
         })}});
    auto* returns = new UserPanel(
        {.title = L::tr(QStringLiteral("Returns"), QStringLiteral("المرتجعات")),
         .subtitle = L::tr(QStringLiteral("Who approves a paid return, and the delivery fee"),
                           QStringLiteral("من يوافق على المرتجع المدفوع، ورسوم التوصيل")),
         .children = {panels_.keep(QStringLiteral("return-approval-") + pharmacy,
                                   [client, login] {
                                       return switchPanel<ReturnApprovalPanel>(client, login, readReturnApproval,
                                                                               saveReturnApproval);
                                   }),
                      thinDivider(),
                      panels_.keep(QStringLiteral("delivery-fee-refund-") + pharmacy, [client, login] {
                          return switchPanel<DeliveryFeeRefundPanel>(client, login, readFeeRefund, saveFeeRefund);
                      })}});
    auto* medical = new UserPanel(
        {.title = L::tr(QStringLiteral("Alternatives and interaction warnings"),
                        QStringLiteral("البدائل وتحذيرات التداخلات الدوائية")),
         .subtitle = L::tr(QStringLiteral("What the counter suggests and warns about"),
                           QStringLiteral("ما تقترحه شاشة البيع وما تحذّر منه")),
         .children = {panels_.keep(QStringLiteral("medical-features-") + pharmacy, [client, login] {
             return new MedicalFeaturesPanel([client, login] { return client->medicalFeatures(*login); },
                                             [client, login](MedicalFeature feature, bool enabled) {
                                                 // Only the changed switch is sent.
                                                 const bool alternatives = feature == MedicalFeature::alternatives;
                                                 // The empty argument stands for the switch that was
                                                 // not touched: turning alternatives on passes true
                                                 // and nothing, turning the other feature off passes
                                                 // nothing and false.
                                                 return client->setMedicalFeatures(
                                                     *login, alternatives ? std::optional(enabled) : std::nullopt,
                                                     alternatives ? std::nullopt : std::optional(enabled));
                                             });
         })}});
    // EGP steps in both when no branches are listed and when the first one has no currency.
    const std::vector<OwnerBranch>& branches = controller.branches();
    // Fee amounts are in the first branch's currency, whichever branch is read.
    const QString currency = !branches.empty() && branches.front().currency()
                                 ? QString::fromStdString(*branches.front().currency())
                                 : QStringLiteral("EGP");
    auto* fees = new UserPanel(
        {.title = L::tr(QStringLiteral("Delivery fees"), QStringLiteral("رسوم التوصيل")),
         .subtitle = L::tr(QStringLiteral("What a Delivery order adds to its total. It is not taxed and prints as its own line."),
                           QStringLiteral("ما يضيفه طلب التوصيل إلى إجماليه. لا تُحسب عليه ضريبة ويُطبع في سطر مستقل.")),
         .children = {panels_.keep(QStringLiteral("delivery-fees-") + pharmacy, [client, login, currency] {
             // The language is asked for at each formatting, so amounts formatted after a language
             // change follow it.
             return new DeliveryFeesPanel(std::make_shared<CloudDeliveryFees>(client, *login), [currency](const std::string& price) {
                 return displayMoney(currency, QString::fromStdString(price), L::isArabic());
             });
         })}});
    return stacked({{countAndDay, 0},
                    {selling, kWideColumnsGap},
                    {returns, kWideColumnsGap},
                    {medical, kWideColumnsGap},
                    {fees, kWideColumnsGap}});
}

QWidget* PharmacyConfigurationPage::branchCard(const OwnerBranch& branch) {
    HumanAuthController& controller = controller_;
    const bool active = branch.status() == "ACTIVE";
    auto* chip = new StatusChip(L::tr(statusWords(branch.status())), active ? TvTone::ok : TvTone::neutral);
    chip->setMaximumWidth(120);
    auto* card = new ListItemCard(QString::fromStdString(branch.name()), L::tr(kindWords(branch.locationType())), chip);
    card->setObjectName(QStringLiteral("branch-") + QString::fromStdString(branch.id()));
    // Other locations get the bare card, without the two read buttons.
    if (branch.locationType() != "RETAIL_BRANCH") return card;
    // Copied, because the click handlers outlive this call and must not depend on a branch in a
    // list the controller may replace.
    const std::string id = branch.id();
    const QString key = QString::fromStdString(id);
    const bool busy = controller.busy();
    auto* buttons = new QWidget;
    auto* row = new WrapLayout(buttons, 8);
    row->addWidget(readButton(L::tr(QStringLiteral("Read Payment configuration"), QStringLiteral("قراءة إعدادات الدفع")),
                              QStringLiteral("read-payment-") + key, busy,
                              [&controller, id] { controller.readPaymentConfiguration(id); }));
    row->addWidget(readButton(L::tr(QStringLiteral("Read Count policy"), QStringLiteral("قراءة سياسة الجرد")),
                              QStringLiteral("read-count-policy-") + key, busy,
                              [&controller, id] { controller.readCountPolicy(id); }));
    return stacked({{card, 0}, {buttons, 8}});
}

QWidget* PharmacyConfigurationPage::branchColumn(int width) {
    HumanAuthController& controller = controller_;
    const bool inHeading = width >= kHeadingRefreshFrom;
    // An empty list after a failure is not reported as no branches.
    const bool noneReturned = controller.branches().empty() && !controller.failure();
    // The list is kept while nothing it shows changes, so a redraw neither builds nor measures its cards again;
    // only its reads follow the controller's busy state.
    QString identity = QStringLiteral("owner-branches|%1|%2|%3")
                           .arg(inHeading ? QStringLiteral("heading") : QStringLiteral("list"),
                                noneReturned ? QStringLiteral("none") : QString(),
                                L::isArabic() ? QStringLiteral("ar") : QStringLiteral("en"));
    // Each branch adds its id and what its card shows. In English, in the narrow form, an active
    // retail branch b1 named North gives "owner-branches|list||en|b1/North/ACTIVE/RETAIL_BRANCH".
    // A field newly shown on the card must be added here too, or the kept card would go on showing
    // its old value.
    for (const OwnerBranch& branch : controller.branches()) {
        identity += QStringLiteral("|%1/%2/%3/%4").arg(QString::fromStdString(branch.id()), QString::fromStdString(branch.name()),
                                                     QString::fromStdString(branch.status()),
                                                     QString::fromStdString(branch.locationType()));
    }
    QWidget* owned = panels_.keep(identity, [this, &controller, inHeading, noneReturned] {
        TvButton* refresh = readButton(L::tr(QStringLiteral("Refresh branches"), QStringLiteral("تحديث الفروع")),
                                       QStringLiteral("human-refresh-branches"), controller.busy(),
                                       [&controller] { controller.refreshBranches(); });
        std::vector<std::pair<QWidget*, int>> cards;
        for (const OwnerBranch& branch : controller.branches()) cards.push_back({branchCard(branch), cards.empty() ? 4 : 12});
        if (noneReturned) {
            cards.push_back({userMuted(L::tr(QStringLiteral("No branches returned"), QStringLiteral("لم تعد الخدمة أي فروع"))), 4});
        }
        if (!inHeading) cards.push_back({refresh, 8});
        return new UserPanel({.title = L::tr(QStringLiteral("Owner branches"), QStringLiteral("فروع المالك")),
                              .subtitle = L::tr(QStringLiteral("Retail branches and their Main"),
                                                QStringLiteral("فروع التجزئة ومحطاتها الرئيسية")),
                              .trailing = inHeading ? refresh : nullptr,
                              .children = {stacked(cards)}});
    });
    // The kept buttons, the refresh button among them, carry the busy state of the time they were
    // made, so it is set again on each redraw.
    for (TvButton* read : owned->findChildren<TvButton*>()) read->setEnabled(!controller.busy());

    QWidget* countPanel = nullptr;
    const std::optional<std::string>& policyBranch = controller.countPolicyBranch();
    if (policyBranch && (controller.countPolicyOpened() || controller.countPolicyLoaded())) {
        const QString version =
            controller.countPolicy() ? QString::fromStdString(controller.countPolicy()->rowVersion().toWire()) : QString();
        // Branch and row version together name the panel, so a change of either brings a new one.
        // The UserPanel around it is built afresh on each redraw; only the inner panel is kept.
        QWidget* policy = panels_.keep(QString::fromStdString(*policyBranch) + QStringLiteral("-") + version,
                                       [&controller] { return new CountPolicyPanel(controller); });
        countPanel = new UserPanel({.title = L::tr(QStringLiteral("Count policy"), QStringLiteral("سياسة الجرد")),
                                    .subtitle = branchName(policyBranch).value_or(QString()),
                                    .children = {policy}});
    }

    QWidget* payment = nullptr;
    if (controller.paymentBranch()) {
        // One identity serves whichever branch is chosen: the panel listens to the controller
        // itself and draws the configuration held there, so another branch needs no new panel.
        payment = panels_.keep(QStringLiteral("payment"), [&controller] { return new PaymentPolicyPanel(controller); });
    } else {
        payment = userMuted(L::tr(QStringLiteral("Read it from a retail branch under Owner branches."),
                                  QStringLiteral("اقرأها من فرع تجزئة ضمن فروع المالك.")));
    }
    auto* paymentPanel =
        new UserPanel({.title = L::tr(QStringLiteral("Payment configuration"), QStringLiteral("إعدادات الدفع")),
                       .subtitle = branchName(controller.paymentBranch()).value_or(QString()),
                       .children = {payment}});
    // countPanel may be null here; stacked() then leaves out its gap as well.
    return stacked({{owned, 0}, {countPanel, kWideColumnsGap}, {paymentPanel, kWideColumnsGap}});
}

}  // namespace tovera
