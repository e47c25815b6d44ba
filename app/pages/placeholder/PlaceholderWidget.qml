import QtQuick
import Pelko

// Stands in for a screen that is not built yet: shows the route's name and its parameters.
CVPage {
    id: page
    objectName: "placeholder_" + routeName
    modelType: "PlaceholderModel"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 12
        CVText {
            objectName: "placeholderTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.routeName
            style: CorvaneTheme.headlineMedium
        }
        CVText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "This screen is coming soon."
            style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.secondaryText })
        }
        Repeater {
            model: Object.keys(page.routeParams || {})
            delegate: CVText {
                required property string modelData
                objectName: "param_" + modelData
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
                text: {
                    const v = page.routeParams[modelData];
                    return modelData + ": " + (typeof v === "string" ? v : JSON.stringify(v));
                }
                style: CorvaneTheme.bodyMedium
            }
        }
        Item { width: 1; height: 8 }
        CVButtonWidget {
            objectName: "backButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: CVRouter.depth > 2
            text: "Back"
            options: CVButtonOptions {
                height: 40; borderRadius: 12; paddingLeft: 20; paddingRight: 20
                textStyle: CorvaneTheme.override(CorvaneTheme.titleSmall, { color: "white" })
            }
            action: function () { CVRouter.safePop(); }
        }
    }
}
