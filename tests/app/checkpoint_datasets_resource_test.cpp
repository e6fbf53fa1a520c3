#include <QFile>

#include <gtest/gtest.h>

#include <string>

#include "protocol/full_sync/checkpoint_schemas.h"

namespace tovera {
namespace {

// The app module carries the dataset schemas as a resource the Main runtime loads.
TEST(CheckpointDatasetsResource, LoadsFromTheAppModulesResources) {
    QFile file(QStringLiteral(":/assets/protocol/checkpoint-datasets-v1.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_NO_THROW(CheckpointSchemas::load(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

}  // namespace
}  // namespace tovera
