#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class UrlOpenerClient;

// How handing an update's download link to the desktop went.
struct DownloadLaunch {
    enum class Outcome {
        noLink,    // the link is empty once trimmed: nothing was tried
        opened,    // the desktop took the link
        notOpened, // the desktop reported it could not open the link
        failed,    // opening failed, e.g. a link that is not https
    };

    Outcome outcome = Outcome::noLink;
    QString error; // the failure's text, for `failed`

    bool operator==(const DownloadLaunch&) const = default;
};

namespace DownloadLink {

// Opens `downloadUrl`, trimmed, in the desktop's browser. Never throws: a failure
// of the opener is the `failed` outcome with its text.
QCoro::Task<DownloadLaunch> launch(UrlOpenerClient& opener, QString downloadUrl);

} // namespace DownloadLink
