#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

#include "features/printing/receipt_document.h"
#include "protocol/core/json.h"
#include "ui/design/tv_tone.h"

class QHBoxLayout;
class QVBoxLayout;

namespace tovera {

class StatusChip;

// How far the order's receipt has come on its way to the cloud, in words and a tone.
std::pair<QString, TvTone> receiptSyncLabel(const QString& syncState);

// The preview of a closed order's receipt: its sync state and the paper as it
// prints, at the width available between 240 and 384 dots.
class CounterReceipt final : public QWidget {
    Q_OBJECT

public:
    CounterReceipt(Json order, QString currency, QString syncState, std::optional<ReceiptHeader> header, bool prints,
                   QWidget* parent = nullptr);

    static int paperWidth(int available);
    int laidWidth() const noexcept { return laidWidth_; }
    // As narrow as the narrowest paper, not the paper laid now: it is laid again at the width it gets.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layPaper(int width);

    Json order_;
    QString currency_;
    std::optional<ReceiptHeader> header_;
    QHBoxLayout* heading_;
    QWidget* paperBox_;
    QVBoxLayout* paperColumn_;
    QWidget* paper_ = nullptr;
    int laidWidth_ = 0;
};

}  // namespace tovera
