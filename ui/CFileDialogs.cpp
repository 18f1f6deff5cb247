#include "CFileDialogs.h"

#include <QFileDialog>

CFileDialogs::Answer &CFileDialogs::answer()
{
    static Answer instance;
    return instance;
}

void CFileDialogs::setAnswer(Answer a) { answer() = std::move(a); }

QString CFileDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    if (answer())
        return answer()(Kind::Open, caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString CFileDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    if (answer())
        return answer()(Kind::Save, caption, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}
