#pragma once

#include "core/utils/json.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

class Messenger;

namespace bench {

// The platform's reachability monitor answering one set of link types on
// `messenger`'s connectivity channel ("none": the terminal has no link).
class FixedLink : public QObject {
public:
    FixedLink(Messenger& messenger, QStringList linkTypes);

    QCoro::Task<Json> answer(QString method, Json arguments);

private:
    QStringList _linkTypes;
};

} // namespace bench
