#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "protocol/core/json.h"
#include "ui/tovera_language.h"

namespace tovera {

class TextView;

// A card of the payouts page: surface colour, a 1 px line border, 12 px
// corners, 16 px inside. Its lines stand at the start of the first row and
// its amount at the end; a button, when given, 12 px below at the end.
class PayoutCard : public QWidget {
    Q_OBJECT
public:
    PayoutCard(std::vector<QWidget*> lines, TextView* amount, QWidget* button = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Shift {from}–{to}" in local times when the row's "opened_at" and
// "closed_at" are both instants; else none.
std::optional<QString> shiftHours(const Json& row);

// The card of one payout of the list ("payout-<id>"): who, when and why, and
// with `categoryName` (categories were loaded) what it was for.
PayoutCard* payoutCard(const Json& payout, const std::function<std::optional<Words>(const Json*)>* categoryName);

// The card of a payout difference ("payout-difference-<id>") with its Dismiss button.
PayoutCard* differenceCard(const Json& difference, bool busy, std::function<void()> onDismiss);
// The card of a cash-short shift ("payout-short-<shift id>") with its Record button.
PayoutCard* shortShiftCard(const Json& shift, bool busy, std::function<void()> onRecord);

// EGP money in the language in force.
QString payoutMoney(const QString& amount);

}  // namespace tovera
