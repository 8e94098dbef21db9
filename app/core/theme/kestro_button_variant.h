#pragma once

#include <QString>

// Colour sets of KestroAsyncButton.
enum class KestroButtonVariant { primary, success, warning, danger, outline };

// "KestroButtonVariant.<name>".
QString toString(KestroButtonVariant variant);
