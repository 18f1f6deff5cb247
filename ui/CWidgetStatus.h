#pragma once

#include "ICommStatus.h"
#include "ui_WidgetStatus.h"

#include <QWidget>

// The one-line status text of the toolbar. Every text replaces the last.
class CWidgetStatus : public QWidget, public Ui::WidgetStatus, public ICommStatus
{
    Q_OBJECT

public:
    explicit CWidgetStatus(QWidget *parent = nullptr);
    ~CWidgetStatus() override;

    QString text() const;

signals:
    // The status sink's operation: emitted, and shown by onTextChanged.
    void notifyTextChanged(QString text);

public slots:
    void onTextChanged(QString text);
};
