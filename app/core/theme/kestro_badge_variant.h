#pragma once

#include <QString>

// Colour sets of KestroBadge.
enum class KestroBadgeVariant { success, warning, danger, neutral, primary };

// "KestroBadgeVariant.<name>".
QString toString(KestroBadgeVariant variant);
