#pragma once
// Links to the maker's pages: the two link labels of the INTERNET tab and the Download links
// of the message boxes.

#include <QCoreApplication>
#include <QString>

class QLabel;

class MakerLinks
{
    Q_DECLARE_TR_FUNCTIONS(MakerLinks)

public:
    static constexpr char kHelpUrl[] = "http://www.vantorel.invalid/help";
    static constexpr char kSandrivelDownloadUrl[] = "http://www.vantorel.invalid/download/sandrivel";

    // At every translation load: the labels' texts become links in the current language.
    static void setLinkLabels(QLabel* netConditions, QLabel* pontaray);
    // Four blanks and a "Download" link to `url`, to follow a message box text.
    static QString downloadLink(const QString& url);
};
