/*
 * Hands a trimmed download link to the desktop's opener and reports the result as a value, so
 * callers can switch on an outcome instead of catching exceptions.
 */
#include "pos/presentation/screens/update/download_link.h"

#include "core/platform/url_opener_client.h"

#include <exception>

QCoro::Task<DownloadLaunch> DownloadLink::launch(UrlOpenerClient& opener, QString downloadUrl)
{
    const QString link = downloadUrl.trimmed();
    // A link of blanks alone also ends here, before the opener is called.
    if (link.isEmpty()) {
        co_return DownloadLaunch{};
    }
    try {
        const bool isOpened = co_await opener.openUrl(link);
        co_return DownloadLaunch{isOpened ? DownloadLaunch::Outcome::opened : DownloadLaunch::Outcome::notOpened, {}};
    } catch (const std::exception& error) {
        co_return DownloadLaunch{DownloadLaunch::Outcome::failed, QString::fromUtf8(error.what())};
    }
}
