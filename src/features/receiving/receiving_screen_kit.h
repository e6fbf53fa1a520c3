#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "ui/design/tv_button.h"
#include "ui/widget_stacks.h"

class QWidget;

namespace tovera {

// The small building blocks the receiving screen's three parts share.
namespace receiving {

inline QString q(const std::string& text) { return QString::fromStdString(text); }

using tovera::column;
using tovera::row;
TvButton* button(const TvButtonStyle& style, const QString& label, const QString& key, std::function<void()> press,
                 bool enabled = true);

}  // namespace receiving

}  // namespace tovera
