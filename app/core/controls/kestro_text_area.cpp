#include "core/controls/kestro_text_area.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"

#include <QEvent>
#include <QFrame>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Inside the box, around the input's own document margin: the text starts
// where a text field's does.
constexpr int boxPaddingX = 10;
constexpr int boxPaddingY = 8;

} // namespace

KestroTextArea::KestroTextArea(int lineCount, QWidget* parent)
    : QWidget(parent)
    , _lineCount(lineCount)
    , _box(new QFrame(this))
    , _input(new QPlainTextEdit(_box))
{
    // The box wears the text field's look through the theme's style sheet.
    _box->setObjectName(QStringLiteral("kestroTextFieldBox"));
    _input->setObjectName(QStringLiteral("kestroTextAreaInput"));
    _input->setFrameShape(QFrame::NoFrame);
    _input->setTabChangesFocus(true);
    _input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusProxy(_input);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* boxLayout = new QVBoxLayout(_box);
    boxLayout->setContentsMargins(boxPaddingX, boxPaddingY, boxPaddingX, boxPaddingY);
    boxLayout->addWidget(_input);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_box);

    connect(_input, &QPlainTextEdit::textChanged, this, [this] { emit textChanged(text()); });
    _input->installEventFilter(this);
}

QPlainTextEdit* KestroTextArea::input() const
{
    return _input;
}

QString KestroTextArea::text() const
{
    return _input->toPlainText();
}

void KestroTextArea::setHint(const QString& hint)
{
    _input->setPlaceholderText(hint);
}

bool KestroTextArea::eventFilter(QObject* watched, QEvent* event)
{
    // A theme or text scale put on an ancestor reaches the input as a style
    // change. Each time the style sheet polishes the input it also gives it a
    // palette of its own, the hint in a shade of the text colour (on the first
    // show after the polish event): the theme's hint colour goes on after it.
    const QEvent::Type type = event->type();
    if (watched == _input && (type == QEvent::Polish || type == QEvent::StyleChange)) {
        _followTheme();
    }
    if (watched == _input && (type == QEvent::Polish || type == QEvent::StyleChange || type == QEvent::PaletteChange)) {
        ControlPainting::setHintColour(*_input, KestroColorsBuildContext::colors(this).textMuted);
    }
    return QWidget::eventFilter(watched, event);
}

void KestroTextArea::_followTheme()
{
    const QFont font = AppTypography::bodyMedium().font(UiScaleBuildContext::textScale(this));
    _input->setFont(font);
    const int margin = qRound(_input->document()->documentMargin());
    _input->setFixedHeight(_lineCount * QFontMetrics(font).lineSpacing() + 2 * margin);
}
