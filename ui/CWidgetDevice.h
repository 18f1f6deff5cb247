#pragma once

#include "IDISPWIDGET.h"
#include "QTypedValueFilter.h"
#include "QUserEventFilter.h"
#include "ui_WidgetDevice.h"

#include <QWidget>

#include <functional>

class QKeyEvent;

// The one page of the main window: creates the panels in the order in
// which they are to hear from the device, registers itself last, blocks
// user input while a search or job runs, confirms a typed value when
// another of its controls is clicked and watches for the Ctrl key sequence
// of the logo dialog.
class CWidgetDevice : public QWidget, public Ui::WidgetDevice, public IDISPWIDGET
{
public:
    explicit CWidgetDevice(QWidget *parent = nullptr);
    ~CWidgetDevice() override;

    CWidgetDevice(const CWidgetDevice &) = delete;
    CWidgetDevice &operator=(const CWidgetDevice &) = delete;

    void notifyRefresh(int cmd, int arg1, int arg2) override;
    void notifyTimeOut() override;
    // 0 blocks user input on every widget of the page, anything else lets it through.
    void notifyEnable(int enable) override;

    bool isInputBlocked() const;

    // What the panels still keep for the tick goes to the device now: a
    // value typed in a box and not yet confirmed is taken first, then the
    // graph's drags, the output panels and the input strips follow.
    void writeAllWaiting();

    // Runs the logo dialog modally with the page as parent.
    using LogoDialogRunner = std::function<void(QWidget *parent)>;
    void setLogoDialogRunner(LogoDialogRunner runner);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    char m_keyBuffer[6];
    int m_keyPos;
    QUserEventFilter m_inputFilter;
    QTypedValueFilter m_typedValueFilter{this};
    bool m_inputBlocked = false;
    LogoDialogRunner m_logoDialog;
};
