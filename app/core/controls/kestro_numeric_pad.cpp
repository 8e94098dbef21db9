/*
 * Builds a keypad whose keys know only their own action. Every click goes through _press, which
 * gives the haptic tap and then hands the action to runGuarded. The digit and backspace actions
 * are set once at construction, while setOnSubmit may replace the submit action later and enables
 * or disables the ✓ key to match. Disabling the pad disables its child keys through Qt, and PadKey
 * looks at the pad's state, not its own, to decide whether to fade.
 */
#include "core/controls/kestro_numeric_pad.h"

#include "core/controls/control_painting.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"
#include "core/utils/guarded_call.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double cornerRadius = 14;
constexpr int keyIconSize = 28;
constexpr int preferredKeyWidth = 96;
constexpr int minimumKeyWidth = 56;
constexpr double disabledPadOpacity = 0.45;

// One key: a digit in the tabular price style, or a named icon. A key without an
// action is disabled on its own and so never looks pressed, but it is drawn as
// its neighbours are; only a disabled pad fades its keys.
class PadKey : public QAbstractButton {
public:
    PadKey(const QString& label, QString icon, KestroColorRole foreground, QWidget* parent)
        : QAbstractButton(parent)
        , _icon(std::move(icon))
        , _foreground(foreground)
    {
        setText(label);
        setFocusPolicy(Qt::TabFocus); // a tap must not take the keyboard from the screen
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {preferredKeyWidth, KestroNumericPad::keyHeight}; }
    QSize minimumSizeHint() const override { return {minimumKeyWidth, KestroNumericPad::keyHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The parent is used without a null check, so a key must have one; _buildKey passes the
        // pad.
        if (!parentWidget()->isEnabled()) {
            painter.setOpacity(disabledPadOpacity);
        }
        // One pixel in leaves room for the outer half of the two-wide focus border, and the face
        // keeps its place when focus comes and goes.
        const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(face, cornerRadius, cornerRadius);
        painter.fillPath(shape, colors.surfaceSubtle);
        // Pressed wins over hovered, and a disabled key gets no hover tint even with the pointer
        // on it.
        if (isDown()) {
            painter.fillPath(shape, ControlPainting::withOpacity(colors.accent, 0.28));
        } else if (isEnabled() && underMouse()) {
            painter.fillPath(shape, ControlPainting::withOpacity(colors.textPrimary, 0.05));
        }
        painter.setPen(hasFocus() ? QPen(colors.accent, 2) : QPen(colors.border, 1));
        painter.drawPath(shape);

        const QColor foreground = colors.*_foreground;
        if (!_icon.isEmpty()) {
            const QRectF box(QPointF(0, 0), QSizeF(keyIconSize, keyIconSize));
            AppIcons::paint(painter, box.translated(face.center() - box.center()), _icon, foreground);
            return;
        }
        painter.setPen(foreground);
        // The text scale is read at each paint, so a change of scale needs only the update() in
        // changeEvent.
        painter.setFont(AppTypography::tabularPriceLarge().font(UiScaleBuildContext::textScale(this)));
        painter.drawText(face, Qt::AlignCenter, text());
    }

    void changeEvent(QEvent* event) override
    {
        // A new theme or text scale, or the pad turned on or off.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::EnabledChange) {
            update();
        }
        QAbstractButton::changeEvent(event);
    }

private:
    QString _icon;
    KestroColorRole _foreground;
};

} // namespace

KestroNumericPad::KestroNumericPad(DigitAction onDigit, Action onBackspace, Action onSubmit, bool showSubmit,
                                   QWidget* parent)
    : QWidget(parent)
    , _onDigit(std::move(onDigit))
    , _onBackspace(std::move(onBackspace))
{
    setObjectName(QStringLiteral("numericPad"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(spacing);
    for (int column = 0; column < 3; ++column) {
        grid->setColumnStretch(column, 1);
    }

    // The text is captured by value because clicks come long after this lambda has returned. The
    // braces fill KeySpec in the order its fields are declared; label and icon are both strings,
    // so swapping those fields would still compile and mix them up.
    const auto digitKey = [this](int digit) {
        const QString text = QString::number(digit);
        return _buildKey({QStringLiteral("numericPadKey") + text, text, {}, &KestroColorsExtension::textPrimary, text},
                         [this, text] { _onDigit(text); });
    };
    for (int digit = 1; digit <= 9; ++digit) {
        // Row and column come from counting from zero: 5 gives 4 / 3 = 1 and 4 % 3 = 1, the middle
        // key; 7 gives row 2, column 0.
        grid->addWidget(digitKey(digit), (digit - 1) / 3, (digit - 1) % 3);
    }
    grid->addWidget(_buildKey({QStringLiteral("numericPadBackspace"),
                               {},
                               QStringLiteral("backspace"),
                               &KestroColorsExtension::textSecondary,
                               QStringLiteral("Backspace")},
                              [this] { _onBackspace(); }),
                    3, 0);
    grid->addWidget(digitKey(0), 3, 1);
    if (showSubmit) {
        // The lambda reads _onSubmit at each press rather than holding a copy, so the key runs
        // whichever action was set last.
        _submitKey = _buildKey({QStringLiteral("numericPadSubmit"),
                                {},
                                QStringLiteral("check_circle"),
                                &KestroColorsExtension::success,
                                QStringLiteral("Submit")},
                               [this] { _onSubmit(); });
        grid->addWidget(_submitKey, 3, 2);
    }
    // Has to follow the building of the ✓ key, since this call also gives that key its first
    // enabled state.
    setOnSubmit(std::move(onSubmit));
}

void KestroNumericPad::setOnSubmit(Action onSubmit)
{
    _onSubmit = std::move(onSubmit);
    if (_submitKey != nullptr) {
        // An empty std::function throws when called; a disabled key emits no clicked() for a tap,
        // so the empty action isn't reached that way.
        _submitKey->setEnabled(static_cast<bool>(_onSubmit));
    }
}

// The key is a child of the pad, which deletes it; the caller still has to place it in the grid.
// The connection keeps its own copy of tap for as long as it lasts.
QAbstractButton* KestroNumericPad::_buildKey(const KeySpec& spec, Action tap)
{
    auto* key = new PadKey(spec.label, spec.icon, spec.foreground, this);
    key->setObjectName(spec.objectName);
    key->setAccessibleName(spec.accessibleName);
    connect(key, &QAbstractButton::clicked, this, [this, tap = std::move(tap)] { _press(tap); });
    return key;
}

void KestroNumericPad::_press(const Action& action)
{
    // Comes before the action, so a slow action doesn't hold back the feedback.
    HapticFeedback::perform(HapticKind::lightImpact);
    runGuarded(action, QStringLiteral("KestroNumericPad"));
}
