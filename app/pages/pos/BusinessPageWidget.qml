import QtQuick
import Pelko

// The phone point-of-sale settings page: the "Pelko Pay" header with an inert menu icon, the title
// and the phone settings card. No back control, no bottom navigation.
CVPage {
    id: page
    objectName: "businessPage"
    modelType: "BusinessPageModel"
    readonly property BusinessPageModel pos: model
    readonly property int rev: pos ? pos.revision : 0
    onFirstFrame: pos.refresh()

    Column {
        id: column
        x: 16
        y: page.pos ? (page.rev, page.pos.pageTopMargin) + 16 : 16
        width: page.width - 32
        spacing: 16

        Item {
            width: column.width
            height: 40
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Image {
                    objectName: "businessLogo"
                    width: 40
                    height: 40
                    sourceSize: Qt.size(80, 80)
                    source: "qrc:/Pelko/assets/images/logo.svg"
                }
                CVText {
                    objectName: "businessName"
                    ToastKeepOut.title: true
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Pelko Pay"
                    style: CorvaneTheme.override(CorvaneTheme.titleLarge, { fontSize: 20, fontWeight: 500 })
                }
            }
            // The menu icon: three bars, no action.
            Column {
                objectName: "businessMenu"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Repeater {
                    model: 3
                    delegate: Rectangle { width: 20; height: 2.5; radius: 1.25; color: CorvaneTheme.primaryText }
                }
            }
        }
        CVText {
            id: title
            objectName: "businessTitle"
            text: "Settings"
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { fontSize: 20, fontWeight: 500 })
        }
        WrapWithModel {
            width: column.width
            height: card.height
            model: page.pos ? page.pos.categoriesModel : null
            PaySettingsCategoriesWidget {
                id: card
                objectName: "businessCard"
                width: column.width
                height: Math.min(450, page.height - column.y - 40 - title.height - 2 * column.spacing - 16)
                isDesktop: false
            }
        }
    }
}
