#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class Messenger;

// Opens a link in the desktop's browser. Completes with whether the desktop took
// the link; a link that is not https is refused by the platform with a
// ChannelError whose message is "link is not https".
class UrlOpenerClient {
public:
    explicit UrlOpenerClient(Messenger& messenger);

    QCoro::Task<bool> openUrl(QString url);

private:
    Messenger& _messenger;
};
