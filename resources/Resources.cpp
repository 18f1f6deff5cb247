#include "Resources.h"

#include <QIcon>

// The registration functions live outside any namespace, as Q_INIT_RESOURCE needs.
static void registerTrees()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(artwork);
}

void initResources()
{
    registerTrees();
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/images/appicon_%1.png").arg(size), QSize(size, size));
    return icon;
}
