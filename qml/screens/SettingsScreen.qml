import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The user preferences. Every control writes its holder at once and everything that watches the holder
// follows; there is no save step. Left through the back button or Escape.
Page {
    id: screen
    objectName: "settingsScreen"
    // The screen's name for assistive technology, as its bar shows it.
    title: App.texts.settings
    Accessible.name: title

    // The flash colour choices in the enumeration's order (its values are these indexes), with the
    // message keys of their names.
    readonly property var colorChoices: ["colorCyan", "colorGreen", "colorYellow", "colorOrange", "colorRed",
        "colorPurple", "colorPink", "colorWhite"]

    background: Rectangle {
        color: App.colors.background
    }

    // Keys that no control takes reach the screen, which holds the focus while it is on top.
    StackView.onActivated: forceActiveFocus()
    Keys.onEscapePressed: StackView.view.pop()

    header: AppBar {
        backVisible: true
        titleName: "settingsTitle"
        title: App.texts.settings
        onBack: screen.StackView.view.pop()
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 0

            ChoiceRow {
                objectName: "themeChoice"
                title: App.texts.theme
                choices: [{
                        "text": App.texts.system,
                        "value": Settings.AppTheme.system
                    }, {
                        "text": App.texts.themeLight,
                        "value": Settings.AppTheme.light
                    }, {
                        "text": App.texts.themeDark,
                        "value": Settings.AppTheme.dark
                    }]
                value: App.theme.value
                onChosen: value => App.theme.set(value)
            }
            ChoiceRow {
                objectName: "languageChoice"
                title: App.texts.language
                choices: [{
                        "text": App.texts.system,
                        "value": ""
                    }, {
                        "text": App.texts.languageEnglish,
                        "value": "en"
                    }, {
                        "text": App.texts.languageRussian,
                        "value": "ru"
                    }]
                value: App.locale.value
                onChosen: value => App.locale.set(value)
            }
            ChoiceRow {
                objectName: "viewModeChoice"
                title: App.texts.viewMode
                choices: [{
                        "text": App.texts.viewModeTree,
                        "value": Settings.ViewMode.tree
                    }, {
                        "text": App.texts.viewModePanels,
                        "value": Settings.ViewMode.list
                    }]
                value: App.viewMode.value
                onChosen: value => App.viewMode.set(value)
            }
            ChoiceRow {
                objectName: "flashStyleChoice"
                title: App.texts.flashOnNewMessage
                choices: [{
                        "text": App.texts.off,
                        "value": Settings.FlashStyle.off
                    }, {
                        "text": App.texts.flashSubtle,
                        "value": Settings.FlashStyle.subtle
                    }, {
                        "text": App.texts.flashNormal,
                        "value": Settings.FlashStyle.normal
                    }, {
                        "text": App.texts.flashStrong,
                        "value": Settings.FlashStyle.strong
                    }]
                value: App.flashStyle.value
                onChosen: value => App.flashStyle.set(value)
            }

            SwatchRow {
                title: App.texts.flashColor
                Repeater {
                    model: screen.colorChoices
                    ColorDot {
                        required property int index
                        required property string modelData
                        objectName: "flashColor_" + index
                        swatch: App.flashColor.colorOf(index)
                        label: App.texts[modelData]
                        selected: App.flashColor.value === index
                        onClicked: App.flashColor.set(index)
                    }
                }
            }
            SwatchRow {
                title: App.texts.flashBackground
                ColorDot {
                    objectName: "flashBg_off"
                    swatch: "transparent"
                    label: App.texts.off
                    selected: App.flashBg.value === undefined
                    onClicked: App.flashBg.set(undefined)
                }
                Repeater {
                    model: screen.colorChoices
                    ColorDot {
                        required property int index
                        required property string modelData
                        objectName: "flashBg_" + index
                        swatch: App.flashColor.colorOf(index)
                        label: App.texts[modelData]
                        selected: App.flashBg.value === index
                        onClicked: App.flashBg.set(index)
                    }
                }
            }

            SwitchRow {
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                switchName: "saveWindowPosSwitch"
                text: App.texts.rememberWindowPosition
                checked: App.saveWindowPos.value
                onToggled: checked => App.saveWindowPos.set(checked)
            }
            SwitchRow {
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                switchName: "saveWindowSizeSwitch"
                text: App.texts.rememberWindowSize
                checked: App.saveWindowSize.value
                onToggled: checked => App.saveWindowSize.set(checked)
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                spacing: 0
                RowTitle {
                    text: App.texts.treeFontSize
                }
                RowLayout {
                    Slider {
                        id: fontSize
                        objectName: "fontSizeSlider"
                        Layout.fillWidth: true
                        from: 10
                        to: 22
                        stepSize: 1
                        snapMode: Slider.SnapAlways
                        value: App.treeFontSize.value
                        Accessible.name: App.texts.treeFontSize
                        onMoved: App.treeFontSize.set(value)
                        ToolTip {
                            parent: fontSize.handle
                            visible: fontSize.pressed
                            text: Math.round(fontSize.value)
                        }
                    }
                    Label {
                        objectName: "fontSizeValue"
                        Layout.preferredWidth: 32
                        horizontalAlignment: Text.AlignRight
                        text: Math.round(fontSize.value)
                        color: App.colors.onSurface
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: 1
                color: App.colors.outlineVariant
            }
            Label {
                objectName: "aboutLine"
                Layout.fillWidth: true
                Layout.margins: 16
                text: App.texts.about
                wrapMode: Text.Wrap
                font.pixelSize: App.style.bodySmall
                color: App.colors.onSurfaceVariant
            }
        }
    }

    component RowTitle: Label {
        font.pixelSize: App.style.titleMedium
        color: App.colors.onSurface
    }

    // A titled row with a drop-down of {text, value} choices at its end; `chosen` reports the user's pick.
    component ChoiceRow: RowLayout {
        id: choiceRow
        property alias title: choiceTitle.text
        property var choices: []
        property var value
        signal chosen(var value)

        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        RowTitle {
            id: choiceTitle
            Layout.fillWidth: true
        }
        DropDown {
            objectName: choiceRow.objectName + "Box"
            Layout.preferredWidth: 200
            model: choiceRow.choices
            textRole: "text"
            valueRole: "value"
            currentIndex: choiceRow.choices.findIndex(choice => choice.value === choiceRow.value)
            Accessible.name: choiceTitle.text
            onActivated: choiceRow.chosen(currentValue)
        }
    }

    // A titled row of colour swatches under its title, wrapping 8 apart.
    component SwatchRow: ColumnLayout {
        property alias title: swatchTitle.text
        default property alias swatches: swatchFlow.data

        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 8
        RowTitle {
            id: swatchTitle
        }
        Flow {
            id: swatchFlow
            Layout.fillWidth: true
            spacing: 8
            Accessible.role: Accessible.Grouping
            Accessible.name: swatchTitle.text
        }
    }

    // One colour swatch, a radio button of its row: a disc of its colour with a thin rim that stands out against
    // the page in both themes (the off swatch is the rim alone). When selected, a thick on-surface ring stands
    // around the disc with a gap of page colour between, so the ring shows whatever the swatch's colour, and a glow
    // of the swatch's colour surrounds it; ring and glow change over 160 ms. Its label is its tooltip.
    component ColorDot: RadioButton {
        id: dot
        property color swatch
        property string label
        property bool selected: false

        implicitWidth: 38
        implicitHeight: 38
        padding: 0
        spacing: 0
        indicator: null
        contentItem: null
        // Exclusive in its row, so a click on the selected swatch keeps it checked; the row's value decides which
        // one is.
        checked: selected
        Accessible.name: label
        Accessible.checkable: true
        ToolTip.visible: hovered
        ToolTip.text: label
        ToolTip.delay: 300
        hoverEnabled: true

        background: Item {
            SoftGlow {
                anchors.fill: parent
                glowRadius: 5
                // Strong and still: finer steps keep its fall-off smooth.
                layers: 24
                cornerRadius: width / 2 + glowRadius
                color: Qt.rgba(dot.swatch.r, dot.swatch.g, dot.swatch.b, 0.6 * dot.swatch.a)
                opacity: dot.selected ? 1 : 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: 160
                    }
                }
            }
            // Filled with the page colour: the gap between ring and disc, which also keeps the glow outside.
            Rectangle {
                objectName: "swatchRing"
                anchors.fill: parent
                radius: width / 2
                color: App.colors.background
                border.width: 3
                border.color: App.colors.onSurface
                opacity: dot.selected ? 1 : 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: 160
                    }
                }
            }
            Rectangle {
                id: disc
                objectName: "swatchDisc"
                anchors.centerIn: parent
                width: parent.width - 12
                height: width
                radius: width / 2
                color: dot.swatch
                border.width: 1
                border.color: App.colors.onSurfaceVariant
            }
        }
    }
}
