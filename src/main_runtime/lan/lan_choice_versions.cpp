#include "main_runtime/lan/lan_choice_versions.h"

#include <QtConcurrent/QtConcurrent>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <string_view>

#include "protocol/core/wire_json.h"

namespace tovera {

LanChoiceVersions::Version& LanChoiceVersions::versionOf(const CounterChoices& list) {
    const auto known = std::find_if(versions_.begin(), versions_.end(),
                                    [&](const Version& version) { return version.choices.sameAs(list); });
    if (known != versions_.end()) {
        std::rotate(versions_.begin(), known, known + 1);
        return versions_.front();
    }
    versions_.push_front(Version{.tag = newId_(), .choices = list});
    if (versions_.size() > kKept) versions_.pop_back();
    return versions_.front();
}

const LanChoiceVersions::Version* LanChoiceVersions::kept(const std::string& tag) const {
    const auto found =
        std::find_if(versions_.begin(), versions_.end(), [&](const Version& version) { return version.tag == tag; });
    return found == versions_.end() ? nullptr : &*found;
}

QCoro::Task<void> LanChoiceVersions::writeAhead(CounterChoices choices) {
    QCoro::Task<void> writing = texts_.write(std::move(choices));
    co_await std::move(writing);
}

QCoro::Task<std::string> LanChoiceVersions::whole(CounterView view, std::string tag) {
    QCoro::Task<std::string> listing = texts_.listOf(view.choices);
    const std::string listed = co_await std::move(listing);
    view.choices = CounterChoices();
    Json rest = counterViewToJson(view);
    rest[lan_view_choices::kVersion] = std::move(tag);
    // The members in the view's order: the customers, the choices, then the rest.
    Json customers = Json::object();
    customers["customers"] = std::move(rest["customers"]);
    rest.erase("customers");
    rest.erase("choices");
    std::string text = WireJson::javascript(customers);
    text.pop_back();
    text += ",\"choices\":";
    text += listed;
    text += ',';
    text += std::string_view(WireJson::javascript(rest)).substr(1);
    co_return text;
}

QCoro::Task<std::string> LanChoiceVersions::answer(CounterView view, std::optional<std::string> held) {
    namespace choices = lan_view_choices;
    const std::string tag = versionOf(view.choices).tag;
    const Version* base = held ? kept(*held) : nullptr;
    if (base == nullptr) {
        QCoro::Task<std::string> writing = whole(std::move(view), tag);
        std::string text = co_await std::move(writing);
        co_return text;
    }
    const std::string baseTag = base->tag;
    choices::Changes changes;
    if (baseTag == tag) {
        if (!view.choices.empty()) changes.layout.push_back({0, view.choices.size()});
    } else if (versions_.front().changedFrom == baseTag) {
        changes = versions_.front().changes;
    } else {
        // Tens of thousands of choices compared: off the thread every request waits on.
        const CounterChoices from = base->choices;
        const CounterChoices now = view.choices;
        QFuture<choices::Changes> working =
            QtConcurrent::run([from, now] { return choices::changesFrom(from, now); });
        changes = co_await working;
        // Another answer may have made another version current meanwhile.
        for (Version& version : versions_) {
            if (!version.choices.sameAs(now)) continue;
            version.changedFrom = baseTag;
            version.changes = changes;
        }
    }
    view.choices = CounterChoices(std::move(changes.sent));
    Json answer = counterViewToJson(view);
    answer[choices::kVersion] = tag;
    answer[choices::kBase] = baseTag;
    answer[choices::kLayout] = choices::layoutToJson(changes.layout);
    co_return WireJson::javascript(answer);
}

}  // namespace tovera
