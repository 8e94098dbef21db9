/*
 * Shows the selected customer's house-credit account as a header, a painted list of ledger entries
 * and a footer with two actions. The constructor builds the widgets once; render() then copies the
 * hub's current state into them and chooses which page is visible. Nothing here subscribes to
 * state changes, so the owner has to call render() after each one. Entries are turned into
 * presentation rows, stored in LedgerEntryModel and drawn by LedgerEntryDelegate, which reads
 * whole rows from the model instead of going through item roles. The buttons pass their work back
 * to the hub, which must outlive the view.
 */
#include "pos/presentation/screens/customers/customer_ledger_view.h"

#include "core/controls/control_painting.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "pos/presentation/screens/customers/customer_hub_controller.h"
#include "pos/presentation/screens/customers/customer_hub_pieces.h"
#include "pos/providers/customer_notifier.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using CustomerHubPieces::label;

// Since render() hands over a complete list each time, equal rows are dropped here. Without this
// check every render would reset the model, making the list view discard its current state and lay
// itself out again.
void LedgerEntryModel::setRows(QList<LedgerRowPresentation> rows)
{
    if (rows == _rows) {
        return;
    }
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

// The list is flat: a valid parent is a row, and rows have no children.
int LedgerEntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

// Offers only the title, as display text. The subtitle, amount and direction reach the delegate
// through row(), so a standard delegate would show titles alone.
QVariant LedgerEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return _rows[index.row()].title;
}

void LedgerEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cast is unchecked, so the view must use LedgerEntryModel directly. With a proxy model in
    // between, index.model() would be the proxy and this would be undefined behaviour.
    const auto* model = static_cast<const LedgerEntryModel*>(index.model());
    const LedgerRowPresentation& row = model->row(index.row());
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(option.widget);
    const QColor tone = row.isCharge ? colors.danger : colors.success;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // For a row 400 wide, the 16 inset on each side leaves a box of 368. The circle is 36 across
    // and centred vertically, and its icon, inset by 8, is 20 across.
    const QRect box = option.rect.adjusted(16, 0, -16, 0);
    const QRectF circle(box.left(), box.center().y() - 18, 36, 36);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ControlPainting::withOpacity(tone, 0.10));
    painter->drawEllipse(circle);
    AppIcons::paint(*painter, circle.adjusted(8, 8, -8, -8),
                    row.isCharge ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), tone);

    // The amount is measured first because it is never shortened; title and subtitle get what is
    // left. In a 368 box with an amountWidth of 80, that is 368 - 48 - 80 - 12 = 228. The 48
    // covers the 36 circle and a 12 gap, and the last 12 separates the text from the amount.
    const QFont amountFont = AppTypography::titleSmall().font();
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(row.amountText) + 4;
    const QRect texts(box.left() + 48, box.top() + 12, box.width() - 48 - amountWidth - 12, box.height() - 24);
    painter->setFont(AppTypography::titleSmall().font());
    painter->setPen(colors.textPrimary);
    // The title takes the upper half of the text area and the subtitle the lower: a row of 68
    // leaves 44 after the 12 insets, so 22 each. The font must be set before this call, since the
    // eliding measures with the painter's current font.
    painter->drawText(texts.adjusted(0, 0, 0, -texts.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font()).elidedText(row.title, Qt::ElideRight, texts.width()));
    painter->setFont(AppTypography::bodySmall().font());
    painter->setPen(colors.textSecondary);
    painter->drawText(texts.adjusted(0, texts.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font()).elidedText(row.subtitle, Qt::ElideRight, texts.width()));
    painter->setFont(amountFont);
    painter->setPen(tone);
    painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, row.amountText);
    painter->setPen(QPen(colors.border, 1));
    // The divider uses the full row rectangle, not the inset box, so it runs from edge to edge.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

// The height is the same for every row, as setUniformItemSizes(true) on the list requires: the
// view measures one item and applies its size to the rest.
QSize LedgerEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(index);
    return {option.rect.width(), rowHeight};
}

// The header and footer builders assign the labels and buttons that render() writes to, so
// render() has to stay the last step.
CustomerLedgerView::CustomerLedgerView(CustomerHubController& hub, QWidget* parent)
    : QWidget(parent)
    , _hub(hub)
    , _pages(CustomerHubPieces::pagesForSelectedCustomer(this))
    , _body(new QStackedWidget(this))
    , _entries(new QListView(this))
    , _model(new LedgerEntryModel(this))
{
    setObjectName(QStringLiteral("customerLedger"));

    _passbook = new QWidget(_pages);
    auto* column = new QVBoxLayout(_passbook);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    auto* busy = new QWidget(_body);
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new KestroSpinner(28, &KestroColorsExtension::accentStrong, busy), 0, Qt::AlignCenter);
    _busy = busy;
    auto* empty = label(QStringLiteral("No ledger transactions recorded yet."), AppTypography::bodyMedium(),
                        &KestroColorsExtension::textSecondary, _body);
    empty->setAlignment(Qt::AlignCenter);
    _empty = empty;
    _entries->setObjectName(QStringLiteral("ledgerEntries"));
    _entries->setModel(_model);
    _entries->setItemDelegate(new LedgerEntryDelegate(_entries));
    _entries->setFrameShape(QFrame::NoFrame);
    _entries->setUniformItemSizes(true);
    _entries->setSelectionMode(QAbstractItemView::NoSelection);
    _entries->viewport()->setAutoFillBackground(false);
    // Rows are 68 high, so scrolling by whole items would move in visible jumps.
    _entries->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _body->addWidget(_busy);
    _body->addWidget(_empty);
    _body->addWidget(_entries);
    // Only the body stretches, which keeps the header and footer in place while the entries scroll
    // between them.
    column->addWidget(_body, 1);
    column->addWidget(_buildFooter());
    _pages->addWidget(_passbook);
    render();
}

