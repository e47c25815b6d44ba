import QtQuick
import Pelko

// Tells the user something; closed with its one "Ok" button, without a value.
DialogCard {
    id: root
    modelType: "InfoDialogModel"
    property string buttonText // not shown: the button reads okCaption
    // The swap's wrong-password alert spells it "OK"; every other dialog "Ok".
    property string okCaption: "Ok"

    CVButtonWidget {
        objectName: "okButton"
        text: root.okCaption
        options: CVButtonOptions {
            height: 40; color: "transparent"; borderRadius: 12
            borderWidth: 1; borderColor: "transparent"; paddingLeft: 8; paddingRight: 8
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
        }
        action: function () { CVRouter.closeFor(root); }
    }
}
