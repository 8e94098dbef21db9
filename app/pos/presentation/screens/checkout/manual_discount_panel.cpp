/*
 * Builds the discount entry widgets once, in the constructor, and from then on only refreshes them
 * in _render(). The input handlers pass the typed text, the mode, a chip's value or a removal to
 * the controller and write to no widget themselves. The changed signals of the controller, the
 * cart and the settings all lead back to _render(), which reads the current states afresh. The
 * panel holds no discount of its own; it remembers only the chip values it last drew.
 */
#include "pos/presentation/screens/checkout/manual_discount_panel.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/models/pos_settings_model.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "core/utils/money.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/pos_settings_notifier.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Goes to runDetached() with each task started from a place that cannot await it: a Qt signal or a
// chip tap.
const QString source = QStringLiteral("ManualDiscountPanel");
// The mode strings must match the ones the controller compares with. There, and in _render(),
// whatever is not "percentage" counts as a flat amount.
const QString percentage = QStringLiteral("percentage");
const QString fixed = QStringLiteral("fixed");

// The variant is left unset here, because _render() decides which of the two modes is highlighted.
KestroAsyncButton* modeButton(const QString& text, const char* objectName, QWidget* parent)
{
    auto* button = new KestroAsyncButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setExpanded(true);
    return button;
}

} // namespace

// The controller is owned, but the cart and the settings are kept as references, so both must
// outlive the panel.
ManualDiscountPanel::ManualDiscountPanel(std::unique_ptr<ManualDiscountPanelController> controller,
                                         const CartNotifier& cart, const PosSettingsNotifier& settings, QWidget* parent)
    : QWidget(parent)
    , _controller(std::move(controller))
    , _cart(cart)
    , _settings(settings)
{
    setObjectName(QStringLiteral("manualDiscountPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* heading = new QHBoxLayout();
    // The stretch of 1 gives the heading all the spare width, which pushes the cap text to the
    // right edge.
    heading->addWidget(new ThemedLabel(QStringLiteral("Cashier / Manager Discount"), AppTypography::labelMedium(),
                                       &KestroColorsExtension::textPrimary, this),
                       1);
    _cap = new ThemedLabel(QString(), AppTypography::labelSmall(), &KestroColorsExtension::textSecondary, this);
    _cap->setObjectName(QStringLiteral("manualDiscountCap"));
    heading->addWidget(_cap);
    layout->addLayout(heading);
    layout->addWidget(_buildModeSwitch());
    layout->addWidget(_buildEntryRow());
    _error = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::danger, this);
    _error->setObjectName(QStringLiteral("manualDiscountError"));
    _error->setWordWrap(true);
    layout->addWidget(_error);
    auto* chips = new QGridLayout();
    chips->setSpacing(6);
    layout->addLayout(chips);
    _chips = std::make_unique<ButtonRow>(chips, 3);
    _clear = new KestroAsyncButton(QStringLiteral("Clear"), this);
    _clear->setObjectName(QStringLiteral("manualDiscountClearChip"));
    _clear->setVariant(KestroButtonVariant::outline);
    _clear->setIcon(AppIcons::icon(QStringLiteral("close")));
    // Returns the task to the button itself, so it needs no runDetached(), unlike the close icon
    // in _buildAppliedLine().
    _clear->setOnPressed([this] { return _controller->clear(); });
    layout->addWidget(_clear, 0, Qt::AlignLeft);
    layout->addWidget(_buildAppliedLine());

    // Each source can change without the other two: the controller brings mode, text and error,
    // the cart the applied discount, the settings the tiers and the on/off switch. With `this` as
    // receiver the connections end with the panel.
    connect(_controller.get(), &NotifierBase::changed, this, &ManualDiscountPanel::_render);
    connect(&_cart, &NotifierBase::changed, this, &ManualDiscountPanel::_render);
    connect(&_settings, &NotifierBase::changed, this, &ManualDiscountPanel::_render);
    // Has to come after all the builders, since it uses every widget pointer they set. It also
    // fills the labels that were created empty.
    _render();
}

ManualDiscountPanel::~ManualDiscountPanel() = default;

// Equal stretch gives both modes half of the width. A tap only changes the controller's state; the
// highlight follows through _render().
QWidget* ManualDiscountPanel::_buildModeSwitch()
{
    auto* modes = new QWidget(this);
    auto* row = new QHBoxLayout(modes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    _percentMode = modeButton(QStringLiteral("% Percentage"), "manualDiscountPercentMode", modes);
    _percentMode->setOnTap([this] { _controller->setMode(percentage); });
    row->addWidget(_percentMode, 1);
    _flatMode = modeButton(QStringLiteral("Rs. Flat Amount"), "manualDiscountFlatMode", modes);
    _flatMode->setOnTap([this] { _controller->setMode(fixed); });
    row->addWidget(_flatMode, 1);
    return modes;
}

QWidget* ManualDiscountPanel::_buildEntryRow()
{
    auto* entry = new QWidget(this);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    _value = new KestroTextField(entry);
    _value->setObjectName(QStringLiteral("manualDiscountValue"));
    _value->setKeyboardType(KestroTextField::KeyboardType::decimalNumber);
    // textEdited reports only the user's typing, not a setText(), so _render() can write to the
    // field without the text coming back here as input.
    connect(_value->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { _controller->setValueText(text); });
    // Return does the same as the Apply button, but a signal cannot await the task, so it runs
    // detached.
    connect(_value->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { runDetached(_controller->applyEntry(), source); });
    row->addWidget(_value, 1);
    auto* apply = new KestroAsyncButton(QStringLiteral("Apply"), entry);
    apply->setObjectName(QStringLiteral("manualDiscountApplyButton"));
    apply->setOnPressed([this] { return _controller->applyEntry(); });
    row->addWidget(apply);
    return entry;
}

// The line is built once and then shown or hidden by _render(). Its close icon takes the same
// clear() path as the "Clear" button.
QWidget* ManualDiscountPanel::_buildAppliedLine()
{
    _applied = new QWidget(this);
    auto* row = new QHBoxLayout(_applied);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new IconView(QStringLiteral("check_circle"), 18, &KestroColorsExtension::success, _applied));
    _appliedText = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::success, _applied);
    _appliedText->setObjectName(QStringLiteral("manualDiscountApplied"));
    row->addWidget(_appliedText, 1);
    auto* remove = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Remove discount"), _applied);
    remove->setObjectName(QStringLiteral("manualDiscountRemoveButton"));
    connect(remove, &QAbstractButton::clicked, this, [this] { runDetached(_controller->clear(), source); });
    row->addWidget(remove);
    return _applied;
}

