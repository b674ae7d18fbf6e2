import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// A labelled single-line text field with an error text under it. Enter moves on to the next field, so it
// never submits or loses what was typed; `edited` tells of the user's changes.
ColumnLayout {
    id: formField
    property alias label: caption.text
    property alias text: input.text
    property string error: ""
    property bool digitsOnly: false
    property bool password: false
    property bool obscured: true
    // The objectName of the text field; its error label is this name + "Error".
    property string fieldName: ""
    signal edited

    Layout.fillWidth: true
    // Side by side in a row, fields line up by their tops whether or not one shows an error under it.
    Layout.alignment: Qt.AlignTop
    spacing: 2

    Label {
        id: caption
        font.pixelSize: App.style.bodySmall
        color: formField.error ? App.colors.error : App.colors.onSurfaceVariant
    }
    RowLayout {
        spacing: 0
        TextField {
            id: input
            objectName: formField.fieldName
            Layout.fillWidth: true
            selectByMouse: true
            echoMode: formField.password && formField.obscured ? TextInput.Password : TextInput.Normal
            inputMethodHints: formField.digitsOnly ? Qt.ImhDigitsOnly : (formField.password ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone)
            validator: formField.digitsOnly ? digits : null
            Accessible.name: caption.text
            Accessible.passwordEdit: formField.password
            Accessible.description: formField.error
            onTextEdited: formField.edited()
            onAccepted: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            RegularExpressionValidator {
                id: digits
                regularExpression: /[0-9]*/
            }
        }
        // A password field tells assistive technology that it is one, and only bullets while hidden.
        PasswordFieldGuard {
            field: formField.password ? input : null
            name: caption.text
        }
        IconButton {
            objectName: formField.fieldName + "Visibility"
            visible: formField.password
            glyph: formField.obscured ? "visibility" : "visibilityOff"
            tip: formField.obscured ? App.texts.showPassword : App.texts.hidePassword
            onClicked: formField.obscured = !formField.obscured
        }
    }
    // A Text, not a Label: a Label would turn back into static text for assistive technology, and an error is
    // an alert.
    Text {
        objectName: formField.fieldName + "Error"
        Layout.fillWidth: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        visible: formField.error.length > 0
        text: formField.error
        wrapMode: Text.Wrap
        font.family: App.style.uiFamily
        font.pixelSize: App.style.bodySmall
        color: App.colors.error
    }
}
