#pragma once

#include "CDialogMessage.h"

#include <QApplication>
#include <QFileDialog>
#include <QList>
#include <QTimer>

// Answers the modal dialogs the application opens, from inside their own
// event loop: a message dialog is recorded and closed; a file dialog gets
// the prepared file name, or is cancelled when there is none.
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

    ModalWatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this]() { poll(); });
        m_timer.start();
    }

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
        }
    }

    QTimer m_timer;
};
