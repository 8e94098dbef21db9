// The floor under Kestro_POS's start: the least a Qt Widgets program does to
// show a window of the register's size with one line of text. It logs the same
// kind of mark on its first frame as the register does, through the same
// logging, and then runs until it is told to end.
//
// Built a second time with BARE_WINDOW_READS_TOKENS, it first reads the two
// tokens the register reads before its first screen (the device and the staff
// token, both missing in a fresh folder) through the register's own credential
// store: what that adds to the bare window is the store's share of the
// register's start.
#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>

#ifdef BARE_WINDOW_READS_TOKENS
#include "core/storage/keychain_credential_store.h"
#include "core/utils/detached_task.h"

#include <QCoreApplication>
#endif

namespace {

// Logs once, on the turn of the event loop after the window's first paint.
class FirstPaintMark : public QObject {
public:
    explicit FirstPaintMark(QWidget& window)
        : QObject(&window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [] { qDebug().noquote() << QStringLiteral("🧭 [BareWindow]: first frame drawn"); },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

#ifdef BARE_WINDOW_READS_TOKENS
// Reads the two items one after the other, as the register does, then shows
// `window`. The service is this process's own, so nothing is found.
QCoro::Task<> readTokensThenShow(QWidget& window)
{
    KeychainCredentialStore store(QStringLiteral("kestro_pos_floor.%1").arg(QCoreApplication::applicationPid()));
    co_await store.read(QStringLiteral("pos_device_token"));
    co_await store.read(QStringLiteral("pos_staff_token"));
    window.show();
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Kestro POS"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(1280, 800);
    new FirstPaintMark(window);
#ifdef BARE_WINDOW_READS_TOKENS
    runDetached(readTokensThenShow(window), QStringLiteral("BareWindow"));
#else
    window.show();
#endif
    return QApplication::exec();
}
