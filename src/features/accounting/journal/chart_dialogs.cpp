/*
 * Shows the two dialogs that change the chart, archiving an account and adding a branch
 * sub-account, and tells the caller whether the service took the change. Each ask function gives
 * showScopedDialog a builder, waits for the dialog to close and returns its result. Inside, a
 * SubmitButton sends the request and calls close(true) when done, the one way to a true result.
 * The add form keeps its picks in form_, and refresh() derives the texts, the code preview and the
 * button's state after each change.
 */
#include "features/accounting/journal/chart_dialogs.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/journal/chart_account_rules.h"
#include "features/accounting/journal/journal_api.h"
#include "protocol/accounting/ledger.h"
#include "protocol/identity/user_identity.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

using Close = std::function<void(bool)>;

QString text(const std::string& value) { return QString::fromStdString(value); }
QString dash() { return QStringLiteral("—"); }

// A form dialog whose own submit button gives way to the SubmitButton in its content.
QDialog* submitDialog(const QString& title, const QString& key, QWidget* content, int width) {
    // Only the button in the content sends the request and closes with true, so the dialog's own
    // one must stay hidden.
    auto* dialog = new TvFormDialog({.title = title, .width = width}, content);
    dialog->setObjectName(key);
    dialog->submitButton()->hide();
    return dialog;
}

QLineEdit* readOnlyBox(const QString& key) {
    auto* box = new QLineEdit;
    box->setObjectName(key);
    box->setReadOnly(true);
    box->setMinimumHeight(48);
    return box;
}

// The add-account form: everything but the choices and the names is worked out again on every change.
class AddAccountForm : public QWidget {
public:
    // parents_ holds pointers into roots_, so it is worked out from the member, after the
    // parameter has been moved there. The form keeps its own tree for as long as it is open,
    // whatever happens to the one behind it.
    AddAccountForm(std::vector<AccountNode> roots, std::vector<OwnerBranch> branches, CloudJournalApi api,
                   std::function<void()> onUnconfirmed, Close close, bool narrow)
        : roots_(std::move(roots)), parents_(accountParents(roots_)), branches_(std::move(branches)) {
        const bool arabic = ToveraLanguage::isArabic();
        subtitle_ = new TextView({}, {.size = 14, .color = &ToveraColors::mutedText});
        subtitle_->setObjectName(QStringLiteral("account-subtitle"));
        PickField<std::string>::Choices parentChoices;
        for (const AccountNode* parent : parents_) parentChoices.emplace_back(parent->code, text(parent->label(arabic)));
        auto* parent = new PickField<std::string>(std::nullopt, std::move(parentChoices),
                                                  [this](const std::string& code) { pick(form_.parentCode, code); },
                                                  QStringLiteral("account-parent"));
        parent->setPlaceholderText(ToveraLanguage::tr(QStringLiteral("Choose an account"), QStringLiteral("اختر حسابًا")));
        code_ = readOnlyBox(QStringLiteral("account-code"));
        code_->setLayoutDirection(Qt::LeftToRight);
        name_ = new QLineEdit;
        name_->setObjectName(QStringLiteral("account-name"));
        // Each name keeps its own writing direction in either interface language. Qt mirrors
        // AlignLeft and AlignRight in a right-to-left widget, so without AlignAbsolute the Arabic
        // name would sit at the left.
        name_->setLayoutDirection(Qt::LeftToRight);
        name_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        nameAr_ = new QLineEdit;
        nameAr_->setObjectName(QStringLiteral("account-name-ar"));
        nameAr_->setLayoutDirection(Qt::RightToLeft);
        nameAr_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        PickField<std::string>::Choices branchChoices;
        for (const OwnerBranch& branch : branches_) branchChoices.emplace_back(branch.id(), text(branch.name()));
        auto* branch = new PickField<std::string>(std::nullopt, std::move(branchChoices),
                                                  [this](const std::string& id) { pick(form_.branchId, id); },
                                                  QStringLiteral("account-branch"));
        branch->setPlaceholderText(ToveraLanguage::tr(QStringLiteral("Choose a branch"), QStringLiteral("اختر فرعًا")));
        type_ = readOnlyBox(QStringLiteral("account-type"));
        PickField<std::string>::Choices lines;
        for (const std::string& line : cashFlowLines()) lines.emplace_back(line, ToveraLanguage::tr(cashFlowWords(line)));
        auto* cashFlow = new PickField<std::string>(std::nullopt, std::move(lines),
                                                    [this](const std::string& line) { pick(form_.cashFlowLine, line); },
                                                    QStringLiteral("account-cash-flow"));
        cashFlow->setPlaceholderText(ToveraLanguage::tr(QStringLiteral("Choose a line"), QStringLiteral("اختر بندًا")));

        const auto field = [](const char* en, const char* ar, QWidget* child) {
            return labeledField(ToveraLanguage::tr(QString::fromUtf8(en), QString::fromUtf8(ar)), child);
        };
        const std::vector<QWidget*> fields{field("Parent", "الحساب الأب", parent),
                                           field("Code", "الكود", code_),
                                           field("Name in English", "الاسم بالإنجليزية", name_),
                                           field("Name in Arabic", "الاسم بالعربية", nameAr_),
                                           field("Branch", "الفرع", branch),
                                           field("Type", "النوع", type_),
                                           field("Cash flow line", "سطر التدفق النقدي", cashFlow)};
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        const int across = narrow ? 1 : 2;
        // The fields fill the grid row by row, in the order of the list. With two columns, index 4
        // (Branch) goes to row 2, column 0, and index 6, the last, stands alone in row 3; with one
        // column the index is the row.
        for (std::size_t at = 0; at < fields.size(); ++at) {
            grid->addWidget(fields[at], static_cast<int>(at) / across, static_cast<int>(at) % across);
        }
        why_ = new TextView({}, {.size = 13, .color = &ToveraColors::mutedText});
        why_->setObjectName(QStringLiteral("account-why"));
        add_ = new SubmitButton(
            {.label = ToveraLanguage::tr(QStringLiteral("Add account"), QStringLiteral("أضف حسابًا")),
             .action = [this, api]() -> QCoro::Task<void> {
                 // The parent is looked up when the button is pressed, not when it is built. It is
                 // used without a null test: refresh() enables the button only when
                 // newAccountReason() returns nothing, so that function has to treat a missing
                 // parent as a reason.
                 const AccountNode* chosen = parentChosen();
                 // The code in the box is not sent: the request names the parent, and the box is
                 // only a preview. Names are trimmed here, while refresh() passes them on as
                 // typed.
                 QCoro::Task<SavedAccount> saving =
                     api.addAccount(chosen->code, form_.branchId.value_or(""), trimmedText(name_->text()).toStdString(),
                                    trimmedText(nameAr_->text()).toStdString(), form_.cashFlowLine);
                 co_await std::move(saving);
             },
             .list = chartListWords(),
             .onUnconfirmed = std::move(onUnconfirmed),
             .onDone = [close] { close(true); },
             .stretch = true,
             .key = QStringLiteral("account-add")});

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(subtitle_);
        column->addLayout(grid);
        column->addWidget(noteText(ToveraLanguage::tr(
            QStringLiteral("The code is the next free one under the parent. The type, and whether it takes manual entries, "
                           "come from the parent. The cash flow line says where its money moves show on the Cash flow "
                           "report."),
            QStringLiteral("الرمز هو التالي المتاح تحت الحساب الأب. النوع وقبول القيود اليدوية يأتيان من الحساب الأب. "
                           "بند التدفق النقدي يحدد أين تظهر حركاته في تقرير التدفق النقدي."))));
        column->addWidget(why_);
        column->addWidget(add_);
        connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
        connect(nameAr_, &QLineEdit::textChanged, this, [this] { refresh(); });
        // Has to come after the widgets are made, because it writes to the boxes, why_ and add_,
        // which have no value before that. This first call puts the dashes in place and sets the
        // button for an empty form.
        refresh();
    }

private:
    struct Choices {
        std::optional<std::string> parentCode;
        std::optional<std::string> branchId;
        std::optional<std::string> cashFlowLine;
    };

