/*
 * Builds the rich-text anchors for the maker links. The two tab labels get fixed help addresses;
 * downloadLink wraps an address from its caller, which anchor escapes before placing it in the
 * single-quoted href.
 */
#include "makerlinks.h"

#include <QLabel>

namespace {
const char kNetworkSetupUrl[] = "http://www.vantorel.invalid/help/connect-from-internet";
const char kPontarayUrl[] = "http://www.vantorel.invalid/help/pontaray";
const char kLinkStyle[] = "color:white;font-weight:bold;text-decoration:none;";

// The address comes from outside (the update service): it must not end the attribute.
QString anchor(const QString& url, const char* style, const QString& text)
{
    // toHtmlEscaped leaves the apostrophe alone and the href is single-quoted, so the apostrophe
    // is encoded too: a'b becomes a&#39;b.
    const QString href = url.toHtmlEscaped().replace('\'', "&#39;");
    return QString("<a href='%1' style='%2'>%3</a>").arg(href, style, text);
}
}

void MakerLinks::setLinkLabels(QLabel* netConditions, QLabel* pontaray)
{
    netConditions->setText(tr("requires") + "&nbsp;" + anchor(kNetworkSetupUrl, kLinkStyle, tr("NETWORK SETUP") + " &raquo;"));
    pontaray->setText(anchor(kPontarayUrl, kLinkStyle, "PONTARAY &raquo;"));
}

QString MakerLinks::downloadLink(const QString& url)
{
    return "    " + anchor(url, "color:white;", tr("Download"));
}
