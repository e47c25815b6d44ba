import QtQuick
import Pelko

// The notice shown before the cloud copy is turned back on; its "Ok" answers true, so that
// tapping it away is told apart from agreeing.
DialogCard {
    id: root
    objectName: "syncNotice"
    // Its message is longer than a confirm dialog's: the card grows to show it whole.
    fitsMessage: true
    title: "Data synchronization"
    message: "Your contacts and configurations are stored encrypted so that you can use them across multiple devices. You can turn this off on settings."

    CVButtonWidget {
        objectName: "okButton"
        text: "Ok"
        options: CVButtonOptions {
            height: 40; color: "transparent"; borderRadius: 12
            borderWidth: 1; borderColor: "transparent"; paddingLeft: 8; paddingRight: 8
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
        }
        action: function () { CVRouter.closeFor(root, true); }
    }
}
