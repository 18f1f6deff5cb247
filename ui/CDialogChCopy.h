#pragma once

#include "IDISPWIDGET.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

// Copies all settings of one output to another: a source and a target
// among outputs 1 to 4, built from ":/forms/DialogChCopy.ui". The output
// chosen on one side is hidden on the other; OK copies only with both
// sides chosen, then closes.
class CDialogChCopy : public QDialog, public IDISPWIDGET
{
    Q_OBJECT

public:
    static constexpr int NumChannels = 4;

    explicit CDialogChCopy(QWidget *parent = nullptr);
    ~CDialogChCopy() override;

    CDialogChCopy(const CDialogChCopy &) = delete;
    CDialogChCopy &operator=(const CDialogChCopy &) = delete;

    int source() const { return m_source; }
    int target() const { return m_target; }
    QRadioButton *sourceRadio(int k) const { return m_srcRadios[k]; }
    QRadioButton *targetRadio(int k) const { return m_tagRadios[k]; }

    QPushButton *btnOk;
    QPushButton *btnCancel;

signals:
    // The observer's operations: emitted, and handled by onRefresh / onTimeOut.
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();
    void onSourceIndexChanged();
    void onTargetIndexChanged();
    void onChannelCopy();

private:
    void updateRadioVisibility();
    void choose(QRadioButton *const radios[NumChannels], int &chosen, int &other);

    QRadioButton *m_srcRadios[NumChannels];
    QRadioButton *m_tagRadios[NumChannels];
    int m_source;
    int m_target;
};
