import QtQuick
import Pelko

// Offers biometric unlock for the wallet being set up.
CorvaneView {
    id: root
    objectName: "enableBiometrics"
    modelType: "EnableBiometricsModel"
    readonly property EnableBiometricsModel eb: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 400
    readonly property real inner: CVUtil.isWide(windowWidth) ? 24 : 16
    width: Math.min(400, windowWidth - 32)
    height: col.implicitHeight + 2 * inner
    implicitWidth: width
    implicitHeight: height

    Rectangle { anchors.fill: parent; radius: 12; color: CorvaneTheme.primaryBackground }
    Column {
        id: col
        x: root.inner
        y: root.inner
        width: root.width - 2 * root.inner
        spacing: 16
        WrapWithModel {
            width: col.width
            model: root.eb ? root.eb.topBarModel : null
            TopBarWidget {
                width: col.width
                title: "Biometric authentication"
                rightIcon: 0xF00D
                rightIconColor: CorvaneTheme.primaryText
                rightAction: function () { CVRouter.closeFor(root); }
            }
        }
        CVIcon { anchors.horizontalCenter: parent.horizontalCenter; glyph: 0xE90D; size: 120; color: CorvaneTheme.primary }
        CVText {
            width: col.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Use your device's biometric authentication method to easily unlock and access your wallet's data."
            style: CorvaneTheme.bodyMedium
        }
        CVButtonWidget {
            id: enableButton
            objectName: "enableBiometricsButton"
            width: col.width
            text: "Enable biometric auth"
            action: function () { root.eb.enable(root); }
            options: CVButtonOptions {
                height: 48; width: enableButton.width; borderRadius: 24
                color: CorvaneTheme.primary
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
        }
    }
}
