#pragma once

#include <QObject>
#include <QTranslator>
#include <memory>

class LocalizedTexts;

// The toolkit's own translations (texts of standard controls and dialogs) for the language the program's
// texts are in, installed application-wide and swapped when that language changes.
class ToolkitTranslations : public QObject
{
    Q_OBJECT

public:
    explicit ToolkitTranslations(const LocalizedTexts &texts, QObject *parent = nullptr);
    ~ToolkitTranslations() override;

private:
    void follow();

    const LocalizedTexts &m_texts;
    std::unique_ptr<QTranslator> m_installed;
};