// Derives everything shown from the current states, so it may run any number of times and after
// any of the three signals.
void ManualDiscountPanel::_render()
{
    const ManualDiscountPanelState& state = _controller->state();
    // Hides the whole panel when the store has discounts switched off. The widgets are still
    // updated below, so they are current when it is shown again; a discount already on the cart is
    // not touched here.
    setVisible(_settings.state().enableDiscounts);
    const bool isPercentage = state.discountType == percentage;
    _cap->setText(_controller->capText());
    _percentMode->setVariant(isPercentage ? KestroButtonVariant::primary : KestroButtonVariant::outline);
    _flatMode->setVariant(isPercentage ? KestroButtonVariant::outline : KestroButtonVariant::primary);
    _value->setPlaceholder(isPercentage ? QStringLiteral("Enter % (e.g. 12)...")
                                        : QStringLiteral("Enter Rs. (e.g. 250)..."));
    _value->setPrefixText(isPercentage ? std::nullopt : std::optional<QString>(QStringLiteral("Rs. ")));
    // Writes only a differing text, such as after a chip tap or a mode switch. While the user
    // types, both are equal, and setting the text anyway would move the cursor to the end.
    if (_value->text() != state.valueText) {
        _value->setText(state.valueText);
    }
    _error->setVisible(state.discountError.has_value());
    _error->setText(state.discountError.value_or(QString()));

    // A preset of 10 reads "10%" in percentage mode and "Rs. 10" in flat mode.
    const QList<double> chips = _controller->presetChips();
    QStringList labels;
    for (const double value : chips) {
        labels.append(isPercentage ? money::formatNoDecimals(value) + QLatin1Char('%')
                                   : QStringLiteral("Rs. ") + money::formatNoDecimals(value));
    }
    // Stored before the buttons are shown, because the tap handler runs long after the local list
    // is gone and needs the values that belong to the visible buttons.
    _shownChips = chips;
    _chips->show(labels, QStringLiteral("manualDiscountChip"),
                 [this](int index) { runDetached(_controller->tapChip(_shownChips.value(index)), source); });
    // Runs after show(), so that button and chip share the same index. A highlighted chip is the
    // applied discount, and tapping it removes that discount.
    for (int index = 0; index < _chips->buttons().size(); ++index) {
        _chips->buttons().at(index)->setVariant(_controller->isChipSelected(chips.value(index))
                                                    ? KestroButtonVariant::primary
                                                    : KestroButtonVariant::outline);
    }
    // Both ways to remove a discount depend on what the cart holds, not on the field: a value
    // typed but not applied brings up neither.
    const std::optional<QString> applied = _controller->appliedText();
    _clear->setVisible(applied.has_value());
    _applied->setVisible(applied.has_value());
    _appliedText->setText(applied.value_or(QString()));
}
