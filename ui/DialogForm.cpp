/*
 * Opens the form file read-only and builds it with QUiLoader; a failed open returns null.
 */
#include "DialogForm.h"

#include <QFile>
#include <QUiLoader>
#include <QWidget>

QWidget *DialogForm::load(const QString &path, QWidget *parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    return loader.load(&file, parent);
}
