/*
 * Builds the project's paths from the program folder alone and moves the arguments in unchanged;
 * nothing checks here that the folder or files exist.
 */
#include "host/engine_project.h"

#include <QDir>

namespace tovera {

EngineProject engineProjectBeside(const QDir& programFolder, std::vector<std::string> arguments) {
    const QDir data(programFolder.absoluteFilePath(QStringLiteral("data")));
    return EngineProject{
        .assetFolder = data.absoluteFilePath(QStringLiteral("assets")),
        .appModuleFile = data.absoluteFilePath(QStringLiteral("app.so")),
        .entryArguments = std::move(arguments),
    };
}

}  // namespace tovera
