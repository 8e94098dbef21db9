#include "core/controls/kestro_async_button.h"

#include "core/controls/control_painting.h"
#include "core/controls/kestro_spinner.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"
#include "core/utils/detached_task.h"
#include "core/utils/immediate_task.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QtMath>

namespace {

constexpr int horizontalPadding = 24;
constexpr int leadingSize = 18; // the icon, or the spinner in its place
constexpr int iconGap = 8;
constexpr double busyOpacity = 0.65;
constexpr int surfaceAnimationMs = 200;
constexpr double spinnerStrokeWidth = 2.2;
constexpr double focusRingWidth = 2;

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isPressKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Select || isEnterKey(key);
}

} // namespace

KestroAsyncButton::KestroAsyncButton(QString label, QWidget* parent)
    : QAbstractButton(parent)
    , _opacityAnimation(new QVariantAnimation(this))
    , _spinner(new KestroSpinner(leadingSize, &KestroColorsExtension::textPrimary, this))
{
    setText(label);
    setFixedHeight(fixedHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);

    _opacityAnimation->setDuration(surfaceAnimationMs);
    connect(_opacityAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _backgroundOpacity = value.toDouble();
        update();
    });

    _spinner->setStrokeWidth(spinnerStrokeWidth);
    _spinner->hide();

    connect(this, &QAbstractButton::clicked, this,
            [this] { runDetached(_handleTap(), QStringLiteral("KestroAsyncButton")); });
}

void KestroAsyncButton::setOnPressed(Action action)
{
    _onPressed = std::move(action);
}

void KestroAsyncButton::setOnTap(std::function<void()> tap)
{
    setOnPressed(tap ? atOnce(std::move(tap)) : Action());
}

KestroAsyncButton::Action KestroAsyncButton::atOnce(std::function<void()> work)
{
    return [work = std::move(work)] { return runAtOnce(work); };
}

bool KestroAsyncButton::isLoading() const
{
    return _isLoading;
}

void KestroAsyncButton::setLoading(bool loading)
{
    if (loading == _isLoading) {
        return;
    }
    const bool wasBusy = isBusy();
    _isLoading = loading;
    _busyChanged(wasBusy);
}

