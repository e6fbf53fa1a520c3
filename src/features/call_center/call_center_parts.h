#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "ui/design/tv_text_style.h"
#include "ui/page_place.h"

class QBoxLayout;

namespace tovera {

class TextView;
class TvButton;

// The text fields a call-centre view keeps while it rebuilds everything
// around them: parked under their owner before the rebuild, so they survive
// it with their text; the kit gives the keyboard, caret and scroll back
// afterwards.
class KeptFields {
public:
    explicit KeptFields(QWidget& owner) : owner_(owner) {}

    void add(QWidget* field) { fields_.emplace_back(field); }
    void park();
    void restoreFocus();

private:
    QWidget& owner_;
    std::vector<QPointer<QWidget>> fields_;
    std::optional<PagePlace> place_;
};

// Text of the call-centre page: size, colour (the text colour unless told) and weight.
TextView* callCenterText(const QString& text, qreal size, TvColor color = &ToveraColors::text,
                         QFont::Weight weight = QFont::Normal, const QString& key = {});
// A small text button in `color`.
TvButton* callCenterTextButton(const QString& key, const QString& label, TvColor color, bool enabled,
                               std::function<void()> onPressed);
// An outlined button of the primary colour, or of the secondary kind.
TvButton* callCenterOutlinedButton(const QString& key, const QString& label, bool primary, bool enabled,
                                   std::function<void()> onPressed);
// A row whose direction turns from side by side (wide) to stacked (narrow); a
// button beside labelled fields is added aligned on their bottoms.
QBoxLayout* callCenterRow(QWidget* holder, bool wide, int gap);

// A card of the surface colour with a border in the line colour.
class CallCenterCard : public QWidget {
public:
    explicit CallCenterCard(qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
};

}  // namespace tovera
