#pragma once
// MpvLoadCommand: libmpv's "loadfile" command with named arguments, as one mpv_node map
//   {name: "loadfile", url: <path>, flags: "replace", options: {start: "12.500", ...}}
// for mpv_command_node / mpv_command_node_async.
//
// Named arguments mean the same in every libmpv since 0.35. Positional ones do not: libmpv 0.38
// put a playlist index before the per-file options, so "loadfile <url> replace start=..." fails
// there.
//
// Usage:
//   MpvLoadCommand load(path.toUtf8(), "replace", {{"start", "0.000"}});
//   mpv_command_node(handle, &load.node(), &result);
//
// The node points into the object: keep it alive until the call returns. Values are passed as
// given (no parsing, no shell): a path with commas, '=' or spaces stays one path.
#include <QByteArray>
#include <utility>
#include <vector>

#include <mpv/client.h>

namespace vemo::player {

class MpvLoadCommand {
public:
    using Options = std::vector<std::pair<QByteArray, QByteArray>>;

    MpvLoadCommand(QByteArray url, QByteArray flags, Options options);
    MpvLoadCommand(const MpvLoadCommand&) = delete;
    MpvLoadCommand& operator=(const MpvLoadCommand&) = delete;

    const mpv_node& node() const { return command_; }

private:
    QByteArray url_;
    QByteArray flags_;
    Options options_;
    // The options map.
    std::vector<char*> optionKeys_;
    std::vector<mpv_node> optionValues_;
    mpv_node_list optionList_{};
    // The command map.
    std::vector<char*> commandKeys_;
    std::vector<mpv_node> commandValues_;
    mpv_node_list commandList_{};
    mpv_node command_{};
};

}  // namespace vemo::player
