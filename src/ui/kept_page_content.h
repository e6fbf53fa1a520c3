#pragma once

#include <functional>

#include "ui/page_body.h"

class QWidget;

namespace tovera {

// The content of a page body that shows a widget its owner keeps across
// builds: whatever `kept` gives when the body asks, above a stretch. `kept`
// gives null once its build is no longer the current one.
std::function<QWidget*(PageContentSize)> keptPageContent(std::function<QWidget*()> kept);

}  // namespace tovera
