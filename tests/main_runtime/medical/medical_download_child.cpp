// A second process that downloads the seven medical parts into a seeded Main
// until it is killed, for the crash test of the download.
//
//   tovera_medical_download_child <file> <version> <rows>
//       opens the file, prints "open", then refreshes the Main's medical copy
//       to the parts of versionedMedicalParts with <rows> products and
//       interactions and a quarter as many ingredients, printing
//       "part <name>" as each part is asked for and "done" at the end.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <string>

#include "main_runtime/medical/versioned_medical_parts.h"
#include "main_runtime/storage_child.h"
#include "platform/clock.h"
#include "support/memory_secure_store.h"
#include "support/seeded_main_database.h"

using namespace tovera;
using namespace tovera::test;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 4) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const std::string version = argv[2];
    const int rows = std::stoi(argv[3]);

    MemorySecureStore store;
    auto storage = openChildStorage(file, SeededMainDatabase::scope(), store);
    const auto told = [](const std::string& part) { tellParent("part " + part); };
    MedicalDownload download(*storage, versionedMedicalSource(version, {rows, rows / 4, rows}, told), systemClock());
    tellParent("open");
    const MedicalRefreshResult result = runTask(download.refresh());
    tellParent(result.applied.size() == 7 ? "done" : "failed");
    runTask(storage->close());
}
