#pragma once

#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"

class CVAppState;

// The camera dialog of the scan action: the first code it reads becomes the state's scanned
// payment code, then the dialog closes. Later reports (the camera may answer once more while the
// dialog leaves) change nothing.
class QrScannerDialogModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by QrScannerDialogWidget")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY changed)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)

public:
    Q_INVOKABLE explicit QrScannerDialogModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    TopBarModel *topBarModel() const { return m_topBar; }
    bool closing() const { return m_closing; }

    // Decodes the code into the state's scanned code (no notification); true for the first
    // report only: the view then closes.
    Q_INVOKABLE bool takeCode(const QString &text);

    void initState(QObject *context) override;

private:
    TopBarModel *m_topBar = nullptr;
    bool m_closing = false;
};
