#pragma once

#include <QLibrary>


namespace tovera {

class ContentSlot;
struct EngineProject;
struct PlatformServices;

// The app module of a project, loaded and started once. The module stays
// loaded for the life of the process, as its widgets' code lives in it.
class AppModule {
public:
    explicit AppModule(const QString& file);

    // Loads the module, resolves its entry and runs it with the project's asset
    // folder and arguments, the content slot and the services. Throws
    // HostStartFailure with the reason when any of it fails.
    void start(const EngineProject& project, ContentSlot& content, const PlatformServices& services);

private:
    QLibrary library_;
};

}  // namespace tovera
