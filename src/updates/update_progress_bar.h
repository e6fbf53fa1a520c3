#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace tovera {

// An 8 px bar with rounded ends, brand on the neutral soft background: the
// share done, or a running stripe while there is no value.
class UpdateProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit UpdateProgressBar(QWidget* parent = nullptr);

    // None: running without a value. Otherwise 0 to 1.
    void setValue(std::optional<double> value);
    const std::optional<double>& value() const noexcept { return value_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void animate();

    std::optional<double> value_;
    QVariantAnimation* running_;
};

}  // namespace tovera
