#include "ui/snack_bar.h"

#include "core/utils/clock.h"
#include "ui/navigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

static constexpr int margin = 16;
static constexpr int maxWidth = 560;
static constexpr double cornerRadius = 8;

static QColor backgroundFor(SnackBarKind kind, const OverlayColors& colors)
{
    switch (kind) {
    case SnackBarKind::success:
        return colors.noticeSuccess;
    case SnackBarKind::danger:
        return colors.noticeDanger;
    case SnackBarKind::neutral:
        break;
    }
    return colors.noticeNeutral;
}

SnackBar* SnackBar::showMessage(QWidget* context, const Clock& clock, const QString& message, SnackBarKind kind,
                                std::chrono::milliseconds duration)
{
    Navigator* navigator = Navigator::rootOf(context);
    QWidget* host = navigator != nullptr ? navigator : context->window();
    for (auto* current : host->findChildren<SnackBar*>(Qt::FindDirectChildrenOnly)) {
        current->_dismiss();
    }
    const OverlayColors colors = navigator != nullptr ? navigator->overlayColors() : OverlayColors{};
    return new SnackBar(host, message, backgroundFor(kind, colors), colors.noticeText,
                        clock.makeTimer(duration, TimerKind::singleShot));
}

SnackBar::SnackBar(QWidget* host, const QString& message, QColor background, QColor text,
                   std::unique_ptr<ClockTimer> timer)
    : QWidget(host)
    , _background(background)
    , _label(new QLabel(message, this))
    , _timer(std::move(timer))
{
    setObjectName(QStringLiteral("snackBar"));
    _label->setObjectName(QStringLiteral("snackBarMessage"));
    _label->setWordWrap(true);
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, text);
    _label->setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(_label);

    connect(_timer.get(), &ClockTimer::timeout, this, &SnackBar::_dismiss);
    _timer->start();

    host->installEventFilter(this);
    _place();
    show();
    raise();
}

SnackBar::~SnackBar() = default;

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        _place();
    }
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_background);
    painter.drawRoundedRect(rect(), cornerRadius, cornerRadius);
}

void SnackBar::_place()
{
    const QWidget* host = parentWidget();
    const int width = std::max(0, std::min(maxWidth, host->width() - 2 * margin));
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - height - margin, width, height);
}

void SnackBar::_dismiss()
{
    _timer->stop();
    parentWidget()->removeEventFilter(this);
    hide();
    deleteLater();
}
