#pragma once

#include "CDialogMessage.h"

#include <QApplication>
#include <QFileDialog>
#include <QList>
#include <QTimer>

#include <functional>

// Answers the modal dialogs the application opens, from inside their own
// event loop: a message dialog is recorded and closed; a file dialog gets
// the prepared file name, or is cancelled when there is none. Any other
// modal widget goes to answerOther (for a test's own dialogs), and a dialog
// that leaves unanswered to onOther.
class ModalWatcher : public QObject
{
public:
    struct Message
    {
        int type;
        QString text;
    };

    QList<Message> messages;
    QStringList fileDialogTitles;
    QString fileAnswer;
    std::function<void(QWidget *)> onOther;

    ModalWatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this]() { poll(); });
        m_timer.start();
    }
    ~ModalWatcher() override = default;

    QStringList messageTexts() const
    {
        QStringList out;
        for (const Message &m : messages)
            out.append(m.text);
        return out;
    }

protected:
    // True when the widget was answered.
    virtual bool answerOther(QWidget *) { return false; }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (auto *msg = dynamic_cast<CDialogMessage *>(w)) {
            messages.append({msg->type(), msg->text()});
            msg->reject();
        } else if (auto *files = qobject_cast<QFileDialog *>(w)) {
            fileDialogTitles.append(files->windowTitle());
            if (fileAnswer.isEmpty()) {
                files->reject();
            } else {
                files->selectFile(fileAnswer);
                static_cast<QDialog *>(files)->accept();
            }
        } else if (!answerOther(w) && onOther && qobject_cast<QDialog *>(w)) {
            onOther(w);
        }
    }

    QTimer m_timer;
};
