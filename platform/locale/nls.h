#pragma once
// The national-language services: code pages, comparison, mapping, locale
// information, language identifiers and character classes.

#include "platform/locale/chartype.h"
#include "platform/locale/codepages.h"
#include "platform/locale/collation.h"
#include "platform/locale/languages.h"
#include "platform/locale/localeinfo.h"
#include "platform/locale/mapping.h"
