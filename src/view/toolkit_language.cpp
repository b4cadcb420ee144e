// Qt's translations, chosen by the name of the program's language.
#include "view/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "view/form.h"

namespace trellan {

// Matches a language name against Qt's own list and keeps at most one Qt translator installed for
// it. The search returns the first language whose English or native name fits.
// use_toolkit_language() removes the earlier translator before searching, so an unknown name,
// English or a failed load leaves none behind.
std::optional<QLocale::Language> language_of(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (int i = QLocale::AnyLanguage + 1; i <= QLocale::LastLanguage; ++i) {
        const auto language = static_cast<QLocale::Language>(i);
        if (QLocale::languageToString(language).compare(wanted, Qt::CaseInsensitive) == 0)
            return language;
        const QLocale locale(language);
        // QLocale falls back to another locale when it has no data for a language; that one's
        // native name must not count as a match.
        if (locale.language() == language &&
            locale.nativeLanguageName().compare(wanted, Qt::CaseInsensitive) == 0)
            return language;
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
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(*language), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    // Qt does not take ownership, so the static pointer keeps the translator alive.
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
}

} // namespace trellan
