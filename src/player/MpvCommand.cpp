/*
 * Builds the command from the inside out: the options map first, then the outer map that holds it
 * as its last value. The nodes store bare pointers into the object's own strings and vectors, so
 * these must stay unchanged once the constructor is done.
 */
#include "player/MpvCommand.h"

namespace vemo::player {

namespace {

mpv_node stringNode(const QByteArray& text)
{
    mpv_node node{};
    node.format = MPV_FORMAT_STRING;
    node.u.string = const_cast<char*>(text.constData());  // libmpv only reads it
    return node;
}

char* key(const char* name) { return const_cast<char*>(name); }

}  // namespace

MpvLoadCommand::MpvLoadCommand(QByteArray url, QByteArray flags, Options options)
    : url_(std::move(url)), flags_(std::move(flags)), options_(std::move(options))
{
    for (const auto& [name, value] : options_) {
        optionKeys_.push_back(const_cast<char*>(name.constData()));
        optionValues_.push_back(stringNode(value));
    }
    // The data() pointers are taken only after the loop, because a growing vector may move its
    // elements.
    optionList_.num = static_cast<int>(options_.size());
    optionList_.keys = optionKeys_.data();
    optionList_.values = optionValues_.data();
    mpv_node optionMap{};
    optionMap.format = MPV_FORMAT_NODE_MAP;
    optionMap.u.list = &optionList_;

    static const char kName[] = "name";
    static const char kUrl[] = "url";
    static const char kFlags[] = "flags";
    static const char kOptions[] = "options";
    // Static like the keys above, since the nodes still point to this text after the constructor
    // returns.
    static const QByteArray kLoadfile = QByteArrayLiteral("loadfile");
    commandKeys_ = {key(kName), key(kUrl), key(kFlags), key(kOptions)};
    // Keys and values pair up by index. The local optionMap may be copied here, as its list
    // pointer leads to a member.
    commandValues_ = {stringNode(kLoadfile), stringNode(url_), stringNode(flags_), optionMap};
    commandList_.num = static_cast<int>(commandValues_.size());
    commandList_.keys = commandKeys_.data();
    commandList_.values = commandValues_.data();
    command_.format = MPV_FORMAT_NODE_MAP;
    command_.u.list = &commandList_;
}

}  // namespace vemo::player
