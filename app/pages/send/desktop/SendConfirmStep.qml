import QtQuick
import Pelko

// The confirmation step of the send dialog: the shared confirmation, whose model the dialog
// prepares for each entry into the step.
WrapWithModel {
    id: root
    property SendDialogModel dialog
    model: dialog ? dialog.transactionInfoModel : null
    TransactionInfoWidget {
        id: info
        objectName: "sendConfirmation"
        width: root.width
        height: root.height
    }
}
