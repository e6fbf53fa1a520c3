/*
 * Lets the user give a drawer payout its expense category in a dialog, and tells the caller
 * whether the list behind must be read again. The categories and the payout are read first, and
 * the body that holds the pick is built from them. Each pick redraws the texts and the save
 * button. Saving goes through SubmitButton, whose success and unconfirmed paths both close with
 * true, while leaving the dialog ends as false.
 */
#include "features/accounting/expenses/classify_payout_screen.h"

#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expense_controls.h"
#include "features/accounting/expenses/expenses_api.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/attention.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/settings_choices.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using namespace expenses;
using accounting::money;

// Archived categories are left out of the list. An empty payout means the service did not find it,
// which the body shows in place of a failed read.
struct PayoutData {
    std::vector<settings::ExpenseCategory> categories;
    std::optional<PayoutToClassify> payout;
};

// Both arguments are taken by value, so they live in the coroutine's frame across its two waits.
// The reads run one after the other, and a failure of either leaves through the task, so no
// half-filled result comes back.
QCoro::Task<PayoutData> readPayout(CloudExpensesApi api, std::string payoutId) {
    PayoutData data;
    QCoro::Task<std::vector<settings::ExpenseCategory>> categories = api.categories();
    std::vector<settings::ExpenseCategory> read = co_await std::move(categories);
    for (settings::ExpenseCategory& category : read) {
        if (!category.archived) data.categories.push_back(std::move(category));
    }
    QCoro::Task<std::optional<PayoutToClassify>> payout = api.payout(payoutId);
    data.payout = co_await std::move(payout);
    co_return data;
}

QCoro::Task<void> savePayout(CloudExpensesApi api, PayoutToClassify payout, std::string categoryId) {
    try {
        QCoro::Task<void> saving = api.classifyPayout(payout.branchId, payout.id, categoryId);
        co_await std::move(saving);
    } catch (const AccountingFailure& failure) {
        // Only refusals are looked at more closely. An unconfirmed failure passes unchanged and
        // still reaches the button's onUnconfirmed.
        if (failure.kind() != AccountingFailure::Kind::refused) throw;
        // A missing right gets its own code, so the line under the button is worded from that
        // rather than from the general refusal.
        if (failure.statusCode() == 403 || failure.code() == "FORBIDDEN") throw AccountingFailure::refused("PAYOUT_SECTION_NEEDED");
        // Someone else classified it meanwhile: it has its category, which is what was asked.
        if (failure.code() != "PAYOUT_ALREADY_CLASSIFIED") throw;
    }
}

