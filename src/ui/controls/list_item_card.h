#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVariantAnimation;

namespace tovera {

class TapFeedback;
class TwoLine;

// A card of a list: a title and a detail with an optional element at the
// end; a selected card is filled `softAccent` with a `brand` border, and the
// change of colours eases over 200 ms. With an action the whole card is its
// tap target.
class ListItemCard : public QWidget {
    Q_OBJECT
public:
    ListItemCard(const QString& title, const QString& detail, QWidget* trailing = nullptr, bool selected = false,
                 QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDetail(const QString& detail);
    // Takes ownership; the previous element is deleted.
    void setTrailing(QWidget* trailing);
    void setSelected(bool selected);
    // None: the card is not a tap target.
    void setOnTap(std::function<void()> onTap);


protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* layout_;
    TwoLine* text_;
    QWidget* trailing_ = nullptr;
    TapFeedback* tap_;
    QVariantAnimation* ease_;
    bool selected_;
    // How far the colours are from unselected (0) to selected (1).
    qreal selection_;
};

}  // namespace tovera
