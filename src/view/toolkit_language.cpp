// Qt's translations, chosen by the name of the program's language.
#include "view/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "view/form.h"

namespace trellan {

std::optional<QLocale::Language> language_of(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (int i = QLocale::AnyLanguage + 1; i <= QLocale::LastLanguage; ++i) {
        const auto language = static_cast<QLocale::Language>(i);
        if (QLocale::languageToString(language).compare(wanted, Qt::CaseInsensitive) == 0)
            return language;
        // Every country's name of the language counts: Qt names Spain's
        // "español de España", and "español" is that of most other countries.
        for (const QLocale& locale :
             QLocale::matchingLocales(language, QLocale::AnyScript, QLocale::AnyTerritory)) {
            if (locale.nativeLanguageName().compare(wanted, Qt::CaseInsensitive) == 0)
                return language;
        }
    }
    return std::nullopt;
}

void use_toolkit_language(const std::string& lang_name)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const std::optional<QLocale::Language> language = language_of(qs(lang_name));
    if (!language || *language == QLocale::English)
        return;
    // The catalogues built into the program come first: a static build
    // (the Windows program) has no folder of Qt's translations beside it.
    // Each qtbase_<language>.qm is whole; the qt_<language>.qm beside it
    // only names it and Qt's other modules, which the program does not use.
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : {QStringLiteral(":/qt-translations"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (translator->load(QLocale(*language), "qtbase", "_", folder)) {
            QCoreApplication::installTranslator(translator.get());
            installed = std::move(translator);
            return;
        }
    }
}

} // namespace trellan
