#pragma once

#include <QObject>

// The signal half of Notifier<State>: templates cannot carry Q_OBJECT, so the
// signal lives here and every state holder derives from Notifier<State>.
class NotifierBase : public QObject {
    Q_OBJECT

public:
    explicit NotifierBase(QObject* parent = nullptr);

signals:
    // The state was replaced; watchers read state() again.
    void changed();
};
