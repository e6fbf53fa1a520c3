#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace tovera {

// Lets the user pick a file to open or a place to save one. Name filters are
// Qt's ("Spreadsheets (*.csv)"); an empty list offers every file. The answer is
// the chosen absolute path, or nothing when the user cancels.
class FileSelector {
public:
    virtual ~FileSelector() = default;

    virtual QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title, QStringList nameFilters) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseFileToSave(QString title, QString suggestedName,
                                                                QStringList nameFilters) = 0;
};

}  // namespace tovera