// The body once the categories and the payout are read; it keeps the chosen category.
class PayoutBody : public QWidget {
public:
    PayoutBody(const AccountingScope& scope, const AttentionItem& item, PayoutData data, std::function<void(bool)> close)
        : scope_(scope), data_(std::move(data)) {
        QString description;
        if (data_.payout) {
            const PayoutToClassify& payout = *data_.payout;
            // Names and reasons typed in either script keep their own direction inside the line.
            QStringList parts{say(u"Management payout", u"مسحوبات إدارية"), firstStrongIsolate(qtext(payout.branchName)),
                              accounting::day(qtext(payout.date)), money(scope_, qtext(payout.amount))};
            if (payout.reason && !payout.reason->empty()) {
                parts << firstStrongIsolate(QStringLiteral("\"") + qtext(*payout.reason) + QStringLiteral("\""));
            }
            description = parts.join(QStringLiteral(" · "));
        } else {
            description = say(u"Management payout · %1", u"مسحوبات إدارية · %1").arg(qtext(item.entryDate));
        }
        auto* about = new TextView(description, {15, QFont::Medium, &ToveraColors::text});
        about->setObjectName(QStringLiteral("classify-payout"));
        buttons_ = new CategoryButtons(data_.categories, std::nullopt, [this](const std::string& id) { pick(id); },
                                       QStringLiteral("classify"), 2);
        std::vector<QWidget*> parts{about, buttons_};
        if (!data_.payout) {
            parts.push_back(settings::errorLine(say(u"This payout was not found. Try again later.", u"لم يُعثر على هذا الصرف. حاول لاحقًا."),
                                                QStringLiteral("classify-not-found")));
        }
        hint_ = noteText(say(u"Pick the expense it belongs to. A category is chosen once.", u"اختر المصروف الذي يتبعه. التصنيف يُختار مرة واحدة."),
                         QStringLiteral("classify-hint"));
        basis_ = new TextView(QString(), {14, QFont::Normal, &ToveraColors::text});
        basis_->setObjectName(QStringLiteral("classify-basis"));
        parts.push_back(hint_);
        parts.push_back(basis_);
        const CloudExpensesApi api = expensesApiOf(scope_);
        const QPointer<PayoutBody> self(this);
        // No lock is named, so the button uses its own. An unconfirmed save closes with true like
        // a confirmed one: the payout may have its category by now, so the list has to be read
        // again.
        save_ = new SubmitButton({.label = say(u"Save and post", u"حفظ وترحيل"),
                                  .action = [api, self]() -> QCoro::Task<void> {
                                      // self is empty once the body is destroyed. savePayout takes
                                      // the payout and the id by value, so the request keeps its
                                      // own copies if the dialog closes while it runs.
                                      if (!self || !self->chosen() || !self->data_.payout) co_return;
                                      QCoro::Task<void> saving = savePayout(api, *self->data_.payout, self->chosen()->id);
                                      co_await std::move(saving);
                                  },
                                  .list = say(u"Needs attention", u"يحتاج انتباهك"),
                                  .onUnconfirmed = [close] { close(true); },
                                  .onDone = [close] { close(true); },
                                  .key = QStringLiteral("classify-save")});
        auto* cancel = new TvButton(tvButton(TvButtonKind::ghost), say(u"Cancel", u"إلغاء"));
        cancel->setObjectName(QStringLiteral("classify-cancel"));
        connect(cancel, &QPushButton::clicked, this, [close] { close(false); });
        parts.push_back(row({save_, cancel}, 12, Qt::AlignTop));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(column(parts, 16));
        // Comes last because it uses the category buttons, both texts and the save button. With a
        // payout and no pick yet, it shows the hint, hides the posting line and disables saving.
        refresh();
    }

private:
    // Null until the first pick. The pointer leads into data_, whose categories do not change
    // after construction.
    const settings::ExpenseCategory* chosen() const {
        for (const settings::ExpenseCategory& category : data_.categories) {
            if (chosenId_ == category.id) return &category;
        }
        return nullptr;
    }
    void pick(const std::string& id) {
        chosenId_ = id;
        refresh();
    }
    void refresh() {
        buttons_->select(chosenId_);
        const settings::ExpenseCategory* category = chosen();
        // The hint and the posting line exclude each other; without a payout neither shows, and
        // the not-found line stands alone.
        hint_->setVisible(data_.payout && category == nullptr);
        basis_->setVisible(data_.payout && category != nullptr);
        if (data_.payout && category != nullptr) {
            // The four-argument arg() fills every place in one pass, so a "%2" typed inside a
            // branch name is not taken for a placeholder.
            basis_->setText(say(u"Posts %1 to %2 from the %3 drawer, dated %4.", u"يرحّل %1 إلى %2 من درج %3، بتاريخ %4.")
                                .arg(money(scope_, qtext(data_.payout->amount)), categoryName(*category), firstStrongIsolate(qtext(data_.payout->branchName)),
                                     accounting::day(qtext(data_.payout->date))));
        }
        // This switches the inner button, while SubmitButton::follow() switches the widget around
        // it. Qt needs both enabled for a click, so neither call undoes the other.
        save_->button()->setEnabled(data_.payout && category != nullptr);
    }

    AccountingScope scope_;
    PayoutData data_;
    std::optional<std::string> chosenId_;
    CategoryButtons* buttons_;
    TextView* hint_;
    TextView* basis_;
    SubmitButton* save_;
};

QDialog* payoutDialog(const AccountingScope& scope, const AttentionItem& item, std::function<void(bool)> close) {
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("classify-dialog"));
    dialog->setFixedWidth(568);
    dialog->setWindowTitle(say(u"Classify this payout", u"صنّف هذا الصرف"));
    const QPointer<QDialog> shown(dialog);
    // "Cancel" closes with false, which showScopedDialog treats like a dismissal.
    const auto finish = [shown, close](bool done) {
        // Only true is passed on to close. The pointer is checked because the dialog may already
        // be gone when this runs.
        if (done) return close(true);
        if (shown) shown->reject();
    };
    const std::string payoutId = item.detailText("payoutId").value_or(item.sourceId);
    const CloudExpensesApi api = expensesApiOf(scope);
    auto* body = accounting::loaded<PayoutData>([api, payoutId]() { return readPayout(api, payoutId); },
                                                [scope, item, finish](const PayoutData& data, accounting::LoadedBody::Reload) -> QWidget* {
                                                    return new PayoutBody(scope, item, data, finish);
                                                });
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(subheading(say(u"Classify this payout", u"صنّف هذا الصرف")));
    column->addWidget(body);
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // The width is already fixed at 568, so only the height of 520 matters here; taller content
    // scrolls, and the stretch keeps shorter content at the top.
    dialog->resize(568, 520);
    return dialog;
}

}  // namespace

QCoro::Task<bool> classifyPayout(QWidget* opener, const AccountingScope& scope, const AttentionItem& item) {
    // The item is copied into the builder because the coroutine itself holds only a reference,
    // which may not outlive the wait.
    std::function<QDialog*(const AccountingScope&, std::function<void(bool)>)> build =
        [item](const AccountingScope& inner, std::function<void(bool)> close) { return payoutDialog(inner, item, std::move(close)); };
    QCoro::Task<std::optional<bool>> shown = showScopedDialog<bool>(opener, scope, std::move(build));
    const std::optional<bool> closed = co_await std::move(shown);
    // An empty result means the dialog closed without an answer, which counts as not classified.
    co_return closed.value_or(false);
}

}  // namespace tovera
