import QtQuick
import Pelko

// Asks for the wallet's password before a sensitive operation; stores it unchecked as the
// temporary password, then closes its route (popOnConfirm) or hands back to its host.
CorvaneView {
    id: root
    objectName: "confirmPassword"
    modelType: "ConfirmPasswordModel"
    property var backCallback: undefined
    property string buttonText
    property string description
    property var confirmCallback: undefined
    property bool popOnConfirm: true
    property int requestId: 0
    // As a dialog of its own: the share of the window's width; 0 inside a host that sizes it.
    property real widthFactor: 0.94
    readonly property ConfirmPasswordModel cp: model
    readonly property real windowWidth: Window.width > 0 ? Window.width : 390
    readonly property real side: CVUtil.isWide(windowWidth) ? 24 : 16
    readonly property real topMargin: cp ? cp.pageTopMargin : 4
    width: widthFactor > 0 ? windowWidth * widthFactor : (parent ? parent.width : 390)
    height: card.implicitHeight
    implicitWidth: width
    implicitHeight: height
    // Inside a frame that hands its model down, the model arrives after completion.
    Component.onCompleted: if (cp) cp.takeRequest(requestId)
    onCpChanged: if (cp) cp.takeRequest(requestId)
    onFirstFrame: {
        if (!cp)
            return;
        cp.passwordFocusNode.requestFocus();
        cp.biometricStart().then(function (stored) { if (stored) root.proceed(); });
    }

    function proceed() {
        if (popOnConfirm) {
            CVRouter.closeFor(root);
            return undefined;
        }
        return typeof confirmCallback === "function" ? confirmCallback() : cp.runOnConfirm();
    }
    function confirm() {
        if (!cp || cp.isLoading)
            return undefined;
        cp.setLoading(true);
        cp.storePassword();
        let r;
        try { r = proceed(); } catch (e) { console.warn("Confirm failed:", e); }
        if (r && typeof r.then === "function")
            return r.then(function () { if (root.cp) root.cp.setLoading(false); });
        cp.setLoading(false);
        return undefined;
    }
    function back() {
        if (popOnConfirm) {
            CVRouter.closeFor(root);
            return;
        }
        if (typeof backCallback === "function")
            backCallback();
        else if (cp)
            cp.runOnBack();
    }

    Rectangle {
        id: card
        width: root.width
        implicitHeight: column.implicitHeight + root.topMargin + 32
        radius: 16
        color: CorvaneTheme.primaryBackground

        Column {
            id: column
            x: root.side
            y: root.topMargin + 8
            width: card.width - 2 * root.side
            spacing: 16
            WrapWithModel {
                width: column.width
                model: root.cp ? root.cp.topBarModel : null
                onUpdate: root.refresh()
                TopBarWidget {
                    objectName: "confirmTopBar"
                    width: column.width
                    title: "Enter password"
                    leftIcon: 0xF053
                    leftAction: function () { root.back(); }
                }
            }
            CVText {
                objectName: "confirmDescription"
                width: Math.min(350, column.width)
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.description.length > 0 ? root.description : "Enter your password to proceed with the transaction."
                style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
            }
            PasswordField {
                objectName: "confirmPasswordField"
                width: column.width
                controller: root.cp ? root.cp.passwordTextController : null
                focusNode: root.cp ? root.cp.passwordFocusNode : null
                hint: "Enter password"
                shown: root.cp ? root.cp.passwordVisibility : false
                onEdited: text => root.cp.passwordEdited(text)
                onSubmitted: root.confirm()
                onEyeToggled: root.cp.togglePasswordVisibility()
            }
            Item {
                width: column.width
                height: 48
                CVSpinner {
                    visible: root.cp && root.cp.isLoading
                    anchors.centerIn: parent
                    width: 48
                    height: 48
                }
                CVButtonWidget {
                    id: confirmButton
                    objectName: "confirmButton"
                    ToastKeepOut.next: true
                    visible: !(root.cp && root.cp.isLoading)
                    width: Math.min(360, column.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.buttonText.length > 0 ? root.buttonText : "Send"
                    action: root.cp && root.cp.confirmEnabled ? function () { return root.confirm(); } : undefined
                    options: CVButtonOptions {
                        height: 48; width: confirmButton.width; borderRadius: 24
                        color: CorvaneTheme.primary
                        disabledColor: CorvaneTheme.secondaryBackground
                        disabledTextColor: CorvaneTheme.secondaryText
                        textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                    }
                }
            }
        }
    }
}
