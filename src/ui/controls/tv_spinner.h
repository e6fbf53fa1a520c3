#pragma once

#include <QWidget>

class QVariantAnimation;

namespace tovera {

// An indeterminate circular progress spinner in `brand`, turning while shown.
class TvSpinner : public QWidget {
    Q_OBJECT
public:
    explicit TvSpinner(int size = 36, int stroke = 4, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    int stroke_;
    QVariantAnimation* turn_;
};

}  // namespace tovera
