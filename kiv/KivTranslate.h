#pragma once

#include "Kivi18n.h"

#include <QString>

#include <string>
#include <string_view>

class QWidget;

// Marks a design text of a form (a caption, a label or an item, in UTF-8) for
// the message catalogue and gives it unchanged: the form's creation step
// translates it with the form's other texts (KivTranslateForm). A text that
// goes on over several lines continues with plain literals.
inline QString KivUIText(const char* text)
{
    return QString::fromUtf8(text);
}

// TranslateUIText for Qt's texts.
QString KivTranslateText(const QString& text);

// Turns translation on for a Qt application, once its QApplication exists
// (which sets the process's locale from the environment): UI texts as
// KivSetupTranslation does, and Qt's own texts (dialog buttons,
// the file dialog) from Qt's translations for the language of the catalogue
// found. Returns that language, or an empty text when translation is off.
QString KivSetupUITranslation(const std::string& localeDir = KivLocaleDir());
