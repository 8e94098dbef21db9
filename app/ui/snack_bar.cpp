#include "ui/snack_bar.h"

#include "core/theme/color_scheme_build_context.h"
#include "core/theme/kestro_colors_build_context.h"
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

// The plain notice ("updated from server", say) has no colour of its own in
// either theme: a dark grey that white text reads well on.
static const QColor plainBackground(0x33, 0x33, 0x33);
static const QColor plainText(Qt::white);

struct NoticeColours {
    QColor background;
    QColor text;
};

// A success or a failure on the success or danger colour of the theme in force
// at host, written in the scheme's colour for text on an error.
static NoticeColours coloursFor(SnackBarKind kind, const QWidget& host)
{
    const KestroColorsExtension roles = KestroColorsBuildContext::colors(&host);
    const QColor onError = ColorSchemeBuildContext::colorScheme(&host).onError;
    switch (kind) {
    case SnackBarKind::success:
        return {roles.success, onError};
    case SnackBarKind::danger:
        return {roles.danger, onError};
    case SnackBarKind::neutral:
        break;
    }
    return {plainBackground, plainText};
}

SnackBar* SnackBar::showMessage(QWidget* context, const Clock& clock, const QString& message, SnackBarKind kind,
                                std::chrono::milliseconds duration)
{
    Navigator* navigator = Navigator::rootOf(context);
    QWidget* host = navigator != nullptr ? navigator : context->window();
    for (auto* current : host->findChildren<SnackBar*>(Qt::FindDirectChildrenOnly)) {
        current->_dismiss();
    }
    const NoticeColours colours = coloursFor(kind, *host);
    return new SnackBar(host, message, colours.background, colours.text,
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
    // A sheet of the label's own: the theme's sheet gives every widget the
    // primary text colour, which would win over a colour on the palette.
    _label->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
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
