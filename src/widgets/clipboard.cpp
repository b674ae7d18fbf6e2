#include "widgets/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

Clipboard::Clipboard(QObject *parent)
    : QObject(parent)
{
}

void Clipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}
