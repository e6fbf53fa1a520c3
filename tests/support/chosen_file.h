#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "platform/file_selector.h"

namespace tovera::test {

// Answers the save dialog with a set path (none: the user cancels) and notes what it was asked.
class ChosenPath : public FileSelector {
public:
    std::optional<QString> answer;
    QString suggested;
    QStringList filters;

    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseFileToSave(QString, QString suggestedName,
                                                         QStringList nameFilters) override {
        suggested = suggestedName;
        filters = nameFilters;
        co_return answer;
    }
};

}  // namespace tovera::test
