// A second process that owns a Main database, for the tests that need one.
//
//   tovera_main_storage_child hold <file> <pharmacy> <branch> <terminal>
//       opens the file, prints "open", closes it when a line arrives on stdin,
//       prints "closed"; a failed open prints "refused <failure type>".
//   tovera_main_storage_child write <file> <pharmacy> <branch> <terminal> <round>
//       opens the file, prints "open", then commits job after job (three
//       documents of kind ROUND<round> each) and prints "committed <n>" after
//       job n has committed, until it is killed.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY, so that parent and
// child share it without a shared secure store.

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

namespace {

using tovera::MainStorage;
using tovera::StorageTransaction;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void writeForever(MainStorage& storage, const std::string& round) {
    const std::string kind = "ROUND" + round;
    for (int job = 0;; ++job) {
        tovera::test::runTask(storage.serialized([kind, job](StorageTransaction& transaction) {
            auto insert =
                transaction.connection().prepare("INSERT INTO local_documents(kind,id,raw_json) VALUES(?,?,?)");
            for (int part = 0; part < 3; ++part) {
                insert.bindText(1, kind).bindText(2, std::to_string(job) + "/" + std::to_string(part));
                insert.bindText(3, R"({"job":)" + std::to_string(job) + "}");
                insert.run();
                insert.reset();
            }
        }));
        say("committed " + std::to_string(job));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 6) return 64;
    const std::string mode = argv[1];
    const QString file = QString::fromLocal8Bit(argv[2]);
    const tovera::MainStoreScope scope(argv[3], argv[4], argv[5]);

    tovera::test::MemorySecureStore store;
    store.setEntry(tovera::MainDatabaseKeys::nameFor(file), qEnvironmentVariable("TOVERA_TEST_DATABASE_KEY").toStdString());

    std::unique_ptr<MainStorage> storage;
    try {
        storage = tovera::test::runTask(MainStorage::open(file, scope, tovera::MainDatabaseKeys(store)));
    } catch (const tovera::ToveraFailure& failure) {
        say(std::string("refused ") + failure.typeName());
        return 2;
    }
    say("open");
    if (mode == "write" && argc >= 7) writeForever(*storage, argv[6]);
    std::string line;
    std::getline(std::cin, line);
    tovera::test::runTask(storage->close());
    say("closed");
    return 0;
}
