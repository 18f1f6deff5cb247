#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>

class CMainWindow;
class QWidget;

// The steps of start-up between building the main window and showing it,
// shared by main, the tests and the start-up benchmark.
class CStartUp
{
public:
    static const char *const StyleSheetPath;

    // Window icon and default font; needs the QApplication.
    static void setUpApplication();

    // Refresh all observers, centre the window, load the style sheet.
    static void prepare(CMainWindow &window);

    // Builds, prepares and shows the main window, then runs the event loop
    // until the application ends and returns its exit code. A stop signal
    // (CStopSignals) dismisses open dialogs and closes the window as the
    // user does. `shown` runs once the window is shown.
    static int runMainWindow(const std::function<void(CMainWindow &)> &shown = {});

    // Top-left corner that centres window on a screen of the given size
    // (halves truncated toward zero, no screen origin added).
    static QPoint centredPosition(const QSize &screen, const QSize &window);
    static void centre(QWidget *window);

    // Sets the file's text (Latin-1) as the widget's style sheet; false,
    // leaving the widget as it was, when the file does not open.
    static bool loadStyleSheet(QWidget *widget, const QString &path = QString::fromLatin1(StyleSheetPath));
};
