/*
 * Checks the song list page from the text in memory to list.html on disk and the command that
 * produces it. The built page is compared with markup put together here from kHead4, row and
 * kBlank. The written file is compared with the encoded page and also read by a Python script,
 * which shows what a separate parser makes of it. Building a page needs only a catalogue and a
 * list of numbers, while the tests that write also use a temporary home.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "LibraryFixture.h"
#include "library/Export.h"
#include "library/HtmlExport.h"
#include "library/SongList.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace vemo::library;

namespace {

// Covers what stands between the title line and the first song row. The tests add the title line
// themselves, because the total and the order name in it vary.
const QString kHead4 = QStringLiteral(
    "<style type=\"text/css\">td{font-size: 12px;}</style>\r\n"
    "</head><body>\r\n"
    "<table border=\"1\" bordercolor=\"silver\" bordercolorlight=\"silver\" bordercolordark=\"silver\" "
    "cellpadding=\"2\" cellspacing=\"0\" width=\"640\">\r\n"
    "<tr bgcolor=\"white\"><td width=\"100\" align=\"left\">フォルダ</td><td width=\"50\" align=\"center\">曲番号</td>"
    "<td width=\"230\" align=\"center\">曲名</td><td width=\"100\" align=\"center\">タグ</td>"
    "<td width=\"160\" align=\"center\">曲情報</td></tr>\r\n"
    "\r\n");
// An empty cell holds a white full-width space, U+3000, so a parser reads back that character and
// not an empty string.
const QString kBlank = QStringLiteral("<font color=\"white\">　</font>");

// The arguments go into the markup as they are, so callers must pass text that is already escaped,
// and kBlank for an empty cell.
QString row(const QString& folder, const QString& number, const QString& title, const QString& tag,
            const QString& detail)
{
    return "<tr bgcolor=\"white\"><td align=\"left\">" + folder + "</td><td align=\"center\">" + number
        + "</td><td>" + title + "</td><td>" + tag + "</td><td>" + detail + "</td></tr>\r\n\r\n";
}

// Everything but the footer's own notice, which is ours to word.
void expectPage(const QString& page, const QString& expectedBeforeLastLine)
{
    // A failed ASSERT leaves only this helper, not the calling test. It keeps the checks below
    // from working on a remainder cut at the wrong place.
    ASSERT_TRUE(page.startsWith(expectedBeforeLastLine)) << page.toStdString();
    const QString last = page.mid(expectedBeforeLastLine.size());
    EXPECT_TRUE(last.startsWith("</table><br>0<br>")) << last.toStdString();
    EXPECT_TRUE(last.endsWith("</body></html>\r\n")) << last.toStdString();
    // Together with the ending checked above, a single line break means that the whole footer is
    // one line.
    EXPECT_EQ(last.count("\r\n"), 1);
    EXPECT_TRUE(last.contains("<a href=\""));
}

// Runs the parser script on the file and gives its JSON output as an object. Output that is not a
// JSON object gives an empty one, so a caller's checks on the title or rows fail as well.
QJsonObject parseWithPython(const QString& file)
{
    QProcess python;
    python.start("/usr/bin/python3", {QStringLiteral(LIBRARY_TEST_DIR "/parse_song_list.py"), file});
    if (!python.waitForFinished(30000)) {
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one, so the failure is recorded by hand. A process that did not start also ends up here.
        ADD_FAILURE() << "python did not finish";
        return {};
    }
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

}  // namespace

TEST(HtmlExport, EscapesTheFourSpecialCharacters)
{
    EXPECT_EQ(htmlText(QStringLiteral("a<b>&\"c\" 'd' 「e」")),
              QStringLiteral("a&lt;b&gt;&amp;&quot;c&quot; 'd' 「e」"));
    // Text that already looks escaped is escaped again, so a title containing such characters is
    // displayed exactly as it was typed.
    EXPECT_EQ(htmlText("&amp;"), "&amp;amp;");
}

TEST(HtmlExport, SmallLibraryPageLineByLine)
{
    vemo::catalogue::SongCatalogue songs;
    vemo::test::fillSmallCatalogue(songs);
    // The last argument picks the order name in the title: 1 for name order, 0 for update time.
    // Song numbers are printed with a hyphen after the two-digit prefix, so 110000 appears as
    // 11-0000.
    const QString page = buildSongListPage(songs.occupiedNumbers(), songs, 1);
    const QString expected =
        QStringLiteral("<html><head><title>vemo（べも）データベース - Total:4 [曲名順]</title>\r\n") + kHead4
        // first row of a folder names it; the next rows of the same folder are blank
        + row("Anime", "10-0000", "Opening", "TV", "TV size")
        + row(kBlank, "10-0001", "&lt;B&gt;&amp;&quot;quoted&quot;", kBlank, kBlank)
        + row(kBlank, "10-0002", QStringLiteral("abc ｶﾀｶﾅ"), "Live", kBlank)
        + row("J&amp;&lt;Pop&gt;", "11-0000", QStringLiteral("ABC カタカナ"), kBlank, "full, (long)");
    expectPage(page, expected);

    // Update-time order changes only the order name.
    const QString other = buildSongListPage(songs.occupiedNumbers(), songs, 0);
    // replace changes the string it is called on, so it works on a copy of the constant page.
    EXPECT_EQ(QString(other).replace(QStringLiteral("[更新日時順]"), QStringLiteral("[曲名順]")), page);
}

TEST(HtmlExport, EmptyLibraryHasOnlyTheHeaderRow)
{
    vemo::catalogue::SongCatalogue songs;
    const QString page = buildSongListPage({}, songs, 0);
    expectPage(page, QStringLiteral("<html><head><title>vemo（べも）データベース - Total:0 [更新日時順]</title>\r\n") + kHead4);
}

TEST(HtmlExport, WrittenFileIsCp932AndParsesCleanly)
{
    vemo::test::TempHome home;
    vemo::catalogue::SongCatalogue songs;
    vemo::test::fillSmallCatalogue(songs);
    const std::vector<int> list = songs.occupiedNumbers();
    int ticks = 0;
    ASSERT_TRUE(exportSongListPage(home.path(), list, songs, 0, [&] { ++ticks; }).ok());
    // The callback runs once per song and not for the header row, so four songs give four ticks.
    EXPECT_EQ(ticks, 4);
    const QByteArray bytes = home.read("list.html");
    EXPECT_EQ(bytes, vemo::platform::encodeCp932(buildSongListPage(list, songs, 0)));

    const QJsonObject parsed = parseWithPython(home.path("list.html"));
    EXPECT_EQ(parsed["title"].toString(), QStringLiteral("vemo（べも）データベース - Total:4 [更新日時順]"));
    const QJsonArray rows = parsed["rows"].toArray();
    ASSERT_EQ(rows.size(), 5);  // header + 4 songs
    const QString blank = QStringLiteral("　");
    // These cells hold plain text, unlike the arguments of row: the parser has turned the entities
    // back into characters, and blank cells come out as U+3000.
    const QStringList expected[] = {
        {QStringLiteral("フォルダ"), QStringLiteral("曲番号"), QStringLiteral("曲名"), QStringLiteral("タグ"), QStringLiteral("曲情報")},
        {"Anime", "10-0000", "Opening", "TV", "TV size"},
        {blank, "10-0001", "<B>&\"quoted\"", blank, blank},
        {blank, "10-0002", QStringLiteral("abc ｶﾀｶﾅ"), "Live", blank},
        {"J&<Pop>", "11-0000", QStringLiteral("ABC カタカナ"), blank, "full, (long)"},
    };
    // The ASSERT on the row count above also keeps i inside the expected array.
    for (int i = 0; i < rows.size(); ++i) {
        QStringList cells;
        for (const auto& c : rows[i].toArray())
            cells.append(c.toString());
        EXPECT_EQ(cells, expected[i]) << i;
    }
    EXPECT_EQ(parsed["links"].toArray(), QJsonArray{"#top"});
}

TEST(HtmlExport, TextCp932CannotHoldTurnsTheFileIntoUtf8)
{
    vemo::test::TempHome home;
    vemo::catalogue::SongCatalogue songs;
    songs.setMovieFolders({"F"});
    // The é has no CP932 form, which is enough to switch the file to UTF-8 with the byte order
    // mark EF BB BF in front.
    songs.store(100000, QStringLiteral("Pokémon 〜 <x>"), {}, {}, "p.mp4");
    ASSERT_TRUE(exportSongListPage(home.path(), songs.occupiedNumbers(), songs, 0).ok());
    EXPECT_TRUE(home.read("list.html").startsWith("\xEF\xBB\xBF"));
    const QJsonObject parsed = parseWithPython(home.path("list.html"));
    // Row 0 is the header, so cell 2 of row 1 is the title of the only song.
    EXPECT_EQ(parsed["rows"].toArray()[1].toArray()[2].toString(), QStringLiteral("Pokémon 〜 <x>"));
}

TEST(HtmlExport, TheFileIsWhatTheCodecMakesOfTheWholePage)
{
    // The page is encoded row by row; the file must still be what the codec's rule gives for the
    // whole page: CP932 where it reads back, UTF-8 with its mark when a title has no CP932 form.
    const QString titles[] = {QStringLiteral("夢 ｶﾀｶﾅ"), QStringLiteral("ﾋｰﾛｰ"), QStringLiteral("歌 Pokémon"),
                              QStringLiteral("a\x1A\x7F b")};
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        vemo::test::TempHome home;
        vemo::catalogue::SongCatalogue songs;
        songs.setMovieFolders({"F"});
        songs.store(100000, title, {}, {}, "p.mp4");
        // This song would fit CP932 by itself. When the first title does not, as with Pokémon, its
        // row must come out in UTF-8 too, because one file cannot mix the two encodings.
        songs.store(100001, QStringLiteral("plain"), QStringLiteral("tag"), {}, "q.mp4");
        ASSERT_TRUE(exportSongListPage(home.path(), songs.occupiedNumbers(), songs, 0).ok());
        const QString page = buildSongListPage(songs.occupiedNumbers(), songs, 0);
        EXPECT_EQ(home.read("list.html"), vemo::platform::encodeText(page));
        EXPECT_EQ(vemo::platform::decodeText(home.read("list.html")), page);
    }
}

TEST(HtmlExport, AFileThatCannotBeWrittenIsReported)
{
    vemo::test::TempHome home;
    home.mkdir("list.html");  // a folder in the way
    vemo::catalogue::SongCatalogue songs;
    const auto written = exportSongListPage(home.path(), {}, songs, 0);
    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.message().isEmpty());
}

// The command returns 2 for an unexpected argument, 1 when the scan fails and 0 once the page is
// written. The streams append to their strings, so errText is cleared between runs to keep an
// earlier message from satisfying a later check.
TEST(HtmlExport, CommandScansAndWritesThePage)
{
    vemo::test::TempHome home;
    QString outText, errText;
    QTextStream out(&outText), err(&errText);

    EXPECT_EQ(runExportHtmlCommand({"extra"}, home.path(), 0, out, err), 2);
    EXPECT_TRUE(errText.contains("extra"));
    errText.clear();
    EXPECT_EQ(runExportHtmlCommand({}, home.path(), 0, out, err), 1);  // no movies folder
    EXPECT_TRUE(errText.contains(QStringLiteral("moviesフォルダがありません")));
    EXPECT_FALSE(home.exists("list.html"));

    vemo::test::writeSmallLibrary(home);
    errText.clear();
    ASSERT_EQ(runExportHtmlCommand({}, home.path(), 1, out, err), 0) << errText.toStdString();
    EXPECT_TRUE(outText.contains(QStringLiteral("3 曲を書き込みました"))) << outText.toStdString();
    const QJsonObject parsed = parseWithPython(home.path("list.html"));
    EXPECT_EQ(parsed["title"].toString(), QStringLiteral("vemo（べも）データベース - Total:3 [曲名順]"));
    const QJsonArray rows = parsed["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    // In name order abc precedes Opening, so abc is the row that names the folder. Opening follows
    // with a blank folder cell, and J&<Pop> begins a new group.
    EXPECT_EQ(rows[1].toArray()[0].toString(), "Anime");
    EXPECT_EQ(rows[1].toArray()[2].toString(), QStringLiteral("abc ｶﾀｶﾅ"));
    EXPECT_EQ(rows[2].toArray()[0].toString(), QStringLiteral("　"));
    EXPECT_EQ(rows[3].toArray()[0].toString(), "J&<Pop>");

    // A scan failure is reported and writes nothing.
    QFile::remove(home.path("list.html"));
    // 000001 lies below the range, which is checked in name order (mode 1) as well.
    home.write("movies/Anime/[000001]x.mp4", "");
    errText.clear();
    EXPECT_EQ(runExportHtmlCommand({}, home.path(), 1, out, err), 1);
    EXPECT_TRUE(errText.contains(QStringLiteral("楽曲番号は100000-899999の範囲で決めてください")));
    EXPECT_FALSE(home.exists("list.html"));
}
