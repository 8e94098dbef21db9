#include "core/controls/kestro_text_field.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int prefixIconSize = 20;
constexpr int inputHeight = 44;

void showOptionalText(QLabel* label, const std::optional<QString>& text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

} // namespace

KestroTextField::KestroTextField(QWidget* parent)
    : QWidget(parent)
    , _label(new QLabel(this))
    , _box(new QFrame(this))
    , _boxLayout(new QHBoxLayout(_box))
    , _prefixIcon(new QLabel(_box))
    , _prefixText(new QLabel(_box))
    , _input(new QLineEdit(_box))
    , _error(new QLabel(this))
{
    _label->setObjectName(QStringLiteral("kestroTextFieldLabel"));
    _box->setObjectName(QStringLiteral("kestroTextFieldBox"));
    _box->setProperty("hasError", false);
    _prefixIcon->setObjectName(QStringLiteral("kestroTextFieldPrefixIcon"));
    _prefixText->setObjectName(QStringLiteral("kestroTextFieldPrefixText"));
    _input->setObjectName(QStringLiteral("kestroTextFieldInput"));
    _error->setObjectName(QStringLiteral("kestroTextFieldError"));
    _error->setWordWrap(true);
    // The 4-pixel gaps go with the label and the error, so they vanish with them.
    _label->setContentsMargins(0, 0, 0, 4);
    _error->setContentsMargins(0, 4, 0, 0);
    _label->hide();
    _prefixIcon->hide();
    _prefixText->hide();
    _error->hide();
    _input->setFrame(false);
    _input->installEventFilter(this);
    setFocusProxy(_input);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The input itself is the box's height, so a finger finds it and a 44-high
    // trailing control (a clear or show-password button) fits without growing it.
    _boxLayout->setContentsMargins(14, 0, 14, 0);
    _input->setMinimumHeight(inputHeight);
    _boxLayout->setSpacing(8);
    _boxLayout->addWidget(_prefixIcon);
    _boxLayout->addWidget(_prefixText);
    _boxLayout->addWidget(_input, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_label);
    column->addWidget(_box);
    column->addWidget(_error);

    connect(_input, &QLineEdit::textChanged, this, &KestroTextField::textChanged);
    connect(_input, &QLineEdit::returnPressed, this, &KestroTextField::submitted);
}

QLineEdit* KestroTextField::lineEdit() const
{
    return _input;
}

QString KestroTextField::text() const
{
    return _input->text();
}

void KestroTextField::setText(const QString& text)
{
    _input->setText(text);
}

void KestroTextField::setLabel(std::optional<QString> label)
{
    showOptionalText(_label, label);
}

void KestroTextField::setHint(std::optional<QString> hint)
{
    _hint = std::move(hint);
    _updatePlaceholder();
}

void KestroTextField::setPlaceholder(std::optional<QString> placeholder)
{
    _placeholder = std::move(placeholder);
    _updatePlaceholder();
}

void KestroTextField::setPrefixIcon(QIcon icon)
{
    _prefixIconSource = std::move(icon);
    _prefixIcon->setVisible(!_prefixIconSource.isNull());
    _applyTypography();
}

void KestroTextField::setPrefixText(std::optional<QString> prefixText)
{
    showOptionalText(_prefixText, prefixText);
}

void KestroTextField::setSuffix(QWidget* suffix)
{
    delete _suffix;
    _suffix = suffix;
    if (_suffix != nullptr) {
        _boxLayout->addWidget(_suffix);
    }
    // A trailing control brings its own room to the box's edge.
    _boxLayout->setContentsMargins(14, 0, _suffix != nullptr ? 0 : 14, 0);
}

void KestroTextField::setObscureText(bool obscure)
{
    _input->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void KestroTextField::setKeyboardType(KeyboardType type)
{
    switch (type) {
    case KeyboardType::text:
        _input->setInputMethodHints(Qt::ImhNone);
        break;
    case KeyboardType::number:
        _input->setInputMethodHints(Qt::ImhDigitsOnly);
        break;
    case KeyboardType::decimalNumber:
        _input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        break;
    }
}

void KestroTextField::setErrorText(std::optional<QString> errorText)
{
    if (errorText == _errorText) {
        return;
    }
    _errorText = std::move(errorText);
    showOptionalText(_error, _errorText);
    // The border colour follows the property through the theme's style sheet.
    _box->setProperty("hasError", _errorText.has_value());
    _box->style()->unpolish(_box);
    _box->style()->polish(_box);
    _box->update();
}

std::optional<QString> KestroTextField::errorText() const
{
    return _errorText;
}

bool KestroTextField::event(QEvent* event)
{
    // Fonts follow the text scale in force: set when first shown and whenever a
    // theme is applied above the field.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        _applyTypography();
    }
    if (event->type() == QEvent::Show) {
        // A line edit reads its password character from the style only on a style
        // change, so one placed into an already themed window would keep the
        // character of the style it was made with. By the time the field shows,
        // the input is polished and the style answers with the theme's character.
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(_input, &styleChange);
    }
    return QWidget::event(event);
}

void KestroTextField::_applyTypography()
{
    const double scale = UiScaleBuildContext::textScale(this);
    _label->setFont(AppTypography::bodySmall().withWeight(600).font(scale));
    _input->setFont(AppTypography::bodyMedium().font(scale));
    _prefixText->setFont(AppTypography::bodyMedium().font(scale));
    _error->setFont(AppTypography::caption().withWeight(600).font(scale));
    if (!_prefixIconSource.isNull()) {
        _prefixIcon->setPixmap(ControlPainting::tintedIcon(_prefixIconSource, prefixIconSize,
                                                           KestroColorsBuildContext::colors(this).textSecondary,
                                                           devicePixelRatioF()));
    }
}

bool KestroTextField::eventFilter(QObject* watched, QEvent* event)
{
    // The style sheet gives the input a palette of its own when it polishes it,
    // with the hint in half the text colour; the hint's colour goes on after that.
    if (watched == _input && (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)) {
        ControlPainting::setHintColour(*_input, KestroColorsBuildContext::colors(this).textMuted);
    }
    return QWidget::eventFilter(watched, event);
}

void KestroTextField::_updatePlaceholder()
{
    _input->setPlaceholderText(_placeholder.value_or(_hint.value_or(QString())));
}
