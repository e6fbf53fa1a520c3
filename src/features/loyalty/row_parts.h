#pragma once

#include <QString>

#include "protocol/core/json.h"

class QScrollArea;
class QVBoxLayout;

namespace tovera {

// Members of a row as the service sent it: a text member, else empty.
QString rowText(const Json& row, const char* key);
// The member is exactly true.
bool rowTrue(const Json& row, const char* key);

// A page's scrolling body, its content one column `*column` lays out.
QScrollArea* pageScroll(QVBoxLayout** column);

}  // namespace tovera
