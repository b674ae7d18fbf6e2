#pragma once

#include "l10n/app_localizations.h"

// The Russian texts.
class AppLocalizationsRu : public AppLocalizations
{
public:
    AppLocalizationsRu();
};
