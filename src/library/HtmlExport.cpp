#include "library/HtmlExport.h"

#include "catalogue/SongCatalogue.h"
#include "library/SongList.h"
#include "platform/Format.h"
#include "platform/TextFile.h"

namespace vemo::library {

namespace {

constexpr char16_t kCrLf[] = u"\r\n";
constexpr char16_t kBlankCell[] = u"<font color=\"white\">　</font>";
constexpr char16_t kHeaderRow[] =
    u"<tr bgcolor=\"white\"><td width=\"100\" align=\"left\">フォルダ</td>"
    u"<td width=\"50\" align=\"center\">曲番号</td><td width=\"230\" align=\"center\">曲名</td>"
    u"<td width=\"100\" align=\"center\">タグ</td><td width=\"160\" align=\"center\">曲情報</td></tr>";
constexpr char16_t kTable[] =
    u"<table border=\"1\" bordercolor=\"silver\" bordercolorlight=\"silver\" bordercolordark=\"silver\" "
    u"cellpadding=\"2\" cellspacing=\"0\" width=\"640\">";
// Our own notice, and a link back to the top of what can be a very long page.
constexpr char16_t kFooter[] =
    u"<br>この一覧は vemo（べも）の楽曲管理で作成しました。 <a href=\"#top\">ページの先頭へ</a></body></html>";

void appendHtmlText(QString& out, const QString& text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
}

void appendCell(QString& out, const QString& text)
{
    if (text.isEmpty())
        out += QStringView(kBlankCell);
    else
        appendHtmlText(out, text);
}

}  // namespace

QString htmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    appendHtmlText(out, text);
    return out;
}

QString orderName(int numberingMode)
{
    return numberingMode == 0 ? QStringLiteral("更新日時順") : QStringLiteral("曲名順");
}

QString buildSongListPage(const QStringList& songList, const catalogue::SongCatalogue& catalogue,
                          int numberingMode, const std::function<void()>& tick)
{
    QString page;
    page.reserve(1024 + songList.size() * 220);
    page += QStringLiteral("<html><head><title>vemo（べも）データベース - Total:");
    page += QString::number(songList.size());
    page += QStringLiteral(" [") + orderName(numberingMode) + QStringLiteral("]</title>");
    page += QStringView(kCrLf);
    page += QStringLiteral("<style type=\"text/css\">td{font-size: 12px;}</style>");
    page += QStringView(kCrLf);
    page += QStringLiteral("</head><body>");
    page += QStringView(kCrLf);
    page += QStringView(kTable);
    page += QStringView(kCrLf);
    page += QStringView(kHeaderRow);
    page += QStringView(kCrLf);
    page += QStringView(kCrLf);

    QString previousFolder;
    bool first = true;
    for (const QString& entry : songList) {
        if (tick)
            tick();
        const int number = entryNumber(entry);
        const QString folder = catalogue.folder(number);
        page += QLatin1String("<tr bgcolor=\"white\"><td align=\"left\">");
        if (first || folder != previousFolder)
            appendCell(page, folder);
        else
            page += QStringView(kBlankCell);
        first = false;
        previousFolder = folder;
        page += QLatin1String("</td><td align=\"center\">");
        page += platform::displayNumber(number);
        page += QLatin1String("</td><td>");
        appendHtmlText(page, catalogue.title(number));
        page += QLatin1String("</td><td>");
        appendCell(page, catalogue.tag(number));
        page += QLatin1String("</td><td>");
        appendCell(page, catalogue.detail(number));
        page += QLatin1String("</td></tr>");
        page += QStringView(kCrLf);
        page += QStringView(kCrLf);
    }
    page += QStringLiteral("</table><br>0");
    page += QStringView(kFooter);
    page += QStringView(kCrLf);
    return page;
}

QString songListPagePath(const QString& appFolder) { return appFolder + QStringLiteral("/list.html"); }

Status exportSongListPage(const QString& appFolder, const QStringList& songList,
                          const catalogue::SongCatalogue& catalogue, int numberingMode,
                          const std::function<void()>& tick)
{
    return platform::writeTextAtomic(songListPagePath(appFolder),
                                     buildSongListPage(songList, catalogue, numberingMode, tick));
}

}  // namespace vemo::library
