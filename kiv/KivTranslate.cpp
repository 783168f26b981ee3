#include "KivTranslate.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString KivTranslateText(const QString& text)
{
    return QString::fromStdWString(TranslateUIText(text.toStdWString()));
}

QString KivSetupUITranslation(const std::string& localeDir)
{
    // The QApplication has set the process's locale from the environment.
    const QString language = QString::fromStdString(KivSetupTranslation(localeDir, TKivLocaleSetting::AlreadySet));
    if (language.isEmpty() || !QCoreApplication::instance())
        return language;
    // Qt's texts in the same language as ours, or in English where Qt has
    // no translation for it.
    auto* qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
    return language;
}
