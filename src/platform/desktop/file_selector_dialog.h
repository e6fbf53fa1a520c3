#pragma once

#include "platform/file_selector.h"

namespace tovera {

// FileSelector over QFileDialog (the system's own dialog where Qt has one),
// modal to the window that is active and shown when it opens.
class DialogFileSelector : public FileSelector {
public:
    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title, QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> chooseFileToSave(QString title, QString suggestedName,
                                                        QStringList nameFilters) override;
};

}  // namespace tovera
