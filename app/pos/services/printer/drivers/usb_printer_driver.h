#pragma once

#include "pos/services/printer/drivers/macos_usb_printer_adapter.h"
#include "pos/services/printer/drivers/printer_transport_adapter.h"

#include <optional>

// USB printers through the platform's print service. The port and time-out of
// connect are not used; a send without a connect reaches the last address
// again.
class UsbPrinterDriver : public PrinterTransportAdapter {
public:
    explicit UsbPrinterDriver(UsbPrintSettings settings = {});

    // Remembers the address; answers what the adapter answers.
    QCoro::Task<bool> connect(QString address, int port,
                              std::chrono::milliseconds timeout = defaultConnectTimeout) override;
    QCoro::Task<> sendBytes(QByteArray bytes) override;
    QCoro::Task<> disconnect() override;
    bool isConnected() const override;
    QString transportName() const override;

    QCoro::Task<QList<ListedUsbPrinter>> getUsbPrinters() const;

private:
    QCoro::Task<> _reconnect();

    MacOSUsbPrinterAdapter _adapter;
    std::optional<QString> _lastAddress; // kept by disconnect
};
