/*
 * Shows one of three stacked pages, a spinner, an invitation to register or the customers found,
 * as render() chooses from the hub's customer state. Typing goes to the hub, and render() follows
 * at once. The view connects to no notifier itself, so its owner has to call render() when that
 * state changes in another way, such as when a search finishes.
 */
#include "pos/presentation/screens/customers/customer_directory_view.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/screens/customers/customer_hub_controller.h"
#include "pos/presentation/screens/customers/customer_hub_pieces.h"
#include "pos/presentation/screens/customers/customer_tile_list.h"
#include "pos/providers/customer_notifier.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

// The stack and the list exist before the body runs, since the pages are built as children of the
// stack. The search field must be built before the closing render(), which reads its text.
CustomerDirectoryView::CustomerDirectoryView(CustomerHubController& hub, QWidget* parent)
    : QWidget(parent)
    , _hub(hub)
    , _body(new QStackedWidget(this))
    , _list(new CustomerTileList(this))
{
    setObjectName(QStringLiteral("customerDirectory"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(12);
    column->addWidget(_buildSearch());
    auto* busy = new QWidget(_body);
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new KestroSpinner(28, &KestroColorsExtension::accentStrong, busy), 0, Qt::AlignCenter);
    _busy = busy;
    _body->addWidget(_busy);
    _empty = _buildEmpty();
    _body->addWidget(_empty);
    // Adding the list to the stack also moves it from this view to the stack as its parent.
    _body->addWidget(_list);
    column->addWidget(_body, 1);
    render();
}

QWidget* CustomerDirectoryView::_buildSearch()
{
    _search = new KestroTextField(this);
    _search->setObjectName(QStringLiteral("customerSearchField"));
    _search->setHint(QStringLiteral("Search by phone number or customer name..."));
    _search->setPrefixIcon(AppIcons::icon(QStringLiteral("search")));
    _search->setKeyboardType(KestroTextField::KeyboardType::text);
    _clear = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Clear search"), _search);
    _clear->setObjectName(QStringLiteral("customerSearchClear"));
    _search->setSuffix(_clear);
    connect(_search, &KestroTextField::textChanged, this, [this](const QString& text) {
        _hub.onSearchChanged(text);
        // Needed even if the hub's state has not changed yet, because the clear icon and the empty
        // page's text depend on the field itself.
        render();
    });
    // Only empties the field; the textChanged handler above then tells the hub and redraws, just
    // as when the user deletes the text.
    connect(_clear, &QAbstractButton::clicked, this, [this] { _search->setText(QString()); });
    return _search;
}

// The stretches above and below keep the icon, text and button centred vertically. The text stays
// blank until render() picks one.
QWidget* CustomerDirectoryView::_buildEmpty()
{
    auto* empty = new QWidget(_body);
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(new IconView(QStringLiteral("person_search"), 56, &KestroColorsExtension::textSecondary, empty),
                      0, Qt::AlignHCenter);
    _emptyText =
        CustomerHubPieces::label(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, empty);
    _emptyText->setAlignment(Qt::AlignCenter);
    column->addWidget(_emptyText);
    auto* registering =
        CustomerHubPieces::button(QStringLiteral("registerCustomerButton"), QStringLiteral("Register Customer"),
                                  QStringLiteral("person_add"), KestroButtonVariant::primary, empty);
    // The view only passes the tap on; registering is up to whoever listens to the signal.
    connect(registering, &QAbstractButton::clicked, this, &CustomerDirectoryView::registerTapped);
    column->addWidget(registering, 0, Qt::AlignHCenter);
    column->addStretch();
    return empty;
}

// The order of the checks matters: a running search wins over results still held from the previous
// one, and the list comes last.
void CustomerDirectoryView::render()
{
    const CustomerState& customers = _hub.customers().state();
    const bool hasText = !_search->text().isEmpty();
    // Set before the early returns, so the icon is right on all three pages.
    _clear->setVisible(hasText);
    if (customers.isSearching) {
        _body->setCurrentWidget(_busy);
        return;
    }
    if (customers.searchResults.isEmpty()) {
        // Text in the field means a search found nobody; an empty field means nothing has been
        // asked yet.
        _emptyText->setText(hasText ? QStringLiteral("No matching customers found.")
                                    : QStringLiteral("Search by phone number or create a new customer."));
        _body->setCurrentWidget(_empty);
        return;
    }
    // A change elsewhere in the state (a selection, a ledger) keeps the list as it is.
    const bool isHouseCreditOn = _hub.isHouseCreditOn();
    // isSharedWith() compares the lists' storage, not their customers, so the check is cheap
    // however long the list is. Keeping a copy in _shown holds that storage, so a later change to
    // the state's list has to move to new storage and is noticed here. House credit is compared
    // separately because it can change while the results stay the same.
    if (!customers.searchResults.isSharedWith(_shown) || isHouseCreditOn != _shownWithHouseCredit) {
        _shown = customers.searchResults;
        _shownWithHouseCredit = isHouseCreditOn;
        _list->setCustomers(_shown, isHouseCreditOn);
    }
    // Outside the check, since the list may be unchanged while another page, such as the spinner,
    // was showing.
    _body->setCurrentWidget(_list);
}