    void pick(std::optional<std::string>& choice, const std::string& value) {
        choice = value;
        refresh();
    }

    // An unset optional equals no string, so before the first pick the loop finds nothing and the
    // result is null. A pointer returned here leads into roots_ and is valid as long as the form.
    const AccountNode* parentChosen() const {
        for (const AccountNode* parent : parents_) {
            if (parent->code == form_.parentCode) return parent;
        }
        return nullptr;
    }

    // Works everything out from the current input, so the order in which the user fills the form
    // does not matter. The same `reason` drives the message and the button: a disabled button has
    // its explanation above it, an enabled one has none.
    void refresh() {
        const bool arabic = ToveraLanguage::isArabic();
        const AccountNode* parent = parentChosen();
        subtitle_->setText(parent ? ToveraLanguage::tr(QStringLiteral("Under "), QStringLiteral("تحت ")) + text(parent->label(arabic))
                                  : ToveraLanguage::tr(QStringLiteral("A sub-account for one branch"),
                                                       QStringLiteral("حساب فرعي لفرع واحد")));
        code_->setText(parent ? ltrIsolate(text(nextCode(*parent))) : dash());
        type_->setText(parent ? ToveraLanguage::tr(accountTypeWords(parent->type)) : dash());
        // The values follow the field order of NewAccountForm. The branch and the cash flow line
        // share a type, and so do the two names, so swapping either pair would still compile and
        // give wrong reasons.
        const std::optional<NewAccountReason> reason = newAccountReason(
            {parent, form_.branchId, form_.cashFlowLine, name_->text(), nameAr_->text()});
        why_->setVisible(reason.has_value());
        if (reason) {
            why_->setText(reason->text);
            const TvColor colour = reason->blocking ? TvColor(toneRoles(TvTone::error).foreground) : TvColor(&ToveraColors::mutedText);
            why_->setTextStyle({.size = 13, .color = colour});
        }
        add_->button()->setEnabled(!reason);
    }

