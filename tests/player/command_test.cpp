// The loadfile command the player sends (named arguments), checked as a node and on the real
// libmpv; the player's settings file.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <mpv/client.h>
#include <string>

#include "platform/TextFile.h"
#include "player/MpvCommand.h"
#include "player/PlayerConfig.h"
#include "support/TestSupport.h"

using vemo::player::MpvLoadCommand;
using vemo::player::PlayerConfig;

namespace {

// A map node's string entries, and which keys hold maps.
std::map<std::string, std::string> strings(const mpv_node& map)
{
    std::map<std::string, std::string> out;
    for (int i = 0; i < map.u.list->num; ++i) {
        const mpv_node& v = map.u.list->values[i];
        out[map.u.list->keys[i]] = v.format == MPV_FORMAT_STRING ? v.u.string : "<not a string>";
    }
    return out;
}

const mpv_node* entry(const mpv_node& map, const char* key)
{
    for (int i = 0; i < map.u.list->num; ++i) {
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

}  // namespace

TEST(LoadCommand, NamedArgumentsWithAnOptionsMap)
{
    const QByteArray path = "/songs/a,b=c d/10-0001 曲.mp4";
    const MpvLoadCommand load(path, "replace", {{"start", "12.500"}, {"pause", "yes"}});
    const mpv_node& node = load.node();
    ASSERT_EQ(node.format, MPV_FORMAT_NODE_MAP);
    ASSERT_EQ(node.u.list->num, 4);
    const auto top = strings(node);
    EXPECT_EQ(top.at("name"), "loadfile");
    EXPECT_EQ(top.at("url"), path.toStdString());  // one value, untouched
    EXPECT_EQ(top.at("flags"), "replace");
    EXPECT_EQ(top.count("index"), 0u);  // no position-dependent argument at all

    const mpv_node* options = entry(node, "options");
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->format, MPV_FORMAT_NODE_MAP);
    const auto opts = strings(*options);
    EXPECT_EQ(opts.size(), 2u);
    EXPECT_EQ(opts.at("start"), "12.500");
    EXPECT_EQ(opts.at("pause"), "yes");
}

// The installed libmpv takes the node: the per-file option reaches the file (it opens at the
// start position asked for), and a name that looks like an option list stays a file name.
TEST(LoadCommand, TheInstalledLibmpvOpensTheFileWithItsOptions)
{
    mpv_handle* mpv = mpv_create();
    ASSERT_NE(mpv, nullptr);
    for (auto [name, value] : {std::pair{"config", "no"}, {"vo", "null"}, {"ao", "null"}, {"idle", "yes"},
                               {"pause", "yes"}, {"terminal", "no"}})
        mpv_set_option_string(mpv, name, value);
    ASSERT_GE(mpv_initialize(mpv), 0);

    vemo::test::TempHome home;
    const QString name = QStringLiteral("a,start=0 b.mp4");
    ASSERT_TRUE(QFile::copy(vemo::test::fixturePath(QStringLiteral("media/clip2s.mp4")), home.path(name)));
    const MpvLoadCommand load(home.path(name).toUtf8(), "replace", {{"start", "1.200"}});
    mpv_node result{};
    ASSERT_GE(mpv_command_node(mpv, const_cast<mpv_node*>(&load.node()), &result), 0);
    mpv_free_node_contents(&result);

    bool loaded = false;
    QElapsedTimer clock;
    clock.start();
    while (!loaded && clock.elapsed() < 8000) {
        const mpv_event* e = mpv_wait_event(mpv, 0.1);
        ASSERT_NE(e->event_id, MPV_EVENT_END_FILE) << "the file did not open";
        loaded = e->event_id == MPV_EVENT_FILE_LOADED;
    }
    ASSERT_TRUE(loaded);
    double position = -1;
    ASSERT_GE(mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &position), 0);
    EXPECT_NEAR(position, 1.2, 0.15);
    mpv_terminate_destroy(mpv);
}

