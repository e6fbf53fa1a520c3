#include <QApplication>
#include <QDir>

#include <openssl/crypto.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/app_module.h"
#include "host/engine_project.h"
#include "host/host_failure.h"
#include "host/host_arguments.h"
#include "host/host_window.h"
#include "platform/desktop/file_selector_dialog.h"
#include "platform/host_process.h"
#include "platform/platform_services.h"
#include "platform/qt_keychain_secure_store.h"

int main(int argc, char** argv) {
    using namespace tovera;
    // Qt Network's TLS threads free their OpenSSL state as they end, which can
    // be after exit() has begun; OpenSSL's clean-up at exit would free it under them.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    attachHostConsole();
    const ComApartment apartment;
    std::vector<std::string> arguments = readArguments(argc, argv);

    // Every argument is the app module's: Qt sees only the program path, so
    // none of them is taken for a Qt option such as -platform or -reverse.
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, argv);
    // The loop ends with the host window, not with whichever window closes last.
    QApplication::setQuitOnLastWindowClosed(false);

    const EngineProject project =
        engineProjectBeside(QDir(QCoreApplication::applicationDirPath()), std::move(arguments));
    AppModule module(project.appModuleFile);
    DialogFileSelector fileSelector;
    QtKeychainSecureStore secureStore;
    const PlatformServices services{.fileSelector = &fileSelector, .secureStore = &secureStore};
    // Declared last, so the window and the module's content go before the services.
    HostWindow window;
    try {
        window.open(QStringLiteral("Tovera POS"), QPoint(10, 10), QSize(1280, 720));
        window.setQuitWhenClosed(true);
        module.start(project, window, services);
        if (!window.hasContent()) throw HostStartFailure("The app module set no content");
    } catch (const HostStartFailure& failure) {
        std::fprintf(stderr, "tovera_pos: %s\n", failure.what());
        return 1;
    }
    QApplication::exec();
    return 0;
}
