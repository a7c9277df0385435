#include "library/HtmlExport.h"

#include "catalogue/SongCatalogue.h"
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

void appendHtmlText(QString& out, QStringView text)
{
    // Runs without a special character go in whole.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QLatin1StringView reference;
        switch (text[i].unicode()) {
        case u'&': reference = QLatin1StringView("&amp;"); break;
        case u'<': reference = QLatin1StringView("&lt;"); break;
        case u'>': reference = QLatin1StringView("&gt;"); break;
        case u'"': reference = QLatin1StringView("&quot;"); break;
        default: continue;
        }
        out += text.sliced(plain, i - plain);
        out += reference;
        plain = i + 1;
    }
    out += text.sliced(plain);
}

void appendCell(QString& out, QStringView text)
{
    if (text.isEmpty())
        out += QStringView(kBlankCell);
    else
        appendHtmlText(out, text);
}

// "nn-nnnn" of a song number.
void appendDisplayNumber(QString& out, int number)
{
    char16_t digits[7];
    for (int i = 6; i >= 0; --i) {
        if (i == 2) {
            digits[i] = u'-';
            continue;
        }
        digits[i] = char16_t(u'0' + number % 10);
        number /= 10;
    }
    out += QStringView(digits, 7);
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

QString buildSongListPage(const std::vector<int>& songList, const catalogue::SongCatalogue& catalogue,
                          int numberingMode, const std::function<void()>& tick)
{
    QString page;
    page.reserve(1024 + qsizetype(songList.size()) * 260);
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

    const QStringList& folders = catalogue.movieFolders();
    int previousSlot = -1;
    for (const int number : songList) {
        if (tick)
            tick();
        const catalogue::SongCatalogue::SongView song = catalogue.view(number);
        // A free slot has no folder (the song list holds only occupied ones).
        const bool occupied = catalogue.occupied(number);
        const int slot = number / 10000 - 10;
        const QStringView folder =
            occupied && slot >= 0 && slot < folders.size() ? QStringView(folders.at(slot)) : QStringView();
        const int folderKey = occupied ? slot : -2;
        page += QLatin1StringView("<tr bgcolor=\"white\"><td align=\"left\">");
        // The first row of a folder names it; the next rows of the same folder are blank.
        if (folderKey != previousSlot)
            appendCell(page, folder);
        else
            page += QStringView(kBlankCell);
        previousSlot = folderKey;
        page += QLatin1StringView("</td><td align=\"center\">");
        appendDisplayNumber(page, number);
        page += QLatin1StringView("</td><td>");
        appendHtmlText(page, song.title);
        page += QLatin1StringView("</td><td>");
        appendCell(page, song.tag);
        page += QLatin1StringView("</td><td>");
        appendCell(page, song.detail);
        page += QLatin1StringView("</td></tr>\r\n\r\n");
    }
    page += QStringLiteral("</table><br>0");
    page += QStringView(kFooter);
    page += QStringView(kCrLf);
    return page;
}

QString songListPagePath(const QString& appFolder) { return appFolder + QStringLiteral("/list.html"); }

Status exportSongListPage(const QString& appFolder, const std::vector<int>& songList,
                          const catalogue::SongCatalogue& catalogue, int numberingMode,
                          const std::function<void()>& tick)
{
    return platform::writeTextAtomic(songListPagePath(appFolder),
                                     buildSongListPage(songList, catalogue, numberingMode, tick));
}

}  // namespace vemo::library
