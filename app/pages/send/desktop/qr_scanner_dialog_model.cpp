/*
 * Turns the first scanned text into the application state's scanned code, decoded against the
 * supported chains, and marks the dialog as closing.
 */
#include "pages/send/desktop/qr_scanner_dialog_model.h"

#include "app_state.h"
#include "corvane/custom_functions/payment_codes.h"
#include "pages/send/desktop/send_desktop_services.h"

void QrScannerDialogModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
    connect(SendDesktopServices::current().appState(), &CVAppState::changed, this, &CorvaneModel::refresh);
    emit changed();
}

bool QrScannerDialogModel::takeCode(const QString &text)
{
    if (m_closing)
        return false;
    // Set before the state is written, so a second report returns false and keeps the stored code.
    m_closing = true;
    CVAppState *state = SendDesktopServices::current().appState();
    const QList<ChainDataStructPtr> chains = state->supportedChains();
    state->setScannedQr(std::make_shared<QrStruct>(decodeQr(text, chains)));
    refresh();
    return true;
}
