// Qt's own texts (the Yes and No of message boxes, the menus of edit
// fields) in the program's language, where Qt ships a translation for it.
#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <string>

namespace trellan {

// The language that a language file's name stands for: its name in English
// ("German") or in itself ("Deutsch", "Español"), letter case aside. None
// when the name is neither.
std::optional<QLocale::Language> language_of(const QString& name);

// Loads Qt's translation for the language `lang_name` and drops the one
// loaded before; Qt's texts stay English when there is none. The catalogue
// built into the program (resource folder :/qt-translations, which the build
// fills where Qt has no folder of translations beside the program) comes
// before the one in Qt's translations folder.
void use_toolkit_language(const std::string& lang_name);

} // namespace trellan
