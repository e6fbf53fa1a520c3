#pragma once

#include <QString>

#include "ui/design/text_view.h"

namespace tovera {

// The one display form of accounting amounts: exactly two decimals, rounded
// half away from zero (on the magnitude, so -0.005 shows -0.01), grouped by
// ",", without a minus when it rounds to zero. White space around the number
// is ignored; a text that is not a plain decimal, or has more than
// kMaxDecimalDigits digits before its third decimal, comes back unchanged.
QString accountingAmount(const QString& text);

// English: the code, a no-break space, the amount; Arabic: the amount, a
// no-break space, the code, "EGP" written "ج.م".
QString accountingMoney(const QString& currency, const QString& amount, bool arabic);

// An amount with its currency in the language in force, laid out right to
// left in Arabic and left to right otherwise.
class MoneyText : public TextView {
    Q_OBJECT
public:
    MoneyText(QString amount, QString currency, const TvTextStyle& style = {}, QWidget* parent = nullptr);

    void setAmount(const QString& amount);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString amount_;
    QString currency_;
};

}  // namespace tovera
