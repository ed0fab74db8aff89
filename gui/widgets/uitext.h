#pragma once
// Message-key lookup for widgets in the current language (English fallback).

#include "persistence/languagecatalog.h"

namespace UiText {
inline QString &language()
{
    static QString code = QStringLiteral("en");
    return code;
}
inline void setLanguage(const QString &code) { language() = code; }
}  // namespace UiText

inline QString T(const char *key, const TrValues &values = {})
{
    return LanguageCatalog::instance().tr(UiText::language(), QString::fromLatin1(key), values);
}
