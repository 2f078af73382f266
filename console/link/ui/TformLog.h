#pragma once

#include <QWidget>

// "Dados Recebidos/Enviados": the traffic with the terminals, for the operator and the
// service technician.
class TformLog : public QWidget {
    Q_OBJECT

public:
    explicit TformLog(QWidget *parent = nullptr);
};
