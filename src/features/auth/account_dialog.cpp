/*
 * Lets a user account be added or changed in a dialog, with the rules in AccountDraft and the
 * widgets in AccountForm. A click on a box goes to the draft, which may add or drop related codes,
 * and redraw then copies the draft back onto all the boxes. The same tick lists supply both the
 * boxes and the codes written into the saved form. On save the draft checks the typed text and
 * either keeps a problem, which leaves the dialog open, or returns a form that showAccountDialog
 * hands to its caller.
 */
#include "features/auth/account_dialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "features/auth/user_account_parts.h"
#include "platform/desktop/dialog_result.h"
#include "protocol/core/text.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

std::string trimmed(const QString& text) { return std::string(trimWhiteSpace(text.toStdString())); }

bool anyReport(const std::set<std::string>& sections) {
    const auto& ticks = reportTicks();
    return std::any_of(ticks.begin(), ticks.end(), [&](const CodeTick& t) { return sections.count(t.code) != 0; });
}

QLineEdit* textField(const QString& key, bool leftToRight, bool secret) {
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    if (leftToRight) edit->setLayoutDirection(Qt::LeftToRight);
    if (secret) {
        // The characters are masked, and the hints ask an on-screen keyboard not to suggest,
        // capitalise or remember them.
        edit->setEchoMode(QLineEdit::Password);
        edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    }
    return edit;
}

}  // namespace

// Keeps the sections that have a code, so callers may dereference info.code without a check. The
// list is built on the first call and lives until the program ends, which makes the returned
// reference lasting.
const std::vector<UserSectionInfo>& tickableSections() {
    static const std::vector<UserSectionInfo> sections = [] {
        std::vector<UserSectionInfo> coded;
        for (const UserSectionInfo& info : userSections()) {
            if (info.code) coded.push_back(info);
        }
        return coded;
    }();
    return sections;
}

// The order here is the order of the boxes and of the codes in the saved form. AccountDraft treats
// a code in this list as a child of "reports", so a report added here follows those rules at once.
const std::vector<CodeTick>& reportTicks() {
    static const std::vector<CodeTick> ticks = {
        {"report_sales", {"Sales", "المبيعات"}},
        {"report_profitability", {"Profitability", "الربحية"}},
        {"report_transfers", {"Stock transfers", "تحويلات المخزون"}},
        {"report_receiving", {"Receiving", "الاستلام"}},
        {"report_expiration", {"Expiration", "الصلاحية"}},
        {"report_lot_discounts", {"Lot discounts", "خصومات التشغيلات"}},
        {"report_loyalty", {"Loyalty points", "نقاط الولاء"}},
    };
    return ticks;
}

// Each code needs the "accounting_" prefix: AccountDraft::tick goes by it to tick "accounting"
// along with the permission.
const std::vector<CodeTick>& accountingTicks() {
    static const std::vector<CodeTick> ticks = {
        {"accounting_post", {"Record bills, payments, expenses and matches", "تسجيل الفواتير والمدفوعات والمصروفات والمطابقات"}},
        {"accounting_approve", {"Approve above the limit", "الموافقة فوق الحد"}},
        {"accounting_setup", {"Settings and opening balances", "الإعدادات والأرصدة الافتتاحية"}},
        {"accounting_close", {"Lock months and close the year", "قفل الشهور وإغلاق السنة"}},
    };
    return ticks;
}

AccountDraft::AccountDraft(std::optional<UserAccount> account, std::vector<OwnerBranch> branches)
    : account_(std::move(account)), branches_(std::move(branches)) {
    if (account_) {
        sections_ = {account_->sections().begin(), account_->sections().end()};
        branchIds_ = {account_->branchIds().begin(), account_->branchIds().end()};
        active_ = account_->active();
        // An account that opens every report shows every report ticked.
        if (holds("reports") && !anyReport(sections_)) {
            // Holding "reports" with no single report means all of them, so {"reports"} becomes
            // "reports" plus the seven codes. Saving then writes those seven out by name.
            for (const CodeTick& report : reportTicks()) sections_.insert(report.code);
        }
    } else {
        // A new account starts with the overview and with every branch ticked.
        sections_ = {"overview"};
        for (const OwnerBranch& branch : branches_) branchIds_.insert(branch.id());
    }
}

