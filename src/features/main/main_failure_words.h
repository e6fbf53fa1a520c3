#pragma once

#include <QString>

#include <chrono>
#include <exception>
#include <optional>

#include "ui/tovera_language.h"

namespace tovera {

struct FeedRefusal;
struct MainRuntimeSnapshot;

// The words of a failure the Main auth controller holds, in both languages;
// none when there is no failure or nothing is to be shown for it (uploads
// paused: the pages show their own notice). `snapshot` is the controller's
// snapshot, nullptr before it has one.
std::optional<Words> mainFailureWords(const std::exception_ptr& failure, const MainRuntimeSnapshot* snapshot);

// The words of the failures the table names (a held transition, a blocked
// branch, a paid return left open, ...); none for any other failure.
std::optional<Words> namedMainFailureWords(const std::exception_ptr& failure);

// The gap between this computer's clock and the service's to name: the one
// measured from the service's answers, or the one a refusal proved when that
// is larger.
std::chrono::microseconds clockGapToName(std::chrono::microseconds proved, const MainRuntimeSnapshot* snapshot);

// What stopped the feed, and what the pharmacist does about it.
Words feedRefusalWords(const FeedRefusal& refusal);

// The text without internal codes such as " (GAP-12)" or "(S3)", trimmed.
QString withoutInternalCodes(const QString& text);

}  // namespace tovera
