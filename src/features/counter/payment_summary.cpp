/*
 * Builds the confirmation dialog for a payment split and turns the way it closes into a yes or no.
 * showPaymentSummary opens the dialog and suspends until it finishes; paymentSummary lays out the
 * shares, the total and any cash rows from the same split. Amounts stay exact integer units until
 * they are formatted for display, so nothing here recalculates the payment except by asking the
 * split.
 */
#include "features/counter/payment_summary.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/desktop/dialog_result.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// The label takes the spare width, which pushes the amount to the far edge. The amount gets its
// own text direction, so digits and currency do not follow the direction of the label beside them.
// `key` becomes the row's object name.
QWidget* amountRow(const QString& label, const QString& amount, QFont::Weight weight, const QString& key) {
    auto* row = new QWidget;
    row->setObjectName(key);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new TextView(label, TvTextStyle{15, QFont::Normal}), 1);
    auto* value = new TextView(amount, TvTextStyle{15, weight});
    value->setTextDirection(moneyDirection());
    line->addWidget(value);
    return row;
}

}  // namespace

QString paymentMethodWord(const PaymentMethodRef& method) {
    // The two system methods are matched by key, not by name, so their words follow the language;
    // other methods show their stored name in both languages.
    if (method.systemKey() == "ON_ACCOUNT") return ToveraLanguage::tr(QStringLiteral("On account"), QStringLiteral("على الحساب"));
    if (method.systemKey() == "INSURANCE") return ToveraLanguage::tr(QStringLiteral("Insurance"), QStringLiteral("التأمين"));
    return QString::fromStdString(method.name());
}

TvFormDialog* paymentSummary(const PaymentSplit& split, const QString& currency, QWidget* parent) {
    const bool arabic = ToveraLanguage::isArabic();
    const auto money = [&](const BigInteger& units) {
        return displayMoney(currency, roundedMoney(QString::fromStdString(moneyText(units))), arabic);
    };
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    int index = 0;
    for (const PaymentShare& share : split.shares()) {
        QString label = paymentMethodWord(share.method);
        // A share with a percent label shows it after the method name, such as "Insurance · 80%".
        if (share.percentLabel)
            label += QStringLiteral(" · ") + displayDecimal(QString::fromStdString(*share.percentLabel), 0) + u'%';
        column->addWidget(amountRow(label, money(share.amount), QFont::Medium,
                                    QStringLiteral("payment-summary-share-%1").arg(index++)));
    }
    column->addWidget(thinDivider());
    column->addWidget(amountRow(ToveraLanguage::tr(QStringLiteral("Order total"), QStringLiteral("إجمالي الطلب")),
                                money(split.total()), QFont::Bold, QStringLiteral("payment-summary-total")));
    for (const PaymentShare& share : split.shares()) {
        // The first share with cash received supplies both cash rows, and the break then ends the
        // search, so the fixed object names occur once. A split without received cash gets neither
        // row.
        if (!share.received) continue;
        column->addWidget(amountRow(ToveraLanguage::tr(QStringLiteral("Cash received"), QStringLiteral("النقد المستلم")),
                                    money(*share.received), QFont::Medium, QStringLiteral("payment-summary-received")));
        column->addWidget(amountRow(ToveraLanguage::tr(QStringLiteral("Change to give back"), QStringLiteral("الباقي للعميل")),
                                    money(share.change()), QFont::Bold, QStringLiteral("payment-summary-change")));
        break;
    }
    TvForm form;
    form.title = ToveraLanguage::tr(QStringLiteral("Confirm payment"), QStringLiteral("تأكيد الدفع"));
    form.submitLabel = ToveraLanguage::tr(QStringLiteral("Confirm and close order"), QStringLiteral("تأكيد وإغلاق الطلب"));
    form.cancelLabel = ToveraLanguage::tr(QStringLiteral("Back"), QStringLiteral("رجوع"));
    form.submitKey = QStringLiteral("payment-summary-confirm");
    form.submitStyle = tvButton(TvButtonKind::primary);
    auto* dialog = new TvFormDialog(form, content, [](TvFormDialog& self) { self.accept(); }, parent);
    dialog->setObjectName(QStringLiteral("payment-summary"));
    dialog->cancelButton()->setObjectName(QStringLiteral("payment-summary-back"));
    return dialog;
}

QCoro::Task<bool> showPaymentSummary(QWidget* context, PaymentSplit split, QString currency) {
    // The parameters are held by value because the coroutine outlives the call. The dialog deletes
    // itself on closing, so it is held by a QPointer and the answer is taken from the awaited
    // result, not read from the dialog afterwards.
    QPointer<TvFormDialog> dialog = paymentSummary(split, currency, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    rejectWhenGone(dialog, context);
    dialog->open();
    const int result = co_await dialogResult(dialog);
    co_return result == QDialog::Accepted;
}

}  // namespace tovera
