/*
 * Collects a title, price, quantity and note for an item outside the menu and passes them on as a
 * CustomItemEntry. show opens the dialog and waits for its result; title, price and note stay
 * plain text until _confirm has CustomItemForm check them and make the entry. A good entry goes to
 * the callback and the dialog closes with true, while the cancel and close buttons end it with
 * false.
 */
#include "pos/presentation/screens/register/custom_item_dialog.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_stepper.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "ui/dialog_route.h"
#include "ui/navigator.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// Builds the form from top to bottom. The builders also create the stepper and the add button,
// which _setQuantity and _confirm use later.
CustomItemDialog::CustomItemDialog(int windowWidth, std::function<void(const CustomItemEntry&)> onAdd, QWidget* parent)
    : KestroDialogFrame(parent)
    , _onAdd(std::move(onAdd))
    , _title(new KestroTextField(this))
    , _price(new KestroTextField(this))
    , _note(new KestroTextField(this))
{
    setObjectName(QStringLiteral("customItemDialog"));
    setMaximumWidth(maxWidth);
    // Leaves 32 pixels of the window free, within the limits of 280 and maxWidth: a 360 pixel
    // window asks for 328, and a 300 pixel one asks for 280 rather than 268.
    setFixedWidth(std::min(maxWidth, std::max(280, windowWidth - 32)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(_buildHeader());
    _title->setObjectName(QStringLiteral("customItemTitle"));
    _title->setLabel(QStringLiteral("Item Title / Description *"));
    _title->setPlaceholder(QStringLiteral("e.g. Special Cake Fee, Custom Platter"));
    column->addWidget(_title);
    _price->setObjectName(QStringLiteral("customItemPrice"));
    _price->setLabel(QStringLiteral("Item Price (Rs.) *"));
    _price->setPrefixText(QStringLiteral("Rs. "));
    _price->setPlaceholder(QStringLiteral("0.00"));
    _price->setKeyboardType(KestroTextField::KeyboardType::decimalNumber);
    column->addWidget(_price);
    column->addWidget(_buildPresets());
    column->addWidget(_buildQuantity());
    _note->setObjectName(QStringLiteral("customItemNote"));
    _note->setLabel(QStringLiteral("Kitchen Instructions (Optional)"));
    _note->setPlaceholder(QStringLiteral("e.g. Serve after dinner, extra spicy sauce on side"));
    column->addWidget(_note);
    column->addWidget(_buildButtons(windowWidth));
    // Each word starts upper case, as the kitchen reads it.
    connect(_title, &KestroTextField::textChanged, this, [this](const QString& text) {
        // Raises the first letter of each word and leaves the rest: "cake fee" becomes "Cake Fee",
        // and "BBQ" stays as typed.
        QString capitalised = text;
        for (qsizetype index = 0; index < capitalised.size(); ++index) {
            if ((index == 0 || capitalised[index - 1].isSpace()) && capitalised[index].isLower()) {
                capitalised[index] = capitalised[index].toUpper();
            }
        }
        // Writing only when the text differs ends the cycle: a change set off by setText comes
        // back here with nothing left to raise. Letters are replaced in place, so the length holds
        // and the saved cursor position still fits.
        if (capitalised != text) {
            const int cursor = _title->lineEdit()->cursorPosition();
            _title->setText(capitalised);
            _title->lineEdit()->setCursorPosition(cursor);
        }
    });
    // Put off until control returns to the event loop, as the dialog isn't on screen yet while its
    // constructor runs.
    QTimer::singleShot(0, _title->lineEdit(), qOverload<>(&QWidget::setFocus));
}

// The window width is read once, at opening, and decides both the dialog's width and the button
// layout. Without a root navigator the context's own window is measured instead, so context must
// not be null.
QCoro::Task<std::optional<bool>> CustomItemDialog::show(QWidget* context,
                                                        std::function<void(const CustomItemEntry&)> onAdd)
{
    Navigator* root = Navigator::rootOf(context);
    const int windowWidth = root != nullptr ? root->width() : context->window()->width();
    auto* dialog = new CustomItemDialog(windowWidth, std::move(onAdd));
    co_return co_await showDialog<bool>(context, dialog);
}

QWidget* CustomItemDialog::_buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(QStringLiteral("Add Custom Item"), AppTypography::titleMedium(),
                                     &KestroColorsExtension::textPrimary, header));
    auto* subtitle = new ThemedLabel(QStringLiteral("Ring up an off-menu item, catering fee, or open amount"),
                                     AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, header);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* close = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Cancel"), header);
    close->setObjectName(QStringLiteral("customItemClose"));
    connect(close, &QAbstractButton::clicked, this, [this] { _close(false); });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* CustomItemDialog::_buildPresets()
{
    auto* presets = new QWidget(this);
    auto* row = new QHBoxLayout(presets);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const int amount : CustomItemForm::presetAmounts) {
        auto* chip = new KestroChip(CustomItemForm::presetLabel(amount), presets);
        chip->setObjectName(QStringLiteral("customItemPreset_%1").arg(amount));
        // The amount is captured by value. addPreset is given the text in the field at the moment
        // of the click, so typed changes count.
        connect(chip, &QAbstractButton::clicked, this, [this, amount] {
            HapticFeedback::perform(HapticKind::selectionClick);
            _price->setText(CustomItemForm::addPreset(_price->text(), amount));
        });
        row->addWidget(chip);
    }
    row->addStretch();
    return presets;
}