// Keeps parents and children consistent. From an empty set, ticking "report_sales" also adds
// "reports", and unticking it removes both; ticking "reports" adds all seven. Ticking "accounting"
// adds no permission, while unticking it removes all four.
void AccountDraft::tick(const std::string& code, bool ticked) {
    const auto& reports = reportTicks();
    const bool report = std::any_of(reports.begin(), reports.end(), [&](const CodeTick& t) { return t.code == code; });
    // The underscore matters: "accounting" itself does not match and so is not taken for one of
    // its own permissions.
    const bool permission = code.starts_with("accounting_");
    if (ticked) {
        sections_.insert(code);
        if (code == "reports") {
            for (const CodeTick& each : reports) sections_.insert(each.code);
        }
        if (report) sections_.insert("reports");
        if (permission) sections_.insert("accounting");
        return;
    }
    sections_.erase(code);
    if (code == "reports") {
        for (const CodeTick& each : reports) sections_.erase(each.code);
    }
    // "reports" left alone would be read as every report the next time the account is opened, so
    // it goes with the last one. "accounting" is different: it stays when its last permission
    // goes, because alone it still means seeing the books.
    if (report && !anyReport(sections_)) sections_.erase("reports");
    if (code == "accounting") {
        for (const CodeTick& each : accountingTicks()) sections_.erase(each.code);
    }
}

void AccountDraft::tickBranch(const std::string& id, bool ticked) {
    if (ticked) {
        branchIds_.insert(id);
    } else {
        branchIds_.erase(id);
    }
}

// Returns nullopt with problem_ set to the first check that fails, or a form with problem_
// cleared. Names are trimmed before they are measured, so "A " counts as 1 and is refused. The
// password is not trimmed, so its spaces count.
std::optional<UserAccountForm> AccountDraft::save(const QString& name, const QString& username, const QString& password) {
    const std::string displayName = trimmed(name);
    const std::string user = trimmed(username);
    problem_.reset();
    if (utf16Length(displayName) < 2) {
        problem_ = Words{"Type the person's name.", "اكتب اسم الشخص."};
    } else if (isNew() && utf16Length(user) < 3) {
        problem_ = Words{"A username needs at least 3 letters.", "اسم المستخدم يحتاج 3 أحرف على الأقل."};
    } else if ((isNew() || !password.isEmpty()) && password.size() < 10) {
        // An existing account may leave the password empty, which passes as an empty text and
        // means keeping the old one. Once something is typed, the limit applies to both kinds: 9
        // is refused and 10 accepted.
        problem_ = Words{"A password needs at least 10 characters.", "كلمة المرور تحتاج 10 أحرف على الأقل."};
    }
    if (problem_) return std::nullopt;
    UserAccountForm form{.username = user, .displayName = displayName, .password = password.toStdString(), .active = active_};
    // The codes are gathered by walking the tick lists, not the set, so the form has a fixed order
    // and holds only codes from those lists. Branches are gathered the same way from branches_.
    for (const UserSectionInfo& info : tickableSections()) {
        if (holds(info.code->toStdString())) form.sections.push_back(info.code->toStdString());
    }
    for (const CodeTick& tick : accountingTicks()) {
        if (holds(tick.code)) form.sections.push_back(tick.code);
    }
    for (const CodeTick& tick : reportTicks()) {
        if (holds(tick.code)) form.sections.push_back(tick.code);
    }
    for (const OwnerBranch& branch : branches_) {
        if (holdsBranch(branch.id())) form.branchIds.push_back(branch.id());
    }
    return form;
}

