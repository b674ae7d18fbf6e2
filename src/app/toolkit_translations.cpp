#include "app/toolkit_translations.h"

#include "l10n/localized_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

ToolkitTranslations::ToolkitTranslations(const LocalizedTexts &texts, QObject *parent)
    : QObject(parent)
    , m_texts(texts)
{
    follow();
    connect(&texts, &LocalizedTexts::languageChanged, this, &ToolkitTranslations::follow);
}

ToolkitTranslations::~ToolkitTranslations()
{
    if (m_installed)
        QCoreApplication::removeTranslator(m_installed.get());
}

void ToolkitTranslations::follow()
{
    if (m_installed) {
        QCoreApplication::removeTranslator(m_installed.get());
        m_installed.reset();
    }
    // English needs no catalogue: the toolkit's source texts are English.
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(m_texts.languageCode()), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        m_installed = std::move(translator);
    }
}
