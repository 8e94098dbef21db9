/*
 * Builds the dialog for registering or editing a customer and binds it to a
 * CustomerProfileController. Input flows one way, from the fields and the switch into the
 * controller's setters; the controller's changed signal then runs _render(), which sets
 * visibility, error, busy look and size from the state. The text fields are filled once at the
 * start and not written again by _render(), so typing is not disturbed. Saving goes through the
 * controller, and a saved customer completes the route that show() is waiting on.
 */
#include "pos/presentation/screens/customers/customer_profile_dialog.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_switch.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "pos/presentation/components/error_box.h"
#include "pos/presentation/screens/customers/customer_hub_pieces.h"
#include "pos/presentation/screens/customers/customer_profile_controller.h"
#include "pos/providers/pos_settings_notifier.h"
#include "ui/dialog_route.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using CustomerHubPieces::label;

CustomerProfileDialog::CustomerProfileDialog(const CustomerHubSheet::Dependencies& dependencies,
                                             std::optional<CustomerModel> editing, QWidget* parent)
    : KestroDialogFrame(parent)
    , _manager(dependencies.manager.make(this))
{
    // Read before the customer is moved into the controller below, since the optional's content
    // must not be relied on after that.
    const bool isEditing = editing.has_value();
    // The settings of this moment: a change while the dialog is open does not reach it.
    _controller = new CustomerProfileController(dependencies.hub.customers, dependencies.hub.cart,
                                                dependencies.hub.settings.state(), *_manager, std::move(editing), this);
    setObjectName(isEditing ? QStringLiteral("editCustomerDialog") : QStringLiteral("quickCreateCustomerDialog"));
    // The extra 48 are the left and right margins of 24 each, so the dialog is 360 + 48 = 408 wide
    // and the content keeps its 360.
    setFixedWidth(contentWidth + 48);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(10);
    titleRow->addWidget(new IconView(isEditing ? QStringLiteral("edit") : QStringLiteral("person_add"), 24,
                                     &KestroColorsExtension::accentStrong, this));
    titleRow->addWidget(
        label(isEditing ? QStringLiteral("Edit Customer Profile") : QStringLiteral("Quick Register Customer"),
              AppTypography::titleLarge(), &KestroColorsExtension::textPrimary, this),
        1);
    column->addLayout(titleRow);
    // The controller has to exist by now, because _field() connects each field to it straight
    // away.
    _name = _field(QStringLiteral("customerNameField"), QStringLiteral("Full Name *"),
                   QStringLiteral("e.g. Qalim Tevor"), &CustomerProfileController::setName);
    _phone = _field(QStringLiteral("customerPhoneField"), QStringLiteral("Phone Number *"),
                    QStringLiteral("03001234567"), &CustomerProfileController::setPhone);
    _phone->setKeyboardType(KestroTextField::KeyboardType::number);
    _email = _field(QStringLiteral("customerEmailField"), QStringLiteral("Email (Optional)"),
                    QStringLiteral("sana@example.com"), &CustomerProfileController::setEmail);
    for (KestroTextField* field : {_name, _phone, _email}) {
        column->addWidget(field);
    }
    _houseCredit = _buildHouseCredit();
    column->addWidget(_houseCredit);
    _error = new ErrorBox(this);
    _error->setObjectName(QStringLiteral("customerProfileError"));
    column->addWidget(_error);
    column->addWidget(_buildActions());

    // The widgets are all built by this point, including _limit, which _buildHouseCredit()
    // creates. The switch is not set here; _render() does that from the state.
    const CustomerProfileState& opening = _controller->state();
    _name->setText(opening.name);
    _phone->setText(opening.phone);
    _email->setText(opening.email);
    _limit->setText(opening.limitText);
    // Connected after the fields are filled, so that text changes echoed through the setters do
    // not run _render() for each field.
    connect(_controller, &NotifierBase::changed, this, &CustomerProfileDialog::_render);
    // The opening state announces no change of its own, so the first drawing has to be asked for.
    _render();
}

CustomerProfileDialog::~CustomerProfileDialog() = default;

// The setter is passed as a member pointer and connected directly, so each edit reaches its part
// of the state without a slot in the dialog.
KestroTextField* CustomerProfileDialog::_field(const QString& objectName, const QString& label, const QString& hint,
                                               void (CustomerProfileController::*setter)(const QString&))
{
    auto* field = new KestroTextField(this);
    field->setObjectName(objectName);
    field->setLabel(label);
    field->setHint(hint);
    connect(field, &KestroTextField::textChanged, _controller, setter);
    return field;
}

