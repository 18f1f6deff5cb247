/*
 * Start-up steps around the main window. The application gets its icon and font first; a run then
 * builds the window, ties stop signals to its stop(), refreshes the observers, centres the window,
 * loads the style sheet, shows the window and runs the event loop. The window and its signal
 * watcher live in an inner block, so they are destroyed only after waitIdle.
 */
#include "CStartUp.h"

#include "CMainWindow.h"
#include "CStopSignals.h"
#include "CVR730K.h"
#include "CommandCode.h"
#include "IDEVICE.h"
#include "Resources.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QScreen>

const char *const CStartUp::StyleSheetPath = ":/stylesheet/stylesheet.txt";

void CStartUp::setUpApplication()
{
    QApplication::setWindowIcon(applicationIcon());
    // The fixed layout was made for an 8-point sans-serif dialog font;
    // "Arial" resolves to its metric twin Liberation Sans.
    QApplication::setFont(QFont(QStringLiteral("Arial"), 8));
}

void CStartUp::prepare(CMainWindow &window)
{
    // Every observer fills in from the device before the window is first shown.
    g_pSystem->m_pDevice->notifyRefresh(CommandCode::RefreshAll, 0, 0);
    centre(&window);
    loadStyleSheet(&window);
}

int CStartUp::runMainWindow(const std::function<void(CMainWindow &)> &shown)
{
    int code = 0;
    {
        CMainWindow window;
        // Declared after the window, the watcher is destroyed first, so a signal never reaches a
        // destroyed window.
        const CStopSignals stop([&window](int) { window.stop(); });
        prepare(window);
        window.show();
        if (shown)
            shown(window);
        code = QApplication::exec();
        // No protocol thread may still be running when the widgets go.
        g_pSystem->waitIdle();
    }
    return code;
}

QPoint CStartUp::centredPosition(const QSize &screen, const QSize &window)
{
    // A 1920 x 1080 screen and an 800 x 600 window give (560, 240).
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

void CStartUp::centre(QWidget *window)
{
    // With no screen at all the window stays where it is.
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect current = window->geometry();
    const QPoint at = centredPosition(screen->geometry().size(), current.size());
    window->setGeometry(at.x(), at.y(), current.width(), current.height());
}

bool CStartUp::loadStyleSheet(QWidget *widget, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    widget->setStyleSheet(QString::fromLatin1(file.readAll()));
    return true;
}
