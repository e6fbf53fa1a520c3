#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "protocol/medical/interaction_warning.h"

// The ranking and the words of drug-interaction findings.
namespace tovera {

// A warning whose headline is not the most telling finding of its pair gets
// its first same-ingredient detail as headline; AVOID warnings and those of a
// severity outside the three stay as they are.
InteractionWarning duplicateFirst(const InteractionWarning& warning);

// AVOID first, then CAUTION or WATCH of the same ingredient, then other CAUTION
// or WATCH, then the rest; the order within a rank is kept. Warnings pass
// through duplicateFirst first.
std::vector<InteractionWarning> rankedWarnings(const std::vector<InteractionWarning>& list);
std::vector<WarningText> rankedWarnings(const std::vector<WarningText>& list);

std::optional<QString> severityWord(const std::string& severity, bool isArabic);
QString findingLine(const WarningText& finding, bool isArabic);
QString interactionLine(const InteractionWarning& warning, bool isArabic);
std::optional<QString> adviceLine(const WarningText& finding, bool isArabic);
QString moreFindings(int count, bool isArabic);

}  // namespace tovera
