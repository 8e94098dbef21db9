/*
 * Asks the cashier the ticket panel's two questions, which table to assign and whether to detach
 * the ticket, and returns the answer to a waiting coroutine. Each static `show` creates a dialog
 * and awaits its route; the buttons call `_close`, which completes that route through
 * `completeRoute` and so resumes `show`. A dialog dismissed without a button gives no value, which
 * the table dialog passes on and the detach dialog reads as "no". The dialogs change no cart data
 * themselves: the caller acts on the answer.
 */
#include "pos/presentation/screens/register/cart_panel_dialogs.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "ui/dialog_route.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int dialogWidth = 380;

// Installs the dialog's only layout, so it runs once per dialog, before anything is added. Callers
// add their rows below the heading it places.
QVBoxLayout* dialogColumn(QWidget* dialog, const QString& title)
{
    dialog->setFixedWidth(dialogWidth);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);
    auto* heading = new ThemedLabel(title, AppTypography::titleMedium(), &KestroColorsExtension::textPrimary, dialog);
    heading->setWordWrap(true);
    column->addWidget(heading);
    return column;
}

// The object name is the button's stable handle, apart from the label the cashier reads.
KestroAsyncButton* dialogButton(QWidget* dialog, const QString& objectName, const QString& label,
                                KestroButtonVariant variant)
{
    auto* button = new KestroAsyncButton(label, dialog);
    button->setObjectName(objectName);
    button->setVariant(variant);
    return button;
}

void onTap(KestroAsyncButton* button, std::function<void()> action)
{
    button->setOnTap(std::move(action));
}

void completeRoute(QWidget* content, std::any value)
{
    // A close that arrives when the content has no route, or is no longer mounted, is dropped. The
    // value's type has to match the one `show` awaits: TableChoice for the table, bool for
    // detaching.
    if (Route* route = Route::of(content); route != nullptr && Route::isMounted(content)) {
        route->complete(std::move(value));
    }
}

} // namespace

// The field is created in the initialiser list and gets its place in the column later, once
// `dialogColumn` has made it. No current table leaves the field empty and the placeholder visible.
TableNumberDialog::TableNumberDialog(const std::optional<QString>& current, QWidget* parent)
    : KestroDialogFrame(parent)
    , _field(new KestroTextField(this))
{
    setObjectName(QStringLiteral("tableNumberDialog"));
    QVBoxLayout* column = dialogColumn(this, QStringLiteral("Assign Dining Table"));
    _field->setObjectName(QStringLiteral("tableNumberField"));
    _field->setLabel(QStringLiteral("Table Number"));
    _field->setPlaceholder(QStringLiteral("e.g. 04"));
    _field->setKeyboardType(KestroTextField::KeyboardType::number);
    _field->setText(current.value_or(QString()));
    column->addWidget(_field);
    auto* buttons = new QHBoxLayout();
    auto* clear =
        dialogButton(this, QStringLiteral("tableNumberClear"), QStringLiteral("Clear"), KestroButtonVariant::outline);
    auto* save = dialogButton(this, QStringLiteral("tableNumberSave"), QStringLiteral("Save Table"),
                              KestroButtonVariant::primary);
    buttons->addWidget(clear);
    buttons->addWidget(save, 1);
    column->addLayout(buttons);
    // `isCleared` tells "Clear" from a blank text that was saved; the text is ignored then.
    onTap(clear, [this] { _close({true, QString()}); });
    onTap(save, [this] { _close({false, _field->text()}); });
    // Submitting from the keyboard closes with the same choice as "Save Table".
    connect(_field, &KestroTextField::submitted, this, [this] { _close({false, _field->text()}); });
    // Waits for the event loop, since the dialog is not on screen while its constructor runs. The
    // line edit is the timer's receiver, so nothing fires if it is destroyed first. The empty
    // qOverload picks the `setFocus` without a focus reason.
    QTimer::singleShot(0, _field->lineEdit(), qOverload<>(&QWidget::setFocus));
}

// `current` is taken by value, so the coroutine keeps its own copy however long the dialog stays
// open.
QCoro::Task<std::optional<TableChoice>> TableNumberDialog::show(QWidget* context, std::optional<QString> current)
{
    auto* dialog = new TableNumberDialog(current);
    co_return co_await showDialog<TableChoice>(context, dialog);
}

void TableNumberDialog::_close(TableChoice choice)
{
    completeRoute(this, choice);
}

// The text comes from `message`, which is static, so the wording can be had without building a
// dialog.
DetachTicketDialog::DetachTicketDialog(std::optional<qint64> orderId, QWidget* parent)
    : KestroDialogFrame(parent)
{
    setObjectName(QStringLiteral("detachTicketDialog"));
    QVBoxLayout* column = dialogColumn(this, QStringLiteral("Detach Ticket from Register?"));
    auto* text =
        new ThemedLabel(message(orderId), AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, this);
    text->setObjectName(QStringLiteral("detachTicketMessage"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout();
    auto* cancel = dialogButton(this, QStringLiteral("detachTicketCancel"), QStringLiteral("Cancel"),
                                KestroButtonVariant::outline);
    auto* detach = dialogButton(this, QStringLiteral("detachTicketConfirm"), QStringLiteral("Detach Ticket"),
                                KestroButtonVariant::warning);
    buttons->addWidget(cancel);
    buttons->addWidget(detach, 1);
    column->addLayout(buttons);
    onTap(cancel, [this] { _close(false); });
    onTap(detach, [this] { _close(true); });
}

// Order 128 reads "Order #128 will remain active..."; without an id the number is left out.
QString DetachTicketDialog::message(std::optional<qint64> orderId)
{
    return QStringLiteral("Order #") + (orderId ? QString::number(*orderId) : QString())
        + QStringLiteral(" will remain active and open in the Orders hub. You can recall it anytime to add more rounds "
                         "or settle payment.");
}

QCoro::Task<bool> DetachTicketDialog::show(QWidget* context, std::optional<qint64> orderId)
{
    auto* dialog = new DetachTicketDialog(orderId);
    const std::optional<bool> detached = co_await showDialog<bool>(context, dialog);
    // Dismissing the dialog counts as Cancel, so the ticket is detached only on an explicit tap.
    co_return detached.value_or(false);
}

void DetachTicketDialog::_close(bool isDetached)
{
    completeRoute(this, isDetached);
}
