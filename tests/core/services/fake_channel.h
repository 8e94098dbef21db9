#pragma once

#include "core/utils/json.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class Messenger;

namespace test {

// A plug-in stand-in answering one channel of a messenger: it records the methods
// called and answers through `answer` (which may throw ChannelError).
class FakeChannel : public QObject {
    Q_OBJECT

public:
    using Answer = std::function<Json(const QString& method, const Json& arguments)>;

    FakeChannel(Messenger& messenger, const QString& channel, Answer answer);

    const QStringList& calls() const;
    QCoro::Task<Json> handle(QString method, Json arguments);

private:
    Answer _answer;
    QStringList _calls;
};

} // namespace test
