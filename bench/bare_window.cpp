// The floor under Kestro_POS's start: the least a Qt Widgets program does to
// show a window of the register's size with one line of text. It logs the same
// kind of mark on its first frame as the register does, through the same
// logging, and then runs until it is told to end.
//
// Built a second time with BARE_WINDOW_READS_TOKENS, it first reads the two
// tokens the register reads before its first screen (the device and the staff
// token, both missing in a fresh folder) from the credential store through
// QtKeychain, as the register does: what that adds to the bare window is the
// store's own share of the register's start.
#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>

#ifdef BARE_WINDOW_READS_TOKENS
#include <QCoreApplication>
#include <QStringList>

#include <qt6keychain/keychain.h>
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
// Reads the items from `next` on, one after the other as the register does,
// then shows `window`. The service is this process's own, so nothing is found.
void readTokensThenShow(QWidget& window, QStringList items)
{
    if (items.isEmpty()) {
        window.show();
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(
        QStringLiteral("kestro_pos_floor.%1").arg(QCoreApplication::applicationPid()), &window);
    job->setKey(items.takeFirst());
    QObject::connect(job, &QKeychain::Job::finished, &window, [&window, items] { readTokensThenShow(window, items); });
    job->start();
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
    readTokensThenShow(window, {QStringLiteral("pos_device_token"), QStringLiteral("pos_staff_token")});
#else
    window.show();
#endif
    return QApplication::exec();
}
