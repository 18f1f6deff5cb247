/*
 * Wraps Qt's open and save dialogs so that a test can replace the user's choice with an answer, or
 * replace exec() with a runner; both are function objects held in function-local statics shared by
 * every call. The save path loops: it shows a dialog, appends the suffix, steps into a folder of
 * the chosen name, and asks its own overwrite question. A No opens the dialog again in the file's
 * folder with the typed name kept.
 */
#include "CFileDialogs.h"

#include "CStopSignals.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

CFileDialogs::Answer &CFileDialogs::answer()
{
    // Created on first use and shared by all later calls, as is the runner below.
    static Answer instance;
    return instance;
}

CFileDialogs::Runner &CFileDialogs::runner()
{
    static Runner instance;
    return instance;
}

void CFileDialogs::setAnswer(Answer a) { answer() = std::move(a); }
void CFileDialogs::setRunner(Runner r) { runner() = std::move(r); }

// With no runner set the dialog runs modally with exec().
int CFileDialogs::run(QFileDialog &dialog) { return runner() ? runner()(dialog) : dialog.exec(); }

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
    if (answer())
        return withSuffix(answer()(Kind::Save, caption, filter), suffix);

    QString folder = dir;
    QString typed;
    for (;;) {
        QFileDialog dialog(parent, caption, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name without any suffix gets it from the dialog itself.
        dialog.setDefaultSuffix(suffix);
        // The desktop's dialog would ask about the name typed ("c.txt"),
        // not about the file written ("c.txt.pro"): the question is ours.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!typed.isEmpty())
            dialog.selectFile(typed);
        if (run(dialog) != QDialog::Accepted)
            return QString();
        const QString name = dialog.selectedFiles().value(0);
        if (name.isEmpty())
            return QString();
        // "c.txt" becomes "c.txt.pro", and "c.PRO" stays as it is, so the checks below look at the
        // file that is really written.
        const QFileInfo info(withSuffix(name, suffix));
        if (info.isDir()) {
            // A folder of that name: the dialog opens in it.
            folder = info.absoluteFilePath();
            typed.clear();
            continue;
        }
        // A name that does not exist yet is returned without any question.
        if (!info.exists())
            return info.filePath();
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            parent, caption,
            QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return info.filePath();
        // Dismissed by a stop signal rather than answered: nothing saved.
        if (CStopSignals::received())
            return QString();
        // The next round opens in the file's folder with the typed name still in it.
        folder = info.absolutePath();
        typed = QFileInfo(name).fileName();
    }
}

QString CFileDialogs::withSuffix(const QString &path, const QString &suffix)
{
    const QString ending = QLatin1Char('.') + suffix;
    // An empty path stays empty, so a cancel never turns into a bare ".pro".
    if (path.isEmpty() || path.endsWith(ending, Qt::CaseInsensitive))
        return path;
    return path + ending;
}
