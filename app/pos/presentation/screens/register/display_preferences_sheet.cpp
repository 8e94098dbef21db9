#include "pos/presentation/screens/register/display_preferences_sheet.h"

#include "pos/presentation/components/sheet_grip.h"

#include "core/controls/control_painting.h"
#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/detached_task.h"
#include "ui/route.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int padding = 24;
constexpr int radioSize = 22;
constexpr int headerIconSize = 26;
constexpr int closeButtonSize = 44;
constexpr int closeIconSize = 22;
constexpr double cardRadius = 14;

// The radio circle of a card: filled in the accent colour with a check mark
// for the current scale, an empty ring for the others.
class RadioMark : public QWidget {
public:
    explicit RadioMark(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(radioSize, radioSize);
    }

    void setChecked(bool isChecked)
    {
        _isChecked = isChecked;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (!_isChecked) {
            painter.setPen(QPen(colors.textMuted, 2));
            painter.drawEllipse(circle);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.accent);
        painter.drawEllipse(circle);
        AppIcons::paint(painter, circle.adjusted(3, 3, -3, -3), QStringLiteral("check"), QColor(Qt::black));
    }

private:
    bool _isChecked = false;
};

// One display scale: radio, label, percentage badge and description. A tap
// never toggles it: it shows what the display scale state says.
class ScaleCard : public QAbstractButton {
public:
    explicit ScaleCard(QWidget* parent)
        : QAbstractButton(parent)
        , _radio(new RadioMark(this))
        , _label(new ThemedLabel(QString(), AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, this))
        , _badge(new KestroBadge(QString(), KestroBadgeVariant::neutral, this))
        , _description(
              new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, this))
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        _description->setWordWrap(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(14);
        row->addWidget(_radio, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(4);
        auto* titleRow = new QHBoxLayout();
        titleRow->setSpacing(8);
        titleRow->addWidget(_label);
        titleRow->addWidget(_badge);
        titleRow->addStretch();
        texts->addLayout(titleRow);
        texts->addWidget(_description);
        row->addLayout(texts, 1);
    }

    void present(const ScaleChoice& choice)
    {
        setObjectName(QStringLiteral("scaleCard_") + choice.scale.key());
        setAccessibleName(choice.label);
        setChecked(choice.isCurrent);
        _radio->setChecked(choice.isCurrent);
        _label->setText(choice.label);
        _badge->setText(choice.percentText);
        _badge->setVariant(choice.isCurrent ? KestroBadgeVariant::primary : KestroBadgeVariant::neutral);
        _description->setText(choice.description);
        update();
    }

protected:
    void nextCheckState() override { }

    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        using ControlPainting::withOpacity;
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool isCurrent = isChecked();
        const double borderWidth = isCurrent ? 2 : 1;
        const QRectF face =
            QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
        QPainterPath shape;
        shape.addRoundedRect(face, cardRadius, cardRadius);
        painter.fillPath(shape, isCurrent ? withOpacity(colors.accent, 0.10) : colors.surface);
        if (isDown()) {
            painter.fillPath(shape, withOpacity(colors.accent, 0.14));
        } else if (underMouse()) {
            painter.fillPath(shape, withOpacity(colors.textPrimary, 0.04));
        }
        const QColor border = hasFocus() || isCurrent ? colors.accent : colors.border;
        painter.setPen(QPen(border, borderWidth));
        painter.drawPath(shape);
    }

private:
    RadioMark* _radio;
    ThemedLabel* _label;
    KestroBadge* _badge;
    ThemedLabel* _description;
};

// The round close control at the header's right end.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("displaySheetClose"));
        setAccessibleName(QStringLiteral("Close"));
        setFixedSize(closeButtonSize, closeButtonSize);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.surfaceSubtle);
            painter.drawEllipse(QRectF(rect()));
        }
        const QRectF icon(0, 0, closeIconSize, closeIconSize);
        AppIcons::paint(painter, icon.translated(QRectF(rect()).center() - icon.center()), QStringLiteral("close"),
                        colors.textSecondary);
    }
};

} // namespace

