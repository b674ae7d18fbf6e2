#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The one style object beside the theme (`App.style` in QML): the type scale every view sizes its text from,
// the emphasis of disabled controls and of the dialog scrim, and the font families: the interface font, the icon font and the system's fixed-width font for payloads,
// topics and other machine text.
class AppStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The style belongs to App")
    // Type scale, in pixels
    Q_PROPERTY(int headline MEMBER m_headline CONSTANT)
    Q_PROPERTY(int title MEMBER m_title CONSTANT)
    Q_PROPERTY(int titleMedium MEMBER m_titleMedium CONSTANT)
    Q_PROPERTY(int body MEMBER m_body CONSTANT)
    Q_PROPERTY(int code MEMBER m_code CONSTANT)
    Q_PROPERTY(int bodySmall MEMBER m_bodySmall CONSTANT)
    Q_PROPERTY(int labelSmall MEMBER m_labelSmall CONSTANT)
    Q_PROPERTY(int labelTiny MEMBER m_labelTiny CONSTANT)
    // Emphasis: the opacity of a disabled control's content, and of the scrim behind a modal dialog
    Q_PROPERTY(qreal disabledOpacity MEMBER m_disabledOpacity CONSTANT)
    Q_PROPERTY(qreal scrimOpacity MEMBER m_scrimOpacity CONSTANT)
    // Font families
    Q_PROPERTY(QString uiFamily MEMBER m_uiFamily CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(QString iconFamily MEMBER m_iconFamily CONSTANT)

public:
    // Needs the GUI application: the icon font is registered with it.
    explicit AppStyle(QObject *parent = nullptr);

    // The family the system's fixed-width font resolves to; resolved when first asked, since the first screen
    // shows no machine text and resolving it opens the font.
    [[nodiscard]] const QString &monoFamily() const;

private:
    int m_headline = 22;
    int m_title = 20;
    int m_titleMedium = 16;
    int m_body = 14;
    int m_code = 13;
    int m_bodySmall = 12;
    int m_labelSmall = 11;
    int m_labelTiny = 10;
    qreal m_disabledOpacity = 0.38;
    qreal m_scrimOpacity = 0.32;
    QString m_uiFamily = QStringLiteral("Roboto");
    mutable QString m_monoFamily;
    QString m_iconFamily = QStringLiteral("Material Icons");
};
