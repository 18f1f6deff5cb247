/*
 * Routes notifyTextChanged to onTextChanged, which replaces the label's text; text() reads the
 * label back.
 */
#include "CWidgetStatus.h"

CWidgetStatus::CWidgetStatus(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    connect(this, &CWidgetStatus::notifyTextChanged, this, &CWidgetStatus::onTextChanged);
}

CWidgetStatus::~CWidgetStatus() = default;

QString CWidgetStatus::text() const { return lblStatus->text(); }

void CWidgetStatus::onTextChanged(QString text) { lblStatus->setText(text); }
