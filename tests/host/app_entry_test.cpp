#include <QLibrary>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "entry/app_entry.h"
#include "platform/platform_services.h"

namespace tovera {
namespace {

class CapturedContent : public ContentSlot {
public:
    void setContent(QWidget* content) override { content_.reset(content); }
    QWidget* content() const { return content_.get(); }

private:
    std::unique_ptr<QWidget> content_;
};

// The built app module exports the host's entry under its C name and sets a root content.
TEST(AppModuleEntry, TheBuiltModuleSetsItsRootContent) {
    QLibrary module(QStringLiteral(TOVERA_APP_MODULE));
    ASSERT_TRUE(module.load()) << module.errorString().toStdString();
    const auto entry = reinterpret_cast<AppEntry>(module.resolve(appEntryName));
    ASSERT_NE(entry, nullptr);

    CapturedContent slot;
    const PlatformServices services;
    const char* const arguments[] = {"--lang"};
    const ToveraHostContext context{
        .assetFolder = "data/assets",
        .argumentCount = 1,
        .arguments = arguments,
        .content = &slot,
        .services = &services,
    };
    EXPECT_EQ(entry(&context), 0);
    EXPECT_NE(slot.content(), nullptr);
}

}  // namespace
}  // namespace tovera
