import QtQuick
import Pelko

// Asks a question: the right-hand button in the primary colour answers true, the left-hand grey
// one answers false, whatever their captions say. The answer closes the router's dialog that holds
// it, and is told through `answered` where something else holds it.
DialogCard {
    id: root
    modelType: "ConfirmDialogModel"
    property string primaryButtonText
    property string secondaryButtonText
    signal answered(bool yes)

    CVButtonWidget {
        objectName: "secondaryButton"
        text: root.secondaryButtonText.length > 0 ? root.secondaryButtonText : "Cancel"
        options: CVButtonOptions {
            width: 80; height: 40; color: "transparent"; borderRadius: 12
            borderWidth: 1; borderColor: "transparent"; paddingLeft: 4; paddingRight: 4
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.secondaryText })
        }
        action: function () { root.answered(false); CVRouter.closeFor(root, false); }
    }
    CVButtonWidget {
        objectName: "primaryButton"
        text: root.primaryButtonText.length > 0 ? root.primaryButtonText : "Confirm"
        options: CVButtonOptions {
            width: 80; height: 40; color: "transparent"; borderRadius: 12
            borderWidth: 1; borderColor: "transparent"; paddingLeft: 4; paddingRight: 4
            textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: CorvaneTheme.primary })
        }
        action: function () { root.answered(true); CVRouter.closeFor(root, true); }
    }
}
