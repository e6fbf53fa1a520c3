#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "protocol/counter/counter_view.h"

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace tovera {

class CloseOrderButton;
class CounterOrderPanel;
class CounterPaidPanel;
class CounterPaymentActions;
class CounterScreenState;
class ListItemCard;
class PanelHeading;
class PrintReceiptButton;
class TextView;
class TvButton;

// A till's panel: its body and, at its foot, buttons. Filling a full-height
// column the body scrolls inside and the buttons stay at the foot; otherwise
// it is as tall as it needs.
class FootedPanel final : public QWidget {
    Q_OBJECT

public:
    explicit FootedPanel(QWidget* parent = nullptr);
    void setFill(bool fill);
    // Take ownership; the previous ones are deleted.
    void setBody(QWidget* body);
    void setFoot(QWidget* foot);

private:
    void arrange();

    QVBoxLayout* column_;
    QScrollArea* scroll_;
    QWidget* body_ = nullptr;
    QWidget* foot_ = nullptr;
    bool fill_ = false;
};

// The Payment terminal's list of approved orders waiting for payment.
class CounterApprovedPanel final : public QWidget {
    Q_OBJECT

public:
    explicit CounterApprovedPanel(CounterScreenState& state, QWidget* parent = nullptr);
    void render(const CounterView& view, bool fill);

private:
    CounterScreenState& state_;
    FootedPanel* panel_;
    PanelHeading* heading_;
    TvButton* refresh_;
    QVBoxLayout* cards_;
    std::map<std::string, ListItemCard*> shown_;
    TextView* empty_;
    TextView* note_;
};

// The Payment terminal's payment side: the chosen order, its amount due and
// the step that pays it, or its receipt once it is closed.
class CounterTillPaymentPanel final : public QWidget {
    Q_OBJECT

public:
    CounterTillPaymentPanel(CounterScreenState& state, CounterPaymentActions& actions, QWidget* parent = nullptr);
    void render(const CounterView& view, bool fill);

private:
    QWidget* head(const CounterView& view, const CounterOrder& order, bool payable) const;
    QWidget* lines(const CounterView& view, const CounterOrder& order) const;
    QWidget* receiptRows(const CounterView& view, const CounterOrder& order) const;
    QWidget* foot(const CounterView& view, const CounterOrder& order, bool payable, bool covered);
    QWidget* nextOrder();

    CounterScreenState& state_;
    CounterPaymentActions& actions_;
    FootedPanel* panel_;
    QString shown_;
    // Kept from the last build, so a busy counter only disables them.
    std::vector<TvButton*> busyButtons_;
    std::vector<TvButton*> pendingButtons_;
    CloseOrderButton* close_ = nullptr;
    bool closeLarge_ = false;
    QWidget* step_ = nullptr;
};

// The Payment terminal's page: the approved orders beside the payment side,
// or the payment side over the list in a small window.
class CounterPaymentPage final : public QWidget {
    Q_OBJECT

public:
    CounterPaymentPage(CounterScreenState& state, CounterPaymentActions& actions, QWidget* notices, QWidget* parent = nullptr);
    // The screen renders it on each change.
    void render();
    bool fills() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool fill);

    CounterScreenState& state_;
    QWidget* notices_;
    CounterApprovedPanel* approved_;
    CounterTillPaymentPanel* payment_;
    QVBoxLayout* outer_;
    QWidget* arrangement_ = nullptr;
    std::optional<bool> arranged_;
};

// The Secondary terminal's page: the products or the paid order beside the
// order panel, or under it in a small window.
class CounterSecondaryPage final : public QWidget {
    Q_OBJECT

public:
    struct Parts {
        QWidget* notices;
        // Whether any notice shows now.
        std::function<bool()> noticesShown;
        QWidget* searchField;
        QWidget* catalogue;
        // The catalogue at this minimum height, narrow or not.
        std::function<void(int minHeight, bool narrow)> renderCatalogue;
        CounterOrderPanel* orderPanel;
        CounterPaidPanel* paidPanel;
    };

    CounterSecondaryPage(CounterScreenState& state, Parts parts, QWidget* parent = nullptr);
    // The screen renders it on each change.
    void render();
    bool wide() const { return width() >= 720; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool wide);

    CounterScreenState& state_;
    Parts parts_;
    QWidget* main_;
    QVBoxLayout* outer_;
    QWidget* arrangement_ = nullptr;
    std::optional<bool> arranged_;
};

}  // namespace tovera
