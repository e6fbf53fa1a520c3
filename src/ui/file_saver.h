#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tovera {

class FileSelector;

// What the user is asked to save: the content, the suggested name and the one
// file type offered.
struct SaveRequest {
    QByteArray bytes;
    QString name;
    QString mimeType;
    QString extension;  // without the dot
    QString label;      // the file type's name in the dialog
};

// Saves a file the user exported where the user chooses.
class FileSaver {
public:
    // `platform` is the name of the platform the app runs on ("windows",
    // "linux", "macos", ...); only desktops can save. `selector` outlives this object.
    FileSaver(FileSelector& selector, QString platform = currentPlatform());

    // The path written, or none when the user cancelled. The extension (when
    // there is one) is added when the chosen name lacks it; an existing file is replaced whole,
    // flushed to disk. Dialog and write failures reach the caller.
    QCoro::Task<std::optional<QString>> save(
        QByteArray bytes, QString name, QString extension = "xlsx", QString label = "Excel",
        QString mimeType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

    static QString currentPlatform();

private:
    FileSelector* selector_;
    QString platform_;
};

}  // namespace tovera