DisplayPreferencesSheet::DisplayPreferencesSheet(UiScaleNotifier& scale, QWidget* parent)
    : QWidget(parent)
    , _controller(new DisplayPreferencesController(scale, this))
{
    setObjectName(QStringLiteral("displayPreferencesSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, 12, padding, padding);
    column->setSpacing(12);
    column->addWidget(
        new SheetGrip(
            QSize(40, 5),
            [](const KestroColorsExtension& colors) { return ControlPainting::withOpacity(colors.textMuted, 0.5); },
            this),
        0, Qt::AlignHCenter);
    column->addWidget(_buildHeader());
    column->addSpacing(4);
    for (const UiScale value : UiScale::values()) {
        auto* card = new ScaleCard(this);
        connect(card, &QAbstractButton::clicked, this, [this, value] {
            runDetached(_controller->chooseScale(value), QStringLiteral("DisplayPreferencesSheet"));
        });
        _cards.append(card);
        column->addWidget(card);
    }
    column->addSpacing(4);
    column->addWidget(_buildButtons());

    connect(_controller, &NotifierBase::changed, this, [this] { _render(_controller->state()); });
    _render(_controller->state());
}

QCoro::Task<> DisplayPreferencesSheet::show(QWidget* context, UiScaleNotifier& scale,
                                            OpenPrinterSettings openPrinterSettings)
{
    const QPointer<QWidget> screen(context);
    auto* sheet = new DisplayPreferencesSheet(scale);
    const std::optional<Exit> exit = co_await showSheet<Exit>(context, sheet, options());
    if (exit == Exit::printerSettings && Route::isMounted(screen)) {
        runDetached(openPrinterSettings(screen), QStringLiteral("DisplayPreferencesSheet"));
    }
}

SheetOptions DisplayPreferencesSheet::options()
{
    SheetOptions options;
    options.maxWidth = maxWidth;
    return options;
}

QWidget* DisplayPreferencesSheet::_buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new IconView(QStringLiteral("tune"), headerIconSize, &KestroColorsExtension::accent, header), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new ThemedLabel(DisplayPreferencesController::title, AppTypography::titleLarge(),
                                  &KestroColorsExtension::textPrimary, header);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto* subtitle = new ThemedLabel(DisplayPreferencesController::subtitle, AppTypography::bodySmall(),
                                     &KestroColorsExtension::textSecondary, header);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* close = new CloseButton(header);
    connect(close, &QAbstractButton::clicked, this, [this] { _close(Exit::close); });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* DisplayPreferencesSheet::_buildButtons()
{
    auto* buttons = new QWidget(this);
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* printers = new KestroAsyncButton(DisplayPreferencesController::printersLabel, buttons);
    printers->setObjectName(QStringLiteral("printerSettingsButton"));
    printers->setVariant(KestroButtonVariant::outline);
    printers->setIcon(AppIcons::icon(QStringLiteral("print")));
    printers->setExpanded(true);
    printers->setOnPressed([this] { return _closeWith(Exit::printerSettings); });
    column->addWidget(printers);
    auto* apply = new KestroAsyncButton(DisplayPreferencesController::applyLabel, buttons);
    apply->setObjectName(QStringLiteral("applyAndCloseButton"));
    apply->setIcon(AppIcons::icon(QStringLiteral("check_circle")));
    apply->setExpanded(true);
    apply->setOnPressed([this] { return _closeWith(Exit::close); });
    column->addWidget(apply);
    return buttons;
}

void DisplayPreferencesSheet::_render(const DisplayPreferencesState& state)
{
    for (qsizetype index = 0; index < state.choices.size() && index < _cards.size(); ++index) {
        static_cast<ScaleCard*>(_cards[index])->present(state.choices[index]);
    }
}

QCoro::Task<> DisplayPreferencesSheet::_closeWith(Exit exit)
{
    _close(exit);
    co_return;
}

void DisplayPreferencesSheet::_close(Exit exit)
{
    if (Route* route = Route::of(this); route != nullptr && Route::isMounted(this)) {
        route->complete(exit);
    }
}
