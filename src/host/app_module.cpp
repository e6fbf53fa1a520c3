/*
 * Loads a shared library, finds its entry function and calls it with a context of plain C
 * pointers. Every failing step, from a missing file to a nonzero entry result, ends in a
 * HostStartFailure, so a normal return means the entry reported success.
 */
#include "host/app_module.h"

#include <QFileInfo>

#include "entry/app_entry.h"
#include "host/engine_project.h"
#include "host/host_failure.h"

#include <string>
#include <vector>

namespace tovera {

AppModule::AppModule(const QString& file) : library_(file) {}

void AppModule::start(const EngineProject& project, ContentSlot& content, const PlatformServices& services) {
    const std::string file = library_.fileName().toStdString();
    // Checked first: for a missing file the loader only names the variants it tried.
    if (!QFileInfo::exists(library_.fileName())) throw HostStartFailure("The app module " + file + " does not exist");
    if (!library_.load()) throw HostStartFailure("Cannot load the app module: " + library_.errorString().toStdString());
    const auto entry = reinterpret_cast<AppEntry>(library_.resolve(appEntryName));
    if (!entry) throw HostStartFailure("The app module " + file + " has no entry " + appEntryName);

    // This string and the vector below own what the context points to and last until start()
    // returns; an entry that needs the values later has to copy them.
    const std::string assetFolder = project.assetFolder.toStdString();
    std::vector<const char*> arguments;
    arguments.reserve(project.entryArguments.size());
    // The pointers reach into the project's own strings, hence the loop by reference: a copy would
    // be gone after each turn.
    for (const std::string& argument : project.entryArguments) arguments.push_back(argument.c_str());
    const ToveraHostContext context{
        .assetFolder = assetFolder.c_str(),
        .argumentCount = arguments.size(),
        .arguments = arguments.data(),
        .content = &content,
        .services = &services,
    };
    if (const int result = entry(&context); result != 0) {
        throw HostStartFailure("The app module could not make its content (entry result " +
                               std::to_string(result) + ")");
    }
}

}  // namespace tovera