    // Must stay declared before parents_, because members are initialised in this order and
    // parents_ points into this vector. Changing the vector later would leave those pointers
    // dangling.
    std::vector<AccountNode> roots_;
    std::vector<const AccountNode*> parents_;
    std::vector<OwnerBranch> branches_;
    Choices form_;
    TextView* subtitle_;
    QLineEdit* code_;
    QLineEdit* name_;
    QLineEdit* nameAr_;
    QLineEdit* type_;
    TextView* why_;
    SubmitButton* add_;
};

}  // namespace

QString chartListWords() { return ToveraLanguage::tr(QStringLiteral("the chart of accounts"), QStringLiteral("دليل الحسابات")); }

// The account comes by value, because the dialog stays open across a suspension and the caller's
// tree may be replaced meanwhile. The text says that the balance is zero without looking at it, so
// the caller has to make sure beforehand that the account can be archived.
QCoro::Task<bool> askArchive(QWidget* opener, AccountingScope scope, AccountNode account,
                             std::function<void()> onUnconfirmed) {
    std::function<QDialog*(const AccountingScope&, Close)> build =
        [account, onUnconfirmed](const AccountingScope& inner, Close close) -> QDialog* {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(new TextView(
            ToveraLanguage::tr(QStringLiteral("Its balance is zero. Nothing new can be posted to it after this; its old lines stay in the reports."),
                               QStringLiteral("رصيده صفر. لا يمكن الترحيل عليه بعد ذلك؛ وتبقى أسطره القديمة في التقارير.")),
            {.size = 15}));
        const CloudJournalApi api = journalApiOf(inner);
        column->addWidget(new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Archive"), QStringLiteral("أرشفة")),
                                            .action = [api, id = account.id]() -> QCoro::Task<void> {
                                                QCoro::Task<SavedAccount> archiving = api.archiveAccount(id);
                                                co_await std::move(archiving);
                                            },
                                            .list = chartListWords(),
                                            .onUnconfirmed = onUnconfirmed,
                                            .onDone = [close] { close(true); },
                                            .kind = TvButtonKind::delete_,
                                            .stretch = true,
                                            .key = QStringLiteral("archive-confirm")}));
        const QString code = text(account.code);
        // Code 1010-001 and name Petty cash give "Archive 1010-001 Petty cash?". The Arabic title
        // falls back to `name` when nameAr is absent or empty.
        const QString title = ToveraLanguage::tr(
            QStringLiteral("Archive ") + code + u' ' + text(account.name) + u'?',
            QStringLiteral("أرشفة ") + code + u' ' + text(account.nameAr && !account.nameAr->empty() ? *account.nameAr : account.name) +
                QStringLiteral("؟"));
        return submitDialog(title, QStringLiteral("archive-dialog"), content, 480);
    };
    QCoro::Task<std::optional<bool>> shown = showScopedDialog<bool>(opener, scope, std::move(build));
    const std::optional<bool> closed = co_await std::move(shown);
    // An empty result, from a dialog that ended without calling close, counts as false. False does
    // not prove that the account is unchanged: a request may have gone out with its outcome
    // unknown.
    co_return closed.value_or(false);
}

QCoro::Task<bool> askAddAccount(QWidget* opener, AccountingScope scope, std::vector<AccountNode> roots,
                                std::vector<OwnerBranch> branches, std::function<void()> onUnconfirmed) {
    // Measured once, at opening, and it sets both layout and width: a window 599 wide gives one
    // column in a dialog of 280, one of 600 gives two columns in 560. Resizing the window later
    // does not lay out the form again.
    const bool narrow = opener->window()->width() < 600;
    std::function<QDialog*(const AccountingScope&, Close)> build =
        [roots = std::move(roots), branches = std::move(branches), onUnconfirmed, narrow](const AccountingScope& inner,
                                                                                          Close close) -> QDialog* {
        // Captures are const inside this lambda, so the roots and branches are copied into the
        // form, not moved.
        auto* form = new AddAccountForm(roots, branches, journalApiOf(inner), onUnconfirmed, close, narrow);
        return submitDialog(ToveraLanguage::tr(QStringLiteral("Add account"), QStringLiteral("أضف حسابًا")),
                            QStringLiteral("account-dialog"), form, narrow ? 280 : 560);
    };
    QCoro::Task<std::optional<bool>> shown = showScopedDialog<bool>(opener, scope, std::move(build));
    const std::optional<bool> closed = co_await std::move(shown);
    co_return closed.value_or(false);
}

}  // namespace tovera
