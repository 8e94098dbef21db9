#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

// Ends every reply of `network` still under way as aborted, at once. A reply
// the manager deletes unfinished never finishes, so a coroutine awaiting it
// would wait forever; aborted, it resumes now and sees no answer.
inline void abortUnfinishedReplies(QNetworkAccessManager& network)
{
    for (QNetworkReply* reply : network.findChildren<QNetworkReply*>()) {
        reply->abort();
    }
}
