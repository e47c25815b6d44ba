import QtQuick
import Pelko

// The contact picker as the desktop send dialog embeds it: a QML opener with its two actions,
// which record what they receive.
CVPage {
    id: page
    property var chosen: []
    property int closes: 0
    SelectContactWidget {
        objectName: "contactPicker"
        anchors.fill: parent
        title: "Select contact"
        searchHint: "Search contact"
        selectAction: function (contact, address) { page.chosen = page.chosen.concat([address]); }
        closeAction: function () { page.closes += 1; }
    }
}
