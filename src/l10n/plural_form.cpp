#include "l10n/plural_form.h"

PluralForm pluralForm(const QString &languageCode, qint64 n)
{
    if (languageCode != QLatin1String("ru"))
        return n == 1 ? PluralForm::one : PluralForm::many;
    const qint64 last = n % 10;
    const qint64 lastTwo = n % 100;
    if (last == 1 && lastTwo != 11)
        return PluralForm::one;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return PluralForm::few;
    return PluralForm::many;
}
