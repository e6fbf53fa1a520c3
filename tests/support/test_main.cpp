#include <QApplication>

#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include "ui/design/embedded_fonts.h"

int main(int argc, char** argv) {
    // Qt Network does TLS on a detached thread per access manager, which frees
    // its OpenSSL state in its thread-exit destructors, after the manager has
    // stopped waiting for it. Under load that comes after exit() has begun,
    // and OpenSSL's own clean-up at exit would drop that state unfreed; with
    // no clean-up each thread frees its own. Set before anything starts OpenSSL.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tovera::registerEmbeddedFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
