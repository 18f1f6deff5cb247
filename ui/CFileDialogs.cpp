#include "CFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// A save dialog that asks about replacing the file really written: a name
// of another kind gets the suffix before the question, not after it.
class SaveDialog : public QFileDialog
{
public:
    SaveDialog(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
               const QString &suffix)
        : QFileDialog(parent, caption, dir, filter), m_suffix(suffix)
    {
        setAcceptMode(QFileDialog::AcceptSave);
        // A name without any suffix gets it from the dialog itself.
        setDefaultSuffix(suffix);
    }

    QString chosen() const { return m_chosen.isEmpty() ? selectedFiles().value(0) : m_chosen; }

    void accept() override
    {
        const QString name = selectedFiles().value(0);
        const QString target = CFileDialogs::withSuffix(name, m_suffix);
        if (name.isEmpty() || target == name || QFileInfo(name).isDir()) {
            QFileDialog::accept();
            return;
        }
        const QFileInfo info(target);
        if (info.isDir()) {
            setDirectory(info.absoluteFilePath());
            return;
        }
        if (info.exists()
            && QMessageBox::warning(this, windowTitle(),
                                    QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                        .arg(info.fileName()),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes)
            return;
        m_chosen = target;
        QDialog::accept();
    }

private:
    const QString m_suffix;
    QString m_chosen;
};

} // namespace

CFileDialogs::Answer &CFileDialogs::answer()
{
    static Answer instance;
    return instance;
}

void CFileDialogs::setAnswer(Answer a) { answer() = std::move(a); }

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
    QString chosen;
    if (answer()) {
        chosen = answer()(Kind::Save, caption, filter);
    } else {
        SaveDialog dialog(parent, caption, dir, filter, suffix);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.chosen();
    }
    return withSuffix(chosen, suffix);
}

QString CFileDialogs::withSuffix(const QString &path, const QString &suffix)
{
    const QString ending = QLatin1Char('.') + suffix;
    if (path.isEmpty() || path.endsWith(ending, Qt::CaseInsensitive))
        return path;
    return path + ending;
}