// Switch and limit share one section widget, so _render() can hide the whole block where house
// credit is off, and the limit field alone when the switch is off.
QWidget* CustomerProfileDialog::_buildHouseCredit()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout();
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(label(QStringLiteral("Enable House Credit (Khata)"), AppTypography::titleSmall(),
                           &KestroColorsExtension::textPrimary, section));
    texts->addWidget(label(QStringLiteral("Allows orders charged to post-pay balance"), AppTypography::bodySmall(),
                           &KestroColorsExtension::textSecondary, section));
    row->addLayout(texts, 1);
    _switch = new KestroSwitch(section);
    _switch->setObjectName(QStringLiteral("houseCreditSwitch"));
    _switch->setAccessibleName(QStringLiteral("Enable House Credit (Khata)"));
    // The switch reports to the controller and does not show or hide the limit field itself; that
    // follows when the new state is rendered.
    connect(_switch, &QAbstractButton::toggled, _controller, &CustomerProfileController::setHouseCredit);
    row->addWidget(_switch);
    column->addLayout(row);
    _limit = new KestroTextField(section);
    _limit->setObjectName(QStringLiteral("creditLimitField"));
    _limit->setLabel(QStringLiteral("Credit Limit (Rs.)"));
    _limit->setKeyboardType(KestroTextField::KeyboardType::decimalNumber);
    connect(_limit, &KestroTextField::textChanged, _controller, &CustomerProfileController::setLimitText);
    column->addWidget(_limit);
    return section;
}

QWidget* CustomerProfileDialog::_buildActions()
{
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(12);
    row->addStretch();
    _cancel = CustomerHubPieces::button(QStringLiteral("customerProfileCancel"), QStringLiteral("Cancel"), QString(),
                                        KestroButtonVariant::outline, actions);
    connect(_cancel, &QAbstractButton::clicked, this, [this] {
        // Completing without a value makes show() yield none. The route is checked first because
        // the dialog can also exist without one, for example when constructed directly.
        if (Route* route = Route::of(this)) {
            route->complete();
        }
    });
    _save = CustomerHubPieces::button(QStringLiteral("customerProfileSave"),
                                      _controller->isEditing() ? QStringLiteral("Save Changes")
                                                               : QStringLiteral("Register & Select"),
                                      QString(), KestroButtonVariant::primary, actions);
    // The handler returns the task of _submit(), so the button receives the running work and not
    // just a click.
    _save->setOnPressed([this] { return _submit(); });
    row->addWidget(_cancel);
    row->addWidget(_save);
    return actions;
}

// Must stay safe to run repeatedly, since it follows each state change, including one per typed
// character.
void CustomerProfileDialog::_render()
{
    const CustomerProfileState& state = _controller->state();
    _houseCredit->setVisible(_controller->isHouseCreditOnHere());
    // Setting the value the switch already has emits no toggled signal, so this does not loop back
    // into setHouseCredit().
    _switch->setChecked(state.isHouseCreditOn);
    _limit->setVisible(state.isHouseCreditOn);
    // An empty message stands for no error.
    _error->setMessage(state.error.value_or(QString()));
    _cancel->setEnabled(!state.isBusy);
    _save->setLoading(state.isBusy);
    _save->setEnabled(!state.isBusy);
    // Showing or hiding the limit field or the error changes the height needed; the width stays
    // fixed.
    adjustSize();
}

QCoro::Task<> CustomerProfileDialog::_submit()
{
    // The dialog may be destroyed while the save is awaited. The guarded pointer is what can be
    // checked afterwards, before this is used again.
    const QPointer<CustomerProfileDialog> self(this);
    auto saving = _controller->submit();
    const std::optional<CustomerModel> saved = co_await std::move(saving);
    // No customer means that the input was refused, consent was denied or the save failed; the
    // dialog then stays open and shows the controller's error.
    if (saved && Route::isMounted(self)) {
        Route::of(this)->complete(*saved);
    }
}

// The dependencies and the customer are taken by value, because a coroutine can outlive the
// arguments of its caller.
QCoro::Task<std::optional<CustomerModel>> CustomerProfileDialog::show(QWidget* context,
                                                                      CustomerHubSheet::Dependencies dependencies,
                                                                      std::optional<CustomerModel> editing)
{
    // Created without a parent and handed to showDialog(), whose result is the customer passed to
    // complete() in _submit(), or none after a cancel.
    auto* dialog = new CustomerProfileDialog(dependencies, std::move(editing));
    co_return co_await showDialog<CustomerModel>(context, dialog);
}
