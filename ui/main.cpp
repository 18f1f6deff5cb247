#include "CMainWindow.h"
#include "CStartUp.h"
#include "CVR730K.h"
#include "Resources.h"

#include <QApplication>

int main(int argc, char **argv)
{
    initResources();
    // The root scans the serial ports; it needs no application object.
    g_pSystem = new CVR730K;

    QApplication app(argc, argv);
    CStartUp::setUpApplication();
    int code = 0;
    {
        CMainWindow window;
        CStartUp::prepare(window);
        window.show();
        code = app.exec();
        // No protocol thread may still be running when the widgets go.
        g_pSystem->waitIdle();
    }
    return code;
}
