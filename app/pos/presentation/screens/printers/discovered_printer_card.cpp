/*
 * Presents one printer with its state badges, a sharing switch when it is a USB printer, and a row
 * of actions. The printer is a constant copy, so the name, badges, outline and bookmark are
 * settled in the constructor, while _render asks the controller again whether the printer is saved
 * or busy and adjusts the buttons. Presses go to the controller, and its changed signal runs
 * _render. Saving and sharing finish later, so their follow-up holds the widget through a QPointer
 * in case it is destroyed in the meantime.
 */
#include "pos/presentation/screens/printers/discovered_printer_card.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/kestro_icon_tile.h"
#include "core/controls/kestro_switch.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/components/wrap_layout.h"
#include "pos/presentation/screens/printers/printer_hardware_controller.h"
#include "pos/presentation/screens/printers/printer_settings_parts.h"
#include "pos/presentation/screens/printers/success_notice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The switch shows the change at once and goes back when the back end did
// not take it, so it never claims a sharing that is not in force.
QCoro::Task<> showSharingOutcome(QPointer<QAbstractButton> sharingSwitch, QCoro::Task<bool> change, bool isShared)
{
    // The parameters are taken by value because the coroutine outlives the click handler that
    // starts it; references to that handler's locals would dangle after this suspension.
    const bool isTaken = co_await std::move(change);
    // The QPointer reads null if the card and its switch were destroyed during the wait, and then
    // there is nothing to put back.
    if (!isTaken && sharingSwitch) {
        // setChecked emits toggled but not clicked, so going back does not trigger the card's
        // click handler and send a second request. For a refused switch-on, isShared is true and
        // the switch returns to off.
        sharingSwitch->setChecked(!isShared);
    }
}

// The printer's name on one line, cut with an ellipsis when the card is narrow.
class NameLabel : public ThemedLabel {
public:
    using ThemedLabel::ThemedLabel;

    // A width of 0 lets the layout squeeze the label below its text's width; with the normal hint
    // a long name would force the whole card wider. The height stays that of the base label.
    QSize minimumSizeHint() const override { return {0, ThemedLabel::minimumSizeHint().height()}; }

protected:
    // Replaces the base painting, since the text must be cut to the width at hand on each paint.
    // text() keeps the full name, so a wider card shows more of it again.
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(KestroColorsBuildContext::colors(this).*colorRole());
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

} // namespace

// The rows are built before _render is connected and called, because _render uses button pointers
// that have no value until _buildActions has run.
DiscoveredPrinterCard::DiscoveredPrinterCard(DiscoveredPrinter printer, PrinterHardwareController* controller,
                                             const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , _printer(std::move(printer))
    , _controller(controller)
    , _clock(clock)
    , _card(new KestroCard(this))
{
    setObjectName(QStringLiteral("printerCard"));
    // The object name is the same for each of these cards, so the id is what tells one card from
    // another.
    setProperty("printerId", _printer.id);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_card);
    if (_printer.isSaved) {
        _card->setLook({.outline = &KestroColorsExtension::accent, .outlineOpacity = 0.3});
    }
    _card->column()->addWidget(_buildTopRow(_card));
    // For other transports the row is not built and _sharingSwitch stays null. Code that uses the
    // switch outside _buildSharingRow has to check for that.
    if (_printer.transport == PrinterTransportType::usb) {
        _card->column()->addWidget(_buildSharingRow(_card));
    }
    _card->column()->addWidget(new KestroDivider(Qt::Horizontal, _card));
    _card->column()->addWidget(_buildActions(_card));
    connect(_controller, &NotifierBase::changed, this, &DiscoveredPrinterCard::_render);
    _render();
}

