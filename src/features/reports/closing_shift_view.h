#pragma once

#include <QString>
#include <QWidget>

namespace tovera {

class ClosingShift;

// "HH:mm" on the 12-hour clock in the language in force: "3:05 PM", "3:05 م".
QString shiftTimeText(const QString& time);

// The figures of one worked-out shift: a card per payment method with its
// net, the management payouts, the cash paid to suppliers and the total, in a
// grid of 4, 2 or 1 cards a row by width. Holds no state and loads nothing.
class ClosingShiftView : public QWidget {
    Q_OBJECT
public:
    explicit ClosingShiftView(const ClosingShift& shift, QWidget* parent = nullptr);

    // 4 from 1000 wide, 2 from 520, else 1.
    static int cardsPerRow(int width);
};

}  // namespace tovera