void KestroAsyncButton::setExpanded(bool expanded)
{
    if (expanded == _expanded) {
        return;
    }
    _expanded = expanded;
    setSizePolicy(expanded ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

KestroButtonVariant KestroAsyncButton::variant() const
{
    return _variant;
}

void KestroAsyncButton::setVariant(KestroButtonVariant variant)
{
    if (variant == _variant) {
        return;
    }
    _variant = variant;
    update();
}

bool KestroAsyncButton::isBusy() const
{
    return _isLoading || _isRunning;
}

QSize KestroAsyncButton::sizeHint() const
{
    const int labelWidth = qCeil(ControlPainting::textWidth(_labelFont(), text()));
    return {2 * horizontalPadding + _leadingWidth() + labelWidth, fixedHeight};
}

QSize KestroAsyncButton::minimumSizeHint() const
{
    // An expanded button may be squeezed: its label then scales down.
    return _expanded ? QSize(2 * horizontalPadding + _leadingWidth(), fixedHeight) : sizeHint();
}

void KestroAsyncButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const Colors colors = _colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // A pill: the corner radius is half the height, however wide the button.
    const QRectF face = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal radius = face.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(face, radius, radius);
    painter.fillPath(pill, ControlPainting::withOpacity(colors.background, _backgroundOpacity));
    if (colors.border.isValid()) {
        painter.setPen(QPen(colors.border, 1.5));
        painter.drawPath(pill);
    }
    // Only focus that came from the keyboard is drawn; a tap does not ring the button.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        const QRectF ring =
            QRectF(rect()).adjusted(focusRingWidth / 2, focusRingWidth / 2, -focusRingWidth / 2, -focusRingWidth / 2);
        painter.setPen(QPen(KestroColorsBuildContext::colors(this).accentStrong, focusRingWidth));
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    painter.setClipPath(pill);

    const QFont font = _labelFont();
    const QString label = text();
    const double labelWidth = ControlPainting::textWidth(font, label);
    // A squeezed button keeps its label legible as long as it can: the icon
    // gives way first (the spinner never does: it shows the tap was taken),
    // then half the padding, and only then does the label shrink as a whole.
    const bool showsIcon =
        !isBusy() && !icon().isNull() && labelWidth <= width() - 2 * horizontalPadding - _leadingWidth();
    const int leading = isBusy() || showsIcon ? _leadingWidth() : 0;
    const int padding =
        labelWidth + leading <= width() - 2 * horizontalPadding ? horizontalPadding : horizontalPadding / 2;
    const int available = std::max(1, width() - 2 * padding - leading);
    const double shrink = labelWidth > available ? double(available) / labelWidth : 1.0;
    const double contentWidth = leading + labelWidth * shrink;
    double x = (width() - contentWidth) / 2;
    const double centerY = height() / 2.0;

    const QRectF leadingBox(x, centerY - leadingSize / 2.0, leadingSize, leadingSize);
    if (isBusy()) {
        // The spinner is a child of its own; it follows the label's place and the variant's foreground.
        _spinner->setFixedColor(colors.foreground);
        _spinner->move(leadingBox.topLeft().toPoint());
    } else if (showsIcon) {
        painter.drawPixmap(leadingBox.topLeft(),
                           ControlPainting::tintedIcon(icon(), leadingSize, colors.foreground, devicePixelRatioF()));
    }
    x += leading;

    painter.translate(x, centerY);
    painter.scale(shrink, shrink);
    const double lineHeight = QFontMetricsF(font).height();
    ControlPainting::drawText(painter, QRectF(0, -lineHeight / 2, labelWidth, lineHeight), font, label,
                              colors.foreground);
}

void KestroAsyncButton::mousePressEvent(QMouseEvent* event)
{
    // A button that does not react still takes the press, so the tap never
    // falls through to what lies beneath it.
    if (!_reactsToPresses()) {
        event->setAccepted(event->button() == Qt::LeftButton);
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void KestroAsyncButton::keyPressEvent(QKeyEvent* event)
{
    if (!isPressKey(event->key()) || event->isAutoRepeat()) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!_reactsToPresses()) {
        return;
    }
    // Space and Select press the button until their release, as on any Qt
    // button; Enter presses it at once.
    if (isEnterKey(event->key())) {
        click();
    } else {
        QAbstractButton::keyPressEvent(event);
    }
}

void KestroAsyncButton::changeEvent(QEvent* event)
{
    // A new theme or text scale reaches the button as a style change.
    if (event->type() == QEvent::StyleChange) {
        updateGeometry();
        update();
    }
    QAbstractButton::changeEvent(event);
}

bool KestroAsyncButton::_reactsToPresses() const
{
    return !isBusy() && _onPressed;
}

QCoro::Task<> KestroAsyncButton::_handleTap()
{
    if (_isLoading || _isRunning || !_onPressed) {
        co_return;
    }
    // The screen may close while the action runs: after it, touch the button only
    // through this guard.
    const QPointer<KestroAsyncButton> self(this);
    const Action action = _onPressed;
    _setRunning(true);
    try {
        co_await action();
    } catch (...) {
        if (self) {
            self->_setRunning(false);
        }
        throw;
    }
    if (self) {
        self->_setRunning(false);
    }
}

void KestroAsyncButton::_setRunning(bool running)
{
    const bool wasBusy = isBusy();
    _isRunning = running;
    _busyChanged(wasBusy);
}

void KestroAsyncButton::_busyChanged(bool wasBusy)
{
    const bool busy = isBusy();
    if (busy == wasBusy) {
        return;
    }
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    _opacityAnimation->stop();
    _opacityAnimation->setStartValue(_backgroundOpacity);
    _opacityAnimation->setEndValue(busy ? busyOpacity : 1.0);
    _opacityAnimation->start();
    _spinner->setVisible(busy);
    updateGeometry();
    update();
}

KestroAsyncButton::Colors KestroAsyncButton::_colors() const
{
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const QColor white(Qt::white);
    switch (_variant) {
    case KestroButtonVariant::primary:
        return {colors.accent, QColor(Qt::black), QColor()};
    case KestroButtonVariant::success:
        return {colors.success, white, QColor()};
    case KestroButtonVariant::warning:
        return {colors.warning, white, QColor()};
    case KestroButtonVariant::danger:
        return {colors.danger, white, QColor()};
    case KestroButtonVariant::outline:
        return {QColor(Qt::transparent), colors.textPrimary, colors.border};
    }
    return {colors.accent, QColor(Qt::black), QColor()};
}

QFont KestroAsyncButton::_labelFont() const
{
    return AppTypography::titleMedium().withWeight(700).font(UiScaleBuildContext::textScale(this));
}

int KestroAsyncButton::_leadingWidth() const
{
    return isBusy() || !icon().isNull() ? leadingSize + iconGap : 0;
}
