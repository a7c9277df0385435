#include "library/HtmlExport.h"

#include <algorithm>
#include <cstring>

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

// Writes into a text whose room was made beforehand: no capacity checks per piece.
struct PageWriter {
    char16_t* at;

    void put(QStringView text)
    {
        std::memcpy(at, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        at += text.size();
    }
    // "&", "<", ">" and '"' as character references; runs without them go in whole.
    void putHtml(QStringView text)
    {
        const char16_t* p = text.utf16();
        const char16_t* end = p + text.size();
        const char16_t* plain = p;
        for (; p != end; ++p) {
            QStringView reference;
            switch (*p) {
            case u'&': reference = u"&amp;"; break;
            case u'<': reference = u"&lt;"; break;
            case u'>': reference = u"&gt;"; break;
            case u'"': reference = u"&quot;"; break;
            default: continue;
            }
            put(QStringView(plain, p));
            put(reference);
            plain = p + 1;
        }
        put(QStringView(plain, end));
    }
    void putCell(QStringView text)
    {
        if (text.isEmpty())
            put(kBlankCell);
        else
            putHtml(text);
    }
    // "nn-nnnn" of a song number.
    void putDisplayNumber(int number)
    {
        for (int i = 6; i >= 0; --i) {
            if (i == 2) {
                at[i] = u'-';
                continue;
            }
            at[i] = char16_t(u'0' + number % 10);
            number /= 10;
        }
        at += 7;
    }
};

// The most a text can grow as HTML text ("&quot;" for '"').
constexpr qsizetype kHtmlGrowth = 6;

}  // namespace

QString htmlText(const QString& text)
{
    QString out(text.size() * kHtmlGrowth, Qt::Uninitialized);
    PageWriter w{reinterpret_cast<char16_t*>(out.data())};
    w.putHtml(text);
    out.truncate(w.at - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

QString orderName(int numberingMode)
{
    return numberingMode == 0 ? QStringLiteral("更新日時順") : QStringLiteral("曲名順");
}

namespace {

// The page in pieces: the head, one piece per song row, the foot. `put` takes each piece.
void writeSongListPage(const std::vector<int>& songList, const catalogue::SongCatalogue& catalogue,
                       int numberingMode, const std::function<void()>& tick,
                       const std::function<void(QStringView)>& put)
{
    QString head;
    head += QStringLiteral("<html><head><title>vemo（べも）データベース - Total:");
    head += QString::number(songList.size());
    head += QStringLiteral(" [") + orderName(numberingMode) + QStringLiteral("]</title>");
    head += QStringView(kCrLf);
    head += QStringLiteral("<style type=\"text/css\">td{font-size: 12px;}</style>");
    head += QStringView(kCrLf);
    head += QStringLiteral("</head><body>");
    head += QStringView(kCrLf);
    head += QStringView(kTable);
    head += QStringView(kCrLf);
    head += QStringView(kHeaderRow);
    head += QStringView(kCrLf);
    head += QStringView(kCrLf);
    put(head);

    static constexpr QStringView kRowStart = u"<tr bgcolor=\"white\"><td align=\"left\">";
    static constexpr QStringView kNumberCell = u"</td><td align=\"center\">";
    static constexpr QStringView kNextCell = u"</td><td>";
    static constexpr QStringView kRowEnd = u"</td></tr>\r\n\r\n";
    const qsizetype fixedPerRow = kRowStart.size() + kNumberCell.size() + 7 + 3 * kNextCell.size() + kRowEnd.size();

    const QStringList& folders = catalogue.movieFolders();
    int previousSlot = -1;
    QString row;  // one row at a time, written into room made for its longest form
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
        const qsizetype room = fixedPerRow + 4 * QStringView(kBlankCell).size()
            + (folder.size() + song.title.size() + song.tag.size() + song.detail.size()) * kHtmlGrowth;
        if (row.size() < room)
            row.resize(room);
        char16_t* const begin = reinterpret_cast<char16_t*>(row.data());
        PageWriter w{begin};
        w.put(kRowStart);
        // The first row of a folder names it; the next rows of the same folder are blank.
        if (folderKey != previousSlot)
            w.putCell(folder);
        else
            w.put(kBlankCell);
        previousSlot = folderKey;
        w.put(kNumberCell);
        w.putDisplayNumber(number);
        w.put(kNextCell);
        w.putHtml(song.title);
        w.put(kNextCell);
        w.putCell(song.tag);
        w.put(kNextCell);
        w.putCell(song.detail);
        w.put(kRowEnd);
        put(QStringView(begin, w.at));
    }
    put(QStringLiteral("</table><br>0"));
    put(kFooter);
    put(kCrLf);
}

// About the size of a row of the page, for making room beforehand.
constexpr qsizetype kBytesPerRow = 260;

}  // namespace

QString buildSongListPage(const std::vector<int>& songList, const catalogue::SongCatalogue& catalogue,
                          int numberingMode, const std::function<void()>& tick)
{
    QString page;
    page.reserve(1024 + qsizetype(songList.size()) * kBytesPerRow);
    writeSongListPage(songList, catalogue, numberingMode, tick, [&page](QStringView piece) { page += piece; });
    return page;
}

QString songListPagePath(const QString& appFolder) { return appFolder + QStringLiteral("/list.html"); }

Status exportSongListPage(const QString& appFolder, const std::vector<int>& songList,
                          const catalogue::SongCatalogue& catalogue, int numberingMode,
                          const std::function<void()>& tick)
{
    // A large library's page is tens of megabytes as text: it is encoded and written row by row.
    bool firstRun = true;
    return platform::writePiecesAtomic(songListPagePath(appFolder), [&](const platform::PieceSink& put) {
        writeSongListPage(songList, catalogue, numberingMode, firstRun ? tick : std::function<void()>(), put);
        firstRun = false;
    });
}

}  // namespace vemo::library
