#pragma once
// vemo web [--listen ADDR:PORT]: serves the reservation page until Ctrl+C or SIGTERM.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <vector>

#include "platform/SettingsEntries.h"

namespace vemo::webpage {

inline constexpr char kWebUsage[] = "web [--listen ADDR:PORT]   予約ページ（スマートフォンからの予約）を公開します";

struct WebCommandSetup {
    QString appFolder;
    QString onlineFolder;  // resolved from the settings entry onlineFolder
    int numberingMode = 0;
    platform::StartMode startMode = platform::StartMode::Scan;
};

int runWebCommand(const QStringList& args, const WebCommandSetup& setup, QTextStream& out, QTextStream& err);

// The page's addresses: one per IPv4 address of the machine (loopback last) for a server on
// every interface, else the one it listens on.
QStringList pageAddresses(const QString& host, int port);
// The QR code of a text drawn with block characters, two rows of modules per line, light modules
// as blocks (for a dark terminal), with a quiet zone; empty when it cannot be made.
QString qrBlocks(const QString& text);

}  // namespace vemo::webpage
