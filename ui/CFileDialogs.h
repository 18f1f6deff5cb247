#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

// The program-file dialogs: Qt's file dialogs, which on most desktops are
// the desktop's own. A test sets an answer that stands in for the user's
// choice (an empty path = cancelled), since a modal file dialog cannot be
// worked offscreen, or a runner that stands in for the desktop's dialog.
class CFileDialogs
{
public:
    enum class Kind { Open, Save };
    using Answer = std::function<QString(Kind kind, const QString &caption, const QString &filter)>;
    // Shows the dialog, set up as it is, and returns its result.
    using Runner = std::function<int(QFileDialog &dialog)>;

    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter);
    // The name chosen always ends in "." + suffix. Neither Qt's dialog nor
    // the desktop's asks about replacing a file: once the dialog has closed,
    // one question names the file really written, and No brings the dialog
    // back, the name typed still in it.
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, const QString &suffix);

    // path with "." + suffix appended unless it already ends so.
    static QString withSuffix(const QString &path, const QString &suffix);

    // An empty answer gives the real dialogs back.
    static void setAnswer(Answer answer);
    // An empty runner shows the dialog with exec().
    static void setRunner(Runner runner);

private:
    static Answer &answer();
    static Runner &runner();
    static int run(QFileDialog &dialog);
};
