// The floor under Kestro_POS's start: the least a Qt Widgets program does to
// show a window of the register's size with one line of text. It logs the same
// kind of mark on its first frame as the register does, through the same
// logging, and then runs until it is told to end.
#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>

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

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Kestro POS"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(1280, 800);
    new FirstPaintMark(window);
    window.show();
    return QApplication::exec();
}
