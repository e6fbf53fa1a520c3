#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "frames/pharmacy_time.h"
#include "features/write_offs/write_off_words.h"
#include "main_runtime/waste/near_expiry.h"

class QVBoxLayout;

namespace tovera {

class MainWriteOffController;
class NoticeBanner;
class ToggleButton;
class TvButton;

// The write-offs page: the filters and Refresh, the read failure, the
// near-expiry lots (a table from 600 px wide, cards below) and the list of
// write-offs and supplier returns as the filter keeps them, each row keyed by
// its place in the whole list.
class MainWriteOffScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTableFrom = 600;

    // The records' times read on `pharmacyClock`.
    MainWriteOffScreen(MainWriteOffController& controller, PharmacyClockSource pharmacyClock, QWidget* parent = nullptr);

    void setLots(std::vector<NearExpiryLot> lots);
    WriteOffFilter filter() const noexcept { return filter_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void render();
    void renderNear();
    QWidget* listContent() const;

    MainWriteOffController& controller_;
    PharmacyClockSource pharmacyClock_;
    std::vector<NearExpiryLot> lots_;
    WriteOffFilter filter_ = WriteOffFilter::all;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    std::vector<QPointer<ToggleButton>> filters_;
    QPointer<TvButton> refresh_;
    QPointer<NoticeBanner> failed_;
    QPointer<QWidget> near_;
    QPointer<QWidget> list_;
    QWidget* nearShown_ = nullptr;
    QWidget* listShown_ = nullptr;
    bool tableForm_ = true;
};

}  // namespace tovera