QWidget* CustomItemDialog::_buildQuantity()
{
    auto* quantity = new QWidget(this);
    auto* row = new QHBoxLayout(quantity);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new ThemedLabel(QStringLiteral("Quantity"), AppTypography::labelLarge(),
                                   &KestroColorsExtension::textPrimary, quantity),
                   1);
    _quantityStepper = new KestroStepper(
        {QStringLiteral("customItemLess"), QStringLiteral("customItemQuantity"), QStringLiteral("customItemMore")},
        quantity);
    connect(_quantityStepper, &KestroStepper::decreased, this, [this] {
        HapticFeedback::perform(HapticKind::lightImpact);
        _setQuantity(_quantity - 1);
    });
    connect(_quantityStepper, &KestroStepper::increased, this, [this] {
        HapticFeedback::perform(HapticKind::lightImpact);
        _setQuantity(_quantity + 1);
    });
    row->addWidget(_quantityStepper);
    // Must follow the creation of the stepper, which _setQuantity writes to.
    _setQuantity(1);
    return quantity;
}

QWidget* CustomItemDialog::_buildButtons(int windowWidth)
{
    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(10);
    auto* cancel = new KestroAsyncButton(QStringLiteral("Cancel"), buttons);
    cancel->setObjectName(QStringLiteral("customItemCancel"));
    cancel->setVariant(KestroButtonVariant::outline);
    cancel->setOnTap([this] { _close(false); });
    _add = new KestroAsyncButton(QStringLiteral("Add to Ticket"), buttons);
    _add->setObjectName(QStringLiteral("customItemAdd"));
    _add->setVariant(KestroButtonVariant::primary);
    _add->setOnTap([this] { _confirm(); });
    // On a wide window cancel sits left and a fixed-width add button right; on a narrow one the
    // add button takes the width cancel leaves.
    const bool isWide = windowWidth >= wideButtonFromWidth;
    row->addWidget(cancel);
    if (isWide) {
        row->addStretch();
        _add->setFixedWidth(confirmWidth);
        row->addWidget(_add);
    } else {
        _add->setExpanded(true);
        row->addWidget(_add, 1);
    }
    return buttons;
}

// Checks the form and hands over the item. Both error texts are written on every try, so each
// field shows the outcome of the latest check. Without an entry the dialog stays open for another
// go.
void CustomItemDialog::_confirm()
{
    if (_isBusy) {
        return;
    }
    const CustomItemErrors errors = CustomItemForm::validate(_title->text(), _price->text());
    _title->setErrorText(errors.title);
    _price->setErrorText(errors.price);
    const std::optional<CustomItemEntry> entry =
        CustomItemForm::entryFor(_title->text(), _price->text(), _quantity, _note->text());
    if (!entry) {
        return;
    }
    // Set before the callback and not cleared here, so a second tap while the dialog is closing
    // adds nothing.
    _isBusy = true;
    _add->setLoading(true);
    HapticFeedback::perform(HapticKind::mediumImpact);
    // The callback runs before the close, so whoever awaits show finds the item already handed
    // over.
    if (_onAdd) {
        _onAdd(*entry);
    }
    _close(true);
}

// Holds the quantity at 1 or more: 0 becomes 1, and at 1 the decrease control is turned off. There
// is no upper limit here.
void CustomItemDialog::_setQuantity(qint64 quantity)
{
    _quantity = std::max<qint64>(1, quantity);
    _quantityStepper->setValue(QString::number(_quantity));
    _quantityStepper->setCanDecrease(_quantity > 1);
}

// Completes the dialog's route with the result. The call does nothing when the dialog has no route
// or is no longer mounted.
void CustomItemDialog::_close(bool isAdded)
{
    if (Route* route = Route::of(this); route != nullptr && Route::isMounted(this)) {
        route->complete(isAdded);
    }
}
