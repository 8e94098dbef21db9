#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;

// The labelled input of forms: an optional caption, a filled rounded box holding
// the input (with optional prefix icon, prefix text and trailing control), and an
// optional error under it. The text lives in the field's line edit, which callers
// read, fill and focus directly.
class KestroTextField : public QWidget {
    Q_OBJECT

public:
    enum class KeyboardType { text, number, decimalNumber };

    explicit KestroTextField(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const;
    QString text() const;
    void setText(const QString& text);

    void setLabel(std::optional<QString> label);
    void setHint(std::optional<QString> hint);
    // Shown instead of the hint when both are given.
    void setPlaceholder(std::optional<QString> placeholder);
    void setPrefixIcon(QIcon icon);
    // Fixed text before the entered text, e.g. "Rs. ".
    void setPrefixText(std::optional<QString> prefixText);
    // A control at the end of the box (a show-password button, say); the field
    // takes ownership. Null removes it.
    void setSuffix(QWidget* suffix);
    // Every character shows as "•".
    void setObscureText(bool obscure);
    void setKeyboardType(KeyboardType type);
    // Present: shown under the box, whose border turns to the danger colour.
    void setErrorText(std::optional<QString> errorText);
    std::optional<QString> errorText() const;

signals:
    void textChanged(const QString& text);
    // Enter in the input; the text is read from the field.
    void submitted();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _applyTypography();
    void _updatePlaceholder();

    QLabel* _label;
    QFrame* _box;
    QHBoxLayout* _boxLayout;
    QLabel* _prefixIcon;
    QLabel* _prefixText;
    QLineEdit* _input;
    QWidget* _suffix = nullptr;
    QLabel* _error;
    QIcon _prefixIconSource;
    std::optional<QString> _hint;
    std::optional<QString> _placeholder;
    std::optional<QString> _errorText;
};
