#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "ui/design/tv_button.h"

class QWidget;

namespace tovera {

// The small building blocks the receiving screen's three parts share.
namespace receiving {

inline QString q(const std::string& text) { return QString::fromStdString(text); }

QWidget* column(const std::vector<QWidget*>& parts, int spacing = 12);
QWidget* row(const std::vector<QWidget*>& parts, int spacing = 12, Qt::Alignment alignment = Qt::AlignBottom);
TvButton* button(const TvButtonStyle& style, const QString& label, const QString& key, std::function<void()> press,
                 bool enabled = true);

}  // namespace receiving

}  // namespace tovera
