// The text codec every file of the program goes through. Any bytes decode without harm, and what
// the writer makes of a text reads back as the same text: a file the program writes must never
// come back changed (a title that does would no longer name its file).
#include <QString>

#include "FuzzSupport.h"
#include "platform/TextCodec.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QByteArray bytes = fuzz::bytesOf(data, size);

    const QString text = platform::decodeText(bytes);
    const QString cp932 = platform::decodeCp932(bytes);

    // The writer's promise, for the decoded text and for the plain CP932 reading of the bytes.
    for (const QString& t : {text, cp932}) {
        const QByteArray written = platform::encodeText(t);
        const QString back = platform::decodeText(written);
        if (back != t)
            fuzz::fail(QStringLiteral("text of %1 characters reads back changed after writing (%2 -> %3)")
                           .arg(t.size())
                           .arg(QString::fromLatin1(t.toUtf8().toHex(' ')))
                           .arg(QString::fromLatin1(back.toUtf8().toHex(' '))));
        if (platform::cp932CanHold(t) && platform::decodeCp932(platform::encodeCp932(t)) != t)
            fuzz::fail(QStringLiteral("cp932CanHold is true for a text CP932 does not keep"));
        // And it writes CP932 whenever the reader takes those bytes back as the same text (the
        // rule spelled out the slow way: encode, read back with the reader, compare).
        const QByteArray cp932Bytes = platform::encodeCp932(t);
        const platform::DecodedText reread = platform::decodeTextChecked(cp932Bytes);
        const QByteArray expected = reread.ok() && reread.text == t
                                        ? cp932Bytes
                                        : QByteArray("\xEF\xBB\xBF", 3) + t.toUtf8();
        if (written != expected)
            fuzz::fail(QStringLiteral("text of %1 characters written as %2, the rule gives %3")
                           .arg(t.size())
                           .arg(QString::fromLatin1(written.left(32).toHex(' ')))
                           .arg(QString::fromLatin1(expected.left(32).toHex(' '))));
    }
    return 0;
}
