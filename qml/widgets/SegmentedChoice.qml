pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Torvik

// A single-choice segmented control in the look the messages toolbar and the publish card share: labels of
// size 12, segments at least 64 × 34, the chosen one filled in the primary colour, no check mark.
// `options`: [{text, value, glyph (optional)}]; `chosen` reports the user's choice. The segments are radio buttons
// of one group for assistive technology, the chosen one checked.
Row {
    id: control
    property var options: []
    property var current
    property string name: ""
    signal chosen(var value)

    spacing: -1
    Accessible.role: Accessible.Grouping
    Accessible.name: name

    Repeater {
        model: control.options
        RadioButton {
            id: segment
            required property var modelData
            required property int index
            readonly property bool selected: modelData.value === control.current

            objectName: control.objectName + "_" + index
            // `current` alone decides which segment is checked.
            autoExclusive: false
            checked: selected
            focusPolicy: Qt.StrongFocus
            leftPadding: 14
            rightPadding: 14
            topPadding: 8
            bottomPadding: 8
            implicitWidth: Math.max(64, implicitContentWidth + leftPadding + rightPadding)
            implicitHeight: Math.max(34, implicitContentHeight + topPadding + bottomPadding)
            text: modelData.text
            Accessible.name: modelData.text
            onClicked: {
                checked = Qt.binding(() => selected);
                control.chosen(modelData.value);
            }

            indicator: null
            background: Rectangle {
                radius: 4
                color: segment.selected ? App.colors.primary : segment.hovered ? App.colors.surfaceContainerHigh
                                                                              : "transparent"
                border.width: 1
                border.color: segment.visualFocus ? App.colors.onSurface : App.colors.outline
            }

            contentItem: Row {
                spacing: 6
                Icon {
                    visible: !!segment.modelData.glyph
                    name: segment.modelData.glyph || ""
                    size: 16
                    color: segment.selected ? App.colors.onPrimary : App.colors.onSurface
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: segment.text
                    font.pixelSize: App.style.bodySmall
                    font.weight: Font.Medium
                    color: segment.selected ? App.colors.onPrimary : App.colors.onSurface
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
