#include <gtest/gtest.h>

#include <string>

#include "app/app_configuration.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

TEST(AppConfiguration, KeepsAnAcceptedOriginExactlyAsWritten) {
    const char* accepted[] = {"https://cloud.example.com", "https://cloud.example.com/",
                              "https://cloud.example.com:8443", "https://127.0.0.1:9000/"};
    for (const std::string origin : accepted) {
        SCOPED_TRACE(origin);
        EXPECT_EQ(AppConfiguration::parse(origin).origin(), origin);
    }
}

TEST(AppConfiguration, AnEmptySettingIsABuildWithoutAnOrigin) {
    EXPECT_EQ(AppConfiguration::parse(std::string()).origin(), std::nullopt);
}

TEST(AppConfiguration, RefusesAnythingButAnHttpsOrigin) {
    struct Case {
        const char* name;
        const char* setting;
    };
    const Case cases[] = {
        {"plain http", "http://cloud.example.com"},
        {"user information", "https://user:secret@cloud.example.com"},
        {"user name only", "https://user@cloud.example.com"},
        {"a path", "https://cloud.example.com/api"},
        {"a query", "https://cloud.example.com/?x=1"},
        {"an empty query", "https://cloud.example.com?"},
        {"a fragment", "https://cloud.example.com#top"},
        {"an empty host", "https://:443"},
        {"no authority", "https:cloud.example.com"},
        {"no scheme", "cloud.example.com"},
        {"not a URI", "https://cloud example.com"},
        {"another scheme", "wss://cloud.example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AppConfiguration::parse(c.setting);
            ADD_FAILURE() << "accepted " << c.setting;
        } catch (const FormatException& failure) {
            EXPECT_STREQ(failure.what(),
                         "API_ORIGIN must be an HTTPS origin without credentials, path, query or fragment");
        }
    }
}

}  // namespace
}  // namespace tovera
