#pragma once

#include "IDEVICE.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

// Whole-file reads and writes for the file tests.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// True when dev lets a program file be opened, so none is held open. The
// probe file is made (416 zero bytes) when it does not exist.
inline bool noProgramFileOpen(IDEVICE *dev, const QString &probePath)
{
    if (!QFile::exists(probePath) && !writeFile(probePath, QByteArray(416, 0)))
        return false;
    const std::wstring name = probePath.toStdWString();
    if (!dev->openProgFile(name.c_str(), 0))
        return false;
    dev->closeProgFile();
    return true;
}
