#include "ui/first_frame.h"

#include "core/utils/detached_task.h"
#include "ui/route.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace {

// Calls `work` inside a coroutine, so that even a throw before its first wait
// lands in the task that runDetached reports.
QCoro::Task<> runWork(std::function<QCoro::Task<>()> work)
{
    co_await work();
}

// Lives on the screen (so it goes with it) until a frame has drawn the screen,
// then runs the work once and removes itself. It watches the paints of the
// whole application, not the screen's own: a screen covered edge to edge by an
// opaque child (a scroll area, say) is drawn without ever being painted itself.
class FirstFrameHook : public QObject {
public:
    FirstFrameHook(QWidget* screen, QString source, std::function<QCoro::Task<>()> work)
        : QObject(screen)
        , _screen(screen)
        , _source(std::move(source))
        , _work(std::move(work))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    ~FirstFrameHook() override
    {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->removeEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !_isDrawn && _isPartOfScreen(watched)) {
            _isDrawn = true;
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued: the frame this paint belongs to is finished first.
            QMetaObject::invokeMethod(this, &FirstFrameHook::_runOnce, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool _isPartOfScreen(QObject* watched) const
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget != nullptr && (widget == _screen || _screen->isAncestorOf(widget));
    }

    void _runOnce()
    {
        if (Route::isMounted(_screen)) {
            runDetached(runWork(std::move(_work)), _source);
        }
        deleteLater();
    }

    QWidget* _screen;
    bool _isDrawn = false;
    QString _source;
    std::function<QCoro::Task<>()> _work;
};

} // namespace

void afterFirstFrame(QWidget* screen, QString source, std::function<QCoro::Task<>()> work)
{
    new FirstFrameHook(screen, std::move(source), std::move(work));
}
