#pragma once

#include <QString>

#include <string>
#include <vector>

class QDir;

namespace tovera {

// What the host tells about the app: where its module and assets lie and the
// arguments its entry receives.
struct EngineProject {
    QString assetFolder;
    QString appModuleFile;
    std::vector<std::string> entryArguments;
};

// The project of the "data" folder beside the program: the asset folder
// "data/assets" and the app module "data/app.so", as absolute paths, so that
// the working directory the program was started in does not matter.
EngineProject engineProjectBeside(const QDir& programFolder, std::vector<std::string> arguments);

}  // namespace tovera
