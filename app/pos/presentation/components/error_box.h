#pragma once

#include <QWidget>

class ThemedLabel;

// A failure told in a tinted box: an error mark and the message, in the
// danger colours of the theme in force. Hidden while there is no message.
// The mark is the error icon unless the screen names another.
class ErrorBox : public QWidget {
    Q_OBJECT

public:
    explicit ErrorBox(QWidget* parent = nullptr, const QString& icon = QStringLiteral("error_outline"));

    // Empty hides the box.
    void setMessage(const QString& message);
    // Keeps the box's place while it is hidden, as high as two lines of its
    // message, so that a failure shown or cleared moves nothing around it.
    void keepPlace();
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _icon;
    ThemedLabel* _text;
};
