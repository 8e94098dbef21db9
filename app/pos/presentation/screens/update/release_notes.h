#pragma once

#include "core/services/app_version_manifest.h"

#include <QString>

#include <optional>

namespace ReleaseNotes {

// The notes an update prompt shows in its panel, trimmed; absent when the back
// end sent none or only blanks, and then no panel is shown.
inline std::optional<QString> of(const AppVersionManifest& manifest)
{
    const QString notes = manifest.releaseNotes.trimmed();
    return notes.isEmpty() ? std::nullopt : std::optional<QString>(notes);
}

} // namespace ReleaseNotes
