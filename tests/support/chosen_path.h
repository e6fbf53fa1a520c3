#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "platform/file_selector.h"

namespace tovera::test {

// Answers the open and save dialogs with a set path (none: the user cancels) and notes what it was asked and how often.
class ChosenPath : public FileSelector {
public:
    std::optional<QString> answer;
    QString suggested;
    QStringList filters;
    int asked = 0;

    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString, QStringList nameFilters) override {
        ++asked;
        filters = nameFilters;
        std::optional<QString> chosen = answer;
        co_return chosen;
    }
    QCoro::Task<std::optional<QString>> chooseFileToSave(QString, QString suggestedName,
                                                         QStringList nameFilters) override {
        ++asked;
        suggested = suggestedName;
        filters = nameFilters;
        // A copy: co_return of a member hands it over, and the next ask would find it empty.
        std::optional<QString> chosen = answer;
        co_return chosen;
    }
};

}  // namespace tovera::test
