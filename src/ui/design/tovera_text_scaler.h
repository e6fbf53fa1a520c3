#pragma once

#include <QWidget>

namespace tovera {

// Enlarges text on wide windows: body-size text grows by the whole step, large
// figures and titles by half of it. The base is the platform's own text
// scaling (a factor of 1 where it names none).
class ToveraTextScaler {
public:
    ToveraTextScaler() = default;
    ToveraTextScaler(qreal baseFactor, int extraStep) : baseFactor_(baseFactor), extraStep_(extraStep) {}

    qreal baseFactor() const noexcept { return baseFactor_; }
    int extraStep() const noexcept { return extraStep_; }

    qreal scale(qreal fontSize) const;
    // The scaled size of 15 px text divided by 15.
    qreal textScaleFactor() const;

    // 3 from 1600 logical pixels, 2 from 1200, 1 from 600, 0 below.
    static int stepForWidth(qreal windowWidth);

    friend bool operator==(const ToveraTextScaler&, const ToveraTextScaler&) = default;

private:
    qreal baseFactor_ = 1;
    int extraStep_ = 0;
};

// Holds one child filling it and puts the enlargement of the window's width in
// force (ToveraLook::setTextScaler) whenever the width crosses a step. One
// inside another does nothing, so text is never enlarged twice.
class ToveraTextSize : public QWidget {
    Q_OBJECT
public:
    explicit ToveraTextSize(QWidget* child, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool nested() const;
};

}  // namespace tovera
