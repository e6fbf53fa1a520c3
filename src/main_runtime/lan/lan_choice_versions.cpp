/*
 * Decides for each view whether the till gets the whole choice list or only the difference from a
 * version it holds. The held version is looked up first, then the view's list becomes the front
 * version, then the tag is noted as sent, which is also when old versions are dropped. A
 * difference is worked out on a pooled thread and remembered with its version for the next till on
 * the same base. Other answers can run at each suspension, so no reference into the deques is
 * carried across one.
 */
#include "main_runtime/lan/lan_choice_versions.h"

#include <QtConcurrent/QtConcurrent>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <string_view>

#include "protocol/core/wire_json.h"

namespace tovera {

// A list seen before keeps its tag and moves to the front: with A, B, C kept, asking for C gives
// C, A, B. Only a new list costs a new tag.
LanChoiceVersions::Version& LanChoiceVersions::versionOf(const CounterChoices& list) {
    const auto known = std::find_if(versions_.begin(), versions_.end(),
                                    [&](const Version& version) { return version.choices.sameAs(list); });
    if (known != versions_.end()) {
        std::rotate(versions_.begin(), known, known + 1);
        return versions_.front();
    }
    versions_.push_front(Version{.tag = newId_(), .choices = list});
    return versions_.front();
}

// A reader has one entry, moved to the front with its new tag; the one served longest ago falls
// off past kReaders.
void LanChoiceVersions::sentTo(const std::string& reader, const std::string& tag) {
    const auto known = std::find_if(readers_.begin(), readers_.end(), [&](const auto& held) { return held.first == reader; });
    if (known != readers_.end()) readers_.erase(known);
    readers_.emplace_front(reader, tag);
    if (readers_.size() > kReaders) readers_.pop_back();
    const auto held = [this](const Version& version) {
        return std::any_of(readers_.begin(), readers_.end(), [&](const auto& reader) { return reader.second == version.tag; });
    };
    // The first kKept versions stay whatever the readers hold. After an erase the next version
    // slides into this index, so it does not advance.
    for (std::size_t at = kKept; at < versions_.size();) {
        if (held(versions_[at])) {
            ++at;
        } else {
            versions_.erase(versions_.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
}

// The pointer is good only until versions_ changes.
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
    // Emptied so that the view's JSON does not write the choices a second time; their text is
    // already in `listed`.
    view.choices = CounterChoices();
    Json rest = counterViewToJson(view);
    rest[lan_view_choices::kVersion] = std::move(tag);
    // The members in the view's order: the customers, the choices, then the rest.
    Json customers = Json::object();
    customers["customers"] = std::move(rest["customers"]);
    rest.erase("customers");
    rest.erase("choices");
    std::string text = WireJson::javascript(customers);
    // Opens the customers object again by dropping its closing brace; the rest is joined below
    // without its opening one. The rest holds at least the version tag, so the comma before it is
    // always followed by a member.
    text.pop_back();
    text += ",\"choices\":";
    text += listed;
    text += ',';
    text += std::string_view(WireJson::javascript(rest)).substr(1);
    co_return text;
}

QCoro::Task<std::string> LanChoiceVersions::answer(CounterView view, std::optional<std::string> held,
                                                   std::string reader) {
    namespace choices = lan_view_choices;
    // The base is taken before the new list is made current, which may let it go.
    std::optional<std::string> baseTag;
    CounterChoices baseChoices;
    if (const Version* base = held ? kept(*held) : nullptr) {
        baseTag = base->tag;
        baseChoices = base->choices;
    }
    const Version& current = versionOf(view.choices);
    const std::string tag = current.tag;
    std::optional<choices::Changes> worked;
    // Copied before sentTo, whose erasing can invalidate references into the deque. Testing
    // baseTag first keeps two empty optionals from counting as a match.
    if (baseTag && current.changedFrom == baseTag) worked = current.changes;
    sentTo(reader, tag);
    // With no tag given, or one whose version has been dropped, there is nothing to compare with,
    // so everything is sent.
    if (!baseTag) {
        QCoro::Task<std::string> writing = whole(std::move(view), tag);
        std::string text = co_await std::move(writing);
        co_return text;
    }
    choices::Changes changes;
    // The till is up to date: no choice is sent, and the layout is one span over the whole list,
    // or no span for an empty list.
    if (baseTag == tag) {
        if (!view.choices.empty()) changes.layout.push_back({0, view.choices.size()});
    } else if (worked) {
        changes = std::move(*worked);
    } else {
        // Tens of thousands of choices compared: off the thread every request waits on.
        const CounterChoices now = view.choices;
        QFuture<choices::Changes> working =
            QtConcurrent::run([baseChoices, now] { return choices::changesFrom(baseChoices, now); });
        changes = co_await working;
        // Another answer may have made another version current meanwhile.
        for (Version& version : versions_) {
            // Found again by content, since the deque may have changed during the wait. If the
            // version has gone, the difference is still sent, just not remembered.
            if (!version.choices.sameAs(now)) continue;
            version.changedFrom = baseTag;
            version.changes = changes;
        }
    }
    // From here the view carries only the choices the till lacks; the layout tells how they fit
    // with the base.
    view.choices = CounterChoices(std::move(changes.sent));
    Json answer = counterViewToJson(view);
    answer[choices::kVersion] = tag;
    answer[choices::kBase] = *baseTag;
    answer[choices::kLayout] = choices::layoutToJson(changes.layout);
    co_return WireJson::javascript(answer);
}

}  // namespace tovera
