import QtQuick
import Pelko

// The phone page of the keystore import: the header and the form below it.
CVPage {
    id: page
    objectName: "setupKeystorePage"
    modelType: "SetupKeystoreModel"
    readonly property SetupKeystoreModel sk: model
    readonly property real columnWidth: Math.min(500, width - 32)
    onFirstFrame: sk.start()

    WrapWithModel {
        id: header
        y: page.sk ? page.sk.pageTopMargin() : 0
        width: page.columnWidth
        anchors.horizontalCenter: parent.horizontalCenter
        model: page.sk ? page.sk.topBarModel : null
        onUpdate: page.refresh()
        TopBarWidget {
            objectName: "topBar"
            width: page.columnWidth
            title: "Upload keystore file"
            leftIcon: 0xF053
            leftAction: function () { CVRouter.safePop(); }
        }
    }
    WrapWithModel {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        width: page.columnWidth
        anchors.horizontalCenter: parent.horizontalCenter
        model: page.sk ? page.sk.importKeystoreModel : null
        onUpdate: page.refresh()
        ImportKeystoreWidget {}
    }
}
