#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>

namespace tovera {

class FileSelector;

namespace banks {

// The largest statement file read on this device: the service names no limit of its own.
inline constexpr std::int64_t kStatementFileLimit = 10 * 1024 * 1024;

// A picked statement file: its bytes and its name without the folders.
struct StatementFile {
    QByteArray bytes;
    QString name;

    bool spreadsheet() const;
};

// What picking gives: a file, or the words of why the picked one cannot be
// imported; neither when the user cancels.
struct PickedStatement {
    std::optional<StatementFile> file;
    std::optional<QString> refusal;
};

// Opens the file dialog for a CSV or Excel file. The file's size is checked
// before it is read: a file over the limit, an empty one and a CSV holding
// binary bytes are refused here and never uploaded.
QCoro::Task<PickedStatement> pickStatementFile(FileSelector* files);

}  // namespace banks
}  // namespace tovera
