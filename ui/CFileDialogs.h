#pragma once

#include <QString>

#include <functional>

class QWidget;

// The program-file dialogs. Users get Qt's file dialogs; a test sets an
// answer that stands in for the user's choice (an empty path = cancelled),
// since a modal file dialog cannot be worked offscreen.
class CFileDialogs
{
public:
    enum class Kind { Open, Save };
    using Answer = std::function<QString(Kind kind, const QString &caption, const QString &filter)>;

    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter);
    // The name chosen always ends in "." + suffix, added to a name without
    // it before the dialog asks about replacing a file, so that the question
    // names the file really written.
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, const QString &suffix);

    // path with "." + suffix appended unless it already ends so.
    static QString withSuffix(const QString &path, const QString &suffix);

    // An empty answer gives the real dialogs back.
    static void setAnswer(Answer answer);

private:
    static Answer &answer();
};
