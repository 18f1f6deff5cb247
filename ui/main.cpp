#include "CStartUp.h"
#include "CStopSignals.h"
#include "CVR730K.h"
#include "Resources.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Before any port opens: from here on Ctrl+C, kill and a logout end the
    // application as closing its window does, line and lock file released.
    CStopSignals::install();
    initResources();
    // The root scans the serial ports; it needs no application object.
    g_pSystem = new CVR730K;

    QApplication app(argc, argv);
    CStartUp::setUpApplication();
    return CStartUp::runMainWindow();
}