// Lays out icon, texts and latency badge from the card's copy of the printer. Nothing here is kept
// in a member, so _render cannot update it; new details need a new card.
QWidget* DiscoveredPrinterCard::_buildTopRow(QWidget* parent)
{
    const bool isUsb = _printer.transport == PrinterTransportType::usb;
    auto* top = new QWidget(parent);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* icon =
        new KestroIconTile(isUsb ? QStringLiteral("usb") : QStringLiteral("print"), PrinterSettingsParts::iconBoxSide,
                           &KestroColorsExtension::accent, top, &KestroColorsExtension::accent);
    icon->icon()->setObjectName(QStringLiteral("printerCardIcon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(6);
    auto* name = new NameLabel(_printer.name, AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, top);
    name->setObjectName(QStringLiteral("printerName"));
    nameRow->addWidget(name);
    if (_printer.isSaved) {
        auto* mark = new IconView(QStringLiteral("bookmark"), 16, &KestroColorsExtension::accentStrong, top);
        mark->setObjectName(QStringLiteral("savedMark"));
        nameRow->addWidget(mark);
    }
    nameRow->addStretch();
    texts->addLayout(nameRow);
    auto* details = new QHBoxLayout();
    details->setSpacing(6);
    auto* endpoint = new ThemedLabel(_printer.endpointAddress(), AppTypography::tabular(AppTypography::bodySmall()),
                                     &KestroColorsExtension::textSecondary, top);
    endpoint->setObjectName(QStringLiteral("printerEndpoint"));
    details->addWidget(endpoint);
    // Keeps the part of the label before the first space, so a label reading "80 mm" would give a
    // badge reading "80".
    details->addWidget(
        new KestroBadge(_printer.paperWidth.label().section(QLatin1Char(' '), 0, 0), KestroBadgeVariant::neutral, top));
    details->addWidget(new KestroBadge(_printer.transport.label(), KestroBadgeVariant::primary, top));
    details->addStretch();
    texts->addLayout(details);
    row->addLayout(texts, 1);
    // An empty result means there is no latency to tell, and the row then ends with the texts and
    // has no badge.
    if (const std::optional<LatencyBadge> latency = PrinterHardwareController::latencyBadgeFor(_printer)) {
        auto* badge = new KestroBadge(
            latency->text, latency->isOnline ? KestroBadgeVariant::success : KestroBadgeVariant::danger, top);
        badge->setObjectName(QStringLiteral("latencyBadge"));
        row->addWidget(badge, 0, Qt::AlignTop);
    }
    return top;
}

// The row's colours and the switch's first position come from the copied isShared. After that the
// click handler and showSharingOutcome move the switch.
QWidget* DiscoveredPrinterCard::_buildSharingRow(QWidget* parent)
{
    auto* sharing = new KestroCard(parent);
    sharing->column()->setContentsMargins(12, 8, 12, 8);
    const KestroColorRole tint = _printer.isShared ? &KestroColorsExtension::accent : &KestroColorsExtension::border;
    sharing->setLook({.fill = &KestroColorsExtension::background, .outline = tint, .radius = 10});
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->addWidget(new IconView(
        QStringLiteral("share"), 18,
        _printer.isShared ? &KestroColorsExtension::accent : &KestroColorsExtension::textSecondary, sharing));
    auto* label = new ThemedLabel(
        QStringLiteral("Share printer with other terminals at this branch"), AppTypography::bodySmall(),
        _printer.isShared ? &KestroColorsExtension::accent : &KestroColorsExtension::textPrimary, sharing);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    _sharingSwitch = new KestroSwitch(sharing);
    _sharingSwitch->setObjectName(QStringLiteral("shareSwitch"));
    _sharingSwitch->setChecked(_printer.isShared);
    // clicked carries the state after the press, so isShared is the wanted value. The request
    // starts here and its task is handed on; the handler returns without waiting for the answer.
    connect(_sharingSwitch, &QAbstractButton::clicked, this, [this](bool isShared) {
        runDetached(showSharingOutcome(_sharingSwitch, _controller->setSharing(_printer, isShared), isShared),
                    QStringLiteral("DiscoveredPrinterCard"));
    });
    row->addWidget(_sharingSwitch);
    sharing->column()->addLayout(row);
    return sharing;
}

// Creates the buttons from one table and then picks some out by position, so a change to the
// table's order must be matched in the indices below it.
QWidget* DiscoveredPrinterCard::_buildActions(QWidget* parent)
{
    // The first two actions return a task the button can follow. The other three return nothing,
    // and atOnce wraps them to fit the same Action type. The entry labelled "Saved" removes the
    // saved printer when pressed.
    const struct {
        QString label;
        QString icon;
        QString objectName;
        KestroButtonVariant variant;
        KestroAsyncButton::Action action;
    } buttons[] = {
        {QStringLiteral("Saved"), QStringLiteral("check"), QStringLiteral("removeSavedButton"),
         KestroButtonVariant::outline, [this] { return _remove(); }},
        {QStringLiteral("Save Printer"), QStringLiteral("bookmark_add"), QStringLiteral("savePrinterButton"),
         KestroButtonVariant::success, [this] { return _save(); }},
        {QStringLiteral("Ping"), QStringLiteral("network_ping"), QStringLiteral("pingButton"),
         KestroButtonVariant::outline, KestroAsyncButton::atOnce([this] { _controller->ping(_printer); })},
        {QStringLiteral("Kick"), QStringLiteral("point_of_sale"), QStringLiteral("kickButton"),
         KestroButtonVariant::outline, KestroAsyncButton::atOnce([this] { _controller->kickDrawer(_printer); })},
        {QStringLiteral("Test Print"), QStringLiteral("print"), QStringLiteral("testPrintButton"),
         KestroButtonVariant::primary, KestroAsyncButton::atOnce([this] { _controller->sendTestPrint(_printer); })},
    };
    auto* actions = new QWidget(parent);
    auto* wrap = new WrapLayout(actions, 8, Qt::AlignRight);
    QList<KestroAsyncButton*> made;
    for (const auto& button : buttons) {
        KestroAsyncButton* shown = PrinterSettingsParts::actionButton(button.label, button.icon, button.objectName,
                                                                      button.variant, 44, actions);
        shown->setOnPressed(button.action);
        wrap->addWidget(shown);
        made.append(shown);
    }
    // Positions in the table: 0 is "Saved", 1 is "Save Printer" and 4 is "Test Print". The mid(0,
    // 4) below takes 0 to 3, so "Test Print" is left out.
    _savedButton = made[0];
    _saveButton = made[1];
    _testPrintButton = made[4];
    // A test slip shows its own spinner; the others wait disabled.
    _busyButtons = made.mid(0, 4);
    return actions;
}

// Asks the controller and not _printer.isSaved, because the copy does not change after a save or
// removal.
void DiscoveredPrinterCard::_render()
{
    const bool isBusy = _controller->isBusy(_printer);
    const bool isSaved = _controller->isSaved(_printer);
    // "Saved" and "Save Printer" take turns in the same row. The hidden one is still enabled or
    // disabled with the rest, so it is right when it appears.
    _savedButton->setVisible(isSaved);
    _saveButton->setVisible(!isSaved);
    for (KestroAsyncButton* button : _busyButtons) {
        button->setEnabled(!isBusy);
    }
    _testPrintButton->setLoading(isBusy);
}

QCoro::Task<> DiscoveredPrinterCard::_save()
{
    // The notice needs a widget to appear over and the clock, both after the save has ended; the
    // QPointer covers a card destroyed by then.
    return SuccessNotice::showAfter(QPointer<QWidget>(this), &_clock, _controller->savePrinter(_printer));
}

QCoro::Task<> DiscoveredPrinterCard::_remove()
{
    // Needs just the id, unlike saving, which passes the whole printer. No notice is asked for
    // here; the buttons trade places through _render.
    return _controller->removeSavedPrinter(_printer.id);
}
