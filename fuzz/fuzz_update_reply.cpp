// The update check's reply: the body of the service's answer with the charset its Content-Type
// names. The first input line is the Content-Type value, the rest the body.
#include "FuzzSupport.h"
#include "web/UpdateCheck.h"
#include "web/UrlFetch.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size > 65536)
        return 0;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype eol = bytes.indexOf('\n');
    const QByteArray contentType = eol < 0 ? QByteArray() : bytes.left(eol);
    const QByteArray body = eol < 0 ? bytes : bytes.mid(eol + 1);

    const QString reply = web::decodeBody(body, contentType);
    if (reply.isEmpty())
        return 0;  // an empty reply counts as a failed request and is never shown
    const web::UpdateCheck::Panel panel = web::UpdateCheck::panelFor(reply, QStringLiteral("2.00"));
    // The information text always reaches the panel, after the announcement when there is one.
    if (!panel.text.endsWith(reply.mid(5)))
        fuzz::fail(QStringLiteral("the panel lost the information text"));
    if (!panel.announced && panel.text != reply.mid(5))
        fuzz::fail(QStringLiteral("a panel without announcement shows more than the information"));
    return 0;
}
