#pragma once

#include <QByteArray>
#include <QStringList>

namespace tovera::banks {

// The column names of the header row of a CSV file: the last of the
// `headerRows` first non-blank lines (ended by a line feed, a carriage return
// or both), split at whichever of ",", ";" and a tab it holds most (","
// when tied), quotes kept together; none without such a row. Only the lines
// up to the header row are read.
QStringList csvHeaders(const QByteArray& bytes, int headerRows);

}  // namespace tovera::banks
