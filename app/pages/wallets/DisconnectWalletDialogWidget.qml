import QtQuick
import Pelko

// The disconnect confirmation in a 432-wide desktop panel; the panel's model owns the
// confirmation's model.
CorvaneView {
    id: root
    objectName: "disconnectDialog"
    modelType: "DisconnectWalletDialogModel"
    readonly property DisconnectWalletDialogModel panel: model
    width: 432
    height: wrap.implicitHeight
    implicitWidth: width
    implicitHeight: height

    WrapWithModel {
        id: wrap
        width: root.width
        model: root.panel ? root.panel.disconnectWalletAlertModel : null
        DisconnectWalletAlertWidget {
            width: root.width
            // A free-standing panel: rounded all round, not a sheet sitting on the window's edge.
            roundedBottom: true
        }
    }
}