// draft_ copies the account before account_ takes it over, which needs draft_ declared first in
// the class. branches is copied too, not moved, because the branch boxes below are made from it.
AccountForm::AccountForm(std::optional<UserAccount> account, std::vector<OwnerBranch> branches, QWidget* parent)
    : QWidget(parent), draft_(account, branches), account_(std::move(account)) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    // Room on the scroll bar's side, so the fields stand clear of it.
    constexpr int kBarRoom = 16;
    column->setContentsMargins(QGuiApplication::isRightToLeft() ? kBarRoom : 0, 0, QGuiApplication::isRightToLeft() ? 0 : kBarRoom, 0);
    column->setSpacing(8);
    problem_ = userFailure(QString(), QStringLiteral("user-account-form-problem"));
    problem_->hide();
    column->addWidget(problem_);
    name_ = textField(QStringLiteral("user-account-name"), false, false);
    if (account_) name_->setText(QString::fromStdString(account_->displayName()));
    column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Name"), QStringLiteral("الاسم")), name_));
    if (!account_) {
        username_ = textField(QStringLiteral("user-account-username"), true, false);
        column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Username"), QStringLiteral("اسم المستخدم")), username_));
    }
    password_ = textField(QStringLiteral("user-account-password"), true, true);
    column->addWidget(labeledField(
        account_ ? ToveraLanguage::tr(QStringLiteral("New password (leave empty to keep it)"),
                                      QStringLiteral("كلمة مرور جديدة (اتركها فارغة للإبقاء عليها)"))
                 : ToveraLanguage::tr(QStringLiteral("Password"), QStringLiteral("كلمة المرور")),
        password_));
    column->addSpacing(8);
    column->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Sections it opens"), QStringLiteral("الأقسام التي يفتحها")),
                                   {.size = 16, .weight = QFont::Bold}));
    column->addWidget(userMuted(ToveraLanguage::tr(QStringLiteral("Overview is always open. The server refuses the rest."),
                                                   QStringLiteral("النظرة العامة مفتوحة دائمًا. ويرفض الخادم الباقي."))));
    // Registers each box under its code in sectionTicks_; a box left out of that map would not
    // follow the draft in redraw.
    const auto codeTick = [this](const std::string& code, const QString& label, const QString& subtitle, int width) {
        sectionTicks_[code] = tick(QStringLiteral("user-account-section-") + QString::fromStdString(code), label, subtitle,
                                   width, [this, code](bool on) { draft_.tick(code, on); });
        return sectionTicks_[code];
    };
    auto* sections = new QWidget;
    auto* sectionGrid = new QVBoxLayout(sections);
    sectionGrid->setContentsMargins(0, 0, 0, 0);
    for (const UserSectionInfo& info : tickableSections()) {
        // These two are drawn further down, each followed by its own children.
        if (info.section == UserSection::reports || info.section == UserSection::accounting) continue;
        sectionGrid->addWidget(codeTick(info.code->toStdString(), ToveraLanguage::tr(info.title), {}, 220));
    }
    column->addWidget(sections);
    column->addWidget(codeTick("reports", ToveraLanguage::tr(QStringLiteral("Reports"), QStringLiteral("التقارير")),
                               ToveraLanguage::tr(QStringLiteral("· Tick the reports it opens"), QStringLiteral("· اختر التقارير التي يفتحها")), 0));
    for (const CodeTick& report : reportTicks()) {
        QCheckBox* box = codeTick(report.code, ToveraLanguage::tr(report.label), {}, 200);
        box->setContentsMargins(24, 0, 0, 0);
        column->addWidget(box);
    }
    column->addWidget(codeTick("accounting", ToveraLanguage::tr(QStringLiteral("Accounting"), QStringLiteral("المحاسبة")),
                               ToveraLanguage::tr(QStringLiteral("· See the books and reports"), QStringLiteral("· رؤية الدفاتر والتقارير")), 0));
    for (const CodeTick& permission : accountingTicks()) {
        QCheckBox* box = codeTick(permission.code, ToveraLanguage::tr(permission.label), {}, 0);
        box->setContentsMargins(24, 0, 0, 0);
        column->addWidget(box);
    }
    // With a single branch there is nothing to choose and no box is shown; the draft still holds
    // that branch for a new account.
    if (branches.size() > 1) {
        column->addSpacing(8);
        column->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Branches it works in"), QStringLiteral("الفروع التي يعمل بها")),
                                       {.size = 16, .weight = QFont::Bold}));
        for (const OwnerBranch& branch : branches) {
            const std::string id = branch.id();
            branchTicks_[id] = tick(QStringLiteral("user-account-branch-") + QString::fromStdString(id),
                                    QString::fromStdString(branch.name()), {}, 220, [this, id](bool on) { draft_.tickBranch(id, on); });
            column->addWidget(branchTicks_[id]);
        }
    }
    if (account_) {
        column->addSpacing(8);
        active_ = tick(QStringLiteral("user-account-active"), ToveraLanguage::tr(QStringLiteral("Can sign in"), QStringLiteral("يمكنه تسجيل الدخول")),
                       {}, 0, [this](bool on) { draft_.setActive(on); });
        column->addWidget(active_);
        column->addWidget(userMuted(ToveraLanguage::tr(QStringLiteral("Turned off, the person is signed out and cannot sign in."),
                                                       QStringLiteral("عند الإيقاف يُسجَّل خروجه ولا يمكنه تسجيل الدخول."))));
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    // QScrollArea::setWidget turns on the background fill of the widget it is given, so this has
    // to come after it for the dialog's own background to show through.
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    // Short content gets its full height and tall content scrolls: 300 stays 300, while 900 asks
    // for 520.
    scroll->setMinimumHeight(std::min(inner->sizeHint().height(), 520));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    if (!account_) name_->setFocus();
    redraw();
}

