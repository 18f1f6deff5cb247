#pragma once

#include <QDialog>
#include <QString>

class QImage;
class QLabel;
class QPushButton;

// Which icon the message dialog paints.
namespace MessageType {
enum Type { Info = 0, Ok = 1, Alert = 2, Error = 3 };
}

// The program's own modal message box: a fixed 400 x 200 dialog built from
// ":/forms/DialogMessage.ui", with a text, a Close button and one of four
// icons painted at its left. Create it, set type and text, exec() it.
class CDialogMessage : public QDialog
{
public:
    explicit CDialogMessage(QWidget *parent = nullptr);
    ~CDialogMessage() override;

    CDialogMessage(const CDialogMessage &) = delete;
    CDialogMessage &operator=(const CDialogMessage &) = delete;

    // A MessageType; any other value paints no icon.
    void setType(int type);
    int type() const;
    void setText(const QString &text);
    QString text() const;

    // Runs a message of the given type and text modally over parent.
    static void run(QWidget *parent, int type, const QString &text);

    static constexpr int IconX = 10;
    static constexpr int IconY = 30;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_type;
    QLabel *lblText;
    QPushButton *btnOk;
    QPushButton *btnClose;
    QImage *m_images[4];
};
