#pragma once

#include <QWidget>

#include "ui/design/tv_tone.h"

class QHBoxLayout;

namespace tovera {

class TextView;

// A notice box in a tone: a stripe of the tone's colour down its start edge,
// the headline (`detail`), an optional second line (`reason`) and an optional
// action after them.
class NoticeBanner : public QWidget {
    Q_OBJECT
public:
    NoticeBanner(TvTone tone, const QString& detail, const QString& reason = {}, QWidget* action = nullptr,
                 QWidget* parent = nullptr);

    void setTone(TvTone tone);
    void setDetail(const QString& detail);
    // An empty reason shows no second line.
    void setReason(const QString& reason);
    // Takes ownership; the previous action is deleted.
    void setAction(QWidget* action);
    void setDetailKey(const QString& key);

    TextView* detail() const noexcept { return detail_; }
    TextView* reason() const noexcept { return reason_; }
    TvTone tone() const noexcept { return tone_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QHBoxLayout* layout_;
    TextView* detail_;
    TextView* reason_;
    QWidget* action_ = nullptr;
    TvTone tone_;
};

}  // namespace tovera