QWidget* CustomerLedgerView::_buildHeader()
{
    auto* band = new KestroCard(KestroCard::Look{.radius = 0}, _passbook);
    band->setFill(&KestroColorsExtension::background);
    band->setOutline(&KestroColorsExtension::border, 0);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(20, 16, 20, 16);
    auto* names = new QVBoxLayout();
    _name = label(QString(), AppTypography::titleMedium(), &KestroColorsExtension::textPrimary, band);
    _terms = label(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, band);
    names->addWidget(_name);
    names->addWidget(_terms);
    row->addLayout(names, 1);
    auto* balance = new QVBoxLayout();
    auto* caption =
        label(QStringLiteral("Current Balance"), AppTypography::caption(), &KestroColorsExtension::textSecondary, band);
    caption->setAlignment(Qt::AlignRight);
    // The colour given here is only a starting value; render() replaces it with one that follows
    // the balance's tone.
    _balance = label(QString(), AppTypography::tabularPriceLarge(), &KestroColorsExtension::success, band);
    _balance->setObjectName(QStringLiteral("ledgerBalance"));
    _balance->setAlignment(Qt::AlignRight);
    balance->addWidget(caption);
    balance->addWidget(_balance);
    row->addLayout(balance);
    return band;
}

QWidget* CustomerLedgerView::_buildFooter()
{
    QWidget* footer = CustomerHubPieces::footerBar(_passbook);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    _statement = CustomerHubPieces::button(QStringLiteral("statementSlipButton"), QStringLiteral("Statement Slip"),
                                           QStringLiteral("receipt_long"), KestroButtonVariant::outline, footer);
    _statement->setExpanded(true);
    // The hub receives a guarded pointer to this view, which turns null if the view is destroyed
    // while the statement is still printing.
    _statement->setOnPressed([this] { return _hub.printStatement(QPointer<QObject>(this)); });
    _settle = CustomerHubPieces::button(QStringLiteral("ledgerSettleButton"), QStringLiteral("Settle Debt"),
                                        QStringLiteral("payment"), KestroButtonVariant::primary, footer);
    connect(_settle, &QAbstractButton::clicked, this, [this] {
        // The selection is read at the moment of the click, not when the button is built, so the
        // settlement opens for the customer now selected. With none selected the click does
        // nothing.
        if (const auto& selected = _hub.customers().state().selectedCustomer) {
            _hub.openSettle(*selected);
        }
    });
    row->addWidget(_statement, 1);
    row->addWidget(_settle);
    // Relies on footerBar() giving its widget a QVBoxLayout; the cast is not checked, so a
    // different layout type there would break this line.
    static_cast<QVBoxLayout*>(footer->layout())->addLayout(row);
    return footer;
}

// Safe to call repeatedly, as it rebuilds no widgets and only overwrites their contents. The
// header and buttons are updated before the loading check, so a newly selected customer's name and
// balance appear while the entries are still on their way.
void CustomerLedgerView::render()
{
    const CustomerState& customers = _hub.customers().state();
    if (!customers.selectedCustomer) {
        // Index 0 is the page that was in the stack before the passbook was added. The passbook
        // keeps its old contents, hidden until a customer is selected again.
        _pages->setCurrentIndex(0);
        return;
    }
    _pages->setCurrentWidget(_passbook);
    const LedgerHeaderPresentation header = LedgerHeaderPresentation::of(*customers.selectedCustomer);
    _name->setText(header.name);
    _terms->setText(header.terms);
    _balance->setText(header.balanceText);
    _balance->setColorRole(CustomerHubPieces::colorOf(header.balanceTone));
    _settle->setVisible(header.showsSettle);
    // While a statement prints, the button is disabled as well as relabelled, so a second print
    // cannot be started from it.
    const bool isPrinting = _hub.state().isPrintingStatement;
    _statement->setText(isPrinting ? QStringLiteral("Printing...") : QStringLiteral("Statement Slip"));
    _statement->setLoading(isPrinting);
    _statement->setEnabled(!isPrinting);
    // Returning here leaves the previous rows in the model, but the spinner page covers them. It
    // also keeps the "no transactions" text from showing before the ledger has loaded.
    if (customers.isLoadingLedger) {
        _body->setCurrentWidget(_busy);
        return;
    }
    QList<LedgerRowPresentation> rows;
    rows.reserve(customers.activeLedger.size());
    for (const CustomerKhataLedgerEntry& entry : customers.activeLedger) {
        rows.append(LedgerRowPresentation::of(entry));
    }
    _model->setRows(std::move(rows));
    // The row count is taken from the model because rows has just been moved from.
    _body->setCurrentWidget(_model->rowCount() == 0 ? _empty : _entries);
}
