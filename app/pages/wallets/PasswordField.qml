import QtQuick
import Pelko

// The password field of the unlock sheet and the confirmation: obscured by default, with the eye
// toggle, and the error border only while the field has no focus.
OnboardingField {
    id: root
    obscurable: true
    hasError: false
    property bool errorBorder: false
    border.width: errorBorder && !field.activeFocus ? 1 : 0
}