TEST(PlayerConfigFile, HardwareDecodingSwitch)
{
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"", true},
        {"[player]\r\nhardware_decoding=no\r\n", false},
        {"[Player]\r\n  Hardware_Decoding = OFF \r\n", false},
        {"[player]\nhardware_decoding=0\n", false},
        {"[player]\nhardware_decoding=yes\n", true},
        {"[player]\nhardware_decoding=maybe\n", true},          // not a switch value: default
        {"[service]\nhardware_decoding=no\n", true},            // another section
        {"[player]\n; hardware_decoding=no\n", true},           // a comment
        {"[player]\nhardware_decoding=no\n[other]\nhardware_decoding=yes\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerConfig::parse(QString::fromUtf8(c.text)).hardwareDecoding, c.expected) << c.text;
}

TEST(PlayerConfigFile, AMissingFileIsCreatedWithTheSwitchOn)
{
    vemo::test::TempHome home;
    home.mkdir(QStringLiteral("system"));
    EXPECT_TRUE(PlayerConfig::load(home.path()).hardwareDecoding);
    ASSERT_TRUE(home.exists(QStringLiteral("system/player.ini")));
    EXPECT_TRUE(PlayerConfig::parse(QString::fromUtf8(home.read(QStringLiteral("system/player.ini")))).hardwareDecoding);

    home.write(QStringLiteral("system/player.ini"), "[player]\r\nhardware_decoding=no\r\n");
    EXPECT_FALSE(PlayerConfig::load(home.path()).hardwareDecoding);
}

TEST(PlayerConfigFile, TheShowScreenIsReadFromItsOwnSection)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"[show]\r\nscreen=HDMI-1\r\n", "HDMI-1"},
        {"[Show]\r\n  Screen =  2 \r\n", "2"},
        {"[player]\r\nscreen=HDMI-1\r\n", ""},  // another section
        {"[show]\r\n; screen=HDMI-1\r\n", ""},  // a comment
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerConfig::parse(QString::fromUtf8(c.text)).showScreen, QString::fromUtf8(c.expected)) << c.text;
}

TEST(PlayerConfigFile, SavingTheShowScreenKeepsEveryOtherLine)
{
    struct Case {
        const char* before;
        const char* screen;
        const char* after;
    };
    const Case cases[] = {
        // No section yet: it is added at the end.
        {"[player]\r\nhardware_decoding=no\r\n", "DP-2", "[player]\r\nhardware_decoding=no\r\n[show]\r\nscreen=DP-2\r\n"},
        // The entry is replaced where it stands; comments, other sections and their keys stay.
        {"; mine\r\n[show]\r\n; which one\r\nscreen=HDMI-1\r\n[player]\r\nhardware_decoding=no\r\n", "",
         "; mine\r\n[show]\r\n; which one\r\nscreen=\r\n[player]\r\nhardware_decoding=no\r\n"},
        // A section without the entry gets it before the next section; a duplicate is emptied.
        {"[show]\r\nother=1\r\n\r\n[player]\r\n", "2", "[show]\r\nother=1\r\nscreen=2\r\n\r\n[player]\r\n"},
        {"[show]\nscreen=a\nscreen=b\n", "c", "[show]\r\nscreen=c\r\n\r\n"},
        // A line break in the value cannot make a line of its own.
        {"", "A\nB", "[show]\r\nscreen=A B\r\n"},
    };
    for (const Case& c : cases) {
        const QString after = PlayerConfig::withShowScreen(QString::fromUtf8(c.before), QString::fromUtf8(c.screen));
        EXPECT_EQ(after, QString::fromUtf8(c.after)) << c.before;
        EXPECT_EQ(PlayerConfig::parse(after).showScreen, QString::fromUtf8(c.screen).replace(u'\n', u' ')) << c.before;
    }

    // On the file: made with the defaults when missing, then changed in place.
    vemo::test::TempHome home;
    home.mkdir(QStringLiteral("system"));
    ASSERT_TRUE(PlayerConfig::saveShowScreen(home.path(), QStringLiteral("HDMI-1")));
    PlayerConfig loaded = PlayerConfig::load(home.path());
    EXPECT_EQ(loaded.showScreen, QStringLiteral("HDMI-1"));
    EXPECT_TRUE(loaded.hardwareDecoding);
    home.write(QStringLiteral("system/player.ini"), "[player]\r\nhardware_decoding=no\r\n[show]\r\nscreen=HDMI-1\r\n");
    ASSERT_TRUE(PlayerConfig::saveShowScreen(home.path(), QString()));
    loaded = PlayerConfig::load(home.path());
    EXPECT_EQ(loaded.showScreen, QString());
    EXPECT_FALSE(loaded.hardwareDecoding);
}
