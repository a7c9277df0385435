#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <thread>

#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace vemo::platform;

namespace {
const QByteArray kBom("\xEF\xBB\xBF", 3);
}

TEST(TextCodec, RoundTripsAndPicksTheEncoding)
{
    struct Case {
        QString text;
        bool cp932;
    };
    const Case cases[] = {
        {QStringLiteral("hello\r\n"), true},
        {QStringLiteral("あいう～①髙"), true},          // FULLWIDTH TILDE, circled one, NEC/IBM kanji
        {QString(QChar(0x301C)), false},                 // WAVE DASH has no CP932 form of its own
        {QStringLiteral("Pokémon"), false},
        {QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(cp932CanHold(c.text), c.cp932);
        const QByteArray bytes = encodeText(c.text);
        EXPECT_EQ(bytes.startsWith(kBom), !c.cp932);
        EXPECT_EQ(decodeText(bytes), c.text);
    }
}

// CP932 bytes can also be valid UTF-8: half-width katakana pairs such as ﾋｰ (CB B0) are a UTF-8
// character to the reader. Such texts are written as UTF-8 so that they read back unchanged.
TEST(TextCodec, WritesUtf8WhenTheCp932BytesWouldReadAsUtf8)
{
    for (const QString& text : {QStringLiteral("ﾋｰﾛｰ"), QStringLiteral("譖ｲ"), QStringLiteral("ﾋｰﾛｰ\r\nA")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(cp932CanHold(text));
        const QByteArray bytes = encodeText(text);
        EXPECT_TRUE(bytes.startsWith(kBom));
        EXPECT_EQ(decodeText(bytes), text);
    }
    // Half-width katakana that cannot pass for UTF-8 stay CP932.
    EXPECT_EQ(encodeText(QStringLiteral("ｱﾆﾒ")), QByteArray("\xB1\xC6\xD2"));
}

TEST(TextCodec, DecodesByByteOrderMarkThenUtf8ThenCp932)
{
    EXPECT_EQ(decodeText(kBom + QByteArray("abc")), QStringLiteral("abc"));
    // A text that begins with U+FEFF keeps it: the reader takes off one byte-order mark only.
    const QString marked = QChar(0xFEFF) + QStringLiteral("a");
    EXPECT_EQ(decodeText(encodeText(marked)), marked);
    EXPECT_EQ(decodeText(kBom + kBom + "a"), marked);
    EXPECT_EQ(decodeText(QStringLiteral("曲名").toUtf8()), QStringLiteral("曲名"));
    EXPECT_EQ(decodeText(QByteArray("\x8B\xC8\x96\xBC")), QStringLiteral("曲名"));  // CP932
    EXPECT_EQ(decodeText(QByteArray("\x81\x60")), QStringLiteral("～"));            // 0x8160 is U+FF5E
    // Garbage decodes to something without crashing.
    QByteArray garbage;
    for (int i = 0; i < 256; ++i)
        garbage.append(char(i));
    EXPECT_FALSE(decodeText(garbage).isEmpty());
}

// Windows' code page 932 keeps every byte below 0x80 as the same code point, both ways; the table
// ICU ships turns 0x1A, 0x1C and 0x7F round.
TEST(TextCodec, SingleBytesBelow0x80AreTheSameCodePointBothWays)
{
    for (int b = 0; b < 0x80; ++b) {
        SCOPED_TRACE(b);
        const QByteArray one(1, char(b));
        const QString text = QChar(char16_t(b));
        EXPECT_EQ(decodeCp932(one), text);
        EXPECT_EQ(encodeCp932(text), one);
        EXPECT_EQ(decodeText(one), text);
        EXPECT_EQ(encodeText(text), one);
        // Next to a double-byte character, so the CP932 path is taken on reading.
        const QByteArray mixed = QByteArray("\x8B\xC8") + one;
        EXPECT_EQ(decodeText(mixed), QStringLiteral("曲") + text);
        EXPECT_EQ(encodeText(QStringLiteral("曲") + text), mixed);
    }
}

// Bytes that do not decode are reported with the offset of the first one and never become a
// character that would be written back as another byte.
TEST(TextCodec, ReportsTheFirstByteThatDoesNotDecode)
{
    struct Case {
        QByteArray bytes;
        qsizetype badByte;
    };
    const Case cases[] = {
        {QByteArray("\x8B\xC8\x96\xBC"), -1},
        {QByteArray("ab\xFD" "cd"), 2},                 // a stray 0xFD
        {QByteArray("\x8B\xC8\x80"), 2},                // 0x80 is no character
        {QByteArray("\x8B\xC8\x81"), 2},                // a lead byte at the end
        {QByteArray("\x8B\xC8\x81\x20"), 2},            // a lead byte before a space
        {QByteArray("\xEF\xBB\xBF" "a\xFF"), 4},        // damaged UTF-8 after a byte-order mark
        {QByteArray("\xB1\xC6\xD2"), -1},               // half-width katakana
        {QByteArray("\x1A\x1C\x7F"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const DecodedText d = decodeTextChecked(c.bytes);
        EXPECT_EQ(d.badByte, c.badByte);
        EXPECT_EQ(d.ok(), c.badByte < 0);
        if (!d.ok()) {
            EXPECT_TRUE(d.text.contains(QChar::ReplacementCharacter));
            EXPECT_FALSE(d.text.contains(QChar(0x1A)));
        }
    }
    // Random bytes: whatever the offset, the text never passes for good.
    QByteArray noise;
    quint32 x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.append(char(x >> 24));
    }
    EXPECT_FALSE(decodeTextChecked(noise).ok());
}

TEST(TextCodec, FileNamesShowCp932OrAVisibleEscape)
{
    EXPECT_EQ(displayFileName(QStringLiteral("曲名.mp4").toUtf8()), QStringLiteral("曲名.mp4"));
    EXPECT_EQ(displayFileName(QByteArray("\x8B\xC8\x96\xBC.mp4")), QStringLiteral("曲名.mp4"));
    EXPECT_EQ(displayFileName(QByteArray("a\xFD\x8B\xC8.mp4")), QStringLiteral("a\\xFD曲.mp4"));
    EXPECT_EQ(displayFileName(QByteArray("\x81")), QStringLiteral("\\x81"));
}

TEST(TextFile, SplitsLinesWithoutATrailingEmptyLine)
{
    EXPECT_EQ(splitLines(QStringLiteral("a\r\nb\r\n")), (QStringList{"a", "b"}));
    EXPECT_EQ(splitLines(QStringLiteral("a\nb")), (QStringList{"a", "b"}));
    EXPECT_EQ(splitLines(QStringLiteral("a\r\n\r\nb\rc")), (QStringList{"a", "", "b", "c"}));
    EXPECT_EQ(splitLines(QString()), QStringList{});
    EXPECT_EQ(splitLines(QStringLiteral("\r\n")), QStringList{""});
}

TEST(TextFile, WritesLinesWithCrLfAndReadsThemBack)
{
    vemo::test::TempHome home;
    const QString path = home.path("x.txt");
    const QStringList lines{QStringLiteral("2.00"), QStringLiteral("D:\\ショー\\web\\vemo"), QString(QChar(0x301C))};
    ASSERT_TRUE(writeLinesAtomic(path, lines));
    const QByteArray bytes = home.read("x.txt");
    EXPECT_TRUE(bytes.startsWith(kBom));  // the wave dash forces UTF-8
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    auto back = readLines(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, lines);
}

TEST(TextFile, FailedWriteKeepsTheOldFile)
{
    vemo::test::TempHome home;
    home.write("sub/keep.txt", "old\r\n");
    // A path whose folder is a plain file cannot be written; the old file next to it is untouched.
    EXPECT_FALSE(writeTextAtomic(home.path("sub/keep.txt/child"), QStringLiteral("new")));
    // Same target in a read-only folder: the write fails and the old content stays.
    QFile::setPermissions(home.path("sub"), QFile::ReadOwner | QFile::ExeOwner);
    const bool rootIgnoresPermissions = QFile(home.path("sub/probe")).open(QIODevice::WriteOnly);
    if (!rootIgnoresPermissions) {
        auto r = writeTextAtomic(home.path("sub/keep.txt"), QStringLiteral("new"));
        EXPECT_FALSE(r);
        EXPECT_TRUE(r.message().contains(QStringLiteral("keep.txt")));
    }
    QFile::remove(home.path("sub/probe"));
    QFile::setPermissions(home.path("sub"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(home.read("sub/keep.txt"), QByteArray("old\r\n"));
}

TEST(TextFile, RefusesMissingAndOversizedFiles)
{
    vemo::test::TempHome home;
    EXPECT_FALSE(readText(home.path("none.txt")));
    home.write("big.txt", QByteArray(100, 'x'));
    EXPECT_FALSE(readText(home.path("big.txt"), 99));
    EXPECT_TRUE(readText(home.path("big.txt"), 100));

    // Larger than one read block: every byte arrives, and the limit is counted over all blocks.
    QByteArray large(200 * 1024 + 7, 'y');
    large[150 * 1024] = 'z';
    home.write("large.txt", large);
    auto whole = readBytes(home.path("large.txt"), large.size());
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, large);
    EXPECT_FALSE(readBytes(home.path("large.txt"), large.size() - 1));

    // A stream that reports no size (a named pipe) is still held to the limit.
    const QString fifo = home.path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::thread writer([&] {
        QFile out(fifo);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(100 * 1024 + 1, 'p'));
    });
    EXPECT_FALSE(readBytes(fifo, 100 * 1024));
    writer.join();
}

TEST(TextCodec, BuilderGivesWhatEncodeTextGivesForTheWhole)
{
    // Pieces as a large file is written; nothing when the whole would not be CP932.
    const QStringList cases[] = {
        {QStringLiteral("<td>"), QStringLiteral("夢の歌"), QStringLiteral("</td>\r\n")},
        {QStringLiteral("ｱﾆﾒ "), QStringLiteral("ｶﾀｶﾅ")},                // each piece fine, CP932 as a whole
        {QStringLiteral("ﾋｰ"), QStringLiteral("ﾛｰ")},                    // CB B0 DB B0 reads as UTF-8
        {QStringLiteral("a ﾋｰ"), QStringLiteral("ﾛｰ b"), QStringLiteral(" ﾋｰﾛｰ\r\n")},  // in parts too
        {QStringLiteral("ab"), QStringLiteral("c 夢"), QStringLiteral("\uFEFF x")},  // a mark, later
        {QStringLiteral("\uFEFFab"), QStringLiteral("c")},  // no CP932 form of the mark
        {QStringLiteral("abc"), QStringLiteral("Pokémon"), QStringLiteral("x")},  // no CP932 form
        {QStringLiteral("\x1A\x1C"), QStringLiteral("\x7F\x00"), QString()},
        {},
    };
    for (const QStringList& pieces : cases) {
        const QByteArray whole = encodeText(pieces.join(QString()));
        // Taken at the end only, and taken out part by part as the pieces come.
        for (const qsizetype partBytes : {qsizetype(0), qsizetype(1)}) {
            SCOPED_TRACE(pieces.join(u'|').toStdString() + " parts " + std::to_string(partBytes));
            Cp932Builder builder;
            QByteArray parts;
            for (const QString& piece : pieces) {
                builder.append(piece);
                if (partBytes > 0)
                    parts += builder.takeSettled(partBytes);
            }
            const std::optional<QByteArray> rest = builder.take();
            if (whole.startsWith("\xEF\xBB\xBF"))
                EXPECT_FALSE(rest.has_value());
            else
                EXPECT_EQ(parts + rest.value_or("(nothing)"), whole);
        }
    }
}
