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
                                      const QString &filter, const QString &suffix)
{
    QString chosen;
    if (answer()) {
        chosen = answer()(Kind::Save, caption, filter);
    } else {
        QFileDialog dialog(parent, caption, dir, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles().value(0);
    }
    return withSuffix(chosen, suffix);
}

QString CFileDialogs::withSuffix(const QString &path, const QString &suffix)
{
    const QString ending = QLatin1Char('.') + suffix;
    if (path.isEmpty() || path.endsWith(ending, Qt::CaseInsensitive))
        return path;
    return path + ending;
}
