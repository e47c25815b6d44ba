import QtQuick
import Pelko

// The point-of-sale settings card: the tabs "Business", "Account", "Notifications" and "Profile";
// only "Business" has content, the business information form. The desktop and the phone card
// each use their own fields and tabs.
CorvaneView {
    id: root
    modelType: "PaySettingsCategoriesModel"
    property bool isDesktop: false
    readonly property PaySettingsCategoriesModel card: model
    readonly property int rev: card ? card.revision : 0
    // Read again at every drawing of the card (`rev`), not when the model's values change.
    readonly property int tab: card && rev >= 0 ? card.selectedTab(isDesktop) : 0
    implicitWidth: 400
    implicitHeight: 450
    property bool _started: false
    // The view state's start, once its model is there.
    function _start() {
        if (!_started && card) {
            _started = true;
            card.startView();
        }
    }
    Component.onCompleted: _start()
    onCardChanged: _start()
    onFirstFrame: card.redraw()

    function shows(field) { return card && rev >= 0 ? card.showsActions(isDesktop, field) : false; }

    Rectangle {
        id: box
        objectName: "posCard"
        width: root.width
        height: Math.min(root.height, 450)
        radius: 8
        border.width: 1
        border.color: CorvaneTheme.lineColor
        color: root.isDesktop ? CorvaneTheme.secondaryBackgroundPay : CorvaneTheme.secondaryBackground
        clip: true

        Flickable {
            id: tabScroll
            x: 1
            y: 1
            width: box.width - 2
            height: 46
            contentWidth: tabs.width
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Row {
                id: tabs
                leftPadding: 8
                Repeater {
                    model: root.card ? root.card.tabs() : []
                    delegate: Item {
                        id: tabItem
                        required property int index
                        required property string modelData
                        objectName: "posTab" + modelData
                        width: caption.implicitWidth + 24
                        height: 46
                        CVText {
                            id: caption
                            anchors.centerIn: parent
                            text: tabItem.modelData
                            style: CorvaneTheme.override(CorvaneTheme.labelLarge,
                                { color: tabItem.index === root.tab ? CorvaneTheme.primary : CorvaneTheme.secondaryText })
                        }
                        Rectangle {
                            objectName: tabItem.objectName + "Indicator"
                            visible: tabItem.index === root.tab
                            y: parent.height - 2
                            width: parent.width
                            height: 2
                            color: CorvaneTheme.primary
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.card.selectTab(root.isDesktop, tabItem.index)
                        }
                    }
                }
            }
        }
        Rectangle { y: tabScroll.y + tabScroll.height; x: 1; width: box.width - 2; height: 1; color: CorvaneTheme.lineColor }

        Item {
            id: views
            x: 1
            y: tabScroll.y + tabScroll.height + 1
            width: box.width - 2
            height: box.height - y - 1

            Flickable {
                id: form
                objectName: "posBusinessView"
                visible: root.tab === 0
                anchors.fill: parent
                contentWidth: width
                contentHeight: formColumn.height + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: formColumn
                    x: 16
                    y: 16
                    width: form.width - 32
                    spacing: 16

                    CVText {
                        objectName: "posBusinessHeading"
                        text: "Business Information"
                        style: CorvaneTheme.titleSmall
                    }
                    Rectangle { width: formColumn.width; height: 1; color: CorvaneTheme.lineColor }
                    BusinessField {
                        objectName: "posName"
                        width: formColumn.width
                        label: "Business name"
                        explanation: "Your business name may be used on checkouts, invoices, and receipts."
                        controller: root.card ? (root.isDesktop ? root.card.nameTextFieldTextController1 : root.card.nameTextFieldTextController2) : null
                        focusNode: root.card ? (root.isDesktop ? root.card.nameFocusNode1 : root.card.nameFocusNode2) : null
                        showActions: root.shows(PaySettingsCategoriesModel.Name)
                        onEdited: text => root.card.fieldEdited(root.isDesktop, PaySettingsCategoriesModel.Name, text)
                        onPressed: root.card.buttonPressed()
                    }
                    Rectangle { width: formColumn.width; height: 1; color: CorvaneTheme.lineColor }
                    BusinessField {
                        objectName: "posEmail"
                        width: formColumn.width
                        label: "Support email address"
                        explanation: "This email is used on receipts to allow customers to contact you about their purchase and payment."
                        controller: root.card ? (root.isDesktop ? root.card.emailTextFieldTextController1 : root.card.emailTextFieldTextController2) : null
                        focusNode: root.card ? (root.isDesktop ? root.card.emailFocusNode1 : root.card.emailFocusNode2) : null
                        showActions: root.shows(PaySettingsCategoriesModel.Email)
                        onEdited: text => root.card.fieldEdited(root.isDesktop, PaySettingsCategoriesModel.Email, text)
                        onPressed: root.card.buttonPressed()
                    }
                    Rectangle { width: formColumn.width; height: 1; color: CorvaneTheme.lineColor }
                    Column {
                        width: formColumn.width
                        spacing: 8
                        CVText {
                            text: "Logo"
                            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { fontWeight: 500 })
                        }
                        CVText {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: "Your logo will be used if no image checkout is provided"
                            style: CorvaneTheme.override(CorvaneTheme.bodySmall, { color: CorvaneTheme.secondaryText })
                        }
                        CVButtonWidget {
                            objectName: "posAddLogo"
                            text: "Add Logo"
                            showLoadingIndicator: false
                            options: CVButtonOptions {
                                height: 36; borderRadius: 8; paddingLeft: 20; paddingRight: 20
                                color: CorvaneTheme.primary
                                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
                            }
                            action: function () { return root.card.addLogo(); }
                        }
                    }
                }
            }
            Repeater {
                model: ["Tab View 2", "Tab View 3", "Tab View 4"]
                delegate: Item {
                    required property int index
                    required property string modelData
                    anchors.fill: parent
                    visible: root.tab === index + 1
                    CVText {
                        objectName: "posTabView" + (parent.index + 2)
                        anchors.centerIn: parent
                        text: parent.modelData
                        style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { fontSize: 32 })
                    }
                }
            }
        }
    }
}