QCheckBox* AccountForm::tick(const QString& key, const QString& label, const QString& subtitle, int width,
                             std::function<void(bool)> changed) {
    auto* box = new QCheckBox(subtitle.isEmpty() ? label : label + u' ' + subtitle);
    box->setObjectName(key);
    if (width > 0) box->setFixedWidth(width);
    // The draft changes first and redraw follows, because one click can alter other boxes as well.
    connect(box, &QCheckBox::toggled, this, [this, changed = std::move(changed)](bool on) {
        changed(on);
        redraw();
    });
    return box;
}

// Makes the widgets match the draft. Signals are blocked because setChecked emits toggled: without
// that, ticking "reports" would send each of the seven report boxes back through the draft and
// into redraw again. A problem from the last save stays visible through later ticks, until save
// runs again.
void AccountForm::redraw() {
    for (auto& [code, box] : sectionTicks_) {
        const QSignalBlocker quiet(box);
        box->setChecked(draft_.holds(code));
    }
    for (auto& [id, box] : branchTicks_) {
        const QSignalBlocker quiet(box);
        box->setChecked(draft_.holdsBranch(id));
    }
    if (active_ != nullptr) {
        const QSignalBlocker quiet(active_);
        active_->setChecked(draft_.active());
    }
    problem_->setVisible(draft_.problem().has_value());
    if (draft_.problem()) problem_->setDetail(ToveraLanguage::tr(*draft_.problem()));
}

QString AccountForm::title() const {
    if (!account_) return ToveraLanguage::tr(QStringLiteral("New user account"), QStringLiteral("حساب مستخدم جديد"));
    const QString name = QString::fromStdString(account_->displayName());
    return ToveraLanguage::tr(QStringLiteral("Change ") + name, QStringLiteral("تعديل ") + name);
}

QString AccountForm::saveLabel() const {
    return account_ ? ToveraLanguage::tr(QStringLiteral("Save"), QStringLiteral("حفظ"))
                    : ToveraLanguage::tr(QStringLiteral("Add user account"), QStringLiteral("إضافة حساب المستخدم"));
}

std::optional<UserAccountForm> AccountForm::save() {
    // An existing account has no username field, so an empty username is passed, which the draft
    // does not check for it. The redraw after this shows a new problem or hides the old one.
    std::optional<UserAccountForm> form =
        draft_.save(name_->text(), username_ != nullptr ? username_->text() : QString(), password_->text());
    redraw();
    return form;
}

// Gives nullopt when the dialog is closed without a save that passed the checks.
QCoro::Task<std::optional<UserAccountForm>> showAccountDialog(QWidget* context, std::optional<UserAccount> account,
                                                              std::vector<OwnerBranch> branches) {
    auto* form = new AccountForm(std::move(account), std::move(branches));
    auto result = std::make_shared<std::optional<UserAccountForm>>();
    TvForm frame{.title = form->title(), .submitLabel = form->saveLabel(), .width = 520,
                 .submitKey = QStringLiteral("user-account-save")};
    QPointer<TvFormDialog> dialog = new TvFormDialog(frame, form, [form, result](TvFormDialog& self) {
        *result = form->save();
        if (*result) self.accept();
    }, context->window());
    dialog->setObjectName(QStringLiteral("user-account-dialog"));
    // The dialog deletes itself once closed, so the answer is kept in the shared result, and
    // neither form nor dialog is touched after the wait. open() returns at once; the waiting is
    // done by dialogResult.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await dialogResult(dialog);
    co_return *result;
}

}  // namespace tovera
